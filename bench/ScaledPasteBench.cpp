// Scaled paste of the photograph to three quarters of its size.
#include <benchmark/benchmark.h>

#include "BenchPhoto.h"
#include "raster/resample/ScaledPaste24.h"

namespace {

template <void (*Kernel)(const TBitmap&, TRect, TBitmap&, TRect, TRect)>
void Stretch(benchmark::State& state) {
  const TBitmap& src = BenchPhoto();
  TBitmap dst(4500, 3000);
  for (auto _ : state) {
    Kernel(src, TRect(0, 0, src.Width(), src.Height()), dst, TRect(0, 0, 4500, 3000), TRect(0, 0, 4500, 3000));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 4500 * 3000);
}

}  // namespace

BENCHMARK(Stretch<StretchRegion24>)->Name("BM_StretchNearest24_6000x4000_to_4500x3000")->Unit(benchmark::kMillisecond);
BENCHMARK(Stretch<StretchRegionBilinear24>)
    ->Name("BM_StretchBilinear24_6000x4000_to_4500x3000")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Stretch<StretchRegionBicubic24>)
    ->Name("BM_StretchBicubic24_6000x4000_to_4500x3000")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Stretch<StretchRegionHalftone24>)
    ->Name("BM_StretchHalftone24_6000x4000_to_4500x3000")
    ->Unit(benchmark::kMillisecond);
