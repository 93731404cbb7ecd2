/*
 * Runs each distortion on a small numbered or plain picture and checks sizes, chosen pixels and
 * progress stages. Targets mostly start out red, so a pixel that was never written can be told
 * from one that got the background or a source colour. The local deformations pick their sampling
 * from the global DeformSamplingCounter, which each call advances, so a test sets it before every
 * result it compares. Progress is observed through a callback that is installed for one call and
 * then removed.
 */
#include "raster/effects/Distortions24.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "RasterTestUtil.h"
#include "raster/pixels/FilterEvent.h"
#include "raster/pixels/RectUtils.h"

using namespace rastertest;

namespace {

// Keeps the stages in the order they arrive and drops the other arguments, so a test can check the
// first and the last one, or that none came.
struct Recorder : TFilterProgressEvent {
  std::vector<int> stages;
  void Progress(TFilterProgressStage s, int, void*) override { stages.push_back(s); }
};

// Records the progress stages of one call.
template <class F>
std::vector<int> StagesOf(F&& f) {
  // The callback points to this local object, so it has to be uninstalled before the function
  // returns. ProgressDelay is global as well, and its old value is put back so that later tests
  // run with the setting they expect.
  Recorder rec;
  InstallProgressCallback(&rec);
  const int delay = ProgressDelay;
  ProgressDelay = 0;
  f();
  InstallProgressCallback(nullptr);
  ProgressDelay = delay;
  return rec.stages;
}

// Returns the largest gap in any single channel, from 0 to 255. The size comes from the first
// picture, so the second must be at least as large.
int MaxChannelDifference(const TBitmap& a, const TBitmap& b) {
  int worst = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      const TColor p = a.GetPixel(x, y), q = b.GetPixel(x, y);
      for (int shift : {0, 8, 16}) worst = std::max(worst, std::abs(((p >> shift) & 255) - ((q >> shift) & 255)));
    }
  return worst;
}

}  // namespace

// The target differs from the source on purpose: with an unchanged red target, even a plain copy
// of the source would fail.
TEST(TransformTrapeze, AllFactorsOneChangesNothingAndReportsNothing) {
  const TBitmap src = Numbered(20, 16);
  TBitmap dst = Filled(20, 16, clRed);
  const auto stages = StagesOf([&] { TransformTrapeze(src, dst, clBlue, 1, 1, 1, 1, UnboundedRect, 1); });
  EXPECT_TRUE(SamePixels(dst, Filled(20, 16, clRed)));
  EXPECT_TRUE(stages.empty());
}

// The second factor sets the length of the top edge: 40 * 0.5 = 20 pixels, centred over columns 10
// to 29. The width grows by 1/20 of the difference per row, so row 19 has the factor 0.5 + 0.5 *
// 19 / 20 = 0.975, or 39 pixels. Its outermost columns are only half covered, which is why they
// are not checked.
TEST(TransformTrapeze, NarrowTopRowSitsInTheMiddleHalf) {
  const TBitmap src = Filled(40, 20, clGreen);
  TBitmap dst = Filled(40, 20, clRed);
  const auto stages = StagesOf([&] { TransformTrapeze(src, dst, clBlue, 1, 0.5, 1, 1, UnboundedRect, 0); });
  EXPECT_EQ(stages.front(), fpsBegin);
  EXPECT_EQ(stages.back(), fpsEnd);
  for (int x = 0; x < 40; ++x) EXPECT_EQ(dst.GetPixel(x, 0), x >= 10 && x < 30 ? clGreen : clBlue) << x;
  // The ramp reaches BottomFactor one row below the rectangle: the last row is 39 wide.
  for (int x = 1; x < 39; ++x) EXPECT_EQ(dst.GetPixel(x, 19), clGreen) << x;

  // A top edge of length 0 holds no source point: its row takes the background, no NaN sampled.
  TBitmap zero = Filled(40, 20, clRed);
  TransformTrapeze(src, zero, clBlue, 1, 0, 1, 1, UnboundedRect, 2);
  for (int x = 0; x < 40; ++x) EXPECT_EQ(zero.GetPixel(x, 0), clBlue) << x;
  EXPECT_EQ(zero.GetPixel(20, 19), clGreen);
}

TEST(TransformSkewTo, SizesAndDegenerateTargets) {
  const TBitmap src = Numbered(100, 40);
  TBitmap dst;
  // The width grows by the factor times the height: 100 + 0.5 * 40 = 120. Row 39 moves by 0.5 * 39
  // = 19.5, which puts its first pixel at column 20.
  TransformSkewTo(src, dst, clWhite, 0.5, 0, 1);
  EXPECT_EQ(dst.Width(), 120);
  EXPECT_EQ(dst.Height(), 40);
  // Lower rows move right: the top row starts at the left, the bottom row 20 pixels in.
  EXPECT_EQ(dst.GetPixel(0, 0), src.GetPixel(0, 0));
  EXPECT_EQ(dst.GetPixel(20, 39), src.GetPixel(0, 39));
  EXPECT_EQ(dst.GetPixel(0, 39), clWhite);

  TBitmap v;
  // A vertical factor adds to the height by its absolute value: 40 + 0.1 * 100 = 50.
  TransformSkewTo(src, v, clWhite, 0, -0.1, 0);
  EXPECT_EQ(v.Width(), 100);
  EXPECT_EQ(v.Height(), 50);

  // One pixel high: its only row keeps the offset of the first row.
  TBitmap row = Numbered(10, 1), out;
  TransformSkewTo(row, out, clWhite, 2, 0, 1);
  ASSERT_EQ(out.Width(), 12);
  ASSERT_EQ(out.Height(), 1);
  EXPECT_EQ(out.GetPixel(0, 0), row.GetPixel(0, 0));
  TBitmap column = Numbered(1, 10), out2;
  // The height is 10 + 3 * 1 = 13. With a negative factor the first column starts lower, so the
  // source's top pixel lands in row 3.
  TransformSkewTo(column, out2, clWhite, 0, -3, 1);
  ASSERT_EQ(out2.Width(), 1);
  ASSERT_EQ(out2.Height(), 13);
  EXPECT_EQ(out2.GetPixel(0, 3), column.GetPixel(0, 0));
}

TEST(TransformSkewTo, ZeroFactorsCopyThePictureAsItIs) {
  TBitmap src(7, 5, pf8bit);
  src.SetPixel(3, 2, clRed);
  // Size and pixel format both differ from the source, so the call has to replace the whole target
  // and not just fill its pixels.
  TBitmap dst = Filled(2, 2, clBlue);
  TransformSkewTo(src, dst, clWhite, 0, 0, 2);
  EXPECT_EQ(dst.PixelFormat(), pf8bit);
  EXPECT_TRUE(SamePixels(dst, src));

  TBitmap b = Numbered(30, 20);
  // The in-place form takes the sampling mode before the factors, unlike TransformSkewTo, which
  // takes it last. The width is 30 + 0.25 * 20 = 35.
  TransformSkew(b, clWhite, 1, 0.25, 0);
  EXPECT_EQ(b.Width(), 35);
}

TEST(TransformEllipse, CentreStaysAndCornersTakeTheBackground) {
  // An odd size gives the picture a true middle pixel at (20, 20), which an ellipse mapping can
  // leave where it is.
  const TBitmap src = Numbered(41, 41);
  TBitmap dst = Filled(41, 41, clRed);
  TransformEllipse(src, dst, clBlue, UnboundedRect, 1);
  EXPECT_EQ(dst.GetPixel(20, 20), src.GetPixel(20, 20));
  for (TPoint p : {TPoint(0, 0), TPoint(40, 0), TPoint(0, 40), TPoint(40, 40)}) EXPECT_EQ(dst.GetPixel(p.X, p.Y), clBlue);
}

TEST(TransformTwirl, AngleZeroReproducesTheSource) {
  const TBitmap src = Numbered(31, 25);
  for (TSamplingMode mode : {0, 1, 2}) {
    TBitmap dst = Filled(31, 25, clRed);
    TransformTwirl(src, dst, clNone, 0, UnboundedRect, mode);
    // Resampling may round a channel by one level, so equality is not asked for.
    EXPECT_LE(MaxChannelDifference(dst, src), 1) << int(mode);
  }
  TBitmap turned = Filled(31, 25, clRed);
  TransformTwirl(src, turned, clWhite, 4, UnboundedRect, 1);
  EXPECT_GT(MaxChannelDifference(turned, src), 10);

  // A one-pixel rectangle has radius 0: nothing happens.
  TBitmap one = Filled(31, 25, clRed);
  TransformTwirl(src, one, clWhite, 4, TRect(3, 3, 4, 4), 1);
  EXPECT_TRUE(SamePixels(one, Filled(31, 25, clRed)));
}

TEST(TransformLens, OutsideTheCircleIsTheBackground) {
  const TBitmap src = Numbered(40, 30);
  TBitmap dst = Filled(40, 30, clRed);
  // Gives 1.33 - 0.65 = 0.68, and with the height of 30 a radius of 20.4. The circle reaches past
  // the top and bottom edges, while a corner, 25 away from the centre, lies outside it.
  const double factor = 1.33 - (10 + 3) / 20.0;
  TransformLens(src, dst, clBlue, factor, UnboundedRect, 1);
  const double Rd = 30 * factor;
  int inside = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const double dx = x - 20.0, dy = y - 15.0;
      // The margin of 0.03 moves the limit to 20.37. Pixels nearer than that are only counted, to
      // prove that the lens is not empty.
      if (std::sqrt(dx * dx + dy * dy) >= Rd - 0.03) EXPECT_EQ(dst.GetPixel(x, y), clBlue) << x << "," << y;
      else ++inside;
    }
  EXPECT_GT(inside, 100);
  EXPECT_EQ(dst.GetPixel(20, 15), src.GetPixel(20, 15));

  // Without a background colour the pixels outside the lens stay.
  TBitmap keep = Filled(40, 30, clRed);
  TransformLens(src, keep, clNone, factor, UnboundedRect, 1);
  EXPECT_EQ(keep.GetPixel(0, 0), clRed);
  EXPECT_EQ(keep.GetPixel(20, 15), src.GetPixel(20, 15));
}

TEST(TransformRipple, ZeroAmplitudeOrPeriodChangesNothing) {
  const TBitmap src = Numbered(30, 20);
  TBitmap a(src);
  TransformRipple(a, 8, 0, true, UnboundedRect);
  EXPECT_TRUE(SamePixels(a, src));
  TBitmap b(src);
  TransformRipple(b, 0, 5, false, UnboundedRect);
  EXPECT_TRUE(SamePixels(b, src));
  TBitmap c(src);
  TransformRipple(c, 8, 3, false, TRect(2, 2, 28, 18));
  EXPECT_FALSE(SamePixels(c, src));
  // One pixel outside the rectangle, so it must keep its value although the ripple ran.
  EXPECT_EQ(c.GetPixel(1, 1), src.GetPixel(1, 1));
  EXPECT_EQ(c.GetPixel(2, 5), src.GetPixel(2, 5)) << "sin 0: the first column of each band stays";
}

TEST(TransformReflection, WavesInsideTheRectangleOnly) {
  const TBitmap src = Numbered(30, 40);
  TBitmap dst = Filled(30, 40, clRed);
  TransformReflection(src, dst, 6, 10, clWhite, TRect(0, 10, 30, 40));
  EXPECT_EQ(dst.GetPixel(5, 5), clRed);
  for (int y = 10; y < 40; ++y) EXPECT_NE(dst.GetPixel(5, y), clRed) << y;
  TBitmap none = Filled(30, 40, clRed);
  TransformReflection(src, none, 6, 0, clWhite, UnboundedRect);
  EXPECT_TRUE(SamePixels(none, Filled(30, 40, clRed)));
}

TEST(LocalDeformations, SamplingModesFollowTheCounter) {
  const TBitmap src = Numbered(40, 40, 3);
  const TRect r(5, 5, 35, 35);
  // The counter is advanced before the mode is chosen: starting from 0 the call works at count 1,
  // which is odd, and starting from 1 at count 2, which is even. Starts of 0 and 2 therefore
  // agree, and 1 differs.
  auto bulge = [&](int counter) {
    DeformSamplingCounter = counter;
    TBitmap b(src);
    BulgeRectTo(src, b, r, 1);
    return b;
  };
  const TBitmap first = bulge(0);
  EXPECT_EQ(DeformSamplingCounter, 1);
  EXPECT_FALSE(SamePixels(first, src));
  EXPECT_TRUE(SamePixels(first, bulge(2))) << "odd counts: Lagrange";
  EXPECT_FALSE(SamePixels(first, bulge(1))) << "even counts: bicubic";

  // In place gives what the two-picture form gives at the same count.
  DeformSamplingCounter = 0;
  TBitmap inPlace(src);
  BulgeRect(inPlace, r, 1);
  EXPECT_TRUE(SamePixels(inPlace, first)) << FirstDifference(inPlace, first);
  // Outside the dab nothing moves.
  EXPECT_EQ(inPlace.GetPixel(2, 2), src.GetPixel(2, 2));
}

TEST(LocalDeformations, TwirlAndPinchInPlaceMatchTheirTwoPictureForms) {
  const TBitmap src = Numbered(40, 40, 7);
  const TRect r(3, 4, 33, 36);
  for (bool flag : {true, false}) {
    // Set again before each half of a pair. Without this the second call would run at the next
    // count, with the other sampling, and differ for that reason alone.
    DeformSamplingCounter = 5;
    TBitmap a(src), b(src);
    TwirlRectTo(src, a, flag, r, 2);
    DeformSamplingCounter = 5;
    TwirlRect(b, flag, r, 2);
    EXPECT_TRUE(SamePixels(a, b));
    EXPECT_FALSE(SamePixels(a, src));

    DeformSamplingCounter = 5;
    TBitmap c(src), d(src);
    PinchRectTo(src, c, flag, r, 0.5);
    DeformSamplingCounter = 5;
    PinchRect(d, flag, r, 0.5);
    EXPECT_TRUE(SamePixels(c, d));
    EXPECT_FALSE(SamePixels(c, src));
    // No displacement on the axes through the centre.
    EXPECT_EQ(c.GetPixel(3 + 15, 10), src.GetPixel(3 + 15, 10));
    EXPECT_EQ(c.GetPixel(8, 4 + 16), src.GetPixel(8, 4 + 16));
  }
  // Dabs too small for their inner radius change nothing but still count.
  DeformSamplingCounter = 0;
  TBitmap tiny(src);
  TwirlRect(tiny, true, TRect(0, 0, 4, 4), 1);
  PinchRect(tiny, true, TRect(0, 0, 1, 1), 1);
  BulgeRect(tiny, TRect(0, 0, 3, 3), 1);
  EXPECT_TRUE(SamePixels(tiny, src));
  EXPECT_EQ(DeformSamplingCounter, 3);
}
