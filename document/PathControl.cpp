/*
 * Holds the path's geometry and the edits that move it as a whole. A position is read in layers:
 * the stored point or handle, a one-third default where the handle is not set, then the pending
 * transformation. Edits write the stored vertices, then ask for a redraw and report through
 * OnChange. FitIntoRect chains GetPathBounds, ScalePath and OffsetPath, so a listener can be
 * called more than once for it.
 */
#include "document/PathControl.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "document/MyImageLayered.h"
#include "platform/Numerics.h"
#include "raster/pixels/RectUtils.h"
#include "raster/rasterise/Polygon24.h"

bool ShowPathFileErrors = true;

namespace {
// Products and sums of file coordinates stay inside Int32.
int RoundClamped(double V) {
  // Written as a negated comparison so that NaN, which fails it, ends here as INT32_MIN instead of
  // reaching the int conversion.
  if (!(V > double(INT32_MIN))) return INT32_MIN;
  if (V > double(INT32_MAX)) return INT32_MAX;
  return int(Round(V));
}

// Dividing by 3.0 keeps the fraction until Round: from 0 towards 10 the result is 3, from 0
// towards 11 it is 4.
TPoint OneThird(TPoint V, TPoint N) {
  return TPoint(int(Round(V.X + (N.X - V.X) / 3.0)), int(Round(V.Y + (N.Y - V.Y) / 3.0)));
}
}  // namespace

TPathControl::TPathControl(TMyImageLayered& View) : TViewOverlay(View), FView(View) {
  SetBounds(View.GetImageScreenRect());
}

TPathControl::~TPathControl() = default;

void TPathControl::Change(TOverlayChangeKind Kind) {
  if (OnChange) OnChange(*this, Kind);
}

void TPathControl::DrawPath() {
  if (!Visible() || UpdateLock || !Attached()) return;
  ParentView().InvalidateRect(BoundsRect());
}

// --- path rules ---

int TPathControl::NextIndex(int Index) const {
  const int n = GetVertexCount();
  if (Index < 0 || Index >= n) return -1;
  if (Index + 1 < n) return Index + 1;
  // Closing takes at least three vertices: with indices 0 to 2 the successor of 2 is 0, while a
  // closed pair keeps its single segment.
  return LoopClosed && n > 2 ? 0 : -1;
}

int TPathControl::PrevIndex(int Index) const {
  const int n = GetVertexCount();
  if (Index < 0 || Index >= n) return -1;
  if (Index > 0) return Index - 1;
  return LoopClosed && n > 2 ? n - 1 : -1;
}

TPoint TPathControl::Transformed(TPoint P) const {
  if (!FPendingTransform) return P;
  double X, Y;
  FPendingTransform->TransformPoint(P.X, P.Y, X, Y);
  return TPoint(RoundClamped(X), RoundClamped(Y));
}

TPoint TPathControl::VertexPoint(int Index) const { return Transformed(Vertices[size_t(Index)].Point); }

TPoint TPathControl::StoredHandleIn(int Index) const {
  const TPathVertexData& V = Vertices[size_t(Index)];
  if (V.HandleInActive) return V.HandleIn;
  // An unset handle is worked out anew from the neighbour's point, so it follows when either
  // vertex moves; without a previous vertex it falls on the point itself.
  const int p = PrevIndex(Index);
  return p < 0 ? V.Point : OneThird(V.Point, Vertices[size_t(p)].Point);
}

TPoint TPathControl::StoredHandleOut(int Index) const {
  const TPathVertexData& V = Vertices[size_t(Index)];
  if (V.HandleOutActive) return V.HandleOut;
  const int n = NextIndex(Index);
  return n < 0 ? V.Point : OneThird(V.Point, Vertices[size_t(n)].Point);
}

TPoint TPathControl::EffectiveHandleIn(int Index) const { return Transformed(StoredHandleIn(Index)); }
TPoint TPathControl::EffectiveHandleOut(int Index) const { return Transformed(StoredHandleOut(Index)); }

bool TPathControl::SegmentIsStraight(int Index) const {
  const int n = NextIndex(Index);
  if (!BezierMode || n < 0) return true;
  // Default handles lie on the line between the two points, so it takes a set handle at one end or
  // the other to bend the segment.
  return !Vertices[size_t(Index)].HandleOutActive && !Vertices[size_t(n)].HandleInActive;
}

void TPathControl::GetPathBounds(int Flags, TRect& R) const {
  const int n = GetVertexCount();
  if (n == 0) {
    R = TRect(0, 0, 0, 0);
    return;
  }
  R = TRect(999999, 999999, -999999, -999999);
  auto take = [&R](TPoint P) {
    R.Left = std::min(R.Left, P.X);
    R.Top = std::min(R.Top, P.Y);
    R.Right = std::max(R.Right, P.X);
    R.Bottom = std::max(R.Bottom, P.Y);
  };
  for (int i = 0; i < n; ++i) {
    take(VertexPoint(i));
    if ((Flags & 1) && BezierMode) {
      take(EffectiveHandleIn(i));
      take(EffectiveHandleOut(i));
    }
  }
  // Edges become exclusive here, before the curve pass, whose rectangles start out exclusive: a
  // lone vertex at (5, 5) gives (5, 5, 6, 6).
  ++R.Right;
  ++R.Bottom;
  if (!(Flags & 2) || !BezierMode) return;
  for (int i = 0; i < n; ++i) {
    const int j = NextIndex(i);
    if (j < 0 || SegmentIsStraight(i)) continue;
    const TPoint C[4] = {VertexPoint(i), EffectiveHandleOut(i), EffectiveHandleIn(j), VertexPoint(j)};
    TPolygon24 Curve;
    Curve.AddBezier(TFloatPointArray{{double(C[0].X), double(C[0].Y)},
                                     {double(C[1].X), double(C[1].Y)},
                                     {double(C[2].X), double(C[2].Y)},
                                     {double(C[3].X), double(C[3].Y)}});
    const TFloatPointArray& Pts = Curve.Contours().back();
    TRect CR;
    for (size_t k = 0; k < Pts.size(); ++k) {
      const TPoint P(RoundClamped(Pts[k].X), RoundClamped(Pts[k].Y));
      if (k == 0)
        CR = TRect(P.X, P.Y, P.X + 1, P.Y + 1);
      else
        IncludePointInRect(CR, P);
    }
    R.Left = std::min(R.Left, CR.Left);
    R.Top = std::min(R.Top, CR.Top);
    R.Right = std::max(R.Right, CR.Right);
    R.Bottom = std::max(R.Bottom, CR.Bottom);
  }
}

// --- edits ---

void TPathControl::ClearPath() {
  if (Vertices.empty()) return;
  Vertices.clear();
  SelectedIndex = -1;
  EditMode = 1;
  Modified = false;
  DrawPath();
  Change(3);
}

void TPathControl::OffsetPath(int DX, int DY) {
  if (DX == 0 && DY == 0) return;
  auto move = [DX, DY](TPoint& P) {
    P = TPoint(RoundClamped(double(P.X) + DX), RoundClamped(double(P.Y) + DY));
  };
  for (TPathVertexData& V : Vertices) {
    move(V.Point);
    if (V.HandleInActive) move(V.HandleIn);
    if (V.HandleOutActive) move(V.HandleOut);
  }
  DrawPath();
  // DragTo reports kind 1 for its own moves, so kind 3 is held back while a drag runs.
  if (FDragIndex == -1 && !UpdateLock) Change(3);
}

void TPathControl::ScalePath(double SX, double SY) {
  // The negated tests turn away NaN along with zero and negative factors. Scaling is about the
  // image origin, so the path's position changes too.
  if (GetVertexCount() < 2 || !(SX > 0) || !(SY > 0)) return;
  auto scale = [SX, SY](TPoint& P) { P = TPoint(RoundClamped(P.X * SX), RoundClamped(P.Y * SY)); };
  for (TPathVertexData& V : Vertices) {
    scale(V.Point);
    if (V.HandleInActive) scale(V.HandleIn);
    if (V.HandleOutActive) scale(V.HandleOut);
  }
  DrawPath();
  if (!UpdateLock) Change(3);
}

void TPathControl::FitIntoRect(const TRect& R, bool OnlyShrink) {
  if (GetVertexCount() < 2) return;
  TRect B;
  GetPathBounds(1, B);
  const double WR = std::abs(double(R.Right) - R.Left), HR = std::abs(double(R.Bottom) - R.Top);
  double WB = std::abs(double(B.Right) - B.Left), HB = std::abs(double(B.Bottom) - B.Top);
  // A path one pixel wide or high sets no limit along that axis.
  const double Inf = std::numeric_limits<double>::infinity();
  // Sizes count pixels but scaling acts on the distances between them, hence the minus one: 11
  // pixels into 101 gives 100 / 10 = 10, and points 0 to 10 then span 0 to 100.
  const double fx = WB > 1 ? (WR - 1) / (WB - 1) : Inf;
  const double fy = HB > 1 ? (HR - 1) / (HB - 1) : Inf;
  if (fx <= 0 || fy <= 0) return;
  const double f = std::min(fx, fy);
  // An infinite factor means the path covers one pixel both ways, and only the offset below
  // applies.
  if (f != Inf && (!OnlyShrink || f < 1)) {
    ScalePath(f, f);
    GetPathBounds(1, B);
    WB = std::abs(double(B.Right) - B.Left);
    HB = std::abs(double(B.Bottom) - B.Top);
  }
  OffsetPath(RoundClamped(R.Left + std::trunc((WR - WB) / 2)), RoundClamped(R.Top + std::trunc((HR - HB) / 2)));
}
