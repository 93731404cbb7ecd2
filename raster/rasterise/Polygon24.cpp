/*
 * Rasterises lines, filled contours and TPolygon24 shapes into 24-bit pictures. Drawing starts
 * with TTarget::Prepare, which cuts the clip to the picture and refuses when there is nothing to
 * paint. Plain lines then step through whole pixels, while antialiased ones are rows of dots one
 * unit apart, each shared among four pixels. Fills go through TScanFill, which turns edges into
 * crossings, crossings into spans and spans into coverage per pixel row. TPolygon24 collects
 * contours, samples curves into points and hands them to these functions; its offset and stroke
 * methods return new polygons and leave the source contours alone.
 */
#include "raster/rasterise/Polygon24.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

#include "platform/Numerics.h"
#include "raster/pixels/Geometry.h"
#include "raster/internal/RasteriseTarget.h"

// Shared by AddRoundRect and DrawRoundRectOutlineAA, so a filled shape and its separate outline
// get the same corner radius.
int RoundCornerDivisor = 4;

namespace {

using rasterise::TTarget;

// Callers may pass any coordinates; generated shapes stop growing here so a
// huge ellipse or curve cannot exhaust memory. Far below one pixel of error
// for every size a picture can have.
constexpr int64_t MaxShapePoints = int64_t(1) << 16;
// Also bounds ChordLength, which stops at eight times this value.
constexpr int64_t MaxBezierSteps = int64_t(1) << 16;

bool Finite(const TFloatPoint& p) { return std::isfinite(p.X) && std::isfinite(p.Y); }

// Round half to even for any finite value, as a real.
long double RoundL(long double v) { return std::rint(v); }

// --- integer line --------------------------------------------------------

// Steps k = 0 .. dA - 1 along the major axis; the minor coordinate follows the
// error term e = dA div 2, e += dB, stepping when e > dA. Only the steps whose
// major coordinate lies in the clip are walked: the minor position at the first
// of them comes from the closed form of the error term.
template <bool XMajor>
void Bresenham(const TTarget& t, int64_t a0, int64_t b0, int64_t dA, int64_t dB, int sA, int sB, int opacity) {
  const int64_t lo = XMajor ? t.Clip.Left : t.Clip.Top;
  const int64_t hi = int64_t(XMajor ? t.Clip.Right : t.Clip.Bottom) - 1;
  // Step numbers at which the major coordinate enters and leaves the clip. From a0 = -5 going
  // right into a clip that starts at 0, the first step is 5; going left, the two sides swap roles.
  int64_t kFrom = sA > 0 ? lo - a0 : a0 - hi;
  int64_t kTo = sA > 0 ? hi - a0 : a0 - lo;
  kFrom = std::max<int64_t>(kFrom, 0);
  // dA - 1 leaves the end point out; DrawLine24 adds it when asked.
  kTo = std::min<int64_t>(kTo, dA - 1);
  if (kFrom > kTo) return;
  // total is the error term as if nothing had been taken off yet. As a step is made only when e
  // exceeds dA, m is (total - 1) / dA. With dA 10, dB 4 and kFrom 5, total is 25, m is 2 and e is
  // 5, just as walking there would give. The product of two 32-bit spans can pass 64 bits, hence
  // __int128.
  const __int128 total = __int128(dA / 2) + __int128(kFrom) * dB;
  const int64_t m = total >= 1 ? int64_t((total - 1) / dA) : 0;
  int64_t e = int64_t(total - __int128(m) * dA);
  int64_t b = b0 + sB * m;
  for (int64_t k = kFrom; k <= kTo; ++k) {
    const int64_t a = a0 + sA * k;
    // Only the major coordinate is bounded by the loop; b may still lie outside the clip when it
    // reaches Mix.
    if (XMajor)
      t.Mix(int(a), int(b), opacity);
    else
      t.Mix(int(b), int(a), opacity);
    e += dB;
    if (e > dA) {
      b += sB;
      e -= dA;
    }
  }
}

// --- antialiased dots ----------------------------------------------------

// The dot indices in 0..n whose dot (x0 + i ux, y0 + i uy) can touch the clip.
bool VisibleDots(const TRect& c, long double x0, long double y0, long double ux, long double uy, long double n,
                 long double& from, long double& to) {
  long double lo = 0, hi = n;
  // Narrows lo..hi to the dots whose coordinate p0 + i * u falls between minV and maxV. The range
  // is widened by one dot at both ends to absorb rounding; TTarget::Dot makes the exact test.
  auto slab = [&](long double p0, long double u, long double minV, long double maxV) {
    // A line parallel to this axis is either within the limits for its whole length or never.
    if (u == 0) return p0 >= minV && p0 < maxV;
    long double a = (minV - p0) / u, b = (maxV - p0) / u;
    if (a > b) std::swap(a, b);
    lo = std::max(lo, std::floor(a) - 1);
    hi = std::min(hi, std::ceil(b) + 1);
    return lo <= hi;
  };
  // The lower limits lie one pixel outside because a dot there still shades the first column or
  // row through its right or lower neighbours.
  if (!slab(x0, ux, c.Left - 1.0L, c.Right) || !slab(y0, uy, c.Top - 1.0L, c.Bottom)) return false;
  from = lo;
  to = hi;
  return true;
}

}  // namespace

namespace rasterise {

// False means there is nothing to paint, and the other fields must not be used then. Bits and
// Stride are taken once, so a prepared target is valid only while the picture keeps its buffer.
bool TTarget::Prepare(TBitmap& picture, const TRect& clip, TColor colour, int opacity) {
  if (opacity <= 0 || picture.PixelFormat() != pf24bit || picture.Empty()) return false;
  Clip = clip;
  ClipRectToGraphic(Clip, picture);
  if (Clip.IsEmpty()) return false;
  Bits = picture.Bits();
  Stride = picture.RowBytes();
  Colour = ColorToPixel24(colour);
  return true;
}

void TTarget::Dot(long double x, long double y, int opacity) const {
  const long double px = std::floor(x), py = std::floor(y);
  // Written as a negated test so that NaN is rejected too. It has to come before the casts to int,
  // which need values in range.
  if (!(px >= Clip.Left - 1 && px < Clip.Right && py >= Clip.Top - 1 && py < Clip.Bottom)) return;
  // The fraction is taken from the floor so that dots just left of or above
  // the picture still shade its first column or row.
  const double fx = double(x - px), fy = double(y - py);
  const int ix = int(px), iy = int(py);
  const double a = opacity;
  // The four shares follow the dot's distance from the pixel corners. At (2.25, 3.5) with opacity
  // 80 the pixels of column 2 get 30 each and those of column 3 get 10 each.
  Mix(ix, iy, int(Round(a * (1 - fx) * (1 - fy))));
  Mix(ix + 1, iy, int(Round(a * fx * (1 - fy))));
  Mix(ix, iy + 1, int(Round(a * (1 - fx) * fy)));
  Mix(ix + 1, iy + 1, int(Round(a * fx * fy)));
}

// Returns false when the line has no dots or lies wholly beyond one side of the clip. On success
// run describes the whole line as well as the stretch worth walking.
bool LineDots(const TTarget& t, double x0, double y0, double x1, double y1, bool includeEnd, TDotRun& run) {
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return false;
  const TRect& c = t.Clip;
  if ((x0 < c.Left && x1 < c.Left) || (x0 >= c.Right && x1 >= c.Right) || (y0 < c.Top && y1 < c.Top) ||
      (y0 >= c.Bottom && y1 >= c.Bottom))
    return false;
  run.X0 = x0;
  run.Y0 = y0;
  run.DX = static_cast<long double>(x1) - x0;
  run.DY = static_cast<long double>(y1) - y0;
  run.Length = std::hypot(run.DX, run.DY);
  // Count is the index of the last dot, not the number of dots: length 10 gives 10 with the end
  // and 9 without it.
  run.Count = RoundL(run.Length) - (includeEnd ? 0 : 1);
  // Past this test Length is above zero, which the divisions below rely on.
  if (!(run.Count > 0)) return false;
  long double to;
  // Steps may stay 0 with a true result: DrawStyledLineAA needs Count to advance its phase even if
  // no dot is visible.
  run.Steps = 0;
  if (VisibleDots(c, run.X0, run.Y0, run.DX / run.Length, run.DY / run.Length, run.Count, run.From, to)) {
    // Far from the origin the dot positions lose their precision; the walk
    // stays bounded by the clip all the same.
    const long double limit = 2.0L * (int64_t(c.Right - c.Left) + (c.Bottom - c.Top)) + 8;
    // A 100 by 50 clip has a diagonal of about 112, well under the limit of 308, so the cap takes
    // effect only when rounding has spoilt the range.
    run.Steps = int64_t(std::min(to - run.From + 1, limit));
  }
  return true;
}

}  // namespace rasterise

using rasterise::TDotRun;

void DrawLine24(TBitmap& picture, int x0, int y0, int x1, int y1, TColor colour, bool includeEnd, int opacity,
                const TRect& clip) {
  TTarget t;
  if (!t.Prepare(picture, clip, colour, opacity)) return;
  const TRect& c = t.Clip;
  if ((x0 < c.Left && x1 < c.Left) || (x0 >= c.Right && x1 >= c.Right) || (y0 < c.Top && y1 < c.Top) ||
      (y0 >= c.Bottom && y1 >= c.Bottom))
    return;
  if (x0 == x1 || y0 == y1) {
    // A single point has no direction, so it is painted only as an end point.
    if (x0 == x1 && y0 == y1) {
      if (includeEnd) t.Mix(x0, y0, opacity);
      return;
    }
    // A run of columns or rows; without its end it stops one short of (x1, y1).
    const bool vertical = x0 == x1;
    int64_t from = vertical ? y0 : x0, to = vertical ? y1 : x1;
    // Must come before the swap, while to is still the end. From 2 to 6 this paints 2..5, from 6
    // to 2 it paints 3..6.
    if (!includeEnd) to += from < to ? -1 : 1;
    if (from > to) std::swap(from, to);
    // Only the running coordinate needs cutting. The fixed one is the same at both ends, so the
    // test above has already placed it inside the clip.
    from = std::max<int64_t>(from, vertical ? c.Top : c.Left);
    to = std::min<int64_t>(to, int64_t(vertical ? c.Bottom : c.Right) - 1);
    for (int64_t v = from; v <= to; ++v) {
      if (vertical)
        t.Mix(x0, int(v), opacity);
      else
        t.Mix(int(v), y0, opacity);
    }
    return;
  }
  const int64_t dx = std::abs(int64_t(x1) - x0), dy = std::abs(int64_t(y1) - y0);
  const int sx = x1 > x0 ? 1 : -1, sy = y1 > y0 ? 1 : -1;
  // The longer direction must be the major one, as Bresenham moves the minor coordinate by at most
  // one per step. Exact diagonals take the second branch.
  if (dx > dy)
    Bresenham<true>(t, x0, y0, dx, dy, sx, sy, opacity);
  else
    Bresenham<false>(t, y0, x0, dy, dx, sy, sx, opacity);
  if (includeEnd) t.Mix(x1, y1, opacity);
}

void DrawLineAA(TBitmap& picture, TColor colour, bool includeEnd, double x0, double y0, double x1, double y1,
                int opacity, const TRect& clip) {
  TTarget t;
  if (!t.Prepare(picture, clip, colour, opacity)) return;
  TDotRun run;
  if (!rasterise::LineDots(t, x0, y0, x1, y1, includeEnd, run)) return;
  // From is already a whole dot index, so the walk visits the same positions as one from dot 0 and
  // the clip does not shift the pattern.
  for (int64_t k = 0; k < run.Steps; ++k) t.Dot(run.X(run.From + k), run.Y(run.From + k), opacity);
}

void DrawLineRounded(TBitmap& picture, TColor colour, bool includeEnd, double x0, double y0, double x1, double y1,
                     int opacity, const TRect& clip) {
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
  long double ax = x0, ay = y0, bx = x1, by = y1;
  // Ends past the integer range are moved along the line onto a box far
  // outside any picture, so that rounding stays in range. Each move fixes one
  // coordinate exactly and interpolates the other.
  constexpr long double lim = 1 << 30;
  auto inside = [&](long double x, long double y) { return std::fabs(x) <= lim && std::fabs(y) <= lim; };
  // Moves (x, y) toward (ox, oy) until it meets the box, and returns false when the line misses
  // it. Pulled toward the origin, (2^32, 2^31) becomes (2^30, 2^29). Two passes are enough to fix
  // x once and y once.
  auto pull = [&](long double& x, long double& y, long double ox, long double oy) {
    for (int pass = 0; pass < 2 && !inside(x, y); ++pass) {
      if (std::fabs(x) > lim) {
        const long double e = x < 0 ? -lim : lim;
        // A positive product puts both ends beyond the same side. Otherwise x and ox lie on
        // different sides of e or ox is on it, so the division below is not by zero.
        if ((ox - e) * (x - e) > 0) return false;  // both beyond the same side
        y = oy + (y - oy) * ((e - ox) / (x - ox));
        x = e;
      } else {
        const long double e = y < 0 ? -lim : lim;
        if ((oy - e) * (y - e) > 0) return false;
        x = ox + (x - ox) * ((e - oy) / (y - oy));
        y = e;
      }
    }
    return inside(x, y);
  };
  if (!inside(ax, ay) || !inside(bx, by)) {
    // The second pull needs the first end as it was given, because the first pull may have changed
    // ax and ay.
    const long double oax = ax, oay = ay;
    if (!pull(ax, ay, bx, by) || !pull(bx, by, oax, oay)) return;
  }
  DrawLine24(picture, int(RoundL(ax)), int(RoundL(ay)), int(RoundL(bx)), int(RoundL(by)), colour, includeEnd,
             opacity, clip);
}

void DrawFloatPolyline(TBitmap& picture, const TFloatPointArray& points, TColor colour, bool closed, bool antialias,
                       int opacity, const TRect& clip) {
  TTarget t;
  // Prepare serves only as an early way out here; the line functions prepare their own target.
  if (points.size() < 2 || !t.Prepare(picture, clip, colour, opacity)) return;
  auto segment = [&](const TFloatPoint& a, const TFloatPoint& b) {
    // Segments leave out their end, so a shared point is not mixed twice at partial opacity. An
    // open polyline therefore stops short of its last point.
    if (antialias)
      DrawLineAA(picture, colour, false, a.X, a.Y, b.X, b.Y, opacity, clip);
    else
      DrawLineRounded(picture, colour, false, a.X, a.Y, b.X, b.Y, opacity, clip);
  };
  for (size_t i = 0; i + 1 < points.size(); ++i) segment(points[i], points[i + 1]);
  if (closed) segment(points.back(), points.front());
}

void DrawContoursOutline(TBitmap& picture, const TPolyPoints& contours, TColor colour, bool closed, bool antialias,
                         int opacity, const TRect& clip) {
  for (const TFloatPointArray& c : contours) DrawFloatPolyline(picture, c, colour, closed, antialias, opacity, clip);
}

// --- scan-line fill ------------------------------------------------------

namespace {

// One crossing of a sub-scanline; X and Y relative to the fill's limits.
struct TCrossing {
  int32_t Y;
  int32_t X;
  // True when the edge runs toward smaller y. The non-zero rule counts it as +1 and the opposite
  // direction as -1.
  bool Upward;
};
// A crossing once it is sorted into its sub-scanline; Y is implied by the bucket and no longer
// stored.
struct TEdgeData {
  int32_t X;
  bool Upward;
};
struct TSubPoint {
  long double X, Y;
};

// Fills one set of contours on s by s sub-units per pixel. The target is held by reference and
// must outlive the fill.
class TScanFill {
 public:
  TScanFill(const TTarget& t, int s, bool nonZero, int opacity) : FT(t), FS(s), FNonZero(nonZero), FOpacity(opacity) {}

  void Run(const TFloatPointArray* contours, size_t count);

 private:
  void AddContour(const TFloatPointArray& pts);
  void AddCrossing(long double y, long double x, bool upward);
  void AddSpan(int64_t x1, int64_t x2);
  void AddCount(int64_t k0, int64_t k1, int32_t v);
  void WriteRow(int64_t row);

  const TTarget& FT;
  const int FS;
  const bool FNonZero;
  const int FOpacity;
  // FF and FG are the first and last sub-scanline, both included; FXMin and FXMax bound the
  // crossings in the same sub-units.
  int64_t FF = 0, FG = 0, FXMin = 0, FXMax = 0;  // sub-scanlines and crossing limits
  // FLeftCol is the picture column of counter 0, and FOrigin is the same place in sub-units.
  int64_t FLeftCol = 0, FCols = 0, FOrigin = 0;  // coverage counters
  std::vector<TSubPoint> FPoints;
  std::vector<TCrossing> FCrossings;
  std::vector<int32_t> FDiff;  // coverage as differences, summed when a row is written
  std::vector<int> FWeights;
  // Counters changed since the last written row; Hi below Lo means none.
  int64_t FDirtyLo = 0, FDirtyHi = -1;
};

void TScanFill::Run(const TFloatPointArray* contours, size_t count) {
  const TRect& c = FT.Clip;
  const double left = c.Left, top = c.Top, right = c.Right - 1, bottom = c.Bottom - 1;
  double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
  for (size_t i = 0; i < count; ++i) {
    // One NaN or infinite coordinate drops the whole contour, here and again below, so it cannot
    // spoil the limits.
    if (!std::all_of(contours[i].begin(), contours[i].end(), Finite)) continue;
    for (const TFloatPoint& p : contours[i]) {
      minX = std::min(minX, p.X);
      maxX = std::max(maxX, p.X);
      minY = std::min(minY, p.Y);
      maxY = std::max(maxY, p.Y);
    }
  }
  // Also catches the case of no usable point, where the minimum is still above the maximum.
  if (maxY < top || minY > bottom || maxX < left || minX > right) return;
  // The limits are cut to the clip so that the work arrays grow with the visible part and not with
  // the shape.
  const double l = std::clamp(minX, left, right), r = std::clamp(maxX, left, right);
  const double tp = std::clamp(minY, top, bottom), bp = std::clamp(maxY, top, bottom);
  const int s = FS;
  FF = Round(s * tp);
  // The s - 1 completes the last pixel row. With s = 4 and rows 2 to 4 the lines run from 8 to 19,
  // which is three rows of four.
  FG = Round(s * bp) + s - 1;
  FXMin = Round(s * l);
  FXMax = Round(s * r) + s - 1;
  // Relative positions are kept in 32 bits.
  if (FG - FF >= INT32_MAX || FXMax - FXMin >= INT32_MAX) return;

  FCrossings.clear();
  // Room for every crossing at once: a long outline (a wide stroke of a
  // wavy path) makes millions, and growing the list step by step copies
  // them again and again.
  double Crossings = 0;
  for (size_t i = 0; i < count; ++i) {
    const TFloatPointArray& c = contours[i];
    for (size_t k = 0; k < c.size(); ++k) {
      // An estimate per edge, with the closing edge included: the lines it can cross inside the
      // fill, plus two for a turning point or a horizontal edge.
      const double dy = std::fabs(c[k].Y - c[k + 1 < c.size() ? k + 1 : 0].Y);
      if (std::isfinite(dy)) Crossings += std::min(dy, bp - tp + 1) * s + 2;
    }
  }
  // A huge estimate is not reserved; the list then grows as needed.
  if (Crossings < 1e9) FCrossings.reserve(size_t(Crossings));
  for (size_t i = 0; i < count; ++i)
    if (contours[i].size() >= 3 && std::all_of(contours[i].begin(), contours[i].end(), Finite))
      AddContour(contours[i]);
  if (FCrossings.empty()) return;

  // Crossings bucketed by sub-scanline.
  const size_t lines = size_t(FG - FF + 1);
  std::vector<int32_t> start(lines + 1, 0);
  // Counting sort: counts are stored one place to the right, so the running sum turns them into
  // start positions. Counts 2, 0, 3 give 0, 2, 2, 5, and line y owns start[y] up to start[y + 1].
  for (const TCrossing& x : FCrossings) ++start[size_t(x.Y) + 1];
  for (size_t i = 0; i < lines; ++i) start[i + 1] += start[i];
  std::vector<TEdgeData> edges(FCrossings.size());
  {
    // A copy serves as the moving insert positions, because start is needed unchanged in the row
    // loop.
    std::vector<int32_t> next(start.begin(), start.end() - 1);
    for (const TCrossing& x : FCrossings) edges[size_t(next[size_t(x.Y)]++)] = {x.X, x.Upward};
  }
  // Gives the memory back before the fill, as edges now holds the same crossings.
  FCrossings.clear();
  FCrossings.shrink_to_fit();

  FLeftCol = Trunc(l);
  FCols = Ceil(r) - FLeftCol + 1;
  FOrigin = FLeftCol * s;
  // One element more than there are columns, so that a range ending at the last column has a place
  // for its closing difference.
  FDiff.assign(size_t(FCols) + 1, 0);
  FDirtyLo = FCols;
  FDirtyHi = -1;

  int64_t row = s > 1 ? Trunc(tp) : Round(tp);
  // The first pixel row may begin part way down: tp 2.5 with s = 4 starts in row 2 at sub-scanline
  // 2 of 0..3.
  int phase = int(Trunc(Frac(tp) * s));
  for (size_t y = 0; y < lines; ++y) {
    TEdgeData* first = edges.data() + start[y];
    TEdgeData* last = edges.data() + start[y + 1];
    std::sort(first, last, [](const TEdgeData& a, const TEdgeData& b) { return a.X < b.X; });
    const ptrdiff_t n = last - first;
    // An odd count leaves its last crossing unmatched; it is dropped.
    if (!FNonZero) {
      // Even-odd rule: crossings pair up as enter and leave. Pairs of equal X, as at the tip of a
      // triangle, give no span.
      for (ptrdiff_t j = 0; j + 1 < n; j += 2)
        if (first[j].X < first[j + 1].X) AddSpan(first[j].X, first[j + 1].X);
    } else if (n > 0) {
      int w = first[0].Upward ? 1 : -1;
      for (ptrdiff_t j = 1; j < n; ++j) {
        // w is the winding between crossings j - 1 and j, so the test must come before crossing j
        // is added to it.
        if (w != 0 && first[j - 1].X < first[j].X) AddSpan(first[j - 1].X, first[j].X);
        w += first[j].Upward ? 1 : -1;
      }
    }
    if (phase < s - 1) {
      ++phase;
    } else {
      WriteRow(row);
      phase = 0;
      ++row;
    }
  }
  // Writes the last row when the lines ran out before it had all its s sub-scanlines.
  if (phase > 0) WriteRow(row);
}

void TScanFill::AddContour(const TFloatPointArray& pts) {
  const size_t n = pts.size();
  const int s = FS;
  long double sumY = 0;
  for (const TFloatPoint& p : pts) sumY += p.Y;
  const long double cy = sumY / n;
  // Points below the centroid move down s - 1 sub-scanlines, so that an
  // antialiased polygon covers the same whole pixels as the plain one.
  FPoints.resize(n);
  for (size_t i = 0; i < n; ++i) {
    FPoints[i].X = RoundL(s * static_cast<long double>(pts[i].X));
    FPoints[i].Y = RoundL(s * static_cast<long double>(pts[i].Y));
    // A square from y 2 to 4 with s = 4 has its edges at 8 and 16; the shift makes the lower one
    // 19, so that rows 2, 3 and 4 are fully covered.
    if (s > 1 && pts[i].Y >= cy) FPoints[i].Y += s - 1;
  }
  // Direction in which the outline arrives at point 0, +1 for down. The search goes backward past
  // points level with it; 0 remains when the whole contour is level.
  int d = 0;
  for (size_t i = n - 1; i >= 1; --i)
    if (FPoints[i].Y != FPoints[0].Y) {
      d = FPoints[0].Y > FPoints[i].Y ? 1 : -1;
      break;
    }
  const long double f = FF, g = FG;
  for (size_t i = 0; i < n; ++i) {
    const TSubPoint& a = FPoints[i];
    const TSubPoint& b = FPoints[i + 1 < n ? i + 1 : 0];
    if (a.Y != b.Y) {
      const int h = b.Y > a.Y ? 1 : -1;
      if (!((a.Y < f && b.Y < f) || (a.Y > g && b.Y > g))) {
        // From a.Y (included) toward b.Y (excluded), within the fill's lines.
        const long double from = std::max(h > 0 ? a.Y : b.Y + 1, f);
        const long double to = std::min(h > 0 ? b.Y - 1 : a.Y, g);
        const long double dx = b.X - a.X, dy = b.Y - a.Y;
        for (int64_t y = int64_t(from), yEnd = int64_t(to); y <= yEnd; ++y)
          AddCrossing(y, a.X == b.X ? a.X : RoundL(dx * (y - a.Y) / dy + a.X), h < 0);
      }
      // At a peak or a valley the arriving edge has left the vertex out and the leaving one counts
      // it once. A second crossing of opposite direction keeps the number even and the winding
      // balanced. This must run for edges outside the fill too, or d would be wrong at the next
      // vertex.
      if (h != d) {  // a turning point
        AddCrossing(a.Y, a.X, h > 0);
        d = h;
      }
    } else if (a.X != b.X) {
      // A level edge crosses no line, so its two ends are entered as a pair of opposite
      // directions. The span between them paints the edge itself.
      AddCrossing(a.Y, a.X, d < 0);
      AddCrossing(a.Y, b.X, d > 0);
    }
  }
}

void TScanFill::AddCrossing(long double y, long double x, bool upward) {
  if (y < FF || y > FG) return;
  // X is clamped rather than dropped: an edge left of the clip still decides what is inside, and
  // losing it would break the pairs on this line.
  x = std::clamp(x, static_cast<long double>(FXMin), static_cast<long double>(FXMax));
  FCrossings.push_back({int32_t(int64_t(y) - FF), int32_t(int64_t(x) - FXMin), upward});
}

// Adds v to counters k0..k1 by changing only two differences, so the cost does not depend on the
// length of the span. Parts outside the counters are cut off.
void TScanFill::AddCount(int64_t k0, int64_t k1, int32_t v) {
  k0 = std::max<int64_t>(k0, 0);
  k1 = std::min(k1, FCols - 1);
  if (k0 > k1) return;
  FDiff[size_t(k0)] += v;
  FDiff[size_t(k1) + 1] -= v;
  FDirtyLo = std::min(FDirtyLo, k0);
  FDirtyHi = std::max(FDirtyHi, k1);
}

// A span covers [a, b + s) in sub-units: whole columns get s, the partly
// covered ones at both ends their share.
void TScanFill::AddSpan(int64_t x1, int64_t x2) {
  const int s = FS;
  const int64_t a = x1 + FXMin - FOrigin, b = x2 + FXMin - FOrigin;
  // With s = 4, a = 6 and b = 13 the span is [6, 17): columns 2 and 3 get 4, column 1 gets 2 and
  // column 4 gets 1, 11 sub-units in total. If no column is whole, k0 exceeds k1 and AddCount
  // ignores the call.
  AddCount((a + s - 1) / s, b / s, s);
  if (a % s) AddCount(a / s, a / s, int32_t(s - a % s));
  if (b % s) AddCount(b / s + 1, b / s + 1, int32_t(b % s));
}

void TScanFill::WriteRow(int64_t row) {
  if (FDirtyHi < FDirtyLo) return;
  const TRect& c = FT.Clip;
  if (row >= c.Top && row < c.Bottom) {
    // Built when the first row is written and kept for the rest, since opacity and s do not change
    // during a fill.
    if (FWeights.empty()) {
      // Weight of every coverage count, Round(Opacity * count / s^2), counts capped at s^2.
      const int full = FS * FS;
      FWeights.resize(size_t(full) + 1);
      for (int v = 0; v <= full; ++v) FWeights[size_t(v)] = int(Round(FOpacity * (double(v) / full)));
    }
    const int32_t full = int32_t(FWeights.size()) - 1;
    const int* weights = FWeights.data();
    uint8_t* line = FT.Row(int(row));
    const int64_t kFrom = std::max(FDirtyLo, int64_t(c.Left) - FLeftCol);
    const int64_t kTo = std::min(FDirtyHi, int64_t(c.Right) - 1 - FLeftCol);
    int32_t v = 0;
    // Counters are running sums, so columns left of the clip must be added up even though they are
    // not painted.
    for (int64_t k = FDirtyLo; k < kFrom; ++k) v += FDiff[size_t(k)];
    for (int64_t k = kFrom; k <= kTo; ++k) {
      v += FDiff[size_t(k)];
      if (v <= 0) continue;
      // Neighbouring spans on a sub-scanline can overlap, because each reaches s past its right
      // crossing; the sum may then exceed full and is capped.
      const int w = weights[v < full ? v : full];
      if (w > 0) FT.MixAt(line, int(FLeftCol + k), w);
    }
  }
  // The + 2 includes the closing difference at FDirtyHi + 1. Clearing happens for rows outside the
  // clip as well, or their coverage would leak into the next row.
  std::fill(FDiff.begin() + FDirtyLo, FDiff.begin() + FDirtyHi + 2, 0);
  FDirtyLo = FCols;
  FDirtyHi = -1;
}

// All contours share one TScanFill, so the fill rule sees them together and one can cut a hole in
// another.
void FillContours(TBitmap& picture, const TFloatPointArray* contours, size_t count, TColor colour,
                  bool nonZeroWinding, bool antialias, int opacity, const TRect& clip) {
  TTarget t;
  if (count == 0 || !t.Prepare(picture, clip, colour, opacity)) return;
  TScanFill fill(t, antialias ? AntialiasSubsamples : 1, nonZeroWinding, opacity);
  fill.Run(contours, count);
}

}  // namespace

void FillFloatPolygons(TBitmap& picture, const TPolyPoints& contours, TColor colour, bool nonZeroWinding,
                       bool antialias, int opacity, const TRect& clip) {
  if (contours.size() == 1)
    FillFloatPolygon(picture, contours[0], colour, nonZeroWinding, antialias, opacity, clip);
  else
    FillContours(picture, contours.data(), contours.size(), colour, nonZeroWinding, antialias, opacity, clip);
}

void FillFloatPolygon(TBitmap& picture, const TFloatPointArray& points, TColor colour, bool nonZeroWinding,
                      bool antialias, int opacity, const TRect& clip) {
  if (points.size() < 3) return;
  FillContours(picture, &points, 1, colour, nonZeroWinding, antialias, opacity, clip);
}

// --- TPolygon24 ----------------------------------------------------------

namespace {

// The integer distance between the rounded points; past the integer range
// (where the step count is capped anyway) a real estimate.
int64_t ChordLength(const TFloatPoint& a, const TFloatPoint& b) {
  const long double ax = RoundL(a.X), ay = RoundL(a.Y), bx = RoundL(b.X), by = RoundL(b.Y);
  constexpr long double lo = INT32_MIN, hi = INT32_MAX;
  if (std::min({ax, ay, bx, by}) >= lo && std::max({ax, ay, bx, by}) <= hi)
    return IntDistance(int(ax), int(ay), int(bx), int(by));
  const long double d = std::hypot(bx - ax, by - ay);
  // The cap loses nothing: one chord of this length already brings BezierSteps to its maximum.
  return d > MaxBezierSteps * 8 ? MaxBezierSteps * 8 : int64_t(d);
}

// Weights of a cubic Bezier. At t = 0 and t = 1 three of them are zero and the fourth is 1, so a
// curve starts at p[0] and ends at p[3] without rounding gaps.
TFloatPoint BezierPoint(const TFloatPoint* p, double t) {
  const double u = 1 - t;
  const double b0 = u * u * u, b1 = 3 * t * u * u, b2 = 3 * t * t * u, b3 = t * t * t;
  return {b0 * p[0].X + b1 * p[1].X + b2 * p[2].X + b3 * p[3].X, b0 * p[0].Y + b1 * p[1].Y + b2 * p[2].Y + b3 * p[3].Y};
}

}  // namespace

namespace rasterise {

// About one step for every 8 pixels of the control polygon: chords of 30, 40 and 30 give 12. Short
// curves still get one step, which reaches their end point.
int64_t BezierSteps(const TFloatPoint* p) {
  const int64_t chords = ChordLength(p[0], p[1]) + ChordLength(p[1], p[2]) + ChordLength(p[2], p[3]);
  return std::clamp<int64_t>(chords / 8, 1, MaxBezierSteps);
}

TFloatPoint BezierAt(const TFloatPoint* p, int64_t i, int64_t steps) { return BezierPoint(p, double(i) / steps); }

// The larger radius plus 4, made even so that a point falls on half a turn: a radius of 5 gives 9
// and then 10.
int64_t EllipsePointCount(double rx, double ry) {
  int64_t n = int64_t(std::min(std::max(rx, ry) + 4, double(MaxShapePoints)));
  return n % 2 ? n + 1 : n;
}

// Returns the whole steps that fit the range and sets step to the angle between them. Radius 10
// divides the full circle into 14, so a quarter holds 3. A backward range gives a negative count,
// held at -1, which callers treat as no points between.
int64_t ArcPointCount(int64_t radius, double startAngle, double endAngle, double& step) {
  const double f = double(radius + (radius & 1) + 4);
  step = 2 * std::numbers::pi / f;
  const double n = std::trunc((endAngle - startAngle) * f / (2 * std::numbers::pi));
  return int64_t(std::clamp(n, -1.0, double(MaxShapePoints)));
}

}  // namespace rasterise

// Starts with one empty contour so that points can be added at once. The methods that build new
// polygons empty the list, which is why the adding methods check for that.
TPolygon24::TPolygon24() { FContours.emplace_back(); }

void TPolygon24::Clear() {
  FContours.clear();
  FContours.emplace_back();
  Changed();
}

void TPolygon24::NewContour() {
  // An empty last contour is used again, so repeated calls do not pile up empty ones.
  if (FContours.empty() || !FContours.back().empty()) FContours.emplace_back();
  Changed();
}

void TPolygon24::AddPoint(TFloatPoint p) {
  if (FContours.empty()) FContours.emplace_back();
  FContours.back().push_back(p);
  Changed();
}

void TPolygon24::AddPoints(const TFloatPoint* points, int n) {
  for (int i = 0; i < n; ++i) AddPoint(points[i]);
}

void TPolygon24::AddFloatPoints(const TFloatPointArray& points) { AddPoints(points.data(), int(points.size())); }

void TPolygon24::AddIntegerPoints(const TPoint* points, int n) {
  for (int i = 0; i < n; ++i) AddPoint(TFloatPoint(points[i].X, points[i].Y));
}

namespace {

// A generated point is kept only when it moved at least MinPointStep.
void AddStep(TFloatPointArray& c, TFloatPoint p) {
  // The comparison is with the last point kept, so a run of tiny moves still yields a point once
  // it has gone far enough.
  if (c.empty() || std::fabs(p.X - c.back().X) >= MinPointStep || std::fabs(p.Y - c.back().Y) >= MinPointStep)
    c.push_back(p);
}

void AppendArc(TFloatPointArray& c, double cx, double cy, int64_t radius, double startAngle, double endAngle) {
  // Too small to be an arc; the centre alone stands for it.
  if (radius <= 1) {
    c.emplace_back(cx, cy);
    return;
  }
  double step;
  const int64_t n = rasterise::ArcPointCount(radius, startAngle, endAngle, step);
  auto at = [&](double a) { return TFloatPoint(cx + radius * std::cos(a), cy - radius * std::sin(a)); };
  c.push_back(at(startAngle));
  // Stops before step n, whose place is taken by the exact end point below. A quarter of radius 10
  // gives the start, two points between and the end.
  for (int64_t t = 1; t < n; ++t) AddStep(c, at(startAngle + t * step));
  const TFloatPoint end = at(endAngle);
  if (!(end == c.back())) c.push_back(end);
}

}  // namespace

void TPolygon24::AddRectangle(const TRect& r) {
  NewContour();
  // The corners are pixel positions, and the fill covers the right and bottom ones too: 0, 0, 4, 3
  // has its far corner at (3, 2) and paints 4 by 3 pixels.
  const double right = r.Right - 1.0, bottom = r.Bottom - 1.0;
  AddPoint({double(r.Left), double(r.Top)});
  AddPoint({right, double(r.Top)});
  AddPoint({right, bottom});
  AddPoint({double(r.Left), bottom});
}

void TPolygon24::AddEllipse(const TRect& r) {
  if (std::abs(int64_t(r.Right) - r.Left) <= 2 || std::abs(int64_t(r.Bottom) - r.Top) <= 2) {
    AddRectangle(r);
    return;
  }
  NewContour();
  const double right = r.Right - 1.0, bottom = r.Bottom - 1.0;
  const double cx = (r.Left + right) / 2, cy = (r.Top + bottom) / 2;
  const double rx = std::fabs(right - r.Left) / 2, ry = std::fabs(bottom - r.Top) / 2;
  const int64_t n = rasterise::EllipsePointCount(rx, ry);
  TFloatPointArray& c = FContours.back();
  c.emplace_back(cx + rx, cy);
  // Leaves out g = n, which would repeat the first point; closing the contour joins the two.
  for (int64_t g = 1; g < n; ++g) {
    const double a = 2 * std::numbers::pi * g / n;
    AddStep(c, {cx + rx * std::cos(a), cy - ry * std::sin(a)});
  }
  Changed();
}

void TPolygon24::AddRoundRect(const TRect& r) {
  const int64_t w = std::abs(int64_t(r.Right) - r.Left), h = std::abs(int64_t(r.Bottom) - r.Top);
  const int64_t radius = RoundCornerDivisor > 0 ? Round(double(std::min(w, h)) / RoundCornerDivisor) : 0;
  if (radius <= 1) {
    AddRectangle(r);
    return;
  }
  NewContour();
  if (FContours.empty()) FContours.emplace_back();
  TFloatPointArray& c = FContours.back();
  const double pi = std::numbers::pi;
  // Arc centres lie one radius inside the outermost pixels. For 0, 0, 40, 20 and radius 5 they are
  // at x 5 and 34, y 5 and 14.
  const double left = r.Left + double(radius), top = r.Top + double(radius);
  const double right = r.Right - double(radius) - 1, bottom = r.Bottom - double(radius) - 1;
  // Counterclockwise on screen. The straight sides are not added: they arise from joining the end
  // of one arc to the start of the next.
  AppendArc(c, left, top, radius, pi / 2, pi);
  AppendArc(c, left, bottom, radius, pi, 3 * pi / 2);
  AppendArc(c, right, bottom, radius, 3 * pi / 2, 2 * pi);
  AppendArc(c, right, top, radius, 0, pi / 2);
  Changed();
}

void TPolygon24::AddArc(int cx, int cy, int radius, double startAngle, double endAngle) {
  // Goes on in the current contour, so the arc is connected to the points already there.
  if (FContours.empty()) FContours.emplace_back();
  AppendArc(FContours.back(), cx, cy, radius, startAngle, endAngle);
  Changed();
}

void TPolygon24::AddBezier(const TFloatPointArray& points) {
  // Accepts only 3n + 1 points and adds nothing otherwise, whereas DrawBezierPathAA ignores the
  // surplus.
  if (points.empty() || (points.size() - 1) % 3 != 0) return;
  if (FContours.empty()) FContours.emplace_back();
  TFloatPointArray& c = FContours.back();
  c.push_back(points[0]);
  for (size_t k = 0; k + 3 < points.size(); k += 3) {
    const TFloatPoint* p = &points[k];
    const int64_t steps = rasterise::BezierSteps(p);
    for (int64_t i = 1; i <= steps; ++i) AddStep(c, rasterise::BezierAt(p, i, steps));
  }
  Changed();
}

void TPolygon24::Fill(TBitmap& picture, TColor colour) const {
  if (colour == clNone) return;
  FillFloatPolygons(picture, FContours, colour, NonZeroWinding, Antialias, BrushOpacity, ClipRect);
}

void TPolygon24::DrawOutline(TBitmap& picture, TColor colour) const {
  if (colour == clNone) return;
  DrawContoursOutline(picture, FContours, colour, Closed, Antialias, PenOpacity, ClipRect);
}

void TPolygon24::Draw(TBitmap& picture, TColor penColour, TColor brushColour) const {
  // The fill comes first so that the outline lies on top of its edge. With equal colours the
  // outline is left out.
  Fill(picture, brushColour);
  if (penColour != brushColour) DrawOutline(picture, penColour);
}

// FNormals is a cache: when it holds anything it is used as it stands, so a change to the contours
// has to empty it. Entry k belongs to the edge from point k to the next one.
void TPolygon24::ComputeNormals() const {
  if (!FNormals.empty()) return;
  FNormals.resize(FContours.size());
  for (size_t ci = 0; ci < FContours.size(); ++ci) {
    const TFloatPointArray& c = FContours[ci];
    TFloatPointArray& nrm = FNormals[ci];
    nrm.assign(c.size(), TFloatPoint());
    const size_t n = c.size();
    if (n < 2) continue;
    auto edgeNormal = [&](size_t k, TFloatPoint& out) {
      // The last point of an open contour is paired with itself, which gives length zero, so it
      // inherits the normal of the edge before it.
      const size_t next = k + 1 < n ? k + 1 : (Closed ? 0 : k);
      const long double dx = static_cast<long double>(c[next].X) - c[k].X;
      const long double dy = static_cast<long double>(c[next].Y) - c[k].Y;
      const long double len = std::hypot(dx, dy);
      if (!(len > 0) || !std::isfinite(len)) return false;
      // An edge going right gets (0, -1), which points up on screen. A positive offset therefore
      // widens a contour that runs clockwise on screen and narrows the opposite one.
      out = TFloatPoint(double(dy / len), double(-dx / len));
      return true;
    };
    // A zero-length first edge has no predecessor: it takes the normal of the
    // next edge that has a length.
    TFloatPoint carry;
    for (size_t k = 0; k < n; ++k)
      if (edgeNormal(k, carry)) break;
    for (size_t k = 0; k < n; ++k) {
      if (!edgeNormal(k, nrm[k])) nrm[k] = carry;
      carry = nrm[k];
    }
  }
}

namespace {

// Copies the drawing settings but neither contours nor normals.
TPolygon24 EmptyLike(const TPolygon24& src) {
  TPolygon24 p;
  p.Antialias = src.Antialias;
  p.Closed = src.Closed;
  p.NonZeroWinding = src.NonZeroWinding;
  p.ClipRect = src.ClipRect;
  p.PenOpacity = src.PenOpacity;
  p.BrushOpacity = src.BrushOpacity;
  return p;
}

}  // namespace

TPolygon24 TPolygon24::GetOutlineBand() const {
  TPolygon24 band = EmptyLike(*this);
  // The band is the outline turned into an area, so filling it must use the pen's opacity.
  band.BrushOpacity = PenOpacity;
  band.FContours.clear();
  for (const TFloatPointArray& c : FContours) {
    if (c.size() < 2) continue;
    if (Closed) {
      // The contour and its reverse have opposite normals, so one offset moves them to opposite
      // sides of the line and leaves a ring.
      band.FContours.push_back(c);
      band.FContours.emplace_back(c.rbegin(), c.rend());
    } else {
      // There and back as one contour: A, B, C becomes A, B, C, C, B, A. When offset, the doubled
      // C gives the flat end of the stroke.
      TFloatPointArray both(c);
      both.insert(both.end(), c.rbegin(), c.rend());
      band.FContours.push_back(std::move(both));
    }
  }
  return band;
}

TPolygon24 TPolygon24::GetOffsetPolygon(double limit, double distance) const {
  TPolygon24 out = EmptyLike(*this);
  out.FContours.clear();
  // Nothing to move, and the division by distance below would fail.
  if (distance == 0 || !std::isfinite(distance)) {
    out.FContours = FContours;
    return out;
  }
  limit = std::clamp(limit, 0.0, 0.99);
  const double threshold = (1 - limit) * distance;
  // Right angles sit exactly on the threshold; a little slack keeps them
  // mitred whatever the rounding of their normals.
  const double slack = 1e-9 * std::fabs(distance);
  // Has to run before FNormals is indexed, as the cache may still be empty.
  ComputeNormals();
  for (size_t ci = 0; ci < FContours.size(); ++ci) {
    const TFloatPointArray& c = FContours[ci];
    const TFloatPointArray& nrm = FNormals[ci];
    const size_t n = c.size();
    if (n < 2) continue;
    TFloatPointArray res;
    res.reserve(n + n / 2);
    for (size_t k = 0; k < n; ++k) {
      const TFloatPoint p = c[k];
      const TFloatPoint nk(distance * nrm[k].X, distance * nrm[k].Y);
      // The edge arriving at point k; for the first point of a closed contour it is the closing
      // edge.
      const TFloatPoint& prev = nrm[k > 0 ? k - 1 : n - 1];
      const TFloatPoint np(distance * prev.X, distance * prev.Y);
      // The ends of an open contour touch only one edge and are moved along its normal.
      if (!Closed && k == 0) {
        res.emplace_back(p.X + nk.X, p.Y + nk.Y);
      } else if (!Closed && k == n - 1) {
        res.emplace_back(p.X + np.X, p.Y + np.Y);
      } else {
        const double ox = np.X + nk.X, oy = np.Y + nk.Y;
        // For a positive distance u is distance * (1 + cosine of the turn): twice the distance on
        // a straight run, equal to it at a right angle, near zero when the line doubles back.
        const double u = (np.X * ox + np.Y * oy) / distance;
        if (u > threshold - slack && u != 0) {
          // Mitre: one point where the two moved edges meet. At a right angle with distance 5, np
          // (0, -5) and nk (5, 0) give u = 5 and move the corner by (5, -5).
          res.emplace_back(p.X + ox * distance / u, p.Y + oy * distance / u);
        } else {
          // Too sharp for a mitre, which would shoot far out; the corner is cut off by a line
          // between the two moved edge ends.
          res.emplace_back(p.X + np.X, p.Y + np.Y);
          res.emplace_back(p.X + nk.X, p.Y + nk.Y);
        }
      }
    }
    out.FContours.push_back(std::move(res));
  }
  return out;
}

TPolygon24 TPolygon24::GetStrokePolygon(int width) const {
  TPolygon24 band = GetOutlineBand();
  // A band this thin is returned without offsetting, and with the source's fill rule.
  if (width <= 1) return band;
  // Moved outlines can overlap themselves at bends, and under the even-odd rule those parts would
  // turn into holes.
  band.NonZeroWinding = true;
  // Half the width goes to either side, 3 and 3 for a width of 6. The limit of 0 keeps mitres for
  // turns up to a right angle and cuts off sharper ones.
  return band.GetOffsetPolygon(0, width / 2.0);
}
