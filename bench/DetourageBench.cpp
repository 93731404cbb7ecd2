// The optimised cut-out's fill and the colour transparency mask on the
// 6000 x 4000 photograph. The fill is serial by nature; the mask's key test
// and its edge treatment run over every core.
#include <benchmark/benchmark.h>

#include <cstring>

#include "BenchPhoto.h"
#include "raster/effects/Detourage24.h"

namespace {

const TBitmap& ClearMask() {
  static const TBitmap mask = [] {
    TBitmap m(BenchPhoto().Width(), BenchPhoto().Height(), pf24bit);
    m.FillColor(clBlack);
    return m;
  }();
  return mask;
}

// Both directions with "Optimiser", from the photograph's borders.
void BM_DetourageFromBorders_BothOptimised_6000x4000(benchmark::State& state) {
  const TBitmap& photo = BenchPhoto();
  TBitmap out = ClearMask();
  TDetourageParams p;
  p.NeighbourTest = true;
  const TRect all(0, 0, photo.Width(), photo.Height());
  for (auto _ : state) {
    benchmark::DoNotOptimize(DetourageFromBorders(photo, ClearMask(), p, all, out));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * photo.Width() * photo.Height());
}

// Key colour the top-left pixel, tolerance 30, "Contour progressif".
void BM_ColourKeyMask24_Progressive_6000x4000(benchmark::State& state) {
  const TBitmap& photo = BenchPhoto();
  TBitmap picture = photo;
  const TColor key = photo.GetPixel(0, 0);
  for (auto _ : state) {
    state.PauseTiming();
    for (int y = 0; y < photo.Height(); ++y) std::memcpy(picture.ScanLine(y), photo.ScanLine(y), photo.RowBytes());
    state.ResumeTiming();
    ColourKeyMask24(picture, key, 30, meProgressive);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * photo.Width() * photo.Height());
}

}  // namespace

BENCHMARK(BM_DetourageFromBorders_BothOptimised_6000x4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColourKeyMask24_Progressive_6000x4000)->Unit(benchmark::kMillisecond);
