#include "raster/resample/Resample24.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>

#include "RasterTestUtil.h"
#include "raster/pixels/ParallelRows.h"

using rastertest::Filled;
using rastertest::Numbered;
using rastertest::SamePixels;

namespace {

TEST(Resample24Test, FilterValues) {
  struct Case {
    TResampleFilterFunction f;
    float x, expected;
  } cases[] = {
      {FilterBox, 0.5f, 1},          {FilterBox, -0.5f, 0},         {FilterBox, 0.6f, 0},
      {FilterTriangle, 0.25f, 0.75f}, {FilterTriangle, 1, 0},        {FilterHermite, 0.5f, 0.5f},
      {FilterBell, 0, 0.75f},        {FilterBell, 1, 0.125f},       {FilterBell, 1.5f, 0},
      {FilterBSpline, 0, 2.0f / 3},  {FilterBSpline, 1, 1.0f / 6},  {FilterBSpline, 2, 0},
      {FilterLanczos3, 0, 1},        {FilterLanczos3, 1, 0},        {FilterLanczos3, 3, 0},
      {FilterMitchell, 0, 16.0f / 18}, {FilterMitchell, 1, 1.0f / 18}, {FilterMitchell, 2, 0},
      {NormalizedSinc, 0, 1},        {NormalizedSinc, 0.5f, float(2 / M_PI)},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.f(c.x), c.expected, 1e-6) << c.x;
  const float supports[ResampleFilterCount] = {0.5f, 1, 1, 1.5f, 2, 3, 2};
  for (int i = 0; i < ResampleFilterCount; ++i) EXPECT_EQ(ResampleFilters[i].Support, supports[i]);
  EXPECT_LT(FilterLanczos3(1.5f), 0);  // negative lobes
}

TEST(Resample24Test, BoxDoublesEachPixel) {
  TBitmap src = Numbered(4, 2);
  TBitmap dst;
  ResampleBitmap(8, 2, 0, dst, src);
  ASSERT_EQ(dst.Width(), 8);
  const int from[8] = {0, 0, 1, 1, 2, 2, 3, 3};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(dst.GetPixel(x, y), src.GetPixel(from[x], y)) << x << "," << y;
}

TEST(Resample24Test, TriangleAtTheSameSizeIsTheIdentity) {
  TBitmap src = Numbered(9, 6, 11);
  TBitmap dst;
  ResampleBitmap(9, 6, 1, dst, src);
  EXPECT_TRUE(SamePixels(src, dst)) << rastertest::FirstDifference(src, dst);
}

// Weights are normalised per pixel: a flat picture stays flat at every size and
// with every filter, also where the filter reaches beyond the picture.
TEST(Resample24Test, FlatColourStaysFlat) {
  const TColor colour = RGB(200, 17, 90);
  const int sizes[][4] = {{2, 2, 3, 3}, {3, 3, 2, 2}, {1000, 4, 2, 3}, {5, 7, 1, 1}, {1, 1, 6, 4},
                          {2, 9, 1, 5}, {7, 3, 40, 2}, {64, 64, 3, 200}};
  for (int f = 0; f < ResampleFilterCount; ++f)
    for (const auto& s : sizes) {
      TBitmap src = Filled(s[0], s[1], colour);
      TBitmap dst;
      ResampleBitmap(s[2], s[3], f, dst, src);
      ASSERT_EQ(dst.Width(), s[2]);
      ASSERT_EQ(dst.Height(), s[3]);
      EXPECT_TRUE(SamePixels(dst, Filled(s[2], s[3], colour)))
          << "filter " << f << " " << s[0] << "x" << s[1] << " -> " << s[2] << "x" << s[3];
    }
}

// A filter so narrow that it reaches no pixel takes the nearest one.
TEST(Resample24Test, ZeroWeightsTakeTheNearestPixel) {
  TBitmap src = Numbered(5, 5);
  TBitmap dst(5, 5, pf24bit);
  StretchFiltered([](float) { return 0.0f; }, src, dst, 1);
  EXPECT_TRUE(SamePixels(src, dst));
}

TEST(Resample24Test, ShrinkAveragesAndOvershootIsClamped) {
  // Black and white columns shrink to grey with the Triangle filter.
  TBitmap stripes(8, 2, pf24bit);
  for (int x = 0; x < 8; ++x)
    for (int y = 0; y < 2; ++y) stripes.SetPixel(x, y, x % 2 ? clWhite : clBlack);
  TBitmap dst;
  ResampleBitmap(2, 2, 1, dst, stripes);
  for (int x = 0; x < 2; ++x) EXPECT_NEAR(GetRValue(dst.GetPixel(x, 0)), 128, 40) << x;
  // A hard edge enlarged with Lanczos3 rings; the rings saturate at 0 and 255.
  TBitmap edge(4, 2, pf24bit);
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 2; ++y) edge.SetPixel(x, y, x < 2 ? RGB(250, 250, 250) : RGB(5, 5, 5));
  ResampleBitmap(20, 2, 5, dst, edge);
  bool sawWhite = false, sawBlack = false;
  for (int x = 0; x < 20; ++x) {
    sawWhite |= GetRValue(dst.GetPixel(x, 0)) == 255;
    sawBlack |= GetRValue(dst.GetPixel(x, 0)) == 0;
  }
  EXPECT_TRUE(sawWhite);
  EXPECT_TRUE(sawBlack);
}

TEST(Resample24Test, SourceBecomes24BitAndMayBeTheTarget) {
  TBitmap src(6, 4, pf8bit);
  src.FillColor(clRed);
  TBitmap dst;
  ResampleBitmap(3, 2, 5, dst, src);
  EXPECT_EQ(src.PixelFormat(), pf24bit);
  EXPECT_TRUE(SamePixels(dst, Filled(3, 2, clRed)));
  ResampleBitmap(12, 8, 6, src, src);
  EXPECT_TRUE(SamePixels(src, Filled(12, 8, clRed)));
}

TEST(Resample24Test, UnknownFilterAndEmptySizes) {
  TBitmap src = Numbered(4, 4);
  TBitmap dst = Numbered(2, 2);
  ResampleBitmap(8, 8, 7, dst, src);
  EXPECT_TRUE(SamePixels(dst, Numbered(2, 2)));
  ResampleBitmap(0, 8, 5, dst, src);
  EXPECT_TRUE(dst.Empty());
  TBitmap empty;
  ResampleBitmap(5, 5, 5, dst, empty);
  EXPECT_EQ(dst.Width(), 5);  // sized, nothing to resample from
}

TEST(Resample24Test, DownscaleStaysCloseToTheAreaAverage) {
  // A smooth ramp halved keeps its values within a level or two.
  TBitmap ramp(64, 8, pf24bit);
  for (int x = 0; x < 64; ++x)
    for (int y = 0; y < 8; ++y) ramp.SetPixel(x, y, RGB(x * 4, 100, 255 - x * 4));
  for (int f : {1, 4, 5, 6}) {
    TBitmap dst;
    ResampleBitmap(32, 4, f, dst, ramp);
    for (int x = 2; x < 30; ++x) {
      const double centre = x * 63.0 / 31;
      EXPECT_NEAR(GetRValue(dst.GetPixel(x, 1)), centre * 4, 3) << "filter " << f << " x " << x;
      EXPECT_EQ(GetGValue(dst.GetPixel(x, 1)), 100);
    }
  }
}

// The rows and the columns are filtered by different loops with the same
// weights and one rounding: a line resized as a row or as a column comes out
// the same, whatever the lengths (block tails included) and the filter.
TEST(Resample24Test, RowAndColumnPassesAgree) {
  const int lengths[][2] = {{1, 1}, {2, 3}, {3, 2}, {7, 1}, {1, 9}, {10, 21}, {21, 10},
                            {33, 100}, {100, 33}, {64, 65}, {257, 128}, {1000, 2}};
  for (int f = 0; f < ResampleFilterCount; ++f)
    for (const auto& l : lengths) {
      TBitmap row(l[0], 1, pf24bit), column(1, l[0], pf24bit);
      for (int i = 0; i < l[0]; ++i) {
        const TColor c = RGB((i * 97 + 13) & 0xFF, (i * i * 31) & 0xFF, i % 5 ? 250 : 3);
        row.SetPixel(i, 0, c);
        column.SetPixel(0, i, c);
      }
      TBitmap wide(l[1], 1, pf24bit), tall(1, l[1], pf24bit);
      StretchFiltered(ResampleFilters[f].Function, row, wide, ResampleFilters[f].Support);
      StretchFiltered(ResampleFilters[f].Function, column, tall, ResampleFilters[f].Support);
      for (int i = 0; i < l[1]; ++i)
        ASSERT_EQ(wide.GetPixel(i, 0), tall.GetPixel(0, i)) << "filter " << f << " " << l[0] << " -> " << l[1] << " at " << i;
    }
}

// Channels never mix: swapping two channels of the source swaps them in the result.
TEST(Resample24Test, ChannelsStaySeparate) {
  TBitmap src = Numbered(23, 17, 5), swapped(23, 17, pf24bit);
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 23; ++x) {
      const TColor c = src.GetPixel(x, y);
      swapped.SetPixel(x, y, RGB(GetBValue(c), GetGValue(c), GetRValue(c)));
    }
  for (int f = 0; f < ResampleFilterCount; ++f)
    for (const auto& size : {std::pair{50, 9}, std::pair{9, 40}, std::pair{11, 8}}) {
      TBitmap a(size.first, size.second, pf24bit), b(size.first, size.second, pf24bit);
      StretchFiltered(ResampleFilters[f].Function, src, a, ResampleFilters[f].Support);
      StretchFiltered(ResampleFilters[f].Function, swapped, b, ResampleFilters[f].Support);
      for (int y = 0; y < size.second; ++y)
        for (int x = 0; x < size.first; ++x) {
          const TColor c = a.GetPixel(x, y);
          ASSERT_EQ(b.GetPixel(x, y), RGB(GetBValue(c), GetGValue(c), GetRValue(c))) << "filter " << f << " " << x << "," << y;
        }
    }
}

}  // namespace

namespace {

// A picture of smooth ramps with a noisy row in four.
TBitmap Ramps(int w, int h) {
  TBitmap b(w, h, pf24bit);
  for (int y = 0; y < h; ++y) {
    uint8_t* p = b.ScanLine(y);
    for (int x = 0; x < 3 * w; ++x)
      p[x] = uint8_t(y % 4 == 0 ? (x * x * 31 + y * 17) >> 3 : x * 37 / 5 + y * 11 + ((x * y) >> 4));
  }
  return b;
}

uint64_t Fnv1a(const TBitmap& d) {
  uint64_t h = 1469598103934665603ull;
  for (int y = 0; y < d.Height(); ++y) {
    const uint8_t* p = d.ScanLine(y);
    for (int x = 0; x < 3 * d.Width(); ++x) h = (h ^ p[x]) * 1099511628211ull;
  }
  return h;
}

}  // namespace

// The resampled bytes are fixed: speed work on the passes must not move a
// single value, on one thread or six, with the vector passes or the plain ones
// (halving, odd sizes, a picture narrower than the vector loads, enlarging).
TEST(Resample24Test, ResultsKeepTheirBytes) {
  const struct {
    int W, H, DW, DH, Filter;
    uint64_t Hash;
  } cases[] = {
      {601, 397, 300, 198, 5, 0x87fb224f904f54a8ull}, {601, 397, 300, 198, 6, 0xc861837d9470f609ull},
      {97, 61, 45, 31, 5, 0xe7edcdaccea8d14aull},     {5, 9, 2, 4, 6, 0x80be16ffffd04225ull},
      {64, 48, 129, 97, 5, 0x54bee709b9908a9dull},
      // Every other filter, a one-pixel and a one-row target, a one-pixel
      // source, an odd row count on both sides, mixed shrink and stretch.
      {601, 397, 300, 198, 0, 0x4c3780e7f1f83e03ull}, {601, 397, 300, 198, 1, 0x0970e04ecdc5bfbdull},
      {601, 397, 300, 198, 2, 0x2fd0f460477bc1b3ull}, {601, 397, 300, 198, 3, 0xfb670349d526ae03ull},
      {601, 397, 300, 198, 4, 0x23db3328b3741ac7ull}, {40, 30, 1, 1, 5, 0xc85658518fb0e24eull},
      {7, 3, 3, 1, 5, 0x68a3ee6c9cbdaf98ull},         {1, 1, 4, 3, 6, 0xa32d8e56f1e4ea03ull},
      {33, 65, 70, 9, 1, 0x52e7a4651029c7f7ull},      {203, 131, 67, 43, 5, 0x33b2a224500f4ef0ull},
  };
  const bool vectorHere = ResampleVectorPasses;
  for (const auto& c : cases)
    for (int threads : {1, 6})
      for (bool vector : {false, vectorHere}) {
        SCOPED_TRACE(testing::Message() << c.W << "x" << c.H << " to " << c.DW << "x" << c.DH << ", filter "
                                        << c.Filter << ", threads " << threads << ", vector " << vector);
        TScopedPixelThreads scoped(threads);
        ResampleVectorPasses = vector;
        TBitmap source = Ramps(c.W, c.H), dest;
        ResampleBitmap(c.DW, c.DH, c.Filter, dest, source);
        ResampleVectorPasses = vectorHere;
        EXPECT_EQ(Fnv1a(dest), c.Hash);
      }
}

// The vector passes against the plain ones on noise (full-range values clamp
// at both ends): halving over many cache blocks, nearly the same width (runs
// of both parities), a shrink with more weights than the unrolled kernels
// take, a stretch from fewer pixels than one vector load, tiny targets.
TEST(Resample24Test, VectorPassesGiveThePlainBytes) {
  if (!ResampleVectorPasses) GTEST_SKIP() << "no vector passes on this processor";
  const struct {
    int W, H, DW, DH;
  } cases[] = {{1500, 9, 749, 5}, {1500, 7, 1499, 8}, {2000, 5, 37, 3}, {9, 6, 1100, 13}, {3, 2, 1, 1}};
  for (const auto& c : cases)
    for (int f = 0; f < ResampleFilterCount; ++f) {
      SCOPED_TRACE(testing::Message() << c.W << "x" << c.H << " to " << c.DW << "x" << c.DH << ", filter " << f);
      const TBitmap src = rastertest::Noisy(c.W, c.H, uint32_t(f + 7 * c.W));
      TBitmap vector(c.DW, c.DH, pf24bit), plain(c.DW, c.DH, pf24bit);
      StretchFiltered(ResampleFilters[f].Function, src, vector, ResampleFilters[f].Support);
      ResampleVectorPasses = false;
      StretchFiltered(ResampleFilters[f].Function, src, plain, ResampleFilters[f].Support);
      ResampleVectorPasses = true;
      EXPECT_TRUE(SamePixels(vector, plain)) << rastertest::FirstDifference(vector, plain);
    }
}
