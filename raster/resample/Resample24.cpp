#include "raster/resample/Resample24.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "raster/internal/SimdClones.h"
#include "raster/pixels/FilterEvent.h"
#include "raster/pixels/ParallelRows.h"

float NormalizedSinc(float X) {
  if (X == 0) return 1;
  const float px = float(M_PI) * X;
  return std::sin(px) / px;
}

float FilterBox(float X) { return X > -0.5f && X <= 0.5f ? 1.0f : 0.0f; }

float FilterTriangle(float X) {
  const float a = std::fabs(X);
  return a < 1 ? 1 - a : 0;
}

float FilterHermite(float X) {
  const float a = std::fabs(X);
  return a < 1 ? (2 * a - 3) * a * a + 1 : 0;
}

float FilterBell(float X) {
  const float a = std::fabs(X);
  if (a < 0.5f) return 0.75f - a * a;
  if (a < 1.5f) return 0.5f * (a - 1.5f) * (a - 1.5f);
  return 0;
}

float FilterBSpline(float X) {
  const float a = std::fabs(X);
  if (a < 1) return 0.5f * a * a * a - a * a + 2.0f / 3;
  if (a < 2) return (2 - a) * (2 - a) * (2 - a) / 6;
  return 0;
}

float FilterLanczos3(float X) {
  const float a = std::fabs(X);
  return a < 3 ? NormalizedSinc(X) * NormalizedSinc(X / 3) : 0;
}

float FilterMitchell(float X) {
  const float a = std::fabs(X);
  if (a < 1) return (7 * a * a * a - 12 * a * a + 16.0f / 3) / 6;
  if (a < 2) return (-7.0f / 3 * a * a * a + 12 * a * a - 20 * a + 32.0f / 3) / 6;
  return 0;
}

const TResampleFilter ResampleFilters[ResampleFilterCount] = {
    {FilterBox, 0.5f},     {FilterTriangle, 1.0f}, {FilterHermite, 1.0f},  {FilterBell, 1.5f},
    {FilterBSpline, 2.0f}, {FilterLanczos3, 3.0f}, {FilterMitchell, 2.0f},
};

namespace {

using TLanes16 = int16_t __attribute__((vector_size(16)));
using TLanes32 = int32_t __attribute__((vector_size(16)));

constexpr int WeightBits = 14;
constexpr int32_t WeightOne = 1 << WeightBits;
// Normalised weights stay below 1.9 in magnitude, so they fit 16 bits.
constexpr double MaxWeightGain = 1.9;

// Per destination pixel: a run of source pixels from First, Count weights at
// Weights[i * Stride]. Weights sum to WeightOne.
struct TContributorList {
  std::vector<int> First;
  std::vector<int> Count;
  std::vector<int16_t> Weights;
  int Stride = 0;
  // The weights again as pairs w, w' repeated over 8 lanes, for the rows.
  std::vector<TLanes16> Pairs;
  int PairStride = 0;
};

// Reflection at the edges (-1 reads 1, SrcLen reads SrcLen - 1), repeated for
// filters that reach further than the picture is wide.
int Reflect(int64_t J, int SrcLen) {
  for (int guard = 0; guard < 64 && (J < 0 || J >= SrcLen); ++guard) J = J < 0 ? -J : 2 * int64_t(SrcLen) - J - 1;
  return int(std::clamp<int64_t>(J, 0, SrcLen - 1));
}

TContributorList BuildContributors(int SrcLen, int DstLen, TResampleFilterFunction F, float Support) {
  // Scale between the first and last pixel centres; a 1-pixel target takes the
  // centre of the source with the whole source as its reach.
  double scale;
  if (DstLen == 1) scale = 1.0 / SrcLen;
  else if (SrcLen == 1) scale = DstLen;
  else scale = double(DstLen - 1) / (SrcLen - 1);
  const double width = scale >= 1 ? Support : Support / scale;
  const double fscale = scale >= 1 ? 1.0 : scale;

  std::vector<std::vector<int32_t>> lists(static_cast<size_t>(DstLen));
  TContributorList c;
  c.First.resize(size_t(DstLen));
  c.Count.resize(size_t(DstLen));
  std::vector<double> folded;
  std::vector<std::pair<int, double>> taps;
  for (int i = 0; i < DstLen; ++i) {
    const double center = DstLen == 1 ? (SrcLen - 1) / 2.0 : i / scale;
    const int64_t lo = int64_t(std::floor(center - width)), hi = int64_t(std::ceil(center + width));
    // Reflected pixels fold their weight onto the pixel they read.
    int first = SrcLen, last = -1;
    taps.clear();
    double sum = 0, sumAbs = 0;
    for (int64_t j = lo; j <= hi; ++j) {
      const double w = F(float((center - double(j)) * fscale));
      if (w == 0) continue;
      const int k = Reflect(j, SrcLen);
      taps.push_back({k, w});
      sum += w;
      sumAbs += std::fabs(w);
      first = std::min(first, k);
      last = std::max(last, k);
    }
    if (last >= 0) {
      folded.assign(size_t(last - first + 1), 0.0);
      for (const auto& [k, w] : taps) folded[size_t(k - first)] += w;
    }
    std::vector<int32_t>& out = lists[size_t(i)];
    if (last < 0 || !(std::fabs(sum) * MaxWeightGain > sumAbs)) {
      // Nothing the filter reaches counts, or what it reaches nearly cancels
      // out (normalising would blow the weights up): the nearest pixel does.
      c.First[size_t(i)] = Reflect(int64_t(std::floor(center + 0.5)), SrcLen);
      out.push_back(WeightOne);
    } else {
      int32_t total = 0;
      int biggest = 0;
      for (int k = first; k <= last; ++k) {
        const int32_t w = int32_t(std::lround(folded[size_t(k - first)] / sum * WeightOne));
        out.push_back(w);
        total += w;
        if (std::abs(w) > std::abs(out[size_t(biggest)])) biggest = int(out.size()) - 1;
      }
      // Rounding must not shift a flat colour.
      out[size_t(biggest)] += WeightOne - total;
      size_t b = 0, e = out.size();
      while (b < e && out[b] == 0) ++b;
      while (e > b && out[e - 1] == 0) --e;
      out = std::vector<int32_t>(out.begin() + ptrdiff_t(b), out.begin() + ptrdiff_t(e));
      c.First[size_t(i)] = first + int(b);
    }
    c.Count[size_t(i)] = int(out.size());
    c.Stride = std::max(c.Stride, int(out.size()));
  }
  c.Weights.assign(size_t(DstLen) * size_t(c.Stride), 0);
  for (int i = 0; i < DstLen; ++i)
    std::copy(lists[size_t(i)].begin(), lists[size_t(i)].end(), c.Weights.begin() + ptrdiff_t(size_t(i) * c.Stride));
  c.PairStride = (c.Stride + 1) / 2;
  c.Pairs.assign(size_t(DstLen) * size_t(c.PairStride), TLanes16{});
  for (int i = 0; i < DstLen; ++i) {
    const int16_t* w = c.Weights.data() + size_t(i) * size_t(c.Stride);
    TLanes16* pairs = c.Pairs.data() + size_t(i) * size_t(c.PairStride);
    for (int k = 0; k < c.Count[size_t(i)]; ++k)
      for (int lane = k % 2; lane < 8; lane += 2) pairs[k / 2][lane] = w[k];
  }
  return c;
}

inline uint8_t ClampChannel(int32_t V) { return uint8_t(std::clamp(V >> WeightBits, 0, 255)); }

// Products of adjacent 16-bit lanes summed into 32-bit lanes (pmaddwd).
inline TLanes32 MultiplyAddPairs(TLanes16 A, TLanes16 B) {
#if defined(__SSE2__)
  return TLanes32(__builtin_ia32_pmaddwd128(A, B));
#else
  TLanes32 r;
  for (int i = 0; i < 4; ++i) r[i] = int32_t(A[2 * i]) * B[2 * i] + int32_t(A[2 * i + 1]) * B[2 * i + 1];
  return r;
#endif
}

// A source row as pixel pairs: lanes b, b', g, g', r, r', 0, 0 of pixels p and
// p + 1 at Out[p], so two taps are one multiply-add. Out[-1] is written and
// ignored; the lanes after the last pixel and lanes 6 and 7 stay 0.
QD_SIMD_CLONES
void PairRow(const uint8_t* Src, int W, TLanes16* Out) {
  using TBytes16 = uint8_t __attribute__((vector_size(16)));
  // One shuffle per pixel: bytes 0-5 of its 16-byte load are pixels x and
  // x + 1; index 16 picks the zero.
  const TBytes16 pick = {0, 16, 3, 16, 1, 16, 4, 16, 2, 16, 5, 16, 16, 16, 16, 16};
  const TBytes16 zero = {};
  int x = 0;
  for (; x + 6 <= W; ++x) {  // the load reaches pixel x + 5
    TBytes16 v;
    std::memcpy(&v, Src + 3 * x, sizeof v);
    const TBytes16 lanes = __builtin_shuffle(v, zero, pick);
    std::memcpy(&Out[x], &lanes, sizeof lanes);
  }
  for (; x < W; ++x)
    for (int c = 0; c < 3; ++c) {
      Out[x][2 * c] = Src[3 * x + c];
      Out[x - 1][2 * c + 1] = Src[3 * x + c];
    }
}

// One row: each destination pixel the weighted sum of its source run, two taps
// at a time. Dst has room for one byte past the row.
QD_SIMD_CLONES
void FilterRow(const TLanes16* Src, uint8_t* Dst, const TContributorList& C) {
  using TBytes = uint8_t __attribute__((vector_size(4)));
  const int n = int(C.First.size()), stride = C.PairStride;
  const int* firsts = C.First.data();
  const int* counts = C.Count.data();
  const TLanes16* weights = C.Pairs.data();
  for (int i = 0; i < n; ++i, Dst += 3, weights += stride) {
    const TLanes16* s = Src + firsts[i];
    TLanes32 acc = {WeightOne / 2, WeightOne / 2, WeightOne / 2, WeightOne / 2};
    const int pairs = (counts[i] + 1) / 2;
    for (int k = 0; k < pairs; ++k) acc += MultiplyAddPairs(s[2 * k], weights[k]);
    acc >>= WeightBits;
    acc = acc < 0 ? 0 : acc > 255 ? 255 : acc;
    const TBytes bytes = __builtin_convertvector(acc, TBytes);
    std::memcpy(Dst, &bytes, sizeof bytes);
  }
}

// Bytes of a destination row computed together, their sums held in registers
// through all the taps.
constexpr size_t ColumnBlock = 32;

// One destination row from Count filtered rows, whose buffers are padded to a
// whole number of blocks.
QD_SIMD_CLONES
void FilterColumns(const uint8_t* const* Rows, size_t RowLen, uint8_t* Dst, int Count, const int16_t* Weights) {
  uint8_t tail[ColumnBlock];
  for (size_t x0 = 0; x0 < RowLen; x0 += ColumnBlock) {
    int32_t acc[ColumnBlock];
    for (size_t x = 0; x < ColumnBlock; ++x) acc[x] = WeightOne / 2;
    for (int k = 0; k < Count; ++k) {
      const int32_t w = Weights[k];
      const uint8_t* s = Rows[k] + x0;
      for (size_t x = 0; x < ColumnBlock; ++x) acc[x] += w * s[x];
    }
    uint8_t* d = x0 + ColumnBlock <= RowLen ? Dst + x0 : tail;
    for (size_t x = 0; x < ColumnBlock; ++x) d[x] = ClampChannel(acc[x]);
  }
  if (const size_t rest = RowLen % ColumnBlock) std::memcpy(Dst + RowLen - rest, tail, rest);
}

}  // namespace

void StretchFiltered(TResampleFilterFunction Filter, const TBitmap& Source, TBitmap& Dest, float Support) {
  const int sw = Source.Width(), sh = Source.Height(), dw = Dest.Width(), dh = Dest.Height();
  if (sw == 0 || sh == 0 || dw == 0 || dh == 0 || !Filter) return;
  if (Source.PixelFormat() != pf24bit || Dest.PixelFormat() != pf24bit || &Source == &Dest) return;
  const int64_t total = 2 * int64_t(dw) + sh + dh;
  TProgressRun progress(int(std::min<int64_t>(total, INT32_MAX)));

  const TContributorList cx = BuildContributors(sw, dw, Filter, Support);
  const TContributorList cy = BuildContributors(sh, dh, Filter, Support);
  progress.Step(dw + dh);
  // Rows filtered horizontally are kept in a ring as long as the vertical
  // window needs them: each source row is filtered once and the intermediate
  // picture never exists in full. Row r lives in slot r mod Stride, so the rows
  // of one window never share a slot.
  const size_t tRow = size_t(dw) * 3;
  // Whole column blocks, with at least the byte FilterRow stores past the row.
  const size_t ringRow = (tRow + ColumnBlock) / ColumnBlock * ColumnBlock;
  const int slots = cy.Stride;
  // One band of destination rows per core, each with its own ring: the source
  // rows at a band's edge are filtered by both bands (with the same result),
  // so the fewer the bands the less is filtered twice.
  const int threads = PixelThreadCount();
  const int grain = std::max(8, (dh + threads - 1) / threads);
  const int scale = int(std::max<int64_t>(1, (total - dw - dh) / dh));
  ParallelRows(0, dh, grain, [&](int i0, int i1) {
    std::vector<uint8_t> ring(ringRow * size_t(slots));
    std::vector<int> rowOf(size_t(slots), -1);
    std::vector<const uint8_t*> rows(static_cast<size_t>(slots));
    std::vector<TLanes16> pairs(size_t(sw) + 1);
    for (int i = i0; i < i1; ++i) {
      const int first = cy.First[size_t(i)], count = cy.Count[size_t(i)];
      for (int k = 0; k < count; ++k) {
        const int r = first + k;
        const size_t slot = size_t(r % slots);
        uint8_t* t = ring.data() + slot * ringRow;
        if (rowOf[slot] != r) {
          PairRow(Source.ScanLine(r), sw, pairs.data() + 1);
          FilterRow(pairs.data() + 1, t, cx);
          rowOf[slot] = r;
        }
        rows[size_t(k)] = t;
      }
      FilterColumns(rows.data(), tRow, Dest.ScanLine(i), count, cy.Weights.data() + size_t(i) * cy.Stride);
    }
  }, &progress, dw + dh, scale);
}

void ResampleBitmap(int W, int H, int Filter, TBitmap& Dest, TBitmap& Source, float Support) {
  if (Filter < 0 || Filter >= ResampleFilterCount) return;
  if (Support <= 0) Support = ResampleFilters[Filter].Support;
  Source.SetPixelFormat(pf24bit);
  TBitmap aside;
  const TBitmap* src = &Source;
  if (&Dest == &Source) {
    aside = Source;
    src = &aside;
  }
  Dest.Clear();
  Dest.SetPixelFormat(pf24bit);
  Dest.SetSize(std::max(W, 0), std::max(H, 0));
  StretchFiltered(ResampleFilters[Filter].Function, *src, Dest, Support);
}
