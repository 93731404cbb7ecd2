#pragma once
// Inline samplers at fractional source positions (X = 3.0 is pixel 3) for the
// resampling kernels of raster/. Sums are doubles and end rounded half to even
// and clamped to a byte. Internal to raster/.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "platform/Bitmap.h"
#include "raster/pixels/BmpData24.h"

namespace sampling {

struct TSourceView {
  const uint8_t* Bits;
  size_t Stride;
  int W, H;
  explicit TSourceView(const TBitmap& b) : Bits(b.Bits()), Stride(b.RowBytes()), W(b.Width()), H(b.Height()) {}
  const uint8_t* Pixel(int x, int y) const { return Bits + size_t(y) * Stride + size_t(x) * 3; }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < W && y < H; }
};

// Nearest integer, halves to even, without a library call (|v| < 2^51).
inline int RoundToInt(double v) { return int((v + 6755399441055744.0) - 6755399441055744.0); }

// Cubic kernels by sampling mode: 2 bicubic (a = -1), 3 Mitchell-Netravali
// (B = C = 1/3), 4 Lagrange. d is a distance in 0..2.
template <int Mode>
inline double Kernel(double d) {
  if constexpr (Mode == 2) {
    return d < 1 ? (d * d - d - 1) * (d - 1) : -(d - 1) * (d - 2) * (d - 2);
  } else if constexpr (Mode == 3) {
    const double d2 = d * d, d3 = d2 * d;
    return d < 1 ? 7 * d3 / 6 - 2 * d2 + 8.0 / 9 : 2 * d2 - 10 * d / 3 - 7 * d3 / 18 + 16.0 / 9;
  } else {
    return d < 1 ? 0.5 * (d - 2) * (d + 1) * (d - 1) : -(d - 3) * (d - 2) * (d - 1) / 6;
  }
}

// The pixel at (i, j), or bg outside the picture when Checked.
template <bool Checked>
inline const uint8_t* Fetch(const TSourceView& s, int i, int j, const uint8_t* bg) {
  if constexpr (Checked) {
    if (!s.Contains(i, j)) return bg;
  }
  return s.Pixel(i, j);
}

// Bilinear sample; out holds the background on entry (used when Checked).
template <bool Checked>
inline void Bilinear(const TSourceView& s, double X, double Y, uint8_t* out) {
  const double fx0 = std::floor(X), fy0 = std::floor(Y);
  const int ix = int(fx0), iy = int(fy0);
  const double fx = X - fx0, fy = Y - fy0;
  const uint8_t bg[3] = {out[0], out[1], out[2]};
  const uint8_t* tl = Fetch<Checked>(s, ix, iy, bg);
  const uint8_t* tr = Fetch<Checked>(s, ix + 1, iy, bg);
  const uint8_t* bl = Fetch<Checked>(s, ix, iy + 1, bg);
  const uint8_t* br = Fetch<Checked>(s, ix + 1, iy + 1, bg);
  const double wtl = (1 - fx) * (1 - fy), wtr = fx * (1 - fy), wbl = (1 - fx) * fy, wbr = fx * fy;
  for (int c = 0; c < 3; ++c) out[c] = ClampToByte(tl[c] * wtl + tr[c] * wtr + bl[c] * wbl + br[c] * wbr);
}

// 4 x 4 cubic sample; out holds the background on entry (used when Checked).
template <int Mode, bool Checked>
inline void Cubic(const TSourceView& s, double X, double Y, uint8_t* out) {
  const int ix = int(std::floor(X)), iy = int(std::floor(Y));
  double kx[4];
  for (int i = 0; i < 4; ++i) kx[i] = Kernel<Mode>(std::abs(X - (ix - 1 + i)));
  const uint8_t bg[3] = {out[0], out[1], out[2]};
  double sb = 0, sg = 0, sr = 0;
  for (int j = 0; j < 4; ++j) {
    const double ky = Kernel<Mode>(std::abs(Y - (iy - 1 + j)));
    for (int i = 0; i < 4; ++i) {
      const uint8_t* p = Fetch<Checked>(s, ix - 1 + i, iy - 1 + j, bg);
      const double w = kx[i] * ky;
      sb += p[0] * w;
      sg += p[1] * w;
      sr += p[2] * w;
    }
  }
  out[0] = ClampToByte(sb);
  out[1] = ClampToByte(sg);
  out[2] = ClampToByte(sr);
}

}  // namespace sampling
