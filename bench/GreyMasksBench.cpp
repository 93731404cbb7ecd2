// Grow, shrink and smoothing of a 6000 x 4000 grey mask, in place: each run
// starts again from a fresh copy made outside the timing.
#include <benchmark/benchmark.h>

#include <cstring>

#include "BenchPhoto.h"
#include "raster/effects/GreyMasks24.h"
#include "raster/pixels/RectUtils.h"

namespace {

// The photograph's mask cut at mid-grey: long hard edges everywhere.
const TBitmap& HardMask() {
  // Made once, on the first call. When passed to Run as an argument it is complete before the
  // timed loop begins.
  static const TBitmap mask = [] {
    TBitmap m = BenchMask();
    for (int y = 0; y < m.Height(); ++y) {
      uint8_t* p = m.ScanLine(y);
      // Leaves two values only: 127 becomes 0 and 128 becomes 255. The bound counts bytes, three
      // to a pixel, so any padding at the end of a row is left alone.
      for (int x = 0; x < m.Width() * 3; ++x) p[x] = p[x] < 128 ? 0 : 255;
    }
    return m;
  }();
  return mask;
}

// Restores the mask before each run, with the clock stopped, because op changes it in place:
// growing by 10 repeatedly would otherwise meet an ever larger shape. Op is a template parameter,
// so the lambda is called directly.
template <class Op>
void Run(benchmark::State& state, const TBitmap& source, Op op) {
  TBitmap mask = source;
  for (auto _ : state) {
    state.PauseTiming();
    for (int y = 0; y < mask.Height(); ++y) std::memcpy(mask.ScanLine(y), source.ScanLine(y), source.RowBytes());
    state.ResumeTiming();
    op(mask);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * source.Width() * source.Height());
}

void BM_GrowShrinkMask_Grow10_6000x4000(benchmark::State& state) {
  Run(state, BenchMask(), [](TBitmap& m) { GrowShrinkMask(m, 10, UnboundedRect); });
}
// The sign selects the direction: the same routine grows with 10 and shrinks with -10.
void BM_GrowShrinkMask_Shrink10_6000x4000(benchmark::State& state) {
  Run(state, BenchMask(), [](TBitmap& m) { GrowShrinkMask(m, -10, UnboundedRect); });
}
// Same amount as the run on BenchMask(), so a difference in time comes from the mask's content
// alone.
void BM_GrowShrinkMask_Grow10_HardEdges_6000x4000(benchmark::State& state) {
  Run(state, HardMask(), [](TBitmap& m) { GrowShrinkMask(m, 10, UnboundedRect); });
}
void BM_GrowShrinkMask_Shrink10_HardEdges_6000x4000(benchmark::State& state) {
  Run(state, HardMask(), [](TBitmap& m) { GrowShrinkMask(m, -10, UnboundedRect); });
}
// Ten times the amount of the Grow10 run on the same mask, which shows how the cost depends on the
// distance.
void BM_GrowShrinkMask_Grow100_HardEdges_6000x4000(benchmark::State& state) {
  Run(state, HardMask(), [](TBitmap& m) { GrowShrinkMask(m, 100, UnboundedRect); });
}
void BM_SmoothMask24_6000x4000(benchmark::State& state) {
  Run(state, BenchMask(), [](TBitmap& m) { SmoothMask24(m, UnboundedRect); });
}
void BM_SmoothMask24_HardEdges_6000x4000(benchmark::State& state) {
  Run(state, HardMask(), [](TBitmap& m) { SmoothMask24(m, UnboundedRect); });
}

// The hard mask maxed into the photograph's mask, placed as it is and tiled
// from a 256 x 256 corner.
void BM_MaxMask24_6000x4000(benchmark::State& state) {
  // Fetched before Run so that building the mask stays out of the timing. The lambda may hold it
  // by reference, since Run has finished with op when it returns.
  const TBitmap& hard = HardMask();
  Run(state, BenchMask(), [&](TBitmap& m) { MaxMask24(hard, m, 0, 0, UnboundedRect); });
}
void BM_MaxMaskTiled24_6000x4000(benchmark::State& state) {
  TBitmap tile(256, 256);
  // Takes the first 256 pixels, 768 bytes, of the first 256 rows, which relies on the tile having
  // three bytes a pixel like the mask.
  for (int y = 0; y < 256; ++y) std::memcpy(tile.ScanLine(y), HardMask().ScanLine(y), 256 * 3);
  Run(state, BenchMask(), [&](TBitmap& m) { MaxMaskTiled24(tile, m, 17, 5, UnboundedRect); });
}

}  // namespace

// No Name() is given here, so the function names are what the results show, and renaming a
// function breaks comparison with earlier results.
BENCHMARK(BM_GrowShrinkMask_Grow10_6000x4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrowShrinkMask_Shrink10_6000x4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrowShrinkMask_Grow10_HardEdges_6000x4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrowShrinkMask_Shrink10_HardEdges_6000x4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrowShrinkMask_Grow100_HardEdges_6000x4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmoothMask24_6000x4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmoothMask24_HardEdges_6000x4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaxMask24_6000x4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaxMaskTiled24_6000x4000)->Unit(benchmark::kMillisecond);
