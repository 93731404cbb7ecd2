// A brush stroke through the stroke engine on the 6000 x 4000 photograph:
// the whole 2,000-point stroke with a soft 50-pixel tip (press with its undo
// snapshot, the moves, the release storing the undo region), and one mouse
// move with the repaint of a 1920 x 1080 view that follows it.
#include <benchmark/benchmark.h>

#include <cmath>

#include "BenchPhoto.h"
#include "BenchWindow.h"
#include "raster/effects/BrushDabs24.h"
#include "tools/stroke/Stroke.h"

namespace {

// The photograph in a 1920 x 1080 view, its undo snapshots dropped after
// each command as the window does.
class TStrokeWindow : public TBenchWindow {
 public:
  TStrokeWindow() : TBenchWindow(nullptr, false) {
    Doc.SetClientSize(1920, 1080);
    Doc.PaintPending();
  }
  void AfterCommandRefresh() override {
    Before.Clear();
    BeforeM.Clear();
  }
};

// The soft round tip of radius 25 (diameter about 50) in the foreground colour.
class TSoftBrush : public TStrokeTool {
 public:
  static constexpr int Radius = 25;
  TStrokeSpec Press() {
    MakeBrushTip(StrokeState.Tip, 1, Radius);
    StrokeState.HalfWidth = StrokeState.HalfHeight = Radius;
    StrokeState.Spacing = DabSpacing(Radius);
    TStrokeSpec S;
    S.Kind = ukImageGrown;
    S.Name = "Outil Pinceau";
    S.Margin = Radius + 2;
    return S;
  }
  TRect Dab(TPoint P) override {
    PaintColorDab(StrokeState.Tip, 0x3050C0, *StrokeState.Target, nullptr, P.X - Radius, P.Y - Radius, 70,
                  StrokeState.Clip, nullptr);
    return TRect(P.X - Radius, P.Y - Radius, P.X + Radius + 1, P.Y + Radius + 1);
  }
};

// The I-th of 2,000 mouse points: a wave across the middle of the picture.
TPoint PathPoint(int I) {
  return TPoint(400 + I * 13 / 5, 2000 + int(std::lround(700 * std::sin(I / 120.0))));
}

}  // namespace

static void BM_BrushStroke2000Points_Soft50_6000x4000(benchmark::State& state) {
  TStrokeWindow W;
  TSoftBrush Brush;
  for (auto _ : state) {
    BeginStroke(W.Ctx, Brush.Press(), PathPoint(0));
    for (int I = 1; I < 2000; ++I) StrokeTo(Brush, PathPoint(I));
    ReleaseStroke(true);
    state.PauseTiming();
    W.UndoList.Clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 2000);
}
BENCHMARK(BM_BrushStroke2000Points_Soft50_6000x4000)->Unit(benchmark::kMillisecond);

// A mouse move of about 12 pixels during a stroke, then the view's repaint
// of what it touched (the composition and the blit of the pending region).
static void BM_BrushMoveToRepaintedView_Soft50_6000x4000(benchmark::State& state) {
  TStrokeWindow W;
  TSoftBrush Brush;
  W.Doc.UserScroll(W.Doc.HorzMax() / 2, W.Doc.VertMax() / 2);
  W.Doc.PaintPending();
  const TPoint Centre = W.Doc.ScreenToLayerPoint(TPoint(960, 540));
  BeginStroke(W.Ctx, Brush.Press(), Centre);
  int I = 0;
  for (auto _ : state) {
    const double A = ++I * 0.05;
    StrokeTo(Brush, TPoint(Centre.X + int(std::lround(240 * std::cos(A))), Centre.Y + int(std::lround(240 * std::sin(A)))));
    W.Doc.PaintPending();
    benchmark::ClobberMemory();
  }
  ReleaseStroke(false);
}
BENCHMARK(BM_BrushMoveToRepaintedView_Soft50_6000x4000)->Unit(benchmark::kMillisecond);
