// The lens dialog's OK on the 6000 x 4000 photograph whose layer has a mask:
// the three passes over mask and image, in one undo step.
#include <benchmark/benchmark.h>

#include "BenchApplication.h"
#include "BenchPhoto.h"
#include "BenchWindow.h"
#include "document/Commands.h"
#include "document/UndoRoad.h"
#include "tools/dialogs/LensForm.h"

namespace {

void BM_LensOkMasked_6000x4000(benchmark::State& state) {
  EnsureApplication();
  TBenchWindow Window(&BenchMask(), false);
  TFilterValues V(LensParams());
  V.Set("Amount", 5);
  for (auto _ : state) {
    RunCommand(Window.Ctx, LensApplyCommand(), {}, &V);
    state.PauseTiming();
    if (Window.UndoList.GetCount() != 1) state.SkipWithError("no lens");
    UndoStep(Window.Ctx);
    Window.UndoList.Clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LensOkMasked_6000x4000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
