// The colour balance's preview and the hue variation's OK on the 6000 x 4000
// photograph, beside their pixel work called directly on a copy: the
// difference is the dialog's own work (the snapshot put back or taken, the
// clip to the selection, the Repeat record). The picture is put back outside
// the timing.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstring>

#include "BenchPhoto.h"
#include "BenchWindow.h"
#include "filters/dialogs/ColorDialogs.h"
#include "raster/kernels/Filtres24.h"

namespace {

void EnsureApplication() {
  static QApplication* App = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int Argc = 1;
    static char Name[] = "qd_bench_dialogs";
    static char* Argv[] = {Name, nullptr};
    return new QApplication(Argc, Argv);
  }();
  (void)App;
}

void CopyRows(const TBitmap& From, TBitmap& To) {
  for (int y = 0; y < To.Height(); ++y) std::memcpy(To.ScanLine(y), From.ScanLine(y), From.RowBytes());
}

TRect Whole() { return TRect(0, 0, BenchPhoto().Width(), BenchPhoto().Height()); }

void BM_ColorBalance_Direct_6000x4000(benchmark::State& state) {
  TBitmap Picture = BenchPhoto();
  for (auto _ : state) {
    state.PauseTiming();
    CopyRows(BenchPhoto(), Picture);
    state.ResumeTiming();
    BrightnessRGB24(Picture, 10, 0, -20, Whole());
    benchmark::ClobberMemory();
  }
}

// One preview of (10, 0, -20) over an earlier one: the snapshot comes back first.
void BM_ColorBalance_Preview_6000x4000(benchmark::State& state) {
  EnsureApplication();
  TBenchWindow Window(nullptr, false);
  TRVBForm* Dialog = OpenDeclaredDialog<TRVBForm>(ColorBalanceFilter, ukImage);
  if (!Dialog) {
    state.SkipWithError("the dialog did not open");
    return;
  }
  Dialog->TBRouge->SetPosition(10);
  Dialog->TBBleu->SetPosition(-20);
  Dialog->BApercuClick();
  for (auto _ : state) {
    Dialog->Dirty = true;
    Dialog->BApercuClick();
    benchmark::ClobberMemory();
  }
  Dialog->close();
}

void BM_HueVariation_Direct_6000x4000(benchmark::State& state) {
  TBitmap Picture = BenchPhoto();
  for (auto _ : state) {
    state.PauseTiming();
    CopyRows(BenchPhoto(), Picture);
    state.ResumeTiming();
    HueVariation24(Picture, HueSwatch(50), true, Whole());
    benchmark::ClobberMemory();
  }
}

// OK at the defaults (colorised toward hue 50): the undo item with its
// snapshot, the work, the clip and the Repeat record. The dialog opens (and
// builds its thumbnail) outside the timing.
void BM_HueVariation_Ok_6000x4000(benchmark::State& state) {
  EnsureApplication();
  TBenchWindow Window(nullptr, false);
  TBitmap& Picture = Window.Doc.GetActiveLayer()->Image;
  for (auto _ : state) {
    state.PauseTiming();
    CopyRows(BenchPhoto(), Picture);
    Window.UndoList.Clear();
    TVarianteForm* Dialog = OpenDeclaredDialog<TVarianteForm>(HueVariationFilter, -1);
    state.ResumeTiming();
    if (!Dialog) {
      state.SkipWithError("the dialog did not open");
      return;
    }
    Dialog->BOkClick();
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_ColorBalance_Direct_6000x4000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_ColorBalance_Preview_6000x4000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_HueVariation_Direct_6000x4000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_HueVariation_Ok_6000x4000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

}  // namespace
