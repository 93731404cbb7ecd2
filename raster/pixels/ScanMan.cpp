/*
 * Turns picture coordinates into direct byte access, refusing pictures that are not 24-bit first,
 * because addresses are built as three bytes per pixel. The constructors clip a rectangle and keep
 * row addresses, which later calls use without asking the picture again. Sampling makes the
 * coordinates finite, floors them to a base pixel and weights its neighbours by the remainder.
 * Neighbours come straight from the rows when they lie inside the rectangle, else one by one
 * through GetPixelClipped. Plotting runs the other way, blending shares of one colour into the
 * neighbours. Row buffers need AllocRowBuffers before PushRow.
 */
#include "raster/pixels/ScanMan.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Exceptions.h"
#include "platform/Numerics.h"

namespace {

void Require24Bit(const TBitmap& Bitmap) {
  if (Bitmap.PixelFormat() != pf24bit) throw EInvalidGraphicOperation("24-bit picture expected");
}

// Far-away and non-finite coordinates would overflow the integer conversions;
// beyond this range every sample reads outside the picture anyway.
constexpr double kCoordLimit = 1e9;
// Changes its arguments in place, so infinity becomes 1e9 and still converts to int. NaN is
// refused first because clamp would hand it back unchanged.
bool UsableCoords(double& X, double& Y) {
  if (std::isnan(X) || std::isnan(Y)) return false;
  X = std::clamp(X, -kCoordLimit, kCoordLimit);
  Y = std::clamp(Y, -kCoordLimit, kCoordLimit);
  return true;
}

// Round halves to even for |V| <= kCoordLimit, without a branch (see ClampToByte).
int RoundCoord(double V) { return int((V + 6755399441055744.0) - 6755399441055744.0); }
int FloorCoord(double V) {
  // The conversion truncates toward zero, so negative fractions need one step down: -0.25 gives 0,
  // then -1, while -2.0 stays -2.
  const int i = int(V);
  return i > V ? i - 1 : i;
}

// The kernels take an absolute distance from 0 to 2. This one is 1 at 0 and 0 at 1 and 2, so whole
// coordinates return the pixel itself. Halfway between pixels the weights are -0.125, 0.625,
// 0.625, -0.125, which sum to 1.
struct BicubicKernel {
  static double K(double d) { return d < 1 ? (d * d - d - 1) * (d - 1) : -(d - 1) * (d - 2) * (d - 2); }
};
// K(0) is 8/9 and K(1) is 1/18, so even a whole coordinate mixes in its neighbours; 8/9 + 2/18 = 1
// keeps flat areas unchanged.
struct MitchellKernel {
  static double K(double d) {
    return d < 1 ? 7 * d * d * d / 6 - 2 * d * d + 8.0 / 9
                 : 2 * d * d - 10 * d / 3 - 7 * d * d * d / 18 + 16.0 / 9;
  }
};
struct LagrangeKernel {
  static double K(double d) { return d < 1 ? 0.5 * (d - 2) * (d + 1) * (d - 1) : -(d - 3) * (d - 2) * (d - 1) / 6; }
};

}  // namespace

// ---- TDiBitmap

TDiBitmap::TDiBitmap(TBitmap& Bitmap, const TRect& Rect) : FBitmap(&Bitmap) {
  Require24Bit(Bitmap);
  // The stride comes from the row layout, so a one-row picture works too.
  Stride = ptrdiff_t(Bitmap.RowBytes());
  if (!Bitmap.Empty()) FRow0 = Bitmap.ScanLine(0);
  SetClipRect(Rect);
}

void TDiBitmap::SetClipRect(const TRect& Rect) {
  IntersectRect(FClipRect, Rect, TRect(0, 0, FBitmap->Width(), FBitmap->Height()));
}

void TDiBitmap::SetPixel(int X, int Y, uint32_t Value) {
  if (!PtInRect(FClipRect, {X, Y})) return;
  uint8_t* p = PixelAddress(X, Y);
  p[0] = uint8_t(Value);
  p[1] = uint8_t(Value >> 8);
  p[2] = uint8_t(Value >> 16);
}

void TDiBitmap::XorPixel(int X, int Y, uint32_t Value) {
  if (!PtInRect(FClipRect, {X, Y})) return;
  uint8_t* p = PixelAddress(X, Y);
  p[0] ^= uint8_t(Value);
  p[1] ^= uint8_t(Value >> 8);
  p[2] ^= uint8_t(Value >> 16);
}

// ---- TScanLinesManager

TScanLinesManager::TScanLinesManager(TBitmap& Bitmap, const TRect& Rect) {
  Require24Bit(Bitmap);
  TRect R;
  // With no overlap the default bounds stay, right -1 below left 0, which is what Empty tests.
  if (!IntersectRect(R, Rect, TRect(0, 0, Bitmap.Width(), Bitmap.Height()))) return;
  FLeft = R.Left;
  FTop = R.Top;
  FRight = R.Right - 1;
  FBottom = R.Bottom - 1;
  // Measured from column 0 rather than from Left, so a pixel has the same byte offset in a buffer
  // as in its row.
  FRowBufferSize = R.Right * 3;
  FRows.resize(size_t(R.Height()));
  for (int y = R.Top; y < R.Bottom; ++y) FRows[size_t(y - R.Top)] = Bitmap.ScanLine(y);
}

void TScanLinesManager::AllocRowBuffers(const uint8_t* Source, int Count) {
  Count = std::max(Count, 0);
  const size_t size = size_t(FRowBufferSize);
  FBufferStore.assign(size * size_t(Count), 0);
  FBuffers.resize(size_t(Count));
  for (int i = 0; i < Count; ++i) {
    FBuffers[size_t(i)] = FBufferStore.data() + size * size_t(i);
    // Buffer 0 stays zeroed because the first PushRow recycles it. With three buffers, that push
    // leaves Source, Source, new row.
    if (i > 0 && Source && size > 0) std::memcpy(FBuffers[size_t(i)], Source, size);
  }
}

void TScanLinesManager::PushRow(const uint8_t* Row) {
  if (FBuffers.empty()) return;
  // Only the pointers rotate; the bytes stay in FBufferStore, and the oldest buffer is then
  // overwritten at the back.
  std::rotate(FBuffers.begin(), FBuffers.begin() + 1, FBuffers.end());
  if (Row && FRowBufferSize > 0) std::memcpy(FBuffers.back(), Row, size_t(FRowBufferSize));
}

// ---- TScanLinesManagerEx

TScanLinesManagerEx::TScanLinesManagerEx(TBitmap& Bitmap, const TRect& Rect) : TScanLinesManager(Bitmap, Rect) {}

void TScanLinesManagerEx::SetSamplingMode(TSamplingMode Mode) { FMode = Mode; }

TPixel24 TScanLinesManagerEx::ClampedOutside(int X, int Y) const {
  // Empty must be tested before clamping, since clamp needs its low bound not above its high one
  // and there is no row to read.
  if (!ClampEdges || Empty()) return Background;
  return GetPixel(std::clamp(X, FLeft, FRight), std::clamp(Y, FTop, FBottom));
}

bool TScanLinesManagerEx::InSamplingRange(TSamplingMode Mode, double X, double Y) const {
  if (Empty()) return false;
  const double m = Mode == 0 ? 0 : Mode == 1 ? 1 : 2;
  return FLeft - m <= X && X <= FRight + m && FTop - m <= Y && Y <= FBottom + m;
}

TPixel24 TScanLinesManagerEx::Sample(double X, double Y) const {
  switch (FMode) {
    case 0: return SampleNearest(X, Y);
    case 2: return SampleBicubic(X, Y);
    case 3: return SampleMitchell(X, Y);
    case 4: return SampleLagrange(X, Y);
    default: return SampleBilinear(X, Y);
  }
}

void TScanLinesManagerEx::Plot(double X, double Y, TPixel24 Pixel) {
  if (FMode == 0) PlotNearest(X, Y, Pixel);
  else PlotBilinear(X, Y, Pixel);
}

TPixel24 TScanLinesManagerEx::SampleNearest(double X, double Y) const {
  if (!UsableCoords(X, Y)) return Background;
  return GetPixelClipped(RoundCoord(X), RoundCoord(Y));
}

TPixel24 TScanLinesManagerEx::SampleBilinear(double X, double Y) const {
  if (!UsableCoords(X, Y)) return Background;
  const int ix = FloorCoord(X), iy = FloorCoord(Y);
  const double fx = X - ix, fy = Y - iy;
  const double w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy, w11 = fx * fy;
  TPixel24 p00, p10, p01, p11;
  // The upper bounds are strict because column ix + 1 and row iy + 1 are read too.
  if (ix >= FLeft && ix < FRight && iy >= FTop && iy < FBottom) {
    const uint8_t* r0 = Row(iy) + 3 * ix;
    const uint8_t* r1 = Row(iy + 1) + 3 * ix;
    p00 = {r0[0], r0[1], r0[2]};
    p10 = {r0[3], r0[4], r0[5]};
    p01 = {r1[0], r1[1], r1[2]};
    p11 = {r1[3], r1[4], r1[5]};
  } else {
    p00 = GetPixelClipped(ix, iy);
    p10 = GetPixelClipped(ix + 1, iy);
    p01 = GetPixelClipped(ix, iy + 1);
    p11 = GetPixelClipped(ix + 1, iy + 1);
  }
  TPixel24 Result;
  Result.R = ClampToByte(p00.R * w00 + p10.R * w10 + p01.R * w01 + p11.R * w11);
  Result.G = ClampToByte(p00.G * w00 + p10.G * w10 + p01.G * w01 + p11.G * w11);
  Result.B = ClampToByte(p00.B * w00 + p10.B * w10 + p01.B * w01 + p11.B * w11);
  return Result;
}

template <class Kernel>
TPixel24 TScanLinesManagerEx::SampleCubic(double X, double Y) const {
  if (!UsableCoords(X, Y)) return Background;
  const int ix = FloorCoord(X), iy = FloorCoord(Y);
  // The weight of tap (i, j) is K(|X - i|) x K(|Y - j|); the factors repeat per row and column.
  double kx[4], ky[4];
  for (int k = 0; k < 4; ++k) {
    // The four taps run from ix - 1 to ix + 2; for X = 3.25 their distances are 1.25, 0.25, 0.75
    // and 1.75.
    kx[k] = Kernel::K(std::fabs(X - (ix - 1 + k)));
    ky[k] = Kernel::K(std::fabs(Y - (iy - 1 + k)));
  }
  // Negative weights can carry a sum outside 0..255, so the sums stay in double and are clamped
  // once at the end.
  double sr = 0, sg = 0, sb = 0;
  if (ix - 1 >= FLeft && ix + 2 <= FRight && iy - 1 >= FTop && iy + 2 <= FBottom) {
    for (int j = 0; j < 4; ++j) {
      const uint8_t* p = Row(iy - 1 + j) + 3 * (ix - 1);
      for (int i = 0; i < 4; ++i, p += 3) {
        const double w = kx[i] * ky[j];
        sb += p[0] * w;
        sg += p[1] * w;
        sr += p[2] * w;
      }
    }
  } else {
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i) {
        const TPixel24 p = GetPixelClipped(ix - 1 + i, iy - 1 + j);
        const double w = kx[i] * ky[j];
        sb += p.B * w;
        sg += p.G * w;
        sr += p.R * w;
      }
  }
  return {ClampToByte(sb), ClampToByte(sg), ClampToByte(sr)};
}

TPixel24 TScanLinesManagerEx::SampleBicubic(double X, double Y) const { return SampleCubic<BicubicKernel>(X, Y); }
TPixel24 TScanLinesManagerEx::SampleMitchell(double X, double Y) const { return SampleCubic<MitchellKernel>(X, Y); }
TPixel24 TScanLinesManagerEx::SampleLagrange(double X, double Y) const { return SampleCubic<LagrangeKernel>(X, Y); }

void TScanLinesManagerEx::PlotNearest(double X, double Y, TPixel24 Pixel) {
  if (!UsableCoords(X, Y)) return;
  MixPixel(RoundCoord(X), RoundCoord(Y), Pixel);
}

void TScanLinesManagerEx::PlotBilinear(double X, double Y, TPixel24 Pixel) {
  if (!UsableCoords(X, Y)) return;
  const int ix = FloorCoord(X), iy = FloorCoord(Y);
  const double fx = X - ix, fy = Y - iy;
  // Each share is rounded to a whole percent and scaled by Opacity: fx = 0.5, fy = 0 gives 50, 50,
  // 0, 0. Shares falling outside the rectangle are dropped, not passed to the other pixels.
  MixPixelWeighted(ix, iy, Pixel, int(Round((1 - fx) * (1 - fy) * 100)));
  MixPixelWeighted(ix + 1, iy, Pixel, int(Round(fx * (1 - fy) * 100)));
  MixPixelWeighted(ix, iy + 1, Pixel, int(Round((1 - fx) * fy * 100)));
  MixPixelWeighted(ix + 1, iy + 1, Pixel, int(Round(fx * fy * 100)));
}
