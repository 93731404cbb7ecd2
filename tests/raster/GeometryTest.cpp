#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "raster/pixels/Geometry.h"

TEST(Geometry, IntDistanceIsTheFlooredSquareRoot) {
  const struct {
    int x1, y1, x2, y2, out;
  } cases[] = {
      {0, 0, 3, 4, 5},           {0, 0, 12, 12, 16},       {0, 0, 5000, 0, 5000},
      {0, 0, 46341, 0, 46341},   {5, 5, 5, 5, 0},          {0, 0, 1, 1, 1},
      {10, 10, 7, 6, 5},         {0, 0, 1980, 0, 1980},    {0, 0, 46341, 46341, 65536},
      {-100, 0, 100, 0, 200},
  };
  for (const auto& c : cases) EXPECT_EQ(IntDistance(c.x1, c.y1, c.x2, c.y2), c.out) << c.x2 << "," << c.y2;
  // Extreme coordinates neither overflow nor wrap.
  const int lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
  EXPECT_EQ(IntDistance(lo, lo, hi, hi), hi);
  EXPECT_EQ(IntDistance(0, 0, hi, 0), hi);
}

TEST(Geometry, IntDistanceMatchesFlooredSqrtOverARange) {
  for (int d = 0; d < 3000; d += 7)
    for (int e = 0; e < 3000; e += 311) {
      const long long s = (long long)d * d + (long long)e * e;
      long long r = (long long)std::sqrt((double)s);
      while (r * r > s) --r;
      while ((r + 1) * (r + 1) <= s) ++r;
      ASSERT_EQ(IntDistance(0, 0, d, e), r) << d << "," << e;
    }
}

TEST(Geometry, DistanceToSegmentClampsToTheEnds) {
  const struct {
    int px, py, ax, ay, bx, by;
    double out;
  } cases[] = {
      {20, 0, 0, 0, 10, 0, 10},              // beyond the end of a horizontal segment
      {5, 3, 0, 0, 10, 0, 3},                // above its middle
      {0, -7, 0, 0, 0, 10, 7},               // before a vertical segment
      {20, 5, 0, 0, 10, 10, std::hypot(10, 5)},
      {0, 10, 0, 0, 10, 10, std::sqrt(50.0)},
      {3, 4, 0, 0, 0, 0, 5},                 // A = B
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(DistanceToSegment(c.px, c.py, c.ax, c.ay, c.bx, c.by), c.out) << c.px << "," << c.py;
}

TEST(Geometry, AngleBetweenVectors) {
  const TPoint o(0, 0);
  // y grows downward on screen and counts upward here: (0, -1) points up, at π/2.
  EXPECT_DOUBLE_EQ(AngleBetweenVectors(o, {1, 0}, o, {0, -1}), M_PI / 2);
  EXPECT_DOUBLE_EQ(AngleBetweenVectors(o, {0, -1}, o, {1, 0}), -M_PI / 2);
  EXPECT_DOUBLE_EQ(AngleBetweenVectors(o, {1, 0}, o, {0, 1}), 3 * M_PI / 2);  // (0, 1) is at 3π/2
  EXPECT_DOUBLE_EQ(AngleBetweenVectors({5, 5}, {6, 5}, {2, 2}, {1, 2}), M_PI);
}

TEST(Geometry, AngleBisectorPoint) {
  const struct {
    TPoint apex, p1, p2, out;
  } cases[] = {
      {{0, 0}, {10, 0}, {0, 10}, {5, 5}},    // equal distances: the midpoint
      {{0, 0}, {20, 0}, {0, 10}, {5, 5}},    // P1 pulled in to 10
      {{0, 0}, {10, 0}, {0, 30}, {5, 5}},    // P2 pulled in to 10
      {{0, 0}, {-11, 0}, {0, 11}, {-5, 5}},  // div truncates toward zero
      {{4, 4}, {4, 4}, {8, 4}, {4, 4}},      // P1 on the apex: P2 pulled in to it
  };
  for (const auto& c : cases) {
    TPoint r;
    AngleBisectorPoint(c.apex, c.p1, c.p2, r);
    EXPECT_EQ(r, c.out) << c.p1.X << "," << c.p1.Y << " " << c.p2.X << "," << c.p2.Y;
  }
}

TEST(Geometry, FitSizeInBox) {
  const struct {
    int w, h, bw, bh, ow, oh;
  } cases[] = {
      {400, 200, 100, 100, 100, 50}, {10, 20, 100, 100, 50, 100}, {100, 100, 100, 100, 100, 100},
      {3000, 1, 100, 100, 100, 1},   // never a side of 0
      {1, 3000, 100, 100, 1, 100},
      {0, 50, 100, 100, 0, 50},      // a value of 0: nothing changes
      {50, 50, -1, 100, 50, 50},
      {300, 200, 50, 50, 50, 33},    // 33.33 rounded
  };
  for (const auto& c : cases) {
    int w = c.w, h = c.h;
    FitSizeInBox(w, h, c.bw, c.bh);
    EXPECT_EQ(w, c.ow) << c.w << "x" << c.h;
    EXPECT_EQ(h, c.oh) << c.w << "x" << c.h;
  }
}
