// A plug-in reading and writing the work area of a 6000 x 4000 layer through
// the host functions of its record, as a filter plug-in does. Compare with
// BM_CopyRows24_6000x4000 of qd_bench, one plain copy of the same bytes.
#include <benchmark/benchmark.h>

#include "BenchWindow.h"
#include "extras/plugins/PluginHost.h"

namespace {

struct TPluginBench {
  TBenchWindow W{nullptr, false};
  THostInterface Record{};
  THostBitmap Area{};
  TPluginUndo Undo = BeginPluginUndo(W.Ctx, ukImageMask, "Filtre");
  void Start() {
    FillHostInterface(&Record, 4);
    Area.Width = Record.WorkArea.Right - Record.WorkArea.Left;
    Area.Height = Record.WorkArea.Bottom - Record.WorkArea.Top;
    Record.HostCreateBitmap(&Area);
  }
  int64_t Bytes() const { return int64_t(Area.Width) * Area.Height * 3; }
};

}  // namespace

static void BM_PluginGetWorkArea_6000x4000(benchmark::State& state) {
  TPluginBench B;
  TPluginRun Run(&B.W.Ctx, B.Undo);
  B.Start();
  for (auto _ : state) {
    if (B.Record.HostGetWorkArea(B.Area.Bitmap) != -1) state.SkipWithError("refused");
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * B.Bytes());
}
BENCHMARK(BM_PluginGetWorkArea_6000x4000)->Unit(benchmark::kMillisecond);

static void BM_PluginSetWorkArea_6000x4000(benchmark::State& state) {
  TPluginBench B;
  TPluginRun Run(&B.W.Ctx, B.Undo);
  B.Start();
  B.Record.HostGetWorkArea(B.Area.Bitmap);
  for (auto _ : state) {
    if (B.Record.HostSetWorkArea(B.Area.Bitmap, 1) != -1) state.SkipWithError("refused");
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * B.Bytes());
}
BENCHMARK(BM_PluginSetWorkArea_6000x4000)->Unit(benchmark::kMillisecond);
