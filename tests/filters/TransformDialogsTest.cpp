// The twirl, trapeze, free rotation and skew dialogs on an image window
// stand-in: the thumbnail preview, OK against the routines called directly,
// what each refuses, and Repeat.
#include "filters/dialogs/TransformDialogs.h"

#include <gtest/gtest.h>

#include <QTest>
#include <memory>

#include "FilterFixtures.h"
#include "QtTestSupport.h"
#include <functional>
#include "document/DocumentChecks.h"
#include "document/InvalidData.h"
#include "document/LastFilter.h"
#include "document/UndoItems.h"
#include "platform/qt/Controls.h"
#include "raster/effects/Distortions24.h"
#include "raster/resample/Rotation24.h"
#include "widgets/ColorEdit.h"
#include "widgets/SpinEdits.h"

using namespace filter_test;

namespace {

// Sampling modes the tests expect behind OK: Mitchell for the twirl, Bicubic for the trapeze and
// the smoothed rotation. The preview and few-colour tests pass 1 and 0 directly.
constexpr TSamplingMode Mitchell = 3, Bicubic = 2;

// The helpers below open a dialog through its Show function and set its controls. The references
// they return are still read after OK or Cancel, so the tests rely on a closed dialog staying
// allocated.
struct TransformDialogsTest : ::testing::Test {
  // Read when the fixture is constructed, before SetUp switches the flag off, so TearDown can put
  // the global back for other tests.
  bool ParamsWere = DialogParamsOn;
  std::unique_ptr<TFilterWindow> W;
  void SetUp() override {
    DialogParamsOn = false;  // every test sets the controls it needs
    Make(60, 40);
    ForgetLastCommand();
  }
  void TearDown() override {
    // Dialogs a test left open are closed while W still exists, so none stays up on a window that
    // is gone.
    for (QWidget* D : QApplication::topLevelWidgets())
      if (dynamic_cast<TThumbnailPreviewForm*>(D)) D->close();
    W.reset();
    DialogParamsOn = ParamsWere;
  }
  void Make(int Width, int Height) {
    // The old window is destroyed before the new one is built. Assigning alone would construct the
    // second while the first was still alive.
    W.reset();
    W = std::make_unique<TFilterWindow>(Width, Height);
  }
  // Adds a layer above the base one, then makes layer 0 active again, so W->Picture() and the
  // dialogs keep working from the base layer. The reference points into the document's layer list.
  TLayerItem& AddLayer(TBitmap Picture, TPoint Position) {
    const int I = W->Navigator.AddBitmapLayer(Picture, nullptr, "#1", 100, Position);
    W->Doc.SetActiveIndex(0);
    return W->Doc.Layers.GetItem(I);
  }
  // Counts exact matches only: a pixel blended with its neighbours by the sampling is not counted.
  static int Count(const TBitmap& B, TColor C) {
    int N = 0;
    for (TColor P : PixelsOf(B)) N += P == C;
    return N;
  }
  TTwirlForm& Twirl(int Amount, bool Anti, TColor Colour) {
    TTwirlForm& D = ShowTwirlForm();
    D.TBN->SetPosition(Amount);
    (Anti ? D.RBAntiHoraire : D.RBHoraire)->SetChecked(true);
    D.ColorEdit->SetColor(Colour);
    return D;
  }
  TTrapezForm& Trapeze(int Edge1, int Edge2, bool Vertical, TColor Colour) {
    TTrapezForm& D = ShowTrapezForm();
    D.TB1->SetPosition(Edge1);
    D.TB2->SetPosition(Edge2);
    (Vertical ? D.RBVert : D.RBHorz)->SetChecked(true);
    D.ColorEdit->SetColor(Colour);
    return D;
  }
  // All only matters when the document has several layers; with one layer the CBTous box is not
  // shown.
  TRotForm& Rotation(double Angle, bool Fit, bool All = true) {
    TRotForm& D = ShowRotForm();
    D.SEAngle->SetValue(Angle);
    D.CBAjuster->SetChecked(Fit);
    D.CBTous->SetChecked(All);
    return D;
  }
  TInclinerForm& Skew(int Position, bool Vertical) {
    TInclinerForm& D = ShowInclinerForm();
    D.TB->SetPosition(Position);
    (Vertical ? D.RBVert : D.RBHorz)->SetChecked(true);
    return D;
  }
};

}  // namespace

// ---- twirl ---------------------------------------------------------------------------

TEST_F(TransformDialogsTest, TwirlAngleIsHalfTheAmountNegatedAnticlockwise) {
  // The odd amounts check that halving keeps the fraction: 1 gives 0.5, where an integer division
  // would give 0. The anticlockwise cases flip the sign only, so 96 gives -48.
  struct {
    int Amount;
    bool Anti;
    double Angle;
  } Cases[] = {{96, false, 48}, {1, false, 0.5}, {8, false, 4}, {96, true, -48}, {1, true, -0.5}};
  for (const auto& C : Cases) {
    TTwirlForm& D = Twirl(C.Amount, C.Anti, clWhite);
    EXPECT_DOUBLE_EQ(D.Angle(), C.Angle) << C.Amount << " " << C.Anti;
    EXPECT_EQ(D.LblPct->Caption(), "Quantité : " + std::to_string(C.Amount));
  }
}

TEST_F(TransformDialogsTest, TwirlCancelLeavesThePictureAndTheHistory) {
  const TBitmap Before(W->Picture());
  TTwirlForm& D = Twirl(40, false, clRed);
  ASSERT_TRUE(D.isVisible());
  // Both bitmaps have to be filled while the dialog is open, otherwise finding them empty after
  // Cancel would prove nothing.
  EXPECT_FALSE(D.PreviewSource().Empty());
  EXPECT_FALSE(D.Thumbnail().Empty());
  QTest::mouseClick(D.BAnnuler, Qt::LeftButton);
  EXPECT_FALSE(D.isVisible());
  EXPECT_EQ(W->Items(), 0);
  EXPECT_TRUE(SamePixels(W->Picture(), Before));
  // The preview state goes with the dialog.
  EXPECT_TRUE(D.PreviewSource().Empty());
  EXPECT_TRUE(D.Thumbnail().Empty());
}

TEST_F(TransformDialogsTest, TwirlOkFillsTheUncoveredCornersWithTheColour) {
  const TBitmap Before(W->Picture());
  // The test picture holds no red, so red pixels found after OK come from the fill colour.
  ASSERT_EQ(Count(Before, clRed), 0);
  TTwirlForm& D = Twirl(96, false, clRed);
  EXPECT_TRUE(D.ColorEdit->isEnabled());
  // Mode 3 goes with a fill colour on an ordinary layer. The masked layer and the key colour image
  // below expect 1, with the colour box disabled.
  EXPECT_EQ(D.DialogMode, 3);
  QTest::mouseClick(D.BOk, Qt::LeftButton);
  EXPECT_FALSE(D.isVisible());
  ASSERT_EQ(W->Items(), 1);
  EXPECT_EQ(W->Current()->Name, "Spirale");
  // No fade after a twirl.
  EXPECT_EQ(W->Current()->GetParam(uvNoFade), 1);
  // Want starts from the untouched picture to get its size, then the routine is run with what the
  // dialog should pass: amount 96 halves to 48 and, with no selection, the rectangle is the full
  // 60 x 40.
  TBitmap Want(Before);
  TransformTwirl(Before, Want, clRed, 48, TRect(0, 0, 60, 40), Mitchell);
  EXPECT_TRUE(SamePixels(W->Picture(), Want));
  EXPECT_EQ(W->Picture().GetPixel(0, 0), clRed);
  EXPECT_EQ(W->Picture().GetPixel(59, 39), clRed);
}

TEST_F(TransformDialogsTest, TwirlOnAMaskedLayerMakesTheCornersTransparentWithNeighbourColours) {
  // A mask that is black all over shows the whole layer; white marks hidden pixels. It is set
  // before the dialog opens, because the state of the colour box is checked right after opening.
  W->Layer().Mask = Solid(60, 40, clBlack);
  const TBitmap Before(W->Picture());
  TTwirlForm& D = Twirl(96, true, clRed);
  EXPECT_FALSE(D.ColorEdit->isEnabled());
  EXPECT_FALSE(D.LblFond->isEnabled());
  EXPECT_EQ(D.DialogMode, 1);
  QTest::mouseClick(D.BOk, Qt::LeftButton);
  ASSERT_EQ(W->Items(), 1);
  // The twirl changes picture and mask together, so the undo item has to be of the kind that
  // covers both.
  EXPECT_EQ(W->Current()->GetParam(uvKind), ukImageMask);
  EXPECT_EQ(W->Current()->GetParam(uvNoFade), 1);
  const TBitmap& Mask = W->Layer().Mask;
  EXPECT_EQ(Mask.GetPixel(0, 0), clWhite);
  EXPECT_EQ(Mask.GetPixel(30, 20), clBlack);
  // Red was put in the disabled colour box on purpose: none of it may reach the picture.
  EXPECT_EQ(Count(W->Picture(), clRed), 0);
  // Along the new edge the hidden pixels carry the colours next to them, not white.
  int Coloured = 0;
  // The loops skip the outermost pixels so that x - 1 and x + 1 stay inside the mask. A pixel
  // counts when it is fully hidden, has a fully shown neighbour to its left or right, and holds a
  // colour other than white.
  for (int y = 1; y < 39; ++y)
    for (int x = 1; x < 59; ++x)
      if (Mask.GetPixel(x, y) == clWhite && W->Picture().GetPixel(x, y) != clWhite &&
          (Mask.GetPixel(x + 1, y) == clBlack || Mask.GetPixel(x - 1, y) == clBlack))
        ++Coloured;
  EXPECT_GT(Coloured, 10);
}

TEST_F(TransformDialogsTest, TwirlOfAnEllipseTwistsOnlyInsideInTheThumbnailAndOnOk) {
  // The ellipse has its centre at (30, 20) with radii 20 and 15. In the preview selection black
  // means outside, the reverse of a layer mask, where black means shown.
  W->Select(ssEllipse, TRect(10, 5, 50, 35));
  const TBitmap Before(W->Picture());
  TTwirlForm& D = Twirl(48, false, clRed);
  ASSERT_NE(D.PreviewSelection(), nullptr);
  const TBitmap& Source = D.PreviewSource();
  const TBitmap& Result = D.PreviewResult();
  // Stops here if the widths differ, since the loop reads both bitmaps at the same x.
  ASSERT_EQ(Result.Width(), Source.Width());
  int Inside = 0, Changed = 0;
  for (int y = 0; y < Source.Height(); ++y)
    for (int x = 0; x < Source.Width(); ++x) {
      if (D.PreviewSelection()->GetPixel(x, y) == clBlack)
        ASSERT_EQ(Result.GetPixel(x, y), Source.GetPixel(x, y)) << x << "," << y;
      else
        ++Inside, Changed += Result.GetPixel(x, y) != Source.GetPixel(x, y);
    }
  EXPECT_GT(Inside, 0);
  // More than half is enough: a twisted pixel can land on one of the same colour, so not every
  // inside pixel has to differ.
  EXPECT_GT(Changed, Inside / 2);
  QTest::mouseClick(D.BOk, Qt::LeftButton);
  ASSERT_EQ(W->Items(), 1);
  // The first two points lie in the selection's rectangle but outside its ellipse: for (11, 6),
  // (19/20)² + (14/15)² is about 1.77, above 1. They would change if the twirl worked on the
  // rectangle. (30, 12) gives about 0.28, well inside.
  for (TPoint P : {TPoint(11, 6), TPoint(48, 33), TPoint(0, 0)})
    EXPECT_EQ(W->Picture().GetPixel(P.X, P.Y), Before.GetPixel(P.X, P.Y)) << P.X << "," << P.Y;
  EXPECT_NE(W->Picture().GetPixel(30, 12), Before.GetPixel(30, 12));
}

TEST_F(TransformDialogsTest, TwirlRepeatTwistsOnceMore) {
  TTwirlForm& D = Twirl(20, false, clRed);
  QTest::mouseClick(D.BOk, Qt::LeftButton);
  ASSERT_EQ(W->Items(), 1);
  ASSERT_TRUE(LastFilter().Handler);
  EXPECT_EQ(LastFilter().Name, "Spirale");
  // Repeat starts from the picture as it is after the first OK, so the expected result is built
  // from Once, not from the original.
  const TBitmap Once(W->Picture());
  MenuEditionRepeterClick(W->Ctx);
  ASSERT_EQ(W->Items(), 2);
  TBitmap Want(Once);
  // Amount 20 gives an angle of 10, the same as for the first run: Repeat reuses the settings
  // though the dialog is closed.
  TransformTwirl(Once, Want, clRed, 10, TRect(0, 0, 60, 40), Mitchell);
  EXPECT_TRUE(SamePixels(W->Picture(), Want));
  EXPECT_EQ(W->Current()->GetParam(uvNoFade), 1);
}

// The preview of a large layer is drawn from its reduced copy: a slider
// release twists that copy, whatever the layer holds by then.
TEST_F(TransformDialogsTest, ASliderReleaseRedrawsFromTheReducedSource) {
  Make(800, 600);
  TTwirlForm& D = Twirl(8, false, clWhite);
  // Brings the preview up to date before its source is kept for comparison.
  D.UpdatePreview();
  const TBitmap Source(D.PreviewSource());
  // 800 x 600 is reduced by one factor for both sides: 314 / 800 = 0.3925, and 600 x 0.3925 =
  // 235.5, rounded to 236.
  EXPECT_EQ(Source.Width(), 314);
  EXPECT_EQ(Source.Height(), 236);
  // Blue replaces the layer's picture behind the dialog's back. Had the redraw gone back to the
  // layer, the result would be blue and the comparison below would fail.
  W->Picture().FillColor(clBlue);
  D.TBN->setFocus();
  // The full key press, with its release, moves the slider by one page, from 8 to 12, and so the
  // angle from 4 to 6.
  QTest::keyClick(D.TBN, Qt::Key_PageUp);
  EXPECT_EQ(D.TBN->Position(), 12);
  TBitmap Want(Source);
  // The preview samples with mode 1 instead of Mitchell, and its rectangle is in pixels of the
  // reduced copy.
  TransformTwirl(Source, Want, clWhite, 6, TRect(0, 0, 314, 236), 1);
  EXPECT_TRUE(SamePixels(D.PreviewResult(), Want));
  // The thumbnail is half as wide as the preview source: 314 / 2 = 157.
  EXPECT_EQ(D.Thumbnail().Width(), 157);
  SaveScreen(&D, "TwirlForm");
}

// ---- trapeze --------------------------------------------------------------------------

TEST_F(TransformDialogsTest, TrapezeAtHundredClosesWithoutUndoOrRepeat) {
  const TBitmap Before(W->Picture());
  TTrapezForm& D = Trapeze(100, 100, false, clRed);
  QTest::mouseClick(D.BOk, Qt::LeftButton);
  EXPECT_FALSE(D.isVisible());
  EXPECT_EQ(W->Items(), 0);
  // SetUp forgot the last command, so an empty handler here shows that a trapeze at 100% on both
  // edges did not register itself for Repeat.
  EXPECT_FALSE(LastFilter().Handler);
  EXPECT_TRUE(SamePixels(W->Picture(), Before));
}

TEST_F(TransformDialogsTest, TrapezeTopAtFiftyHalvesTheTopEdge) {
  const TBitmap Before(W->Picture());
  TTrapezForm& D = Trapeze(50, 100, false, clRed);
  EXPECT_EQ(D.Lbl1->Caption(), "Déformation haut : 50%");
  EXPECT_EQ(D.Lbl2->Caption(), "Déformation bas : 100%");
  QTest::mouseClick(D.BOk, Qt::LeftButton);
  ASSERT_EQ(W->Items(), 1);
  EXPECT_EQ(W->Current()->Name, "Trapèze / Perspective");
  EXPECT_EQ(W->Current()->GetParam(uvNoFade), 1);
  TBitmap Want(Before);
  // The four factors come in the order of EdgeFactors. With the horizontal choice the second is
  // the top edge and the fourth the bottom, so 50% and 100% become 0.5 and 1, and the other two
  // stay at 1.
  TransformTrapeze(Before, Want, clRed, 1, 0.5, 1, 1, TRect(0, 0, 60, 40), Bicubic);
  EXPECT_TRUE(SamePixels(W->Picture(), Want));
  const TBitmap& P = W->Picture();
  int TopRed = 0;
  for (int x = 0; x < 60; ++x) TopRed += P.GetPixel(x, 0) == clRed;
  // Half of the 60 top pixels are uncovered, 30 in all. The margin of 2 allows for blended pixels
  // at the two ends of the shortened edge, which are not pure red.
  EXPECT_NEAR(TopRed, 30, 2);
  // The shortened edge stays centred, so the middle of the top row still shows the picture.
  EXPECT_EQ(P.GetPixel(30, 0) == clRed, false);
  // The bottom edge is at 100%, so its whole row stays covered.
  for (int x = 0; x < 60; ++x) ASSERT_NE(P.GetPixel(x, 39), clRed) << x;
  // Repeat deforms once more.
  MenuEditionRepeterClick(W->Ctx);
  EXPECT_EQ(W->Items(), 2);
}

TEST_F(TransformDialogsTest, TrapezeLabelsFollowTheAxis) {
  TTrapezForm& D = Trapeze(70, 120, false, clWhite);
  // Switching the axis after the sliders were set has to rename the labels and keep the values, 70
  // and 120.
  QTest::mouseClick(D.RBVert, Qt::LeftButton);
  EXPECT_EQ(D.Lbl1->Caption(), "Déformation gauche : 70%");
  EXPECT_EQ(D.Lbl2->Caption(), "Déformation droite : 120%");
  double F[4];
  // On the vertical axis the two sliders move to entries 0 and 2, left and right, as fractions:
  // 70% is 0.7 and 120% is 1.2. Entries 1 and 3 stay neutral at 1.
  D.EdgeFactors(F);
  EXPECT_DOUBLE_EQ(F[0], 0.7);
  EXPECT_DOUBLE_EQ(F[1], 1);
  EXPECT_DOUBLE_EQ(F[2], 1.2);
  EXPECT_DOUBLE_EQ(F[3], 1);
  SaveScreen(&D, "TrapezForm");
}

TEST_F(TransformDialogsTest, TrapezeOnAMaskedLayerLeavesTheUncoveredAreaTransparent) {
  W->Layer().Mask = Solid(60, 40, clBlack);
  TTrapezForm& D = Trapeze(40, 100, false, clRed);
  EXPECT_FALSE(D.ColorEdit->isEnabled());
  QTest::mouseClick(D.BOk, Qt::LeftButton);
  ASSERT_EQ(W->Items(), 1);
  EXPECT_EQ(W->Current()->GetParam(uvNoFade), 1);
  EXPECT_EQ(W->Layer().Mask.GetPixel(0, 0), clWhite);
  EXPECT_EQ(W->Layer().Mask.GetPixel(30, 20), clBlack);
  EXPECT_EQ(Count(W->Picture(), clRed), 0);
  // The hidden pixels next to the slanted edges carry their neighbours' colours.
  const auto Hidden = [&](int X) { return W->Layer().Mask.GetPixel(X, 2) == clWhite; };
  const auto Shown = [&](int X) { return (W->Layer().Mask.GetPixel(X, 2) & 0xFF) < 128; };
  int Edges = 0;
  for (int x = 1; x < 59; ++x)
    if (Hidden(x) && (Shown(x + 1) || Shown(x - 1))) {
      ++Edges;
      EXPECT_NE(W->Picture().GetPixel(x, 2), clWhite) << x;
    }
  // One hidden pixel on the left slant and one on the right. The exact count also keeps the loop
  // from passing without having checked a pixel.
  EXPECT_EQ(Edges, 2);
}

TEST_F(TransformDialogsTest, TrapezeOfAnEllipseDeformsOnlyInside) {
  W->Select(ssEllipse, TRect(10, 5, 50, 35));
  const TBitmap Before(W->Picture());
  // One edge is narrowed and the other stretched past 100%, so the deformation pulls pixels both
  // ways across the ellipse's border.
  TTrapezForm& D = Trapeze(30, 160, false, clRed);
  ASSERT_NE(D.PreviewSelection(), nullptr);
  int Changed = 0;
  // The loop uses the layer's own size: at 60 x 40 the preview is not reduced.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) {
      const bool In = D.PreviewSelection()->GetPixel(x, y) != clBlack;
      const bool Same = D.PreviewResult().GetPixel(x, y) == D.PreviewSource().GetPixel(x, y);
      if (!In) ASSERT_TRUE(Same) << x << "," << y;
      Changed += !Same;
    }
  EXPECT_GT(Changed, 50);
  QTest::mouseClick(D.BOk, Qt::LeftButton);
  ASSERT_EQ(W->Items(), 1);
  // Both points are inside the selection's rectangle and outside its ellipse, so OK has to leave
  // them as they were.
  EXPECT_EQ(W->Picture().GetPixel(11, 6), Before.GetPixel(11, 6));
  EXPECT_EQ(W->Picture().GetPixel(48, 33), Before.GetPixel(48, 33));
}

// ---- rotation and skew ------------------------------------------------------------------

TEST_F(TransformDialogsTest, RotationByNinetyFitsOrKeepsTheCanvas) {
  for (bool Fit : {true, false}) {
    SCOPED_TRACE(Fit);
    // A new window for each round, so the undo count starts from 0 and the picture is not turned
    // already.
    Make(100, 50);
    const TBitmap Before(W->Picture());
    TRotForm& D = Rotation(90, Fit);
    // isVisibleTo asks about the control within its dialog, whatever the state of the dialog
    // itself. With one layer there is no choice between layers to offer.
    EXPECT_FALSE(D.CBTous->isVisibleTo(&D));
    EXPECT_TRUE(D.CBLisser->isVisibleTo(&D));
    D.ColorEdit->SetColor(clRed);
    QTest::mouseClick(D.BOk, Qt::LeftButton);
    EXPECT_FALSE(D.isVisible());
    ASSERT_EQ(W->Items(), 1);
    EXPECT_EQ(W->Current()->Name, "Rotation");
    // A rotation can change the canvas size, so even with one layer its undo item covers the whole
    // document.
    EXPECT_EQ(W->Current()->GetParam(uvKind), ukAllLayers);
    TBitmap Want;
    // Want starts empty because RotateBitmapTo gives it its size, which depends on Fit.
    RotateBitmapTo(Before, Want, Fit, 90, clRed, Bicubic);
    EXPECT_TRUE(SamePixels(W->Layer().Image, Want));
    // Fitting swaps the sides, 100 x 50 to 50 x 100. Otherwise the canvas stays 100 x 50 and the
    // turned picture, 50 wide, leaves 25 columns on each side to the fill colour, so the corners
    // are red.
    EXPECT_EQ(W->Layer().Image.Width(), Fit ? 50 : 100);
    EXPECT_EQ(W->Layer().Image.Height(), Fit ? 100 : 50);
    if (!Fit) {
      EXPECT_EQ(W->Layer().Image.GetPixel(0, 0), clRed);
      EXPECT_EQ(W->Layer().Image.GetPixel(99, 49), clRed);
    }
    EXPECT_GE(W->Calls["ResetAfterImageChange"], 1);
  }
}

TEST_F(TransformDialogsTest, ZeroAngleOrSlideClosesWithoutAnUndoItem) {
  // The fit box is ticked here, and a zero angle still has to add nothing to the history.
  TRotForm& R = Rotation(0, true);
  QTest::mouseClick(R.BOk, Qt::LeftButton);
  EXPECT_FALSE(R.isVisible());
  TInclinerForm& S = Skew(0, false);
  QTest::mouseClick(S.BOk, Qt::LeftButton);
  EXPECT_FALSE(S.isVisible());
  EXPECT_EQ(W->Items(), 0);
}

TEST_F(TransformDialogsTest, AnEmptyAngleIsRefusedAndTheDialogStays) {
  // Created before OK is clicked, so it catches the message box instead of letting it wait for an
  // answer.
  TBoxRecorder Boxes;
  TRotForm& D = Rotation(30, true);
  // The angle was valid a moment ago. The refusal has to come from the empty text, not from the
  // last good value.
  D.SEAngle->clear();
  QTest::mouseClick(D.BOk, Qt::LeftButton);
  ASSERT_EQ(Boxes.Texts.size(), 1u);
  EXPECT_EQ(Boxes.Texts[0], "Renseignez tous les champs avant de continuer !");
  EXPECT_TRUE(D.isVisible());
  EXPECT_EQ(W->Items(), 0);
}

TEST_F(TransformDialogsTest, AFewColourImageSamplesNearestWithItsTopLeftColour) {
  Make(100, 50);
  // The colour count is set before the dialog opens, since the dialog's smoothing box and fill
  // colour depend on it.
  W->Doc.ColorCount = 256;
  const TColor TopLeft = W->Picture().GetPixel(0, 0);
  const TBitmap Before(W->Picture());
  TRotForm& D = Rotation(45, false);
  EXPECT_FALSE(D.CBLisser->isVisibleTo(&D));
  EXPECT_FALSE(D.Smooth());
  EXPECT_EQ(D.ColorEdit->Color(), TopLeft);
  EXPECT_TRUE(D.ColorEdit->ReadOnly());
  EXPECT_EQ(D.DialogMode, 3);
  QTest::mouseClick(D.BOk, Qt::LeftButton);
  ASSERT_EQ(W->Items(), 1);
  TBitmap Want;
  // Mode 0 copies whole source pixels, so turning by 45 degrees brings in no blended colours, and
  // the corners take the picture's own top left colour.
  RotateBitmapTo(Before, Want, false, 45, TopLeft, 0);
  EXPECT_TRUE(SamePixels(W->Layer().Image, Want));
}

TEST_F(TransformDialogsTest, AKeyColourImageFillsWithTheKey) {
  Make(100, 50);
  // The key colour is set on the picture before the dialog opens. Filling with it keeps the
  // uncovered corners transparent, which is why the user gets no other choice.
  W->Picture().SetTransparent(true);
  W->Picture().SetTransparentColor(clLime);
  TRotForm& D = Rotation(30, false);
  EXPECT_EQ(D.ColorEdit->Color(), clLime);
  EXPECT_FALSE(D.ColorEdit->isEnabled());
  EXPECT_FALSE(D.CBLisser->isVisibleTo(&D));
  EXPECT_EQ(D.DialogMode, 1);
  QTest::mouseClick(D.BOk, Qt::LeftButton);
  ASSERT_EQ(W->Items(), 1);
  EXPECT_EQ(W->Layer().Image.GetPixel(0, 0), clLime);
}

TEST_F(TransformDialogsTest, SkewByTwentyWidensTheCanvas) {
  // The canvas grows by the slide's percentage of the other side. Horizontally, 20% of the height
  // 100 adds 20 to the width, giving 220. Vertically, 50% of the width 200 adds 100 to the height,
  // giving 200. The sign changes the direction, not the size.
  struct {
    bool Vertical;
    int Position, Width, Height;
  } Cases[] = {{false, 20, 220, 100}, {false, -20, 220, 100}, {true, 50, 200, 200}};
  for (const auto& C : Cases) {
    Make(200, 100);
    TInclinerForm& D = Skew(C.Position, C.Vertical);
    // One screenshot is enough, so it is taken for the first case only.
    if (C.Position == 20) {
      D.ColorEdit->SetColor(clWhite);
      D.UpdatePreview();
      SaveScreen(&D, "InclinerForm");
    }
    EXPECT_EQ(D.Lbl->Caption(), (C.Vertical ? "Inclinaison gauche/droite : " : "Inclinaison haut/bas : ") +
                                    std::to_string(C.Position) + "%");
    QTest::mouseClick(D.BOk, Qt::LeftButton);
    ASSERT_EQ(W->Items(), 1);
    EXPECT_EQ(W->Current()->Name, "Incliner");
    EXPECT_EQ(W->Layer().Image.Width(), C.Width) << C.Position;
    EXPECT_EQ(W->Layer().Image.Height(), C.Height) << C.Position;
  }
}

TEST_F(TransformDialogsTest, AllLayersTurnsTheUpperLayerAboutTheCanvasCentre) {
  Make(100, 50);
  // The reference is read again after OK and after the undo, so both have to change this layer
  // item in place rather than replace it.
  TLayerItem& Upper = AddLayer(Solid(10, 20, clBlue), TPoint(10, 5));
  TRotForm& D = Rotation(90, true, true);
  ASSERT_TRUE(D.CBTous->isVisibleTo(&D));
  EXPECT_TRUE(D.AllLayers());
  D.ColorEdit->SetColor(clWhite);
  D.UpdatePreview();
  SaveScreen(&D, "RotForm");
  QTest::mouseClick(D.BOk, Qt::LeftButton);
  ASSERT_EQ(W->Items(), 1);
  EXPECT_EQ(W->Doc.Layers.GetItem(0).Image.Width(), 50);
  // Columns 10..19 of the old canvas become rows 10..19; rows 5..24 become columns 25..44.
  EXPECT_EQ(Upper.Image.Width(), 20);
  // With a canvas 50 high, an old row r becomes column 49 - r: row 24 goes to 25 and row 5 to 44.
  // That gives the left edge at 25 and a width of 20.
  EXPECT_EQ(Upper.Image.Height(), 10);
  EXPECT_EQ(Upper.Position.X, 25);
  EXPECT_EQ(Upper.Position.Y, 10);
  // Undo brings the layer back where it was.
  UndoStep(W->Ctx);
  EXPECT_EQ(Upper.Position.X, 10);
  EXPECT_EQ(Upper.Position.Y, 5);
  EXPECT_EQ(Upper.Image.Width(), 10);
}

TEST_F(TransformDialogsTest, AllLayersRefusesTextLayersAndTheDialogStays) {
  // Collects the error messages for as long as it lives. Install comes after Texts, so it is built
  // last and destroyed first, and the list exists the whole time the box is in place.
  struct TWarnings : TErrorMessageBox {
    std::vector<std::string> Texts;
    void ShowErrorMessage(const std::string& Text) override { Texts.push_back(Text); }
    TScopedErrorMessageBox Install{this};
  } Boxes;
  AddLayer(Solid(10, 10, clBlue), TPoint(0, 0)).Kind = lkText;
  // Rotation and skew both have to refuse. Each dialog stays open after its refusal and is closed
  // by hand before the next round.
  for (int Which = 0; Which < 2; ++Which) {
    TThumbnailPreviewForm* D = nullptr;
    if (Which == 0)
      D = &Rotation(90, true, true);
    else
      D = &Skew(10, false);
    QTest::mouseClick(D->BOk, Qt::LeftButton);
    EXPECT_TRUE(D->isVisible()) << Which;
    EXPECT_EQ(W->Items(), 0);
    D->close();
  }
  // One message per dialog, with the same text.
  EXPECT_EQ(Boxes.Texts, std::vector<std::string>(2, GetTrDlgLayer2));
}

TEST_F(TransformDialogsTest, ACanvasPastTheSizeLimitIsRefusedBeforeItsUndoItem) {
  // By the rule of the skew test above, 50% of the height 2 adds 1 column, so the canvas would be
  // 60001 wide. The refusal has to leave both the history and the picture alone.
  Make(60000, 2);
  TBoxRecorder Boxes;
  TInclinerForm& D = Skew(50, false);
  QTest::mouseClick(D.BOk, Qt::LeftButton);
  EXPECT_EQ(W->Items(), 0);
  EXPECT_EQ(W->Layer().Image.Width(), 60000);
  ASSERT_EQ(Boxes.Texts.size(), 1u);
  EXPECT_EQ(Boxes.Texts[0], "Out of memory");
}

TEST_F(TransformDialogsTest, TheRotationPreviewFollowsTheAngleBox) {
  TRotForm& D = Rotation(0, true);
  // Text that is not a number counts as 0 in the preview, and 400 is held at 359.99, just under a
  // full turn.
  D.SEAngle->setText("abc");
  EXPECT_EQ(D.PreviewAngle(), 0);
  D.SEAngle->setText("400");
  EXPECT_DOUBLE_EQ(D.PreviewAngle(), 359.99);
  D.SEAngle->setText("90");
  // Setting the text is enough to redraw, with no UpdatePreview call. As the fit box is ticked, a
  // quarter turn swaps the preview's sides.
  EXPECT_EQ(D.PreviewResult().Width(), D.PreviewSource().Height());
  EXPECT_EQ(D.PreviewResult().Height(), D.PreviewSource().Width());
}

TEST_F(TransformDialogsTest, AColourPickedOnTheImageGoesToTheBox) {
  TTwirlForm& T = Twirl(8, false, clWhite);
  T.PipetteColor(clBlue);
  EXPECT_EQ(T.ColorEdit->Color(), clBlue);
  // The thumbnail follows the colour box.
  EXPECT_EQ(T.PreviewResult().GetPixel(0, 0), clBlue);
}

TEST_F(TransformDialogsTest, TheRecordsKeepTheDialogsValuesInRange) {
  const TFilterValues Twirl = TwirlParams().Defaults();
  EXPECT_EQ(Twirl.Get("Amount"), 8);
  EXPECT_EQ(Twirl.Get("AntiClockwise"), 0);
  EXPECT_EQ(Twirl.Color("Colour"), 0xFFFFFFu);
  const TFilterValues Trapeze = TrapezeParams().Defaults();
  EXPECT_EQ(Trapeze.Get("Edge1"), 100);
  EXPECT_EQ(Trapeze.Get("Edge2"), 100);
  // Values out of range go to the nearest limit: 500 becomes 96, the largest amount, and 1 becomes
  // 10, the smallest edge percentage.
  EXPECT_EQ(TwirlParams().Clamp(TwirlParams().IndexOf("Amount"), 500), 96);
  EXPECT_EQ(TrapezeParams().Clamp(TrapezeParams().IndexOf("Edge1"), 1), 10);
}

// The dialog opens on "Ok"; Tab walks the controls as laid out, top to
// bottom, then the buttons, and comes back to the value the dialog is for.
TEST_F(TransformDialogsTest, TabFollowsTheLayoutFromTheValueToTheButtons) {
  // The first entry is the control focused on opening; each Tab then has to reach the next one.
  // The window must be active first, because QApplication reports no focus widget otherwise. A
  // failed ASSERT leaves only this lambda, not the test.
  const auto Walk = [](QWidget& D, std::vector<QWidget*> Expected) {
    D.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&D));
    EXPECT_EQ(QApplication::focusWidget(), Expected.front());
    for (size_t i = 1; i < Expected.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      EXPECT_EQ(QApplication::focusWidget(), Expected[i])
          << D.objectName().toStdString() << " step " << i << ": "
          << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
    }
  };
  TRotForm& R = Rotation(10, true);
  // Tab skips hidden controls, so the expected list holds only if these two boxes are in this
  // state.
  ASSERT_FALSE(R.CBTous->isVisible());
  ASSERT_TRUE(R.CBLisser->isVisible());
  Walk(R, {R.BOk, R.BAnnuler, R.SEAngle, R.CBAjuster, R.CBLisser});
  R.close();
  TInclinerForm& I = Skew(10, false);
  // Of the two radio buttons just the checked one, RBHorz, is a Tab stop, so RBVert is not in the
  // list.
  Walk(I, {I.BOk, I.BAnnuler, I.TB, I.RBHorz, I.CBLisser});
  I.close();
}

// Each caption of the four dialogs shows whole at the font in use ("Angle :" was cut).
TEST_F(TransformDialogsTest, EveryCaptionShowsWhole) {
  const std::function<QWidget*()> Openers[] = {[] { return static_cast<QWidget*>(&ShowTwirlForm()); },
                                               [] { return static_cast<QWidget*>(&ShowTrapezForm()); },
                                               [] { return static_cast<QWidget*>(&ShowRotForm()); },
                                               [] { return static_cast<QWidget*>(&ShowInclinerForm()); }};
  for (const auto& Open : Openers) {
    // Opened directly, without the helpers, so the captions are measured with the values the
    // dialog shows on opening.
    QWidget* D = Open();
    const QStringList Cut = ClippedCaptions(D);
    EXPECT_TRUE(Cut.isEmpty()) << D->objectName().toStdString() << ":\n" << Cut.join('\n').toStdString();
    D->close();
  }
}

// Enter presses the push button that has the focus, and "Ok" from any other
// control; Escape cancels from anywhere.
TEST_F(TransformDialogsTest, EnterPressesTheFocusedButtonElseOkAndEscapeCancels) {
  enum TOutcome { Applied, Cancelled };
  const struct {
    const char* Focus;
    Qt::Key Key;
    TOutcome Outcome;
  } Cases[] = {
      {"BOk", Qt::Key_Return, Applied},       {"BAnnuler", Qt::Key_Return, Cancelled},
      {"BAnnuler", Qt::Key_Enter, Cancelled}, {"TBN", Qt::Key_Return, Applied},
      {"RBHoraire", Qt::Key_Enter, Applied},  {"BOk", Qt::Key_Escape, Cancelled},
      {"TBN", Qt::Key_Escape, Cancelled},
  };
  // The rounds share one window, so applied twirls pile up. The item count and the picture are
  // therefore taken again at the start of each round.
  for (const auto& C : Cases) {
    const int ItemsBefore = W->Items();
    const TBitmap Start(W->Picture());
    TTwirlForm& D = Twirl(40, false, clRed);
    D.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&D));
    auto* Target = D.findChild<QWidget*>(C.Focus);
    ASSERT_NE(Target, nullptr) << C.Focus;
    Target->setFocus(Qt::TabFocusReason);
    // The key goes to the widget that really has the focus. Key_Enter is the one on the numeric
    // keypad, so it is sent with the keypad modifier, as a real press would be.
    QTest::keyClick(QApplication::focusWidget(), C.Key,
                    C.Key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    EXPECT_FALSE(D.isVisible()) << C.Focus << " " << C.Key;
    EXPECT_EQ(W->Items(), ItemsBefore + (C.Outcome == Applied ? 1 : 0)) << C.Focus << " " << C.Key;
    // Checks both ways: a cancel must leave every pixel alone, and an applied twirl must change
    // the picture, not just add an undo item.
    EXPECT_EQ(SamePixels(W->Picture(), Start), C.Outcome == Cancelled) << C.Focus << " " << C.Key;
  }
}
