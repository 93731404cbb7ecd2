// The image view drawing a 1920 x 1080 viewport of the photograph: a full
// paint at three zooms, and a scroll by a tenth of the viewport (the buffer
// shifts and only the uncovered strip is drawn).
#include <benchmark/benchmark.h>

#include "BenchPhoto.h"
#include "document/MyCustomImage.h"

namespace {

constexpr int ViewWidth = 1920, ViewHeight = 1080;

// A view of the photograph at the zoom, scrolled to the middle of the content.
void ShowPhoto(TMyCustomImage& v, double zoom, TOptimizeMode mode) {
  v.Picture = BenchPhoto();
  v.PictureChanged();
  v.SetClientSize(ViewWidth, ViewHeight);
  v.PaintPending();
  v.SetOptimizeMode(mode);
  v.SetZoom(zoom);
  v.UserScroll(v.HorzMax() / 2, v.VertMax() / 2);
}

void FullPaint(benchmark::State& state, double zoom, TOptimizeMode mode) {
  TMyCustomImage v;
  ShowPhoto(v, zoom, mode);
  for (auto _ : state) {
    v.Invalidate();
    v.PaintPending();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * ViewWidth * ViewHeight);
}

void Scroll(benchmark::State& state, double zoom, TOptimizeMode mode, int dx, int dy) {
  TMyCustomImage v;
  ShowPhoto(v, zoom, mode);
  int sign = 1;
  for (auto _ : state) {
    v.UserScroll(v.HorzPosition() + sign * dx, v.VertPosition() + sign * dy);
    sign = -sign;
    benchmark::ClobberMemory();
  }
}

}  // namespace

BENCHMARK_CAPTURE(FullPaint, zoom100, 1.0, omNone)->Name("BM_ImageView_Paint1920x1080_6000x4000_Zoom100")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FullPaint, zoom33, 0.33, omNone)->Name("BM_ImageView_Paint1920x1080_6000x4000_Zoom33")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FullPaint, zoom400, 4.0, omNone)->Name("BM_ImageView_Paint1920x1080_6000x4000_Zoom400")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FullPaint, zoom33smooth, 0.33, omReduction)
    ->Name("BM_ImageView_Paint1920x1080_6000x4000_Zoom33_Halftone")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Scroll, across, 1.0, omNone, ViewWidth / 10, 0)
    ->Name("BM_ImageView_Scroll1920x1080_6000x4000_Zoom100_10pctAcross")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Scroll, down, 1.0, omNone, 0, ViewHeight / 10)
    ->Name("BM_ImageView_Scroll1920x1080_6000x4000_Zoom100_10pctDown")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Scroll, smooth, 0.33, omReduction, ViewWidth / 10, 0)
    ->Name("BM_ImageView_Scroll1920x1080_6000x4000_Zoom33_Halftone_10pctAcross")
    ->Unit(benchmark::kMillisecond);
