// The Edit menu's commands, the stroke and fill dialog and the undo history
// list on real image windows of the main window, as a person uses them.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QListWidget>
#include <QMenu>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../document/LayeredFixtures.h"
#include "../shell/MainFormFixture.h"
#include "QtTestSupport.h"
#include "document/Calque.h"
#include "document/ClipboardData.h"
#include "document/EditContext.h"
#include "document/LastFilter.h"
#include "document/LayerList.h"
#include "document/MyImageLayered.h"
#include "document/NewImageWindow.h"
#include "document/PaletteColors.h"
#include "document/SelectionControl.h"
#include "document/UndoList.h"
#include "document/UndoRoad.h"
#include "document/ui/NewImgForm.h"
#include "formats/hub/LoadSaveUi.h"
#include "platform/qt/Controls.h"
#include "platform/qt/QtClipboard.h"
#include "raster/effects/Pattern32.h"
#include "shell/MainForm.h"
#include "tools/EditMenu.h"
#include "tools/dialogs/CRForm.h"
#include "tools/dialogs/HistoForm.h"
#include "widgets/ColorEdit.h"
#include "widgets/MyMsgDlg.h"
#include "widgets/SpinEdits.h"

using layered_test::Gradient;
using layered_test::Solid;

namespace {

// Every message box of the program: its text kept, then closed.
class TBoxCloser : public TMessageBoxObserver {
 public:
  // Keeps the text of the box's LblMsg label when there is one, then posts the close instead of
  // calling it. The queued call runs only once an event loop turns, so this hook returns first and
  // the box's own loop takes the close.
  void BeforeMessageBox(QWidget* Box) override {
    if (auto* L = Box->findChild<TLabel*>("LblMsg")) Texts.push_back(L->Caption());
    QMetaObject::invokeMethod(Box, "close", Qt::QueuedConnection);
  }
  void AfterMessageBox(QWidget*) override {}
  std::vector<std::string> Texts;
};

// Sizes first, then each pixel through GetPixel, so row padding and storage format play no part.
// Two bitmaps without pixels count as equal when their sizes agree.
bool SameBytes(const TBitmap& A, const TBitmap& B) {
  if (A.Width() != B.Width() || A.Height() != B.Height()) return false;
  for (int y = 0; y < A.Height(); ++y)
    for (int x = 0; x < A.Width(); ++x)
      if (A.GetPixel(x, y) != B.GetPixel(x, y)) return false;
  return true;
}

// Each test gets its own main window. The accessors below look up the active image window on every
// call, so after a second Open they speak of the new picture, and they need at least one window
// open.
struct EditMenuTest : TMainFormFixture {
  std::unique_ptr<TMainForm> Main;
  // Read while the fixture is constructed, before SetUp installs the Qt clipboard, so that
  // TearDown can put the earlier one back.
  TClipboard* PreviousClipboard = CurrentClipboard();
  TBoxCloser Boxes;
  // Holds a pointer to Boxes, so it is declared after it and released before it.
  std::unique_ptr<TScopedMessageBoxObserver> Observe;
  // The clipboard, the remembered paste place and the current pattern live outside the fixture and
  // would carry over from the test before, so they are emptied first. The Edit commands are
  // installed before WireCommands, which ties the menu items to them.
  void SetUp() override {
    TMainFormFixture::SetUp();
    InstallQtClipboard();
    QApplication::clipboard()->clear();
    ForgetPasteBack();
    CurrentPattern.Clear();
    Main = std::make_unique<TMainForm>(Env({"-noplugins"}));
    InstallEditCommands();
    Main->WireCommands();
    Main->resize(900, 700);
    WaitFirstPaint(*Main);
    Observe = std::make_unique<TScopedMessageBoxObserver>(&Boxes);
  }
  // The window goes while the Qt clipboard is still installed; only then does the previous
  // clipboard return. The pattern is cleared again so that the next suite doesn't inherit it.
  void TearDown() override {
    Observe.reset();
    Main.reset();
    QApplication::clipboard()->clear();
    InstallClipboard(PreviousClipboard);
    CurrentPattern.Clear();
  }

  // Opens Picture in a new window, which becomes the active one; Colors is 1 << 24 for true colour
  // or 256. The null check is an EXPECT because an ASSERT can't be used in a function that returns
  // a value.
  TNewImgForm& Open(TBitmap Picture, int Colors = 1 << 24) {
    CurrentNewImageWindowHost()->NewImageWindow(Picture, Colors, 0, "");
    QApplication::processEvents();
    TNewImgForm* W = Main->GetActiveImageWindow();
    EXPECT_NE(W, nullptr);
    return *W;
  }
  TSelectionControl& Sel() { return Main->GetActiveImageWindow()->Selection(); }
  TMyImageLayered& Doc() { return Main->GetActiveImageWindow()->Image(); }
  TUndoList& Undo() { return Main->GetActiveImageWindow()->UndoList(); }
  TLayerItem& Layer() { return *Doc().GetActiveLayer(); }
  std::unique_ptr<TEditContext> Ctx() { return Main->ActiveEditContext(); }
  // Sets the whole selection state, the inversion included, so nothing of an earlier selection
  // remains. The right and bottom edges lie outside: TRect(30, 20, 80, 60) selects 50 x 40 pixels.
  void Select(TMyShape Shape, TRect R) {
    Sel().SetShape(Shape);
    Sel().SetSelectionRect(R);
    Sel().SetInverted(false);
    Main->ShowSelection();
  }
  // Enables the item before triggering it, because a disabled QAction ignores trigger. A test that
  // uses Click therefore proves nothing about the enabled state; FromMenu in the photograph test
  // checks that. The ASSERT leaves only this helper, not the calling test.
  void Click(const char* Name) {
    QAction* A = Main->MenuItem(Name);
    ASSERT_NE(A, nullptr) << Name;
    A->setEnabled(true);
    A->trigger();
    QApplication::processEvents();
  }
  // Null as long as no stroke and fill dialog has been created under the main window, so callers
  // test the result before using it.
  TCRForm* CR() { return Main->findChild<TCRForm*>("CRForm"); }
  // The dialog opened with its stroke and fill boxes and opacity as given.
  TCRForm& OpenCR(bool Stroke, bool Fill, int Opacity) {
    Click("MenuEditionContourRempl");
    TCRForm* F = CR();
    EXPECT_NE(F, nullptr);
    EXPECT_TRUE(F->isVisible());
    // The preview goes off before the other controls change, so that setting them up doesn't
    // already draw on the picture.
    F->CBPreview->setChecked(false);
    F->CBContour->setChecked(Stroke);
    F->CBRempl->setChecked(Fill);
    F->TBOpacite->setValue(Opacity);
    return *F;
  }
  // Without an item the result is -1, so a missing undo step shows as a failed comparison and not
  // as a null access.
  int Kind(const TUndoBmpItem* Item) { return Item ? Item->GetParam(uvKind) : -1; }
};

}  // namespace

TEST_F(EditMenuTest, EveryItemAndItsCopiesRunACommand) {
  for (const char* Name :
       {"MenuEditionCouper", "MenuEditionCopier", "MenuEditionCopierFusion", "MenuEditionCollerSel",
        "MenuEditionEffacer", "MenuEditionCollerImg", "MenuEditionCollerIn1", "MenuEditionCollerIn2",
        "MenuEditionCollageMasque2", "MenuEditionCollageMasque", "MenuEditionContourRempl", "MenuEditionMotif",
        "MenuEditionRemplirMotif", "MenuPurgerHistorique", "MenuPurgerClipboard", "MenuPurgerMotif",
        "MenuEditionHistoriques", "PopSelCouper", "PopSelCopier", "PopImgCopier", "PopImgColler", "PopSelCR",
        "PopSelCollerIn1", "PopSelCollerIn2", "PopSelEffacer", "PopFormColler"})
    EXPECT_TRUE(TMainForm::HasCommand(Main->MenuItem(Name))) << Name;
  // The toolbar buttons are looked up by object name as actions, and their wiring is read from the
  // HasCommand property.
  for (const char* Button : {"BtnCopier", "BtnCollerSel", "BtnCollerImg"})
    EXPECT_TRUE(Main->findChild<QAction*>(Button)->property("HasCommand").toBool()) << Button;
}

// A copy remembers where it was taken, and the first paste into the same image uses that place up.
// The second paste of the same picture therefore falls back to the centre of the visible area.
TEST_F(EditMenuTest, CopyThenPastePutsTheLayerOverTheCopiedAreaOnceThenCentres) {
  Open(Gradient(200, 120, 3));
  Select(ssRect, TRect(30, 20, 80, 60));
  Click("MenuEditionCopier");
  Click("MenuEditionCollerSel");
  ASSERT_EQ(Doc().Layers.GetCount(), 2);
  EXPECT_EQ(Layer().Position, TPoint(30, 20));
  EXPECT_EQ(Layer().Image.Width(), 50);
  EXPECT_EQ(Layer().Image.GetPixel(0, 0), Doc().Layers.GetItem(0).Image.GetPixel(30, 20));
  EXPECT_EQ(Undo().GetCurrentItem()->Name, "Coller");
  EXPECT_EQ(Kind(Undo().GetCurrentItem()), ukCreateLayer);
  EXPECT_FALSE(Sel().Visible());

  // Worked out before the click, from the view the paste will find. The rectangle has the size of
  // the copied area: 80 - 30 = 50 by 60 - 20 = 40.
  const TRect Centred = CenterRectInVisibleArea(*Ctx(), TRect(0, 0, 50, 40));
  Click("MenuEditionCollerSel");
  ASSERT_EQ(Doc().Layers.GetCount(), 3);
  EXPECT_EQ(Layer().Position, TPoint(Centred.Left, Centred.Top));

  // Copied again, then pasted into another image: centred there.
  Main->GetActiveImageWindow()->Image().ActiveIndex = 0;
  // A fresh copy remembers its place again, so the centred result below comes from pasting into
  // another image and not from a place already used up.
  Select(ssRect, TRect(0, 0, 50, 40));
  Click("MenuEditionCopier");
  Open(Gradient(200, 120, 5));
  const TRect There = CenterRectInVisibleArea(*Ctx(), TRect(0, 0, 50, 40));
  Click("MenuEditionCollerSel");
  ASSERT_EQ(Doc().Layers.GetCount(), 2);
  EXPECT_EQ(Layer().Position, TPoint(There.Left, There.Top));
}

// In a mask black shows the pixel and white hides it. The cut on a masked layer only whitens the
// mask and leaves the colours, so the step is of kind ukMask and the image stays red under the
// cut.
TEST_F(EditMenuTest, CutOnAMaskedLayerMakesTheAreaTransparent) {
  Open(Solid(100, 80, clWhite));
  {
    auto X = Ctx();
    const TBitmap Mask = Solid(60, 40, clBlack);
    AddLayerFromBitmap(*X, "#1", Solid(60, 40, clRed), &Mask, 10, 10);
  }
  ASSERT_FALSE(Layer().Mask.Empty());
  Select(ssRect, TRect(20, 20, 40, 30));
  Click("MenuEditionCouper");
  EXPECT_EQ(Undo().GetCurrentItem()->Name, "Couper");
  EXPECT_EQ(Kind(Undo().GetCurrentItem()), ukMask);
  // Layer coordinates: the cut area is (10, 10)-(30, 20).
  EXPECT_EQ(Layer().Mask.GetPixel(10, 10), clWhite);
  // The layer starts at (10, 10), so the selection's right and bottom edges 40 and 30 become 30
  // and 20. Being exclusive, they make (29, 19) the last cut pixel.
  EXPECT_EQ(Layer().Mask.GetPixel(29, 19), clWhite);
  EXPECT_EQ(Layer().Mask.GetPixel(9, 10), clBlack);
  EXPECT_EQ(Layer().Image.GetPixel(15, 15), clRed);
  EXPECT_FALSE(Sel().Visible());
  // The cut picture came to the clipboard, and pastes back where it was cut.
  Click("MenuEditionCollerSel");
  // The background, the masked layer and the pasted one.
  ASSERT_EQ(Doc().Layers.GetCount(), 3);
  EXPECT_EQ(Layer().Position, TPoint(20, 20));
  EXPECT_EQ(Layer().Image.Width(), 20);
}

// The three probes are the ellipse's centre, ((20 + 60) / 2, (20 + 50) / 2) = (40, 35); the corner
// (20, 20), inside the bounding rectangle but outside the ellipse; and (70, 70), outside both.
TEST_F(EditMenuTest, EraseWithoutAMaskPaintsTheSecondColourInsideTheSelectionOnly) {
  Open(Gradient(100, 80, 1));
  const TBitmap Before = Layer().Image;
  Select(ssEllipse, TRect(20, 20, 60, 50));
  Click("MenuEditionEffacer");
  EXPECT_EQ(Undo().GetCurrentItem()->Name, "Effacer");
  EXPECT_EQ(Kind(Undo().GetCurrentItem()), ukImage);
  EXPECT_EQ(Layer().Image.GetPixel(40, 35), GetPaletteColor(true));
  EXPECT_EQ(Layer().Image.GetPixel(20, 20), Before.GetPixel(20, 20));
  EXPECT_EQ(Layer().Image.GetPixel(70, 70), Before.GetPixel(70, 70));
}

TEST_F(EditMenuTest, PasteIntoCentresAndCropsOrFitsTheClipboardPicture) {
  struct TCase {
    const char* Item;
    TPoint Red, Untouched;  // canvas points
  } Cases[] = {
      // 200 x 50 of red centred on the 40 x 30 selection at (10, 10): all red.
      {"MenuEditionCollerIn1", TPoint(10, 10), TPoint(9, 9)},
      // Fitted: 40 x 10 across the middle, the rows above left alone.
      {"MenuEditionCollerIn2", TPoint(10, 25), TPoint(10, 12)},
  };
  // The selection is 40 x 30 with its centre at (30, 25). Unscaled, the picture would span x from
  // -70 to 130 and y from 0 to 50, and is cropped to the selection. Fitted, the scale is 40 / 200,
  // which gives 40 x 10 on rows 20 to 29; row 25 is red and row 12 stays white.
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Item);
    Open(Solid(100, 80, clWhite));
    const TBitmap Picture = Solid(200, 50, clRed);
    ClipboardData().SetData(&Picture, nullptr, 96);
    Select(ssRect, TRect(10, 10, 50, 40));
    Click(C.Item);
    EXPECT_EQ(Layer().Image.GetPixel(C.Red.X, C.Red.Y), clRed);
    EXPECT_EQ(Layer().Image.GetPixel(C.Untouched.X, C.Untouched.Y), clWhite);
    // Column 50 is the first one right of the selection, so neither way of pasting may reach it.
    EXPECT_EQ(Layer().Image.GetPixel(50, 25), clWhite);
    EXPECT_EQ(Undo().GetCurrentItem()->Name, "Coller dedans");
  }
  // An empty clipboard leaves no step.
  ClipboardData().Clear();
  // The last window already holds the step of its own paste, so the count is compared with this
  // value and not with zero.
  const int Count = Undo().GetCount();
  Click("MenuEditionCollerIn1");
  EXPECT_EQ(Undo().GetCount(), Count);
}

// After the purge the changed image has no undo step left, yet it must still report itself as
// modified, or closing it could lose work without a question. The untouched window guards the
// opposite mistake, being marked as modified by the purge.
TEST_F(EditMenuTest, PurgingTheHistoriesKeepsEveryModifiedState) {
  TNewImgForm& Clean = Open(Gradient(60, 40, 1));
  TNewImgForm& Changed = Open(Gradient(60, 40, 2));
  Select(ssRect, TRect(5, 5, 20, 20));
  Click("MenuEditionEffacer");
  // Both starting states are asserted first; without them the checks after the purge could pass
  // for the wrong reason.
  ASSERT_TRUE(Changed.IsImageModified());
  ASSERT_FALSE(Clean.IsImageModified());
  Click("MenuPurgerHistorique");
  EXPECT_EQ(Changed.UndoList().GetCount(), 0);
  EXPECT_TRUE(Changed.IsImageModified());
  EXPECT_FALSE(Clean.IsImageModified());
}

TEST_F(EditMenuTest, NoPixelUnderTheSelectionWarnsAndLeavesNoStep) {
  for (const char* Item : {"MenuEditionCouper", "MenuEditionCopier", "MenuEditionEffacer", "MenuEditionContourRempl",
                           "MenuEditionMotif"}) {
    SCOPED_TRACE(Item);
    Open(Solid(100, 80, clWhite));
    {
      auto X = Ctx();
      AddLayerFromBitmap(*X, "#1", Solid(20, 20, clRed), nullptr, 0, 0);
    }
    // The active layer covers (0, 0) to (20, 20) only, so this selection lies on the canvas but
    // touches no pixel of the layer.
    Select(ssRect, TRect(50, 50, 90, 70));
    Boxes.Texts.clear();
    Click(Item);
    ASSERT_EQ(Boxes.Texts.size(), 1u);
    EXPECT_EQ(Boxes.Texts[0], "Aucun pixel à traiter !");
    // Zero also shows that adding the layer through AddLayerFromBitmap records no step by itself.
    EXPECT_EQ(Undo().GetCount(), 0);
    // The dialog may not have been created yet in the first rounds, so its absence passes as well
    // as its being hidden.
    if (CR()) EXPECT_FALSE(CR()->isVisible());
  }
}

// The same paste command speaks up from the toolbar and stays silent from the menu. SetUp has
// emptied the clipboard, so the buttons start disabled and have to be enabled by hand to reach the
// message.
TEST_F(EditMenuTest, TheToolbarPasteSaysTheClipboardIsEmpty) {
  Open(Gradient(60, 40, 1));
  for (const char* Button : {"BtnCollerSel", "BtnCollerImg"}) {
    SCOPED_TRACE(Button);
    Boxes.Texts.clear();
    QAction* B = Main->findChild<QAction*>(Button);
    EXPECT_FALSE(B->isEnabled());
    B->setEnabled(true);  // a state left from before the clipboard emptied
    B->trigger();
    QApplication::processEvents();
    ASSERT_EQ(Boxes.Texts.size(), 1u);
    EXPECT_EQ(Boxes.Texts[0], "Le presse-papiers est vide ou non reconnu !");
  }
  EXPECT_EQ(Doc().Layers.GetCount(), 1);
  // The menu item says nothing.
  Boxes.Texts.clear();
  Click("MenuEditionCollerSel");
  EXPECT_TRUE(Boxes.Texts.empty());
}

TEST_F(EditMenuTest, FillWithThePatternRunsAgainFromRepeat) {
  Open(Solid(64, 48, clWhite));
  // The pattern is put in place directly, so this test doesn't depend on the command that defines
  // one from the selection.
  CurrentPattern.PatternColour = Gradient(4, 4, 9);
  Select(ssRect, TRect(8, 8, 24, 24));
  Click("MenuEditionRemplirMotif");
  EXPECT_EQ(Undo().GetCurrentItem()->Name, "Remplir avec le motif");
  EXPECT_EQ(Kind(Undo().GetCurrentItem()), ukImage);  // kind 10 is 7 without AlphaDraw
  EXPECT_NE(Layer().Image.GetPixel(10, 10), clWhite);
  EXPECT_EQ(Layer().Image.GetPixel(30, 10), clWhite);
  EXPECT_EQ(LastFilter().Name, "Remplir avec le motif");

  // Repeat works on the selection of the moment, not on the one of the first fill: (40, 10) lies
  // in the new area and (50, 10) is past its right edge at 48.
  Select(ssRect, TRect(32, 8, 48, 24));
  Click("MenuEditionRepeter");
  EXPECT_EQ(Undo().GetCount(), 2);
  EXPECT_EQ(Undo().GetCurrentItem()->Name, "Remplir avec le motif");
  EXPECT_NE(Layer().Image.GetPixel(40, 10), clWhite);
  EXPECT_EQ(Layer().Image.GetPixel(50, 10), clWhite);
}

// --- stroke and fill ---

TEST_F(EditMenuTest, OpacityFortyMixesBlackOverWhiteTo153ForFillAndStroke) {
  // The fill within a selection; the stroke as a frame round the layer.
  struct TCase {
    bool Stroke, Fill;
    TPoint Grey, White;
  } Cases[] = {{false, true, TPoint(20, 15), TPoint(0, 0)}, {true, false, TPoint(0, 0), TPoint(20, 15)}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Fill ? "fill" : "stroke");
    Open(Solid(40, 30, clWhite));
    // Only the fill gets a selection. Without one the stroke runs along the layer's border, so the
    // corner (0, 0) turns grey and the middle stays white, the reverse of the fill.
    if (C.Fill) Select(ssRect, TRect(10, 10, 30, 20));
    TCRForm& F = OpenCR(C.Stroke, C.Fill, 40);
    F.ColorEdit1->SetColor(clBlack);
    F.ColorEdit2->SetColor(clBlack);
    F.CmbStyle->SetItemIndex(0);
    F.SELargeur->SetValue(1);
    QTest::mouseClick(F.BOk, Qt::LeftButton);
    EXPECT_FALSE(F.isVisible());
    // Black at 40 % over white leaves 255 x (100 - 40) / 100 = 153 in each channel.
    EXPECT_EQ(Layer().Image.GetPixel(C.Grey.X, C.Grey.Y), RGB(153, 153, 153));
    EXPECT_EQ(Layer().Image.GetPixel(C.White.X, C.White.Y), clWhite);
    ASSERT_EQ(Undo().GetCount(), 1);
    EXPECT_EQ(Undo().GetCurrentItem()->Name, "Contour et remplissage");
    EXPECT_EQ(Kind(Undo().GetCurrentItem()), ukImage);  // kind 10 is 7 without AlphaDraw
  }
}

TEST_F(EditMenuTest, LivePreviewNeverAccumulates) {
  Open(Gradient(80, 60, 2));
  Select(ssEllipse, TRect(10, 10, 70, 50));
  TCRForm& F = OpenCR(true, true, 60);
  F.CmbStyle->SetItemIndex(1);
  F.ColorEdit2->SetColor(clBlue);
  F.CBPreview->setChecked(true);
  // While the live preview is on, the button that applies a preview by hand is off.
  EXPECT_FALSE(F.BApercu->isEnabled());
  F.SELargeur->SetValue(3);
  const TBitmap Once = Layer().Image;
  // Widths 4 to 12, then 3 again. Each preview must start from the picture as it was when the
  // dialog opened; drawn on the previous preview, the wider strokes would remain and the 60 %
  // opacity would build up.
  for (int W = 4; W < 13; ++W) F.SELargeur->SetValue(W);
  F.SELargeur->SetValue(3);
  EXPECT_TRUE(SameBytes(Layer().Image, Once));
  SaveScreen(&F, "stroke-and-fill-true-colour");
  QTest::mouseClick(F.BOk, Qt::LeftButton);
  // OK keeps what the preview showed without drawing it a second time, and records it as one step.
  EXPECT_TRUE(SameBytes(Layer().Image, Once));
  EXPECT_EQ(Undo().GetCount(), 1);
}

TEST_F(EditMenuTest, On256ColoursTheColoursAreTheTopLeftPixelsAndPatternsAreOff) {
  TBitmap Picture = Solid(40, 30, RGB(10, 20, 30));
  // Only this pixel differs from the rest, so the colour found in both boxes can have come from
  // nowhere but the top left corner.
  Picture.SetPixel(0, 0, RGB(200, 100, 50));
  Open(Picture, 256);
  TCRForm& F = OpenCR(true, true, 100);
  F.CBContour->setChecked(true);
  for (TColorEdit* E : {F.ColorEdit1, F.ColorEdit2}) {
    EXPECT_EQ(E->Color(), RGB(200, 100, 50));
    EXPECT_TRUE(E->ReadOnly());
  }
  EXPECT_FALSE(F.CBMotif->isEnabled());
  EXPECT_FALSE(F.CBMotif2->isEnabled());
  EXPECT_FALSE(F.CBPreview->isChecked());
  SaveScreen(&F, "stroke-and-fill-256-colours");
  F.close();
}

TEST_F(EditMenuTest, NeitherStrokeNorFillLeavesTheImageAndNoStep) {
  Open(Gradient(40, 30, 4));
  const TBitmap Before = Layer().Image;
  TCRForm& F = OpenCR(true, true, 100);
  // A preview is drawn first, so that OK with both boxes off has something to take back: it must
  // restore the picture, not merely refrain from drawing.
  QTest::mouseClick(F.BApercu, Qt::LeftButton);
  EXPECT_FALSE(SameBytes(Layer().Image, Before));
  F.CBContour->setChecked(false);
  F.CBRempl->setChecked(false);
  QTest::mouseClick(F.BOk, Qt::LeftButton);
  EXPECT_FALSE(F.isVisible());
  EXPECT_TRUE(SameBytes(Layer().Image, Before));
  EXPECT_EQ(Undo().GetCount(), 0);
}

TEST_F(EditMenuTest, RepeatAddsAKindTenStepWithTheLastSettings) {
  Open(Solid(40, 30, clWhite));
  TCRForm& F = OpenCR(false, true, 100);
  F.ColorEdit2->SetColor(clRed);
  F.CmbStyle->SetItemIndex(0);
  QTest::mouseClick(F.BOk, Qt::LeftButton);
  ASSERT_EQ(Layer().Image.GetPixel(5, 5), clRed);
  // Whitened directly, behind the undo list's back, so that the red found at the end can come only
  // from the repeated fill.
  Layer().Image.FillColor(clWhite);
  Click("MenuEditionRepeter");
  EXPECT_EQ(Undo().GetCount(), 2);
  EXPECT_EQ(Kind(Undo().GetCurrentItem()), ukImage);  // kind 10 is 7 without AlphaDraw
  EXPECT_EQ(Undo().GetCurrentItem()->Name, "Contour et remplissage");
  EXPECT_EQ(Layer().Image.GetPixel(5, 5), clRed);
}

// --- the undo history list ---

TEST_F(EditMenuTest, AnEmptyHistoryShowsNoneAloneWithTheButtonOff) {
  Open(Gradient(40, 30, 1));
  THistoForm* H = OpenHistoForm();
  ASSERT_NE(H, nullptr);
  EXPECT_EQ(H->Lines(), std::vector<std::string>{"<Aucun>"});
  EXPECT_EQ(H->SelectedLine(), 0);
  EXPECT_EQ(H->CurrentLine(), 0);
  EXPECT_FALSE(H->BUndoRedo->isEnabled());
  H->close();
}

TEST_F(EditMenuTest, TheHistoryListJumpsBackAndForthInOneStep) {
  Open(Gradient(60, 40, 1));
  const TBitmap Original = Layer().Image;
  // The erased columns are 5 to 14, 20 to 29 and 35 to 44. They don't overlap, so each step leaves
  // a different picture and a jump to the wrong state shows in the comparison.
  for (int i = 0; i < 3; ++i) {
    Select(ssRect, TRect(5 + 15 * i, 5, 15 + 15 * i, 30));
    Click("MenuEditionEffacer");
  }
  const TBitmap Last = Layer().Image;
  Click("MenuEditionUndo");
  Click("MenuEditionUndo");
  Click("MenuEditionHistoriques");
  THistoForm* H = Main->findChild<THistoForm*>("HistoForm");
  ASSERT_NE(H, nullptr);
  ASSERT_TRUE(H->isVisible());
  EXPECT_EQ(H->Lines(), (std::vector<std::string>{"<Aucun>", "Effacer", "Effacer", "Effacer"}));
  EXPECT_EQ(H->CurrentLine(), 1);
  SaveScreen(H, "undo-history-list");
  // "<Aucun>" in dark red, the states that can be redone in grey.
  {
    const QImage Shown = H->List->viewport()->grab().toImage();
    // One pixel of exactly the colour is enough, because the smoothed edges of the letters blend
    // with the background.
    auto Has = [&](int Line, QColor C) {
      const QRect R = H->List->visualItemRect(H->List->item(Line));
      for (int y = R.top(); y <= R.bottom(); ++y)
        for (int x = R.left(); x <= R.right(); ++x)
          if (Shown.pixelColor(x, y) == C) return true;
      return false;
    };
    const QColor DarkRed(128, 0, 0), Grey = ToQColor(clBtnShadow);
    EXPECT_TRUE(Has(0, DarkRed));
    EXPECT_FALSE(Has(2, DarkRed));
    EXPECT_TRUE(Has(2, Grey));
    EXPECT_TRUE(Has(3, Grey));
    EXPECT_FALSE(Has(1, Grey));
  }

  // Choosing a line changes only the button: it reads "Refaire" for a line after the current state
  // and "Défaire" for one before it. The picture moves when the button is clicked.
  H->List->setCurrentRow(3);
  EXPECT_EQ(H->BUndoRedo->Caption(), "Refaire");
  EXPECT_TRUE(H->BUndoRedo->isEnabled());
  QTest::mouseClick(H->BUndoRedo, Qt::LeftButton);
  EXPECT_EQ(H->CurrentLine(), 3);
  EXPECT_EQ(Undo().Current(), 2);
  EXPECT_TRUE(SameBytes(Layer().Image, Last));
  // The chosen line is now the current state, so there is nowhere left to jump.
  EXPECT_FALSE(H->BUndoRedo->isEnabled());

  H->List->setCurrentRow(0);
  EXPECT_EQ(H->BUndoRedo->Caption(), "Défaire");
  QTest::mouseClick(H->BUndoRedo, Qt::LeftButton);
  EXPECT_EQ(Undo().Current(), -1);
  EXPECT_TRUE(SameBytes(Layer().Image, Original));

  // The copy takes the whole list whatever the current state, with a line break between the lines
  // and none after the last.
  QTest::mouseClick(H->BCopy, Qt::LeftButton);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "<Aucun>\r\nEffacer\r\nEffacer\r\nEffacer");
  H->close();
}

TEST_F(EditMenuTest, ANewUserCopiesPastesCutsAndStrokesAPhotographThenWalksTheHistory) {
  const std::string Photo = std::string(QD_SHARED_DIR) + "/corpora/exif/jpg/Canon_PowerShot_S40.jpg";
  ASSERT_TRUE(Main->OpenImage(Photo, true, false));
  QApplication::processEvents();
  const TBitmap Start = Doc().Layers.GetItem(0).Image;
  QMenu* Edit = Main->findChild<QMenu*>("MenuEditionMenu");
  ASSERT_NE(Edit, nullptr);
  // As a person: the menu opens, the item must be on, then it is clicked.
  auto FromMenu = [&](const char* Name) {
    // Opening the menu lets the program refresh its items. Unlike Click, this helper never enables
    // an item itself, so the ASSERT below tests the state a person would meet.
    Edit->popup(Main->mapToGlobal(QPoint(20, 20)));
    QApplication::processEvents();
    Edit->hide();
    QApplication::processEvents();
    QAction* A = Main->MenuItem(Name);
    ASSERT_TRUE(A->isEnabled()) << Name;
    A->trigger();
    QApplication::processEvents();
  };

  Select(ssEllipse, TRect(40, 30, 200, 150));
  FromMenu("MenuEditionCopier");
  FromMenu("MenuEditionCollerSel");
  ASSERT_EQ(Doc().Layers.GetCount(), 2);
  EXPECT_EQ(Layer().Position, TPoint(40, 30));

  {
    auto X = Ctx();
    // The paste has made the new layer active; the cut is meant for the photograph underneath.
    SelectLayer(*X, 0);
  }
  Select(ssRect, TRect(250, 100, 330, 180));
  FromMenu("MenuEditionCouper");
  // The background has no mask, so the cut paints the second palette colour there; (290, 140) is
  // the middle of the cut area.
  EXPECT_EQ(Layer().Image.GetPixel(290, 140), GetPaletteColor(true));

  Select(ssEllipse, TRect(60, 60, 240, 200));
  FromMenu("MenuEditionContourRempl");
  TCRForm* F = CR();
  ASSERT_NE(F, nullptr);
  F->CBContour->setChecked(true);
  F->CBRempl->setChecked(false);
  F->TBOpacite->setValue(100);
  F->SELargeur->SetValue(6);
  F->ColorEdit1->SetColor(clYellow);
  QTest::mouseClick(F->BApercu, Qt::LeftButton);
  QTest::mouseClick(F->BOk, Qt::LeftButton);
  // Apply followed by OK adds a single step, and the copy adds none.
  EXPECT_EQ(Undo().Names(), (std::vector<std::string>{"Coller", "Couper", "Contour et remplissage"}));
  SaveScreen(Main.get(), "edit-menu-photograph");

  FromMenu("MenuEditionHistoriques");
  THistoForm* H = Main->findChild<THistoForm*>("HistoForm");
  ASSERT_NE(H, nullptr);
  EXPECT_EQ(H->CurrentLine(), 3);
  H->List->setCurrentRow(0);
  QTest::mouseClick(H->BUndoRedo, Qt::LeftButton);
  EXPECT_EQ(Doc().Layers.GetCount(), 1);
  EXPECT_TRUE(SameBytes(Doc().Layers.GetItem(0).Image, Start));
  H->List->setCurrentRow(3);
  QTest::mouseClick(H->BUndoRedo, Qt::LeftButton);
  EXPECT_EQ(Doc().Layers.GetCount(), 2);
  EXPECT_EQ(Undo().Current(), 2);
  H->close();
}

TEST_F(EditMenuTest, APickedColourGoesToTheStrokeElseToTheFill) {
  Open(Solid(40, 30, clWhite));
  TCRForm& F = OpenCR(true, true, 100);
  EXPECT_TRUE(F.SB1->Down());
  F.PipetteColor(clRed);
  EXPECT_EQ(F.ColorEdit1->Color(), clRed);
  // Without the stroke its button is off, and the fill's is pressed.
  F.CBContour->setChecked(false);
  // Turning the stroke off hands the pressed state from SB1 to SB2, and PipetteColor follows it:
  // lime reaches the fill while the stroke keeps its red.
  EXPECT_FALSE(F.SB1->isEnabled());
  EXPECT_TRUE(F.SB2->Down());
  F.PipetteColor(clLime);
  EXPECT_EQ(F.ColorEdit2->Color(), clLime);
  EXPECT_EQ(F.ColorEdit1->Color(), clRed);
  F.close();
  EXPECT_EQ(Undo().GetCount(), 0);
}

namespace {
// The file dialogs answered by the test.
class TPatternAnswers : public TLoadSaveUi {
 public:
  int ShowMessageBox(const std::string&, int, int) override { return 1; }
  // Counts each request, the cancelled ones too; an empty Answer acts as a cancel and leaves the
  // request untouched.
  bool ExecuteOpenDialog(TFileDialogRequest& R) override {
    ++Asked;
    if (Answer.empty()) return false;
    R.FileName = Answer;
    return true;
  }
  bool ExecuteSaveDialog(TFileDialogRequest&) override { return false; }
  void ProcessMessages() override {}
  std::string Answer;
  int Asked = 0;
};
}  // namespace

TEST_F(EditMenuTest, ThePatternBoxAsksForAFileAndACancelLeavesItUnchecked) {
  TPatternAnswers Answers;
  TScopedLoadSaveUi Install(&Answers);
  Open(Solid(40, 30, clWhite));
  TCRForm& F = OpenCR(false, true, 100);
  // With no file name in the box, ticking the pattern has to ask for one. The cancel unticks it
  // again, and the count of 1 shows that this doesn't ask a second time.
  F.EdiMotif->SetText("");
  F.CBMotif->setChecked(true);
  EXPECT_EQ(Answers.Asked, 1);
  EXPECT_FALSE(F.CBMotif->isChecked());
  EXPECT_TRUE(F.ColorEdit2->isEnabled());

  Answers.Answer = std::string(QD_SHARED_DIR) + "/corpora/pngsuite/basn2c08.png";
  F.CBMotif->setChecked(true);
  EXPECT_EQ(Answers.Asked, 2);
  EXPECT_EQ(F.EdiMotif->Text(), Answers.Answer);
  // A pattern takes the place of the plain colour and the style, so both controls go off; after
  // the cancel above the colour was still available.
  EXPECT_FALSE(F.ColorEdit2->isEnabled());
  EXPECT_FALSE(F.CmbStyle->isEnabled());
  QTest::mouseClick(F.BOk, Qt::LeftButton);
  TBitmap Pattern, Mask;
  ASSERT_TRUE(LoadPatternBitmaps(Answers.Answer, Pattern, Mask));
  EXPECT_EQ(Layer().Image.GetPixel(0, 0), Pattern.GetPixel(0, 0));
  // The pattern is 32 pixels wide and repeats across the 40 of the layer, so column 33 shows
  // pattern column 33 - 32 = 1.
  EXPECT_EQ(Layer().Image.GetPixel(33, 5), Pattern.GetPixel(1, 5));
}

TEST_F(EditMenuTest, BothSpecialPastesMakeALayerNamedAfterTheirSubMenu) {
  for (const char* Item : {"MenuEditionCollageMasque2", "MenuEditionCollageMasque"}) {
    SCOPED_TRACE(Item);
    Open(Solid(80, 60, clWhite));
    const TBitmap Picture = Gradient(40, 20, 6);
    ClipboardData().SetData(&Picture, nullptr, 96);
    Click(Item);
    EXPECT_EQ(Doc().Layers.GetCount(), 2);
    // Asserted before the current item is read, since an empty history has none to read.
    ASSERT_EQ(Undo().GetCount(), 1);
    EXPECT_EQ(Undo().GetCurrentItem()->Name, "Collage spécial");
    EXPECT_EQ(Kind(Undo().GetCurrentItem()), ukCreateLayer);
  }
}

TEST_F(EditMenuTest, AMergedCopyPastesBackOverTheSelection) {
  Open(Gradient(100, 80, 2));
  {
    auto X = Ctx();
    AddLayerFromBitmap(*X, "#1", Solid(30, 30, clRed), nullptr, 20, 20);
  }
  // The selection takes in background and part of the red layer, which covers (20, 20) to (50,
  // 50). In the pasted layer, point (15, 15) is canvas (25, 25), on the red, and (0, 0) is canvas
  // (10, 10), on the background.
  Select(ssRect, TRect(10, 10, 40, 30));
  Click("MenuEditionCopierFusion");
  Click("MenuEditionCollerSel");
  ASSERT_EQ(Doc().Layers.GetCount(), 3);
  EXPECT_EQ(Layer().Position, TPoint(10, 10));
  EXPECT_EQ(Layer().Image.Width(), 30);
  // The visible layers merged: the red layer over the background.
  EXPECT_EQ(Layer().Image.GetPixel(15, 15), clRed);
  EXPECT_EQ(Layer().Image.GetPixel(0, 0), Doc().Layers.GetItem(0).Image.GetPixel(10, 10));
}

TEST_F(EditMenuTest, PasteAsImageOpensAWindowEvenWithoutAnImage) {
  ASSERT_TRUE(ImageWindows().empty());
  const TBitmap Picture = Gradient(30, 20, 8);
  ClipboardData().SetData(&Picture, nullptr, 96);
  Click("MenuEditionCollerImg");
  // Doc() reads the active image window, so the test must stop here if none was opened.
  ASSERT_EQ(ImageWindows().size(), 1u);
  EXPECT_EQ(Doc().Layers.GetItem(0).Image.Width(), 30);
  EXPECT_EQ(Doc().Layers.GetItem(0).Image.GetPixel(3, 4), Picture.GetPixel(3, 4));
}

TEST_F(EditMenuTest, SmoothingIsOfferedForAShapedSelectionOnTrueColourOnly) {
  struct TCase {
    int Colors;
    TMyShape Shape;
    bool Shown;
  } Cases[] = {{1 << 24, ssEllipse, true}, {1 << 24, ssRect, false}, {256, ssEllipse, false}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Colors);
    SCOPED_TRACE(int(C.Shape));
    Open(Solid(40, 30, clWhite), C.Colors);
    Select(C.Shape, TRect(5, 5, 30, 25));
    TCRForm& F = OpenCR(true, false, 100);
    // Both conditions are needed: the rectangle fails on its shape and the 256-colour picture on
    // its depth. The dialog is closed after each case so that the next opening sets the box anew.
    EXPECT_EQ(F.CBLisser->isVisible(), C.Shown);
    F.close();
  }
}
