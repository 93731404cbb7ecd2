/*
 * Checks the integer rectangle helpers with small tables of input and expected output. Right and
 * bottom are exclusive throughout, which explains the results that are one off from a point's
 * coordinates. Several helpers change their argument in place, so the loops work on a copy of each
 * case. Much of the weight lies on rounding, on which edge stays fixed, and on empty or unusable
 * input.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "raster/pixels/RectUtils.h"

TEST(RectUtils, ClipRectToGraphicNormalisesThenClips) {
  TBitmap bmp(10, 8);
  const struct {
    TRect in, out;
  } cases[] = {
      {{8, 6, 2, 1}, {2, 1, 8, 6}},      // corners swapped
      {{-5, -5, 20, 20}, {0, 0, 10, 8}},  // larger than the picture
      {{12, 0, 15, 5}, {0, 0, 0, 0}},     // misses it
      {UnboundedRect, {0, 0, 10, 8}},
  };
  for (const auto& c : cases) {
    TRect r = c.in;
    // Swapped corners are put in order before clipping; a rectangle that misses the picture comes
    // back as all zeros, not as a sliver at the border.
    ClipRectToGraphic(r, bmp);
    EXPECT_EQ(r, c.out) << c.in.Left << "," << c.in.Top << "," << c.in.Right << "," << c.in.Bottom;
  }
  EXPECT_EQ(GraphicRect(bmp), TRect(0, 0, 10, 8));
}

TEST(RectUtils, WidthHeightAndCorners) {
  // Sizes are absolute differences, so swapped edges still give a positive number: 10 to 4 is 6.
  EXPECT_EQ(RectWidth({10, 0, 4, 0}), 6);
  EXPECT_EQ(RectHeight({0, 3, 0, -2}), 5);
  EXPECT_TRUE(IsPointRect({3, 4, 3, 4}));
  EXPECT_FALSE(IsPointRect({3, 4, 3, 5}));
  EXPECT_EQ(RectFromCorners(5, 1, 2, 7), TRect(2, 1, 5, 7));
  EXPECT_EQ(NormalizeRect({5, 7, 2, 1}), TRect(2, 1, 5, 7));
  EXPECT_EQ(FloatPoint(1.5, -2), TFloatPoint(1.5, -2));
  EXPECT_EQ(PointToFloatPoint({3, -4}), TFloatPoint(3, -4));
}

TEST(RectUtils, AlignRectAnchorCodes) {
  const TRect bounds(10, 20, 110, 70);  // 100 x 50
  const TRect r(0, 0, 20, 10);          // 20 x 10 at the origin
  // Codes 0 to 8 form a grid, with column code mod 3 and row code div 3: code 4 gives left 10 +
  // (100 - 20) / 2 = 50 and top 20 + (50 - 10) / 2 = 40. Code 9 centres horizontally and 10
  // vertically, leaving the other axis alone; 11 and 255 move nothing.
  const struct {
    int code;
    TRect out;
  } cases[] = {
      {0, {10, 20, 30, 30}},  {1, {50, 20, 70, 30}},  {2, {90, 20, 110, 30}},
      {3, {10, 40, 30, 50}},  {4, {50, 40, 70, 50}},  {5, {90, 40, 110, 50}},
      {6, {10, 60, 30, 70}},  {7, {50, 60, 70, 70}},  {8, {90, 60, 110, 70}},
      {9, {50, 0, 70, 10}},   {10, {0, 40, 20, 50}},  {11, {0, 0, 20, 10}},
      {255, {0, 0, 20, 10}},
  };
  for (const auto& c : cases) {
    TRect a = r;
    AlignRect(a, bounds, TAnchorCode(c.code));
    EXPECT_EQ(a, c.out) << "code " << c.code;
  }
}

TEST(RectUtils, AlignRectCentringTruncatesTowardZero) {
  TRect narrow(0, 0, 5, 1);
  AlignRect(narrow, {0, 0, 10, 1}, 9);
  EXPECT_EQ(narrow.Left, 2);  // (10 - 5) div 2
  TRect wide(0, 0, 11, 1);
  // The wider rectangle makes the difference negative, where an arithmetic shift would give -2
  // instead of -1.
  AlignRect(wide, {0, 0, 8, 1}, 9);
  EXPECT_EQ(wide.Left, -1);  // -3 div 2 = -1
  EXPECT_EQ(wide.Right, 10);
}

TEST(RectUtils, SquareInRect) {
  const struct {
    TRect in;
    bool keepLeft, keepTop;
    TRect out;
  } cases[] = {
      {{0, 0, 10, 4}, true, true, {0, 0, 4, 4}},   {{0, 0, 10, 4}, false, true, {6, 0, 10, 4}},
      {{0, 0, 4, 10}, true, true, {0, 0, 4, 4}},   {{0, 0, 4, 10}, true, false, {0, 6, 4, 10}},
      {{2, 3, 7, 8}, false, false, {2, 3, 7, 8}},
  };
  for (const auto& c : cases) EXPECT_EQ(SquareInRect(c.in, c.keepLeft, c.keepTop), c.out);
}

TEST(RectUtils, FitAndApplyAspect) {
  // 200 x 100 box, aspect 1: C = 200 > 100, so W = 100 x 1.
  EXPECT_EQ(FitRectAspect({0, 0, 200, 100}, true, true, 1.0), TRect(0, 0, 100, 100));
  // The same size as above, but held at the right edge.
  EXPECT_EQ(FitRectAspect({0, 0, 200, 100}, false, false, 1.0), TRect(100, 0, 200, 100));
  // 100 x 200, aspect 2: C = 50 <= 200, so H = 50, kept at the bottom.
  EXPECT_EQ(FitRectAspect({0, 0, 100, 200}, true, false, 2.0), TRect(0, 150, 100, 200));
  // 5 / 2 = 2.5 rounds to 2.
  EXPECT_EQ(FitRectAspect({0, 0, 5, 10}, true, true, 2.0), TRect(0, 0, 5, 2));
  // With true the height stays and the width becomes 30 x 0.5 = 15; with false the width stays and
  // the height becomes 10 / 4 = 2.5, a tie that goes to the even 2.
  EXPECT_EQ(ApplyRectAspect({10, 10, 20, 40}, true, 0.5), TRect(10, 10, 25, 40));
  EXPECT_EQ(ApplyRectAspect({10, 10, 20, 40}, false, 4.0), TRect(10, 10, 20, 12));  // 2.5 -> 2
  // A ratio that cannot be used leaves the rectangle alone.
  for (double bad : {0.0, -1.0, std::nan(""), double(INFINITY)}) {
    EXPECT_EQ(FitRectAspect({0, 0, 10, 10}, true, true, bad), TRect(0, 0, 10, 10));
    EXPECT_EQ(ApplyRectAspect({0, 0, 10, 10}, false, bad), TRect(0, 0, 10, 10));
  }
}

TEST(RectUtils, EnsureMinRectSize) {
  const struct {
    TRect in;
    int minW, minH;
    bool right, down;
    TRect out;
  } cases[] = {
      {{10, 10, 12, 12}, 5, 4, true, true, {10, 10, 15, 14}},
      {{10, 10, 12, 12}, 5, 4, false, false, {7, 8, 12, 12}},
      {{10, 10, 20, 20}, 5, 4, true, true, {10, 10, 20, 20}},
  };
  for (const auto& c : cases) {
    TRect r = c.in;
    EnsureMinRectSize(r, c.minW, c.minH, c.right, c.down);
    EXPECT_EQ(r, c.out);
  }
}

TEST(RectUtils, KeepRectInside) {
  const TRect bounds(0, 0, 100, 50);
  const struct {
    TRect in;
    bool clip;
    TRect out;
  } cases[] = {
      {{90, 40, 110, 60}, false, {80, 30, 100, 50}},
      {{-5, -3, 10, 7}, false, {0, 0, 15, 10}},
      {{20, 10, 30, 20}, false, {20, 10, 30, 20}},
      {{50, 0, 170, 10}, false, {0, 0, 120, 10}},  // wider: left edge wins
      {{50, 0, 170, 10}, true, {0, 0, 100, 10}},
  };
  for (const auto& c : cases) {
    TRect r = c.in;
    KeepRectInside(r, bounds, c.clip);
    EXPECT_EQ(r, c.out);
  }
}

TEST(RectUtils, ClampAndIncludePoint) {
  const TRect r(10, 10, 20, 20);
  const struct {
    TPoint in, out;
  } clamp[] = {{{5, 25}, {10, 19}}, {{20, 10}, {19, 10}}, {{15, 15}, {15, 15}}};
  for (const auto& c : clamp) {
    TPoint p = c.in;
    // The largest coordinate allowed is right - 1 or bottom - 1, so 25 becomes 19 and even 20
    // becomes 19.
    ClampPointToRect(p, r);
    EXPECT_EQ(p, c.out);
  }
  TPoint p(30, 5);
  ClampPointToRect(p, {10, 0, 10, 10});  // empty: X >= right gives right - 1
  EXPECT_EQ(p.X, 9);

  TRect g = r;
  // The far edges go one past the point, since they are exclusive: X 25 needs right 26, and below
  // Y 20 needs bottom 21.
  IncludePointInRect(g, {25, 5});
  EXPECT_EQ(g, TRect(10, 5, 26, 20));
  IncludePointInRect(g, {3, 20});
  EXPECT_EQ(g, TRect(3, 5, 26, 21));
}
