/*
 * Convolves a rectangle of a picture in place with an integer kernel and mixes the result with the
 * old pixels. The three public functions clip the rectangle, make the picture 24-bit and call
 * Convolve; they differ in who begins the progress run and in which mixing they allow. Convolve
 * lists the non-zero kernel values as taps, then for each row fills a buffer of raw 32-bit sums,
 * which TKernelScale divides and biases before they are clamped and stored. Source rows are read
 * through TOriginalRows, so a row already written never feeds the sums of the rows after it.
 */
#include "raster/kernels/Convolution.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "raster/internal/SimdClones.h"
#include "raster/pixels/FilterEvent.h"
#include "raster/pixels/RectUtils.h"
#include "raster/pixels/ParallelRows.h"

TFilterMatrix::TFilterMatrix(int AWidth, int AHeight)
    : Width(std::max(AWidth, 0)), Height(std::max(AHeight, 0)) {
  // Negative sizes have become 0 by now, so the product cannot wrap round to a huge count; such a
  // matrix is empty and Convolve leaves the picture alone.
  Values.assign(size_t(Width) * size_t(Height), 0);
}

int TFilterMatrix::Sum() const {
  // Added as unsigned because signed overflow is undefined in C++, while unsigned sums wrap.
  uint32_t s = 0;
  for (int v : Values) s += uint32_t(v);
  return int(s);
}

namespace {

// One non-zero kernel value: its source row (0 = top of the window) and its byte
// offset from the output channel.
struct TTap {
  int Row;
  // 3 x (column - rx): the same channel of a neighbour, so -3 is the pixel to the left, whichever
  // channel is being summed.
  int Offset;
  uint32_t Coef;
};

constexpr int kBlock = 32;

// Sums for channels [I0, I1) of a row whose window lies inside the rectangle.
// Unsigned arithmetic wraps as the 32-bit kernel sums always have.
// Acc is uint32_t, or uint16_t when 255 times the sum of the magnitudes of the
// kernel values fits 15 bits: every partial sum then fits and the lanes are twice as many.
template <class Acc>
QD_SIMD_CLONES void SumInterior(const uint8_t* const* Rows, const TTap* Taps, int TapCount, int I0, int I1,
                                uint32_t* Out) {
  int i = I0;
  for (; i + kBlock <= I1; i += kBlock) {
    Acc acc[kBlock] = {};
    for (int t = 0; t < TapCount; ++t) {
      const uint8_t* __restrict p = Rows[Taps[t].Row] + i + Taps[t].Offset;
      const Acc c = Acc(Taps[t].Coef);
      for (int j = 0; j < kBlock; ++j) acc[j] = Acc(acc[j] + c * p[j]);
    }
    // Goes through the signed type to extend the sign: a 16-bit sum of -5 is held as 65531 and
    // must leave as the 32-bit pattern of -5, as the wide version gives.
    for (int j = 0; j < kBlock; ++j) Out[i + j] = uint32_t(std::make_signed_t<Acc>(acc[j]));
  }
  // The channels left over after the last whole block are summed in 32 bits whatever Acc is, since
  // Coef keeps the full value.
  for (; i < I1; ++i) {
    uint32_t s = 0;
    for (int t = 0; t < TapCount; ++t) s += Taps[t].Coef * Rows[Taps[t].Row][i + Taps[t].Offset];
    Out[i] = s;
  }
}

// Sums for pixel X with the columns limited to Left..Right - 1.
void SumClamped(const uint8_t* const* Rows, const int* Coefs, int KW, int KH, int Rx, int X, int Left, int Right,
                uint32_t* Out) {
  uint32_t s0 = 0, s1 = 0, s2 = 0;
  for (int k = 0; k < KH; ++k) {
    const uint8_t* row = Rows[k];
    for (int m = 0; m < KW; ++m) {
      const uint32_t c = uint32_t(Coefs[k * KW + m]);
      const uint8_t* p = row + 3 * std::clamp(X + m - Rx, Left, Right - 1);
      s0 += c * p[0];
      s1 += c * p[1];
      s2 += c * p[2];
    }
  }
  Out[3 * X] = s0;
  Out[3 * X + 1] = s1;
  Out[3 * X + 2] = s2;
}

inline uint8_t Clamp255(int64_t V) { return uint8_t(std::clamp<int64_t>(V, 0, 255)); }

// Sum -> sum div Divisor + Bias. Small sum ranges go through a table; other sums
// through a double division, which truncates exactly for 32-bit operands.
class TKernelScale {
 public:
  TKernelScale(const int* Coefs, int Count, int Divisor, int Bias) : FDivisor(Divisor), FBias(Bias) {
    // The lowest sum has 255 under each negative value and 0 under the others, the highest the
    // reverse. Eight values of -1 around a 9 give -2040..2295, a table of 4336 entries. The 32-bit
    // limits make sure no sum wraps, so each one falls inside the table.
    int64_t lo = 0, hi = 0;
    for (int i = 0; i < Count; ++i) (Coefs[i] < 0 ? lo : hi) += int64_t(Coefs[i]) * 255;
    if (lo >= INT32_MIN && hi <= INT32_MAX && hi - lo < (1 << 20)) {
      FLow = lo;
      FTable.resize(size_t(hi - lo + 1));
      for (int64_t s = lo; s <= hi; ++s) FTable[size_t(s - lo)] = Scale(int32_t(s));
    }
  }
  bool HasTable() const { return !FTable.empty(); }
  // The clamped results, for strength 100 without threshold; empty without a table.
  std::vector<uint8_t> ClampedTable() const {
    std::vector<uint8_t> t(FTable.size());
    for (size_t i = 0; i < t.size(); ++i) t[i] = uint8_t(std::clamp<int64_t>(FTable[i], 0, 255));
    return t;
  }
  int64_t Low() const { return FLow; }
  int64_t Scale(int32_t S) const {
    // Truncates toward zero, -7 div 2 giving -3. In double the lowest 32-bit value divided by -1
    // also has a result, which a 32-bit division could not hold.
    const int64_t q = FDivisor == 1 ? S : int64_t(double(S) / double(FDivisor));
    return q + FBias;
  }
  int64_t operator()(uint32_t S) const {
    return HasTable() ? FTable[size_t(int64_t(int32_t(S)) - FLow)] : Scale(int32_t(S));
  }

 private:
  int FDivisor, FBias;
  int64_t FLow = 0;
  std::vector<int64_t> FTable;
};

// R is clipped to the picture and not empty.
void Convolve(TBitmap& Bitmap, const TFilterMatrix& Matrix, int Strength, int Threshold, const TRect& R,
              TProgressRun& Progress) {
  const int rx = (Matrix.Width - 1) / 2, ry = (Matrix.Height - 1) / 2;
  const int kw = 2 * rx + 1, kh = 2 * ry + 1;
  // The size check keeps each coefs[k * kw + m] below inside Values, which callers can resize
  // freely.
  if (Matrix.Width < 1 || Matrix.Height < 1 || Matrix.Values.size() < size_t(kw) * size_t(kh)) return;
  const int* coefs = Matrix.Values.data();
  const TKernelScale scale(coefs, kw * kh, Matrix.Divisor == 0 ? 1 : Matrix.Divisor, Matrix.Bias);

  std::vector<TTap> taps;
  for (int k = 0; k < kh; ++k)
    for (int m = 0; m < kw; ++m)
      if (coefs[k * kw + m] != 0) taps.push_back({k, 3 * (m - rx), uint32_t(coefs[k * kw + m])});

  int64_t magnitude = 0;
  for (int i = 0; i < kw * kh; ++i) magnitude += std::abs(int64_t(coefs[i]));
  // Holds up to a magnitude of 128: 128 x 255 = 32640 fits 15 bits, 129 x 255 = 32895 does not.
  const bool narrow = magnitude * 255 <= INT16_MAX;

  // Right is excluded, but bottom is the last row itself. Between innerLeft and innerRight the
  // whole window lies inside the rectangle. In a narrow one that span is empty and SumClamped does
  // every column: for columns 0..2 with rx = 2 both limits are 2.
  const int left = R.Left, right = R.Right, top = R.Top, bottom = R.Bottom - 1;
  // Mixing reads the pixel as it was, from the current row's copy.
  const int innerLeft = std::min(left + rx, right), innerRight = std::max(right - rx, innerLeft);
  const int T = 3 * std::min(Threshold, 255);
  const std::vector<uint8_t> clamped = scale.ClampedTable();

  TInPlaceBands bands(Bitmap, R.Top, R.Bottom, ry, size_t(3) * right);
  bands.Run([&](TOriginalRows& original, int y0, int y1) {
    std::vector<const uint8_t*> rows(static_cast<size_t>(kh));
    // Indexed by the channel's place in the full row, like the source rows, so one index serves
    // both; the first 3 x left entries stay unused.
    std::vector<uint32_t> sums(static_cast<size_t>(right) * 3);
    for (int y = y0; y < y1; ++y) {
      // Must come before the row is written: the windows of the following rows, and old below,
      // still need its former bytes.
      original.Keep(y);
      for (int k = -ry; k <= ry; ++k) rows[size_t(k + ry)] = original.Row(std::clamp(y + k, top, bottom));
      for (int x = left; x < innerLeft; ++x) SumClamped(rows.data(), coefs, kw, kh, rx, x, left, right, sums.data());
      if (narrow)
        SumInterior<uint16_t>(rows.data(), taps.data(), int(taps.size()), 3 * innerLeft, 3 * innerRight, sums.data());
      else
        SumInterior<uint32_t>(rows.data(), taps.data(), int(taps.size()), 3 * innerLeft, 3 * innerRight, sums.data());
      for (int x = innerRight; x < right; ++x) SumClamped(rows.data(), coefs, kw, kh, rx, x, left, right, sums.data());

      uint8_t* out = Bitmap.ScanLine(y);
      const uint8_t* old = original.Row(y);
      const uint32_t* s = sums.data();
      if (Threshold <= 0 && Strength == 100 && !clamped.empty()) {
        // Shifted by Low, so that the signed sum is itself the index: with Low = -2040 a sum of
        // -2040 reads entry 0.
        const uint8_t* t = clamped.data() - scale.Low();
        for (int i = 3 * left; i < 3 * right; ++i) out[i] = t[int32_t(s[i])];
      } else if (Threshold <= 0 && Strength == 100) {
        for (int i = 3 * left; i < 3 * right; ++i) out[i] = Clamp255(scale(s[i]));
      } else if (Threshold <= 0) {
        // The kernel's result is clamped only after mixing. Old 100, result 300 and strength 50
        // give 200; clamping 300 to 255 first would give 177.
        for (int i = 3 * left; i < 3 * right; ++i) out[i] = Clamp255(old[i] + Strength * (scale(s[i]) - old[i]) / 100);
      } else {
        for (int i = 3 * left; i < 3 * right; i += 3) {
          const int64_t c0 = scale(s[i]), c1 = scale(s[i + 1]), c2 = scale(s[i + 2]);
          // Compares the totals of the three channels, so opposite changes cancel: +20 in one and
          // -20 in another count as no change.
          const int64_t d = int64_t(old[i]) + old[i + 1] + old[i + 2] - (c0 + c1 + c2);
          if ((d < 0 ? -d : d) < T) continue;
          out[i] = Clamp255(old[i] + Strength * (c0 - old[i]) / 100);
          out[i + 1] = Clamp255(old[i + 1] + Strength * (c1 - old[i + 1]) / 100);
          out[i + 2] = Clamp255(old[i + 2] + Strength * (c2 - old[i + 2]) / 100);
        }
      }
    }
  }, &Progress);
}

void Make24Bit(TBitmap& Bitmap) {
  if (Bitmap.PixelFormat() != pf24bit) Bitmap.SetPixelFormat(pf24bit);
}

}  // namespace

void ApplyFilterMatrix(TBitmap& Bitmap, const TFilterMatrix& Matrix, int Strength, int Threshold, TRect Rect) {
  if (Strength <= 0) return;
  ClipRectToGraphic(Rect, Bitmap);
  if (Rect.IsEmpty()) return;
  TProgressRun run(Rect.Height());
  // Asked before the conversion, so a refused run leaves the pixel format as it was too.
  if (!run.Go()) return;
  Strength = std::min(Strength, 500);
  Make24Bit(Bitmap);
  Convolve(Bitmap, Matrix, Strength, Threshold, Rect, run);
}

void ConvolveRect24(TBitmap& Bitmap, const TFilterMatrix& Matrix, TRect Rect) {
  // Declared ahead of the early return, so that an empty rectangle also ends the run the caller
  // began.
  TProgressRun end(ProgressEndOnly);
  ClipRectToGraphic(Rect, Bitmap);
  if (Rect.IsEmpty()) return;
  Make24Bit(Bitmap);
  Convolve(Bitmap, Matrix, 100, 0, Rect, end);
}

void ConvolveRectMixed24(TBitmap& Bitmap, const TFilterMatrix& Matrix, int Strength, TRect Rect) {
  TProgressRun end(ProgressEndOnly);
  ClipRectToGraphic(Rect, Bitmap);
  if (Rect.IsEmpty() || Strength <= 0) return;
  Make24Bit(Bitmap);
  Convolve(Bitmap, Matrix, std::min(Strength, 500), 0, Rect, end);
}
