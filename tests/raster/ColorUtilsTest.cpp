/*
 * Pins the integer arithmetic of the colour helpers: swapping, tolerance, mixing, luminance and
 * the conversions between RGB and HSV. Hue is in whole degrees, and saturation and value run from
 * 0 to 255. Most tests walk a table of hand-worked cases chosen where truncation, clamping or an
 * out-of-range argument decides the result, and the last one sends colours to HSV and back.
 */
#include <gtest/gtest.h>

#include "raster/pixels/ColorUtils.h"

TEST(ColorUtils, SwapRedBlueAndTolerance) {
  EXPECT_EQ(SwapRedBlue(0x00123456), 0x00563412);
  EXPECT_EQ(SwapRedBlue(SwapRedBlue(0x00ABCDEF)), 0x00ABCDEF);
  EXPECT_EQ(SwapRedBlue(clWindow), SwapRedBlue(ColorToRGB(clWindow)));  // system colours resolve
  // The limit is inclusive and applies per channel: differences of 10 and 10 pass although they
  // add up to 20.
  EXPECT_TRUE(ColorsWithinTolerance(RGB(100, 100, 100), RGB(110, 90, 100), 10));
  EXPECT_FALSE(ColorsWithinTolerance(RGB(100, 100, 100), RGB(111, 100, 100), 10));
  EXPECT_TRUE(ColorsWithinTolerance(RGB(1, 2, 3), RGB(1, 2, 3), 0));
  EXPECT_FALSE(ColorsWithinTolerance(RGB(1, 2, 3), RGB(1, 2, 3), -1));
}

TEST(ColorUtils, MixColors) {
  const TColor sys = clBtnFace;
  // A channel moves by (B - A) x percent div 100, truncated toward zero: at 50, 0 rises to 127 and
  // 255 falls by 127 to 128.
  const struct {
    TColor a, b;
    int percent;
    TColor out;
  } cases[] = {
      {sys, clWhite, 0, sys},                      // A exactly as given
      {sys, clWhite, -5, sys},
      {clBlack, sys, 100, ColorToRGB(sys)},       // B resolved
      {sys, clWhite, 101, sys},                    // above 100: A exactly as given
      {RGB(1, 2, 3), clWhite, 1000, RGB(1, 2, 3)},
      {RGB(0, 255, 10), RGB(255, 0, 20), 50, RGB(127, 128, 15)},
      {RGB(200, 200, 200), RGB(0, 0, 0), 1, RGB(198, 198, 198)},
  };
  for (const auto& c : cases) EXPECT_EQ(MixColors(c.a, c.b, c.percent), c.out) << c.percent;
}

TEST(ColorUtils, Luminance) {
  // Not 255: weights of 77, 150 and 28 add up to 255, and 255 x 255 shr 8 = 254.
  EXPECT_EQ(ColorLuminance(clWhite), 254);
  EXPECT_EQ(ColorLuminance(clBlack), 0);
  EXPECT_EQ(ColorLuminance(clRed), 76);    // 255 x 77 shr 8
  EXPECT_EQ(ColorLuminance(clLime), 149);  // 255 x 150 shr 8
  EXPECT_EQ(ColorLuminance(clBlue), 27);
}

TEST(ColorUtils, HSVToRGB) {
  // Here 15300 is 255 x 60. For {30, 128, 200}: blue is 200 - 200 x 128 div 255 = 100, and green
  // is 200 - 200 x 128 x 30 div 15300 = 150.
  const struct {
    int h, s, v, r, g, b;
  } cases[] = {
      {0, 255, 255, 255, 0, 0},   {120, 255, 255, 0, 255, 0}, {240, 255, 255, 0, 0, 255},
      {60, 255, 255, 255, 255, 0}, {300, 255, 255, 255, 0, 255}, {77, 200, 0, 0, 0, 0},
      {200, 0, 90, 90, 90, 90},
      // hue div 60 outside 0..5 is black
      {360, 255, 255, 0, 0, 0},   {480, 200, 90, 0, 0, 0},    {-60, 255, 255, 0, 0, 0},
      {-120, 255, 255, 0, 0, 0},  {360, 0, 90, 90, 90, 90},   // grey whatever the hue
      {359, 255, 255, 255, 0, 5},
      // -30 div 60 = 0, -30 mod 60 = -30: t = 255 - 255 x 255 x 90 div 15300, clamped
      {-30, 255, 255, 255, 0, 0},
      // i = 0, f = 30: t = 255 - 255 x 255 x 30 div 15300 = 128
      {30, 255, 255, 255, 128, 0},
      {30, 128, 200, 200, 150, 100},
  };
  for (const auto& c : cases) {
    int r, g, b;
    HSVToRGB(c.h, c.s, c.v, r, g, b);
    EXPECT_EQ(r, c.r) << c.h << "," << c.s << "," << c.v;
    EXPECT_EQ(g, c.g) << c.h << "," << c.s << "," << c.v;
    EXPECT_EQ(b, c.b) << c.h << "," << c.s << "," << c.v;
    EXPECT_EQ(HSVToColor(c.h, c.s, c.v), RGB(c.r, c.g, c.b));
  }
}

TEST(ColorUtils, RGBToHSV) {
  // Negative hues wrap by 360: for {255, 0, 128}, -128 x 60 div 255 = -30, giving 330. Truncation
  // to 0 must not wrap, since HSVToRGB turns hue 360 black.
  const struct {
    int r, g, b, h, s, v;
  } cases[] = {
      {255, 255, 255, 0, 0, 255}, {0, 0, 255, 240, 255, 255}, {0, 0, 0, 0, 0, 0},
      {255, 0, 0, 0, 255, 255},   {0, 255, 0, 120, 255, 255}, {255, 0, 128, 330, 255, 255},
      {200, 150, 100, 30, 127, 200},
      {255, 0, 1, 0, 255, 255},  // (0 - 1) x 60 div 255 truncates to 0
  };
  for (const auto& c : cases) {
    int h, s, v;
    RGBToHSV(c.r, c.g, c.b, h, s, v);
    EXPECT_EQ(h, c.h) << c.r << "," << c.g << "," << c.b;
    EXPECT_EQ(s, c.s) << c.r << "," << c.g << "," << c.b;
    EXPECT_EQ(v, c.v) << c.r << "," << c.g << "," << c.b;
    ColorToHSV(RGB(c.r, c.g, c.b), h, s, v);
    EXPECT_EQ(h, c.h);
  }
}

TEST(ColorUtils, HSVRoundTripOfPrimariesAndGreys) {
  for (TColor c : {clRed, clLime, clBlue, clYellow, clAqua, clFuchsia, clWhite, clBlack, clGray, clSilver}) {
    int h, s, v;
    ColorToHSV(c, h, s, v);
    EXPECT_EQ(HSVToColor(h, s, v), c) << std::hex << c;
  }
  // Any colour comes back within a few levels per channel.
  for (int r = 0; r < 256; r += 17)
    for (int g = 0; g < 256; g += 17)
      for (int b = 0; b < 256; b += 17) {
        int h, s, v, r2, g2, b2;
        RGBToHSV(r, g, b, h, s, v);
        HSVToRGB(h, s, v, r2, g2, b2);
        // One degree of hue is worth up to 255 / 60 = 4.25 levels, so truncated hues cannot
        // restore each channel exactly.
        EXPECT_NEAR(r2, r, 6);
        EXPECT_NEAR(g2, g, 6);
        EXPECT_NEAR(b2, b, 6);
      }
}
