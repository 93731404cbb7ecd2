#include "raster/kernels/Blur24.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "raster/internal/SimdClones.h"
#include "raster/pixels/FilterEvent.h"
#include "raster/pixels/Geometry.h"
#include "raster/pixels/RectUtils.h"
#include "raster/pixels/ParallelRows.h"

namespace {

// Window sums stay exact in int32 and double, and the scaled division below
// exact, up to this radius; a wider window than that has no use.
constexpr int kMaxBoxRadius = 1 << 18;

// Sums over x - Rx .. x + Rx of a row segment of W pixels, indices limited to the segment.
void RowWindowSums(const uint8_t* P, int W, int Rx, int32_t* H) {
  const int last = W - 1;
  int32_t s[3];
  for (int c = 0; c < 3; ++c) {
    int32_t v = (Rx + 1) * P[c];
    for (int m = 1; m <= std::min(Rx, last); ++m) v += P[3 * m + c];
    s[c] = v + std::max(0, Rx - last) * P[3 * last + c];
  }
  auto step = [&](int x, const uint8_t* in, const uint8_t* out) {
    H[3 * x] = s[0];
    H[3 * x + 1] = s[1];
    H[3 * x + 2] = s[2];
    s[0] += in[0] - out[0];
    s[1] += in[1] - out[1];
    s[2] += in[2] - out[2];
  };
  // The middle, where neither end of the window is limited, without the limits.
  const int mid0 = std::min(Rx, W), mid1 = std::max(mid0, W - Rx - 1);
  int x = 0;
  for (; x < mid0; ++x) step(x, P + 3 * std::min(x + Rx + 1, last), P + 3 * std::max(x - Rx, 0));
  if (x < mid1)
    for (const uint8_t *in = P + 3 * (x + Rx + 1), *out = P + 3 * (x - Rx); x < mid1; ++x, in += 3, out += 3)
      step(x, in, out);
  for (; x < W; ++x) step(x, P + 3 * std::min(x + Rx + 1, last), P + 3 * std::max(x - Rx, 0));
}

constexpr int kBlock = 32;

// V += In - Out (Out optional), then Dest = V div Count, computed as
// trunc((V + 0.5) / Count): the half keeps the product away from every integer
// by more than its rounding error.
QD_SIMD_CLONES
void UpdateAndScale(double* V, const int32_t* In, const int32_t* Out, int N, double InvCount, uint8_t* Dest) {
  int i = 0;
  for (; i + kBlock <= N; i += kBlock) {
    if (Out)
      for (int j = 0; j < kBlock; ++j) V[i + j] += double(In[i + j] - Out[i + j]);
    for (int j = 0; j < kBlock; ++j) Dest[i + j] = uint8_t(int32_t((V[i + j] + 0.5) * InvCount));
  }
  for (; i < N; ++i) {
    if (Out) V[i] += double(In[i] - Out[i]);
    Dest[i] = uint8_t(int32_t((V[i] + 0.5) * InvCount));
  }
}

}  // namespace

void BoxBlur24(TBitmap& Picture, int RadiusX, int RadiusY, TRect Rect) {
  const int rx = std::clamp(RadiusX, 0, kMaxBoxRadius), ry = std::clamp(RadiusY, 0, kMaxBoxRadius);
  if (rx == 0 && ry == 0) return;
  ClipRectToGraphic(Rect, Picture);
  if (Rect.IsEmpty()) return;
  const int w = Rect.Width(), h = Rect.Height(), n = 3 * w;
  TProgressRun run(h);
  if (!run.Go()) return;
  if (Picture.PixelFormat() != pf24bit) Picture.SetPixelFormat(pf24bit);
  const double invCount = 1.0 / (double(2 * rx + 1) * double(2 * ry + 1));
  const int top = Rect.Top, bottom = Rect.Bottom - 1;

  // The running sums down the columns split exactly into bands of rows: each band
  // starts from its own window (integer sums, exact in double).
  TInPlaceBands bands(Picture, Rect.Top, Rect.Bottom, ry + 1, size_t(3) * Rect.Right);
  bands.Run([&](TOriginalRows& original, int y0, int y1) {
    std::vector<int32_t> hin(static_cast<size_t>(n)), hout(static_cast<size_t>(n));
    std::vector<double> v(static_cast<size_t>(n), 0.0);
    auto seg = [&](int k) { return original.Row(k) + 3 * Rect.Left; };
    // The window of the band's first row: rows above the top repeat it, rows
    // below the last repeat the last.
    if (ry > 0)
      for (int k = std::max(top, y0 - ry); k <= std::min(bottom, y0 + ry); ++k) {
        RowWindowSums(seg(k), w, rx, hin.data());
        const double times = 1 + (k == top ? std::max(0, ry - (y0 - top)) : 0) + (k == bottom ? std::max(0, y0 + ry - bottom) : 0);
        for (int i = 0; i < n; ++i) v[size_t(i)] += times * hin[size_t(i)];
      }
    for (int y = y0; y < y1; ++y) {
      uint8_t* dest = Picture.ScanLine(y) + 3 * Rect.Left;
      if (ry == 0) {
        RowWindowSums(dest, w, rx, hin.data());
        for (int i = 0; i < n; ++i) v[size_t(i)] = hin[size_t(i)];
        UpdateAndScale(v.data(), hin.data(), nullptr, n, invCount, dest);
        continue;
      }
      const bool first = y == y0;
      if (!first) {
        RowWindowSums(seg(std::min(y + ry, bottom)), w, rx, hin.data());
        RowWindowSums(seg(std::max(y - 1 - ry, top)), w, rx, hout.data());
      }
      original.Keep(y);
      UpdateAndScale(v.data(), hin.data(), first ? nullptr : hout.data(), n, invCount, dest);
    }
  }, &run);
}

void BoxBlur3x3(TBitmap& Picture, TRect Rect) { BoxBlur24(Picture, 1, 1, Rect); }

void BoxBlur3x3Repeat(TBitmap& Picture, int Count, TRect Rect) {
  for (int i = 0; i < Count; ++i) BoxBlur3x3(Picture, Rect);
}

// ---- Sampling blurs

namespace {

// Far-away coordinates would overflow the integer conversion; they sample nothing anyway.
constexpr double kCoordLimit = 1e9;
inline int RoundCoord(double V) {
  V = std::clamp(V, -kCoordLimit, kCoordLimit);
  return int((V + 6755399441055744.0) - 6755399441055744.0);  // halves to even
}

// The common frame: Sample(x, y, add) calls add(sx, sy) for each sample of the pixel.
template <class Samples>
void SamplingBlur(const TBitmap& Source, TBitmap& Dest, TRect Rect, Samples&& EachSample) {
  ClipRectToGraphic(Rect, Dest);
  IntersectRect(Rect, Rect, GraphicRect(Source));
  if (Rect.IsEmpty() || Source.PixelFormat() != pf24bit || Dest.PixelFormat() != pf24bit) return;
  TProgressRun run(Rect.Height());
  if (!run.Go()) return;
  const TBitmap copy = &Source == &Dest ? Source : TBitmap();
  const TBitmap& src = &Source == &Dest ? copy : Source;
  // Every pixel reads the source only: rows run on every core.
  ParallelRows(Rect.Top, Rect.Bottom, 0, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      uint8_t* out = Dest.ScanLine(y);
      for (int x = Rect.Left; x < Rect.Right; ++x) {
        int64_t sb = 0, sg = 0, sr = 0, count = 0;
        EachSample(x, y, [&](int sx, int sy) {
          if (sx < Rect.Left || sx >= Rect.Right || sy < Rect.Top || sy >= Rect.Bottom) return;
          const uint8_t* p = src.ScanLine(sy) + 3 * sx;
          sb += p[0];
          sg += p[1];
          sr += p[2];
          ++count;
        });
        if (count == 0) continue;
        out[3 * x] = uint8_t(sb / count);
        out[3 * x + 1] = uint8_t(sg / count);
        out[3 * x + 2] = uint8_t(sr / count);
      }
    }
  }, &run, 0);
}

}  // namespace

void RadialBlur24(const TBitmap& Source, TBitmap& Dest, int Amount, TRect Rect) {
  const int cx = Dest.Width() / 2, cy = Dest.Height() / 2;
  SamplingBlur(Source, Dest, Rect, [&](int x, int y, auto&& add) {
    const int d = IntDistance(x, y, cx, cy);
    const double theta = std::atan2(double(y - cy), double(x - cx));
    const double c = std::cos(theta), s = std::sin(theta);
    for (int64_t i = std::max<int64_t>(int64_t(d) - Amount, 0); i <= int64_t(d) + Amount; ++i)
      add(RoundCoord(i * c + cx), RoundCoord(i * s + cy));
  });
}

void CircularBlur24(const TBitmap& Source, TBitmap& Dest, int Degrees, TRect Rect) {
  const int cx = Dest.Width() / 2, cy = Dest.Height() / 2;
  const int n = Degrees;
  // The angles in whole degrees run over -180 - n .. 180 + n: their sines and
  // cosines are taken once (the same values as computed on the spot).
  constexpr int kTableLimit = 1 << 20;
  const bool table = n >= 0 && n <= kTableLimit;
  const int lo = -180 - (table ? n : 0);
  std::vector<double> cosT, sinT;
  if (table)
    for (int s = lo; s <= 180 + n; ++s) {
      cosT.push_back(std::cos(s * M_PI / 180));
      sinT.push_back(std::sin(s * M_PI / 180));
    }
  SamplingBlur(Source, Dest, Rect, [&](int x, int y, auto&& add) {
    const double d = IntDistance(x, y, cx, cy);
    const int t = RoundCoord(std::atan2(double(y - cy), double(x - cx)) * 180 / M_PI);
    for (int64_t s = int64_t(t) - n; s <= int64_t(t) + n; ++s) {
      const double c = table ? cosT[size_t(s - lo)] : std::cos(double(s) * M_PI / 180);
      const double sn = table ? sinT[size_t(s - lo)] : std::sin(double(s) * M_PI / 180);
      add(RoundCoord(c * d + cx), RoundCoord(sn * d + cy));
    }
  });
}

void LineBlur24(const TBitmap& Source, TBitmap& Dest, int Count, double StepX, double StepY, TRect Rect) {
  if (!std::isfinite(StepX) || !std::isfinite(StepY)) return;
  SamplingBlur(Source, Dest, Rect, [&](int x, int y, auto&& add) {
    double ox = -StepX * Count / 2, oy = -StepY * Count / 2;
    for (int k = 0; k < Count; ++k) {
      add(RoundCoord(x + ox), RoundCoord(y + oy));
      ox += StepX;
      oy += StepY;
    }
  });
}

void DirectionBlur24(const TBitmap& Source, TBitmap& Dest, int Count, double Angle, TRect Rect) {
  const double a = Angle * M_PI / 180;
  LineBlur24(Source, Dest, Count, std::sin(-a), std::cos(-a), Rect);
}
