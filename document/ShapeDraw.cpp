// Drawing of the selection outline: plain shapes through the canvas, marching
// ants pixel by pixel (on bitmaps straight into the rows, limited to ClipRect).
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "document/ShapeManager.h"
#include "document/ShapeOutline.h"
#include "platform/LineDDA.h"
#include "platform/Numerics.h"
#include "raster/pixels/RectUtils.h"
#include "raster/pixels/ScanMan.h"

namespace {
// 0x00BBGGRR to the 0x00RRGGBB of the direct writer.
uint32_t ToPacked(TColor C) {
  // Red and blue swap places while green stays: 0x0000FF becomes 0xFF0000. The mask drops the top
  // byte first.
  const uint32_t c = uint32_t(ColorToRGB(C)) & 0xFFFFFF;
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// Turns exclusive right and bottom edges into the last pixel's coordinates: (0, 0, 10, 10) becomes
// (0, 0, 9, 9).
TRect Reduced(const TRect& R) { return TRect(R.Left, R.Top, R.Right - 1, R.Bottom - 1); }
}  // namespace

// The plotter and the drawing of one Draw call.
class TShapeDrawer {
 public:
  // Direct is null for a plain canvas; for a bitmap it is the same target as C, which still
  // supplies pen, brush and fills.
  TShapeDrawer(TShapeManager& M, TCanvas& C, TBitmap* Direct) : M(M), C(C), Direct(Direct) {}

  void Run(TRect R, TMyShape Kind, uint8_t Style);

 private:
  void PreparePlotter(TColor A, TColor B);
  void Plot(int X, int Y, bool UseA);
  void DashSegment(TPoint A, TPoint B) {
    LineDDA(A.X, A.Y, B.X, B.Y, [this](int X, int Y) {
      // Four pixels of A, then four of B. Counter runs on from one segment to the next, so the
      // dashes continue around corners, and a change of AntPhase shifts the whole pattern along
      // the path.
      Plot(X, Y, (Counter + M.AntPhase) % 8 < 4);
      ++Counter;
    });
  }
  void DashPolyline(const TPoint* Pts, size_t Count, bool Closed);
  void DashEllipse(const TRect& R);
  void DashRoundRect(const TRect& R);
  void DashQuarter(double CX, double CY, int Radius, double Start, TPoint From, TPoint To);
  void EdgeOutline(const TRect& R, uint8_t Style);
  void ThinOutline(const TRect& R, double ScaleX, double ScaleY);
  void ThickOutline(const TRect& R, double ScaleX, double ScaleY, int Width);
  bool WideSquaresAsRuns(int OffX, int OffY, int w, double ScaleX, double ScaleY, TColor Colour);
  void FillOutline(const TRect& R, double ScaleX, double ScaleY);
  void FillWith(TColor Colour, const TRect& Rect);

  TShapeManager& M;
  TCanvas& C;
  TBitmap* Direct;  // a bitmap target
  // Plotter state.
  int Counter = 0;
  // The same two colours in both byte orders: DashA and DashB for canvas and bitmap pixel calls,
  // PackedA and PackedB for Writer.
  TColor DashA = 0, DashB = 0;
  uint32_t PackedA = 0, PackedB = 0;
  bool Xor = false;
  std::optional<TDiBitmap> Writer;
  TRect DirectClip;  // bitmap targets that are not 24-bit
};

// Restarts the dash count and loads the two colours. An ssBitmap shape comes through here twice,
// once from Run and once from EdgeOutline, so a second call must be harmless.
void TShapeDrawer::PreparePlotter(TColor A, TColor B) {
  Counter = 0;
  DashA = ColorToRGB(A) & 0xFFFFFF;
  DashB = ColorToRGB(B) & 0xFFFFFF;
  PackedA = ToPacked(A);
  PackedB = ToPacked(B);
  if (!Direct) return;
  // Read from the pen once, so Run has to set the pen mode before it calls this. Without Direct,
  // Plot looks at the pen mode itself.
  Xor = C.Pen.Mode == pmXor;
  if (Direct->PixelFormat() == pf24bit) {
    // Kept from the first call; the second one changes colours, not the target or the clip.
    if (!Writer) Writer.emplace(*Direct, M.ClipRect);
  } else {
    IntersectRect(DirectClip, M.ClipRect, TRect(0, 0, Direct->Width(), Direct->Height()));
  }
}

// Takes one of three routes: the row writer for 24-bit bitmaps, pixel calls within DirectClip for
// other bitmaps, or the canvas with its pen mode. The dashed shapes and ThinOutline put their dots
// down through here.
void TShapeDrawer::Plot(int X, int Y, bool UseA) {
  if (Writer) {
    if (Xor)
      Writer->XorPixel(X, Y, UseA ? PackedA : PackedB);
    else
      Writer->SetPixel(X, Y, UseA ? PackedA : PackedB);
    return;
  }
  const TColor Colour = UseA ? DashA : DashB;
  if (Direct) {
    if (!PtInRect(DirectClip, {X, Y})) return;
    // Xor makes a second identical drawing restore the picture: 0x123456 with 0xFFFFFF gives
    // 0xEDCBA9, and once more gives 0x123456.
    Direct->SetPixel(X, Y, Xor ? (Direct->GetPixel(X, Y) ^ Colour) & 0xFFFFFF : Colour);
    return;
  }
  switch (C.Pen.Mode) {
    case pmXor: {
      const TColor Old = C.GetPixel(X, Y);
      // -1 means that no pixel could be read at this place, so there is nothing to combine and the
      // dot is skipped.
      if (Old != -1) C.SetPixel(X, Y, (Old ^ Colour) & 0xFFFFFF);
      break;
    }
    case pmNot: {
      const TColor Old = C.GetPixel(X, Y);
      // Inverts what is there, so both dash colours give the same result.
      if (Old != -1) C.SetPixel(X, Y, ~Old & 0xFFFFFF);
      break;
    }
    default:
      C.SetPixel(X, Y, Colour);
  }
}

void TShapeDrawer::DashPolyline(const TPoint* Pts, size_t Count, bool Closed) {
  // Also covers the null pointer with count 0 that Run passes for a kind without points.
  if (Count < 2) return;
  for (size_t i = 0; i + 1 < Count; ++i) DashSegment(Pts[i], Pts[i + 1]);
  if (Closed) DashSegment(Pts[Count - 1], Pts[0]);
}

// Approximates the ellipse by n chords, counter-clockwise from its rightmost point. For (0, 0, 21,
// 11) the centre is (10, 5), the radii are 10 and 5, n is 14 and the path starts at (20, 5).
void TShapeDrawer::DashEllipse(const TRect& R) {
  const TRect D = Reduced(R);
  const double cx = (double(R.Left) + R.Right - 1) / 2, cy = (double(R.Top) + R.Bottom - 1) / 2;
  const double rx = RectWidth(D) / 2.0, ry = RectHeight(D) / 2.0;
  int n = int(Trunc(std::max(rx, ry) + 4));
  // An even n puts a vertex at half a turn, so the leftmost point is reached exactly.
  if (n % 2) ++n;
  const double step = 2 * std::numbers::pi / n;
  TPoint Prev(int(Round(cx + rx)), int(Round(cy)));
  for (int i = 1; i <= n; ++i) {
    const TPoint P(int(Round(std::cos(i * step) * rx + cx)), int(Round(cy - std::sin(i * step) * ry)));
    DashSegment(Prev, P);
    Prev = P;
  }
}

// A quarter from From to To, counter-clockwise with y up, starting at angle Start.
void TShapeDrawer::DashQuarter(double CX, double CY, int Radius, double Start, TPoint From, TPoint To) {
  // The full circle would have N chords, with N even, and N / 4 of them are drawn here. Radius 10
  // gives N = 14 and three chords, which end near 77 degrees.
  const int N = Radius + (Radius & 1) + 4;
  const double step = 2 * std::numbers::pi / N;
  TPoint Prev = From;
  for (int k = 1; k <= N / 4; ++k) {
    const double a = Start + k * step;
    const TPoint P(int(Round(std::cos(a) * Radius + CX)), int(Round(CY - Radius * std::sin(a))));
    DashSegment(Prev, P);
    Prev = P;
  }
  // Closes what the rounded-down chord count leaves open, so the arc ends exactly at To, where the
  // straight edge takes over.
  DashSegment(Prev, To);
}

void TShapeDrawer::DashRoundRect(const TRect& R) {
  // The radius follows the shorter side. At 1 or less there is no visible rounding, and a plain
  // rectangle is dashed instead.
  const int r = int(Round(std::min(RectWidth(R), RectHeight(R)) / double(RoundRectDivisor)));
  if (r <= 1) {
    TPoint Pts[4];
    ShapePolygon(ssRect, R, Pts);
    DashPolyline(Pts, 4, true);
    return;
  }
  const int L = R.Left, T = R.Top, Rt = R.Right, B = R.Bottom;
  const double pi = std::numbers::pi;
  // The path runs counter-clockwise from the bottom-right corner, alternating arcs and straight
  // edges, so that one dash count serves the whole outline. The extra -1 is there because Right
  // and Bottom are exclusive: for (0, 0, 40, 40) and r = 5 the centre is (34, 34) and the arc goes
  // from (34, 39) to (39, 34).
  int cx = Rt - r - 1, cy = B - r - 1;
  DashQuarter(cx, cy, r, 1.5 * pi, {cx, cy + r}, {cx + r, cy});
  DashSegment({Rt - 1, B - r}, {Rt - 1, T + r});
  cx = Rt - r - 1, cy = T + r;
  DashQuarter(cx, cy, r, 0, {cx + r, cy}, {cx, cy - r});
  DashSegment({Rt - r, T}, {L + r, T});
  cx = L + r, cy = T + r;
  DashQuarter(cx, cy, r, 0.5 * pi, {cx, cy - r}, {cx - r, cy});
  DashSegment({L, T + r}, {L, B - r});
  cx = L + r, cy = B - r - 1;
  DashQuarter(cx, cy, r, pi, {cx - r, cy}, {cx, cy + r});
  DashSegment({L + r, B - 1}, {Rt - r, B - 1});
}

// Lends the canvas a solid brush for one rectangle and puts the previous one back, so the shape's
// own brush survives the many calls made by a thick outline.
void TShapeDrawer::FillWith(TColor Colour, const TRect& Rect) {
  const TBrush Saved = C.Brush;
  C.Brush = TBrush{Colour, bsSolid, nullptr};
  C.FillRect(Rect);
  C.Brush = Saved;
}

void TShapeDrawer::FillOutline(const TRect& R, double ScaleX, double ScaleY) {
  const TBrush Saved = C.Brush;
  // Keeps the brush colour but fills solid, whatever the style was.
  C.Brush = TBrush{Saved.Color, bsSolid, nullptr};
  M.ForEachFillRun(ScaleX, ScaleY, [&](const TRect& Run) {
    // The runs count from the outline's own corner and are moved to R here.
    C.FillRect(TRect(Run.Left + R.Left, Run.Top + R.Top, Run.Right + R.Left, Run.Bottom + R.Top));
    return true;
  });
  C.Brush = Saved;
}

namespace {
// The cells of one stored pixel at the outline's scales.
struct TCell {
  int x0, x1, y0, y1;
  uint8_t f;
};
}  // namespace

// Draws a traced outline one pixel wide from its stored pixels and their edge flags: 1 left, 2
// top, 4 right, 8 bottom. Four cases follow from whether each axis is enlarged, because an
// enlarged pixel has separate sides while a reduced one shares its screen pixel with neighbours.
void TShapeDrawer::ThinOutline(const TRect& R, double ScaleX, double ScaleY) {
  TRect Clip;
  if (Direct)
    IntersectRect(Clip, TRect(0, 0, Direct->Width(), Direct->Height()), M.ClipRect);
  else
    Clip = C.ClipRect();
  const int OffX = R.Left, OffY = R.Top;
  const size_t n = M.Points.size();
  auto cell = [&](size_t i) {
    const TPoint& P = M.Points[i];
    // A cell ends where its neighbour begins, so scaling leaves no gaps: at scale 2.5 pixel 1
    // covers 2 to 5 and pixel 2 covers 5 to 7, ends excluded. A point without a stored flag gets
    // 0.
    return TCell{ClampToInt32(Trunc(P.X * ScaleX)), ClampToInt32(Trunc((P.X + 1.0) * ScaleX)),
                 ClampToInt32(Trunc(P.Y * ScaleY)), ClampToInt32(Trunc((P.Y + 1.0) * ScaleY)),
                 i < M.EdgeFlags.size() ? M.EdgeFlags[i] : uint8_t(0)};
  };
  // Dashes follow the diagonal position, not a running count.
  auto dot = [&](int x, int y) { Plot(x + OffX, y + OffY, (x + y + M.AntPhase) % 8 < 4); };
  // Cut to the clip before looping, so a long run costs no more than its visible part. The bounds
  // return to outline coordinates because dot takes its dash from them; with OffX = -100 and
  // Clip.Left = 0 a run from 0 starts at x = 100.
  auto hrun = [&](int y, int xa, int xb) {
    const int a = std::max(xa + OffX, Clip.Left) - OffX, b = std::min(xb + OffX, Clip.Right) - OffX;
    for (int x = a; x < b; ++x) dot(x, y);
  };
  auto vrun = [&](int x, int ya, int yb) {
    for (int y = ya; y < yb; ++y) dot(x, y);
  };
  if (ScaleX > 1 && ScaleY > 1) {
    for (size_t i = 0; i < n; ++i) {
      const TCell c = cell(i);
      // Relies on the points being stored by ascending Y: once one cell lies below the clip, the
      // rest do too.
      if (c.y0 + OffY >= Clip.Bottom) break;
      if (c.y1 + OffY <= Clip.Top) continue;
      if (c.f & 1) vrun(c.x0, c.y0, c.y1);
      if (c.f & 2) hrun(c.y0, c.x0, c.x1);
      if (c.f & 4) vrun(c.x1 - 1, c.y0, c.y1);
      if (c.f & 8) hrun(c.y1 - 1, c.x0, c.x1);
    }
  } else if (ScaleX > 1) {
    for (size_t i = 0; i < n; ++i) {
      const TCell c = cell(i);
      // A stored row is at most one screen pixel high here, so a left or right side shrinks to a
      // single dot.
      if (c.f & 1) dot(c.x0, c.y0);
      if (c.f & 4) dot(c.x1 - 1, c.y0);
      if (c.f & 2) hrun(c.y0, c.x0, c.x1);
      if (c.f & 8) hrun(c.y1 - 1, c.x0, c.x1);
    }
  } else if (ScaleY > 1) {
    for (size_t i = 0; i < n; ++i) {
      const TCell c = cell(i);
      // The mirror case: columns are at most one pixel wide, so top and bottom sides become dots
      // and the vertical sides stay runs.
      if (c.f & 2) dot(c.x0, c.y0);
      if (c.f & 8) dot(c.x0, c.y1 - 1);
      if (c.f & 1) vrun(c.x0, c.y0, c.y1);
      if (c.f & 4) vrun(c.x1 - 1, c.y0, c.y1);
    }
  } else {
    // Reduced: each screen column once per row group.
    if (Clip.IsEmpty()) return;
    // One mark per visible column. At scale 0.5 the stored columns 4 and 5 both land on column 2;
    // plotted twice in xor mode, that dot would cancel itself.
    std::vector<uint8_t> Marks(size_t(Clip.Width()), 0);
    size_t i = 0;
    while (i < n) {
      const int y0 = cell(i).y0;
      if (y0 + OffY >= Clip.Bottom) break;
      size_t j = i;
      // Starts as an empty range, so a row group without visible columns neither plots nor clears
      // anything.
      int lo = Clip.Width(), hi = -1;
      // Collects the stored rows that fall on the same screen row, which again needs the points in
      // Y order.
      for (; j < n; ++j) {
        const TCell c = cell(j);
        if (c.y0 != y0) break;
        const int col = c.x0 + OffX - Clip.Left;
        if (col >= 0 && col < Clip.Width()) {
          Marks[size_t(col)] = 1;
          lo = std::min(lo, col);
          hi = std::max(hi, col);
        }
      }
      if (y0 + OffY >= Clip.Top)
        for (int col = lo; col <= hi; ++col)
          if (Marks[size_t(col)]) dot(col + Clip.Left - OffX, y0);
      // Clears just the touched part, leaving the marks blank for the next group without a pass
      // over the full width.
      if (hi >= lo) std::fill(Marks.begin() + lo, Marks.begin() + hi + 1, uint8_t(0));
      i = j;
    }
  }
}

// The union of the w x w squares at the points is the point set dilated by
// the square, row by row then column by column: the same pixels as one square
// per point, filled as runs instead of hundreds of overlapping squares.
bool TShapeDrawer::WideSquaresAsRuns(int OffX, int OffY, int w, double ScaleX, double ScaleY, TColor Colour) {
  int MinX = INT32_MAX, MinY = INT32_MAX, MaxX = INT32_MIN, MaxY = INT32_MIN;
  std::vector<TPoint> Cells;
  Cells.reserve(M.Points.size());
  for (const TPoint& P : M.Points) {
    const TPoint Q(ClampToInt32(Trunc(P.X * ScaleX)), ClampToInt32(Trunc(P.Y * ScaleY)));
    MinX = std::min(MinX, Q.X), MaxX = std::max(MaxX, Q.X);
    MinY = std::min(MinY, Q.Y), MaxY = std::max(MaxY, Q.Y);
    Cells.push_back(Q);
  }
  if (Cells.empty()) return true;
  // The squares reach w - 1 pixels beyond the last point: positions 0 to 9 with w = 3 need 12
  // columns. Computed in 64 bits, since clamped coordinates can lie further apart than an int
  // holds.
  const int64_t GW = int64_t(MaxX) - MinX + w, GH = int64_t(MaxY) - MinY + w;
  // Far-flung points would need a huge grid: the squares one by one then.
  if (GW * GH > (int64_t(1) << 31)) return false;
  std::vector<uint8_t> Marks(size_t(GW * GH), 0), Wide(size_t(GW * GH), 0);
  for (const TPoint& Q : Cells) Marks[size_t(int64_t(Q.Y - MinY) * GW + (Q.X - MinX))] = 1;
  // Across: covered when a mark lies within w to the left.
  for (int64_t Y = 0; Y < GH; ++Y) {
    const uint8_t* Row = &Marks[size_t(Y * GW)];
    uint8_t* Out = &Wide[size_t(Y * GW)];
    // Far enough back that no column counts as covered before the first mark, yet halved so that X
    // - Last cannot overflow. With w = 3 a mark at 5 covers 5, 6 and 7.
    int64_t Last = INT64_MIN / 2;
    for (int64_t X = 0; X < GW; ++X) {
      if (Row[X]) Last = X;
      Out[X] = X - Last < w;
    }
  }
  // Down, into Marks: covered when a row within w above is.
  std::vector<int64_t> LastRow(size_t(GW), INT64_MIN / 2);
  // Reads the widened rows from Wide and overwrites Marks, whose original points are no longer
  // needed. LastRow remembers, for each column, the latest row that was covered.
  for (int64_t Y = 0; Y < GH; ++Y) {
    const uint8_t* Row = &Wide[size_t(Y * GW)];
    uint8_t* Out = &Marks[size_t(Y * GW)];
    for (int64_t X = 0; X < GW; ++X) {
      if (Row[X]) LastRow[size_t(X)] = Y;
      Out[X] = Y - LastRow[size_t(X)] < w;
    }
    for (int64_t X = 0; X < GW;) {
      if (!Out[X]) {
        ++X;
        continue;
      }
      const int64_t Start = X;
      while (X < GW && Out[X]) ++X;
      // Back from grid to target coordinates; OffX and OffY already include the centring of the
      // square.
      const int L = int(MinX + Start + OffX), T = int(MinY + Y + OffY);
      FillWith(Colour, TRect(L, T, L + int(X - Start), T + 1));
    }
  }
  return true;
}

// Draws the outline with a pen of two pixels or more by filling rectangles in the pen colour.
// Overlaps do no harm, as they repaint the same solid colour.
void TShapeDrawer::ThickOutline(const TRect& R, double ScaleX, double ScaleY, int Width) {
  const int w = Width <= 0 ? 1 : Width;
  // Centres the pen on the outline pixel: width 3 covers x - 1 to x + 1, while width 4 puts its
  // spare pixel to the right and below.
  const int OffX = R.Left - (w - 1) / 2, OffY = R.Top - (w - 1) / 2;
  const TColor Colour = C.Pen.Color;
  auto square = [&](int x, int y) { FillWith(Colour, TRect(x + OffX, y + OffY, x + OffX + w, y + OffY + w)); };
  auto hbar = [&](int y, int xa, int xb) {
    // Equals the squares at xa to xb - 1 merged into one bar, hence the extra w - 1 at its end.
    if (xb > xa) FillWith(Colour, TRect(xa + OffX, y + OffY, xb + w - 1 + OffX, y + OffY + w));
  };
  auto vbar = [&](int x, int ya, int yb) {
    if (yb > ya) FillWith(Colour, TRect(x + OffX, ya + OffY, x + OffX + w, yb + w - 1 + OffY));
  };
  // With neither axis enlarged the edge flags do not matter. If the grid would be too large, the
  // loop below draws one square per point.
  if (ScaleX <= 1 && ScaleY <= 1 && WideSquaresAsRuns(OffX, OffY, w, ScaleX, ScaleY, Colour)) return;
  for (size_t i = 0; i < M.Points.size(); ++i) {
    const TPoint& P = M.Points[i];
    const int x0 = ClampToInt32(Trunc(P.X * ScaleX)), x1 = ClampToInt32(Trunc((P.X + 1.0) * ScaleX));
    const int y0 = ClampToInt32(Trunc(P.Y * ScaleY)), y1 = ClampToInt32(Trunc((P.Y + 1.0) * ScaleY));
    const uint8_t f = i < M.EdgeFlags.size() ? M.EdgeFlags[i] : 0;
    if (ScaleX > 1 && ScaleY > 1) {
      if (f & 1) vbar(x0, y0, y1);
      if (f & 2) hbar(y0, x0, x1);
      if (f & 4) vbar(x1 - 1, y0, y1);
      if (f & 8) hbar(y1 - 1, x0, x1);
    } else if (ScaleX > 1) {
      if (f & 1) square(x0, y0);
      if (f & 4) square(x1 - 1, y0);
      if (f & 2) hbar(y0, x0, x1);
      if (f & 8) hbar(y1 - 1, x0, x1);
    } else if (ScaleY > 1) {
      if (f & 2) square(x0, y0);
      if (f & 8) square(x0, y1 - 1);
      if (f & 1) vbar(x0, y0, y1);
      if (f & 4) vbar(x1 - 1, y0, y1);
    } else {
      square(x0, y0);
    }
  }
}

// Draws a traced selection. Style 0 fills with the brush and then outlines with the pen, thin or
// thick by its width; the other styles draw ants. Nothing is drawn without points or when no
// scales can be derived for R.
void TShapeDrawer::EdgeOutline(const TRect& R, uint8_t Style) {
  double ScaleX, ScaleY;
  if (M.Points.empty() || !OutlineScales(M, R, ScaleX, ScaleY)) return;
  if (Style == 0) {
    if (C.Brush.Style != bsClear) FillOutline(R, ScaleX, ScaleY);
    if (C.Pen.Style == psClear) return;
    if (C.Pen.Width < 2) {
      PreparePlotter(C.Pen.Color, C.Pen.Color);
      ThinOutline(R, ScaleX, ScaleY);
    } else {
      ThickOutline(R, ScaleX, ScaleY, C.Pen.Width);
    }
    return;
  }
  const TAntSet& Set = M.AntSets[Style <= 2 ? 0 : 2];
  // Needed although Run has already prepared the plotter, because the colours are chosen again
  // here.
  PreparePlotter(Set.ColorA, Set.ColorB);
  ThinOutline(R, ScaleX, ScaleY);
}

// Settles the style first, then the points of the kind, then draws: through the canvas's own shape
// calls for style 0, as dashes otherwise. ssBitmap leaves early for EdgeOutline.
void TShapeDrawer::Run(TRect R, TMyShape Kind, uint8_t Style) {
  if (Kind == ssPolygon || Kind == ssPolyline || Kind == ssBitmap) R = Reduced(R);
  if (Style > 4) Style = 0;
  TColor A = C.Pen.Color, B = C.Pen.Color;
  if (Style != 0) {
    const TAntSet& Set = M.AntSets[Style == 1 ? 0 : Style == 2 ? 1 : 2];
    // Style 3 moves the ants on before drawing, and style 4 draws the same set without moving
    // them. The double remainder keeps the phase within 0 to 7 even for a negative step: -1
    // becomes 7.
    if (Style == 3) M.AntPhase = ((M.AntPhase + AntPhaseStep) % 8 + 8) % 8;
    // These pen and brush settings are written to the target canvas itself and stay there after
    // the call.
    C.Brush.Style = bsClear;
    C.Pen.Mode = Set.PenMode;
    C.Pen.Width = 1;
    C.Pen.Style = psSolid;
    A = Set.ColorA;
    B = Set.ColorB;
  }
  // Has to follow the pen setup, because the plotter takes its xor flag from the pen mode.
  PreparePlotter(A, B);
  if (Kind == ssBitmap) {
    EdgeOutline(R, Style);
    return;
  }
  if (Kind == ssPolygon || Kind == ssPolyline) M.PlacePoints(R);
  int Count = 0;
  const TPoint* Pts = nullptr;
  // Declared outside the switch because Pts may point into it until the drawing at the end.
  TPoint Corners[8];
  switch (Kind) {
    case ssRect:
      Count = ShapePolygon(Kind, R, Corners);
      Pts = Corners;
      break;
    case ssLineWidth:
    case ssTriangle1:
    case ssTriangle2:
    case ssTriangle3:
    case ssTriangle4:
    case ssLosange:
      M.GetShapePolygon(R, Kind, Count, Pts);
      break;
    case ssPolygon:
    case ssPolyline:
      Count = int(M.Placed.size());
      Pts = M.Placed.data();
      break;
    // Ellipse, rounded rectangle and line are drawn from R alone, so they keep a null Pts and a
    // count of 0.
    default:
      break;
  }
  if (Style == 0) {
    switch (Kind) {
      case ssRect:
        C.Rectangle(R);
        break;
      case ssEllipse:
        C.Ellipse(R);
        break;
      case ssRoundRect: {
        // RoundRect expects the corner ellipse's full width and height, so this is twice the
        // radius DashRoundRect uses, and the solid and dashed corners agree.
        const int e = 2 * int(Round(std::min(RectWidth(R), RectHeight(R)) / double(RoundRectDivisor)));
        C.RoundRect(R.Left, R.Top, R.Right, R.Bottom, e, e);
        break;
      }
      case ssLine:
        C.MoveTo(R.Left, R.Top);
        C.LineTo(R.Right, R.Bottom);
        break;
      case ssPolyline:
        C.Polyline(std::span<const TPoint>(Pts, size_t(Count)));
        break;
      default:
        if (Count > 0) C.Polygon(std::span<const TPoint>(Pts, size_t(Count)));
        break;
    }
    return;
  }
  switch (Kind) {
    case ssEllipse:
      DashEllipse(R);
      break;
    case ssRoundRect:
      DashRoundRect(R);
      break;
    case ssLine:
      DashSegment(R.TopLeft(), R.BottomRight());
      break;
    default:
      // ssPolyline stays open; the other kinds that arrive here are closed back to their first
      // point.
      DashPolyline(Pts, size_t(Count), Kind != ssPolyline);
      break;
  }
}

// Works on the manager itself, not on a copy, so a draw in style 3 leaves its new AntPhase for the
// next one.
void TShapeManager::Draw(TCanvas& Target, const TRect& R, TMyShape Kind, uint8_t Style) {
  TShapeDrawer(*this, Target, nullptr).Run(R, Kind, Style);
}

void TShapeManager::Draw(TBitmap& Target, const TRect& R, TMyShape Kind, uint8_t Style) {
  // The bitmap is passed twice: its canvas for pen, brush and fills, and the bitmap itself so that
  // dots can go straight into its pixels.
  TShapeDrawer(*this, Target.Canvas(), &Target).Run(R, Kind, Style);
}
