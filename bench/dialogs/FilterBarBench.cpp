// "Vieille toile" and the brightness (+) button of the filter bar through the
// registry and their roads on the 6000 x 4000 photograph (the undo snapshot
// included). The floor to compare with is qd_bench's BM_CopyRows24_6000x4000.
// The picture is put back and the history emptied between iterations, untimed.
#include <benchmark/benchmark.h>

#include <cstring>

#include "BenchApplication.h"
#include "BenchWindow.h"
#include "document/Commands.h"
#include "document/LastFilter.h"
#include "filters/commands/FilterCommands.h"
#include "raster/kernels/Filtres24.h"

namespace {

void PutBack(TBenchWindow& W) {
  const TBitmap& Src = BenchPhoto();
  TBitmap& Pic = W.Doc.Layers.GetItem(0).Image;
  for (int y = 0; y < Src.Height(); ++y) std::memcpy(Pic.ScanLine(y), Src.ScanLine(y), size_t(Src.Width()) * 3);
  W.UndoList.Clear();
  W.Ctx.ReleaseBeforeCopies();
  SetQuickAdjustToggle(false);
}

void Run(benchmark::State& state, const char* Name) {
  EnsureApplication();
  InstallFilterCommands();
  const TCommand* Row = FindCommand(Name);
  if (!Row) {
    state.SkipWithError("no row");
    return;
  }
  TBenchWindow W(nullptr, false);
  for (auto _ : state) {
    state.PauseTiming();
    PutBack(W);
    state.ResumeTiming();
    RunCommand(W.Ctx, *Row);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * W.Doc.Picture.Width() * W.Doc.Picture.Height());
}

void BM_OldCanvasTexture_6000x4000(benchmark::State& state) { Run(state, "MenuTextureToile"); }
BENCHMARK(BM_OldCanvasTexture_6000x4000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QuickBrightnessPlus_6000x4000(benchmark::State& state) { Run(state, "BtnLumPlus"); }
BENCHMARK(BM_QuickBrightnessPlus_6000x4000)->Unit(benchmark::kMillisecond)->UseRealTime();

// For reference: the adjustment routine alone on the picture.
void BM_BrightnessRoutineAlone_6000x4000(benchmark::State& state) {
  TBenchWindow W(nullptr, false);
  for (auto _ : state) {
    state.PauseTiming();
    PutBack(W);
    state.ResumeTiming();
    Brightness24(W.Doc.Layers.GetItem(0).Image, 8, W.Ctx.WorkRect());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BrightnessRoutineAlone_6000x4000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
