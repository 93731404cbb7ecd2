/*
 * Checks the filter matrices and ApplyFilterMatrix, which convolves a rectangle of a bitmap in
 * place. Reference applies the same rule slowly, from an untouched input to a separate output, and
 * noisy pictures must come out identical from both. Smaller pictures with hand-worked values cover
 * strength, threshold, bias and the limits of the rectangle, and a recorder checks when progress
 * is reported.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "RasterTestUtil.h"
#include "raster/pixels/RectUtils.h"
#include "raster/kernels/Convolution.h"
#include "raster/pixels/ParallelRows.h"
#include "raster/kernels/MatrixConst.h"
#include "raster/pixels/FilterEvent.h"

using namespace rastertest;

namespace {

// The rule written out plainly: every read sees the picture as it was, rows and
// columns limited to the rectangle.
TBitmap Reference(const TBitmap& In, const TFilterMatrix& M, int Strength, int Threshold, TRect R) {
  // Starting from a copy means that pixels outside the rectangle, and those the threshold skips,
  // keep their old value.
  TBitmap out = In;
  const int rx = (M.Width - 1) / 2, ry = (M.Height - 1) / 2;
  Strength = std::min(Strength, 500);
  for (int y = R.Top; y < R.Bottom; ++y)
    for (int x = R.Left; x < R.Right; ++x) {
      long long c[3], v[3];
      for (int ch = 0; ch < 3; ++ch) {
        long long s = 0;
        int idx = 0;
        for (int k = -ry; k <= ry; ++k)
          for (int m = -rx; m <= rx; ++m) {
            // Reads are limited to the rectangle, not to the picture, so pixels just outside it
            // never influence the result.
            const int sx = std::clamp(x + m, R.Left, R.Right - 1), sy = std::clamp(y + k, R.Top, R.Bottom - 1);
            s += (long long)M.Values[size_t(idx++)] * In.ScanLine(sy)[3 * sx + ch];
          }
        // The division truncates toward zero and comes before the bias. The divisor must not be
        // zero here; that case has a hand-worked test of its own.
        c[ch] = s / M.Divisor + M.Bias;
        v[ch] = In.ScanLine(y)[3 * x + ch];
      }
      if (Threshold > 0) {
        // The channel changes are summed with their signs, so opposite moves cancel out. A
        // threshold of 10 asks for a total of at least 30.
        const long long d = v[0] + v[1] + v[2] - c[0] - c[1] - c[2];
        if ((d < 0 ? -d : d) < 3 * std::min(Threshold, 255)) continue;
      }
      for (int ch = 0; ch < 3; ++ch) {
        // Clamping waits until after mixing, so a convolution result outside 0..255 counts in
        // full. At strength 100 both branches give the same number.
        const long long r = Strength == 100 && Threshold <= 0 ? c[ch] : v[ch] + Strength * (c[ch] - v[ch]) / 100;
        out.ScanLine(y)[3 * x + ch] = uint8_t(std::clamp(r, 0LL, 255LL));
      }
    }
  return out;
}

class Recorder : public TFilterProgressEvent {
 public:
  void Progress(TFilterProgressStage Stage, int, void*) override { stages.push_back(Stage); }
  std::vector<int> stages;
};

}  // namespace

TEST(MatrixConst, SharpenLevelMatrixKeepsItsSumEqualToItsDivisor) {
  // Levels are limited to 1..50, and each step takes 4 from both centre and divisor: level 10
  // gives 340 - 36 = 304 and 220 - 36 = 184. The neighbours thus add up to -120 at each level.
  struct Case { int level, centre, divisor; } cases[] = {{1, 340, 220}, {50, 144, 24}, {0, 340, 220}, {99, 144, 24}, {10, 304, 184}};
  for (const auto& c : cases) {
    const TFilterMatrix m = SharpenLevelMatrix(c.level);
    EXPECT_EQ(m.Values[12], c.centre) << c.level;
    EXPECT_EQ(m.Divisor, c.divisor) << c.level;
    EXPECT_EQ(m.Sum(), m.Divisor) << c.level;
    EXPECT_EQ(m.Values[7], -21);
  }
}

TEST(MatrixConst, RadialSharpenMatrixOfRadiusOne) {
  const TFilterMatrix m = RadialSharpenMatrix(1, 1.77, 1.33);
  ASSERT_EQ(m.Width, 3);
  EXPECT_EQ(m.Values, (TMatrixValues{-1, -1, -1, -1, 13, -1, -1, -1, -1}));
  EXPECT_EQ(m.Divisor, 5);
}

TEST(MatrixConst, RadialSharpenMatrixLeavesTheFarCornersOfRadiusTwoEmpty) {
  const TFilterMatrix m = RadialSharpenMatrix(2, 1.77, 1.33);
  ASSERT_EQ(m.Width, 5);
  // The corners lie 2.83 from the centre, which rounds to 3 and falls outside radius 2.
  for (int i : {0, 4, 20, 24}) EXPECT_EQ(m.Values[size_t(i)], 0) << i;
  EXPECT_EQ(m.Values[1], -1);   // distance 2.24 rounds to 2: -(round(0 x 1.77 + 1))
  EXPECT_EQ(m.Values[7], -3);   // distance 1: -(round(1.77 + 1))
  EXPECT_GT(m.Divisor, 0);
  EXPECT_EQ(m.Divisor, m.Sum());
}

TEST(MatrixConst, BuildersCopyTheRecords) {
  const TFilterMatrix m = MatrixFromKernel3x3(KernelSharpen);
  EXPECT_EQ(m.Values, (TMatrixValues{-1, -2, -1, -2, 28, -2, -1, -2, -1}));
  EXPECT_EQ(m.Divisor, 16);
  // A sum of 0 makes flat areas vanish; a sum equal to the divisor leaves them unchanged.
  EXPECT_EQ(MatrixFromKernel5x5(KernelEdges5x5).Sum(), 0);
  EXPECT_EQ(MatrixFromKernel5x5(KernelSharpenLevel5x5).Sum(), 1);
}

TEST(Convolution, MatchesThePlainRule) {
  // Wider than tall and without symmetry, so swapped axes or a mirrored kernel would show.
  TFilterMatrix custom(5, 3);
  custom.Values = {1, -2, 3, 0, 4, 2, 7, -9, 1, 1, 0, 3, 2, -5, 6};
  custom.Divisor = 3;
  custom.Bias = 20;
  const TFilterMatrix emboss = MatrixFromKernel3x3(KernelEmbossMore);
  const TFilterMatrix sharpen = MatrixFromKernel3x3(KernelSharpen);
  const TFilterMatrix level = SharpenLevelMatrix(20);
  TFilterMatrix negative = MatrixFromKernel3x3(KernelGaussian3x3);
  // With this divisor and bias, black areas go above 255 and light ones below 0, so both clamps
  // are used.
  negative.Divisor = -7;
  negative.Bias = 300;
  // The rectangles include a single column, a single row and one smaller than the matrix. Strength
  // 800 must act as 500, and threshold 300 as 255.
  struct Case {
    const TFilterMatrix* m;
    int strength, threshold;
    TRect r;
  } cases[] = {
      {&sharpen, 100, 0, {0, 0, 70, 9}},   {&sharpen, 50, 0, {3, 2, 61, 8}},  {&sharpen, 100, 10, {0, 0, 70, 9}},
      {&emboss, 250, 0, {5, 1, 66, 9}},    {&level, 100, 0, {0, 0, 70, 9}},   {&level, 77, 3, {1, 1, 69, 8}},
      {&custom, 100, 0, {0, 0, 70, 9}},    {&custom, 120, 0, {2, 3, 40, 4}},  {&negative, 100, 0, {0, 0, 70, 9}},
      {&sharpen, 100, 0, {10, 0, 11, 9}},  {&custom, 100, 0, {0, 0, 3, 2}},   {&sharpen, 800, 0, {0, 0, 70, 9}},
      {&sharpen, 100, 300, {0, 0, 70, 9}},
  };
  for (const auto& c : cases) {
    const TBitmap in = Noisy(70, 9, 7);
    TBitmap out = in;
    ApplyFilterMatrix(out, *c.m, c.strength, c.threshold, c.r);
    const TBitmap want = Reference(in, *c.m, c.strength, c.threshold, c.r);
    EXPECT_TRUE(SamePixels(out, want)) << c.strength << "/" << c.threshold << " " << FirstDifference(out, want);
  }
}

// Tall enough to be split into bands of rows on every core.
TEST(Convolution, BandsOfRowsMatchThePlainSums) {
  const TFilterMatrix sharpen = MatrixFromKernel3x3(KernelSharpen);
  const TFilterMatrix level = SharpenLevelMatrix(20);
  // Radius 6 gives a 13 x 13 matrix, which reads six rows past the edge of a band. Those rows must
  // still hold their original pixels, whatever the number of threads.
  const TFilterMatrix wide = RadialSharpenMatrix(6, 0.5, 3);
  for (int threads : {1, 8}) {
    TScopedPixelThreads t(threads);
    for (const TFilterMatrix* m : {&sharpen, &level, &wide}) {
      const TBitmap in = Noisy(33, 190, 3);
      TBitmap out = in;
      ApplyFilterMatrix(out, *m, 80, 4, TRect(1, 2, 31, 187));
      const TBitmap want = Reference(in, *m, 80, 4, TRect(1, 2, 31, 187));
      EXPECT_TRUE(SamePixels(out, want)) << threads << " " << FirstDifference(out, want);
    }
  }
}

TEST(Convolution, IdentityKernelAndOneColumnRectangle) {
  TFilterMatrix one(1, 1);
  one.Values = {1};
  const TBitmap in = Numbered(40, 6);
  TBitmap out = in;
  ApplyFilterMatrix(out, one, 100, 0, UnboundedRect);
  EXPECT_TRUE(SamePixels(out, in));

  // A Gaussian on a one-pixel-wide column sees only that column.
  TBitmap pic = Filled(5, 3, clWhite);
  pic.SetPixel(2, 0, RGB(0, 0, 0));
  pic.SetPixel(2, 1, RGB(160, 160, 160));
  pic.SetPixel(2, 2, RGB(32, 32, 32));
  // Side reads fall back on column 2, so the kernel's rows act as weights 4, 8 and 4. Reading the
  // white neighbours would raise the result.
  ApplyFilterMatrix(pic, MatrixFromKernel3x3(KernelGaussian3x3), 100, 0, TRect(2, 0, 3, 3));
  // Row 1: (0 x 4 + 160 x 8 + 32 x 4) / 16 = 88
  EXPECT_EQ(GetRValue(pic.GetPixel(2, 1)), 88);
  EXPECT_EQ(pic.GetPixel(1, 1), clWhite);
}

TEST(Convolution, StrengthMixesPartOfTheWay) {
  // A pixel of 100 whose convolution gives 160 (a flat area plus a bias of 60): 100 + 50 x 60 div 100.
  TBitmap pic = Filled(3, 3, RGB(100, 100, 100));
  TFilterMatrix m = MatrixFromKernel3x3(KernelSharpen);
  m.Bias = 60;
  ApplyFilterMatrix(pic, m, 50, 0, TRect(1, 1, 2, 2));
  EXPECT_EQ(pic.GetPixel(1, 1), RGB(130, 130, 130));
  EXPECT_EQ(pic.GetPixel(0, 1), RGB(100, 100, 100));
}

TEST(Convolution, ThresholdKeepsPixelsThatMoveTooLittle) {
  // A one-level step: the sharpen moves the channel sum by far less than 30.
  TBitmap pic = Filled(6, 3, RGB(100, 100, 100));
  // In columns 2 and 4 the sharpen gives (1600 - 4) div 16 = 99, a move of 1 per channel and 3 in
  // total. That is below 30, but visible once the threshold is off.
  for (int y = 0; y < 3; ++y) pic.SetPixel(3, y, RGB(101, 101, 101));
  const TBitmap before = pic;
  ApplyFilterMatrix(pic, MatrixFromKernel3x3(KernelSharpen), 100, 10, UnboundedRect);
  EXPECT_TRUE(SamePixels(pic, before));
  ApplyFilterMatrix(pic, MatrixFromKernel3x3(KernelSharpen), 100, 0, UnboundedRect);
  EXPECT_FALSE(SamePixels(pic, before));
}

TEST(Convolution, NothingHappensWithoutStrengthOrRectangle) {
  Recorder rec;
  InstallProgressCallback(&rec);
  const TBitmap in = Numbered(8, 8);
  TBitmap out = in;
  // These three calls must return before progress begins. The third rectangle lies wholly outside
  // the 8 x 8 picture.
  ApplyFilterMatrix(out, MatrixFromKernel3x3(KernelSharpen), 0, 0, UnboundedRect);
  ApplyFilterMatrix(out, MatrixFromKernel3x3(KernelSharpen), -5, 0, UnboundedRect);
  ApplyFilterMatrix(out, MatrixFromKernel3x3(KernelSharpen), 100, 0, TRect(20, 20, 30, 30));
  EXPECT_TRUE(rec.stages.empty());
  EXPECT_TRUE(SamePixels(out, in));
  // A real run begins and ends its progress.
  ApplyFilterMatrix(out, MatrixFromKernel3x3(KernelSharpen), 100, 0, UnboundedRect);
  // Uninstalled before the assertion below, which leaves the test on failure; the recorder is a
  // local and must not stay installed after that.
  InstallProgressCallback(nullptr);
  ASSERT_FALSE(rec.stages.empty());
  EXPECT_EQ(rec.stages.front(), fpsBegin);
  EXPECT_EQ(rec.stages.back(), fpsEnd);
  EXPECT_FALSE(IsProgressRunning());
}

TEST(Convolution, DivisorZeroActsAsOneAndBiasClampsAfterMixing) {
  TFilterMatrix m(1, 1);
  m.Values = {1};
  m.Divisor = 0;
  // The convolution gives 200 - 300 = -100. Clamping it to 0 before mixing would give 100 instead
  // of 50.
  m.Bias = -300;
  TBitmap pic = Filled(2, 2, RGB(200, 200, 200));
  ApplyFilterMatrix(pic, m, 50, 0, UnboundedRect);  // 200 + 50 x (-300) div 100 = 50
  EXPECT_EQ(pic.GetPixel(0, 0), RGB(50, 50, 50));
}
