// Brush dabs as one mouse move paints them (radius 50 on the photograph), the
// tips the tools build when the size changes, and one edge-mask recipe.
#include <benchmark/benchmark.h>

#include "BenchPhoto.h"
#include "platform/Numerics.h"
#include "raster/effects/ArtisticFilters24.h"
#include "raster/effects/BrushDabs24.h"
#include "raster/pixels/RectUtils.h"

namespace {

// Dabs walk along a row so that each one meets fresh pixels, as a stroke does.
template <class F>
void DabBench(benchmark::State& state, F dab) {
  // A private copy, since the dabs write into it. It is not restored between dabs, so the painting
  // builds up over the run.
  TBitmap b = BenchPhoto();
  int x = 100;
  for (auto _ : state) {
    dab(b, x, 2000);
    // On a 6000-pixel row, x runs 100, 107 and so on up to 5896, then returns to 100, as 5903
    // would pass the limit of 5900. That is 829 dabs before the walk meets pixels it has already
    // painted. The margin of 100 keeps a dab of radius 50 inside the picture.
    x = x + 7 < b.Width() - 100 ? x + 7 : 100;
    benchmark::ClobberMemory();
  }
  // An item here is one dab, not one pixel.
  state.SetItemsProcessed(int64_t(state.iterations()));
}

}  // namespace

static void BM_BlurDab_R50(benchmark::State& state) {
  DabBench(state, [](TBitmap& b, int x, int y) { BlurDab(b, x, y, 50, 80, UnboundedRect); });
}
BENCHMARK(BM_BlurDab_R50)->Unit(benchmark::kMicrosecond);

static void BM_SmudgeDab_R50(benchmark::State& state) {
  // The 7, 0 pair equals the step of DabBench: seven pixels along the row and none down.
  DabBench(state, [](TBitmap& b, int x, int y) { SmudgeDab(b, nullptr, x, y, 50, 80, 7, 0, UnboundedRect); });
}
BENCHMARK(BM_SmudgeDab_R50)->Unit(benchmark::kMicrosecond);

static void BM_CloneDab_R50(benchmark::State& state) {
  // The source is the shared photograph and not the bitmap being painted, so earlier dabs do not
  // change what later ones copy.
  const TBitmap& source = BenchPhoto();
  DabBench(state, [&](TBitmap& b, int x, int y) {
    CloneDab(source, nullptr, b, nullptr, x, y, 50, 30, 40, 80, UnboundedRect, false);
  });
}
BENCHMARK(BM_CloneDab_R50)->Unit(benchmark::kMicrosecond);

static void BM_SprayDab_R50(benchmark::State& state) {
  // A fixed seed, set again each time the benchmark function is entered, makes the random sequence
  // repeat from run to run.
  RandSeed = 1;
  DabBench(state, [](TBitmap& b, int x, int y) { SprayDab(b, nullptr, x, y, 50, 80, clRed, 10, UnboundedRect); });
}
BENCHMARK(BM_SprayDab_R50)->Unit(benchmark::kMicrosecond);

static void BM_ScatterDab_R50(benchmark::State& state) {
  // Seeded as for the spray, so that runs scatter pixels alike and their times can be compared.
  RandSeed = 1;
  DabBench(state, [](TBitmap& b, int x, int y) { ScatterDab(b, x, y, 50, 80, 0, UnboundedRect); });
}
BENCHMARK(BM_ScatterDab_R50)->Unit(benchmark::kMicrosecond);

static void BM_RetouchSoftenDab_R50(benchmark::State& state) {
  const TBitmap& source = BenchPhoto();
  DabBench(state, [&](TBitmap& b, int x, int y) { RetouchDab(b, source, x, y, 50, 80, 4, UnboundedRect); });
}
BENCHMARK(BM_RetouchSoftenDab_R50)->Unit(benchmark::kMicrosecond);

static void BM_MakeSoftBrushTip_R100(benchmark::State& state) {
  // Kept outside the loop, so every pass hands the same bitmap to MakeBrushTip, as a tool does
  // when its size changes.
  TBitmap tip;
  for (auto _ : state) {
    MakeBrushTip(tip, 1, 100);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MakeSoftBrushTip_R100)->Unit(benchmark::kMicrosecond);

static void BM_FiltreContoursNet_6000x4000(benchmark::State& state) {
  const TBitmap& photo = BenchPhoto();
  TBitmap b;
  for (auto _ : state) {
    state.PauseTiming();
    // The filter reads from photo and writes into b. Resetting b with the clock stopped gives each
    // pass the same starting picture.
    b = photo;
    state.ResumeTiming();
    FiltreContoursNet(b, photo, UnboundedRect);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * photo.Width() * photo.Height());
}
BENCHMARK(BM_FiltreContoursNet_6000x4000)->Unit(benchmark::kMillisecond);
