// The colour-laying tools over the 6000 x 4000 photograph with an elliptic
// selection shown: a 2,000-point stroke of the advanced brush (a 100-pixel
// round tip in "Pastel") and of the airbrush (radius 100), press to release
// through the tools' own handlers; the figure per move is the time / 2,000.
#include <benchmark/benchmark.h>

#include <cmath>

#include "BenchWindow.h"
#include "document/SelectionControl.h"
#include "document/ShapeManager.h"
#include "tools/stroke/BrushList.h"
#include "tools/stroke/BrushTools.h"

namespace {

class TSelectedWindow : public TBenchWindow {
 public:
  TSelectedWindow() : TBenchWindow(nullptr, false) {
    Doc.SetClientSize(1920, 1080);
    Selection.SetShape(ssEllipse);
    Selection.SetSelectionRect(TRect(300, 200, 5700, 3800));
    Selection.SetVisible(true);
    // The selection's rectangle is the work rectangle, as in a window.
    Ctx.Work.reset();
  }
  void AfterCommandRefresh() override {
    Before.Clear();
    BeforeM.Clear();
  }
  TPoint Screen(TPoint P) { return Doc.ImageToScreenPoint(P); }
  TSelectionControl Selection{Doc};
};

TPoint PathPoint(int I) {
  return TPoint(400 + I * 13 / 5, 2000 + int(std::lround(1500 * std::sin(I / 120.0))));
}

TBrushList DiscBrush(int Side) {
  TBitmap Disc(Side, Side, pf24bit);
  Disc.FillColor(clWhite);
  for (int Y = 0; Y < Side; ++Y)
    for (int X = 0; X < Side; ++X)
      if (std::hypot(X + 0.5 - Side / 2.0, Y + 0.5 - Side / 2.0) <= Side / 2.0) Disc.SetPixel(X, Y, clBlack);
  TBrushList L;
  AddBrushTip(L, Disc);
  return L;
}

template <class TTool, class FPress, class FMove, class FRelease>
void Stroke(benchmark::State& state, TSelectedWindow& W, FPress Press, FMove Move, FRelease Release) {
  for (auto _ : state) {
    const TPoint S = W.Screen(PathPoint(0));
    Press(S.X, S.Y);
    for (int I = 1; I < 2000; ++I) {
      const TPoint P = W.Screen(PathPoint(I));
      Move(P.X, P.Y);
    }
    Release();
    state.PauseTiming();
    W.UndoList.Clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 2000);
  // Seconds per move (of the real time).
  state.counters["per_move"] = benchmark::Counter(double(state.iterations()) * 2000,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

static void BM_AdvancedBrushStroke2000_Pastel100_Ellipse_6000x4000(benchmark::State& state) {
  TSelectedWindow W;
  const TBrushList L = DiscBrush(100);
  TBrushTool T;
  T.Options.Advanced = true;
  T.Options.Brush = L.Items[0].get();
  T.Options.Mode = BrushModePastel;
  T.Options.Fore = 0x3050C0;
  Stroke<TBrushTool>(
      state, W, [&](int X, int Y) { T.BrushMouseDown(W.Ctx, mbLeft, {}, X, Y); },
      [&](int X, int Y) { T.BrushMouseMove(W.Doc, {}, X, Y); }, [&] { T.BrushMouseUp(); });
}
BENCHMARK(BM_AdvancedBrushStroke2000_Pastel100_Ellipse_6000x4000)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_AirbrushStroke2000_Radius100_Ellipse_6000x4000(benchmark::State& state) {
  TSelectedWindow W;
  TAirbrushTool T;
  T.Options.Radius = 100;
  T.Options.Fore = 0x3050C0;
  Stroke<TAirbrushTool>(
      state, W, [&](int X, int Y) { T.AirbrushMouseDown(W.Ctx, mbLeft, {}, X, Y); },
      [&](int X, int Y) { T.AirbrushMouseMove(W.Doc, {}, X, Y); }, [&] { T.AirbrushMouseUp(); });
}
BENCHMARK(BM_AirbrushStroke2000_Radius100_Ellipse_6000x4000)->Unit(benchmark::kMillisecond)->UseRealTime();
