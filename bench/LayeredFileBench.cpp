// Saving and loading the native layered file of the 10-layer 6000 x 4000
// document, raw and zlib, in memory and through a file in the temporary
// folder (the disk's share of the time); the counter "bytes" is the file's size.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "BenchDocument.h"
#include "document/MyImageLayered.h"
#include "platform/Streams.h"
#include "raster/pixels/LayerRecords.h"

namespace {

// Each benchmark sets the global LayerCompressionMode from its argument, then saves or loads one
// shared document. The scope object puts the earlier mode back on leaving, so one run's mode does
// not carry into the next. The load benchmarks first save the document under that same mode,
// before the timed loop.
struct TModeScope {
  explicit TModeScope(TCompressionMode M) : Saved(LayerCompressionMode) { LayerCompressionMode = M; }
  ~TModeScope() { LayerCompressionMode = Saved; }
  TCompressionMode Saved;
};

// Built on the first call and never deleted. Callers ask for it before their loops, so building it
// is not timed.
TMyImageLayered& Document() {
  static TMyImageLayered* Doc = [] {
    auto* D = new TMyImageLayered;
    BuildBenchDocument(*D);
    return D;
  }();
  return *Doc;
}

void SaveLayered(benchmark::State& state) {
  TModeScope Mode(TCompressionMode(state.range(0)));
  TMyImageLayered& Doc = Document();
  TMemoryStream S;
  for (auto _ : state) {
    // Emptied on each pass, so that Size() after the loop is that of one save, not of all of them.
    S.SetSize(0);
    Doc.SaveToStream(S);
    benchmark::DoNotOptimize(S.Memory());
  }
  state.counters["bytes"] = double(S.Size());
}

void LoadLayered(benchmark::State& state) {
  TModeScope Mode(TCompressionMode(state.range(0)));
  TMemoryStream S;
  Document().SaveToStream(S);
  for (auto _ : state) {
    S.SetPosition(0);
    // A new document for each pass, so its construction and destruction are timed along with the
    // load.
    TMyImageLayered Doc;
    Doc.LoadFromStream(S);
    benchmark::DoNotOptimize(Doc.Layers.GetCount());
  }
  state.counters["bytes"] = double(S.Size());
}

// The process id keeps two runs at the same time off each other's file.
std::string TempName() { return "/tmp/qd_bench_layered_" + std::to_string(getpid()) + ".qdi"; }

void SaveLayeredFile(benchmark::State& state) {
  TModeScope Mode(TCompressionMode(state.range(0)));
  TMyImageLayered& Doc = Document();
  const std::string Name = TempName();
  for (auto _ : state) Doc.SaveToFile(Name);
  // The size is read before the file is removed; the temporary stream closes at the end of this
  // statement.
  state.counters["bytes"] = double(TFileStream(Name, fmOpenRead).Size());
  std::remove(Name.c_str());
}

void LoadLayeredFile(benchmark::State& state) {
  TModeScope Mode(TCompressionMode(state.range(0)));
  const std::string Name = TempName();
  Document().SaveToFile(Name);
  for (auto _ : state) {
    TMyImageLayered Doc;
    Doc.LoadFromFile(Name);
    benchmark::DoNotOptimize(Doc.Layers.GetCount());
  }
  state.counters["bytes"] = double(TFileStream(Name, fmOpenRead).Size());
  std::remove(Name.c_str());
}

}  // namespace

BENCHMARK(SaveLayered)->Arg(cmRaw)->Arg(cmZlib)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(LoadLayered)->Arg(cmRaw)->Arg(cmZlib)->Unit(benchmark::kMillisecond)->Iterations(3);
// Wall time, since waiting for the disk does not count as processor time.
BENCHMARK(SaveLayeredFile)->Arg(cmRaw)->Arg(cmZlib)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(LoadLayeredFile)->Arg(cmRaw)->Arg(cmZlib)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
