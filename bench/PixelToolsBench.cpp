// The one-click tools and the clone stamp on the 6000 x 4000 photograph, as
// their handlers run them: the fill click at tolerance 12 (undo snapshot,
// region fill, undo region stored), the wand click with "Couleur" (colour
// mask, transparent pixels, the selection traced from the mask), and a
// 2,000-point clone stroke of radius 100 through the stroke engine.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "BenchPhoto.h"
#include "BenchWindow.h"
#include "document/SelMask.h"
#include "document/SelectionControl.h"
#include "document/UndoRoad.h"
#include "raster/effects/BrushDabs24.h"
#include "raster/effects/FloodFill24.h"
#include "raster/effects/GreyMasks24.h"
#include "tools/stroke/Stroke.h"

namespace {

class TQuietWindow : public TBenchWindow {
 public:
  TQuietWindow() : TBenchWindow(nullptr, false) {}
  void AfterCommandRefresh() override {
    Before.Clear();
    BeforeM.Clear();
  }
};

void RestorePicture(TBitmap& Target) {
  const TBitmap& Source = BenchPhoto();
  for (int Y = 0; Y < Source.Height(); ++Y) std::memcpy(Target.ScanLine(Y), Source.ScanLine(Y), Source.RowBytes());
}

TColor PixelAt(const TBitmap& B, TPoint P) {
  const uint8_t* Px = B.ScanLine(P.Y) + 3 * P.X;
  return TColor(Px[2] | (Px[1] << 8) | (Px[0] << 16));
}

// In the sky of the top-left picture.
const TPoint ClickPoint(1500, 300);

}  // namespace

static void BM_FillClick_Tolerance12_6000x4000(benchmark::State& state) {
  TQuietWindow W;
  TLayerItem& L = *W.Ctx.Layer();
  int64_t Filled = 0;
  for (auto _ : state) {
    BeginUndoableAction(W.Ctx, ukImageMaskGrown, "Outil Remplissage");
    const TRect R = W.Ctx.WorkRect();
    BucketFill(L.Image, nullptr, ClickPoint.X, ClickPoint.Y, 0x2040C0, 12, 100, R, nullptr);
    W.UndoList.GetCurrentItem()->StoreRect(&W.Ctx.BeforeImage(), nullptr, R);
    W.UndoList.Confirm();
    W.AfterCommandRefresh();
    state.PauseTiming();
    W.UndoList.Clear();
    RestorePicture(L.Image);
    state.ResumeTiming();
  }
  // How much of the picture one click reaches.
  TBitmap Region(L.Image.Width(), L.Image.Height(), pf24bit);
  BucketFill(L.Image, nullptr, ClickPoint.X, ClickPoint.Y, 0, 12, 100, W.Ctx.WorkRect(), &Region);
  for (int Y = 0; Y < Region.Height(); ++Y)
    for (int X = 0; X < Region.Width(); ++X) Filled += Region.ScanLine(Y)[3 * X] == 0;
  state.counters["filled_pixels"] = double(Filled);
}
BENCHMARK(BM_FillClick_Tolerance12_6000x4000)->Unit(benchmark::kMillisecond);

static void BM_WandClick_Colour_Tolerance12_6000x4000(benchmark::State& state) {
  TQuietWindow W;
  TSelectionControl Sel(W.Doc);
  TLayerItem& L = *W.Ctx.Layer();
  const TRect Whole(0, 0, L.Image.Width(), L.Image.Height());
  for (auto _ : state) {
    std::unique_ptr<TBitmap> Mask = NewMaskBitmap(W.Ctx, true);
    ColorSelectionMask(L.Image, *Mask, PixelAt(L.Image, ClickPoint), 12, true, Whole);
    TRect R;
    SelectionFromMaskBitmap(W.Ctx, *Mask, 0, R);
    benchmark::DoNotOptimize(R);
  }
}
BENCHMARK(BM_WandClick_Colour_Tolerance12_6000x4000)->Unit(benchmark::kMillisecond);

namespace {

class TCloneBench : public TStrokeTool {
 public:
  static constexpr int Radius = 100;
  TPoint Offset{-700, -300};
  TRect Dab(TPoint P) override {
    CloneDab(*StrokeState.Before, nullptr, *StrokeState.Target, nullptr, P.X, P.Y, Radius, Offset.X, Offset.Y, 100,
             StrokeState.Clip, false);
    return TRect(P.X - Radius, P.Y - Radius, P.X + Radius + 1, P.Y + Radius + 1);
  }
  TStrokeSpec Press() {
    StrokeState.Spacing = DabSpacing(Radius);
    TStrokeSpec S;
    S.Kind = ukImageMaskGrown;
    S.Name = "Outil Tampon de clonage";
    S.Margin = Radius + 1;
    return S;
  }
};

TPoint PathPoint(int I) { return TPoint(1000 + I * 2, 2000 + int(std::lround(700 * std::sin(I / 120.0)))); }

}  // namespace

// Within one layer: the source is the stroke's before-copy.
static void BM_CloneStroke2000Points_Radius100_6000x4000(benchmark::State& state) {
  TQuietWindow W;
  TCloneBench Clone;
  for (auto _ : state) {
    BeginStroke(W.Ctx, Clone.Press(), PathPoint(0));
    StrokeState.Spacing = DabSpacing(TCloneBench::Radius);
    for (int I = 1; I < 2000; ++I) StrokeTo(Clone, PathPoint(I));
    ReleaseStroke(true);
    state.PauseTiming();
    W.UndoList.Clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 2000);
}
BENCHMARK(BM_CloneStroke2000Points_Radius100_6000x4000)->Unit(benchmark::kMillisecond);
