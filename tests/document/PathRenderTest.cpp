/*
 * Checks how a path's vertex list is turned into curve points, strokes, selections and bounds, and
 * how shapes, selections and a remembered path are turned back into vertices. The tests set
 * vertices and flags directly, call one conversion, then compare exact coordinates or the pixels
 * of small white bitmaps. Expected coordinates follow the convention that a rectangle's right and
 * bottom lie one past its last pixel. The remembered path outlives a single control and document,
 * so the test that uses it frees it before and after.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/MyImageLayered.h"
#include "document/PathControl.h"
#include "document/SelectionControl.h"
#include "raster/rasterise/Polygon24.h"

namespace {

// Sets the position alone; handles and their active flags keep their defaults, so a curve through
// such vertices gets computed handles.
TPathVertexData Vx(int X, int Y) {
  TPathVertexData V;
  V.Point = TPoint(X, Y);
  return V;
}

std::vector<TPoint> Points(const TPathControl& P) {
  std::vector<TPoint> R;
  for (const TPathVertexData& V : P.Vertices) R.push_back(V.Point);
  return R;
}

struct TPathFixture {
  TMyImageLayered Doc;
  // Declared after Doc because members are built in declaration order and the path is constructed
  // from the document.
  TPathControl Path{Doc};
  std::vector<int> Kinds;
  TPathFixture() {
    Doc.Picture = TBitmap(200, 100, pf24bit);
    // The callback captures this, so a copied or moved fixture would still report into the
    // original's Kinds.
    Path.OnChange = [this](TPathControl&, int Kind) { Kinds.push_back(Kind); };
  }
};

// Rows of a picture as text: '#' black, '.' white, '+' anything else.
std::vector<std::string> Rows(const TBitmap& B) {
  std::vector<std::string> R;
  for (int y = 0; y < B.Height(); ++y) {
    std::string s;
    for (int x = 0; x < B.Width(); ++x) {
      const TColor C = B.GetPixel(x, y);
      // Antialiased pixels show up as '+', so comparing the text also proves that an edge is hard
      // or soft where expected.
      s += C == 0 ? '#' : C == clWhite ? '.' : '+';
    }
    R.push_back(s);
  }
  return R;
}

TBitmap White(int W, int H) {
  TBitmap B(W, H, pf24bit);
  B.FillColor(clWhite);
  return B;
}

}  // namespace

TEST(PathRender, GetPathPointsCounts) {
  struct TCase {
    bool Bezier, Closed;
    // With three vertices, each curve segment adds two handles and an end point: three closed
    // segments give 3 * 3 + 1 = 10 and two open ones 2 * 3 + 1 = 7. Straight paths list the
    // vertices, plus the first again when closed.
    int Count;
  } Cases[] = {{true, true, 10}, {true, false, 7}, {false, false, 3}, {false, true, 4}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Bezier) + std::to_string(C.Closed));
    TPathFixture F;
    F.Path.BezierMode = C.Bezier;
    F.Path.LoopClosed = C.Closed;
    F.Path.Vertices = {Vx(10, 10), Vx(40, 10), Vx(25, 40)};
    TPathPointsData D;
    F.Path.GetPathPoints(D);
    EXPECT_EQ(D.Count, C.Count);
    ASSERT_EQ(int(D.Points.size()), C.Count);
    EXPECT_EQ(D.Bezier, C.Bezier);
    if (C.Closed) EXPECT_EQ(D.Points.back(), D.Points.front());
  }
  // The closing segment's handles: one third toward the neighbours.
  TPathFixture F;
  F.Path.BezierMode = true;
  F.Path.LoopClosed = true;
  F.Path.Vertices = {Vx(10, 10), Vx(40, 10), Vx(25, 40)};
  TPathPointsData D;
  F.Path.GetPathPoints(D);
  // Points 6 and 9 are the segment's ends, (25, 40) and (10, 10). A third of the way from the
  // first is (25 - 5, 40 - 10) = (20, 30), and a third back from the last is (10 + 5, 10 + 10) =
  // (15, 20).
  EXPECT_EQ(D.Points[7], (TFloatPoint{20, 30}));
  EXPECT_EQ(D.Points[8], (TFloatPoint{15, 20}));
}

TEST(PathRender, ShapesBecomePaths) {
  TPathFixture F;
  // Set beforehand so that the later check proves loading a shape resets it.
  F.Path.Modified = true;
  // The expected coordinates depend on this divisor: 60 / 4 gives the corner size of 15.
  ASSERT_EQ(RoundCornerDivisor, 4);
  F.Path.LoadShape(ssRoundRect, TRect(0, 0, 100, 60));
  ASSERT_EQ(F.Path.GetVertexCount(), 8);
  EXPECT_TRUE(F.Path.BezierMode);
  EXPECT_TRUE(F.Path.LoopClosed);
  EXPECT_FALSE(F.Path.Modified);
  // Loading replaces vertices and flags but must notify once, with kind 3.
  EXPECT_EQ(F.Kinds, std::vector<int>{3});
  // b = 15, c = Round(30 * 0.22386) = 7.
  EXPECT_EQ(Points(F.Path), (std::vector<TPoint>{{15, 0}, {84, 0}, {99, 15}, {99, 44}, {84, 59}, {15, 59}, {0, 44}, {0, 15}}));
  // Vertex 0 starts the top edge, at the end of the top-left corner's curve. Its incoming side
  // therefore has a handle, 7 pixels from the corner, while its outgoing side is straight and has
  // none.
  const TPathVertexData& V0 = F.Path.Vertices[0];
  EXPECT_TRUE(V0.HandleInActive);
  EXPECT_EQ(V0.HandleIn, TPoint(7, 0));
  EXPECT_FALSE(V0.HandleOutActive);
  // Handles are measured from the last pixel, not from the rectangle's right: 99 - 7 = 92.
  EXPECT_EQ(F.Path.Vertices[1].HandleOut, TPoint(92, 0));
  EXPECT_EQ(F.Path.Vertices[7].HandleOut, TPoint(0, 7));

  F.Path.LoadShape(ssEllipse, TRect(10, 20, 110, 70));
  ASSERT_EQ(F.Path.GetVertexCount(), 4);
  // The vertices are the middles of the four sides, clockwise from the top. Right and bottom are
  // the last pixels inside, 110 - 1 = 109 and 70 - 1 = 69.
  EXPECT_EQ(Points(F.Path), (std::vector<TPoint>{{60, 20}, {109, 45}, {60, 69}, {10, 45}}));
  // kw = Round(100 * 0.22386) = 22, kh = Round(50 * 0.22386) = 11.
  EXPECT_EQ(F.Path.Vertices[0].HandleIn, TPoint(32, 20));
  // The handle is kh above the bottom: 69 - 11 = 58. Likewise the top vertex's incoming handle is
  // kw from the left, 10 + 22 = 32.
  EXPECT_EQ(F.Path.Vertices[1].HandleOut, TPoint(109, 58));

  F.Path.LoadShape(ssRect, TRect(10, 20, 110, 70));
  EXPECT_FALSE(F.Path.BezierMode);
  std::array<TPoint, 8> Corners;
  const int n = ShapePolygon(ssRect, TRect(10, 20, 110, 70), Corners);
  // Comparing with ShapePolygon's own corners keeps path and drawn rectangle in step without
  // fixing the coordinates here.
  EXPECT_EQ(Points(F.Path), std::vector<TPoint>(Corners.begin(), Corners.begin() + n));

  F.Path.LoadShape(ssBitmap, TRect(10, 20, 110, 70));
  // A bitmap selection has no predefined outline, so the four vertices of the rectangle loaded
  // before are removed.
  EXPECT_EQ(F.Path.GetVertexCount(), 0);
  EXPECT_TRUE(F.Path.LoopClosed);
}

TEST(PathRender, StrokesOfWidthOneAndThree) {
  TPathFixture F;
  F.Path.Vertices = {Vx(10, 10), Vx(16, 10)};
  TBitmap B = White(10, 3);
  // The path's top-left lands at (2, 1), so x from 10 to 16 maps to columns 2 to 8, and column 8
  // stays white.
  F.Path.RenderPath(B, 2, 1, 0, 1, clNone, false, 100, UnboundedRect);
  // The open path's end point is left out.
  EXPECT_EQ(Rows(B), (std::vector<std::string>{"..........", "..######..", ".........."}));

  F.Path.Vertices = {Vx(10, 10), Vx(30, 10)};
  TBitmap S = White(21, 9);
  F.Path.RenderPath(S, 0, 4, 0, 3, clNone, true, 100, UnboundedRect);
  // Three solid rows on the line at y = 4, antialiased edges (the fill's spans
  // reach one pixel further down).
  std::string Column;
  // Samples column 10, the middle of the 20-pixel line, so that the stroke's ends cannot influence
  // the result.
  for (int y = 0; y < 9; ++y) {
    const TColor C = S.GetPixel(10, y);
    Column += C == 0 ? '#' : C == clWhite ? '.' : '+';
  }
  EXPECT_EQ(Column, "..+###+..");

  // Width 0 draws nothing; one vertex draws nothing.
  TBitmap N = White(21, 9);
  F.Path.RenderPath(N, 0, 4, 0, 0, clNone, false, 100, UnboundedRect);
  // Leaves a single vertex, this time with a real width, so that only the missing segment can keep
  // the bitmap white.
  F.Path.Vertices.resize(1);
  F.Path.RenderPath(N, 0, 4, 0, 3, 0, false, 100, UnboundedRect);
  EXPECT_EQ(Rows(N), Rows(White(21, 9)));
}

TEST(PathRender, AStraightPathBecomesAPolygonSelection) {
  TPathFixture F;
  TSelectionControl Sel(F.Doc);
  // Starts inverted to prove that the conversion resets the flag.
  Sel.SetInverted(true);
  ASSERT_EQ(MinPointDistance, 3);
  // The second vertex is sqrt(1 + 4), about 2.2, from the first, below the minimum of 3, which
  // leaves three outline points.
  F.Path.Vertices = {Vx(10, 10), Vx(11, 12), Vx(40, 10), Vx(30, 40)};
  F.Path.ConvertToSelection(Sel);
  EXPECT_EQ(Sel.Shape(), ssPolygon);
  // Right and bottom are one past the largest coordinate, 40 + 1 = 41.
  EXPECT_EQ(Sel.SelectionRect(), TRect(10, 10, 41, 41));
  EXPECT_FALSE(Sel.Inverted());
  // (11, 12) lies within the minimum distance of (10, 10).
  EXPECT_EQ(Sel.Outline.GetPointCount(), 3);
}

TEST(PathRender, ABezierPathIsTracedFromItsRendering) {
  TPathFixture F;
  TSelectionControl Sel(F.Doc);
  F.Path.LoadShape(ssEllipse, TRect(20, 10, 60, 50));
  F.Path.ConvertToSelection(Sel);
  EXPECT_EQ(Sel.Shape(), ssBitmap);
  TRect R;
  F.Path.GetPathBounds(2, R);
  EXPECT_EQ(Sel.SelectionRect(), R);
  // The path has just four vertices, so more than 40 points shows that the outline was traced from
  // pixels and not copied from the vertices.
  EXPECT_GT(Sel.Outline.GetPointCount(), 40);
}

TEST(PathRender, SelectionsBecomePaths) {
  TPathFixture F;
  TSelectionControl Sel(F.Doc);
  Sel.SetShape(ssPolygon);
  // Outline points are relative to the selection, so the rectangle's corner (100, 20) is added to
  // each. The point (10, 5) is about 11 from (0, 0), below the 33 passed when loading, and drops
  // out; the remaining neighbours are 40 or 50 apart.
  Sel.Outline.LoadFromPointsData({{{0, 0}, {10, 5}, {40, 0}, {40, 50}, {0, 50}}, {}, {0, 0, 40, 50}});
  Sel.SetSelectionRect(TRect(100, 20, 141, 71));
  F.Path.BezierMode = true;
  F.Path.Modified = true;
  F.Path.LoadFromSelection(Sel, 33);
  EXPECT_EQ(Points(F.Path), (std::vector<TPoint>{{100, 20}, {140, 20}, {140, 70}, {100, 70}}));
  EXPECT_TRUE(F.Path.LoopClosed);
  EXPECT_FALSE(F.Path.BezierMode);
  EXPECT_FALSE(F.Path.Modified);

  // A polygon without points leaves the path alone.
  Sel.Outline.Clear();
  F.Path.LoadFromSelection(Sel, 33);
  // These are still the four vertices of the polygon loaded above.
  EXPECT_EQ(F.Path.GetVertexCount(), 4);

  // Other shapes go through the predefined shapes.
  Sel.SetShape(ssEllipse);
  F.Path.LoadFromSelection(Sel, 33);
  EXPECT_EQ(F.Path.GetVertexCount(), 4);
  // An ellipse also has four vertices, so this flag is what proves that the path was replaced.
  EXPECT_TRUE(F.Path.BezierMode);
}

TEST(PathRender, TheRememberedPathComesBackOnADocumentOfTheSameSize) {
  // Clears what an earlier test may have remembered, since the next check expects nothing.
  FreeRememberedPath();
  TPathFixture F;
  EXPECT_FALSE(HasRememberedPath(F.Doc));
  F.Path.BezierMode = true;
  F.Path.Vertices = {Vx(1, 2), Vx(3, 4)};
  F.Path.RememberPath();
  // F's own document matches as well, because the lookup goes by picture size.
  EXPECT_TRUE(HasRememberedPath(F.Doc));

  TPathFixture Same;
  Same.Path.Modified = true;
  Same.Path.RecallPath();
  EXPECT_EQ(Points(Same.Path), Points(F.Path));
  EXPECT_TRUE(Same.Path.BezierMode);
  EXPECT_FALSE(Same.Path.Modified);

  TPathFixture Other;
  // One pixel wider than the 200 x 100 of the remembered path is enough to refuse it.
  Other.Doc.Picture = TBitmap(201, 100, pf24bit);
  EXPECT_FALSE(HasRememberedPath(Other.Doc));
  Other.Path.RecallPath();
  EXPECT_EQ(Other.Path.GetVertexCount(), 0);
  // No vertices arrive, yet the mode reads true after the recall although nothing here sets it.
  EXPECT_TRUE(Other.Path.BezierMode);
  FreeRememberedPath();
  EXPECT_FALSE(HasRememberedPath(F.Doc));
}

// Every pixel a wide stroke paints lies inside its bounds, mitres included;
// a thin one keeps the path's bounds.
TEST(PathRender, StrokeBoundsHoldEveryPaintedPixel) {
  struct TCase {
    std::vector<TPoint> Points;
    bool Closed;
    int Width;
    // For the 120-degree corner the mitre reaches 25 / sin(60), about 28.9, straight up. The right
    // angle's mitre goes out diagonally, so its upward part is half the width, 15.
    int BeyondTop;  // at least this far above the path's bounds
  } Cases[] = {
      // 120-degree corners: mitres about 0.58 of the width out.
      {{{20, 120}, {107, 70}, {194, 120}}, false, 50, 28},
      // A right angle: the mitre's corner 0.71 of the width out diagonally.
      {{{40, 60}, {140, 60}, {140, 150}}, false, 30, 15},
      {{{40, 60}, {140, 60}, {90, 150}}, true, 9, 4},
      {{{40, 60}, {140, 60}, {90, 150}}, true, 1, 0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Width);
    TMyImageLayered Doc;
    Doc.Picture = TBitmap(260, 220, pf24bit);
    TPathControl Path(Doc);
    for (TPoint P : C.Points) Path.Vertices.push_back(Vx(P.X, P.Y));
    Path.LoopClosed = C.Closed;
    TRect Bounds, Stroke;
    Path.GetPathBounds(2, Bounds);
    Path.GetStrokeBounds(C.Width, Stroke);
    // A thin stroke is checked for equal bounds and not rendered.
    if (C.Width <= 1) {
      EXPECT_EQ(Stroke, Bounds);
      continue;
    }
    EXPECT_LE(Stroke.Top, Bounds.Top - C.BeyondTop);
    // As large as the document's picture, with the stroke drawn at its own coordinates, so pixel
    // positions compare directly with Stroke.
    TBitmap B = White(260, 220);
    // The bounds' top-left drawn where it is.
    Path.RenderPath(B, Bounds.Left, Bounds.Top, clBlack, C.Width, clNone, true, 100, UnboundedRect);
    int Painted = 0;
    for (int y = 0; y < B.Height(); ++y)
      for (int x = 0; x < B.Width(); ++x)
        if (B.GetPixel(x, y) != clWhite) {
          ++Painted;
          // ASSERT stops at the first stray pixel instead of reporting thousands.
          ASSERT_TRUE(PtInRect(Stroke, TPoint(x, y))) << x << "," << y;
        }
    // Without this, a stroke that painted nothing would pass the loop above.
    EXPECT_GT(Painted, 0);
  }
}
