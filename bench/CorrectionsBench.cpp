// The histogram and levels of the photograph, and the horizon and the
// perspective correction applied to it (bicubic, cropped), as the dialogs'
// OK runs them on the background.
#include <benchmark/benchmark.h>

#include "BenchPhoto.h"
#include "raster/pixels/Levels.h"
#include "raster/resample/Corrections24.h"

static void BM_ComputeHistogram_6000x4000(benchmark::State& state) {
  const TBitmap& src = BenchPhoto();
  const TRect all(0, 0, src.Width(), src.Height());
  for (auto _ : state) benchmark::DoNotOptimize(ComputeHistogram(src, all).N);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.Width()) * src.Height() * 3);
}
BENCHMARK(BM_ComputeHistogram_6000x4000)->Unit(benchmark::kMillisecond);

static void BM_ApplyLevels_6000x4000(benchmark::State& state) {
  TBitmap b(BenchPhoto());
  const TRect all(0, 0, b.Width(), b.Height());
  TLevels l;
  l.InBlack = 20;
  l.InWhite = 230;
  l.OutBlack = 10;
  l.OutWhite = 245;
  for (double& g : l.Gamma) g = 1.3;
  for (auto _ : state) {
    ApplyLevels(b, l, all);
    benchmark::ClobberMemory();
  }
  // Read and written once, as the copy floor counts it.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(b.Width()) * b.Height() * 3 * 2);
}
BENCHMARK(BM_ApplyLevels_6000x4000)->Unit(benchmark::kMillisecond);

static void BM_StraightenPicture5Bicubic_6000x4000(benchmark::State& state) {
  const TBitmap& src = BenchPhoto();
  TBitmap t;
  for (auto _ : state) {
    StraightenPicture(src, t, 5, true, 2);
    benchmark::DoNotOptimize(t.Bits());
  }
}
BENCHMARK(BM_StraightenPicture5Bicubic_6000x4000)->Unit(benchmark::kMillisecond);

static void BM_CorrectPerspectiveBicubic_6000x4000(benchmark::State& state) {
  const TBitmap& src = BenchPhoto();
  // A façade narrower at the top: the top corners 10 % in.
  const TPoint quad[4] = {{600, 0}, {5399, 0}, {5999, 3999}, {0, 3999}};
  TBitmap t;
  for (auto _ : state) {
    TProjectiveTransformation c;
    SetPerspectiveCorrection(c, quad);
    CorrectPerspective(src, t, c, true, 2);
    benchmark::DoNotOptimize(t.Bits());
  }
}
BENCHMARK(BM_CorrectPerspectiveBicubic_6000x4000)->Unit(benchmark::kMillisecond);
