// Distortions, artistic filters and mask operations on the 6000 x 4000
// photograph, in place where the routine works in place: each run starts again
// from a fresh copy made outside the timing.
#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>

#include "BenchPhoto.h"
#include "raster/effects/ArtisticFilters24.h"
#include "raster/effects/Distortions24.h"
#include "raster/effects/GreyMasks24.h"
#include "raster/kernels/Filtres24.h"
#include "raster/pixels/Paste24.h"
#include "raster/pixels/RectUtils.h"

namespace {

// The loop runs over To's height while the length of each copy comes from From, so both bitmaps
// need the same size and pixel format; otherwise a row or the whole picture is overrun.
void CopyRows(const TBitmap& From, TBitmap& To) {
  for (int y = 0; y < To.Height(); ++y) std::memcpy(To.ScanLine(y), From.ScanLine(y), From.RowBytes());
}

// The op overwrites its input, so the source is copied back before each run; without that, the
// second iteration would filter an already filtered picture. The bitmap itself is made once,
// before the loop, and the pause keeps the copy out of the measured time.
void InPlace(benchmark::State& state, const TBitmap& source, const std::function<void(TBitmap&)>& op) {
  TBitmap b = source;
  for (auto _ : state) {
    state.PauseTiming();
    CopyRows(source, b);
    state.ResumeTiming();
    op(b);
    benchmark::ClobberMemory();
  }
  // Items are pixels, 6000 x 4000 = 24 million an iteration. The cast comes first so that the
  // whole product is computed in 64 bits: 90 iterations already exceed a 32-bit int.
  state.SetItemsProcessed(int64_t(state.iterations()) * source.Width() * source.Height());
}

// Source to a distinct target of the same size.
void Distortion(benchmark::State& state, const std::function<void(const TBitmap&, TBitmap&)>& op) {
  const TBitmap& photo = BenchPhoto();
  // Starting as a copy of the photograph gives the target its size and format. It is not refreshed
  // between runs: the op reads the const photograph, and the target merely carries the previous
  // result into the next run.
  TBitmap target = photo;
  for (auto _ : state) {
    op(photo, target);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * photo.Width() * photo.Height());
}

// The mask of the photograph cut at mid-grey: long hard edges everywhere.
const TBitmap& HardMask() {
  // Built on the first call and shared afterwards. Callers get a const reference and must work on
  // a copy, as InPlace does.
  static const TBitmap mask = [] {
    TBitmap m = BenchMask();
    for (int y = 0; y < m.Height(); ++y) {
      uint8_t* p = m.ScanLine(y);
      // Each byte is cut on its own: 127 becomes 0, 150 stays 150, 200 becomes 255. Greys from 128
      // to 199 therefore survive, unlike in the two-valued mask of GreyMasksBench.cpp, so timings
      // on the two masks are not directly comparable.
      for (int x = 0; x < m.Width() * 3; ++x) p[x] = p[x] < 128 ? 0 : p[x] < 200 ? p[x] : 255;
    }
    return m;
  }();
  return mask;
}

}  // namespace

// Name() replaces the default Distortion/twirl in the results. The closing argument is 1 in the
// runs named Bilinear and 2 in the one named Bicubic, so change the name together with it.
BENCHMARK_CAPTURE(Distortion, twirl, [](const TBitmap& s, TBitmap& d) { TransformTwirl(s, d, clWhite, 3, UnboundedRect, 1); })
    ->Name("BM_TransformTwirlBilinear_6000x4000")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Distortion, lens, [](const TBitmap& s, TBitmap& d) { TransformLens(s, d, clNone, 0.45, UnboundedRect, 2); })
    ->Name("BM_TransformLensBicubic_6000x4000")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Distortion, trapeze, [](const TBitmap& s, TBitmap& d) { TransformTrapeze(s, d, clNone, 0.7, 1, 1, 0.8, UnboundedRect, 1); })
    ->Name("BM_TransformTrapezeBilinear_6000x4000")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Distortion, ripple, [](const TBitmap& s, TBitmap& d) { TransformRippleTo(s, d, 40, 12, true, UnboundedRect); })
    ->Name("BM_TransformRipple_6000x4000")->Unit(benchmark::kMillisecond);

// The macro evaluates HardMask() when the benchmark runs, as an argument of InPlace, so the mask
// is ready before the timed loop starts.
BENCHMARK_CAPTURE(InPlace, grow1, HardMask(), [](TBitmap& m) { GrowShrinkMask(m, 1, UnboundedRect); })
    ->Name("BM_GrowShrinkMask_Grow1_HardEdges_6000x4000")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(InPlace, antialias, HardMask(), [](TBitmap& m) { AntialiasMask(m, UnboundedRect, 33); })
    ->Name("BM_AntialiasMask33_HardEdges_6000x4000")->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(InPlace, oil, BenchPhoto(), [](TBitmap& b) { FiltreOil(b, 5, UnboundedRect); })
    ->Name("BM_FiltreOil_6000x4000")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(InPlace, aqua, BenchPhoto(), [](TBitmap& b) { FiltreAqua(b, 3, false, true, UnboundedRect); })
    ->Name("BM_FiltreAqua_6000x4000")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(InPlace, comics, BenchPhoto(), [](TBitmap& b) { FiltreComics(b, 60, 30, true, true, UnboundedRect); })
    ->Name("BM_FiltreComics_6000x4000")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(InPlace, charcoal, BenchPhoto(), [](TBitmap& b) { FiltreCharcoal(b, 100, 200, false, true, UnboundedRect); })
    ->Name("BM_FiltreCharcoal_6000x4000")->Unit(benchmark::kMillisecond);
// The filter gets the untouched photograph beside the bitmap it overwrites. Both hold the same
// pixels when a run starts, and only b changes.
BENCHMARK_CAPTURE(InPlace, pencil, BenchPhoto(), [](TBitmap& b) { FiltreColorPencil(b, BenchPhoto(), 8, UnboundedRect); })
    ->Name("BM_FiltreColorPencil_6000x4000")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(InPlace, ancienne, BenchPhoto(), [](TBitmap& b) { FiltrePhotoAncienne(b, UnboundedRect); })
    ->Name("BM_FiltrePhotoAncienne_6000x4000")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(InPlace, couleurs, BenchPhoto(), [](TBitmap& b) { FiltreContoursCouleurs(b, BenchPhoto(), UnboundedRect); })
    ->Name("BM_FiltreContoursCouleurs_6000x4000")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(InPlace, verre, BenchPhoto(), [](TBitmap& b) { FiltreVerre(b, BenchPhoto(), 8, UnboundedRect); })
    ->Name("BM_FiltreVerre_6000x4000")->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(InPlace, saturation, BenchPhoto(), [](TBitmap& b) { Saturation24(b, 77, UnboundedRect); })
    ->Name("BM_Saturation24_6000x4000")->Unit(benchmark::kMillisecond);
// BenchMask() serves twice, as the picture pasted and, through the pointer, as the mask that goes
// with it; the photograph's copy is the destination.
BENCHMARK_CAPTURE(InPlace, pastemasked, BenchPhoto(), [](TBitmap& b) { PasteRegionMaskedOpacity24(BenchMask(), UnboundedRect, b, 0, 0, UnboundedRect, 100, &BenchMask()); })
    ->Name("BM_PasteRegionMaskedOpacity24_6000x4000")->Unit(benchmark::kMillisecond);
