// Sub-pixel sampling over the photograph: a small rotation about the centre, so
// that every target pixel takes a fractional sample, as the transforms do.
#include <benchmark/benchmark.h>

#include <cmath>

#include "BenchPhoto.h"
#include "raster/pixels/RectUtils.h"
#include "raster/pixels/ScanMan.h"

// Walks the target row by row and traces each pixel back to a point in the source, so no target
// pixel is left unwritten. The loop is the same for the four modes; only the sampler's setting,
// chosen before timing starts, differs.
static void SampleRotated(benchmark::State& state, TSamplingMode mode) {
  TBitmap src = BenchPhoto();
  TBitmap dst(src.Width(), src.Height());
  TScanLinesManagerEx s(src, UnboundedRect);
  s.SetSamplingMode(mode);
  const double a = 2.0 * M_PI / 180, c = std::cos(a), sn = std::sin(a);
  const double cx = src.Width() / 2.0, cy = src.Height() / 2.0;
  for (auto _ : state) {
    for (int y = 0; y < dst.Height(); ++y) {
      uint8_t* row = dst.ScanLine(y);
      const double dy = y - cy;
      for (int x = 0; x < dst.Width(); ++x) {
        const double dx = x - cx;
        // The centre maps onto itself, and the shift grows towards the edges. On 6000 x 4000,
        // target (0, 0) samples about (71.6, -103.5), above the picture, so the sampler also has
        // to answer for points outside the source.
        WritePixel24(row, x, s.Sample(dx * c - dy * sn + cx, dx * sn + dy * c + cy));
      }
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * src.Width() * src.Height());
}

static void BM_SampleNearest_6000x4000(benchmark::State& state) { SampleRotated(state, 0); }
static void BM_SampleBilinear_6000x4000(benchmark::State& state) { SampleRotated(state, 1); }
static void BM_SampleBicubic_6000x4000(benchmark::State& state) { SampleRotated(state, 2); }
static void BM_SampleMitchell_6000x4000(benchmark::State& state) { SampleRotated(state, 3); }
BENCHMARK(BM_SampleNearest_6000x4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SampleBilinear_6000x4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SampleBicubic_6000x4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SampleMitchell_6000x4000)->Unit(benchmark::kMillisecond);
