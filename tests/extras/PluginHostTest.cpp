/*
 * Exercises the callback record a host gives to plug-in libraries, from both ends. TTestPlugin
 * loads a real library, sets a scenario number and a parameter through exported variables, lets
 * Execute call back into the host and copies the answers out of an exported array. TDirectRun
 * fills the same record inside the test and calls its functions directly. Both work within a
 * TPluginRun, which supplies the edit context and the undo item the callbacks act on and tidies up
 * when it is destroyed. The fake main window and services install themselves as members, so tests
 * create them before the run that needs them. Several tests dump the document first and compare it
 * again after an undo.
 */
#include <gtest/gtest.h>

#include <QTimer>
#include <QWidget>
#include <climits>
#include <cstring>
#include <functional>

#include "../document/UndoFixtures.h"
#include "HostLayoutC.h"
#include "document/SelectionControl.h"
#include "extras/plugins/PluginHost.h"
#include "platform/DynLib.h"
#include "widgets/DialogHost.h"

using namespace undo_test;

namespace {

// The main window as the plug-in functions see it: a real top-level widget.
struct TFakeMainWindow : TDialogHost {
  QWidget Window;
  QWidget* ToolDialog = nullptr;
  QWidget* Attached = nullptr;
  // Set but never read back through the overrides here, so the tests look at the field itself.
  QWidget* ModalLike = nullptr;
  TFakeMainWindow() { Window.resize(400, 300); }
  QWidget* MainWindow() override { return &Window; }
  QWidget* ActiveToolDialog() override { return ToolDialog; }
  QWidget* AttachedDialog() override { return Attached; }
  void SetActiveToolDialog(QWidget* D) override { ToolDialog = D; }
  void SetAttachedDialog(QWidget* D) override { Attached = D; }
  void SetModalLikeDialog(QWidget* D) override { ModalLike = D; }
  void UpdateActiveImageNow() override {}
  // Declared last, so it is built after the window and pointers and destroyed before them: the
  // installed host never outlives the widget it hands out.
  TScopedDialogHost Install{this};
};

// The image windows the main window would list.
struct TFakeServices : TPluginHostServices {
  // The documents are borrowed and must outlive the fake. Order matters, because the last entry is
  // the one ActiveImage reports.
  std::vector<std::pair<std::string, TMyImageLayered*>> Windows;
  // Keyed by document address, so a test can tell which document was renamed and not just that a
  // rename happened.
  std::map<const TMyImageLayered*, std::string> Names;
  int Repaints = 0;
  std::vector<std::pair<std::string, TMyImageLayered*>> ImageWindows() override { return Windows; }
  TMyImageLayered* ActiveImage() override { return Windows.empty() ? nullptr : Windows.back().second; }
  void SetSaved(TMyImageLayered&) override {}
  void SetFileName(TMyImageLayered& D, const std::string& N) override { Names[&D] = N; }
  void Repaint(TMyImageLayered&) override { ++Repaints; }
  std::string OpenFolder() override { return "/open/"; }
  std::string SaveFolder() override { return "/save/"; }
  std::string PluginFolder() override { return "/plugins/"; }
  std::string SettingsFile() override { return "/settings/Quadrivelle.ini"; }
  TScopedPluginHostServices Install{this};
};

// What a run is started on: a context (null: no image) and the undo item the
// run opened on it.
struct TRunTarget {
  // Borrowed: the window or test that made the context has to stay alive until the run has ended.
  TEditContext* Ctx = nullptr;
  // Left default-constructed when the run opened no item, which is how a tool plug-in is started.
  TPluginUndo Undo;
};

// A true-colour document of one layer in an image window, with a selection.
struct TPluginWindow : TUndoWindow {
  TSelectionControl Sel{Doc};
  // The size and the work rectangle are relied on as literals further down. Right and bottom are
  // exclusive, so (5, 4)-(25, 20) covers 20 x 16 pixels, well inside the 40 x 30 layer; a change
  // here breaks the expected numbers of many tests.
  explicit TPluginWindow(int W = 40, int H = 30) {
    Navigator.NewFromBitmap(Gradient(W, H, 3), nullptr, "#0");
    Doc.ColorCount = 16777216;
    WorkRect = TRect(5, 4, 25, 20);
  }
  // Follows the active layer: after AddBitmapLayer this is the added layer and no longer the
  // background. There must be an active layer, since the pointer is dereferenced unchecked.
  TLayerItem& Layer() { return *Doc.GetActiveLayer(); }
  // Context without undo item, the way a tool plug-in runs. Its changes are not recorded for Undo
  // by the run.
  TRunTarget Target() { return {&Ctx, {}}; }
  // The filter plug-in's road: its undo item (kind 9) opened on the context.
  TRunTarget FilterTarget() { return {&Ctx, BeginPluginUndo(Ctx, ukImageMask, "Filtre")}; }
};

// The test plug-in of tests/extras/plugins, run as the host runs one.
class TTestPlugin {
 public:
  // EXPECT instead of ASSERT because gtest's fatal assertions cannot be used in a constructor; a
  // library that fails to open is reported and the test carries on to its next step.
  explicit TTestPlugin(const char* File = "TestPlugin.qdl") {
    EXPECT_TRUE(Lib.Open(std::string(QD_QDL_DIR) + "/" + File)) << Lib.LastError();
  }
  // The library is first asked for its level, and that number goes into RegisterPluginStruct,
  // which returns the record. The pointer belongs to the library, so it is good only while Lib
  // stays open.
  THostInterface* Record() {
    const auto Compat = Lib.Function<int32_t (*)()>("RegisterCompatibility");
    const auto Struct = Lib.Function<THostInterface* (*)(int32_t)>("RegisterPluginStruct");
    return Struct(Compat());
  }
  // Execute on Target for Scenario; During runs before the run ends.
  int32_t Run(int Scenario, const TRunTarget& Target, int64_t Param = 0, const std::function<void()>& During = {}) {
    *static_cast<int32_t*>(Lib.Symbol("TestScenario")) = Scenario;
    *static_cast<int64_t*>(Lib.Symbol("TestParam")) = Param;
    // Has to exist before the record is filled, because filling copies facts about the current
    // run's document, and it must last through Execute and During. Its destructor runs after
    // Result has been taken, on the way out of this method.
    TPluginRun Run(Target.Ctx, Target.Undo);
    // Filled to the level the library itself reports, so slots above that level are not written.
    FillHostInterface(Record(), Lib.Function<int32_t (*)()>("RegisterCompatibility")());
    const int32_t Result = Lib.Function<int32_t (*)()>("Execute")();
    // The last moment at which state belonging to the run can be seen; once Run returns, the
    // plug-in window is forgotten and a hidden main window is back.
    if (During) During();
    return Result;
  }
  // Copies the answers, so the vector stays as it is when a later Run writes to the exported array
  // again.
  std::vector<int64_t> Results() {
    const auto* R = static_cast<const int64_t*>(Lib.Symbol("TestResults"));
    return std::vector<int64_t>(R, R + *static_cast<int32_t*>(Lib.Symbol("TestResultCount")));
  }
  // Tests declare the plug-in before their other locals, so the library is closed after those have
  // been destroyed.
  TDynLib Lib;
};

// Works on bytes, three to a pixel: for the work rectangle's columns 5 to 24 it inverts bytes 15
// to 74 of each row. Nothing is clipped, so R must lie inside B; B itself stays unchanged because
// Out is a copy.
TBitmap Inverted(const TBitmap& B, TRect R) {
  TBitmap Out(B);
  for (int y = R.Top; y < R.Bottom; ++y)
    for (int x = R.Left * 3; x < R.Right * 3; ++x) Out.ScanLine(y)[x] = uint8_t(255 - Out.ScanLine(y)[x]);
  return Out;
}

}  // namespace

// Compares offsets entry by entry and prints the name of the field that moved. Plug-ins reach the
// record by fixed offsets, so a shifted field would make them call the wrong function.
TEST(PluginRecord, CLayoutMatchesTheWidenedRecord) {
  for (int i = 0; i < HostInterfaceLayoutCCount; ++i)
    EXPECT_EQ(HostInterfaceLayoutC[i].Offset, HostInterfaceLayoutC[i].Expected) << HostInterfaceLayoutC[i].Name;
  for (int i = 0; i < HostBitmapLayoutCCount; ++i)
    EXPECT_EQ(HostBitmapLayoutC[i].Offset, HostBitmapLayoutC[i].Expected) << HostBitmapLayoutC[i].Name;
  // Without the count, a table that had lost entries would still pass both loops. The sum is 57.
  EXPECT_EQ(HostInterfaceLayoutCCount, 6 + 49 + 1 + 1);  // data fields, functions, reserved, size
}

// A level decides how far the function slots are filled. The slot at offset 368 is left alone at
// each level tried, even at level 4, which fills the slots on both sides of it.
TEST(PluginRecord, LevelsFillTheirSlotsAndNeverTheReservedOne) {
  TTestPlugin Plugin;
  TPluginWindow W;
  TFakeMainWindow Main;
  THostInterface* R = Plugin.Record();
  auto* Bytes = reinterpret_cast<uint8_t*>(R);
  const struct {
    int Level;
    // Slots are 8 bytes wide, so 272 means (272 - 56) / 8 = 27 functions, 312 means 32 and 368
    // means 39. Up to 456 there are 50 slots, one of them reserved, which leaves 49. Levels under
    // 1 act like 1 and level 9 acts like 4.
    size_t FilledTo;  // function slots filled from 56 up to here
  } cases[] = {{-3, 272}, {0, 272}, {1, 272}, {2, 312}, {3, 368}, {4, 456}, {9, 456}};
  for (const auto& c : cases) {
    // A pattern instead of zeros, so that a slot the host skipped can be told from one it set to
    // null.
    std::memset(Bytes, 0xAB, sizeof(THostInterface));
    {
      // The run lives only for the fill. The data fields checked after the loop therefore come
      // from a run that is over, which shows they are copies.
      TPluginRun Run(&W.Ctx);
      FillHostInterface(R, c.Level);
    }
    for (size_t o = 56; o < 456; o += 8) {
      uint64_t Slot;
      std::memcpy(&Slot, Bytes + o, 8);
      const bool Untouched = Slot == 0xABABABABABABABABull;
      // Untouched is expected in two cases: the reserved slot, and slots from FilledTo upwards. At
      // level 2, offset 304 must be filled and offset 312 must still hold the pattern.
      EXPECT_EQ(Untouched, o == 368 || o >= c.FilledTo) << "level " << c.Level << " offset " << o;
    }
  }
  // The data fields: a snapshot of the run's document.
  EXPECT_EQ(R->MainWindow, uint64_t(Main.Window.effectiveWinId()));
  // The record writes true as -1 and false as 0, as the next fields show too.
  EXPECT_EQ(R->ImageOpen, -1);
  EXPECT_EQ(R->SelectionShown, 0);
  EXPECT_EQ(R->ThemesEnabled, -1);
  EXPECT_EQ((std::vector<int>{R->WorkArea.Left, R->WorkArea.Top, R->WorkArea.Right, R->WorkArea.Bottom}),
            (std::vector<int>{5, 4, 25, 20}));
  EXPECT_EQ((std::vector<int>{R->ImageBounds.Left, R->ImageBounds.Top, R->ImageBounds.Right, R->ImageBounds.Bottom}),
            (std::vector<int>{0, 0, 40, 30}));
  // Filling again must also overwrite the earlier snapshot: the image flag and bounds return to
  // zero instead of keeping the values of the last run.
  FillHostInterface(R, 4);  // outside a run: no image
  EXPECT_EQ(R->ImageOpen, 0);
  EXPECT_EQ(R->ImageBounds.Right, 0);
}

TEST(PluginCallbacks, WithoutImage) {
  TTestPlugin Plugin;
  // A null context is a valid start for a run. Execute still goes through and returns -1; it is
  // the callbacks that answer with their no-image values.
  EXPECT_EQ(Plugin.Run(1, TRunTarget()), -1);
  EXPECT_EQ(Plugin.Results(), (std::vector<int64_t>{-1, 0, clNone, 0}));
}

// With one layer the change from 256 goes through. With a second layer the first answer is 0 and
// the document keeps its 256 colours.
TEST(PluginCallbacks, ColorCountOnOneLayerAndOnTwo) {
  TTestPlugin Plugin;
  TPluginWindow W;
  W.Doc.ColorCount = 256;
  Plugin.Run(2, W.Target());
  EXPECT_EQ(Plugin.Results(), (std::vector<int64_t>{16777216, 16777216}));
  // The first run raised the count, so it is set back before the second layer is added; otherwise
  // the refusal could not be told from a change.
  W.Doc.ColorCount = 256;
  W.Doc.AddBitmapLayer(Gradient(8, 8, 5), nullptr, "#1", 255, TPoint(2, 2));
  Plugin.Run(2, W.Target());
  EXPECT_EQ(Plugin.Results(), (std::vector<int64_t>{0, 256}));
}

TEST(PluginCallbacks, HiddenMainWindowComesBackWhenTheRunEnds) {
  TTestPlugin Plugin;
  TPluginWindow W;
  TFakeMainWindow Main;
  Main.Window.show();
  bool HiddenDuringRun = false;
  // Visibility has to be sampled inside the run, because the main window is shown again before Run
  // returns.
  Plugin.Run(3, W.Target(), 0, [&] { HiddenDuringRun = !Main.Window.isVisible(); });
  EXPECT_EQ(Plugin.Results(), (std::vector<int64_t>{-1, 3}));
  EXPECT_TRUE(HiddenDuringRun);
  EXPECT_TRUE(Main.Window.isVisible());
}

TEST(PluginCallbacks, SelectionPolygonCountsAndShapeCodes) {
  TTestPlugin Plugin;
  TPluginWindow W;
  // The comma operator runs the plug-in first and then reads its answers, so each expectation sees
  // the results of its own run.
  EXPECT_EQ((Plugin.Run(4, W.Target()), Plugin.Results()), (std::vector<int64_t>{0}));  // no selection shown
  W.Sel.SetShape(ssEllipse);
  W.Sel.SetSelectionRect(TRect(2, 2, 30, 20));
  W.Sel.SetVisible(true);
  // Shapes without a point list answer with a code: -2 for the ellipse. A polygon answers with its
  // number of points, and a bitmap selection gives 0, the same as no selection.
  EXPECT_EQ((Plugin.Run(4, W.Target()), Plugin.Results()), (std::vector<int64_t>{-2}));
  W.Doc.Outline.Points.clear();
  for (int i = 0; i < 17; ++i) W.Doc.Outline.Points.push_back({i, (i * 7) % 11});
  // Matches the points just added: x runs from 0 to 16, and (i * 7) % 11 reaches 10 at most.
  W.Doc.Outline.Bounds = TRect(0, 0, 16, 10);
  W.Sel.SetShape(ssPolygon);
  EXPECT_EQ((Plugin.Run(4, W.Target()), Plugin.Results()), (std::vector<int64_t>{17}));
  W.Sel.SetShape(ssBitmap);
  EXPECT_EQ((Plugin.Run(4, W.Target()), Plugin.Results()), (std::vector<int64_t>{0}));
}

// The percentage is the part of the effect that stays: 100 leaves the inverted area, 0 brings the
// original pixels back. Values outside 0 to 100 are refused with 0, and the effect stays as it
// was.
TEST(PluginCallbacks, FadeKeepsAPartOfTheEffect) {
  TTestPlugin Plugin;
  const struct {
    int64_t Percent;
    int64_t Answer;
    bool Effect;  // the inverted work area stays
  } cases[] = {{100, -1, true}, {0, -1, false}, {101, 0, true}, {-1, 0, true}};
  for (const auto& c : cases) {
    // A fresh window for each case, since a second inversion of the same pixels would cancel the
    // first.
    TPluginWindow W;
    const TBitmap Original = W.Layer().Image;
    Plugin.Run(5, W.FilterTarget(), c.Percent);
    // The first four answers are the same in each case; only the last one depends on the
    // percentage.
    EXPECT_EQ(Plugin.Results(), (std::vector<int64_t>{1, -1, -1, 1, c.Answer})) << c.Percent;
    const TBitmap Expected = c.Effect ? Inverted(Original, W.WorkRect) : Original;
    EXPECT_EQ(BitmapBytes(W.Layer().Image), BitmapBytes(Expected)) << c.Percent;
  }
}

// Host and plug-in count mask values in opposite directions. A stored 0 is read as 255 and a
// stored 200 (0xC8) as 55; writing white, 255, stores 0.
TEST(PluginCallbacks, LayerMaskIsInvertedBothWays) {
  TTestPlugin Plugin;
  for (const TColor Grey : {TColor(0), TColor(0xC8C8C8)}) {
    TPluginWindow W;
    NewLayerBitmap(W.Layer().Mask, 40, 30, Grey);
    // Dumped before FilterTarget opens the undo item, so the comparison at the end is with the
    // state before the command.
    const TDocumentDump Before = DumpDocument(W.Doc);
    Plugin.Run(6, W.FilterTarget());
    // Read: 255 - the host's value; then a white bitmap makes the layer opaque (0).
    EXPECT_EQ(Plugin.Results(), (std::vector<int64_t>{1, -1, 255 - (Grey & 0xFF), -1, 1}));
    // Checks the full 40 x 30 mask although the work rectangle covers only 20 x 16, since the
    // write reaches beyond it.
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) ASSERT_EQ(W.Layer().Mask.ScanLine(y)[x * 3], 0) << x << "," << y;
    // The work-rectangle item was extended to the whole mask: Undo gives it all back.
    W.UndoList.Undo();
    EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), Before), "");
  }
}

TEST(PluginCallbacks, ShowWindowWithoutWaitNeitherShowsNorWaits) {
  TTestPlugin Plugin;
  TPluginWindow W;
  TFakeMainWindow Main;
  QWidget Window;
  // winId creates the native window at once, so there is an id to pass although the widget has
  // never been shown.
  const uint64_t Id = Window.winId();
  QWidget* Noted = nullptr;
  Plugin.Run(7, W.Target(), int64_t(Id), [&] { Noted = PluginWindow(); });
  EXPECT_FALSE(Window.isVisible());
  EXPECT_EQ(Noted, &Window);
  EXPECT_EQ(Main.ModalLike, &Main.Window);  // mode 0
  EXPECT_EQ(PluginWindow(), nullptr);        // forgotten with the run
  // A window id that is not one of the application's: nothing.
  Plugin.Run(7, W.Target(), int64_t(Id + 12345), [&] { Noted = PluginWindow(); });
  EXPECT_EQ(Noted, nullptr);
}

// The original is copied before the undo item is opened. After four answers like those of the fade
// scenario, the fifth, -1, reports that the restoring call was accepted.
TEST(PluginCallbacks, SetImageNilGivesBackTheImageBeforeTheCommand) {
  TTestPlugin Plugin;
  TPluginWindow W;
  const TBitmap Original = W.Layer().Image;
  Plugin.Run(8, W.FilterTarget());
  EXPECT_EQ(Plugin.Results(), (std::vector<int64_t>{1, -1, -1, 1, -1}));
  EXPECT_EQ(BitmapBytes(W.Layer().Image), BitmapBytes(Original));
}

// Three windows are listed, yet the second answer stays at 1: the enumeration does not go on to
// the others once the callback has asked it to stop.
TEST(PluginCallbacks, EnumImagesStopsAtOnce) {
  TTestPlugin Plugin;
  TPluginWindow A, B, C;
  TFakeServices Services;
  Services.Windows = {{"/a.png", &A.Doc}, {"/b.png", &B.Doc}, {"/c.png", &C.Doc}};
  Plugin.Run(9, A.Target());
  EXPECT_EQ(Plugin.Results(), (std::vector<int64_t>{0, 1}));
}

TEST(PluginCallbacks, HostileCallsAreRefusedAndChangeNothing) {
  TTestPlugin Plugin;
  TPluginWindow W;
  TFakeMainWindow Main;
  TFakeServices Services;
  Services.Windows = {{"/w.png", &W.Doc}};
  NewLayerBitmap(W.Layer().Mask, 40, 30, TColor(0x404040));
  const TRunTarget Target = W.FilterTarget();
  // Taken after the undo item is opened and just before the run, so any difference found later
  // comes from the plug-in's calls.
  const TDocumentDump Before = DumpDocument(W.Doc);
  Plugin.Run(10, Target);
  // Compared by position, 34 answers in the order scenario 10 records them. A call added to or
  // removed from that scenario shifts the entries after it, so both sides must be changed
  // together.
  const std::vector<int64_t> Expected = {
      1,                                     // the good bitmap made
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,       // null and forged bitmaps
      0, 0, 0, 0, 0, 0,                      // frees, creation without record, rows, handle
      0, 0, 0, 0,                            // width -1, 100000 x 100000, row 10^9, row -1
      1, 1, 1, 0, 0,                         // MaxLen 0 and -5 write nothing; null texts
      0, 0, 40, 30,                          // INT_MIN..INT_MAX: clipped to the layer
      0,                                     // a nil callback
      1, 0,                                  // the good bitmap freed, then refused
  };
  EXPECT_EQ(Plugin.Results(), Expected);
  EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), Before), "");
}

TEST(PluginCallbacks, AnExceptionFromExecuteEndsTheRunCleanly) {
  TTestPlugin Plugin("ThrowingPlugin.qdl");
  TPluginWindow W;
  TFakeMainWindow Main;
  Main.Window.show();
  const TDocumentDump Before = DumpDocument(W.Doc);
  bool Thrown = false;
  try {
    // Declared inside the try block: unwinding destroys the run before the handler is entered, so
    // the checks below see the state after its clean-up.
    TPluginRun Run(&W.Ctx);
    FillHostInterface(Plugin.Record(), 4);
    Plugin.Lib.Function<int32_t (*)()>("Execute")();
  } catch (const std::runtime_error&) {
    Thrown = true;
  }
  EXPECT_TRUE(Thrown);
  EXPECT_TRUE(Main.Window.isVisible());
  EXPECT_EQ(PluginWindow(), nullptr);
  EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), Before), "");
}

// A tool run brings no undo item of its own, while the list still holds the filter's. Its writes
// must be refused rather than attached to that older item; otherwise undoing the filter would also
// cover changes it never made.
TEST(PluginCallbacks, AToolPluginLeavesTheLastCommandsUndoItemAlone) {
  TTestPlugin Plugin;
  TPluginWindow W;
  const TDocumentDump Original = DumpDocument(W.Doc);
  Plugin.Run(12, W.FilterTarget());  // a filter command inverts the work area
  ASSERT_EQ(W.UndoList.GetCount(), 1);
  const TUndoBmpItem& Item = *W.UndoList.GetCurrentItem();
  // Copied, because Item is a reference and would show a rectangle enlarged by the second run as
  // if it had always been so.
  const TRect Region = Item.Rect;
  const TDocumentDump Filtered = DumpDocument(W.Doc);
  Plugin.Run(11, W.Target());  // then a tool plug-in, which opened no item
  EXPECT_EQ(Plugin.Results(), (std::vector<int64_t>{0, 0, 0, 0}));
  EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), Filtered), "");
  EXPECT_EQ(W.UndoList.GetCount(), 1);
  EXPECT_EQ(Item.Rect, Region);
  // The filter's item must still restore the document on its own, which proves that the second run
  // did not alter what it had saved.
  W.UndoList.Undo();
  EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), Original), "");
}

TEST(PluginCallbacks, WorkOnADocumentWithoutImageWindow) {
  TTestPlugin Plugin;
  // No image window, no main window, no command host: only a context the
  // test makes over a document it holds.
  TMyImageLayered Doc;
  TLayerNavigator Navigator{Doc};
  TRecordingNavigatorView View;
  Navigator.View = &View;
  Navigator.NewFromBitmap(Gradient(50, 40, 9), nullptr, "#0");
  Doc.ColorCount = 16777216;
  TUndoList History(10);
  // These two make sure no host is left installed. With one present, the test could pass by way of
  // a window and would show nothing about the bare context.
  ASSERT_EQ(CurrentActiveDocumentHost(), nullptr);
  ASSERT_EQ(CurrentCommandHost(), nullptr);
  // Built over the navigator and the history declared above, which therefore have to outlive it.
  TEditContext Ctx(Navigator, History);
  Ctx.Work = TRect(10, 5, 45, 30);
  const TDocumentDump Before = DumpDocument(Doc);
  const TRunTarget T{&Ctx, BeginPluginUndo(Ctx, ukImageMask, "Filtre")};
  const TBitmap Original = Doc.GetActiveLayer()->Image;
  Plugin.Run(12, T);
  EXPECT_EQ(Plugin.Results(), (std::vector<int64_t>{1, -1, -1, 1}));
  // Only the 35 x 25 pixels of the context's work rectangle may change; the comparison covers the
  // whole layer, so a stray write elsewhere is caught as well.
  EXPECT_EQ(BitmapBytes(Doc.GetActiveLayer()->Image), BitmapBytes(Inverted(Original, *Ctx.Work)));
  History.Undo();
  EXPECT_EQ(BitmapBytes(Doc.GetActiveLayer()->Image), BitmapBytes(Original));
  EXPECT_EQ(FirstDifference(DumpDocument(Doc), Before), "");
}

namespace {

// The record filled for a run on Target, its functions called from here.
struct TDirectRun {
  // The run is constructed before the constructor body fills the record, so the fill finds it. It
  // ends with this object, which is why tests that undo afterwards keep the object in an inner
  // block.
  TPluginRun Run;
  THostInterface R{};
  explicit TDirectRun(const TRunTarget& Target) : Run(Target.Ctx, Target.Undo) { FillHostInterface(&R, 4); }
  // Only the size is given; the host completes the rest of the record. An answer other than 1 is
  // reported, but the record is returned all the same.
  THostBitmap Make(int W, int H) {
    THostBitmap B{};
    B.Width = W;
    B.Height = H;
    EXPECT_EQ(R.HostCreateBitmap(&B), 1);
    return B;
  }
  // Every row of B's pixels, through the row addresses the host gives.
  std::string Pixels(THostBitmap& B) {
    // Appends RowBytes and not Stride, so the padding at the end of a row is left out and the text
    // can be compared directly with LayerPixels.
    std::string S;
    for (int y = 0; y < B.Height; ++y) S.append(reinterpret_cast<char*>(R.HostGetBitmapRow(&B, y)), size_t(B.RowBytes));
    return S;
  }
  void Fill(THostBitmap& B, uint8_t V) {
    for (int y = 0; y < B.Height; ++y) std::memset(R.HostGetBitmapRow(&B, y), V, size_t(B.RowBytes));
  }
};

// Produces the same tight rows of three bytes per pixel as TDirectRun::Pixels, top row first. R
// must lie inside B.
std::string LayerPixels(const TBitmap& B, TRect R) {
  std::string S;
  for (int y = R.Top; y < R.Bottom; ++y)
    S.append(reinterpret_cast<const char*>(B.ScanLine(y)) + R.Left * 3, size_t(R.Right - R.Left) * 3);
  return S;
}

}  // namespace

TEST(PluginCallbacks, HostBitmapRecord) {
  TPluginWindow W;
  TDirectRun D(W.Target());
  THostBitmap B = D.Make(5, 3);
  // Five pixels of 3 bytes make 15 bytes a row, rounded up to a stride of 16; three such rows give
  // an image size of 48.
  EXPECT_EQ((std::vector<int>{B.Size, B.Width, B.Height, B.RowBytes, B.Stride, B.BytesPerPixel, B.ImageSize}),
            (std::vector<int>{56, 5, 3, 15, 16, 3, 48}));
  EXPECT_EQ(B.Handle, 0u);
  // Row holds the address of the last row, index 2 of 3, and not that of the top one. Index 3 is
  // past the end and yields null.
  EXPECT_EQ(D.R.HostGetBitmapRow(&B, 2), B.Row);
  EXPECT_EQ(D.R.HostGetBitmapRow(&B, 3), nullptr);
  EXPECT_EQ(D.R.HostReleaseBitmapHandle(&B), 0u);
  EXPECT_EQ(D.R.HostFreeBitmap(&B), 1);
  // Freeing also clears the pointer in the caller's record, so the record no longer refers to the
  // released bitmap.
  EXPECT_EQ(B.Bitmap, nullptr);
  THostBitmap Cap{};
  Cap.Width = HostBitmapMaxSide + 1;
  Cap.Height = 1;
  EXPECT_EQ(D.R.HostCreateBitmap(&Cap), 0);
  Cap.Width = Cap.Height = 20000;  // each side allowed, 400 million pixels not
  EXPECT_EQ(D.R.HostCreateBitmap(&Cap), 0);
}

TEST(PluginCallbacks, TextsOfTheRunsDocument) {
  TPluginWindow W, Other;
  TFakeServices Services;
  // The active window is another one: the run's document counts.
  Services.Windows = {{"/pics/\xC3\xA9t\xC3\xA9.png", &W.Doc}, {"/other.png", &Other.Doc}};
  TDirectRun D(W.Target());
  char Buf[64];
  // MaxLen counts bytes without the closing zero, and a character is not cut in two. The accented
  // letter takes bytes 7 and 8, so 7 stops after the six bytes of "/pics/" while 8 includes the
  // whole letter and writes a ninth byte, the zero.
  const struct {
    int MaxLen;
    std::string Expected;
  } cases[] = {{64, "/pics/\xC3\xA9t\xC3\xA9.png"}, {7, "/pics/"}, {8, "/pics/\xC3\xA9"}, {1, "/"}};
  for (const auto& c : cases) {
    // Filling with 'x' shows that each call writes its own closing zero; otherwise the text would
    // run on into the filler.
    std::memset(Buf, 'x', sizeof Buf);
    EXPECT_EQ(D.R.HostGetFileName(Buf, c.MaxLen), Buf);
    EXPECT_EQ(std::string(Buf), c.Expected) << c.MaxLen;
  }
  EXPECT_EQ(std::string(D.R.HostGetOpenFolder(Buf, 64)), "/open/");
  EXPECT_EQ(std::string(D.R.HostGetSaveFolder(Buf, 64)), "/save/");
  EXPECT_EQ(std::string(D.R.HostGetPluginFolder(Buf, 64)), "/plugins/");
  D.R.HostGetSettingsFile(Buf, 64);
  EXPECT_EQ(std::string(Buf), "/settings/Quadrivelle.ini");
  // The folder depends on where the test program is, so only its closing slash can be checked.
  EXPECT_EQ(std::string(D.R.HostGetProgramFolder(Buf, 64)).back(), '/');
  EXPECT_EQ(D.R.HostSetFileName(""), 0);
  EXPECT_EQ(D.R.HostSetFileName("/pics/new.png"), -1);
  EXPECT_EQ(Services.Names[&W.Doc], "/pics/new.png");
  // Has the size of the other window's layer, whose pixels are to be copied into it.
  THostBitmap B = D.Make(40, 30);
  EXPECT_EQ(D.R.HostGetImageByName(B.Bitmap, "/OTHER.png"), 0);  // case counts
  EXPECT_EQ(D.R.HostGetImageByName(B.Bitmap, "/other.png"), -1);
  EXPECT_EQ(D.Pixels(B), LayerPixels(Other.Layer().Image, TRect(0, 0, 40, 30)));
}

// An item of kind 1 allows the layer to go from 40 x 30 to 12 x 9, since Undo can bring the old
// image back. Under the filter's kind 9 the same call answers 0 and the document stays as it was.
TEST(PluginCallbacks, SetImageResizesOnlyUnderAWholeBackgroundItem) {
  for (const int Kind : {1, 9}) {
    TPluginWindow W;
    W.Layer().Image.SetTransparentColor(0x123456);
    W.Layer().Image.SetTransparent(true);
    const TDocumentDump Before = DumpDocument(W.Doc);
    const TRunTarget T{&W.Ctx, BeginPluginUndo(W.Ctx, TUndoKind(Kind), "Module")};
    {
      TDirectRun D(T);
      THostBitmap B = D.Make(12, 9);
      D.Fill(B, 77);
      EXPECT_EQ(D.R.HostSetImage(B.Bitmap), Kind == 1 ? -1 : 0) << Kind;
    }
    if (Kind == 1) {
      EXPECT_EQ(W.Layer().Image.Width(), 12);
      EXPECT_EQ(W.Layer().Image.GetPixel(3, 3), TColor(0x4D4D4D));
      // The replaced image keeps the transparent colour set earlier. The mask compares just the
      // three colour bytes.
      EXPECT_EQ(W.Layer().Image.TransparentColor() & 0xFFFFFF, 0x123456);
      W.UndoList.Undo();
    }
    EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), Before), "") << Kind;
  }
}

TEST(PluginCallbacks, WritesOutsideTheFilterItemExtendItSoUndoGivesAllBack) {
  TPluginWindow W;
  W.Doc.AddBitmapLayer(Gradient(10, 8, 7), nullptr, "#1", 255, TPoint(3, 3));
  // Given in a window whose active layer is now the small added one; the item opened below belongs
  // to that layer and to this 5 x 4 rectangle.
  W.WorkRect = TRect(1, 1, 6, 5);
  const TDocumentDump Before = DumpDocument(W.Doc);
  const TRunTarget T = W.FilterTarget();
  {
    TDirectRun D(T);
    THostBitmap Canvas = D.Make(40, 30);
    D.Fill(Canvas, 10);
    EXPECT_EQ(D.R.HostSetImage(Canvas.Bitmap), -1);  // the background, not the item's layer
    THostBitmap Layer = D.Make(10, 8);
    D.Fill(Layer, 200);
    EXPECT_EQ(D.R.HostSetLayerImage(Layer.Bitmap), -1);  // beyond the work rectangle
    EXPECT_EQ(D.R.HostSetColorCount(16), 0);              // two layers
    EXPECT_EQ(D.R.HostSetResolution(300000), 300000);
    EXPECT_EQ(D.R.HostGetResolution(), 300000);
    // Zero is refused and answered with 0, while an accepted value is returned as it was given.
    EXPECT_EQ(D.R.HostSetResolution(0), 0);
  }
  EXPECT_EQ(W.Doc.Layers.GetItem(0).Image.GetPixel(0, 0), TColor(0x0A0A0A));
  EXPECT_EQ(W.Layer().Image.GetPixel(9, 7), TColor(0xC8C8C8));
  // A single step has to take back the writes to both layers, made through one item.
  UndoStep(W.Ctx);
  EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), Before), "");
}

// The kind follows the document's state: 2 for a single true-colour layer, 1 once it has 16
// colours, 4 when its opacity is below 100 and 3 with a second layer. Separate blocks end each run
// before the next begins.
TEST(PluginCallbacks, TransparentColorAndImageKind) {
  TPluginWindow W;
  {
    TDirectRun D(W.Target());  // a tool run: no undo item to keep
    EXPECT_EQ(D.R.HostGetImageKind(), 2);
    EXPECT_EQ(D.R.HostSetTransparentColor(0x0000FF), -1);
    EXPECT_EQ(D.R.HostGetTransparentColor(), 0x0000FF);
    EXPECT_EQ(D.R.HostSetTransparentColor(clNone), -1);
    EXPECT_EQ(D.R.HostGetTransparentColor(), clNone);
    W.Doc.ColorCount = 16;
    EXPECT_EQ(D.R.HostGetImageKind(), 1);
    W.Doc.ColorCount = 16777216;
    W.Layer().Opacity = 99;
    EXPECT_EQ(D.R.HostGetImageKind(), 4);
    W.Layer().Opacity = 100;
  }
  {
    TDirectRun D(W.FilterTarget());  // the work-rectangle item keeps no key colour
    EXPECT_EQ(D.R.HostSetTransparentColor(0x0000FF), 0);
  }
  W.Doc.AddBitmapLayer(Gradient(8, 8, 5), nullptr, "#1", 255, TPoint(4, 6));
  TDirectRun D(W.Target());
  EXPECT_EQ(D.R.HostGetImageKind(), 3);
  EXPECT_EQ(D.R.HostSetTransparentColor(0x0000FF), 0);
  THostRect R;
  D.R.HostGetLayerBounds(&R);
  // The offset (4, 6) plus the layer's 8 x 8 pixels gives the exclusive corner (12, 14).
  EXPECT_EQ((std::vector<int>{R.Left, R.Top, R.Right, R.Bottom}), (std::vector<int>{4, 6, 12, 14}));
  THostPoint P;
  D.R.HostGetLayerOffset(&P);
  EXPECT_EQ((std::vector<int>{P.X, P.Y}), (std::vector<int>{4, 6}));
}

TEST(PluginCallbacks, SelectionMasksInAndOut) {
  TPluginWindow W;
  TDirectRun D(W.Target());
  // One bitmap has the size of the whole layer, the other that of the 20 x 16 work area. Each mask
  // function accepts only the size that belongs to it.
  THostBitmap Whole = D.Make(40, 30), Area = D.Make(20, 16);
  EXPECT_EQ(D.R.HostGetSelectionMask(Whole.Bitmap), -1);  // no selection: everything
  EXPECT_EQ(D.Pixels(Whole), std::string(40 * 30 * 3, '\xFF'));
  EXPECT_EQ(D.R.HostGetSelectionMask(Area.Bitmap), 0);  // not the layer's size
  W.Sel.SetShape(ssRect);
  W.Sel.SetSelectionRect(TRect(10, 8, 20, 12));
  W.Sel.SetVisible(true);
  EXPECT_EQ(D.R.HostGetSelectionMask(Whole.Bitmap), -1);
  // Pixel (12, 9) lies inside the selection (10, 8)-(20, 12); pixel (25, 9) lies to the right of
  // it.
  EXPECT_EQ(*(D.R.HostGetBitmapRow(&Whole, 9) + 12 * 3), 255);
  EXPECT_EQ(*(D.R.HostGetBitmapRow(&Whole, 9) + 25 * 3), 0);
  EXPECT_EQ(D.R.HostGetWorkAreaMask(Area.Bitmap), -1);  // work area (5, 4)-(25, 20)
  // Coordinates here count from the work area's corner: (7, 5) is canvas pixel (12, 9), inside the
  // selection, and (0, 0) is canvas pixel (5, 4), outside it.
  EXPECT_EQ(*(D.R.HostGetBitmapRow(&Area, 5) + 7 * 3), 255);
  EXPECT_EQ(*(D.R.HostGetBitmapRow(&Area, 0) + 0), 0);
  // A mask of the canvas's size with a square the plug-in marked.
  D.Fill(Whole, 0);
  // Marks columns 2 to 6 in rows 3 to 8, which comes back as the exclusive rectangle (2, 3, 7, 9).
  for (int y = 3; y < 9; ++y) std::memset(D.R.HostGetBitmapRow(&Whole, y) + 2 * 3, 255, 5 * 3);
  EXPECT_EQ(D.R.HostSetSelectionMask(Whole.Bitmap, 0), -1);
  EXPECT_EQ(W.Sel.Shape(), ssBitmap);
  EXPECT_TRUE(W.Sel.Visible());
  EXPECT_EQ(W.Sel.SelectionRect(), TRect(2, 3, 7, 9));
  EXPECT_EQ(*D.R.HostGetBitmapRow(&Whole, 0), 255);  // the caller's bitmap inverted
  // Needed again because the previous call inverted this bitmap; an all-black mask is the case to
  // test here.
  D.Fill(Whole, 0);
  EXPECT_EQ(D.R.HostSetSelectionMask(Whole.Bitmap, 0), 0);  // nothing marked
  EXPECT_FALSE(W.Sel.Visible());
}

TEST(PluginCallbacks, ThumbnailAndPreviewMode) {
  TPluginWindow W;
  TFakeServices Services;
  Services.Windows = {{"/w.png", &W.Doc}};
  TDirectRun D(W.Target());
  THostBitmap B = D.Make(30, 30);
  THostRect R{};
  EXPECT_EQ(D.R.HostDrawThumbnail(B.Bitmap, 0xFFFFFF, 500, 50, 0, &R), -1);  // margin 50 at most, shadow 10
  EXPECT_EQ(D.R.HostDrawThumbnailByName(B.Bitmap, "/w.png", 0xFFFFFF, 2, 0, 0, &R), -1);
  // A margin of 2 leaves 26 of the 30 pixels. The 40 x 30 image then becomes 26 wide and 19.5,
  // rounded to 20, high, centred from row 5 to row 25.
  EXPECT_EQ((std::vector<int>{R.Left, R.Top, R.Right, R.Bottom}), (std::vector<int>{2, 5, 28, 25}));
  EXPECT_EQ(D.R.HostDrawThumbnailByName(B.Bitmap, "/x.png", 0xFFFFFF, 2, 0, 0, &R), 0);
  const int Repaints = Services.Repaints;
  D.R.HostSetPreviewMode(1);
  EXPECT_TRUE(W.Doc.PreviewMode);
  D.R.HostSetPreviewMode(0);
  EXPECT_FALSE(W.Doc.PreviewMode);
  // Switching the preview on and off costs one repaint for the pair, counted from the value noted
  // before.
  EXPECT_EQ(Services.Repaints, Repaints + 1);
}

TEST(PluginCallbacks, ShowFormWaitsUntilItIsHiddenAndCentresIt) {
  TPluginWindow W;
  TFakeMainWindow Main;
  Main.Window.setGeometry(100, 100, 400, 300);
  Main.Window.show();
  QWidget Form;
  Form.resize(100, 50);
  TDirectRun D(W.Target());
  // Both timers have to be started before HostShowForm, which returns only when the form is
  // hidden. The one at 10 ms samples the form while it is still shown, the one at 30 ms ends the
  // wait.
  QTimer::singleShot(30, &Form, [&] { Form.hide(); });
  bool ShownWhileWaiting = false;
  QTimer::singleShot(10, &Form, [&] { ShownWhileWaiting = Form.isVisible(); });
  D.R.HostShowForm(&Form, 1, 1, 1);
  EXPECT_TRUE(ShownWhileWaiting);
  EXPECT_FALSE(Form.isVisible());
  // Hiding the form ends the wait but not the run, so the window is still noted.
  EXPECT_EQ(PluginWindow(), &Form);
  EXPECT_EQ(Main.ToolDialog, &Main.Window);  // mode 1
  const QRect F = Main.Window.frameGeometry();
  // Centred on the main window's frame. With no frame around it the numbers are 100 + (400 - 100)
  // / 2 = 250 and 100 + (300 - 50) / 2 = 225.
  EXPECT_EQ(Form.pos(), QPoint(F.left() + (F.width() - 100) / 2, F.top() + (F.height() - 50) / 2));
  int NotAWidget = 0;
  D.R.HostShowForm(&NotAWidget, 0, 0, 1);  // refused at once
  // Mode 0 would have registered the main window here; the null shows that the refusal came before
  // any mode was set.
  EXPECT_EQ(Main.ModalLike, nullptr);
}

TEST(PluginCallbacks, KeyColourAndColourCountOfAnImageRunComeBackWithUndo) {
  TPluginWindow W;
  const TDocumentDump Before = DumpDocument(W.Doc);
  // An item over all layers also keeps the key colour, so the call that the filter's item refuses
  // is accepted here.
  const TRunTarget T{&W.Ctx, BeginPluginUndo(W.Ctx, ukAllLayers, "Module")};
  {
    TDirectRun D(T);
    EXPECT_EQ(D.R.HostSetTransparentColor(0x00FF00), -1);
    EXPECT_EQ(D.R.HostSetColorCount(16), 16);
  }
  UndoStep(W.Ctx);
  EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), Before), "");
}

TEST(PluginCallbacks, WindowModesRegisterTheMainWindow) {
  TFakeMainWindow Main;
  TPluginWindow W;
  QWidget* M = &Main.Window;
  // Mode 0 registers the main window as modal-like, 1 as tool dialog and 2 as attached dialog. An
  // unknown mode such as 7 clears all three and registers none.
  const struct {
    bool Image;
    int Mode;
    QWidget *Modal, *Tool, *Attached;
  } cases[] = {{true, 0, M, nullptr, nullptr},      {true, 1, nullptr, M, nullptr},
               {true, 2, nullptr, nullptr, M},      {true, 7, nullptr, nullptr, nullptr},
               {false, 2, M, nullptr, nullptr}};  // without image: mode 0
  for (const auto& c : cases) {
    // Starting from three filled fields shows that the call empties those it does not use; from
    // null, a field it skipped would look correct.
    Main.ModalLike = Main.ToolDialog = Main.Attached = M;  // cleared first
    TPluginRun Run(c.Image ? &W.Ctx : nullptr);
    SetPluginWindowMode(c.Mode);
    EXPECT_EQ(Main.ModalLike, c.Modal) << c.Mode;
    EXPECT_EQ(Main.ToolDialog, c.Tool) << c.Mode;
    EXPECT_EQ(Main.Attached, c.Attached) << c.Mode;
  }
}

TEST(PluginCallbacks, StrokeOfAFilterRunIsUndone) {
  TPluginWindow W;
  W.Sel.SetShape(ssEllipse);
  W.Sel.SetSelectionRect(TRect(5, 4, 25, 20));
  W.Sel.SetVisible(true);
  const TDocumentDump Before = DumpDocument(W.Doc);
  {
    TDirectRun D(W.FilterTarget());
    // An oversized width is accepted and reduced, not refused. Such a stroke reaches far past the
    // work rectangle, so the undo item has to grow with it.
    EXPECT_EQ(D.R.HostStroke(INT_MAX, 0x0000FF, 1), -1);  // the widest pen the layer takes
    EXPECT_EQ(D.R.HostStroke(3, 0x0000FF, 1), -1);
  }
  EXPECT_NE(FirstDifference(DumpDocument(W.Doc), Before), "");
  // One step takes back both strokes, as they were drawn under the same item.
  UndoStep(W.Ctx);
  EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), Before), "");
}

TEST(PluginCallbacks, TheWorkAreaFollowsASelectionTheRunChanged) {
  TPluginWindow W;
  W.Ctx.Work.reset();  // the work rectangle from the selection, as the main window's context gives it
  W.Sel.SetShape(ssRect);
  W.Sel.SetSelectionRect(TRect(5, 4, 15, 10));
  W.Sel.SetVisible(true);
  const TDocumentDump Before = DumpDocument(W.Doc);
  {
    TDirectRun D(W.FilterTarget());
    EXPECT_EQ((std::vector<int>{D.R.WorkArea.Left, D.R.WorkArea.Top, D.R.WorkArea.Right, D.R.WorkArea.Bottom}),
              (std::vector<int>{5, 4, 15, 10}));
    // The plug-in selects a larger square, past what the run's undo item saved.
    THostBitmap Mask = D.Make(40, 30);
    D.Fill(Mask, 0);
    // Marks columns 3 to 32 in rows 2 to 25, so the work area becomes (3, 2)-(33, 26), or 30 x 24
    // pixels.
    for (int y = 2; y < 26; ++y) std::memset(D.R.HostGetBitmapRow(&Mask, y) + 3 * 3, 255, 30 * 3);
    EXPECT_EQ(D.R.HostSetSelectionMask(Mask.Bitmap, 1), -1);
    // Old has the size of the first selection, 10 x 6, and Area that of the new one. Only the size
    // that fits the current work area is accepted.
    THostBitmap Old = D.Make(10, 6), Area = D.Make(30, 24);
    EXPECT_EQ(D.R.HostGetWorkArea(Old.Bitmap), 0);  // recomputed at each call
    EXPECT_EQ(D.R.HostGetWorkArea(Area.Bitmap), -1);
    D.Fill(Area, 7);
    EXPECT_EQ(D.R.HostSetWorkArea(Area.Bitmap, 1), -1);
  }
  // Both pixels lie outside the first selection, so their return after the undo depends on the
  // item having been extended before the write.
  EXPECT_EQ(W.Layer().Image.GetPixel(30, 24), TColor(0x070707));
  EXPECT_EQ(W.Layer().Image.GetPixel(3, 2), TColor(0x070707));
  UndoStep(W.Ctx);
  EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), Before), "");
}
