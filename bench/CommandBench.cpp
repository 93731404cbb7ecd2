// A direct command through the command registry and its road, against the
// raster routine alone, on the photograph. The row is per pixel, as the Filter
// menu's: the routine fills a recycled picture from the layer's in one pass,
// and the undo item keeps the old picture without a copy. BM_GreyRoadByHand runs the steps of the road
// for other rows one by one (the undo snapshot and the before-copy, two copies
// of the picture). The picture is put back and the history emptied between
// iterations, untimed.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "BenchWindow.h"
#include "document/Commands.h"
#include "document/SelMask.h"
#include "raster/kernels/Filtres24.h"
#include "raster/pixels/BitmapUtils.h"

namespace {

void Grey(TCommandWork& W) { Grayscale24(W.Source(), W.Picture, W.R); }
// As the Filter menu's row: a per-pixel work.
const TCommand GreyRow[] = {{.Name = "MenuBenchGris", .Caption = "Niveau de gris", .UndoKind = ukImage, .Run = Grey,
                             .Available = ActiveLayerTakesPixelCommands, .Road = TCommandRoad::Pixels,
                             .RepeatKind = rkAlways, .PerPixel = true}};

void PutBack(TBenchWindow& W) {
  const TBitmap& Src = BenchPhoto();
  TBitmap& Pic = W.Doc.Layers.GetItem(0).Image;
  const size_t RowBytes = size_t(Src.Width()) * 3;
  for (int y = 0; y < Src.Height(); ++y) std::memcpy(Pic.ScanLine(y), Src.ScanLine(y), RowBytes);
  W.UndoList.Clear();
  W.Ctx.ReleaseBeforeCopies();
}

template <class Op>
void Run(benchmark::State& state, Op op) {
  TBenchWindow W(nullptr, false);
  for (auto _ : state) {
    state.PauseTiming();
    PutBack(W);
    state.ResumeTiming();
    op(W);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * W.Doc.Picture.Width() * W.Doc.Picture.Height());
}

}  // namespace

static void BM_GreyRoutineAlone_6000x4000(benchmark::State& state) {
  Run(state, [](TBenchWindow& W) { Grayscale24(W.Doc.Layers.GetItem(0).Image, W.Ctx.WorkRect()); });
}
BENCHMARK(BM_GreyRoutineAlone_6000x4000)->Unit(benchmark::kMillisecond);

// The routine out of place, from the photograph into a kept picture: the
// memory traffic of the registry's per-pixel road without the road.
static void BM_GreyRoutineOutOfPlace_6000x4000(benchmark::State& state) {
  TBitmap Into = BenchPhoto();
  Run(state, [&Into](TBenchWindow& W) { Grayscale24(W.Doc.Layers.GetItem(0).Image, Into, W.Ctx.WorkRect()); });
}
BENCHMARK(BM_GreyRoutineOutOfPlace_6000x4000)->Unit(benchmark::kMillisecond);

static void BM_GreyRoadByHand_6000x4000(benchmark::State& state) {
  Run(state, [](TBenchWindow& W) {
    BeginUndoableAction(W.Ctx, ukImage, "Niveau de gris");
    Grayscale24(W.Doc.Layers.GetItem(0).Image, W.Ctx.WorkRect());
    RestoreOutsideSelection(W.Ctx, 1);
    RememberLastCommand(W.Ctx, "Niveau de gris", &GreyRow[0], rkAlways, [](TEditContext&, const void*) {});
  });
}
BENCHMARK(BM_GreyRoadByHand_6000x4000)->Unit(benchmark::kMillisecond);

static void BM_GreyThroughRegistry_6000x4000(benchmark::State& state) {
  AddCommands(GreyRow);
  Run(state, [](TBenchWindow& W) { RunCommand(W.Ctx, *FindCommand("MenuBenchGris")); });
}
BENCHMARK(BM_GreyThroughRegistry_6000x4000)->Unit(benchmark::kMillisecond);

// The road's own cost, on a picture too small for the pixels to count.
static void BM_GreyThroughRegistry_64x64(benchmark::State& state) {
  AddCommands(GreyRow);
  TBenchWindow W(nullptr, false);
  TBitmap Small;
  CropBitmap(BenchPhoto(), Small, TRect(0, 0, 64, 64));
  W.Navigator.NewFromBitmap(Small, nullptr, "#0");
  W.Ctx.Work = TRect(0, 0, 64, 64);
  for (auto _ : state) {
    RunCommand(W.Ctx, *FindCommand("MenuBenchGris"));
    state.PauseTiming();
    W.UndoList.Clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_GreyThroughRegistry_64x64)->Unit(benchmark::kMicrosecond);

// For reference: one plain copy of the photograph's bytes (72 MB), into a
// buffer already written once, and into a fresh one (page faults and the
// kernel's zeroing included).
static void BM_PlainMemcpyKeptBuffer_6000x4000(benchmark::State& state) {
  const TBitmap& Src = BenchPhoto();
  const size_t Bytes = Src.RowBytes() * size_t(Src.Height());
  std::vector<uint8_t> Dst(Bytes);
  for (auto _ : state) {
    std::memcpy(Dst.data(), Src.Bits(), Bytes);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlainMemcpyKeptBuffer_6000x4000)->Unit(benchmark::kMillisecond);

static void BM_PlainMemcpyFreshBuffer_6000x4000(benchmark::State& state) {
  const TBitmap& Src = BenchPhoto();
  const size_t Bytes = Src.RowBytes() * size_t(Src.Height());
  for (auto _ : state) {
    std::unique_ptr<uint8_t[]> Dst(new uint8_t[Bytes]);
    std::memcpy(Dst.get(), Src.Bits(), Bytes);
    benchmark::DoNotOptimize(Dst.get());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlainMemcpyFreshBuffer_6000x4000)->Unit(benchmark::kMillisecond);
