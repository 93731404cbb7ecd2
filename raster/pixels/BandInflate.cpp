#include "raster/pixels/BandInflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "raster/pixels/ParallelRows.h"

namespace {

struct TFreeDecompressor {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};
using TDecompressor = std::unique_ptr<libdeflate_decompressor, TFreeDecompressor>;

// What each pool thread keeps from band to band: fresh buffers would fault in
// their pages again for every band.
struct TScratch {
  TDecompressor Inflater;
  std::vector<uint8_t> In, Out;
};

TScratch& ThreadScratch() {
  thread_local TScratch scratch;
  return scratch;
}

// A final empty stored block: closes a band cut just after its sync point.
const uint8_t ClosingBlock[5] = {0x01, 0x00, 0x00, 0xFF, 0xFF};
// Bytes of compressed data one thread searches for sync points, at the least.
constexpr size_t ScanBytes = size_t(1) << 20;

// Appends the offsets just after each 00 00 FF FF that starts in [from, to) of
// p[0, n); stops once more than Limit are found.
void FindMarks(const uint8_t* p, size_t n, size_t from, size_t to, size_t limit, std::vector<size_t>& hits) {
  if (n < 4) return;
  to = std::min(to, n - 3);
  size_t i = from;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128(), ones = _mm_set1_epi8(char(0xFF));
  for (; i + 16 <= to && hits.size() <= limit; i += 16) {
    auto at = [&](size_t k) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + k)); };
    const __m128i m = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(at(0), zero), _mm_cmpeq_epi8(at(1), zero)),
                                    _mm_and_si128(_mm_cmpeq_epi8(at(2), ones), _mm_cmpeq_epi8(at(3), ones)));
    for (unsigned bits = unsigned(_mm_movemask_epi8(m)); bits; bits &= bits - 1)
      hits.push_back(i + unsigned(__builtin_ctz(bits)) + 4);
  }
#endif
  for (; i < to && hits.size() <= limit; ++i)
    if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 0xFF && p[i + 3] == 0xFF) hits.push_back(i + 4);
}

// The band starts in raw deflate data: 0, then just after each of the first
// sync marks; false when there are too few. A mark that is not a sync point
// (data, or bytes after the stream) fails its band's checks later.
bool BandStarts(const uint8_t* raw, size_t n, size_t bands, std::vector<size_t>& starts) {
  const size_t pieces = std::clamp<size_t>(n / ScanBytes, 1, size_t(PixelThreadCount()) * 4);
  std::vector<std::vector<size_t>> hits(pieces);
  ParallelRows(0, int(pieces), 1, [&](int i0, int i1) {
    for (int i = i0; i < i1; ++i)
      FindMarks(raw, n, size_t(i) * n / pieces, size_t(i + 1) * n / pieces, bands, hits[size_t(i)]);
  });
  starts.assign(1, 0);
  for (const std::vector<size_t>& h : hits)
    for (size_t k = 0; k < h.size() && starts.size() < bands; ++k) starts.push_back(h[k]);
  return starts.size() == bands;
}

// The whole stream in one pass, then handed out in bands.
TInflateResult InflateWhole(const TBandInflateJob& job, size_t bands, size_t& used) {
  std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[std::max<size_t>(1, job.OutSize)]);
  const TDecompressor d(libdeflate_alloc_decompressor());
  if (!out || !d) return TInflateResult::NoMemory;
  switch (libdeflate_zlib_decompress_ex(d.get(), job.Data, job.Size, out.get(), job.OutSize, &used, nullptr)) {
    case LIBDEFLATE_SUCCESS:
      break;
    case LIBDEFLATE_SHORT_OUTPUT:
      return TInflateResult::Short;
    case LIBDEFLATE_INSUFFICIENT_SPACE:
      return TInflateResult::Long;
    default:
      return TInflateResult::Corrupt;
  }
  auto place = [&](size_t k) {
    const size_t at = k * job.BandOut;
    job.Place(at, out.get() + at, std::min(job.BandOut, job.OutSize - at));
  };
  if (bands > size_t(INT_MAX)) {
    for (size_t k = 0; k < bands; ++k) place(k);
  } else {
    ParallelRows(0, int(bands), 1, [&](int k0, int k1) {
      for (int k = k0; k < k1; ++k) place(size_t(k));
    });
  }
  return TInflateResult::Ok;
}

// Each band on its own; false at the first doubt.
bool InflateSplit(const TBandInflateJob& job, size_t bands, size_t& used) {
  const uint8_t* in = job.Data;
  const size_t size = job.Size;
  if (size < 6) return false;
  const unsigned cmf = in[0], flg = in[1];
  if ((cmf & 0x0F) != 8 || (cmf >> 4) > 7 || ((cmf << 8) | flg) % 31 != 0 || (flg & 0x20)) return false;
  const uint8_t* raw = in + 2;
  const size_t rawSize = size - 2;
  std::vector<size_t> starts;
  if (!BandStarts(raw, rawSize, bands, starts)) return false;

  std::vector<uint32_t> adlers(bands);
  size_t lastIn = 0;
  std::atomic<bool> failed{false};
  ParallelRows(0, int(bands), 1, [&](int k0, int k1) {
    TScratch& s = ThreadScratch();
    if (!s.Inflater) s.Inflater.reset(libdeflate_alloc_decompressor());
    for (int k = k0; k < k1 && !failed && s.Inflater; ++k) {
      const bool last = size_t(k) + 1 == bands;
      const size_t begin = starts[size_t(k)];
      const size_t length = (last ? rawSize : starts[size_t(k) + 1]) - begin;
      const size_t at = size_t(k) * job.BandOut;
      const size_t want = std::min(job.BandOut, job.OutSize - at);
      // More than stored blocks would take: not a band of the writer (the last
      // band's data runs on past the stream).
      if (!last && length > want + want / 16 + 4096) {
        failed = true;
        return;
      }
      const uint8_t* src = raw + begin;
      size_t srcSize = length;
      if (!last) {
        // The band ends in its sync point; a closing block makes it a whole stream.
        s.In.resize(length + sizeof ClosingBlock);
        std::memcpy(s.In.data(), src, length);
        std::memcpy(s.In.data() + length, ClosingBlock, sizeof ClosingBlock);
        src = s.In.data();
        srcSize = s.In.size();
      }
      if (s.Out.size() < want) s.Out.resize(want);
      size_t took = 0, gave = 0;
      if (libdeflate_deflate_decompress_ex(s.Inflater.get(), src, srcSize, s.Out.data(), want, &took, &gave) !=
              LIBDEFLATE_SUCCESS ||
          gave != want || (!last && took != srcSize)) {
        failed = true;
        return;
      }
      if (last) lastIn = took;
      adlers[size_t(k)] = libdeflate_adler32(1, s.Out.data(), want);
      job.Place(at, s.Out.data(), want);
    }
    if (!s.Inflater) failed = true;
  });
  if (failed) return false;
  uLong adler = adler32_z(0, nullptr, 0);
  for (size_t k = 0; k < bands; ++k)
    adler = adler32_combine(adler, adlers[k], z_off_t(std::min(job.BandOut, job.OutSize - k * job.BandOut)));
  const size_t end = 2 + starts.back() + lastIn;
  if (end + 4 > size) return false;
  const uint32_t trailer =
      uint32_t(in[end]) << 24 | uint32_t(in[end + 1]) << 16 | uint32_t(in[end + 2]) << 8 | in[end + 3];
  if (trailer != uint32_t(adler)) return false;
  used = end + 4;
  return true;
}

}  // namespace

TInflateOutcome InflateBands(const TBandInflateJob& job) {
  TInflateOutcome o;
  const size_t bandOut = std::max<size_t>(1, job.BandOut);
  TBandInflateJob j = job;
  j.BandOut = bandOut;
  const size_t bands = (job.OutSize + bandOut - 1) / bandOut;
  if (bands >= 2 && bands <= size_t(INT_MAX) && InflateSplit(j, bands, o.Used)) {
    o.Result = TInflateResult::Ok;
    o.Split = true;
    return o;
  }
  o.Used = 0;
  o.Result = InflateWhole(j, bands, o.Used);
  return o;
}
