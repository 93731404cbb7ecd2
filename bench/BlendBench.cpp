// Layer composition on the photograph: a layer blended over a picture of the
// same size with opacity and mask (each mode, and ten layers in a row), and a
// Porter-Duff merge into a layer with its own mask (bench/pillow_composite.py
// times Pillow's alpha_composite of the same size for comparison).
#include <benchmark/benchmark.h>

#include <cstring>

#include "BenchPhoto.h"
#include "raster/composite/BlendModes24.h"
#include "raster/composite/LayerMerge24.h"
#include "raster/pixels/RectUtils.h"

namespace {

// The photograph upside down, so that source and destination differ everywhere.
const TBitmap& Under() {
  static const TBitmap under = [] {
    const TBitmap& p = BenchPhoto();
    TBitmap b(p.Width(), p.Height());
    for (int y = 0; y < p.Height(); ++y)
      std::memcpy(b.ScanLine(y), p.ScanLine(p.Height() - 1 - y), size_t(p.Width()) * 3);
    return b;
  }();
  return under;
}

void Pixels(benchmark::State& state, int layers) {
  const TBitmap& p = BenchPhoto();
  state.SetItemsProcessed(int64_t(state.iterations()) * p.Width() * p.Height() * layers);
}

}  // namespace

// Arg: the blend mode.
static void BM_BlendRegion24_OpacityMask_6000x4000(benchmark::State& state) {
  const TBitmap& src = BenchPhoto();
  const TBitmap& mask = BenchMask();  // made before the timing
  TBitmap dst = Under();
  for (auto _ : state) {
    BlendRegion24(src, UnboundedRect, dst, 0, 0, UnboundedRect, 70, &mask, TBlendMode(state.range(0)));
    benchmark::ClobberMemory();
  }
  Pixels(state, 1);
}
BENCHMARK(BM_BlendRegion24_OpacityMask_6000x4000)->DenseRange(0, 11)->Unit(benchmark::kMillisecond);

static void BM_BlendRegion24_TenNormalLayers_6000x4000(benchmark::State& state) {
  const TBitmap& src = BenchPhoto();
  TBitmap dst = Under();
  for (auto _ : state) {
    for (int i = 0; i < 10; ++i) BlendRegion24(src, UnboundedRect, dst, 0, 0, UnboundedRect, 70, &BenchMask(), 0);
    benchmark::ClobberMemory();
  }
  Pixels(state, 10);
}
BENCHMARK(BM_BlendRegion24_TenNormalLayers_6000x4000)->Unit(benchmark::kMillisecond);

// Arg: the blend mode. The target's mask is restored before each merge, outside the timing.
static void BM_MergeLayerRegion24_MaskedLayer_6000x4000(benchmark::State& state) {
  const TBitmap& src = BenchPhoto();
  TBitmap dst = Under();
  TBitmap ramp(src.Width(), src.Height());
  for (int y = 0; y < ramp.Height(); ++y) {
    uint8_t* r = ramp.ScanLine(y);
    for (int x = 0; x < ramp.Width(); ++x) std::memset(r + 3 * x, x * 255 / (ramp.Width() - 1), 3);
  }
  TBitmap dstMask;
  for (auto _ : state) {
    state.PauseTiming();
    dstMask.Assign(ramp);
    state.ResumeTiming();
    MergeLayerRegionBlend(src, &BenchMask(), UnboundedRect, TBlendMode(state.range(0)), dst, &dstMask, 0, 0,
                          UnboundedRect, 80);
    benchmark::ClobberMemory();
  }
  Pixels(state, 1);
}
BENCHMARK(BM_MergeLayerRegion24_MaskedLayer_6000x4000)->Arg(0)->Arg(6)->Unit(benchmark::kMillisecond);
