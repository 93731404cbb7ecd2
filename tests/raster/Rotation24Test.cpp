/*
 * Checks the rotation of whole pictures: quarter turns done in place, turns by a free angle with
 * or without a grown canvas, and the mapping of a single point. The free rotation works backwards,
 * taking a target pixel to the source position it samples by the opposite turn about the two
 * centres. RotatePoint is held to the matching forward direction, from source to target.
 */
#include "raster/resample/Rotation24.h"

#include <gtest/gtest.h>

#include <cmath>

#include "RasterTestUtil.h"
#include "raster/pixels/ScanMan.h"

using namespace rastertest;

// Source row y becomes target column H - 1 - y and source column x becomes target row x, so the
// bottom-left pixel (0, 2) lands on (0, 0).
TEST(Rotation24, QuarterTurnClockwiseReadsTheLeftColumnFromTheBottom) {
  const TBitmap src = Numbered(4, 3);
  TBitmap b(src);
  RotateBitmap90(b, true);
  ASSERT_EQ(b.Width(), 3);
  ASSERT_EQ(b.Height(), 4);
  for (int x = 0; x < 3; ++x) EXPECT_EQ(b.GetPixel(x, 0), src.GetPixel(0, 2 - x));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(b.GetPixel(3 - 1 - y, x), src.GetPixel(x, y));
}

TEST(Rotation24, QuarterTurnAnticlockwiseSendsTopLeftToBottomLeft) {
  const TBitmap src = Numbered(3, 2);
  TBitmap b(src);
  RotateBitmap90(b, false);
  ASSERT_EQ(b.Width(), 2);
  ASSERT_EQ(b.Height(), 3);
  EXPECT_EQ(b.GetPixel(0, 2), src.GetPixel(0, 0));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(b.GetPixel(y, 3 - 1 - x), src.GetPixel(x, y));
}

TEST(Rotation24, QuarterTurnOfALargePictureCrossesTiles) {
  const TBitmap src = Numbered(150, 70, 3);
  TBitmap b(src);
  RotateBitmap90(b, true);
  RotateBitmap90(b, false);
  EXPECT_TRUE(SamePixels(b, src)) << FirstDifference(b, src);
  // The first pair of turns has restored the source, so these two start from it again and add up
  // to a half turn: (0, 0) goes to (149, 69).
  RotateBitmap90(b, true);
  RotateBitmap90(b, true);
  for (int y = 0; y < 70; ++y)
    for (int x = 0; x < 150; ++x) ASSERT_EQ(b.GetPixel(149 - x, 69 - y), src.GetPixel(x, y));
}

TEST(Rotation24, QuarterTurnOfAnEmptyPictureDoesNothing) {
  TBitmap b;
  RotateBitmap90(b, true);
  EXPECT_TRUE(b.Empty());
}

TEST(Rotation24, AngleZeroLeavesThePictureUntouched) {
  // The 8-bit format makes a conversion visible: angle 0 has to leave even the depth alone, while
  // a real turn gives pf24bit.
  TBitmap b(5, 4, pf8bit);
  RotateBitmap(b, true, clRed, 0, 1);
  EXPECT_EQ(b.PixelFormat(), pf8bit);
  EXPECT_EQ(b.Width(), 5);
  EXPECT_EQ(b.Height(), 4);
}

TEST(Rotation24, AngleZeroCopiesWhateverEnlargeSays) {
  const TBitmap src = Numbered(7, 3);
  for (bool enlarge : {false, true}) {
    TBitmap t(2, 2);
    RotateBitmapTo(src, t, enlarge, 0, clRed, 2);
    EXPECT_TRUE(SamePixels(t, src));
  }
}

// The centre is (W/2, H/2) without a half-pixel offset: for 90 degrees target
// column x samples source row 2 - x, so column 0 lies below the source.
TEST(Rotation24, NinetyDegreesEnlargedKeepsTheCentreOfThePictureCorners) {
  const TBitmap src = Numbered(4, 2);
  TBitmap t;
  RotateBitmapTo(src, t, true, 90, clFuchsia, 0);
  ASSERT_EQ(t.Width(), 2);
  ASSERT_EQ(t.Height(), 4);
  // Column 1 samples source row 2 - 1 = 1. Column 0 samples row 2, one past the last, and shows
  // the background; source row 0 appears nowhere.
  for (int y = 0; y < 4; ++y) {
    EXPECT_EQ(t.GetPixel(1, y), src.GetPixel(y, 1));
    EXPECT_EQ(t.GetPixel(0, y), clFuchsia);
  }
}

TEST(Rotation24, FortyFiveDegreesEnlargedOnAHundredSquareGives142) {
  TBitmap b = Filled(100, 100, clBlue);
  RotateBitmap(b, true, clWhite, 45, 1);
  // The diagonal, 100 x sqrt(2) = 141.42, is rounded up.
  EXPECT_EQ(b.Width(), 142);
  EXPECT_EQ(b.Height(), 142);
  EXPECT_EQ(b.PixelFormat(), pf24bit);
  EXPECT_EQ(b.GetPixel(0, 0), clWhite);
  EXPECT_EQ(b.GetPixel(71, 71), clBlue);
}

TEST(Rotation24, WithoutEnlargeTheCanvasKeepsItsSizeAndCornersShowTheBackground) {
  TBitmap b = Filled(40, 20, clBlue);
  RotateBitmap(b, false, clRed, 30, 2);
  EXPECT_EQ(b.Width(), 40);
  EXPECT_EQ(b.Height(), 20);
  // Pixel (0, 0) lies (-20, -10) from the centre; turned back by 30 degrees it samples column
  // -2.3, left of the source.
  EXPECT_EQ(b.GetPixel(0, 0), clRed);
  EXPECT_EQ(b.GetPixel(39, 19), clRed);
  EXPECT_EQ(b.GetPixel(20, 10), clBlue);
}

// The inline nearest and bilinear paths must give the manager's samples.
TEST(Rotation24, EveryModeMatchesTheRowManagersSampler) {
  TBitmap src = Numbered(23, 17, 5);
  for (int mode = 0; mode <= 4; ++mode)
    for (double angle : {17.0, -33.5, 90.0, 180.0, 271.25}) {
      for (bool enlarge : {false, true}) {
        TBitmap t;
        RotateBitmapTo(src, t, enlarge, angle, clNavy, TSamplingMode(mode));
        TScanLinesManagerEx man(src, TRect(0, 0, 23, 17));
        man.Background = ColorToPixel24(clNavy);
        man.SetSamplingMode(TSamplingMode(mode));
        // The angle is negated because the sampling runs from target to source.
        const double c = std::cos(-angle * M_PI / 180), s = std::sin(-angle * M_PI / 180);
        for (int y = 0; y < t.Height(); ++y)
          for (int x = 0; x < t.Width(); ++x) {
            const double dx = x - t.Width() / 2.0, dy = y - t.Height() / 2.0;
            // The offset from the target's centre is turned back and added to the source's centre,
            // 23 / 2 and 17 / 2. The comparison allows no tolerance.
            const TPixel24 p = man.Sample(dx * c - dy * s + 11.5, dx * s + dy * c + 8.5);
            ASSERT_EQ(GetPixel24(t, x, y), p) << "mode " << mode << " angle " << angle << " at " << x << "," << y;
          }
      }
    }
}

TEST(Rotation24, EmptySourceGivesAnEmptyTarget) {
  TBitmap src, t(3, 3);
  RotateBitmapTo(src, t, true, 30, clRed, 1);
  EXPECT_TRUE(t.Empty());
}

TEST(Rotation24, SourceOfAnotherDepthIsReadAsTwentyFourBits) {
  TBitmap src(6, 6, pf8bit);
  src.FillColor(clBlack);
  TBitmap t;
  RotateBitmapTo(src, t, false, 10, clWhite, 1);
  EXPECT_EQ(t.PixelFormat(), pf24bit);
  EXPECT_EQ(t.GetPixel(3, 3), clBlack);
}

TEST(Rotation24, RotatePointIsTheForwardMapOfTheSampling) {
  TPoint q;
  // The point 5 above the centre ends 5 to its right, at x = 10: one past the last column, so the
  // result is not clamped to the picture.
  RotatePoint(TPoint(5, 0), 10, 10, 90, 10, 10, q);
  EXPECT_EQ(q, TPoint(10, 5));  // above the centre goes to its right
  // 4 x 2 turned by 90: target (x, y) samples source (y, 2 - x).
  for (int x = 0; x < 2; ++x)
    for (int y = 0; y < 4; ++y) {
      RotatePoint(TPoint(y, 2 - x), 4, 2, 90, 2, 4, q);
      EXPECT_EQ(q, TPoint(x, y));
    }
  RotatePoint(TPoint(3, 4), 8, 6, 0, 8, 6, q);
  EXPECT_EQ(q, TPoint(3, 4));
  // The corner is (-5, -5) from the centre, 7.07 long; turned by 45 degrees it points straight up
  // and ends at (7, -0.07), which gives (7, 0).
  RotatePoint(TPoint(0, 0), 10, 10, 45, 14, 14, q);  // the top-left corner goes to the top centre
  EXPECT_EQ(q, TPoint(7, 0));
}
