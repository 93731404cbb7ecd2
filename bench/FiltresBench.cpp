// Per-pixel filters on the photograph, in place on a fresh copy each iteration
// (the copy is not timed). BM_CopyRows24 is the floor they are compared with.
#include <benchmark/benchmark.h>

#include <cstring>

#include "BenchPhoto.h"
#include "raster/kernels/Filtres24.h"
#include "raster/pixels/RectUtils.h"

static void BM_Grayscale24_6000x4000(benchmark::State& state) {
  const TBitmap& src = BenchPhoto();
  TBitmap pic(src.Width(), src.Height());
  const size_t rowBytes = size_t(src.Width()) * 3;
  for (auto _ : state) {
    state.PauseTiming();
    for (int y = 0; y < src.Height(); ++y) std::memcpy(pic.ScanLine(y), src.ScanLine(y), rowBytes);
    state.ResumeTiming();
    Grayscale24(pic, UnboundedRect);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * src.Width() * src.Height());
}
BENCHMARK(BM_Grayscale24_6000x4000)->Unit(benchmark::kMillisecond);
