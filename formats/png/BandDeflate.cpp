#include "formats/png/BandDeflate.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "platform/Streams.h"

namespace {
constexpr size_t kWindowBytes = 32768;

struct TBand {
  std::vector<uint8_t> Output;
  std::vector<uint8_t> Tail;  // dictionary of the next band
  uLong Adler = 1;
  size_t Length = 0;
  bool Produced = false;
  bool Done = false;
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
  unsigned threads = job.Threads ? job.Threads : std::max(1u, std::thread::hardware_concurrency());
  threads = unsigned(std::min<size_t>(threads, n));

  // The zlib header as deflate itself would write it for this level.
  const unsigned levelFlags = (job.Strategy >= Z_HUFFMAN_ONLY || level < 2) ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
  unsigned header = (0x78u << 8) | (levelFlags << 6);
  header += 31 - header % 31;
  const uint8_t head[2] = {uint8_t(header >> 8), uint8_t(header)};
  job.Sink(head, 2);

  std::vector<TBand> bands(n);
  std::mutex lock;
  std::condition_variable changed;
  size_t next = 0, written = 0;
  bool stop = false;
  int zlibError = Z_OK;
  std::exception_ptr error;
  const size_t ahead = 2 * size_t(threads);  // bands in memory beyond the one being written

  auto abandon = [&](std::exception_ptr e, int code) {
    std::lock_guard<std::mutex> g(lock);
    if (!stop) error = e, zlibError = code;
    stop = true;
    changed.notify_all();
  };

  auto worker = [&] {
    for (;;) {
      size_t k;
      {
        std::unique_lock<std::mutex> g(lock);
        changed.wait(g, [&] { return stop || next >= n || next < written + ahead; });
        if (stop || next >= n) return;
        k = next++;
      }
      try {
        std::vector<uint8_t> input;
        job.Produce(k, input);
        std::vector<uint8_t> tail(input.end() - ptrdiff_t(std::min(kWindowBytes, input.size())), input.end());
        const std::vector<uint8_t>* dict = nullptr;
        {
          std::unique_lock<std::mutex> g(lock);
          bands[k].Tail = std::move(tail);
          bands[k].Produced = true;
          changed.notify_all();
          if (k > 0) {
            changed.wait(g, [&] { return stop || bands[k - 1].Produced; });
            if (stop) return;
            // Kept until this band is written, which is after it is compressed.
            dict = &bands[k - 1].Tail;
          }
        }
        std::vector<uint8_t> output;
        const int ret = CompressBand(level, job.Strategy, dict, input, k + 1 == n, output);
        if (ret != Z_OK) return abandon(nullptr, ret);
        const uLong adler = adler32_z(adler32_z(0, nullptr, 0), input.data(), input.size());
        std::lock_guard<std::mutex> g(lock);
        bands[k].Output = std::move(output);
        bands[k].Adler = adler;
        bands[k].Length = input.size();
        bands[k].Done = true;
        changed.notify_all();
      } catch (...) {
        return abandon(std::current_exception(), Z_OK);
      }
    }
  };

  std::vector<std::thread> pool;
  uLong adler = adler32_z(0, nullptr, 0);
  try {
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(worker);
    for (size_t k = 0; k < n; ++k) {
      std::vector<uint8_t> out;
      {
        std::unique_lock<std::mutex> g(lock);
        changed.wait(g, [&] { return stop || bands[k].Done; });
        if (stop) break;
        out = std::move(bands[k].Output);
        adler = adler32_combine(adler, bands[k].Adler, z_off_t(bands[k].Length));
        if (k > 0) std::vector<uint8_t>().swap(bands[k - 1].Tail);
        written = k + 1;
        changed.notify_all();
      }
      job.Sink(out.data(), out.size());
    }
  } catch (...) {
    abandon(std::current_exception(), Z_OK);
  }
  for (std::thread& t : pool) t.join();
  if (error) std::rethrow_exception(error);
  if (zlibError != Z_OK) fail(zlibError);
  uint8_t trailer[4];
  PutU32BE(trailer, uint32_t(adler));
  job.Sink(trailer, 4);
}
