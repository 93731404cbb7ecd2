#include "raster/resample/Resample24.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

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
};

// Two 16-bit values in one word, the first in the low half: the weights of two
// neighbouring source pixels, or one byte of two neighbouring rows.
inline uint32_t Pack16(int A, int B) { return uint32_t(uint16_t(A)) | uint32_t(uint16_t(B)) << 16; }
inline int Low16(uint32_t V) { return int16_t(uint16_t(V)); }
inline int High16(uint32_t V) { return int16_t(uint16_t(V >> 16)); }

// The same taps as pairs of neighbouring sources, pair k covering First + 2k
// and First + 2k + 1 (a missing neighbour weighs 0). Rows are filtered in
// fixed pairs (2P, 2P + 1), so their runs start on an even row.
struct TPairedTaps {
  std::vector<int> First;
  std::vector<int> Count;  // pairs
  std::vector<uint32_t> Weights;  // Stride per destination pixel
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

TPairedTaps PairTaps(const TContributorList& C, bool EvenStart) {
  const size_t n = C.First.size();
  TPairedTaps p;
  p.First.resize(n);
  p.Count.resize(n);
  for (size_t i = 0; i < n; ++i) {
    p.First[i] = EvenStart ? C.First[i] & ~1 : C.First[i];
    p.Count[i] = (C.First[i] - p.First[i] + C.Count[i] + 1) / 2;
    p.Stride = std::max(p.Stride, p.Count[i]);
  }
  p.Weights.assign(n * size_t(p.Stride), 0);
  std::vector<int16_t> spread(2 * size_t(p.Stride));
  for (size_t i = 0; i < n; ++i) {
    std::fill(spread.begin(), spread.end(), int16_t(0));
    const int lead = C.First[i] - p.First[i];
    for (int k = 0; k < C.Count[i]; ++k) spread[size_t(lead + k)] = C.Weights[i * size_t(C.Stride) + size_t(k)];
    for (int k = 0; k < p.Count[i]; ++k)
      p.Weights[i * size_t(p.Stride) + size_t(k)] = Pack16(spread[2 * size_t(k)], spread[2 * size_t(k) + 1]);
  }
  return p;
}

inline uint8_t ClampChannel(int32_t V) { return uint8_t(std::clamp(V >> WeightBits, 0, 255)); }

// Filtered rows are kept as pairs: word x of pair P holds byte x of rows 2P
// and 2P + 1 filtered, as two 16-bit values, so the column pass takes two taps
// with one multiply-add. Rows are padded to whole blocks of ColumnBlock words.
constexpr size_t ColumnBlock = 32;

// Rows A and B filtered into one row of pairs.
void FilterRowPairPlain(const uint8_t* A, const uint8_t* B, uint32_t* Dst, const TContributorList& C) {
  const size_t n = C.First.size();
  for (size_t i = 0; i < n; ++i) {
    const int16_t* w = C.Weights.data() + i * size_t(C.Stride);
    const uint8_t* a = A + 3 * size_t(C.First[i]);
    const uint8_t* b = B + 3 * size_t(C.First[i]);
    for (int c = 0; c < 3; ++c) {
      int32_t sa = WeightOne / 2, sb = WeightOne / 2;
      for (int k = 0; k < C.Count[i]; ++k) {
        sa += w[k] * a[3 * k + c];
        sb += w[k] * b[3 * k + c];
      }
      Dst[3 * i + size_t(c)] = Pack16(ClampChannel(sa), ClampChannel(sb));
    }
  }
}

// One destination row from Count row pairs and their weight pairs.
void FilterColumnPairsPlain(const uint32_t* const* Rows, int Count, const uint32_t* Weights, size_t Len,
                            uint8_t* Dst) {
  for (size_t x0 = 0; x0 < Len; x0 += ColumnBlock) {
    const size_t m = std::min(ColumnBlock, Len - x0);
    int32_t acc[ColumnBlock];
    for (size_t x = 0; x < m; ++x) acc[x] = WeightOne / 2;
    for (int j = 0; j < Count; ++j) {
      const int wa = Low16(Weights[j]), wb = High16(Weights[j]);
      const uint32_t* s = Rows[j] + x0;
      for (size_t x = 0; x < m; ++x) acc[x] += wa * Low16(s[x]) + wb * High16(s[x]);
    }
    for (size_t x = 0; x < m; ++x) Dst[x0 + x] = ClampChannel(acc[x]);
  }
}

}  // namespace

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define QD_RESAMPLE_AVX2 1
#include <immintrin.h>
bool ResampleVectorPasses = __builtin_cpu_supports("avx2");
#else
bool ResampleVectorPasses = false;
#endif

namespace {

#ifdef QD_RESAMPLE_AVX2
// Entry x: the bytes of pixels x and x + 1 of row A as 16-bit lanes b b' g g'
// r r' 0 0, then the same of row B; past the row's end a pixel reads 0.
// Only every Step-th entry from From is made (Step 1 or 2); the last few are
// made whole.
__attribute__((target("avx2"))) void PairPixelsAvx2(const uint8_t* A, const uint8_t* B, int W, __m256i* Out, int From,
                                                    int Step) {
  const __m256i pick = _mm256_broadcastsi128_si256(
      _mm_setr_epi8(0, -128, 3, -128, 1, -128, 4, -128, 2, -128, 5, -128, -128, -128, -128, -128));
  int x = From;
  for (; x + 6 <= W; x += Step)  // the loads reach pixel x + 5
    _mm256_store_si256(Out + x, _mm256_shuffle_epi8(_mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(B + 3 * x),
                                                                        reinterpret_cast<const __m128i*>(A + 3 * x)),
                                                    pick));
  for (x = std::max(0, std::min(x, W - 6)); x < W; ++x) {
    alignas(32) int16_t lanes[16] = {};
    for (int c = 0; c < 3; ++c) {
      lanes[2 * c] = A[3 * x + c];
      lanes[8 + 2 * c] = B[3 * x + c];
      if (x + 1 < W) {
        lanes[2 * c + 1] = A[3 * x + 3 + c];
        lanes[8 + 2 * c + 1] = B[3 * x + 3 + c];
      }
    }
    Out[x] = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes));
  }
}

// Both rows at once: each weight pair is one multiply-add over the two rows'
// three channels. Every pixel takes Taps pairs (its own and zero weights after
// them), so the loop has one shape; Src is entry Lo of the paired pixels.
template <int Taps>
__attribute__((target("avx2"), always_inline)) inline __m256i SumPixelAvx2(const __m256i* S, const uint32_t* W,
                                                                           int Count) {
  const int taps = Taps > 0 ? Taps : Count;
  __m256i acc = _mm256_set1_epi32(WeightOne / 2);
#pragma GCC unroll 8
  for (int k = 0; k < taps; ++k)
    acc = _mm256_add_epi32(acc, _mm256_madd_epi16(_mm256_load_si256(S + 2 * k), _mm256_set1_epi32(int(W[k]))));
  return _mm256_srai_epi32(acc, WeightBits);
}

// Two destination pixels a step: their sums packed to 16 bits and clamped
// together, then each pixel's channels interleaved row A, row B. Each store of
// four words covers a pixel and the next pixel's first word (written again
// after, or the word past the row).
template <int Taps>
__attribute__((target("avx2"))) void FilterPixelsAvx2(const __m256i* Src, int Lo, const TPairedTaps& P, int Begin,
                                                      int End, uint32_t* Dst) {
  const int taps = Taps > 0 ? Taps : P.Stride;
  const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi16(255);
  const uint32_t* w = P.Weights.data() + size_t(Begin) * size_t(taps);
  const int* first = P.First.data();
  Dst += 3 * size_t(Begin);
  int i = Begin;
  for (; i + 2 <= End; i += 2, w += 2 * taps, Dst += 6) {
    const __m256i a = SumPixelAvx2<Taps>(Src + (first[i] - Lo), w, taps);
    const __m256i b = SumPixelAvx2<Taps>(Src + (first[i + 1] - Lo), w + taps, taps);
    // Lanes: row A's pixel i then i + 1, row B's pixel i then i + 1.
    const __m256i v = _mm256_min_epi16(_mm256_max_epi16(_mm256_packs_epi32(a, b), zero), top);
    const __m128i rowA = _mm256_castsi256_si128(v), rowB = _mm256_extracti128_si256(v, 1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Dst), _mm_unpacklo_epi16(rowA, rowB));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Dst + 3), _mm_unpackhi_epi16(rowA, rowB));
  }
  if (i < End) {
    const __m256i a = SumPixelAvx2<Taps>(Src + (first[i] - Lo), w, taps);
    const __m256i v = _mm256_min_epi16(_mm256_max_epi16(_mm256_packs_epi32(a, a), zero), top);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Dst),
                     _mm_unpacklo_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1)));
  }
}

using TFilterPixels = void (*)(const __m256i*, int, const TPairedTaps&, int, int, uint32_t*);

TFilterPixels FilterPixelsFor(int Taps) {
  switch (Taps) {
    case 1: return FilterPixelsAvx2<1>;
    case 2: return FilterPixelsAvx2<2>;
    case 3: return FilterPixelsAvx2<3>;
    case 4: return FilterPixelsAvx2<4>;
    case 5: return FilterPixelsAvx2<5>;
    case 6: return FilterPixelsAvx2<6>;
    case 7: return FilterPixelsAvx2<7>;
    case 8: return FilterPixelsAvx2<8>;
    default: return FilterPixelsAvx2<0>;
  }
}

// 32 bytes at a time, their sums held in registers through all the taps; the
// saturating packs are the clamp to 0..255.
__attribute__((target("avx2"))) void FilterColumnPairsAvx2(const uint32_t* const* Rows, int Count,
                                                           const uint32_t* Weights, size_t Len, uint8_t* Dst) {
  const __m256i half = _mm256_set1_epi32(WeightOne / 2), order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  for (size_t x0 = 0; x0 < Len; x0 += ColumnBlock) {
    __m256i a0 = half, a1 = half, a2 = half, a3 = half;
    for (int j = 0; j < Count; ++j) {
      const __m256i w = _mm256_set1_epi32(int(Weights[j]));
      const __m256i* s = reinterpret_cast<const __m256i*>(Rows[j] + x0);
      a0 = _mm256_add_epi32(a0, _mm256_madd_epi16(_mm256_load_si256(s), w));
      a1 = _mm256_add_epi32(a1, _mm256_madd_epi16(_mm256_load_si256(s + 1), w));
      a2 = _mm256_add_epi32(a2, _mm256_madd_epi16(_mm256_load_si256(s + 2), w));
      a3 = _mm256_add_epi32(a3, _mm256_madd_epi16(_mm256_load_si256(s + 3), w));
    }
    const __m256i lo = _mm256_packs_epi32(_mm256_srai_epi32(a0, WeightBits), _mm256_srai_epi32(a1, WeightBits));
    const __m256i hi = _mm256_packs_epi32(_mm256_srai_epi32(a2, WeightBits), _mm256_srai_epi32(a3, WeightBits));
    const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(lo, hi), order);
    if (x0 + ColumnBlock <= Len) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(Dst + x0), bytes);
    } else {
      alignas(32) uint8_t tail[ColumnBlock];
      _mm256_store_si256(reinterpret_cast<__m256i*>(tail), bytes);
      std::memcpy(Dst + x0, tail, Len - x0);
    }
  }
}
#endif

// What each pool thread keeps from call to call (the ring and the paired
// pixels): fresh buffers would fault in their pages again every time. Words
// come aligned to a cache line and hold whatever an earlier call left; only
// zero weights and lanes thrown away meet a word not written by this call.
class TScratch {
 public:
  static TScratch& OfThisThread() {
    thread_local TScratch scratch;
    return scratch;
  }
  uint32_t* Ring(size_t Words) { return Aligned(FRing, Words); }
  uint32_t* Pixels(size_t Words) { return Aligned(FPixels, Words); }
  // An unusually large picture's buffers are not kept.
  void Trim() {
    for (std::vector<uint32_t>* v : {&FRing, &FPixels})
      if (v->size() > KeptWords) std::vector<uint32_t>().swap(*v);
  }

 private:
  static constexpr size_t Align = 16;  // words: 64 bytes
  static constexpr size_t KeptWords = size_t(1) << 20;
  static uint32_t* Aligned(std::vector<uint32_t>& Store, size_t Words) {
    if (Store.size() < Words + Align) Store.resize(Words + Align);
    const uintptr_t p = reinterpret_cast<uintptr_t>(Store.data());
    return Store.data() + ((Align * 4 - p % (Align * 4)) % (Align * 4)) / 4;
  }
  std::vector<uint32_t> FRing, FPixels;
};

// Destination pixels in runs whose paired source pixels stay in the first
// level cache between pairing and filtering: entries [Lo, Lo + Entries) of the
// row, the pixels to pair [Lo, Lo + Pixels). When every run of the block
// starts on the same parity (halving: most blocks), only the entries of that
// parity are read, From, From + 2...
struct TPixelBlock {
  int Begin, End, Lo, Entries, Pixels, From, Step;
};
constexpr int BlockEntries = 512;  // 16 KB for two rows

std::vector<TPixelBlock> PixelBlocks(const TPairedTaps& P, int SrcW) {
  std::vector<TPixelBlock> blocks;
  const int n = int(P.First.size()), reach = 2 * (P.Stride - 1) + 1;
  for (int i = 0; i < n;) {
    TPixelBlock b{i, i, P.First[size_t(i)], 0, 0, 0, 1};
    int hi = b.Lo + reach;
    for (; b.End < n; ++b.End) {
      const int lo = std::min(b.Lo, P.First[size_t(b.End)]), h = std::max(hi, P.First[size_t(b.End)] + reach);
      if (b.End > b.Begin && h - lo > BlockEntries) break;
      b.Lo = lo;
      hi = h;
    }
    b.Entries = hi - b.Lo;
    // The last entry read pairs its pixel with the next one.
    b.Pixels = std::min(hi + 1, SrcW) - b.Lo;
    bool same = true;
    for (int k = b.Begin; k < b.End; ++k) same = same && (P.First[size_t(k)] - b.Lo) % 2 == (P.First[size_t(b.Begin)] - b.Lo) % 2;
    if (same) {
      b.From = (P.First[size_t(b.Begin)] - b.Lo) % 2;
      b.Step = 2;
    }
    blocks.push_back(b);
    i = b.End;
  }
  return blocks;
}

// One band's row pass: rows 2P and 2P + 1 (the first again when the picture
// ends) filtered into pair row Dst.
class TRowPairFilter {
 public:
  TRowPairFilter(const TBitmap& Source, const TContributorList& C, const TPairedTaps& P,
                 const std::vector<TPixelBlock>& Blocks, bool Vector, TScratch& Scratch)
      : FSource(Source), FC(C), FP(P), FBlocks(Blocks), FVector(Vector),
        FPixels(Vector ? Scratch.Pixels(Entries(Blocks) * 8) : nullptr) {}

  void Filter(int Pair, uint32_t* Dst) {
    const uint8_t* a = FSource.ScanLine(2 * Pair);
    const uint8_t* b = 2 * Pair + 1 < FSource.Height() ? FSource.ScanLine(2 * Pair + 1) : a;
#ifdef QD_RESAMPLE_AVX2
    if (FVector) {
      // Entries past the pixels paired hold older pairs: only zero weights reach them.
      auto* pixels = reinterpret_cast<__m256i*>(FPixels);
      const TFilterPixels filter = FilterPixelsFor(FP.Stride);
      // The next pair's rows are fetched from memory while this one is filtered.
      const int h = FSource.Height();
      const uint8_t* nextA = 2 * Pair + 2 < h ? FSource.ScanLine(2 * Pair + 2) : nullptr;
      const uint8_t* nextB = 2 * Pair + 3 < h ? FSource.ScanLine(2 * Pair + 3) : nextA;
      for (const TPixelBlock& k : FBlocks) {
        if (nextA)
          for (size_t at = 3 * size_t(k.Lo), end = 3 * size_t(k.Lo + k.Pixels); at < end; at += 64) {
            _mm_prefetch(reinterpret_cast<const char*>(nextA + at), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(nextB + at), _MM_HINT_T0);
          }
        PairPixelsAvx2(a + 3 * size_t(k.Lo), b + 3 * size_t(k.Lo), k.Pixels, pixels, k.From, k.Step);
        filter(pixels, k.Lo, FP, k.Begin, k.End, Dst);
      }
      return;
    }
#endif
    FilterRowPairPlain(a, b, Dst, FC);
  }

 private:
  static size_t Entries(const std::vector<TPixelBlock>& Blocks) {
    size_t most = 0;
    for (const TPixelBlock& k : Blocks) most = std::max(most, size_t(std::max(k.Entries, k.Pixels)));
    return most;
  }

  const TBitmap& FSource;
  const TContributorList& FC;
  const TPairedTaps& FP;
  const std::vector<TPixelBlock>& FBlocks;
  bool FVector;
  uint32_t* FPixels;
};

void FilterColumnPairs(const uint32_t* const* Rows, int Count, const uint32_t* Weights, size_t Len, uint8_t* Dst,
                       bool Vector) {
#ifdef QD_RESAMPLE_AVX2
  if (Vector) return FilterColumnPairsAvx2(Rows, Count, Weights, Len, Dst);
#endif
  (void)Vector;
  FilterColumnPairsPlain(Rows, Count, Weights, Len, Dst);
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
  const TPairedTaps px = PairTaps(cx, false), py = PairTaps(cy, true);
  const std::vector<TPixelBlock> blocks = PixelBlocks(px, sw);
  progress.Step(dw + dh);
  // Row pairs filtered horizontally are kept in a ring as long as the vertical
  // window needs them: each source row is filtered once and the intermediate
  // picture never exists in full. Pair P lives in slot P mod Stride, so the
  // pairs of one window never share a slot.
  const size_t rowWords = size_t(dw) * 3;
  // Whole column blocks, with at least the word the row pass stores past the row.
  const size_t ringRow = (rowWords + ColumnBlock) / ColumnBlock * ColumnBlock;
  const int slots = py.Stride;
  const bool vector = ResampleVectorPasses;
  // One band of destination rows per core, each with its own ring: the source
  // rows at a band's edge are filtered by both bands (with the same result),
  // so the fewer the bands the less is filtered twice.
  const int threads = PixelThreadCount();
  const int grain = std::max(8, (dh + threads - 1) / threads);
  const int scale = int(std::max<int64_t>(1, (total - dw - dh) / dh));
  ParallelRows(0, dh, grain, [&](int i0, int i1) {
    TScratch& scratch = TScratch::OfThisThread();
    uint32_t* ring = scratch.Ring(ringRow * size_t(slots));
    std::vector<int> pairOf(size_t(slots), -1);
    std::vector<const uint32_t*> rows(static_cast<size_t>(slots));
    TRowPairFilter rowPass(Source, cx, px, blocks, vector, scratch);
    for (int i = i0; i < i1; ++i) {
      const int first = py.First[size_t(i)] / 2, count = py.Count[size_t(i)];
      for (int k = 0; k < count; ++k) {
        const int pair = first + k;
        const size_t slot = size_t(pair % slots);
        uint32_t* t = ring + slot * ringRow;
        if (pairOf[slot] != pair) {
          rowPass.Filter(pair, t);
          pairOf[slot] = pair;
        }
        rows[size_t(k)] = t;
      }
      FilterColumnPairs(rows.data(), count, py.Weights.data() + size_t(i) * size_t(py.Stride), rowWords,
                        Dest.ScanLine(i), vector);
    }
    scratch.Trim();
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
