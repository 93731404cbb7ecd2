// The free transformation of a layer and the transform dialogs on real image
// windows of the main window: entered from the Layer menu and the selection
// pop-up, driven by keys, the mouse and the track bars, committed, refused,
// cancelled and undone.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QWheelEvent>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../document/LayeredFixtures.h"
#include "../shell/MainFormFixture.h"
#include "QtTestSupport.h"
#include "document/Calque.h"
#include "document/Commands.h"
#include "document/DeformControl.h"
#include "document/EditContext.h"
#include "document/LayerList.h"
#include "document/MyImageLayered.h"
#include "document/NewImageWindow.h"
#include "document/PathControl.h"
#include "document/SelectionControl.h"
#include "document/UndoItems.h"
#include "document/UndoList.h"
#include "document/UndoRoad.h"
#include "document/ui/ImageViewWidget.h"
#include "document/ui/NewImgForm.h"
#include "platform/qt/Controls.h"
#include "shell/MainForm.h"
#include "tools/SelectionMenu.h"
#include "tools/ToolPalette.h"
#include "tools/TransformMenu.h"
#include "tools/dialogs/TransformDialogs.h"
#include "widgets/DialogHost.h"
#include "widgets/LangEntries.h"
#include "widgets/MyMsgDlg.h"

using layered_test::Gradient;
using layered_test::Solid;

namespace {

// Rows are compared one ScanLine at a time over the full RowBytes. Sizes and row lengths are
// checked first, so memcmp reads no further than either bitmap's row; bitmaps of equal pixels but
// different row lengths count as different.
bool Same(const TBitmap& A, const TBitmap& B) {
  if (A.Width() != B.Width() || A.Height() != B.Height() || A.RowBytes() != B.RowBytes()) return false;
  for (int Y = 0; Y < A.Height(); ++Y)
    if (std::memcmp(A.ScanLine(Y), B.ScanLine(Y), A.RowBytes()) != 0) return false;
  return true;
}

// Stands in for the person who reads a message box and dismisses it. Each box's LblMsg caption
// goes into Texts in the order the boxes appear, so a test can count the warnings and look at
// their words. A box without such a label is still closed but leaves no entry.
class TBoxCloser : public TMessageBoxObserver {
 public:
  void BeforeMessageBox(QWidget* Box) override {
    if (auto* L = Box->findChild<TLabel*>("LblMsg")) Texts.push_back(L->Caption());
    // Queued, so the close runs when the event loop next delivers events to the box and not inside
    // this callback.
    QMetaObject::invokeMethod(Box, "close", Qt::QueuedConnection);
  }
  void AfterMessageBox(QWidget*) override {}
  std::vector<std::string> Texts;
};

// Each test gets its own main window with the selection and transform commands installed. The
// overlay and the dialog are reached through free functions rather than members, so they have to
// be closed explicitly between tests.
struct TransformMenuTest : TMainFormFixture {
  std::unique_ptr<TMainForm> Main;
  // The base SetUp comes first, then the main window, and both command sets are installed before
  // WireCommands is called. A new command set belongs above that call too.
  void SetUp() override {
    TMainFormFixture::SetUp();
    Main = std::make_unique<TMainForm>(Env({"-noplugins"}));
    InstallSelectionCommands(*Main);
    InstallTransformCommands(*Main);
    Main->WireCommands();
    InstallToolPalette(*Main);
    Main->resize(900, 700);
    WaitFirstPaint(*Main);
  }
  // A test stopped by a failed ASSERT can leave the overlay or the dialog open. Both are put away
  // while the main window still exists; Main goes last.
  void TearDown() override {
    if (LayerTransformOverlay()) CancelLayerTransform();
    if (RotSelForm()) RotSelForm()->hide();
    Main.reset();
  }

  TNewImgForm& Window() { return *Main->GetActiveImageWindow(); }
  TMyImageLayered& Doc() { return Window().Image(); }
  TUndoList& Undo() { return Window().UndoList(); }
  TSelectionControl& Sel() { return Window().Selection(); }
  // Index 0 is the background, 1 the layer added by OpenWithLayer, and 2 the floating copy when a
  // pop-up command has made one.
  TLayerItem& Layer(int I) { return Doc().Layers.GetItem(I); }

  // A 400 x 300 image with a 200 x 100 layer at (30, 40).
  void OpenWithLayer() {
    CurrentNewImageWindowHost()->NewImageWindow(Gradient(400, 300, 1), 1 << 24, 0, "");
    QApplication::processEvents();
    auto X = Main->ActiveEditContext();
    AddLayerFromBitmap(*X, NewLayerName(*X), Gradient(200, 100, 3), nullptr, 30, 40);
  }
  // Inversion is cleared as well as shape and rectangle set, so an earlier selection in the same
  // test cannot turn this one inside out.
  void Select(TRect R) {
    Sel().SetShape(ssRect);
    Sel().SetSelectionRect(R);
    Sel().SetInverted(false);
    Main->ShowSelection();
  }
  // The key goes to the image view, not to the overlay, so the tests also cover the way a key
  // finds the open transformation.
  void Key(int K, Qt::KeyboardModifiers M = Qt::NoModifier) {
    QTest::keyClick(&Window().ViewWidget(), Qt::Key(K), M);
    QApplication::processEvents();
  }
  // The selection pop-up's copy of a Layer menu item.
  QAction* PopupCopy(const char* Of) {
    // Pop-up items are recognised by their CommandOf property, which holds the name of the Layer
    // menu item they stand for. No match gives null, which Run reports as a failure.
    for (QAction* A : Main->findChild<QMenu*>("PopSelTransformMenu")->actions())
      if (A->property("CommandOf").toString() == Of) return A;
    return nullptr;
  }
  void Run(QAction* A) {
    // A fatal assertion in a helper leaves only the helper; the calling test goes on. That is why
    // callers check for the overlay or the dialog themselves after Run.
    ASSERT_NE(A, nullptr);
    A->trigger();
    QApplication::processEvents();
  }
  // As a person: the item's menu opened first, which sets its states.
  void Run(const char* Name) {
    QAction* A = Main->MenuItem(Name);
    ASSERT_NE(A, nullptr) << Name;
    // An item in a submenu has that submenu as parent, so the loop climbs to the outermost QMenu.
    // An item whose parent is no menu skips the pop-up and is triggered directly.
    QMenu* Top = qobject_cast<QMenu*>(A->parent());
    while (Top && qobject_cast<QMenu*>(Top->parent())) Top = qobject_cast<QMenu*>(Top->parent());
    if (Top) {
      // popup returns at once, where exec would wait for a choice. The events processed before and
      // after hiding let the menu open and close fully before the action runs.
      Top->popup(Main->mapToGlobal(QPoint(20, 20)));
      QApplication::processEvents();
      Top->hide();
      QApplication::processEvents();
    }
    Run(A);
  }
  // Corners run clockwise from the top left: 0 top left, 1 top right, 2 bottom right, 3 bottom
  // left. The overlay must be open, since its pointer is used unchecked.
  std::array<TPoint, 4> Corners() {
    std::array<TPoint, 4> C{};
    LayerTransformOverlay()->GetCorners(C);
    return C;
  }
  // A drag of the handle at image point From to image point To, as the mouse does it.
  void Drag(TPoint From, TPoint To, TShiftState Shift = {}) {
    // Calls the overlay's own mouse methods instead of sending Qt events. Image points become
    // screen points, and the overlay's Left and Top are taken off to get its local coordinates.
    // They are read anew for each call, so a shift of the overlay during the move is allowed for.
    // The overlay must be open.
    TDeformControl& O = *LayerTransformOverlay();
    const TPoint A = Doc().ImageToScreenPoint(From), B = Doc().ImageToScreenPoint(To);
    TShiftState Down = Shift;
    // The left button is part of the state while pressing and moving, but not on release, where
    // only the modifiers in Shift are passed.
    Down.Include(ssLeft);
    O.MouseDown(mbLeft, Down, A.X - O.Left(), A.Y - O.Top());
    O.MouseMove(Down, B.X - O.Left(), B.Y - O.Top());
    O.MouseUp(mbLeft, Shift, B.X - O.Left(), B.Y - O.Top());
    QApplication::processEvents();
  }
  // A release without a press is enough: SetPosition alone changes the bar and its caption, and
  // the release is what makes the dialog apply the values.
  void Release(TTrackBar* T) {
    QTest::mouseRelease(T, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QApplication::processEvents();
  }
};

}  // namespace

// A pop-up entry may have no command of its own and borrow that of the item named in its CommandOf
// property, so either one having a command is enough.
TEST_F(TransformMenuTest, EveryEntryRunsACommand) {
  for (const char* Name : {"MenuCalqueTransformEchelle", "MenuCalqueTransformDistort", "MenuCalqueTransformParams",
                           "PopCalqueRedim", "PopCalqueDistort", "PopCalqueTransformParams", "PopDistorsionValider",
                           "PopDistorsionRatio", "PopDistorsionAnnuler"}) {
    const QAction* A = Main->MenuItem(Name);
    const QAction* Owner = Main->MenuItem(A->property("CommandOf").toString().toStdString());
    EXPECT_TRUE(TMainForm::HasCommand(A) || TMainForm::HasCommand(Owner)) << Name;
  }
}

TEST_F(TransformMenuTest, ValidatingWithoutADragKeepsTheLayerAndRecordsAnItem) {
  OpenWithLayer();
  Run("MenuCalqueTransformEchelle");
  ASSERT_NE(LayerTransformOverlay(), nullptr);
  EXPECT_EQ(Main->GetOverlayEditMode(), 1);
  EXPECT_EQ(Corners()[0], TPoint(30, 40));
  EXPECT_EQ(Corners()[2], TPoint(230, 140));
  // A copy, so that it still holds the old pixels when the layer is compared after the commit.
  const TBitmap Before = Layer(1).Image;
  const int Items = Undo().GetCount();
  Key(Qt::Key_Return);
  EXPECT_EQ(LayerTransformOverlay(), nullptr);
  EXPECT_EQ(Main->GetOverlayEditMode(), 0);
  EXPECT_EQ(Layer(1).Position, TPoint(30, 40));
  EXPECT_TRUE(Same(Layer(1).Image, Before));
  // Validation records its undo item even when nothing was moved, so the count rises by exactly
  // one.
  ASSERT_EQ(Undo().GetCount(), Items + 1);
  EXPECT_EQ(Undo().GetCurrentItem()->GetParam(uvKind), ukLayerWhole);
  EXPECT_EQ(Undo().GetCurrentItem()->Name, "Redimensionner le calque");
  // The selection is the quadrilateral: here the layer's rectangle.
  EXPECT_TRUE(Sel().Visible() || Window().HasSelection);
  EXPECT_EQ(Sel().SelectionRect(), TRect(30, 40, 230, 140));
  EXPECT_EQ(Sel().Shape(), ssPolygon);
}

TEST_F(TransformMenuTest, KeepProportionsIsForScaleModeAndShiftReversesIt) {
  OpenWithLayer();
  QAction* Keep = Main->MenuItem("PopDistorsionRatio");
  Run("MenuCalqueTransformDistort");
  EXPECT_FALSE(Keep->isEnabled());
  EXPECT_TRUE(LayerTransformOverlay()->FreeMode);
  // The distortion is closed before the scale mode is entered, since only one transformation can
  // be open at a time.
  Key(Qt::Key_Escape);
  ASSERT_EQ(LayerTransformOverlay(), nullptr);

  Run("MenuCalqueTransformEchelle");
  EXPECT_TRUE(Keep->isEnabled());
  ASSERT_TRUE(Keep->isChecked());
  // Kept: the corner goes where the 2:1 ratio allows.
  Drag(TPoint(230, 140), TPoint(330, 300));
  // The mouse stops 300 right of and 260 below corner 0, a ratio of about 1.15, so a result near
  // 2.0 can only come from the constraint. The tolerance of 0.05 covers rounding to whole pixels.
  std::array<TPoint, 4> C = Corners();
  EXPECT_NEAR(double(C[2].X - C[0].X) / (C[2].Y - C[0].Y), 2.0, 0.05);
  // Shift held: the corner follows the mouse.
  Drag(C[2], TPoint(250, 250), TShiftState{ssShift});
  C = Corners();
  EXPECT_EQ(C[2], TPoint(250, 250));
  // The check off, Shift keeps the ratio again.
  Run(Keep);
  // Triggering the checkable item turned its check off, and the open overlay takes the new setting
  // at once.
  EXPECT_FALSE(LayerTransformOverlay()->KeepRatio);
  // Corner 2 has moved, so the drag starts from the corners just read. The end point again asks
  // for 300 by 260, which the reversed Shift has to bring back to 2:1.
  Drag(C[2], TPoint(330, 300), TShiftState{ssShift});
  C = Corners();
  EXPECT_NEAR(double(C[2].X - C[0].X) / (C[2].Y - C[0].Y), 2.0, 0.05);
}

TEST_F(TransformMenuTest, ArrowKeysMoveByOneAndByEightWithShiftThenTheSelectionIsTheQuadrilateral) {
  OpenWithLayer();
  Run("MenuCalqueTransformDistort");
  Key(Qt::Key_Right);
  EXPECT_EQ(Corners()[0], TPoint(31, 40));
  Key(Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(Corners()[0], TPoint(31, 48));
  // The layer itself did not move: the keys went to the quadrilateral.
  EXPECT_EQ(Layer(1).Position, TPoint(30, 40));
  // After the keys the corners are (31,48), (231,48), (231,148) and (31,148). Dragging the top
  // right one to (260,30) gives bounds of 31 to 260 across and 30 to 148 down, and the committed
  // layer's position is the top left of those bounds, (31,30), though no corner lies there.
  Drag(TPoint(231, 48), TPoint(260, 30));
  Key(Qt::Key_Return);
  ASSERT_EQ(LayerTransformOverlay(), nullptr);
  EXPECT_EQ(Sel().Shape(), ssPolygon);
  EXPECT_EQ(Sel().SelectionRect(), TRect(31, 30, 260, 148));
  EXPECT_EQ(Layer(1).Position, TPoint(31, 30));
  EXPECT_EQ(Undo().GetCurrentItem()->Name, "Distorsion");
}

TEST_F(TransformMenuTest, WhileOpenGuardedCommandsWarnAndTheWindowStaysOpen) {
  OpenWithLayer();
  TBoxCloser Boxes;
  // Declared after Boxes, so it is destroyed first and never outlives the observer it points to.
  TScopedMessageBoxObserver Observe(&Boxes);
  Run("MenuCalqueTransformEchelle");
  const int Items = Undo().GetCount();
  // The menus are off meanwhile; a command reached otherwise meets the guard.
  EXPECT_FALSE(RunCommand(*Main->ActiveEditContext(), *FindCommand("MenuCalqueTransformParams")));
  ASSERT_EQ(Boxes.Texts.size(), 1u);
  // Only the first 20 characters of the message table's text are looked for, so the rest of the
  // message is left unchecked.
  EXPECT_NE(Boxes.Texts[0].find(UiTextTable.GetTrDlgGlb6.substr(0, 20)), std::string::npos) << Boxes.Texts[0];
  EXPECT_EQ(Undo().GetCount(), Items);
  // The close request is refused with a second warning: the window and the overlay are both still
  // there. TearDown then cancels the transformation.
  Window().close();
  QApplication::processEvents();
  ASSERT_NE(Main->GetActiveImageWindow(), nullptr);
  EXPECT_EQ(Boxes.Texts.size(), 2u);
  EXPECT_NE(LayerTransformOverlay(), nullptr);
}

TEST_F(TransformMenuTest, DegenerateQuadrilateralsAreRefusedAndTheStateStaysOpen) {
  // Q lists the corners in the order of HandlePoints, clockwise from the top left.
  struct TCase {
    const char* What;
    const char* Item;
    std::array<TPoint, 4> Q;
  };
  // In the crossed case corners 2 and 3 have changed places, so two sides intersect. In the last
  // case the diagonal from corner 1 to corner 3 passes x = 80 at y = 115, while corner 2 lies at y
  // = 70, on corner 0's side of it, which makes a dent.
  const TCase Cases[] = {
      {"zero width in scale mode", "MenuCalqueTransformEchelle",
       {TPoint(30, 40), TPoint(30, 40), TPoint(30, 140), TPoint(30, 140)}},
      {"zero height in scale mode", "MenuCalqueTransformEchelle",
       {TPoint(30, 40), TPoint(230, 40), TPoint(230, 40), TPoint(30, 40)}},
      {"three corners on one line", "MenuCalqueTransformDistort",
       {TPoint(30, 40), TPoint(130, 40), TPoint(230, 40), TPoint(30, 140)}},
      {"crossed", "MenuCalqueTransformDistort", {TPoint(30, 40), TPoint(230, 40), TPoint(30, 140), TPoint(230, 140)}},
      {"not convex", "MenuCalqueTransformDistort", {TPoint(30, 40), TPoint(230, 40), TPoint(80, 70), TPoint(30, 140)}},
  };
  OpenWithLayer();
  for (const TCase& C : Cases) {
    Run(C.Item);
    ASSERT_NE(LayerTransformOverlay(), nullptr) << C.What;
    // A valid move first: that preview stays.
    Key(Qt::Key_Right);
    ASSERT_TRUE(LayerTransformValid()) << C.What;
    ASSERT_NE(Layer(1).Transformation, nullptr);
    TRect Kept;
    // These are the bounds of the last valid preview, one pixel right of the layer. A refused
    // shape must leave them as they are.
    Layer(1).Transformation->GetTransformedBounds(Kept);
    TDeformControl& O = *LayerTransformOverlay();
    // The handles are written directly, without the mouse, so the exact bad shape is reached in
    // both modes; DeformChange is then called by hand to have it judged.
    for (int I = 0; I < 4; ++I) O.HandlePoints[size_t(I)] = C.Q[size_t(I)];
    DeformChange(O, 3);
    EXPECT_FALSE(LayerTransformValid()) << C.What;
    TRect Now;
    Layer(1).Transformation->GetTransformedBounds(Now);
    EXPECT_EQ(Now, Kept) << C.What;
    const int Items = Undo().GetCount();
    // Return on an invalid shape must do nothing: no undo item, the layer's image still 200 wide,
    // and the overlay open so the person can correct or cancel.
    Key(Qt::Key_Return);
    EXPECT_NE(LayerTransformOverlay(), nullptr) << C.What;
    EXPECT_EQ(Undo().GetCount(), Items) << C.What;
    EXPECT_EQ(Layer(1).Image.Width(), 200) << C.What;
    // Escape still works from the invalid state and drops the preview, so the next case starts
    // from the untouched layer at (30,40).
    Key(Qt::Key_Escape);
    EXPECT_EQ(LayerTransformOverlay(), nullptr) << C.What;
    EXPECT_EQ(Layer(1).Transformation, nullptr) << C.What;
    EXPECT_EQ(Layer(1).Position, TPoint(30, 40)) << C.What;
  }
}

// The pop-up command first copies the selection into a new layer and records its creation.
// Cancelling takes back both, so the layer count goes from 2 to 3 and back, and the undo count
// returns to Items.
TEST_F(TransformMenuTest, CancellingAFloatingCopyLeavesNoLayerAndNoItem) {
  OpenWithLayer();
  const int Items = Undo().GetCount();
  Select(TRect(50, 60, 150, 120));
  Run(PopupCopy("MenuCalqueTransformDistort"));
  ASSERT_NE(LayerTransformOverlay(), nullptr);
  ASSERT_EQ(Doc().Layers.GetCount(), 3);
  EXPECT_EQ(Undo().GetCount(), Items + 1);
  Run("PopDistorsionAnnuler");
  EXPECT_EQ(LayerTransformOverlay(), nullptr);
  EXPECT_EQ(Doc().Layers.GetCount(), 2);
  EXPECT_EQ(Undo().GetCount(), Items);
}

TEST_F(TransformMenuTest, AFloatingCopyTransformedComesBackTransformedOnRedo) {
  OpenWithLayer();
  Select(TRect(50, 60, 150, 120));
  Run(PopupCopy("MenuCalqueTransformDistort"));
  ASSERT_NE(LayerTransformOverlay(), nullptr);
  // Moves the bottom right corner of the 100 x 60 copy; Shift and Right then shift the whole shape
  // by 8. The left edge goes from 50 to 58, and the width becomes 190 - 50 = 140.
  Drag(TPoint(150, 120), TPoint(190, 170));
  Key(Qt::Key_Right, Qt::ShiftModifier);
  Run("PopDistorsionValider");
  ASSERT_EQ(LayerTransformOverlay(), nullptr);
  const int Top = Doc().ActiveIndex;
  ASSERT_EQ(Top, 2);
  const TPoint Placed = Layer(Top).Position;
  // Copied because undo removes the layer, after which nothing in the document holds these pixels
  // to compare with.
  const TBitmap Shape = Layer(Top).Image, Mask = Layer(Top).Mask;
  EXPECT_EQ(Placed, TPoint(58, 60));
  EXPECT_EQ(Shape.Width(), 140);
  // The current item is still the one that creates the layer, not a separate transformation item.
  // One undo therefore removes the layer whole, and one redo has to bring it back already
  // transformed.
  EXPECT_EQ(Undo().GetCurrentItem()->GetParam(uvKind), ukCreateLayer);
  auto X = Main->ActiveEditContext();
  UndoStep(*X);
  EXPECT_EQ(Doc().Layers.GetCount(), Top);
  RedoStep(*X);
  ASSERT_EQ(Doc().Layers.GetCount(), Top + 1);
  EXPECT_EQ(Layer(Top).Position, Placed);
  EXPECT_TRUE(Same(Layer(Top).Image, Shape));
  EXPECT_TRUE(Same(Layer(Top).Mask, Mask));
}

TEST_F(TransformMenuTest, TheDialogAtItsDefaultsLeavesTheLayerAndSelectsItsRectangle) {
  OpenWithLayer();
  const TBitmap Before = Layer(1).Image;
  const int Items = Undo().GetCount();
  Run("MenuCalqueTransformParams");
  TRotSelForm* F = RotSelForm();
  ASSERT_NE(F, nullptr);
  ASSERT_TRUE(F->isVisible());
  EXPECT_EQ(F->TBEchelle->Position(), 100);
  EXPECT_EQ(CurrentDialogHost()->ActiveToolDialog(), F);
  // The layer's bounds are shown only while the dialog is open; the flag is checked again after
  // OK.
  EXPECT_TRUE(Main->ShowLayerBoundsFlag);
  QTest::mouseClick(F->BOk, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_FALSE(F->isVisible());
  EXPECT_FALSE(Main->ShowLayerBoundsFlag);
  EXPECT_TRUE(Same(Layer(1).Image, Before));
  EXPECT_EQ(Layer(1).Position, TPoint(30, 40));
  EXPECT_EQ(Sel().SelectionRect(), TRect(30, 40, 230, 140));
  ASSERT_EQ(Undo().GetCount(), Items + 1);
  EXPECT_EQ(Undo().GetCurrentItem()->GetParam(uvKind), ukLayerWhole);
}

TEST_F(TransformMenuTest, AQuarterTurnOutlinesTheLayerStoodOnItsCentre) {
  OpenWithLayer();
  Run("MenuCalqueTransformParams");
  TRotSelForm* F = RotSelForm();
  ASSERT_NE(F, nullptr);
  // The bar counts tenths of a degree, so 900 is 90.00°.
  F->TBAngle->SetPosition(900);
  EXPECT_EQ(F->LblAngle->Caption(), "Angle : 90.00°");
  Release(F->TBAngle);
  // Layer centre (130, 90); 100 x 200 about it.
  EXPECT_EQ(F->Bounds, TRect(80, -10, 180, 190));
  // Corner 0, the layer's old top left, is now at the top right: positive angles turn clockwise on
  // the screen.
  EXPECT_EQ(F->Corners[0], TPoint(180, -10));
  EXPECT_EQ(F->Corners[2], TPoint(80, 190));
  ASSERT_NE(F->Outline(), nullptr);
  EXPECT_EQ(F->Outline()->Corners, F->Corners);
  QApplication::processEvents();
  SaveScreen(Main.get(), "transform-dialog-quarter-turn");
  SaveScreen(F, "transform-dialog");
  QTest::mouseClick(F->BOk, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(Layer(1).Image.Width(), 100);
  EXPECT_EQ(Layer(1).Image.Height(), 200);
  // The negative top is kept: the part of the layer above the image is neither cut off nor pushed
  // back inside.
  EXPECT_EQ(Layer(1).Position, TPoint(80, -10));
}

TEST_F(TransformMenuTest, AWheelChangeWaitsForTheNextRelease) {
  OpenWithLayer();
  Run("MenuCalqueTransformParams");
  TRotSelForm* F = RotSelForm();
  ASSERT_NE(F, nullptr);
  // An angle delta of 120 is one notch of an ordinary wheel. It moves the bar without any mouse
  // release.
  QWheelEvent Wheel(QPointF(5, 5), F->TBEchelle->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(F->TBEchelle, &Wheel);
  QApplication::processEvents();
  ASSERT_NE(F->TBEchelle->Position(), 100);
  EXPECT_EQ(Layer(1).Transformation, nullptr);
  // The release comes from another bar, yet the changed scale takes effect: one release applies
  // the values of all the bars, not just its own.
  Release(F->TBIX);
  ASSERT_NE(Layer(1).Transformation, nullptr);
  TRect B;
  Layer(1).Transformation->GetTransformedBounds(B);
  EXPECT_NE(B.Width(), 200);
}

TEST_F(TransformMenuTest, CancelAfterPreviewsRestoresTheLayerOrRemovesTheFloatingOne) {
  OpenWithLayer();
  const TBitmap Before = Layer(1).Image;
  const int Items = Undo().GetCount();
  Run("MenuCalqueTransformParams");
  TRotSelForm* F = RotSelForm();
  ASSERT_NE(F, nullptr);
  // Several previews in a row, at 15, -42 and 80 degrees, so cancelling has to return to the state
  // before the first and not merely the last step.
  for (int Angle : {150, -420, 800}) {
    F->TBAngle->SetPosition(Angle);
    Release(F->TBAngle);
  }
  F->TBIY->SetPosition(30);
  Release(F->TBIY);
  QTest::mouseClick(F->BAnnuler, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_FALSE(F->isVisible());
  EXPECT_EQ(Layer(1).Transformation, nullptr);
  EXPECT_TRUE(Same(Layer(1).Image, Before));
  EXPECT_EQ(Layer(1).Position, TPoint(30, 40));
  EXPECT_EQ(Undo().GetCount(), Items);
  EXPECT_EQ(CurrentDialogHost()->ActiveToolDialog(), nullptr);

  // Made from the selection: the layer goes again.
  Select(TRect(50, 60, 150, 120));
  Run(PopupCopy("MenuCalqueTransformParams"));
  // The form pointer from the first half is still good, as the dialog was hidden and not
  // destroyed.
  ASSERT_TRUE(F->isVisible());
  ASSERT_EQ(Doc().Layers.GetCount(), 3);
  F->TBEchelle->SetPosition(150);
  Release(F->TBEchelle);
  QTest::mouseClick(F->BAnnuler, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(Doc().Layers.GetCount(), 2);
  // The item that recorded the copy's creation is gone too, so no undo step is left for a layer
  // that no longer exists.
  EXPECT_EQ(Undo().GetCount(), Items);
}

TEST_F(TransformMenuTest, ADialogTransformedFloatingCopyComesBackTransformedOnRedo) {
  OpenWithLayer();
  Select(TRect(50, 60, 150, 120));
  Run(PopupCopy("MenuCalqueTransformParams"));
  TRotSelForm* F = RotSelForm();
  ASSERT_NE(F, nullptr);
  F->TBAngle->SetPosition(900);
  Release(F->TBAngle);
  QTest::mouseClick(F->BOk, Qt::LeftButton);
  QApplication::processEvents();
  const int Top = Doc().ActiveIndex;
  ASSERT_EQ(Top, 2);
  const TPoint Placed = Layer(Top).Position;
  const TBitmap Shape = Layer(Top).Image;
  // The 100 x 60 copy turned by 90 degrees is 60 wide and 100 high.
  EXPECT_EQ(Shape.Width(), 60);
  EXPECT_EQ(Shape.Height(), 100);
  auto X = Main->ActiveEditContext();
  UndoStep(*X);
  EXPECT_EQ(Doc().Layers.GetCount(), Top);
  RedoStep(*X);
  ASSERT_EQ(Doc().Layers.GetCount(), Top + 1);
  EXPECT_EQ(Layer(Top).Position, Placed);
  EXPECT_TRUE(Same(Layer(Top).Image, Shape));
}

TEST_F(TransformMenuTest, ThePathDialogScalesAboutTheBoundsAndCancelDropsThePreview) {
  OpenWithLayer();
  // A rectangle 200 wide and 100 high, centred on (200,100), serves as the path.
  TPathControl Path(Doc());
  for (TPoint P : {TPoint(100, 50), TPoint(300, 50), TPoint(300, 150), TPoint(100, 150)}) {
    TPathVertexData V;
    V.Point = P;
    Path.Vertices.push_back(V);
  }
  TRotPathForm& F = ShowRotPathForm(Path);
  QApplication::processEvents();
  F.TBEchelle->SetPosition(30);
  Release(F.TBEchelle);
  // The preview is held as a pending transform beside the path. The vertices stay as they were, so
  // cancelling only has to drop it.
  ASSERT_NE(Path.PendingTransform(), nullptr);
  QTest::mouseClick(F.BAnnuler, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(Path.PendingTransform(), nullptr);
  EXPECT_EQ(Path.VertexPoint(0), TPoint(100, 50));

  ShowRotPathForm(Path);
  QApplication::processEvents();
  F.TBEchelle->SetPosition(30);
  Release(F.TBEchelle);
  QTest::mouseClick(F.BOk, Qt::LeftButton);
  QApplication::processEvents();
  TRect B;
  Path.GetPathBounds(1, B);
  // 30 percent of 200 is 60. Left plus right is twice the centre, so 400 and 200 in the next
  // checks mean the centre stayed at (200,100), give or take a rounding.
  EXPECT_NEAR(B.Width(), 60, 1);
  EXPECT_LE(std::abs((B.Left + B.Right) - 400), 1);
  EXPECT_LE(std::abs((B.Top + B.Bottom) - 200), 1);
}

TEST_F(TransformMenuTest, GrabsOfTheOverlayOverAPhotograph) {
  const std::string Photo = std::string(QD_SHARED_DIR) + "/corpora/exif/jpg/Canon_PowerShot_S40.jpg";
  ASSERT_TRUE(Main->OpenImage(Photo, true, false));
  QApplication::processEvents();
  Select(TRect(40, 40, 240, 180));
  Run(PopupCopy("MenuCalqueTransformDistort"));
  ASSERT_NE(LayerTransformOverlay(), nullptr);
  Drag(TPoint(240, 180), TPoint(300, 230));
  Drag(TPoint(40, 40), TPoint(70, 20));
  ASSERT_TRUE(LayerTransformValid());
  SaveScreen(Main.get(), "free-transform-distortion");
  // Cancelling also removes the floating copy, which leaves the background as the only layer for
  // the next command.
  Key(Qt::Key_Escape);
  Select(TRect(40, 40, 240, 180));
  Run("MenuCalqueTransformEchelle");
  // The background is no layer to transform (from the selection it was).
  EXPECT_EQ(LayerTransformOverlay(), nullptr);
  {
    // The edit context lives only in this block, so it is let go before the next menu command
    // runs.
    auto X = Main->ActiveEditContext();
    AddLayerFromBitmap(*X, NewLayerName(*X), Gradient(200, 140, 5), nullptr, 60, 50);
  }
  Run("MenuCalqueTransformEchelle");
  ASSERT_NE(LayerTransformOverlay(), nullptr);
  // The layer's bottom right corner is at 60 + 200 = 260 and 50 + 140 = 190, which is where the
  // handle is taken.
  Drag(TPoint(260, 190), TPoint(330, 260));
  SaveScreen(Main.get(), "free-transform-scale");
  Key(Qt::Key_Return);
  EXPECT_EQ(LayerTransformOverlay(), nullptr);
}
