/*
 * Runs BucketFill on small pictures whose reachable area can be worked out by hand, then compares
 * return codes, single pixels or pixel counts. The fill paints its argument in place, so a fresh
 * picture is built for each call. The tests go from refusals, through what bounds the area
 * (colour, rectangle, diagonals, tolerance, mask), to region output and one very long path. Code 2
 * comes back from a fill that paints and also from one declined for its opacity, seed or
 * rectangle, so the pixels have to be checked besides the code.
 */
#include "raster/effects/FloodFill24.h"

#include <gtest/gtest.h>

#include "RasterTestUtil.h"
#include "raster/pixels/RectUtils.h"

using namespace rastertest;

namespace {

// White, with a black frame of walls splitting it: left half (0..4) and right half (6..9) of a 10 x 6 picture.
TBitmap TwoRooms() {
  TBitmap b = Filled(10, 6, clWhite);
  // The wall takes the full height of column 5, so no path leads round its ends: 5 x 6 = 30 white
  // pixels on the left, 4 x 6 = 24 on the right.
  for (int y = 0; y < 6; ++y) b.SetPixel(5, y, clBlack);
  return b;
}

int CountColour(const TBitmap& b, TColor c) {
  int n = 0;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) n += b.GetPixel(x, y) == c;
  return n;
}

// A one-pixel corridor winding inward from (1, 1), one-pixel walls between its turns.
TBitmap SpiralMaze(int n) {
  TBitmap b = Filled(n, n, clBlack);
  auto open = [&](int x, int y) { return x >= 1 && y >= 1 && x < n - 1 && y < n - 1 && b.GetPixel(x, y) == clBlack; };
  const int dirs[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  int x = 1, y = 1, d = 0, turns = 0;
  b.SetPixel(x, y, clWhite);
  // A carved cell resets turns, so two turns in a row without one mean a dead end and stop the
  // loop. For n = 7 the path runs (1,1) to (5,1), (5,5), (1,5), then up only to (1,3), because
  // (1,1) beyond (1,2) is already white, and right to (3,3), where both remaining turns fail.
  while (turns < 2) {
    const int dx = dirs[d][0], dy = dirs[d][1];
    // Keep a wall between this turn and the last: the cell after next must be uncarved too.
    if (open(x + dx, y + dy) && (open(x + 2 * dx, y + 2 * dy) || !(x + 2 * dx >= 1 && x + 2 * dx < n - 1 && y + 2 * dy >= 1 && y + 2 * dy < n - 1))) {
      x += dx;
      y += dy;
      b.SetPixel(x, y, clWhite);
      turns = 0;
    } else {
      d = (d + 1) % 4;
      ++turns;
    }
  }
  return b;
}

}  // namespace

TEST(BucketFill, ReturnsItsCodesAndChangesNothingWhenItRefuses) {
  const TBitmap small = Filled(3, 3, clBlack);
  struct Case {
    const char* what;
    int opacity, x, y;
    TRect rect;
    const TBitmap* mask;
    bool region;
    int code;
  } cases[] = {
      {"opacity 0", 0, 1, 1, UnboundedRect, nullptr, false, 2},
      {"seed left of rect", 100, 1, 1, TRect(2, 0, 10, 6), nullptr, false, 2},
      {"seed on right edge", 100, 4, 1, TRect(0, 0, 4, 6), nullptr, false, 2},
      {"seed outside picture", 100, 20, 1, UnboundedRect, nullptr, false, 2},
      {"empty rect", 100, 1, 1, TRect(3, 3, 3, 9), nullptr, false, 2},
      {"mask of another size", 100, 1, 1, UnboundedRect, &small, false, -1},
      {"region of another size", 100, 1, 1, UnboundedRect, nullptr, true, -1},
  };
  for (const Case& c : cases) {
    // Rebuilt for each case, so a case that painted could not spoil the next one. The 3 x 3 region
    // is passed only where the case asks for it.
    TBitmap b = TwoRooms();
    TBitmap region = Filled(3, 3, clGray);
    EXPECT_EQ(BucketFill(b, c.mask, c.x, c.y, clRed, 0, c.opacity, c.rect, c.region ? &region : nullptr), c.code)
        << c.what;
    EXPECT_TRUE(SamePixels(b, TwoRooms())) << c.what;
    EXPECT_TRUE(SamePixels(region, Filled(3, 3, clGray))) << c.what;
  }
}

TEST(BucketFill, ExactFillStopsAtOtherColoursAndTheRect) {
  TBitmap b = TwoRooms();
  // One level off in red is enough to stay out of an area of tolerance 0, hence the one pixel
  // fewer in the count, 29.
  b.SetPixel(2, 2, RGB(254, 255, 255));
  EXPECT_EQ(BucketFill(b, nullptr, 0, 0, clRed, 0, 100, UnboundedRect, nullptr), 2);
  EXPECT_EQ(CountColour(b, clRed), 5 * 6 - 1);
  EXPECT_EQ(b.GetPixel(2, 2), RGB(254, 255, 255));
  EXPECT_EQ(b.GetPixel(6, 0), clWhite);

  TBitmap c = TwoRooms();
  // The right edge of 99 is clipped to the picture and the bottom edge is exclusive: columns 6..9
  // of rows 2 and 3.
  BucketFill(c, nullptr, 7, 3, clBlue, 0, 100, TRect(6, 2, 99, 4), nullptr);
  EXPECT_EQ(CountColour(c, clBlue), 4 * 2);
  EXPECT_EQ(c.GetPixel(7, 1), clWhite);
}

TEST(BucketFill, DiagonalNeighboursAreNotConnected) {
  TBitmap b = Filled(3, 3, clBlack);
  b.SetPixel(0, 0, clWhite);
  b.SetPixel(1, 1, clWhite);
  BucketFill(b, nullptr, 0, 0, clRed, 0, 100, UnboundedRect, nullptr);
  EXPECT_EQ(b.GetPixel(0, 0), clRed);
  EXPECT_EQ(b.GetPixel(1, 1), clWhite);
}

TEST(BucketFill, ToleranceIsPerChannelAndTakenAsItsAbsoluteValue) {
  for (int tolerance : {10, -10}) {
    TBitmap b = Filled(4, 1, RGB(100, 100, 100));
    // Off by 10, 10 and 5: each channel is within 10, though the differences add up to 25.
    b.SetPixel(1, 0, RGB(110, 90, 105));
    b.SetPixel(2, 0, RGB(111, 100, 100));
    BucketFill(b, nullptr, 0, 0, clBlack, tolerance, 100, UnboundedRect, nullptr);
    EXPECT_EQ(b.GetPixel(0, 0), clBlack);
    EXPECT_EQ(b.GetPixel(1, 0), clBlack);
    EXPECT_EQ(b.GetPixel(2, 0), RGB(111, 100, 100)) << "one channel 11 off stops the area";
    EXPECT_EQ(b.GetPixel(3, 0), RGB(100, 100, 100)) << "beyond the stop";
  }
}

TEST(BucketFill, HalfOpacityBlendsTheArea) {
  TBitmap b = TwoRooms();
  BucketFill(b, nullptr, 1, 1, RGB(0, 100, 201), 0, 50, UnboundedRect, nullptr);
  // 255 + 50 x (c - 255) div 100 per channel.
  EXPECT_EQ(CountColour(b, RGB(128, 178, 228)), 30);
  EXPECT_EQ(b.GetPixel(7, 1), clWhite);
}

TEST(BucketFill, ProtectMaskKeepsPixelsOutOfTheAreaOnEveryPath) {
  for (int opacity : {100, 60}) {
    TBitmap b = Filled(5, 1, clWhite);
    TBitmap mask = Grey(5, 1, 0);
    mask.SetPixel(1, 0, RGB(254, 254, 254));
    mask.SetPixel(3, 0, RGB(255, 255, 255));
    BucketFill(b, &mask, 0, 0, clBlack, 0, opacity, UnboundedRect, nullptr);
    // At 60 percent, white goes to 255 - 60 x 255 div 100 = 255 - 153 = 102.
    const TColor painted = opacity == 100 ? clBlack : RGB(102, 102, 102);
    EXPECT_EQ(b.GetPixel(1, 0), painted) << "mask 254 allows";
    EXPECT_EQ(b.GetPixel(2, 0), painted);
    EXPECT_EQ(b.GetPixel(3, 0), clWhite) << "mask 255 protects";
    EXPECT_EQ(b.GetPixel(4, 0), clWhite) << "nor is the area reached past it";
  }
}

TEST(BucketFill, RegionModeMarksTheAreaAndLeavesThePictureAlone) {
  TBitmap b = TwoRooms();
  // Green is neither of the two marks, so a pixel the fill failed to write would show, the wall
  // included.
  TBitmap region = Filled(10, 6, clGreen);
  EXPECT_EQ(BucketFill(b, nullptr, 8, 2, clNone, 0, 100, UnboundedRect, &region), 2);
  EXPECT_TRUE(SamePixels(b, TwoRooms()));
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(region.GetPixel(x, y), x >= 6 ? clBlack : clWhite) << x << "," << y;
}

TEST(BucketFill, LongSpiralFillsCompletely) {
  TBitmap b = SpiralMaze(2000);
  const int corridor = CountColour(b, clWhite);
  // Makes sure the maze really is long before the fill is judged: a fill that recursed once per
  // pixel would go almost two million calls deep here.
  ASSERT_GT(corridor, 1900000);
  EXPECT_EQ(BucketFill(b, nullptr, 1, 1, clRed, 0, 100, UnboundedRect, nullptr), 2);
  EXPECT_EQ(CountColour(b, clWhite), 0);
  EXPECT_EQ(CountColour(b, clRed), corridor);
}
