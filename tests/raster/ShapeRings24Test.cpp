// The dilation and erosion rings painted at once against the rounds they
// stand for: the rectangle grown by one, the shape dilated by one, its edge
// stroked; or the shape filled, eroded by one, the rectangle shrunk by one.
#include "raster/effects/ShapeRings24.h"

#include <gtest/gtest.h>

#include <functional>

#include "RasterTestUtil.h"
#include "platform/Canvas.h"
#include "raster/effects/GreyMasks24.h"
#include "raster/pixels/Paste24.h"

using namespace rastertest;

namespace {

// The rounds one by one, on copies.
TBitmap ErosionRounds(const TBitmap& Shape, const TBitmap& Target, TRect R, int Count) {
  // The rounds eat away the mask as well as painting, so both pictures are copied; R is a copy by
  // its parameter.
  TBitmap S(Shape), T(Target);
  // k runs to Count inclusive, so there are Count + 1 rounds, going from black to white. With
  // Count 6 the greys are 0, 42, 85, 127, 170, 212 and 255.
  for (int k = 0; k <= Count; ++k) {
    const int V = k * 255 / Count;
    // Filling comes before eroding. Each later fill covers the inside of the one before, so that
    // only a thin ring of every grey stays visible.
    FillThroughMask24(S, TRect(0, 0, S.Width(), S.Height()), T, 0, 0, R, RGB(V, V, V), 100);
    GrowShrinkMask(S, -1, R);
    InflateRect(R, -1, -1);
  }
  return T;
}

TBitmap Rounds(const TBitmap& Shape, const TBitmap& Target, TRect R, int Count) {
  TBitmap S(Shape), T(Target);
  for (int k = 0; k <= Count; ++k) {
    // The rectangle grows first, since the shape dilated in the next step needs that extra pixel
    // on each side.
    InflateRect(R, 1, 1);
    GrowShrinkMask(S, 1, R);
    const int V = k * 255 / Count;
    StrokeMaskEdge24(S, T, RGB(V, V, V), 3, 128, R);
  }
  return T;
}

bool Same(const TBitmap& A, const TBitmap& B) {
  // Both pictures must have the same size, as the loops use only the dimensions of A. The search
  // stops at the first difference to keep the report short.
  for (int y = 0; y < A.Height(); ++y)
    for (int x = 0; x < A.Width(); ++x)
      if (A.GetPixel(x, y) != B.GetPixel(x, y)) {
        ADD_FAILURE() << "first difference at " << x << "," << y;
        return false;
      }
  return true;
}

}  // namespace

TEST(ShapeRings24, PaintsWhatTheRoundsPaint) {
  struct TCase {
    const char* Name;
    TRect Rect;
    int Count;
    std::function<void(TCanvas&)> Draw;  // black on white, within Rect
  } Cases[] = {
      {"disc", TRect(40, 30, 90, 70), 6, [](TCanvas& C) { C.Ellipse(40, 30, 90, 70); }},
      {"disc, rings past the picture", TRect(40, 30, 90, 70), 60, [](TCanvas& C) { C.Ellipse(40, 30, 90, 70); }},
      {"concave, one ring", TRect(20, 20, 100, 80), 1,
       [](TCanvas& C) {
         // Two bars meeting at an inner corner, plus a separate strip only 2 pixels wide that one
         // erosion uses up.
         C.FillRect(TRect(20, 20, 100, 35));
         C.FillRect(TRect(20, 20, 35, 80));
         C.FillRect(TRect(60, 50, 62, 80));
       }},
      {"touching the border", TRect(0, 10, 50, 60), 9,
       [](TCanvas& C) {
         C.Ellipse(-20, 10, 50, 60);
         C.FillRect(TRect(0, 10, 3, 12));
       }},
      {"the whole rectangle", TRect(10, 10, 130, 90), 25, [](TCanvas& C) { C.FillRect(TRect(0, 0, 140, 100)); }},
      {"scattered pixels", TRect(30, 30, 110, 90), 4,
       [](TCanvas& C) {
         // Twelve single pixels on a slanted line, from (30, 30) to (96, 85), whose rings soon run
         // into each other.
         for (int i = 0; i < 12; ++i) C.FillRect(TRect(30 + 6 * i, 30 + 5 * i, 31 + 6 * i, 31 + 5 * i));
       }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TBitmap Shape = Filled(140, 100, clWhite);
    Shape.Canvas().Brush.Color = clBlack;
    Shape.Canvas().Pen.Color = clBlack;
    C.Draw(Shape.Canvas());
    // Keep the shape inside its rectangle.
    for (int y = 0; y < Shape.Height(); ++y)
      for (int x = 0; x < Shape.Width(); ++x)
        if (x < C.Rect.Left || x >= C.Rect.Right || y < C.Rect.Top || y >= C.Rect.Bottom) Shape.SetPixel(x, y, clWhite);
    // On a noisy ground a pixel painted too much or too little shows up, which a flat one could
    // hide.
    const TBitmap Start = Noisy(140, 100, 7);
    const TBitmap ShapeBefore(Shape);
    TBitmap Target(Start);
    PaintDilationRings24(Shape, Target, C.Rect, C.Count);
    EXPECT_TRUE(Same(Target, Rounds(Shape, Start, C.Rect, C.Count)));
    // The erosion starts again from the untouched ground, as the dilation has just painted on it.
    Target = Start;
    PaintErosionRings24(Shape, Target, C.Rect, C.Count);
    EXPECT_TRUE(Same(Target, ErosionRounds(Shape, Start, C.Rect, C.Count)));
    // The mask is only read; the next call would otherwise start from a changed shape.
    EXPECT_TRUE(Same(Shape, ShapeBefore));
  }
}

TEST(ShapeRings24, NothingForBadArguments) {
  const TBitmap Shape = Filled(20, 20, clBlack);
  const TBitmap Before = Noisy(20, 20, 3);
  TBitmap Target(Before);
  // Count 0 would divide by zero in the grey formula k x 255 / Count, so it has to be turned away
  // before that.
  PaintDilationRings24(Shape, Target, TRect(2, 2, 10, 10), 0);
  PaintDilationRings24(Shape, Target, TRect(2, 2, 10, 10), 60001);
  PaintErosionRings24(Shape, Target, TRect(2, 2, 10, 10), 60001);
  PaintDilationRings24(Shape, Target, TRect(5, 5, 5, 9), 3);
  // Here the target is narrower than the shape, 10 columns against 20.
  TBitmap Small = Filled(10, 20, clWhite);
  PaintDilationRings24(Shape, Small, TRect(2, 2, 8, 8), 3);
  PaintErosionRings24(Shape, Target, TRect(2, 2, 10, 10), 0);
  // This rectangle lies wholly outside the 20 x 20 picture.
  PaintErosionRings24(Shape, Target, TRect(30, 30, 40, 40), 3);
  EXPECT_TRUE(Same(Target, Before));
}
