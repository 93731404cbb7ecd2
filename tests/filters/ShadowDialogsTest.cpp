// The drop shadow, progressive contour and 3-D contour dialogs, opened as
// their menu commands open them (undo kind 10, or 7 for the 3-D contour):
// where each draws, the undo region the shadow and the outer contour grow,
// the selection rules, the too-small warning and their controls.
#include "filters/dialogs/ShadowDialogs.h"

#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <set>

#include "MaskDialogFixtures.h"
#include "QtTestSupport.h"
#include "document/SelMask.h"
#include "document/UndoRoad.h"
#include "platform/IniFile.h"
#include "widgets/ColorEdit.h"

using namespace filter_test;

namespace {

// The dialog tests share one course: a TDialogSitting takes over a new dialog, the selection is
// prepared, Open starts the dialog with its undo kind, controls are set by object name, and
// Preview or Ok draws. The results are then read from the picture or mask, the undo items and the
// recorded message boxes. The selection has to be ready before Open, because the dialogs set up
// their controls and their undo item from it. Box is the usual selection, 100 by 80 pixels with
// its right and bottom edges exclusive, and it leaves white room around it for shadows and outer
// contours.
const TRect Box(100, 60, 200, 140);

// The pixels of the shape drawn hard at W: those inside with a neighbour
// outside, and those outside with a neighbour inside.
struct TOutline {
  std::vector<TPoint> Inner, Outer;
};

// Draws the current selection shape again on a separate mask, so the expected edge comes from the
// selection's geometry and not from the picture under test. The selection in Ctx must still have
// the shape the dialog worked on, and W must be the rectangle it had then.
TOutline Outline(const TEditContext& Ctx, TRect W) {
  std::unique_ptr<TBitmap> M = NewMaskBitmap(Ctx, true);
  PaintSelectionArea(Ctx, *M, W, clBlack, false);
  // Black marks the inside, and a place beyond the mask counts as outside. Only pure black is
  // accepted, so a grey pixel on a softened edge would count as outside.
  auto In = [&](int X, int Y) {
    return X >= 0 && Y >= 0 && X < M->Width() && Y < M->Height() && Grey(M->GetPixel(X, Y)) == 0;
  };
  TOutline O;
  // The outermost rows and columns give no points, so a shape that touches the border of the
  // picture has no outline there.
  for (int Y = 1; Y < M->Height() - 1; ++Y)
    for (int X = 1; X < M->Width() - 1; ++X) {
      // The four tests add up to 0 to 4, and diagonals do not count. On the left edge of a
      // rectangle a pixel has 3 neighbours inside and goes to Inner; the pixel left of it has 1
      // and goes to Outer; a pixel diagonally off a corner has 0 and goes to neither.
      const int Neighbours = In(X - 1, Y) + In(X + 1, Y) + In(X, Y - 1) + In(X, Y + 1);
      if (In(X, Y) && Neighbours < 4) O.Inner.push_back({X, Y});
      if (!In(X, Y) && Neighbours > 0) O.Outer.push_back({X, Y});
    }
  return O;
}

// How many of the points are darker than Limit.
int Darker(const TBitmap& P, const std::vector<TPoint>& Points, int Limit) {
  // The comparison is strict: with a Limit of 255, a count of 0 means that none of the points was
  // darkened at all.
  return int(std::count_if(Points.begin(), Points.end(),
                           [&](TPoint Q) { return Grey(P.GetPixel(Q.X, Q.Y)) < Limit; }));
}

// A freehand selection: a disc and a bar joined, traced as a pixel selection.
void SelectFreehand(TDialogSitting& S) {
  // The mask has the picture's own size, so its coordinates can be used as picture coordinates
  // without a shift.
  TBitmap M(S.Window.Picture().Width(), S.Window.Picture().Height());
  Fill(M, clWhite);
  M.Canvas().Brush.Color = clBlack;
  M.Canvas().Pen.Color = clBlack;
  M.Canvas().Ellipse(90, 50, 170, 130);
  // The bar starts at x = 150 and the disc ends at 170, so the two overlap and the trace finds one
  // connected shape.
  M.Canvas().FillRect(TRect(150, 100, 230, 125));
  TRect R;
  SelectionFromMaskBitmap(S.Window.Ctx, M, 0, R);
  // An empty rectangle would mean that nothing was traced. A failed ASSERT leaves only this
  // helper, not the test that called it.
  ASSERT_FALSE(R.IsEmpty());
  S.Window.Sel.SetVisible(true);
  S.Window.WorkRect = R;
  ASSERT_EQ(S.Window.Sel.Shape(), ssBitmap);
}

}  // namespace

TEST(ShadowDialogs, EachDialogWritesItsKeys) {
  struct {
    // A plain pointer until a TDialogSitting puts it into its smart pointer, so an entry can serve
    // one sitting only. All three dialogs are built with the table, before the first sitting
    // exists.
    TFilterNForm* Dialog;
    const char* Section;
    int UndoKind;
    std::set<std::string> Keys;
  } Cases[] = {
      {new TShadowForm, "ShadowForm", 10,
       {"CBRealTime", "ColorEdit1", "SpinEdit2", "SpinEdit3", "SpinEdit4", "RadioGroup5"}},
      {new TProgCtrForm, "ProgCtrForm", 10,
       {"TBN", "CBRealTime", "ColorEdit1", "SpinEdit2", "CheckBox3", "RadioGroup4"}},
      {new TBorder3DForm, "Border3DForm", 7,
       {"CBRealTime", "CheckBox1", "ColorEdit2", "CheckBox3", "ColorEdit4", "SpinEdit5", "SpinEdit6", "RadioGroup7",
        "CheckBox8", "CheckBox9"}},
  };
  // The reference is not const because the loop adds the two shared keys to the entry's own set.
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Section);
    TDialogSitting S(C.Dialog);
    S.Window.Select(ssEllipse, Box);
    EXPECT_EQ(S.Dialog->objectName(), C.Section);
    S.Open(C.UndoKind);
    SaveScreen(S.Dialog.get(), QString("ShadowDialog_") + C.Section);
    S.Ok();
    ASSERT_FALSE(S.Dialog->isVisible());
    EXPECT_TRUE(S.Boxes.Texts.empty());
    // The keys are compared as sets, so their order in the file does not matter, but a control
    // that is added, dropped or renamed changes the set and fails the test.
    std::vector<std::string> Keys = TIniFile(S.Values.Path).ReadSection(C.Section);
    std::set<std::string> Got(Keys.begin(), Keys.end());
    C.Keys.insert({"$Left", "$Top"});
    EXPECT_EQ(Got, C.Keys);
    EXPECT_EQ(S.Dialog->RepeatUndoKind, C.UndoKind);
    // The controls were left as they opened, so this also requires that the default values draw
    // something.
    EXPECT_FALSE(SamePixels(S.Window.Picture(), S.Original));
  }
}

TEST(ShadowDialogs, ShadowAtNoOffsetHidesUnderTheObjectOrShowsASoftHalo) {
  TDialogSitting S(new TShadowForm);
  S.Window.Select(ssRect, Box);
  S.Open(10);
  S.Spin("SpinEdit3", 0);
  S.Spin("SpinEdit4", 0);
  // Item 0 puts an unspread shadow exactly under the object, where nothing of it shows. Item 1
  // spreads it outwards, so the same zero offset leaves a visible rim.
  S.Choose("RadioGroup5", 0);
  S.Preview();
  EXPECT_TRUE(SamePixels(S.Window.Picture(), S.Original));
  S.Choose("RadioGroup5", 1);
  S.Preview();
  // A halo of 6 pixels around the object, which stays as it was.
  for (int D : {1, 3}) {
    // D counts pixels outwards from the object. Left is its first column, so Left - 1 is already
    // outside; Bottom is exclusive, so the last row is Bottom - 1 = 139 and D = 1 reads row 140.
    EXPECT_LT(Grey(S.At(Box.Left - D, 100)), 250) << D;
    EXPECT_LT(Grey(S.At(150, Box.Bottom - 1 + D)), 250) << D;
  }
  EXPECT_EQ(S.At(Box.Left - 12, 100), clWhite);
  EXPECT_EQ(S.At(150, Box.Top - 12), clWhite);
  EXPECT_EQ(S.At(150, 100), clWhite);
  // The object's own first column stays white, so the halo does not run inwards over the edge.
  EXPECT_EQ(S.At(Box.Left, 100), clWhite);
  S.Ok();
  // The region is Box grown by the halo's 6 pixels on all four sides: (94, 54, 206, 146).
  EXPECT_EQ(S.Window.Current()->Rect, TRect(Box.Left - 6, Box.Top - 6, Box.Right + 6, Box.Bottom + 6));
}

TEST(ShadowDialogs, ShadowGrowsTheUndoRegionAndEveryRestoreClearsIt) {
  TDialogSitting S(new TShadowForm);
  S.Window.Select(ssRect, Box);
  S.Open(10);
  S.Spin("SpinEdit3", -10);
  S.Spin("SpinEdit4", 5);
  S.Choose("RadioGroup5", 0);
  S.Preview();
  // Shadow colour at 80 %: grey 51 left of and under the object.
  EXPECT_EQ(Grey(S.At(Box.Left - 5, 100)), 51);
  // Moved by (-10, 5), the shadow covers x 90 to 190 and y 65 to 145, so the point (95, 142) lies
  // in it, below the object.
  EXPECT_EQ(Grey(S.At(Box.Left - 5, Box.Bottom + 2)), 51);
  EXPECT_EQ(S.At(Box.Right - 5, Box.Bottom + 2), clWhite);  // the shadow ends 10 left of the object's right edge
  // The region is the smallest rectangle around object and shadow: (100, 60, 200, 140) with (90,
  // 65, 190, 145) gives (90, 60, 200, 145).
  EXPECT_EQ(S.Window.Current()->Rect, TRect(Box.Left - 10, Box.Top, Box.Right, Box.Bottom + 5));
  // The next preview's restore takes the old shadow away.
  S.Spin("SpinEdit3", 10);
  S.Preview();
  EXPECT_EQ(S.At(Box.Left - 5, 100), clWhite);
  EXPECT_EQ(Grey(S.At(Box.Right + 5, 100)), 51);
  S.Spin("SpinEdit3", -10);
  // No Preview comes between the new offset and Ok, so Ok itself has to remove the shadow on the
  // right before it draws the one on the left.
  S.Ok();
  EXPECT_EQ(S.At(Box.Right + 5, 100), clWhite);
  EXPECT_EQ(Grey(S.At(Box.Left - 5, 100)), 51);
  // A single step must give the first picture back: the previews may not leave items of their own,
  // and the saved region must cover the whole shadow.
  UndoStep(S.Window.Ctx);
  EXPECT_TRUE(SamePixels(S.Window.Picture(), S.Original));
}

TEST(ShadowDialogs, CancelTakesTheShadowAway) {
  TDialogSitting S(new TShadowForm);
  S.Window.Select(ssEllipse, Box);
  S.Open(10);
  S.Spin("SpinEdit3", 30);
  S.Preview();
  EXPECT_NE(S.At(Box.Right + 20, 100), clWhite);
  QTest::mouseClick(S.Dialog->BAnnuler, Qt::LeftButton);
  EXPECT_TRUE(SamePixels(S.Window.Picture(), S.Original));
  // Cancelling must drop the pending undo item as well as restore the pixels, or the user would
  // find an empty step in the history.
  EXPECT_EQ(S.Window.Items(), 0);
}

TEST(ShadowDialogs, UnderAlphaDrawTheShadowAndTheContourPaintTheMask) {
  for (bool Shadow : {true, false}) {
    SCOPED_TRACE(Shadow);
    // The cast gives both branches of the conditional a common type; pointers to two sibling
    // classes have none by themselves.
    TDialogSitting S(Shadow ? static_cast<TFilterNForm*>(new TShadowForm) : new TProgCtrForm);
    S.AddMask(255);
    // Alpha drawing is switched on before Open because the undo item already exists, with its
    // kind, as soon as the dialog is open.
    S.Window.AlphaDraw = true;
    S.Window.Select(ssRect, Box);
    S.Open(10);
    EXPECT_EQ(S.Window.Current()->GetParam(uvKind), ukImageMaskPaint);
    if (Shadow) S.Choose("RadioGroup5", 0);
    else S.Check("CheckBox3", true);
    S.Ok();
    // Right of the object lies the shadow or the outer contour; the object keeps its mask.
    EXPECT_LT(S.MaskAt(Box.Right + 2, 100), 255);
    EXPECT_EQ(S.MaskAt(150, 100), 255);
    EXPECT_EQ(S.MaskAt(Box.Right + 40, 100), 255);
    UndoStep(S.Window.Ctx);
    EXPECT_EQ(S.MaskAt(Box.Right + 2, 100), 255);
  }
}

TEST(ShadowDialogs, ContourRecipeFollowsTheShapeKind) {
  const std::set<int> Outlines = {ssRect, ssEllipse, ssRoundRect, ssLosange};
  // The loop runs through all values from ssRect to ssBitmap, so a kind inserted between them is
  // tested too and counts as not drawn by outlines until it is added to the set.
  for (int Kind = ssRect; Kind <= ssBitmap; ++Kind) EXPECT_EQ(ContourByOutlines(Kind), Outlines.count(Kind) == 1) << Kind;
}

TEST(ShadowDialogs, InnerContourFollowsTheShapeNotItsRectangle) {
  for (TMyShape Shape : {ssEllipse, ssTriangle1, ssBitmap}) {
    SCOPED_TRACE(int(Shape));
    TDialogSitting S(new TProgCtrForm);
    // Without smoothing the edges are hard, so the drawn contour can be compared pixel by pixel
    // with the outline.
    S.Window.Smoothing = 0;
    if (Shape == ssBitmap) SelectFreehand(S);
    else S.Window.Select(Shape, Box);
    const TRect W = S.Window.WorkRect;
    S.Open(10);
    S.Spin("SpinEdit2", 8);
    S.Choose("RadioGroup4", 0);
    S.Ok();
    const TOutline O = Outline(S.Window.Ctx, W);
    // With no points the nine-tenths test below would compare 0 with 0 and pass without proving
    // anything. For 250 points it asks for at least 225 dark ones.
    ASSERT_GT(O.Inner.size(), 50u);
    // The edge inside the shape is dark, the outside untouched.
    EXPECT_GE(Darker(S.Window.Picture(), O.Inner, 64), int(O.Inner.size() * 9 / 10));
    EXPECT_EQ(Darker(S.Window.Picture(), O.Outer, 255), 0);
    EXPECT_EQ(S.At(W.Left + 1, W.Top + 1), clWhite);  // a corner of the rectangle, outside the shape
  }
}

TEST(ShadowDialogs, OuterContourRunsOutsideAndTheUndoRegionCoversIt) {
  for (TMyShape Shape : {ssEllipse, ssBitmap}) {
    SCOPED_TRACE(int(Shape));
    TDialogSitting S(new TProgCtrForm);
    S.Window.Smoothing = 0;
    if (Shape == ssBitmap) SelectFreehand(S);
    else S.Window.Select(Shape, Box);
    const TRect W = S.Window.WorkRect;
    S.Open(10);
    S.Spin("SpinEdit2", 10);
    S.Check("CheckBox3", true);
    S.Choose("RadioGroup4", 0);
    S.Ok();
    const TOutline O = Outline(S.Window.Ctx, W);
    EXPECT_GE(Darker(S.Window.Picture(), O.Outer, 100), int(O.Outer.size() * 9 / 10));
    EXPECT_EQ(Darker(S.Window.Picture(), O.Inner, 255), 0);
    // The undo region exceeds the thickness of 10 by 2 more pixels for a pixel selection. For the
    // ellipse in Box it becomes (90, 50, 210, 150).
    const int Grow = Shape == ssBitmap ? 12 : 10;
    const TRect E(W.Left - Grow, W.Top - Grow, W.Right + Grow, W.Bottom + Grow);
    EXPECT_EQ(S.Window.Current()->Rect, E);
    // Beyond the contour's reach nothing changed.
    EXPECT_EQ(S.At(E.Left - 1, (W.Top + W.Bottom) / 2), clWhite);
    // Undo can restore only what the region saved, so an equal picture shows that no part of the
    // contour lay outside it.
    UndoStep(S.Window.Ctx);
    EXPECT_TRUE(SamePixels(S.Window.Picture(), S.Original));
  }
}

TEST(ShadowDialogs, WithoutSelectionTheContourRunsAlongTheLayerBorder) {
  TDialogSitting S(new TProgCtrForm);
  // Only the kind of shape is set here and the selection is not shown, so the contour must ignore
  // the ellipse and take the layer's rectangle.
  S.Window.Sel.SetShape(ssEllipse);
  auto* Outside = S.Control<TCheckBox>("CheckBox3");
  // Ticked before Open, so that the checks below show Open clearing the box as well as disabling
  // it: outside the layer there is nothing to draw on.
  Outside->SetChecked(true);
  S.Open(10);
  EXPECT_FALSE(Outside->isEnabled());
  EXPECT_FALSE(Outside->Checked());
  S.Choose("RadioGroup4", 0);
  S.Ok();
  // Along the layer's rectangle, its corners included; the hidden shape stays an ellipse.
  for (TPoint P : {TPoint{0, 100}, TPoint{299, 100}, TPoint{150, 0}, TPoint{0, 0}, TPoint{299, 199}})
    EXPECT_LT(Grey(S.At(P.X, P.Y)), 16) << P.X << "," << P.Y;
  EXPECT_EQ(S.At(150, 100), clWhite);
  EXPECT_EQ(S.Window.Sel.Shape(), ssEllipse);
  // A shown selection enables the box again.
  S.Window.Select(ssRect, Box);
  // The same dialog is opened a second time, so the state of the box must be worked out at every
  // opening, not once when the dialog is built.
  S.Open(10);
  EXPECT_TRUE(Outside->isEnabled());
}

TEST(ShadowDialogs, InnerContourTooThickWarnsAndKeepsTheDialogOpen) {
  TDialogSitting S(new TProgCtrForm);
  // The width of 30 is the narrow side and decides whether a contour fits, as one is needed along
  // both edges.
  S.Window.Select(ssRect, TRect(100, 60, 130, 140));
  S.Open(10);
  S.Ok();
  ASSERT_EQ(S.Boxes.Texts.size(), 1u);
  EXPECT_EQ(S.Boxes.Texts[0], "La sélection ou l'image est trop petite par rapport\naux valeurs actuelles !");
  EXPECT_TRUE(S.Dialog->isVisible());
  // The refused Ok must leave the picture as it was, with the dialog still open for another value.
  EXPECT_TRUE(SamePixels(S.Window.Picture(), S.Original));
  // 14 fits 2 x 14 + 1 = 29 pixels.
  S.Spin("SpinEdit2", 14);
  // By the same sum a thickness of 15 would need 31 pixels, one more than the selection has, so 14
  // is the largest that passes.
  S.Ok();
  EXPECT_FALSE(S.Dialog->isVisible());
  // The list of texts keeps growing through the sitting, so a size of 1 means that this second Ok
  // gave no warning.
  EXPECT_EQ(S.Boxes.Texts.size(), 1u);
  EXPECT_FALSE(SamePixels(S.Window.Picture(), S.Original));
}

TEST(ShadowDialogs, RepeatIsOfferedAsEachDialogsKindAllows) {
  struct {
    TFilterNForm* Dialog;
    int UndoKind;
    bool None, Shown, Inverted;  // Repeat offered with no selection, a shown one, an inverted one
  } Cases[] = {
      {new TShadowForm, 10, false, true, false},
      {new TProgCtrForm, 10, true, true, false},
      {new TBorder3DForm, 7, true, true, false},
  };
  for (auto& C : Cases) {
    // The name is read while the table's pointer is still valid; the sitting of the next line then
    // takes the dialog over.
    SCOPED_TRACE(C.Dialog->objectName().toStdString());
    TDialogSitting S(C.Dialog);
    S.Window.Select(ssRect, Box);
    S.Open(C.UndoKind);
    S.Ok();
    // Ok must first have recorded the filter as the last one used, since without a handler there
    // would be nothing to repeat.
    ASSERT_TRUE(LastFilter().Handler);
    EXPECT_TRUE(RepeatAvailable(S.Window.Ctx) == C.Shown);
    S.Window.Select(ssRect, Box, true);
    EXPECT_TRUE(RepeatAvailable(S.Window.Ctx) == C.Inverted);
    // The selection set just before is only hidden, which is enough for it to count as none.
    S.Window.Sel.SetVisible(false);
    EXPECT_TRUE(RepeatAvailable(S.Window.Ctx) == C.None);
  }
}

TEST(ShadowDialogs, Border3DWithBothColoursOffChangesNothing) {
  TDialogSitting S(new TBorder3DForm);
  // On middle grey both a lighter and a darker edge would show; on white a light edge could not be
  // seen. The fill comes before Open so that the saved original is the grey picture.
  Fill(S.Window.Picture(), RGB(128, 128, 128));
  S.Window.Select(ssEllipse, Box);
  S.Open(7);
  S.Check("CheckBox1", false);
  S.Check("CheckBox3", false);
  S.Ok();
  EXPECT_FALSE(S.Dialog->isVisible());
  EXPECT_TRUE(SamePixels(S.Window.Picture(), S.Original));
  // Ok leaves an undo item even though no pixel changed.
  EXPECT_EQ(S.Window.Items(), 1);
}

TEST(ShadowDialogs, Border3DMarginIsTheBlursSigma) {
  struct {
    int T;
    bool Soften;
    // Without Soften the margin is 1 for T = 7 and T = 40 alike. With it the margin grows with T:
    // 2 for 1, 5 for 7 and 22 for 40.
    int Margin;
  } Cases[] = {{7, false, 1}, {40, false, 1}, {7, true, 5}, {1, true, 2}, {40, true, 22}};
  for (const auto& C : Cases) EXPECT_EQ(Border3DMargin(C.T, C.Soften), C.Margin) << C.T << " " << C.Soften;
}

TEST(ShadowDialogs, Border3DLightsTheChosenCornerAndDarkensTheOpposite) {
  // Item: the light edge's corner; left or right, top or bottom.
  for (int Position = 0; Position < 4; ++Position) {
    SCOPED_TRACE(Position);
    TDialogSitting S(new TBorder3DForm);
    Fill(S.Window.Picture(), RGB(128, 128, 128));
    S.Window.Select(ssRect, Box);
    S.Open(7);
    S.Choose("RadioGroup7", Position);
    S.Check("CheckBox8", false);
    S.Ok();
    // Items 0 to 3 are left top, left bottom, right top and right bottom: the upper two items are
    // on the right, the odd ones at the bottom.
    const bool Right = Position >= 2, Bottom = Position % 2 == 1;
    // All four coordinates lie on the third pixel from their edge: Left + 2 is column 102 and
    // Right - 3 is column 197, as Right itself is exclusive. The dark side is read at the same
    // depth as the light one.
    const int LightX = Right ? Box.Right - 3 : Box.Left + 2, DarkX = Right ? Box.Left + 2 : Box.Right - 3;
    const int LightY = Bottom ? Box.Bottom - 3 : Box.Top + 2, DarkY = Bottom ? Box.Top + 2 : Box.Bottom - 3;
    // The limits 160 and 96 are both 32 steps from the grey of 128, so a slight change of tone is
    // not enough to pass.
    EXPECT_GT(Grey(S.At(LightX, 100)), 160);
    EXPECT_GT(Grey(S.At(150, LightY)), 160);
    EXPECT_LT(Grey(S.At(DarkX, 100)), 96);
    EXPECT_LT(Grey(S.At(150, DarkY)), 96);
    EXPECT_EQ(Grey(S.At(150, 100)), 128);
    EXPECT_EQ(Grey(S.At(Box.Left - 3, 100)), 128);  // clipped to the selection
  }
}

TEST(ShadowDialogs, Border3DBoxesDriveTheirColourAndPipette) {
  TDialogSitting S(new TBorder3DForm);
  S.Window.Select(ssRect, Box);
  S.Open(7);
  auto* D = static_cast<TBorder3DForm*>(S.Dialog.get());
  auto* Light = S.Control<TColorEdit>("ColorEdit2");
  auto* Dark = S.Control<TColorEdit>("ColorEdit4");
  EXPECT_TRUE(D->LightPipette->Down());
  EXPECT_FALSE(D->DarkPipette->Down());
  // A picked colour goes to the field whose pipette is down, which at opening is the light one.
  D->PipetteColor(clRed);
  EXPECT_EQ(Light->Color(), clRed);
  auto* Box1 = S.Control<TCheckBox>("CheckBox1");
  // The click lands near the left end at half height, on the box itself.
  QTest::mouseClick(Box1, Qt::LeftButton, {}, QPoint(7, Box1->height() / 2));
  EXPECT_FALSE(Box1->Checked());
  EXPECT_FALSE(Light->isEnabled());
  EXPECT_FALSE(D->LightPipette->isEnabled());
  EXPECT_FALSE(D->LightPipette->Down());
  // Box 2 clicked off and on: its pipette comes down, the only one.
  auto* Box3 = S.Control<TCheckBox>("CheckBox3");
  QTest::mouseClick(Box3, Qt::LeftButton, {}, QPoint(7, Box3->height() / 2));
  QTest::mouseClick(Box3, Qt::LeftButton, {}, QPoint(7, Box3->height() / 2));
  EXPECT_TRUE(Dark->isEnabled());
  EXPECT_TRUE(D->DarkPipette->Down());
  D->PipetteColor(clBlue);
  EXPECT_EQ(Dark->Color(), clBlue);
  EXPECT_EQ(Light->Color(), clRed);
  // Ticking the first box again moves the pipette back to it. The box ticked last wins, and two
  // pipettes are not down together.
  QTest::mouseClick(Box1, Qt::LeftButton, {}, QPoint(7, Box1->height() / 2));
  EXPECT_TRUE(D->LightPipette->Down());
  EXPECT_FALSE(D->DarkPipette->Down());
  // Side by side: the two boxes, thickness and opacity.
  EXPECT_EQ(Box3->y(), Box1->y());
  EXPECT_EQ(Dark->y(), Light->y());
  EXPECT_EQ(S.Control<QWidget>("SpinEdit6")->y(), S.Control<QWidget>("SpinEdit5")->y());
  EXPECT_EQ(S.Control<TRadioGroup>("RadioGroup7")->Columns(), 2);
}

TEST(ShadowDialogs, RepeatCastsTheShadowAgainOnANewItemThatUndoesWhole) {
  TDialogSitting S(new TShadowForm);
  S.Window.Select(ssRect, Box);
  S.Open(10);
  S.Spin("SpinEdit3", -10);
  S.Spin("SpinEdit4", 5);
  S.Choose("RadioGroup5", 0);
  S.Ok();
  // A copy of the picture with one shadow, since undoing the repeat must lead back to this state
  // and not to the untouched picture.
  const TBitmap Once(S.Window.Picture());
  ASSERT_TRUE(RepeatAvailable(S.Window.Ctx));
  MenuEditionRepeterClick(S.Window.Ctx);
  ASSERT_EQ(S.Window.Items(), 2);
  // The repeat draws beyond the selection too, so its new item needs the same grown region as the
  // first.
  EXPECT_EQ(S.Window.Current()->Rect, TRect(Box.Left - 10, Box.Top, Box.Right, Box.Bottom + 5));
  // The second shadow darkens the first where they meet; the object stays.
  EXPECT_LT(Grey(S.At(Box.Left - 5, 100)), 51);
  EXPECT_EQ(S.At(150, 100), clWhite);
  UndoStep(S.Window.Ctx);
  EXPECT_TRUE(SamePixels(S.Window.Picture(), Once));
}
