/*
 * Arithmetic on rectangles and points, used to place, fit, align and clip areas of a picture. Side
 * lengths are taken in 64 bits and brought back through Saturate, so extreme coordinates stop at
 * the 32-bit limits and do not wrap. Sizes computed from a ratio pass through RoundSize, after
 * UsableAspect has turned away ratios that cannot be divided by. The functions share no state.
 */
#include "raster/pixels/RectUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/Numerics.h"

namespace {

int32_t Saturate(int64_t v) {
  return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Round for sizes computed from user ratios: infinities and overflow saturate.
int32_t RoundSize(double v) {
  // NaN is caught first because clamping would let it through.
  if (std::isnan(v)) return 0;
  v = std::clamp(v, -2147483648.0, 2147483647.0);
  return Saturate(Round(v));
}

bool UsableAspect(double Aspect) { return Aspect > 0 && std::isfinite(Aspect); }

}  // namespace

TFloatPoint FloatPoint(double X, double Y) { return {X, Y}; }

TFloatPoint PointToFloatPoint(TPoint P) { return {double(P.X), double(P.Y)}; }

TRect GraphicRect(const TBitmap& Graphic) { return {0, 0, Graphic.Width(), Graphic.Height()}; }

void ClipRectToGraphic(TRect& R, const TBitmap& Graphic) {
  // NormalizeRect returns a new rectangle, so R can serve as both input and output.
  IntersectRect(R, NormalizeRect(R), GraphicRect(Graphic));
}

int RectWidth(const TRect& R) { return Saturate(std::llabs(int64_t(R.Right) - R.Left)); }

int RectHeight(const TRect& R) { return Saturate(std::llabs(int64_t(R.Bottom) - R.Top)); }

bool IsPointRect(const TRect& R) { return R.Left == R.Right && R.Top == R.Bottom; }

TRect NormalizeRect(const TRect& R) { return RectFromCorners(R.Left, R.Top, R.Right, R.Bottom); }

TRect RectFromCorners(int X1, int Y1, int X2, int Y2) {
  return {std::min(X1, X2), std::min(Y1, Y2), std::max(X1, X2), std::max(Y1, Y2)};
}

// The longer side is cut to the shorter one, and the flag for that axis says which edge stays. (0,
// 0, 10, 6) becomes (0, 0, 6, 6) with KeepLeft and (4, 0, 10, 6) without.
TRect SquareInRect(const TRect& R, bool KeepLeft, bool KeepTop) {
  const int64_t W = int64_t(R.Right) - R.Left, H = int64_t(R.Bottom) - R.Top;
  TRect Result = R;
  if (H < W) {
    if (KeepLeft) Result.Right = Saturate(R.Left + H);
    else Result.Left = Saturate(R.Right - H);
  } else {
    if (KeepTop) Result.Bottom = Saturate(R.Top + W);
    else Result.Top = Saturate(R.Bottom - W);
  }
  return Result;
}

TRect FitRectAspect(const TRect& R, bool KeepLeft, bool KeepTop, double Aspect) {
  if (!UsableAspect(Aspect)) return R;
  int64_t W = int64_t(R.Right) - R.Left, H = int64_t(R.Bottom) - R.Top;
  // C is the height the full width would call for. With Aspect 2, a 100 x 100 area has C = 50 and
  // becomes 100 x 50, while 100 x 30 is too low for that and becomes 60 x 30.
  const double C = double(W) / Aspect;
  if (double(H) >= C) H = RoundSize(C);
  else W = RoundSize(double(H) * Aspect);
  TRect Result = R;
  if (KeepLeft) Result.Right = Saturate(R.Left + W);
  else Result.Left = Saturate(R.Right - W);
  if (KeepTop) Result.Bottom = Saturate(R.Top + H);
  else Result.Top = Saturate(R.Bottom - H);
  return Result;
}

// Left and Top stay, and the result may reach beyond R: 100 x 40 with Aspect 2 becomes 80 x 40
// from the height, or 100 x 50 from the width.
TRect ApplyRectAspect(const TRect& R, bool FromHeight, double Aspect) {
  if (!UsableAspect(Aspect)) return R;
  const int64_t W = int64_t(R.Right) - R.Left, H = int64_t(R.Bottom) - R.Top;
  TRect Result = R;
  if (FromHeight) Result.Right = Saturate(R.Left + int64_t(RoundSize(double(H) * Aspect)));
  else Result.Bottom = Saturate(R.Top + int64_t(RoundSize(double(W) / Aspect)));
  return Result;
}

void AlignRect(TRect& R, const TRect& Bounds, TAnchorCode Code) {
  const int64_t W = int64_t(R.Right) - R.Left, H = int64_t(R.Bottom) - R.Top;
  const int64_t BW = int64_t(Bounds.Right) - Bounds.Left, BH = int64_t(Bounds.Bottom) - Bounds.Top;
  // Both start at the present position, so an axis that the code does not touch stays put: 10
  // keeps X in the first switch and 9 keeps Y in the second.
  int64_t X = R.Left, Y = R.Top;
  switch (Code) {
    case 1: case 4: case 7: case 9: X = Bounds.Left + (BW - W) / 2; break;
    case 0: case 3: case 6: X = Bounds.Left; break;
    case 2: case 5: case 8: X = Bounds.Right - W; break;
    case 10: break;
    default: return;
  }
  switch (Code) {
    case 3: case 4: case 5: case 10: Y = Bounds.Top + (BH - H) / 2; break;
    case 0: case 1: case 2: Y = Bounds.Top; break;
    case 6: case 7: case 8: Y = Bounds.Bottom - H; break;
    default: break;
  }
  R = {Saturate(X), Saturate(Y), Saturate(X + W), Saturate(Y + H)};
}

void EnsureMinRectSize(TRect& R, int MinWidth, int MinHeight, bool GrowRight, bool GrowDown) {
  // The comparison is strict, so a side that is already long enough is not changed.
  if (MinWidth > int64_t(R.Right) - R.Left) {
    if (GrowRight) R.Right = Saturate(int64_t(R.Left) + MinWidth);
    else R.Left = Saturate(int64_t(R.Right) - MinWidth);
  }
  if (int64_t(R.Bottom) - R.Top < MinHeight) {
    if (GrowDown) R.Bottom = Saturate(int64_t(R.Top) + MinHeight);
    else R.Top = Saturate(int64_t(R.Bottom) - MinHeight);
  }
}

void KeepRectInside(TRect& R, const TRect& Bounds, bool Clip) {
  int64_t L = R.Left, T = R.Top, Rt = R.Right, B = R.Bottom;
  auto shift = [](int64_t& a, int64_t& b, int64_t d) { a += d; b += d; };
  // Right and bottom are corrected first so that left and top have the last word. With bounds
  // 0..10, a span 5..20 moves to -5..10 and then to 0..15, which Clip cuts to 0..10.
  if (Rt > Bounds.Right) shift(L, Rt, Bounds.Right - Rt);
  if (B > Bounds.Bottom) shift(T, B, Bounds.Bottom - B);
  if (L < Bounds.Left) shift(L, Rt, Bounds.Left - L);
  if (T < Bounds.Top) shift(T, B, Bounds.Top - T);
  R = {Saturate(L), Saturate(T), Saturate(Rt), Saturate(B)};
  if (Clip) IntersectRect(R, R, Bounds);
}

void ClampPointToRect(TPoint& P, const TRect& R) {
  // Right is exclusive, so the last column allowed is Right - 1: in 0..10, an X of 15 becomes 9.
  if (P.X < R.Left) P.X = R.Left;
  else if (P.X >= R.Right) P.X = Saturate(int64_t(R.Right) - 1);
  if (P.Y < R.Top) P.Y = R.Top;
  else if (P.Y >= R.Bottom) P.Y = Saturate(int64_t(R.Bottom) - 1);
}

void IncludePointInRect(TRect& R, TPoint P) {
  // The added 1 keeps the point inside the exclusive edge: 2..5 with X = 7 grows to 2..8.
  if (P.X < R.Left) R.Left = P.X;
  else if (P.X >= R.Right) R.Right = Saturate(int64_t(P.X) + 1);
  if (P.Y < R.Top) R.Top = P.Y;
  else if (P.Y >= R.Bottom) R.Bottom = Saturate(int64_t(P.Y) + 1);
}
