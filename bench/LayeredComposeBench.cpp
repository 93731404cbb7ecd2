// The layered document composing a 1920 x 1080 viewport of a 10-layer
// 6000 x 4000 document (masks, opacities, the normal and multiply blend modes,
// one drop shadow): a full paint at 100 % (middle of the canvas) and fitted to
// the window, drawn layer by layer or, with smoothing, flattened at full size
// and stretched with half-tone; the same three while only the top layer
// changes (its opacity, as a stroke or a preview changes it), the layers below
// it kept composed; and the full-size flatten the smoothed view rests on.
#include <benchmark/benchmark.h>

#include "BenchDocument.h"
#include "BenchPhoto.h"
#include "document/MyImageLayered.h"

namespace {

constexpr int ViewWidth = 1920, ViewHeight = 1080;

// Fit: zoom to the window (about 27 %); else 100 % scrolled to the middle.
void Compose(benchmark::State& state, bool Fit, TOptimizeMode Mode) {
  TMyImageLayered Doc;
  BuildBenchDocument(Doc);
  Doc.SetClientSize(ViewWidth, ViewHeight);
  Doc.SetOptimizeMode(Mode);
  if (Fit) {
    Doc.FitToWindow();
  } else {
    Doc.SetZoom(1);
    Doc.UserScroll(Doc.HorzMax() / 2, Doc.VertMax() / 2);
  }
  Doc.PaintPending();
  for (auto _ : state) {
    Doc.Invalidate();
    Doc.PaintPending();
    benchmark::ClobberMemory();
  }
  state.counters["zoom"] = Doc.GetZoom();
  state.SetItemsProcessed(int64_t(state.iterations()) * ViewWidth * ViewHeight);
}

// An edit of the top layer alone: each repaint follows a change of its opacity.
void ComposeTopLayerEdit(benchmark::State& state, bool Fit, TOptimizeMode Mode) {
  TMyImageLayered Doc;
  BuildBenchDocument(Doc);
  Doc.SetClientSize(ViewWidth, ViewHeight);
  Doc.SetOptimizeMode(Mode);
  if (Fit) {
    Doc.FitToWindow();
  } else {
    Doc.SetZoom(1);
    Doc.UserScroll(Doc.HorzMax() / 2, Doc.VertMax() / 2);
  }
  Doc.SetActiveIndex(Doc.Layers.GetCount() - 1);
  TActiveLayerEdit Edit(Doc);
  Doc.PaintPending();
  TLayerItem& Top = *Doc.GetActiveLayer();
  for (auto _ : state) {
    Top.Opacity = Top.Opacity == 40 ? 60 : 40;
    Doc.Invalidate();
    Doc.PaintPending();
    benchmark::ClobberMemory();
  }
  state.counters["zoom"] = Doc.GetZoom();
  state.SetItemsProcessed(int64_t(state.iterations()) * ViewWidth * ViewHeight);
}

// The same viewport of the background alone, for reference.
void ComposeOneLayer(benchmark::State& state, bool Fit) {
  TMyImageLayered Doc;
  Doc.NewFromBitmap(BenchPhoto(), nullptr, "fond");
  Doc.SetClientSize(ViewWidth, ViewHeight);
  if (Fit) Doc.FitToWindow();
  else Doc.UserScroll(Doc.HorzMax() / 2, Doc.VertMax() / 2);
  Doc.PaintPending();
  for (auto _ : state) {
    Doc.Invalidate();
    Doc.PaintPending();
    benchmark::ClobberMemory();
  }
}

// The whole document flattened at full size, as the smoothed view does before
// its area-averaging stretch: each view pixel is the mean of every flattened
// pixel under it, so this is the floor of that view.
void Flatten(benchmark::State& state) {
  TMyImageLayered Doc;
  BuildBenchDocument(Doc);
  Doc.FlattenToPicture(false);
  for (auto _ : state) {
    Doc.FlattenToPicture(false);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * Doc.Picture.Width() * Doc.Picture.Height());
}

}  // namespace

BENCHMARK(Flatten)->Name("BM_Layered_Flatten10_6000x4000")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compose, zoom100, false, omNone)
    ->Name("BM_Layered_Compose10_1920x1080_6000x4000_Zoom100")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compose, fitted, true, omNone)
    ->Name("BM_Layered_Compose10_1920x1080_6000x4000_Fitted")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Compose, fittedSmooth, true, omReduction)
    ->Name("BM_Layered_Compose10_1920x1080_6000x4000_Fitted_Halftone")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ComposeOneLayer, zoom100, false)
    ->Name("BM_Layered_Compose1_1920x1080_6000x4000_Zoom100")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ComposeOneLayer, fitted, true)
    ->Name("BM_Layered_Compose1_1920x1080_6000x4000_Fitted")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ComposeTopLayerEdit, zoom100, false, omNone)
    ->Name("BM_Layered_ComposeTopEdit10_1920x1080_6000x4000_Zoom100")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ComposeTopLayerEdit, fitted, true, omNone)
    ->Name("BM_Layered_ComposeTopEdit10_1920x1080_6000x4000_Fitted")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ComposeTopLayerEdit, fittedSmooth, true, omReduction)
    ->Name("BM_Layered_ComposeTopEdit10_1920x1080_6000x4000_Fitted_Halftone")
    ->Unit(benchmark::kMillisecond);
