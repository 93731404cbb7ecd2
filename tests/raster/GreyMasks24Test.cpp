/*
 * Checks the routines that make 24-bit grey masks from colours, then smooth, grow, shrink, stroke,
 * merge and antialias them, and also the cloud fill; 255 is outside a mask and lower greys are
 * inside. Small cases give their result as text rows or as numbers worked out by hand. Larger ones
 * run a routine on a random mask and compare it with a slow reference, which reads the unchanged
 * mask and writes to a copy. GrowShrinkMask edits its bitmap in place, so the random comparison
 * keeps the starting mask and hands the routine a copy.
 */
#include "raster/effects/GreyMasks24.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "ProgressTestUtil.h"
#include "RasterTestUtil.h"
#include "platform/Numerics.h"
#include "raster/pixels/AlphaSplit.h"
#include "raster/pixels/ParallelRows.h"
#include "raster/pixels/RectUtils.h"

using namespace rastertest;

namespace {

// Reads the first of the pixel's three bytes as its grey. Nothing is checked here, so x and y must
// lie within the bitmap.
int V(const TBitmap& m, int x, int y) { return m.ScanLine(y)[3 * x]; }
void SetV(TBitmap& m, int x, int y, int v) {
  uint8_t* p = m.ScanLine(y) + 3 * x;
  // The value is cut to eight bits, so callers keep it within 0..255.
  p[0] = p[1] = p[2] = uint8_t(v);
}

// A mask from rows of values, one character per pixel: '#' 0, '.' 255, digits d x 25.
TBitmap MaskOf(const std::vector<std::string>& rows) {
  // The first row sets the width, so there must be at least one row and no later row may be
  // shorter.
  TBitmap m(int(rows[0].size()), int(rows.size()));
  for (int y = 0; y < m.Height(); ++y)
    for (int x = 0; x < m.Width(); ++x) {
      const char c = rows[size_t(y)][size_t(x)];
      SetV(m, x, y, c == '#' ? 0 : c == '.' ? 255 : (c - '0') * 25);
    }
  return m;
}

// Blobs of grey levels over 255, with some isolated pixels.
TBitmap RandomMask(int w, int h, uint32_t seed) {
  // Seeding here makes the mask independent of the tests that ran before it.
  RandSeed = seed;
  TBitmap m = Grey(w, h, 255);
  for (int k = 0; k < 6; ++k) {
    // A width of 40 gives a radius of 1 plus a draw from 10; the lower bound of 2 keeps some
    // variation in narrow masks.
    const int cx = Random(w), cy = Random(h), r = 1 + Random(std::max(2, w / 4));
    // About one blob in three gets a random grey and the others 0, so the comparisons also meet
    // pixels that are inside without being black.
    const int v = Random(3) == 0 ? Random(255) : 0;
    for (int y = std::max(0, cy - r); y < std::min(h, cy + r); ++y)
      for (int x = std::max(0, cx - r); x < std::min(w, cx + r); ++x)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) SetV(m, x, y, v);
  }
  // These single pixels may also land in a blob and punch a lighter hole into it.
  for (int k = 0; k < 10; ++k) SetV(m, Random(w), Random(h), Random(256));
  return m;
}

// Squares of radius r around each centre, filled with Value, clipped to R, every
// test on the mask as it was: the definition, pixel by pixel.
TBitmap ReferenceGrowShrink(const TBitmap& Mask, int Amount, TRect R) {
  // UnboundedRect has to be cut to the mask first, because the loops below run over R directly.
  ClipRectToGraphic(R, Mask);
  TBitmap out = Mask;
  const bool grow = Amount > 0;
  // INT_MIN has no absolute value in an int, so it must not be passed here;
  // ExtremeAmountsSettleTheWholeRectangle states its result by hand instead.
  const int r = std::abs(Amount);
  auto in = [&](int x, int y) { return x >= R.Left && x < R.Right && y >= R.Top && y < R.Bottom; };
  const int dx[4] = {-1, 1, 0, 0}, dy[4] = {0, 0, -1, 1};
  for (int y = R.Top; y < R.Bottom; ++y)
    for (int x = R.Left; x < R.Right; ++x) {
      const int v = V(Mask, x, y);
      bool centre = false;
      for (int k = 0; k < 4; ++k) {
        const int nx = x + dx[k], ny = y + dy[k];
        // Neighbours beyond the rectangle are skipped, so growing does not start from what lies
        // outside it.
        if (!in(nx, ny)) continue;
        const int n = V(Mask, nx, ny);
        // Growing centres its squares on inside pixels that touch 255, shrinking on 255 pixels
        // that touch something lower. Either way the square reaches r pixels past the boundary.
        if (grow ? (v < 255 && n == 255) : (v == 255 && n < 255)) centre = true;
      }
      // Shrinking also treats the rectangle's own border ring as boundary, whatever its values
      // are. A solid mask would otherwise have no centres and would not shrink at all.
      if (!grow && (x == R.Left || x == R.Right - 1 || y == R.Top || y == R.Bottom - 1)) centre = true;
      if (!centre) continue;
      // Both ends are clipped, so r may exceed the rectangle, as with an amount of 50 on a mask of
      // 40 x 30.
      for (int sy = std::max(R.Top, y - r); sy <= std::min(R.Bottom - 1, y + r); ++sy)
        for (int sx = std::max(R.Left, x - r); sx <= std::min(R.Right - 1, x + r); ++sx)
          SetV(out, sx, sy, grow ? 0 : 255);
    }
  return out;
}

// Builds the expected stroke by painting a w x w square at each edge pixel, which is an inside
// pixel with at least one of its four neighbours not inside. The squares may overlap freely
// because they all have one colour.
TBitmap ReferenceStroke(const TBitmap& Mask, const TBitmap& Target, TColor Colour, int w, int t, TRect R) {
  ClipRectToGraphic(R, Mask);
  TBitmap out = Target;
  // An even width has no middle pixel and reaches one further right and down: w = 4 gives h = 1,
  // so the square covers x - 1 to x + 2.
  const int h = (w - 1) / 2;
  auto inside = [&](int x, int y) {
    // The bounds come before V, so a neighbour beyond the bitmap is not read. Counting it as not
    // inside also makes the rectangle's border an edge.
    return x >= R.Left && x < R.Right && y >= R.Top && y < R.Bottom && V(Mask, x, y) <= t;
  };
  for (int y = R.Top; y < R.Bottom; ++y)
    for (int x = R.Left; x < R.Right; ++x) {
      if (!inside(x, y)) continue;
      if (inside(x - 1, y) && inside(x + 1, y) && inside(x, y - 1) && inside(x, y + 1)) continue;
      for (int sy = std::max(R.Top, y - h); sy < std::min(R.Bottom, y - h + w); ++sy)
        for (int sx = std::max(R.Left, x - h); sx < std::min(R.Right, x - h + w); ++sx) out.SetPixel(sx, sy, Colour);
    }
  return out;
}

}  // namespace

// ---- masks from colours

TEST(GreyMasks24, ColourRoutinesFollowTheirRules) {
  // Source: matching (within 10 of the colour), non-matching; the mask starts at 100.
  const TColor colour = RGB(100, 150, 200);
  TBitmap src(2, 1);
  // The differences are 10, 10 and 5, so the tolerance includes its limit and applies to each
  // channel. In the second pixel 11 in red alone is enough to miss.
  src.SetPixel(0, 0, RGB(110, 140, 205));
  src.SetPixel(1, 0, RGB(111, 150, 200));
  struct Case {
    const char* name;
    int routine;  // 0 MaskFromColor, 1 ColorSelectionMask, 2 ExcludeColorFromMask
    bool flag;
    // Expected grey of the first and second pixel, where 100 means left as it was.
    int matching, other;
  };
  // In MaskFromColor the flag decides whether matching pixels are written, while the others become
  // 0 either way. In ColorSelectionMask it decides whether the others are written, while matching
  // pixels become 0 either way.
  const Case cases[] = {
      {"MaskFromColor flag", 0, true, 255, 0},   {"MaskFromColor", 0, false, 100, 0},
      {"ColorSelectionMask flag", 1, true, 0, 255}, {"ColorSelectionMask", 1, false, 0, 100},
      {"ExcludeColorFromMask", 2, false, 255, 100},
  };
  for (const Case& c : cases) {
    TBitmap mask = Grey(2, 1, 100);
    if (c.routine == 0) MaskFromColor(src, mask, colour, 10, c.flag, UnboundedRect);
    if (c.routine == 1) ColorSelectionMask(src, mask, colour, 10, c.flag, UnboundedRect);
    if (c.routine == 2) ExcludeColorFromMask(src, mask, colour, 10, UnboundedRect);
    EXPECT_EQ(mask.GetPixel(0, 0), RGB(c.matching, c.matching, c.matching)) << c.name;
    EXPECT_EQ(mask.GetPixel(1, 0), RGB(c.other, c.other, c.other)) << c.name;
  }
}

TEST(GreyMasks24, ColourMaskTakesTheSourceSizeAndKeepsPixelsOutsideTheRectangle) {
  const TBitmap src = Filled(6, 4, clRed);
  // The mask starts empty and blue does not match the red source, so the rectangle becomes 0. The
  // 255 around it is what the newly sized mask holds where nothing was selected.
  TBitmap mask;
  MaskFromColor(src, mask, clBlue, 0, true, Rect(2, 1, 4, 3));
  ASSERT_EQ(mask.Width(), 6);
  ASSERT_EQ(mask.Height(), 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x)
      EXPECT_EQ(V(mask, x, y), (x >= 2 && x < 4 && y >= 1 && y < 3) ? 0 : 255) << x << "," << y;
}

TEST(GreyMasks24, NegativeToleranceDoesNotEvenResize) {
  const TBitmap src = Filled(6, 4, clRed);
  // The size and the grey both differ from what a run would leave, so a resize or a write would
  // show.
  TBitmap mask = Grey(2, 2, 7);
  MaskFromColor(src, mask, clRed, -1, true, UnboundedRect);
  ColorSelectionMask(src, mask, clRed, -1, true, UnboundedRect);
  ExcludeColorFromMask(src, mask, clRed, -1, UnboundedRect);
  EXPECT_EQ(mask.Width(), 2);
  EXPECT_EQ(mask.Height(), 2);
  EXPECT_TRUE(SamePixels(mask, Grey(2, 2, 7)));
}

// ---- smoothing and filled test

TEST(GreyMasks24, SmoothingOfALonePixelLimitsTo255) {
  TBitmap mask = Grey(5, 5, 255);
  SetV(mask, 2, 2, 0);
  // The pixel sums to 8 x 377 = 3016, and 3016 div 9 = 335 no longer fits a byte. Without the
  // limit it would wrap to 335 - 256 = 79.
  SmoothMask24(mask, UnboundedRect);
  EXPECT_TRUE(SamePixels(mask, Grey(5, 5, 255))) << FirstDifference(mask, Grey(5, 5, 255));
}

TEST(GreyMasks24, SmoothingWeighsOutsideNeighboursAs377) {
  struct Case {
    std::vector<std::string> mask;
    TRect rect;
    std::vector<std::string> want;
  };
  // Three outside neighbours: 3 x 377 div 9 = 125 ('5'); five: 209 ('a').
  const Case cases[] = {
      // A 3 x 3 block inside 255: the edges take 125, the corners 209, the centre stays.
      {{".....", ".###.", ".###.", ".###.", "....."}, UnboundedRect, {".....", ".a5a.", ".5#5.", ".a5a.", "....."}},
      // All 0 with a smaller rectangle: beyond it counts as outside; pixels beyond stay.
      {{"#####", "#####", "#####", "#####", "#####"}, Rect(1, 1, 4, 4), {"#####", "#a5a#", "#5#5#", "#a5a#", "#####"}},
  };
  for (const Case& c : cases) {
    TBitmap mask = MaskOf(c.mask);
    SmoothMask24(mask, c.rect);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 5; ++x) {
        const char w = c.want[size_t(y)][size_t(x)];
        // The rows are decoded here because 209 is not a multiple of 25 and MaskOf has no
        // character for it.
        const int want = w == 'a' ? 209 : w == '5' ? 125 : w == '#' ? 0 : 255;
        // Comparing the whole colour checks that all three bytes were written alike.
        EXPECT_EQ(mask.GetPixel(x, y), RGB(want, want, want)) << x << "," << y;
      }
  }
}

TEST(GreyMasks24, SmoothingSumsGreyNeighbours) {
  // Centre 90; neighbours four 0, three 75, one 255 weighing 377: 692 div 9 = 76.
  TBitmap mask = MaskOf({"#3#", "#3.", "#33"});
  // Set by hand because the digits of MaskOf only give steps of 25.
  SetV(mask, 1, 1, 90);
  SmoothMask24(mask, Rect(-5, -5, 50, 50));
  EXPECT_EQ(V(mask, 1, 1), 76);
  // A pixel at 255 keeps its value. Averaged, this one would drop: three neighbours beyond the
  // mask give 1131, the other five 315, and even with 377 for itself 1823 div 9 is 202.
  EXPECT_EQ(V(mask, 2, 1), 255);
}

TEST(GreyMasks24, IsMaskFilledWith) {
  TBitmap mask = Grey(4, 4, 9);
  EXPECT_TRUE(IsMaskFilledWith(mask, 9, UnboundedRect));
  // A rectangle without pixels, whether it has no width or lies beyond the mask, counts as filled
  // with any value.
  EXPECT_TRUE(IsMaskFilledWith(mask, 3, Rect(2, 2, 2, 4)));
  EXPECT_TRUE(IsMaskFilledWith(mask, 3, Rect(10, 10, 20, 20)));
  SetV(mask, 3, 3, 8);
  EXPECT_FALSE(IsMaskFilledWith(mask, 9, UnboundedRect));
  EXPECT_TRUE(IsMaskFilledWith(mask, 9, Rect(0, 0, 3, 4)));
}

// Rows are read eight pixels at a time; one other first byte anywhere (each
// place in a group of eight, the row's tail, a rectangle's edge) is found, and
// the second and third bytes of a pixel do not count. A large mask is read in
// bands over every core, with the same answers at one thread.
TEST(GreyMasks24, IsMaskFilledWithFindsOneOtherFirstByteAnywhere) {
  struct TCase {
    int W, H, X, Y;
  };
  // A row of 21 is two groups of eight and a tail of five: x = 7 and 8 lie on either side of a
  // group border, and 16 and 20 are the ends of the tail.
  const TCase Cases[] = {{21, 3, 0, 0},   {21, 3, 1, 1},   {21, 3, 2, 2},    {21, 3, 5, 0},     {21, 3, 7, 1},
                         {21, 3, 8, 2},   {21, 3, 15, 0},  {21, 3, 16, 1},   {21, 3, 20, 2},    {700, 400, 0, 0},
                         {700, 400, 699, 399}, {700, 400, 350, 200}, {700, 400, 3, 397}};
  for (int Threads : {1, 8}) {
    TScopedPixelThreads T(Threads);
    for (const TCase& C : Cases) {
      SCOPED_TRACE(testing::Message() << C.W << "x" << C.H << " at " << C.X << "," << C.Y << ", " << Threads);
      TBitmap mask = Grey(C.W, C.H, 200);
      // Only the first byte is the grey.
      for (int y = 0; y < C.H; ++y)
        for (int x = 0; x < C.W; ++x) mask.ScanLine(y)[3 * x + 1 + (x + y) % 2] = uint8_t(x + y);
      // One of the other two bytes in each pixel now holds x + y, at offset 1 or 2 by the parity
      // of that sum, so a comparison that included them would fail here.
      EXPECT_TRUE(IsMaskFilledWith(mask, 200, UnboundedRect));
      mask.ScanLine(C.Y)[3 * C.X] = 201;
      EXPECT_FALSE(IsMaskFilledWith(mask, 200, UnboundedRect));
      EXPECT_FALSE(IsMaskFilledWith(mask, 200, Rect(C.X, C.Y, C.X + 1, C.Y + 1)));
      // The rectangles that leave the pixel out, on each side.
      EXPECT_TRUE(IsMaskFilledWith(mask, 200, Rect(C.X + 1, 0, C.W, C.H)));
      // For a pixel on the mask's border one of these rectangles is empty, such as Rect(0, 0, 0,
      // 3) for x = 0, and it still has to give true.
      EXPECT_TRUE(IsMaskFilledWith(mask, 200, Rect(0, 0, C.X, C.H)));
      EXPECT_TRUE(IsMaskFilledWith(mask, 200, Rect(0, C.Y + 1, C.W, C.H)));
      EXPECT_TRUE(IsMaskFilledWith(mask, 200, Rect(0, 0, C.W, C.Y)));
    }
  }
}

// ---- grow and shrink

TEST(GreyMasks24, ShrinkByOneTurnsTheRectangleBorderRingOutside) {
  TBitmap mask = Grey(8, 8, 0);
  // An amount of one follows a narrower rule than larger ones: just the ring itself turns 255,
  // while -3 on a solid rectangle takes a band of four.
  GrowShrinkMask(mask, -1, Rect(1, 1, 7, 7));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool inRect = x >= 1 && x < 7 && y >= 1 && y < 7;
      const bool ring = inRect && (x == 1 || x == 6 || y == 1 || y == 6);
      EXPECT_EQ(V(mask, x, y), ring ? 255 : 0) << x << "," << y;
    }
}

TEST(GreyMasks24, GrowByOneOnAFullRegionChangesNothing) {
  TBitmap mask = Grey(8, 8, 0);
  // The rectangle's border is no boundary for growing, and there is no 255 inside it to take over.
  GrowShrinkMask(mask, 1, Rect(1, 1, 7, 7));
  EXPECT_TRUE(SamePixels(mask, Grey(8, 8, 0)));
}

TEST(GreyMasks24, ByOneUsesTheFourNeighbours) {
  struct Case {
    int amount;
    std::vector<std::string> mask, want;
  };
  // In the second case the new pixels become 0 although they touch a grey of 100, and that grey
  // stays. Growing therefore writes 0 and does not copy the neighbour's value.
  const Case cases[] = {
      {1, {".....", ".....", "..#..", ".....", "....."}, {".....", "..#..", ".###.", "..#..", "....."}},
      {1, {".....", ".....", "..4..", ".....", "....."}, {".....", "..#..", ".#4#.", "..#..", "....."}},
      {-1, {".....", ".###.", ".#4#.", ".###.", "....."}, {".....", ".....", "..4..", ".....", "....."}},
      // Diagonal neighbours do not count.
      {-1, {"#####", "#####", "##.##", "#####", "#####"}, {".....", ".#.#.", ".....", ".#.#.", "....."}},
  };
  for (const Case& c : cases) {
    TBitmap mask = MaskOf(c.mask);
    GrowShrinkMask(mask, c.amount, UnboundedRect);
    const TBitmap want = MaskOf(c.want);
    EXPECT_TRUE(SamePixels(mask, want)) << c.amount << " " << FirstDifference(mask, want);
  }
}

TEST(GreyMasks24, GrowByThreeFillsTheSquareAroundOnePixel) {
  TBitmap mask = Grey(21, 21, 255);
  SetV(mask, 10, 10, 0);
  // The lone pixel is its own boundary, so its square is 2 x 3 + 1 = 7 wide and covers 7..13.
  GrowShrinkMask(mask, 3, UnboundedRect);
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 21; ++x)
      EXPECT_EQ(V(mask, x, y), (x >= 7 && x <= 13 && y >= 7 && y <= 13) ? 0 : 255) << x << "," << y;
}

TEST(GreyMasks24, ShrinkByThreeMakesABandOfFourAndStaysInTheRectangle) {
  TBitmap mask = Grey(20, 20, 0);
  // The border ring at 5 is a centre and its squares reach 5 + 3 = 8, which makes four columns.
  // From the other side 14 - 3 = 11, so only 9 and 10 stay 0.
  GrowShrinkMask(mask, -3, Rect(5, 5, 15, 15));
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      const bool inRect = x >= 5 && x < 15 && y >= 5 && y < 15;
      const bool band = inRect && !(x >= 9 && x < 11 && y >= 9 && y < 11);
      EXPECT_EQ(V(mask, x, y), band ? 255 : 0) << x << "," << y;
    }
}

TEST(GreyMasks24, GrowKeepsGreyFarFromTheEdgeAndHardensNearIt) {
  // A 9-wide grey block grown by 2: everything within 2 of its edge pixels becomes 0.
  TBitmap mask = Grey(15, 15, 255);
  for (int y = 3; y < 12; ++y)
    for (int x = 3; x < 12; ++x) SetV(mask, x, y, 100);
  GrowShrinkMask(mask, 2, UnboundedRect);
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 15; ++x) {
      // The edge pixels at 3 and 11 reach 1..5 and 9..13 with radius 2, so 6..8 is the part that
      // keeps its grey.
      const bool core = x >= 6 && x < 9 && y >= 6 && y < 9;
      const bool grown = x >= 1 && x < 14 && y >= 1 && y < 14;
      EXPECT_EQ(V(mask, x, y), core ? 100 : grown ? 0 : 255) << x << "," << y;
    }
}

TEST(GreyMasks24, RadiusResultsEqualSquaresAroundTheBoundary) {
  // Besides the whole mask and a plain inner rectangle these include one a single column wide and
  // one two rows high, where opposite borders touch.
  const TRect rects[] = {UnboundedRect, Rect(3, 2, 37, 25), Rect(10, 0, 11, 30), Rect(0, 7, 40, 9)};
  // Amounts of -1 and 1 are left out because they use the four neighbours instead of squares,
  // which the reference does not model.
  const int amounts[] = {-9, -4, -2, 2, 3, 6, 50};
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    const TBitmap mask = RandomMask(40, 30, seed);
    for (const TRect& r : rects)
      for (int a : amounts) {
        TBitmap got = mask;
        GrowShrinkMask(got, a, r);
        const TBitmap want = ReferenceGrowShrink(mask, a, r);
        ASSERT_TRUE(SamePixels(got, want)) << "seed " << seed << " amount " << a << " rect " << r.Left << ","
                                           << r.Top << "," << r.Right << "," << r.Bottom << ": "
                                           << FirstDifference(got, want);
      }
  }
}

TEST(GreyMasks24, ExtremeAmountsSettleTheWholeRectangle) {
  TBitmap mask = Grey(30, 20, 255);
  SetV(mask, 4, 4, 0);
  TBitmap grown = mask;
  // Adding INT_MAX to a coordinate overflows and INT_MIN has no positive counterpart, so a plain
  // radius calculation would break. One inside pixel is enough to fill the whole rectangle when
  // growing.
  GrowShrinkMask(grown, INT_MAX, Rect(2, 2, 28, 18));
  TBitmap shrunk = mask;
  GrowShrinkMask(shrunk, INT_MIN, Rect(2, 2, 28, 18));
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) {
      const bool inRect = x >= 2 && x < 28 && y >= 2 && y < 18;
      EXPECT_EQ(V(grown, x, y), inRect ? 0 : 255) << x << "," << y;
      EXPECT_EQ(V(shrunk, x, y), 255) << x << "," << y;
    }
}

TEST(GreyMasks24, GrowShrinkIgnoresZeroAndEmptyRectangles) {
  const TBitmap mask = RandomMask(20, 20, 3);
  // The last rectangle lies wholly beyond the 20 x 20 mask, so nothing of it is left after
  // clipping.
  for (const auto& [amount, rect] : std::vector<std::pair<int, TRect>>{
           {0, UnboundedRect}, {3, Rect(5, 5, 5, 10)}, {-3, Rect(30, 30, 40, 40)}}) {
    TBitmap m = mask;
    GrowShrinkMask(m, amount, rect);
    EXPECT_TRUE(SamePixels(m, mask)) << amount;
  }
}

// ---- stroke

TEST(GreyMasks24, StrokeEqualsSquaresAroundEdgePixelsInsideTheRectangle) {
  const TRect rects[] = {UnboundedRect, Rect(4, 3, 33, 27)};
  for (uint32_t seed = 11; seed <= 14; ++seed) {
    const TBitmap mask = RandomMask(36, 30, seed);
    const TBitmap target = Numbered(36, 30);
    for (const TRect& r : rects)
      for (int w : {1, 2, 3, 4, 7})
        for (int t : {0, 128, 254, 255}) {
          // At threshold 255 each pixel is inside and the stroke follows the rectangle's border;
          // at 0 only pixels of exactly 0 count as inside.
          TBitmap got = target;
          StrokeMaskEdge24(mask, got, clRed, w, t, r);
          const TBitmap want = ReferenceStroke(mask, target, clRed, w, t, r);
          ASSERT_TRUE(SamePixels(got, want))
              << "seed " << seed << " width " << w << " threshold " << t << ": " << FirstDifference(got, want);
        }
  }
}

TEST(GreyMasks24, StrokeWidthThreeAroundABlock) {
  const TBitmap mask = MaskOf({"........", "........", "..####..", "..####..", "..####..", "..####..", "........"});
  TBitmap target = Filled(8, 7, clWhite);
  StrokeMaskEdge24(mask, target, clBlack, 3, 0, Rect(0, 0, 8, 6));
  // Edge pixels: the block's ring (2..5 x 2..5) and its bottom row, which meets the
  // rectangle's last row. Squares reach one pixel around them, clipped to the rectangle.
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool painted = x >= 1 && x <= 6 && y >= 1 && y <= 5;
      EXPECT_EQ(target.GetPixel(x, y), painted ? clBlack : clWhite) << x << "," << y;
    }
  // A width of 0 has to leave the target alone although the mask has edges.
  TBitmap untouched = Filled(8, 7, clWhite);
  StrokeMaskEdge24(mask, untouched, clBlack, 0, 0, UnboundedRect);
  EXPECT_TRUE(SamePixels(untouched, Filled(8, 7, clWhite)));
}

// ---- maximum

TEST(GreyMasks24, MaxMaskTakesTheLargerPlacedPixels) {
  TBitmap src(2, 2);
  src.SetPixel(0, 0, RGB(10, 11, 12));
  src.SetPixel(1, 0, RGB(200, 201, 202));  // first byte is blue: 202
  // Blue alone decides: 150 beats 120, so the whole pixel is copied and its red and green fall to
  // 0. The next pixel loses with 100 and the target stays.
  src.SetPixel(0, 1, RGB(0, 0, 150));
  src.SetPixel(1, 1, RGB(0, 0, 100));
  TBitmap dest = Grey(4, 3, 120);
  // Source pixel (x, y) lands on (x + 1, y + 1), so row 0 and column 0 of the target have no
  // counterpart and keep 120.
  MaxMask24(src, dest, 1, 1, UnboundedRect);
  const TColor g = RGB(120, 120, 120);
  const TColor want[3][4] = {{g, g, g, g}, {g, g, RGB(200, 201, 202), g}, {g, RGB(0, 0, 150), g, g}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dest.GetPixel(x, y), want[y][x]) << x << "," << y;
}

TEST(GreyMasks24, TiledMaximumRepeatsLeftAndAboveTheOrigin) {
  // Column c of the source has value 50 (c + 1); rows all equal.
  TBitmap src(4, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) SetV(src, x, y, 50 * (x + 1));
  TBitmap dest = Grey(12, 2, 0);
  // The % of C++ would give (0 - 5) % 4 = -1 left of the origin, so the remainder has to be
  // brought into 0..3, here 3. The source rows are equal, so the check concerns columns only.
  MaxMaskTiled24(src, dest, 5, -7, UnboundedRect);
  // x = 4 maps to column (4 - 5) mod 4 = 3.
  const int cols[12] = {3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2};
  for (int x = 0; x < 12; ++x) EXPECT_EQ(V(dest, x, 1), 50 * (cols[x] + 1)) << x;
}

// ---- antialiasing

TEST(GreyMasks24, AntialiasRampsOnePixelStepsTo128) {
  const std::vector<std::string> stairs = {"####", ".###", "..##", "...#"};
  struct Case {
    int maxRun;
    bool changes;
  };
  // A run is ramped only if it is shorter than the limit, so 1 already leaves out runs of one
  // pixel, and -1 sets no limit.
  for (const Case& c : {Case{-1, true}, Case{5, true}, Case{1, false}, Case{0, false}}) {
    TBitmap mask = MaskOf(stairs);
    AntialiasMask(mask, UnboundedRect, c.maxRun);
    // A run of one takes the middle of the ramp, 255 x 1/2 + 0.5 = 128.
    const int ramp = c.changes ? 128 : 255;
    const int want[4][4] = {{0, 0, 0, 0}, {ramp, 0, 0, 0}, {255, ramp, 0, 0}, {255, 255, ramp, 0}};
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) EXPECT_EQ(mask.GetPixel(x, y), RGB(want[y][x], want[y][x], want[y][x]))
                                      << "MaxRun " << c.maxRun << " at " << x << "," << y;
  }
}

TEST(GreyMasks24, AntialiasRampsLongerRunsRoundingHalvesToEven) {
  // A run of 2: 255 x 1/3 + 0.5 = 85.5 gives 86, 255 x 2/3 + 0.5 = 170.5 gives 170.
  TBitmap mask = MaskOf({"#####", "..###"});
  AntialiasMask(mask, UnboundedRect, -1);
  // The pixel next to the step is the darker one. Rounding halves up would give 171 instead of 170
  // at x = 0.
  const int want[5] = {170, 86, 0, 0, 0};
  for (int x = 0; x < 5; ++x) EXPECT_EQ(V(mask, x, 1), want[x]) << x;
  // The limit equals the run's length here, which is enough to leave the run as it is.
  TBitmap limited = MaskOf({"#####", "..###"});
  AntialiasMask(limited, UnboundedRect, 2);
  EXPECT_TRUE(SamePixels(limited, MaskOf({"#####", "..###"})));
}

// ---- clouds

TEST(GreyMasks24, CloudsWithEqualColoursAreUniform) {
  TBitmap pic = Filled(40, 30, clBlue);
  // Mixing two equal colours gives that colour whatever the cloud map holds, so exact values can
  // be expected.
  FillClouds(pic, RGB(30, 60, 90), RGB(30, 60, 90), Rect(5, 5, 35, 25));
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool in = x >= 5 && x < 35 && y >= 5 && y < 25;
      ASSERT_EQ(pic.GetPixel(x, y), in ? RGB(30, 60, 90) : clBlue) << x << "," << y;
    }
}

TEST(GreyMasks24, CloudsSampleTheMapAtHalfResolutionMirrored) {
  // The index turns back after x = 509, so the picture must be wider than 510 to show the mirrored
  // part.
  TBitmap pic(520, 8);
  FillClouds(pic, clWhite, clBlack, UnboundedRect);
  bool varied = false;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 520; ++x) {
      const TColor c = pic.GetPixel(x, y);
      ASSERT_TRUE(GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c));
      // Pixels pair up from even columns and rows.
      ASSERT_EQ(c, pic.GetPixel(x & ~1, y & ~1)) << x << "," << y;
      // A picture of one colour would pass the pairing and mirror checks too, so some variation is
      // required as well.
      varied = varied || c != pic.GetPixel(0, 0);
    }
  EXPECT_TRUE(varied);
  // The column index runs 1, 1, 2, 2, ... up to 255 at x = 508, then back down:
  // x = 510 reads index 254 like x = 506.
  for (int y = 0; y < 8; ++y) EXPECT_EQ(pic.GetPixel(510, y), pic.GetPixel(506, y)) << y;
}

TEST(GreyMasks24, AProgressCallbackThatThrowsStillEndsTheAntialiasRun) {
  TProgressRecorder rec(true);
  TBitmap mask = Grey(12, 10, 255);
  const TBitmap before = mask;
  EXPECT_THROW(AntialiasMask(mask, UnboundedRect, 4), std::runtime_error);
  // The exception reaches the caller, yet the run is closed on the way: the end stage is recorded
  // after the last step and no run is left marked as active.
  EXPECT_FALSE(IsProgressRunning());
  EXPECT_EQ(rec.Stages, (std::vector<int>{fpsBegin, fpsStep, fpsStep, fpsEnd}));  // the end reports 100 %
  EXPECT_TRUE(SamePixels(mask, before));
}
