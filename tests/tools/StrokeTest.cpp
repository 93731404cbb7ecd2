/*
 * Drives the stroke engine and checks dab positions, painted pixels, undo items and repaints. A
 * test opens a picture, starts with BeginStroke or a tool's mouse press, walks with StrokeTo, and
 * ends with ReleaseStroke or the mouse release. The engine's running values sit in the shared
 * StrokeState, which tests read and also adjust between the start and the first move. Each started
 * stroke is therefore ended, and values set by hand are put back before the next test.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ToolFixtures.h"
#include "shell/ActiveEditContext.h"
#include "document/SelMask.h"
#include "document/UndoList.h"
#include "document/UndoRoad.h"

using namespace tools_test;

namespace {

// Records the dab points, paints nothing.
class TRecordingDabs : public TStrokeTool {
 public:
  std::vector<TPoint> Points;
  // Returns the touched area with exclusive right and bottom edges, here the one pixel at P,
  // although nothing is painted.
  TRect Dab(TPoint P) override {
    Points.push_back(P);
    return TRect(P.X, P.Y, P.X + 1, P.Y + 1);
  }
};

}  // namespace

TEST(Stroke, DabSpacingTable) {
  // Pairs on both sides of a step pin the integer results: size 9 still gives 0, 10 gives 1, and
  // 19 stays at 1 before 20 jumps to 3.
  const std::pair<int, int> Cases[] = {{0, 0}, {9, 0}, {10, 1}, {19, 1}, {20, 3}, {50, 10}, {100, 27}, {400, 158}};
  for (auto [Size, Spacing] : Cases) EXPECT_EQ(DabSpacing(Size), Spacing) << Size;
}

TEST(Stroke, PressureTable) {
  // The index is the position. Position 0 and negative ones give the full 100, as do 10 and 11, so
  // the rising part runs from 1 to 10.
  const int Expected[] = {100, 3, 5, 7, 10, 15, 22, 33, 50, 70, 100, 100};
  for (int Position = 0; Position <= 11; ++Position) EXPECT_EQ(PressureTable(Position), Expected[Position]) << Position;
  EXPECT_EQ(PressureTable(-4), 100);
}

TEST(Stroke, MoveToolStepsAndAutoRepeatIntervals) {
  EXPECT_EQ(ScrollStep(0), 3);
  EXPECT_EQ(ScrollStep(1), 8);
  EXPECT_EQ(ScrollStep(2), 16);
  // With step 8, 37 becomes 4 * 8 = 32, while -5 becomes 0; rounding down would give -8.
  EXPECT_EQ(SnapToStep(TPoint(37, -5), 8), TPoint(32, 0));  // truncated toward zero
  const int Intervals[] = {537, 333, 177, 88, 37, 37, 37};
  for (int Calls = 0; Calls < 7; ++Calls) EXPECT_EQ(AutoRepeatInterval(Calls), Intervals[Calls]);
}

// The segment walk: every point of the line but its end, then the end.
TEST(Stroke, SegmentWalkInTheEightOctants) {
  TToolFixture F;
  const auto Doc = Picture(200, 200);
  F.Open(*Doc);
  struct TCase {
    TPoint End;
    std::vector<TPoint> Dabs;
  };
  // Offsets from the start. For the end 3,1 the short axis is at 1/3 after one step and rounds to
  // 0, then at 2/3 and rounds to 1, giving 1,0 and 2,1. The other cases mirror or swap this.
  const TCase Cases[] = {
      {{3, 1}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},     {{1, 3}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
      {{-1, 3}, {{0, 0}, {0, 1}, {-1, 2}, {-1, 3}}},  {{-3, 1}, {{0, 0}, {-1, 0}, {-2, 1}, {-3, 1}}},
      {{-3, -1}, {{0, 0}, {-1, 0}, {-2, -1}, {-3, -1}}}, {{-1, -3}, {{0, 0}, {0, -1}, {-1, -2}, {-1, -3}}},
      {{1, -3}, {{0, 0}, {0, -1}, {1, -2}, {1, -3}}},  {{3, -1}, {{0, 0}, {1, 0}, {2, -1}, {3, -1}}},
  };
  for (const TCase& C : Cases) {
    TStrokeSpec Spec;
    ASSERT_TRUE(BeginStroke(*ActiveEditContext(), Spec, TPoint(100, 100)));
    // Spacing 0 lets every walked point stamp, so the recorded dabs are the walk itself.
    StrokeState.Spacing = 0;
    TRecordingDabs Dabs;
    StrokeTo(Dabs, TPoint(100 + C.End.X, 100 + C.End.Y));
    std::vector<TPoint> Relative;
    for (TPoint P : Dabs.Points) Relative.push_back(TPoint(P.X - 100, P.Y - 100));
    EXPECT_EQ(Relative, C.Dabs) << C.End.X << "," << C.End.Y;
    EXPECT_EQ(StrokeState.LastPoint, TPoint(100 + C.End.X, 100 + C.End.Y));
    ReleaseStroke(false);
  }
}

TEST(Stroke, SpacingSkipsCloseDabsAndRepeatedPointsAreIgnored) {
  TToolFixture F;
  const auto Doc = Picture(200, 200);
  F.Open(*Doc);
  TStrokeSpec Spec;
  ASSERT_TRUE(BeginStroke(*ActiveEditContext(), Spec, TPoint(100, 50)));
  StrokeState.Spacing = 3;
  TRecordingDabs Dabs;
  StrokeTo(Dabs, TPoint(110, 50));
  // Spacing 3 leaves three points out between dabs: 101 to 103 are skipped and 104 stamps, then
  // 108. The end at 110 is only 2 past the last dab and gets none.
  const std::vector<TPoint> Expected = {{104, 50}, {108, 50}};
  EXPECT_EQ(Dabs.Points, Expected);
  StrokeTo(Dabs, TPoint(110, 50));
  EXPECT_EQ(Dabs.Points, Expected);
  // Without spacing (the blur's stamp at the new point only) every move stamps.
  StrokeState.Walk = false;
  StrokeState.Spaced = false;
  StrokeTo(Dabs, TPoint(111, 50));
  EXPECT_EQ(Dabs.Points.back(), TPoint(111, 50));
  EXPECT_EQ(Dabs.Points.size(), 3u);
  ReleaseStroke(false);
}

TEST(Stroke, AxisLockFollowsTheFirstLockedMove) {
  // ApplyAxisLock measures from LastPoint, so no open picture or running stroke is needed here.
  StrokeState.LastPoint = TPoint(50, 50);
  StrokeState.AxisLock = 0;
  EXPECT_EQ(ApplyAxisLock(TPoint(53, 60), false), TPoint(53, 60));
  // The move is 10 across and 3 down, so the larger distance picks lock 1 and Y is held at 50. The
  // later move of 3 and 10 picks lock 2 and holds X.
  EXPECT_EQ(ApplyAxisLock(TPoint(60, 53), true), TPoint(60, 50));
  EXPECT_EQ(StrokeState.AxisLock, 1);
  // Held after Shift is let go.
  EXPECT_EQ(ApplyAxisLock(TPoint(62, 90), false), TPoint(62, 50));
  StrokeState.AxisLock = 0;
  EXPECT_EQ(ApplyAxisLock(TPoint(53, 60), true), TPoint(50, 60));
  EXPECT_EQ(StrokeState.AxisLock, 2);
  // The lock lives in the shared state and would bend the moves of a later test.
  StrokeState.AxisLock = 0;
}

// A stroke across the edge of a shown ellipse leaves every pixel outside
// byte-equal; with smoothing the painted part's edge is softened inside.
TEST(Stroke, AStrokeAcrossAnEllipseLeavesTheOutsideAlone) {
  TBitmap Results[2];
  std::unique_ptr<TBitmap> Inside;
  TBitmap Before;
  for (int Smoothing : {0, 1}) {
    TToolFixture F;
    F.Main.Smoothing = Smoothing;
    const auto Doc = Picture(120, 100, 0xE0E0E0);
    TNewImgForm& W = *F.Open(*Doc);
    TSelectionControl& Sel = W.Selection();
    Sel.SetShape(ssEllipse);
    Sel.SetSelectionRect(TRect(20, 20, 100, 80));
    Sel.SetVisible(true);
    // Overwritten on each pass. Both passes build the same document and selection, so the last
    // copies of Before and Inside serve for both results.
    Before = W.Image().GetActiveLayer()->Image;
    Inside = SelectionMask(*ActiveEditContext(), smmPlain);
    ASSERT_TRUE(Inside);

    TSquareTool Tool;
    ASSERT_TRUE(BeginStroke(*ActiveEditContext(), Tool.ReadOptions(mbLeft), TPoint(2, 50)));
    // The selection's animation is locked once for the length of the stroke, and the release has
    // to bring the count back to 0.
    EXPECT_EQ(Sel.AnimationLock(), 1);
    StrokeTo(Tool, TPoint(118, 50));
    // The first segment crosses the ellipse from side to side and this one leaves through its top,
    // so the boundary is met in several directions.
    StrokeTo(Tool, TPoint(60, 5));
    ReleaseStroke(true);
    EXPECT_EQ(Sel.AnimationLock(), 0);
    Results[Smoothing] = W.Image().GetActiveLayer()->Image;
    SaveScreen(&W, QString("tools_stroke_ellipse_%1").arg(Smoothing));
  }
  int Painted = 0, Softened = 0;
  for (int Y = 0; Y < 100; ++Y)
    for (int X = 0; X < 120; ++X) {
      // Three bytes a pixel; the first one is enough to tell whether the mask covers the pixel at
      // all.
      const bool In = Inside->ScanLine(Y)[3 * X] != 0;
      for (const TBitmap& After : Results) {
        const bool Same = memcmp(After.ScanLine(Y) + 3 * X, Before.ScanLine(Y) + 3 * X, 3) == 0;
        if (!In) EXPECT_TRUE(Same) << "pixel " << X << "," << Y << " outside changed";
        if (In && !Same && &After == &Results[0]) ++Painted;
      }
      // Compares the two results with each other, so it counts the pixels that smoothing alone
      // changed.
      if (memcmp(Results[0].ScanLine(Y) + 3 * X, Results[1].ScanLine(Y) + 3 * X, 3) != 0) ++Softened;
    }
  EXPECT_GT(Painted, 500);
  EXPECT_GT(Softened, 0);
}

TEST(Stroke, UndoAndRedoAreExact) {
  TToolFixture F;
  const auto Doc = Picture(160, 120, 0x204060);
  TNewImgForm& W = *F.Open(*Doc);
  // A reference to the live layer, which shows what undo and redo do to it; Before and Painted are
  // copies.
  TBitmap& Layer = W.Image().GetActiveLayer()->Image;
  const TBitmap Before = Layer;
  TSquareTool Tool;
  ASSERT_TRUE(BeginStroke(*ActiveEditContext(), Tool.ReadOptions(mbLeft), TPoint(10, 10)));
  // The view keeps the layers below the painted one for the stroke's length.
  EXPECT_TRUE(W.Image().KeepsLayersBelow());
  // The stroke spans 10,10 to 150,110. With the margin of 7 (radius 5 plus 2) and exclusive far
  // edges, the undo rectangle is 10 - 7 = 3 at the left and top, 150 + 7 + 1 = 158 at the right
  // and 110 + 7 + 1 = 118 at the bottom.
  StrokeTo(Tool, TPoint(150, 110));
  StrokeTo(Tool, TPoint(20, 100));
  ReleaseStroke(true);
  EXPECT_FALSE(W.Image().KeepsLayersBelow());
  const TBitmap Painted = Layer;
  EXPECT_FALSE(SameBytes(Painted, Before));
  ASSERT_EQ(W.UndoList().GetCount(), 1);
  // The tool's name is "Outil Pinceau [P]"; the undo item carries it without the bracketed part.
  EXPECT_EQ(W.UndoList().GetCurrentItem()->Name, "Outil Pinceau");
  // The item keeps only the stroke's bounds grown by the margin.
  EXPECT_EQ(W.UndoList().GetCurrentItem()->Rect, TRect(3, 3, 158, 118));
  EXPECT_EQ(F.Main.Log.back(), "after command");
  UndoStep(*ActiveEditContext());
  EXPECT_TRUE(SameBytes(Layer, Before));
  RedoStep(*ActiveEditContext());
  EXPECT_TRUE(SameBytes(Layer, Painted));
}

TEST(Stroke, ShiftPressContinuesFromThePreviousStrokeUntilATipIsChosen) {
  TToolFixture F;
  const auto Doc = Picture(200, 150);
  TNewImgForm& W = *F.Open(*Doc);
  TMyImageLayered& V = W.Image();
  const TBitmap& Layer = V.GetActiveLayer()->Image;
  TSquareTool Tool;
  Tool.Radius = 1;
  // The mouse handlers take view coordinates, so image points are converted first.
  auto ClientOf = [&](int X, int Y) { return V.ImageToScreenPoint(TPoint(X, Y)); };
  TPoint A = ClientOf(20, 20), B = ClientOf(100, 20);
  Tool.StrokeMouseDown(*ActiveEditContext(), mbLeft, {}, A.X, A.Y);
  Tool.StrokeMouseUp();
  Tool.StrokeMouseDown(*ActiveEditContext(), mbLeft, {ssShift}, B.X, B.Y);
  Tool.StrokeMouseUp();
  // Pixel bytes lie in the order blue, green, red: offset 2 must be full and offset 0 empty.
  auto Red = [&](int X, int Y) { return Layer.ScanLine(Y)[3 * X + 2] == 0xFF && Layer.ScanLine(Y)[3 * X] == 0; };
  EXPECT_TRUE(Red(60, 20));  // the connecting run
  // Choosing another tip clears the continuation: a Shift-click stamps alone.
  F.Palette->TlbDessin->actions()[3]->trigger();
  const TPoint C = ClientOf(100, 100);
  Tool.StrokeMouseDown(*ActiveEditContext(), mbLeft, {ssShift}, C.X, C.Y);
  Tool.StrokeMouseUp();
  EXPECT_TRUE(Red(100, 100));
  EXPECT_FALSE(Red(100, 60));
}

// The eraser on a layer with a mask paints the mask (undo kind 5); the
// picture stays, and undo gives the mask back exactly.
TEST(Stroke, TheMaskAsTargetIsStoredAndRestored) {
  TToolFixture F;
  auto Doc = Picture(100, 80);
  TBitmap Opaque = Solid(60, 50, clBlack);
  Doc->AddBitmapLayer(Solid(60, 50, clBlue), &Opaque, "Haut", 100, TPoint(10, 10));
  TNewImgForm& W = *F.Open(*Doc);
  // The added layer has the mask; layer 0 serves below as the one without.
  W.Image().SetActiveIndex(1);
  TLayerItem& L = *W.Image().GetActiveLayer();
  const TBitmap Image = L.Image, Mask = L.Mask;
  class TMaskEraser : public TSquareTool {
   public:
    TStrokeSpec ReadOptions(TMouseButton B) override {
      // The base call sets up the tip, spacing and margin; only the undo kind, the target and the
      // colour differ.
      TStrokeSpec S = TSquareTool::ReadOptions(B);
      S.Kind = ukMaskGrown;
      S.MaskTarget = true;
      Colour = clWhite;
      return S;
    }
  } Eraser;
  ASSERT_TRUE(BeginStroke(*ActiveEditContext(), Eraser.ReadOptions(mbLeft), TPoint(5, 25)));
  EXPECT_EQ(StrokeState.Target, &L.Mask);
  // Points are in the layer's own pixels, not the image's: row 25 of the mask is checked below
  // although the layer sits at 10,10.
  StrokeTo(Eraser, TPoint(55, 25));
  ReleaseStroke(true);
  EXPECT_TRUE(SameBytes(L.Image, Image));
  EXPECT_FALSE(SameBytes(L.Mask, Mask));
  EXPECT_EQ(L.Mask.ScanLine(25)[3 * 30], 255);
  ASSERT_NE(W.UndoList().GetCurrentItem(), nullptr);
  EXPECT_EQ(W.UndoList().GetCurrentItem()->Target, 2);
  UndoStep(*ActiveEditContext());
  EXPECT_TRUE(SameBytes(L.Mask, Mask));
  // Without a mask the eraser's mask stroke does not start.
  W.Image().SetActiveIndex(0);
  EXPECT_FALSE(BeginStroke(*ActiveEditContext(), Eraser.ReadOptions(mbLeft), TPoint(5, 5)));
  EXPECT_FALSE(StrokeState.Stroke);
}

// A move that walks many dabs composes the view once, and the view it leaves
// is the one a full repaint gives.
TEST(Stroke, ManyDabsOfOneMoveRepaintOnceAndLeaveTheFullView) {
  TToolFixture F;
  const auto Doc = Picture(200, 150, 0x406080);
  TNewImgForm& W = *F.Open(*Doc);
  TMyImageLayered& V = W.Image();
  QApplication::processEvents();
  const QImage Untouched = W.ViewWidget().grab().toImage();
  int Draws = 0;
  const TDrawEvent Previous = V.OnDraw;
  // Counts the start of each composition and passes every stage on, so that the view still draws
  // as usual.
  V.OnDraw = [&](TMyCustomImage& Sender, TDrawStage Stage) {
    if (Stage == dsStart) ++Draws;
    if (Previous) Previous(Sender, Stage);
  };
  TSquareTool Tool;
  Tool.Radius = 3;
  // One dab for each point: the move from 10,10 to 190,140 has 180 steps along X, well above the
  // 150 asked for.
  Tool.SpacingOverride = 0;
  struct TMove {
    TPoint To;  // image coordinates; the first one is the press
    int MinDabs;
  };
  const TMove Moves[] = {{{10, 10}, 1}, {{190, 140}, 150}, {{15, 130}, 150}, {{16, 131}, 1}};
  for (const TMove& M : Moves) {
    const TPoint P = V.ImageToScreenPoint(M.To);
    // DabCount runs on through a stroke, so each move is judged by the difference. Before the
    // press no stroke runs and the count is taken as 0.
    const int DabsBefore = StrokeState.Stroke ? StrokeState.DabCount : 0;
    Draws = 0;
    if (&M == &Moves[0])
      Tool.StrokeMouseDown(*ActiveEditContext(), mbLeft, {}, P.X, P.Y);
    else
      Tool.StrokeMouseMove(V, {}, P.X, P.Y);
    EXPECT_GE(StrokeState.DabCount - DabsBefore, M.MinDabs) << M.To.X;
    EXPECT_EQ(Draws, 1) << M.To.X;
  }
  Tool.StrokeMouseUp();
  // The counting handler refers to locals of this test, so it must not stay on the view after
  // them.
  V.OnDraw = Previous;
  QApplication::processEvents();
  const QImage Stroked = W.ViewWidget().grab().toImage();
  SaveScreen(&W, "tools_stroke_one_repaint_per_move");
  // A full repaint serves as the reference: a region missed by the partial repaints would make the
  // two grabs differ.
  V.Repaint();
  QApplication::processEvents();
  const QImage Full = W.ViewWidget().grab().toImage();
  EXPECT_NE(Stroked, Untouched);
  EXPECT_EQ(Stroked, Full);
}
