#include "raster/resample/Resample24.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "raster/pixels/FilterEvent.h"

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

constexpr int WeightBits = 14;
constexpr int32_t WeightOne = 1 << WeightBits;
// Normalised weights stay below 1.9 in magnitude, so they fit 16 bits.
constexpr double MaxWeightGain = 1.9;

// Per destination pixel: a run of source pixels from First, Count weights at
// Weights[i * Stride]. Weights sum to WeightOne.
struct TContributorList {
  std::vector<int> First;
  std::vector<int> Count;
  std::vector<int32_t> Weights;
  int Stride = 0;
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
  return c;
}

inline uint8_t ClampChannel(int32_t V) { return uint8_t(std::clamp(V >> WeightBits, 0, 255)); }

// One row: each destination pixel the weighted sum of its source run.
void FilterRow(const uint8_t* Src, uint8_t* Dst, const TContributorList& C) {
  const int n = int(C.First.size());
  const int32_t* weights = C.Weights.data();
  for (int i = 0; i < n; ++i, Dst += 3, weights += C.Stride) {
    const uint8_t* s = Src + 3 * size_t(C.First[size_t(i)]);
    int32_t b = WeightOne / 2, g = WeightOne / 2, r = WeightOne / 2;
    const int count = C.Count[size_t(i)];
    for (int k = 0; k < count; ++k, s += 3) {
      const int32_t w = weights[k];
      b += w * s[0];
      g += w * s[1];
      r += w * s[2];
    }
    Dst[0] = ClampChannel(b);
    Dst[1] = ClampChannel(g);
    Dst[2] = ClampChannel(r);
  }
}

// One destination row from Count filtered rows, in chunks that keep the sums
// in the first-level cache.
void FilterColumns(const uint8_t* const* Rows, size_t RowLen, uint8_t* Dst, int Count, const int32_t* Weights,
                   std::vector<int32_t>& Acc) {
  constexpr size_t Chunk = 4096;
  for (size_t x0 = 0; x0 < RowLen; x0 += Chunk) {
    const size_t len = std::min(Chunk, RowLen - x0);
    int32_t* acc = Acc.data();
    std::fill(acc, acc + len, WeightOne / 2);
    for (int k = 0; k < Count; ++k) {
      // 16-bit factors: the products vectorise as widening multiplies.
      const int16_t w = int16_t(Weights[k]);
      const uint8_t* s = Rows[k] + x0;
      for (size_t x = 0; x < len; ++x) acc[x] += int32_t(w) * int16_t(s[x]);
    }
    for (size_t x = 0; x < len; ++x) Dst[x0 + x] = ClampChannel(acc[x]);
  }
}

class TProgressRun {
 public:
  explicit TProgressRun(int Total) { FilterProgress(fpsBegin, Total); }
  ~TProgressRun() { FilterProgress(fpsEnd, 0); }
  TProgressRun(const TProgressRun&) = delete;
  TProgressRun& operator=(const TProgressRun&) = delete;
};

}  // namespace

void StretchFiltered(TResampleFilterFunction Filter, const TBitmap& Source, TBitmap& Dest, float Support) {
  const int sw = Source.Width(), sh = Source.Height(), dw = Dest.Width(), dh = Dest.Height();
  if (sw == 0 || sh == 0 || dw == 0 || dh == 0 || !Filter) return;
  if (Source.PixelFormat() != pf24bit || Dest.PixelFormat() != pf24bit || &Source == &Dest) return;
  const int64_t total = 2 * int64_t(dw) + sh + dh;
  TProgressRun progress(int(std::min<int64_t>(total, INT32_MAX)));

  const TContributorList cx = BuildContributors(sw, dw, Filter, Support);
  const TContributorList cy = BuildContributors(sh, dh, Filter, Support);
  FilterProgress(fpsStep, dw + dh);
  // Rows filtered horizontally are kept in a ring as long as the vertical
  // window needs them: each source row is filtered once and the intermediate
  // picture never exists in full. Row r lives in slot r mod Stride, so the rows
  // of one window never share a slot.
  const size_t tRow = size_t(dw) * 3;
  const int slots = cy.Stride;
  std::vector<uint8_t> ring(tRow * size_t(slots));
  std::vector<int> rowOf(size_t(slots), -1);
  std::vector<const uint8_t*> rows(static_cast<size_t>(slots));
  std::vector<int32_t> acc(std::min<size_t>(tRow, 4096));
  for (int i = 0; i < dh; ++i) {
    const int first = cy.First[size_t(i)], count = cy.Count[size_t(i)];
    for (int k = 0; k < count; ++k) {
      const int r = first + k;
      const size_t slot = size_t(r % slots);
      uint8_t* t = ring.data() + slot * tRow;
      if (rowOf[slot] != r) {
        FilterRow(Source.ScanLine(r), t, cx);
        rowOf[slot] = r;
      }
      rows[size_t(k)] = t;
    }
    FilterColumns(rows.data(), tRow, Dest.ScanLine(i), count, cy.Weights.data() + size_t(i) * cy.Stride, acc);
    FilterProgress(fpsStep, int(dw + dh + (total - dw - dh) * (i + 1) / dh));
  }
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
