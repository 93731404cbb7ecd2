// The plug-ins in the real main window: the scan at start-up, their menus,
// toolbar and commands, and the host's About dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <cstring>
#include <fstream>

#include "../document/LayeredFixtures.h"
#include "../document/UndoFixtures.h"
#include "document/Commands.h"
#include "../shell/MainFormFixture.h"
#include "../support/QtTestSupport.h"
#include "document/EditContext.h"
#include "document/LastFilter.h"
#include "document/NewImageWindow.h"
#include "document/UndoList.h"
#include "document/ui/NewImgForm.h"
#include "extras/plugins/MainWindowPluginHost.h"
#include "extras/plugins/MainWindowPlugins.h"
#include "extras/plugins/PlgDlgForm.h"
#include "extras/plugins/PluginList.h"
#include "platform/DynLib.h"
#include "platform/qt/Controls.h"
#include "widgets/DialogHost.h"
#include "document/ui/ImageViewWidget.h"
#include "shell/AProposForm.h"
#include "shell/MainForm.h"
#include "shell/PluginHostLink.h"
#include "widgets/FoncUtils.h"

namespace {

// Puts test plug-ins into the program's Plugins folder, starts the real main window on them and
// checks what the scan, the menus, the toolbar and the commands make of them. A test calls Add for
// each library first and Start afterwards, since the folder is scanned while the window is made.
// Each library has a .cfg file beside it whose lines set its name, kind and behaviour, so a few
// libraries can play many plug-ins. The filter tests compare a pixel byte with its inverse, 255
// minus the old value, to tell whether the plug-in ran.
struct MainWindowPluginsTest : TMainFormFixture {
  std::unique_ptr<TMainForm> Main;
  // Makes no window yet: tests add their plug-ins first and then call Start.
  void SetUp() override {
    TMainFormFixture::SetUp();
    QDir().mkpath(QString::fromStdString(program + "Plugins"));
    InstallMainWindowPlugins();
  }
  // The window goes first, then the link it used, and the plug-in list last.
  void TearDown() override {
    Main.reset();
    InstallPluginHostLink(nullptr);
    ClearPluginList();
  }
  // Rel may name subfolders, which are created here. QFile::copy does not replace an existing
  // file, so a path can be added once in a test. The .cfg name is the full library name with .cfg
  // added, as in a.qdl.cfg.
  void Add(const std::string& Rel, const std::string& Cfg, const char* Library = "ScanFull.qdl") {
    const QString Path = QString::fromStdString(program + "Plugins/" + Rel);
    QDir().mkpath(QFileInfo(Path).path());
    ASSERT_TRUE(QFile::copy(QString(QD_QDL_DIR "/") + Library, Path));
    QFile F(Path + ".cfg");
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    F.write(Cfg.c_str());
  }
  // Can be called again within a test after Main.reset(), to scan the same folder under other
  // arguments or settings.
  void Start(std::vector<std::string> Args = {}) {
    Main = std::make_unique<TMainForm>(Env(Args));
    InstallMainWindowPluginServices(*Main);
    Main->WireCommands();
    Main->resize(900, 700);
    WaitFirstPaint(*Main);
  }
  QMenu* Sub(const char* Name) { return Main->MenuItem(Name)->menu(); }
  std::vector<std::string> Captions(const char* Name) {
    std::vector<std::string> Out;
    for (QAction* A : Sub(Name)->actions()) Out.push_back(StdStr(A->text()));
    return Out;
  }
  QList<QAction*> Buttons() { return Main->findChild<QToolBar*>("ToolBar4")->actions(); }
  bool Visible(const char* Name) { return Main->MenuItem(Name)->isVisible(); }
  // A count of 1 << 24 makes a true-colour image; a test passes 256 to get one that a true-colour
  // filter refuses.
  TNewImgForm& Open(int ColorCount = 1 << 24) {
    CurrentNewImageWindowHost()->NewImageWindow(layered_test::Gradient(60, 40, 1), ColorCount, 0, "");
    QApplication::processEvents();
    TNewImgForm* W = Main->GetActiveImageWindow();
    EXPECT_NE(W, nullptr);
    return *W;
  }
  // Sends the signal that Qt sends before a menu pops up, so the items get their enabled state
  // without a menu on the screen.
  void OpenMenu(const char* Name) { emit Sub(Name)->aboutToShow(); }
};

}  // namespace

// The file added is a real library under a .txt name, so it is the extension that keeps it out of
// the scan.
TEST_F(MainWindowPluginsTest, WithoutPluginsNothingShows) {
  Add("notes/readme.txt", "");
  Start();
  for (const char* N : {"MenuPluginAPropos", "MenuSepPluginFiltre", "MenuPluginFiltre", "Menu8bfFiltre",
                        "MenuSepPluginImage", "MenuPluginImage", "MenuSepPluginFichier", "MenuPluginImport",
                        "MenuPluginExport", "MenuPluginOutil", "MenuSepPluginOutil"})
    EXPECT_FALSE(Visible(N)) << N;
  EXPECT_FALSE(Main->PluginPanel()->isVisible());
  EXPECT_FALSE(Main->PluginsPresent());
  EXPECT_FALSE(Main->MenuItem("MenuAffichageBarrePlugins")->isChecked());
  // The item's enabled state is brought up to date when the menu that holds it opens, hence the
  // call before the check.
  Main->MenuOpening(qobject_cast<QMenu*>(Main->MenuItem("MenuAffichageBarrePlugins")->parent()));
  EXPECT_FALSE(Main->MenuItem("MenuAffichageBarrePlugins")->isEnabled());
}

// The part of Name before the bar titles the About item, and the part after it the item in the
// menu of its kind. When one part is empty or there is no bar, the text that is there serves for
// both: "|x" shows as x twice, and Sharpen appears in the About and the image menu. Kind 0 goes to
// the filter menu, 1 to image, 2 to import, 3 to export and 4 to tools. Kind 5 is dropped, which
// leaves six plug-ins out of seven files.
TEST_F(MainWindowPluginsTest, MenusAndButtonsInNameOrder) {
  Add("sub/b.qdl", "Name=b|Run\nKind=0\n");
  Add("a.qdl", "Name=A|Go\nKind=4\n");
  Add("s.qdl", "Name=Sharpen\nKind=1\n", "ScanBare.qdl");
  Add("deep/er/x.qdl", "Name=|x\nKind=3\n");
  Add("l.qdl", "Name=" + std::string(40, 'G') + "|imp\nKind=2\n");
  Add("m.qdl", "Name=|" + std::string(40, 'i') + "\nKind=2\n");
  Add("bad.qdl", "Kind=5\n");
  Start();
  const std::string G32(32, 'G'), I32(32, 'i');
  std::vector<std::string> AboutItems = Captions("MenuPluginAPropos");
  // Group and item are cut to 32 characters.
  for (const std::string& Cut : {G32, I32}) {
    const auto It = std::find(AboutItems.begin(), AboutItems.end(), Cut);
    ASSERT_NE(It, AboutItems.end()) << Cut;
    AboutItems.erase(It);
  }
  // Letter case does not count in the order: by character code Sharpen would come before b.
  EXPECT_EQ(AboutItems, (std::vector<std::string>{"A", "b", "Sharpen", "x"}));
  EXPECT_EQ(Captions("MenuPluginFiltre"), (std::vector<std::string>{"Run"}));
  EXPECT_EQ(Captions("MenuPluginOutil"), (std::vector<std::string>{"Go"}));
  EXPECT_EQ(Captions("MenuPluginImage"), (std::vector<std::string>{"Sharpen"}));
  EXPECT_EQ(Captions("MenuPluginExport"), (std::vector<std::string>{"x"}));
  // Sorted here because the order of these two items is not part of the test. The run of i comes
  // first, since its second letter i is before the m of imp.
  std::vector<std::string> Imports = Captions("MenuPluginImport");
  std::sort(Imports.begin(), Imports.end());
  EXPECT_EQ(Imports, (std::vector<std::string>{I32, "imp"}));
  for (const char* N : {"MenuPluginAPropos", "MenuSepPluginFiltre", "MenuSepPluginImage", "MenuSepPluginFichier",
                        "MenuSepPluginOutil"})
    EXPECT_TRUE(Visible(N)) << N;
  EXPECT_FALSE(Visible("Menu8bfFiltre"));
  ASSERT_EQ(Buttons().size(), 6);
  EXPECT_EQ(StdStr(Buttons()[0]->toolTip()), "A");
  EXPECT_TRUE(Main->PluginsPresent());
  EXPECT_EQ(CurrentPluginHostLink()->Plugins().size(), 6u);
  EXPECT_FALSE(CurrentPluginHostLink()->HasEightBfHost());
  // trigger() flips a checkable action, so the mark is set again afterwards and the panel is shown
  // directly for the picture.
  Main->MenuItem("MenuAffichageBarrePlugins")->setChecked(true);
  Main->MenuItem("MenuAffichageBarrePlugins")->trigger();
  Main->MenuItem("MenuAffichageBarrePlugins")->setChecked(true);
  Main->PluginPanel()->show();
  QApplication::processEvents();
  SaveScreen(Main.get(), "plugins-toolbar");
  QMenu* About = Sub("MenuPluginAPropos");
  // popup() returns at once, unlike exec(), so the test can handle events, save the picture and
  // hide the menu itself.
  About->popup(Main->mapToGlobal(QPoint(40, 40)));
  QApplication::processEvents();
  SaveScreen(About, "plugins-about-menu");
  About->hide();
  QMenu* Filters = Sub("MenuPluginImport");
  Filters->popup(Main->mapToGlobal(QPoint(40, 40)));
  QApplication::processEvents();
  SaveScreen(Filters, "plugins-import-menu");
  Filters->hide();
}

// Checks both switches in turn: the command-line argument, then LoadPlugins=0 in the settings
// file, read by a second window.
TEST_F(MainWindowPluginsTest, SwitchedOffRegistersNothing) {
  Add("a.qdl", "Name=A|Go\nKind=4\n");
  Start({"-noplugins"});
  EXPECT_TRUE(CurrentPluginHostLink()->Plugins().empty());
  EXPECT_FALSE(Visible("MenuPluginOutil"));
  Main.reset();
  // Opening the stream this way replaces what the settings file held, and the temporary closes it
  // at the end of the statement, before Start reads it.
  std::ofstream(ini) << "[Plugins]\nLoadPlugins=0\n";
  Start();
  EXPECT_TRUE(CurrentPluginHostLink()->Plugins().empty());
  EXPECT_FALSE(Visible("MenuPluginAPropos"));
}

// Nine of the 25 files land in the Plugins folder itself and sixteen in s/, because each third
// index gets no prefix. They would make 25 buttons, and the toolbar stops at 20.
TEST_F(MainWindowPluginsTest, TwentyButtonsAtMostAndTheSettingsList) {
  for (int i = 0; i < 25; ++i) Add((i % 3 ? "s/" : "") + std::string("p") + char('a' + i) + ".qdl", "Kind=4\n");
  Start();
  EXPECT_EQ(Buttons().size(), 20);
  Main.reset();
  // The entry gives a bare file name, yet it finds s/pb.qdl: index 1 is not a multiple of 3, so
  // that file lies in the subfolder.
  std::ofstream(ini) << "[Plugins]\nPlugin1=pb.qdl\n";
  Start();
  ASSERT_EQ(Buttons().size(), 1);
  // A button's data is the index of its plug-in in PluginList().
  EXPECT_EQ(PluginList()[size_t(Buttons()[0]->data().toInt())].FileName, program + "Plugins/s/pb.qdl");
}

TEST_F(MainWindowPluginsTest, FilterRunUndoRepeatAndRequirements) {
  Add("f.qdl", "Name=Neg|Negate\nKind=0\nAction=invert\nFlags=0x1\n");
  Add("i.qdl", "Name=Imp|Import\nKind=2\nFlags=0x40\n");
  Start();
  QAction* Item = Sub("MenuPluginFiltre")->actions().value(0);
  ASSERT_NE(Item, nullptr);
  ASSERT_EQ(Buttons().size(), 2);
  // Buttons follow the name order, so Imp comes before Neg although it was added second.
  QAction* FilterButton = Buttons()[1];
  QAction* ImportButton = Buttons()[0];
  Main->UpdateCommandStates();
  EXPECT_FALSE(ImportButton->isEnabled());  // no image open
  // With no image open the import's button is disabled, but its menu item is enabled. The two
  // states are refreshed separately, the buttons by UpdateCommandStates and the items when their
  // menu opens.
  OpenMenu("MenuPluginImport");
  EXPECT_TRUE(Sub("MenuPluginImport")->actions()[0]->isEnabled());
  TNewImgForm& W = Open();
  Main->UpdateCommandStates();
  EXPECT_TRUE(ImportButton->isEnabled());
  EXPECT_TRUE(FilterButton->isEnabled());
  const TBitmap Before = W.Image().GetActiveLayer()->Image;
  Item->trigger();
  const TBitmap After = W.Image().GetActiveLayer()->Image;
  // Byte 3 of row 3 is the first byte of the second pixel. An inverted byte always differs from
  // the old one, because v = 255 - v has no whole-number solution; 100 becomes 155, for example.
  EXPECT_NE(After.ScanLine(3)[3], Before.ScanLine(3)[3]);
  EXPECT_EQ(After.ScanLine(3)[3], uint8_t(255 - Before.ScanLine(3)[3]));
  EXPECT_FALSE(IsPluginLibraryLoaded());
  // A successful run leaves itself behind as the last filter, under the part of its name after the
  // bar.
  ASSERT_TRUE(LastFilter().Handler);
  EXPECT_EQ(LastFilter().Name, "Negate");
  {
    const std::unique_ptr<TEditContext> Ctx = PluginRunContext(*Main);
    // The stored handler is called with the stored sender on a fresh context. Inverting twice
    // gives 255 - (255 - v) = v, so the old byte is back, but through a second undo entry and not
    // by undoing the first.
    LastFilter().Handler(*Ctx, LastFilter().Sender);  // Repeat: inverted back
  }
  EXPECT_EQ(W.Image().GetActiveLayer()->Image.ScanLine(3)[3], Before.ScanLine(3)[3]);
  EXPECT_EQ(W.UndoList().GetCount(), 2);
  // Both entries are undone: after one alone the pixels would be inverted.
  W.UndoList().Undo();
  W.UndoList().Undo();
  EXPECT_EQ(W.Image().GetActiveLayer()->Image.ScanLine(3)[3], Before.ScanLine(3)[3]);
  // On a 256-colour image the true-colour filter is refused.
  Open(256);
  Main->UpdateCommandStates();
  EXPECT_FALSE(FilterButton->isEnabled());
  OpenMenu("MenuPluginFiltre");
  EXPECT_FALSE(Item->isEnabled());
}

// Loads the library by hand to stand for a plug-in that is still running, then tries to close the
// window and to start the same filter.
TEST_F(MainWindowPluginsTest, WhileALibraryIsLoadedWindowsStayAndItemsAreRefused) {
  Add("f.qdl", "Name=Neg|Negate\nKind=0\nAction=invert\n");
  Start();
  TNewImgForm& W = Open();
  const TBitmap Before = W.Image().GetActiveLayer()->Image;
  ASSERT_TRUE(LoadPluginLibrary(PluginList()[0].FileName));
  EXPECT_TRUE(CurrentPluginHostLink()->LibraryLoaded());
  EXPECT_FALSE(Main->CanHandleShortcuts());
  // The result of this close is checked further down, where W must still be the active window.
  W.SubWindow()->close();
  EXPECT_FALSE(Main->CloseImageWindow(W, true));
  // Had the filter run, the byte compared at the end would be 255 minus its old value.
  Sub("MenuPluginFiltre")->actions()[0]->trigger();
  QApplication::processEvents();
  // Freed after the attempts above, since they are refused only while the library is loaded.
  FreePluginLibrary();
  ASSERT_EQ(Main->GetActiveImageWindow(), &W);
  EXPECT_EQ(W.Image().GetActiveLayer()->Image.ScanLine(3)[3], Before.ScanLine(3)[3]);
}

// With Result=0 the plug-in reports failure after it has opened a window. Its own image must keep
// its pixels and its undo count, and the failed run must not become the filter to repeat.
TEST_F(MainWindowPluginsTest, AFilterThatOpensAWindowThenFailsRestoresItsOwn) {
  Add("n.qdl", "Name=New|New\nKind=0\nAction=newimage\nResult=0\n");
  Start();
  TNewImgForm& W = Open();
  const TBitmap Before = W.Image().GetActiveLayer()->Image;
  const int Items = W.UndoList().GetCount();
  Sub("MenuPluginFiltre")->actions()[0]->trigger();
  QApplication::processEvents();
  EXPECT_EQ(ImageWindows().size(), 2u);  // the plug-in's new window stays
  const TBitmap& After = W.Image().GetActiveLayer()->Image;
  ASSERT_EQ(After.Height(), Before.Height());
  // Compared row by row over width * 3 bytes, which leaves out any padding at the end of a row.
  for (int y = 0; y < After.Height(); ++y)
    ASSERT_EQ(std::memcmp(After.ScanLine(y), Before.ScanLine(y), size_t(After.Width()) * 3), 0) << y;
  EXPECT_EQ(W.UndoList().GetCount(), Items);
  EXPECT_FALSE(IsPluginLibraryLoaded());
  EXPECT_FALSE(LastFilter().Handler);
  EXPECT_TRUE(Main->isVisible());
}

TEST_F(MainWindowPluginsTest, ARowRunsOnADocumentWithoutWindow) {
  Add("a.qdl", "Name=A|Other\nKind=4\n");
  Add("f.qdl", "Name=Neg|Negate\nKind=0\nAction=invert\n");
  Start();
  ASSERT_EQ(PluginList()[1].Name, "Neg|Negate");
  // The number in the command name is the plug-in's index in PluginList(): a.qdl takes 0, so the
  // filter is PluginItem1.
  const TCommand* Row = FindCommand("PluginItem1");
  ASSERT_NE(Row, nullptr);
  undo_test::TUndoWindow Doc;
  Doc.Navigator.NewFromBitmap(layered_test::Gradient(30, 20, 4), nullptr, "#0");
  Doc.Doc.ColorCount = 1 << 24;
  // With no window in the context, the command has to work from the document and its undo list
  // alone.
  Doc.Ctx.Window = nullptr;
  const TBitmap Before = Doc.Doc.GetActiveLayer()->Image;
  ASSERT_TRUE(RunCommand(Doc.Ctx, *Row));
  EXPECT_EQ(Doc.Doc.GetActiveLayer()->Image.ScanLine(2)[5], uint8_t(255 - Before.ScanLine(2)[5]));
  EXPECT_EQ(Doc.UndoList.GetCount(), 1);
  EXPECT_EQ(Doc.UndoList.Names().back(), "Negate");
  Doc.UndoList.Undo();
  EXPECT_EQ(Doc.Doc.GetActiveLayer()->Image.ScanLine(2)[5], Before.ScanLine(2)[5]);
  EXPECT_TRUE(ImageWindows().empty());
}

// Keep holds a second handle on the library, so that its exported variables can still be read
// after FreePluginLibrary. Opened by LoadPluginLibrary alone, it could be unloaded and the
// recorded click lost.
TEST_F(MainWindowPluginsTest, ClicksOnTheImageReachTheRunningPlugin) {
  Add("f.qdl", "Name=Pick|Pick\nKind=4\n");
  Start();
  TNewImgForm& W = Open();
  W.SubWindow()->resize(300, 250);
  QApplication::processEvents();
  const std::string Path = PluginList()[0].FileName;
  TDynLib Keep;
  ASSERT_TRUE(Keep.Open(Path));
  // Reads an exported 32-bit variable of the library by name. Keep must stay open for as long as
  // this is used.
  const auto Value = [&](const char* Name) { return *static_cast<int32_t*>(Keep.Symbol(Name)); };
  ASSERT_TRUE(LoadPluginLibrary(Path));
  // Mode 2: points and picked colours.
  CurrentDialogHost()->SetActiveToolDialog(Main.get());
  CurrentDialogHost()->SetAttachedDialog(Main.get());
  QWidget* View = W.ViewWidget().viewport();
  // The click is placed through the view's own mapping, so the plug-in has to report image point
  // 30, 20 again whatever the zoom or scroll position.
  const TPoint S = W.Image().ImageToScreenPoint(TPoint(30, 20));
  QTest::mouseClick(View, Qt::RightButton, Qt::NoModifier, QPoint(S.X, S.Y));
  // The main window stands in as the tool dialog for the click; both settings are taken back
  // before the library is freed.
  CurrentDialogHost()->SetAttachedDialog(nullptr);
  CurrentDialogHost()->SetActiveToolDialog(nullptr);
  FreePluginLibrary();
  EXPECT_EQ(Value("ScanPointX"), 30);
  EXPECT_EQ(Value("ScanPointY"), 20);
  EXPECT_EQ(Value("ScanPointButton"), 1);
  EXPECT_NE(Value("ScanColor"), -1);
}

TEST(PluginAboutTexts, AuthorAndVersion) {
  const struct {
    const char* In;
    const char* Out;
  } Authors[] = {
      {"(C) Copyright \xc2\xa9 Jean", "Copyright \xc2\xa9 Jean"},
      {"Jean", "Copyright \xc2\xa9 Jean"},
      {"  copyright (c) Ann & Bob ", "Copyright \xc2\xa9 Ann & Bob"},
  };
  for (const auto& A : Authors) EXPECT_EQ(FormatPluginAuthor(A.In), A.Out) << A.In;
  EXPECT_EQ(ExtractVersionNumber("Version 1.2 beta"), "1.2");
  EXPECT_EQ(ExtractVersionNumber("v2"), "2");
  EXPECT_EQ(ExtractVersionNumber("beta"), "");
  EXPECT_EQ(FormatFileSize("/no/such/file.qdl"), ByteSizeText(-1, false));
}

TEST_F(MainWindowPluginsTest, HostAboutDialog) {
  Add("f.qdl", "Name=Neg|Negate\nKind=0\n");
  Start();
  TPluginItem P;
  P.Name = "Neg|Negate";
  // Holds no digit, so the version comes out empty and the caption below ends in the space after
  // the name.
  P.Version = "build";
  P.Author = "(C) Copyright \xc2\xa9 Jean";
  P.FileName = PluginList()[0].FileName;
  TPlgDlgForm D(Main.get(), 96);
  D.ShowPlugin(P, PluginMenuPath(*Main, pkFilter));
  EXPECT_EQ(StdStr(D.LblCaption->text()), "Neg ");
  EXPECT_EQ(StdStr(D.LblAuthor->text()), "Copyright \xc2\xa9 Jean");
  EXPECT_EQ(StdStr(D.LblType->text()), "Menu : Filtre/Module externe/Negate");
  // P has no description yet, so the comment label is hidden; the second ShowPlugin call brings it
  // back.
  EXPECT_TRUE(D.LblComment->isHidden());
  EXPECT_FALSE(D.mask().isEmpty());
  EXPECT_FALSE(D.mask().contains(D.Image->mapTo(&D, QPoint(2, 10))));  // a film hole
  P.Description = "Inverts & more";
  // The file name has 46 + 4 = 50 characters; the label shows the first 40 and then three dots.
  P.FileName = "/plugins/" + std::string(46, 'n') + ".qdl";
  D.ShowPlugin(P, PluginMenuPath(*Main, pkFilter));
  EXPECT_FALSE(D.LblComment->isHidden());
  // The ampersand is doubled because a single one in a Qt label can mark a shortcut letter and
  // would then not be shown.
  EXPECT_EQ(StdStr(D.LblComment->text()), "Inverts && more");
  EXPECT_NE(StdStr(D.LblFile->text()).find(std::string(40, 'n') + "... ("), std::string::npos);
  // Queued before ShowModal, which doesn't return until the dialog is closed; the shot saves the
  // picture and then presses OK from inside it.
  QTimer::singleShot(0, &D, [&] {
    SaveScreen(&D, "plugin-about-dialog");
    D.BOk->click();
  });
  EXPECT_EQ(D.ShowModal(), mrOk);
  // Built with 120 instead of 96, the dialog has no film-shaped mask. Its panel leaves the same
  // margin on both sides, and the picture fills the panel less one pixel at each edge.
  TPlgDlgForm Wide(Main.get(), 120);
  EXPECT_TRUE(Wide.mask().isEmpty());
  EXPECT_EQ(Wide.PnlImg->width(), Wide.width() - 2 * Wide.PnlImg->x());
  EXPECT_EQ(Wide.Image->pixmap().size(), Wide.Image->size());
  EXPECT_EQ(Wide.Image->width(), Wide.PnlImg->width() - 2);
}

TEST_F(MainWindowPluginsTest, TheSplashNamesEachPluginFileAsItIsScanned) {
  Add("sub/b.qdl", "Name=b|Run\nKind=0\n");
  // Every status line the splash paints while the main window is made; the
  // splash is grabbed once, while it names a plug-in file.
  struct TWatch : QObject {
    std::vector<std::string> Lines;
    QString Grab;
    bool Grabbing = false;
    // Installed on the application, so it sees the events of other objects too and narrows them
    // down by type, name, class and window. It returns false in each case, which lets the label
    // paint as usual. A line painted several times in a row is recorded once.
    bool eventFilter(QObject* Object, QEvent* Event) override {
      if (Event->type() != QEvent::Paint || Object->objectName() != "LblCaption") return false;
      auto* Label = qobject_cast<QLabel*>(Object);
      if (!Label || !qobject_cast<TAProposForm*>(Label->window())) return false;
      const std::string Line = StdStr(Label->text());
      if (Lines.empty() || Lines.back() != Line) Lines.push_back(Line);
      // The grab paints the label again: once only.
      if (!Grabbing && Line.find(".qdl") != std::string::npos) {
        // Set before the grab, because SaveScreen makes the label paint and so comes back into
        // this filter; set afterwards, it would let the grab start itself again.
        Grabbing = true;
        Grab = SaveScreen(Label->window(), "Splash_plugin_scan");
      }
      return false;
    }
  } Watch;
  // In place before Start, since the splash is up while the main window is being made, and removed
  // before the recorded lines are read.
  qApp->installEventFilter(&Watch);
  Start();
  qApp->removeEventFilter(&Watch);
  const auto Has = [&](const std::string& Line) {
    return std::find(Watch.Lines.begin(), Watch.Lines.end(), Line) != Watch.Lines.end();
  };
  EXPECT_TRUE(Has("Module externe...")) << ::testing::PrintToString(Watch.Lines);
  // Either the full path or the bare file name is accepted.
  EXPECT_TRUE(Has("Module externe : " + program + "Plugins/sub/b.qdl...") ||
              Has("Module externe : b.qdl..."))
      << ::testing::PrintToString(Watch.Lines);
  EXPECT_FALSE(Watch.Grab.isEmpty());
}
