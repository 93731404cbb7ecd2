/*
 * Checks affine and projective transformations first as geometry, through corners, bounds and
 * mapped points, and then as pictures drawn by TransformBitmap. A test sets the source rectangle,
 * then adds steps or sets the four target corners. Point mapping and the singularity test come
 * after Prepare, while bounds and corners of an affine transformation are read without it.
 * Coordinates are pixel edges with y pointing down, so a picture 7 wide spans 0 to 7. Expected
 * pictures are built pixel by pixel or compared with a plain fill.
 */
#include "raster/resample/Transformations.h"

#include <gtest/gtest.h>

#include <cmath>

#include "RasterTestUtil.h"

using namespace rastertest;

namespace {

// Pixel indices run to size - 1, so in an 11 x 7 picture (0, 0) goes to (10, 6).
TBitmap Turned180(const TBitmap& b) {
  TBitmap r(b.Width(), b.Height());
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) r.SetPixel(b.Width() - 1 - x, b.Height() - 1 - y, b.GetPixel(x, y));
  return r;
}

TBitmap Mirrored(const TBitmap& b) {
  TBitmap r(b.Width(), b.Height());
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) r.SetPixel(b.Width() - 1 - x, y, b.GetPixel(x, y));
  return r;
}

}  // namespace

// No step is added, so this is a translation by zero. Mode 3, the blurring Mitchell filter, must
// also return the exact source, which it can do only if the pixels are not filtered.
TEST(Transformations, FreshAffineIsTheIdentity) {
  TAffineTransformation t;
  t.SetSourceRect(Rect(0, 0, 7, 5));
  EXPECT_TRUE(t.IsTranslation());
  const TBitmap src = Numbered(7, 5);
  for (uint8_t mode = 0; mode < 5; ++mode) {
    TBitmap dst = Filled(7, 5, clBlack);
    TransformBitmap(src, dst, t, mode);
    EXPECT_TRUE(SamePixels(dst, src)) << int(mode);
  }
}

TEST(Transformations, RotationAboutAPointMapsTheCorners) {
  TAffineTransformation t;
  t.SetSourceRect(Rect(0, 0, 10, 20));
  // Corners come as top left, top right, bottom right, bottom left of the source. With y down, 90
  // degrees sends an offset (dx, dy) from the centre to (dy, -dx): the corner (0, 0) lies at (-5,
  // -10) from (5, 10), turns to (-10, 5) and lands on (-5, 15).
  t.Rotate(5, 10, 90);
  TPoint p[4];
  t.GetTransformedCorners(p);
  EXPECT_EQ(p[0], TPoint(-5, 15));
  EXPECT_EQ(p[1], TPoint(-5, 5));
  EXPECT_EQ(p[2], TPoint(15, 5));
  EXPECT_EQ(p[3], TPoint(15, 15));
  TRect b;
  t.GetTransformedBounds(b);
  EXPECT_EQ(b, Rect(-5, 5, 15, 15));
  EXPECT_FALSE(t.IsAxisAligned());  // corners out of their order

  t.Prepare();
  double x, y;
  t.TransformPoint(10, 20, x, y);
  double bx, by;
  // The inverse takes whole target coordinates. The point should be (15, 5), but rounding errors
  // can leave it just below, where a plain cast would give 14.
  t.InverseTransformPoint(int(std::lround(x)), int(std::lround(y)), bx, by);
  EXPECT_NEAR(bx, 10, 1e-9);
  EXPECT_NEAR(by, 20, 1e-9);
}

TEST(Transformations, StepsAreAppended) {
  TAffineTransformation t;
  t.SetSourceRect(Rect(0, 0, 10, 10));
  t.Scale(2, 2);
  // The shift applies to the already doubled picture: 0..20 becomes 10..30. Were steps put in
  // front instead, the shift would be doubled too and give 20..40.
  t.Translate(10, 0);
  TRect b;
  t.GetTransformedBounds(b);
  EXPECT_EQ(b, Rect(10, 0, 30, 20));
  t.Skew(0.5, 0);
  t.GetTransformedBounds(b);
  EXPECT_EQ(b, Rect(10, 0, 40, 20));  // x' = x + 0.5 y
  t.MoveToOrigin();
  t.GetTransformedBounds(b);
  EXPECT_EQ(b, Rect(0, 0, 30, 20));

  TAffineTransformation copy;
  EXPECT_TRUE(copy.Assign(t));
  EXPECT_EQ(copy.Matrix, t.Matrix);
  TProjectiveTransformation other;
  // Assign refuses a transformation of another kind and reports it by its result.
  EXPECT_FALSE(copy.Assign(other));
}

TEST(Transformations, ProjectiveIdentityQuadMapsPixelsToThemselves) {
  const TBitmap src = Numbered(9, 6);
  for (bool reversed : {false, true}) {
    TProjectiveTransformation t;
    t.SetSourceRect(Rect(0, 0, 9, 6));
    // The corners are edges, hence 9 and 6 rather than 8 and 5. The identity is its own inverse,
    // so the result must be the same in both directions.
    t.SetTopLeft({0, 0});
    t.SetTopRight({9, 0});
    t.SetBottomRight({9, 6});
    t.SetBottomLeft({0, 6});
    t.SetReversed(reversed);
    t.Prepare();
    for (int y = 0; y <= 6; y += 3)
      for (int x = 0; x <= 9; x += 4) {
        double fx, fy, ix, iy;
        t.TransformPoint(x, y, fx, fy);
        t.InverseTransformPoint(x, y, ix, iy);
        EXPECT_NEAR(fx, x, 1e-9);
        EXPECT_NEAR(fy, y, 1e-9);
        EXPECT_NEAR(ix, x, 1e-9);
        EXPECT_NEAR(iy, y, 1e-9);
      }
    TBitmap dst = Filled(9, 6, clBlack);
    TransformBitmap(src, dst, t, 1);
    EXPECT_TRUE(SamePixels(dst, src)) << reversed;
  }
}

// The setters accept any corners; Prepare replaces an invalid quad by its bounding rectangle, with
// the corners back in clockwise order. Both cases span 0..10 in x and y, so they share one
// expected result.
TEST(Transformations, InvalidQuadsBecomeTheirBounds) {
  struct Case {
    TPoint tl, tr, br, bl;
  } cases[] = {
      {{0, 0}, {0, 10}, {10, 10}, {10, 0}},   // anticlockwise on the screen
      {{0, 0}, {10, 0}, {10, 10}, {9, 1}},    // a corner turning too sharply
  };
  for (const Case& c : cases) {
    TProjectiveTransformation t;
    t.SetSourceRect(Rect(0, 0, 4, 4));
    t.SetTopLeft(c.tl);
    t.SetTopRight(c.tr);
    t.SetBottomRight(c.br);
    t.SetBottomLeft(c.bl);
    t.Prepare();
    EXPECT_EQ(t.GetTopLeft(), TPoint(0, 0));
    EXPECT_EQ(t.GetTopRight(), TPoint(10, 0));
    EXPECT_EQ(t.GetBottomRight(), TPoint(10, 10));
    EXPECT_EQ(t.GetBottomLeft(), TPoint(0, 10));
  }
  // A valid trapezoid stays and maps its corners.
  TProjectiveTransformation t;
  t.SetSourceRect(Rect(0, 0, 10, 10));
  t.SetTopLeft({2, 0});
  t.SetTopRight({8, 0});
  t.SetBottomRight({10, 10});
  t.SetBottomLeft({0, 10});
  t.Prepare();
  EXPECT_EQ(t.GetTopLeft(), TPoint(2, 0));
  double x, y;
  t.TransformPoint(10, 10, x, y);
  EXPECT_NEAR(x, 10, 1e-9);
  EXPECT_NEAR(y, 10, 1e-9);
  // The top edge is 6 wide and the bottom edge 10, so the right end of the top must come in from
  // 10 to 8 while the bottom corners stay.
  t.TransformPoint(10, 0, x, y);
  EXPECT_NEAR(x, 8, 1e-9);
  EXPECT_NEAR(y, 0, 1e-9);
  t.TransformPoint(0, 10, x, y);
  EXPECT_NEAR(x, 0, 1e-9);
  EXPECT_NEAR(y, 10, 1e-9);
}

TEST(Transformations, HalfTurnAndMirrorComeOutTurnedAndMirrored) {
  const TBitmap src = Numbered(11, 7, 2);
  // Every mode that keeps a pixel at a whole position (the Mitchell filter blurs).
  for (uint8_t mode : {0, 1, 2, 4}) {
    TAffineTransformation half;
    half.SetSourceRect(Rect(0, 0, 11, 7));
    // Half the size is the middle of the picture, so pixel centres land on pixel centres: 0.5 goes
    // to 10.5. A turn about (5, 3) would send it to 9.5, one column off.
    half.Rotate(5.5, 3.5, 180);
    TBitmap dst = Filled(11, 7, clBlack);
    TransformBitmap(src, dst, half, mode);
    const TBitmap want = Turned180(src);
    EXPECT_TRUE(SamePixels(dst, want)) << "half turn, mode " << int(mode) << ": " << FirstDifference(dst, want);

    TAffineTransformation mirror;
    mirror.SetSourceRect(Rect(0, 0, 11, 7));
    mirror.Scale(-1, 1);
    // Scaling by -1 puts the picture at -11..0, outside the target; this brings it back to 0..11.
    mirror.MoveToOrigin();
    TBitmap m = Filled(11, 7, clBlack);
    TransformBitmap(src, m, mirror, mode);
    const TBitmap wantMirror = Mirrored(src);
    EXPECT_TRUE(SamePixels(m, wantMirror)) << "mirror, mode " << int(mode) << ": " << FirstDifference(m, wantMirror);
  }
  // In place.
  TBitmap pic = src;
  TAffineTransformation half;
  half.SetSourceRect(Rect(0, 0, 11, 7));
  half.Rotate(5.5, 3.5, 180);
  // A half turn swaps pixels between opposite ends, so writing the first row straight into the
  // picture would destroy what the last row still has to read.
  TransformBitmap(pic, pic, half, 1);
  EXPECT_TRUE(SamePixels(pic, Turned180(src)));
}

TEST(Transformations, MirrorsAndHalfTurnsAreAxisAlignedButOutOfCornerOrder) {
  const struct {
    const char* Name;
    double Sx, Sy, Angle;
    bool Axis, InOrder;
  } cases[] = {
      {"identity", 1, 1, 0, true, true},      {"scale", 2, 3, 0, true, true},
      {"mirror", -1, 1, 0, true, false},      {"flip", 1, -1, 0, true, false},
      {"half turn", 1, 1, 180, true, false},  {"quarter turn", 1, 1, 90, false, false},
      {"small turn", 1, 1, 30, false, false},
  };
  for (const auto& c : cases) {
    TAffineTransformation t;
    t.SetSourceRect(Rect(0, 0, 10, 6));
    t.Scale(c.Sx, c.Sy);
    if (c.Angle != 0) t.Rotate(5, 3, c.Angle);
    EXPECT_EQ(t.IsAxisAligned(), c.Axis) << c.Name;
    // The corner order is compared only for the axis-aligned cases. A quarter turn is not one of
    // them, although its edges are still horizontal and vertical, because it swaps the axes.
    if (c.Axis) EXPECT_EQ(KeepsCornerOrder(t), c.InOrder) << c.Name;
  }
  // A mirror of the source's size counts as a translation, as its corners do.
  TAffineTransformation mirror;
  mirror.SetSourceRect(Rect(0, 0, 10, 6));
  mirror.Scale(-1, 1);
  // IsTranslation alone therefore does not justify a plain copy, which would lose the mirroring;
  // the corner order has to be checked as well.
  EXPECT_TRUE(mirror.IsTranslation());
}

TEST(Transformations, QuarterTurnOfASquare) {
  const TBitmap src = Numbered(6, 6, 1);
  TAffineTransformation t;
  t.SetSourceRect(Rect(0, 0, 6, 6));
  t.Rotate(3, 3, 90);  // anticlockwise as seen
  TBitmap dst = Filled(6, 6, clBlack);
  TransformBitmap(src, dst, t, 1);
  // The target's top left pixel comes from the source's top right one, (5, 0). Turning a square
  // about its middle keeps centres on centres, so bilinear sampling stays exact.
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) ASSERT_EQ(dst.GetPixel(x, y), src.GetPixel(5 - y, x)) << x << "," << y;
}

TEST(Transformations, TranslationIsACopy) {
  const TBitmap src = Numbered(5, 4);
  TAffineTransformation t;
  // Only this 3 x 2 part of the source is drawn. Shifted by (3, 2) it covers x 4..6 and y 3..4,
  // and the rest of the target stays black.
  t.SetSourceRect(Rect(1, 1, 4, 3));
  t.Translate(3, 2);
  EXPECT_TRUE(t.IsTranslation());
  TBitmap dst = Filled(8, 8, clBlack);
  TransformBitmap(src, dst, t, 2);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool in = x >= 4 && x < 7 && y >= 3 && y < 5;
      ASSERT_EQ(dst.GetPixel(x, y), in ? src.GetPixel(x - 3, y - 2) : clBlack) << x << "," << y;
    }
}

TEST(Transformations, BilinearBlendsPastTheSourceWithTheTarget) {
  // Twice as large: the outer ring samples a quarter pixel beyond the source.
  const TBitmap src = Filled(2, 2, clWhite);
  TAffineTransformation t;
  t.SetSourceRect(Rect(0, 0, 2, 2));
  t.Scale(2, 2);
  for (TColor background : {clBlack, clRed}) {
    TBitmap dst = Filled(4, 4, background);
    TransformBitmap(src, dst, t, 1);
    EXPECT_EQ(dst.GetPixel(1, 1), clWhite);
    // Corner (0, 0) samples (-0.25, -0.25): weight 0.75 x 0.75 of white.
    const int r = GetRValue(background), g = GetGValue(background);
    // The target supplies the remaining 0.4375. White gives 143.4, so 143 over black; over red the
    // red channel is 143.4 + 111.6 = 255. Both backgrounds have equal green and blue, so wantG
    // serves for both.
    const int wantR = int(std::lrint(255 * 0.5625 + r * 0.4375)), wantG = int(std::lrint(255 * 0.5625 + g * 0.4375));
    EXPECT_EQ(dst.GetPixel(0, 0), RGB(wantR, wantG, wantG));
  }
}

// Three ways to have no usable inverse: a height scaled to zero, a source without width, and a
// source without height under a valid quad. The target must stay untouched in each.
TEST(Transformations, DegenerateTransformationsDrawNothing) {
  const TBitmap src = Numbered(6, 6);
  TAffineTransformation flat;
  flat.SetSourceRect(Rect(0, 0, 6, 6));
  flat.Scale(1, 0);  // flattened onto a slanted line with non-empty bounds
  flat.Rotate(3, 3, 30);
  TAffineTransformation empty;
  empty.SetSourceRect(Rect(2, 2, 2, 6));
  empty.Rotate(0, 0, 10);
  TProjectiveTransformation thin;
  thin.SetSourceRect(Rect(0, 3, 6, 3));
  thin.SetTopLeft({1, 0});
  thin.SetTopRight({10, 2});
  thin.SetBottomRight({11, 11});
  thin.SetBottomLeft({0, 9});
  TTransformation* cases[] = {&flat, &empty, &thin};
  for (size_t i = 0; i < std::size(cases); ++i) {
    TBitmap dst = Filled(12, 12, clBlack);
    TransformBitmap(src, dst, *cases[i], 1);
    EXPECT_TRUE(SamePixels(dst, Filled(12, 12, clBlack))) << "case " << i;
  }
  flat.Prepare();
  EXPECT_TRUE(flat.Singular());
  // A strong but regular shrink is not singular.
  TAffineTransformation small;
  small.SetSourceRect(Rect(0, 0, 6000, 4000));
  // The determinant is only 0.000001 here, yet the picture still measures 6 x 4, so a small
  // determinant alone must not count as singular.
  small.Scale(0.001, 0.001);
  small.Translate(500, 500);
  small.Prepare();
  EXPECT_FALSE(small.Singular());
}

TEST(Transformations, RotationStaysWithinTheSourceColours) {
  // A uniform picture rotated by an odd angle: every written pixel inside the
  // image is the picture's colour, the corners of the target stay untouched.
  const TBitmap src = Filled(40, 30, RGB(10, 200, 90));
  TAffineTransformation t;
  t.SetSourceRect(Rect(0, 0, 40, 30));
  t.Rotate(20, 15, 17);
  t.MoveToOrigin();
  TRect b;
  t.GetTransformedBounds(b);
  for (uint8_t mode : {0, 1, 2}) {
    // Source and target share one colour, so blending at the slanted edges must give it back
    // exactly; weights that do not add up to one would show.
    TBitmap dst = Filled(b.Width(), b.Height(), RGB(10, 200, 90));
    TransformBitmap(src, dst, t, mode);
    EXPECT_TRUE(SamePixels(dst, Filled(b.Width(), b.Height(), RGB(10, 200, 90)))) << int(mode);
    TBitmap onBlack = Filled(b.Width(), b.Height(), clBlack);
    TransformBitmap(src, onBlack, t, mode);
    EXPECT_EQ(onBlack.GetPixel(0, 0), clBlack);
    EXPECT_EQ(onBlack.GetPixel(b.Width() / 2, b.Height() / 2), RGB(10, 200, 90));
  }
}
