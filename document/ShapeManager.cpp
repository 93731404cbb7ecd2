/*
 * Keeps a selection outline as points based at (0, 0) and derives corners, hit tests and changed
 * outlines from it. While collecting, Placed receives screen points; EndPoints copies them into
 * Points, re-based and divided by the zoom. PlacePoints goes the other way and fits Points into a
 * rectangle, leaving the result in Placed, which polygon hit tests read, so placement has to come
 * first. Pixel outlines are flipped, grown and resized by painting them black into a white mask,
 * changing the mask and tracing it again.
 */
#include "document/ShapeManager.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "document/ShapeOutline.h"
#include "platform/Exceptions.h"
#include "platform/Numerics.h"
#include "raster/effects/GreyMasks24.h"
#include "raster/pixels/RectUtils.h"
#include "raster/resample/Resize24.h"

int MinPointDistance = 3;
int ShapeLineWidth = 1;
int AntPhaseStep = 2;
int RoundRectDivisor = 4;
bool ShowShapeFileErrors = true;

namespace {

// Inclusive bounding box; (0, 0, 0, 0) for no points.
TRect InclusiveBounds(const TShapePointArray& Pts) {
  if (Pts.empty()) return TRect();
  TRect R(Pts[0].X, Pts[0].Y, Pts[0].X, Pts[0].Y);
  for (const TPoint& P : Pts) {
    R.Left = std::min(R.Left, P.X);
    R.Top = std::min(R.Top, P.Y);
    R.Right = std::max(R.Right, P.X);
    R.Bottom = std::max(R.Bottom, P.Y);
  }
  return R;
}

// A white 24-bit picture for an outline; the side is checked before it
// reaches the picture's int size.
TBitmap WhiteMaskBitmap(int64_t W, int64_t H) {
  if (W > INT_MAX || H > INT_MAX) throw EOutOfResources("Out of system resources");
  TBitmap B(int(std::max<int64_t>(W, 0)), int(std::max<int64_t>(H, 0)), pf24bit);
  B.FillColor(clWhite);
  return B;
}

// The line runs from R's top left to its bottom right. Corners are laid out along an unturned
// line, xs along it and us across, then turned by A; y is negated because it grows downwards. R
// (0, 0, 10, 0) with width 3 gives (0, -1), (10, -1), (10, 2), (0, 2).
void ThickLineCorners(const TRect& R, TPoint* Pts) {
  const double A = std::atan2(double(R.Top) - R.Bottom, double(R.Right) - R.Left);
  const double Len = std::hypot(double(R.Top) - R.Bottom, double(R.Right) - R.Left);
  // The halves add up to the full width; for an odd width the second takes the extra pixel, 3
  // giving 1 and 2.
  const int h1 = ShapeLineWidth / 2, h2 = (ShapeLineWidth + 1) / 2;
  const double c = std::cos(A), s = std::sin(A);
  const double xs[4] = {0, Len, Len, 0};
  const double us[4] = {double(h1), double(h1), -double(h2), -double(h2)};  // du = T - y
  for (int i = 0; i < 4; ++i)
    Pts[i] = TPoint(ClampToInt32(int64_t(R.Left) + Round(xs[i] * c - us[i] * s)),
                    ClampToInt32(int64_t(R.Top) - Round(xs[i] * s + us[i] * c)));
}

}  // namespace

// ---- module routines

int ShapePolygon(TMyShape Kind, const TRect& R, std::span<TPoint> Pts) {
  const int L = R.Left, T = R.Top, Rt = R.Right, B = R.Bottom;
  TPoint P[8];
  int n = 0;
  switch (Kind) {
    case ssRect:
      // R's right and bottom are exclusive, so the corners sit on the last pixels inside: (0, 0,
      // 10, 6) gives (9, 5), (9, 0), (0, 0), (0, 5).
      P[0] = {Rt - 1, B - 1}, P[1] = {Rt - 1, T}, P[2] = {L, T}, P[3] = {L, B - 1};
      n = 4;
      break;
    case ssRoundRect: {
      // The cut at each corner follows the shorter side, and a smaller divisor cuts more. For 40
      // by 30 and divisor 4 it is 30 / 6 = 5, so the right side runs from y = 24 up to y = 5.
      const int e = int(Round(std::min(RectWidth(R), RectHeight(R)) / (RoundRectDivisor * 1.5)));
      P[0] = {Rt - 1, B - 1 - e}, P[1] = {Rt - 1, T + e}, P[2] = {Rt - 1 - e, T}, P[3] = {L + e, T};
      P[4] = {L, T + e}, P[5] = {L, B - 1 - e}, P[6] = {L + e, B - 1}, P[7] = {Rt - 1 - e, B - 1};
      n = 8;
      break;
    }
    case ssTriangle1:
      P[0] = {Rt - 1, B - 1}, P[1] = {(L + Rt - 1) / 2, T}, P[2] = {L, B - 1};
      n = 3;
      break;
    case ssTriangle2:
      P[0] = {Rt, (T + B - 1) / 2}, P[1] = {L, T}, P[2] = {L, B - 1};
      n = 3;
      break;
    case ssTriangle3:
      P[0] = {(L + Rt - 1) / 2, B - 1}, P[1] = {Rt - 1, T}, P[2] = {L, T};
      n = 3;
      break;
    case ssTriangle4:
      P[0] = {Rt - 1, B - 1}, P[1] = {Rt - 1, T}, P[2] = {L, (T + B - 1) / 2};
      n = 3;
      break;
    case ssLosange:
      P[0] = {(L + Rt - 1) / 2, B - 1}, P[1] = {Rt - 1, (T + B - 1) / 2}, P[2] = {(L + Rt) / 2, T},
      P[3] = {L, (T + B - 1) / 2};
      n = 4;
      break;
    default:
      return 0;
  }
  // Only the copy is limited by the room in Pts. The result is the full number of corners, so a
  // caller with a shorter span must not index by it.
  std::copy_n(P, std::min<size_t>(size_t(n), Pts.size()), Pts.begin());
  return n;
}

// Counts the edges that a ray from P to the right crosses and flips the answer at each one.
bool PointInPolygon(TPoint P, std::span<const TPoint> Pts, int High) {
  const int n = int(std::min<size_t>(size_t(std::max(High, 0)), Pts.size()));
  if (n < 3) return false;
  bool inside = false;
  // j trails i and starts at the last point, so the closing edge is tested without repeating the
  // first point in the list.
  for (int i = 0, j = n - 1; i < n; j = i++) {
    const TPoint& Pi = Pts[size_t(i)];
    const TPoint& Pj = Pts[size_t(j)];
    // One end of an edge counts and the other does not, so a ray through a shared corner is not
    // counted twice where the outline passes on downwards. Horizontal edges never match, which
    // keeps the division below from a zero divisor.
    if ((Pi.Y <= P.Y && P.Y < Pj.Y) || (Pj.Y <= P.Y && P.Y < Pi.Y)) {
      const int64_t num = (int64_t(Pj.X) - Pi.X) * (int64_t(P.Y) - Pi.Y);
      // Compares P.X with the edge's x at the height of P. For the edge (0, 0) to (10, 10) and P
      // (3, 5) that is 50 / 10 + 0 = 5, so the edge lies to the right and flips the answer.
      if (P.X < double(num) / double(int64_t(Pj.Y) - Pi.Y) + Pi.X) inside = !inside;
    }
  }
  return inside;
}

int ShapeKindCode(TMyShape Kind) { return -(int(Kind) + 1); }
// Casts without a range test, so a code from a file must pass IsShapeKindCode first. -3 gives 2,
// which is ssRoundRect.
TMyShape ShapeKindFromCode(int Code) { return TMyShape(-Code - 1); }
bool IsShapeKindCode(int Code) { return Code >= -10 && Code <= -1; }

// ---- content

TShapeManager::TShapeManager()
    : AntSets{{{pmXor, 0xFFD8CE, 0x000000}, {pmXor, 0xFFD8CE, 0xFFD8CE}, {pmCopy, 0x000000, 0xFFFFFF}}},
      ClipRect(UnboundedRect) {}

TShapeManager::~TShapeManager() { Clear(); }

// Drops the outline and its placement and ends a collection. Ant colours, phase and ClipRect are
// settings and stay.
void TShapeManager::Clear() {
  Points.clear();
  EdgeFlags.clear();
  Placed.clear();
  Bounds = TRect();
  PlacedRect = TRect();
  Collecting = false;
}

void TShapeManager::Assign(const TShapeManager& Source) {
  // Without this test, assigning to itself would lose Placed, which is not part of the copied
  // data.
  if (&Source == this) return;
  TPointsDataEx Data{Source.Points, Source.EdgeFlags, Source.Bounds};
  LoadFromPointsData(Data);
}

int TShapeManager::LoadFromPointsData(const TPointsDataEx& Data) {
  Clear();
  Points = Data.Points;
  if (!Data.EdgeFlags.empty()) EdgeFlags = Data.EdgeFlags;
  Bounds = Data.Bounds;
  return int(Points.size());
}

int TShapeManager::SaveToPointsData(TPointsDataEx& Data) const {
  Data.Points = Points;
  Data.EdgeFlags = EdgeFlags;
  Data.Bounds = Bounds;
  return int(Points.size());
}

void TShapeManager::GetPoint(int Index, TPoint& P) const {
  P = (Index >= 0 && size_t(Index) < Points.size()) ? Points[size_t(Index)] : TPoint();
}

int TShapeManager::GetPointCount() const { return int(Placed.empty() ? Points.size() : Placed.size()); }

// Grows both lists together so that they stay matched by index. Bounds is not updated;
// OutlineFromMask sets it after the last point.
void TShapeManager::AddEdgePoint(int X, int Y, uint8_t Flags) {
  Points.emplace_back(X, Y);
  EdgeFlags.push_back(Flags);
}

// ---- point collection

void TShapeManager::BeginPoints(TPoint P) {
  Collecting = true;
  Placed.assign(1, P);
  PlacedRect = TRect(P.X, P.Y, P.X, P.Y);
}

int TShapeManager::AddPoint(TPoint P) {
  if (!Placed.empty()) {
    const TPoint& Last = Placed.back();
    // Both axes must be close for a point to be dropped. With distance 3 and a last point (10,
    // 10), (12, 12) is dropped and (13, 10) is kept.
    if (std::llabs(int64_t(P.X) - Last.X) < MinPointDistance && std::llabs(int64_t(P.Y) - Last.Y) < MinPointDistance)
      return -1;
    PlacedRect = TRect(std::min(PlacedRect.Left, P.X), std::min(PlacedRect.Top, P.Y), std::max(PlacedRect.Right, P.X),
                       std::max(PlacedRect.Bottom, P.Y));
  } else {
    PlacedRect = TRect(P.X, P.Y, P.X, P.Y);
  }
  Placed.push_back(P);
  return int(Placed.size()) - 1;
}

void TShapeManager::GetFirstPoint(TPoint& P) const { P = Placed.empty() ? TPoint() : Placed.front(); }

void TShapeManager::GetLastPoint(TPoint& P) const { P = Placed.empty() ? TPoint() : Placed.back(); }

void TShapeManager::DeleteLastPoint(TRect& R) {
  if (!Placed.empty()) Placed.pop_back();
  // The box is measured afresh, since the removed point may have been the one that reached
  // furthest.
  R = InclusiveBounds(Placed);
  PlacedRect = R;
}

void TShapeManager::OffsetPlacedPoints(int DX, int DY) {
  for (TPoint& P : Placed) P = TPoint(P.X + DX, P.Y + DY);
  OffsetRect(PlacedRect, DX, DY);
}

// Placed and PlacedRect keep their screen positions; only the copy in Points is re-based and
// scaled. Points (10, 10) and (30, 20) at Scale 2 become (0, 0) and (10, 5), with Bounds (0, 0,
// 10, 5).
void TShapeManager::EndPoints(double Scale) {
  Points = Placed;
  EdgeFlags.clear();
  PlacedRect = InclusiveBounds(Points);
  const TPoint Origin = PlacedRect.TopLeft();
  for (TPoint& P : Points) P = TPoint(P.X - Origin.X, P.Y - Origin.Y);
  Bounds = TRect(0, 0, PlacedRect.Right - PlacedRect.Left, PlacedRect.Bottom - PlacedRect.Top);
  // The view's zoom: points were collected in screen pixels.
  if (Scale != 1 && Scale > 0) {
    for (TPoint& P : Points) P = TPoint(ClampToInt32(Trunc(P.X / Scale)), ClampToInt32(Trunc(P.Y / Scale)));
    // Truncation can change the extent, so Bounds is taken from the scaled points. Their smallest
    // coordinates are still 0, as 0 divided by Scale stays 0.
    const TRect B = InclusiveBounds(Points);
    Bounds = TRect(0, 0, B.Right, B.Bottom);
  }
  Collecting = false;
}

// ---- placement

void TShapeManager::PlacePoints(const TRect& R) {
  // While collecting, Placed holds the only copy of the points being gathered and must not be
  // overwritten. An equal rectangle means that the points are already in place.
  if (Collecting || R == PlacedRect) return;
  // A working copy of another length (never placed, or reset) is made anew.
  const bool Fresh = Placed.size() != Points.size();
  if (Fresh) Placed.assign(Points.size(), TPoint());
  const int w = RectWidth(R), h = RectHeight(R);
  // A move without a change of size shifts the points already placed. That relies on PlacedRect
  // describing them, so whoever changes Placed has to keep the two in step.
  if (!Fresh && w == RectWidth(PlacedRect) && h == RectHeight(PlacedRect)) {
    const int DX = R.Left - PlacedRect.Left, DY = R.Top - PlacedRect.Top;
    for (TPoint& P : Placed) P = TPoint(ClampToInt32(int64_t(P.X) + DX), ClampToInt32(int64_t(P.Y) + DY));
  } else {
    // With Bounds.Right 10 and a width of 25 the factor is 2.5, so an X of 4 lands at R.Left + 10.
    // An axis without extent has no factor and its points keep their offset, which avoids dividing
    // by zero.
    const double fx = Bounds.Right != 0 ? double(w) / Bounds.Right : 0;
    const double fy = Bounds.Bottom != 0 ? double(h) / Bounds.Bottom : 0;
    const bool ScaleX = w != Bounds.Right && Bounds.Right != 0, ScaleY = h != Bounds.Bottom && Bounds.Bottom != 0;
    for (size_t i = 0; i < Points.size(); ++i) {
      const TPoint& S = Points[i];
      const int64_t X = ScaleX ? Round(fx * S.X) : S.X;
      const int64_t Y = ScaleY ? Round(fy * S.Y) : S.Y;
      Placed[i] = TPoint(ClampToInt32(X + R.Left), ClampToInt32(Y + R.Top));
    }
  }
  PlacedRect = R;
}

void TShapeManager::SetAntColors(TColor ColorA, TColor ColorB) {
  AntSets[2].ColorA = ColorToRGB(ColorA);
  AntSets[2].ColorB = ColorToRGB(ColorB);
}

// Corner shapes are computed into FCorners and point lists are handed out straight from Placed, so
// Pts refers to the manager's own memory. For other kinds a caller must have set Count and Pts
// beforehand.
void TShapeManager::GetShapePolygon(const TRect& R, TMyShape Kind, int& Count, const TPoint*& Pts) {
  switch (Kind) {
    case ssLineWidth:
      ThickLineCorners(R, FCorners.data());
      Count = 4;
      Pts = FCorners.data();
      break;
    case ssTriangle1:
    case ssTriangle2:
    case ssTriangle3:
    case ssTriangle4:
    case ssLosange:
      Count = ShapePolygon(Kind, R, FCorners);
      Pts = FCorners.data();
      break;
    case ssPolygon:
    case ssPolyline:
      // R is exclusive here, while PlacePoints expects the largest offsets. An outline with Bounds
      // (0, 0, 10, 5) and R (0, 0, 11, 6) is therefore placed unscaled.
      PlacePoints(TRect(R.Left, R.Top, R.Right - 1, R.Bottom - 1));
      Count = int(Placed.size());
      Pts = Placed.data();
      break;
    default:
      break;
  }
}

// ---- hit test

bool TShapeManager::HitTest(const TRect& R, TPoint P, TMyShape Kind) {
  if (!PtInRect(R, P)) return false;
  switch (Kind) {
    case ssEllipse: {
      // P relative to the rectangle's origin, which callers make (0, 0).
      const int a = RectWidth(R) / 2, b = RectHeight(R) / 2;
      // A rectangle only one pixel wide or high has a half axis of 0. Any point that passed the
      // rectangle test counts as inside, and the division below is avoided.
      if (a == 0 || b == 0) return true;
      const double dx = double(P.X) - a, dy = double(P.Y) - b;
      // The outline itself belongs to the ellipse. For 10 by 6 the half axes are 5 and 3: (9, 3)
      // gives 16 / 25 and is inside, (0, 0) gives 2 and is outside.
      return dx * dx / (double(a) * a) + dy * dy / (double(b) * b) <= 1;
    }
    case ssRoundRect:
    case ssTriangle1:
    case ssTriangle2:
    case ssTriangle3:
    case ssTriangle4:
    case ssLosange: {
      TPoint Pts[8];
      const int n = ShapePolygon(Kind, R, Pts);
      return PointInPolygon(P, Pts, n);
    }
    case ssPolygon:
      // Tests the points as last placed, not R, so PlacePoints must have run for the same
      // rectangle before.
      return PointInPolygon(P, Placed, int(std::min<size_t>(Placed.size(), INT_MAX)));
    case ssBitmap: {
      const TRect D(R.Left, R.Top, R.Right - 1, R.Bottom - 1);
      double sx, sy;
      // Bounds that give no scale cannot be tested: the point counts as inside.
      if (!OutlineScales(*this, D, sx, sy)) return true;
      bool hit = false;
      ForEachFillRun(sx, sy, [&](const TRect& Run) {
        if (PtInRect(Run, P)) hit = true;
        return !hit;
      });
      return hit;
    }
    default:
      // For the remaining kinds, such as ssRect and ssLine, lying in the rectangle is enough.
      return true;
  }
}

// ---- flip and turn

void TShapeManager::FlipRotate(TFlipRotateCode Code) {
  if (Points.empty() || Code > 4) return;
  // Side flags would have to be turned along with the points, so a pixel outline is painted,
  // flipped as a picture and traced again, which yields new flags and Bounds. The rectangle from
  // the trace is not needed here.
  if (!EdgeFlags.empty()) {
    TBitmap B = WhiteMaskBitmap(int64_t(Bounds.Right) + 1, int64_t(Bounds.Bottom) + 1);
    RenderOutlineMask(B, 0, 0);
    FlipRotateBitmap(&B, Code);
    TRect R;
    OutlineFromMask(&B, 128, R);
    return;
  }
  // These are the largest coordinates, not counts, so W - X maps 0..W onto itself without a
  // further - 1.
  const int W = Bounds.Right, H = Bounds.Bottom;
  for (TPoint& P : Points) {
    switch (Code) {
      case 0: P = TPoint(P.X, H - P.Y); break;
      case 1: P = TPoint(W - P.X, P.Y); break;
      // A quarter turn clockwise: with W = 4 and H = 2 the top right corner (4, 0) goes to (2, 4),
      // the new bottom right.
      case 2: P = TPoint(H - P.Y, P.X); break;
      case 3: P = TPoint(P.Y, W - P.X); break;
      default: P = TPoint(W - P.X, H - P.Y); break;
    }
  }
  // Quarter turns swap the sides; the flips and the half turn leave Bounds as it is.
  if (Code == 2 || Code == 3) Bounds = TRect(0, 0, H, W);
  // Empties the placed copy so that the next PlacePoints builds it from the turned points. On the
  // mask path, Clear in OutlineFromMask does the same.
  Placed.clear();
  PlacedRect = TRect();
}

// ---- pixel outlines

void TShapeManager::OutlineFromMask(const TBitmap* Mask, uint8_t Threshold, TRect& R) {
  R = TRect(0, 0, -1, -1);
  // Comes before the checks on the mask, so an unusable mask leaves an empty outline rather than
  // the old one.
  Clear();
  if (!Mask || Mask->PixelFormat() != pf24bit || Mask->Empty()) return;
  const int W = Mask->Width(), H = Mask->Height();
  int minX = INT_MAX, minY = INT_MAX, maxX = -1, maxY = -1;
  for (int y = 0; y < H; ++y) {
    const uint8_t* row = Mask->ScanLine(y);
    const uint8_t* above = y > 0 ? Mask->ScanLine(y - 1) : nullptr;
    const uint8_t* below = y + 1 < H ? Mask->ScanLine(y + 1) : nullptr;
    for (int x = 0; x < W; ++x) {
      // Dark means inside, judged by the first byte of each pixel. With Threshold 128 a value of
      // 128 is inside and 129 outside.
      if (row[3 * x] > Threshold) continue;
      uint8_t f = 0;
      // The picture's border counts as outside, so a shape touching it is closed there. In a block
      // of 3 by 3 pixels the top left one gets 1 + 2 = 3, the top middle one 2, and the centre 0,
      // which is skipped.
      if (x == 0 || row[3 * (x - 1)] > Threshold) f |= 1;
      if (!above || above[3 * x] > Threshold) f |= 2;
      if (x + 1 == W || row[3 * (x + 1)] > Threshold) f |= 4;
      if (!below || below[3 * x] > Threshold) f |= 8;
      if (!f) continue;
      AddEdgePoint(x, y, f);
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
      minY = std::min(minY, y);
      maxY = y;
    }
  }
  if (Points.empty()) return;
  for (TPoint& P : Points) P = TPoint(P.X - minX, P.Y - minY);
  Bounds = TRect(0, 0, maxX - minX, maxY - minY);
  // R keeps the position in the mask that the re-basing has just taken out of Points; callers need
  // it to put the outline back in place.
  R = TRect(minX, minY, maxX + 1, maxY + 1);
}

void TShapeManager::GrowBitmapOutline(int N, TRect& R) {
  // Returns with R unchanged, so the caller must have given it a value. ResizeBitmapOutline does
  // the same for a size that is not positive.
  if (N == 0) return;
  // Growing needs a margin of N on each side, or the mask's border would cut it off; shrinking
  // needs none. Bounds.Right 9 and N 3 give a mask 16 wide with the outline painted at (3, 3), and
  // R is counted in that larger mask.
  const int M = std::max(N, 0);
  TBitmap B = WhiteMaskBitmap(int64_t(Bounds.Right) + 1 + 2 * int64_t(M), int64_t(Bounds.Bottom) + 1 + 2 * int64_t(M));
  RenderOutlineMask(B, M, M);
  GrowShrinkMask(B, N, TRect(0, 0, B.Width(), B.Height()));
  OutlineFromMask(&B, 128, R);
}

void TShapeManager::ResizeBitmapOutline(int W, int H, TRect& R) {
  if (W <= 0 || H <= 0) return;
  TBitmap B = WhiteMaskBitmap(int64_t(Bounds.Right) + 1, int64_t(Bounds.Bottom) + 1);
  RenderOutlineMask(B, 0, 0);
  ResizeBitmap(W, H, 1, B);
  // Greys that the resizing leaves along the edges are cut at 128 into inside and outside.
  OutlineFromMask(&B, 128, R);
}

// Expects a white 24-bit bitmap, as only the inside is written. The scales of 1 make one outline
// pixel one mask pixel.
void TShapeManager::RenderOutlineMask(TBitmap& Bitmap, int OffX, int OffY) const {
  const TRect Whole(0, 0, Bitmap.Width(), Bitmap.Height());
  ForEachFillRun(1.0, 1.0, [&](const TRect& Run) {
    TRect D(Run.Left + OffX, Run.Top + OffY, Run.Right + OffX, Run.Bottom + OffY), C;
    // The bytes go straight into the rows, so each run is first cut to the bitmap; a run wholly
    // outside is skipped.
    if (IntersectRect(C, D, Whole))
      for (int y = C.Top; y < C.Bottom; ++y) std::fill_n(Bitmap.ScanLine(y) + 3 * C.Left, 3 * C.Width(), uint8_t(0));
    return true;
  });
}
