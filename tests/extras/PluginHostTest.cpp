#include <gtest/gtest.h>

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
  QWidget* ModalLike = nullptr;
  TFakeMainWindow() { Window.resize(400, 300); }
  QWidget* MainWindow() override { return &Window; }
  QWidget* ActiveToolDialog() override { return ToolDialog; }
  QWidget* AttachedDialog() override { return Attached; }
  void SetActiveToolDialog(QWidget* D) override { ToolDialog = D; }
  void SetAttachedDialog(QWidget* D) override { Attached = D; }
  void SetModalLikeDialog(QWidget* D) override { ModalLike = D; }
  void UpdateActiveImageNow() override {}
  TScopedDialogHost Install{this};
};

// The image windows the main window would list.
struct TFakeServices : TPluginHostServices {
  std::vector<std::pair<std::string, TMyImageLayered*>> Windows;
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

// A true-colour document of one layer in an image window, with a selection.
struct TPluginWindow : TUndoWindow {
  TSelectionControl Sel{Doc};
  explicit TPluginWindow(int W = 40, int H = 30) {
    Navigator.NewFromBitmap(Gradient(W, H, 3), nullptr, "#0");
    Doc.ColorCount = 16777216;
    WorkRect = TRect(5, 4, 25, 20);
  }
  TLayerItem& Layer() { return *Doc.GetActiveLayer(); }
  TPluginTarget Target() {
    TPluginTarget T;
    T.Document = &Doc;
    T.UndoList = &UndoList;
    T.Navigator = &Navigator;
    T.BeforeImage = &Before;
    T.BeforeMask = &BeforeM;
    T.WorkRect = WorkRect;
    T.Smoothing = Smoothing;
    return T;
  }
  // The filter plug-in's road: its undo item (kind 9) opened on the target.
  TPluginTarget FilterTarget() {
    TPluginTarget T = Target();
    BeginPluginUndo(T, 9, "Filtre");
    return T;
  }
};

// The test plug-in of tests/extras/plugins, run as the host runs one.
class TTestPlugin {
 public:
  explicit TTestPlugin(const char* File = "TestPlugin.qdl") {
    EXPECT_TRUE(Lib.Open(std::string(QD_QDL_DIR) + "/" + File)) << Lib.LastError();
  }
  int32_t& Level() { return *static_cast<int32_t*>(Lib.Symbol("TestLevel")); }
  THostInterface* Record() {
    const auto Compat = Lib.Function<int32_t (*)()>("RegisterCompatibility");
    const auto Struct = Lib.Function<THostInterface* (*)(int32_t)>("RegisterPluginStruct");
    return Struct(Compat());
  }
  // Execute on Target for Scenario; During runs before the run ends.
  int32_t Run(int Scenario, const TPluginTarget& Target, int64_t Param = 0, const std::function<void()>& During = {}) {
    *static_cast<int32_t*>(Lib.Symbol("TestScenario")) = Scenario;
    *static_cast<int64_t*>(Lib.Symbol("TestParam")) = Param;
    TPluginRun Run(Target);
    FillHostInterface(Record(), Lib.Function<int32_t (*)()>("RegisterCompatibility")());
    const int32_t Result = Lib.Function<int32_t (*)()>("Execute")();
    if (During) During();
    return Result;
  }
  std::vector<int64_t> Results() {
    const auto* R = static_cast<const int64_t*>(Lib.Symbol("TestResults"));
    return std::vector<int64_t>(R, R + *static_cast<int32_t*>(Lib.Symbol("TestResultCount")));
  }
  TDynLib Lib;
};

TBitmap Inverted(const TBitmap& B, TRect R) {
  TBitmap Out(B);
  for (int y = R.Top; y < R.Bottom; ++y)
    for (int x = R.Left * 3; x < R.Right * 3; ++x) Out.ScanLine(y)[x] = uint8_t(255 - Out.ScanLine(y)[x]);
  return Out;
}

}  // namespace

TEST(PluginRecord, CLayoutMatchesTheWidenedRecord) {
  for (int i = 0; i < HostInterfaceLayoutCCount; ++i)
    EXPECT_EQ(HostInterfaceLayoutC[i].Offset, HostInterfaceLayoutC[i].Expected) << HostInterfaceLayoutC[i].Name;
  for (int i = 0; i < HostBitmapLayoutCCount; ++i)
    EXPECT_EQ(HostBitmapLayoutC[i].Offset, HostBitmapLayoutC[i].Expected) << HostBitmapLayoutC[i].Name;
  EXPECT_EQ(HostInterfaceLayoutCCount, 6 + 49 + 1 + 1);  // data fields, functions, reserved, size
}

TEST(PluginRecord, LevelsFillTheirSlotsAndNeverTheReservedOne) {
  TTestPlugin Plugin;
  TPluginWindow W;
  TFakeMainWindow Main;
  THostInterface* R = Plugin.Record();
  auto* Bytes = reinterpret_cast<uint8_t*>(R);
  const struct {
    int Level;
    size_t FilledTo;  // function slots filled from 56 up to here
  } cases[] = {{-3, 272}, {0, 272}, {1, 272}, {2, 312}, {3, 368}, {4, 456}, {9, 456}};
  for (const auto& c : cases) {
    std::memset(Bytes, 0xAB, sizeof(THostInterface));
    {
      TPluginRun Run(W.Target());
      FillHostInterface(R, c.Level);
    }
    for (size_t o = 56; o < 456; o += 8) {
      uint64_t Slot;
      std::memcpy(&Slot, Bytes + o, 8);
      const bool Untouched = Slot == 0xABABABABABABABABull;
      EXPECT_EQ(Untouched, o == 368 || o >= c.FilledTo) << "level " << c.Level << " offset " << o;
    }
  }
  // The data fields: a snapshot of the run's document.
  EXPECT_EQ(R->MainWindow, uint64_t(Main.Window.effectiveWinId()));
  EXPECT_EQ(R->ImageOpen, -1);
  EXPECT_EQ(R->SelectionShown, 0);
  EXPECT_EQ(R->ThemesEnabled, -1);
  EXPECT_EQ((std::vector<int>{R->WorkArea.Left, R->WorkArea.Top, R->WorkArea.Right, R->WorkArea.Bottom}),
            (std::vector<int>{5, 4, 25, 20}));
  EXPECT_EQ((std::vector<int>{R->ImageBounds.Left, R->ImageBounds.Top, R->ImageBounds.Right, R->ImageBounds.Bottom}),
            (std::vector<int>{0, 0, 40, 30}));
  FillHostInterface(R, 4);  // outside a run: no image
  EXPECT_EQ(R->ImageOpen, 0);
  EXPECT_EQ(R->ImageBounds.Right, 0);
}

TEST(PluginCallbacks, WithoutImage) {
  TTestPlugin Plugin;
  EXPECT_EQ(Plugin.Run(1, TPluginTarget()), -1);
  EXPECT_EQ(Plugin.Results(), (std::vector<int64_t>{-1, 0, clNone, 0}));
}

TEST(PluginCallbacks, ColorCountOnOneLayerAndOnTwo) {
  TTestPlugin Plugin;
  TPluginWindow W;
  W.Doc.ColorCount = 256;
  Plugin.Run(2, W.Target());
  EXPECT_EQ(Plugin.Results(), (std::vector<int64_t>{16777216, 16777216}));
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
  Plugin.Run(3, W.Target(), 0, [&] { HiddenDuringRun = !Main.Window.isVisible(); });
  EXPECT_EQ(Plugin.Results(), (std::vector<int64_t>{-1, 3}));
  EXPECT_TRUE(HiddenDuringRun);
  EXPECT_TRUE(Main.Window.isVisible());
}

TEST(PluginCallbacks, SelectionPolygonCountsAndShapeCodes) {
  TTestPlugin Plugin;
  TPluginWindow W;
  EXPECT_EQ((Plugin.Run(4, W.Target()), Plugin.Results()), (std::vector<int64_t>{0}));  // no selection shown
  W.Sel.SetShape(ssEllipse);
  W.Sel.SetSelectionRect(TRect(2, 2, 30, 20));
  W.Sel.SetVisible(true);
  EXPECT_EQ((Plugin.Run(4, W.Target()), Plugin.Results()), (std::vector<int64_t>{-2}));
  W.Doc.Outline.Points.clear();
  for (int i = 0; i < 17; ++i) W.Doc.Outline.Points.push_back({i, (i * 7) % 11});
  W.Doc.Outline.Bounds = TRect(0, 0, 16, 10);
  W.Sel.SetShape(ssPolygon);
  EXPECT_EQ((Plugin.Run(4, W.Target()), Plugin.Results()), (std::vector<int64_t>{17}));
  W.Sel.SetShape(ssBitmap);
  EXPECT_EQ((Plugin.Run(4, W.Target()), Plugin.Results()), (std::vector<int64_t>{0}));
}

TEST(PluginCallbacks, FadeKeepsAPartOfTheEffect) {
  TTestPlugin Plugin;
  const struct {
    int64_t Percent;
    int64_t Answer;
    bool Effect;  // the inverted work area stays
  } cases[] = {{100, -1, true}, {0, -1, false}, {101, 0, true}, {-1, 0, true}};
  for (const auto& c : cases) {
    TPluginWindow W;
    const TBitmap Original = W.Layer().Image;
    Plugin.Run(5, W.FilterTarget(), c.Percent);
    EXPECT_EQ(Plugin.Results(), (std::vector<int64_t>{1, -1, -1, 1, c.Answer})) << c.Percent;
    const TBitmap Expected = c.Effect ? Inverted(Original, W.WorkRect) : Original;
    EXPECT_EQ(BitmapBytes(W.Layer().Image), BitmapBytes(Expected)) << c.Percent;
  }
}

TEST(PluginCallbacks, LayerMaskIsInvertedBothWays) {
  TTestPlugin Plugin;
  for (const TColor Grey : {TColor(0), TColor(0xC8C8C8)}) {
    TPluginWindow W;
    NewLayerBitmap(W.Layer().Mask, 40, 30, Grey);
    const TDocumentDump Before = DumpDocument(W.Doc);
    Plugin.Run(6, W.FilterTarget());
    // Read: 255 - the host's value; then a white bitmap makes the layer opaque (0).
    EXPECT_EQ(Plugin.Results(), (std::vector<int64_t>{1, -1, 255 - (Grey & 0xFF), -1, 1}));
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

TEST(PluginCallbacks, SetImageNilGivesBackTheImageBeforeTheCommand) {
  TTestPlugin Plugin;
  TPluginWindow W;
  const TBitmap Original = W.Layer().Image;
  Plugin.Run(8, W.FilterTarget());
  EXPECT_EQ(Plugin.Results(), (std::vector<int64_t>{1, -1, -1, 1, -1}));
  EXPECT_EQ(BitmapBytes(W.Layer().Image), BitmapBytes(Original));
}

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
  const TPluginTarget Target = W.FilterTarget();
  const TDocumentDump Before = DumpDocument(W.Doc);
  Plugin.Run(10, Target);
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
    TPluginRun Run(W.Target());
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

TEST(PluginCallbacks, AToolPluginLeavesTheLastCommandsUndoItemAlone) {
  TTestPlugin Plugin;
  TPluginWindow W;
  const TDocumentDump Original = DumpDocument(W.Doc);
  Plugin.Run(12, W.FilterTarget());  // a filter command inverts the work area
  ASSERT_EQ(W.UndoList.GetCount(), 1);
  const TUndoBmpItem& Item = *W.UndoList.GetCurrentItem();
  const TRect Region = Item.Rect;
  const TDocumentDump Filtered = DumpDocument(W.Doc);
  Plugin.Run(11, W.Target());  // then a tool plug-in, which opened no item
  EXPECT_EQ(Plugin.Results(), (std::vector<int64_t>{0, 0, 0, 0}));
  EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), Filtered), "");
  EXPECT_EQ(W.UndoList.GetCount(), 1);
  EXPECT_EQ(Item.Rect, Region);
  W.UndoList.Undo();
  EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), Original), "");
}

TEST(PluginCallbacks, WorkOnADocumentWithoutImageWindow) {
  TTestPlugin Plugin;
  // No image window and no active document: only the run's target.
  TMyImageLayered Doc;
  TLayerNavigator Navigator{Doc};
  TRecordingNavigatorView View;
  Navigator.View = &View;
  Navigator.NewFromBitmap(Gradient(50, 40, 9), nullptr, "#0");
  Doc.ColorCount = 16777216;
  TUndoList History(10);
  TBitmap Before, BeforeMask;
  struct TNoWindows : TCommandHost {
    void UpdateImageViews() override {}
    void HideSelection() override {}
    void ShowSelection() override {}
    void InvalidateImage() override {}
    void AfterCommandRefresh() override {}
    void ResetAfterImageChange() override {}
    void UpdateUndoCommands() override {}
    void UpdateCommandStates() override {}
    void UpdateStatusInfo() override {}
    bool CheckCommandAllowed() override { return true; }
    void BeginBusy(const std::string&, bool) override {}
    void EndBusy() override {}
  } Commands;
  TScopedCommandHost InstallCommands(&Commands);
  ASSERT_EQ(CurrentActiveDocumentHost(), nullptr);
  TPluginTarget T;
  T.Document = &Doc;
  T.UndoList = &History;
  T.Navigator = &Navigator;
  T.BeforeImage = &Before;
  T.BeforeMask = &BeforeMask;
  T.WorkRect = TRect(10, 5, 45, 30);
  BeginPluginUndo(T, 9, "Filtre");
  const TBitmap Original = Doc.GetActiveLayer()->Image;
  Plugin.Run(12, T);
  EXPECT_EQ(Plugin.Results(), (std::vector<int64_t>{1, -1, -1, 1}));
  EXPECT_EQ(BitmapBytes(Doc.GetActiveLayer()->Image), BitmapBytes(Inverted(Original, T.WorkRect)));
  History.Undo();
  EXPECT_EQ(BitmapBytes(Doc.GetActiveLayer()->Image), BitmapBytes(Original));
}
