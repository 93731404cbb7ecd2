/*
 * Compares GaussianBlur24 and GaussianBlurMask byte for byte with a slow two-pass blur, then pins
 * down the effects of truncation, the mask's jump to white and the limits of the rectangle.
 * Reference takes its weights from BuildGaussKernel itself, so the comparison covers summing,
 * edges and rounding; the weights are looked at through the kernel sizes and the uniform areas.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "RasterTestUtil.h"
#include "raster/pixels/RectUtils.h"
#include "raster/kernels/GBlur.h"

using namespace rastertest;

namespace {

// The blur written out plainly: rows, then columns, each a left-to-right double sum.
TBitmap Reference(const TBitmap& In, int Sigma, TRect R, bool Mask) {
  TGaussKernel k;
  BuildGaussKernel(k, Sigma, 255, 1);
  TBitmap b = In;
  auto pass = [&](int n, auto get, auto set) {
    // Each line is copied before any of it is written, because set stores into the same pixels and
    // later sums must still see the old values. The column pass then reads the bytes left by the
    // row pass, so truncation happens twice.
    std::vector<int> line(size_t(n) * 3);
    for (int j = 0; j < n; ++j)
      for (int c = 0; c < 3; ++c) line[size_t(3 * j + c)] = get(j, c);
    for (int j = 0; j < n; ++j)
      for (int c = 0; c < (Mask ? 1 : 3); ++c) {
        double s = 0;
        // Positions are clamped to the line of the rectangle, not of the picture: its border
        // pixels repeat outward and nothing outside R is read. Floating-point sums depend on their
        // order, so changing the order of t could break the exact match.
        for (int t = -k.Size; t <= k.Size; ++t) s += double(k.Weight(t)) * line[size_t(3 * std::clamp(j - t, 0, n - 1) + c)];
        int r = s >= 255 ? 255 : s < 0 ? 0 : int(s);
        if (Mask && r > 250) r = 255;
        if (Mask) for (int cc = 0; cc < 3; ++cc) set(j, cc, r);
        else set(j, c, r);
      }
  };
  for (int y = R.Top; y < R.Bottom; ++y)
    pass(R.Width(), [&](int j, int c) { return b.ScanLine(y)[3 * (R.Left + j) + c]; },
         [&](int j, int c, int v) { b.ScanLine(y)[3 * (R.Left + j) + c] = uint8_t(v); });
  for (int x = R.Left; x < R.Right; ++x)
    pass(R.Height(), [&](int j, int c) { return b.ScanLine(R.Top + j)[3 * x + c]; },
         [&](int j, int c, int v) { b.ScanLine(R.Top + j)[3 * x + c] = uint8_t(v); });
  return b;
}

}  // namespace

TEST(GBlur, KernelSizesOfThePrebuiltSigmas) {
  struct Case { int sigma, size; } cases[] = {{1, 2}, {2, 5}, {3, 8}, {6, 18}};
  for (const auto& c : cases) {
    TGaussKernel k;
    BuildGaussKernel(k, c.sigma, 255, 1);
    // Size counts the weights on one side of the centre, so sigma 3 spans 2 x 8 + 1 = 17 pixels.
    EXPECT_EQ(k.Size, c.size) << c.sigma;
    EXPECT_EQ(k.Weight(-1), k.Weight(1));
    TGaussKernel neg;
    BuildGaussKernel(neg, -c.sigma, 255, 1);
    EXPECT_EQ(neg.Size, k.Size);
  }
}

TEST(GBlur, MatchesThePlainSumsExactly) {
  struct Case { int sigma; TRect r; bool mask; } cases[] = {
      {1, {0, 0, 90, 40}, false}, {2, {3, 5, 80, 37}, false}, {4, {0, 0, 90, 40}, false},
      {5, {10, 0, 11, 40}, false}, {12, {0, 0, 90, 40}, false}, {-3, {1, 1, 89, 2}, false},
      {2, {0, 0, 90, 40}, true},   {7, {4, 4, 70, 30}, true},
      // Masks of odd widths around the 16-pixel blocks of the byte packing.
      {3, {1, 2, 88, 39}, true},   {3, {0, 0, 15, 40}, true},   {1, {5, 0, 22, 40}, true},
  };
  for (const auto& c : cases) {
    const TBitmap in = Noisy(90, 40, 11);
    // The rectangles go down to a single column (10..10) and a single row (1..1), where all
    // positions of one pass clamp to the same pixel.
    TBitmap out = in;
    if (c.mask) GaussianBlurMask(out, c.sigma, c.r);
    else GaussianBlur24(out, c.sigma, c.r);
    const TBitmap want = Reference(in, c.sigma, c.r, c.mask);
    EXPECT_TRUE(SamePixels(out, want)) << c.sigma << " " << FirstDifference(out, want);
  }
}

TEST(GBlur, UniformAreasFollowTheTruncatedWeights) {
  // Sigma 1, 3 and 6 weights sum to a hair above 1, sigma 2, 4 and 5 below: one level per pass.
  struct Case { int sigma, out; } cases[] = {{1, 200}, {3, 200}, {6, 200}, {2, 198}, {4, 198}, {5, 198}};
  for (const auto& c : cases) {
    TBitmap pic = Filled(30, 30, RGB(200, 200, 200));
    GaussianBlur24(pic, c.sigma, UnboundedRect);
    EXPECT_EQ(pic.GetPixel(15, 15), RGB(c.out, c.out, c.out)) << c.sigma;
  }
  // Sigma 2 would lose a level per pass here too, but 254 is above 250 and is lifted back to 255
  // each time.
  TBitmap mask = Grey(30, 30, 255);
  GaussianBlurMask(mask, 2, UnboundedRect);
  EXPECT_EQ(mask.GetPixel(15, 15), RGB(255, 255, 255));
}

TEST(GBlur, MaskValuesAbove250BecomeOpaqueWhite) {
  TBitmap m251 = Grey(20, 20, 251), m250 = Grey(20, 20, 250);
  GaussianBlurMask(m251, 1, UnboundedRect);
  GaussianBlurMask(m250, 1, UnboundedRect);
  EXPECT_EQ(m251.GetPixel(10, 10), RGB(255, 255, 255));
  EXPECT_EQ(m250.GetPixel(10, 10), RGB(250, 250, 250));
  // The mask blur reads only the first byte and writes it to all three.
  TBitmap m = Filled(20, 20, RGB(9, 99, 40));
  // Blue is the first byte of a 24-bit pixel, hence 40.
  GaussianBlurMask(m, 1, UnboundedRect);
  EXPECT_EQ(m.GetPixel(3, 3), RGB(40, 40, 40));
}

TEST(GBlur, SigmaZeroAndOutsideDoNothing) {
  const TBitmap in = Noisy(20, 20, 3);
  TBitmap out = in;
  GaussianBlur24(out, 0, UnboundedRect);
  GaussianBlur24(out, 3, TRect(30, 30, 40, 40));
  EXPECT_TRUE(SamePixels(out, in));
  // The two calls before left out equal to in, so it can serve again. Right and bottom are
  // exclusive, which makes (10, 10) the first pixel outside.
  GaussianBlur24(out, 3, TRect(5, 5, 10, 10));
  EXPECT_EQ(out.GetPixel(4, 4), in.GetPixel(4, 4));
  EXPECT_EQ(out.GetPixel(10, 10), in.GetPixel(10, 10));
  EXPECT_NE(out.GetPixel(7, 7), in.GetPixel(7, 7));
}
