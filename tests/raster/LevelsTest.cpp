/*
 * Checks how levels remap the pixels of a picture and how a histogram sums them up, on pictures
 * small enough to work the results out by hand. Expected restates the mapping as plain arithmetic,
 * and the first test holds ApplyLevels against it for the 256 inputs of AllLevels in three
 * channels. The remaining tests cover the widening of narrow input spans, clipping to the picture,
 * equal results on one thread and many, and the histogram's counts, means, medians, peaks and bar
 * heights.
 */
#include "raster/pixels/Levels.h"

#include <gtest/gtest.h>

#include <cmath>

#include "RasterTestUtil.h"
#include "ThreadsTestUtil.h"

namespace {

// The rule written out plainly: below or at the black point the output
// black; otherwise the normalised input to the power 1/gamma over the
// output span, truncated and kept within it.
int Expected(int i, int Black, int White, double Gamma, int OutBlack, int OutWhite) {
  // A span of three or less becomes exactly three by moving the point that has room: 10 and 12
  // turn into 10 and 13, but 200 and 201 into 198 and 201. Equal points would otherwise divide by
  // zero below.
  if (White - Black <= 3) {
    if (Black < 128) White = Black + 3;
    else Black = White - 3;
  }
  if (i <= Black) return OutBlack;
  double r = double(i - Black) / double(White - Black);
  if (r > 1) r = 1;
  // The fraction is dropped, not rounded: r = 0.25 at gamma 2 gives 0.5, which over 0 to 255 is
  // 127.5 and so 127.
  double v = std::trunc(std::pow(r, 1 / Gamma) * (OutWhite - OutBlack) + OutBlack);
  if (v < OutBlack) v = OutBlack;
  if (v > OutWhite) v = OutWhite;
  return int(v);
}

// One row holding every level in every channel, shifted per channel.
TBitmap AllLevels() {
  // The shifts of about a third and two thirds of the range put different levels into the three
  // channels at the same x, so swapped channels or gammas show up.
  TBitmap b(256, 1, pf24bit);
  for (int x = 0; x < 256; ++x) b.SetPixel(x, 0, RGB(x, (x + 85) & 255, (x + 170) & 255));
  return b;
}

struct TCase {
  int Black, White;
  double R, G, B;
  int OutBlack, OutWhite;
};

TEST(Levels, EveryInputMapsAsTheRuleSaysOverASetOfSettings) {
  // Among the settings are spans of 0, 1 and 2, the limit of 3, gammas from 0.1 to 10, and an
  // output span of 17 to 17, where any input has to give 17.
  const TCase Cases[] = {
      {0, 255, 1, 1, 1, 0, 255},      {0, 255, 2, 2, 2, 0, 255},      {30, 220, 1, 1, 1, 0, 255},
      {30, 220, 0.5, 1, 3.7, 0, 255}, {0, 255, 1, 1, 1, 40, 200},     {10, 12, 1, 1, 1, 0, 255},
      {200, 201, 1, 1, 1, 0, 255},    {100, 100, 10, 0.1, 1, 5, 250}, {254, 255, 2, 2, 2, 0, 255},
      {0, 3, 1, 1, 1, 0, 255},        {50, 180, 1.37, 0.63, 9.99, 17, 17},
  };
  for (const TCase& c : Cases) {
    TLevels L;
    L.InBlack = c.Black;
    L.InWhite = c.White;
    L.Gamma[0] = c.R;
    L.Gamma[1] = c.G;
    L.Gamma[2] = c.B;
    L.OutBlack = c.OutBlack;
    L.OutWhite = c.OutWhite;
    TBitmap b = AllLevels();
    ApplyLevels(b, L, TRect{0, 0, 256, 1});
    for (int x = 0; x < 256; ++x) {
      const TColor p = b.GetPixel(x, 0);
      SCOPED_TRACE(testing::Message() << "black " << c.Black << " white " << c.White << " x " << x);
      ASSERT_EQ(GetRValue(p), Expected(x, c.Black, c.White, c.R, c.OutBlack, c.OutWhite));
      ASSERT_EQ(GetGValue(p), Expected((x + 85) & 255, c.Black, c.White, c.G, c.OutBlack, c.OutWhite));
      ASSERT_EQ(GetBValue(p), Expected((x + 170) & 255, c.Black, c.White, c.B, c.OutBlack, c.OutWhite));
    }
  }
}

TEST(Levels, NarrowInputSpansWidenToThree) {
  int b = 10, w = 12;
  LevelsInputSpan(b, w);
  EXPECT_EQ(b, 10);
  EXPECT_EQ(w, 13);
  b = 200, w = 201;
  LevelsInputSpan(b, w);
  EXPECT_EQ(b, 198);
  EXPECT_EQ(w, 201);
  // Crossed points from outside the dialog still give a span within the levels.
  b = 200, w = 1;
  // Moving only the black point would give 1 - 3 = -2, so the pair has to be brought back to 0 and
  // 3, still three apart. Expected has no such step.
  LevelsInputSpan(b, w);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(w, 3);
}

TEST(Levels, OnlyTheRectangleChangesAndItIsClipped) {
  TBitmap b = rastertest::Numbered(40, 30);
  const TBitmap before = b;
  TLevels L;
  L.InBlack = 100;
  ApplyLevels(b, L, TRect{30, 20, 60, 90});
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool inside = x >= 30 && y >= 20;
      // The rectangle runs to 60 and 90, past the 40 by 30 picture, so only its left and top edges
      // decide what is inside.
      if (!inside) ASSERT_EQ(b.GetPixel(x, y), before.GetPixel(x, y)) << x << "," << y;
    }
  EXPECT_EQ(GetRValue(b.GetPixel(35, 25)), 0);  // red 35 is below the black point
  TBitmap same = before;
  ApplyLevels(same, L, TRect{50, 50, 60, 60});
  EXPECT_TRUE(rastertest::SamePixels(same, before));
}

TEST(Levels, OneThreadAndEveryCoreGiveTheSameBytes) {
  TLevels L;
  L.InBlack = 12;
  L.InWhite = 230;
  L.Gamma[1] = 1.8;
  L.OutBlack = 3;
  rastertest::ExpectSameOnEveryCore([&] {
    // The picture is built anew on each call because ApplyLevels changes it in place; a shared one
    // would be levelled twice.
    TBitmap b = rastertest::Noisy(300, 257, 7);
    ApplyLevels(b, L, TRect{0, 0, 300, 257});
    return b;
  });
  THistogram one, many;
  // 257 is prime, so two or more threads cannot share the rows equally and the uneven split is
  // tested too.
  const TBitmap b = rastertest::Noisy(300, 257, 9);
  {
    TScopedPixelThreads t(1);
    one = ComputeHistogram(b, TRect{0, 0, 300, 257});
  }
  {
    TScopedPixelThreads t(rastertest::ManyThreads());
    many = ComputeHistogram(b, TRect{0, 0, 300, 257});
  }
  EXPECT_EQ(one.Counts, many.Counts);
}

TEST(Levels, EffectOnlyOffTheNeutralSettings) {
  TLevels L;
  EXPECT_FALSE(LevelsHaveEffect(L));
  L.Gamma[2] = 1.01;
  EXPECT_TRUE(LevelsHaveEffect(L));
  // Back to the defaults, or the gamma left from above would already count as an effect and hide
  // the output white.
  L = TLevels();
  L.OutWhite = 254;
  EXPECT_TRUE(LevelsHaveEffect(L));
}

TEST(Histogram, CountsMeanMedianAndPeakOfTheRectangle) {
  // 10 x 20: the left 4 columns (R 10, G 20, B 200), the rest (R 100, G 50, B 0).
  TBitmap b(10, 20, pf24bit);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 10; ++x) b.SetPixel(x, y, x < 4 ? RGB(10, 20, 200) : RGB(100, 50, 0));
  // Clipping leaves the picture's own 200 pixels: 4 * 20 = 80 on the left and 6 * 20 = 120 on the
  // right. Index 0 is luminosity, 1 red and 3 blue.
  const THistogram h = ComputeHistogram(b, TRect{-5, -5, 100, 100});
  EXPECT_EQ(h.N, 200u);
  EXPECT_EQ(h.Counts[1][10], 80u);
  EXPECT_EQ(h.Counts[1][100], 120u);
  EXPECT_EQ(h.Counts[0][200], 80u);  // luminosity is the largest channel
  EXPECT_EQ(h.Counts[0][100], 120u);
  EXPECT_DOUBLE_EQ(h.Mean[1], (10.0 * 80 + 100.0 * 120) / 200);
  EXPECT_DOUBLE_EQ(h.Mean[3], 200.0 * 80 / 200);
  // The lowest level whose running count reaches N div 2 = 100.
  EXPECT_EQ(h.Median[1], 100);
  // Blue level 0 alone holds 120 pixels, which already passes 100.
  EXPECT_EQ(h.Median[3], 0);
  EXPECT_EQ(h.Peak[1], 120u);
  EXPECT_EQ(h.Peak[3], 120u);
}

TEST(Histogram, MedianReachedExactlyAtHalfTakesThatLevel) {
  TBitmap b(4, 1, pf24bit);
  b.SetPixel(0, 0, RGB(1, 0, 0));
  b.SetPixel(1, 0, RGB(2, 0, 0));
  b.SetPixel(2, 0, RGB(3, 0, 0));
  b.SetPixel(3, 0, RGB(4, 0, 0));
  // N is 4, so the half is 2, and the running count is 1 at level 1 and 2 at level 2. Demanding
  // more than half would give 3.
  EXPECT_EQ(ComputeHistogram(b, TRect{0, 0, 4, 1}).Median[1], 2);
}

TEST(Histogram, PeakLeavesLevel255OutAndIsAtLeastOne) {
  TBitmap b = rastertest::Grey(20, 10, 255);
  b.SetPixel(0, 0, RGB(7, 7, 7));
  b.SetPixel(1, 0, RGB(7, 7, 7));
  b.SetPixel(2, 0, RGB(9, 9, 9));
  const THistogram h = ComputeHistogram(b, TRect{0, 0, 20, 10});
  EXPECT_EQ(h.Peak[0], 2u);
  // The bar has the view's height less 4: 2 * 134 / 2 = 134 for the peak and 1 * 134 / 2 = 67 for
  // level 9.
  EXPECT_EQ(HistogramBarHeight(h.Counts[0][7], h.Peak[0], 138), 134);
  EXPECT_EQ(HistogramBarHeight(h.Counts[0][9], h.Peak[0], 138), 67);
  const TBitmap white = rastertest::Grey(3, 3, 255);
  // With level 255 left out no pixel remains, and the floor of 1 keeps the peak usable as a
  // divisor.
  EXPECT_EQ(ComputeHistogram(white, TRect{0, 0, 3, 3}).Peak[2], 1u);
}

TEST(Histogram, EmptyRectangleCountsNothing) {
  TBitmap b(5, 5, pf24bit);
  EXPECT_EQ(ComputeHistogram(b, TRect{10, 10, 20, 20}).N, 0u);
  // Inside the picture, but with no width.
  EXPECT_EQ(ComputeHistogram(b, TRect{2, 2, 2, 4}).N, 0u);
}

TEST(Histogram, BarHeightsOfAHugeSingleLevelDoNotOverflow) {
  // 6000 x 4000 pixels of one level: the bar fills the view's inside.
  const uint64_t n = 6000ull * 4000ull;
  // 24,000,000 * 134 is about 3.2 billion, more than a signed 32-bit integer holds, so the product
  // needs the wider type.
  EXPECT_EQ(HistogramBarHeight(n, n, 138), 134);
  EXPECT_EQ(HistogramBarHeight(n / 2, n, 300), 148);
}

}  // namespace
