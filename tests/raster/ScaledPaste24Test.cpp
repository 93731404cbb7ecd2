/*
 * Checks the kernels that draw a source rectangle onto a target rectangle of another size, by
 * nearest, bilinear, bicubic and area-averaging sampling. Small pictures are compared with values
 * worked out by hand. Larger ones are compared with a second way to the same result: the unscaled
 * paste, a plain two-pass sum, or a sampled copy of picture and mask drawn without scaling.
 * Destinations often start as noise or a flat colour shared by both sides, so a pixel written
 * outside the clip shows up as a difference too.
 */
#include "raster/resample/ScaledPaste24.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "RasterTestUtil.h"
#include "raster/composite/BlendModes24.h"
#include "raster/pixels/Paste24.h"

using namespace rastertest;

TEST(ScaledPaste24, TwoByTwoOntoFourByFourRepeatsBlocks) {
  const TBitmap src = Numbered(2, 2, 10);
  TBitmap dst = Filled(4, 4, clBlack);
  StretchRegion24(src, Rect(0, 0, 2, 2), dst, Rect(0, 0, 4, 4), UnboundedRect);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.GetPixel(x, y), src.GetPixel(x / 2, y / 2)) << x << "," << y;
}

TEST(ScaledPaste24, FourByFourOntoTwoByTwoTakesTheEvenPixels) {
  const TBitmap src = Numbered(4, 4, 10);
  TBitmap dst = Filled(2, 2, clBlack);
  // The scale is 0.5, so target x samples source 2 * x. Nothing is averaged: odd columns and rows
  // are left out.
  StretchRegion24(src, Rect(0, 0, 4, 4), dst, Rect(0, 0, 2, 2), UnboundedRect);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(dst.GetPixel(x, y), src.GetPixel(2 * x, 2 * y));
}

TEST(ScaledPaste24, EqualSizesGiveTheUnscaledResult) {
  const TBitmap src = Numbered(9, 7, 3);
  TBitmap mask(9, 7);
  // The mask rises from 0 to 240 across the columns, so it holds partial values and never the 255
  // that would skip a pixel.
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) mask.SetPixel(x, y, RGB(x * 30, x * 30, x * 30));
  // Source and target rectangles are both 6 x 4 but sit at different places. The clip takes the
  // last column and the last row off the target, so the offsets and the clipping are checked
  // together.
  const TRect sr(1, 2, 7, 6), dr(3, 1, 9, 5), clip(0, 0, 8, 4);
  using Scaled = std::function<void(TBitmap&)>;
  // Each pair holds the stretch and the paste it must equal. Bilinear and bicubic are paired with
  // the plain paste because at scale 1 each sample falls on a whole source position, where
  // neighbours have no weight.
  const std::pair<Scaled, Scaled> cases[] = {
      {[&](TBitmap& d) { StretchRegion24(src, sr, d, dr, clip); },
       [&](TBitmap& d) { PasteRegion24(src, sr, d, dr.Left, dr.Top, clip); }},
      {[&](TBitmap& d) { StretchRegionOpacity24(src, sr, d, dr, clip, 35); },
       [&](TBitmap& d) { PasteRegionOpacity24(src, sr, d, dr.Left, dr.Top, clip, 35); }},
      {[&](TBitmap& d) { StretchRegionMasked24(src, sr, d, dr, clip, &mask); },
       [&](TBitmap& d) { PasteRegionMasked24(src, sr, d, dr.Left, dr.Top, clip, &mask); }},
      {[&](TBitmap& d) { StretchRegionMaskedOpacity24(src, sr, d, dr, clip, 70, &mask); },
       [&](TBitmap& d) { PasteRegionMaskedOpacity24(src, sr, d, dr.Left, dr.Top, clip, 70, &mask); }},
      {[&](TBitmap& d) { StretchRegionKeyColor24(src, sr, d, dr, clip, 100, src.GetPixel(3, 3), 0); },
       [&](TBitmap& d) { PasteRegionKeyColor24(src, sr, d, dr.Left, dr.Top, clip, 100, src.GetPixel(3, 3), 0); }},
      {[&](TBitmap& d) { StretchRegionBilinear24(src, sr, d, dr, clip); },
       [&](TBitmap& d) { PasteRegion24(src, sr, d, dr.Left, dr.Top, clip); }},
      {[&](TBitmap& d) { StretchRegionBicubic24(src, sr, d, dr, clip); },
       [&](TBitmap& d) { PasteRegion24(src, sr, d, dr.Left, dr.Top, clip); }},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    TBitmap a = Filled(10, 8, clGray), b = Filled(10, 8, clGray);
    cases[i].first(a);
    cases[i].second(b);
    EXPECT_TRUE(SamePixels(a, b)) << "case " << i << ": " << FirstDifference(a, b);
  }
}

TEST(ScaledPaste24, MaskKeyAndTransparentColour) {
  const TBitmap src = Numbered(2, 2, 50);
  TBitmap mask = Grey(2, 2, 0);
  // White in the mask keeps the destination, so the block that samples (1, 0), the top right
  // quarter, stays black.
  mask.SetPixel(1, 0, clWhite);
  TBitmap dst = Filled(4, 4, clBlack);
  StretchRegionMasked24(src, UnboundedRect, dst, Rect(0, 0, 4, 4), UnboundedRect, &mask);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(dst.GetPixel(x, y), (x >= 2 && y < 2) ? clBlack : src.GetPixel(x / 2, y / 2)) << x << "," << y;

  // Key clNone behaves as the opacity kernel.
  TBitmap a = Filled(5, 3, clWhite), b = Filled(5, 3, clWhite);
  StretchRegionKeyColor24(src, UnboundedRect, a, Rect(0, 0, 5, 3), UnboundedRect, 40, clNone, 0);
  StretchRegionOpacity24(src, UnboundedRect, b, Rect(0, 0, 5, 3), UnboundedRect, 40);
  EXPECT_TRUE(SamePixels(a, b));

  // The transparent colour is replaced only when the source is transparent.
  TBitmap t = Filled(2, 2, clRed);
  // One pixel differs from the transparent colour, to show that such pixels are left alone and not
  // copied.
  t.SetPixel(0, 0, clBlue);
  t.SetTransparentColor(clRed);
  TBitmap d = Filled(4, 4, clBlack);
  // The colour is set but the picture is not yet marked transparent, so the call draws nothing.
  StretchFillTransparent24(t, UnboundedRect, d, Rect(0, 0, 4, 4), UnboundedRect, clLime);
  EXPECT_TRUE(SamePixels(d, Filled(4, 4, clBlack)));
  t.SetTransparent(true);
  StretchFillTransparent24(t, UnboundedRect, d, Rect(0, 0, 4, 4), UnboundedRect, clLime);
  // (1, 1) samples the blue pixel (0, 0) and keeps the destination's black; (2, 1) samples the red
  // (1, 0) and gets the fill colour.
  EXPECT_EQ(d.GetPixel(1, 1), clBlack);
  EXPECT_EQ(d.GetPixel(2, 1), clLime);
  EXPECT_EQ(d.GetPixel(3, 3), clLime);
}

TEST(ScaledPaste24, ClipRectLimitsTheDrawing) {
  const TBitmap src = Filled(2, 2, clRed);
  TBitmap dst = Filled(6, 6, clBlack);
  // The clip reaches down to row 9, past the picture's 6 rows, and has to be cut to it: only
  // columns 2 and 3 of rows 3 to 5 are painted.
  StretchRegionBilinear24(src, UnboundedRect, dst, Rect(0, 0, 6, 6), Rect(2, 3, 4, 9));
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x)
      EXPECT_EQ(dst.GetPixel(x, y), (x >= 2 && x < 4 && y >= 3) ? clRed : clBlack) << x << "," << y;
}

TEST(ScaledPaste24, BilinearWeightsAndLastColumn) {
  TBitmap src(2, 1);
  src.SetPixel(0, 0, RGB(0, 10, 100));
  src.SetPixel(1, 0, RGB(255, 13, 200));
  TBitmap dst = Filled(4, 1, clBlack);
  StretchRegionBilinear24(src, UnboundedRect, dst, Rect(0, 0, 4, 1), UnboundedRect);
  // Target x samples source x * 2 / 4 without a half-pixel offset, so the four positions are 0,
  // 0.5, 1 and 1.5.
  EXPECT_EQ(dst.GetPixel(0, 0), src.GetPixel(0, 0));
  // Halfway: 127.5 -> 128, 11.5 -> 12, 150.
  EXPECT_EQ(dst.GetPixel(1, 0), RGB(128, 12, 150));
  // The last source column repeats itself.
  EXPECT_EQ(dst.GetPixel(2, 0), src.GetPixel(1, 0));
  // Position 1.5 lies between column 1 and a column 2 that doesn't exist.
  EXPECT_EQ(dst.GetPixel(3, 0), src.GetPixel(1, 0));
}

TEST(ScaledPaste24, BicubicKeepsSourcePixelsAtWholePositionsAndClampsEdges) {
  const TBitmap src = Numbered(4, 3, 20);
  TBitmap dst = Filled(8, 6, clBlack);
  StretchRegionBicubic24(src, UnboundedRect, dst, Rect(0, 0, 8, 6), UnboundedRect);
  // The step is half a source pixel, so even targets fall on whole positions and must give the
  // source pixel unchanged. The odd ones are mixtures and are not compared here.
  for (int y = 0; y < 6; y += 2)
    for (int x = 0; x < 8; x += 2) EXPECT_EQ(dst.GetPixel(x, y), src.GetPixel(x / 2, y / 2)) << x << "," << y;
  // A uniform picture stays uniform: the edge pixels are repeated, not mixed with black.
  TBitmap flat = Filled(8, 6, clBlack);
  StretchRegionBicubic24(Filled(3, 3, RGB(90, 120, 200)), UnboundedRect, flat, Rect(0, 0, 8, 6), UnboundedRect);
  EXPECT_TRUE(SamePixels(flat, Filled(8, 6, RGB(90, 120, 200)))) << FirstDifference(flat, Filled(8, 6, 0));
}

namespace {

// The smoothed stretch in its plain two-pass form, single precision: each
// source column summed down the covered rows with their covered lengths, then
// the sums across the covered columns, each in order from zero.
struct TCovered {
  // The source pixels under one target pixel along one axis: the first index, how many follow on
  // from it, and the share of each. The shares add up to 1 apart from rounding.
  int First, Count;
  std::vector<float> W;
};
// Works out the covered source pixels for targets from..to - 1 only, but places them by the whole
// target length, so a clipped part gets the same weights as in the full drawing. For 7 source
// pixels onto 19, k is 0.368 and x = 2 covers 0.737 to 1.105: source pixel 0 gets 5/7 and pixel 1
// gets 2/7.
std::vector<TCovered> CoveredBy(int srcStart, int srcLen, int dstStart, int dstLen, int from, int to) {
  std::vector<TCovered> out;
  const double k = double(srcLen) / dstLen;
  for (int x = from; x < to; ++x) {
    const double a = srcStart + (x - dstStart) * k, b = a + k;
    // The lower limit catches a start that rounding has put just before the source.
    TCovered c{std::max(int(std::floor(a)), srcStart), 0, {}};
    // With ceil(b) - 1 a pixel that begins exactly at b is not counted: for 4 onto 2, x = 0 covers
    // 0 to 2 and ends with pixel 1. The upper limit does the same service at the source's end.
    const int last = std::min(int(std::ceil(b)) - 1, srcStart + srcLen - 1);
    // The overlap is computed in double precision and rounded to float once, at the end.
    for (int s = c.First; s <= last; ++s) c.W.push_back(float((std::min(b, s + 1.0) - std::max(a, double(s))) / k));
    c.Count = int(c.W.size());
    out.push_back(c);
  }
  return out;
}
void PlainHalftone(const TBitmap& src, TRect sr, TBitmap& dst, TRect dr, TRect clip) {
  // The source rectangle is cut to the picture before the scale is taken from it, which turns
  // UnboundedRect into the whole picture. The clip only limits which target pixels are computed.
  IntersectRect(sr, sr, TRect(0, 0, src.Width(), src.Height()));
  IntersectRect(clip, clip, TRect(0, 0, dst.Width(), dst.Height()));
  TRect area;
  if (!IntersectRect(area, clip, dr)) return;
  const auto h = CoveredBy(sr.Left, sr.Width(), dr.Left, dr.Width(), area.Left, area.Right);
  const auto v = CoveredBy(sr.Top, sr.Height(), dr.Top, dr.Height(), area.Top, area.Bottom);
  for (int y = area.Top; y < area.Bottom; ++y)
    for (int x = area.Left; x < area.Right; ++x)
      for (int ch = 0; ch < 3; ++ch) {
        // The weight lists begin at the clipped area, not at the target rectangle, hence the
        // shifted index.
        const TCovered& cy = v[size_t(y - area.Top)];
        const TCovered& cx = h[size_t(x - area.Left)];
        float sum = 0;
        for (int i = 0; i < cx.Count; ++i) {
          float column = 0;
          // Float sums depend on their order. Going down the column first, then across, each from
          // zero, is part of the expected result; swapping the passes could change the last bit.
          for (int j = 0; j < cy.Count; ++j) column += src.ScanLine(cy.First + j)[3 * (cx.First + i) + ch] * cy.W[size_t(j)];
          sum += column * cx.W[size_t(i)];
        }
        // Adding 0.5 and truncating rounds to the nearest value, and the clamp keeps the result
        // within a byte.
        dst.ScanLine(y)[3 * x + ch] = uint8_t(std::clamp(int(sum + 0.5f), 0, 255));
      }
}

}  // namespace

TEST(ScaledPaste24, HalftoneGivesThePlainTwoPassSumsBitForBit) {
  struct Case {
    const char* what;
    int sw, sh;
    TRect sr, dr, clip;
    int dw, dh;
  };
  // The fourth case maps 98 x 76 source pixels onto 70 x 47 starting at x = -9, so target, clip
  // and picture edges all differ. In the last one the whole source falls on a single pixel and the
  // other five of the 3 x 2 picture must stay as they were.
  const Case cases[] = {
      {"a fitted view's reduction", 301, 203, UnboundedRect, Rect(0, 0, 80, 54), UnboundedRect, 80, 54},
      {"enlarged by an odd factor", 7, 5, UnboundedRect, Rect(0, 0, 19, 13), UnboundedRect, 19, 13},
      {"the same size", 45, 30, UnboundedRect, Rect(0, 0, 45, 30), UnboundedRect, 45, 30},
      {"part of the source onto a clipped, shifted place", 120, 90, Rect(13, 7, 111, 83), Rect(-9, 5, 61, 52),
       Rect(2, 3, 50, 40), 56, 44},
      {"one row and one column", 33, 21, UnboundedRect, Rect(0, 0, 1, 1), UnboundedRect, 3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TBitmap src = Noisy(c.sw, c.sh, uint32_t(c.sw * 31 + c.sh));
    // Both sides start from the same noise, so pixels outside the clip are compared as well.
    TBitmap got = Noisy(c.dw, c.dh, 5), want = got;
    StretchRegionHalftone24(src, c.sr, got, c.dr, c.clip);
    PlainHalftone(src, c.sr, want, c.dr, c.clip);
    EXPECT_TRUE(SamePixels(got, want)) << FirstDifference(got, want);
  }
}

TEST(ScaledPaste24, HalftoneAveragesTheCoveredArea) {
  TBitmap src = Grey(4, 2, 0);
  src.SetPixel(0, 0, RGB(100, 100, 100));
  src.SetPixel(3, 1, RGB(255, 255, 255));
  src.SetPixel(2, 1, RGB(1, 1, 1));
  TBitmap dst = Filled(2, 1, clRed);
  StretchRegionHalftone24(src, UnboundedRect, dst, Rect(0, 0, 2, 1), UnboundedRect);
  // Each target pixel covers a 2 x 2 block. The left block holds 100 and three zeros, which gives
  // 100 / 4.
  EXPECT_EQ(dst.GetPixel(0, 0), RGB(25, 25, 25));
  EXPECT_EQ(dst.GetPixel(1, 0), RGB(64, 64, 64));  // 256 / 4
  // Enlarging a uniform picture keeps it uniform.
  TBitmap big = Filled(7, 5, clBlack);
  StretchRegionHalftone24(Filled(3, 2, clTeal), UnboundedRect, big, Rect(0, 0, 7, 5), UnboundedRect);
  EXPECT_TRUE(SamePixels(big, Filled(7, 5, clTeal)));
}

// Nearest sampling through a mask, at an opacity or in a blend mode, is the
// unscaled drawing of the sampled picture and mask. The sources' rows have no
// padding and the view takes their last column of their last row: what is
// read stays within the pictures.
TEST(ScaledPaste24, StretchedDrawingsAreTheUnscaledOnesOfTheSampledPicture) {
  using Draw = std::function<void(const TBitmap& src, TRect sr, const TBitmap* mask, TBitmap& d, TRect dr)>;
  // Both lambdas share one signature so that the loop can treat them alike. The unscaled ones
  // receive the picture already sampled to the target's size and take only the position from dr.
  struct Case {
    const char* what;
    Draw scaled, unscaled;
  };
  const Case cases[] = {
      {"masked at 60 %",
       [](const TBitmap& s, TRect sr, const TBitmap* m, TBitmap& d, TRect dr) {
         StretchRegionMaskedOpacity24(s, sr, d, dr, UnboundedRect, 60, m);
       },
       [](const TBitmap& s, TRect, const TBitmap* m, TBitmap& d, TRect dr) {
         PasteRegionMaskedOpacity24(s, UnboundedRect, d, dr.Left, dr.Top, UnboundedRect, 60, m);
       }},
      {"at 35 %, no mask",
       [](const TBitmap& s, TRect sr, const TBitmap*, TBitmap& d, TRect dr) {
         StretchRegionOpacity24(s, sr, d, dr, UnboundedRect, 35);
       },
       [](const TBitmap& s, TRect, const TBitmap*, TBitmap& d, TRect dr) {
         PasteRegionOpacity24(s, UnboundedRect, d, dr.Left, dr.Top, UnboundedRect, 35);
       }},
      {"multiply, masked at 80 %",
       [](const TBitmap& s, TRect sr, const TBitmap* m, TBitmap& d, TRect dr) {
         StretchBlendRegion24(s, sr, d, dr, UnboundedRect, 80, m, 6);
       },
       [](const TBitmap& s, TRect, const TBitmap* m, TBitmap& d, TRect dr) {
         BlendRegion24(s, UnboundedRect, d, dr.Left, dr.Top, UnboundedRect, 80, m, 6);
       }},
      {"multiply, no mask",
       [](const TBitmap& s, TRect sr, const TBitmap*, TBitmap& d, TRect dr) {
         StretchBlendRegion24(s, sr, d, dr, UnboundedRect, 100, nullptr, 6);
       },
       [](const TBitmap& s, TRect, const TBitmap*, TBitmap& d, TRect dr) {
         BlendRegion24(s, UnboundedRect, d, dr.Left, dr.Top, UnboundedRect, 100, nullptr, 6);
       }},
  };
  const TBitmap src = Noisy(8, 6, 21), mask = RunMask(8, 6, 4);
  // Eight pixels of 3 bytes fill the 24 bytes exactly. The rest of the test relies on this: with
  // padding, a read past the last column could go unnoticed.
  ASSERT_EQ(src.RowBytes(), 24u);
  // The first target enlarges to 149 x 88, no whole multiple of 8 x 6; the second reduces to 5 x
  // 4.
  const TRect dests[] = {Rect(1, 2, 150, 90), Rect(0, 0, 5, 4)};
  for (const Case& c : cases)
    for (const TRect dr : dests) {
      SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(dr.Width()) + " wide");
      TBitmap got = Noisy(152, 93, 8), want = got;
      c.scaled(src, UnboundedRect, &mask, got, dr);
      TBitmap sampled(dr.Width(), dr.Height()), sampledMask(dr.Width(), dr.Height());
      const TRect all(0, 0, dr.Width(), dr.Height());
      // Picture and mask go through the same nearest stretch, so each sampled pixel keeps the mask
      // value that belonged to it in the source. The expected result thus depends on
      // StretchRegion24, which has tests of its own.
      StretchRegion24(src, UnboundedRect, sampled, all, UnboundedRect);
      StretchRegion24(mask, UnboundedRect, sampledMask, all, UnboundedRect);
      c.unscaled(sampled, all, &sampledMask, want, dr);
      EXPECT_TRUE(SamePixels(got, want)) << FirstDifference(got, want);
    }
}

// Nearest copy: each pixel of the clipped view is the source pixel of its
// truncated position (the last column and row of an unpadded source taken
// too); the pixels beside the clip keep theirs.
TEST(ScaledPaste24, NearestCopyTakesTheTruncatedSourcePixelWithinTheClipOnly) {
  const TBitmap src = Noisy(8, 6, 33);
  const TBitmap before = Noisy(60, 40, 2);
  struct Case {
    TRect dr, clip;
  };
  // The first clip trims each side of the target. In the second case 8 columns go onto 9 and four
  // of those lie left of the picture; only (4, 5) samples the last source pixel there, as 8 /
  // 1.125 = 7.1 gives column 7.
  const Case cases[] = {{Rect(3, 1, 58, 39), Rect(5, 2, 57, 38)}, {Rect(-4, 0, 5, 6), UnboundedRect}};
  for (const Case& c : cases) {
    TBitmap d = before;
    StretchRegion24(src, UnboundedRect, d, c.dr, c.clip);
    const double sx = double(c.dr.Width()) / 8, sy = double(c.dr.Height()) / 6;
    int wrong = 0, seenLast = 0;
    for (int y = 0; y < d.Height(); ++y)
      for (int x = 0; x < d.Width(); ++x) {
        const bool inside = PtInRect(c.dr, TPoint(x, y)) && PtInRect(c.clip, TPoint(x, y));
        // Left of or above the target rectangle these indexes can be negative. They are used only
        // where inside holds, since the conditional below reads the source in that case alone.
        const int col = std::min(int((x - c.dr.Left) / sx), 7), row = std::min(int((y - c.dr.Top) / sy), 5);
        seenLast += inside && col == 7 && row == 5;
        wrong += d.GetPixel(x, y) != (inside ? src.GetPixel(col, row) : before.GetPixel(x, y));
      }
    EXPECT_EQ(wrong, 0);
    // Proves that the last column of the last row was really sampled; otherwise the comparison
    // would say nothing about the source's far corner.
    EXPECT_GT(seenLast, 0);
  }
}
