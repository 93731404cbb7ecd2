// The floor every 24-bit kernel is compared with: a plain row-by-row copy.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>

#include "BenchPhoto.h"
#include "raster/pixels/ParallelRows.h"

// Copies the photograph with one memcpy per row on the calling thread, so both bitmaps may pad
// their rows differently: the length is the pixel bytes alone, 6000 * 3 = 18000. ClobberMemory
// makes the compiler treat the written rows as used, so the copy is not dropped. The byte count is
// doubled because each byte is read once and written once.
static void BM_CopyRows24_6000x4000(benchmark::State& state) {
  const TBitmap& src = BenchPhoto();
  TBitmap dst(src.Width(), src.Height());
  const size_t rowBytes = size_t(src.Width()) * 3;
  for (auto _ : state) {
    for (int y = 0; y < src.Height(); ++y) std::memcpy(dst.ScanLine(y), src.ScanLine(y), rowBytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(rowBytes) * src.Height() * 2);
}
BENCHMARK(BM_CopyRows24_6000x4000)->Unit(benchmark::kMillisecond);

// The floor of a memory-bound composition: one streaming read of the
// photograph and its grey mask (144 MB), rows over every pixel thread.
static void BM_StreamRead24_2x6000x4000(benchmark::State& state) {
  const TBitmap* pictures[2] = {&BenchPhoto(), &BenchMask()};
  const int h = pictures[0]->Height();
  const size_t rowBytes = size_t(pictures[0]->Width()) * 3;
  std::atomic<uint64_t> seen{0};
  for (auto _ : state) {
    // One row range covers both pictures, so a thread can take rows of either: with h = 4000, row
    // 4500 is row 500 of the mask.
    ParallelRows(0, 2 * h, 64, [&](int y0, int y1) {
      uint64_t acc[8] = {};
      for (int y = y0; y < y1; ++y) {
        const uint8_t* p = pictures[y / h]->ScanLine(y % h);
        size_t i = 0;
        // Eight separate accumulators keep the reads independent of each other. An 18000-byte row
        // gives 281 blocks of 64, and the byte loop below takes the last 16.
        for (; i + 64 <= rowBytes; i += 64)
          for (int j = 0; j < 8; ++j) {
            uint64_t v;
            std::memcpy(&v, p + i + 8 * j, 8);
            acc[j] |= v;
          }
        for (; i < rowBytes; ++i) acc[0] |= p[i];
      }
      uint64_t all = 0;
      for (uint64_t a : acc) all |= a;
      // OR gives the same result in whatever order the threads arrive, so relaxed ordering is
      // enough.
      seen.fetch_or(all, std::memory_order_relaxed);
    });
    benchmark::DoNotOptimize(seen.load());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(rowBytes) * 2 * h);
}
// Wall-clock time, since the calling thread's CPU time would leave out the work of the other
// threads.
BENCHMARK(BM_StreamRead24_2x6000x4000)->Unit(benchmark::kMillisecond)->UseRealTime();
