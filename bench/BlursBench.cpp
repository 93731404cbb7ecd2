// Blurs and the 3 x 3 sharpen on the photograph, in place on a fresh copy each
// iteration (the copy is timed apart and not counted). Peers: bench/peers_blur.py.
#include <benchmark/benchmark.h>

#include <cstring>

#include "BenchPhoto.h"
#include "raster/kernels/Blur24.h"
#include "raster/kernels/Convolution.h"
#include "raster/kernels/GBlur.h"
#include "raster/kernels/MatrixConst.h"
#include "raster/pixels/RectUtils.h"

namespace {

// Times Fn on one bitmap that is reused for the whole run. Before each pass the photograph is
// copied back row by row with the clock stopped; without that, the second pass would filter an
// already filtered picture. The rate is in pixels, 24 million per pass for a 6000 x 4000 picture.
template <class F>
void RunInPlace(benchmark::State& state, F&& Fn) {
  const TBitmap& src = BenchPhoto();
  TBitmap pic(src.Width(), src.Height());
  const size_t rowBytes = size_t(src.Width()) * 3;
  for (auto _ : state) {
    state.PauseTiming();
    for (int y = 0; y < src.Height(); ++y) std::memcpy(pic.ScanLine(y), src.ScanLine(y), rowBytes);
    state.ResumeTiming();
    Fn(pic);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * src.Width() * src.Height());
}

}  // namespace

// Starts from the photograph at each pass through RunInPlace, so its time can be set directly
// beside the sigma 12 run below.
static void BM_GaussianBlur24_Sigma5_6000x4000(benchmark::State& state) {
  RunInPlace(state, [](TBitmap& p) { GaussianBlur24(p, 5, UnboundedRect); });
}
BENCHMARK(BM_GaussianBlur24_Sigma5_6000x4000)->Unit(benchmark::kMillisecond);

// The same call as the sigma 5 run with only the strength changed, which shows how the cost grows
// with sigma.
static void BM_GaussianBlur24_Sigma12_6000x4000(benchmark::State& state) {
  RunInPlace(state, [](TBitmap& p) { GaussianBlur24(p, 12, UnboundedRect); });
}
BENCHMARK(BM_GaussianBlur24_Sigma12_6000x4000)->Unit(benchmark::kMillisecond);

// Has its own loop because RunInPlace restores the photograph, while this one must start from the
// grey mask. It reports time alone, with no pixel rate.
static void BM_GaussianBlurMask_Sigma5_6000x4000(benchmark::State& state) {
  const TBitmap& mask = BenchMask();
  TBitmap pic(mask.Width(), mask.Height());
  for (auto _ : state) {
    state.PauseTiming();
    // Puts the unblurred mask back, so that blurs do not pile up from one pass to the next.
    pic = mask;
    state.ResumeTiming();
    GaussianBlurMask(pic, 5, UnboundedRect);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_GaussianBlurMask_Sigma5_6000x4000)->Unit(benchmark::kMillisecond);

static void BM_BoxBlur24_Radius5_6000x4000(benchmark::State& state) {
  RunInPlace(state, [](TBitmap& p) { BoxBlur24(p, 5, 5, UnboundedRect); });
}
BENCHMARK(BM_BoxBlur24_Radius5_6000x4000)->Unit(benchmark::kMillisecond);

// Ten times the radius of the run above on the same pixels: if the two times are close, the cost
// hardly depends on the radius.
static void BM_BoxBlur24_Radius50_6000x4000(benchmark::State& state) {
  RunInPlace(state, [](TBitmap& p) { BoxBlur24(p, 50, 50, UnboundedRect); });
}
BENCHMARK(BM_BoxBlur24_Radius50_6000x4000)->Unit(benchmark::kMillisecond);

static void BM_Sharpen3x3_6000x4000(benchmark::State& state) {
  // Built once, outside the timing. The lambda holds it by reference, which is fine because
  // RunInPlace returns before m goes out of scope.
  const TFilterMatrix m = MatrixFromKernel3x3(KernelSharpen);
  RunInPlace(state, [&](TBitmap& p) { ApplyFilterMatrix(p, m, 100, 0, UnboundedRect); });
}
BENCHMARK(BM_Sharpen3x3_6000x4000)->Unit(benchmark::kMillisecond);
