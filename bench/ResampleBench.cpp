// Filtered resize of the photograph: Lanczos3 and bicubic-class (Mitchell)
// halving and doubling. Peers: bench/resample_peers.sh (Pillow, vips).
#include <benchmark/benchmark.h>

#include "BenchPhoto.h"
#include "raster/resample/Resample24.h"

namespace {

void Resize(benchmark::State& state, int Filter, int W, int H) {
  const TBitmap& src = BenchPhoto();
  // The target is allocated once: its allocation is the bitmap's, not the filter's.
  TBitmap dst(W, H, pf24bit);
  for (auto _ : state) {
    StretchFiltered(ResampleFilters[Filter].Function, src, dst, ResampleFilters[Filter].Support);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * W * H);
}

}  // namespace

BENCHMARK_CAPTURE(Resize, Lanczos3, 5, 3000, 2000)->Name("BM_ResampleLanczos3_6000x4000_to_3000x2000")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Resize, Mitchell, 6, 3000, 2000)->Name("BM_ResampleMitchell_6000x4000_to_3000x2000")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Resize, Lanczos3, 5, 12000, 8000)->Name("BM_ResampleLanczos3_6000x4000_to_12000x8000")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Resize, Mitchell, 6, 12000, 8000)->Name("BM_ResampleMitchell_6000x4000_to_12000x8000")->Unit(benchmark::kMillisecond);
