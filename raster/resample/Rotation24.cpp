#include "raster/resample/Rotation24.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/Numerics.h"
#include "raster/pixels/FilterEvent.h"
#include "raster/pixels/ParallelRows.h"
#include "raster/pixels/Paste24.h"
#include "raster/pixels/ScanMan.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Turned in square tiles so that both the reads and the writes stay in cache.
void RotateQuarter(const TBitmap& Src, TBitmap& Dst, bool Clockwise) {
  constexpr int kTile = 64;
  const int W = Src.Width(), H = Src.Height();
  // Row pointers by stride: a checked ScanLine call per pixel dominated the turn.
  uint8_t* const dstBits = Dst.Bits();
  const ptrdiff_t dstStride = ptrdiff_t(Dst.RowBytes());
  for (int y0 = 0; y0 < H; y0 += kTile) {
    const int y1 = std::min(H, y0 + kTile);
    for (int x0 = 0; x0 < W; x0 += kTile) {
      const int x1 = std::min(W, x0 + kTile);
      for (int y = y0; y < y1; ++y) {
        const uint8_t* s = Src.ScanLine(y) + 3 * x0;
        // Clockwise: (x, y) -> (H - 1 - y, x); otherwise (x, y) -> (y, W - 1 - x).
        const int dx = Clockwise ? H - 1 - y : y;
        const int firstRow = Clockwise ? x0 : W - 1 - x0;
        const ptrdiff_t step = Clockwise ? dstStride : -dstStride;
        uint8_t* d = dstBits + firstRow * dstStride + 3 * dx;
        for (int x = x0; x < x1; ++x, s += 3, d += step) {
          d[0] = s[0];
          d[1] = s[1];
          d[2] = s[2];
        }
      }
    }
  }
}

using TSampler = TPixel24 (TScanLinesManagerEx::*)(double, double) const;

TSampler SamplerOf(TSamplingMode Mode) {
  switch (Mode) {
    case 0: return &TScanLinesManagerEx::SampleNearest;
    case 2: return &TScanLinesManagerEx::SampleBicubic;
    case 3: return &TScanLinesManagerEx::SampleMitchell;
    case 4: return &TScanLinesManagerEx::SampleLagrange;
    default: return &TScanLinesManagerEx::SampleBilinear;
  }
}

// One target row. Nearest and bilinear samples that need no pixel outside the
// source are taken inline (the same arithmetic as the manager's samplers);
// everything else goes through the manager, whose outside rule applies.
template <int Mode>
void RotateRow(const TScanLinesManagerEx& Man, TSampler Sampler, uint8_t* Out, int X0, int X1, double tx, double dy,
               double c, double s, double cx, double cy, int W, int H) {
  const double dys = dy * s, dyc = dy * c;
  Out += 3 * X0;
  for (int x = X0; x < X1; ++x, Out += 3) {
    const double dx = x - tx;
    const double sx = dx * c - dys + cx;
    const double sy = dx * s + dyc + cy;
    if constexpr (Mode == 0) {
      const int ix = int((sx + 6755399441055744.0) - 6755399441055744.0);
      const int iy = int((sy + 6755399441055744.0) - 6755399441055744.0);
      if (sx > -1 && sy > -1 && sx < W && sy < H && ix >= 0 && iy >= 0 && ix < W && iy < H) {
        const uint8_t* p = Man.Row(iy) + 3 * ix;
        Out[0] = p[0];
        Out[1] = p[1];
        Out[2] = p[2];
        continue;
      }
    } else if constexpr (Mode == 1) {
      if (sx >= 0 && sy >= 0 && sx < W - 1 && sy < H - 1) {
        const int ix = int(sx), iy = int(sy);
        const double fx = sx - ix, fy = sy - iy;
        const double w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy, w11 = fx * fy;
        const uint8_t* r0 = Man.Row(iy) + 3 * ix;
        const uint8_t* r1 = Man.Row(iy + 1) + 3 * ix;
        for (int k = 0; k < 3; ++k) Out[k] = ClampToByte(r0[k] * w00 + r0[k + 3] * w10 + r1[k] * w01 + r1[k + 3] * w11);
        continue;
      }
    }
    const TPixel24 P = (Man.*Sampler)(sx, sy);
    Out[0] = P.B;
    Out[1] = P.G;
    Out[2] = P.R;
  }
}

// The target columns [X0, X1) of row offset Dy whose samples may reach the
// source (every sampler reads at most 2 pixels beyond its point); the others
// sample the background alone, which is what the target was filled with.
void ReachingSpan(int W2, double tx, double dy, double c, double s, double cx, double cy, int W, int H, int& X0,
                  int& X1) {
  constexpr double kReach = 3;
  double lo = 0, hi = W2;
  // Keeps x with A <= (x - tx) * k + b <= B.
  auto keep = [&](double k, double b, double A, double B) {
    if (k == 0) {
      if (b < A || b > B) hi = lo - 1;
      return;
    }
    double u = (A - b) / k + tx, v = (B - b) / k + tx;
    if (u > v) std::swap(u, v);
    lo = std::max(lo, u);
    hi = std::min(hi, v);
  };
  keep(c, -dy * s + cx, -kReach, W - 1 + kReach);
  keep(s, dy * c + cy, -kReach, H - 1 + kReach);
  if (!(hi >= lo)) {
    X0 = X1 = 0;
    return;
  }
  // A pixel of margin on each side absorbs the rounding of the divisions.
  X0 = int(std::clamp(std::floor(lo) - 1, 0.0, double(W2)));
  X1 = int(std::clamp(std::ceil(hi) + 2, 0.0, double(W2)));
}

}  // namespace

void RotateBitmap90(TBitmap& Bitmap, bool Clockwise) {
  if (Bitmap.Empty()) return;
  // The old pixels are only read: take them over instead of copying them.
  TBitmap Old(std::move(Bitmap));
  if (Old.PixelFormat() != pf24bit) Old.SetPixelFormat(pf24bit);
  NewBitmap24(Bitmap, Old.Height(), Old.Width(), clWhite);
  RotateQuarter(Old, Bitmap, Clockwise);
}

void RotateBitmap(TBitmap& Bitmap, bool Enlarge, TColor Background, double Angle, TSamplingMode SamplingMode) {
  if (Angle == 0) return;
  const TBitmap Copy(Bitmap);
  RotateBitmapTo(Copy, Bitmap, Enlarge, Angle, Background, SamplingMode);
}

void RotatedSize(int W, int H, double Angle, int& W2, int& H2) {
  const double c = std::cos(-Angle * kPi / 180), s = std::sin(-Angle * kPi / 180);
  W2 = int(std::llabs(Round(H * s)) + std::llabs(Round(W * c)));
  H2 = int(std::llabs(Round(W * s)) + std::llabs(Round(H * c)));
}

void RotateBitmapTo(const TBitmap& Source, TBitmap& Target, bool Enlarge, double Angle, TColor Background,
                    TSamplingMode SamplingMode) {
  if (&Source == &Target) {
    const TBitmap Copy(Source);
    RotateBitmapTo(Copy, Target, Enlarge, Angle, Background, SamplingMode);
    return;
  }
  if (Angle == 0) {
    Target.Assign(Source);
    return;
  }
  const double c = std::cos(-Angle * kPi / 180), s = std::sin(-Angle * kPi / 180);
  const int W = Source.Width(), H = Source.Height();
  int W2 = W, H2 = H;
  if (Enlarge) RotatedSize(W, H, Angle, W2, H2);
  TProgressRun run(H2);
  if (!run.Go()) return;
  NewBitmap24(Target, W2, H2, Background);
  if (Source.Empty() || Target.Empty()) return;

  // The manager only reads through its rows; a picture of another depth is read from a 24-bit copy.
  TBitmap Converted;
  const TBitmap* Src = &Source;
  if (Source.PixelFormat() != pf24bit) {
    CopyBitmap24(Source, Converted);
    Src = &Converted;
  }
  TScanLinesManagerEx Man(const_cast<TBitmap&>(*Src), TRect(0, 0, W, H));
  Man.Background = ColorToPixel24(Background);
  Man.SetSamplingMode(SamplingMode);
  const TSampler Sampler = SamplerOf(SamplingMode);

  const double cx = W / 2.0, cy = H / 2.0, tx = W2 / 2.0, ty = H2 / 2.0;
  // Skipping the columns that only see the background needs the fill to be that background.
  const uint8_t* filled = Target.ScanLine(0);
  const bool skip = filled[0] == Man.Background.B && filled[1] == Man.Background.G && filled[2] == Man.Background.R;
  // Each target row reads the source only: rows run on every core.
  ParallelRows(0, H2, 0, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      uint8_t* Out = Target.ScanLine(y);
      const double dy = y - ty;
      int x0 = 0, x1 = W2;
      if (skip) ReachingSpan(W2, tx, dy, c, s, cx, cy, W, H, x0, x1);
      if (SamplingMode == 0) RotateRow<0>(Man, Sampler, Out, x0, x1, tx, dy, c, s, cx, cy, W, H);
      else if (SamplingMode == 1 || SamplingMode > 4) RotateRow<1>(Man, Sampler, Out, x0, x1, tx, dy, c, s, cx, cy, W, H);
      else RotateRow<2>(Man, Sampler, Out, x0, x1, tx, dy, c, s, cx, cy, W, H);
    }
  }, &run);
}

void RotatePoint(TPoint P, int SrcWidth, int SrcHeight, double Angle, int DstWidth, int DstHeight, TPoint& Q) {
  const double c = std::cos(-Angle * kPi / 180), s = std::sin(-Angle * kPi / 180);
  const double dx = P.X - SrcWidth / 2.0, du = SrcHeight / 2.0 - P.Y;
  const double X = dx * c - du * s + DstWidth / 2.0;
  const double Y = DstHeight / 2.0 - (dx * s + du * c);
  Q = TPoint(int(Round(X)), int(Round(Y)));
}
