// Lines, outlines and filled figures of the canvas, built as runs of pixels.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/Canvas.h"
#include "platform/CanvasSpans.h"
#include "platform/LineDDA.h"
#include "platform/Numerics.h"

namespace {
// Figures reaching past this are cut to it, so their sizes fit 32 bits.
constexpr int kFar = 1 << 29;

// Corners may come in any order. The widest result, from -kFar to kFar, is 1 << 30, which still
// fits an int.
TRect Normalised(int x1, int y1, int x2, int y2) {
  x1 = std::clamp(x1, -kFar, kFar), x2 = std::clamp(x2, -kFar, kFar);
  y1 = std::clamp(y1, -kFar, kFar), y2 = std::clamp(y2, -kFar, kFar);
  return TRect(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
}

// A segment far longer than any picture is first cut to the clip rectangle
// (grown a little), so walking it stays bounded.
bool CutLongSegment(const TRect& clip, TPoint& a, TPoint& b) {
  const double dx = double(b.X) - a.X, dy = double(b.Y) - a.Y;
  if (std::max(std::abs(dx), std::abs(dy)) <= double(1 << 20)) return true;
  // The segment is a + t * (b - a) with t from 0 to 1, and the part kept is t0 to t1. Each row of
  // lim holds a pair {p, q} for one side of the grown clip and demands t * p <= q. A negative p
  // means the segment enters through that side and raises t0; a positive p means it leaves there
  // and lowers t1.
  double t0 = 0, t1 = 1;
  const double lim[4][2] = {{-dx, a.X - (clip.Left - 2.0)}, {dx, (clip.Right + 2.0) - a.X},
                            {-dy, a.Y - (clip.Top - 2.0)}, {dy, (clip.Bottom + 2.0) - a.Y}};
  for (const auto& l : lim) {
    // The segment runs parallel to this side, so no t can help: it is either outside for its whole
    // length or not limited here. This also avoids dividing by zero.
    if (l[0] == 0) {
      if (l[1] < 0) return false;
    } else {
      const double t = l[1] / l[0];
      if (l[0] < 0) t0 = std::max(t0, t);
      else t1 = std::min(t1, t);
    }
  }
  // It would leave one side before entering another, so it misses the rectangle.
  if (t0 > t1) return false;
  // Both new ends are worked out from the old a, so a must be overwritten last.
  const TPoint from(int(std::lround(a.X + t0 * dx)), int(std::lround(a.Y + t0 * dy)));
  b = TPoint(int(std::lround(a.X + t1 * dx)), int(std::lround(a.Y + t1 * dy)));
  a = from;
  return true;
}

// Row y of the ellipse inscribed in e: the pixels whose centres lie inside.
// Worked in doubled integer coordinates so both halves mirror exactly.
bool EllipseRow(const TRect& e, int y, int& x0, int& x1) {
  if (e.IsEmpty() || y < e.Top || y >= e.Bottom) return false;
  const __int128 a = e.Width(), b = e.Height();
  // Twice the distance from the row's centre to the ellipse's centre, an integer even when the
  // centre falls between pixels. The products reach a * a * b * b, far past 64 bits for large
  // figures, hence __int128.
  const __int128 dy = __int128(2) * y + 1 - e.Top - e.Bottom;
  const __int128 rhs = a * a * (b * b - dy * dy);  // dx^2 * b^2 <= rhs
  if (rhs < 0) return false;
  // The floating-point root is only a first guess. The two loops move m to the exact largest
  // integer with m * m * b * b <= rhs, so rounding cannot make an edge uneven.
  int64_t m = int64_t(std::sqrt(double(rhs)) / double(b));
  while (m > 0 && __int128(m) * m * b * b > rhs) --m;
  while (__int128(m + 1) * (m + 1) * b * b <= rhs) ++m;
  // Pixel centres only take every second value of dx, so m drops to the nearest one that exists.
  // For the rectangle 0,0,4,4 and y = 0, dy is -3, rhs is 112 and m is 2; the parity is 1, so m
  // becomes 1 and the row covers x from 1 up to, not including, 3.
  const int64_t parity = (int64_t(e.Left) + e.Right + 1) & 1;  // dx = 2x + 1 - l - r
  if ((m & 1) != parity) --m;
  if (m < 0) return false;
  const int64_t sum = int64_t(e.Left) + e.Right;
  // The parity step made both sums even, so these divisions are exact, for negative coordinates
  // too.
  x0 = int((-m - 1 + sum) / 2);
  x1 = int((m - 1 + sum) / 2 + 1);
  return x0 < x1;
}

// Rectangle r with corners cut by quarters of a cw x ch ellipse.
bool RoundRectRow(const TRect& r, int cw, int ch, int y, int& x0, int& x1) {
  if (r.IsEmpty() || y < r.Top || y >= r.Bottom) return false;
  // A corner ellipse larger than the rectangle shrinks to it, so opposite corners cannot overlap.
  // At full size in both directions the figure becomes the ellipse itself.
  cw = std::min(cw, r.Width());
  ch = std::min(ch, r.Height());
  x0 = r.Left;
  x1 = r.Right;
  if (cw <= 0 || ch <= 0) return true;
  int ey;
  // Rows near the top use the upper half of the corner ellipse, and rows near the bottom are moved
  // onto its lower half. Rows between them keep the full width. For 0,0,20,10 with 4 x 4 corners,
  // y = 9 becomes ey = 3, whose run 1 to 3 turns into 1 to 19.
  if (y - r.Top < ch / 2)
    ey = y;
  else if (r.Bottom - 1 - y < ch / 2)
    ey = r.Top + ch - (r.Bottom - y);
  else
    return true;
  int a, b;
  const TRect corner(r.Left, r.Top, r.Left + cw, r.Top + ch);
  if (!EllipseRow(corner, ey, a, b)) return false;
  x0 = r.Left + (a - corner.Left);
  x1 = r.Right - (corner.Right - b);
  return x0 < x1;
}

// Row functions return false when a row has no pixels and otherwise set a half-open run. Only rows
// inside the clip are asked for, so the cost follows the clip's height and not the figure's.
template <class Row>
void AddShape(TSpans& spans, const TRect& bounds, Row row) {
  const int top = std::max(bounds.Top, spans.Clip().Top), bottom = std::min(bounds.Bottom, spans.Clip().Bottom);
  int a, b;
  for (int y = top; y < bottom; ++y)
    if (row(y, a, b)) spans.Add(y, a, b);
}

// The outer figure less the inner one, row by row.
template <class Outer, class Inner>
void AddRing(TSpans& spans, const TRect& bounds, Outer outer, Inner inner) {
  const int top = std::max(bounds.Top, spans.Clip().Top), bottom = std::min(bounds.Bottom, spans.Clip().Bottom);
  int a, b, c, d;
  for (int y = top; y < bottom; ++y) {
    if (!outer(y, a, b)) continue;
    if (inner(y, c, d) && c < d) {
      // An outer run 0 to 10 with an inner run 2 to 8 leaves 0 to 2 and 8 to 10. The min and max
      // keep both pieces within the outer run, and Add drops a piece that comes out empty.
      spans.Add(y, a, std::min(c, b));
      spans.Add(y, std::max(d, a), b);
    } else {
      // Where the inner figure has no pixels, as in the top and bottom strokes, the whole outer
      // row belongs to the ring.
      spans.Add(y, a, b);
    }
  }
}

// Has the same form as EllipseRow, so AddRing can use either. An empty r reports no rows, which
// makes a ring around it solid.
bool RectRow(const TRect& r, int y, int& x0, int& x1) {
  if (r.IsEmpty() || y < r.Top || y >= r.Bottom) return false;
  x0 = r.Left;
  x1 = r.Right;
  return true;
}

// On and off lengths of the styled 1-pixel pens.
const std::vector<int>& DashPattern(TPenStyle style) {
  // Entries alternate between on and off, starting with on, and their sum is the period: 24 for
  // dash. An empty pattern means an unbroken line, and Styled relies on that.
  static const std::vector<int> dash{18, 6}, dot{3, 3}, dashDot{9, 6, 3, 6}, dashDotDot{9, 3, 3, 3, 3, 3}, none;
  switch (style) {
    case psDash: return dash;
    case psDot: return dot;
    case psDashDot: return dashDot;
    case psDashDotDot: return dashDotDot;
    default: return none;
  }
}

// 1-pixel segments, each without its end point; a closed figure returns to its start.
void AddThinStroke(TSpans& on, TSpans& off, std::span<const TPoint> pts, bool closed, TPenStyle style) {
  const std::vector<int>& pattern = DashPattern(style);
  int period = 0;
  for (int v : pattern) period += v;
  // Counts plotted pixels over the whole figure and not per segment, so the dashes run on round
  // the corners.
  int counter = 0;
  auto plot = [&](int x, int y) {
    bool visible = true;
    if (period) {
      // Walks the pattern to the entry this pixel falls in; even entries are visible. For dashDot,
      // counter 40 gives p = 16, less 9 and then 6 leaves 1 in entry 2, so the pixel is on.
      int p = counter % period, i = 0;
      while (p >= pattern[i]) p -= pattern[i++];
      visible = (i & 1) == 0;
      ++counter;
    }
    (visible ? on : off).Add(y, x, x + 1);
  };
  const size_t n = pts.size();
  // An open path has one segment fewer than points. n must not be 0, as n - 1 would wrap round;
  // AddStroke turns empty lists away.
  const size_t segments = closed ? n : n - 1;
  for (size_t i = 0; i < segments; ++i) {
    TPoint a = pts[i], b = pts[(i + 1) % n];
    if (CutLongSegment(on.Clip(), a, b)) LineDDA(a.X, a.Y, b.X, b.Y, plot);
  }
}

// Pixels whose centres lie closer than w / 2 to a segment: round ends and
// joins. Odd pens centre on pixel centres, even ones on pixel corners.
void AddCapsule(TSpans& spans, TPoint p, TPoint q, int width) {
  // The shape is convex, so each row is a single run from lo to hi, the widest reach of the two
  // end discs and the band between them. At X = 5, a pen of width 3 centres on 5.5 and covers
  // pixels 4 to 6 on its middle row, while width 2 centres on 5 and covers 4 and 5.
  const double r = width / 2.0;
  const double c = (width & 1) ? 0.5 : 0.0;
  const double ax = p.X + c, ay = p.Y + c, bx = q.X + c, by = q.Y + c;
  const double dx = bx - ax, dy = by - ay, len = std::hypot(dx, dy);
  // The sideways offset from the centre line to the edge of the band. A segment without length has
  // no direction, so it gets zero and only the discs are drawn.
  const double nx = len > 0 ? -dy / len * r : 0, ny = len > 0 ? dx / len * r : 0;
  const double band[4][2] = {{ax + nx, ay + ny}, {bx + nx, by + ny}, {bx - nx, by - ny}, {ax - nx, ay - ny}};
  const double ends[2][2] = {{ax, ay}, {bx, by}};
  const int top = int(std::floor(std::min(ay, by) - r)) - 1, bottom = int(std::ceil(std::max(ay, by) + r)) + 1;
  const int from = std::max(top, spans.Clip().Top), to = std::min(bottom, spans.Clip().Bottom);
  for (int y = from; y < to; ++y) {
    const double yc = y + 0.5;
    // Starting values that leave lo above hi when nothing touches the row, so no run is added.
    double lo = 1e300, hi = -1e300;
    for (const auto& e : ends) {
      const double d = yc - e[1];
      if (std::abs(d) < r) {
        const double s = std::sqrt(r * r - d * d);
        lo = std::min(lo, e[0] - s);
        hi = std::max(hi, e[0] + s);
      }
    }
    if (len > 0)
      for (int i = 0; i < 4; ++i) {
        const double* u = band[i];
        const double* v = band[(i + 1) & 3];
        // Level edges would divide by zero and are not needed: the edges joining them reach the
        // same corners.
        if (u[1] == v[1] || yc < std::min(u[1], v[1]) || yc > std::max(u[1], v[1])) continue;
        const double x = u[0] + (yc - u[1]) * (v[0] - u[0]) / (v[1] - u[1]);
        lo = std::min(lo, x);
        hi = std::max(hi, x);
      }
    // Centres x + 0.5 strictly inside (lo, hi).
    if (lo < hi) spans.Add(y, int(std::floor(lo - 0.5)) + 1, int(std::ceil(hi - 0.5)));
  }
}

void AddWideStroke(TSpans& spans, std::span<const TPoint> pts, bool closed, int width) {
  const size_t n = pts.size();
  // A single point in an open path has no segment but still leaves a round dot. Neighbouring
  // capsules overlap at the joints; Normalise later merges them, so a pixel is painted once.
  if (n == 1) AddCapsule(spans, pts[0], pts[0], width);
  const size_t segments = closed ? n : n - 1;
  for (size_t i = 0; i < segments; ++i) AddCapsule(spans, pts[i], pts[(i + 1) % n], width);
}

// Scan-line fill with the vertices on pixel corners: a pixel is in when its
// centre is, so figures cover right and bottom exclusive bounds.
void AddPolygonFill(TSpans& spans, std::span<const TPoint> pts, bool winding) {
  const size_t n = pts.size();
  if (n < 3) return;
  int minY = pts[0].Y, maxY = pts[0].Y;
  for (const TPoint& p : pts) {
    minY = std::min(minY, p.Y);
    maxY = std::max(maxY, p.Y);
  }
  // maxY is an exclusive bound, since the centre of row maxY lies half a pixel beyond the lowest
  // vertex.
  const int from = std::max(minY, spans.Clip().Top), to = std::min(maxY, spans.Clip().Bottom);
  struct TCross {
    double X;
    int Dir;
  };
  std::vector<TCross> xs;
  for (int y = from; y < to; ++y) {
    const double yc = y + 0.5;
    xs.clear();
    for (size_t i = 0; i < n; ++i) {
      const TPoint a = pts[i], b = pts[(i + 1) % n];
      // A level edge never crosses a line through pixel centres, and the division below could not
      // handle it.
      if (a.Y == b.Y) continue;
      const double y0 = std::min(a.Y, b.Y), y1 = std::max(a.Y, b.Y);
      // Vertices have integer Y and yc always ends in .5, so a scan line never passes through a
      // vertex. Each edge is clearly crossed or not, and a closed figure gives an even number of
      // crossings.
      if (yc < y0 || yc >= y1) continue;
      xs.push_back({a.X + (yc - a.Y) * (double(b.X) - a.X) / (double(b.Y) - a.Y), b.Y > a.Y ? 1 : -1});
    }
    std::sort(xs.begin(), xs.end(), [](const TCross& p, const TCross& q) { return p.X < q.X; });
    auto run = [&](double xa, double xb) {
      // Both ends round the same way, so figures sharing an edge neither overlap nor leave a gap.
      // Crossings at 0 and 4 give ceil(-0.5) = 0 and ceil(3.5) = 4, pixels 0 to 3.
      spans.Add(y, int(std::ceil(xa - 0.5)), int(std::ceil(xb - 0.5)));
    };
    // Alternate filling pairs the crossings, so an area enclosed twice stays open. Winding filling
    // sums the edge directions and fills wherever the sum is not zero, so two nested squares drawn
    // the same way round are filled right through.
    if (!winding) {
      for (size_t i = 0; i + 1 < xs.size(); i += 2) run(xs[i].X, xs[i + 1].X);
    } else {
      int w = 0;
      for (size_t i = 0; i + 1 < xs.size(); ++i) {
        w += xs[i].Dir;
        if (w != 0) run(xs[i].X, xs[i + 1].X);
      }
    }
  }
}

bool PenVisible(const TPen& pen) { return pen.Style != psClear; }
// Capped so figure bounds grown by the pen stay in range.
int PenWidth(const TPen& pen) { return std::clamp(pen.Width, 1, 1 << 16); }
// Dashes exist only for 1-pixel pens; wider ones draw an unbroken stroke whatever their style.
bool Styled(const TPen& pen) { return PenWidth(pen) == 1 && !DashPattern(pen.Style).empty(); }

// Interior with the brush, gaps of a styled pen with the brush colour (solid
// brushes only) and the outline with the pen, all in the pen's mode.
void PaintFigure(TCanvas& canvas, TSpans& interior, TSpans& outline, TSpans& gaps) {
  // Subtract walks both lists in order, so all three must be normalised first. The outline then
  // wins over the gaps and both win over the interior. This leaves the sets disjoint and each
  // pixel painted once; under pmXor a second painting would undo the first.
  interior.Normalise();
  outline.Normalise();
  gaps.Normalise();
  gaps.Subtract(outline);
  interior.Subtract(outline);
  interior.Subtract(gaps);
  TBitmap& bitmap = canvas.Bitmap();
  const TPenMode mode = canvas.Pen.Mode;
  TSpanFill::FromBrush(canvas.Brush, canvas.BrushOrigin()).Paint(bitmap, interior, mode);
  if (canvas.Brush.Style == bsSolid && !canvas.Brush.Bitmap)
    TSpanFill::FromColor(canvas.Brush.Color).Paint(bitmap, gaps, mode);
  TSpanFill::FromColor(canvas.Pen.Color).Paint(bitmap, outline, mode);
}

void AddStroke(const TPen& pen, TSpans& outline, TSpans& gaps, std::span<const TPoint> pts, bool closed) {
  // The stroke helpers rely on this check for at least one point.
  if (!PenVisible(pen) || pts.empty()) return;
  if (PenWidth(pen) == 1)
    AddThinStroke(outline, gaps, pts, closed, pen.Style);
  else
    AddWideStroke(outline, pts, closed, PenWidth(pen));
}

// The outer and inner bounds of a closed figure's outline.
void FrameBounds(const TPen& pen, const TRect& r, TRect& outer, TRect& inner) {
  // A wide pen straddles the edge unless it is psInsideFrame. For 10 to 20 and width 3, the outer
  // bounds are 9 to 21 and the inner 12 to 18; with psInsideFrame they are 10 to 20 and 13 to 17.
  outer = r;
  const int w = PenWidth(pen);
  if (!PenVisible(pen)) {
    // Without a pen the interior reaches the full rectangle.
    inner = r;
    return;
  }
  if (w > 1 && pen.Style != psInsideFrame) InflateRect(outer, w / 2, w / 2);
  inner = outer;
  InflateRect(inner, -w, -w);
  // A pen thicker than the figure leaves no interior. The default rectangle replaces the inverted
  // one, so the ring comes out solid.
  if (inner.IsEmpty()) inner = TRect();
}

std::vector<TPoint> EllipsePoints(const TRect& r) {
  // The path runs through the outermost pixels, so the exclusive right and bottom bounds lose one.
  // A 11 x 11 rectangle at 0,0 has centre 5, radius 5 and 20 steps, starting at (10, 5).
  const double cx = (r.Left + r.Right - 1) / 2.0, cy = (r.Top + r.Bottom - 1) / 2.0;
  const double rx = (r.Width() - 1) / 2.0, ry = (r.Height() - 1) / 2.0;
  const int n = std::clamp(int(std::max(rx, ry) * 4), 8, 20000);
  std::vector<TPoint> pts;
  for (int i = 0; i < n; ++i) {
    const double t = 2 * std::numbers::pi * i / n;
    const TPoint p(int(Round(cx + rx * std::cos(t))), int(Round(cy + ry * std::sin(t))));
    // Steps that round to the same pixel as the one before are dropped.
    if (pts.empty() || !(pts.back() == p)) pts.push_back(p);
  }
  return pts;
}
}  // namespace

void TCanvas::FillRect(const TRect& r) {
  TSpans spans(ClipRect());
  // An empty or inverted rectangle adds no runs, so nothing is painted.
  spans.AddRect(r);
  TSpanFill::FromBrush(Brush, FBrushOrigin).Paint(FBitmap, spans, pmCopy);
}

void TCanvas::FrameRect(const TRect& r) {
  if (r.IsEmpty()) return;
  TSpans spans(ClipRect());
  TRect inner = r;
  InflateRect(inner, -1, -1);
  // A rectangle at most two pixels wide or high has an empty inner part and is filled completely.
  AddRing(spans, r, [&](int y, int& a, int& b) { return RectRow(r, y, a, b); },
          [&](int y, int& a, int& b) { return RectRow(inner, y, a, b); });
  TSpanFill::FromBrush(Brush, FBrushOrigin).Paint(FBitmap, spans, pmCopy);
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  const TRect r = Normalised(x1, y1, x2, y2);
  if (r.IsEmpty()) return;
  const TRect clip = ClipRect();
  TSpans interior(clip), outline(clip), gaps(clip);
  TRect outer, inner;
  FrameBounds(Pen, r, outer, inner);
  interior.AddRect(inner);
  if (PenVisible(Pen)) {
    if (Styled(Pen)) {
      // A dash pattern has to follow the perimeter, which rows cannot do, so the border is walked
      // as a closed path. The path names pixels, hence the 1 taken off the exclusive bounds.
      const TPoint corners[4] = {{r.Left, r.Top}, {r.Right - 1, r.Top}, {r.Right - 1, r.Bottom - 1}, {r.Left, r.Bottom - 1}};
      AddThinStroke(outline, gaps, corners, true, Pen.Style);
    } else {
      AddRing(outline, outer, [&](int y, int& a, int& b) { return RectRow(outer, y, a, b); },
              [&](int y, int& a, int& b) { return RectRow(inner, y, a, b); });
    }
  }
  PaintFigure(*this, interior, outline, gaps);
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  const TRect r = Normalised(x1, y1, x2, y2);
  if (r.IsEmpty()) return;
  const TRect clip = ClipRect();
  TSpans interior(clip), outline(clip), gaps(clip);
  TRect outer, inner;
  FrameBounds(Pen, r, outer, inner);
  // Fill and ring use the same inner row function, so they meet without a gap.
  AddShape(interior, inner, [&](int y, int& a, int& b) { return EllipseRow(inner, y, a, b); });
  if (PenVisible(Pen)) {
    if (Styled(Pen)) {
      // The traced path need not match the row edges exactly; PaintFigure removes any overlap with
      // the interior.
      const std::vector<TPoint> pts = EllipsePoints(r);
      AddThinStroke(outline, gaps, pts, true, Pen.Style);
    } else {
      AddRing(outline, outer, [&](int y, int& a, int& b) { return EllipseRow(outer, y, a, b); },
              [&](int y, int& a, int& b) { return EllipseRow(inner, y, a, b); });
    }
  }
  PaintFigure(*this, interior, outline, gaps);
}

void TCanvas::RoundRect(int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight) {
  const TRect r = Normalised(x1, y1, x2, y2);
  if (r.IsEmpty()) return;
  const TRect clip = ClipRect();
  TSpans interior(clip), outline(clip), gaps(clip);
  TRect outer, inner;
  FrameBounds(Pen, r, outer, inner);
  // The outline grows equally on all sides, so the difference in widths serves for the heights as
  // well. With a 3-pixel pen and 10-pixel corners, grow is 2 and shrink is 6: the outer corners
  // are 12 and the inner 6, which keeps the stroke even round the bend.
  const int grow = outer.Width() - r.Width();
  const int ow = std::abs(cornerWidth) + grow, oh = std::abs(cornerHeight) + grow;
  const int shrink = outer.Width() - inner.Width();
  const int iw = std::max(ow - shrink, 0), ih = std::max(oh - shrink, 0);
  AddShape(interior, inner, [&](int y, int& a, int& b) { return RoundRectRow(inner, iw, ih, y, a, b); });
  if (PenVisible(Pen))
    AddRing(outline, outer, [&](int y, int& a, int& b) { return RoundRectRow(outer, ow, oh, y, a, b); },
            [&](int y, int& a, int& b) { return RoundRectRow(inner, iw, ih, y, a, b); });
  PaintFigure(*this, interior, outline, gaps);
}

void TCanvas::Polygon(std::span<const TPoint> points) {
  // Two points enclose no area, but the outline is still drawn there and back. The figure closes
  // itself, so callers need not repeat the first point.
  if (points.size() < 2) return;
  const TRect clip = ClipRect();
  TSpans interior(clip), outline(clip), gaps(clip);
  AddPolygonFill(interior, points, FPolyFillMode == pfmWinding);
  AddStroke(Pen, outline, gaps, points, true);
  PaintFigure(*this, interior, outline, gaps);
}

void TCanvas::Polyline(std::span<const TPoint> points) {
  if (points.size() < 2) return;
  const TRect clip = ClipRect();
  // The interior stays empty; it is there because PaintFigure takes all three sets. Gaps of a
  // styled pen can still receive the brush colour.
  TSpans interior(clip), outline(clip), gaps(clip);
  AddStroke(Pen, outline, gaps, points, false);
  PaintFigure(*this, interior, outline, gaps);
}

void TCanvas::LineTo(int x, int y) {
  // The old pen position is copied before it is replaced. The move happens even if the line is
  // clipped away or the pen is clear.
  const TPoint pts[2] = {FPenPos, {x, y}};
  FPenPos = {x, y};
  const TRect clip = ClipRect();
  TSpans interior(clip), outline(clip), gaps(clip);
  AddStroke(Pen, outline, gaps, pts, false);
  PaintFigure(*this, interior, outline, gaps);
}

void TCanvas::PolyBezier(std::span<const TPoint> points) {
  if (points.size() < 4) return;
  // All segments go into one list, so a dash pattern carries on across the joints. Points left
  // over after the last complete segment are ignored.
  std::vector<TPoint> flat{points[0]};
  for (size_t i = 0; i + 3 < points.size(); i += 3) {
    const TPoint p0 = points[i], p1 = points[i + 1], p2 = points[i + 2], p3 = points[i + 3];
    auto dist = [](TPoint u, TPoint v) { return std::hypot(double(v.X) - u.X, double(v.Y) - u.Y); };
    // The control polygon is never shorter than the curve, so half its length gives steps of about
    // two pixels at most on average: a length of 100 gives 51.
    const double len = dist(p0, p1) + dist(p1, p2) + dist(p2, p3);
    const int steps = std::clamp(int(len / 2) + 1, 1, 4096);
    for (int s = 1; s <= steps; ++s) {
      // The last step has t = 1 and u = 0, so the curve ends exactly on p3, where the next segment
      // starts.
      const double t = double(s) / steps, u = 1 - t;
      const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
      const TPoint p(int(Round(a * p0.X + b * p1.X + c * p2.X + d * p3.X)),
                     int(Round(a * p0.Y + b * p1.Y + c * p2.Y + d * p3.Y)));
      if (!(flat.back() == p)) flat.push_back(p);
    }
  }
  // A curve that rounds to a single pixel draws nothing.
  if (flat.size() < 2) return;
  Polyline(flat);
}

void TCanvas::FloodFill(int x, int y, TColor color, TFillStyle style) {
  const TRect clip = ClipRect();
  if (!PtInRect(clip, TPoint(x, y))) return;
  color = ColorToRGB(color) & 0xFFFFFF;
  const int w = clip.Width(), h = clip.Height();
  const TPixelFormat format = FBitmap.PixelFormat();
  const int bpp = format == pf24bit ? 3 : format == pf32bit ? 4 : 0;
  const uint8_t cb = uint8_t(GetBValue(color)), cg = uint8_t(GetGValue(color)), cr = uint8_t(GetRValue(color));
  // Tests whether a pixel belongs to the area. 24 and 32-bit rows are compared byte by byte in
  // blue, green, red order; other formats go through GetPixel.
  auto inside = [&](int px, int py) {
    bool same;
    if (bpp) {
      const uint8_t* p = FBitmap.ScanLine(py) + size_t(px) * bpp;
      same = p[0] == cb && p[1] == cg && p[2] == cr;
    } else {
      same = FBitmap.GetPixel(px, py) == color;
    }
    return style == fsSurface ? same : !same;
  };
  if (!inside(x, y)) return;
  // Found first, painted after, so a brush that matches the colour cannot loop.
  std::vector<uint8_t> seen(size_t(w) * h, 0);
  // The marks cover only the clip rectangle, so coordinates are taken relative to its corner.
  // Callers must stay within the clip, as nothing is checked here.
  auto visited = [&](int px, int py) -> uint8_t& { return seen[size_t(py - clip.Top) * w + (px - clip.Left)]; };
  TSpans spans(clip);
  // An explicit stack holds the seeds, so a large area does not deepen the call stack.
  std::vector<TPoint> stack{{x, y}};
  while (!stack.empty()) {
    const TPoint p = stack.back();
    stack.pop_back();
    // Another run may have covered this seed since it was pushed.
    if (visited(p.X, p.Y) || !inside(p.X, p.Y)) continue;
    int left = p.X, right = p.X;
    while (left > clip.Left && !visited(left - 1, p.Y) && inside(left - 1, p.Y)) --left;
    while (right + 1 < clip.Right && !visited(right + 1, p.Y) && inside(right + 1, p.Y)) ++right;
    for (int i = left; i <= right; ++i) visited(i, p.Y) = 1;
    spans.Add(p.Y, left, right + 1);
    // Only columns directly above and below the run are searched, so the fill does not slip
    // through diagonal gaps.
    for (int ny : {p.Y - 1, p.Y + 1}) {
      if (ny < clip.Top || ny >= clip.Bottom) continue;
      bool inRun = false;
      for (int i = left; i <= right; ++i) {
        const bool open = !visited(i, ny) && inside(i, ny);
        // One seed per unbroken stretch is enough, because its run spreads both ways when popped.
        // Open columns 2, 3 and 6 push seeds at 2 and 6.
        if (open && !inRun) stack.push_back({i, ny});
        inRun = open;
      }
    }
  }
  spans.Normalise();
  TSpanFill::FromBrush(Brush, FBrushOrigin).Paint(FBitmap, spans, pmCopy);
}
