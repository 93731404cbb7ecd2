/*
 * Checks the drop shadow drawn to the right of and below a rectangle, hard or soft, both straight
 * into a 24-bit picture and through a canvas. The picture variant adds noise, so its tests accept
 * a range of 3 either way or only compare pictures. The canvas variant is exact, so its tests list
 * the expected darkening in percent per pixel and require white wherever nothing is listed.
 * Further tests cover refused arguments, extreme sizes and the single steps: one ring, a noisy
 * darkened rectangle and a plain darkened fill.
 */
#include "raster/effects/Shadows24.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <utility>

#include "RasterTestUtil.h"
#include "platform/Numerics.h"

using namespace rastertest;

namespace {

// White moved toward black by Percent, as the canvas variant fills.
int Darkened(int Percent) { return 255 + (0 - 255) * Percent / 100; }

using TPercents = std::map<std::pair<int, int>, int>;

// Checks a white canvas picture against the percentages of the pixels drawn.
void ExpectPercents(const TBitmap& pic, const TPercents& want) {
  // A failing ASSERT leaves only this helper, so the first wrong pixel is reported and the calling
  // test goes on.
  for (int y = 0; y < pic.Height(); ++y)
    for (int x = 0; x < pic.Width(); ++x) {
      const auto it = want.find({x, y});
      // Integer division truncates toward zero: 40 percent gives 255 - 102 = 153, and 50 percent
      // gives 255 - 127 = 128.
      const int v = it == want.end() ? 255 : Darkened(it->second);
      ASSERT_EQ(pic.GetPixel(x, y), RGB(v, v, v)) << x << "," << y;
    }
}

// The corner block belongs to the lower band alone, since the right band ends at row 29. Otherwise
// it would count as darkened twice.
bool InHardBands(int x, int y) {
  // (10, 10, 50, 30), Size 5: rows 30..34 from x = 15 to 54, columns 50..54 from y = 15 to 29.
  return (y >= 30 && y <= 34 && x >= 15 && x <= 54) || (x >= 50 && x <= 54 && y >= 15 && y <= 29);
}

}  // namespace

TEST(Shadows24, HardBitmapShadowDarkensTheTwoBandsWithNoise) {
  TBitmap pic = Grey(80, 60, 200);
  DrawBitmapShadow(pic, Rect(10, 10, 50, 30), 5, 50, false);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 80; ++x) {
      const uint8_t* p = pic.ScanLine(y) + 3 * x;
      for (int c = 0; c < 3; ++c) {
        if (InHardBands(x, y)) {
          // 200 - 50 x 200 div 100 + (0..6) - 3
          ASSERT_GE(p[c], 97) << x << "," << y;
          ASSERT_LE(p[c], 103) << x << "," << y;
        } else {
          ASSERT_EQ(p[c], 200) << x << "," << y;
        }
      }
    }
}

TEST(Shadows24, HardCanvasShadowFillsTheSameBands) {
  for (int percent : {100, 40}) {
    TBitmap pic = Filled(80, 60, clWhite);
    DrawCanvasShadow(pic.Canvas(), Rect(10, 10, 50, 30), 5, percent, clWhite, false, false);
    TPercents want;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 80; ++x)
        if (InHardBands(x, y)) want[{x, y}] = percent;
    ExpectPercents(pic, want);
  }
}

TEST(Shadows24, BadArgumentsDrawNothing) {
  struct Case {
    const char* name;
    TRect rect;
    int size, percent;
  };
  const Case cases[] = {
      {"percent 0", Rect(10, 10, 50, 30), 5, 0},     {"percent 101", Rect(10, 10, 50, 30), 5, 101},
      {"size 0", Rect(10, 10, 50, 30), 0, 50},       {"size -3", Rect(10, 10, 50, 30), -3, 50},
      {"empty", Rect(10, 10, 10, 30), 5, 50},        {"touches the right edge", Rect(10, 10, 80, 30), 5, 50},
      {"touches the bottom edge", Rect(10, 10, 50, 60), 5, 50},
  };
  for (const Case& c : cases)
    for (bool soft : {false, true}) {
      TBitmap pic = Filled(80, 60, clWhite);
      DrawBitmapShadow(pic, c.rect, c.size, c.percent, soft);
      EXPECT_TRUE(SamePixels(pic, Filled(80, 60, clWhite))) << c.name << " soft " << soft;
    }
  for (const Case& c : cases) {
    // The picture variant wants a spare column and row beyond the rectangle; these two cases would
    // draw on a canvas.
    if (c.rect.Right >= 80 || c.rect.Bottom >= 60) continue;  // the canvas has no such test
    TBitmap pic = Filled(80, 60, clWhite);
    DrawCanvasShadow(pic.Canvas(), c.rect, c.size, c.percent, clWhite, true, true);
    EXPECT_TRUE(SamePixels(pic, Filled(80, 60, clWhite))) << c.name;
  }
  // One column and one row to spare are enough.
  TBitmap pic = Filled(51, 31, clWhite);
  // Right 50 is below the width 51 and Bottom 30 below the height 31, so the shadow is drawn and
  // cut to column 50 and row 30.
  DrawBitmapShadow(pic, Rect(10, 10, 50, 30), 5, 50, false);
  EXPECT_NE(pic.GetPixel(50, 29), clWhite);
}

TEST(Shadows24, SoftShadowOfSizeTwoDrawsTwoFadingRings) {
  // (10, 10, 50, 30) shifted to (12, 12, 50, 30); Percent 90 gives rings at 60 and 30
  // with the corner (50, 30).
  TBitmap pic = Filled(70, 50, clWhite);
  DrawCanvasShadow(pic.Canvas(), Rect(10, 10, 50, 30), 2, 90, clWhite, true, false);
  TPercents want;
  // Each arm starts with four pixels at 20, 40, 60 and 80 percent of q, which is 12, 24, 36, 48
  // for q = 60. It then runs at full q up to column 50 or row 30, where the corner takes 80
  // percent and each further step 20 less.
  auto ring = [&](int L, int T, int R, int B, int q) {
    for (int i = 0; i < 4; ++i) {
      want[{L + i, B}] = q * 2 * (i + 1) / 10;
      want[{R, T + i}] = q * 2 * (i + 1) / 10;
    }
    for (int x = L + 4; x < 50; ++x) want[{x, B}] = q;
    for (int y = T + 4; y < 30; ++y) want[{R, y}] = q;
    want[{50, B}] = q * 8 / 10;
    for (int i = 1; i <= 3 && 50 + i <= R; ++i) want[{50 + i, B}] = q * (8 - 2 * i) / 10;
    for (int i = 0; i <= 3 && 30 + i < B; ++i) want[{R, 30 + i}] = q * (8 - 2 * i) / 10;
  };
  ring(12, 12, 50, 30, 60);
  ring(12, 12, 51, 31, 30);
  // Spelled out where the rings meet the corner.
  EXPECT_EQ(want[std::make_pair(50, 30)], 48);
  EXPECT_EQ(want[std::make_pair(51, 31)], 18);
  EXPECT_EQ(want[std::make_pair(51, 30)], 24);
  ExpectPercents(pic, want);
}

TEST(Shadows24, SoftShadowOfSizeSixKeepsTwoFullRingsThenFades) {
  TBitmap pic = Filled(80, 60, clWhite);
  DrawCanvasShadow(pic.Canvas(), Rect(10, 10, 50, 30), 6, 50, clWhite, true, false);
  const int percents[7] = {50, 50, 40, 30, 20, 10, 0};
  // k is the distance from the rectangle's edge, measured at row and column positions clear of the
  // ramps at the arm ends. At k = 6 the shadow is over and the canvas must be white.
  for (int k = 0; k < 7; ++k) {
    const int v = Darkened(percents[k]);
    EXPECT_EQ(pic.GetPixel(30, 30 + k), RGB(v, v, v)) << "row " << 30 + k;
    EXPECT_EQ(pic.GetPixel(50 + k, 22), RGB(v, v, v)) << "column " << 50 + k;
  }
}

TEST(Shadows24, RingWithoutSoftCornerRunsToTheCorner) {
  TBitmap pic = Filled(30, 30, clWhite);
  // A soft corner at 9999 is never reached, so both arms keep full strength up to (15, 12). The
  // ramp is 50 x 2 x (i + 1) / 10, that is 10, 20, 30, 40.
  ShadowRingCanvas(pic.Canvas(), Rect(5, 5, 15, 12), 50, 9999, 9999, clWhite);
  TPercents want;
  for (int i = 0; i < 4; ++i) want[{5 + i, 12}] = want[{15, 5 + i}] = 10 * (i + 1);
  for (int x = 9; x <= 15; ++x) want[{x, 12}] = 50;
  for (int y = 9; y < 12; ++y) want[{15, y}] = 50;
  ExpectPercents(pic, want);
}

TEST(Shadows24, FillCornersPaintsTheUncoveredSquares) {
  for (bool soft : {false, true}) {
    // Red canvas and white fill, so that filled corners can be told from pixels left alone.
    TBitmap pic = Filled(80, 60, clRed);
    DrawCanvasShadow(pic.Canvas(), Rect(10, 10, 50, 30), 5, 50, clWhite, soft, true);
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 80; ++x) {
        // The shadow is shifted by 5, which leaves one 5 x 5 square uncovered at the upper right
        // and one at the lower left.
        const bool corner = (x >= 50 && x < 55 && y >= 10 && y < 15) || (x >= 10 && x < 15 && y >= 30 && y < 35);
        if (corner) {
          ASSERT_EQ(pic.GetPixel(x, y), clWhite) << x << "," << y << " soft " << soft;
        }
      }
    EXPECT_EQ(pic.GetPixel(30, 20), clRed);
  }
}

TEST(Shadows24, PictureRunsGiveDifferentNoise) {
  TBitmap a = Grey(80, 60, 128), b = Grey(80, 60, 128);
  DrawBitmapShadow(a, Rect(10, 10, 50, 30), 5, 30, true);
  DrawBitmapShadow(b, Rect(10, 10, 50, 30), 5, 30, true);
  EXPECT_FALSE(SamePixels(a, b));
}

TEST(Shadows24, DarkenRectNoiseClipsAndClamps) {
  struct Case {
    int value, percent, lo, hi;
  };
  // The bounds are the darkened value plus or minus 3, cut to 0..255: value 0 gives 0..3 and value
  // 255 gives 252..255.
  for (const Case& c : {Case{0, 0, 0, 3}, Case{255, 0, 252, 255}, Case{200, 50, 97, 103}, Case{255, 100, 0, 3}}) {
    TBitmap pic = Grey(10, 10, c.value);
    // The rectangle sticks out on three sides; only columns 0 to 3 remain, over the full height.
    DarkenRectNoise24(pic, -5, -5, 4, 99, c.percent);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) {
        const int v = pic.ScanLine(y)[3 * x + 1];
        if (x < 4) {
          ASSERT_GE(v, c.lo) << x << "," << y;
          ASSERT_LE(v, c.hi) << x << "," << y;
        } else {
          ASSERT_EQ(v, c.value) << x << "," << y;
        }
      }
  }
  // It draws from the generator without reseeding it.
  TBitmap a = Grey(10, 10, 100), b = Grey(10, 10, 100);
  // Setting the shared seed before each call gives equal pictures only if the noise comes from
  // RandSeed.
  RandSeed = 42;
  DarkenRectNoise24(a, 0, 0, 10, 10, 20);
  RandSeed = 42;
  DarkenRectNoise24(b, 0, 0, 10, 10, 20);
  EXPECT_TRUE(SamePixels(a, b));
}

TEST(Shadows24, HugeSizesStayBounded) {
  // The shadow lies far beyond the picture: only the corner squares show.
  TBitmap pic = Filled(40, 30, clRed);
  // Right + Size would overflow an int here. The corner squares are as large as Size, so they
  // cover everything right of and below the rectangle.
  DrawCanvasShadow(pic.Canvas(), Rect(5, 5, 20, 15), INT_MAX, 50, clWhite, true, true);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool corner = (x >= 20 && y >= 5) || (x >= 5 && y >= 15);
      ASSERT_EQ(pic.GetPixel(x, y), corner ? clWhite : clRed) << x << "," << y;
    }
  TBitmap same = Filled(40, 30, clRed);
  DrawBitmapShadow(same, Rect(5, 5, 20, 15), INT_MAX, 50, true);
  DrawBitmapShadow(same, Rect(5, 5, 20, 15), INT_MAX, 50, false);
  EXPECT_TRUE(SamePixels(same, Filled(40, 30, clRed)));
  // Rings that start far before the picture reach it after two billion steps; the
  // last ones run along rows and columns 0..9.
  TBitmap far = Filled(40, 30, clWhite);
  // The right edge is -1999999990 and the size 2000000000, so the shadow ends just before column
  // and row 10: (3, 3) is darkened and (11, 11) is not.
  DrawCanvasShadow(far.Canvas(), Rect(-2000000000, -2000000000, -1999999990, -1999999990), 2000000000, 50,
                   clWhite, true, false);
  EXPECT_NE(far.GetPixel(3, 3), clWhite);
  EXPECT_EQ(far.GetPixel(11, 11), clWhite);
}

TEST(Shadows24, DarkenedRectFillsWithTheColourMovedTowardBlack) {
  const struct {
    int Percent;
    TColor Want;
  } cases[] = {{40, RGB(120, 60, 30)}, {0, RGB(200, 100, 50)}, {100, clBlack}, {101, RGB(200, 100, 50)}};
  // At 40 percent 200, 100 and 50 lose 80, 40 and 20. Percent 101 is out of range and fills with
  // the colour as given.
  for (const auto& c : cases) {
    TBitmap pic = Filled(10, 10, clWhite);
    FillDarkenedRect(pic.Canvas(), 2, 3, 7, 8, c.Percent, RGB(200, 100, 50));
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x)
        ASSERT_EQ(pic.GetPixel(x, y), x >= 2 && x < 7 && y >= 3 && y < 8 ? c.Want : clWhite)
            << c.Percent << ": " << x << "," << y;
  }
}
