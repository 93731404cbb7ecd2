// Undo and redo of a filter over a whole 6000 x 4000 layer with its mask,
// through the undoable-action road: each step exchanges the saved and the
// live pixels. Compare with BM_CopyRows24_6000x4000,
// one copy of the picture.
#include <benchmark/benchmark.h>

#include "BenchPhoto.h"
#include "BenchWindow.h"
#include "document/UndoRoad.h"

namespace {

// The filter: every byte of the image and the mask changes.
void Invert(TBitmap& B) {
  for (int y = 0; y < B.Height(); ++y) {
    uint8_t* P = B.ScanLine(y);
    for (size_t i = 0; i < size_t(B.Width()) * 3; ++i) P[i] = uint8_t(255 - P[i]);
  }
}

int64_t PictureBytes(const TMyImageLayered& Doc) { return int64_t(Doc.Picture.Width()) * Doc.Picture.Height() * 3; }

}  // namespace

// Opening the item: the snapshot of image and mask (and the before-copies the
// road keeps for previews), then dropping it as a cancelled command does.
static void BM_UndoSnapshotFilter_6000x4000(benchmark::State& state) {
  TBenchWindow W(&BenchMask(), true);
  for (auto _ : state) {
    BeginUndoableAction(W.Ctx, ukImageMask, "Négatif");
    state.PauseTiming();
    CancelCommand(W.Ctx, false);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * PictureBytes(W.Doc));
}
BENCHMARK(BM_UndoSnapshotFilter_6000x4000)->Unit(benchmark::kMillisecond);

// One undo and one redo per iteration: Kind 7 exchanges the image, 9 the
// image and the mask.
static void UndoRedoFilter(benchmark::State& state, TUndoKind Kind) {
  TBenchWindow W(&BenchMask(), true);
  BeginUndoableAction(W.Ctx, Kind, "Négatif");
  Invert(W.Doc.Layers.GetItem(0).Image);
  if (Kind == ukImageMask) Invert(W.Doc.Layers.GetItem(0).Mask);
  for (auto _ : state) {
    UndoStep(W.Ctx);
    RedoStep(W.Ctx);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * PictureBytes(W.Doc) * 2);
}

static void BM_UndoRedoFilterImage_6000x4000(benchmark::State& state) { UndoRedoFilter(state, ukImage); }
BENCHMARK(BM_UndoRedoFilterImage_6000x4000)->Unit(benchmark::kMillisecond);

static void BM_UndoRedoFilterImageAndMask_6000x4000(benchmark::State& state) { UndoRedoFilter(state, ukImageMask); }
BENCHMARK(BM_UndoRedoFilterImageAndMask_6000x4000)->Unit(benchmark::kMillisecond);
