/*
 * Draws polygons, lines, outlines and strokes into small blank white pictures and compares the
 * pixels that changed with shapes worked out by hand or by a plain reference walk. The free
 * drawing functions come first, then TPolygon24, which collects contours and hands them to
 * filling, outlining, offsetting and stroking. Coordinates name pixels, so a shape from 0 to 10
 * covers eleven columns, while the expected bounds are half-open and end at 11. Expected greys
 * come from mixing black over white with whole-number division. The tests build their own pictures
 * and polygons, but the rounded-corner divisor is a setting outside any polygon.
 */
#include "raster/rasterise/Polygon24.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <numbers>

#include "RasteriseTestUtil.h"

namespace {

// The corners run clockwise on screen, where y grows downwards. Any two of these squares therefore
// wind the same way, which the nested-contour test relies on.
TFloatPointArray Square(double l, double t, double r, double b) { return {{l, t}, {r, t}, {r, b}, {l, b}}; }

// The line walk as plainly stated, every step taken: the reference for the
// clipped walk of DrawLine24.
std::vector<TPoint> ReferenceLine(int x0, int y0, int x1, int y1, bool includeEnd) {
  // The start is always kept unless the line has no length, and the end is added only on request.
  // Points come out in walking order and may lie outside the picture.
  std::vector<TPoint> out;
  // Widened before subtracting, because two int ends can be further apart than an int can hold.
  int64_t dx = std::abs(int64_t(x1) - x0), dy = std::abs(int64_t(y1) - y0);
  const int sx = x1 > x0 ? 1 : -1, sy = y1 > y0 ? 1 : -1;
  int64_t x = x0, y = y0;
  // The longer axis steps every time and the shorter one follows the error term. Equal lengths
  // take the other branch, as does a line of no length, whose loop then runs zero times.
  if (dx > dy) {
    // Starting at half the length centres the steps. From (0,0) to (4,2) e starts at 2 and becomes
    // 4, which is not above 4, so y stays 0; then 6, so y becomes 1 and e drops to 2. The pixels
    // are (0,0), (1,0), (2,1), (3,1).
    int64_t e = dx / 2;
    for (int64_t i = 0; i < dx; ++i) {
      out.emplace_back(int(x), int(y));
      x += sx;
      e += dy;
      // The comparison is strict, so a tie delays the side step by one pixel. Using >= here would
      // move pixels and break the match with DrawLine24.
      if (e > dx) y += sy, e -= dx;
    }
  } else {
    int64_t e = dy / 2;
    for (int64_t i = 0; i < dy; ++i) {
      out.emplace_back(int(x), int(y));
      y += sy;
      e += dx;
      if (e > dy) x += sx, e -= dy;
    }
  }
  if (includeEnd) out.emplace_back(x1, y1);
  return out;
}

// Reduces a walk to what can be compared with ChangedPixels: points outside the w by h picture are
// dropped, since they can leave no trace there.
std::vector<TPoint> InPicture(const std::vector<TPoint>& pts, int w, int h) {
  std::vector<TPoint> out;
  for (const TPoint& p : pts)
    if (p.X >= 0 && p.X < w && p.Y >= 0 && p.Y < h) out.push_back(p);
  // A walk going up or left arrives in reverse, so it is sorted by row, then column. Sorting also
  // puts equal points side by side, which std::unique needs to remove them.
  std::sort(out.begin(), out.end(), [](TPoint a, TPoint b) { return a.Y != b.Y ? a.Y < b.Y : a.X < b.X; });
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace

TEST(Polygon24, SquareFillsElevenByElevenPlainAndAntialiased) {
  for (bool aa : {false, true}) {
    TBitmap b = Blank(16, 16);
    FillFloatPolygon(b, Square(0, 0, 10, 10), clBlack, false, aa, 100, UnboundedRect);
    EXPECT_EQ(ChangedBounds(b), TRect(0, 0, 11, 11)) << aa;
    // Full coverage: every changed pixel is the colour itself.
    for (const TPoint& p : ChangedPixels(b)) EXPECT_EQ(b.GetPixel(p.X, p.Y), clBlack) << aa;
    // 11 x 11 pixels: the right and bottom edges at 10 are filled as well.
    EXPECT_EQ(ChangedPixels(b).size(), 121u) << aa;
  }
}

TEST(Polygon24, DrawLine24EndPoints) {
  struct Case {
    int x0, y0, x1, y1;
    bool end;
    std::vector<TPoint> pixels;  // sorted by row, then column
  };
  // The end left out is the second point given, whatever the direction: (3,0) to (0,0) loses
  // column 0, not column 3. A line from a point to itself is one pixel with the end and nothing
  // without it.
  const Case cases[] = {
      {0, 0, 3, 0, false, {{0, 0}, {1, 0}, {2, 0}}},
      {0, 0, 3, 0, true, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      {3, 0, 0, 0, false, {{1, 0}, {2, 0}, {3, 0}}},
      {2, 5, 2, 2, false, {{2, 3}, {2, 4}, {2, 5}}},
      {4, 4, 4, 4, true, {{4, 4}}},
      {4, 4, 4, 4, false, {}},
      {0, 0, 4, 2, false, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
      {0, 0, 4, 2, true, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
      {0, 0, 1, 3, false, {{0, 0}, {0, 1}, {0, 2}}},
      {0, 0, 1, 3, true, {{0, 0}, {0, 1}, {0, 2}, {1, 3}}},
      {3, 3, 0, 0, false, {{1, 1}, {2, 2}, {3, 3}}},
  };
  for (const Case& c : cases) {
    TBitmap b = Blank(8, 8);
    DrawLine24(b, c.x0, c.y0, c.x1, c.y1, clBlack, c.end, 100, UnboundedRect);
    EXPECT_EQ(ChangedPixels(b), c.pixels) << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1 << " end " << c.end;
  }
}

TEST(Polygon24, DrawLine24FarEndsWalkOnlyThePictureAndMatchTheFullWalk) {
  const int w = 40, h = 30;
  struct Case {
    int x0, y0, x1, y1;
  };
  // Steep, flat, rising and falling lines with ends far outside. The clipped walk must enter the
  // picture with the same error term as the full walk, or its side steps would shift by a pixel.
  // The line from (39,29) starts on the picture's last pixel, so nothing may be skipped there.
  const Case cases[] = {{-5000, -3000, 7000, 4000}, {9000, 25, -8000, 2}, {17, -6000, 3, 9000},
                        {-300, 400, 300, -400},     {39, 29, -1000, -999}, {-12345, 7, 54321, 23}};
  for (const Case& c : cases)
    for (bool end : {false, true}) {
      TBitmap b = Blank(w, h);
      DrawLine24(b, c.x0, c.y0, c.x1, c.y1, clBlack, end, 100, UnboundedRect);
      EXPECT_EQ(ChangedPixels(b), InPicture(ReferenceLine(c.x0, c.y0, c.x1, c.y1, end), w, h))
          << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1;
    }
  // The whole integer range: the diagonal through the picture, at once.
  TBitmap b = Blank(w, h);
  // The reference is not used here, as it would store about four billion points. The ends differ
  // by 2^32 - 1, which does not fit an int.
  DrawLine24(b, INT_MIN, INT_MIN, INT_MAX, INT_MAX, clBlack, true, 100, UnboundedRect);
  std::vector<TPoint> diagonal;
  // The picture is 40 wide but 30 high, so the diagonal leaves through the bottom after (29,29).
  for (int i = 0; i < h; ++i) diagonal.emplace_back(i, i);
  EXPECT_EQ(ChangedPixels(b), diagonal);
}

TEST(Polygon24, DrawLineAADotCounts) {
  struct Case {
    double x0, y0, x1, y1;
    bool end;
    size_t pixels;
  };
  // In the cases that draw, dots sit on whole pixels, so counting changed pixels counts dots: from
  // 2 to 5 they are columns 2, 3, 4 and 5.
  const Case cases[] = {
      {2, 2, 2.4, 2, true, 0},   // shorter than half a pixel
      {2, 2, 5, 2, true, 4},     // four dots on whole pixels
      {2, 2, 5, 2, false, 3},    // the end left out
      {2, 2, 3.4, 2, false, 0},  // Round(1.4) - 1 = 0
      {2, 2, 2, 2, true, 0},
  };
  for (const Case& c : cases) {
    TBitmap b = Blank(10, 10);
    DrawLineAA(b, clBlack, c.end, c.x0, c.y0, c.x1, c.y1, 100, UnboundedRect);
    EXPECT_EQ(ChangedPixels(b).size(), c.pixels) << c.x1 << " end " << c.end;
    // A dot on a whole pixel puts its full weight there, so no blended shade may appear.
    for (const TPoint& p : ChangedPixels(b)) EXPECT_EQ(b.GetPixel(p.X, p.Y), clBlack);
  }
}

TEST(Polygon24, AntialiasedDotSpreadsBilinearly) {
  TBitmap b = Blank(6, 6);
  // Dots at 2.5 and 3.5: half on each neighbour, mixed one after the other
  // (255 - 255 * 50 div 100 = 128, then 128 - 128 * 50 div 100 = 64).
  DrawLineAA(b, clBlack, true, 2.5, 1, 3.5, 1, 100, UnboundedRect);
  // Columns 2 and 4 are reached by one dot each, column 3 by both, which is why the middle is
  // darker.
  EXPECT_EQ(b.GetPixel(2, 1), RGB(128, 128, 128));
  EXPECT_EQ(b.GetPixel(3, 1), RGB(64, 64, 64));
  EXPECT_EQ(b.GetPixel(4, 1), RGB(128, 128, 128));
  EXPECT_EQ(ChangedPixels(b).size(), 3u);
  // A dot just left of the picture still shades its first column, before the
  // dot at 0.5 mixes it again.
  TBitmap c = Blank(6, 6);
  // The dots are at -0.5, 0.5 and 1.5. Columns 0 and 1 are each halved twice, down to 64, and
  // column 2 once, to 128.
  DrawLineAA(c, clBlack, true, -0.5, 3, 1.5, 3, 100, UnboundedRect);
  EXPECT_EQ(c.GetPixel(0, 3), RGB(64, 64, 64));
  EXPECT_EQ(c.GetPixel(1, 3), RGB(64, 64, 64));
  EXPECT_EQ(c.GetPixel(2, 3), RGB(128, 128, 128));
}

TEST(Polygon24, AntialiasedLineWithFarEndsDrawsItsVisiblePart) {
  TBitmap b = Blank(30, 10);
  // Two million pixels long, of which the 30 in the picture must be shaded without a gap at either
  // border.
  DrawLineAA(b, clBlack, true, -1e6, 5, 1e6, 5, 100, UnboundedRect);
  std::vector<TPoint> row;
  for (int x = 0; x < 30; ++x) row.emplace_back(x, 5);
  EXPECT_EQ(ChangedPixels(b), row);
  // Extremes end quickly and stay inside the picture.
  TBitmap c = Blank(30, 10);
  // The ends are 3.4e308 apart in x, beyond the largest double, so plain subtraction gives
  // infinity. The call has to cope with that and return.
  DrawLineAA(c, clBlack, true, -1.7e308, -1e308, 1.7e308, 1e308, 100, UnboundedRect);
  DrawLineRounded(c, clBlack, true, -1.7e308, 3, 1.7e308, 3, 100, UnboundedRect);
  // This pixel lies on the row of the rounded line. The antialiased line before it is only
  // required to finish.
  EXPECT_EQ(c.GetPixel(10, 3), clBlack);
}

TEST(Polygon24, ClipAndOpacityAreRespected) {
  TBitmap b = Blank(20, 20);
  FillFloatPolygon(b, Square(0, 0, 19, 19), clBlack, false, true, 50, TRect(5, 6, 9, 8));
  // The clip is half-open: columns 5 to 8 and rows 6 to 7 change, although the square covers the
  // whole picture.
  EXPECT_EQ(ChangedBounds(b), TRect(5, 6, 9, 8));
  EXPECT_EQ(b.GetPixel(5, 6), RGB(128, 128, 128));
  // A reversed clip is normalised; zero opacity draws nothing.
  TBitmap c = Blank(20, 20);
  // Left and right are swapped, and so are top and bottom. Taken literally this clip would hold no
  // pixels.
  FillFloatPolygon(c, Square(0, 0, 19, 19), clBlack, false, false, 100, TRect(9, 8, 5, 6));
  EXPECT_EQ(ChangedBounds(c), TRect(5, 6, 9, 8));
  TBitmap d = Blank(20, 20);
  FillFloatPolygon(d, Square(0, 0, 19, 19), clBlack, false, false, 0, UnboundedRect);
  EXPECT_TRUE(ChangedPixels(d).empty());
}

TEST(Polygon24, NestedContoursEvenOddLeavesTheHoleNonZeroFillsIt) {
  // Both squares wind the same way, so a point in the inner one has winding number 2. That is
  // even, hence a hole for even-odd, but not zero, hence filled for the other rule.
  const TPolyPoints nested = {Square(2, 2, 17, 17), Square(7, 7, 12, 12)};
  for (bool aa : {false, true}) {
    TBitmap eo = Blank(20, 20), nz = Blank(20, 20);
    FillFloatPolygons(eo, nested, clBlack, false, aa, 100, UnboundedRect);
    FillFloatPolygons(nz, nested, clBlack, true, aa, 100, UnboundedRect);
    EXPECT_EQ(eo.GetPixel(9, 9), clWhite) << aa;
    EXPECT_EQ(nz.GetPixel(9, 9), clBlack) << aa;
    // Between the two squares the count is 1, which is inside under either rule.
    EXPECT_EQ(eo.GetPixel(4, 9), clBlack) << aa;
    EXPECT_EQ(ChangedBounds(nz), TRect(2, 2, 18, 18)) << aa;
  }
}

TEST(Polygon24, PolygonPastTheRightEdgeStopsAtTheLastColumn) {
  TBitmap b = Blank(12, 12);
  FillFloatPolygon(b, Square(4, 2, 40, 6), clBlack, false, true, 100, UnboundedRect);
  // The fill covers columns 4 to 11 and rows 2 to 6. The crossing at 40 must be cut to the last
  // column before pixels are written.
  EXPECT_EQ(ChangedBounds(b), TRect(4, 2, 12, 7));
  TBitmap far = Blank(12, 12);
  // 1e300 fits no integer type, so the crossings have to be limited while they are still floating
  // point.
  FillFloatPolygon(far, Square(-1e300, 2, 1e300, 6), clBlack, true, false, 100, UnboundedRect);
  EXPECT_EQ(ChangedBounds(far), TRect(0, 2, 12, 7));
}

TEST(Polygon24, ContoursOneAboveTheOtherFillTheirOwnRows) {
  TBitmap b = Blank(12, 20);
  // Rows 4 to 11 lie between the two contours and have no crossings, so they must stay blank. The
  // second contour begins only after the first has ended.
  FillFloatPolygons(b, {Square(1, 1, 5, 3), Square(2, 12, 8, 15)}, clBlack, false, true, 100, UnboundedRect);
  EXPECT_EQ(Picture(b), std::string("............|.#####......|.#####......|.#####......|............|"
                                    "............|............|............|............|............|"
                                    "............|............|..#######...|..#######...|..#######...|"
                                    "..#######...|............|............|............|............"));
}

TEST(Polygon24, PlainFillUsesTheRoundedCrossings) {
  TBitmap b = Blank(10, 6);
  // Without antialiasing the left edge at 3.5 rounds to column 4, and the right edge at 6 is
  // included, giving columns 4 to 6 with no partial shade.
  FillFloatPolygon(b, Square(3.5, 1, 6, 3), clBlack, false, false, 100, UnboundedRect);
  EXPECT_EQ(ChangedBounds(b), TRect(4, 1, 7, 4));
}

TEST(Polygon24, DegenerateContoursNeverAbort) {
  const TFloatPointArray shapes[] = {
      {{2, 2}, {2, 2}, {10, 2}, {10, 2}, {10, 10}, {6, 10}, {2, 10}, {2, 10}},  // duplicates and collinear
      {{0, 0}, {10, 0}, {5, 5}, {10, 10}, {0, 10}, {5, 5}},                     // self-touching vertex
      {{1, 1}, {9, 9}, {1, 9}, {9, 1}},                                         // bow tie
      {{3, 3}, {8, 3}, {3, 3}},                                                 // flat
      {{4, 4}, {4, 4}, {4, 4}},                                                 // a point
      {{0, 5}, {11, 5}, {0, 5.4}, {11, 5.2}, {0, 5.1}},                         // slivers
  };
  // Each shape goes through both fill rules with and without antialiasing, and then through the
  // stroker. Nothing is compared in this loop: a shape passes by returning normally.
  for (const TFloatPointArray& s : shapes)
    for (bool aa : {false, true})
      for (bool nz : {false, true}) {
        TBitmap b = Blank(12, 12);
        FillFloatPolygon(b, s, clBlack, nz, aa, 100, UnboundedRect);
        TPolygon24 p;
        p.Antialias = aa;
        p.AddFloatPoints(s);
        TPolygon24 stroke = p.GetStrokePolygon(3);
        stroke.Fill(b, clRed);
      }
  // Duplicates and collinear points fill as the plain square does.
  TBitmap a = Blank(12, 12), b = Blank(12, 12);
  FillFloatPolygon(a, shapes[0], clBlack, false, true, 100, UnboundedRect);
  FillFloatPolygon(b, Square(2, 2, 10, 10), clBlack, false, true, 100, UnboundedRect);
  EXPECT_TRUE(SamePixels(a, b));
  // The self-touching polygon: two lobes meeting at (5, 5).
  TBitmap t = Blank(12, 12);
  FillFloatPolygon(t, shapes[1], clBlack, false, false, 100, UnboundedRect);
  EXPECT_EQ(t.GetPixel(5, 2), clBlack);
  EXPECT_EQ(t.GetPixel(5, 8), clBlack);
  // Row 5 is the waist, where the lobes meet at column 5, so column 1 is outside both.
  EXPECT_EQ(t.GetPixel(1, 5), clWhite);
}

TEST(Polygon24, ContourBuilding) {
  TPolygon24 p;
  ASSERT_EQ(p.Contours().size(), 1u);
  p.NewContour();  // the last one is empty: nothing new
  EXPECT_EQ(p.Contours().size(), 1u);
  // A TRect excludes its right and bottom, so the corners are at 7 - 1 = 6 and 9 - 1 = 8. The
  // points go into the empty contour that is already there, and the count stays 1.
  p.AddRectangle(TRect(2, 3, 7, 9));
  EXPECT_EQ(p.Contours().size(), 1u);
  EXPECT_EQ(p.Contours()[0], (TFloatPointArray{{2, 3}, {6, 3}, {6, 8}, {2, 8}}));
  // An ellipse 2 pixels wide is its rectangle's corners.
  p.AddEllipse(TRect(10, 10, 12, 30));
  EXPECT_EQ(p.Contours()[1], (TFloatPointArray{{10, 10}, {11, 10}, {11, 29}, {10, 29}}));
  // A 21 x 11 ellipse: n = Trunc(10 + 4) = 14 points, from the rightmost, anticlockwise.
  p.AddEllipse(TRect(0, 0, 21, 11));
  const TFloatPointArray& e = p.Contours()[2];
  ASSERT_EQ(e.size(), 14u);
  // The rectangle spans 0 to 20 by 0 to 10, so the centre is (10,5). The next point has a smaller
  // y, which is upwards on screen.
  EXPECT_EQ(e[0], TFloatPoint(20, 5));
  EXPECT_LT(e[1].Y, 5);
  p.Clear();
  // Clearing leaves one empty contour, as in a new polygon, so points can be added straight away.
  EXPECT_EQ(p.Contours().size(), 1u);
  EXPECT_TRUE(p.Contours()[0].empty());
  const TPoint ints[] = {{1, 2}, {3, 4}};
  p.AddIntegerPoints(ints, 2);
  EXPECT_EQ(p.Contours()[0], (TFloatPointArray{{1, 2}, {3, 4}}));
}

TEST(Polygon24, BezierNeedsThreeNPlusOnePoints) {
  TPolygon24 p;
  // Five points are not 3n + 1, so the call adds nothing, not even the points of the first
  // complete curve.
  p.AddBezier({{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}});
  EXPECT_TRUE(p.Contours()[0].empty());
  // Chords below 8: the first point and the end point.
  p.AddBezier({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
  EXPECT_EQ(p.Contours()[0], (TFloatPointArray{{0, 0}, {3, 0}}));
  // An end within a pixel of the last point kept is dropped.
  p.Clear();
  // The end is sqrt(0.36 + 0.25), about 0.78 pixels, from the start.
  p.AddBezier({{0, 0}, {0.2, 0}, {0.4, 0}, {0.6, 0.5}});
  EXPECT_EQ(p.Contours()[0], (TFloatPointArray{{0, 0}}));
  // 48 pixels of chords: 6 steps, all kept.
  p.Clear();
  p.AddBezier({{0, 0}, {16, 0}, {32, 0}, {48, 0}});
  // Six steps give six points after the start, seven in all.
  EXPECT_EQ(p.Contours()[0].size(), 7u);
  EXPECT_EQ(p.Contours()[0].back(), TFloatPoint(48, 0));
}

TEST(Polygon24, RoundRectRadiusFollowsTheDivisor) {
  struct Case {
    int divisor, size;
    bool arcs;
  };
  // Arcs appear when size / divisor is 6 / 4 = 1.5 or 4 / 2 = 2, but not for 5 / 4 = 1.25 or 4 / 3
  // = 1.33. Divisor 0 means plain corners and must not be divided by.
  const Case cases[] = {{4, 6, true}, {4, 5, false}, {2, 4, true}, {3, 4, false}, {0, 40, false}};
  for (const Case& c : cases) {
    // This setting belongs to no polygon, so it has to be assigned before AddRoundRect reads it.
    RoundCornerDivisor = c.divisor;
    TPolygon24 p;
    p.AddRoundRect(TRect(0, 0, c.size, c.size));
    EXPECT_EQ(p.Contours()[0].size() > 4, c.arcs) << c.divisor << " " << c.size;
  }
  // The loop leaves the divisor at 0, which would give square corners below. It remains 4 after
  // this test.
  RoundCornerDivisor = 4;
  TPolygon24 p;
  p.AddRoundRect(TRect(0, 0, 40, 40));  // radius 10
  TBitmap b = Blank(40, 40);
  p.Fill(b, clBlack);
  EXPECT_EQ(b.GetPixel(0, 0), clWhite);
  EXPECT_EQ(b.GetPixel(20, 0), clBlack);
  EXPECT_EQ(b.GetPixel(0, 20), clBlack);
  EXPECT_EQ(ChangedBounds(b), TRect(0, 0, 40, 40));
}

TEST(Polygon24, ArcPoints) {
  TPolygon24 p;
  p.AddArc(10, 10, 1, 0, 1);  // radius 1 or less: the centre
  EXPECT_EQ(p.Contours()[0], (TFloatPointArray{{10, 10}}));
  p.Clear();
  // Radius 4: f = 8 points per turn; a quarter gives the start, one between, and the end.
  p.AddArc(0, 0, 4, 0, std::numbers::pi / 2);
  const TFloatPointArray& a = p.Contours()[0];
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[0], TFloatPoint(4, 0));
  EXPECT_NEAR(a[2].X, 0, 1e-12);
  EXPECT_NEAR(a[2].Y, -4, 1e-12);
}

TEST(Polygon24, DrawChoosesFillAndOutline) {
  TPolygon24 p;
  p.Antialias = false;
  p.AddRectangle(TRect(2, 2, 9, 9));
  TBitmap both = Blank(12, 12), same = Blank(12, 12), penOnly = Blank(12, 12), fillOnly = Blank(12, 12);
  // The pen colour comes before the brush colour. With equal colours the outline adds nothing to
  // the fill, and a brush of clNone leaves the inside untouched.
  p.Draw(both, clRed, clBlack);
  p.Draw(same, clBlack, clBlack);
  p.Draw(penOnly, clRed, clNone);
  p.Fill(fillOnly, clBlack);
  EXPECT_EQ(both.GetPixel(2, 2), clRed);
  EXPECT_EQ(both.GetPixel(5, 5), clBlack);
  EXPECT_TRUE(SamePixels(same, fillOnly));
  EXPECT_EQ(penOnly.GetPixel(5, 5), clWhite);
  EXPECT_EQ(penOnly.GetPixel(8, 5), clRed);
  EXPECT_EQ(ChangedPixels(penOnly).size(), 24u);  // the 7 x 7 border, each vertex once
}

TEST(Polygon24, OutlineMixesSharedVerticesOnce) {
  for (bool closed : {true, false}) {
    TBitmap b = Blank(10, 10);
    DrawFloatPolyline(b, Square(1, 1, 6, 6), clBlack, closed, false, 50, UnboundedRect);
    // A vertex mixed by both of its sides would drop from 128 to 64, so the even shade shows that
    // each corner is drawn once.
    for (const TPoint& q : ChangedPixels(b)) EXPECT_EQ(b.GetPixel(q.X, q.Y), RGB(128, 128, 128));
    // Open: the last point (1, 6) is not drawn, nor the closing side.
    EXPECT_EQ(ChangedPixels(b).size(), closed ? 20u : 15u);
  }
}

TEST(Polygon24, OutlinesOfEveryContourWithThePolygonsSettings) {
  // Two squares apart: each closed outline mixes its 20 border pixels once.
  const TPolyPoints squares = {Square(1, 1, 6, 6), Square(10, 2, 14, 6)};
  TBitmap direct = Blank(20, 10);
  DrawContoursOutline(direct, squares, clBlack, true, false, 100, UnboundedRect);
  // The second square is 5 x 5 pixels, so its border has 16.
  EXPECT_EQ(ChangedPixels(direct).size(), 20u + 16u);
  EXPECT_EQ(direct.GetPixel(1, 1), clBlack);
  EXPECT_EQ(direct.GetPixel(14, 6), clBlack);
  EXPECT_EQ(direct.GetPixel(3, 3), clWhite);
  // Open contours: the last point and the closing side are left out.
  TBitmap open = Blank(20, 10);
  DrawContoursOutline(open, squares, clBlack, false, false, 100, UnboundedRect);
  EXPECT_EQ(ChangedPixels(open).size(), 15u + 12u);

  TPolygon24 p;
  p.Antialias = false;
  p.AddFloatPoints(squares[0]);
  // Gives the second square its own closed outline instead of continuing the first one.
  p.NewContour();
  p.AddFloatPoints(squares[1]);
  // Outlines take the pen opacity, not the brush opacity: 255 - 255 * 50 div 100 = 128.
  p.PenOpacity = 50;
  p.ClipRect = TRect(0, 0, 12, 10);  // cuts the second square after column 11
  TBitmap outlined = Blank(20, 10);
  p.DrawOutline(outlined, clBlack);
  for (const TPoint& q : ChangedPixels(outlined)) {
    EXPECT_LT(q.X, 12);
    EXPECT_EQ(outlined.GetPixel(q.X, q.Y), RGB(128, 128, 128)) << q.X << "," << q.Y;
  }
  // Of the second square only columns 10 and 11: its left side, two pixels of
  // the top and one of the bottom.
  EXPECT_EQ(ChangedPixels(outlined).size(), 20u + 7u);
  TBitmap none = Blank(20, 10);
  p.DrawOutline(none, clNone);
  EXPECT_TRUE(ChangedPixels(none).empty());
}

TEST(Polygon24, WidthFourStrokeIsAMitredRing) {
  TPolygon24 p;
  p.AddFloatPoints(Square(10, 10, 20, 20));
  p.PenOpacity = 40;
  p.ClipRect = TRect(0, 0, 30, 30);
  const TPolygon24 s = p.GetStrokePolygon(4);
  EXPECT_TRUE(s.NonZeroWinding);
  // A stroke is itself a polygon to be filled, so the pen opacity of the source becomes its brush
  // opacity.
  EXPECT_EQ(s.BrushOpacity, 40);
  EXPECT_EQ(s.ClipRect, TRect(0, 0, 30, 30));
  ASSERT_EQ(s.Contours().size(), 2u);
  // Mitred: four corners per ring, two pixels off the square.
  EXPECT_EQ(s.Contours()[0], (TFloatPointArray{{8, 8}, {22, 8}, {22, 22}, {8, 22}}));
  // The inner ring runs the opposite way to the outer one. Under the non-zero rule the two cancel
  // to 0 in the middle, which keeps the hole open; with equal directions it would fill.
  EXPECT_EQ(s.Contours()[1], (TFloatPointArray{{12, 18}, {18, 18}, {18, 12}, {12, 12}}));
  TPolygon24 opaque = s;
  opaque.BrushOpacity = 100;
  TBitmap b = Blank(32, 32);
  opaque.Fill(b, clBlack);
  EXPECT_EQ(b.GetPixel(8, 8), clBlack);    // the outer corner is square
  EXPECT_EQ(b.GetPixel(15, 10), clBlack);  // on the contour
  EXPECT_EQ(b.GetPixel(15, 15), clWhite);  // the hole
  EXPECT_EQ(ChangedBounds(b), TRect(8, 8, 23, 23));
  // The pen opacity carries over.
  TBitmap c = Blank(32, 32);
  s.Fill(c, clBlack);
  EXPECT_EQ(c.GetPixel(15, 10), RGB(153, 153, 153));  // 255 - 255 * 40 div 100
}

TEST(Polygon24, OffsetCornersMitreOrBevel) {
  struct Case {
    TFloatPointArray contour;
    bool closed;
    size_t points;
  };
  // A mitred corner or an open end gives one point, a bevelled corner two. The triangle keeps its
  // right angle at (0,0) and bevels the other two: 1 + 2 + 2 = 5. The hairpin has two ends and one
  // bevel: 1 + 2 + 1 = 4.
  const Case cases[] = {
      {Square(0, 0, 10, 10), true, 4},                  // right angles: mitred
      {{{0, 0}, {10, 0}, {0, 3}}, true, 5},             // two sharp corners bevelled
      {{{0, 0}, {10, 0}, {20, 0}}, false, 3},           // straight, open
      {{{0, 0}, {10, 0}, {10, 10}}, false, 3},          // open: ends get the end normals
      {{{0, 0}, {10, 0}, {0, 1}}, false, 4},            // a hairpin bevels
  };
  for (const Case& c : cases) {
    TPolygon24 p;
    p.Closed = c.closed;
    p.AddFloatPoints(c.contour);
    const TPolygon24 o = p.GetOffsetPolygon(0, 2);
    ASSERT_EQ(o.Contours().size(), 1u);
    EXPECT_EQ(o.Contours()[0].size(), c.points) << c.contour.size() << " closed " << c.closed;
  }
  TPolygon24 p;
  p.AddFloatPoints(Square(0, 0, 10, 10));
  // A second argument of 0 moves nothing, so the contours come back unchanged.
  EXPECT_EQ(p.GetOffsetPolygon(0.5, 0).Contours(), p.Contours());
}

TEST(Polygon24, ZeroLengthFirstEdgeTakesTheNextNormal) {
  TPolygon24 p;
  p.AddFloatPoints({{0, 0}, {0, 0}, {10, 0}, {10, 10}, {0, 10}});
  const TPolygon24 o = p.GetOffsetPolygon(0, 2);
  ASSERT_EQ(o.Contours().size(), 1u);
  const TFloatPointArray& c = o.Contours()[0];
  ASSERT_GE(c.size(), 2u);
  // The zero-length edge has no direction, so it borrows the upward normal of the top side. Joined
  // with the left side's normal that gives the mitre (-2,-2), and the repeated point, between two
  // upward normals, moves straight up to (0,-2).
  EXPECT_EQ(c[0], TFloatPoint(-2, -2));
  EXPECT_EQ(c[1], TFloatPoint(0, -2));
}

TEST(Polygon24, OpenStrokeHasSquareEnds) {
  TPolygon24 p;
  p.Closed = false;
  p.Antialias = false;
  p.AddFloatPoints({{4, 10}, {20, 10}});
  const TPolygon24 band = p.GetOutlineBand();
  ASSERT_EQ(band.Contours().size(), 1u);
  // An open line yields one contour that runs along it and back, where a closed one yields two
  // rings. Here both sides still lie on the line itself.
  EXPECT_EQ(band.Contours()[0], (TFloatPointArray{{4, 10}, {20, 10}, {20, 10}, {4, 10}}));
  TBitmap b = Blank(30, 20);
  p.GetStrokePolygon(4).Fill(b, clBlack);
  // Width 4 reaches two pixels to each side, rows 8 to 12. The ends are cut at columns 4 and 20
  // and are not lengthened by half the width.
  EXPECT_EQ(ChangedBounds(b), TRect(4, 8, 21, 13));
}
