/*
 * Checks pasting, filling, tiling, texture relief, and the making and copying of 24-bit pictures,
 * mostly by working out the expected pixel again from the coordinates. The pastes share one
 * scheme: a region of the source is placed with its top-left corner at a point and then cut to the
 * destination and a clip rectangle. In a mask 0 lets the colour through in full and 255 blocks it,
 * while the alpha fills use the opposite sense. Later tests compare a picture pasted onto itself
 * with a paste from a copy, and large pictures made on one thread with those made on several.
 */
#include "raster/pixels/Paste24.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "RasterTestUtil.h"
#include "raster/pixels/ParallelRows.h"

using namespace rastertest;

TEST(Paste24, NegativePlacementClipsToTheDestination) {
  const TBitmap src = Numbered(20, 20, 1);
  TBitmap dst = Filled(100, 100, clWhite);
  // At -10 the first ten columns and rows of the 20 by 20 source fall outside, so destination (0,
  // 0) shows source (10, 10) and only a 10 by 10 corner changes.
  PasteBitmap24(src, dst, -10, -10);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      const TColor want = (x < 10 && y < 10) ? src.GetPixel(x + 10, y + 10) : clWhite;
      ASSERT_EQ(dst.GetPixel(x, y), want) << x << "," << y;
    }
}

// The region is passed with its corners swapped, (6, 7) before (2, 3), and has to work all the
// same.
TEST(Paste24, RegionLandsOnThePlacementPointWithinTheClip) {
  const TBitmap src = Numbered(10, 10);
  TBitmap dst = Filled(10, 10, clBlack);
  // Source (2,3)-(6,7) placed at (5,1), destination clip (0,0)-(7,10).
  PasteRegion24(src, Rect(6, 7, 2, 3), dst, 5, 1, Rect(0, 0, 7, 10));
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      // Four columns from x = 5 would reach 8, but the clip ends at 7, so only source columns 2
      // and 3 arrive. The four rows fit whole, from y = 1 to 4.
      const bool in = x >= 5 && x < 7 && y >= 1 && y < 5;
      ASSERT_EQ(dst.GetPixel(x, y), in ? src.GetPixel(x - 5 + 2, y - 1 + 3) : clBlack) << x << "," << y;
    }
}

TEST(Paste24, NothingCoveredChangesNothing) {
  const TBitmap src = Numbered(8, 8);
  const TBitmap mask = Grey(8, 8, 0);
  // Each case leaves nothing to draw in its own way: a region beyond the source, a placement off
  // either side, a clip without width or beyond the picture, or an opacity of 0 or less. The
  // placement at 2000000000 also checks that coordinates near the integer limit do not wrap back
  // into the picture.
  const std::function<void(TBitmap&)> cases[] = {
      [&](TBitmap& d) { PasteRegion24(src, Rect(20, 20, 30, 30), d, 0, 0, UnboundedRect); },
      [&](TBitmap& d) { PasteRegion24(src, UnboundedRect, d, 10, 0, UnboundedRect); },
      [&](TBitmap& d) { PasteRegion24(src, UnboundedRect, d, -8, 0, UnboundedRect); },
      [&](TBitmap& d) { PasteRegion24(src, UnboundedRect, d, 0, 0, Rect(3, 3, 3, 9)); },
      [&](TBitmap& d) { PasteRegionOpacity24(src, UnboundedRect, d, 0, 0, UnboundedRect, 0); },
      [&](TBitmap& d) { PasteRegionMaskedOpacity24(src, UnboundedRect, d, 0, 0, UnboundedRect, -5, &mask); },
      [&](TBitmap& d) { PasteRegionMasked24(src, UnboundedRect, d, 2000000000, 0, UnboundedRect, &mask); },
      [&](TBitmap& d) { FillThroughMask24(mask, UnboundedRect, d, 0, 0, UnboundedRect, clRed, 0); },
      [&](TBitmap& d) { FillPattern24(src, d, 0, 0, Rect(9, 0, 20, 5)); },
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    // A fresh picture for each case, so a change made by one cannot be blamed on the next.
    TBitmap dst = Filled(8, 8, clTeal);
    cases[i](dst);
    EXPECT_TRUE(SamePixels(dst, Filled(8, 8, clTeal))) << "case " << i;
  }
}

TEST(Paste24, OtherPixelFormatsAreLeftAlone) {
  const TBitmap src = Numbered(4, 4);
  // The destination has 8 bits a pixel. It is neither converted nor written to with three-byte
  // pixels, but stays as it was.
  TBitmap dst(4, 4, pf8bit);
  const TBitmap before = dst;
  PasteBitmap24(src, dst, 0, 0);
  EXPECT_TRUE(SamePixels(dst, before));
}

// The result is the destination plus the difference times opacity div 100, truncated towards zero.
// From 0 to 255 at 50 that is 0 + 127 = 127; from 255 to 0 it is 255 - 127 = 128, so the two
// directions are not mirror images. At 1 percent, 255 / 100 gives 2. Opacities above 100 count as
// 100.
TEST(Paste24, OpacityRules) {
  struct Case {
    int opacity;
    int dstByte, srcByte, want;
  } cases[] = {{0, 10, 200, 10}, {100, 10, 200, 200}, {150, 10, 200, 200}, {50, 0, 255, 127},
               {50, 255, 0, 128}, {1, 0, 255, 2}};
  for (const Case& c : cases) {
    const TBitmap src = Grey(3, 3, c.srcByte);
    TBitmap dst = Grey(3, 3, c.dstByte);
    PasteRegionOpacity24(src, UnboundedRect, dst, 0, 0, UnboundedRect, c.opacity);
    EXPECT_EQ(dst.GetPixel(1, 1), RGB(c.want, c.want, c.want)) << c.opacity;
  }
}

// The weight of the source is 255 less the mask byte, scaled by the opacity. Mask 100 at opacity
// 40 gives 155 * 40 / 100 = 62, and white over black then shows the weight itself.
TEST(Paste24, MaskRules) {
  const TBitmap src = Grey(4, 4, 255);
  struct Case {
    int maskByte, opacity, want;
  } cases[] = {
      {255, 100, 0},  // skipped
      {0, 100, 255},  // the source fully
      {128, 100, 127 * 255 / 255},
      {0, 50, 127 * 255 / 255},          // W = 255 * 50 div 100 = 127
      {100, 40, (155 * 40 / 100) * 255 / 255},
  };
  for (const Case& c : cases) {
    const TBitmap mask = Grey(4, 4, c.maskByte);
    TBitmap dst = Grey(4, 4, 0);
    // Full opacity goes through the routine without an opacity argument, so both masked pastes are
    // covered by the one table.
    if (c.opacity == 100)
      PasteRegionMasked24(src, UnboundedRect, dst, 0, 0, UnboundedRect, &mask);
    else
      PasteRegionMaskedOpacity24(src, UnboundedRect, dst, 0, 0, UnboundedRect, c.opacity, &mask);
    EXPECT_EQ(GetRValue(dst.GetPixel(2, 2)), c.want) << c.maskByte << " " << c.opacity;
  }
  // No mask or an empty one: a plain copy.
  const TBitmap empty;
  for (const TBitmap* m : {static_cast<const TBitmap*>(nullptr), &empty}) {
    TBitmap dst = Grey(4, 4, 0);
    PasteRegionMasked24(src, UnboundedRect, dst, 0, 0, UnboundedRect, m);
    EXPECT_TRUE(SamePixels(dst, src));
  }
}

TEST(Paste24, MaskIsReadAtSourceCoordinatesAndLimitsThePaste) {
  const TBitmap src = Numbered(6, 6, 3);
  TBitmap mask = Grey(4, 4, 0);  // smaller than the source
  // The one blocked pixel. The region starts at source (1, 1) and lands on (5, 5), so the gap
  // appears at (6, 5).
  mask.SetPixel(2, 1, RGB(255, 255, 255));
  TBitmap dst = Filled(10, 10, clBlack);
  PasteRegionMasked24(src, Rect(1, 1, 6, 6), dst, 5, 5, UnboundedRect, &mask);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      const int sx = x - 5 + 1, sy = y - 5 + 1;
      // The 4 by 4 mask ends the paste at source column and row 3, although the region runs on to
      // 5. Reading the mask from the region's corner instead would move the gap to (7, 6).
      const bool pasted = sx >= 1 && sx < 4 && sy >= 1 && sy < 4 && !(sx == 2 && sy == 1);
      ASSERT_EQ(dst.GetPixel(x, y), pasted ? src.GetPixel(sx, sy) : clBlack) << x << "," << y;
    }
}

TEST(Paste24, KeyColour) {
  TBitmap src = Filled(3, 1, clRed);
  // Differs from clRed by 5 in red and 3 in green. It matches at tolerance 5, so the channels are
  // compared one by one; their sum of 8 would be too much.
  src.SetPixel(1, 0, RGB(250, 3, 0));
  src.SetPixel(2, 0, clBlue);
  struct Case {
    TColor key;
    int tolerance;
    TColor want0, want1, want2;
  } cases[] = {
      {clRed, 0, clWhite, RGB(250, 3, 0), clBlue},
      {clRed, 5, clWhite, clWhite, clBlue},
      {clRed, -1, clRed, RGB(250, 3, 0), clBlue},
      {clNone, 0, clRed, RGB(250, 3, 0), clBlue},
  };
  for (const Case& c : cases) {
    TBitmap dst = Filled(3, 1, clWhite);
    PasteRegionKeyColor24(src, UnboundedRect, dst, 0, 0, UnboundedRect, 100, c.key, c.tolerance);
    EXPECT_EQ(dst.GetPixel(0, 0), c.want0) << c.tolerance;
    EXPECT_EQ(dst.GetPixel(1, 0), c.want1) << c.tolerance;
    EXPECT_EQ(dst.GetPixel(2, 0), c.want2) << c.tolerance;
  }
  // clNone behaves as the opacity paste.
  TBitmap a = Filled(3, 1, clWhite), b = Filled(3, 1, clWhite);
  // Tried at opacity 30, where a difference in the blending would show as well.
  PasteRegionKeyColor24(src, UnboundedRect, a, 0, 0, UnboundedRect, 30, clNone, 0);
  PasteRegionOpacity24(src, UnboundedRect, b, 0, 0, UnboundedRect, 30);
  EXPECT_TRUE(SamePixels(a, b));
}

TEST(Paste24, FillsThroughMasks) {
  TBitmap dst = Grey(2, 1, 0);
  FillThroughMask24(Grey(2, 1, 0), UnboundedRect, dst, 0, 0, UnboundedRect, RGB(10, 20, 30), 100);
  EXPECT_EQ(dst.GetPixel(1, 0), RGB(10, 20, 30));
  dst = Grey(2, 1, 0);
  FillThroughMask24(Grey(2, 1, 255), UnboundedRect, dst, 0, 0, UnboundedRect, RGB(10, 20, 30), 100);
  EXPECT_EQ(dst.GetPixel(1, 0), RGB(0, 0, 0));
  dst = Grey(2, 1, 0);
  // The same white picture that blocked the fill as a mask lets it through in full as alpha.
  FillThroughAlpha24(Grey(2, 1, 255), UnboundedRect, dst, 0, 0, UnboundedRect, RGB(10, 20, 30), 100);
  EXPECT_EQ(dst.GetPixel(1, 0), RGB(10, 20, 30));
  dst = Grey(2, 1, 0);
  FillThroughAlpha24(Grey(2, 1, 0), UnboundedRect, dst, 0, 0, UnboundedRect, RGB(10, 20, 30), 100);
  EXPECT_EQ(dst.GetPixel(1, 0), RGB(0, 0, 0));
  dst = Grey(2, 1, 0);
  FillThroughAlpha24(Grey(2, 1, 255), UnboundedRect, dst, 0, 0, UnboundedRect, RGB(200, 100, 50), 50);
  // The weight is 255 * 50 div 100 = 127, and both divisions truncate: the expected bytes are 99,
  // 49 and 24.
  EXPECT_EQ(dst.GetPixel(1, 0), RGB(200 * 127 / 255, 100 * 127 / 255, 50 * 127 / 255));

  TBitmap mask(4, 1);
  // The mask holds 0, 50, 100 and 150. The range from 50 to 100 includes both limits, so exactly
  // the two middle pixels are filled.
  for (int x = 0; x < 4; ++x) mask.SetPixel(x, 0, RGB(x * 50, x * 50, x * 50));
  dst = Grey(4, 1, 0);
  FillColorInMaskRange24(mask, UnboundedRect, dst, 0, 0, UnboundedRect, clRed, 50, 100);
  EXPECT_EQ(dst.GetPixel(0, 0), clBlack);
  EXPECT_EQ(dst.GetPixel(1, 0), clRed);
  EXPECT_EQ(dst.GetPixel(2, 0), clRed);
  EXPECT_EQ(dst.GetPixel(3, 0), clBlack);
}

TEST(Paste24, TilingPhase) {
  const TBitmap pat = Numbered(4, 3);
  struct Case {
    int ox, oy;
  } cases[] = {{3, 0}, {0, 0}, {-5, 7}, {2, -1}};
  for (const Case& c : cases) {
    TBitmap dst = Filled(11, 7, clBlack);
    // The tiles count from the origin, not from the clip's corner at (1, 1); the clip only hides
    // pixels and does not shift the pattern.
    FillPattern24(pat, dst, c.ox, c.oy, Rect(1, 1, 11, 7));
    for (int y = 1; y < 7; ++y)
      for (int x = 1; x < 11; ++x) {
        // In C++ a remainder takes the sign of its dividend, so the width is added before the
        // second remainder. With origin 3, x = 1 gives -2, then 2: the pattern's third column.
        const int px = ((x - c.ox) % 4 + 4) % 4, py = ((y - c.oy) % 3 + 3) % 3;
        ASSERT_EQ(dst.GetPixel(x, y), pat.GetPixel(px, py)) << c.ox << "," << c.oy << " at " << x << "," << y;
      }
    EXPECT_EQ(dst.GetPixel(0, 0), clBlack);
  }
  // Origin (3, 0) with a 4-wide pattern: column 1 at x = 0, column 0 at x = 3.
  TBitmap dst = Filled(4, 1, clBlack);
  FillPattern24(pat, dst, 3, 0, UnboundedRect);
  EXPECT_EQ(dst.GetPixel(0, 0), pat.GetPixel(1, 0));
  EXPECT_EQ(dst.GetPixel(3, 0), pat.GetPixel(0, 0));
}

TEST(Paste24, PatternVariants) {
  const TBitmap pat = Numbered(3, 2, 40);
  // Opacity 100 equals the plain fill; key colour clNone equals the opacity fill.
  TBitmap a = Filled(7, 5, clGray), b = Filled(7, 5, clGray);
  FillPattern24(pat, a, 1, 1, UnboundedRect);
  FillPatternOpacity24(pat, b, 1, 1, UnboundedRect, 100);
  EXPECT_TRUE(SamePixels(a, b));
  a = Filled(7, 5, clGray), b = Filled(7, 5, clGray);
  FillPatternKeyColor24(pat, a, 1, 1, UnboundedRect, 60, clNone, 0);
  FillPatternOpacity24(pat, b, 1, 1, UnboundedRect, 60);
  EXPECT_TRUE(SamePixels(a, b));
  // The key is skipped wherever the pattern shows it.
  a = Filled(7, 5, clGray);
  // The negative tolerance still skips the key colour here, unlike in PasteRegionKeyColor24, where
  // -1 turns the match off.
  FillPatternKeyColor24(pat, a, 0, 0, UnboundedRect, 100, pat.GetPixel(1, 1), -3);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x)
      EXPECT_EQ(a.GetPixel(x, y), (x % 3 == 1 && y % 2 == 1) ? clGray : pat.GetPixel(x % 3, y % 2));
  // A pattern mask at the same tiled position.
  TBitmap pmask = Grey(3, 2, 0);
  // White blocks this one pattern pixel, so a gap has to repeat every three columns and two rows.
  pmask.SetPixel(2, 0, RGB(255, 255, 255));
  a = Filled(7, 5, clGray);
  FillPatternMaskedOpacity24(pat, a, 0, 0, UnboundedRect, 100, &pmask);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x)
      EXPECT_EQ(a.GetPixel(x, y), (x % 3 == 2 && y % 2 == 0) ? clGray : pat.GetPixel(x % 3, y % 2));
  // Through a mask, tiled from the covered area's top-left corner.
  a = Filled(7, 5, clGray);
  FillPatternThroughMask24(Grey(4, 4, 0), UnboundedRect, a, 2, 1, UnboundedRect, pat, 100);
  // The mask covers columns 2 to 5 and rows 1 to 4, and the pattern starts at (2, 1). Pixel (5, 3)
  // is 3 across and 2 down from there, one whole tile, so it shows pattern pixel (0, 0) again.
  EXPECT_EQ(a.GetPixel(2, 1), pat.GetPixel(0, 0));
  EXPECT_EQ(a.GetPixel(5, 3), pat.GetPixel(0, 0));
  EXPECT_EQ(a.GetPixel(4, 2), pat.GetPixel(2, 1));
  EXPECT_EQ(a.GetPixel(1, 1), clGray);
}

// The table fits H = (grey - 128) * amount / 128, truncated: 255 at 100 gives 127 * 100 / 128 =
// 99. A positive H moves the byte that percentage of the way to 255, a negative one towards 0, so
// 124 gives H = -3 and 100 becomes 97. An H of 1 or -1 changes nothing.
TEST(Paste24, ReliefHeightRule) {
  // (texture grey, amount, destination byte, expected byte)
  struct Case {
    int grey, amount, d, want;
  } cases[] = {
      {128, 100, 100, 100},                      // H = 0
      {255, 100, 100, 100 + 155 * 99 / 100},     // H = 99
      {255, 150, 100, 100 + 155 * 99 / 100},     // amount capped at 100
      {0, 100, 100, 100 - 100 * 100 / 100},      // H = -100
      {130, 100, 100, 100},                      // H = 1: unchanged
      {126, 100, 100, 100},                      // H = -1: unchanged
      {131, 100, 100, 100 + 155 * 2 / 100},      // H = 2
      {124, 100, 100, 100 + 100 * -3 / 100},     // H = -3
      {255, 0, 100, 100},                        // no strength
  };
  for (const Case& c : cases) {
    TBitmap dst = Grey(5, 5, c.d);
    // The texture is a single grey, so the offset of (3, 1) cannot affect the result.
    ApplyTextureRelief24(Grey(2, 2, c.grey), dst, 3, 1, UnboundedRect, c.amount);
    EXPECT_EQ(GetRValue(dst.GetPixel(4, 4)), c.want) << c.grey << " " << c.amount;
  }
}

TEST(Paste24, TextureTilingAndShades) {
  TBitmap tex = Grey(2, 1, 0);
  tex.SetPixel(1, 0, clWhite);
  TBitmap dst = Grey(6, 1, 100);
  // The texture starts at the rectangle's left edge: x = 1 takes the black texel and darkens to
  // 80, x = 2 the white one and lightens to 120. Pixel 0 lies outside and keeps 100.
  ApplyTextureShades24(tex, dst, Rect(1, 0, 6, 1), 20);
  const int want[] = {100, 80, 120, 80, 120, 80};
  for (int x = 0; x < 6; ++x) EXPECT_EQ(GetRValue(dst.GetPixel(x, 0)), want[x]) << x;
  // A negative amount reverses the shades: light texels darken, dark ones lighten.
  dst = Grey(6, 1, 100);
  ApplyTextureShades24(tex, dst, Rect(1, 0, 6, 1), -20);
  const int reversed[] = {100, 120, 80, 120, 80, 120};
  for (int x = 0; x < 6; ++x) EXPECT_EQ(GetRValue(dst.GetPixel(x, 0)), reversed[x]) << x;
  // Relief offset shifts the phase.
  dst = Grey(4, 1, 100);
  ApplyTextureRelief24(tex, dst, 1, 0, UnboundedRect, 100);
  // With an offset of 1, x = 0 takes texel (0 - 1) mod 2 = 1, the white one, and x = 1 takes the
  // black one, which pulls the byte down to 0.
  EXPECT_EQ(GetRValue(dst.GetPixel(0, 0)), 100 + 155 * 99 / 100);
  EXPECT_EQ(GetRValue(dst.GetPixel(1, 0)), 0);
  // Scaled relief: column (x / 2) rounded half to even.
  TBitmap stripes(5, 1);
  for (int x = 0; x < 5; ++x) stripes.SetPixel(x, 0, x % 2 ? clWhite : clBlack);
  dst = Grey(8, 1, 100);
  // The stripes make odd columns light and even ones dark, so the result tells which kind was
  // read. Rounding halves up would read column 1 at x = 1 and lighten a pixel that has to be dark.
  ApplyTextureReliefScaled24(stripes, dst, UnboundedRect, 2.0, 100);
  const int col[] = {0, 0, 1, 2, 2, 2, 3, 4};  // 0.5 -> 0, 1.5 -> 2, 2.5 -> 2, 3.5 -> 4
  for (int x = 0; x < 8; ++x)
    EXPECT_EQ(GetRValue(dst.GetPixel(x, 0)), col[x] % 2 ? 100 + 155 * 99 / 100 : 0) << x;
}

namespace {
// The reference: the region copied aside first, then pasted from the copy.
template <class F>
void ExpectSelfPasteEqualsCopy(F paste, int x, int y) {
  // Nothing writes to aside, so want shows what an untouched source gives. The paste onto self
  // reads and writes the same pixels and has to end up equal.
  TBitmap self = Numbered(12, 9, 5);
  TBitmap aside = self;
  TBitmap want = self;
  paste(aside, want, x, y);
  paste(self, self, x, y);
  EXPECT_TRUE(SamePixels(self, want)) << "offset " << x << "," << y << ": " << FirstDifference(self, want);
}
}  // namespace

TEST(Paste24, OverlappingSelfPasteEqualsCopyThroughTemporary) {
  const TRect sr(2, 2, 9, 7);
  // A mask byte of 60 gives a partial blend, so reading a pixel that was already pasted over would
  // change the result.
  const TBitmap mask = Grey(12, 9, 60);
  // The region is 7 by 5, so these shifts make source and target overlap. They go down and right,
  // up and left, along one axis only, and nowhere. With (0, 3), copying rows from the top would
  // write row 5 before it had been read.
  const int offsets[][2] = {{3, 2}, {-1, -2}, {4, 0}, {0, 3}, {3, 1}, {1, 3}, {0, 0}};
  for (const auto& o : offsets) {
    const int x = sr.Left + o[0], y = sr.Top + o[1];
    ExpectSelfPasteEqualsCopy(
        [&](const TBitmap& s, TBitmap& d, int px, int py) { PasteRegion24(s, sr, d, px, py, UnboundedRect); }, x, y);
    ExpectSelfPasteEqualsCopy(
        [&](const TBitmap& s, TBitmap& d, int px, int py) {
          PasteRegionOpacity24(s, sr, d, px, py, UnboundedRect, 40);
        },
        x, y);
    ExpectSelfPasteEqualsCopy(
        [&](const TBitmap& s, TBitmap& d, int px, int py) {
          PasteRegionMasked24(s, sr, d, px, py, UnboundedRect, &mask);
        },
        x, y);
    ExpectSelfPasteEqualsCopy(
        [&](const TBitmap& s, TBitmap& d, int px, int py) {
          // The key is taken from inside the region so that it really occurs, and it is read
          // before the paste begins to change the picture.
          PasteRegionKeyColor24(s, sr, d, px, py, UnboundedRect, 100, s.GetPixel(4, 4), 0);
        },
        x, y);
  }
}

TEST(Paste24, NewBitmap24) {
  TBitmap b(3, 3, pf8bit);
  b.SetTransparent(true);
  // The old size, the 8-bit format and the transparent flag all have to give way to the new
  // picture.
  NewBitmap24(b, 5, 2, clLime);
  EXPECT_EQ(b.PixelFormat(), pf24bit);
  EXPECT_FALSE(b.Transparent());
  EXPECT_EQ(b.Width(), 5);
  EXPECT_EQ(b.Height(), 2);
  EXPECT_EQ(b.GetPixel(4, 1), clLime);
  // A width of 0 leaves an empty picture, but the format is still set to 24 bits.
  NewBitmap24(b, 0, 4, clLime);
  EXPECT_TRUE(b.Empty());
  EXPECT_EQ(b.PixelFormat(), pf24bit);
}

// A large new picture (rows over every core, odd width: padded rows) has every
// byte of the picture's own fill, a system colour resolved, old pixels gone.
TEST(Paste24, NewBitmap24LargeMatchesTheBitmapsOwnFill) {
  for (const TColor c : {TColor(RGB(12, 200, 77)), TColor(clBtnFace)}) {
    TBitmap want(1203, 1201);
    want.FillColor(c);
    for (const int threads : {1, 6}) {
      TScopedPixelThreads scoped(threads);
      // Starts at the final size and full of other pixels, so bytes left from the old contents
      // would show.
      TBitmap b = Numbered(1203, 1201, 9);
      NewBitmap24(b, 1203, 1201, c);
      int wrong = 0;
      // Whole rows are compared, padding included: 1203 * 3 = 3609 is no multiple of four.
      // Counting the wrong rows gives one failure message instead of up to 1201.
      for (int y = 0; y < b.Height(); ++y) wrong += std::memcmp(b.ScanLine(y), want.ScanLine(y), b.RowBytes()) != 0;
      EXPECT_EQ(wrong, 0) << threads << " threads";
    }
  }
}

TEST(Paste24, CopyBitmap24) {
  TBitmap src = Numbered(5, 4);
  src.SetTransparentColor(clRed);
  src.SetTransparent(true);
  // The target starts with another size and format, both of which the copy has to replace; the
  // transparent setting comes along too.
  TBitmap dst(2, 2, pf8bit);
  CopyBitmap24(src, dst);
  EXPECT_EQ(dst.PixelFormat(), pf24bit);
  EXPECT_TRUE(SamePixels(dst, src));
  EXPECT_TRUE(dst.Transparent());
  EXPECT_EQ(dst.TransparentColor(), clRed | 0x02000000);

  // A source of another depth arrives as a 24-bit picture.
  TBitmap mono(9, 3, pf1bit);
  // The rest of the one-bit picture stays white, so the pixel beside this one checks that a single
  // bit was converted on its own.
  mono.SetPixel(4, 1, clBlack);
  CopyBitmap24(mono, dst);
  EXPECT_EQ(dst.PixelFormat(), pf24bit);
  EXPECT_EQ(dst.Width(), 9);
  EXPECT_EQ(dst.GetPixel(4, 1), clBlack);
  EXPECT_EQ(dst.GetPixel(5, 1), clWhite);
}

// Large copies go over every core: the same bytes as on one thread, padding
// included, whether the target is resized or reused.
TEST(Paste24, CopyBitmap24OverEveryCoreGivesTheSameBytes) {
  TBitmap src(1401, 1300, pf24bit);  // over the size copied in bands; odd width for padding
  // Only the 1401 * 3 = 4203 colour bytes of a row are written. The padding keeps what the
  // constructor put there, which the last check relies on.
  for (int y = 0; y < src.Height(); ++y)
    for (size_t i = 0; i < size_t(src.Width()) * 3; ++i) src.ScanLine(y)[i] = uint8_t(y * 31 + i * 7);
  TBitmap one;
  {
    TScopedPixelThreads Threads(1);
    CopyBitmap24(src, one);
  }
  // One target has to be given new storage, the other already has the right size and format.
  TBitmap resized(3, 3, pf8bit), reused(1401, 1300, pf24bit);
  {
    TScopedPixelThreads Threads(4);
    CopyBitmap24(src, resized);
    CopyBitmap24(src, reused);
  }
  const size_t bytes = one.RowBytes() * size_t(one.Height());
  // Checked before the comparison, since memcmp would read past the end of a smaller buffer.
  ASSERT_EQ(resized.RowBytes() * size_t(resized.Height()), bytes);
  EXPECT_EQ(std::memcmp(resized.Bits(), one.Bits(), bytes), 0);
  EXPECT_EQ(std::memcmp(reused.Bits(), one.Bits(), bytes), 0);
  EXPECT_EQ(one.ScanLine(5)[one.RowBytes() - 1], 0xFF);  // padding as a white picture has it
}
