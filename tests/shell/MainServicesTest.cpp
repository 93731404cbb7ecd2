// The main window's services on real widgets: zoom by keys, menu and wheel,
// the command guard, status texts, undo captions, cursors, layer keys and
// names, the menus' states when they open or a shortcut is pressed, tiling
// and the help file.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <fstream>

#include "MainFormFixture.h"
#include "shell/ActiveEditContext.h"
#include "QtTestSupport.h"
#include "document/ActiveDocumentHost.h"
#include "document/DocumentChecks.h"
#include "document/InvalidData.h"
#include "document/LastFilter.h"
#include "document/LayerList.h"
#include "document/MyImageLayered.h"
#include "document/NewImageWindow.h"
#include "document/SelectionControl.h"
#include "document/ShapeManager.h"
#include "document/UndoList.h"
#include "document/UndoRoad.h"
#include "document/ui/ImageViewWidget.h"
#include "document/ui/NewImgForm.h"
#include "shell/MainForm.h"
#include "platform/qt/Controls.h"
#include "platform/qt/Forms.h"
#include "widgets/DialogHost.h"
#include "widgets/MyMsgDlg.h"
#include "widgets/SpecialEdit.h"

namespace {

// Runs the real main form with image windows inside it, drives it by key, wheel and menu events or
// direct calls, and compares the state of form, image and selection with fixed results. A test
// calls Start first, because Open, Button, Trigger and Zoom work through the form it stores. Open
// makes a picture through the current image window host and lets events run, so the form's
// commands then act on that window. Dialogs, the default locale and the remembered command are
// reached through free functions, so tests that set them put them back. Code expected to show
// message boxes runs inside Boxes, which answers them from a timer.
struct MainServicesTest : TMainFormFixture {
  std::unique_ptr<TMainForm> form;

  TMainForm& Start() {
    form = std::make_unique<TMainForm>(Env());
    form->resize(1000, 760);
    WaitFirstPaint(*form);
    return *form;
  }
  // A picture in a new image window, active afterwards.
  TNewImgForm& Open(int w, int h, int colours = 1 << 24) {
    TBitmap picture(w, h, pf24bit);
    picture.FillColor(clRed);
    CurrentNewImageWindowHost()->NewImageWindow(picture, colours, 0, "");
    // Pending events run before the lookup, so that the new window has been shown and activated
    // when the form is asked for its active image window.
    QApplication::processEvents();
    TNewImgForm* window = form->GetActiveImageWindow();
    EXPECT_NE(window, nullptr);
    return *window;
  }
  // The texts of the message boxes shown while Action runs, each answered OK.
  static std::vector<std::string> Boxes(const std::function<void()>& action) {
    std::vector<std::string> texts;
    // A message box blocks inside the action with an event loop of its own, and the timer fires in
    // that loop. Every 10 ms it looks for a current box, records its text and clicks OK, which
    // lets the action go on. An action that shows no box gives an empty list.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
      if (TMsgDlgForm* box = CurrentMessageBox()) {
        texts.push_back(box->LblMsg->text().toStdString());
        box->BtnOk->click();
      }
    });
    answer.start(10);
    action();
    answer.stop();
    return texts;
  }
  double Zoom() { return form->GetActiveImage()->GetZoom(); }
  QString BoxText() { return QString::fromStdString(form->ZoomBox()->DisplayText()); }
  void Trigger(const char* name) { form->MenuItem(name)->trigger(); }
  // A toolbar button as the toolbars name them.
  // A toolbar button: the toolbars' own, else a stand-in with a command.
  QAction* Button(const char* name) {
    // The form's own button wins, so a second action of the same name is not added beside it. A
    // new one is a child of the form, which lets the form find it by object name and deletes it
    // with the form.
    if (QAction* own = form->findChild<QAction*>(name)) return own;
    auto* a = new QAction(form.get());
    a->setObjectName(name);
    a->setProperty("HasCommand", true);
    return a;
  }
};

struct TLocaleScope {
  // A default-constructed QLocale takes the current default, and members are initialised before
  // the constructor's body runs. Old therefore holds the previous locale when the body sets the
  // new one, and the destructor can restore it even if an assertion leaves the test early.
  QLocale Old;
  explicit TLocaleScope(const QLocale& L) { QLocale::setDefault(L); }
  ~TLocaleScope() { QLocale::setDefault(Old); }
};

}  // namespace

TEST_F(MainServicesTest, ZoomKeysStepsAndButtonLimits) {
  TMainForm& f = Start();
  // The buttons have to exist before the zoom changes. A QAction starts enabled, so one made later
  // would not have gone through the updates whose results are checked below.
  QAction* plus = Button("BtnZoomPlus");
  QAction* minus = Button("BtnZoomMoins");
  QAction* hundred = Button("BtnZoom100");
  TNewImgForm& w = Open(64, 48);
  QWidget* view = w.ViewWidget().viewport();
  Trigger("MenuZoom100");
  EXPECT_DOUBLE_EQ(Zoom(), 1.0);
  // Entry 7 of the zoom box is 100 %. Entry 8 is 200 % and entry 0 the automatic fit, and the
  // other tests use these same indexes.
  EXPECT_EQ(f.ZoomBox()->ItemIndex(), 7);
  EXPECT_FALSE(hundred->isEnabled());
  QTest::keyClick(view, '+');
  EXPECT_DOUBLE_EQ(Zoom(), 2.0);
  EXPECT_EQ(BoxText(), "200%");
  EXPECT_TRUE(hundred->isEnabled());
  // The equals key goes straight to 100 %, here from 200 %. The minus key after it takes one step
  // down the list, to 75 %.
  QTest::keyClick(view, '=');
  EXPECT_DOUBLE_EQ(Zoom(), 1.0);
  QTest::keyClick(view, '-');
  EXPECT_DOUBLE_EQ(Zoom(), 0.75);
  // Up to 1600 %: no larger step, the button goes off and the key does nothing.
  for (int i = 0; i < 20; ++i) QTest::keyClick(view, '+');
  EXPECT_DOUBLE_EQ(Zoom(), 16.0);
  EXPECT_FALSE(plus->isEnabled());
  EXPECT_TRUE(minus->isEnabled());
  // Called directly at the upper limit, the step reports by its result that it did nothing.
  EXPECT_FALSE(f.ZoomStep(0));
  // Twenty presses are more than the steps from 1600 % down to 10 %. The surplus ones check that
  // the zoom stays at the lowest step.
  for (int i = 0; i < 20; ++i) QTest::keyClick(view, '-');
  EXPECT_DOUBLE_EQ(Zoom(), 0.1);
  EXPECT_FALSE(minus->isEnabled());
  EXPECT_TRUE(plus->isEnabled());
  SaveScreen(&f, "MainServices_Zoom10");
  // "*" fits again.
  QTest::keyClick(view, '*');
  EXPECT_EQ(f.ZoomBox()->ItemIndex(), 0);
  EXPECT_TRUE(w.AutoFit);
}

TEST_F(MainServicesTest, AutomaticFitShowsItsPercentageAndStepsFromIt) {
  TMainForm& f = Start();
  TNewImgForm& w = Open(4000, 1500);
  Trigger("MenuZoomAuto");
  // The fit depends on the space the form leaves for the picture, so it is read back and the
  // expected neighbours are worked out from it instead of being fixed numbers.
  const double fit = Zoom();
  ASSERT_LT(fit, 1.0);
  EXPECT_EQ(f.ZoomBox()->ItemIndex(), 0);
  EXPECT_EQ(BoxText(), QString::number(qRound(fit * 100)) + "%");
  // The next step above and below the fitted factor.
  const double steps[] = {0.1, 0.25, 0.333, 0.5, 0.667, 0.75, 1};
  double above = 0, below = 0;
  // The list ascends, so above keeps the first step over the fit and below ends as the last step
  // under it. A fit of 0.2, for example, gives 0.25 and 0.1. The margin of 0.0005 keeps a step
  // that equals the fit from counting as its own neighbour.
  for (double s : steps) {
    if (s > fit + 0.0005 && above == 0) above = s;
    if (s < fit - 0.0005) below = s;
  }
  QTest::keyClick(w.ViewWidget().viewport(), '+');
  EXPECT_NEAR(Zoom(), above, 1e-9);
  // The plus key has left the fitted factor, so the fit is chosen again. Otherwise the minus key
  // would start from the step just reached.
  Trigger("MenuZoomAuto");
  QTest::keyClick(w.ViewWidget().viewport(), '-');
  EXPECT_NEAR(Zoom(), below, 1e-9);
}

TEST_F(MainServicesTest, CtrlKeepsTheWindowSizeWhenAStepIsChosen) {
  TMainForm& f = Start();
  TNewImgForm& w = Open(200, 150);
  Trigger("MenuZoom100");
  const QSize before = w.SubWindow()->size();
  // The form asks this replaceable function for the modifiers, so the test can hold Ctrl without a
  // real key press.
  f.KeyboardModifiers = [] { return Qt::KeyboardModifiers(Qt::ControlModifier); };
  f.ZoomBox()->SetItemIndex(8);
  f.ApplyZoom();
  EXPECT_DOUBLE_EQ(Zoom(), 2.0);
  EXPECT_EQ(w.SubWindow()->size(), before);
  // Without Ctrl the window grows with the picture.
  f.KeyboardModifiers = [] { return Qt::KeyboardModifiers(); };
  // The zoom goes back to 100 % first, because the step up to 200 % has to happen without Ctrl for
  // the window to grow past the width noted at the start.
  f.ZoomBox()->SetItemIndex(7);
  f.ApplyZoom();
  f.ZoomBox()->SetItemIndex(8);
  f.ApplyZoom();
  EXPECT_GT(w.SubWindow()->width(), before.width());
}

TEST_F(MainServicesTest, TilingAFitOfExactlyHundredKeepsAuto) {
  TMainForm& f = Start();
  Open(30, 20);
  Open(40, 30);
  // Both pictures are far smaller than the client area, yet the fit does not enlarge them and ends
  // at exactly 100 %. The zoom box must still stand on entry 0, the automatic fit, and not jump to
  // entry 7, which has the same factor.
  Trigger("MenuZoomAuto");
  Trigger("MenuFenetreMosaiqueH");
  EXPECT_EQ(f.ZoomBox()->ItemIndex(), 0);
  EXPECT_DOUBLE_EQ(Zoom(), 1.0);
  EXPECT_EQ(BoxText(), "100%");
  // Each window is a full-width strip of the client area.
  const QSize client = f.MdiArea()->viewport()->size();
  for (QMdiSubWindow* s : f.MdiArea()->subWindowList()) EXPECT_EQ(s->width(), client.width());
  SaveScreen(&f, "MainServices_TiledHorizontally");
  Trigger("MenuFenetreMosaiqueV");
  // Side by side, the windows share the width and each takes the full height. The automatic fit
  // has to survive this second tiling too.
  for (QMdiSubWindow* s : f.MdiArea()->subWindowList()) EXPECT_EQ(s->height(), client.height());
  EXPECT_EQ(f.ZoomBox()->ItemIndex(), 0);
  SaveScreen(&f, "MainServices_TiledVertically");
}

TEST_F(MainServicesTest, WheelScrollsOverTheBarAndZoomsOnlyWithTrackBallZoom) {
  TMainForm& f = Start();
  TNewImgForm& w = Open(3000, 3000);
  Trigger("MenuZoom100");
  QApplication::processEvents();
  TImageViewWidget& view = w.ViewWidget();
  // Sends one wheel event to the middle of the target, with only the angle delta set. A negative
  // dy means the wheel is turned down. sendEvent delivers it at once, so the result can be checked
  // on the next line.
  auto wheel = [](QWidget* target, int dy) {
    const QPointF local(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent e(local, target->mapToGlobal(local), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &e);
  };
  QScrollBar* bar = view.verticalScrollBar();
  // The picture of 3000 x 3000 at 100 % is larger than the window, which is what brings up the
  // scroll bar the wheel events below are sent to.
  ASSERT_TRUE(bar->isVisible());
  f.MainSettings().TrackBallZoom = false;
  const int top = w.Image().VertPosition();
  wheel(bar, -120);  // down
  // One notch of 120 moves the picture by 33, and the opposite notch brings back the exact
  // starting position. Over the bar the zoom is not touched.
  EXPECT_EQ(w.Image().VertPosition(), top + 33);
  wheel(bar, 120);
  EXPECT_EQ(w.Image().VertPosition(), top);
  EXPECT_DOUBLE_EQ(Zoom(), 1.0);
  // Over the picture: nothing with the setting off; wheel down zooms in with it on.
  wheel(view.viewport(), -120);
  EXPECT_DOUBLE_EQ(Zoom(), 1.0);
  f.MainSettings().TrackBallZoom = true;
  wheel(view.viewport(), -120);
  EXPECT_DOUBLE_EQ(Zoom(), 2.0);
  wheel(view.viewport(), 120);
  EXPECT_DOUBLE_EQ(Zoom(), 1.0);
  // Read-only zoom box (batch): nothing.
  QWidget batch;
  f.SetBatchDialog(&batch);
  wheel(view.viewport(), -120);
  // With the setting still on, the same notch took the zoom from 100 % to 200 % above. That it
  // stays at 100 % here is due to the batch dialog alone.
  EXPECT_DOUBLE_EQ(Zoom(), 1.0);
  // The dialog is a local widget that is destroyed at the end of the test while the form lives on,
  // so the form has to let go of it first.
  f.SetBatchDialog(nullptr);
}

TEST_F(MainServicesTest, LetterKeysChooseShapesUnlessShiftIsHeld) {
  Start();
  TNewImgForm& w = Open(64, 48);
  QWidget* view = w.ViewWidget().viewport();
  struct Case {
    char Key;
    TMyShape Shape;
    bool Multi;
  } cases[] = {{'b', ssEllipse, false}, {'D', ssLosange, false}, {'g', ssTriangle3, false},
               {'j', ssPolygon, true},  {'i', ssPolygon, false}, {'a', ssRect, false}};
  // The keys work in either case, as the capital D shows. The j and i keys both choose the polygon
  // and differ only in MultiLine. The rectangle comes last on purpose, since the check after the
  // loop needs a known shape.
  for (const Case& c : cases) {
    QTest::keyClick(view, c.Key);
    EXPECT_EQ(w.Image().SelShape(), c.Shape) << c.Key;
    EXPECT_EQ(w.Image().MultiLine, c.Multi) << c.Key;
  }
  // Shift+C must not choose a shape, so the rectangle left by the last case has to remain.
  QTest::keyClick(view, Qt::Key_C, Qt::ShiftModifier);
  EXPECT_EQ(w.Image().SelShape(), ssRect);
}

TEST_F(MainServicesTest, FunctionKeysWalkTheLayersAroundAndNamesComeFromTheHook) {
  TMainForm& f = Start();
  TNewImgForm& w = Open(64, 48);
  TMyImageLayered& d = w.Image();
  TBitmap small(10, 10, pf24bit);
  d.AddBitmapLayer(small, nullptr, "#1234", 100, TPoint(3, 3));
  d.AddBitmapLayer(small, nullptr, "#x", 100, TPoint(5, 5));
  // The layers were added to the document directly, so the navigator is told to read them again
  // before names and keys are tested.
  w.Navigator().RefreshLayers(true);
  ASSERT_EQ(d.Layers.GetCount(), 3);
  EXPECT_EQ(d.Layers.GetItem(0).GetDisplayName(), "Fond");
  // A name made of # and a number is shown as "Calque" with that number. The next one, #x, has no
  // number after the sign and is shown unchanged.
  EXPECT_EQ(d.Layers.GetItem(1).GetDisplayName(), "Calque 1234");
  EXPECT_EQ(d.Layers.GetItem(2).GetDisplayName(), "#x");
  QWidget* view = w.ViewWidget().viewport();
  // Starting on the last of three layers, F6 goes past the end to layer 0. F7 from there goes the
  // other way round, back to layer 2.
  d.SetActiveIndex(2);
  QTest::keyClick(view, Qt::Key_F6);
  EXPECT_EQ(d.ActiveIndex, 0);
  QTest::keyClick(view, Qt::Key_F7);
  EXPECT_EQ(d.ActiveIndex, 2);
  SaveScreen(&f, "MainServices_Layers");
}

TEST_F(MainServicesTest, CommandGuardMessagesAndZoomButtons) {
  TMainForm& f = Start();
  Open(64, 48);
  QWidget toolDialog;
  CurrentDialogHost()->SetActiveToolDialog(&toolDialog);
  QAction* plus = Button("BtnZoomPlus");
  // A tool dialog: menu commands refused (with a beep, no message), zoom buttons allowed.
  EXPECT_TRUE(Boxes([&] { EXPECT_FALSE(f.CheckCommandAllowed(f.MenuItem("MenuZoomAvant"))); }).empty());
  // The zoom button passes where the menu item for zooming was refused, although the same tool
  // dialog is up.
  EXPECT_TRUE(f.CheckCommandAllowed(plus));
  // A free transformation and the path editor say why.
  f.SetOverlayEditMode(1);
  // A null action asks the guard in general, without naming a command. Exactly one box must
  // appear, and the size is asserted first because the text is then read by index.
  auto texts = Boxes([&] { EXPECT_FALSE(f.CheckCommandAllowed(nullptr)); });
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find("terminer la transformation"), std::string::npos) << texts[0];
  f.SetOverlayEditMode(2);
  texts = Boxes([&] { EXPECT_FALSE(f.CheckCommandAllowed(nullptr)); });
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "Vous devez fermer l'outil Tracé vectoriel avant de continuer");
  f.SetOverlayEditMode(0);
  CurrentDialogHost()->SetActiveToolDialog(nullptr);
  // The batch makes the zoom box read-only: the zoom buttons are refused too.
  QWidget batch;
  f.SetBatchDialog(&batch);
  EXPECT_TRUE(f.ZoomBox()->ReadOnly());
  EXPECT_FALSE(f.CheckCommandAllowed(plus));
  f.SetBatchDialog(nullptr);
  EXPECT_FALSE(f.ZoomBox()->ReadOnly());
  // Once the batch dialog is gone the zoom box can be changed again, and the guard lets the zoom
  // button through.
  EXPECT_TRUE(f.CheckCommandAllowed(plus));
}

TEST_F(MainServicesTest, StatusTextsForSizeAndSelection) {
  TMainForm& f = Start();
  TNewImgForm& w = Open(640, 480);
  // The panel shows width, height and colours. The default count of 1 << 24 appears as 16M, a
  // count of 256 as the plain number, and a layer with a mask replaces the colours by "(Alpha)".
  EXPECT_EQ(f.StatusPanel(1)->text(), "640x480x16M");
  Open(640, 480, 256);
  EXPECT_EQ(f.StatusPanel(1)->text(), "640x480x256");
  TNewImgForm& masked = Open(640, 480);
  masked.Image().Layers.GetItem(0).EnsureMask(false);
  // The mask was put on the layer directly, so the status text has to be asked to follow.
  f.UpdateStatusInfo();
  EXPECT_EQ(f.StatusPanel(1)->text(), "640x480 (Alpha)");
  // The selection's rectangle with the user's decimal separator.
  w.SubWindow()->setFocus();
  // Three image windows are open by now and the last one is active. The first is brought back,
  // because the form shows the selection of its active window.
  f.MdiArea()->setActiveSubWindow(w.SubWindow());
  QApplication::processEvents();
  ASSERT_EQ(f.GetActiveImageWindow(), &w);
  // This must come before ShowSelection, which writes the ratio with the default locale's decimal
  // separator. The old locale returns when the test ends.
  TLocaleScope french{QLocale(QLocale::French, QLocale::France)};
  w.Selection().SetSelectionRect(TRect{10, 20, 110, 70});
  f.ShowSelection();
  // Right and bottom lie just outside the selection, so the last pixel shown is 110 - 1 = 109 and
  // 70 - 1 = 69. The width is 110 - 10 = 100, the height 70 - 20 = 50, and the ratio 100 / 50 is
  // written 2,000 with the French comma.
  EXPECT_EQ(f.StatusPanel(3)->text(), "10:20 => 109:69 (L=100  H=50  L/H=2,000)");
  SaveScreen(&f, "MainServices_SelectionStatus");
  f.HideSelection();
  // Without a selection the same panel goes back to the image's file name.
  EXPECT_EQ(f.StatusPanel(3)->text(), QString::fromStdString(w.FileName));
  // The busy text and back.
  f.BeginBusy("", false);
  EXPECT_EQ(f.StatusPanel(0)->text(), "Traitement en cours...");
  f.EndBusy();
  EXPECT_EQ(f.StatusPanel(0)->text(), "Prêt");
}

TEST_F(MainServicesTest, UndoCaptionsAndButtonHints) {
  TMainForm& f = Start();
  QAction* undo = f.MenuItem("MenuEditionUndo");
  // If the menu has no undo item, one is made here with the caption and shortcut the checks below
  // expect. It is named before the command is set, because SetCommand goes by that name.
  if (!undo) {
    undo = new QAction("Défaire", &f);
    undo->setObjectName("MenuEditionUndo");
    undo->setShortcut(QKeySequence("Ctrl+Z"));
    f.SetCommand("MenuEditionUndo", [] {});
  }
  QAction* button = Button("BtnUndo");
  f.UpdateUndoCommands();
  EXPECT_EQ(undo->text(), "Défaire");
  EXPECT_FALSE(undo->isEnabled());
  // The hint is the item's caption followed by its shortcut in brackets, so it changes with the
  // caption once there is something to undo.
  EXPECT_EQ(button->toolTip(), "Défaire [Ctrl+Z]");
  Open(64, 48);
  // The name given to the undo step is what the caption and the hint append after "Défaire".
  BeginUndoableAction(*ActiveEditContext(), ukImage, "Flou");
  f.UpdateUndoCommands();
  EXPECT_EQ(undo->text(), "Défaire Flou");
  EXPECT_TRUE(undo->isEnabled());
  EXPECT_TRUE(button->isEnabled());
  EXPECT_EQ(button->toolTip(), "Défaire Flou [Ctrl+Z]");
}

TEST_F(MainServicesTest, CursorsFollowDialogsAndShapes) {
  TMainForm& f = Start();
  TNewImgForm& w = Open(64, 48);
  f.RefreshToolCursor();
  EXPECT_EQ(f.ToolCursors(), std::make_pair(0, 0));
  w.Image().SelectionMode = smLine;
  f.RefreshToolCursor();
  EXPECT_EQ(f.ToolCursors(), std::make_pair(7, 7));
  EXPECT_EQ(w.Image().ImgCursor(), 7);
  w.Image().SelectionMode = smShape;
  // No refresh is called here, since setting the shape updates the cursors itself. The polygon has
  // cursor 12 when drawn with multiple lines and 6 without.
  f.SetSelectionShape(ssPolygon, true, 2);
  EXPECT_EQ(f.ToolCursors(), std::make_pair(12, 12));
  f.SetSelectionShape(ssPolygon, false, 2);
  EXPECT_EQ(f.ToolCursors(), std::make_pair(6, 6));
  QWidget dialog;
  CurrentDialogHost()->SetActiveToolDialog(&dialog);
  EXPECT_EQ(f.ToolCursors(), std::make_pair(0, 0));
  CurrentDialogHost()->SetActiveToolDialog(nullptr);
  CurrentDialogHost()->SetAttachedDialog(&dialog);
  EXPECT_EQ(f.ToolCursors(), std::make_pair(5, 0));
  // The image's cursor is the first of the pair, as the attached dialog shows with 5 and 0. It
  // changed without a refresh call, so setting the dialog has to update the image too.
  EXPECT_EQ(w.Image().ImgCursor(), 5);
  CurrentDialogHost()->SetAttachedDialog(nullptr);
}

TEST_F(MainServicesTest, WorkRectangleInLayerCoordinates) {
  TMainForm& f = Start();
  TNewImgForm& w = Open(200, 100);
  TMyImageLayered& d = w.Image();
  TBitmap small(50, 40, pf24bit);
  d.AddBitmapLayer(small, nullptr, "#1", 100, TPoint(30, 20));
  EXPECT_EQ(f.GetWorkRect(), (TRect{0, 0, 50, 40}));
  w.Selection().SetSelectionRect(TRect{40, 30, 60, 50});
  f.ShowSelection();
  // The layer's position is subtracted from the selection's corners: 40 - 30 = 10, 30 - 20 = 10,
  // 60 - 30 = 30 and 50 - 20 = 30. Without a selection the rectangle was the whole layer.
  EXPECT_EQ(f.GetWorkRect(), (TRect{10, 10, 30, 30}));
  w.Selection().SetInverted(true);
  // An inverted selection reaches over the whole canvas of 200 x 100. Moved by the layer's
  // position (30, 20) it runs from -30, -20 to 170, 80, so it may lie outside the layer.
  EXPECT_EQ(f.GetWorkRect(), (TRect{-30, -20, 170, 80}));
  // A stroke without selection on the small layer asks for expansion; within the selection not.
  f.HideSelection();
  f.MainSettings().AutoExpandLayer = true;
  EXPECT_TRUE(f.ActiveEditContext()->NeedsLayerExpansion(6));
  // The inversion is taken back first, so that the selection is the small rectangle again. It
  // covers 40 to 60 by 30 to 50, inside the layer's 30 to 80 by 20 to 60, and no expansion is
  // needed.
  w.Selection().SetInverted(false);
  f.ShowSelection();
  EXPECT_FALSE(f.ActiveEditContext()->NeedsLayerExpansion(6));
  f.MainSettings().AutoExpandLayer = false;
  f.HideSelection();
  EXPECT_FALSE(f.ActiveEditContext()->NeedsLayerExpansion(6));
}

TEST_F(MainServicesTest, MenusComputeTheirStatesWhenOpenedOrByShortcut) {
  TMainForm& f = Start();
  QMenu* view = f.findChild<QMenu*>("MenuAffichageMenu");
  QMenu* window = f.findChild<QMenu*>("MenuFenetreMenu");
  QMenu* help = f.findChild<QMenu*>("MenuAideMenu");
  // No image is open yet, so the items that need one have to come out disabled, and the window
  // list's separator hidden.
  f.MenuOpening(view);
  EXPECT_FALSE(f.MenuItem("MenuZoomAvant")->isEnabled());
  EXPECT_FALSE(f.MenuItem("MenuAfficherGrille")->isChecked());
  f.MenuOpening(window);
  EXPECT_FALSE(f.MenuItem("ImgSep")->isVisible());
  EXPECT_FALSE(f.MenuItem("MenuFenetreCascade")->isEnabled());
  Open(64, 48);
  // A disabled item does not run: the menu is opened again first.
  Trigger("MenuZoom100");
  // Triggering a disabled QAction does nothing. The item still has the state computed before the
  // image was opened, so the zoom box stays on the automatic fit until the menu is opened again.
  EXPECT_EQ(f.ZoomBox()->ItemIndex(), 0);
  f.MenuOpening(view);
  Trigger("MenuZoom100");
  EXPECT_EQ(f.ZoomBox()->ItemIndex(), 7);
  f.MenuOpening(view);
  EXPECT_TRUE(f.MenuItem("MenuZoomAvant")->isEnabled());
  // The picture is already at 100 %, so the item for it goes off while zooming in remains
  // possible.
  EXPECT_FALSE(f.MenuItem("MenuZoom100")->isEnabled());
  // An item without a command stays disabled whatever the rules say.
  EXPECT_FALSE(f.MenuItem("MenuZoomPe")->isEnabled());
  f.MenuOpening(window);
  EXPECT_TRUE(f.MenuItem("ImgSep")->isVisible());
  EXPECT_TRUE(f.MenuItem("MenuFenetreCascade")->isEnabled());
  // The menu opened on screen.
  f.menuBar()->setActiveAction(view->menuAction());
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); }, 2000));
  SaveScreen(view, "MainServices_ViewMenu");
  view->hide();
  // A tool dialog: Help is off, and its F1 shortcut does not run.
  std::ofstream(program + "Quadrivelle.html") << "<html></html>";
  QStringList opened;
  // Replaces the call that hands a file to the desktop. The address is noted and success reported,
  // so no browser starts.
  f.OpenWithDesktop = [&](const QString& url) {
    opened << url;
    return true;
  };
  QWidget dialog;
  CurrentDialogHost()->SetActiveToolDialog(&dialog);
  f.activateWindow();
  QTest::keyClick(&f, Qt::Key_F1);
  EXPECT_TRUE(opened.isEmpty());
  // The help menu has not been opened in this test, so it was the F1 key that had the item's state
  // computed and switched off.
  EXPECT_FALSE(f.MenuItem("MenuAideInfos")->isEnabled());
  f.MenuOpening(help);
  EXPECT_FALSE(f.MenuItem("MenuAideWeb")->isEnabled());
  CurrentDialogHost()->SetActiveToolDialog(nullptr);
  // F1 works although the item was last left disabled and its menu is not opened in between. The
  // shortcut therefore has to compute the states again before it runs a command.
  QTest::keyClick(&f, Qt::Key_F1);
  ASSERT_EQ(opened.size(), 1);
  EXPECT_TRUE(opened[0].endsWith("/prog/Quadrivelle.html")) << opened[0].toStdString();
  // No web site of the program's own: those two items open nothing.
  for (const char* name : {"MenuAideWeb", "MenuAideForum"}) {
    f.MenuOpening(help);
    EXPECT_FALSE(TMainForm::HasCommand(f.MenuItem(name))) << name;
    EXPECT_FALSE(f.MenuItem(name)->isEnabled()) << name;
  }
}

TEST_F(MainServicesTest, MissingHelpFileIsReported) {
  TMainForm& f = Start();
  int calls = 0;
  // Counts the call and reports success. The count must stay 0, because the missing file is to be
  // noticed before anything is handed to the desktop.
  f.OpenWithDesktop = [&](const QString&) { return ++calls, true; };
  const auto texts = Boxes([&] { Trigger("MenuAideInfos"); });
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "Le fichier est introuvable !");
  EXPECT_EQ(calls, 0);
  // The compiled help file comes first.
  std::ofstream(program + "Quadrivelle.html") << "x";
  std::ofstream(program + "Quadrivelle.chm") << "x";
  QString url;
  // This takes the place of the counting function and keeps the address instead. Both help files
  // exist by now, so the address tells which of them is preferred.
  f.OpenWithDesktop = [&](const QString& u) { return url = u, true; };
  Trigger("MenuAideInfos");
  EXPECT_TRUE(url.endsWith("Quadrivelle.chm")) << url.toStdString();
}

TEST_F(MainServicesTest, RecentFilesKeepTwelve) {
  TMainForm& f = Start();
  // New files go to the front and the list holds twelve, so the thirteenth pushes out p1 and
  // leaves p2 as the oldest at the back.
  for (int i = 1; i <= 13; ++i) f.AddRecentFile("/img/p" + std::to_string(i) + ".png");
  ASSERT_EQ(f.RecentFiles().size(), 12u);
  EXPECT_EQ(f.RecentFiles().back(), "/img/p2.png");
  // This file is already in the list. It moves to the front instead of being entered twice, so the
  // size stays at twelve and nothing else drops out.
  f.AddRecentFile("/img/p7.png");
  EXPECT_EQ(f.RecentFiles().size(), 12u);
  EXPECT_EQ(f.RecentFiles().front(), "/img/p7.png");
}

TEST_F(MainServicesTest, CloseAllClosesEveryWindow) {
  TMainForm& f = Start();
  Open(20, 20);
  Open(30, 30);
  Trigger("MenuFichierFermerTout");
  // The windows may only disappear once the event loop runs, so the test waits up to two seconds
  // for the list to empty.
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.MdiArea()->subWindowList().isEmpty(); }, 2000));
  EXPECT_EQ(f.GetActiveImageWindow(), nullptr);
  EXPECT_EQ(f.StatusPanel(1)->text(), "");
}

TEST_F(MainServicesTest, TheActiveImageWindowOutlivesAnInactiveProgram) {
  TMainForm& f = Start();
  TNewImgForm& w = Open(64, 48);
  // A separate top-level window takes the activation away from the main form. Commands and status
  // texts must still refer to the image that was active before.
  QWidget other;
  other.resize(100, 100);
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  EXPECT_EQ(f.GetActiveImageWindow(), &w);
  EXPECT_EQ(&ActiveEditContext()->Document, &w.Image());
  f.UpdateStatusInfo();
  EXPECT_EQ(f.StatusPanel(1)->text(), "64x48x16M");
}

TEST_F(MainServicesTest, ClearWorkAreaErasesInsideTheSelection) {
  TMainForm& f = Start();
  TNewImgForm& w = Open(40, 30);
  TBitmap& picture = w.Image().Layers.GetItem(0).Image;
  // A 24-bit row stores blue, green and red for each pixel, while TColor has red in its lowest
  // byte. A red pixel is stored as 0, 0, 255 and read here as 255.
  auto pixel = [&](int x, int y) {
    const uint8_t* p = picture.ScanLine(y) + 3 * x;
    return TColor(p[2] | (p[1] << 8) | (p[0] << 16));
  };
  // A rectangle selected: the background colour (white without a palette) inside, red outside.
  w.Selection().SetSelectionRect(TRect{10, 5, 20, 15});
  f.ShowSelection();
  BeginUndoableAction(*ActiveEditContext(), ukImageMask, "Effacer");
  f.ClearWorkArea();
  // The selection includes its left and top edge and excludes right and bottom. So 10, 5 and 19,
  // 14 are the corners erased, while 9, 5 and 20, 14 lie just outside and stay red.
  EXPECT_EQ(pixel(10, 5), clWhite);
  EXPECT_EQ(pixel(19, 14), clWhite);
  EXPECT_EQ(pixel(9, 5), clRed);
  EXPECT_EQ(pixel(20, 14), clRed);
  EXPECT_EQ(pixel(0, 0), clRed);
  // A layer with a mask: the mask turns white (transparent) instead, the colours stay.
  TLayerItem& layer = w.Image().Layers.GetItem(0);
  layer.EnsureMask(false);
  f.HideSelection();
  BeginUndoableAction(*ActiveEditContext(), ukImageMask, "Effacer");
  f.ClearWorkArea();
  // This is the last pixel of the 40 x 30 mask, which also has three bytes per pixel. With no
  // selection the whole layer is cleared, down to that corner.
  EXPECT_EQ(layer.Mask.ScanLine(29)[3 * 39], 255);
  EXPECT_EQ(pixel(0, 0), clRed);
}

TEST_F(MainServicesTest, ALargerSelectionShapeIsScaledIntoTheCanvas) {
  TMainForm& f = Start();
  TNewImgForm& w = Open(100, 80);
  Trigger("MenuZoom100");
  const std::string file = root.path().toStdString() + "/big.qds";
  TShapeManager shapes;
  // The factor is the smaller of 100 / 400 = 0.25 and 80 / 200 = 0.4, giving 100 x 50. Centred,
  // the left edge is 0 and the top (80 - 50) / 2 = 15, so the bottom is 65.
  ASSERT_TRUE(shapes.SaveToFile(file, ssEllipse, TRect{0, 0, 400, 200}));
  f.LoadSelectionShape(file);
  TSelectionControl& s = w.Selection();
  EXPECT_TRUE(s.Visible());
  EXPECT_EQ(s.Shape(), ssEllipse);
  // 400 x 200 fitted into 100 x 80, proportions kept, centred on the picture.
  EXPECT_EQ(s.SelectionRect(), (TRect{0, 15, 100, 65}));
  // One that fits keeps its size.
  ASSERT_TRUE(shapes.SaveToFile(file, ssRoundRect, TRect{5, 5, 45, 25}));
  f.HideSelection();
  f.LoadSelectionShape(file);
  EXPECT_EQ(s.Shape(), ssRoundRect);
  // The shape is 40 x 20 and is not enlarged. Its saved position of 5, 5 is dropped for the
  // centre: (100 - 40) / 2 = 30 and (80 - 20) / 2 = 30.
  EXPECT_EQ(s.SelectionRect(), (TRect{30, 30, 70, 50}));
  // An unreadable file leaves a rectangle, hidden.
  std::ofstream(file, std::ios::trunc) << "nonsense";
  f.HideSelection();
  // Runs inside Boxes so that a message about the bad file cannot hold up the test. Which text
  // appears is not checked.
  Boxes([&] { f.LoadSelectionShape(file); });
  EXPECT_EQ(s.Shape(), ssRect);
  EXPECT_FALSE(s.Visible());
}

TEST_F(MainServicesTest, EditMenuCaptionsAndStatesWhenItOpens) {
  TMainForm& f = Start();
  QMenu* edit = f.findChild<QMenu*>("MenuEditionMenu");
  ASSERT_NE(edit, nullptr);
  QAction* fade = f.MenuItem("MenuAttenuer");
  QAction* repeat = f.MenuItem("MenuEditionRepeter");
  ASSERT_TRUE(fade && repeat);
  fade->setText("Atténuer Flou...");
  f.MenuOpening(edit);
  EXPECT_FALSE(f.MenuItem("MenuEditionUndo")->isEnabled());
  EXPECT_FALSE(f.MenuItem("MenuEditionRedo")->isEnabled());
  // The caption was given a filter's name by hand. With no image open, opening the menu has to put
  // the plain caption back.
  EXPECT_EQ(fade->text(), "Atténuer");
  EXPECT_FALSE(repeat->isEnabled());
  // A remembered command on a true-colour picture: Repeat names it; the undo step is there.
  Open(64, 48);
  BeginUndoableAction(*ActiveEditContext(), ukImageMask, "Flou");
  // Only the name matters here, so the command has no parameters and does nothing. Opening the
  // menu then builds the captions of Repeat and Fade from it.
  RememberLastCommand(*ActiveEditContext(), "Flou", nullptr, 0, [](TEditContext&, const void*) {});
  f.MenuOpening(edit);
  EXPECT_EQ(repeat->text(), "Répéter Flou");
  EXPECT_TRUE(repeat->isEnabled());
  EXPECT_TRUE(f.MenuItem("MenuEditionUndo")->isEnabled());
  EXPECT_EQ(fade->text(), "Atténuer Flou...");
  f.menuBar()->setActiveAction(edit->menuAction());
  ASSERT_TRUE(QTest::qWaitFor([&] { return edit->isVisible(); }, 2000));
  SaveScreen(edit, "MainServices_EditMenu");
  edit->hide();
  // An 8-bit picture: Repeat is off.
  Open(64, 48, 256);
  // The command is still remembered, so Repeat goes off because of the 256 colours alone.
  f.MenuOpening(edit);
  EXPECT_FALSE(repeat->isEnabled());
  // The remembered command belongs to no window or form, so it is cleared here to keep it from
  // reaching a later test.
  ForgetLastCommand();
}

TEST_F(MainServicesTest, ACancelledStrokeShrinksTheExpandedLayerBack) {
  TMainForm& f = Start();
  TNewImgForm& w = Open(120, 90);
  TMyImageLayered& d = w.Image();
  TBitmap small(30, 20, pf24bit);
  d.AddBitmapLayer(small, nullptr, "#1", 100, TPoint(40, 30));
  // With a mask and "AlphaDraw" the stroke keeps its kind 6 (image and mask).
  d.GetActiveLayer()->EnsureMask(false);
  f.MainSettings().AlphaDraw = true;
  f.MainSettings().AutoExpandLayer = true;
  // A brush stroke without selection: the layer grows to the canvas first.
  BeginUndoableAction(*ActiveEditContext(), ukImageMaskGrown, "Pinceau");
  EXPECT_EQ(d.GetActiveLayer()->Image.Width(), 120);
  EXPECT_EQ(d.GetActiveLayer()->Image.Height(), 90);
  // Cancelling has to undo the growth as well as the stroke. The layer returns from 120 x 90 to 30
  // x 20 at its old place 40, 30, and the undo step begun for the stroke is gone from the list.
  f.CancelCommand(false);
  EXPECT_EQ(d.GetActiveLayer()->Image.Width(), 30);
  EXPECT_EQ(d.GetActiveLayer()->Image.Height(), 20);
  EXPECT_EQ(d.GetActiveLayer()->Position, TPoint(40, 30));
  EXPECT_EQ(w.UndoList().GetCurrentItem(), nullptr);
  // With the setting off the layer keeps its size.
  f.MainSettings().AutoExpandLayer = false;
  BeginUndoableAction(*ActiveEditContext(), ukImageMaskGrown, "Pinceau");
  EXPECT_EQ(d.GetActiveLayer()->Image.Width(), 30);
  f.CancelCommand(false);
}

TEST_F(MainServicesTest, ModalStatesBalanceAndSuspendTheToolCursors) {
  TMainForm& f = Start();
  TNewImgForm& w = Open(64, 48);
  w.Image().SelectionMode = smLine;
  f.RefreshToolCursor();
  EXPECT_EQ(f.ToolCursors(), std::make_pair(7, 7));
  QDialog dialog(&f);
  int depthInside = -1;
  std::pair<int, int> cursorsInside;
  // ShowModalDialog blocks until the dialog closes, so this is queued beforehand and runs inside
  // the dialog's event loop. It notes the state seen there and then accepts, which ends the wait
  // with a true result.
  QTimer::singleShot(0, [&] {
    depthInside = f.ModalDepth();
    cursorsInside = f.ToolCursors();
    dialog.accept();
  });
  EXPECT_TRUE(f.ShowModalDialog(&dialog));
  EXPECT_EQ(depthInside, 1);
  EXPECT_EQ(cursorsInside, std::make_pair(0, 0));
  // The depth is back to 0 and the line cursor returns on its own, without another refresh.
  EXPECT_EQ(f.ModalDepth(), 0);
  EXPECT_EQ(f.ToolCursors(), std::make_pair(7, 7));
  QTimer::singleShot(0, [&] { dialog.reject(); });
  EXPECT_FALSE(f.ShowModalDialog(&dialog));
  // A modal-like dialog disables the menus and holds the modal state until it goes.
  QWidget modalLike;
  CurrentDialogHost()->SetModalLikeDialog(&modalLike);
  // This dialog runs no loop of its own, yet counts as one modal level for as long as it is set.
  // Setting null must give back exactly that level and enable the menu bar.
  EXPECT_EQ(f.ModalDepth(), 1);
  EXPECT_FALSE(f.menuBar()->isEnabled());
  CurrentDialogHost()->SetModalLikeDialog(nullptr);
  EXPECT_EQ(f.ModalDepth(), 0);
  EXPECT_TRUE(f.menuBar()->isEnabled());
}

TEST_F(MainServicesTest, DocumentWarningsShowTheirTexts) {
  Start();
  EXPECT_EQ(Boxes([] { ShowWarning(GetTrDlgGlb5); }),
            std::vector<std::string>{"Aucun pixel à traiter !"});
}

// Window > the list of open images: its entries run (they bring their image
// back), a minimised image included.
TEST_F(MainServicesTest, TheWindowListEntriesBringTheirImageBack) {
  TMainForm& f = Start();
  TNewImgForm& first = Open(64, 48);
  TNewImgForm& second = Open(80, 60);
  ASSERT_EQ(CurrentImageWindow(), &second);
  first.SubWindow()->showMinimized();
  QMenu* window = f.findChild<QMenu*>("MenuFenetreMenu");
  f.MenuOpening(window);
  std::vector<QAction*> entries;
  // The entries for image windows carry a pointer to their window in the action's data, and this
  // tells them from the fixed items of the menu.
  for (QAction* a : window->actions())
    if (a->data().value<void*>()) entries.push_back(a);
  ASSERT_EQ(entries.size(), 2u);
  for (QAction* a : entries) EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
  SaveScreen(window, "MainServices_WindowList");
  // The order of the list is not assumed. The entry is picked by comparing its pointer with the
  // minimised window.
  QAction* entry = entries[0]->data().value<void*>() == &first ? entries[0] : entries[1];
  entry->trigger();
  EXPECT_FALSE(first.SubWindow()->isMinimized());
  EXPECT_EQ(CurrentImageWindow(), &first);
  EXPECT_EQ(f.MdiArea()->activeSubWindow(), first.SubWindow());
  EXPECT_TRUE(entry->isChecked());
  // With a tool dialog up, the list is off like the rest of the menu.
  QWidget dialog;
  CurrentDialogHost()->SetActiveToolDialog(&dialog);
  f.MenuOpening(window);
  // The action found earlier is used again after the menu has been reopened. Opening the menu must
  // therefore keep the action of a window that is still open, not replace it.
  EXPECT_FALSE(entry->isEnabled());
  CurrentDialogHost()->SetActiveToolDialog(nullptr);
}

namespace {

// The visible sub-menus under Menu that are enabled although none of their
// visible entries is, and the number of sub-menus disabled.
void CheckSubMenus(QMenu* menu, std::vector<std::string>& wrong, int& disabled) {
  for (QAction* a : menu->actions()) {
    QMenu* sub = a->menu();
    // A hidden sub-menu is passed over with everything below it, since the user cannot reach it.
    if (!sub || !a->isVisible()) continue;
    bool any = false;
    // Separators do not count as entries. A sub-menu that is empty or holds only separators leaves
    // this false and has to be disabled as well.
    for (QAction* e : sub->actions()) any = any || (!e->isSeparator() && e->isVisible() && e->isEnabled());
    if (a->isEnabled() && !any) wrong.push_back(a->objectName().toStdString());
    if (!a->isEnabled()) ++disabled;
    // Goes down into disabled sub-menus too. Both results add up over the whole tree and over
    // several calls, so the caller sets them to empty and zero.
    CheckSubMenus(sub, wrong, disabled);
  }
}

}  // namespace

// A sub-menu whose entries are all disabled is disabled itself, in every menu,
// with and without an image; one disabled that way comes back when an entry
// can run again. Layer > "Dupliquer" needs an image.
TEST_F(MainServicesTest, ASubMenuOfDisabledEntriesIsDisabled) {
  TMainForm& f = Start();
  const auto openAll = [&] {
    std::vector<std::string> wrong;
    int disabled = 0;
    for (QMenu* m : f.menuBar()->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly)) {
      f.MenuOpening(m);
      CheckSubMenus(m, wrong, disabled);
    }
    // These menus are opened by name as well, in case they are not direct children of the menu
    // bar. One that is gets counted twice, which does not matter because the count is only
    // compared with zero.
    for (const char* name : {"MenuFichierMenu", "MenuImageMenu", "MenuOutilsMenu", "MenuCalqueMenu"})
      if (QMenu* m = f.findChild<QMenu*>(name)) {
        f.MenuOpening(m);
        CheckSubMenus(m, wrong, disabled);
      }
    // The streamed text is evaluated only when the check fails, so front is not called on an empty
    // list.
    EXPECT_TRUE(wrong.empty()) << wrong.front();
    return disabled;
  };
  // Layer > "Dupliquer" runs a command, yet not without an image.
  for (const char* name : {"MenuCalqueDupliquer", "MenuModeIndex", "MenuModeRGB", "MenuModeRGBA"})
    f.SetCommand(name, [] {});
  // The items have commands by now, so it is the missing image that keeps them disabled. At least
  // one sub-menu must be off, or the rule would not have been tested.
  EXPECT_GT(openAll(), 0);
  EXPECT_FALSE(f.MenuItem("MenuCalqueDupliquer")->isEnabled());
  EXPECT_FALSE(f.MenuItem("MenuImageMode")->isEnabled());
  Open(64, 48);
  openAll();
  EXPECT_TRUE(f.MenuItem("MenuCalqueDupliquer")->isEnabled());
  // "Mode" offers the modes the picture is not in, so it opens.
  EXPECT_TRUE(f.MenuItem("MenuImageMode")->isEnabled());
  // A sub-menu the rule disabled comes back once an entry of it can run.
  QAction* zoomMenu = nullptr;
  // The sub-menu is found by an entry it contains, not by a name of its own.
  for (QAction* a : f.findChild<QMenu*>("MenuAffichageMenu")->actions())
    if (a->menu() && a->menu()->actions().contains(f.MenuItem("MenuAffichageMiniature1"))) zoomMenu = a;
  ASSERT_NE(zoomMenu, nullptr);
  // All four entries are switched off by hand. Opening the parent menu must leave them so and
  // disable the sub-menu, and switching on just the second one is then enough to bring it back.
  for (int i = 1; i <= 4; ++i) f.MenuItem("MenuAffichageMiniature" + std::to_string(i))->setEnabled(false);
  f.MenuOpening(f.findChild<QMenu*>("MenuAffichageMenu"));
  EXPECT_FALSE(zoomMenu->isEnabled());
  f.MenuItem("MenuAffichageMiniature2")->setEnabled(true);
  f.MenuOpening(f.findChild<QMenu*>("MenuAffichageMenu"));
  EXPECT_TRUE(zoomMenu->isEnabled());
}
