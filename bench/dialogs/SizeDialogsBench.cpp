// Image size from 6000 x 4000 to 3000 x 2000 with "Lanczos" and "Tous les
// calques" through the dialog's OK, on a five-layer document (the photograph
// and four 1500 x 1000 picture layers), beside the resampling of the
// photograph alone in the same sitting: the difference is the dialog's road
// (the undo snapshots of every layer, the before-copy, the upper layers
// scaled). The document is rebuilt outside the timing. The undo item alone
// (the background's snapshot and before-copy, the upper layers' snapshots)
// shows how much of that difference every command of its kind pays. The
// resampling of every layer alone (the photograph and the four upper layers,
// into kept pictures) is the pixel work "Tous les calques" asks for, without
// the road.
#include <benchmark/benchmark.h>

#include <cstring>

#include "BenchApplication.h"
#include "BenchPhoto.h"
#include "BenchWindow.h"
#include "document/LayerList.h"
#include "document/UndoItems.h"
#include "document/UndoList.h"
#include "document/UndoRoad.h"
#include "filters/size/SizeDialogs.h"
#include "raster/pixels/BitmapUtils.h"
#include "raster/resample/Resample24.h"
#include "raster/resample/Resize24.h"
#include "widgets/SpinEdits.h"

namespace {

constexpr int LanczosEntry = 6, Lanczos3 = 5;

void ResampleAlone(benchmark::State& state) {
  TBitmap Source = BenchPhoto(), Dest;
  for (auto _ : state) {
    ResampleBitmap(3000, 2000, Lanczos3, Dest, Source);
    benchmark::DoNotOptimize(Dest.ScanLine(0));
  }
}

void ResampleEveryLayerAlone(benchmark::State& state) {
  TBitmap Source = BenchPhoto(), Dest, Layer, LayerDest[4];
  CropBitmap(BenchPhoto(), Layer, TRect(0, 0, 1500, 1000));
  for (auto _ : state) {
    ResampleBitmap(3000, 2000, Lanczos3, Dest, Source);
    for (TBitmap& D : LayerDest) ResizeBitmapTo(750, 500, 3, D, Layer);
    benchmark::DoNotOptimize(Dest.ScanLine(0));
    benchmark::DoNotOptimize(LayerDest[3].ScanLine(0));
  }
}

void Rebuild(TBenchWindow& W) {
  W.UndoList.Clear();
  W.Navigator.NewFromBitmap(BenchPhoto(), nullptr, "#0");
  TBitmap Layer;
  CropBitmap(BenchPhoto(), Layer, TRect(0, 0, 1500, 1000));
  for (int i = 1; i <= 4; ++i)
    W.Navigator.AddBitmapLayer(Layer, nullptr, "#" + std::to_string(i), 100, TPoint(i * 900, i * 600));
  W.Doc.ActiveIndex = 0;
}

void ImageSizeDialogOk(benchmark::State& state) {
  EnsureApplication();
  TBenchWindow Window(nullptr, false);
  for (auto _ : state) {
    state.PauseTiming();
    Rebuild(Window);
    TRedimForm* Dialog = OpenImageSizeDialog();
    if (!Dialog) {
      state.SkipWithError("the dialog did not open");
      return;
    }
    Dialog->CmbUnit->SetItemIndex(0);
    Dialog->CmbFiltres->SetItemIndex(LanczosEntry);
    Dialog->EdiL->SetValue(3000);  // the height follows: 2000
    state.ResumeTiming();
    Dialog->BOkClick();
    benchmark::ClobberMemory();
    if (Window.Doc.Layers.GetItem(0).Image.Height() != 2000 || Window.Doc.Layers.GetItem(4).Image.Width() != 750)
      state.SkipWithError("not resized as asked");
  }
  FreeImageUnitDialogs();
}

void UndoItemOnly(benchmark::State& state) {
  TBenchWindow Window(nullptr, false);
  for (auto _ : state) {
    state.PauseTiming();
    Rebuild(Window);
    state.ResumeTiming();
    BeginUndoableAction(Window.Ctx, ukAllLayers, "Taille de l'image");
    if (auto* Item = dynamic_cast<TUndoAllLayers*>(Window.UndoList.GetCurrentItem())) Item->AddLayerSnapshots();
    benchmark::ClobberMemory();
  }
}

const bool Registered = [] {
  benchmark::RegisterBenchmark("BM_ImageSize_ResampleAlone_6000x4000_to_3000x2000", ResampleAlone)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MinTime(1.0);
  benchmark::RegisterBenchmark("BM_ImageSize_ResampleEveryLayerAlone_FiveLayers_6000x4000_to_3000x2000",
                               ResampleEveryLayerAlone)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MinTime(1.0);
  benchmark::RegisterBenchmark("BM_ImageSize_UndoItemOnly_FiveLayers_6000x4000", UndoItemOnly)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MinTime(1.0);
  benchmark::RegisterBenchmark("BM_ImageSize_DialogOk_FiveLayers_6000x4000_to_3000x2000", ImageSizeDialogOk)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MinTime(1.0);
  return true;
}();

}  // namespace
