#include "formats/png/BandDeflate.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <climits>

#include "platform/Streams.h"
#include "raster/pixels/ParallelRows.h"

namespace {
constexpr size_t kWindowBytes = 32768;

struct TBand {
  std::vector<uint8_t> Tail;  // dictionary of the next band
  uLong Adler = 1;
  size_t Length = 0;
};

// A raw deflate piece ending on a byte boundary (sync flush), or the final piece.
int CompressBand(int level, int strategy, const std::vector<uint8_t>* dict, const std::vector<uint8_t>& in,
                 bool last, std::vector<uint8_t>& out) {
  if (in.size() > UINT_MAX / 2) return Z_MEM_ERROR;
  z_stream zs{};
  // The largest hash (memory level 9) finds a few more matches for little memory.
  int ret = deflateInit2(&zs, level, Z_DEFLATED, -15, 9, strategy);
  if (ret != Z_OK) return ret;
  if (dict && !dict->empty()) ret = deflateSetDictionary(&zs, dict->data(), uInt(dict->size()));
  if (ret == Z_OK) {
    out.resize(deflateBound(&zs, uLong(in.size())) + 64);
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = uInt(in.size());
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    for (;;) {
      ret = deflate(&zs, last ? Z_FINISH : Z_SYNC_FLUSH);
      if (ret == Z_STREAM_ERROR) break;
      if (last ? ret == Z_STREAM_END : zs.avail_out != 0) {
        ret = Z_OK;
        break;
      }
      const size_t used = out.size() - zs.avail_out;
      out.resize(out.size() * 2);
      zs.next_out = out.data() + used;
      zs.avail_out = uInt(out.size() - used);
    }
    out.resize(out.size() - zs.avail_out);
  }
  deflateEnd(&zs);
  return ret;
}
}  // namespace

void DeflateBands(const TBandDeflateJob& job, const std::function<void(int zlibCode)>& fail) {
  const size_t n = std::max<size_t>(1, job.Bands);
  const int level = std::clamp(job.Level, 0, 9);
  const unsigned threads = job.Threads ? job.Threads : unsigned(PixelThreadCount());

  // The zlib header as deflate itself would write it for this level.
  const unsigned levelFlags = (job.Strategy >= Z_HUFFMAN_ONLY || level < 2) ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
  unsigned header = (0x78u << 8) | (levelFlags << 6);
  header += 31 - header % 31;
  const uint8_t head[2] = {uint8_t(header >> 8), uint8_t(header)};
  job.Sink(head, 2);

  // Waves of bands on the pixel-loop pool: the bands of a wave are produced side
  // by side, then compressed side by side (each primed with the tail of the band
  // before it), then written in order here. A wave bounds the memory in use.
  const size_t wave = 2 * size_t(threads);
  std::vector<TBand> bands(n);
  uLong adler = adler32_z(0, nullptr, 0);
  // The buffers of a wave's bands serve every wave: fresh memory for each band
  // cost more in page faults than the copying it holds.
  std::vector<std::vector<uint8_t>> input(wave), output(wave);
  std::vector<uint8_t> previousTail;  // the last band of the wave before
  std::atomic<int> zlibError{Z_OK};
  for (size_t k0 = 0; k0 < n; k0 += wave) {
    const size_t k1 = std::min(n, k0 + wave);
    ParallelRows(0, int(k1 - k0), 1, [&](int i0, int i1) {
      for (int i = i0; i < i1; ++i) {
        std::vector<uint8_t>& in = input[size_t(i)];
        in.clear();
        job.Produce(k0 + size_t(i), in);
        bands[k0 + size_t(i)].Tail.assign(in.end() - ptrdiff_t(std::min(kWindowBytes, in.size())), in.end());
      }
    });
    ParallelRows(0, int(k1 - k0), 1, [&](int i0, int i1) {
      for (int i = i0; i < i1; ++i) {
        const size_t k = k0 + size_t(i);
        const std::vector<uint8_t>& in = input[size_t(i)];
        const std::vector<uint8_t>* dict = k == 0 ? nullptr : i == 0 ? &previousTail : &bands[k - 1].Tail;
        const int ret = CompressBand(level, job.Strategy, dict, in, k + 1 == n, output[size_t(i)]);
        if (ret != Z_OK) {
          int ok = Z_OK;
          zlibError.compare_exchange_strong(ok, ret);
        }
        bands[k].Adler = adler32_z(adler32_z(0, nullptr, 0), in.data(), in.size());
        bands[k].Length = in.size();
      }
    });
    if (zlibError != Z_OK) fail(zlibError);
    for (size_t k = k0; k < k1; ++k) {
      adler = adler32_combine(adler, bands[k].Adler, z_off_t(bands[k].Length));
      job.Sink(output[k - k0].data(), output[k - k0].size());
    }
    previousTail = std::move(bands[k1 - 1].Tail);
    for (size_t k = k0; k < k1; ++k) std::vector<uint8_t>().swap(bands[k].Tail);
  }
  uint8_t trailer[4];
  PutU32BE(trailer, uint32_t(adler));
  job.Sink(trailer, 4);
}
