// The main window's chrome on real widgets: the toolbars and the menu items
// their buttons run, the tool panel's layout, the MDI texture, the progress
// bar of the status bar under a held clock, and the application hooks.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "MainFormFixture.h"
#include "QtTestSupport.h"
#include "document/Commands.h"
#include "document/ui/ImageViewWidget.h"
#include "document/ui/NewImgForm.h"
#include "platform/Clock.h"
#include "raster/pixels/FilterEvent.h"
#include "shell/MainForm.h"
#include "shell/MenuTranslation.h"
#include "shell/widgets/ToolPanel.h"
#include "widgets/DialogHost.h"
#include "widgets/LangEntries.h"
#include "widgets/SpecialEdit.h"

namespace {

std::string Std(const QString& s) { return s.toStdString(); }

// The filter library's row that pairs the filter bar's "Flou" button with
// its menu item (its work is the filter library's, not the shell's).
const TCommand FlouRow[] = {{"MenuFiltreFlou", "Flou", nullptr, TCommandNaming::Item, "BtnFlou"}};

struct MainChromeTest : TMainFormFixture {
  void SetUp() override {
    TMainFormFixture::SetUp();
    AddCommands(FlouRow);
    // No splash: the window is shown at once.
    WriteIni("[Params]\nSplashScreen=0\n");
  }
  void WriteIni(const std::string& text) const {
    QFile f(QString::fromStdString(ini));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.c_str());
  }
  static void Show(TMainForm& f) { WaitFirstPaint(f); }
  // Shown, and the active window, as keys need.
  static void ShowActive(TMainForm& f) {
    WaitFirstPaint(f);
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  }
  static QAction* Button(TMainForm& f, const char* name) { return f.findChild<QAction*>(name); }
  static QToolButton* ButtonWidget(TMainForm& f, const char* name) {
    QAction* a = Button(f, name);
    if (!a) return nullptr;
    for (QToolBar* bar : f.findChildren<QToolBar*>())
      if (auto* w = qobject_cast<QToolButton*>(bar->widgetForAction(a))) return w;
    return nullptr;
  }
};

// A clock the test moves by hand.
struct HeldClock : TClock {
  uint64_t Now = 5000000;
  uint64_t Milliseconds() override { return Now; }
};

}  // namespace

TEST_F(MainChromeTest, EveryButtonSitsOnItsToolbarAndRunsItsMenuItem) {
  TMainForm f(Env());
  const struct {
    const char* button;
    const char* bar;
    const char* item;  // nullptr: the button has a command of its own
  } cases[] = {
      {"BtnNew", "ToolBar1", "MenuFichierNouveau"},
      {"BtnEnregistrer", "ToolBar1", "MenuFichierEnregistrer"},
      {"BtnImprimer", "ToolBar1", "MenuFichierImprimer"},
      {"BtnUndo", "ToolBar1", "MenuEditionUndo"},
      {"BtnCopier", "ToolBar1", "MenuEditionCopier"},
      {"BtnCollerImg", "ToolBar1", "MenuEditionCollerImg"},
      {"BtnSelection", "ToolBar1", "MenuSelSelection"},
      {"BtnZone", "ToolBar1", "MenuImageZone"},
      {"BtnParams", "ToolBar1", "MenuParams"},
      {"BtnZoomPlus", "ToolBar2", "MenuZoomAvant"},
      {"BtnZoom100", "ToolBar2", "MenuZoom100"},
      {"BtnZoomPe", "ToolBar2", "MenuZoomPe"},
      {"BtnFlou", "ToolBar3", "MenuFiltreFlou"},
      {"BtnLumidra", "ToolBar3", "MenuLumidra"},
      {"BtnLumMoins", "ToolBar3", nullptr},
      {"BtnGamPlus", "ToolBar3", nullptr},
      {"BtnRotation90h", "ToolBar3", nullptr},
  };
  Show(f);
  // A button whose command is not built yet stays disabled.
  EXPECT_FALSE(Button(f, "BtnLumMoins")->isEnabled());
  EXPECT_FALSE(Button(f, "BtnSymVert")->isEnabled());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    QAction* button = Button(f, c.button);
    ASSERT_NE(button, nullptr);
    QToolBar* bar = f.findChild<QToolBar*>(c.bar);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->actions().contains(button));
    EXPECT_FALSE(button->icon().isNull());
    QToolButton* widget = ButtonWidget(f, c.button);
    ASSERT_NE(widget, nullptr);
    const std::string target = c.item ? c.item : c.button;
    // Without a command the button is disabled.
    if (!TMainForm::HasCommand(f.MenuItem(target))) EXPECT_FALSE(button->isEnabled());
    int runs = 0;
    QAction* sender = nullptr;
    ASSERT_TRUE(f.SetCommand(target, [&] {
      ++runs;
      sender = f.CommandSender();
    }));
    // With its command, the button takes its rule's state (no image: mostly off).
    EXPECT_EQ(button->isEnabled(), f.ButtonRule(c.button));
    button->setEnabled(true);  // as its rule gives it with an image
    QTest::mouseClick(widget, Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    // The command sees the button as its sender.
    EXPECT_EQ(sender, button);
    if (c.item) {
      // A button the toolbar rules enabled still runs the item the last menu
      // opening disabled; the item's state does not reach the button.
      QAction* item = f.MenuItem(c.item);
      item->setEnabled(false);
      EXPECT_TRUE(button->isEnabled());
      QTest::mouseClick(widget, Qt::LeftButton);
      EXPECT_EQ(runs, 2);
    }
  }
  // The plug-in bar exists, without buttons, and stays hidden with no plug-in.
  QToolBar* plugins = f.findChild<QToolBar*>("ToolBar4");
  ASSERT_NE(plugins, nullptr);
  EXPECT_TRUE(plugins->actions().isEmpty());
  EXPECT_FALSE(f.PluginPanel()->isVisible());
  SaveScreen(&f, "MainChrome_Toolbars");
  SaveScreen(f.ToolPanel(), "MainChrome_ToolPanel");
}

// A button's state is its rule's alone: a disabled item does not turn off a
// button its rule enables, nor an enabled item turn on one its rule disables.
TEST_F(MainChromeTest, AButtonFollowsItsRuleWhateverItsItemShows) {
  TMainForm f(Env());
  Show(f);
  int runs = 0;
  for (const char* item : {"MenuFiltreFlou", "MenuImageZone", "MenuEditionCopier"})
    ASSERT_TRUE(f.SetCommand(item, [&] { ++runs; }));
  struct TCase {
    const char* button;
    const char* item;
    bool withImage;  // the rule: every one of them needs an image
    bool itemEnabled;
  };
  const TCase cases[] = {
      {"BtnFlou", "MenuFiltreFlou", true, false},   {"BtnZone", "MenuImageZone", true, false},
      {"BtnCopier", "MenuEditionCopier", true, false}, {"BtnFlou", "MenuFiltreFlou", false, true},
      {"BtnZone", "MenuImageZone", false, true},    {"BtnCopier", "MenuEditionCopier", false, true},
  };
  const std::string picture = MakePicture(root.path() + "/rule.png");
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.button) + (c.withImage ? " with an image" : " without"));
    if (c.withImage && f.MdiArea()->subWindowList().isEmpty()) ASSERT_TRUE(f.OpenImage(picture, true, false));
    if (!c.withImage)
      for (QMdiSubWindow* w : f.MdiArea()->subWindowList()) {
        w->close();
        QApplication::processEvents();
      }
    QAction* item = f.MenuItem(c.item);
    item->setEnabled(c.itemEnabled);
    f.UpdateCommandStates();
    QAction* button = Button(f, c.button);
    EXPECT_EQ(button->isEnabled(), c.withImage);
    // A later change of the item leaves the button alone.
    item->setEnabled(!c.itemEnabled);
    EXPECT_EQ(button->isEnabled(), c.withImage);
    item->setEnabled(c.itemEnabled);
    const int before = runs;
    QTest::mouseClick(ButtonWidget(f, c.button), Qt::LeftButton);
    EXPECT_EQ(runs - before, c.withImage ? 1 : 0);
    if (c.withImage && std::string(c.button) == "BtnFlou") SaveScreen(&f, "MainChrome_ButtonByItsRule");
  }
}

TEST_F(MainChromeTest, ToolbarHintsFollowTheMenuCaptionsWithFrenchKeyNames) {
  TMainForm f(Env());
  // Run once on fresh hints, whatever the creation already did.
  for (QToolBar* bar : f.findChildren<QToolBar*>())
    for (QAction* a : bar->actions()) a->setToolTip("");
  TranslateToolbarHints(&f);
  const struct {
    const char* button;
    const char* hint;
  } cases[] = {
      {"BtnNew", "Nouveau [Ctrl+N]"},
      {"BtnZone", "Taille de la zone de travail [Maj+H]"},
      {"BtnZoomPlus", "Zoom avant [+]"},
      {"BtnLumMoins", "Luminosité (-)"},
      {"BtnCtrPlus", "Contraste (+)"},
      {"BtnColMoins", "Saturation (-)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Std(Button(f, c.button)->toolTip()), c.hint) << c.button;
    // The tool button shows its action's hint.
    EXPECT_EQ(Std(ButtonWidget(f, c.button)->toolTip()), c.hint) << c.button;
  }
}

TEST_F(MainChromeTest, ToolbarLayoutOnThisScreenAndTheFilterBarTick) {
  TMainForm f(Env());
  Show(f);
  const QScreen* screen = QApplication::primaryScreen();
  const TToolbarMetrics m = ToolbarMetricsFor(screen->logicalDotsPerInch(), screen->geometry().width(), true);
  const int bh = m.ButtonHeight, bw = m.ButtonWidth;
  EXPECT_EQ(f.statusBar()->height(), m.StatusBarHeight);
  QToolBar* bar1 = f.findChild<QToolBar*>("ToolBar1");
  QToolBar* bar2 = f.findChild<QToolBar*>("ToolBar2");
  QToolBar* bar3 = f.findChild<QToolBar*>("ToolBar3");
  EXPECT_EQ(ButtonWidget(f, "BtnNew")->size(), QSize(bw, bh));
  EXPECT_EQ(ButtonWidget(f, "BtnFlou")->size(), QSize(bw, bh));
  EXPECT_EQ(bar3->y(), bh + 5);
  TSpecialEdit* zoom = f.ZoomBox();
  EXPECT_EQ(zoom->objectName(), "EdiZoom");
  EXPECT_EQ(zoom->x(), bar1->x() + bar1->width() + 12);
  EXPECT_EQ(bar2->x(), zoom->x() + zoom->width() + 5);
  EXPECT_EQ(zoom->y(), (bh + 4 - zoom->height()) / 2);
  EXPECT_EQ(f.ToolRowHeight(), bh + 3);
  EXPECT_EQ(f.ToolPanel()->Look().RowHeight, bh + 3);
  // The filter bar's tick decides the panel's second row.
  QAction* tick = f.MenuItem("MenuAffichageBarreFiltres");
  ASSERT_TRUE(tick->isChecked());
  const int withFilters = f.ToolPanel()->height();
  EXPECT_TRUE(bar3->isVisible());
  tick->trigger();
  EXPECT_FALSE(tick->isChecked());
  EXPECT_FALSE(bar3->isVisible());
  EXPECT_EQ(f.ToolPanel()->height(), withFilters - bar3->height() - 3);
  tick->trigger();
  EXPECT_TRUE(bar3->isVisible());
  EXPECT_EQ(f.ToolPanel()->height(), withFilters);
}

TEST(ToolbarMetrics, ScreensDecideButtonsAndStatusBar) {
  const struct {
    double dpi;
    int width;
    bool vista;
    TToolbarMetrics expected;
  } cases[] = {
      {96, 1024, true, {25, 26, 60, 23}},
      {96, 1133, true, {25, 26, 60, 23}},
      {96, 1280, true, {28, 30, 73, 23}},
      {96, 1280, false, {28, 30, 73, 19}},
      // 1.25 times the status bar; the buttons keep their designed size even on a wide screen.
      {120, 1280, false, {25, 26, 60, 23}},
      {120, 1920, true, {25, 26, 60, 28}},
      {144, 800, true, {25, 26, 60, 34}},
  };
  for (const auto& c : cases) {
    const TToolbarMetrics m = ToolbarMetricsFor(c.dpi, c.width, c.vista);
    EXPECT_EQ(m.ButtonHeight, c.expected.ButtonHeight) << c.dpi << " " << c.width;
    EXPECT_EQ(m.ButtonWidth, c.expected.ButtonWidth) << c.dpi << " " << c.width;
    EXPECT_EQ(m.ZoomWidth, c.expected.ZoomWidth) << c.dpi << " " << c.width;
    EXPECT_EQ(m.StatusBarHeight, c.expected.StatusBarHeight) << c.dpi << " " << c.width;
  }
}

TEST_F(MainChromeTest, TextureOnlyWithTheSettingAndNeverScrollBars) {
  {
    TMainForm f(Env());
    const TBitmap& t = f.ClientTexture();
    ASSERT_EQ(t.Width(), 270);
    ASSERT_EQ(t.Height(), 142);
    // Shaded and embossed: not one flat colour.
    bool varied = false;
    const uint8_t* first = t.ScanLine(0);
    for (int y = 0; y < t.Height() && !varied; ++y)
      for (int x = 0; x < t.Width() * 3 && !varied; ++x) varied = t.ScanLine(y)[x] != first[x % 3];
    EXPECT_TRUE(varied);
    EXPECT_EQ(f.MdiArea()->background().style(), Qt::TexturePattern);
    // An image window dragged half outside the area brings no scroll bar.
    Show(f);
    TBitmap picture(300, 200);
    auto* w = new TNewImgForm(f.MdiArea(), false, true, -1, false, "x.png", nullptr, &picture);
    w->SubWindow()->move(f.MdiArea()->width() - 50, f.MdiArea()->height() - 40);
    QTest::qWait(50);
    EXPECT_FALSE(f.MdiArea()->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(f.MdiArea()->verticalScrollBar()->isVisible());
    SaveScreen(&f, "MainChrome_TextureAndWindowOutside");
  }
  WriteIni("[Params]\nSplashScreen=0\nBkgTexture=0\n");
  TMainForm f(Env());
  EXPECT_TRUE(f.ClientTexture().Empty());
  EXPECT_EQ(f.MdiArea()->background().style(), Qt::SolidPattern);
}

TEST_F(MainChromeTest, ProgressBarAfterTheDelayAtMostEveryIntervalAndTheTextBack) {
  TMainForm f(Env());
  Show(f);
  HeldClock clock;
  TScopedClock useClock(&clock);
  // Installed at the first paint.
  ASSERT_NE(CurrentProgressCallback(), nullptr);
  QLabel* panel = f.StatusPanel(0);
  const struct {
    const char* status;  // panel 0 when the run begins
    std::vector<std::pair<int, int>> steps;  // (ms after the begin, position of 100)
    const char* shown;   // panel 0 after the last step; nullptr: untouched
    int percent;
  } cases[] = {
      // A run that ends within 1.2 seconds shows nothing.
      {"Flou...", {{100, 20}, {1100, 90}, {1199, 99}}, nullptr, 0},
      {"Flou...", {{1200, 37}}, "Flou : 37%", 37},
      // Nothing new before 0.3 seconds have passed since the last report.
      {"Flou...", {{1200, 10}, {1400, 60}}, "Flou : 10%", 10},
      {"Flou...", {{1200, 10}, {1500, 60}}, "Flou : 60%", 60},
      // The idle text gives the busy text; a caption's part before its ":".
      {"Prêt", {{1300, 50}}, "Traitement en cours : 50%", 50},
      {"&Rotation : 45°", {{1300, 5}}, "Rotation : 5%", 5},
      // A "%" in the label is text, not a format.
      {"Gain 100%s...", {{1300, 42}}, "Gain 100%s : 42%", 42},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    panel->setText(QString::fromUtf8(c.status));
    const uint64_t begin = clock.Now;
    FilterProgress(fpsBegin, 100);
    for (const auto& [at, position] : c.steps) {
      clock.Now = begin + uint64_t(at);
      FilterProgress(fpsStep, position);
    }
    EXPECT_EQ(Std(panel->text()), c.shown ? c.shown : c.status);
    EXPECT_EQ(f.ProgressPercent(), c.percent);
    if (std::string(c.status) == "Flou..." && c.percent == 37) {
      // The bar covers 37 % of the panel; the rest keeps the panel's colour.
      const QImage grab = panel->grab().toImage();
      const int inside = panel->width() - 2;
      const QColor bar = grab.pixelColor(1 + inside * 30 / 100, panel->height() - 3);
      const QColor rest = grab.pixelColor(1 + inside * 45 / 100, panel->height() - 3);
      EXPECT_NE(bar, rest);
      EXPECT_EQ(rest, panel->palette().color(QPalette::Window));
      SaveScreen(f.statusBar(), "MainChrome_ProgressFlou37");
    }
    clock.Now += 100;
    FilterProgress(fpsEnd, 0);
    EXPECT_EQ(Std(panel->text()), c.status);
    EXPECT_EQ(f.ProgressPercent(), 0);
    clock.Now += 10000;
  }
}

TEST_F(MainChromeTest, ProgressOverTwoPassesSavesTheTextOnceAndEndsOnce) {
  TMainForm f(Env());
  Show(f);
  HeldClock clock;
  TScopedClock useClock(&clock);
  QLabel* panel = f.StatusPanel(0);
  panel->setText("Flou...");
  TProgressPasses passes(2);
  const uint64_t begin = clock.Now;
  FilterProgress(fpsBegin, 10);
  clock.Now = begin + 1300;
  FilterProgress(fpsStep, 10);
  FilterProgress(fpsEnd, 0);
  EXPECT_EQ(Std(panel->text()), "Flou : 50%");
  // The second pass keeps the first pass's text to give back.
  FilterProgress(fpsBegin, 10);
  clock.Now = begin + 1700;
  FilterProgress(fpsStep, 5);
  EXPECT_EQ(Std(panel->text()), "Flou : 75%");
  FilterProgress(fpsEnd, 0);
  EXPECT_EQ(Std(panel->text()), "Flou...");
}

TEST_F(MainChromeTest, KeysWhileABatchRunsAskTheBatchToStop) {
  TMainForm f(Env());
  ShowActive(f);
  int news = 0;
  f.SetCommand("MenuFichierNouveau", [&] { ++news; });
  f.SetBatchRunning(true);
  QTest::keyClick(&f, Qt::Key_N, Qt::ControlModifier);
  EXPECT_TRUE(f.TakeBatchStopRequest());
  EXPECT_FALSE(f.TakeBatchStopRequest());
  EXPECT_EQ(news, 0);
  QTest::keyClick(&f, Qt::Key_A);
  EXPECT_TRUE(f.TakeBatchStopRequest());
  f.SetBatchRunning(false);
  QTest::keyClick(&f, Qt::Key_N, Qt::ControlModifier);
  EXPECT_FALSE(f.TakeBatchStopRequest());
  EXPECT_EQ(news, 1);
}

TEST_F(MainChromeTest, MenuShortcutsAreHeldBackWhileAToolDialogHoldsTheWindow) {
  TMainForm f(Env());
  ShowActive(f);
  int news = 0;
  f.SetCommand("MenuFichierNouveau", [&] { ++news; });
  EXPECT_TRUE(f.CanHandleShortcuts());
  QWidget toolDialog;
  CurrentDialogHost()->SetActiveToolDialog(&toolDialog);
  EXPECT_FALSE(f.CanHandleShortcuts());
  QTest::keyClick(&f, Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(news, 0);
  CurrentDialogHost()->SetActiveToolDialog(nullptr);
  EXPECT_TRUE(f.CanHandleShortcuts());
  QTest::keyClick(&f, Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(news, 1);
}

TEST_F(MainChromeTest, EnterCommitsThePalettesTypedValueAndF5NeedsTheExplorer) {
  TMainForm f(Env());
  Show(f);
  // A stand-in palette: its edits end their editing when they lose the focus.
  QWidget palette;
  palette.setObjectName("OutilsForm");
  auto* edit = new QLineEdit(&palette);
  int committed = 0, returns = 0;
  QObject::connect(edit, &QLineEdit::editingFinished, [&] { ++committed; });
  QObject::connect(edit, &QLineEdit::returnPressed, [&] { ++returns; });
  palette.show();
  palette.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&palette));
  edit->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }));
  QTest::keyClicks(edit, "12");
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_FALSE(edit->hasFocus());
  EXPECT_EQ(committed, 1);
  EXPECT_EQ(returns, 0);
  // A press outside the edit commits too; one within 3 pixels of it does not.
  edit->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }));
  QTest::mouseClick(&palette, Qt::LeftButton, {}, edit->geometry().bottomRight() + QPoint(2, 2));
  EXPECT_TRUE(edit->hasFocus());
  QTest::mouseClick(&palette, Qt::LeftButton, {}, edit->geometry().bottomRight() + QPoint(8, 8));
  EXPECT_FALSE(edit->hasFocus());
  // F5 opens the explorer through its menu command once there is one.
  f.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  int explores = 0;
  QTest::keyClick(&f, Qt::Key_F5);
  f.SetCommand("MenuExplore", [&] { ++explores; });
  QTest::keyClick(&f, Qt::Key_F5);
  EXPECT_EQ(explores, 1);
  // Not while a tool dialog holds the main window.
  QWidget toolDialog;
  CurrentDialogHost()->SetActiveToolDialog(&toolDialog);
  QTest::keyClick(&f, Qt::Key_F5);
  EXPECT_EQ(explores, 1);
  CurrentDialogHost()->SetActiveToolDialog(nullptr);
}

TEST_F(MainChromeTest, APluginWindowGoesAndComesBackWithTheMainWindow) {
  TMainForm f(Env());
  Show(f);
  QWidget plugin;
  plugin.show();
  f.SetPluginWindow(&plugin);
  f.showMinimized();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !plugin.isVisible(); }));
  f.showNormal();
  EXPECT_TRUE(QTest::qWaitFor([&] { return plugin.isVisible(); }));
  // Only a restore from the minimised state shows it: a window the plug-in hid stays hidden.
  QTest::qWait(50);
  plugin.hide();
  f.showMaximized();
  QTest::qWait(20);
  EXPECT_FALSE(plugin.isVisible());
  f.SetPluginWindow(nullptr);
  f.showMinimized();
  f.showNormal();
}

TEST_F(MainChromeTest, CtrlOverTheImageShowsTheSelectionModifierUntilReleased) {
  TMainForm f(Env());
  Show(f);
  TBitmap picture(200, 150);
  auto* w = new TNewImgForm(f.MdiArea(), false, true, -1, false, "x.png", nullptr, &picture);
  w->show();
  QTest::qWait(20);
  // The selection tool leaves the document in shape mode, with a selection shown.
  w->Image().SelectionMode = smShape;
  w->Selection().SetVisible(true);
  TImageViewWidget& view = w->ViewWidget();
  QCursor::setPos(view.mapToGlobal(view.rect().center()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return view.rect().contains(view.mapFromGlobal(QCursor::pos())); }));
  view.setFocus();
  QTest::keyPress(&view, Qt::Key_Control);
  EXPECT_EQ(f.SelectionModifier(), 1);
  EXPECT_EQ(Std(f.StatusPanel(0)->text()), "Sélection (+)");
  QTest::keyRelease(&view, Qt::Key_Control);
  EXPECT_EQ(f.SelectionModifier(), 0);
  EXPECT_EQ(Std(f.StatusPanel(0)->text()), "Prêt");
  // Alt subtracts; the pointer leaving the image ends it.
  QTest::keyPress(&view, Qt::Key_Alt);
  EXPECT_EQ(f.SelectionModifier(), 2);
  EXPECT_EQ(Std(f.StatusPanel(0)->text()), "Sélection (-)");
  QCursor::setPos(f.mapToGlobal(QPoint(2, 2)));
  QTest::mouseMove(&f, QPoint(2, 2));
  EXPECT_EQ(f.SelectionModifier(), 0);
  QTest::keyRelease(&view, Qt::Key_Alt);
  // Without a visible selection nothing is shown.
  w->Selection().SetVisible(false);
  QCursor::setPos(view.mapToGlobal(view.rect().center()));
  QTest::keyPress(&view, Qt::Key_Control);
  EXPECT_EQ(f.SelectionModifier(), 0);
  QTest::keyRelease(&view, Qt::Key_Control);
}

TEST_F(MainChromeTest, GrabWithTheFileMenuOpen) {
  TMainForm f(Env());
  Show(f);
  QMenu* file = f.findChild<QMenu*>("MenuFichierMenu");
  ASSERT_NE(file, nullptr);
  const QPoint at = f.menuBar()->mapToGlobal(f.menuBar()->actionGeometry(file->menuAction()).bottomLeft());
  file->popup(at);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(file));
  // The window with the open menu laid over it where it stands.
  QPixmap shot = f.grab();
  {
    QPainter p(&shot);
    p.drawPixmap(f.mapFromGlobal(file->mapToGlobal(QPoint(0, 0))), file->grab());
  }
  QLabel composed;
  composed.setPixmap(shot);
  composed.resize(shot.size());
  const QString path = SaveScreen(&composed, "MainChrome_FileMenuOpen");
  EXPECT_TRUE(QFile::exists(path));
  file->hide();
}

TEST_F(MainChromeTest, ARightClickOnTheFreeAreaBringsTheWindowsPopup) {
  TMainForm f(Env());
  Show(f);
  QMenu* pop = f.PopupMenu("PopForm");
  ASSERT_NE(pop, nullptr);
  QWidget* area = f.MdiArea()->viewport();
  // Not while a tool dialog holds the main window.
  QWidget toolDialog;
  CurrentDialogHost()->SetActiveToolDialog(&toolDialog);
  QTest::mouseClick(area, Qt::RightButton, {}, QPoint(40, 40));
  EXPECT_FALSE(pop->isVisible());
  CurrentDialogHost()->SetActiveToolDialog(nullptr);
  QTest::mouseClick(area, Qt::RightButton, {}, QPoint(40, 40));
  ASSERT_TRUE(QTest::qWaitFor([&] { return pop->isVisible(); }, 2000));
  EXPECT_EQ(pop->pos(), area->mapToGlobal(QPoint(40, 40)));
  pop->hide();
  // A left click there brings nothing.
  QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(40, 40));
  EXPECT_FALSE(pop->isVisible());
}

namespace {

// Records the keys the main window hands to the active image.
class TKeyRecordingForm : public TMainForm {
 public:
  using TMainForm::TMainForm;
  std::vector<std::pair<bool, int>> Keys;  // (down, key)

 private:
  bool ImageKeyDown(TNewImgForm&, QKeyEvent& event) override {
    Keys.emplace_back(true, event.key());
    return true;
  }
  bool ImageKeyUp(TNewImgForm&, QKeyEvent& event) override {
    Keys.emplace_back(false, event.key());
    return true;
  }
};

}  // namespace

TEST_F(MainChromeTest, KeysOnTheActivePaletteGoToTheImageUnlessAnInputHasThem) {
  TKeyRecordingForm f(Env());
  Show(f);
  TBitmap picture(60, 40);
  new TNewImgForm(f.MdiArea(), false, true, -1, false, "x.png", nullptr, &picture);
  QWidget palette;
  palette.setObjectName("OutilsForm");
  auto* edit = new QLineEdit(&palette);
  auto* button = new QToolButton(&palette);
  button->move(0, 40);
  palette.show();
  palette.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&palette));
  palette.setFocus();
  QTest::keyClick(&palette, Qt::Key_B);
  const std::vector<std::pair<bool, int>> both = {{true, Qt::Key_B}, {false, Qt::Key_B}};
  EXPECT_EQ(f.Keys, both);
  // A palette button with the focus passes them on too.
  f.Keys.clear();
  button->setFocus();
  QTest::keyClick(button, Qt::Key_B);
  EXPECT_EQ(f.Keys, both);
  // System keys never; an edit of the palette keeps its keys.
  f.Keys.clear();
  QTest::keyClick(button, Qt::Key_B, Qt::AltModifier);
  EXPECT_TRUE(f.Keys.empty());
  edit->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }));
  QTest::keyClick(edit, Qt::Key_B);
  EXPECT_TRUE(f.Keys.empty());
  EXPECT_EQ(edit->text(), "b");
  // Nor when the palette is not the active window.
  f.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  QTest::keyClick(button, Qt::Key_B);
  EXPECT_TRUE(f.Keys.empty());
}

TEST_F(MainChromeTest, TheWheelOverTheImageBringsTheMainWindowForward) {
  TMainForm f(Env());
  Show(f);
  TBitmap picture(200, 150);
  auto* w = new TNewImgForm(f.MdiArea(), false, true, -1, false, "x.png", nullptr, &picture);
  w->show();
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  auto wheelAt = [&](QWidget* target, QPoint local) {
    QWheelEvent wheel(local, target->mapToGlobal(local), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
  };
  // Over the free area nothing changes; over the image the main window comes forward.
  wheelAt(f.MdiArea()->viewport(), QPoint(f.MdiArea()->width() - 5, f.MdiArea()->height() - 5));
  QTest::qWait(20);
  EXPECT_TRUE(other.isActiveWindow());
  QWidget* view = w->ViewWidget().viewport();
  wheelAt(view, view->rect().center());
  EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
}

// A command with a button and no menu item is a row keyed by the button.
TEST_F(MainChromeTest, AButtonOnlyRowGivesTheButtonItsCommand) {
  static const TCommand Row[] = {{"BtnGamPlus", "Gamma +", nullptr, TCommandNaming::Item, nullptr, false, ukImage,
                                  [](TCommandWork&) {}}};
  AddCommands(Row);
  TMainForm f(Env());
  Show(f);
  QAction* button = Button(f, "BtnGamPlus");
  ASSERT_NE(button, nullptr);
  EXPECT_FALSE(TMainForm::HasCommand(button));
  f.WireCommands();
  EXPECT_TRUE(TMainForm::HasCommand(button));
  EXPECT_EQ(button->isEnabled(), f.ButtonRule("BtnGamPlus"));
}
