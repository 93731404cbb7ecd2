/*
 * Draws one-pixel figures and the arrowed line by reducing them to the line and polygon primitives
 * of Polygon24. Curves are sampled into points and joined by antialiased lines that leave out
 * their end dot, because the next line starts there. Lines wider than one pixel are laid out along
 * a horizontal axis in TLineFrame, turned into place and drawn as one TPolygon24. Where a function
 * prepares a TTarget of its own, it does so to leave early and to get the cut clip; the primitives
 * prepare theirs again. StyledDotPhase is the only state that outlives a call.
 */
#include "raster/rasterise/Outlines24.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

#include "platform/Numerics.h"
#include "raster/rasterise/Polygon24.h"
#include "raster/internal/RasteriseTarget.h"

// Read once at the start of a styled line and stored once at its end, so a line that is given up
// early, one of zero length for instance, leaves it as it was.
int StyledDotPhase = 0;

namespace {

using rasterise::TTarget;

constexpr double Pi = std::numbers::pi;

// Expects phase in 0..7. A dash paints 0..3 and skips 4..7; a dot paints 0, 2, 4 and 6.
bool DotDrawn(TPenStyle style, int phase) {
  switch (style) {
    case psDash: return phase < 4;
    case psDot: return phase % 2 == 0;
    case psClear: return false;
    default: return true;
  }
}

// Joins p to the last point drawn to unless it moved less than one pixel in
// both directions.
struct TChain {
  TBitmap& Picture;
  TColor Colour;
  int Opacity;
  const TRect& Clip;
  // The visibility test uses this cut rectangle, while DrawLineAA gets the caller's Clip and cuts
  // it itself.
  const TRect& Prepared;  // Clip cut to the picture
  TFloatPoint Last;

  void To(const TFloatPoint& p) {
    // Last stays put when a point is skipped, so small moves add up: after x offsets 0.4 and 0.8
    // are passed over, 1.2 is joined straight from the old point.
    if (std::fabs(p.X - Last.X) < 1 && std::fabs(p.Y - Last.Y) < 1) return;
    Segment(p);
  }
  void Segment(const TFloatPoint& p) {
    // The line's own visibility test, without preparing its clip again: long
    // outlines are mostly outside.
    const TRect& c = Prepared;
    // Hidden means that both ends lie beyond the same side. A segment that passes a corner of the
    // clip without touching it still goes to DrawLineAA.
    const bool hidden = (p.X < c.Left && Last.X < c.Left) || (p.X >= c.Right && Last.X >= c.Right) ||
                        (p.Y < c.Top && Last.Y < c.Top) || (p.Y >= c.Bottom && Last.Y >= c.Bottom);
    if (!hidden) DrawLineAA(Picture, Colour, false, Last.X, Last.Y, p.X, p.Y, Opacity, Clip);
    // Moves on even when nothing was drawn; otherwise the next visible segment would start from a
    // point far back on the outline.
    Last = p;
  }
};

// Angles are in radians and grow counterclockwise on screen, as the sine is subtracted from cy.
void ArcOutline(TBitmap& picture, double cx, double cy, int64_t radius, double startAngle, double endAngle,
                TColor colour, const TRect& clip) {
  TTarget t;
  if (radius <= 0 || !t.Prepare(picture, clip, colour, 100)) return;
  double step;
  const int64_t count = rasterise::ArcPointCount(radius, startAngle, endAngle, step);
  auto at = [&](double a) { return TFloatPoint(cx + radius * std::cos(a), cy - radius * std::sin(a)); };
  TChain chain{picture, colour, 100, clip, t.Clip, at(startAngle)};
  // count is 0 or -1 for a very short or a backward range; the loop then does nothing and the arc
  // is the single segment from start to end.
  for (int64_t i = 1; i <= count; ++i) chain.To(at(startAngle + i * step));
  const TFloatPoint end = at(endAngle);
  // The end angle rarely falls on a whole step, and To may have skipped the last points. Segment
  // has no minimum length, so the chain ends at the exact end point.
  if (!(end == chain.Last)) chain.Segment(end);
}

// Lets callers compute in 64 bits first: a right edge of INT_MIN less one would overflow as an
// int.
int ClampInt(int64_t v) { return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

// The line's local frame: u along the line from (x0, y0), v across it toward
// the right-hand side of travel on screen.
struct TLineFrame {
  double X0, Y0, L, Cos, Sin;
  TLineFrame(int x0, int y0, int x1, int y1)
      : X0(x0), Y0(y0), L(std::hypot(double(x1) - x0, double(y1) - y0)) {
    // The y difference is taken upside down because y grows downward. For a line going straight
    // down, Cos is 0 and Sin is -1, so At(0, 2) lies two pixels to the left on screen, the
    // right-hand side of travel.
    const double theta = std::atan2(double(y0) - y1, double(x1) - x0);
    Cos = std::cos(theta);
    Sin = std::sin(theta);
  }
  TFloatPoint At(double u, double v) const { return {X0 + u * Cos + v * Sin, Y0 - u * Sin + v * Cos}; }
};

// pts holds n pairs of u and v in contour order; the last point joins back to the first when the
// polygon is filled.
void DrawLocalContour(TBitmap& picture, const TLineFrame& f, const double (*pts)[2], int n, TColor outlineColour,
                      TColor fillColour, bool antialias, const TRect& clip) {
  TPolygon24 poly;
  poly.Antialias = antialias;
  poly.ClipRect = clip;
  for (int i = 0; i < n; ++i) poly.AddPoint(f.At(pts[i][0], pts[i][1]));
  poly.Draw(picture, outlineColour, fillColour);
}

}  // namespace

void DrawStyledLineAA(TBitmap& picture, TColor colour, int opacity, double x0, double y0, double x1, double y1,
                      TPenStyle style, const TRect& clip) {
  TTarget t;
  if (!t.Prepare(picture, clip, colour, opacity)) return;
  rasterise::TDotRun run;
  if (!rasterise::LineDots(t, x0, y0, x1, y1, true, run)) return;
  // Dots outside the clip are not walked, but they count for the phase.
  const int phase0 = StyledDotPhase;
  for (int64_t k = 0; k < run.Steps; ++k) {
    const long double i = run.From + k;
    // fmod comes before the cast because a dot index on a long line may not fit an int.
    const int phase = (phase0 + int(std::fmod(i, 8.0L))) % 8;
    if (DotDrawn(style, phase)) t.Dot(run.X(i), run.Y(i), opacity);
  }
  // The dots are numbered 0..Count, hence the + 1. A line of length 10 has 11 dots and takes the
  // phase from 0 to 3.
  StyledDotPhase = (phase0 + int(std::fmod(run.Count + 1, 8.0L))) % 8;
}

void DrawRectOutline24(TBitmap& picture, const TRect& r, TColor colour, const TRect& clip) {
  // Right and Bottom lie one past the last pixel. A rectangle 0, 0, 4, 3 has its outline on
  // columns 0 and 3 and rows 0 and 2.
  const int right = ClampInt(int64_t(r.Right) - 1), bottom = ClampInt(int64_t(r.Bottom) - 1);
  // This side runs to r.Right, not right, so that leaving out the end still paints the top right
  // corner.
  DrawLine24(picture, r.Left, r.Top, r.Right, r.Top, colour, false, 100, clip);
  DrawLine24(picture, right, r.Top, right, bottom, colour, false, 100, clip);
  DrawLine24(picture, right, bottom, r.Left, bottom, colour, false, 100, clip);
  DrawLine24(picture, r.Left, bottom, r.Left, r.Top, colour, false, 100, clip);
}

void DrawEllipseOutlineAA(TBitmap& picture, const TRect& r, TColor colour, const TRect& clip) {
  // At two pixels or less there is no room for a curve. The 64-bit difference keeps extreme
  // rectangles from overflowing.
  if (std::abs(int64_t(r.Right) - r.Left) <= 2 || std::abs(int64_t(r.Bottom) - r.Top) <= 2) {
    DrawRectOutline24(picture, r, colour, clip);
    return;
  }
  TTarget t;
  if (!t.Prepare(picture, clip, colour, 100)) return;
  const double right = r.Right - 1.0, bottom = r.Bottom - 1.0;
  // The centre lies midway between the first and last pixel: Left 0 and Right 11 give cx 5 and rx
  // 5.
  const double cx = (r.Left + right) / 2, cy = (r.Top + bottom) / 2;
  const double rx = std::fabs(right - r.Left) / 2, ry = std::fabs(bottom - r.Top) / 2;
  const int64_t n = rasterise::EllipsePointCount(rx, ry);
  const TFloatPoint start(cx + rx, cy);
  TChain chain{picture, colour, 100, clip, t.Clip, start};
  for (int64_t g = 1; g <= n; ++g) {
    const double a = 2 * Pi * g / n;
    // The last point is start itself, since the cosine and sine of a full turn need not give
    // exactly the same numbers.
    chain.To(g == n ? start : TFloatPoint(cx + rx * std::cos(a), cy - ry * std::sin(a)));
  }
  // Closes the gap left when To skipped the last point for being under a pixel away.
  if (!(chain.Last == start)) chain.Segment(start);
}

void DrawArcOutlineAA(TBitmap& picture, int cx, int cy, int radius, double startAngle, double endAngle, TColor colour,
                      const TRect& clip) {
  ArcOutline(picture, cx, cy, radius, startAngle, endAngle, colour, clip);
}

void DrawRoundRectOutlineAA(TBitmap& picture, const TRect& r, TColor colour, const TRect& clip) {
  const int64_t w = std::abs(int64_t(r.Right) - r.Left), h = std::abs(int64_t(r.Bottom) - r.Top);
  // The radius comes from the shorter side: 40 by 20 with a divisor of 4 gives 5. A divisor of
  // zero or less gives 0 and so square corners.
  const int64_t rad = RoundCornerDivisor > 0 ? Round(double(std::min(w, h)) / RoundCornerDivisor) : 0;
  if (rad <= 1) {
    DrawRectOutline24(picture, r, colour, clip);
    return;
  }
  const double rr = double(rad);
  const double left = r.Left, top = r.Top, right = r.Right, bottom = r.Bottom;
  auto side = [&](double xa, double ya, double xb, double yb) {
    DrawLineAA(picture, colour, false, xa, ya, xb, yb, 100, clip);
  };
  // Arcs and sides follow one another counterclockwise from the top. For 0, 0, 40, 20 and radius 5
  // the left side paints rows 5..14, and the lower left arc starts at row 14.
  ArcOutline(picture, left + rr, top + rr, rad, Pi / 2, Pi, colour, clip);
  side(left, top + rr, left, bottom - rr);
  ArcOutline(picture, left + rr, bottom - rr - 1, rad, Pi, 3 * Pi / 2, colour, clip);
  side(left + rr, bottom - 1, right - rr, bottom - 1);
  ArcOutline(picture, right - rr - 1, bottom - rr - 1, rad, 3 * Pi / 2, 2 * Pi, colour, clip);
  side(right - 1, bottom - rr, right - 1, top + rr);
  ArcOutline(picture, right - rr - 1, top + rr, rad, 0, Pi / 2, colour, clip);
  side(right - rr, top, left + rr, top);
}

void DrawBezierPathAA(TBitmap& picture, const TFloatPointArray& points, TColor colour, int opacity,
                      const TRect& clip) {
  TTarget t;
  if (points.empty() || !t.Prepare(picture, clip, colour, opacity)) return;
  TFloatPoint last = points[0];
  for (size_t k = 0; k + 3 < points.size(); k += 3) {
    const TFloatPoint* p = &points[k];
    const int64_t steps = rasterise::BezierSteps(p);
    for (int64_t i = 1; i <= steps; ++i) {
      const TFloatPoint q = rasterise::BezierAt(p, i, steps);
      // last is kept while samples stay in the same whole pixel, and it carries over from one
      // curve to the next, so short steps join into longer lines.
      if (std::trunc(q.X) == std::trunc(last.X) && std::trunc(q.Y) == std::trunc(last.Y)) continue;
      DrawLineAA(picture, colour, false, last.X, last.Y, q.X, q.Y, opacity, clip);
      last = q;
    }
  }
}

void DrawArrowLine(TBitmap& picture, int x0, int y0, int x1, int y1, TColor outlineColour, TColor fillColour,
                   int lineWidth, int arrowWidth, int arrowLength, bool bothArrows, bool oneArrow, bool antialias,
                   const TRect& clip) {
  // One flag alone, whichever it is, gives a single head at (x1, y1).
  if (bothArrows && oneArrow)
    DrawDoubleArrowLine(picture, x0, y0, x1, y1, outlineColour, fillColour, lineWidth, arrowWidth, arrowLength,
                        antialias, clip);
  else if (bothArrows || oneArrow)
    DrawSingleArrowLine(picture, x0, y0, x1, y1, outlineColour, fillColour, lineWidth, arrowWidth, arrowLength,
                        antialias, clip);
  else
    DrawThickLine(picture, x0, y0, x1, y1, outlineColour, fillColour, lineWidth, arrowWidth, arrowLength, antialias,
                  clip);
}

void DrawThickLine(TBitmap& picture, int x0, int y0, int x1, int y1, TColor outlineColour, TColor fillColour,
                   int lineWidth, int /*arrowWidth*/, int /*arrowLength*/, bool antialias, const TRect& clip) {
  if (lineWidth < 1) return;
  // At this width outlineColour plays no part, and the end point is included.
  if (lineWidth == 1) {
    if (antialias)
      DrawLineAA(picture, fillColour, true, x0, y0, x1, y1, 100, clip);
    else
      DrawLine24(picture, x0, y0, x1, y1, fillColour, true, 100, clip);
    return;
  }
  const TLineFrame f(x0, y0, x1, y1);
  // An odd width puts its extra pixel on the right-hand side of travel: 5 splits into 2 and 3.
  const double a = std::floor(lineWidth / 2.0), b = lineWidth - a;
  const double pts[4][2] = {{0, -a}, {f.L, -a}, {f.L, b}, {0, b}};
  DrawLocalContour(picture, f, pts, 4, outlineColour, fillColour, antialias, clip);
}

void DrawSingleArrowLine(TBitmap& picture, int x0, int y0, int x1, int y1, TColor outlineColour, TColor fillColour,
                         int lineWidth, int arrowWidth, int arrowLength, bool antialias, const TRect& clip) {
  const TLineFrame f(x0, y0, x1, y1);
  // A head as long as the line or longer leaves no shaft, so the line is drawn without it.
  if (!(arrowWidth > 0 && arrowLength < f.L)) {
    DrawThickLine(picture, x0, y0, x1, y1, outlineColour, fillColour, lineWidth, arrowWidth, arrowLength, antialias,
                  clip);
    return;
  }
  const double a = std::floor(lineWidth / 2.0), b = lineWidth - a;
  const double l = f.L, al = arrowLength, aw = arrowWidth;
  // Starts at the tip. With length 20, width 3, arrowWidth 4 and arrowLength 6, the wings stand at
  // u = 14, v = -5 and 6, and the shaft spans v = -1..2.
  const double pts[7][2] = {{l, 0},      {l - al, -a - aw}, {l - al, -a},    {0, -a},
                            {0, b},      {l - al, b},       {l - al, b + aw}};
  DrawLocalContour(picture, f, pts, 7, outlineColour, fillColour, antialias, clip);
}

void DrawDoubleArrowLine(TBitmap& picture, int x0, int y0, int x1, int y1, TColor outlineColour, TColor fillColour,
                         int lineWidth, int arrowWidth, int arrowLength, bool antialias, const TRect& clip) {
  const TLineFrame f(x0, y0, x1, y1);
  // Two heads must fit with some shaft between them: heads of 10 on a line of 20 are refused. The
  // 2.0 keeps the product out of int range trouble.
  if (!(arrowWidth > 0 && 2.0 * arrowLength < f.L)) {
    DrawThickLine(picture, x0, y0, x1, y1, outlineColour, fillColour, lineWidth, arrowWidth, arrowLength, antialias,
                  clip);
    return;
  }
  const double a = std::floor(lineWidth / 2.0), b = lineWidth - a;
  const double l = f.L, al = arrowLength, aw = arrowWidth;
  const double pts[10][2] = {{l, 0},       {l - al, -a - aw}, {l - al, -a}, {al, -a},    {al, -a - aw},
                             {0, 0},       {al, b + aw},      {al, b},      {l - al, b}, {l - al, b + aw}};
  DrawLocalContour(picture, f, pts, 10, outlineColour, fillColour, antialias, clip);
}
