// The Selection menu's routines on a live selection: aspect formats, grow,
// shrink and fringe, select all and select the layer, and the copied shape
// taken into another document.
#include "document/SelectionEdit.h"

#include <gtest/gtest.h>

#include "UndoFixtures.h"
#include "document/Calque.h"
#include "document/ClipboardData.h"
#include "document/SelectionControl.h"
#include "document/ShapeManager.h"

using namespace undo_test;

namespace {

// A W x H background with a live selection; no window: show and hide act on
// the control itself.
struct TSelDoc : TUndoWindow {
  TSelectionControl Sel{Doc};
  explicit TSelDoc(int W = 400, int H = 300) {
    Navigator.NewFromBitmap(Solid(W, H, clWhite), nullptr, "#0");
    Doc.ColorCount = 16777216;
    Ctx.Window = nullptr;
  }
  void Select(TMyShape Shape, TRect R) {
    Sel.SetShape(Shape);
    Sel.SetSelectionRect(R);
    Sel.SetInverted(false);
    Sel.SetVisible(true);
  }
  // A traced selection: the black pixels of a canvas-size mask.
  void Trace(const TRect& Black) {
    const TBitmap& B = Doc.Layers.GetItem(0).Image;
    TBitmap Mask = Solid(B.Width(), B.Height(), clWhite);
    Mask.Canvas().Brush.Color = clBlack;
    Mask.Canvas().FillRect(Black);
    TRect R;
    Sel.Outline.OutlineFromMask(&Mask, 128, R);
    Sel.SetShape(ssBitmap);
    Sel.SetSelectionRect(R);
    Sel.SetVisible(true);
  }
};

struct TResetCopiedShape {
  TResetCopiedShape() { MemSel() = TMemSel(); }
  ~TResetCopiedShape() { MemSel() = TMemSel(); }
};

}  // namespace

TEST(SelectionEdit, RatioFormats) {
  struct TCase {
    TRect Canvas, Sel;
    double Ratio;
    TRect Expected;
  } Cases[] = {
      // Portrait or square: the height stays.
      {{0, 0, 400, 300}, {10, 20, 110, 120}, 16.0 / 9.0, {10, 20, 66, 120}},
      // Landscape: the width stays, 168.75 rounds up.
      {{0, 0, 400, 300}, {10, 20, 310, 120}, 16.0 / 9.0, {10, 20, 310, 189}},
      // 2:1 past the canvas height: the canvas height and twice it.
      {{0, 0, 400, 100}, {0, 0, 300, 50}, 2.0, {0, 0, 200, 100}},
      // 3:2 of a 100-wide landscape.
      {{0, 0, 400, 300}, {0, 0, 100, 10}, 1.5, {0, 0, 100, 67}},
      // A selection hanging out of the canvas is moved inside first.
      {{0, 0, 400, 300}, {350, 0, 450, 50}, 4.0 / 3.0, {300, 0, 400, 75}},
      // One larger than the canvas is clipped to it: 400 x 300 at 16:9 is 400 x 225.
      {{0, 0, 400, 300}, {-10, -10, 500, 400}, 16.0 / 9.0, {0, 0, 400, 225}},
      // Halves go to the even neighbour: 45 / 2 = 22.5 gives 22.
      {{0, 0, 400, 300}, {0, 0, 45, 10}, 2.0, {0, 0, 45, 22}},
  };
  for (const TCase& C : Cases)
    EXPECT_EQ(RatioSelectionRect(C.Sel, C.Canvas, C.Ratio), C.Expected) << C.Sel.Left << "," << C.Sel.Top;
}

TEST(SelectionEdit, AdaptSetsKeepProportionsExceptForTheSquareAndSkipsTracedSelections) {
  TSelDoc D;
  D.Select(ssEllipse, TRect(10, 20, 110, 120));
  AdaptSelectionRatio(D.Ctx, 16.0 / 9.0);
  EXPECT_EQ(D.Sel.SelectionRect(), TRect(10, 20, 66, 120));
  EXPECT_TRUE(D.Sel.KeepAspect);
  EXPECT_TRUE(D.Sel.Visible());

  D.Sel.KeepAspect = false;
  D.Select(ssRect, TRect(10, 20, 90, 60));
  AdaptSelectionRatio(D.Ctx, 0);
  EXPECT_EQ(D.Sel.SelectionRect(), TRect(10, 20, 50, 60));
  EXPECT_FALSE(D.Sel.KeepAspect);
  D.Select(ssRect, TRect(10, 20, 40, 90));
  AdaptSelectionRatio(D.Ctx, 0);
  EXPECT_EQ(D.Sel.SelectionRect(), TRect(10, 20, 40, 50));

  D.Trace(TRect(10, 10, 50, 30));
  const TRect Traced = D.Sel.SelectionRect();
  AdaptSelectionRatio(D.Ctx, 2.0);
  EXPECT_EQ(D.Sel.SelectionRect(), Traced);
}

TEST(SelectionEdit, GrowShrinkRectAndItsInfo) {
  const TRect R(0, 0, 30, 30);
  EXPECT_EQ(GrowShrinkRect(R, 14, true), TRect(14, 14, 16, 16));
  EXPECT_EQ(GrowShrinkInfo(GrowShrinkRect(R, 14, true)), "14:14 => 15:15 (L=2  H=2)");
  EXPECT_TRUE(GrowShrinkRect(R, 15, true).IsEmpty());
  EXPECT_EQ(GrowShrinkInfo(GrowShrinkRect(R, 15, true)), "?");
  EXPECT_EQ(GrowShrinkRect(R, 5, false), TRect(-5, -5, 35, 35));
}

TEST(SelectionEdit, ShrinkingAwayHidesAndGrowingKeepsTheShape) {
  TSelDoc D;
  D.Select(ssRect, TRect(50, 50, 80, 80));
  EXPECT_TRUE(GrowShrinkSelection(D.Ctx, 14, true));
  EXPECT_EQ(D.Sel.SelectionRect(), TRect(64, 64, 66, 66));
  EXPECT_TRUE(D.Sel.Visible());

  D.Select(ssRect, TRect(50, 50, 80, 80));
  EXPECT_FALSE(GrowShrinkSelection(D.Ctx, 15, true));
  EXPECT_FALSE(D.Sel.Visible());

  D.Select(ssEllipse, TRect(50, 50, 80, 80));
  EXPECT_TRUE(GrowShrinkSelection(D.Ctx, 10, false));
  EXPECT_EQ(D.Sel.Shape(), ssEllipse);
  EXPECT_EQ(D.Sel.SelectionRect(), TRect(40, 40, 90, 90));
}

TEST(SelectionEdit, TracedSelectionsAreTracedAgain) {
  TSelDoc D;
  D.Trace(TRect(100, 100, 140, 120));
  ASSERT_EQ(D.Sel.SelectionRect(), TRect(100, 100, 140, 120));
  EXPECT_TRUE(GrowShrinkSelection(D.Ctx, 5, true));
  EXPECT_EQ(D.Sel.Shape(), ssBitmap);
  // Shrunk: the new outline's bounds, placed where the old outline lay.
  const TRect Shrunk = D.Sel.SelectionRect();
  EXPECT_EQ(Shrunk.Width(), D.Sel.Outline.Bounds.Right + 1);
  EXPECT_EQ(Shrunk.Height(), D.Sel.Outline.Bounds.Bottom + 1);
  EXPECT_GE(Shrunk.Left, 105);
  EXPECT_LE(Shrunk.Right, 135);
  EXPECT_EQ(Shrunk.Left - 100, 140 - Shrunk.Right);

  D.Trace(TRect(100, 100, 140, 120));
  EXPECT_TRUE(GrowShrinkSelection(D.Ctx, 5, false));
  EXPECT_EQ(D.Sel.SelectionRect(), TRect(95, 95, 145, 125));
  EXPECT_EQ(D.Sel.Outline.Bounds.Right, 49);

  // An outline thinner than twice the width vanishes although its rectangle does not.
  D.Trace(TRect(100, 100, 140, 104));
  D.Sel.SetSelectionRect(TRect(100, 100, 140, 140));
  EXPECT_FALSE(GrowShrinkSelection(D.Ctx, 5, true));
  EXPECT_FALSE(D.Sel.Visible());
}

TEST(SelectionEdit, FringeIsABandAlongTheOutline) {
  TSelDoc D;
  D.Select(ssRect, TRect(100, 100, 200, 180));
  EXPECT_TRUE(FringeSelection(D.Ctx, 5));
  EXPECT_EQ(D.Sel.Shape(), ssBitmap);
  EXPECT_FALSE(D.Sel.Inverted());
  EXPECT_TRUE(D.Sel.Visible());
  const TRect R = D.Sel.SelectionRect();
  EXPECT_LE(R.Left, 100);
  EXPECT_GE(R.Right, 200);

  // An outline that vanished leaves nothing to fringe.
  D.Trace(TRect(10, 10, 20, 20));
  D.Sel.Outline.Clear();
  EXPECT_FALSE(FringeSelection(D.Ctx, 5));
  EXPECT_FALSE(D.Sel.Visible());
}

TEST(SelectionEdit, SelectAll) {
  TSelDoc D(64, 48);
  D.Doc.SetSelShape(ssEllipse);
  D.Doc.MultiLine = true;
  D.Select(ssEllipse, TRect(5, 5, 20, 20));
  D.Sel.SetInverted(true);
  SelectWholeCanvas(D.Ctx);
  EXPECT_EQ(D.Sel.Shape(), ssRect);
  EXPECT_EQ(D.Doc.SelShape(), ssRect);
  EXPECT_FALSE(D.Doc.MultiLine);
  EXPECT_EQ(D.Sel.SelectionRect(), TRect(0, 0, 64, 48));
  EXPECT_FALSE(D.Sel.Inverted());
  EXPECT_TRUE(D.Sel.Visible());
}

TEST(SelectionEdit, SelectLayer) {
  TSelDoc D(100, 80);
  AddLayerFromBitmap(D.Ctx, "#1", Solid(30, 20, clRed), nullptr, 10, 15);
  // No mask: the layer's bounds.
  EXPECT_TRUE(SelectActiveLayer(D.Ctx));
  EXPECT_EQ(D.Sel.Shape(), ssRect);
  EXPECT_EQ(D.Sel.SelectionRect(), TRect(10, 15, 40, 35));
  EXPECT_TRUE(D.Sel.Visible());

  // A mask: its pixels that are not fully transparent, on the canvas.
  TLayerItem& L = *D.Doc.GetActiveLayer();
  L.Mask = Solid(30, 20, clWhite);
  L.Mask.SetPixel(3, 4, RGB(254, 254, 254));
  L.Mask.SetPixel(7, 9, clBlack);
  D.Sel.SetVisible(false);
  EXPECT_TRUE(SelectActiveLayer(D.Ctx));
  EXPECT_EQ(D.Sel.Shape(), ssBitmap);
  EXPECT_EQ(D.Sel.SelectionRect(), TRect(13, 19, 18, 25));
  EXPECT_FALSE(D.Sel.Inverted());

  // A fully opaque mask counts as none.
  L.Mask = Solid(30, 20, clBlack);
  EXPECT_TRUE(SelectActiveLayer(D.Ctx));
  EXPECT_EQ(D.Sel.Shape(), ssRect);

  // A fully transparent one leaves the selection hidden.
  L.Mask = Solid(30, 20, clWhite);
  EXPECT_FALSE(SelectActiveLayer(D.Ctx));
  EXPECT_FALSE(D.Sel.Visible());
}

TEST(SelectionEdit, CopiedShapeGoesIntoAnotherDocument) {
  TResetCopiedShape Reset;
  TSelDoc Target(60, 40);
  Target.Select(ssRect, TRect(1, 2, 11, 12));
  EXPECT_TRUE(TakeCopiedShape(Target.Ctx, false).IsEmpty());
  EXPECT_EQ(Target.Sel.Shape(), ssRect);

  {
    TSelDoc Source(400, 300);
    Source.Select(ssEllipse, TRect(50, 60, 170, 140));
    CopySelectionShape(Source.Ctx);
  }
  EXPECT_EQ(MemSel().Kind, int32_t(ssEllipse));
  EXPECT_EQ(MemSel().Rect, TRect(0, 0, 120, 80));

  // Larger than the canvas: fitted with its aspect.
  EXPECT_EQ(TakeCopiedShape(Target.Ctx, false), TRect(0, 0, 60, 40));
  EXPECT_EQ(Target.Sel.Shape(), ssEllipse);
  // Keeping the current size.
  Target.Select(ssRect, TRect(1, 2, 11, 12));
  EXPECT_EQ(TakeCopiedShape(Target.Ctx, true), TRect(1, 2, 11, 12));
  EXPECT_EQ(Target.Sel.Shape(), ssEllipse);
}

TEST(SelectionEdit, CopiedTracedShapeIsResizedWithItsRectangle) {
  TResetCopiedShape Reset;
  {
    TSelDoc Source(400, 300);
    Source.Trace(TRect(0, 0, 200, 100));
    CopySelectionShape(Source.Ctx);
  }
  ASSERT_FALSE(MemSel().Points.Points.empty());
  TSelDoc Target(100, 100);
  EXPECT_EQ(TakeCopiedShape(Target.Ctx, false), TRect(0, 0, 100, 50));
  EXPECT_EQ(Target.Sel.Shape(), ssBitmap);
  EXPECT_EQ(Target.Sel.Outline.Bounds, TRect(0, 0, 99, 49));
}

TEST(SelectionEdit, ShapeFileDefaultNames) {
  EXPECT_EQ(ShapeFileDefaultName(1), "Selection01.qds");
  EXPECT_EQ(ShapeFileDefaultName(2), "Selection02.qds");
  EXPECT_EQ(ShapeFileDefaultName(123), "Selection123.qds");
}

// The fringe's wide stroke of a traced outline: every pixel of the union of
// the pen squares at the edge points, and nothing else.
TEST(SelectionEdit, WideStrokeOfATracedOutlineIsTheUnionOfItsSquares) {
  TBitmap Mask = Solid(60, 40, clWhite);
  for (int Y = 0; Y < 40; ++Y)
    for (int X = 0; X < 60; ++X)
      if ((X - 30) * (X - 30) + 3 * (Y - 20) * (Y - 20) < 500 && (X * 7 + Y * 3) % 11 != 0) Mask.SetPixel(X, Y, clBlack);
  TShapeManager Outline;
  TRect R;
  Outline.OutlineFromMask(&Mask, 128, R);
  ASSERT_FALSE(R.IsEmpty());
  for (int Pen : {2, 7}) {
    TBitmap Target = Solid(100, 80, clWhite);
    TCanvas& C = Target.Canvas();
    C.Brush.Style = bsClear;
    C.Pen.Color = clBlack;
    C.Pen.Width = Pen;
    const TRect Place(20, 20, 20 + R.Width(), 20 + R.Height());
    Outline.Draw(Target, Place, ssBitmap, 0);
    TBitmap Expected = Solid(100, 80, clWhite);
    const int Off = (Pen - 1) / 2;
    for (const TPoint& P : Outline.Points)
      for (int DY = 0; DY < Pen; ++DY)
        for (int DX = 0; DX < Pen; ++DX) {
          const int X = Place.Left - Off + P.X + DX, Y = Place.Top - Off + P.Y + DY;
          if (X >= 0 && Y >= 0 && X < 100 && Y < 80) Expected.SetPixel(X, Y, clBlack);
        }
    for (int Y = 0; Y < 80; ++Y)
      for (int X = 0; X < 100; ++X)
        ASSERT_EQ(Target.GetPixel(X, Y), Expected.GetPixel(X, Y)) << Pen << " at " << X << "," << Y;
  }
}
