// Per-pixel filters on the photograph, in place on a fresh copy each iteration
// (the copy is not timed). BM_CopyRows24 is the floor they are compared with.
#include <benchmark/benchmark.h>

#include <cstring>

#include "BenchPhoto.h"
#include "raster/kernels/Filtres24.h"
#include "raster/pixels/RectUtils.h"

template <class Op>
static void RunOnPhoto(benchmark::State& state, Op op) {
  const TBitmap& src = BenchPhoto();
  TBitmap pic(src.Width(), src.Height());
  const size_t rowBytes = size_t(src.Width()) * 3;
  for (auto _ : state) {
    state.PauseTiming();
    for (int y = 0; y < src.Height(); ++y) std::memcpy(pic.ScanLine(y), src.ScanLine(y), rowBytes);
    state.ResumeTiming();
    op(pic);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * src.Width() * src.Height());
}

static void BM_Grayscale24_6000x4000(benchmark::State& state) {
  RunOnPhoto(state, [](TBitmap& pic) { Grayscale24(pic, UnboundedRect); });
}
BENCHMARK(BM_Grayscale24_6000x4000)->Unit(benchmark::kMillisecond);

// Arg: the block size.
static void BM_Mosaic24_6000x4000(benchmark::State& state) {
  RunOnPhoto(state, [&](TBitmap& pic) { Mosaic24(pic, int(state.range(0)), UnboundedRect); });
}
BENCHMARK(BM_Mosaic24_6000x4000)->Arg(3)->Arg(16)->Unit(benchmark::kMillisecond);

// Bands of two rows every five, as the artistic filters draw them.
static void BM_TintHorizontalLines24_6000x4000(benchmark::State& state) {
  RunOnPhoto(state, [](TBitmap& pic) { TintHorizontalLines24(pic, 2, 3, clWhite, 33, UnboundedRect); });
}
BENCHMARK(BM_TintHorizontalLines24_6000x4000)->Unit(benchmark::kMillisecond);
