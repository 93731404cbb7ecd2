#include "raster/pixels/BandDeflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <memory>
#include <thread>

#include "raster/pixels/DeflateWalk.h"
#include "platform/Streams.h"
#include "raster/pixels/ParallelRows.h"

namespace {
struct TPiece {
  std::vector<uint8_t> Bytes;  // kept from band to band: fresh memory costs page faults
  size_t Size = 0;
  size_t In = 0;  // uncompressed bytes
  uint32_t Adler = 1;
};

struct TFreeCompressor {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
// Each slot of a wave keeps its compressor from wave to wave: its few hundred
// kilobytes of tables would fault in afresh for every band.
using TCompressor = std::unique_ptr<libdeflate_compressor, TFreeCompressor>;

void Append(TPiece& out, std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes) out.Bytes[out.Size++] = b;
}

// The band as libdeflate's raw stream. Unless it is the last, its final block
// is reopened and an empty stored block appended, as a sync flush would end
// it; false when the stream cannot be walked.
bool CompressFast(libdeflate_compressor* c, const std::vector<uint8_t>& in, bool last, TPiece& out) {
  const size_t bound = libdeflate_deflate_compress_bound(c, in.size()) + 8;
  if (out.Bytes.size() < bound) out.Bytes.resize(bound);
  out.Size = libdeflate_deflate_compress(c, in.data(), in.size(), out.Bytes.data(), bound);
  if (out.Size == 0 || last) return out.Size != 0;
  TDeflateBlocks blocks;
  if (!WalkDeflate(out.Bytes.data(), out.Size, blocks)) return false;
  const uint64_t final = blocks.Starts.back();
  out.Bytes[size_t(final / 8)] &= uint8_t(~(1u << (final % 8)));
  const unsigned used = unsigned(blocks.End % 8);  // 0: the last byte is full
  if (used) out.Bytes[out.Size - 1] &= uint8_t((1u << used) - 1);
  // The stored block's three header bits go in the last byte when they fit.
  if (used == 0 || used > 5) Append(out, {0});
  Append(out, {0, 0, 0xFF, 0xFF});
  return true;
}

// The band through zlib: a raw piece ending on a byte boundary (sync flush),
// or the final piece.
int CompressZlib(int level, int strategy, const std::vector<uint8_t>& in, bool last, TPiece& out) {
  if (in.size() > UINT_MAX / 2) return Z_MEM_ERROR;
  z_stream zs{};
  // The largest hash (memory level 9) finds a few more matches for little memory.
  int ret = deflateInit2(&zs, level, Z_DEFLATED, -15, 9, strategy);
  if (ret != Z_OK) return ret;
  std::vector<uint8_t>& bytes = out.Bytes;
  bytes.resize(std::max<size_t>(bytes.size(), deflateBound(&zs, uLong(in.size())) + 64));
  zs.next_in = const_cast<Bytef*>(in.data());
  zs.avail_in = uInt(in.size());
  zs.next_out = bytes.data();
  zs.avail_out = uInt(bytes.size());
  for (;;) {
    ret = deflate(&zs, last ? Z_FINISH : Z_SYNC_FLUSH);
    if (ret == Z_STREAM_ERROR) break;
    if (last ? ret == Z_STREAM_END : zs.avail_out != 0) {
      ret = Z_OK;
      break;
    }
    const size_t used = bytes.size() - zs.avail_out;
    bytes.resize(bytes.size() * 2);
    zs.next_out = bytes.data() + used;
    zs.avail_out = uInt(bytes.size() - used);
  }
  out.Size = bytes.size() - zs.avail_out;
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

  // Waves of bands on the pixel-loop pool: the bands of a wave are produced and
  // compressed side by side while the calling thread, as its first share of
  // the wave, writes the wave before in order. Two waves bound the memory.
  const size_t wave = 2 * size_t(threads);
  std::vector<TCompressor> compressors(wave);
  uLong adler = adler32_z(0, nullptr, 0);
  std::vector<std::vector<uint8_t>> input(wave);
  std::vector<TPiece> output[2] = {std::vector<TPiece>(wave), std::vector<TPiece>(wave)};
  std::atomic<int> zlibError{Z_OK};
  size_t written = 0, done = 0;  // bands written, bands compressed
  auto writeDone = [&] {
    for (; written < done; ++written) {
      const TPiece& out = output[(written / wave) % 2][written % wave];
      adler = adler32_combine(adler, out.Adler, z_off_t(out.In));
      job.Sink(out.Bytes.data(), out.Size);
    }
  };
  const std::thread::id caller = std::this_thread::get_id();
  for (size_t k0 = 0; k0 < n; k0 += wave) {
    const size_t k1 = std::min(n, k0 + wave);
    std::vector<TPiece>& pieces = output[(k0 / wave) % 2];
    std::atomic<bool> writing{written == done};
    ParallelRows(0, int(k1 - k0), 1, [&](int i0, int i1) {
      if (!writing.load() && std::this_thread::get_id() == caller && !writing.exchange(true)) writeDone();
      for (int i = i0; i < i1; ++i) {
        const size_t k = k0 + size_t(i);
        std::vector<uint8_t>& in = input[size_t(i)];
        TPiece& out = pieces[size_t(i)];
        in.clear();
        job.Produce(k, in);
        out.In = in.size();
        out.Adler = libdeflate_adler32(1, in.data(), in.size());
        const bool last = k + 1 == n;
        bool fast = false;
        if (!job.ForceZlib || !job.ForceZlib(k)) {
          TCompressor& c = compressors[size_t(i)];
          if (!c) c.reset(libdeflate_alloc_compressor(level));
          fast = c && CompressFast(c.get(), in, last, out);
        }
        if (fast) continue;
        const int ret = CompressZlib(level, job.Strategy, in, last, out);
        if (ret != Z_OK) {
          int ok = Z_OK;
          zlibError.compare_exchange_strong(ok, ret);
        }
      }
    });
    if (!writing.exchange(true)) writeDone();
    if (zlibError != Z_OK) fail(zlibError);
    done = k1;
    if (job.Written) job.Written(written);
  }
  writeDone();
  if (job.Written) job.Written(written);
  uint8_t trailer[4];
  PutU32BE(trailer, uint32_t(adler));
  job.Sink(trailer, 4);
}
