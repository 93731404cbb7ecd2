// The layered document composing a 1920 x 1080 viewport of a 10-layer
// 6000 x 4000 document (masks, opacities, the normal and multiply blend modes,
// one drop shadow): a full paint at 100 % (middle of the canvas) and fitted to
// the window, drawn layer by layer or, with smoothing, flattened at full size
// and stretched with half-tone.
#include <benchmark/benchmark.h>

#include "BenchPhoto.h"
#include "document/MyImageLayered.h"
#include "raster/pixels/Paste24.h"

namespace {

constexpr int ViewWidth = 1920, ViewHeight = 1080;

TBitmap Crop(const TBitmap& Source, TRect R) {
  TBitmap B;
  NewBitmap24(B, R.Width(), R.Height(), clWhite);
  PasteRegion24(Source, R, B, 0, 0, TRect(0, 0, R.Width(), R.Height()));
  return B;
}

struct TLayerSpec {
  TRect Place;  // on the canvas; the pixels come from the same place of the photograph
  bool Masked;
  int Opacity;
  int BlendMode;  // 0 normal, 6 multiply
  bool Shadow;
};

const TLayerSpec Specs[] = {
    {{500, 400, 4500, 3400}, true, 80, 0, false},   {{2500, 1500, 5500, 3500}, false, 60, 6, false},
    {{200, 200, 5200, 3700}, true, 100, 0, false},  {{1000, 1000, 3000, 3000}, true, 70, 0, true},
    {{0, 0, 6000, 4000}, true, 50, 6, false},       {{1800, 800, 5300, 3300}, false, 40, 0, false},
    {{2700, 1400, 4200, 2400}, true, 90, 6, false}, {{700, 600, 5200, 3600}, true, 30, 0, false},
    {{2200, 1200, 4700, 3000}, true, 100, 6, false},
};

void BuildDocument(TMyImageLayered& Doc) {
  const TBitmap& Photo = BenchPhoto();
  const TBitmap& Mask = BenchMask();
  Doc.NewFromBitmap(Photo, nullptr, "fond");
  for (const TLayerSpec& S : Specs) {
    const TBitmap Image = Crop(Photo, S.Place);
    const TBitmap M = S.Masked ? Crop(Mask, S.Place) : TBitmap();
    const int i = Doc.AddBitmapLayer(Image, S.Masked ? &M : nullptr, "calque", S.Opacity, S.Place.TopLeft());
    TLayerItem& L = Doc.Layers.GetItem(i);
    L.BlendMode = S.BlendMode;
    L.ShadowParams.Enabled = S.Shadow ? 1 : 0;
  }
}

// Fit: zoom to the window (about 27 %); else 100 % scrolled to the middle.
void Compose(benchmark::State& state, bool Fit, TOptimizeMode Mode) {
  TMyImageLayered Doc;
  BuildDocument(Doc);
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

}  // namespace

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
