// The plug-in list: the scan of a plug-in tree, what a library hands back,
// the toolbar list, the requirement flags and runs through the library.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <cstring>

#include "../document/UndoFixtures.h"
#include "document/UndoList.h"
#include "extras/plugin/HostInterface.h"
#include "extras/plugins/PluginList.h"
#include "platform/DynLib.h"
#include "platform/Exceptions.h"
#include "widgets/DialogHost.h"

using namespace undo_test;

namespace {

// Records which of the three dialog slots the host fills, so that the tests can check they are
// empty again after a run.
struct TDialogs : TDialogHost {
  QWidget Window;
  QWidget *Tool = nullptr, *Attached = nullptr, *ModalLike = nullptr;
  QWidget* MainWindow() override { return &Window; }
  QWidget* ActiveToolDialog() override { return Tool; }
  QWidget* AttachedDialog() override { return Attached; }
  void SetActiveToolDialog(QWidget* D) override { Tool = D; }
  void SetAttachedDialog(QWidget* D) override { Attached = D; }
  void SetModalLikeDialog(QWidget* D) override { ModalLike = D; }
  void UpdateActiveImageNow() override {}
  TScopedDialogHost Install{this};
};

// A plug-in tree in a temporary folder: each plug-in a copy of one of the
// scan libraries with its ".cfg" beside it.
struct PluginTree : ::testing::Test {
  // Removed with its contents when the test ends. gtest builds a new fixture for each test, so
  // each one starts with an empty tree.
  QTemporaryDir Dir;
  // The plug-in list and the toolbar list are reached through free functions and outlast a
  // fixture, so entries left by an earlier test would upset the counts and indexes used here.
  void SetUp() override {
    ClearPluginList();
    PluginToolbarList().clear();
  }
  void TearDown() override { ClearPluginList(); }
  // Ends in a slash, because tests append relative names to it and compare the result with the
  // file names in the list.
  std::string Root() const { return Dir.path().toStdString() + "/"; }
  // Creates the folders on the way, copies the library to Rel and writes Cfg next to it as
  // "<path>.cfg". QFile::copy does not overwrite, so a test that uses a name twice must remove the
  // library first; the settings file is simply rewritten.
  std::string Add(const std::string& Rel, const std::string& Cfg, const char* Library = "ScanFull.qdl") {
    const QString Path = Dir.filePath(QString::fromStdString(Rel));
    QDir().mkpath(QFileInfo(Path).path());
    EXPECT_TRUE(QFile::copy(QString(QD_QDL_DIR "/") + Library, Path));
    QFile F(Path + ".cfg");
    EXPECT_TRUE(F.open(QIODevice::WriteOnly));
    F.write(Cfg.c_str());
    return Path.toStdString();
  }
  // Keeps the order of the list, which is what the sorting test compares.
  std::vector<std::string> Names() const {
    std::vector<std::string> Out;
    for (const TPluginItem& I : PluginList()) Out.push_back(I.Name);
    return Out;
  }
};

}  // namespace

TEST_F(PluginTree, ScanSortsByNameAndWalksSubFolders) {
  Add("z/deep/b.qdl", "Name=b|Run\nKind=0\n");
  Add("a.qdl", "Name=A|Go\nKind=4\n");
  // Add copies a real library under this name too, so only the file name can be the reason the
  // scan passes it over.
  Add("readme.txt", "");
  EXPECT_EQ(ScanPlugins(Root()), 2);
  // The file added first comes second, so the order is that of the plug-in names and not that of
  // their creation.
  EXPECT_EQ(Names(), (std::vector<std::string>{"A|Go", "b|Run"}));
  EXPECT_EQ(PluginList()[1].FileName, Root() + "z/deep/b.qdl");
  EXPECT_EQ(PluginList()[0].Kind, pkTool);
  // Reading a plug-in's details needs its library loaded; the scan must have released it again by
  // the time it returns.
  EXPECT_FALSE(IsPluginLibraryLoaded());
}

TEST_F(PluginTree, AnEmptyTreeOrNoFolderRegistersNothing) {
  EXPECT_EQ(ScanPlugins(Root()), 0);
  EXPECT_EQ(ScanPlugins(""), 0);
}

TEST_F(PluginTree, WhichLibrariesAreAccepted) {
  // Each row changes one thing. Kind 4 is the highest accepted, host version 6.5 is refused while
  // 7.1 or an empty text passes, and a library without Execute or with a null header is turned
  // down.
  const struct {
    const char* Cfg;
    const char* Library;
    bool Accepted;
  } Cases[] = {
      {"Kind=5\n", "ScanFull.qdl", false},
      {"Kind=-1\n", "ScanFull.qdl", false},
      {"Kind=4\n", "ScanFull.qdl", true},
      {"HostVersion=6.5\n", "ScanFull.qdl", false},
      {"HostVersion=7.1\n", "ScanFull.qdl", true},
      {"HostVersion=\n", "ScanFull.qdl", true},
      {"", "ScanBare.qdl", true},
      {"", "ScanNoExecute.qdl", false},
      {"Header=null\n", "ScanFull.qdl", false},
  };
  for (const auto& C : Cases) {
    ClearPluginList();
    const std::string Path = Add("p.qdl", C.Cfg, C.Library);
    EXPECT_EQ(RegisterPluginFile(Path), C.Accepted) << C.Library << " " << C.Cfg;
    EXPECT_EQ(PluginList().size(), C.Accepted ? 1u : 0u);
    // Holds for refused libraries as well: a rejection must not leave the file loaded.
    EXPECT_FALSE(IsPluginLibraryLoaded());
    // Makes room for the next copy under the same name.
    QFile::remove(QString::fromStdString(Path));
  }
  EXPECT_FALSE(RegisterPluginFile(Root() + "missing.qdl"));
}

// The text fields here fill their buffers of 64 or 256 bytes completely, with no closing zero.
// Reading must stop at the buffer's size; otherwise a field would run on into the bytes after it.
TEST_F(PluginTree, TextFieldsWithoutZeroStopAtTheirBufferEnd) {
  ASSERT_TRUE(RegisterPluginFile(Add("full.qdl", "Header=nozero\n")));
  const TPluginItem& I = PluginList()[0];
  EXPECT_EQ(I.Name, std::string(64, 'A'));
  EXPECT_EQ(I.Version, std::string(64, 'V'));
  EXPECT_EQ(I.Author, std::string(64, 'W'));
  EXPECT_EQ(I.Description, std::string(256, 'D'));
  EXPECT_EQ(I.HostVersion, std::string(256, '7'));
  EXPECT_EQ(I.Flags, 0x01010101u);
}

TEST_F(PluginTree, GlyphsOfNineteenSquareOnly) {
  // A glyph the host cannot use does not cost the plug-in its registration; it is listed with the
  // generic picture instead. A row of 19 pixels takes 57 bytes, so a stride of 3 is too short, and
  // 2000 is refused as well.
  const struct {
    const char* Cfg;
    const char* Library;
    bool Own;
  } Cases[] = {
      {"", "ScanFull.qdl", true},
      {"GlyphWidth=18\n", "ScanFull.qdl", false},
      {"Glyph=nullrows\n", "ScanFull.qdl", false},
      {"GlyphStride=3\n", "ScanFull.qdl", false},
      {"GlyphStride=2000\n", "ScanFull.qdl", false},
      {"Glyph=none\n", "ScanFull.qdl", false},
      {"", "ScanBare.qdl", false},
  };
  for (const auto& C : Cases) {
    ClearPluginList();
    const std::string Path = Add("g.qdl", C.Cfg, C.Library);
    ASSERT_TRUE(RegisterPluginFile(Path)) << C.Cfg;
    const int Index = PluginList()[0].ImageIndex;
    EXPECT_EQ(Index != GenericPluginGlyph, C.Own) << C.Cfg << C.Library;
    QFile::remove(QString::fromStdString(Path));
  }
  // The test glyph's byte i is i * 7; its bottom-right pixel is transparent.
  ClearPluginList();
  ASSERT_TRUE(RegisterPluginFile(Add("g.qdl", "")));
  const QImage G = PluginGlyph(PluginList()[0].ImageIndex);
  ASSERT_EQ(G.size(), QSize(19, 19));
  const int Row1 = 60;  // the test glyph's stride
  // Bytes are stored blue, green, red. For pixel (1, 1) they are 63, 64 and 65, and times 7 modulo
  // 256 this gives blue 185, green 192 and red 199.
  EXPECT_EQ(G.pixel(1, 1), qRgb(uint8_t((Row1 + 5) * 7), uint8_t((Row1 + 4) * 7), uint8_t((Row1 + 3) * 7)));
  EXPECT_EQ(qAlpha(G.pixel(18, 18)), 0);
  EXPECT_EQ(PluginGlyph(GenericPluginGlyph).size(), QSize(19, 19));
}

TEST_F(PluginTree, TheLanguageRecordIsWrittenBeforeUse) {
  const std::string Path = Add("l.qdl", "");
  TDynLib Keep;  // keeps the library's data alive across the host's unload
  ASSERT_TRUE(Keep.Open(Path));
  ASSERT_TRUE(RegisterPluginFile(Path));
  const char* Seen = static_cast<const char*>(Keep.Symbol("ScanLanguage"));
  EXPECT_STREQ(Seen, "FR");
  // The name starts four bytes into the record and is in a single-byte encoding, where 0xE7 is the
  // c with cedilla. The literal is split because the "a" of "ais" would otherwise be read as
  // another hexadecimal digit of the escape.
  EXPECT_STREQ(Seen + 4, "French/Fran\xe7" "ais");
}

TEST_F(PluginTree, TwentyFivePluginsAndTheToolbarList) {
  for (int i = 0; i < 25; ++i) {
    // The zero in front of single digits keeps the order by name equal to the order by number.
    const std::string N = (i < 10 ? "p0" : "p") + std::to_string(i);
    Add((i % 2 ? "sub/" : "") + N + ".qdl", "Name=" + N + "\n");
  }
  Add("deeper/still/b.qdl", "Name=zz\n");
  ASSERT_EQ(ScanPlugins(Root()), 26);
  int On = 0;
  for (int i = 0; i < 26; ++i) On += IsPluginOnToolbar(i);
  EXPECT_EQ(On, 26);  // the bar takes the first 20 of them
  // An entry matches by file name alone, ignoring folder and case: "B.qdl" finds
  // deeper/still/b.qdl. Once the list has an entry, plug-ins not named in it are off the bar.
  PluginToolbarList() = {"B.qdl"};
  for (int i = 0; i < 26; ++i) EXPECT_EQ(IsPluginOnToolbar(i), PluginList()[size_t(i)].Name == "zz") << i;
  // An index just past the last of the 26 entries answers false instead of reading beyond the
  // list.
  EXPECT_FALSE(IsPluginOnToolbar(26));
}

TEST(PluginEnabled, BaseTestsAndFlags) {
  // The baseline that passes the plain tests; the variants below change one fact each, so a
  // different answer can be traced to that fact.
  TPluginFacts Rgb;
  Rgb.Image = Rgb.TrueColour = Rgb.LayerVisible = Rgb.PictureLayer = Rgb.BackgroundVisible = true;
  Rgb.LayerCount = 1;
  Rgb.ImageWindows = 1;
  Rgb.FileName = "/x/photo.JPG";
  TPluginFacts Indexed = Rgb;
  Indexed.TrueColour = false;
  TPluginFacts Two = Rgb;
  Two.LayerCount = 2;
  // Default facts, standing for no open image.
  const TPluginFacts None;
  // Two stages decide. The kind sets its own condition, so a filter without flags still refuses
  // Indexed while an import works without an image; the flags can then only narrow this further,
  // as 0x40 does for the import.
  const struct {
    int Kind;
    uint32_t Flags;
    const TPluginFacts& F;
    bool Enabled;
  } Cases[] = {
      {pkFilter, 0, Rgb, true},
      {pkFilter, 0, Indexed, false},
      {pkFilter, 0x1, Indexed, false},
      {pkImage, 0x2, Indexed, true},
      {pkImage, 0, Two, false},
      {pkExport, 0, None, false},
      {pkImport, 0, None, true},
      {pkImport, 0x40, None, false},
      {pkTool, 0x40 | 0x1, None, false},
      {pkTool, 0x1, None, true},
      {pkTool, 0x1 | 0x2, Indexed, false},  // of a pair only the first counts
      {pkTool, 0x1 | 0x2, Rgb, true},
      {pkTool, 0x100 | 0x200, Rgb, false},
      {pkTool, 0x200, Two, false},
      {pkTool, 0x80, Rgb, false},
      {pkTool, 0x10000, Rgb, true},
      {pkTool, 0x40000, Rgb, false},
      {pkTool, 0x8 | 0x20 | 0x800, Rgb, true},
      {pkTool, 0x4, Rgb, false},
      {pkTool, 0x400000, Rgb, false},
      {pkTool, 0x1000000, Rgb, true},  // not a requirement
  };
  for (const auto& C : Cases)
    EXPECT_EQ(PluginEnabled(C.Kind, C.Flags, C.F), C.Enabled) << C.Kind << " " << std::hex << C.Flags;
}

namespace {

// A one-layer true-colour document in a window that counts its calls.
struct TRunWindow : TUndoWindow {
  explicit TRunWindow(int W = 40, int H = 30) {
    Navigator.NewFromBitmap(layered_test::Gradient(W, H, 3), nullptr, "#0");
    Doc.ColorCount = 16777216;
  }
};

}  // namespace

TEST_F(PluginTree, AFilterReturningZeroLeavesNoTrace) {
  TDialogs Dialogs;
  // SetUp has already emptied the list; index 0 below relies on this plug-in being its only entry.
  ClearPluginList();
  ASSERT_TRUE(RegisterPluginFile(Add("f.qdl", "Action=invert\nResult=0\n")));
  TRunWindow W;
  const TDocumentDump Before = DumpDocument(W.Doc);
  // The item opened for the run must be taken back too; otherwise the user would find an undo step
  // that does nothing.
  const int Items = W.UndoList.GetCount();
  EXPECT_FALSE(RunPluginWithUndo(PluginList()[0], W.Ctx, "Run"));
  EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), Before), "");
  EXPECT_EQ(W.UndoList.GetCount(), Items);
  EXPECT_FALSE(IsPluginLibraryLoaded());
}

TEST_F(PluginTree, AFilterOnADocumentWithoutWindowIsUndone) {
  TDialogs Dialogs;
  ASSERT_TRUE(RegisterPluginFile(Add("f.qdl", "Action=invert\n")));
  TRunWindow W;
  // Runs the command on the context alone; the undo list still belongs to the document's owner.
  W.Ctx.Window = nullptr;
  const TDocumentDump Before = DumpDocument(W.Doc);
  ASSERT_TRUE(RunPluginWithUndo(PluginList()[0], W.Ctx, "Run"));
  // Confirms that the filter really changed something. Without this, the comparison after Undo
  // would also pass for a plug-in that did nothing.
  EXPECT_NE(FirstDifference(DumpDocument(W.Doc), Before), "");
  W.UndoList.Undo();
  EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), Before), "");
}

TEST_F(PluginTree, AnImagePluginThatResizesResetsTheView) {
  TDialogs Dialogs;
  ASSERT_TRUE(RegisterPluginFile(Add("i.qdl", "Kind=1\nAction=resize\n")));
  TRunWindow W;
  ASSERT_TRUE(RunPluginWithUndo(PluginList()[0], W.Ctx, "Run"));
  // The layer started 40 pixels wide, so 80 shows that the resized image was kept.
  EXPECT_EQ(W.Doc.GetActiveLayer()->Image.Width(), 80);
  EXPECT_GE(W.Calls["ResetAfterImageChange"], 1);
}

TEST_F(PluginTree, HostileRunsLeaveTheHostConsistent) {
  TDialogs Dialogs;
  Dialogs.Window.show();
  ASSERT_TRUE(RegisterPluginFile(Add("h.qdl", "Action=hidemain\nResult=0\n", "ScanBare.qdl")));
  ASSERT_TRUE(RegisterPluginFile(Add("n.qdl", "Action=newimage\nResult=0\n")));
  TRunWindow W;
  const TDocumentDump Before = DumpDocument(W.Doc);
  // Run without an undo item. The plug-in hides the main window and returns 0, and the window must
  // be visible again although the run counts as failed.
  EXPECT_FALSE(RunPlugin(PluginList()[0], &W.Ctx));
  EXPECT_TRUE(Dialogs.Window.isVisible());
  EXPECT_FALSE(RunPluginWithUndo(PluginList()[1], W.Ctx, "Run"));
  EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), Before), "");
  EXPECT_EQ(Dialogs.ModalLike, nullptr);
  EXPECT_EQ(Dialogs.Tool, nullptr);
  EXPECT_FALSE(IsPluginLibraryLoaded());
  // A library replaced on disk by one that cannot be loaded: nothing happens.
  TPluginItem Gone = PluginList()[0];
  Gone.FileName = Root() + "gone.qdl";
  EXPECT_FALSE(RunPlugin(Gone, &W.Ctx));
}

// The services' view of the plug-in window, as the main window gets it.
struct TWindowServices : TPluginHostServices {
  // Keeps each window passed in, nulls included, so both the announcement and the withdrawal can
  // be checked, and in which order.
  std::vector<QWidget*> Given;
  std::vector<std::pair<std::string, TMyImageLayered*>> ImageWindows() override { return {}; }
  TMyImageLayered* ActiveImage() override { return nullptr; }
  void SetSaved(TMyImageLayered&) override {}
  void SetFileName(TMyImageLayered&, const std::string&) override {}
  void Repaint(TMyImageLayered&) override {}
  std::string OpenFolder() override { return {}; }
  std::string SaveFolder() override { return {}; }
  std::string PluginFolder() override { return {}; }
  std::string SettingsFile() override { return {}; }
  void SetPluginWindow(QWidget* W) override { Given.push_back(W); }
  TScopedPluginHostServices Install{this};
};

TEST_F(PluginTree, AWindowLeftShownIsHiddenAndForgottenBeforeTheUnload) {
  TDialogs Dialogs;
  TWindowServices Services;
  QWidget Window;
  Window.show();
  // The window's id travels to the plug-in as decimal text in its settings file.
  ASSERT_TRUE(RegisterPluginFile(Add("w.qdl", "Action=show\nWindow=" + std::to_string(uint64_t(Window.winId())) + "\n")));
  TRunWindow W;
  EXPECT_TRUE(RunPlugin(PluginList()[0], &W.Ctx));
  EXPECT_FALSE(Window.isVisible());
  // The window is announced once and then withdrawn with null. A pointer kept past the unload
  // could lead into code that is no longer there.
  EXPECT_EQ(Services.Given, (std::vector<QWidget*>{&Window, nullptr}));
  EXPECT_EQ(Dialogs.Tool, nullptr);
  EXPECT_FALSE(IsPluginLibraryLoaded());
}

TEST_F(PluginTree, AnErrorInExecuteUnloadsAndPassesOn) {
  TDialogs Dialogs;
  Dialogs.Window.show();
  // Its Execute hides the main window, then throws.
  ASSERT_TRUE(RegisterPluginFile(QD_QDL_DIR "/ThrowingPlugin.qdl"));
  TRunWindow W;
  const TDocumentDump Before = DumpDocument(W.Doc);
  const int Items = W.UndoList.GetCount();
  // The error has to reach the caller, but only after the clean-up: the checks below expect the
  // library unloaded, the main window back, and document and undo count unchanged.
  EXPECT_THROW(RunPluginWithUndo(PluginList()[0], W.Ctx, "Now"), Exception);
  EXPECT_FALSE(IsPluginLibraryLoaded());
  EXPECT_TRUE(Dialogs.Window.isVisible());
  EXPECT_EQ(Dialogs.ModalLike, nullptr);
  EXPECT_EQ(FirstDifference(DumpDocument(W.Doc), Before), "");
  EXPECT_EQ(W.UndoList.GetCount(), Items);
}

TEST_F(PluginTree, AboutPickersAndOneLibraryAtATime) {
  TDialogs Dialogs;
  const std::string Full = Add("a.qdl", "");
  ASSERT_TRUE(RegisterPluginFile(Full));
  ASSERT_TRUE(RegisterPluginFile(Add("b.qdl", "", "ScanBare.qdl")));
  // A second hold on the same library, so its exported counters can still be read after the host
  // has let go of it.
  TDynLib Keep;
  ASSERT_TRUE(Keep.Open(Full));
  int HostAbout = 0;
  // The plug-in's own About is called when it has one; the function passed in is then left unused.
  ShowPluginAbout(PluginList()[0], nullptr, [&](const TPluginItem&) { ++HostAbout; });
  EXPECT_EQ(*static_cast<int32_t*>(Keep.Symbol("ScanAboutCalls")), 1);
  EXPECT_EQ(HostAbout, 0);
  // This library offers no About, so the host's function is called instead, while the library is
  // still loaded.
  ShowPluginAbout(PluginList()[1], nullptr, [&](const TPluginItem& I) {
    ++HostAbout;
    EXPECT_TRUE(IsPluginLibraryLoaded());
    EXPECT_EQ(I.FileName, PluginList()[1].FileName);
  });
  EXPECT_EQ(HostAbout, 1);
  // Points and colours reach only a loaded library that takes them.
  SendColorToPlugin(0x123456);
  // Still -1: the test's own hold on the file does not count, only a library loaded through the
  // host receives the colour.
  EXPECT_EQ(*static_cast<int32_t*>(Keep.Symbol("ScanColor")), -1);
  ASSERT_TRUE(LoadPluginLibrary(Full));
  // One library at a time: a second load is refused even for the same file, and so is running
  // another plug-in until FreePluginLibrary is called.
  EXPECT_FALSE(LoadPluginLibrary(Full));
  EXPECT_FALSE(RunPlugin(PluginList()[1], nullptr));
  SendColorToPlugin(0x123456);
  SendPointToPlugin(TPoint(3, 4), 1);
  FreePluginLibrary();
  EXPECT_EQ(*static_cast<int32_t*>(Keep.Symbol("ScanColor")), 0x123456);
  EXPECT_EQ(*static_cast<int32_t*>(Keep.Symbol("ScanPointY")), 4);
  EXPECT_EQ(*static_cast<int32_t*>(Keep.Symbol("ScanPointButton")), 1);
}
