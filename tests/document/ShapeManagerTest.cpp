#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "document/ShapeManager.h"
#include "platform/LineDDA.h"

namespace {

using TPoints = std::vector<TPoint>;

// Restores a unit setting on every way out.
template <class T>
class TSetting {
 public:
  TSetting(T& Var, T Value) : FVar(Var), FOld(Var) { Var = Value; }
  ~TSetting() { FVar = FOld; }

 private:
  T& FVar;
  T FOld;
};

TBitmap Mask24(int W, int H, const TPoints& Black) {
  TBitmap B(W, H, pf24bit);
  B.FillColor(clWhite);
  for (const TPoint& P : Black) B.SetPixel(P.X, P.Y, clBlack);
  return B;
}

TBitmap Filled(int W, int H, TColor C, TPixelFormat F = pf24bit) {
  TBitmap B(W, H, F);
  B.FillColor(C);
  return B;
}

// A picture whose every pixel differs, so that a drawing that does not undo
// itself shows.
TBitmap Noise(int W, int H, TPixelFormat F = pf24bit) {
  TBitmap B(W, H, F);
  uint32_t s = 12345;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      s = s * 134775813u + 1;
      B.SetPixel(x, y, TColor(s >> 8) & 0xFFFFFF);
    }
  return B;
}

bool SamePixels(const TBitmap& A, const TBitmap& B) {
  if (A.Width() != B.Width() || A.Height() != B.Height()) return false;
  for (int y = 0; y < A.Height(); ++y)
    for (int x = 0; x < A.Width(); ++x)
      if (A.GetPixel(x, y) != B.GetPixel(x, y)) return false;
  return true;
}

// The dashes of a polyline through hand-worked vertices: every pixel of the
// segments in order, four in colour A then four in B, the later pixel
// winning (plain colour set).
std::map<std::pair<int, int>, TColor> DashesThrough(const std::vector<TPoints>& Pieces, int Phase, TColor A, TColor B) {
  std::map<std::pair<int, int>, TColor> Out;
  int counter = 0;
  for (const TPoints& Piece : Pieces)
    for (size_t i = 0; i + 1 < Piece.size(); ++i)
      LineDDA(Piece[i].X, Piece[i].Y, Piece[i + 1].X, Piece[i + 1].Y, [&](int x, int y) {
        Out[{x, y}] = (counter + Phase) % 8 < 4 ? A : B;
        ++counter;
      });
  return Out;
}

// Every pixel: the expected colour where listed, Background elsewhere.
void ExpectPicture(const TBitmap& Bmp, const std::map<std::pair<int, int>, TColor>& Expected, TColor Background) {
  for (int y = 0; y < Bmp.Height(); ++y)
    for (int x = 0; x < Bmp.Width(); ++x) {
      auto it = Expected.find({x, y});
      EXPECT_EQ(Bmp.GetPixel(x, y), it == Expected.end() ? Background : it->second) << "at " << x << "," << y;
    }
}

constexpr TColor DashA = 0x102030, DashB = 0xF0E0D0, Paper = 0x808080;

// A manager whose plain-colour ant set is (DashA, DashB).
struct TAnts : TShapeManager {
  TAnts() { SetAntColors(DashA, DashB); }
};

}  // namespace

// ---------------------------------------------------------------- codes

TEST(ShapeKinds, CodesRunFromMinusOneToMinusTen) {
  const std::pair<TMyShape, int> cases[] = {{ssRect, -1}, {ssEllipse, -2}, {ssLine, -4}, {ssLosange, -10}};
  for (auto [kind, code] : cases) {
    EXPECT_EQ(ShapeKindCode(kind), code);
    EXPECT_EQ(ShapeKindFromCode(code), kind);
    EXPECT_TRUE(IsShapeKindCode(code));
  }
  for (int code : {-11, 0, 1, -100}) EXPECT_FALSE(IsShapeKindCode(code)) << code;
}

// ---------------------------------------------------------------- polygons

TEST(ShapePolygon, CornersOfEachKind) {
  TSetting<int> divisor(RoundRectDivisor, 4);
  const TRect R(10, 20, 31, 28);  // 21 x 8: e = Round(8 / 6) = 1
  const std::pair<TMyShape, TPoints> cases[] = {
      {ssRect, {{30, 27}, {30, 20}, {10, 20}, {10, 27}}},
      {ssRoundRect, {{30, 26}, {30, 21}, {29, 20}, {11, 20}, {10, 21}, {10, 26}, {11, 27}, {29, 27}}},
      {ssTriangle1, {{30, 27}, {20, 20}, {10, 27}}},
      {ssTriangle2, {{31, 23}, {10, 20}, {10, 27}}},
      {ssTriangle3, {{20, 27}, {30, 20}, {10, 20}}},
      {ssTriangle4, {{30, 27}, {30, 20}, {10, 23}}},
      {ssLosange, {{20, 27}, {30, 23}, {20, 20}, {10, 23}}},
  };
  for (const auto& [kind, expected] : cases) {
    TPoint pts[8];
    const int n = ShapePolygon(kind, R, pts);
    EXPECT_EQ(TPoints(pts, pts + n), expected) << int(kind);
  }
  TPoint pts[8];
  for (TMyShape kind : {ssEllipse, ssLine, ssLineWidth, ssPolygon, ssPolyline, ssBitmap})
    EXPECT_EQ(ShapePolygon(kind, R, pts), 0) << int(kind);
}

TEST(ShapePolygon, LosangeTopAndBottomUseDifferentMiddles) {
  TPoint pts[4];
  ShapePolygon(ssLosange, TRect(0, 0, 10, 10), pts);
  EXPECT_EQ(pts[0], TPoint(4, 9));  // (0 + 10 - 1) div 2
  EXPECT_EQ(pts[2], TPoint(5, 0));  // (0 + 10) div 2
}

TEST(ShapePolygon, ThickLineIsABandTurnedAboutItsStart) {
  TSetting<int> width(ShapeLineWidth, 3);  // one above the axis, two below
  TShapeManager m;
  int count = 0;
  const TPoint* pts = nullptr;
  m.GetShapePolygon(TRect(0, 0, 10, 0), ssLineWidth, count, pts);
  ASSERT_EQ(count, 4);
  EXPECT_EQ(TPoints(pts, pts + 4), (TPoints{{0, -1}, {10, -1}, {10, 2}, {0, 2}}));
  // Straight down: the angle is -90 degrees with y up.
  m.GetShapePolygon(TRect(0, 0, 0, 10), ssLineWidth, count, pts);
  EXPECT_EQ(TPoints(pts, pts + 4), (TPoints{{1, 0}, {1, 10}, {-2, 10}, {-2, 0}}));
}

TEST(ShapePolygon, PointListsArePlacedOneLessAtTheRightAndBottom) {
  TShapeManager m;
  m.LoadFromPointsData({{{0, 0}, {10, 0}, {10, 5}}, {}, {0, 0, 10, 5}});
  int count = 0;
  const TPoint* pts = nullptr;
  m.GetShapePolygon(TRect(100, 50, 121, 61), ssPolygon, count, pts);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(TPoints(pts, pts + 3), (TPoints{{100, 50}, {120, 50}, {120, 60}}));
  int untouched = -5;
  m.GetShapePolygon(TRect(0, 0, 5, 5), ssRect, untouched, pts);
  EXPECT_EQ(untouched, -5);
}

TEST(PointInPolygon, EvenOddCrossings) {
  const TPoints square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  EXPECT_TRUE(PointInPolygon({5, 5}, square, 4));
  EXPECT_TRUE(PointInPolygon({0, 0}, square, 4));    // the top-left edge belongs
  EXPECT_FALSE(PointInPolygon({10, 5}, square, 4));  // the right edge does not
  EXPECT_FALSE(PointInPolygon({5, 10}, square, 4));  // nor the bottom
  EXPECT_FALSE(PointInPolygon({-1, 5}, square, 4));
  EXPECT_FALSE(PointInPolygon({5, 5}, square, 2));   // fewer than three points
  EXPECT_FALSE(PointInPolygon({1, 1}, TPoints{{0, 0}, {5, 5}}, 2));
  // A bow tie: the crossing count decides, not the winding.
  const TPoints twice{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}, {0, 10}};
  EXPECT_FALSE(PointInPolygon({5, 5}, twice, 8));
  EXPECT_TRUE(PointInPolygon({5, 5}, twice, 4));     // the first four points only
  EXPECT_FALSE(PointInPolygon({5, 5}, twice, 100));  // High beyond the points: all of them
}

// ---------------------------------------------------------------- content and collection

TEST(ShapeManager, AddPointDropsPointsCloserThanTheMinimumOnBothAxes) {
  TShapeManager m;
  m.BeginPoints({10, 10});
  EXPECT_TRUE(m.Collecting);
  EXPECT_EQ(m.AddPoint({12, 12}), -1);
  EXPECT_EQ(m.GetPointCount(), 1);
  EXPECT_EQ(m.AddPoint({13, 10}), 1);
  EXPECT_EQ(m.AddPoint({13, 7}), 2);
  EXPECT_EQ(m.GetPointCount(), 3);
  EXPECT_EQ(m.PlacedRect, TRect(10, 7, 13, 10));
  TPoint p;
  m.GetFirstPoint(p);
  EXPECT_EQ(p, TPoint(10, 10));
  m.GetLastPoint(p);
  EXPECT_EQ(p, TPoint(13, 7));
}

TEST(ShapeManager, DeleteLastPointAndScrollDuringCollection) {
  TShapeManager m;
  m.BeginPoints({10, 10});
  m.AddPoint({20, 5});
  m.AddPoint({30, 40});
  TRect r;
  m.DeleteLastPoint(r);
  EXPECT_EQ(r, TRect(10, 5, 20, 10));
  m.OffsetPlacedPoints(-3, 4);
  EXPECT_EQ(m.Placed, (TPoints{{7, 14}, {17, 9}}));
  EXPECT_EQ(m.PlacedRect, TRect(7, 9, 17, 14));
}

TEST(ShapeManager, EndPointsRebasesAndDividesByTheZoom) {
  TShapeManager m;
  m.BeginPoints({10, 10});
  m.AddPoint({15, 13});
  m.AddPoint({11, 20});
  m.EndPoints(2.0);
  EXPECT_FALSE(m.Collecting);
  EXPECT_EQ(m.Points, (TPoints{{0, 0}, {2, 1}, {0, 5}}));
  EXPECT_EQ(m.Bounds, TRect(0, 0, 2, 5));
  EXPECT_EQ(m.PlacedRect, TRect(10, 10, 15, 20));
}

TEST(ShapeManager, PointAccessOutsideTheOutlineGivesTheOrigin) {
  TShapeManager m;
  m.LoadFromPointsData({{{3, 4}, {5, 6}}, {}, {0, 0, 5, 6}});
  TPoint p{9, 9};
  m.GetPoint(-1, p);
  EXPECT_EQ(p, TPoint(0, 0));
  p = {9, 9};
  m.GetPoint(2, p);
  EXPECT_EQ(p, TPoint(0, 0));
  m.GetPoint(1, p);
  EXPECT_EQ(p, TPoint(5, 6));
}

TEST(ShapeManager, PointsDataRoundTripAndAssign) {
  TShapeManager a;
  a.AddEdgePoint(0, 0, 11);
  a.AddEdgePoint(1, 0, 14);
  a.Bounds = TRect(0, 0, 1, 0);
  TPointsDataEx d;
  EXPECT_EQ(a.SaveToPointsData(d), 2);
  TShapeManager b;
  b.Placed = {{1, 1}};
  EXPECT_EQ(b.LoadFromPointsData(d), 2);
  EXPECT_EQ(b.Points, a.Points);
  EXPECT_EQ(b.EdgeFlags, a.EdgeFlags);
  EXPECT_EQ(b.Bounds, a.Bounds);
  EXPECT_TRUE(b.Placed.empty());
  TShapeManager c;
  c.Assign(a);
  EXPECT_EQ(c.EdgeFlags, (TShapeByteArray{11, 14}));
  c.Assign(c);
  EXPECT_EQ(c.Points.size(), 2u);
  c.Clear();
  EXPECT_EQ(c.GetPointCount(), 0);
  EXPECT_EQ(c.Bounds, TRect());
}

// ---------------------------------------------------------------- placement

TEST(ShapeManager, PlacementScalesThenOnlyMoves) {
  TShapeManager m;
  m.LoadFromPointsData({{{0, 0}, {10, 0}, {5, 4}}, {}, {0, 0, 10, 4}});
  m.PlacePoints(TRect(100, 100, 120, 102));
  EXPECT_EQ(m.Placed, (TPoints{{100, 100}, {120, 100}, {110, 102}}));  // Round(2 / 4 x 4) = 2
  EXPECT_EQ(m.GetPointCount(), 3);
  m.PlacePoints(TRect(0, 50, 20, 52));
  EXPECT_EQ(m.Placed, (TPoints{{0, 50}, {20, 50}, {10, 52}}));
  m.PlacePoints(TRect(0, 0, 10, 4));  // the outline's own size
  EXPECT_EQ(m.Placed, (TPoints{{0, 0}, {10, 0}, {5, 4}}));
}

TEST(ShapeManager, ACoordinateWithoutExtentStaysAtTheEdge) {
  TShapeManager m;
  m.LoadFromPointsData({{{0, 0}, {0, 3}, {0, 6}}, {}, {0, 0, 0, 6}});
  m.PlacePoints(TRect(40, 10, 90, 22));
  EXPECT_EQ(m.Placed, (TPoints{{40, 10}, {40, 16}, {40, 22}}));
}

TEST(ShapeManager, NoPlacementWhileCollecting) {
  TShapeManager m;
  m.BeginPoints({5, 5});
  m.AddPoint({50, 5});
  m.PlacePoints(TRect(0, 0, 3, 3));
  EXPECT_EQ(m.Placed, (TPoints{{5, 5}, {50, 5}}));
}

// ---------------------------------------------------------------- hit test

TEST(ShapeHitTest, EllipseAndEveryKindOutsideItsRectangle) {
  TShapeManager m;
  m.LoadFromPointsData({{{0, 0}, {9, 0}, {0, 9}}, {}, {0, 0, 9, 9}});
  const TRect R(0, 0, 10, 10);
  EXPECT_TRUE(m.HitTest(R, {5, 5}, ssEllipse));
  EXPECT_FALSE(m.HitTest(R, {0, 0}, ssEllipse));
  EXPECT_TRUE(m.HitTest(R, {5, 0}, ssEllipse));
  EXPECT_TRUE(m.HitTest(TRect(0, 0, 1, 10), {0, 0}, ssEllipse));  // a = 0
  for (int k = ssRect; k <= ssBitmap; ++k)
    for (TPoint p : {TPoint(-1, 5), TPoint(10, 5), TPoint(5, 10), TPoint(5, -1)})
      EXPECT_FALSE(m.HitTest(R, p, TMyShape(k))) << k;
}

TEST(ShapeHitTest, ByKind) {
  TSetting<int> divisor(RoundRectDivisor, 2);
  TShapeManager m;
  const TRect R(0, 0, 12, 12);
  // e = Round(12 / 3) = 4: the corner is cut off.
  EXPECT_FALSE(m.HitTest(R, {0, 0}, ssRoundRect));
  EXPECT_TRUE(m.HitTest(R, {6, 6}, ssRoundRect));
  EXPECT_FALSE(m.HitTest(R, {1, 2}, ssTriangle1));
  EXPECT_TRUE(m.HitTest(R, {6, 8}, ssTriangle1));
  EXPECT_FALSE(m.HitTest(R, {1, 1}, ssLosange));
  EXPECT_TRUE(m.HitTest(R, {5, 5}, ssLosange));
  for (TMyShape k : {ssRect, ssLine, ssLineWidth, ssPolyline}) EXPECT_TRUE(m.HitTest(R, {0, 11}, k)) << int(k);
  // The polygon is tested where it was last placed.
  m.LoadFromPointsData({{{0, 0}, {10, 0}, {0, 10}}, {}, {0, 0, 10, 10}});
  m.PlacePoints(TRect(0, 0, 10, 10));
  EXPECT_TRUE(m.HitTest(R, {2, 2}, ssPolygon));
  EXPECT_FALSE(m.HitTest(R, {8, 8}, ssPolygon));
}

TEST(ShapeHitTest, PixelOutlineUsesTheFillRunsAtTheDrawingScale) {
  // A ring: 3 x 3 with its centre open.
  TBitmap mask = Mask24(3, 3, {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}});
  TShapeManager m;
  TRect r;
  m.OutlineFromMask(&mask, 128, r);
  EXPECT_TRUE(m.HitTest(TRect(0, 0, 3, 3), {0, 1}, ssBitmap));
  EXPECT_FALSE(m.HitTest(TRect(0, 0, 3, 3), {1, 1}, ssBitmap));
  // Twice the size: the hole is 2 x 2.
  EXPECT_FALSE(m.HitTest(TRect(0, 0, 6, 6), {3, 2}, ssBitmap));
  EXPECT_TRUE(m.HitTest(TRect(0, 0, 6, 6), {1, 3}, ssBitmap));
  // Fewer flags than points: the walk ends where the flags do, without reading past them.
  m.EdgeFlags.resize(2);
  EXPECT_FALSE(m.HitTest(TRect(0, 0, 3, 3), {1, 0}, ssBitmap));
}

// ---------------------------------------------------------------- tracing

TEST(ShapeOutline, OnePixelMask) {
  TBitmap mask = Mask24(10, 10, {{4, 7}});
  TShapeManager m;
  TRect r;
  m.OutlineFromMask(&mask, 128, r);
  EXPECT_EQ(m.Points, (TPoints{{0, 0}}));
  EXPECT_EQ(m.EdgeFlags, (TShapeByteArray{15}));
  EXPECT_EQ(r, TRect(4, 7, 5, 8));
  EXPECT_EQ(m.Bounds, TRect(0, 0, 0, 0));
}

TEST(ShapeOutline, NothingInsideOrNoUsableMask) {
  TBitmap white = Mask24(5, 5, {});
  TBitmap grey8 = Filled(5, 5, clBlack, pf8bit);
  TShapeManager m;
  m.AddEdgePoint(1, 1, 15);
  TRect r;
  for (const TBitmap* mask : {&white, &grey8, static_cast<TBitmap*>(nullptr)}) {
    r = TRect(1, 2, 3, 4);
    m.OutlineFromMask(mask, 128, r);
    EXPECT_TRUE(m.Points.empty());
    EXPECT_EQ(r, TRect(0, 0, -1, -1));
  }
}

TEST(ShapeOutline, RunFlagsAndRowOrder) {
  TBitmap run = Mask24(5, 3, {{1, 1}, {2, 1}, {3, 1}});
  TShapeManager m;
  TRect r;
  m.OutlineFromMask(&run, 128, r);
  EXPECT_EQ(m.Points, (TPoints{{0, 0}, {1, 0}, {2, 0}}));
  EXPECT_EQ(m.EdgeFlags, (TShapeByteArray{11, 10, 14}));
  EXPECT_EQ(r, TRect(1, 1, 4, 2));
  // A 3 x 3 block keeps only its border, row by row; the threshold is inclusive.
  TBitmap block = Filled(3, 3, RGB(100, 100, 100));
  m.OutlineFromMask(&block, 100, r);
  EXPECT_EQ(m.Points, (TPoints{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}));
  EXPECT_EQ(m.EdgeFlags, (TShapeByteArray{3, 2, 6, 1, 4, 9, 8, 12}));
  m.OutlineFromMask(&block, 99, r);
  EXPECT_TRUE(m.Points.empty());
}

// ---------------------------------------------------------------- flip, grow, resize

TEST(ShapeFlip, PointListsByCode) {
  // Bounds (0, 0, 9, 4).
  const TPoints pts{{0, 0}, {9, 1}, {3, 4}};
  const std::pair<TFlipRotateCode, TPoints> cases[] = {
      {0, {{0, 4}, {9, 3}, {3, 0}}},
      {1, {{9, 0}, {0, 1}, {6, 4}}},
      {2, {{4, 0}, {3, 9}, {0, 3}}},
      {3, {{0, 9}, {1, 0}, {4, 6}}},
      {4, {{9, 4}, {0, 3}, {6, 0}}},
  };
  for (const auto& [code, expected] : cases) {
    TShapeManager m;
    m.LoadFromPointsData({pts, {}, {0, 0, 9, 4}});
    m.PlacePoints(TRect(0, 0, 18, 8));
    m.FlipRotate(code);
    EXPECT_EQ(m.Points, expected) << int(code);
    EXPECT_EQ(m.Bounds, (code == 2 || code == 3) ? TRect(0, 0, 4, 9) : TRect(0, 0, 9, 4)) << int(code);
    EXPECT_EQ(m.PlacedRect, TRect());
  }
  TShapeManager empty;
  empty.FlipRotate(2);
  EXPECT_TRUE(empty.Points.empty());
}

TEST(ShapeFlip, PixelOutlineIsTracedAgainFromTheTurnedPicture) {
  // An L: a column of three with a foot to the right.
  const TPoints black{{0, 0}, {0, 1}, {0, 2}, {1, 2}};
  TBitmap mask = Mask24(2, 3, black);
  TShapeManager m;
  TRect r;
  m.OutlineFromMask(&mask, 128, r);
  m.FlipRotate(2);  // clockwise: the foot ends at the bottom left
  TBitmap turned = Mask24(3, 2, {{0, 0}, {1, 0}, {2, 0}, {0, 1}});
  TShapeManager expected;
  expected.OutlineFromMask(&turned, 128, r);
  EXPECT_EQ(m.Points, expected.Points);
  EXPECT_EQ(m.EdgeFlags, expected.EdgeFlags);
  EXPECT_EQ(m.Bounds, TRect(0, 0, 2, 1));
}

TEST(ShapeOutline, GrowAndShrink) {
  TBitmap dot = Mask24(1, 1, {{0, 0}});
  TShapeManager m;
  TRect r;
  m.OutlineFromMask(&dot, 128, r);
  m.GrowBitmapOutline(1, r);  // by the four neighbours: a plus, whose centre is no edge
  EXPECT_EQ(m.Points, (TPoints{{1, 0}, {0, 1}, {2, 1}, {1, 2}}));
  EXPECT_EQ(r, TRect(0, 0, 3, 3));
  TBitmap block = Filled(3, 3, clBlack);
  m.OutlineFromMask(&block, 128, r);
  m.GrowBitmapOutline(-1, r);
  EXPECT_EQ(m.Points, (TPoints{{0, 0}}));
  EXPECT_EQ(r, TRect(1, 1, 2, 2));
  const TPoints before = m.Points;
  m.GrowBitmapOutline(0, r);
  EXPECT_EQ(m.Points, before);
}

TEST(ShapeOutline, ResizeToANewSize) {
  TBitmap block = Filled(2, 2, clBlack);
  TShapeManager m;
  TRect r;
  m.OutlineFromMask(&block, 128, r);
  m.ResizeBitmapOutline(4, 3, r);
  EXPECT_EQ(r, TRect(0, 0, 4, 3));
  EXPECT_EQ(m.Bounds, TRect(0, 0, 3, 2));
  EXPECT_EQ(m.Points.size(), 10u);  // the border of a 4 x 3 block
  m.ResizeBitmapOutline(0, 5, r);
  EXPECT_EQ(m.Bounds, TRect(0, 0, 3, 2));
}

// ---------------------------------------------------------------- drawing

TEST(ShapeDraw, RectangleDashesPixelByPixel) {
  TAnts m;
  TBitmap b = Filled(6, 5, Paper);
  m.Draw(b, TRect(1, 1, 5, 4), ssRect, 4);
  // Corners (4, 3), (4, 1), (1, 1), (1, 3): ten pixels, four A, four B, two A.
  ExpectPicture(b,
                {{{4, 3}, DashA}, {{4, 2}, DashA}, {{4, 1}, DashA}, {{3, 1}, DashA},
                 {{2, 1}, DashB}, {{1, 1}, DashB}, {{1, 2}, DashB}, {{1, 3}, DashB},
                 {{2, 3}, DashA}, {{3, 3}, DashA}},
                Paper);
  EXPECT_EQ(b.Canvas().Brush.Style, bsClear);
  EXPECT_EQ(b.Canvas().Pen.Mode, pmCopy);
}

TEST(ShapeDraw, PhaseShiftsTheDashesAndStyleThreeAdvancesIt) {
  TSetting<int> step(AntPhaseStep, 2);
  TAnts m;
  TBitmap b = Filled(6, 5, Paper);
  m.Draw(b, TRect(1, 1, 5, 4), ssRect, 3);
  EXPECT_EQ(m.AntPhase, 2);
  m.Draw(b, TRect(1, 1, 5, 4), ssRect, 3);
  EXPECT_EQ(m.AntPhase, 4);
  // Phase 4: the first four pixels take colour B.
  EXPECT_EQ(b.GetPixel(4, 3), DashB);
  EXPECT_EQ(b.GetPixel(2, 1), DashA);
  m.Draw(b, TRect(1, 1, 5, 4), ssRect, 4);
  EXPECT_EQ(m.AntPhase, 4);
  TSetting<int> big(AntPhaseStep, 7);
  for (int i = 0; i < 9; ++i) {
    m.Draw(b, TRect(1, 1, 5, 4), ssRect, 3);
    EXPECT_GE(m.AntPhase, 0);
    EXPECT_LE(m.AntPhase, 7);
  }
}

TEST(ShapeDraw, EllipseDashesPixelByPixel) {
  TAnts m;
  TBitmap b = Filled(6, 6, Paper);
  m.Draw(b, TRect(0, 0, 4, 4), ssEllipse, 4);
  // Centre (1.5, 1.5), radii 1.5, six steps of 60 degrees from (3, 2).
  ExpectPicture(b, DashesThrough({{{3, 2}, {2, 0}, {1, 0}, {0, 1}, {1, 3}, {2, 3}, {3, 2}}}, 0, DashA, DashB), Paper);
}

TEST(ShapeDraw, RoundRectDashesPixelByPixel) {
  TSetting<int> divisor(RoundRectDivisor, 4);
  TAnts m;
  TBitmap b = Filled(12, 10, Paper);
  // 8 x 8: r = 2, quarters of one 60-degree chord then a chord to the end.
  m.Draw(b, TRect(1, 1, 9, 9), ssRoundRect, 4);
  const std::vector<TPoints> pieces{
      {{6, 8}, {8, 7}, {8, 6}},  // bottom right, centre (6, 6)
      {{8, 7}, {8, 3}},
      {{8, 3}, {7, 1}, {6, 1}},  // top right, centre (6, 3)
      {{7, 1}, {3, 1}},
      {{3, 1}, {1, 2}, {1, 3}},  // top left, centre (3, 3)
      {{1, 3}, {1, 7}},
      {{1, 6}, {2, 8}, {3, 8}},  // bottom left, centre (3, 6)
      {{3, 8}, {7, 8}},
  };
  ExpectPicture(b, DashesThrough(pieces, 0, DashA, DashB), Paper);
}

TEST(ShapeDraw, SmallRoundRectDashesAsARectangle) {
  TSetting<int> divisor(RoundRectDivisor, 4);
  TAnts m, r;
  TBitmap a = Filled(9, 9, Paper), b = Filled(9, 9, Paper);
  m.Draw(a, TRect(1, 1, 8, 6), ssRoundRect, 4);  // smaller side 5: r = 1
  r.Draw(b, TRect(1, 1, 8, 6), ssRect, 4);
  EXPECT_TRUE(SamePixels(a, b));
  TBitmap c = Filled(9, 9, Paper), d = Filled(9, 9, Paper);
  m.Draw(c, TRect(1, 1, 8, 7), ssRoundRect, 4);  // smaller side 6: r = 2
  r.Draw(d, TRect(1, 1, 8, 7), ssRect, 4);
  EXPECT_FALSE(SamePixels(c, d));
  EXPECT_EQ(c.GetPixel(1, 1), Paper);  // the corner is rounded off
}

TEST(ShapeDraw, EdgeOutlineEnlargedPixelByPixel) {
  TShapeManager m;
  m.SetAntColors(DashA, DashB);
  m.AddEdgePoint(0, 0, 15);
  TBitmap b = Filled(8, 8, Paper);
  m.Draw(b, TRect(2, 2, 6, 6), ssBitmap, 4);  // 4 x 4 screen pixels per outline pixel
  std::map<std::pair<int, int>, TColor> ring;
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 4; ++y)
      if (x == 0 || y == 0 || x == 3 || y == 3) ring[{x + 2, y + 2}] = (x + y) % 8 < 4 ? DashA : DashB;
  ExpectPicture(b, ring, Paper);
}

TEST(ShapeDraw, EdgeOutlineReducedPlotsEachColumnOnce) {
  TShapeManager m;
  m.SetAntColors(DashA, DashB);
  m.AntPhase = 3;
  for (int x = 0; x < 4; ++x) m.AddEdgePoint(x, 0, x == 0 ? 11 : x == 3 ? 14 : 10);
  m.Bounds = TRect(0, 0, 3, 0);
  // Half size: columns 0 and 1 on row 0, each once even though two pixels fall there.
  TBitmap b = Filled(4, 3, Paper);
  b.Canvas().Pen.Mode = pmXor;
  m.AntSets[0] = {pmXor, DashA, DashB};
  m.Draw(b, TRect(1, 1, 3, 2), ssBitmap, 1);
  ExpectPicture(b, {{{1, 1}, Paper ^ DashA}, {{2, 1}, Paper ^ DashB}}, Paper);
}

TEST(ShapeDraw, EdgeOutlineWideAndFlat) {
  TShapeManager m;
  m.SetAntColors(DashA, DashB);
  m.AddEdgePoint(0, 0, 15);
  TBitmap b = Filled(6, 3, Paper);
  m.Draw(b, TRect(1, 1, 5, 2), ssBitmap, 4);  // 4 across, 1 down
  ExpectPicture(b, {{{1, 1}, DashA}, {{2, 1}, DashA}, {{3, 1}, DashA}, {{4, 1}, DashA}}, Paper);
  TBitmap c = Filled(3, 6, Paper);
  m.AntPhase = 2;
  m.Draw(c, TRect(1, 1, 2, 5), ssBitmap, 4);  // 1 across, 4 down
  ExpectPicture(c, {{{1, 1}, DashA}, {{1, 2}, DashA}, {{1, 3}, DashB}, {{1, 4}, DashB}}, Paper);
}

TEST(ShapeDraw, DrawingTwiceWithExclusiveOrRestoresThePicture) {
  TSetting<int> width(ShapeLineWidth, 5);
  TShapeManager m;
  TBitmap ring = Mask24(4, 4, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {3, 1}, {0, 2}, {3, 2}, {0, 3}, {1, 3}, {2, 3}});
  TRect r;
  for (int k = ssRect; k <= ssBitmap; ++k) {
    const TMyShape kind = TMyShape(k);
    if (kind == ssBitmap)
      m.OutlineFromMask(&ring, 128, r);
    else
      m.LoadFromPointsData({{{0, 0}, {20, 3}, {11, 17}, {2, 9}}, {}, {0, 0, 20, 17}});
    for (uint8_t style : {1, 2})
      for (TRect R : {TRect(3, 4, 37, 29), TRect(-5, -6, 20, 12), TRect(10, 10, 13, 12)}) {
        const TBitmap before = Noise(40, 30);
        TBitmap b = before;
        m.Draw(b, R, kind, style);
        EXPECT_FALSE(SamePixels(b, before)) << k;
        m.Draw(b, R, kind, style);
        EXPECT_TRUE(SamePixels(b, before)) << k << " style " << int(style);
        // The same on a canvas over a 32-bit screen buffer.
        const TBitmap screenBefore = Noise(40, 30, pf32bit);
        TBitmap screen = screenBefore;
        m.Draw(screen.Canvas(), R, kind, style);
        m.Draw(screen.Canvas(), R, kind, style);
        EXPECT_TRUE(SamePixels(screen, screenBefore)) << k << " style " << int(style);
        // And on that buffer as a bitmap target, written directly.
        m.Draw(screen, R, kind, style);
        EXPECT_FALSE(SamePixels(screen, screenBefore)) << k;
        m.Draw(screen, R, kind, style);
        EXPECT_TRUE(SamePixels(screen, screenBefore)) << k << " style " << int(style);
      }
  }
}

TEST(ShapeDraw, BitmapTargetsStayInsideClipRect) {
  TShapeManager m;
  m.ClipRect = TRect(5, 5, 15, 15);
  const TBitmap before = Noise(20, 20);
  TBitmap b = before;
  m.Draw(b, TRect(0, 0, 20, 20), ssEllipse, 4);
  m.Draw(b, TRect(8, 2, 12, 18), ssRect, 1);  // crosses the clip from top to bottom
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x)
      if (!PtInRect(m.ClipRect, {x, y})) {
        EXPECT_EQ(b.GetPixel(x, y), before.GetPixel(x, y)) << x << "," << y;
      }
  EXPECT_FALSE(SamePixels(b, before));
}

TEST(ShapeDraw, CanvasTargetsKeepToTheCanvasClip) {
  TShapeManager m;
  const TBitmap before = Noise(20, 20);
  TBitmap b = before;
  b.Canvas().SetClipRect(TRect(0, 0, 10, 20));
  m.Draw(b.Canvas(), TRect(2, 2, 18, 18), ssRect, 4);
  for (int y = 0; y < 20; ++y)
    for (int x = 10; x < 20; ++x) EXPECT_EQ(b.GetPixel(x, y), before.GetPixel(x, y));
  EXPECT_EQ(b.GetPixel(2, 2), clWhite);  // the corner is the 31st dash pixel: colour B
}

TEST(ShapeDraw, StyleZeroUsesTheCanvasPenAndBrush) {
  TShapeManager m;
  TBitmap b = Filled(12, 12, clWhite);
  TCanvas& c = b.Canvas();
  c.Pen.Color = clRed;
  c.Brush.Color = clBlue;
  m.Draw(b, TRect(1, 1, 11, 11), ssTriangle3, 0);
  EXPECT_EQ(b.GetPixel(5, 3), clBlue);   // inside
  EXPECT_EQ(b.GetPixel(1, 1), clRed);    // a corner on the outline
  EXPECT_EQ(b.GetPixel(5, 11), clWhite);  // below the apex
  // A pixel outline: filled with the brush, then outlined with the thin pen.
  TBitmap block = Filled(3, 3, clBlack);
  TRect r;
  m.OutlineFromMask(&block, 128, r);
  TBitmap p = Filled(8, 8, clWhite);
  p.Canvas().Pen.Color = clRed;
  p.Canvas().Brush.Color = clBlue;
  m.Draw(p, TRect(1, 1, 7, 7), ssBitmap, 0);  // 6 x 6 for 3 x 3: scale 2
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const bool in = x >= 1 && x < 7 && y >= 1 && y < 7;
      const bool edge = in && (x == 1 || x == 6 || y == 1 || y == 6);
      EXPECT_EQ(p.GetPixel(x, y), edge ? clRed : in ? clBlue : clWhite) << x << "," << y;
    }
}

TEST(ShapeDraw, ThickPixelOutlineDrawsSquaresAndBars) {
  TShapeManager m;
  m.AddEdgePoint(0, 0, 15);
  TBitmap b = Filled(10, 10, clWhite);
  b.Canvas().Pen.Color = clRed;
  b.Canvas().Pen.Width = 3;
  b.Canvas().Brush.Style = bsClear;
  m.Draw(b, TRect(3, 3, 5, 5), ssBitmap, 0);  // scale 2; offsets less (3 - 1) div 2
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      const bool bar = x >= 2 && x < 6 && y >= 2 && y < 6;
      EXPECT_EQ(b.GetPixel(x, y), bar ? clRed : clWhite) << x << "," << y;
    }
  EXPECT_EQ(b.Canvas().Brush.Style, bsClear);
}

TEST(ShapeDraw, EmptyPixelOutlineDrawsNothing) {
  TShapeManager m;
  const TBitmap before = Noise(8, 8);
  TBitmap b = before;
  m.Draw(b, TRect(0, 0, 8, 8), ssBitmap, 1);
  b.Canvas().Brush.Style = bsSolid;
  m.Draw(b, TRect(0, 0, 8, 8), ssBitmap, 0);
  EXPECT_TRUE(SamePixels(b, before));
}

TEST(ShapeDraw, OpenPolylineLeavesTheClosingSegmentOut) {
  TAnts m;
  m.LoadFromPointsData({{{0, 0}, {4, 0}, {4, 4}}, {}, {0, 0, 4, 4}});
  TBitmap open = Filled(8, 8, Paper), closed = Filled(8, 8, Paper);
  m.Draw(open, TRect(1, 1, 6, 6), ssPolyline, 4);
  m.Draw(closed, TRect(1, 1, 6, 6), ssPolygon, 4);
  ExpectPicture(open, DashesThrough({{{1, 1}, {5, 1}, {5, 5}}}, 0, DashA, DashB), Paper);
  ExpectPicture(closed, DashesThrough({{{1, 1}, {5, 1}, {5, 5}, {1, 1}}}, 0, DashA, DashB), Paper);
}
