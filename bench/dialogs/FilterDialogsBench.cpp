// OK of each artistic, blur, sharpen and noise dialog, and of the relief
// puzzle and the cross-stitch, at its defaults on the
// 6000 x 4000 photograph, beside its pixel work called directly on a copy:
// the difference is the dialog's own work (the undo snapshot and the
// before-copy, showing and hiding, the clip to the selection, the redraw
// request). The picture is put back outside the timing.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <cstring>

#include "BenchApplication.h"
#include "BenchPhoto.h"
#include "BenchWindow.h"
#include "filters/dialogs/CellDialogs.h"
#include "filters/dialogs/FilterDialogs.h"
#include "platform/Numerics.h"

namespace {

void CopyRows(const TBitmap& From, TBitmap& To) {
  for (int y = 0; y < To.Height(); ++y) std::memcpy(To.ScanLine(y), From.ScanLine(y), From.RowBytes());
}

void Direct(benchmark::State& state, const TDialogFilter* Filter) {
  const TBitmap& Photo = BenchPhoto();
  TBitmap Picture = Photo;
  const TFilterValues Values = Filter->Params().Defaults();
  const TRect R(0, 0, Photo.Width(), Photo.Height());
  for (auto _ : state) {
    state.PauseTiming();
    CopyRows(Photo, Picture);
    RandSeed = 5;
    state.ResumeTiming();
    Filter->Work(Picture, Photo, Values, R);
    benchmark::ClobberMemory();
  }
}

// Counters: "open" the command's road up to the shown dialog (the undo
// snapshot and the before-copy), "ok" the application, clip and close.
void DialogOk(benchmark::State& state, const TFilterDialogCommand* Command) {
  EnsureApplication();
  TBenchWindow Window(nullptr, false);
  TBitmap& Picture = Window.Doc.GetActiveLayer()->Image;
  // The dialog is made and first shown outside the timing.
  if (TFilterNForm* Dialog = Command->Open()) Dialog->close();
  Window.UndoList.Clear();
  double Open = 0, Ok = 0;
  for (auto _ : state) {
    state.PauseTiming();
    CopyRows(BenchPhoto(), Picture);
    Window.UndoList.Clear();
    RandSeed = 5;
    state.ResumeTiming();
    const auto T0 = std::chrono::steady_clock::now();
    TFilterNForm* Dialog = Command->Open();
    if (!Dialog) {
      state.SkipWithError("the dialog did not open");
      return;
    }
    const auto T1 = std::chrono::steady_clock::now();
    Dialog->BOkClick();
    const auto T2 = std::chrono::steady_clock::now();
    if (Dialog->isVisible()) state.SkipWithError("OK left the dialog open");
    benchmark::ClobberMemory();
    Open += std::chrono::duration<double, std::milli>(T1 - T0).count();
    Ok += std::chrono::duration<double, std::milli>(T2 - T1).count();
  }
  state.counters["open_ms"] = benchmark::Counter(Open, benchmark::Counter::kAvgIterations);
  state.counters["ok_ms"] = benchmark::Counter(Ok, benchmark::Counter::kAvgIterations);
}

void Register(const TFilterDialogCommand& C) {
  const std::string Name = C.Filter->FormName;
  benchmark::RegisterBenchmark(("BM_" + Name + "_Direct_6000x4000").c_str(), Direct, C.Filter)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MinTime(1.0);
  benchmark::RegisterBenchmark(("BM_" + Name + "_DialogOk_6000x4000").c_str(), DialogOk, &C)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MinTime(1.0);
}

const bool Registered = [] {
  for (const TFilterDialogCommand& C : FilterDialogCommands()) Register(C);
  // Of the cell dialogs, the two with the most work per pixel: the relief
  // puzzle (its defaults) and the cross-stitch.
  for (const TFilterDialogCommand& C : CellDialogCommands())
    if (C.Filter == &PuzzleFilter || C.Filter == &CrossPointFilter) Register(C);
  return true;
}();

}  // namespace
