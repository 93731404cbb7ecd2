// Colour reduction of the 6000 x 4000 photograph: the octree palette with
// Floyd-Steinberg dithering (the GIF writer's default), and its parts.
#include <benchmark/benchmark.h>

#include "BenchPhoto.h"
#include "raster/effects/IndexedColours24.h"
#include "raster/pixels/ColorCount.h"
#include "raster/pixels/ColorReduction.h"

static void BM_QuantizeOctree256FloydSteinberg_6000x4000(benchmark::State& state) {
  // Copied once before the timing; the loop quantizes this same picture at every pass.
  TBitmap src = BenchPhoto();
  for (auto _ : state) {
    // The result is created and destroyed inside the timed loop, so its allocation and release are
    // part of the figure. No palette is passed in, unlike in the dithering benchmark below.
    TBitmap out = QuantizeBitmap(src, 7, 1, {}, 8);
    benchmark::DoNotOptimize(out.Bits());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * src.Width() * src.Height());
}
BENCHMARK(BM_QuantizeOctree256FloydSteinberg_6000x4000)->Unit(benchmark::kMillisecond);

static void BM_BuildOptimizedPalette256_6000x4000(benchmark::State& state) {
  TBitmap src = BenchPhoto();
  // The palette step alone, with the same arguments as the palette prepared for the dithering
  // benchmark. Passing the result to DoNotOptimize keeps the call from being removed.
  for (auto _ : state) benchmark::DoNotOptimize(BuildOptimizedPalette(src, 256, 8, false));
  state.SetItemsProcessed(int64_t(state.iterations()) * src.Width() * src.Height());
}
BENCHMARK(BM_BuildOptimizedPalette256_6000x4000)->Unit(benchmark::kMillisecond);

// Dithering alone, over a palette built once; Arg is the dither code.
static void BM_DitherOverPalette256_6000x4000(benchmark::State& state) {
  TBitmap src = BenchPhoto();
  // Built before the loop, so the time below holds the mapping of pixels to the palette and not
  // the search for its colours.
  const TPaletteEntries palette = BuildOptimizedPalette(src, 256, 8, false);
  for (auto _ : state) {
    // The codes run are 0, 1 and 5. Code 1 is also the one used by the full octree run above, so
    // that case can be set against it to see the palette's share.
    TBitmap out = QuantizeBitmap(src, 9, int(state.range(0)), palette, 8);
    benchmark::DoNotOptimize(out.Bits());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * src.Width() * src.Height());
}
BENCHMARK(BM_DitherOverPalette256_6000x4000)->Arg(0)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

static void BM_CountBitmapColors_6000x4000(benchmark::State& state) {
  const TBitmap& src = BenchPhoto();
  // Counting takes the picture as const, so no fresh copy or timer pause is needed between passes.
  for (auto _ : state) benchmark::DoNotOptimize(CountBitmapColors(src));
  state.SetItemsProcessed(int64_t(state.iterations()) * src.Width() * src.Height());
}
BENCHMARK(BM_CountBitmapColors_6000x4000)->Unit(benchmark::kMillisecond);

static void BM_ReduceBitmapColors256Dithered_6000x4000(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    // The reduction works in place, so each pass needs an unreduced picture. The copy is made with
    // the clock stopped, but pic is destroyed at the end of the pass with the clock running.
    TBitmap pic = BenchPhoto();
    state.ResumeTiming();
    ReduceBitmapColors(pic, 256, 1, {});
    benchmark::DoNotOptimize(pic.Bits());
  }
}
BENCHMARK(BM_ReduceBitmapColors256Dithered_6000x4000)->Unit(benchmark::kMillisecond);

// Image > Mode > "Couleurs indexées...": the "256 couleurs" preview with
// "Diffusion" ticked (an own palette of 254 colours, Floyd-Steinberg).
static void BM_IndexedColours256Diffusion_6000x4000(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    // Fresh for each pass for the same reason: a second reduction would start from a picture that
    // already has few colours and would not measure the same work.
    TBitmap pic = BenchPhoto();
    state.ResumeTiming();
    ReduceOptimized24(pic, 256, true);
    benchmark::DoNotOptimize(pic.Bits());
  }
  // The size comes from the shared photograph because pic no longer exists after the loop.
  state.SetItemsProcessed(int64_t(state.iterations()) * BenchPhoto().Width() * BenchPhoto().Height());
}
BENCHMARK(BM_IndexedColours256Diffusion_6000x4000)->Unit(benchmark::kMillisecond);
