// The vector path editor on real image windows of the main window: opened
// from Tools > "Tracé vectoriel" (hidden there, run through its rows),
// edited with the mouse, the keys and its pop-up, saved, read back, turned
// into a selection and closed; and its stroke and fill dialog drawing on the
// layer, cancelled, confirmed and undone.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QTest>

#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "../document/LayeredFixtures.h"
#include "DialogAnswers.h"
#include "ToolFixtures.h"
#include "../shell/MainFormFixture.h"
#include "QtTestSupport.h"
#include "document/Calque.h"
#include "document/InvalidData.h"
#include "document/Commands.h"
#include "document/EditContext.h"
#include "document/LastFilter.h"
#include "document/LayerList.h"
#include "document/MyImageLayered.h"
#include "document/NewImageWindow.h"
#include "document/PathControl.h"
#include "document/SelectionControl.h"
#include "document/UndoList.h"
#include "document/UndoRoad.h"
#include "document/ui/ImageViewWidget.h"
#include "document/ui/NewImgForm.h"
#include "formats/hub/FileWords.h"
#include "formats/hub/LoadSaveUi.h"
#include "platform/Streams.h"
#include "platform/qt/Controls.h"
#include "shell/MainForm.h"
#include "tools/EditMenu.h"
#include "tools/PathMenu.h"
#include "tools/SelectionMenu.h"
#include "tools/ToolPalette.h"
#include "tools/dialogs/CRPathForm.h"
#include "tools/dialogs/TransformDialogs.h"
#include "widgets/ColorEdit.h"
#include "widgets/DialogHost.h"
#include "widgets/MyMsgDlg.h"
#include "widgets/SpinEdits.h"

using layered_test::Gradient;
using layered_test::Solid;

namespace {

using tools_test::SameBytes;

// Message boxes answered from a queue (6 Yes, 7 No, 2 Cancel; empty: closed,
// which is Cancel); each text kept.
class TBoxAnswers : public TMessageBoxObserver {
 public:
  // Reads the text and takes one answer per box, then posts the click through the event queue
  // instead of calling it here, so it runs once the box's own event loop is turning. A box without
  // the wanted button, or with it hidden, is closed instead, so a wrong answer cannot leave a test
  // hanging.
  void BeforeMessageBox(QWidget* Box) override {
    if (auto* L = Box->findChild<TLabel*>("LblMsg")) Texts.push_back(L->Caption());
    int A = 2;
    if (!Answers.empty()) {
      A = Answers.front();
      Answers.pop_front();
    }
    // 1 stands for OK here; a number other than 6, 7 and 1 ends at Cancel, as does the default of
    // 2 for an empty queue.
    const char* Name = A == 6 ? "BtnYes" : A == 7 ? "BtnNo" : A == 1 ? "BtnOk" : "BtnCancel";
    // isHidden looks at the button's own flag, whereas isVisible would also need its box to be on
    // screen already.
    if (auto* B = Box->findChild<TButton*>(Name); B && !B->isHidden())
      QMetaObject::invokeMethod(B, "click", Qt::QueuedConnection);
    else
      QMetaObject::invokeMethod(Box, "close", Qt::QueuedConnection);
  }
  void AfterMessageBox(QWidget*) override {}
  std::deque<int> Answers;
  std::vector<std::string> Texts;
};

struct PathMenuTest : TMainFormFixture {
  std::unique_ptr<TMainForm> Main;
  // Boxes and Files are declared before the scopes that point to them, so that destruction in
  // reverse order ends the scopes first even when TearDown has not reset them.
  TBoxAnswers Boxes;
  tools_test::TDialogAnswers Files;
  std::unique_ptr<TScopedMessageBoxObserver> BoxScope;
  std::unique_ptr<TScopedLoadSaveUi> FileScope;

  void SetUp() override {
    TMainFormFixture::SetUp();
    // The remembered path outlives its editor, so it is dropped before and after each test; one
    // left behind could turn "Nouveau" into "Rétablir" for an image of the same size.
    FreeRememberedPath();
    Main = std::make_unique<TMainForm>(Env({"-noplugins"}));
    InstallSelectionCommands(*Main);
    InstallEditCommands();
    InstallPathCommands(*Main);
    Main->WireCommands();
    InstallToolPalette(*Main);
    Main->resize(900, 700);
    WaitFirstPaint(*Main);
    BoxScope = std::make_unique<TScopedMessageBoxObserver>(&Boxes);
    FileScope = std::make_unique<TScopedLoadSaveUi>(&Files);
  }
  void TearDown() override {
    // A failed assertion can leave the dialog or the editor open, so both are looked for. The
    // dialog goes first because it works on the editor's path, the editor next while its window
    // still exists, then the two answer scopes, and the main window after them.
    if (CRPathForm() && CRPathForm()->isVisible()) CRPathForm()->close();
    if (PathEditor()) ClosePathEditing();
    FileScope.reset();
    BoxScope.reset();
    Main.reset();
    FreeRememberedPath();
  }

  // These shortcuts dereference the active window, so they are valid only after OpenImage.
  TNewImgForm& Window() { return *Main->GetActiveImageWindow(); }
  TMyImageLayered& Doc() { return Window().Image(); }
  TUndoList& Undo() { return Window().UndoList(); }
  TSelectionControl& Sel() { return Window().Selection(); }
  // The live bitmap of layer 0, by reference: a test that wants to compare later must take a copy
  // first, as Before does.
  TBitmap& Picture() { return Doc().Layers.GetItem(0).Image; }
  // Valid only while an editor is open; after a step that may close it, the tests look at
  // PathEditor() itself.
  TPathControl& Path() { return *PathEditor(); }

  void OpenImage(const TBitmap& B) {
    CurrentNewImageWindowHost()->NewImageWindow(B, 1 << 24, 0, "");
    QApplication::processEvents();
  }
  // Tools > "Tracé vectoriel" opened (its states and caption), then the item.
  QAction* PathItem(const char* Name) {
    // Opening a menu is what refreshes its captions and enabled states, and these stay on the
    // actions after it is hidden again.
    QMenu* Tools = Main->findChild<QMenu*>("MenuOutilsMenu");
    if (Tools) {
      Tools->popup(Main->mapToGlobal(QPoint(20, 20)));
      QApplication::processEvents();
      Tools->hide();
    }
    // The submenu is popped up on its own, since its item in the Tools menu is hidden and cannot
    // be walked through.
    QMenu* Sub = Main->MenuItem("MenuOutilsPath")->menu();
    Sub->popup(Main->mapToGlobal(QPoint(40, 40)));
    QApplication::processEvents();
    Sub->hide();
    QApplication::processEvents();
    return Main->MenuItem(Name);
  }
  void RunPathItem(const char* Name) {
    QAction* A = PathItem(Name);
    // A failure here returns from this helper alone and the calling test goes on, which is why the
    // tests assert PathEditor() before they use the path.
    ASSERT_TRUE(A->isEnabled()) << Name;
    A->trigger();
    QApplication::processEvents();
  }
  // The pop-up opened as the right button does it, so that its states are set.
  QMenu* OpenPopup() {
    // Calls the context menu handler directly with the screen position of image point (5, 5). The
    // menu is returned still open, so the caller reads the states it wants and then has to hide
    // it.
    QMenu* Menu = Main->PopupMenu("PopPath");
    const TPoint P = Doc().ImageToScreenPoint(TPoint(5, 5));
    bool Handled = false;
    Doc().OnContextPopup(Doc(), P, Handled);
    QApplication::processEvents();
    EXPECT_TRUE(Handled);
    EXPECT_TRUE(Menu->isVisible());
    return Menu;
  }
  bool PopEnabled(const char* Name) {
    QMenu* Menu = OpenPopup();
    const bool On = Main->MenuItem(Name)->isEnabled();
    Menu->hide();
    QApplication::processEvents();
    return On;
  }
  void Pop(const char* Name) {
    QMenu* Menu = OpenPopup();
    QAction* A = Main->MenuItem(Name);
    // Hidden before the item is triggered, because the command may open a message box or a dialog
    // while a pop-up still holds the mouse. The enabled state set by the opening survives the
    // hiding, so the assertion below still tests it.
    Menu->hide();
    QApplication::processEvents();
    ASSERT_TRUE(A->isEnabled()) << Name;
    A->trigger();
    QApplication::processEvents();
  }
  // A left click of the editor at an image point.
  void ClickAt(TPoint ImageP) {
    TPathControl& O = Path();
    // The editor wants positions relative to itself: a point that lands at (130, 90) on screen,
    // with the editor at (80, 30), is sent as (50, 60).
    const TPoint S = Doc().ImageToScreenPoint(ImageP);
    TShiftState Down;
    Down.Include(ssLeft);
    O.MouseDown(mbLeft, Down, S.X - O.Left(), S.Y - O.Top());
    // The shift state is empty on release, as the left button is no longer down by then.
    O.MouseUp(mbLeft, {}, S.X - O.Left(), S.Y - O.Top());
    QApplication::processEvents();
  }
  // One click for each point, in order. Clicks add vertices in the adding mode, EditMode 1, where
  // an empty path starts; a recalled path opens in mode 3, so tests clear it or choose
  // "PopPathAjouter" before clicking.
  void AddVertices(std::initializer_list<TPoint> Points) {
    for (TPoint P : Points) ClickAt(P);
  }
  // Keeps the positions and drops the Bézier handles; tests that care about handles compare
  // Vertices directly.
  std::vector<TPoint> Points() {
    std::vector<TPoint> R;
    for (const TPathVertexData& V : Path().Vertices) R.push_back(V.Point);
    return R;
  }
  // Keys are sent to the image window's view widget, not to the editor, so this also covers the
  // way they reach the path.
  void Key(int K, Qt::KeyboardModifiers M = Qt::NoModifier) {
    QTest::keyClick(&Window().ViewWidget(), Qt::Key(K), M);
    QApplication::processEvents();
  }
  std::string TempFile(const char* Name) { return root.path().toStdString() + "/" + Name; }
};

}  // namespace

TEST_F(PathMenuTest, EveryItemRunsACommandAndTheToolsItemStaysHidden) {
  // Non-fatal checks with the name attached, so that one run reports each item that lacks a
  // command.
  for (const char* Name :
       {"MenuOutilsPathNew", "MenuOutilsPathConvertSel", "MenuOutilsPathOpen", "PopPathAjouter", "PopPathSupprimer",
        "PopPathModif", "PopPathReset", "PopPathDeplacer", "PopPathClosed", "PopPathBezier", "PopPathSymetric",
        "PopPathGrid", "PopPathGridMagnet", "PopPathResetAll", "PopPathAntialias", "PopPathFlipV", "PopPathFlipH",
        "PopPathRotate90", "PopPathRotate90a", "PopPathRotate180", "PopPathTransformFree", "PopPathContourRemplir",
        "PopPathToSel", "PopPathClear", "PopPathOpen", "PopPathSave", "PopPathFermer"})
    EXPECT_TRUE(TMainForm::HasCommand(Main->MenuItem(Name))) << Name;
  OpenImage(Gradient(300, 200, 1));
  // Called for the opening of the menus alone; the returned action is not triggered and no editor
  // starts.
  PathItem("MenuOutilsPathNew");
  EXPECT_FALSE(Main->MenuItem("MenuOutilsPath")->isVisible());
  // The animated GIF item and the separator after it are hidden with it.
  for (const char* Hidden : {"MenuGifAnim", "MenuOutilsSepGif"})
    EXPECT_FALSE(Main->MenuItem(Hidden)->isVisible()) << Hidden;
}

// One editor is followed from start to close, recalled on the same image, then looked for on an
// image of another size.
TEST_F(PathMenuTest, StartingHoldsTheImageAndClosingRemembersThePathForTheSameSizeOnly) {
  OpenImage(Gradient(400, 300, 1));
  EXPECT_EQ(PathItem("MenuOutilsPathNew")->text().toStdString(), "Nouveau");
  RunPathItem("MenuOutilsPathNew");
  ASSERT_NE(PathEditor(), nullptr);
  EXPECT_EQ(Main->GetOverlayEditMode(), 2);
  EXPECT_EQ(CurrentDialogHost()->ActiveToolDialog(), Main.get());
  EXPECT_EQ(Path().EditMode, 1);
  EXPECT_EQ(Path().CursorAdd, TCursor(23));
  // Bézier mode on an empty path keeps adding.
  Pop("PopPathBezier");
  EXPECT_TRUE(Path().BezierMode);
  EXPECT_EQ(Path().EditMode, 1);
  Pop("PopPathBezier");
  // A zoom puts the editor back over the picture.
  ASSERT_TRUE(Main->ZoomStep(1));
  EXPECT_EQ(Path().BoundsRect(), Doc().GetImageScreenRect());
  ASSERT_TRUE(Main->ZoomStep(3));
  EXPECT_EQ(Path().BoundsRect(), Doc().GetImageScreenRect());
  // The clicks come after the zoom steps, and the points must still come back exactly, so the
  // conversion between screen and image is checked away from the starting zoom as well.
  AddVertices({{50, 60}, {200, 60}, {120, 200}});
  EXPECT_EQ(Points(), (std::vector<TPoint>{{50, 60}, {200, 60}, {120, 200}}));
  Pop("PopPathClosed");
  EXPECT_TRUE(Path().LoopClosed);
  EXPECT_TRUE(Path().Modified);
  // While open: the guarded commands give the path warning, the window stays.
  Boxes.Answers = {1};
  ASSERT_TRUE(Main->MenuItem("MenuSelSelection")->isEnabled());
  Main->MenuItem("MenuSelSelection")->trigger();
  QApplication::processEvents();
  Boxes.Answers = {1};
  Window().close();
  QApplication::processEvents();
  ASSERT_EQ(Boxes.Texts.size(), 2u);
  EXPECT_EQ(Boxes.Texts[0], "Vous devez fermer l'outil Tracé vectoriel avant de continuer");
  EXPECT_EQ(Boxes.Texts[1], "Vous devez fermer l'outil Tracé vectoriel avant de continuer");
  EXPECT_FALSE(Sel().Visible());
  ASSERT_NE(Main->GetActiveImageWindow(), nullptr);

  // "No" writes no file, but the path is still remembered in memory: the item then reads
  // "Rétablir" and brings back the three vertices and the closed state.
  Boxes.Answers = {7};
  Pop("PopPathFermer");
  EXPECT_EQ(Boxes.Texts.back(), "Enregistrer le tracé avant de continuer ?");
  EXPECT_EQ(PathEditor(), nullptr);
  EXPECT_EQ(Main->GetOverlayEditMode(), 0);
  EXPECT_EQ(CurrentDialogHost()->ActiveToolDialog(), nullptr);

  EXPECT_EQ(PathItem("MenuOutilsPathNew")->text().toStdString(), "Rétablir");
  RunPathItem("MenuOutilsPathNew");
  ASSERT_NE(PathEditor(), nullptr);
  EXPECT_EQ(Points(), (std::vector<TPoint>{{50, 60}, {200, 60}, {120, 200}}));
  EXPECT_TRUE(Path().LoopClosed);
  // A recalled path opens for modification, mode 3, and counts as unmodified.
  EXPECT_EQ(Path().EditMode, 3);
  EXPECT_FALSE(Path().Modified);
  // The recalled path is unchanged, so closing it must add no text to the list.
  const size_t Asked = Boxes.Texts.size();
  Pop("PopPathFermer");
  EXPECT_EQ(Boxes.Texts.size(), Asked);

  // Another size: "Nouveau", and an empty editor.
  OpenImage(Gradient(320, 300, 2));
  EXPECT_EQ(PathItem("MenuOutilsPathNew")->text().toStdString(), "Nouveau");
  RunPathItem("MenuOutilsPathNew");
  ASSERT_NE(PathEditor(), nullptr);
  EXPECT_EQ(Path().GetVertexCount(), 0);
  EXPECT_EQ(Path().EditMode, 1);
}

// Both conditions are needed for the question: the path must be modified and must hold at least
// two vertices. Each half is tested with the other one fulfilled.
TEST_F(PathMenuTest, QuestionsAskedOnlyForAModifiedPathOfMoreThanOneVertex) {
  OpenImage(Gradient(400, 300, 1));
  RunPathItem("MenuOutilsPathNew");
  // Modified by the click, but a single vertex is not worth a question; it is remembered all the
  // same, as the recall below shows.
  AddVertices({{50, 60}});
  Pop("PopPathFermer");
  EXPECT_TRUE(Boxes.Texts.empty());
  EXPECT_EQ(PathEditor(), nullptr);

  // Recalled in modification mode: one more vertex added, then closed with a question.
  RunPathItem("MenuOutilsPathNew");
  ASSERT_EQ(Path().GetVertexCount(), 1);
  Pop("PopPathAjouter");
  AddVertices({{200, 80}});
  // With the second vertex the path is both modified and long enough, so this closing asks. "No"
  // still leaves both vertices for the next recall.
  Boxes.Answers = {7};
  Pop("PopPathFermer");
  ASSERT_EQ(Boxes.Texts.size(), 1u);
  // "Nouveau" on the path just recalled, unchanged: cleared without a question.
  RunPathItem("MenuOutilsPathNew");
  ASSERT_EQ(Path().GetVertexCount(), 2);
  Pop("PopPathClear");
  EXPECT_EQ(Boxes.Texts.size(), 1u);
  EXPECT_EQ(Path().GetVertexCount(), 0);
}

TEST_F(PathMenuTest, TheSaveQuestionsThreeAnswers) {
  OpenImage(Gradient(400, 300, 1));
  const std::string File = TempFile("answer.qdv");
  // One row per command and answer. GoesOn tells whether the command is carried out after the
  // question: "Yes" followed by a cancelled save dialog stops it just as "Cancel" does, while "No"
  // lets it run without saving.
  struct TCase {
    const char* Item;
    std::deque<int> Answers;
    std::string SaveAs;  // the save dialog's answer; empty: cancelled
    bool GoesOn;
  } Cases[] = {
      {"PopPathFermer", {2}, "", false},
      {"PopPathFermer", {6}, "", false},
      {"PopPathFermer", {7}, "", true},
      {"PopPathClear", {2}, "", false},
      {"PopPathClear", {6}, File, true},
      {"PopPathToSel", {6}, "", false},
      {"PopPathToSel", {7}, "", true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Item) + " " + std::to_string(C.Answers.front()));
    // Removed before each row, so that the file found afterwards can only come from that row.
    QFile::remove(QString::fromStdString(File));
    // Rows that went on with closing or selecting have ended the editor; rows that were stopped
    // left it open for the next one.
    if (!PathEditor()) RunPathItem("MenuOutilsPathNew");
    // Clearing through the control itself asks nothing. The three new clicks then give each row
    // the same modified path, whatever was recalled or left over.
    Path().ClearPath();
    AddVertices({{50, 60}, {200, 60}, {120, 200}});
    // A copy goes to the boxes, which empty their queue, so that the row's own answer can be read
    // again below.
    Boxes.Answers = C.Answers;
    Files.Answer = C.SaveAs;
    const size_t Dialogs = Files.Saved.size();
    Pop(C.Item);
    // The save dialog appears for "Yes" alone, and it counts even when it is then cancelled.
    EXPECT_EQ(Files.Saved.size(), Dialogs + (C.Answers.front() == 6 ? 1 : 0));
    EXPECT_EQ(QFile::exists(QString::fromStdString(File)), !C.SaveAs.empty());
    // Success looks different for each command: clearing keeps the editor open with no vertices,
    // while closing and turning into a selection end it.
    const bool WentOn = std::string(C.Item) == "PopPathClear" ? PathEditor() && Path().GetVertexCount() == 0
                                                               : PathEditor() == nullptr;
    EXPECT_EQ(WentOn, C.GoesOn);
  }
}

TEST_F(PathMenuTest, GridAndMagnetSwitchedInThePopupComeBackWhenTheEditorCloses) {
  OpenImage(Gradient(400, 300, 1));
  // Set before the editor starts, so the value to be restored differs from the default the grid
  // display keeps; a plain reset to false at closing would fail the last check.
  Doc().GridAlign = true;
  RunPathItem("MenuOutilsPathNew");
  QMenu* Menu = OpenPopup();
  EXPECT_FALSE(Main->MenuItem("PopPathGrid")->isChecked());
  EXPECT_TRUE(Main->MenuItem("PopPathGridMagnet")->isChecked());
  Menu->hide();
  Pop("PopPathGrid");
  Pop("PopPathGridMagnet");
  EXPECT_TRUE(Doc().ShowGrid);
  EXPECT_FALSE(Doc().GridAlign);
  // The path is empty, so the editor closes without a question and no answer is queued.
  Pop("PopPathFermer");
  EXPECT_FALSE(Doc().ShowGrid);
  EXPECT_TRUE(Doc().GridAlign);
}

TEST_F(PathMenuTest, PopupAvailabilityFollowsTheVertexCountAndTheBezierMode) {
  OpenImage(Gradient(400, 300, 1));
  RunPathItem("MenuOutilsPathNew");
  // An item is enabled when the vertex count is above Need: "PopPathClosed" with 2 stays grey at
  // two vertices and opens at three, and -1 means available even on an empty path.
  struct TItem {
    const char* Name;
    int Need;          // vertices needed: more than this
    bool BezierOnly;   // needs the Bézier mode too
  } Items[] = {
      {"PopPathAjouter", -1, false},     {"PopPathSupprimer", 0, false},    {"PopPathModif", 0, false},
      {"PopPathReset", 1, true},         {"PopPathDeplacer", 0, false},     {"PopPathClosed", 2, false},
      {"PopPathBezier", -1, false},      {"PopPathSymetric", -1, true},     {"PopPathResetAll", 1, true},
      {"PopPathAntialias", 2, true},     {"PopPathContourRemplir", 1, false}, {"PopPathClear", 1, false},
      {"PopPathSave", 1, false},         {"PopPathFlipV", 1, false},        {"PopPathToSel", 2, false},
      {"PopPathFermer", -1, false},      {"PopPathOpen", -1, false},        {"PopPathGrid", -1, false},
  };
  const TPoint Corners[] = {{50, 60}, {200, 60}, {120, 200}};
  for (bool Bezier : {false, true}) {
    // Both are set on the control directly, so that the pop-up commands under test play no part in
    // the preparation.
    Path().ClearPath();
    Path().BezierMode = Bezier;
    for (int V = 0; V <= 3; ++V) {
      // Each round adds one vertex to those already there, so the path goes through 0, 1, 2 and 3
      // vertices; round 0 clicks nothing.
      if (V > 0) ClickAt(Corners[V - 1]);
      ASSERT_EQ(Path().GetVertexCount(), V);
      QMenu* Menu = OpenPopup();
      for (const TItem& I : Items)
        EXPECT_EQ(Main->MenuItem(I.Name)->isEnabled(), V > I.Need && (Bezier || !I.BezierOnly))
            << I.Name << " with " << V << (Bezier ? " in Bézier mode" : "");
      EXPECT_EQ(Main->MenuItem("PopPathBezier")->isChecked(), Bezier);
      EXPECT_TRUE(Main->MenuItem("PopPathAjouter")->isChecked());
      Menu->hide();
      QApplication::processEvents();
    }
  }
  // The loop leaves three vertices, which makes the move mode available. The mode items are
  // exclusive: ticking this one must untick the adding mode.
  Pop("PopPathDeplacer");
  QMenu* Menu = OpenPopup();
  EXPECT_TRUE(Main->MenuItem("PopPathDeplacer")->isChecked());
  EXPECT_FALSE(Main->MenuItem("PopPathAjouter")->isChecked());
  Menu->hide();
}

// The steps build on each other: each expected list starts from the points the step before has
// left.
TEST_F(PathMenuTest, ModesFlipsAndKeysChangeThePathAsTagged) {
  OpenImage(Gradient(400, 300, 1));
  RunPathItem("MenuOutilsPathNew");
  AddVertices({{50, 60}, {200, 60}, {120, 200}});
  // Top to bottom within the bounds 50..200 x 60..200.
  Pop("PopPathFlipV");
  EXPECT_EQ(Points(), (std::vector<TPoint>{{50, 200}, {200, 200}, {120, 60}}));
  // Likewise each X becomes 50 + 200 - X: 50 and 200 change places and 120 becomes 130.
  Pop("PopPathFlipH");
  EXPECT_EQ(Points(), (std::vector<TPoint>{{200, 200}, {50, 200}, {130, 60}}));
  Pop("PopPathBezier");
  EXPECT_TRUE(Path().BezierMode);
  EXPECT_EQ(Path().EditMode, 3);
  // Mode 5 moves the whole path, and the arrow keys act on it there.
  Pop("PopPathDeplacer");
  EXPECT_EQ(Path().EditMode, 5);
  // A plain arrow moves by 1 and one with Shift by 8, so (200, 200) goes to (201, 200) and then to
  // (201, 208).
  Key(Qt::Key_Right);
  Key(Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(Points(), (std::vector<TPoint>{{201, 208}, {51, 208}, {131, 68}}));
  // A key in another mode moves nothing.
  Pop("PopPathModif");
  Key(Qt::Key_Left);
  EXPECT_EQ(Points()[0], TPoint(201, 208));
  // The parametric transform: a quarter turn kept by OK.
  const std::vector<TPoint> Unturned = Points();
  Pop("PopPathTransformFree");
  TRotPathForm* R = RotPathForm();
  ASSERT_NE(R, nullptr);
  ASSERT_TRUE(R->isVisible());
  // The slider counts tenths of a degree, so 900 is the quarter turn.
  R->TBAngle->setValue(900);
  // setValue changes the slider without any mouse event, so the release that ends a drag is sent
  // separately.
  QTest::mouseRelease(R->TBAngle, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
  QApplication::processEvents();
  QTest::mouseClick(R->BOk, Qt::LeftButton);
  QApplication::processEvents();
  // After OK nothing is left pending: the turn has been written into the vertices. The bounds, 150
  // wide and 140 high before, have changed places, with 2 pixels allowed for rounding.
  EXPECT_EQ(Path().PendingTransform(), nullptr);
  EXPECT_NE(Points(), Unturned);
  TRect B;
  Path().GetPathBounds(0, B);
  EXPECT_NEAR(B.Width(), 141, 2);
  EXPECT_NEAR(B.Height(), 151, 2);
}

TEST_F(PathMenuTest, TransformerEnSelectionMakesABitmapOfABezierPathAndAPolygonOfAStraightOne) {
  OpenImage(Gradient(400, 300, 1));
  // The straight path comes first; the Bézier round then recalls it and clears it before drawing
  // its own.
  for (bool Bezier : {false, true}) {
    SCOPED_TRACE(Bezier);
    RunPathItem("MenuOutilsPathNew");
    Path().ClearPath();
    AddVertices({{50, 60}, {200, 60}, {120, 200}});
    Pop("PopPathClosed");
    if (Bezier) {
      Pop("PopPathBezier");
      Pop("PopPathAntialias");
    }
    Boxes.Answers = {7};
    Pop("PopPathToSel");
    EXPECT_EQ(PathEditor(), nullptr);
    EXPECT_TRUE(Sel().Visible());
    EXPECT_EQ(Sel().Shape(), Bezier ? ssBitmap : ssPolygon);
    const TRect R = Sel().SelectionRect();
    // Straight edges meet the corner (50, 60) exactly. A Bézier curve can swing out past its
    // vertices, so up to 40 pixels are allowed there.
    EXPECT_NEAR(R.Left, 50, Bezier ? 40 : 0);
    EXPECT_NEAR(R.Top, 60, Bezier ? 40 : 0);
    EXPECT_GT(R.Width(), 100);
    // The straight selection can come back as a path; a bitmap one cannot.
    EXPECT_EQ(PathItem("MenuOutilsPathConvertSel")->isEnabled(), !Bezier);
  }
  // The Bézier path recalled goes back to straight lines.
  RunPathItem("MenuOutilsPathNew");
  // Clearing removes the vertices but leaves the Bézier mode of the recalled path on, so the
  // command below switches it off.
  Path().ClearPath();
  Pop("PopPathBezier");
  ASSERT_FALSE(Path().BezierMode);
  // Chosen explicitly, because the clicks that follow need the adding mode.
  Pop("PopPathAjouter");
  AddVertices({{50, 60}, {200, 60}, {120, 200}});
  Boxes.Answers = {7};
  Pop("PopPathToSel");
  // The path is now built from the polygon of the selection: the selection disappears, and its
  // three corners come back as a closed path, open for modification.
  RunPathItem("MenuOutilsPathConvertSel");
  ASSERT_NE(PathEditor(), nullptr);
  EXPECT_FALSE(Sel().Visible());
  EXPECT_TRUE(Path().LoopClosed);
  EXPECT_EQ(Path().EditMode, 3);
  EXPECT_EQ(Points(), (std::vector<TPoint>{{50, 60}, {200, 60}, {120, 200}}));
}

TEST_F(PathMenuTest, ASavedPathReadsBackEqualAndADamagedFileKeepsThePath) {
  OpenImage(Gradient(400, 300, 1));
  RunPathItem("MenuOutilsPathNew");
  AddVertices({{50, 60}, {200, 60}, {120, 200}, {60, 150}});
  Pop("PopPathBezier");
  Pop("PopPathAntialias");
  Pop("PopPathClosed");
  // A full copy with handles and flags, the reference for the file and for the failed opening
  // further down.
  const std::vector<TPathVertexData> Drawn = Path().Vertices;
  const std::string File = TempFile("saved.qdv");
  Files.Answer = File;
  Pop("PopPathSave");
  ASSERT_EQ(Files.Saved.size(), 1u);
  EXPECT_EQ(Files.Saved[0].Title, "Enregistrer sous");
  // The description as the loaded language words it ("Quadrivelle Tracé vectoriel" without one).
  EXPECT_EQ(Files.Saved[0].Filter, FileKindPath + "|*.qdv");
  EXPECT_FALSE(Path().Modified);

  // The file is read with the static reader into local variables, so the check does not pass
  // through the open editor.
  TMemoryStream Stream;
  Stream.LoadFromFile(File);
  std::vector<TPathVertexData> Read;
  bool Bezier = false, Closed = false;
  TPathControl::ReadFile(Stream, Read, Bezier, Closed);
  EXPECT_TRUE(Bezier);
  EXPECT_TRUE(Closed);
  ASSERT_EQ(Read.size(), Drawn.size());
  // Stored from the bounds' top-left with the handles.
  TRect B;
  Path().GetPathBounds(1, B);
  for (size_t I = 0; I < Read.size(); ++I) {
    // Each stored point is the drawn one less the top-left of the bounds: with bounds starting at
    // (40, 50), the vertex (50, 60) would be stored as (10, 10).
    EXPECT_EQ(Read[I].Point, TPoint(Drawn[I].Point.X - B.Left, Drawn[I].Point.Y - B.Top)) << I;
    EXPECT_EQ(Read[I].HandleInActive, Drawn[I].HandleInActive) << I;
  }

  // A damaged copy: the path stays, the reader's message is shown.
  QFile::copy(QString::fromStdString(File), QString::fromStdString(TempFile("bad.qdv")));
  QFile Bad(QString::fromStdString(TempFile("bad.qdv")));
  // Cutting the last 20 bytes leaves a file that starts correctly and ends too soon, so the error
  // comes in the middle of reading.
  ASSERT_TRUE(Bad.resize(Bad.size() - 20));
  Files.Answer = TempFile("bad.qdv");
  Boxes.Texts.clear();
  Boxes.Answers = {1};
  Pop("PopPathOpen");
  // All vertices are compared, handles included: a failed reading must not leave half of the new
  // path in the editor.
  EXPECT_EQ(Path().Vertices, Drawn);
  ASSERT_EQ(Boxes.Texts.size(), 1u);
  EXPECT_EQ(Boxes.Texts[0], InvalidDataMessage);

  // The good file through the Tools menu: fitted into the canvas, edit mode 5.
  Pop("PopPathFermer");
  Files.Answer = File;
  RunPathItem("MenuOutilsPathOpen");
  ASSERT_NE(PathEditor(), nullptr);
  EXPECT_EQ(Files.Opened.back().Filter, FileKindPath + "|*.qdv");
  EXPECT_EQ(Path().EditMode, 5);
  ASSERT_EQ(Path().GetVertexCount(), int(Drawn.size()));
  EXPECT_TRUE(Path().BezierMode);
  // Closing had remembered the earlier path; opening a file from the menu discards it.
  EXPECT_FALSE(HasRememberedPath(Doc()));

  // A file that cannot be opened: its error, and the editor ends.
  Pop("PopPathFermer");
  Files.Answer = TempFile("missing.qdv");
  Boxes.Texts.clear();
  // The editor, the overlay mode and the active tool must all be back to rest, or the main window
  // would stay blocked by an editor that never opened.
  RunPathItem("MenuOutilsPathOpen");
  EXPECT_EQ(PathEditor(), nullptr);
  EXPECT_EQ(Main->GetOverlayEditMode(), 0);
  EXPECT_EQ(CurrentDialogHost()->ActiveToolDialog(), nullptr);
  EXPECT_EQ(Boxes.Texts.size(), 1u);
}

// --- the stroke and fill dialog ---

namespace {

// Adds the stroke and fill dialog to the path tests, with a copy of the picture to compare
// against.
struct PathStrokeFillTest : PathMenuTest {
  // Copied from layer 0 before the editor opens, so it holds the picture without any preview.
  TBitmap Before;
  // A path of the points on an image of that picture, the editor open.
  void Start(const TBitmap& Image, std::initializer_list<TPoint> Points, bool Closed) {
    OpenImage(Image);
    Before = Picture();
    RunPathItem("MenuOutilsPathNew");
    AddVertices(Points);
    if (Closed) Pop("PopPathClosed");
  }
  // Opens the dialog through the pop-up and returns the form behind CRPathForm(). OK and cancel
  // hide it without destroying it, so tests may go on reading the reference afterwards.
  TCRPathForm& Dialog() {
    Pop("PopPathContourRemplir");
    TCRPathForm* F = CRPathForm();
    EXPECT_NE(F, nullptr);
    EXPECT_TRUE(F->isVisible());
    return *F;
  }
  void Ok(TCRPathForm& F) {
    QTest::mouseClick(F.BOk, Qt::LeftButton);
    QApplication::processEvents();
  }
  const TUndoBmpItem* Item() { return Undo().GetCurrentItem(); }
  // Every pixel that differs from Before lies inside R.
  void ExpectChangesInside(const TRect& R) {
    // Pixels are counted, so a failure gives one message, not thousands. The check on Changed
    // keeps an untouched picture from passing.
    int Outside = 0, Changed = 0;
    for (int Y = 0; Y < Before.Height(); ++Y)
      for (int X = 0; X < Before.Width(); ++X)
        if (Picture().GetPixel(X, Y) != Before.GetPixel(X, Y)) {
          ++Changed;
          if (!PtInRect(R, TPoint(X, Y))) ++Outside;
        }
    EXPECT_GT(Changed, 0);
    EXPECT_EQ(Outside, 0);
  }
};

}  // namespace

TEST_F(PathStrokeFillTest, TwoVerticesLeaveOnlyTheStroke) {
  Start(Gradient(300, 200, 1), {{40, 50}, {220, 150}}, false);
  TCRPathForm& F = Dialog();
  // A fill needs an area, hence at least three vertices; with two, its box and its colour are
  // disabled.
  EXPECT_FALSE(F.CBRempl->isEnabled());
  EXPECT_FALSE(F.ColorEdit2->isEnabled());
  EXPECT_FALSE(F.CBLisser->isVisible());
  EXPECT_FALSE(F.CBMotif2->isVisible());
  EXPECT_TRUE(F.SB1->Down());
  EXPECT_EQ(F.windowTitle().toStdString(), "Contour et remplissage");
  // The dialog holds the image: a click picks the stroke colour and edits
  // nothing, and the pop-up stays shut.
  EXPECT_EQ(Path().EditMode, 0);
  ClickAt(TPoint(130, 30));
  EXPECT_EQ(Path().GetVertexCount(), 2);
  EXPECT_EQ(F.ColorEdit1->Color(), Before.GetPixel(130, 30));
  // The click above has changed the stroke colour, so it is set back to a known one for the pixel
  // checks.
  F.ColorEdit1->SetColor(clBlack);
  bool Handled = false;
  Doc().OnContextPopup(Doc(), TPoint(5, 5), Handled);
  QApplication::processEvents();
  EXPECT_FALSE(Main->PopupMenu("PopPath")->isVisible());
  F.SELargeur->SetValue(5);
  Ok(F);
  EXPECT_EQ(Path().EditMode, 3);
  EXPECT_FALSE(F.isVisible());
  EXPECT_EQ(Item()->Name, "Contour et remplissage");
  // Kind 6 without AlphaDraw is the image alone.
  EXPECT_EQ(Item()->GetParam(uvKind), int(ukImageGrown));
  // (130, 100) is the middle of the segment from (40, 50) to (220, 150), so it is covered. (130,
  // 60) lies 40 pixels above the line, far outside a stroke of width 5.
  EXPECT_EQ(Picture().GetPixel(130, 100), clBlack);
  EXPECT_EQ(Picture().GetPixel(130, 60), Before.GetPixel(130, 60));
  // Repeat is not offered the dialog.
  EXPECT_FALSE(bool(LastFilter().Handler));
  EXPECT_NE(LastFilter().Sender, &F);
}

TEST_F(PathStrokeFillTest, AStrokeOfWidthNineOnASmoothPathTakesTheBoundsPlusSix) {
  OpenImage(Gradient(300, 240, 1));
  Before = Picture();
  RunPathItem("MenuOutilsPathNew");
  // An ellipse has no sharp corners, so no mitre reaches past the margin: half the width plus 1 is
  // 5.5, taken up to 6.
  Path().LoadShape(ssEllipse, TRect(60, 50, 220, 170));
  TCRPathForm& F = Dialog();
  F.SELargeur->SetValue(9);
  F.BApercu->click();
  QApplication::processEvents();
  TRect B;
  Path().GetPathBounds(2, B);
  EXPECT_EQ(Item()->Rect, TRect(B.Left - 6, B.Top - 6, B.Right + 6, B.Bottom + 6));
  ExpectChangesInside(Item()->Rect);
  // "Annuler": the snapshot comes back and the item goes.
  const int Items = Undo().GetCount();
  QTest::mouseClick(F.BAnnuler, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_TRUE(SameBytes(Picture(), Before));
  EXPECT_EQ(Undo().GetCount(), Items - 1);
}

TEST_F(PathStrokeFillTest, ACrossHatchedFillChangesOnlyHatchLinesInsideThePath) {
  // A right triangle: inside when X - 40 + (Y - 40) * 200 / 160 < 200.
  Start(Gradient(300, 240, 2), {{40, 40}, {240, 40}, {40, 200}}, true);
  TCRPathForm& F = Dialog();
  // The stroke is on when the dialog opens. It is switched off here and the fill on, so that the
  // changed pixels come from the hatching alone.
  F.CBContour->click();
  F.CBRempl->click();
  ASSERT_TRUE(F.CmbStyle->isEnabled());
  F.CmbStyle->setCurrentIndex(5);
  F.ColorEdit2->SetColor(0x0000FF);
  Ok(F);
  int Lines = 0;
  for (int Y = 0; Y < 240; ++Y)
    for (int X = 0; X < 300; ++X) {
      // Distance to the hypotenuse, in pixels; positive outside.
      const double D = ((X - 40) * 160.0 + (Y - 40) * 200.0 - 200.0 * 160.0) / std::hypot(160.0, 200.0);
      // Pixels within about 1.5 of an edge belong to neither group, since their colour depends on
      // how the edge is rasterized.
      const bool Outside = X < 39 || Y < 39 || D > 1.5;
      const bool Inside = X > 41 && Y > 41 && D < -1.5;
      const TColor Was = Before.GetPixel(X, Y), Now = Picture().GetPixel(X, Y);
      if (Outside) ASSERT_EQ(Now, Was) << X << "," << Y;
      if (!Inside) continue;
      // The hatch lines fall on multiples of 8 counted from the image's origin, not from the
      // triangle's corner, and the pixels between them keep the picture.
      const bool Line = X % 8 == 0 || Y % 8 == 0;
      ASSERT_EQ(Now, Line ? TColor(0x0000FF) : Was) << X << "," << Y;
      Lines += Line;
    }
  // Guards against a loop that judged hardly any pixel: 15 of every 64 pixels lie on a line, which
  // gives well over 3000 in this triangle.
  EXPECT_GT(Lines, 1000);
}

TEST_F(PathStrokeFillTest, OpacityFiftyGivesAHalfBlend) {
  Start(Solid(300, 200, clBlack), {{40, 40}, {240, 40}, {240, 160}, {40, 160}}, true);
  TCRPathForm& F = Dialog();
  F.CBRempl->click();
  F.ColorEdit1->SetColor(0x00FF00);
  F.SELargeur->SetValue(6);
  F.TBOpacite->setValue(50);
  EXPECT_NE(F.LblOpacite->Caption().find("50"), std::string::npos);
  Ok(F);
  // Compares one channel at a time, red being the low byte of a TColor, and allows a difference of
  // 1 for rounding: half of 255 may end as 127 or 128.
  auto Near = [](TColor C, int R, int G, int B) {
    return std::abs(int(C & 0xFF) - R) <= 1 && std::abs(int((C >> 8) & 0xFF) - G) <= 1 &&
           std::abs(int((C >> 16) & 0xFF) - B) <= 1;
  };
  // The fill (white) inside, the stroke (green) on the edge, half each.
  EXPECT_TRUE(Near(Picture().GetPixel(140, 100), 128, 128, 128)) << std::hex << Picture().GetPixel(140, 100);
  // (140, 40) is on the top edge, under the stroke. Its red and blue must stay 0, so fill and
  // stroke are blended onto the picture together; two half blends in turn would leave a red of
  // about 64 there.
  EXPECT_TRUE(Near(Picture().GetPixel(140, 40), 0, 128, 0)) << std::hex << Picture().GetPixel(140, 40);
  EXPECT_EQ(Picture().GetPixel(140, 10), clBlack);
}

TEST_F(PathStrokeFillTest, BothBoxesUncheckedAndOkLeaveNoChangeAndNoItem) {
  Start(Gradient(300, 200, 3), {{40, 40}, {240, 40}, {140, 160}}, true);
  // Counted before the dialog opens, so that an item added by the live preview and left behind
  // would show.
  const int Items = Undo().GetCount();
  TCRPathForm& F = Dialog();
  F.CBPreview->click();  // live: the stroke is on the image at once
  EXPECT_FALSE(SameBytes(Picture(), Before));
  // With the stroke off too there is nothing to draw, so OK has to take the preview away and not
  // confirm it.
  F.CBContour->click();
  Ok(F);
  EXPECT_FALSE(F.isVisible());
  EXPECT_TRUE(SameBytes(Picture(), Before));
  EXPECT_EQ(Undo().GetCount(), Items);
}

// The preview is on the image and its undo item in the list when the editor goes, so both have to
// be taken back as a cancel would do it.
TEST_F(PathStrokeFillTest, ClosingTheEditorCancelsItsOpenDialogFirst) {
  Start(Gradient(300, 200, 3), {{40, 40}, {240, 40}, {140, 160}}, true);
  const int Items = Undo().GetCount();
  TCRPathForm& F = Dialog();
  F.BApercu->click();
  QApplication::processEvents();
  ASSERT_FALSE(SameBytes(Picture(), Before));
  // Its pop-up is shut meanwhile; closed all the same (the program ending).
  ClosePathEditing();
  EXPECT_EQ(PathEditor(), nullptr);
  EXPECT_FALSE(F.isVisible());
  // The form outlives the editor, so its pointer to the path has to be cleared, or it would refer
  // to an editor that is gone.
  EXPECT_EQ(F.Path, nullptr);
  EXPECT_TRUE(SameBytes(Picture(), Before));
  EXPECT_EQ(Undo().GetCount(), Items);
  EXPECT_EQ(CurrentDialogHost()->ActiveToolDialog(), nullptr);
  EXPECT_EQ(Main->GetOverlayEditMode(), 0);
}

TEST_F(PathStrokeFillTest, AWideStrokeOnSharpCornersComesBackWholeOnCancelAndUndo) {
  // A zigzag whose segments rise and fall at 30 degrees: its 120-degree
  // corners are mitred about 0.58 of the width beyond each vertex.
  const int Dx = int(std::lround(100 / std::tan(30 * 3.14159265358979 / 180)));
  Start(Gradient(700, 450, 4), {{40, 300}, {40 + Dx, 200}, {40 + 2 * Dx, 300}, {40 + 3 * Dx, 200}}, false);
  // The first round cancels and leaves the same path in the editor for the second, which confirms
  // and then undoes. Both must give back the picture byte for byte.
  for (bool Confirm : {false, true}) {
    SCOPED_TRACE(Confirm);
    TCRPathForm& F = Dialog();
    // At a 120-degree corner the tip of the mitre lies 25 / sin(60°), about 28.9 pixels, from the
    // vertex. That is beyond the plain margin of 25 + 1, so a snapshot taken with that margin
    // would leave the tips behind on cancel.
    F.SELargeur->SetValue(50);
    F.BApercu->click();
    QApplication::processEvents();
    ExpectChangesInside(Item()->Rect);
    TRect B;
    Path().GetPathBounds(2, B);
    // The mitres reach past the path's bounds grown by half the width and 1.
    EXPECT_LT(Item()->Rect.Top, B.Top - 26);
    EXPECT_GT(Item()->Rect.Bottom, B.Bottom + 26);
    if (!Confirm) {
      QTest::mouseClick(F.BAnnuler, Qt::LeftButton);
    } else {
      Ok(F);
      // Checked again because OK leaves its own current item, whose rectangle must cover the
      // mitres as well for the undo to be complete.
      ExpectChangesInside(Item()->Rect);
      // Undo waits for the editor to close.
      Boxes.Answers = {7};
      Pop("PopPathFermer");
      ASSERT_EQ(PathEditor(), nullptr);
      ASSERT_TRUE(Main->MenuItem("MenuEditionUndo")->isEnabled());
      Main->MenuItem("MenuEditionUndo")->trigger();
    }
    QApplication::processEvents();
    EXPECT_TRUE(SameBytes(Picture(), Before));
  }
}

// As a new user would: a closed Bézier path drawn over a photograph, stroked
// and filled, saved, and brought back with "Rétablir".
TEST_F(PathStrokeFillTest, ANewUserDrawsStrokesSavesAndRestoresAPathOnAPhotograph) {
  const std::string Photo = std::string(QD_SHARED_DIR) + "/corpora/exif/jpg/Canon_PowerShot_S40.jpg";
  ASSERT_TRUE(Main->OpenImage(Photo, true, false));
  QApplication::processEvents();
  // Start takes a bitmap, so for a photograph loaded from disk the copy is taken here.
  Before = Picture();
  RunPathItem("MenuOutilsPathNew");
  AddVertices({{60, 60}, {260, 50}, {300, 200}, {150, 260}, {50, 180}});
  Pop("PopPathClosed");
  Pop("PopPathBezier");
  Pop("PopPathAntialias");
  ASSERT_TRUE(Path().BezierMode);
  const std::vector<TPathVertexData> Drawn = Path().Vertices;

  // The editor with its pop-up open, in one picture.
  QMenu* Menu = OpenPopup();
  QApplication::processEvents();
  // A pop-up is a window of its own and is missing from the main window's grab, so it is painted
  // on top at its position converted to the main window's coordinates.
  QPixmap Shot = Main->grab();
  {
    QPainter P(&Shot);
    P.drawPixmap(Main->mapFromGlobal(Menu->pos()), Menu->grab());
  }
  QDir().mkpath(QStringLiteral(QD_SCREENS_DIR));
  ASSERT_TRUE(Shot.save(QStringLiteral(QD_SCREENS_DIR) + "/PathEditorPopup.png"));
  Menu->hide();
  QApplication::processEvents();

  TCRPathForm& F = Dialog();
  F.SELargeur->SetValue(8);
  F.ColorEdit1->SetColor(0x2040C0);
  F.CBRempl->click();
  F.ColorEdit2->SetColor(0xF0E0A0);
  F.TBOpacite->setValue(70);
  // The preview puts the stroke and fill on the photograph, so that the second of the two
  // screenshots below shows them.
  F.BApercu->click();
  QApplication::processEvents();
  SaveScreen(&F, "CRPathForm");
  SaveScreen(Main.get(), "CRPathFormPreview");
  Ok(F);
  EXPECT_FALSE(SameBytes(Picture(), Before));
  EXPECT_EQ(Item()->Name, "Contour et remplissage");

  Files.Answer = TempFile("photo.qdv");
  // "Yes" leads to the save dialog, which gets the name set above; with the file written, the
  // closing goes on.
  Boxes.Answers = {6};
  Pop("PopPathFermer");
  EXPECT_EQ(PathEditor(), nullptr);
  EXPECT_TRUE(QFile::exists(QString::fromStdString(Files.Answer)));

  EXPECT_EQ(PathItem("MenuOutilsPathNew")->text().toStdString(), "Rétablir");
  RunPathItem("MenuOutilsPathNew");
  ASSERT_NE(PathEditor(), nullptr);
  // Compares complete vertices with those drawn before the dialog was opened, so neither the
  // stroking nor the saving may have altered a point or a handle.
  EXPECT_EQ(Path().Vertices, Drawn);
  EXPECT_TRUE(Path().LoopClosed);
  EXPECT_TRUE(Path().BezierMode);
}
