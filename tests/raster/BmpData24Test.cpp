/*
 * Pins down the pixel helpers with exact expected values: conversion between colour forms, reading
 * with bounds, comparison with a tolerance, mixing, rounding to a byte and bilinear interpolation.
 * The mixing functions change a pixel in place, so their cases run from a table of start value,
 * call and result. The rounding rules matter most here, since a result off by one fails.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "raster/pixels/BmpData24.h"

namespace {
// Takes the channels in blue, green, red order, the reverse of RGB(). The casts are needed because
// braces do not allow narrowing from int.
TPixel24 Px(int b, int g, int r) { return {uint8_t(b), uint8_t(g), uint8_t(r)}; }
}  // namespace

TEST(BmpData24, ColourAndPackedForms) {
  EXPECT_EQ(ColorToPixel24(RGB(1, 2, 3)), Px(3, 2, 1));
  EXPECT_EQ(ColorToPixel24(clBtnFace), ColorToPixel24(ColorToRGB(clBtnFace)));
  // The packed form holds red in the high byte and blue in the low one, while RGB(1, 2, 3) holds
  // red in the low byte.
  EXPECT_EQ(PixelToPacked24(Px(3, 2, 1)), 0x010203u);
  EXPECT_EQ(PackedToPixel24(0xFF010203u), Px(3, 2, 1));  // the fourth byte is ignored
  EXPECT_EQ(InvertedPixel24(Px(0, 100, 255)), Px(255, 155, 0));
}

TEST(BmpData24, GetPixel24IsBlackOutside) {
  TBitmap bmp(3, 2);
  bmp.FillColor(RGB(10, 20, 30));
  EXPECT_EQ(GetPixel24(bmp, 2, 1), Px(30, 20, 10));
  // One step past each of the four sides: x = 3 and y = 2 equal the width and height, so they
  // already count as outside.
  for (auto [x, y] : {std::pair{-1, 0}, {3, 0}, {0, 2}, {0, -1}}) EXPECT_EQ(GetPixel24(bmp, x, y), Px(0, 0, 0));
  TBitmap grey(2, 2, pf8bit);
  grey.SetPixel(1, 1, clWhite);
  EXPECT_EQ(GetPixel24(grey, 1, 1), Px(255, 255, 255));
}

TEST(BmpData24, SamePixel24) {
  EXPECT_TRUE(SamePixel24(0, Px(1, 2, 3), Px(1, 2, 3)));
  EXPECT_FALSE(SamePixel24(0, Px(1, 2, 3), Px(1, 2, 4)));
  EXPECT_FALSE(SamePixel24(-3, Px(1, 2, 3), Px(1, 2, 4)));
  // The tolerance is inclusive and applies to each channel alone: differences of 10 and 10 pass
  // although they add up to 20, while a single 11 fails.
  EXPECT_TRUE(SamePixel24(10, Px(100, 100, 100), Px(110, 90, 100)));
  EXPECT_FALSE(SamePixel24(10, Px(100, 100, 100), Px(111, 90, 100)));
}

TEST(BmpData24, MixingRules) {
  struct Case {
    const char* name;
    TPixel24 start;
    void (*mix)(TPixel24&);
    TPixel24 out;
  };
  // The change is cut towards zero, not the result: half of 255 is 127.5, so going up gives 0 +
  // 127 and going down 255 - 127 = 128. Masks run against alpha: mask 255 keeps the pixel and
  // alpha 255 replaces it. The key test is inclusive, so with tolerance 2 a difference of 2 holds
  // the pixel back and 3 lets it be painted.
  const Case cases[] = {
      {"50% up", Px(0, 0, 0), [](TPixel24& p) { MixPixel24(p, 50, Px(255, 255, 255)); }, Px(127, 127, 127)},
      {"50% down", Px(255, 255, 255), [](TPixel24& p) { MixPixel24(p, 50, Px(0, 0, 0)); }, Px(128, 128, 128)},
      {"100% copies", Px(9, 9, 9), [](TPixel24& p) { MixPixel24(p, 100, Px(1, 2, 3)); }, Px(1, 2, 3)},
      {"mask 255 keeps", Px(9, 9, 9), [](TPixel24& p) { MixPixelMask24(p, 255, Px(1, 2, 3)); }, Px(9, 9, 9)},
      {"mask 0 replaces", Px(9, 9, 9), [](TPixel24& p) { MixPixelMask24(p, 0, Px(1, 2, 3)); }, Px(1, 2, 3)},
      {"mask 128", Px(0, 0, 0), [](TPixel24& p) { MixPixelMask24(p, 128, Px(255, 255, 255)); }, Px(127, 127, 127)},
      {"mask opacity", Px(0, 0, 0),
       [](TPixel24& p) { MixPixelMaskOpacity24(p, 50, 0, Px(255, 255, 255)); }, Px(127, 127, 127)},
      {"mask opacity full", Px(0, 0, 0),
       [](TPixel24& p) { MixPixelMaskOpacity24(p, 100, 0, Px(7, 8, 9)); }, Px(7, 8, 9)},
      {"skip key", Px(5, 5, 5),
       [](TPixel24& p) { MixPixelSkipKey24(p, 100, 2, Px(250, 250, 250), Px(252, 248, 250)); }, Px(5, 5, 5)},
      {"not the key", Px(5, 5, 5),
       [](TPixel24& p) { MixPixelSkipKey24(p, 100, 2, Px(250, 250, 250), Px(253, 250, 250)); }, Px(250, 250, 250)},
      {"alpha 255", Px(0, 0, 0), [](TPixel24& p) { MixPixelAlpha24(p, 255, Px(7, 8, 9)); }, Px(7, 8, 9)},
      {"alpha 0", Px(4, 4, 4), [](TPixel24& p) { MixPixelAlpha24(p, 0, Px(7, 8, 9)); }, Px(4, 4, 4)},
      {"alpha 100", Px(0, 0, 255), [](TPixel24& p) { MixPixelAlpha24(p, 100, Px(255, 255, 0)); }, Px(100, 100, 155)},
      {"alpha opacity", Px(0, 0, 0),
       [](TPixel24& p) { MixPixelAlphaOpacity24(p, 50, 255, Px(255, 255, 255)); }, Px(127, 127, 127)},
  };
  for (const auto& c : cases) {
    TPixel24 p = c.start;
    c.mix(p);
    EXPECT_EQ(p, c.out) << c.name;
  }
}

TEST(BmpData24, ClampToByteRoundsThenClamps) {
  // Ties go to the even number, as 2.5 and 3.5 show, but anything above 254 already becomes 255.
  // The value 1e300 must be limited before it is turned into an integer, where it would not fit,
  // and NAN ends as 0.
  const struct {
    double in;
    int out;
  } cases[] = {{254.3, 255}, {254.0001, 255}, {254, 254}, {253.5, 254}, {254.6, 255}, {255.4, 255},
               {1e300, 255}, {-0.2, 0},       {2.5, 2},   {3.5, 4},     {0.5, 0},     {0.51, 1},
               {-1e300, 0},  {NAN, 0}};
  for (const auto& c : cases) EXPECT_EQ(ClampToByte(c.in), c.out) << c.in;
}

TEST(BmpData24, BilinearMix24) {
  const uint32_t tl = 0x000000, tr = 0xFF0000, bl = 0x00FF00, br = 0x0000FF;
  EXPECT_EQ(BilinearMix24(tl, tr, bl, br, 0, 0), tl);
  EXPECT_EQ(BilinearMix24(tl, tr, bl, br, 1, 1), br);
  EXPECT_EQ(BilinearMix24(tl, tr, bl, br, 0.5, 0.5), 0x404040u);  // 63.75 rounds to 64
  // The fifth argument is the horizontal fraction: halfway from the left value 1 to the right
  // value 2.
  EXPECT_EQ(BilinearMix24(0x000001, 0x000002, 0x000001, 0x000002, 0.5, 0), 0x000002u);  // 1.5 -> 2
  EXPECT_EQ(SamplingModeBilinear(true), 1);
  EXPECT_EQ(SamplingModeBicubic(true), 2);
  EXPECT_EQ(SamplingModeBicubic(false), 0);
}
