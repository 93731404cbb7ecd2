#include "raster/kernels/GBlur.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "raster/internal/RowMix24.h"
#include "raster/internal/SimdClones.h"
#include "raster/pixels/FilterEvent.h"
#include "raster/pixels/ParallelRows.h"
#include "raster/pixels/RectUtils.h"

void BuildGaussKernel(TGaussKernel& Kernel, double Radius, double MaxData, double Granularity) {
  Radius = std::fabs(Radius);
  if (Radius == 0) {  // the limit of ever narrower bells: the pixel itself
    Kernel = TGaussKernel{};
    Kernel.Size = 1;
    Kernel.Weights[100] = 1;
    return;
  }
  double sum = 0;
  for (int j = -100; j <= 100; ++j) {
    const long double r = j / (long double)Radius;
    Kernel.Weights[100 + j] = float(std::exp(-(r * r) / 2));
    sum += Kernel.Weights[100 + j];
  }
  for (float& w : Kernel.Weights) w = float(w / (long double)sum);
  int size = 100;
  const double limit = Granularity / (2 * MaxData);
  for (double tail = 0; tail < limit && size > 1; --size) tail += 2 * double(Kernel.Weights[100 + size]);
  Kernel.Size = uint8_t(size);
  sum = 0;
  for (int j = -size; j <= size; ++j) sum += Kernel.Weights[100 + j];
  for (int j = -size; j <= size; ++j) Kernel.Weights[100 + j] = float(Kernel.Weights[100 + j] / (long double)sum);
}

namespace {

// The kernels of the sigmas used most are built once; the others on each call.
TGaussKernel KernelFor(int Sigma) {
  static const TGaussKernel prebuilt[4] = {
      [] { TGaussKernel k; BuildGaussKernel(k, 1, 255, 1); return k; }(),
      [] { TGaussKernel k; BuildGaussKernel(k, 2, 255, 1); return k; }(),
      [] { TGaussKernel k; BuildGaussKernel(k, 3, 255, 1); return k; }(),
      [] { TGaussKernel k; BuildGaussKernel(k, 6, 255, 1); return k; }(),
  };
  Sigma = std::abs(Sigma);
  switch (Sigma) {
    case 1: return prebuilt[0];
    case 2: return prebuilt[1];
    case 3: return prebuilt[2];
    case 6: return prebuilt[3];
    default: {
      TGaussKernel kernel;
      BuildGaussKernel(kernel, Sigma, 255, 1);
      return kernel;
    }
  }
}

constexpr int kBlock = 32;

// Out[i] = W[0] P[i + S Step] + sum over t = 1..S of W[t] (P[i + (S - t) Step] + P[i + (S + t) Step]).
// The weights are symmetric and every product and partial sum is exact in double
// precision (24-bit weights times 9-bit integers, far from 53 bits), so the result
// equals the plain left-to-right sum bit for bit.
typedef double TDouble4 __attribute__((vector_size(32)));
typedef double TDouble4U __attribute__((vector_size(32), aligned(8), may_alias));
constexpr int kVectors = kBlock / 4;
#define Load4(P) (*reinterpret_cast<const TDouble4U*>(P))

QD_SIMD_CLONES
void GaussLine(const double* P, int Step, const double* W, int S, int N, double* Out) {
  int i = 0;
  for (; i + kBlock <= N; i += kBlock) {
    // The block's sums stay in registers across all taps.
    TDouble4 acc[kVectors];
    const double* c = P + i + S * Step;
    const TDouble4 w0 = {W[0], W[0], W[0], W[0]};
#pragma GCC unroll 8
    for (int j = 0; j < kVectors; ++j) acc[j] = w0 * Load4(c + 4 * j);
    for (int t = 1; t <= S; ++t) {
      const TDouble4 w = {W[t], W[t], W[t], W[t]};
      const double* a = c - t * Step;
      const double* b = c + t * Step;
#pragma GCC unroll 8
      for (int j = 0; j < kVectors; ++j) acc[j] += w * (Load4(a + 4 * j) + Load4(b + 4 * j));
    }
#pragma GCC unroll 8
    for (int j = 0; j < kVectors; ++j) *reinterpret_cast<TDouble4U*>(Out + i + 4 * j) = acc[j];
  }
  for (; i < N; ++i) {
    const double* c = P + i + S * Step;
    double s = W[0] * c[0];
    for (int t = 1; t <= S; ++t) s += W[t] * (c[-t * Step] + c[t * Step]);
    Out[i] = s;
  }
}

#undef Load4

// Fixed-size blocks so the compiler vectorises the conversions.
QD_SIMD_CLONES
void BytesToDoubles(const uint8_t* __restrict In, int N, double* __restrict Out) {
  int i = 0;
  for (; i + kBlock <= N; i += kBlock)
    for (int j = 0; j < kBlock; ++j) Out[i + j] = In[i + j];
  for (; i < N; ++i) Out[i] = In[i];
}

// Results are never negative: every weight is positive.
template <bool Mask>
inline uint8_t ToByte(double V) {
  const int r = int(V < 255 ? V : 255);
  if constexpr (Mask) return uint8_t(r > 250 ? 255 : r);
  else return uint8_t(r);
}

template <bool Mask>
QD_SIMD_CLONES void DoublesToBytes(const double* __restrict In, int N, uint8_t* __restrict Out) {
  int i = 0;
  for (; i + kBlock <= N; i += kBlock)
    for (int j = 0; j < kBlock; ++j) Out[i + j] = ToByte<Mask>(In[i + j]);
  for (; i < N; ++i) Out[i] = ToByte<Mask>(In[i]);
}

constexpr int kStrip = 64;  // values per column strip: two blocks

// Channels is 3 for pictures (all bytes blurred) and 1 for masks (the first byte,
// written to all three).
template <bool Mask>
void Blur(TBitmap& Picture, int Sigma, TRect Rect) {
  if (Sigma == 0) return;
  ClipRectToGraphic(Rect, Picture);
  if (Rect.IsEmpty() || Picture.PixelFormat() != pf24bit) return;
  const int w = Rect.Width(), h = Rect.Height();
  constexpr int C = Mask ? 1 : 3;  // values per pixel
  const int values = w * C;
  const int strips = (values + kStrip - 1) / kStrip;
  TProgressRun run(h + strips);
  if (!run.Go()) return;
  const TGaussKernel kernel = KernelFor(Sigma);
  const int S = kernel.Size;
  double W[101];
  for (int t = 0; t <= S; ++t) W[t] = kernel.Weight(t);

  // Rows: the segment, padded with S repeats of its end pixels, through GaussLine.
  // Each row stands alone, so bands of rows run on every core.
  if (!ParallelRows(0, h, 16, [&](int y0, int y1) {
        std::vector<double> padded(size_t(w + 2 * S) * C), out(size_t(w) * C);
        std::vector<uint8_t> packed(Mask ? size_t(w) : 0);
        for (int y = y0; y < y1; ++y) {
          uint8_t* row = Picture.ScanLine(Rect.Top + y) + 3 * Rect.Left;
          double* p = padded.data();
          if constexpr (Mask) {
            // The first bytes packed, padded with S repeats of the end ones.
            rowmix::PackFirstBytes(row, size_t(w), packed.data());
            std::fill(p, p + S, double(packed.front()));
            BytesToDoubles(packed.data(), w, p + S);
            std::fill(p + S + w, p + 2 * S + w, double(packed.back()));
            GaussLine(padded.data(), 1, W, S, w, out.data());
            DoublesToBytes<true>(out.data(), w, packed.data());
            rowmix::SpreadPackedBytes(packed.data(), size_t(w), row);
          } else {
            for (int x = 0; x < S; ++x, p += 3) p[0] = row[0], p[1] = row[1], p[2] = row[2];
            BytesToDoubles(row, 3 * w, p);
            p += 3 * w;
            const uint8_t* last = row + 3 * (w - 1);
            for (int x = 0; x < S; ++x, p += 3) p[0] = last[0], p[1] = last[1], p[2] = last[2];
            GaussLine(padded.data(), 3, W, S, 3 * w, out.data());
            DoublesToBytes<false>(out.data(), 3 * w, row);
          }
        }
      }, &run))
    return;

  // Columns, a strip of kStrip values at a time: the strip copied into a padded
  // buffer of doubles, each output row computed from it and written back. Strips
  // are disjoint columns, so they run on every core.
  std::vector<uint8_t*> rows(static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) rows[size_t(y)] = Picture.ScanLine(Rect.Top + y) + 3 * Rect.Left;
  ParallelRows(0, strips, 1, [&](int s0, int s1) {
    std::vector<double> strip(size_t(h + 2 * S) * kStrip);
    double out[kStrip];
    uint8_t packed[kStrip];
    for (int v0 = s0 * kStrip; v0 < s1 * kStrip; v0 += kStrip) {
      const int n = std::min(kStrip, values - v0);
      for (int y = -S; y < h + S; ++y) {
        const uint8_t* src = rows[size_t(std::clamp(y, 0, h - 1))];
        double* d = strip.data() + size_t(y + S) * kStrip;
        if constexpr (Mask) {
          rowmix::PackFirstBytes(src + 3 * v0, size_t(n), packed);
          BytesToDoubles(packed, n, d);
        } else {
          BytesToDoubles(src + v0, n, d);
        }
      }
      for (int y = 0; y < h; ++y) {
        GaussLine(strip.data() + size_t(y) * kStrip, kStrip, W, S, n, out);
        uint8_t* dst = rows[size_t(y)];
        if constexpr (Mask) {
          DoublesToBytes<true>(out, n, packed);
          rowmix::SpreadPackedBytes(packed, size_t(n), dst + 3 * v0);
        } else {
          DoublesToBytes<false>(out, n, dst + v0);
        }
      }
    }
  }, &run, h);
}

}  // namespace

void GaussianBlur24(TBitmap& Picture, int Sigma, TRect Rect) { Blur<false>(Picture, Sigma, Rect); }

void GaussianBlurMask(TBitmap& Mask, int Sigma, TRect Rect) { Blur<true>(Mask, Sigma, Rect); }
