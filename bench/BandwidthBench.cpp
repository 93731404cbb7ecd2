// The floor every 24-bit kernel is compared with: a plain row-by-row copy.
#include <benchmark/benchmark.h>

#include <cstring>

#include "BenchPhoto.h"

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
