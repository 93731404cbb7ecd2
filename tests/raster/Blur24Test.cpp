/*
 * Checks the 24-bit blurs on small pictures whose result can be worked out apart from the code
 * under test. The box blurs work in place, so those tests keep the untouched input, run a slow
 * reference mean over it and compare whole bitmaps, pixels outside the rectangle included. The
 * radial, circular, line and direction blurs read one bitmap and write another. They run on ramps,
 * flat colours and noise where the expected mean follows by hand, and a destination filled with
 * black shows whether anything was written.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "RasterTestUtil.h"
#include "raster/pixels/RectUtils.h"
#include "raster/kernels/Blur24.h"
#include "raster/pixels/ParallelRows.h"

using namespace rastertest;

namespace {

// The window mean written out plainly, rows and columns limited to the rectangle.
TBitmap BoxReference(const TBitmap& In, int Rx, int Ry, TRect R) {
  // Sums are read from In and written to the copy, so a finished pixel does not feed its
  // neighbours. Pixels outside R keep their input value. An empty R skips the loops, so std::clamp
  // does not meet a reversed range.
  TBitmap out = In;
  for (int y = R.Top; y < R.Bottom; ++y)
    for (int x = R.Left; x < R.Right; ++x)
      for (int c = 0; c < 3; ++c) {
        long long s = 0;
        for (int k = -Ry; k <= Ry; ++k)
          for (int m = -Rx; m <= Rx; ++m)
            s += In.ScanLine(std::clamp(y + k, R.Top, R.Bottom - 1))[3 * std::clamp(x + m, R.Left, R.Right - 1) + c];
        // The divisor stays the full window size because clamping repeats edge pixels instead of
        // dropping them. With Rx = 1 at R.Left the columns read are Left, Left, Left + 1. The
        // division truncates, and BoxBlur24 must match that exactly.
        out.ScanLine(y)[3 * x + c] = uint8_t(s / ((2 * Rx + 1) * (2 * Ry + 1)));
      }
  return out;
}

}  // namespace

TEST(Blur24, BoxBlurMatchesTheWindowMean) {
  // Covers a zero radius on one axis, rectangles one column or one row wide, and windows larger
  // than the rectangle. Radius 60 on the 3 x 4 rectangle averages 121 x 121 samples taken from
  // only 12 pixels.
  struct Case { int rx, ry; TRect r; } cases[] = {
      {1, 1, {0, 0, 50, 30}},  {2, 0, {0, 0, 50, 30}},  {0, 3, {0, 0, 50, 30}},  {5, 2, {4, 3, 41, 27}},
      {7, 9, {0, 0, 50, 30}},  {40, 1, {0, 0, 50, 30}}, {3, 35, {2, 2, 48, 29}}, {60, 60, {10, 5, 13, 9}},
      {1, 1, {20, 0, 21, 30}}, {2, 2, {0, 14, 50, 15}},
  };
  for (const auto& c : cases) {
    const TBitmap in = Noisy(50, 30, 5);
    TBitmap out = in;
    BoxBlur24(out, c.rx, c.ry, c.r);
    const TBitmap want = BoxReference(in, c.rx, c.ry, c.r);
    EXPECT_TRUE(SamePixels(out, want)) << c.rx << "," << c.ry << " " << FirstDifference(out, want);
  }
}

// Tall enough that the rows are split into bands, each starting its own window.
TEST(Blur24, BoxBlurInBandsMatchesTheWindowMean) {
  struct Case { int rx, ry; TRect r; } cases[] = {
      {1, 1, {0, 0, 37, 301}}, {4, 5, {3, 7, 30, 290}}, {2, 40, {0, 0, 37, 301}}, {0, 17, {1, 0, 36, 300}},
  };
  // The reference does not depend on the thread count, so a difference at 3 or 8 threads alone
  // points to how a band starts its window. With ry = 40 the window is 81 rows high, more than an
  // eighth of the 301 rows.
  for (int threads : {1, 3, 8}) {
    TScopedPixelThreads t(threads);
    for (const auto& c : cases) {
      const TBitmap in = Noisy(37, 301, 11);
      TBitmap out = in;
      BoxBlur24(out, c.rx, c.ry, c.r);
      const TBitmap want = BoxReference(in, c.rx, c.ry, c.r);
      EXPECT_TRUE(SamePixels(out, want)) << threads << ": " << c.rx << "," << c.ry << " " << FirstDifference(out, want);
    }
  }
}

TEST(Blur24, BoxBlurRadiiZeroOrNegativeDoNothingAndTwoZeroStaysInItsRow) {
  const TBitmap in = Noisy(20, 10, 9);
  TBitmap out = in;
  BoxBlur24(out, 0, 0, UnboundedRect);
  BoxBlur24(out, -3, 0, UnboundedRect);
  EXPECT_TRUE(SamePixels(out, in));
  // Rows that differ only vertically are untouched by a horizontal blur.
  TBitmap stripes(20, 10, pf24bit);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) stripes.SetPixel(x, y, RGB(y * 20, y * 3, 255 - y * 20));
  const TBitmap before = stripes;
  BoxBlur24(stripes, 2, 0, UnboundedRect);
  EXPECT_TRUE(SamePixels(stripes, before));
  BoxBlur24(stripes, -1, 1, UnboundedRect);  // a negative radius counts as 0
  EXPECT_EQ(stripes.GetPixel(5, 5), RGB((80 + 100 + 120) / 3, (12 + 15 + 18) / 3, (175 + 155 + 135) / 3));
}

TEST(Blur24, BoxBlur3x3RepeatIsRepeatedBoxBlur) {
  const TBitmap in = Noisy(25, 12, 2);
  TBitmap a = in, b = in;
  BoxBlur3x3Repeat(a, 3, TRect(1, 1, 24, 11));
  // Each pass reads the truncated result of the one before, so the rounding losses add up and one
  // wider blur would not match.
  for (int i = 0; i < 3; ++i) b = BoxReference(b, 1, 1, TRect(1, 1, 24, 11));
  EXPECT_TRUE(SamePixels(a, b));
  TBitmap c = in;
  BoxBlur3x3Repeat(c, 0, UnboundedRect);
  EXPECT_TRUE(SamePixels(c, in));
}

TEST(Blur24, UniformAreasStayUnderTheSamplingBlurs) {
  const TBitmap src = Filled(31, 21, RGB(10, 130, 250));
  TBitmap dst = src;
  RadialBlur24(src, dst, 6, UnboundedRect);
  CircularBlur24(src, dst, 10, UnboundedRect);
  LineBlur24(src, dst, 7, 0.7, 0.4, UnboundedRect);
  DirectionBlur24(src, dst, 9, 33, UnboundedRect);
  // Near the edges some samples fall outside the picture. The mean stays at the flat colour only
  // if the divisor is the number of samples that were counted.
  EXPECT_TRUE(SamePixels(dst, src));
}

TEST(Blur24, LineBlurSamplesFromTheStartOffset) {
  TBitmap src(10, 1, pf24bit);
  for (int x = 0; x < 10; ++x) src.SetPixel(x, 0, RGB(x * 20, 0, 0));
  TBitmap dst = src;
  // Count 4, step 1: samples at x - 2, x - 1, x, x + 1.
  LineBlur24(src, dst, 4, 1, 0, UnboundedRect);
  // Columns 3 to 6 give 360 / 4 = 90. At the left edge the divisor drops to 2, giving 10; dividing
  // by 4 would give 5.
  EXPECT_EQ(GetRValue(dst.GetPixel(5, 0)), (60 + 80 + 100 + 120) / 4);
  // At x = 0 only x and x + 1 lie inside.
  EXPECT_EQ(GetRValue(dst.GetPixel(0, 0)), (0 + 20) / 2);
  // With a count of 0 the destination is left alone: the ramp in src is not copied over either.
  TBitmap unchanged = Filled(10, 1, clBlack);
  LineBlur24(src, unchanged, 0, 1, 0, UnboundedRect);
  EXPECT_TRUE(SamePixels(unchanged, Filled(10, 1, clBlack)));
}

TEST(Blur24, DirectionBlurAtZeroDegreesBlursVertically) {
  TBitmap cols(12, 12, pf24bit), rows(12, 12, pf24bit);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      cols.SetPixel(x, y, RGB(x * 20, 0, 0));
      rows.SetPixel(x, y, RGB(y * 20, 0, 0));
    }
  TBitmap a = cols, b = rows;
  DirectionBlur24(cols, a, 5, 0, UnboundedRect);
  DirectionBlur24(rows, b, 5, 0, UnboundedRect);
  EXPECT_TRUE(SamePixels(a, cols));
  EXPECT_FALSE(SamePixels(b, rows));
  TBitmap c = rows;
  DirectionBlur24(rows, c, 5, 90, UnboundedRect);
  EXPECT_TRUE(SamePixels(c, rows));
}

TEST(Blur24, SpinAtTheCentreSamplesTheCentreAndRadialAmountZeroKeepsTheRay) {
  const TBitmap src = Noisy(9, 9, 4);
  TBitmap dst = Filled(9, 9, clBlack);
  // The 9 x 9 picture has its centre on pixel (4, 4), the only one in this rectangle, so turning
  // about it gives the same sample each time.
  CircularBlur24(src, dst, 5, TRect(4, 4, 5, 5));
  EXPECT_EQ(dst.GetPixel(4, 4), src.GetPixel(4, 4));
  TBitmap r = Filled(9, 9, clBlack);
  RadialBlur24(src, r, 0, UnboundedRect);
  // Along the axes the ray at the pixel's own distance is the pixel itself.
  for (int x : {0, 2, 7, 8}) EXPECT_EQ(r.GetPixel(x, 4), src.GetPixel(x, 4)) << x;
  TBitmap none = Filled(9, 9, clBlack);
  RadialBlur24(src, none, -1, UnboundedRect);
  EXPECT_TRUE(SamePixels(none, Filled(9, 9, clBlack)));
}

TEST(Blur24, SamplesOutsideTheRectangleDoNotCount) {
  TBitmap src = Filled(10, 10, clWhite);
  for (int y = 0; y < 10; ++y) src.SetPixel(2, y, clBlack);
  TBitmap dst = src;
  // The rectangle starts right of the black column: it never reaches the mean.
  LineBlur24(src, dst, 5, 1, 0, TRect(3, 0, 10, 10));
  EXPECT_EQ(dst.GetPixel(3, 5), clWhite);
  TBitmap all = src;
  LineBlur24(src, all, 5, 1, 0, UnboundedRect);
  EXPECT_NE(all.GetPixel(3, 5), clWhite);
}
