/*
 * Drives the tool palette and the road from a mouse event in an image window to the handler of the
 * chosen tool. The palette tests change its controls, or the document it looks at, and read back
 * buttons, option pages, colours, sizes and saved values. The road tests register a recording or
 * painting handler for a tool number, select that tool and send Qt events to the view's viewport.
 * A picture is opened and UpdateToolAvailability called before a painting tool is selected,
 * because the palette falls back to the selection tool when the layer does not allow the pressed
 * one. StrokeState links the two sides: a handler that sets Stroke at the press also gets the
 * moves and the release.
 */
#include <gtest/gtest.h>

#include <QStackedWidget>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "QtTestSupport.h"
#include "ToolFixtures.h"
#include "shell/ActiveEditContext.h"
#include "document/UndoList.h"
#include "platform/qt/Controls.h"
#include "platform/qt/Forms.h"
#include "raster/effects/Pattern32.h"
#include "shell/MenuTranslation.h"
#include "tools/Swatches.h"
#include "widgets/SpecialEdit.h"
#include "widgets/SpinEdits.h"

using namespace tools_test;

namespace {

// The bar also holds actions for hidden tools, so the visible ones are counted, not the list's
// length.
int VisibleToolButtons(TOutilsForm& P) {
  int N = 0;
  for (QAction* A : P.TlbBtn->actions()) N += A->isVisible();
  return N;
}

// Gives the viewport point of a picture pixel. It holds for the zoom and scroll of this moment, so
// it must be worked out again after the view moves.
QPoint PictureAt(TNewImgForm& W, int X, int Y) {
  const TPoint P = W.Image().ImageToScreenPoint(TPoint(X, Y));
  return QPoint(P.X, P.Y);
}

}  // namespace

TEST(ToolPalette, EveryOptionPageShowsItsWholeCaptions) {
  TToolFixture F;
  TOutilsForm& P = *F.Palette;
  const auto Doc = Picture(120, 90);
  F.Open(*Doc);
  P.UpdateToolAvailability();
  // The layer page names the active layer.
  F.Click(P.BtnLayer);
  const QStringList Cut = ClippedCaptions(&P);
  EXPECT_TRUE(Cut.isEmpty()) << Cut.join('\n').toStdString();
  // The captions were checked above in one go; this loop just saves a picture of each page,
  // numbered with two digits, as in palette_page_03.
  for (int I = 0; I < P.NbkOptions->count(); ++I) {
    P.NbkOptions->setCurrentIndex(I);
    SaveScreen(&P, QString("palette_page_%1").arg(I, 2, 10, QChar('0')));
  }
}

TEST(ToolPalette, CreationAndToolButtons) {
  TToolFixture F;
  TOutilsForm& P = *F.Palette;
  EXPECT_EQ(P.objectName(), "OutilsForm");
  EXPECT_EQ(P.windowTitle(), QString::fromUtf8("Outils"));
  EXPECT_EQ(VisibleToolButtons(P), 15);
  EXPECT_EQ(P.NbkOptions->count(), 17);
  EXPECT_EQ(P.DownButton(), P.BtnSel);
  EXPECT_EQ(P.NbkOptions->currentIndex(), 0);
  EXPECT_EQ(P.SwatchIndex(), 0);  // read when shown
  {
    // Not shown, so its swatch index stays at -1. While it lives it is the current palette host,
    // and its end gives the place back to P, as checked below.
    TOutilsForm Hidden;
    EXPECT_EQ(Hidden.SwatchIndex(), -1);
    EXPECT_EQ(CurrentToolPaletteHost(), &Hidden);
  }
  EXPECT_EQ(P.GetPaletteColor(false), clBlack);
  EXPECT_EQ(P.GetPaletteColor(true), clWhite);
  EXPECT_EQ(CurrentToolPaletteHost(), &P);
  // The key letter joins the hint with the texts (applied for the main window).
  EXPECT_EQ(P.BtnPinceau1->toolTip(), QString::fromUtf8("Outil Pinceau"));
  TranslateToolPalette(&P, nullptr);
  EXPECT_EQ(P.BtnPinceau1->toolTip(), QString::fromUtf8("Outil Pinceau [P]"));
  EXPECT_EQ(P.BtnSel->toolTip(), QString::fromUtf8("Outil Sélection [A..J]"));

  const auto Doc = Picture(120, 90);
  F.Open(*Doc);
  P.UpdateToolAvailability();
  // Clicks on the buttons: the page follows the tag; the eraser hides the mode.
  struct TCase {
    QAction* Button;
    int Page;
    bool ModeVisible;
  };
  // The brush and the eraser share page 4, where the mode box is what tells them apart. The
  // selection tool comes last, so its page 0 is reached from another page and not just left over.
  const TCase Cases[] = {{P.BtnPinceau1, 4, true}, {P.BtnGomme, 4, false}, {P.BtnPinceau2, 5, true},
                         {P.BtnLayer, 12, true},   {P.BtnArt, 15, true},   {P.BtnScroll, 7, true},
                         {P.BtnTampon, 9, true},   {P.BtnSel, 0, true}};
  for (const TCase& C : Cases) {
    F.Click(C.Button);
    EXPECT_EQ(P.DownButton(), C.Button) << C.Button->objectName().toStdString();
    EXPECT_EQ(P.NbkOptions->currentIndex(), C.Page) << C.Button->objectName().toStdString();
    // isHidden() reads the widget's own flag, whereas isVisible() would also depend on its parents
    // being on screen.
    EXPECT_EQ(!P.EdiDessinMode->isHidden(), C.ModeVisible) << C.Button->objectName().toStdString();
  }
  EXPECT_EQ(F.OutilsHost.Log.back(), "refresh");
  // Numbers not in the list (the hidden tools) mean the selection tool.
  P.SelectTool(ToolPinceau1);
  for (int Number : {14, 15, 17, 99}) {
    // Back to the brush before each number; otherwise the second one would find the selection tool
    // already down and prove nothing.
    P.SelectTool(ToolPinceau1);
    P.SelectTool(Number);
    EXPECT_EQ(P.DownButton(), P.BtnSel) << Number;
  }
  P.SelectTool(ToolLayer);
  EXPECT_TRUE(P.IsLayerToolActive());
  // Choosing the layer tool also turns on the layer frame in the open image window.
  EXPECT_TRUE(ImageWindows().front()->Image().ShowLayerFrame());
  SaveScreen(&P, "tools_palette_layer_page");
}

// I image, C > 256 colours, E visible and unlocked, P picture layer, K no key
// colour on the background, X text layer.
TEST(ToolPalette, AvailabilityTruthTable) {
  TToolFixture F;
  TOutilsForm& P = *F.Palette;
  // No picture is open yet: the pipette cannot stay pressed, and the selection tool is the one
  // visible button left enabled.
  P.SelectTool(ToolPipette);
  P.UpdateToolAvailability();
  for (QAction* A : P.TlbBtn->actions())
    if (A->isVisible()) EXPECT_EQ(A->isEnabled(), A == P.BtnSel) << A->objectName().toStdString();
  for (QAction* A : P.TlbSel->actions()) EXPECT_FALSE(A->isEnabled());
  EXPECT_EQ(P.DownButton(), P.BtnSel);

  const auto Doc = Picture(60, 40);
  TNewImgForm& W = *F.Open(*Doc);
  TMyImageLayered& D = W.Image();
  // The cases change this layer in place, through the reference, so no picture has to be opened
  // for each row.
  TLayerItem& L = *D.GetActiveLayer();
  struct TCase {
    int Colors;
    bool Visible, Locked, Keyed;
    TLayerKind Kind;
    bool Paint, Wand, Eraser, Pressure;
  };
  // Painting needs all five conditions at once. The wand does without the colours and the key, and
  // also works on a text layer, but not on an adjustment layer. The eraser works where painting
  // does and on a keyed background too. The pressure controls go off with the key alone: in the
  // third row, 256 colours and keyed, wand and eraser are on while paint and pressure are off.
  const TCase Cases[] = {
      {16777216, true, false, false, lkBitmap, true, true, true, true},
      {256, true, false, false, lkBitmap, false, true, false, true},
      {256, true, false, true, lkBitmap, false, true, true, false},
      {16777216, true, false, true, lkBitmap, false, true, true, false},
      {16777216, false, false, false, lkBitmap, false, false, false, true},
      {16777216, true, true, false, lkBitmap, false, false, false, true},
      {16777216, true, false, false, lkText, false, true, false, true},
      {16777216, true, false, false, lkAdjustment, false, false, false, true},
  };
  for (const TCase& C : Cases) {
    D.ColorCount = C.Colors;
    L.Visible = C.Visible;
    L.Locked = C.Locked;
    L.Image.SetTransparent(C.Keyed);
    L.Kind = C.Kind;
    // Checked again for each row, because an update that forbids painting also unchecks it, and
    // the next row must start from a checked box.
    P.CBContour->SetChecked(true);
    P.UpdateToolAvailability();
    // The row number comes from the distance between addresses, which works because C is a
    // reference into Cases and not a copy.
    const std::string Where = std::to_string(int(&C - Cases));
    for (QAction* A : {P.BtnLigne, P.BtnRemplir, P.BtnPinceau1, P.BtnPinceau2, P.BtnGoutte, P.BtnAero, P.BtnTampon,
                       P.BtnDoigt, P.BtnArt})
      EXPECT_EQ(A->isEnabled(), C.Paint) << Where << " " << A->objectName().toStdString();
    EXPECT_EQ(P.BtnMagic->isEnabled(), C.Wand) << Where;
    EXPECT_EQ(P.BtnGomme->isEnabled(), C.Eraser) << Where;
    EXPECT_EQ(P.TBDessin->isEnabled(), C.Pressure) << Where;
    EXPECT_EQ(P.CBFade->isEnabled(), C.Pressure) << Where;
    EXPECT_EQ(P.CBContour->isEnabled(), C.Paint) << Where;
    EXPECT_EQ(P.CBContour->Checked(), C.Paint) << Where;
    EXPECT_EQ(P.CBRemplir->isEnabled(), C.Paint) << Where;
    // These three do not depend on the state of the layer, just on a picture being open.
    for (QAction* A : {P.BtnPipette, P.BtnScroll, P.BtnLayer}) EXPECT_TRUE(A->isEnabled());
    EXPECT_TRUE(P.TlbSel->actions().front()->isEnabled());
  }
  // The pressed tool loses its button: the selection tool takes over.
  L.Kind = lkBitmap;
  // Back to the state of the first row, in which the next tool can be selected; then the colour
  // count alone takes it away.
  L.Visible = true;
  L.Locked = false;
  L.Image.SetTransparent(false);
  D.ColorCount = 16777216;
  P.UpdateToolAvailability();
  P.SelectTool(ToolGoutte);
  EXPECT_EQ(P.DownButton(), P.BtnGoutte);
  D.ColorCount = 16;
  P.UpdateToolAvailability();
  EXPECT_EQ(P.DownButton(), P.BtnSel);
}

TEST(ToolPalette, ColoursSwatchesAndTheWebEdit) {
  TToolFixture F;
  TOutilsForm& P = *F.Palette;
  // The low byte is red: 0x336699 gives R = 0x99 = 153, V = 0x66 = 102 and B = 0x33 = 51, and the
  // web text has the bytes the other way round, #996633.
  P.SetPaletteColor(0x336699, false);
  EXPECT_EQ(P.LblR->Caption(), "R = 153");
  EXPECT_EQ(P.LblV->Caption(), "V = 102");
  EXPECT_EQ(P.LblB->Caption(), "B = 51");
  EXPECT_EQ(P.EdiHTML->Text(), "#996633");
  // The web edit shows the foreground, so a change of the background leaves its text alone.
  P.SetPaletteColor(0x00FF00, true);
  EXPECT_EQ(P.EdiHTML->Text(), "#996633");
  QTest::mouseClick(P.ImgSwap, Qt::LeftButton);
  EXPECT_EQ(P.GetPaletteColor(false), TColor(0x00FF00));
  EXPECT_EQ(P.GetPaletteColor(true), TColor(0x336699));
  // Document commands that paint (a background fill, a cleared area) read the same colours.
  EXPECT_EQ(::GetPaletteColor(false), TColor(0x00FF00));
  EXPECT_EQ(::GetPaletteColor(true), TColor(0x336699));
  QTest::mouseClick(P.ImgNB, Qt::LeftButton);
  EXPECT_EQ(P.GetPaletteColor(false), clBlack);
  EXPECT_EQ(P.GetPaletteColor(true), clWhite);

  // The web edit: a good text sets, a bad one is put back.
  P.EdiHTML->SetText("#102030");
  P.ValidateEdiHTML();
  // #102030 is red 10, green 20, blue 30 in hexadecimal, which makes 0x302010 as a TColor.
  EXPECT_EQ(P.GetPaletteColor(false), TColor(0x302010));
  P.EdiHTML->SetText("nothing");
  P.ValidateEdiHTML();
  EXPECT_EQ(P.GetPaletteColor(false), TColor(0x302010));
  EXPECT_EQ(P.EdiHTML->Text(), "#102030");

  // A click on a swatch panel runs the colour dialog.
  F.OutilsHost.DialogColor = 0x123456;
  QTest::mouseClick(P.PnlFond, Qt::LeftButton);
  EXPECT_EQ(P.GetPaletteColor(true), TColor(0x123456));

  // Palette 0: a click on a frame line picks the cell, not grey.
  P.SetSwatchIndex(0);
  const int CW = (79 + 1) / 8, CH = (49 + 1) / 5;  // 10 x 10 cells
  // The grid has 8 cells to a row, so the index is row * 8 + column. The point (19, 10) lies in
  // column 1 of row 1, cell 9, on its frame line.
  ASSERT_EQ(SwatchColorAt(P.ImgGrad->Bitmap, 0, 2 * CW - 1, CH), SwatchGrid[8 + 1]);
  QTest::mouseClick(P.ImgGrad, Qt::LeftButton, {}, QPoint(2 * CW - 1, CH + 3));
  EXPECT_EQ(P.GetPaletteColor(false), SwatchGrid[8 + 1]);
  // (42, 42) is column 4 of row 4, cell 32 + 4 = 36, and the right button sets the background.
  QTest::mouseClick(P.ImgGrad, Qt::RightButton, {}, QPoint(4 * CW + 2, 4 * CH + 2));
  EXPECT_EQ(P.GetPaletteColor(true), SwatchGrid[32 + 4]);
  // The hue strip: red at the top.
  QTest::mouseClick(P.ImgGrad2, Qt::LeftButton, {}, QPoint(5, 0));
  EXPECT_EQ(P.GetPaletteColor(false), TColor(0x0000FF));
  // Previous from palette 0 wraps to 11; a ramp picks its pixel.
  QTest::mouseClick(P.BtnPrevGrad, Qt::LeftButton);
  EXPECT_EQ(P.SwatchIndex(), 11);
  // Two steps forward from 11: the first wraps to 0, the second reaches 1.
  QTest::mouseClick(P.BtnNextGrad, Qt::LeftButton);
  QTest::mouseClick(P.BtnNextGrad, Qt::LeftButton);
  EXPECT_EQ(P.SwatchIndex(), 1);
  QTest::mouseClick(P.ImgGrad, Qt::LeftButton, {}, QPoint(0, 10));
  EXPECT_EQ(P.GetPaletteColor(false), TColor(0x0000FF));
  SaveScreen(&P, "tools_palette_swatches");

  // The remembered swatch index: 12 or text give palette 0.
  for (const char* Text : {"12", "abc", "-1"}) {
    P.SetExtraParam(2, Text);
    EXPECT_EQ(P.SwatchIndex(), 0) << Text;
  }
  // 7 lies within 0..11 and is taken as it is. Parameters 0 and 1, used below, carry the
  // foreground and the background as web texts.
  P.SetExtraParam(2, "7");
  EXPECT_EQ(P.SwatchIndex(), 7);
  std::string Value;
  P.SetPaletteColor(0x336699, false);
  P.GetExtraParam(0, Value);
  EXPECT_EQ(Value, "#996633");
  P.SetExtraParam(1, "#0A0B0C");
  EXPECT_EQ(P.GetPaletteColor(true), TColor(0x0C0B0A));
}

TEST(ToolPalette, DockingWidths) {
  TToolFixture F;
  TOutilsForm& P = *F.Palette;
  EXPECT_EQ(P.GetDockState(), 0);
  // The full palette is 544 high. A 1080-pixel screen has room for it; a 600-pixel one leaves 423,
  // and the rest is reached by scrolling.
  EXPECT_EQ(FloatingClientHeight(600), 423);
  EXPECT_EQ(FloatingClientHeight(1080), 544);
  // Unscaled takes the display scaling out, so that the sizes compare with the plain numbers on
  // any screen.
  EXPECT_EQ(Unscaled(&P, P.height()), 544);
  EXPECT_EQ(P.VertScrollRange(), 0);
  {
    // A 600-pixel screen: 423 high, scrolling over 544.
    TOutilsForm Low(nullptr, 600);
    Low.show();
    QApplication::processEvents();
    EXPECT_EQ(Unscaled(&Low, Low.height()), 423);
    EXPECT_EQ(Low.VertScrollRange(), 544);
    // Docking and floating again must bring back the reduced height of 423, not the full 544.
    Low.DockPalette(1);
    Low.DockPalette(0);
    EXPECT_EQ(Unscaled(&Low, Low.height()), 423);
    EXPECT_EQ(Unscaled(&Low, Low.width()), 97 - 2);
    SaveScreen(&Low, "tools_palette_low_screen");
  }
  QWidget Main;
  Main.resize(800, 600);
  // Emptied here so that the log holds just the calls made by the docking that follows.
  F.OutilsHost.Log.clear();
  P.DockPalette(1);
  EXPECT_EQ(P.GetDockState(), 1);
  // State 1 is 99 wide and shows the bevel; the floating state 0 and state 2 are both 95 wide.
  EXPECT_EQ(Unscaled(&P, P.width()), 97 + 2);
  EXPECT_TRUE(!P.BvlOutils->isHidden());
  // Hiding on the way chooses the selection tool.
  const std::vector<std::string> Expected = {"refresh", "place 1 2", "refit"};
  EXPECT_EQ(F.OutilsHost.Log, Expected);
  P.DockPalette(0);
  EXPECT_EQ(Unscaled(&P, P.width()), 97 - 2);
  EXPECT_TRUE(P.BvlOutils->isHidden());
  P.DockPalette(2);
  EXPECT_EQ(Unscaled(&P, P.width()), 97 - 2);
  F.OutilsHost.Log.clear();
  P.DockPalette(2);  // already there
  EXPECT_TRUE(F.OutilsHost.Log.empty());
}

TEST(ToolPalette, TwoOpacityEditsGiveOneUndoItem) {
  TToolFixture F;
  TOutilsForm& P = *F.Palette;
  auto Doc = Picture(60, 40);
  Doc->AddBitmapLayer(Solid(30, 20, clRed), nullptr, "Haut", 100, TPoint(5, 5));
  TNewImgForm& W = *F.Open(*Doc);
  // The upper layer is made active before the layer tool is chosen, so that the page opens with
  // this layer's values.
  W.Image().SetActiveIndex(1);
  P.SelectTool(ToolLayer);
  EXPECT_TRUE(P.SELayerAlpha->isEnabled());
  EXPECT_TRUE(P.EdiLayerMode->isEnabled());
  EXPECT_EQ(P.SELayerAlpha->Value(), 100);
  EXPECT_EQ(W.UndoList().GetCount(), 0);
  // Edits in a row on the same layer join one item: 100 to 60 to 40 counts once, and the
  // visibility click further down joins it too.
  P.SELayerAlpha->SetValue(60);
  P.SELayerAlpha->SetValue(40);
  EXPECT_EQ(W.UndoList().GetCount(), 1);
  EXPECT_EQ(W.UndoList().GetCurrentItem()->Name, "Calque > Options...");
  EXPECT_EQ(W.Image().GetActiveLayer()->Opacity, 40);
  // The point is near the left edge, where the box itself is, and not in the middle of the
  // control.
  QTest::mouseClick(P.CBVisible, Qt::LeftButton, {}, QPoint(4, 8));
  EXPECT_FALSE(W.Image().GetActiveLayer()->Visible);
  EXPECT_EQ(W.UndoList().GetCount(), 1);
  // A hidden layer has its opacity edit switched off.
  EXPECT_FALSE(P.SELayerAlpha->isEnabled());
  // One step goes back to before the first edit: the opacity returns to 100, not to 60, and the
  // layer is visible again.
  UndoStep(*ActiveEditContext());
  EXPECT_EQ(W.Image().GetActiveLayer()->Opacity, 100);
  EXPECT_TRUE(W.Image().GetActiveLayer()->Visible);
  // The background without a mask: the opacity stays off.
  W.Image().SetActiveIndex(0);
  // The layer was changed from outside the palette, so the page is asked to read the active layer
  // again.
  P.ShowLayerOptions();
  EXPECT_FALSE(P.SELayerAlpha->isEnabled());
  EXPECT_FALSE(P.EdiLayerMode->isEnabled());
}

TEST(ToolPalette, CommittedEditsAreClampedOrGetTheirDefault) {
  TToolFixture F;
  TOutilsForm& P = *F.Palette;
  P.SelectTool(ToolSelection);
  P.NbkOptions->setCurrentIndex(2);
  P.SELineWidth->setFocus();
  P.SELineWidth->SetText("");
  P.SEFillTolerance->SetText("");
  // Above the range: the commit cuts 500 down to 100.
  P.SELineOpacite->SetText("500");
  // A widget can have the focus only in an active window, and a test run may not get one, so the
  // focus is required just when the palette is active.
  EXPECT_TRUE(P.HasFocusedInputControl(false) || !P.isActiveWindow());
  // Settles the pending texts of all three edits, including the two that do not have the focus.
  P.CommitPendingEdits();
  EXPECT_EQ(P.SELineWidth->Value(), 2);
  EXPECT_EQ(P.SEFillTolerance->Value(), 30);
  EXPECT_EQ(P.SELineOpacite->Value(), 100);
}

// --- the mouse road through a real image window ---

TEST(ToolRoad, DispatchOrderMiddleButtonCtrlAndSpace) {
  TToolFixture F;
  TOutilsForm& P = *F.Palette;
  std::vector<std::string> Log;
  // Both handlers write to one log, so an entry from the wrong tool would show as well. The log is
  // declared first and outlives them, and the registrations end before the handlers do.
  TRecordingHandler Brush(&Log), Fill(&Log);
  TScopedToolHandler R1(ToolPinceau1, &Brush), R2(ToolRemplir, &Fill);
  const auto Doc = Picture(200, 150, 0x336699);
  TNewImgForm& W = *F.Open(*Doc);
  P.UpdateToolAvailability();
  QWidget* VP = W.ViewWidget().viewport();
  const QPoint At = PictureAt(W, 20, 30);

  P.SelectTool(ToolPinceau1);
  QTest::mousePress(VP, Qt::LeftButton, {}, At);
  QTest::mouseMove(VP, At + QPoint(5, 0));
  QTest::mouseRelease(VP, Qt::LeftButton, {}, At + QPoint(5, 0));
  // No stroke ran (the recording handler starts none): moves and release stay out.
  ASSERT_EQ(Log.size(), 1u);
  // The handler gets the viewport coordinates of the event, not picture pixels.
  EXPECT_EQ(Log[0], "down L " + std::to_string(At.x()) + "," + std::to_string(At.y()));

  // The middle button never reaches a tool.
  Log.clear();
  QTest::mouseClick(VP, Qt::MiddleButton, {}, At);
  EXPECT_TRUE(Log.empty());

  // Ctrl with the brush picks the colour instead; right: the background.
  QTest::mouseClick(VP, Qt::LeftButton, Qt::ControlModifier, At);
  EXPECT_TRUE(Log.empty());
  EXPECT_EQ(P.GetPaletteColor(false), TColor(0x336699));
  QTest::mouseClick(VP, Qt::RightButton, Qt::ControlModifier, At);
  EXPECT_EQ(P.GetPaletteColor(true), TColor(0x336699));
  // Ctrl is let go so that the next part tests the space key by itself.
  QTest::keyRelease(VP, Qt::Key_Control);

  // Space with the fill tool borrows the move tool; the fill does not run.
  P.SelectTool(ToolRemplir);
  QTest::keyPress(VP, Qt::Key_Space);
  EXPECT_TRUE(P.IsScrollToolActive());
  QTest::mouseClick(VP, Qt::LeftButton, {}, At);
  EXPECT_TRUE(Log.empty());
  QTest::keyRelease(VP, Qt::Key_Space);
  EXPECT_FALSE(P.IsScrollToolActive());
  // With the space key up, the same click reaches the fill tool again.
  QTest::mouseClick(VP, Qt::LeftButton, {}, At);
  ASSERT_EQ(Log.size(), 1u);
  EXPECT_EQ(Log[0].substr(0, 6), "down L");

  // The palette hidden: nothing reaches the tools.
  Log.clear();
  P.hide();
  QTest::mouseClick(VP, Qt::LeftButton, {}, At);
  EXPECT_TRUE(Log.empty());
  EXPECT_EQ(P.DownButton(), P.BtnSel);  // hiding chooses the selection tool
}

TEST(ToolRoad, AStrokeWithRealMouseEventsPaintsAndUndoes) {
  TToolFixture F;
  TOutilsForm& P = *F.Palette;
  TSquareTool Disc;
  TScopedToolHandler Register(ToolPinceau1, &Disc);
  const auto Doc = Picture(200, 150, clWhite);
  TNewImgForm& W = *F.Open(*Doc);
  P.UpdateToolAvailability();
  P.SelectTool(ToolPinceau1);
  QWidget* VP = W.ViewWidget().viewport();
  // Layer refers to the living image and follows the stroke and its undo, while Before is a copy
  // taken in advance.
  const TBitmap& Layer = W.Image().GetActiveLayer()->Image;
  const TBitmap Before = Layer;

  QTest::mousePress(VP, Qt::LeftButton, {}, PictureAt(W, 20, 20));
  EXPECT_TRUE(P.IsPaintStrokeActive());
  // Ctrl during a running stroke changes nothing until the release.
  QTest::mouseMove(VP, PictureAt(W, 60, 20));
  // mouseMove() has no parameter for modifier keys, so the event is sent through mouseEvent().
  QTest::mouseEvent(QTest::MouseMove, VP, Qt::NoButton, Qt::ControlModifier, PictureAt(W, 100, 20));
  QTest::mouseRelease(VP, Qt::LeftButton, {}, PictureAt(W, 100, 20));
  EXPECT_FALSE(P.IsPaintStrokeActive());
  // The rows are 24-bit with blue first, so byte 3 * X + 2 is red and byte 3 * X is blue.
  auto Red = [&](int X, int Y) { return Layer.ScanLine(Y)[3 * X + 2] == 0xFF && Layer.ScanLine(Y)[3 * X] == 0; };
  // The events came at 20, 60 and 100. The points between them must be red too, so the stroke
  // joins them without gaps.
  for (int X = 20; X <= 100; X += 10) EXPECT_TRUE(Red(X, 20)) << X;
  EXPECT_FALSE(Red(20, 40));
  // The press, the moves and the release together make a single undo item.
  EXPECT_EQ(W.UndoList().GetCount(), 1);
  SaveScreen(&W, "tools_road_stroke");
  UndoStep(*ActiveEditContext());
  EXPECT_TRUE(SameBytes(Layer, Before));

  // Shift held from a drag's start going 10 right and 3 down: a horizontal line.
  QTest::mousePress(VP, Qt::LeftButton, Qt::ShiftModifier, PictureAt(W, 30, 80));
  // The first move settles the direction: 10 across against 3 down is horizontal.
  QTest::mouseEvent(QTest::MouseMove, VP, Qt::NoButton, Qt::ShiftModifier, PictureAt(W, 40, 83));
  // Shift is up by now and the pointer is 40 rows lower, but the direction holds until the
  // release: the paint reaches (90, 80) and not (90, 120).
  QTest::mouseEvent(QTest::MouseMove, VP, Qt::NoButton, {}, PictureAt(W, 90, 120));
  QTest::mouseRelease(VP, Qt::LeftButton, {}, PictureAt(W, 90, 120));
  EXPECT_TRUE(Red(90, 80));
  EXPECT_FALSE(Red(90, 120));
}

TEST(ToolRoad, TheMoveToolScrollsOnlyBeyondOneStep) {
  TToolFixture F;
  TOutilsForm& P = *F.Palette;
  // Far larger than the window, so that there is something to scroll.
  const auto Doc = Picture(3000, 3000, clWhite);
  TNewImgForm& W = *F.Open(*Doc, false, "/tmp/big.png", false);
  P.UpdateToolAvailability();
  P.SelectTool(ToolScroll);
  QTest::mouseClick(P.RBScrollSacade, Qt::LeftButton, {}, QPoint(4, 8));
  ASSERT_EQ(P.ScrollStepSize(), 16);
  TMyImageLayered& V = W.Image();
  // Moved away from the corner first, so that the drag has room to scroll back towards it.
  V.ScrollBy(500, 500);
  const int H0 = V.HorzPosition(), V0 = V.VertPosition();
  ASSERT_GT(H0, 0);
  QWidget* VP = W.ViewWidget().viewport();
  const QPoint Start(160, 160);
  QTest::mousePress(VP, Qt::LeftButton, {}, Start);
  // Exactly one step of 16 both ways is not enough; the pointer must go beyond it.
  QTest::mouseMove(VP, Start + QPoint(16, 16));
  EXPECT_EQ(V.HorzPosition(), H0);
  EXPECT_EQ(V.VertPosition(), V0);
  QTest::mouseMove(VP, Start + QPoint(40, 0));
  QTest::mouseRelease(VP, Qt::LeftButton, {}, Start + QPoint(40, 0));
  // 40 pixels hold two whole steps of 16, so the view moves by 32 and the remaining 8 do not
  // count.
  EXPECT_EQ(V.HorzPosition(), H0 - 32);  // the picture follows the pointer, in steps
  EXPECT_EQ(V.VertPosition(), V0);
  EXPECT_FALSE(StrokeState.Scroll);
}

namespace {

// Starts a stroke at the press as the airbrush does, and logs the calls.
class TSprayRecorder : public TRecordingHandler {
 public:
  using TRecordingHandler::TRecordingHandler;
  void MouseDown(TMouseButton B, TShiftState S, int X, int Y) override {
    TRecordingHandler::MouseDown(B, S, X, Y);
    // Without a running stroke the moves and the release would not reach the handler, as the brush
    // test above shows for the plain recorder.
    StrokeState.Stroke = true;
  }
  void MouseUp(TShiftState S) override {
    TRecordingHandler::MouseUp(S);
    StrokeState.Stroke = false;
  }
};

}  // namespace

namespace {

// Starts a stroke at the press and logs the keys and buttons each call was given.
class TShiftRecorder : public TToolHandler {
 public:
  std::vector<std::string> Log;
  // The letters come in a fixed order, whatever order the keys were pressed in: Shift, Ctrl and
  // the left button give "SCL", and nothing held gives an empty text, hence "up " with its space.
  static std::string Keys(TShiftState S) {
    std::string K;
    for (auto [Item, Name] : {std::pair{ssShift, "S"}, {ssCtrl, "C"}, {ssAlt, "A"}, {ssLeft, "L"}, {ssRight, "R"}})
      if (S.Contains(Item)) K += Name;
    return K;
  }
  void MouseDown(TMouseButton, TShiftState S, int, int) override {
    Log.push_back("down " + Keys(S));
    // Marks a stroke as running, so that the moves and the release are passed on too; MouseUp ends
    // it.
    StrokeState.Stroke = true;
  }
  void MouseMove(TShiftState S, int, int) override { Log.push_back("move " + Keys(S)); }
  void MouseUp(TShiftState S) override {
    Log.push_back("up " + Keys(S));
    StrokeState.Stroke = false;
  }
};

}  // namespace

// The tool is given the keys of the mouse event that reached the window, and
// a timer tick the keys of the last one.
TEST(ToolRoad, TheToolTakesTheKeysOfItsMouseEvents) {
  TToolFixture F;
  TOutilsForm& P = *F.Palette;
  TShiftRecorder Blur, Spray;
  TScopedToolHandler R1(ToolGoutte, &Blur), R2(ToolAero, &Spray);
  const auto Doc = Picture(200, 150);
  TNewImgForm& W = *F.Open(*Doc);
  P.UpdateToolAvailability();
  P.SelectTool(ToolGoutte);
  QWidget* VP = W.ViewWidget().viewport();
  const QPoint At = PictureAt(W, 50, 50);
  struct TCase {
    Qt::KeyboardModifiers Press, Move, Release;
    std::vector<std::string> Log;
  };
  // Each event brings its own keys: in the third row Ctrl is there at the press, gone at the move
  // and back at the release. With this tool Ctrl is passed on, where the brush turns it into a
  // colour pick. The left button is missing from the release because it is already up.
  const TCase Cases[] = {
      {{}, {}, {}, {"down L", "move L", "up "}},
      {Qt::ShiftModifier, Qt::ShiftModifier, {}, {"down SL", "move SL", "up "}},
      {Qt::ControlModifier, {}, Qt::ControlModifier, {"down CL", "move L", "up C"}},
      {Qt::ShiftModifier | Qt::ControlModifier, Qt::AltModifier, Qt::ShiftModifier,
       {"down SCL", "move AL", "up S"}},
  };
  for (const TCase& C : Cases) {
    Blur.Log.clear();
    QTest::mousePress(VP, Qt::LeftButton, C.Press, At);
    QTest::mouseEvent(QTest::MouseMove, VP, Qt::NoButton, C.Move, At + QPoint(7, 3));
    QTest::mouseRelease(VP, Qt::LeftButton, C.Release, At + QPoint(7, 3));
    EXPECT_EQ(Blur.Log, C.Log) << C.Log[0];
  }
  // The airbrush's tick repeats the keys of the press, Shift let go since.
  P.SelectTool(ToolAero);
  // A tick has no mouse event to take a place from, so the real pointer is put on the spot first.
  QCursor::setPos(VP->mapToGlobal(At));
  QTest::mousePress(VP, Qt::LeftButton, Qt::ShiftModifier, At);
  QTest::keyRelease(VP, Qt::Key_Shift);
  // Called directly instead of waiting for the timer. The Shift release was a key event, not a
  // mouse event, so the tick still reports "SL".
  P.AutoRepeatTick();
  QTest::mouseRelease(VP, Qt::LeftButton, {}, At);
  EXPECT_EQ(Spray.Log, (std::vector<std::string>{"down SL", "move SL", "up "}));
}

// The airbrush held still sprays after 537 ms, then 333, 177, 88 and every 37 ms.
TEST(ToolRoad, TheAirbrushRepeatsOnATimer) {
  TToolFixture F;
  TOutilsForm& P = *F.Palette;
  std::vector<std::string> Log;
  TSprayRecorder Spray(&Log);
  TScopedToolHandler Register(ToolAero, &Spray);
  const auto Doc = Picture(200, 150);
  TNewImgForm& W = *F.Open(*Doc);
  P.UpdateToolAvailability();
  P.SelectTool(ToolAero);
  QWidget* VP = W.ViewWidget().viewport();
  const QPoint At = PictureAt(W, 50, 50);
  QCursor::setPos(VP->mapToGlobal(At));
  QTest::mousePress(VP, Qt::LeftButton, {}, At);
  ASSERT_EQ(Log.size(), 1u);
  EXPECT_TRUE(P.AutoRepeat->isActive());
  // The press has already sprayed once; this is the wait before the first repeat.
  EXPECT_EQ(P.AutoRepeat->interval(), 537);
  std::vector<int> Intervals;
  // A tick sprays and then sets the wait for the next one, so the interval read after the first
  // tick is 333. From the fourth on it stays at 37.
  for (int Tick = 0; Tick < 5; ++Tick) {
    P.AutoRepeatTick();
    Intervals.push_back(P.AutoRepeat->interval());
  }
  const std::vector<int> Expected = {333, 177, 88, 37, 37};
  EXPECT_EQ(Intervals, Expected);
  // One press and five ticks. A tick reaches the handler as a move at the pointer's place.
  EXPECT_EQ(Log.size(), 6u);
  EXPECT_EQ(Log.back(), "move " + std::to_string(At.x()) + "," + std::to_string(At.y()));
  QTest::mouseRelease(VP, Qt::LeftButton, {}, At);
  EXPECT_FALSE(P.AutoRepeat->isActive());
  EXPECT_EQ(Log.back(), "up");
  // Without a button down a tick does nothing.
  P.AutoRepeatTick();
  EXPECT_EQ(Log.back(), "up");
}

TEST(ToolPalette, PatternBoxesNeedAPatternAndTheCloneRadiusFollows) {
  TToolFixture F;
  TOutilsForm& P = *F.Palette;
  // The pattern is shared by the whole program, so it is emptied here and again at the end, lest
  // one test's pattern reach another.
  CurrentPattern.PatternColour.Clear();
  P.SelectTool(ToolSelection);
  P.NbkOptions->setCurrentIndex(3);
  QTest::mouseClick(P.CBMotifRemplir, Qt::LeftButton, {}, QPoint(4, 8));
  EXPECT_FALSE(P.CBMotifRemplir->Checked());  // no pattern and none chosen
  CurrentPattern.PatternColour = Solid(4, 4, clRed);
  QTest::mouseClick(P.CBMotifRemplir, Qt::LeftButton, {}, QPoint(4, 8));
  EXPECT_TRUE(P.CBMotifRemplir->Checked());
  P.NbkOptions->setCurrentIndex(9);
  QTest::mouseClick(P.CBTamponFixe, Qt::LeftButton, {}, QPoint(4, 8));
  // The radius serves the fixed clone; choosing the pattern stamp below switches it off.
  EXPECT_TRUE(P.SERTampon->isEnabled());
  QTest::mouseClick(P.CBTamponMotif, Qt::LeftButton, {}, QPoint(4, 8));
  EXPECT_FALSE(P.SERTampon->isEnabled());
  // The clone tool with "Motif": the pattern stamp takes the mouse.
  const auto Doc = Picture(40, 30);
  F.Open(*Doc);
  P.UpdateToolAvailability();
  P.SelectTool(ToolTampon);
  // One button stands for two tools: ToolTampon was selected, but with the pattern box checked the
  // palette reports ToolPatternClone as active, and unchecking the box turns this round.
  EXPECT_FALSE(P.IsToolActive(ToolTampon));
  EXPECT_TRUE(P.IsToolActive(ToolPatternClone));
  QTest::mouseClick(P.CBTamponMotif, Qt::LeftButton, {}, QPoint(4, 8));
  EXPECT_TRUE(P.IsToolActive(ToolTampon));
  EXPECT_FALSE(P.IsToolActive(ToolPatternClone));
  CurrentPattern.PatternColour.Clear();
}

TEST(ToolPalette, ValuesAreWrittenOnHideAndReadOnShow) {
  namespace fs = std::filesystem;
  const fs::path Dir = fs::temp_directory_path() / ("outils-" + std::to_string(::getpid()));
  fs::create_directories(Dir);
  SetDialogValuesFile((Dir / "QuadrivelleDialogs.ini").string());
  DialogParamsOn = true;
  {
    // Both palettes live in this block, so they are gone before the file is read and its folder
    // removed.
    TToolFixture F;
    TOutilsForm& P = *F.Palette;
    P.SetPaletteColor(0x336699, false);
    P.SetPaletteColor(0x0000FF, true);
    P.SetSwatchIndex(5);
    P.SELineWidth->SetValue(7);
    // Set to a value other than 100 on purpose, so that finding 100 in the second palette shows
    // that it was not saved.
    P.SELayerAlpha->SetValue(50);
    // Choosing this brush is what enables the radius edit, which the second palette must also show
    // once it has read the choice back.
    P.TlbDessin->actions()[10]->trigger();
    // Hiding writes the values, so it must come before the second palette is shown, as that is
    // when they are read.
    P.hide();
    TOutilsForm Again;
    Again.show();
    QApplication::processEvents();
    EXPECT_EQ(Again.GetPaletteColor(false), TColor(0x336699));
    EXPECT_EQ(Again.GetPaletteColor(true), TColor(0x0000FF));
    EXPECT_EQ(Again.SwatchIndex(), 5);
    EXPECT_EQ(Again.SELineWidth->Value(), 7);
    EXPECT_EQ(Again.SELayerAlpha->Value(), 100);  // not remembered
    EXPECT_TRUE(Again.TlbDessin->actions()[10]->isChecked());
    EXPECT_TRUE(Again.SERBrush->isEnabled());
  }
  std::ifstream In(Dir / "QuadrivelleDialogs.ini");
  const std::string Text((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  EXPECT_NE(Text.find("[OutilsForm]"), std::string::npos);
  // The foreground is extra parameter 0 and is stored as its web text, with red first.
  EXPECT_NE(Text.find("$Var0=#996633"), std::string::npos);
  EXPECT_EQ(Text.find("SELayerAlpha"), std::string::npos);
  SetDialogValuesFile("");
  fs::remove_all(Dir);
}
