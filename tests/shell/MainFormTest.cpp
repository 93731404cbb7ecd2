// The main window's start-up, first paint, close refusal and exit, on real
// widgets; each start gets its own program folder, settings file and
// single-instance socket.
#include "shell/MainForm.h"
#include "widgets/ElidedLabel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QUrl>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <sstream>

#include "FileText.h"
#include "MainFormFixture.h"
#include "QtTestSupport.h"
#include "document/ui/ImageViewWidget.h"
#include "document/ui/NewImgForm.h"
#include "formats/hub/BmpOE2.h"
#include "platform/qt/Controls.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/qt/Forms.h"
#include "platform/qt/QtCursors.h"
#include "widgets/ColorEdit.h"
#include "widgets/ColorPicker.h"
#include "widgets/DialogHost.h"
#include "widgets/DlgEx.h"
#include "widgets/DlgMain.h"
#include "widgets/LangEntries.h"
#include "widgets/MyMsgDlg.h"

namespace {

// Starts the main window on real widgets and compares what it shows, keeps and writes with fixed
// expectations. Settings reach a window only through the ini file, so a test writes that file
// before it builds the TMainForm. Files named on the command line open at the first paint, which
// is why tests that need image windows call WaitFirstPaint before they count them. Closing writes
// the settings back, and a later start on the same file reads them again. LanguageStart also saves
// and restores the texts and fonts that live outside the window.
std::string Std(const QString& s) { return s.toStdString(); }

// Adds nothing to the fixture; it names the suite and is the base whose SetUp LanguageStart calls
// first.
struct MainFormTest : TMainFormFixture {};

}  // namespace

TEST_F(MainFormTest, StartsWithItsTitleSettingsPlacesSplashAndCursors) {
  // SetUp creates only the prog folder, so the ini file does not exist yet and the start values
  // apply.
  TMainForm f(Env());
  EXPECT_FALSE(f.IsSecondInstance());
  EXPECT_EQ(f.windowTitle(), "Quadrivelle 7");
  EXPECT_EQ(f.SettingsPath(), ini);
  // The dialogs' values go beside the settings file: q.ini is expected to give qDialogs.ini in the
  // same folder.
  EXPECT_EQ(DialogValuesFile(), Std(root.path()) + "/qDialogs.ini");
  EXPECT_EQ(CurrentDialogHost()->MainWindow(), &f);
  // The splash is up from creation to the first paint.
  ASSERT_NE(f.Splash(), nullptr);
  EXPECT_TRUE(f.Splash()->isVisible());
  EXPECT_EQ(f.Splash()->findChild<QLabel*>("LblCaption")->text(), "Préférences...");
  SaveScreen(f.Splash(), "MainForm_Splash");
  for (TCursor c = 5; c <= 24; ++c) EXPECT_TRUE(HasCustomCursor(c)) << c;
  // Four status panels of 200, 110, 120 and 50 pixels.
  for (int i = 0; i < 4; ++i) ASSERT_NE(f.StatusPanel(i), nullptr);
  EXPECT_EQ(f.StatusPanel(0)->width(), 200);
  EXPECT_EQ(f.StatusPanel(1)->width(), 110);
  EXPECT_EQ(f.StatusPanel(2)->width(), 120);
  EXPECT_EQ(f.StatusPanel(3)->minimumWidth(), 50);  // the path panel: at least, it takes the room left
  // The alignment is a set of flags, so it is masked first; a vertical flag beside AlignHCenter
  // does not matter.
  EXPECT_EQ(f.StatusPanel(1)->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
  // Without a settings file: 10, 10, 800 x 600, moved inside the screen.
  const QRect screen = QApplication::primaryScreen()->geometry();
  // QRect's right edge is left + width - 1, so the start place ends at 10 + 800 - 1 = 809 and 10 +
  // 600 - 1 = 609. On an 800 x 600 screen at 0, 0 both shifts are 799 - 809 = 599 - 609 = -10,
  // which gives 0, 0, 800 x 600. On a larger one min() keeps the shift at 0. On a smaller one the
  // shift makes the left or top negative, and the intersection cuts the window to the screen.
  const QRect expected = QRect(10, 10, 800, 600).translated(std::min(0, screen.right() - 809),
                                                            std::min(0, screen.bottom() - 609)) & screen;
  EXPECT_EQ(f.geometry(), expected);
  WaitFirstPaint(f);
  EXPECT_EQ(f.Splash(), nullptr);
  EXPECT_EQ(f.StatusPanel(0)->text(), "Prêt");
  SaveScreen(&f, "MainForm_Empty");
}

TEST_F(MainFormTest, ColourEditsMadeAfterTheStartShowTheProgramsEntriesAndFrame) {
  // These values are set through free functions and outlive the window. The guard stands before
  // the window, so it is destroyed after it, and it also runs when a failed ASSERT leaves the test
  // early.
  struct Restore {
    ~Restore() {
      SetColorEditTexts("", "");
      SetColorEditDefaultColor(clNone);
      SetColorPickerFrameColor(clHighlight);
    }
  } restore;
  TMainForm f(Env());
  QWidget host;
  auto* edit = new TColorEdit(&host, "Couleur");
  // What a dialog stored gives way to the program's texts.
  edit->SetCustomText("Autres couleurs...");
  EXPECT_EQ(edit->CustomText(), "Autre couleur");
  EXPECT_EQ(edit->DefaultText(), "bidon");
  EXPECT_EQ(ColorEditDefaultColor(), clBlack);
  EXPECT_EQ(ColorPickerFrameColor(), RGB(255, 153, 0));
}

TEST_F(MainFormTest, MenuItemsKeepTheirNamesCaptionsShortcutsAndTags) {
  TMainForm f(Env());
  // The tag is the number a command reads from its item: the twelfth recent file carries 11, so
  // that list counts from zero. An empty shortcut text gives an empty QKeySequence, which equals
  // that of an action without a shortcut.
  struct Case {
    const char* name;
    const char* caption;
    const char* shortcut;
    int tag;
    bool enabled;
  } cases[] = {
      {"MenuFichierOuvrir", "Ouvrir...", "Ctrl+O", 0, true},
      {"MenuFichierQuiter", "Quitter", "Ctrl+Q", 0, true},
      {"MenuFichierNouveau", "Nouveau...", "Ctrl+N", 0, false},
      {"MenuFichierEnregistrerSous", "Enregistrer sous...", "Ctrl+Shift+S", 0, true},
      {"MenuFichierRecent12", "Fichier 12", "", 11, true},
      {"MenuEnregistrerDansPNG", "Le dossier data des PNG...", "", 4, true},
      {"MenuAffichageMiniature3", "Taille large", "", 120, true},
      {"MenuAffichageMiniature4", "Texte", "", -1, true},
      {"MenuAffichageOutils", "Palette d'outils", "Ctrl+L", 0, true},
      // The word "Kavren" leaves the About item at start-up.
      {"MenuAproposQuadrivelle", "A propos de Quadrivelle ", "", 0, false},
  };
  for (const Case& c : cases) {
    QAction* a = f.MenuItem(c.name);
    // Ends the test at a missing name, since the checks below use the pointer.
    ASSERT_NE(a, nullptr) << c.name;
    EXPECT_EQ(a->text(), QString::fromUtf8(c.caption)) << c.name;
    EXPECT_EQ(a->shortcut(), QKeySequence(c.shortcut)) << c.name;
    EXPECT_EQ(Tag(a), c.tag) << c.name;
    EXPECT_EQ(a->isEnabled(), c.enabled) << c.name;
  }
  // Ticks from the start values; no plug-ins: the plug-in bar item loses its tick.
  EXPECT_TRUE(f.MenuItem("MenuAffichageMiniature2")->isChecked());
  EXPECT_TRUE(f.MenuItem("MenuCadreOmbre")->isChecked());
  EXPECT_FALSE(f.MenuItem("MenuAffichageBarrePlugins")->isChecked());
  EXPECT_FALSE(f.MenuItem("MenuExtensionShell")->isVisible());
  // The hub's dialog titles are the menu captions without their dots: "Ouvrir..." gives "Ouvrir".
  EXPECT_EQ(HubDialogSettings.OpenTitle, "Ouvrir");
  EXPECT_EQ(HubDialogSettings.SaveTitle, "Enregistrer sous");
}

// Calls ResolveDataFolders directly, without a window. A missing folder falls back to the program
// folder itself, except Plugins, which becomes empty, and Filters8bf, which takes whatever Plugins
// got.
TEST_F(MainFormTest, DataFoldersAndTheirFallbacks) {
  struct Case {
    std::vector<const char*> present;
    std::function<void(const TDataFolders&, const std::string&)> check;
  } cases[] = {
      {{}, [](const TDataFolders& d, const std::string& p) {
         EXPECT_EQ(d.Selections, p);
         EXPECT_EQ(d.Paths, p);
         EXPECT_EQ(d.Plugins, "");
         EXPECT_EQ(d.Filters8bf, "");  // falls back to the empty plug-in folder
       }},
      {{"Plugins", "Masks"}, [](const TDataFolders& d, const std::string& p) {
         EXPECT_EQ(d.Plugins, p + "Plugins");
         EXPECT_EQ(d.Filters8bf, p + "Plugins");
         EXPECT_EQ(d.Masks, p + "Masks");
         EXPECT_EQ(d.Brushes, p);
       }},
      {{"8BF", "PngData", "Nozzles"}, [](const TDataFolders& d, const std::string& p) {
         // An 8BF folder counts on its own, even with no Plugins folder to fall back to.
         EXPECT_EQ(d.Plugins, "");
         EXPECT_EQ(d.Filters8bf, p + "8BF");
         EXPECT_EQ(d.PngData, p + "PngData");
         EXPECT_EQ(d.Nozzles, p + "Nozzles");
       }},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A new folder per case, so that no sub-folder of the case before is found.
    QTemporaryDir dir;
    // The closing slash matters: the expected paths are built as p + "Masks", and a fallback must
    // equal p with its slash.
    const std::string p = Std(dir.path()) + "/";
    for (const char* sub : c.present) QDir(dir.path()).mkdir(sub);
    // Adds the case's index, from 0, to failures reported inside the check functions.
    SCOPED_TRACE(n++);
    c.check(ResolveDataFolders(p), p);
  }
}

TEST_F(MainFormTest, NoPluginsFolderMeansNoPluginsAndTheBarItemUnticked) {
  // The settings ask for the bar and list a plug-in, so the checks below prove that the missing
  // folder wins over them.
  WriteAll(ini, "[Plugins]\nPluginsBar=1\nPlugin1=a.qdl\n");
  TMainForm f(Env());
  EXPECT_FALSE(f.PluginsAvailable());
  EXPECT_FALSE(f.PluginsPresent());
  EXPECT_FALSE(f.MenuItem("MenuAffichageBarrePlugins")->isChecked());
  EXPECT_TRUE(f.MainSettings().PluginButtons.empty());
  EXPECT_EQ(f.MainSettings().Dir8bf, "");
}

TEST_F(MainFormTest, SettingsDecideSplashPlaceAndTicks) {
  WriteAll(ini,
           "[Position]\nX=100\nY=50\nW=100\nH=50\n[Params]\nSplashScreen=0\nMaximizeImgWin=1\nAntialias=1\n"
           "ThumbSize=3\nAlphaBlendForm=0\n");
  TMainForm f(Env());
  EXPECT_EQ(f.Splash(), nullptr);
  // The stored 100 x 50 is raised to 640 x 480, while the stored place is kept.
  EXPECT_EQ(f.geometry(), QRect(100, 50, 640, 480));
  EXPECT_TRUE(f.MenuItem("MenuAffichageMaximiser")->isChecked());
  EXPECT_TRUE(f.MenuItem("MenuAfficherLisser")->isChecked());
  // ThumbSize counts from zero, so 3 ticks the fourth item; 0 stands for the first, as the exit
  // test shows.
  EXPECT_TRUE(f.MenuItem("MenuAffichageMiniature4")->isChecked());
  EXPECT_FALSE(DialogAlphaBlend);
}

TEST_F(MainFormTest, CommandLineFilesOpenAtTheFirstPaintOptionsSkipped) {
  const std::string pic = MakePicture(root.path() + "/pic.png");
  TMainForm f(Env({"-noplugins", pic, Std(root.path()) + "/missing.png"}));
  EXPECT_TRUE(f.Options().NoPlugins);
  EXPECT_TRUE(f.MdiArea()->subWindowList().isEmpty());  // nothing before the first paint
  // The missing file gets the hub's failure message.
  std::vector<std::string> messages;
  // The message box appears while WaitFirstPaint is still running, so nothing after that call
  // could answer it. The timer looks every 20 ms, does nothing while no box is up, and otherwise
  // notes the text and presses OK.
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    if (TMsgDlgForm* box = CurrentMessageBox()) {
      messages.push_back(box->LblMsg->text().toStdString());
      box->BtnOk->click();
    }
  });
  answer.start(20);
  WaitFirstPaint(f);
  answer.stop();
  // Exactly one message: the option and the good picture must not cause any.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("missing.png"), std::string::npos) << messages[0];
  const auto windows = f.MdiArea()->subWindowList();
  ASSERT_EQ(windows.size(), 1);
  EXPECT_EQ(windows[0]->windowTitle(), "pic.png");
  auto* window = qobject_cast<TNewImgForm*>(windows[0]->widget());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->FileName, pic);
  // Lets pending layout and paint events run before the view is grabbed.
  QApplication::processEvents();
  // The picture at full size in the view: its two halves, 32 x 48 each.
  const QImage shown = window->ViewWidget().viewport()->grab().toImage().convertToFormat(QImage::Format_RGB888);
  int red = 0, blue = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) {
      // A comparison adds 1 when true. Only the exact colours count, so blended pixels from
      // scaling or smoothing would lower the sums.
      red += shown.pixelColor(x, y) == QColor(Qt::red);
      blue += shown.pixelColor(x, y) == QColor(Qt::blue);
    }
  // 32 x 48 = 1536 pixels for each half. The same picture at twice the size would give 6144, so
  // the count also proves the scale.
  EXPECT_EQ(red, 32 * 48);
  EXPECT_EQ(blue, 32 * 48);
  // The missing file must not enter the recent list.
  EXPECT_EQ(f.RecentFiles(), std::vector<std::string>{pic});
  EXPECT_EQ(f.MainSettings().OpenDir, Std(root.path()));
  // Width x height x colours; the colour count is the open road's.
  EXPECT_TRUE(f.StatusPanel(1)->text().startsWith("64x48x")) << Std(f.StatusPanel(1)->text());
  SaveScreen(&f, "MainForm_CommandLinePicture");
}

TEST_F(MainFormTest, ASecondStartHandsItsFilesOverAndWritesNothing) {
  const std::string pic = MakePicture(root.path() + "/pic.png");
  TMainForm first(Env());
  WaitFirstPaint(first);
  ASSERT_TRUE(first.MdiArea()->subWindowList().isEmpty());
  // Taken after the first window has painted, so that a later difference can only come from the
  // second start.
  const std::string before = ReadAll(ini);
  // The second start names its file relative to its working folder.
  const QString cwd = QDir::currentPath();
  // The working folder belongs to the whole process, so it is changed only while the second start
  // is built and put back straight after.
  QDir::setCurrent(root.path());
  {
    TMainForm second(Env({"pic.png"}));
    QDir::setCurrent(cwd);
    EXPECT_TRUE(second.IsSecondInstance());
    // A second instance builds neither splash nor MDI area, so these accessors give null on it.
    EXPECT_EQ(second.Splash(), nullptr);
    EXPECT_EQ(second.MdiArea(), nullptr);
  }
  // Read after the block has destroyed the second window, so writing at its end would show here
  // too.
  EXPECT_EQ(ReadAll(ini), before);
  // The first window takes the file over from its event loop; the wait runs that loop for up to
  // two seconds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return first.MdiArea()->subWindowList().size() == 1; }, 2000));
  // The first window must hold the full path although the second start was given only "pic.png".
  EXPECT_EQ(first.MdiArea()->subWindowList()[0]->property("FileName").toString().toStdString(), pic);
}

TEST_F(MainFormTest, RunMultiLetsASecondStartRunOnItsOwn) {
  WriteAll(ini, "[Params]\nRunMulti=1\n");
  // Both starts use the same settings file and the same instance name; RunMulti alone keeps the
  // second one independent.
  TMainForm first(Env());
  TMainForm second(Env());
  EXPECT_FALSE(first.IsSecondInstance());
  EXPECT_FALSE(second.IsSecondInstance());
}

TEST_F(MainFormTest, ClosingIsRefusedWhileABatchRunsAndWhileAnImageWindowRefuses) {
  const std::string pic = MakePicture(root.path() + "/pic.png");
  TMainForm f(Env({pic}));
  WaitFirstPaint(f);
  ASSERT_EQ(f.MdiArea()->subWindowList().size(), 1);
  f.SetBatchRunning(true);
  std::string shown;
  // close() does not return while its message waits for an answer. This call is queued beforehand,
  // runs inside that wait, keeps the text for the checks below and presses OK.
  QTimer::singleShot(0, [&] {
    ASSERT_TRUE(QTest::qWaitFor([] { return CurrentMessageBox() != nullptr; }, 2000));
    TMsgDlgForm* box = CurrentMessageBox();
    shown = box->LblMsg->text().toStdString();
    SaveScreen(box, "MainForm_CloseRefusedDuringBatch");
    box->BtnOk->click();
  });
  // QWidget::close() returns false when the close event was ignored.
  EXPECT_FALSE(f.close());
  EXPECT_TRUE(f.isVisible());
  EXPECT_NE(shown.find("traitement par lots"), std::string::npos);
  // Cleared so that the next refusal can come from the image window only.
  f.SetBatchRunning(false);

  // An image window that refuses keeps everything open.
  struct Refusing : QWidget {
    void closeEvent(QCloseEvent* e) override { e->ignore(); }
  };
  // The MDI area wraps the widget in a sub-window, which then owns it; deleting stubborn below
  // removes both without a close event.
  QMdiSubWindow* stubborn = f.MdiArea()->addSubWindow(new Refusing);
  stubborn->show();
  EXPECT_FALSE(f.close());
  EXPECT_TRUE(f.isVisible());
  EXPECT_EQ(f.MdiArea()->subWindowList().size(), 2);  // the picture's window too
  delete stubborn;
  EXPECT_TRUE(f.close());
}

TEST_F(MainFormTest, ExitWritesTheSettingsItOwns) {
  const std::string pic = MakePicture(root.path() + "/pic.png");
  {
    TMainForm f(Env({pic}));
    WaitFirstPaint(f);
    // The item starts unticked, so one trigger turns it on and Antialias must be written as 1.
    f.MenuItem("MenuAfficherLisser")->trigger();
    f.MenuItem("MenuAffichageMiniature1")->trigger();
    f.setGeometry(40, 60, 700, 500);
    // Delivers the pending move and resize events before the window is closed.
    QApplication::processEvents();
    ASSERT_TRUE(f.close());
  }
  const TIniFile after(ini);
  // The empty default makes a key that was never written fail the comparison.
  EXPECT_EQ(after.ReadString("Params", "Antialias", ""), "1");
  EXPECT_EQ(after.ReadString("Params", "ThumbSize", ""), "0");
  EXPECT_EQ(after.ReadString("Position", "X", ""), "40");
  EXPECT_EQ(after.ReadString("Position", "W", ""), "700");
  EXPECT_EQ(after.ReadString("Files", "File1", ""), pic);
  EXPECT_EQ(after.ReadString("Params", "Open", ""), Std(root.path()));
  // The next start reads them back.
  TMainForm again(Env());
  EXPECT_TRUE(again.MenuItem("MenuAfficherLisser")->isChecked());
  EXPECT_EQ(again.RecentFiles(), std::vector<std::string>{pic});
}

namespace {

// A start whose program folder holds a language library: every text it may
// change is put back afterwards.
struct LanguageStart : MainFormTest {
  TUiTextTable table;
  std::vector<std::string> words;
  std::string fontName;
  int fontSize = 0;
  void SetUp() override {
    MainFormTest::SetUp();
    table = UiTextTable;
    // Entries without a text are skipped here and in TearDown alike. The saved words are matched
    // by position only, so both loops must walk the same list under the same condition.
    for (const TLangEntry& e : LangEntries())
      if (e.Text) words.push_back(*e.Text);
    fontName = DialogFontName;
    fontSize = DialogFontSize;
  }
  void TearDown() override {
    size_t i = 0;
    for (const TLangEntry& e : LangEntries())
      if (e.Text) *e.Text = words[i++];
    UiTextTable = table;
    LanguageLoaded = false;
    DialogFontName = fontName;
    DialogFontSize = fontSize;
  }
};

}  // namespace

TEST_F(LanguageStart, TheLibrarysDefaultFontOverridesTheSetting) {
  WriteAll(ini, "[Params]\nDefaultFont=DejaVu Sans Mono,7\nSplashScreen=0\n");
  // Only the program folder is exchanged; the settings file from Env() still asks for another
  // font, name and size.
  TStartEnvironment e = Env();
  e.ProgramFolder = std::string(QD_TQX_DIR) + "/font/";
  TMainForm f(e);
  EXPECT_TRUE(LanguageLoaded);
  EXPECT_EQ(DialogFontName, "DejaVu Serif");
  EXPECT_EQ(DialogFontSize, 11);
  EXPECT_EQ(f.font().family(), "DejaVu Serif");
}

TEST_F(LanguageStart, WithoutALibraryTheSettingsFontHolds) {
  WriteAll(ini, "[Params]\nDefaultFont=DejaVu Sans Mono,7\nSplashScreen=0\n");
  TMainForm f(Env());
  EXPECT_FALSE(LanguageLoaded);
  // The setting holds name and size in one value: "DejaVu Sans Mono,7" splits at the comma.
  EXPECT_EQ(DialogFontName, "DejaVu Sans Mono");
  EXPECT_EQ(DialogFontSize, 7);
}

TEST_F(MainFormTest, ADropOpensAtMostTwentyFiles) {
  TMainForm f(Env());
  WaitFirstPaint(f);
  QList<QUrl> urls;
  for (int i = 0; i < 25; ++i)
    urls << QUrl::fromLocalFile(QString::fromStdString(MakePicture(root.path() + QString("/p%1.png").arg(i))));
  QMimeData data;
  data.setUrls(urls);
  // The two events only point to the mime data, so it has to live until both have been sent.
  QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&f, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&f, &drop);
  // sendEvent returns after the drop was handled, so the windows can be counted at once: p0 to p19
  // are open, p20 to p24 are left out.
  EXPECT_EQ(f.MdiArea()->subWindowList().size(), 20);
  EXPECT_EQ(f.RecentFiles().size(), 12u);
  // The newest file comes first. With room for 12 names the list runs from p19 back to p8.
  EXPECT_EQ(f.RecentFiles().front(), Std(root.path()) + "/p19.png");
}

TEST_F(MainFormTest, CommandsThatMakeANewImageGetAWindowFromTheMainWindow) {
  TMainForm f(Env());
  WaitFirstPaint(f);
  TBitmap picture(30, 20, pf24bit);
  picture.FillColor(clRed);
  ASSERT_NE(CurrentNewImageWindowHost(), nullptr);
  TMyImageLayered* document = CurrentNewImageWindowHost()->NewImageWindow(picture, 256, 1, "");
  ASSERT_NE(document, nullptr);
  const auto windows = f.MdiArea()->subWindowList();
  ASSERT_EQ(windows.size(), 1);
  auto* window = qobject_cast<TNewImgForm*>(windows[0]->widget());
  ASSERT_NE(window, nullptr);
  // The caller gets the window's own document, not a copy, so the pointer is good only as long as
  // that window lives.
  EXPECT_EQ(&window->Image(), document);
  EXPECT_TRUE(window->Unsaved);
  EXPECT_EQ(window->FileName.rfind("Sans titre", 0), 0u) << window->FileName;
  EXPECT_EQ(f.StatusPanel(1)->text(), "30x20x256");
}

// The path panel takes the status bar's room left over and shows a long path
// shortened in its middle: its start and the file name stay readable.
TEST_F(MainFormTest, ThePathPanelShowsTheFileNameOfALongPath) {
  QString deep = root.path();
  for (const char* part : {"/un dossier assez long", "/puis un autre encore", "/photos de vacances 2026"}) {
    deep += part;
    QDir().mkpath(deep);
  }
  const std::string pic = MakePicture(deep + "/la-plage-au-matin.png");
  TMainForm f(Env());
  f.resize(900, 600);
  WaitFirstPaint(f);
  ASSERT_TRUE(f.OpenImage(pic, true, true));
  auto* panel = dynamic_cast<TElidedLabel*>(f.StatusPanel(3));
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return panel->text() == QString::fromStdString(pic); }, 2000));
  QApplication::processEvents();
  // 900 - 200 - 110 - 120 leaves 470 pixels beside the three fixed panels; 80 are allowed for
  // whatever else takes room, so the panel must be wider than 390.
  EXPECT_GT(panel->width(), 900 - 200 - 110 - 120 - 80);
  const QString shown = panel->ShownText();
  // U+2026 is the ellipsis that stands for the part cut out; text() above still gives the whole
  // path.
  EXPECT_TRUE(shown.contains(QChar(0x2026))) << Std(shown);
  EXPECT_TRUE(shown.endsWith("la-plage-au-matin.png")) << Std(shown);
  EXPECT_TRUE(shown.startsWith(root.path().left(5))) << Std(shown);
  // Measured with the panel's own font, the shortened text must fit inside its contents.
  EXPECT_LE(panel->fontMetrics().horizontalAdvance(shown), panel->contentsRect().width());
  SaveScreen(f.statusBar(), "MainForm_StatusBarLongPath");
}
