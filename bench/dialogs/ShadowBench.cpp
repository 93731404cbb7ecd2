// The outer progressive contour by dilation (thickness 100) and the soft
// drop shadow around a freehand selection on the 6000 x 4000 photograph, at
// the dialogs' other defaults, on the command's undo item (kind 7). The
// picture and the undo item are put back outside the timing.
#include <benchmark/benchmark.h>

#include <cstring>

#include "BenchPhoto.h"
#include "BenchWindow.h"
#include "document/SelMask.h"
#include "document/SelectionControl.h"
#include "document/UndoRoad.h"
#include "filters/dialogs/ShadowFilters.h"
#include "platform/Canvas.h"

namespace {

void CopyRows(const TBitmap& From, TBitmap& To) {
  for (int y = 0; y < To.Height(); ++y) std::memcpy(To.ScanLine(y), From.ScanLine(y), From.RowBytes());
}

// A disc and a bar joined, traced as a pixel selection; the work rectangle follows it.
struct TFreehandWindow : TBenchWindow {
  TSelectionControl Sel{Doc};
  TFreehandWindow() : TBenchWindow(nullptr, false) {
    TBitmap M(Doc.Picture.Width(), Doc.Picture.Height());
    TCanvas& C = M.Canvas();
    C.Brush.Color = clWhite;
    C.FillRect(TRect(0, 0, M.Width(), M.Height()));
    C.Brush.Color = clBlack;
    C.Pen.Color = clBlack;
    C.Ellipse(1000, 800, 4000, 3200);
    C.FillRect(TRect(3000, 2000, 5000, 2600));
    TRect R;
    SelectionFromMaskBitmap(Ctx, M, 0, R);
    Sel.SetVisible(true);
    Ctx.Work = R;
  }
};

template <class F>
void Run(benchmark::State& state, F Work) {
  TFreehandWindow Window;
  if (Window.Sel.Shape() != ssBitmap) {
    state.SkipWithError("no freehand selection");
    return;
  }
  TBitmap& Picture = Window.Doc.GetActiveLayer()->Image;
  for (auto _ : state) {
    state.PauseTiming();
    CopyRows(BenchPhoto(), Picture);
    Window.UndoList.Clear();
    BeginUndoableAction(Window.Ctx, ukImage, "bench");
    state.ResumeTiming();
    Work(Window.Ctx, Window.Ctx.WorkRect());
    benchmark::ClobberMemory();
  }
}

void BM_OuterContourByDilation_T100_Freehand_6000x4000(benchmark::State& state) {
  Run(state, [](TEditContext& Ctx, TRect W) { OuterContourByDilation(Ctx, W, clBlack, 100, 100, csBlur); });
}
BENCHMARK(BM_OuterContourByDilation_T100_Freehand_6000x4000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void BM_ShadowSoft_Freehand_6000x4000(benchmark::State& state) {
  Run(state, [](TEditContext& Ctx, TRect W) { PaintShadow(Ctx, W, clBlack, 80, 7, 7, true); });
}
BENCHMARK(BM_ShadowSoft_Freehand_6000x4000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

}  // namespace
