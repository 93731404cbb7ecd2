/*
 * Checks the 24-bit colour filters on small pictures whose results can be worked out by hand: tone
 * tables, grey, tint, hue, threshold and dither, then filters that read other pixels, such as
 * mosaic, emboss, diffuse and the kernels. Each test builds its own bitmaps, runs a filter on them
 * and reads single pixels back. Since most calls overwrite their picture, a copy is taken first
 * wherever the old pixels are needed. The last test runs the two-picture forms against the
 * in-place ones, so it rests on the values checked before it.
 */
#include <gtest/gtest.h>

#include "RasterTestUtil.h"
#include "raster/pixels/RectUtils.h"
#include "raster/kernels/Filtres24.h"
#include "raster/pixels/ColorUtils.h"

using namespace rastertest;

namespace {
TBitmap OnePixel(TColor c) { return Filled(1, 1, c); }
// One channel is enough where the picture is grey or carries its information in red.
int Red(const TBitmap& b, int x = 0, int y = 0) { return GetRValue(b.GetPixel(x, y)); }
// Each byte value 0..255 once per channel along a row.
TBitmap Ramp() {
  TBitmap b(256, 1, pf24bit);
  for (int v = 0; v < 256; ++v) b.SetPixel(v, 0, RGB(v, v, v));
  return b;
}
}  // namespace

// The weights are 0.3, 0.59 and 0.11 for red, green and blue. Pure red gives 76.5, cut to 76. Grey
// 15 should give 15, but the weights are not exact in binary and the sum falls just below, so
// truncation gives 14; white still reaches 255. Rounding in place of truncating would break the
// first two cases.
TEST(Filtres24, GreyLevelIsTruncatedInExtendedPrecision) {
  struct Case { TColor in; int grey; } cases[] = {
      {RGB(255, 0, 0), 76}, {RGB(15, 15, 15), 14}, {clWhite, 255}, {clBlack, 0}, {RGB(0, 0, 255), 28}, {RGB(0, 255, 0), 150}};
  for (const auto& c : cases) {
    TBitmap p = OnePixel(c.in);
    Grayscale24(p, UnboundedRect);
    EXPECT_EQ(p.GetPixel(0, 0), RGB(c.grey, c.grey, c.grey)) << std::hex << c.in;
  }
}

// Every colour once: the integer path and the extended sum agree everywhere.
TEST(Filtres24, GreyscaleOfEveryColourIsTheExtendedSumTruncated) {
  // 4096 x 4096 is 2^24, one pixel for each 24-bit colour, with the colour number c as its pixel
  // index. The bitmap takes about 48 MB.
  TBitmap all(4096, 4096, pf24bit);
  for (int y = 0; y < 4096; ++y) {
    uint8_t* p = all.ScanLine(y);
    for (int x = 0; x < 4096; ++x, p += 3) {
      const int c = y * 4096 + x;
      // Rows are stored blue, green, red, so the low byte of c is blue. The check below takes c
      // apart the same way.
      p[0] = uint8_t(c), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c >> 16);
    }
  }
  Grayscale24(all, UnboundedRect);
  int wrong = 0;
  for (int y = 0; y < 4096; ++y) {
    const uint8_t* p = all.ScanLine(y);
    for (int x = 0; x < 4096; ++x, p += 3) {
      const int c = y * 4096 + x, b = c & 255, g = (c >> 8) & 255, r = c >> 16;
      // The long double literals and the order of the sum are part of the expected result: less
      // precision or another order can move a sum across a whole number and change the truncated
      // byte.
      const uint8_t want = uint8_t(0.11L * b + 0.59L * g + 0.3L * r);
      // Mismatches are counted and checked once at the end, which spares some 16 million
      // assertions.
      wrong += p[0] != want || p[1] != want || p[2] != want;
    }
  }
  EXPECT_EQ(wrong, 0);
}

// Each case sends one grey pixel through one filter. Brightness moves a share of the distance to
// the limit, truncated: 100 at +50 gains 77 of the 155 left and gives 177, while 101 at -50 loses
// 50 and gives 51. Gamma 2 gives 255 x sqrt(64 / 255) = 127.7, cut to 127. A gamma of 0 or below
// changes nothing.
TEST(Filtres24, TablesOfTheByteFilters) {
  // The lambdas capture nothing, so they convert to plain function pointers and the table can hold
  // filters with different parameters.
  struct Case {
    const char* name;
    void (*apply)(TBitmap&);
    // Posterize by 64 rounds down to a multiple, so 191 gives 128, but 192 goes to full 255. The
    // range contrast takes 140, which is 40 above the centre 100, to 100 + 60 = 160; the result
    // may leave the range 50 to 150, while an input outside it stays put. A noise amount of 1
    // changes nothing, so these two cases do not depend on the random draw.
    int in, out;
  } cases[] = {
      {"posterize 63", [](TBitmap& b) { Posterize24(b, 64, UnboundedRect); }, 63, 0},
      {"posterize 64", [](TBitmap& b) { Posterize24(b, 64, UnboundedRect); }, 64, 64},
      {"posterize 191", [](TBitmap& b) { Posterize24(b, 64, UnboundedRect); }, 191, 128},
      {"posterize 192", [](TBitmap& b) { Posterize24(b, 64, UnboundedRect); }, 192, 255},
      {"posterize step 1", [](TBitmap& b) { Posterize24(b, 1, UnboundedRect); }, 77, 77},
      {"brightness 50", [](TBitmap& b) { Brightness24(b, 50, UnboundedRect); }, 100, 177},
      {"brightness -100", [](TBitmap& b) { Brightness24(b, -100, UnboundedRect); }, 200, 0},
      {"brightness 100", [](TBitmap& b) { Brightness24(b, 100, UnboundedRect); }, 3, 255},
      {"brightness -50", [](TBitmap& b) { Brightness24(b, -50, UnboundedRect); }, 101, 51},
      {"contrast 128", [](TBitmap& b) { Contrast24(b, 100, UnboundedRect); }, 128, 128},
      {"contrast 200", [](TBitmap& b) { Contrast24(b, 100, UnboundedRect); }, 200, 255},
      {"contrast 50", [](TBitmap& b) { Contrast24(b, 100, UnboundedRect); }, 50, 0},
      {"range lo=hi", [](TBitmap& b) { ContrastInRange24(b, 50, 90, 90, 100, UnboundedRect); }, 90, 90},
      {"range inside", [](TBitmap& b) { ContrastInRange24(b, 50, 50, 150, 100, UnboundedRect); }, 140, 160},
      {"range outside", [](TBitmap& b) { ContrastInRange24(b, 50, 50, 150, 100, UnboundedRect); }, 160, 160},
      {"gamma 2", [](TBitmap& b) { Gamma24(b, 2, UnboundedRect); }, 64, 127},
      {"gamma 1", [](TBitmap& b) { Gamma24(b, 1, UnboundedRect); }, 64, 64},
      {"gamma 0", [](TBitmap& b) { Gamma24(b, 0, UnboundedRect); }, 64, 64},
      {"gamma negative", [](TBitmap& b) { Gamma24(b, -2, UnboundedRect); }, 64, 64},
      {"invert", [](TBitmap& b) { Invert24(b, UnboundedRect); }, 55, 200},
      {"noise of amount 1", [](TBitmap& b) { AddNoise24(b, 1, UnboundedRect); }, 123, 123},
      {"mono noise of amount 1", [](TBitmap& b) { AddMonoNoise24(b, 1, UnboundedRect); }, 123, 123},
      {"tint 0", [](TBitmap& b) { TintToColor24(b, clWhite, 0, UnboundedRect); }, 40, 40},
      {"tint 50", [](TBitmap& b) { TintToColor24(b, clWhite, 50, UnboundedRect); }, 41, 148},
      {"tint -50", [](TBitmap& b) { TintToColor24(b, clWhite, -50, UnboundedRect); }, 41, 0},
  };
  // Tint 50 towards white takes 41 to (41 + 255) / 2 = 148. A negative percentage moves away from
  // the colour instead: 41 - 107 lies below 0 and is clamped to 0.
  for (const auto& c : cases) {
    TBitmap p = OnePixel(RGB(c.in, c.in, c.in));
    c.apply(p);
    EXPECT_EQ(p.GetPixel(0, 0), RGB(c.out, c.out, c.out)) << c.name;
  }
}

TEST(Filtres24, TintPercentBeyondAHundredActsAsAHundred) {
  // The ramp holds each byte value, so the limit is checked for all inputs, not just for one
  // pixel.
  TBitmap a = Ramp(), b = Ramp(), c = Ramp(), d = Ramp();
  TintToColor24(a, RGB(30, 140, 220), 150, UnboundedRect);
  TintToColor24(b, RGB(30, 140, 220), 100, UnboundedRect);
  EXPECT_TRUE(SamePixels(a, b));
  // At 100 % the old pixel no longer counts; the result is the tint colour itself.
  EXPECT_EQ(a.GetPixel(9, 0), RGB(30, 140, 220));
  TintToColor24(c, RGB(30, 140, 220), -150, UnboundedRect);
  TintToColor24(d, RGB(30, 140, 220), -100, UnboundedRect);
  EXPECT_TRUE(SamePixels(c, d));
}

TEST(Filtres24, GammaPerChannelLeavesANonPositiveChannelAlone) {
  TBitmap p = OnePixel(RGB(64, 64, 64));
  // Each channel has its own gamma, in the order red, green, blue. Only red is above 0, so only
  // red changes.
  GammaRGB24(p, 2, 0, -1, UnboundedRect);
  EXPECT_EQ(p.GetPixel(0, 0), RGB(127, 64, 64));
}

TEST(Filtres24, SaturationAroundTheGreyLevel) {
  TBitmap p = OnePixel(RGB(200, 100, 50));  // grey = trunc(5.5 + 59 + 60) = 124
  TBitmap q = p;
  // -100 pulls each channel all the way to the grey level.
  Saturation24(p, -100, UnboundedRect);
  EXPECT_EQ(p.GetPixel(0, 0), RGB(124, 124, 124));
  SaturationRGB24(q, 50, 0, 0, UnboundedRect);
  // Red lies 76 above the grey and moves half of that further away. The channels at 0 % stay
  // exactly as they were.
  EXPECT_EQ(q.GetPixel(0, 0), RGB(200 + 76 / 2, 100, 50));
}

TEST(Filtres24, ThresholdAtLevelZeroFillsWithTheUpperColour) {
  TBitmap p = Numbered(6, 6);
  p.SetPixel(1, 1, clBlack);
  // Black has grey 0, which is not above level 0, and by the rule checked below it would take the
  // lower colour. Level 0 is a case of its own that gives the upper colour.
  Threshold24(p, 0, clBlack, RGB(1, 2, 3), UnboundedRect);
  EXPECT_EQ(p.GetPixel(1, 1), RGB(1, 2, 3));
  TBitmap q = Filled(2, 1, RGB(100, 100, 100));
  q.SetPixel(1, 0, RGB(101, 101, 101));  // grey 100 vs 101
  // The level itself belongs to the lower colour: 100 turns black, 101 white.
  Threshold24(q, 100, clBlack, clWhite, UnboundedRect);
  EXPECT_EQ(q.GetPixel(0, 0), clBlack);
  EXPECT_EQ(q.GetPixel(1, 0), clWhite);
}

TEST(Filtres24, DitherThresholdsEveryPixelOfTheRectangle) {
  // Full width with few rows, few columns with full height, and a rectangle clear of all borders:
  // between them they reach each edge where the error has no neighbour left to go to.
  for (TRect r : {TRect(0, 0, 7, 2), TRect(0, 0, 2, 5), TRect(1, 1, 6, 4)}) {
    TBitmap p = Filled(7, 5, RGB(100, 100, 100));
    DitherMonochrome24(p, r);
    int white = 0;
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x) {
        const TColor c = p.GetPixel(x, y);
        if (x < r.Left || x >= r.Right || y < r.Top || y >= r.Bottom) EXPECT_EQ(c, RGB(100, 100, 100));
        else {
          EXPECT_TRUE(c == clBlack || c == clWhite) << x << "," << y;
          white += c == clWhite;
        }
      }
    // Without the error passed on, a flat 100 would stay below 128 everywhere and turn wholly
    // black, so some white shows that the error is carried along.
    EXPECT_GT(white, 0);
  }
  // The first pixel: 100 < 128 gives black and sends 7 x 100 div 16 = 43 right: 143 is white.
  TBitmap p = Filled(2, 1, RGB(100, 100, 100));
  DitherMonochrome24(p, UnboundedRect);
  EXPECT_EQ(p.GetPixel(0, 0), clBlack);
  EXPECT_EQ(p.GetPixel(1, 0), clWhite);
}

TEST(Filtres24, MosaicBlocksAlignOnThePicture) {
  TBitmap p = Numbered(20, 20);
  const TBitmap before = p;
  // The grid of 10 x 10 blocks starts at the picture's corner, not at the rectangle's. Pixel (5,
  // 5) therefore takes the colour of (0, 0), which lies outside the rectangle and is read but not
  // written. Pixels outside, such as (4, 4), stay.
  Mosaic24(p, 10, TRect(5, 5, 20, 20));
  EXPECT_EQ(p.GetPixel(9, 9), before.GetPixel(0, 0));
  EXPECT_EQ(p.GetPixel(5, 5), before.GetPixel(0, 0));
  EXPECT_EQ(p.GetPixel(15, 12), before.GetPixel(10, 10));
  EXPECT_EQ(p.GetPixel(10, 10), before.GetPixel(10, 10));
  EXPECT_EQ(p.GetPixel(4, 4), before.GetPixel(4, 4));
}

TEST(Filtres24, TintedBandsStartAfterTheGap) {
  TBitmap p = Filled(3, 10, clBlack);
  // Bands of 2 rows with a gap of 1 repeat every 3 rows, and the first band begins at row 1, after
  // a gap.
  TintHorizontalLines24(p, 2, 1, clWhite, 100, UnboundedRect);
  const int want[10] = {0, 255, 255, 0, 255, 255, 0, 255, 255, 0};
  for (int y = 0; y < 10; ++y) EXPECT_EQ(Red(p, 1, y), want[y]) << y;
  TBitmap q = Filled(3, 10, clBlack);
  // Height plus gap is the step from one band to the next. Here it is 0, and in the next call -2,
  // so the row would never move down the picture; both calls leave it unchanged.
  TintHorizontalLines24(q, 0, 0, clWhite, 100, UnboundedRect);  // returns instead of looping
  TintHorizontalLines24(q, 3, -5, clWhite, 100, UnboundedRect);
  EXPECT_TRUE(SamePixels(q, Filled(3, 10, clBlack)));
}

TEST(Filtres24, OverlappingBandsTintTheirCommonRowsTwice) {
  // Bands of 3 every 2 rows from row -1: rows 1, 3, 5 lie in two bands.
  TBitmap p = Filled(2, 7, clBlack);
  // A negative gap makes bands overlap. One tint of 50 % takes 0 to 127, and a second takes 127 to
  // (127 + 255) / 2 = 191. The first band starts above the picture, and only its rows 0 and 1
  // show.
  TintHorizontalLines24(p, 3, -1, clWhite, 50, UnboundedRect);
  const int want[7] = {127, 191, 127, 191, 127, 191, 127};
  for (int y = 0; y < 7; ++y) EXPECT_EQ(Red(p, 1, y), want[y]) << y;
}

TEST(Filtres24, ReplaceColourAndHue) {
  TBitmap p = Filled(3, 1, RGB(100, 50, 25));
  p.SetPixel(1, 0, RGB(101, 50, 25));
  p.SetPixel(2, 0, RGB(128, 128, 128));
  TBitmap q = p;
  // A tolerance of 0 takes exact matches only, so a red of 101 instead of 100 is left alone.
  ReplaceColor24(p, RGB(100, 50, 25), clWhite, 0, UnboundedRect);
  EXPECT_EQ(p.GetPixel(0, 0), clWhite);
  EXPECT_EQ(p.GetPixel(1, 0), RGB(101, 50, 25));
  // Grey has no hue to match or replace, so the third pixel stays. The smallest channel comes back
  // as 26, not 25, because the colour goes through whole-number saturation and value.
  ReplaceHue24(q, RGB(100, 50, 25), RGB(0, 0, 255), 1, UnboundedRect);
  EXPECT_EQ(q.GetPixel(0, 0), RGB(26, 26, 100));  // blue hue, same saturation and value
  EXPECT_EQ(q.GetPixel(2, 0), RGB(128, 128, 128));
}

TEST(Filtres24, HueOperationsKeepGreysGrey) {
  TBitmap p = Filled(2, 1, RGB(255, 0, 0));
  p.SetPixel(1, 0, RGB(90, 90, 90));
  TBitmap q = p;
  // Red is hue 0, so +120 gives green. The next shift works on that result: 120 - 240 = -120 wraps
  // round to 240, which is blue.
  ShiftHue24(p, 120, UnboundedRect);
  EXPECT_EQ(p.GetPixel(0, 0), RGB(0, 255, 0));
  EXPECT_EQ(p.GetPixel(1, 0), RGB(90, 90, 90));
  ShiftHue24(p, -240, UnboundedRect);
  EXPECT_EQ(p.GetPixel(0, 0), RGB(0, 0, 255));
  // Only the hue of the given colour is used. The result is pure green because the red pixel
  // already had full saturation and value.
  SetHueFromColor24(q, RGB(0, 255, 0), UnboundedRect);
  EXPECT_EQ(q.GetPixel(0, 0), RGB(0, 255, 0));
  EXPECT_EQ(q.GetPixel(1, 0), RGB(90, 90, 90));
}

TEST(Filtres24, SetHueKeepsSaturationAndValueAndBlackensPastTheTable) {
  TBitmap p = Filled(3, 1, RGB(200, 150, 100));  // hue 30, saturation 127, value 200
  p.SetPixel(1, 0, RGB(90, 90, 90));
  p.SetPixel(2, 0, RGB(0, 0, 255));
  TBitmap q = p;
  // Saturation 127 and value 200 have to survive, so the expected colour is built from them with
  // the new hue. The blue pixel already has hue 240 and comes back unchanged.
  SetHue24(p, 240, TRect(0, 0, 3, 1));
  int h, s, v;
  ColorToHSV(p.GetPixel(0, 0), h, s, v);
  EXPECT_EQ(h, 240);
  EXPECT_EQ(p.GetPixel(0, 0), HSVToColor(240, 127, 200));
  EXPECT_EQ(p.GetPixel(1, 0), RGB(90, 90, 90));
  EXPECT_EQ(p.GetPixel(2, 0), RGB(0, 0, 255));
  // A hue of 360 is past the table: coloured pixels turn black, greys stay.
  SetHue24(q, 360, UnboundedRect);
  EXPECT_EQ(q.GetPixel(0, 0), clBlack);
  EXPECT_EQ(q.GetPixel(1, 0), RGB(90, 90, 90));
  EXPECT_EQ(q.GetPixel(2, 0), clBlack);
}

TEST(Filtres24, Measurements) {
  TBitmap p = Filled(4, 1, RGB(10, 0, 0));
  p.SetPixel(1, 0, RGB(200, 0, 0));
  p.SetPixel(2, 0, RGB(100, 0, 0));
  p.SetPixel(3, 0, RGB(210, 0, 0));
  uint8_t r = 7, g = 7, b = 7;
  // Only values from 50 to 205 count, for each channel by itself: red averages 200 and 100 to 150
  // and leaves out 10 and 210. A channel with no value in range leaves its output as the caller
  // set it, so callers need to initialise all three.
  ChannelMeansInRange24(p, UnboundedRect, 50, 205, r, g, b);
  EXPECT_EQ(r, 150);
  EXPECT_EQ(g, 7);  // no green value in range
  TBitmap t = Filled(5, 1, RGB(34, 34, 34));  // grey 34
  t.SetPixel(1, 0, RGB(10, 10, 10));           // grey 10
  t.SetPixel(2, 0, RGB(200, 200, 200));        // grey 200
  t.SetPixel(3, 0, RGB(201, 201, 201));        // grey 201
  t.SetPixel(4, 0, RGB(0, 0, 30));             // grey 3
  int dark = -1, mid = -1, light = -1;
  // Both limits belong to the middle range, so greys 10, 34 and 200 make 3. Blue 30 has a grey of
  // only 3 and counts as dark.
  CountToneRanges24(t, UnboundedRect, 10, 200, dark, mid, light);
  EXPECT_EQ(dark, 1);
  EXPECT_EQ(mid, 3);
  EXPECT_EQ(light, 1);
  // This rectangle lies wholly outside the picture. The counts are not set to zero; they keep the
  // values of the call before.
  CountToneRanges24(t, TRect(9, 9, 10, 10), 10, 200, dark, mid, light);
  EXPECT_EQ(mid, 3);
}

TEST(Filtres24, SwapModes) {
  // Three different channel values make each reordering visible. A mode outside the list, here -1,
  // acts like mode 4 and exchanges red and blue.
  struct Case { int mode; TColor out; } cases[] = {
      {0, RGB(1, 3, 2)}, {1, RGB(2, 1, 3)}, {2, RGB(2, 3, 1)}, {3, RGB(3, 1, 2)}, {4, RGB(3, 2, 1)}, {-1, RGB(3, 2, 1)}};
  for (const auto& c : cases) {
    TBitmap p = OnePixel(RGB(1, 2, 3));
    SwapRGB24(p, c.mode, UnboundedRect);
    EXPECT_EQ(p.GetPixel(0, 0), c.out) << c.mode;
  }
}

TEST(Filtres24, EmbossByOffset) {
  const TBitmap src = Numbered(8, 8);
  TBitmap flat = src;
  // The result is pixel + colour / 2 - shifted pixel. With no shift the two pixels cancel and half
  // the colour is left, 51 giving 25 by truncation.
  Emboss24(src, flat, 0, 0, RGB(200, 100, 51), UnboundedRect);
  EXPECT_EQ(flat.GetPixel(3, 3), RGB(100, 50, 25));
  // Each direction with the shift it stands for at distance 2. Number 9 shows that an unlisted
  // direction falls back to up and left. From (4, 4) each shift stays within the 8 x 8 picture.
  struct Case { int dir, dx, dy; } cases[] = {{0, 2, 0}, {1, 2, -2}, {2, 0, -2}, {3, -2, 2}, {4, -2, 0}, {5, 2, 2}, {6, 0, 2}, {9, -2, -2}};
  for (const auto& c : cases) {
    TBitmap dst = Filled(8, 8, clBlack);
    Emboss24(src, dst, c.dir, 2, RGB(200, 200, 200), UnboundedRect);
    // Half of 200 is the base of 100; the difference of the two pixels is added to it and the sum
    // clamped to a byte.
    const int want = std::clamp(GetRValue(src.GetPixel(4, 4)) + 100 - GetRValue(src.GetPixel(4 + c.dx, 4 + c.dy)), 0, 255);
    EXPECT_EQ(Red(dst, 4, 4), want) << c.dir;
  }
  // The shifted pixel must lie inside the rectangle, else the pixel itself stands in.
  TBitmap dst = Filled(8, 8, clBlack);
  // The shifted pixel would be at x = 6, but the rectangle ends before 5, so the pixel is
  // subtracted from itself and the base of 100 remains.
  Emboss24(src, dst, 0, 2, RGB(200, 200, 200), TRect(0, 0, 5, 8));
  EXPECT_EQ(Red(dst, 4, 4), 100);
}

TEST(Filtres24, DiffuseTakesPixelsFromItsOwnRowInHorizontalMode) {
  TBitmap rows(30, 10, pf24bit);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 30; ++x) rows.SetPixel(x, y, RGB(y * 20, 0, 0));
  const TBitmap before = rows;
  // Each row has a single colour, so a pixel taken from the same row cannot be seen, while one
  // from another row would show at once.
  Diffuse24(rows, 3, 1, UnboundedRect);
  EXPECT_TRUE(SamePixels(rows, before));
  TBitmap cols(30, 10, pf24bit);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 30; ++x) cols.SetPixel(x, y, RGB(x * 8, 0, 0));
  const TBitmap colsBefore = cols;
  Diffuse24(cols, 4, 0, UnboundedRect);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 30; ++x) {
      // Red holds eight times the column, at most 232, so dividing by 8 tells which column the
      // pixel came from. The choice is random, so only the distance can be checked, not the exact
      // pixel.
      const int src = Red(cols, x, y) / 8;
      EXPECT_LE(std::abs(src - x), 4) << x << "," << y;
    }
  Diffuse24(cols, 0, 0, UnboundedRect);
  TBitmap uniform = Filled(9, 9, RGB(5, 6, 7));
  // A distance of 50 reaches far beyond a 9 x 9 picture. The result stays uniform only if each
  // pixel is taken from inside it.
  Diffuse24(uniform, 50, 4, UnboundedRect);
  EXPECT_TRUE(SamePixels(uniform, Filled(9, 9, RGB(5, 6, 7))));
}

TEST(Filtres24, GreyTintWithKey) {
  TBitmap p = Filled(2, 1, RGB(255, 0, 255));
  p.SetPixel(1, 0, RGB(30, 60, 90));  // L = 60
  // The first pixel is 5 off the key in each channel and still counts as key, so it becomes the
  // full tint colour. The other is first made grey with its L of 60, not the weighted grey of 54,
  // then moved halfway to the tint: (60 + 200) / 2 = 130 for green and 30 for the rest.
  GreyTintWithKey24(p, RGB(250, 5, 250), RGB(0, 200, 0), 50);
  EXPECT_EQ(p.GetPixel(0, 0), RGB(0, 200, 0));
  EXPECT_EQ(p.GetPixel(1, 0), RGB(30, 130, 30));
}

TEST(Filtres24, KernelWrappersReachTheConvolution) {
  // The centre is 32 brighter, so a quarter share of it adds exactly 8 and no rounding blurs the
  // expected values.
  TBitmap p = Filled(5, 5, RGB(100, 100, 100));
  p.SetPixel(2, 2, RGB(132, 132, 132));
  TBitmap q = p, r = p;
  KernelBlur3x3(p, 100, true, UnboundedRect);
  // The centre has weight 4 of 16: (1200 + 528) / 16 = 108.
  EXPECT_EQ(Red(p, 2, 2), (100 * 12 + 132 * 4) / 16);
  Smooth24(q, 100, UnboundedRect);
  // At (1, 1) one of four equal shares falls on the bright pixel, which gives 108 again.
  EXPECT_EQ(Red(q, 1, 1), (100 * 3 + 132) / 4);
  SharpenLevel24(r, 50, 0, UnboundedRect);
  EXPECT_EQ(Red(r, 2, 2), 132);
}

// From another picture, each per-pixel routine writes what it gives in place,
// within the rectangle only, leaving the source alone; where it has nothing to
// change it still gives the source's pixels.
TEST(Filtres24, FromAnotherPictureTheSameBytesAsInPlace) {
  // 83 pixels a row (padded rows, the vector loop's tail), every grey sum's remainder.
  TBitmap Source(83, 120, pf24bit);
  for (int y = 0; y < Source.Height(); ++y)
    for (int x = 0; x < Source.Width(); ++x)
      Source.SetPixel(x, y, RGB((x * 7 + y * 3) & 255, (x * 13 + y * 5) & 255, (x * 29 + y * 11) & 255));
  // The two forms of a filter with the same settings. The ones at 0, and gamma 1, matter most for
  // the second form: skipping the work is right in place, but here the source still has to be
  // copied.
  struct Case {
    const char* name;
    void (*inPlace)(TBitmap&, TRect);
    void (*from)(const TBitmap&, TBitmap&, TRect);
  } cases[] = {
      {"grey", [](TBitmap& p, TRect r) { Grayscale24(p, r); }, [](const TBitmap& s, TBitmap& p, TRect r) { Grayscale24(s, p, r); }},
      {"invert", [](TBitmap& p, TRect r) { Invert24(p, r); }, [](const TBitmap& s, TBitmap& p, TRect r) { Invert24(s, p, r); }},
      {"brightness -8", [](TBitmap& p, TRect r) { Brightness24(p, -8, r); }, [](const TBitmap& s, TBitmap& p, TRect r) { Brightness24(s, p, -8, r); }},
      {"brightness 0", [](TBitmap& p, TRect r) { Brightness24(p, 0, r); }, [](const TBitmap& s, TBitmap& p, TRect r) { Brightness24(s, p, 0, r); }},
      {"contrast 10", [](TBitmap& p, TRect r) { Contrast24(p, 10, r); }, [](const TBitmap& s, TBitmap& p, TRect r) { Contrast24(s, p, 10, r); }},
      {"contrast 0", [](TBitmap& p, TRect r) { Contrast24(p, 0, r); }, [](const TBitmap& s, TBitmap& p, TRect r) { Contrast24(s, p, 0, r); }},
      {"saturation -70", [](TBitmap& p, TRect r) { Saturation24(p, -70, r); }, [](const TBitmap& s, TBitmap& p, TRect r) { Saturation24(s, p, -70, r); }},
      {"saturation 50", [](TBitmap& p, TRect r) { Saturation24(p, 50, r); }, [](const TBitmap& s, TBitmap& p, TRect r) { Saturation24(s, p, 50, r); }},
      {"saturation 0", [](TBitmap& p, TRect r) { Saturation24(p, 0, r); }, [](const TBitmap& s, TBitmap& p, TRect r) { Saturation24(s, p, 0, r); }},
      {"gamma 0.8", [](TBitmap& p, TRect r) { Gamma24(p, 0.8, r); }, [](const TBitmap& s, TBitmap& p, TRect r) { Gamma24(s, p, 0.8, r); }},
      {"gamma 1", [](TBitmap& p, TRect r) { Gamma24(p, 1, r); }, [](const TBitmap& s, TBitmap& p, TRect r) { Gamma24(s, p, 1, r); }},
      {"gamma 0", [](TBitmap& p, TRect r) { Gamma24(p, 0, r); }, [](const TBitmap& s, TBitmap& p, TRect r) { Gamma24(s, p, 0, r); }},
  };
  // Leaves a margin on each side of the 83 x 120 picture, so pixels outside the rectangle can be
  // checked on all four sides.
  const TRect Inner(5, 7, 70, 101);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (TRect R : {UnboundedRect, Inner}) {
      TBitmap Want(Source);
      c.inPlace(Want, R);
      // A colour of its own marks the pixels that were not written, both outside the rectangle and
      // where a filter wrongly returns early.
      TBitmap Got = Filled(Source.Width(), Source.Height(), RGB(1, 2, 3));
      const TBitmap Untouched(Got), SourceBefore(Source);
      c.from(Source, Got, R);
      EXPECT_TRUE(SamePixels(Source, SourceBefore));
      for (int y = 0; y < Got.Height(); ++y)
        for (int x = 0; x < Got.Width(); ++x) {
          // Right and bottom are exclusive, as in the other tests of this kind.
          const bool In = x >= R.Left && x < R.Right && y >= R.Top && y < R.Bottom;
          // The assertion stops at the first wrong pixel, which keeps a broken filter from
          // printing thousands of lines; the trace names the filter.
          ASSERT_EQ(Got.GetPixel(x, y), In ? Want.GetPixel(x, y) : Untouched.GetPixel(x, y)) << x << "," << y;
        }
      // The same object as source and picture is the routine in place.
      TBitmap Same(Source);
      c.from(Same, Same, R);
      EXPECT_TRUE(SamePixels(Same, Want));
    }
    // A source of another size is no source: the picture stays as it was.
    TBitmap Picture = Filled(Source.Width(), Source.Height(), RGB(1, 2, 3));
    const TBitmap Before(Picture), Smaller = Filled(10, 10, clRed);
    // The target keeps even the 10 x 10 corner that the smaller source could have filled.
    c.from(Smaller, Picture, UnboundedRect);
    EXPECT_TRUE(SamePixels(Picture, Before));
  }
}
