#include "raster/effects/ShapeRings24.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "raster/internal/PixelMix24.h"
#include "raster/pixels/RectUtils.h"

using pixmix::Is24;
using pixmix::Row;

namespace {

// City-block distance of every pixel of A (its own rows, left to right) to
// the nearest source pixel of A, capped at Far; within a rectangle the
// two-pass transform is exact.
template <class FSource>
std::vector<uint16_t> CityBlockDistance(const TRect& A, int Far, FSource IsSource) {
  const int W = A.Width(), H = A.Height();
  std::vector<uint16_t> D(size_t(W) * size_t(H));
  auto At = [&](int x, int y) -> uint16_t& { return D[size_t(y) * size_t(W) + size_t(x)]; };
  const uint16_t Cap = uint16_t(Far);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      uint16_t v = IsSource(A.Left + x, A.Top + y) ? 0 : Cap;
      if (y > 0) v = std::min<uint16_t>(v, uint16_t(At(x, y - 1) + 1));
      if (x > 0) v = std::min<uint16_t>(v, uint16_t(At(x - 1, y) + 1));
      At(x, y) = std::min(v, Cap);
    }
  for (int y = H - 1; y >= 0; --y)
    for (int x = W - 1; x >= 0; --x) {
      uint16_t v = At(x, y);
      if (y + 1 < H) v = std::min<uint16_t>(v, uint16_t(At(x, y + 1) + 1));
      if (x + 1 < W) v = std::min<uint16_t>(v, uint16_t(At(x + 1, y) + 1));
      At(x, y) = std::min(v, Cap);
    }
  return D;
}

// Distances and ring indices fit 16 bits.
constexpr int MaxRingCount = 60000;

bool Usable(const TBitmap& Shape, const TBitmap& Target, int Count) {
  return Count >= 1 && Count <= MaxRingCount && Is24(Shape) && Is24(Target) && Shape.Width() == Target.Width() &&
         Shape.Height() == Target.Height();
}

}  // namespace

// Round k dilates the shape to D(k + 1), the pixels within city-block
// distance k + 1 of it, and strokes its edge: the pixels of D(k + 1) with a
// 4-neighbour outside it, or on the picture's border (beyond the clipped
// rectangle is outside), each painting its 3 x 3 square clipped to the
// rectangle, which then is Rect grown by k + 1. A pixel q at distance d is an
// edge of D(d) alone when a neighbour lies at d + 1 (neighbours differ by at
// most 1), and of every D(j), j >= d, on the border. The last round that
// paints a pixel p wins: the largest edge index j around p with p inside
// Rect grown by j gives Grey((j - 1) x 255 div Count).
void PaintDilationRings24(const TBitmap& Shape, TBitmap& Target, TRect Rect, int Count) {
  if (!Usable(Shape, Target, Count)) return;
  Rect = NormalizeRect(Rect);
  if (Rect.IsEmpty()) return;
  const int Rings = Count + 1;  // edge indices j = 1 .. Rings
  // Everything that can change, and one more for the neighbours.
  TRect A(Rect.Left - Rings - 2, Rect.Top - Rings - 2, Rect.Right + Rings + 2, Rect.Bottom + Rings + 2);
  ClipRectToGraphic(A, Shape);
  if (A.IsEmpty()) return;
  const int W = A.Width(), H = A.Height();
  const int Far = Rings + 2;
  const int PW = Shape.Width(), PH = Shape.Height();
  std::vector<uint16_t> D = CityBlockDistance(A, Far, [&](int X, int Y) {
    return X >= Rect.Left && X < Rect.Right && Y >= Rect.Top && Y < Rect.Bottom && Row(Shape, Y)[3 * X] <= 128;
  });
  auto At = [&](int x, int y) { return D[size_t(y) * size_t(W) + size_t(x)]; };
  // E: the largest edge index of each pixel, 0 for none; then its 3 x 3 maximum.
  std::vector<uint16_t> E(D.size(), 0);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const int d = At(x, y);
      if (d > Rings) continue;
      const int X = A.Left + x, Y = A.Top + y;
      if (X == 0 || Y == 0 || X == PW - 1 || Y == PH - 1) {
        E[size_t(y) * size_t(W) + size_t(x)] = uint16_t(Rings);
        continue;
      }
      if (d < 1) continue;
      // Beyond A lies nothing nearer than A's own edge: A reaches past Rings + 1.
      const bool Rim = (x > 0 && At(x - 1, y) > d) || (x + 1 < W && At(x + 1, y) > d) ||
                       (y > 0 && At(x, y - 1) > d) || (y + 1 < H && At(x, y + 1) > d);
      if (Rim) E[size_t(y) * size_t(W) + size_t(x)] = uint16_t(d);
    }
  std::vector<uint16_t> Across(E.size(), 0);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      uint16_t m = E[size_t(y) * size_t(W) + size_t(x)];
      if (x > 0) m = std::max(m, E[size_t(y) * size_t(W) + size_t(x - 1)]);
      if (x + 1 < W) m = std::max(m, E[size_t(y) * size_t(W) + size_t(x + 1)]);
      Across[size_t(y) * size_t(W) + size_t(x)] = m;
    }
  for (int y = 0; y < H; ++y) {
    const int Y = A.Top + y;
    const int DY = Y < Rect.Top ? Rect.Top - Y : Y >= Rect.Bottom ? Y - Rect.Bottom + 1 : 0;
    uint8_t* t = Row(Target, Y) + 3 * A.Left;
    for (int x = 0; x < W; ++x, t += 3) {
      uint16_t j = Across[size_t(y) * size_t(W) + size_t(x)];
      if (y > 0) j = std::max(j, Across[size_t(y - 1) * size_t(W) + size_t(x)]);
      if (y + 1 < H) j = std::max(j, Across[size_t(y + 1) * size_t(W) + size_t(x)]);
      if (j == 0) continue;
      const int X = A.Left + x;
      const int DX = X < Rect.Left ? Rect.Left - X : X >= Rect.Right ? X - Rect.Right + 1 : 0;
      // Round j - 1 strokes within Rect grown by j.
      if (std::max(DX, DY) > j) continue;
      t[0] = t[1] = t[2] = uint8_t((j - 1) * 255 / Count);
    }
  }
}

// Round k paints the shape as eroded k times within Rect shrunk by k, each
// erosion counting the rectangle's outside as outside: a pixel stays through
// round k exactly when its city-block distance to the outside (the
// complement of the shape, of Rect and of the picture) exceeds k. The last
// round that paints it wins.
void PaintErosionRings24(const TBitmap& Shape, TBitmap& Target, TRect Rect, int Count) {
  if (!Usable(Shape, Target, Count)) return;
  Rect = NormalizeRect(Rect);
  ClipRectToGraphic(Rect, Shape);
  if (Rect.IsEmpty()) return;
  // One more on each side: the outside the distances start from.
  const TRect A(Rect.Left - 1, Rect.Top - 1, Rect.Right + 1, Rect.Bottom + 1);
  const int W = A.Width();
  std::vector<uint16_t> D = CityBlockDistance(A, Count + 1, [&](int X, int Y) {
    return X < Rect.Left || X >= Rect.Right || Y < Rect.Top || Y >= Rect.Bottom || Row(Shape, Y)[3 * X] == 255;
  });
  for (int Y = Rect.Top; Y < Rect.Bottom; ++Y) {
    uint8_t* t = Row(Target, Y) + 3 * Rect.Left;
    const uint16_t* d = &D[size_t(Y - A.Top) * size_t(W) + size_t(Rect.Left - A.Left)];
    for (int X = Rect.Left; X < Rect.Right; ++X, t += 3, ++d) {
      if (*d == 0) continue;
      const int k = std::min(*d - 1, Count);
      t[0] = t[1] = t[2] = uint8_t(k * 255 / Count);
    }
  }
}
