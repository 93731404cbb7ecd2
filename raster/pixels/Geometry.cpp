/*
 * Computes distances, angles, a bisector point and a fitted size in independent functions that
 * keep no state. Coordinates are widened before they are subtracted, so points at opposite ends of
 * the int range do not overflow.
 */
#include "raster/pixels/Geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/Numerics.h"

namespace {
int32_t SaturateInt(int64_t v) {
  return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
}  // namespace

int IntDistance(int X1, int Y1, int X2, int Y2) {
  // |dx| and |dy| reach 2^32, so the sum of squares needs 128 bits.
  const uint64_t dx = uint64_t(std::llabs(int64_t(X2) - X1)), dy = uint64_t(std::llabs(int64_t(Y2) - Y1));
  const unsigned __int128 S = (unsigned __int128)dx * dx + (unsigned __int128)dy * dy;
  // The floating-point root can be off after rounding, so the two loops move it to the exact
  // floor.
  uint64_t r = uint64_t(std::sqrt((long double)S));
  while ((unsigned __int128)r * r > S) --r;
  while ((unsigned __int128)(r + 1) * (r + 1) <= S) ++r;
  return int(std::min<uint64_t>(r, uint64_t(std::numeric_limits<int32_t>::max())));
}

double DistanceToSegment(int PX, int PY, int AX, int AY, int BX, int BY) {
  const double vx = double(BX) - AX, vy = double(BY) - AY;
  const double wx = double(PX) - AX, wy = double(PY) - AY;
  const double len2 = vx * vx + vy * vy;
  // For A (0, 0), B (10, 0) and P (13, 4) the projection gives t = 1.3, clamped to 1, and the
  // distance to B is 5.
  double t = len2 > 0 ? (vx * wx + vy * wy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(wx - t * vx, wy - t * vy);
}

double AngleBetweenVectors(TPoint P1, TPoint P2, TPoint P3, TPoint P4) {
  auto angle = [](TPoint S, TPoint E) {
    double a = std::atan2(double(S.Y) - E.Y, double(E.X) - S.X);
    if (a < 0) a += 2 * M_PI;
    return a;
  };
  // The difference is not normalised: it is negative when P1→P2 has the larger angle.
  return angle(P3, P4) - angle(P1, P2);
}

void AngleBisectorPoint(TPoint Apex, TPoint P1, TPoint P2, TPoint& R) {
  const double dx1 = double(P1.X) - Apex.X, dy1 = double(P1.Y) - Apex.Y;
  const double dx2 = double(P2.X) - Apex.X, dy2 = double(P2.Y) - Apex.Y;
  const int64_t D1 = Round(std::hypot(dx1, dy1)), D2 = Round(std::hypot(dx2, dy2));
  // With the apex at (0, 0), P1 (10, 0) and P2 (0, 20), B becomes (0, 10) and R (5, 5). The
  // divisor is the larger distance, so it is not 0.
  TPoint A = P1, B = P2;
  // The farther point is pulled in along its ray to the nearer distance.
  if (D2 < D1) A = {SaturateInt(Apex.X + Round(dx1 * D2 / D1)), SaturateInt(Apex.Y + Round(dy1 * D2 / D1))};
  else if (D1 < D2) B = {SaturateInt(Apex.X + Round(dx2 * D1 / D2)), SaturateInt(Apex.Y + Round(dy2 * D1 / D2))};
  R = {SaturateInt((int64_t(A.X) + B.X) / 2), SaturateInt((int64_t(A.Y) + B.Y) / 2)};
}

void FitSizeInBox(int& W, int& H, int BoxW, int BoxH) {
  if (W <= 0 || H <= 0 || BoxW <= 0 || BoxH <= 0) return;
  // The tighter side sets F: 400 x 100 in a 100 x 100 box gives 4, hence 100 x 25.
  const double F = std::max(double(H) / BoxH, double(W) / BoxW);
  W = int(std::clamp<int64_t>(Round(W / F), 1, BoxW));
  H = int(std::clamp<int64_t>(Round(H / F), 1, BoxH));
}
