// The offset, outer frame, outer shadow and assemble dialogs over a stand-in
// image window: where the pictures and the upper layers land, the previews
// and what undo and Repeat give.
#include <gtest/gtest.h>

#include <QTest>

#include "../support/QtTestSupport.h"
#include <functional>
#include "FilterFixtures.h"
#include "document/Calque.h"
#include "document/ClipboardData.h"
#include "document/Commands.h"
#include "document/DocumentChecks.h"
#include "document/InvalidData.h"
#include "document/LastFilter.h"
#include "document/PaletteColors.h"
#include "filters/size/FrameDialogs.h"
#include "filters/size/FrameWork.h"
#include "platform/Clipboard.h"
#include "platform/Exceptions.h"
#include "platform/qt/QtClipboard.h"
#include "raster/pixels/BitmapUtils.h"
#include "widgets/ColorEdit.h"
#include "widgets/SpinEdits.h"

using namespace filter_test;

namespace {

// Keeps the messages instead of showing a box, so a test can count and read them. Texts is a
// reference to the owner's vector, which has to outlive this object.
struct TWarnings : TErrorMessageBox {
  std::vector<std::string>& Texts;
  explicit TWarnings(std::vector<std::string>& T) : Texts(T) {}
  void ShowErrorMessage(const std::string& Text) override { Texts.push_back(Text); }
  TScopedErrorMessageBox Install{this};
};

// Gives the dialogs fixed palette colours. The background, 0x3366CC, differs from the colours the
// tests put on the clipboard, so areas filled with it can be told apart in the assembled pictures.
struct TPalette : TPaletteColorSource {
  TColor GetPaletteColor(bool Background) override { return Background ? TColor(0x3366CC) : clBlack; }
  TScopedPaletteColorSource Install{this};
};

// Qt's clipboard for one test, emptied and put back after.
struct TQtClipboardInUse {
  // Set by its initializer, which runs before the constructor's body, so it holds the clipboard
  // that was current before Qt's is installed.
  TClipboard* Previous = CurrentClipboard();
  TQtClipboardInUse() { InstallQtClipboard(); }
  ~TQtClipboardInUse() {
    // Emptied while Qt's clipboard is still the current one; only then is the earlier one put
    // back.
    ClipboardData().Clear();
    InstallClipboard(Previous);
  }
};

// A document window with its message box and palette. Members are built in order of declaration:
// Boxes comes before Warnings because Warnings binds to Boxes.Texts, so messages from both end in
// one list.
struct TFrameWindow : TFilterWindow {
  TBoxRecorder Boxes;
  TWarnings Warnings{Boxes.Texts};
  TPalette Palette;
  explicit TFrameWindow(int W = 100, int H = 80) : TFilterWindow(W, H) {}
  TLayerItem& Background() { return Doc.Layers.GetItem(0); }
  TLayerItem& Upper(int I = 1) { return Doc.Layers.GetItem(I); }
  // Adds a 20 x 10 layer at the given place, then makes the background active again, since the
  // dialogs under test work on the background. A test that needs the upper layer active has to set
  // it itself.
  int AddUpper(TPoint At) {
    const int I = Navigator.AddBitmapLayer(Gradient(20, 10, 7), nullptr, "#1", 100, At);
    Doc.SetActiveIndex(0);
    return I;
  }
};

// The right and bottom of R are exclusive: TRect(0, 0, 10, 80) gives 10 columns and 80 rows.
TBitmap Part(const TBitmap& B, TRect R) {
  TBitmap Out;
  CropBitmap(B, Out, R);
  return Out;
}
TBitmap Plain(int W, int H, TColor C) {
  TBitmap B(W, H, pf24bit);
  B.FillColor(C);
  return B;
}
// Compares the cropped area with a plain bitmap of the same size, so a single pixel of another
// colour makes it false.
bool AllOf(const TBitmap& B, TRect R, TColor C) { return SamePixels(Part(B, R), Plain(R.Width(), R.Height(), C)); }

void SetSpin(TSpinEdit2* E, int V) { E->SetValue(V); }

// The kept dialog keeps its values from one test to the next: back to 0, right, down, no live preview.
TDecalerForm* OpenOffset() {
  TDecalerForm* D = OpenOffsetDialog();
  if (!D) return nullptr;
  // Dealt with first, so that the resets below don't run as live previews. A click toggles the
  // box, hence the test of its state before it.
  if (D->CBPreview->Checked()) D->CBPreview->click();
  D->RBDroite->click();
  D->RBBas->click();
  SetSpin(D->SEDX, 0);
  SetSpin(D->SEDY, 0);
  return D;
}

}  // namespace

// ---- offset -------------------------------------------------------------------------

TEST(DecalerForm, PreviewWrapsTheBackgroundAndMovesTheUpperLayers) {
  // The background is 100 wide and wraps, while a layer just moves from X = 5. Right by 10 gives
  // 15, left by 10 gives -5. An offset of 100 is a full turn, so the background looks unchanged,
  // yet the layer goes to 105.
  const struct {
    int DX;
    bool Left;
    int Shift;  // the columns' shift the background shows
    int LayerX;
  } Cases[] = {{10, false, 10, 15}, {10, true, -10, -5}, {100, false, 0, 105}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.DX * (C.Left ? -1 : 1));
    TFrameWindow W;
    W.AddUpper(TPoint(5, 3));
    // Copied before the dialog opens, because a preview writes into the document's own image.
    const TBitmap Original(W.Background().Image);
    TDecalerForm* D = OpenOffset();
    ASSERT_NE(D, nullptr);
    SetSpin(D->SEDX, C.DX);
    (C.Left ? D->RBGauche : D->RBDroite)->click();
    QTest::mouseClick(D->BApercu, Qt::LeftButton);
    TBitmap Want(Original);
    OffsetBitmapWrapHorizontal(Want, C.Shift);
    EXPECT_TRUE(SamePixels(W.Background().Image, Want));
    // Checks the direction without relying on the wrap routine that built Want: shifted right by
    // 10, the first ten columns are the original's columns 90 to 99.
    if (C.Shift == 10) EXPECT_TRUE(SamePixels(Part(W.Background().Image, TRect(0, 0, 10, 80)),
                                              Part(Original, TRect(90, 0, 100, 80))));
    EXPECT_EQ(W.Upper().Position.X, C.LayerX);
    EXPECT_EQ(W.Upper().Position.Y, 3);
    D->close();
  }
}

// Two previews with different values, then Cancel: the picture, the layer's position and the undo
// list must all be as they were before the dialog opened.
TEST(DecalerForm, CancelAfterPreviewsRestoresEverythingAndLeavesNoItem) {
  TFrameWindow W;
  W.AddUpper(TPoint(5, 3));
  const TBitmap Original(W.Background().Image);
  TDecalerForm* D = OpenOffset();
  EXPECT_EQ(W.Items(), 1);  // the item previews run under
  SetSpin(D->SEDX, 7);
  SetSpin(D->SEDY, 4);
  D->RBHaut->click();
  QTest::mouseClick(D->BApercu, Qt::LeftButton);
  SetSpin(D->SEDX, 9);
  QTest::mouseClick(D->BApercu, Qt::LeftButton);
  // Only the second preview counts: 5 + 9 = 14 and 3 - 4 = -1. Had the two added up, the layer
  // would be at (21, -5).
  EXPECT_EQ(W.Upper().Position, TPoint(14, -1));
  QTest::mouseClick(D->BAnnuler, Qt::LeftButton);
  EXPECT_FALSE(D->isVisible());
  EXPECT_TRUE(SamePixels(W.Background().Image, Original));
  EXPECT_EQ(W.Upper().Position, TPoint(5, 3));
  EXPECT_EQ(W.Items(), 0);
}

// The item is there from the opening of the dialog, so OK with both offsets at 0 has to take it
// away again, or undo would hold a step that changes nothing.
TEST(DecalerForm, OkWithNoOffsetLeavesNoItem) {
  TFrameWindow W;
  const TBitmap Original(W.Background().Image);
  TDecalerForm* D = OpenOffset();
  QTest::mouseClick(D->BOk, Qt::LeftButton);
  EXPECT_FALSE(D->isVisible());
  EXPECT_EQ(W.Items(), 0);
  EXPECT_TRUE(SamePixels(W.Background().Image, Original));
}

TEST(DecalerForm, LivePreviewIsNeverCumulativeAndUndoMovesTheLayersBack) {
  TFrameWindow W;
  W.AddUpper(TPoint(5, 3));
  const TBitmap Original(W.Background().Image);
  TDecalerForm* D = OpenOffset();
  D->CBPreview->click();
  EXPECT_FALSE(D->BApercu->isEnabled());
  // Each value triggers a preview that must start from the original. The last one, 10, is what
  // shows; added up, the five would give 39.
  for (int V : {3, 8, 12, 6, 10}) SetSpin(D->SEDX, V);
  SetSpin(D->SEDY, 2);
  TBitmap Want(Original);
  OffsetBitmapWrapHorizontal(Want, 10);
  OffsetBitmapWrapVertical(Want, 2);
  EXPECT_TRUE(SamePixels(W.Background().Image, Want));
  EXPECT_EQ(W.Upper().Position, TPoint(15, 5));
  QTest::mouseClick(D->BOk, Qt::LeftButton);
  EXPECT_FALSE(D->isVisible());
  ASSERT_EQ(W.Items(), 1);
  // The item keeps the offset as well as the picture. The layer went from (5, 3) to (15, 5), and
  // the undo below has to bring it back by the same 10 and 2.
  EXPECT_EQ(W.Current()->GetParam(uvOffsetX), 10);
  EXPECT_EQ(W.Current()->GetParam(uvOffsetY), 2);
  EXPECT_EQ(W.Upper().Position, TPoint(15, 5));
  UndoStep(W.Ctx);
  EXPECT_TRUE(SamePixels(W.Background().Image, Original));
  EXPECT_EQ(W.Upper().Position, TPoint(5, 3));
}

// ---- outer frame -------------------------------------------------------------------

TEST(CadreExtForm, FrameGrowsTheCanvasMovesTheLayersAndRepeatsUntilTheLimit) {
  // A frame of 20 goes on all four sides, so 100 x 80 becomes 140 x 120 and the picture and the
  // upper layer both move by (20, 20).
  TFrameWindow W;
  W.AddUpper(TPoint(0, 0));
  const TBitmap Original(W.Background().Image);
  TCadreExtForm* D = OpenOuterFrameDialog();
  ASSERT_NE(D, nullptr);
  SetSpin(D->SELargeur, 20);
  D->ColorEdit->SetColor(0x00FF00);
  QTest::mouseClick(D->BOk, Qt::LeftButton);
  EXPECT_FALSE(D->isVisible());
  const TBitmap& B = W.Background().Image;
  ASSERT_EQ(B.Width(), 140);
  ASSERT_EQ(B.Height(), 120);
  EXPECT_TRUE(SamePixels(Part(B, TRect(20, 20, 120, 100)), Original));
  EXPECT_TRUE(AllOf(B, TRect(0, 0, 140, 20), 0x00FF00));
  // The right strip below the top one, down to the bottom edge, so the lower right corner is
  // covered too.
  EXPECT_TRUE(AllOf(B, TRect(120, 20, 140, 120), 0x00FF00));
  EXPECT_EQ(W.Upper().Position, TPoint(20, 20));
  EXPECT_EQ(W.Items(), 1);
  // Repeat frames the framed picture again with the same width: 140 + 2 * 20 = 180, and the layer
  // goes from 20 to 40. It adds an item of its own, hence the two undo steps below.
  MenuEditionRepeterClick(W.Ctx);
  EXPECT_EQ(W.Background().Image.Width(), 180);
  EXPECT_EQ(W.Upper().Position, TPoint(40, 40));
  EXPECT_EQ(W.Items(), 2);
  UndoStep(W.Ctx);
  UndoStep(W.Ctx);
  EXPECT_TRUE(SamePixels(W.Background().Image, Original));
  EXPECT_EQ(W.Upper().Position, TPoint(0, 0));
}

TEST(CadreExtForm, CanvasBeyondTheSizeLimitIsRefusedBeforeAnyItem) {
  // Chosen to fit once and not twice: a frame of 10 gives 59970 + 20 = 59990, and a second one
  // would give 60010.
  TFrameWindow W(59970, 2);
  TCadreExtForm* D = OpenOuterFrameDialog();
  SetSpin(D->SELargeur, 10);
  QTest::mouseClick(D->BOk, Qt::LeftButton);
  EXPECT_EQ(W.Background().Image.Width(), 59990);
  EXPECT_EQ(W.Items(), 1);
  ASSERT_TRUE(W.Boxes.Texts.empty());
  // The repeat would pass 60000.
  EXPECT_THROW(MenuEditionRepeterClick(W.Ctx), EOutOfMemory);
  // The size is refused before an item is added or the picture touched, so a failed repeat leaves
  // no trace.
  EXPECT_EQ(W.Items(), 1);
  EXPECT_EQ(W.Background().Image.Width(), 59990);
  // And the same through the dialog: the message, no item.
  D = OpenOuterFrameDialog();
  // 59990 + 2 * 20 = 60030, over the limit again. Here the refusal arrives as a recorded message,
  // where Repeat let the exception out.
  SetSpin(D->SELargeur, 20);
  QTest::mouseClick(D->BOk, Qt::LeftButton);
  ASSERT_EQ(W.Boxes.Texts.size(), 1u);
  EXPECT_EQ(W.Boxes.Texts[0], "Out of memory");
  EXPECT_EQ(W.Items(), 1);
}

TEST(CadreExtForm, FewColoursTakeTheTopLeftColourAndNoPattern) {
  TFrameWindow W;
  W.Doc.ColorCount = 256;
  TCadreExtForm* D = OpenOuterFrameDialog();
  // With 256 colours the frame's colour is not free: it is taken from pixel (0, 0) and the field
  // is read-only. The dialog is opened again further down, after the colour count changes, to see
  // both unlocked.
  EXPECT_EQ(D->ColorEdit->Color(), W.Background().Image.GetPixel(0, 0));
  EXPECT_TRUE(D->ColorEdit->ReadOnly());
  EXPECT_FALSE(D->CBMotif()->isEnabled());
  D->close();
  W.Doc.ColorCount = 16777216;
  D = OpenOuterFrameDialog();
  EXPECT_FALSE(D->ColorEdit->ReadOnly());
  EXPECT_TRUE(D->CBMotif()->isEnabled());
  D->close();
}

// ---- outer shadow -------------------------------------------------------------------

TEST(OmbreExtForm, PositionsPlaceThePictureAndTheShadow) {
  // The canvas grows by the shadow's distance of 12 once in each direction, to 112 x 92. Position
  // 3 leaves the picture at the top left with the shadow at the lower right; 0 is the reverse, 1
  // puts the shadow at the lower left and 2 at the upper right.
  const struct {
    int Position;
    TPoint Picture, Shadow;
  } Cases[] = {{3, {0, 0}, {12, 12}}, {0, {12, 12}, {0, 0}}, {1, {12, 0}, {0, 12}}, {2, {0, 12}, {12, 0}}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Position);
    TFrameWindow W;
    W.AddUpper(TPoint(1, 1));
    const TBitmap Original(W.Background().Image);
    TOmbreExtForm* D = OpenOuterShadowDialog();
    SetSpin(D->SE1, 12);
    SetSpin(D->SE2, 100);
    SetSpin(D->SE3, 0);
    D->ColorEdit1->SetColor(clWhite);
    D->ColorEdit2->SetColor(clBlack);
    D->RGPos->SetItemIndex(C.Position);
    D->RGStyle->SetItemIndex(0);
    QTest::mouseClick(D->BOk, Qt::LeftButton);
    const TBitmap& B = W.Background().Image;
    ASSERT_EQ(B.Width(), 112);
    ASSERT_EQ(B.Height(), 92);
    const TRect Pic(C.Picture.X, C.Picture.Y, C.Picture.X + 100, C.Picture.Y + 80);
    EXPECT_TRUE(SamePixels(Part(B, Pic), Original));
    // The shadow's corner away from the picture is black, the other corners white.
    const int SX = C.Shadow.X > C.Picture.X ? 111 : 0, SY = C.Shadow.Y > C.Picture.Y ? 91 : 0;
    // For position 3 the shadow is right of and below the picture, so the pixel is (111, 91), the
    // last of the canvas. For position 0 it is (0, 0).
    EXPECT_EQ(B.GetPixel(SX, SY), clBlack);
    // The diagonally opposite corner is one of the picture's own, for example (0, 0) in position
    // 3, so it is only asked not to be black.
    EXPECT_EQ(B.GetPixel(SX == 0 ? 111 : 0, SY == 0 ? 91 : 0) != clBlack, true);
    // The upper layer follows the picture, not the shadow: in position 0 it goes from (1, 1) to
    // (13, 13), in position 3 it stays.
    EXPECT_EQ(W.Upper().Position, TPoint(1 + C.Picture.X, 1 + C.Picture.Y));
    EXPECT_EQ(W.Current()->GetParam(uvOffsetX), C.Picture.X);
  }
}

TEST(OuterShadowMask, FlatIsHardSoftFadesOverItsOuterSixPixels) {
  TBitmap Flat, Soft;
  OuterShadowMask(Flat, 40, 30, false);
  OuterShadowMask(Soft, 40, 30, true);
  EXPECT_TRUE(AllOf(Flat, TRect(0, 0, 40, 30), clBlack));
  // Row 15 is the middle of 30. The fade is over after 13 pixels, so the top and bottom edges
  // don't reach this row and only the distance from the sides counts.
  auto At = [&](int X) { return int(Soft.GetPixel(X, 15) & 0xFF); };
  EXPECT_GT(At(0), 200);
  // Strictly falling up to column 13, which is 0; column 12 therefore still has a trace of the
  // fade.
  for (int X = 0; X < 13; ++X) EXPECT_GT(At(X), At(X + 1)) << X;
  // Half way where the 6-pixel border ended, none a little further in.
  EXPECT_GT(At(5), 128);
  EXPECT_LT(At(6), 128);
  EXPECT_EQ(At(13), 0);
  EXPECT_EQ(At(20), 0);
  // Symmetric at the far edge.
  for (int X = 0; X < 8; ++X) EXPECT_EQ(At(X), At(39 - X)) << X;
}

// ---- assemble -------------------------------------------------------------------------

TEST(AssemblerForm, SidesPlaceBothPicturesAndMoveTheLayers) {
  // The picture is 100 x 80 and the clipboard's 50 x 120. Side by side (0 and 2) the widths add up
  // to 150 and the height is the larger, 120; stacked (1 and 3) the heights add up to 200 and the
  // width is 100. The layer moves by the picture's new origin: (2, 2) becomes (52, 2) for side 2
  // and (2, 122) for side 3.
  const struct {
    int Side;
    int W, H;
    TPoint Image, Clip, Layer;
  } Cases[] = {{0, 150, 120, {0, 0}, {100, 0}, {2, 2}},
               {1, 100, 200, {0, 0}, {0, 80}, {2, 2}},
               {2, 150, 120, {50, 0}, {0, 0}, {52, 2}},
               {3, 100, 200, {0, 120}, {0, 0}, {2, 122}}};
  TQtClipboardInUse Clip;
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Side);
    TFrameWindow W;
    W.AddUpper(TPoint(2, 2));
    const TBitmap Original(W.Background().Image);
    const TBitmap Blue = Plain(50, 120, 0x0000FF);
    ClipboardData().SetData(&Blue, nullptr, 72);
    TAssemblerForm* D = OpenAssembleDialog();
    ASSERT_NE(D, nullptr);
    D->RGPos->SetItemIndex(C.Side);
    QTest::mouseClick(D->BOk, Qt::LeftButton);
    EXPECT_FALSE(D->isVisible());
    const TBitmap& B = W.Background().Image;
    ASSERT_EQ(B.Width(), C.W);
    ASSERT_EQ(B.Height(), C.H);
    EXPECT_TRUE(SamePixels(Part(B, TRect(C.Image.X, C.Image.Y, C.Image.X + 100, C.Image.Y + 80)), Original));
    EXPECT_TRUE(AllOf(B, TRect(C.Clip.X, C.Clip.Y, C.Clip.X + 50, C.Clip.Y + 120), 0x0000FF));
    // The picture is 40 rows shorter than its neighbour; the gap below it takes the palette's
    // background colour.
    if (C.Side == 0) EXPECT_TRUE(AllOf(B, TRect(0, 80, 100, 120), 0x3366CC));
    EXPECT_EQ(W.Upper().Position, C.Layer);
    EXPECT_EQ(W.Items(), 1);
    // One step takes back both the canvas and the layer's move.
    UndoStep(W.Ctx);
    EXPECT_TRUE(SamePixels(W.Background().Image, Original));
    EXPECT_EQ(W.Upper().Position, TPoint(2, 2));
  }
}

TEST(AssemblerForm, MasksFollowTheirRules) {
  TQtClipboardInUse Clip;
  // The upper 60 rows are black and the lower 60 white. The first case below shows what that
  // means: black keeps the picture, white leaves it out.
  TBitmap Mask = Plain(50, 120, clBlack);
  Mask.Canvas().Brush = TBrush{clWhite, bsSolid, nullptr};
  Mask.Canvas().FillRect(TRect(0, 60, 50, 120));
  {
    SCOPED_TRACE("the program's own masked copy on an unmasked image");
    TFrameWindow W;
    const TBitmap Blue = Plain(50, 120, 0x0000FF);
    ClipboardData().SetData(&Blue, &Mask, 72);
    TAssemblerForm* D = OpenAssembleDialog();
    D->RGPos->SetItemIndex(0);
    QTest::mouseClick(D->BOk, Qt::LeftButton);
    const TBitmap& B = W.Background().Image;
    EXPECT_TRUE(AllOf(B, TRect(100, 0, 150, 60), 0x0000FF));
    // The image has no mask to carry the hidden half, so that half is filled with the background
    // colour and the image stays without a mask.
    EXPECT_TRUE(AllOf(B, TRect(100, 60, 150, 120), 0x3366CC));
    EXPECT_TRUE(W.Background().Mask.Empty());
  }
  {
    SCOPED_TRACE("an outside picture on a masked image");
    TFrameWindow W;
    W.Background().EnsureMask(false);
    // Put straight on the clipboard instead of through SetData, so the picture comes with no mask
    // of its own.
    CurrentClipboard()->SetBitmap(Plain(50, 120, 0x0000FF));
    ClipboardData().Reset();
    TAssemblerForm* D = OpenAssembleDialog();
    D->RGPos->SetItemIndex(0);
    QTest::mouseClick(D->BOk, Qt::LeftButton);
    const TBitmap& M = W.Background().Mask;
    ASSERT_EQ(M.Width(), 150);
    // In the enlarged mask the pasted picture counts as fully visible, black, and the area under
    // the old picture that neither covers is white. The old picture's part stays black.
    EXPECT_TRUE(AllOf(M, TRect(100, 0, 150, 120), clBlack));
    EXPECT_TRUE(AllOf(M, TRect(0, 80, 100, 120), clWhite));
    EXPECT_TRUE(AllOf(M, TRect(0, 0, 100, 80), clBlack));
  }
}

TEST(AssemblerForm, ClipboardEmptiedWhileOpenWarnsAndChangesNothing) {
  TQtClipboardInUse Clip;
  TFrameWindow W;
  const TBitmap Original(W.Background().Image);
  const TBitmap Blue = Plain(50, 120, 0x0000FF);
  ClipboardData().SetData(&Blue, nullptr, 72);
  TAssemblerForm* D = OpenAssembleDialog();
  // The dialog opened with a picture available, so OK has to look at the clipboard again and not
  // rely on what was there at the opening.
  ClipboardData().Clear();
  QTest::mouseClick(D->BOk, Qt::LeftButton);
  ASSERT_EQ(W.Boxes.Texts.size(), 1u);
  EXPECT_EQ(W.Boxes.Texts[0], "Le presse-papiers est vide ou non reconnu !");
  EXPECT_EQ(W.Items(), 0);
  EXPECT_TRUE(SamePixels(W.Background().Image, Original));
  // A refused OK leaves the dialog open, so the test closes it itself while W still exists.
  EXPECT_TRUE(D->isVisible());
  D->close();
}

TEST(AssemblerForm, RowIsOfferedOnlyWithAPictureOnTheActiveBackground) {
  TQtClipboardInUse Clip;
  TFrameWindow W;
  // The rows have to be installed before FindCommand can be expected to return one.
  InstallFrameDialogCommands();
  const TCommand* Row = FindCommand("MenuEditionAssembler");
  ASSERT_NE(Row, nullptr);
  ClipboardData().Clear();
  EXPECT_FALSE(CommandAvailable(*Row, W.Ctx));
  const TBitmap Red = Plain(5, 5, clRed);
  ClipboardData().SetData(&Red, nullptr, 72);
  EXPECT_TRUE(CommandAvailable(*Row, W.Ctx));
  W.AddUpper(TPoint(0, 0));
  // AddUpper leaves the background active, so the upper layer is chosen here by hand.
  W.Doc.SetActiveIndex(1);
  EXPECT_FALSE(CommandAvailable(*Row, W.Ctx));
  // Each condition is put back before the next one is broken, so that a refusal has a single
  // cause: first the active layer, then the colour count, then the lock.
  W.Doc.SetActiveIndex(0);
  W.Doc.ColorCount = 256;
  EXPECT_FALSE(CommandAvailable(*Row, W.Ctx));
  W.Doc.ColorCount = 16777216;
  W.Background().Locked = true;
  EXPECT_FALSE(CommandAvailable(*Row, W.Ctx));
}

// ---- grabs -------------------------------------------------------------------------------

TEST(FrameDialogs, Grabs) {
  // Saves a picture of each dialog as it opens and checks nothing about it. Each is closed before
  // the next one opens.
  TFrameWindow W;
  TDecalerForm* O = OpenOffsetDialog();
  SaveScreen(O, "FrameDialog_DecalerForm");
  O->close();
  TCadreExtForm* F = OpenOuterFrameDialog();
  SaveScreen(F, "FrameDialog_CadreExtForm");
  F->close();
  TOmbreExtForm* S = OpenOuterShadowDialog();
  SaveScreen(S, "FrameDialog_OmbreExtForm");
  S->close();
  TAssemblerForm* A = OpenAssembleDialog();
  SaveScreen(A, "FrameDialog_AssemblerForm");
  A->close();
}

// Each caption shows whole at the font in use ("Couleur :" was under its colour).
TEST(FrameDialogs, EveryCaptionShowsWhole) {
  TFrameWindow W;
  // Functions rather than ready-made dialogs, so that each opens only in its own turn of the loop,
  // after the one before it was closed.
  const std::function<QWidget*()> Openers[] = {[] { return OpenOffsetDialog(); }, [] { return OpenOuterFrameDialog(); },
                                               [] { return OpenOuterShadowDialog(); },
                                               [] { return OpenAssembleDialog(); }};
  for (const auto& Open : Openers) {
    QWidget* D = Open();
    ASSERT_NE(D, nullptr);
    // Holds the captions that don't fit; on failure they are listed under the dialog's object
    // name.
    const QStringList Cut = ClippedCaptions(D);
    EXPECT_TRUE(Cut.isEmpty()) << D->objectName().toStdString() << ":\n" << Cut.join('\n').toStdString();
    D->close();
  }
}
