// Median filters and the flood fill on the photograph. Peers in the same
// sitting: bench/peers_median.sh (vips rank with one thread, Pillow's MedianFilter).
#include <benchmark/benchmark.h>

#include "BenchPhoto.h"
#include "raster/effects/FloodFill24.h"
#include "raster/effects/RankFilters24.h"
#include "raster/pixels/RectUtils.h"

static void MedianBench(benchmark::State& state, int radius) {
  const TBitmap& photo = BenchPhoto();
  TBitmap b;
  for (auto _ : state) {
    state.PauseTiming();
    b = photo;
    state.ResumeTiming();
    MedianFilter24(b, radius, UnboundedRect);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * photo.Width() * photo.Height());
}

static void BM_Median3x3_6000x4000(benchmark::State& state) { MedianBench(state, 1); }
BENCHMARK(BM_Median3x3_6000x4000)->Unit(benchmark::kMillisecond);
static void BM_Median7x7_6000x4000(benchmark::State& state) { MedianBench(state, 3); }
BENCHMARK(BM_Median7x7_6000x4000)->Unit(benchmark::kMillisecond);

// The whole picture is one area: a uniform copy filled at half opacity, and the
// photograph with the largest tolerance (every pixel matches).
static void BM_BucketFillUniform_6000x4000(benchmark::State& state) {
  const TBitmap& photo = BenchPhoto();
  TBitmap b(photo.Width(), photo.Height());
  for (auto _ : state) {
    state.PauseTiming();
    b.FillColor(clWhite);
    state.ResumeTiming();
    BucketFill(b, nullptr, 10, 10, clRed, 0, 50, UnboundedRect, nullptr);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * photo.Width() * photo.Height());
}
BENCHMARK(BM_BucketFillUniform_6000x4000)->Unit(benchmark::kMillisecond);

static void BM_BucketFillPhoto_6000x4000(benchmark::State& state) {
  const TBitmap& photo = BenchPhoto();
  TBitmap b(photo);
  for (auto _ : state) {
    // Every pixel matches the seed within 255, and painting keeps that so.
    BucketFill(b, nullptr, 10, 10, clRed, 255, 100, UnboundedRect, nullptr);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * photo.Width() * photo.Height());
}
BENCHMARK(BM_BucketFillPhoto_6000x4000)->Unit(benchmark::kMillisecond);
