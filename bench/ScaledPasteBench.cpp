// Scaled paste of the photograph to three quarters of its size, and the
// smoothed reduction of a view fitted to a 1920 x 1080 window.
#include <benchmark/benchmark.h>

#include "BenchPhoto.h"
#include "raster/resample/ScaledPaste24.h"

namespace {

// Runs one stretch kernel over the whole photograph into a target allocated before timing. The
// kernel is a template argument, so any function with this signature can be measured by the same
// loop, and the default size is three quarters of 6000 x 4000.
template <void (*Kernel)(const TBitmap&, TRect, TBitmap&, TRect, TRect), int W = 4500, int H = 3000>
void Stretch(benchmark::State& state) {
  const TBitmap& src = BenchPhoto();
  TBitmap dst(W, H);
  for (auto _ : state) {
    Kernel(src, TRect(0, 0, src.Width(), src.Height()), dst, TRect(0, 0, W, H), TRect(0, 0, W, H));
    benchmark::ClobberMemory();
  }
  // Counts target pixels, 13.5 million a pass at the default size, not source pixels.
  state.SetItemsProcessed(int64_t(state.iterations()) * W * H);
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
// Both sides shrink by the same factor: 6000 x 0.266 = 1596 and 4000 x 0.266 = 1064.
BENCHMARK(Stretch<StretchRegionHalftone24, 1596, 1064>)
    ->Name("BM_StretchHalftone24_6000x4000_to_1596x1064")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
