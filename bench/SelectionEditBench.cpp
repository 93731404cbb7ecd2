// The Selection menu on a 6000 x 4000 layer with a detailed mask: "Sélectionner
// le calque" traces the mask, then the traced selection is grown by 50 and
// fringed by 41 (the dialogs' largest fringe).
#include <benchmark/benchmark.h>

#include <cmath>

#include "document/Calque.h"
#include "document/EditContext.h"
#include "document/LayerList.h"
#include "document/LayerNavigator.h"
#include "document/MyImageLayered.h"
#include "document/SelectionControl.h"
#include "document/SelectionEdit.h"
#include "document/UndoList.h"
#include "raster/pixels/Paste24.h"

namespace {

constexpr int W = 6000, H = 4000;

// Opaque inside a wobbling ellipse, with a lattice of round holes and specks:
// an outline of a few hundred thousand edge pixels.
TBitmap DetailedMask() {
  TBitmap M(W, H, pf24bit);
  for (int Y = 0; Y < H; ++Y) {
    uint8_t* P = M.ScanLine(Y);
    for (int X = 0; X < W; ++X) {
      const double DX = (X - W / 2.0) / (W * 0.45), DY = (Y - H / 2.0) / (H * 0.45);
      const double A = std::atan2(DY, DX), R = std::sqrt(DX * DX + DY * DY);
      bool Opaque = R < 1 + 0.08 * std::sin(23 * A);
      const int CX = X % 97 - 48, CY = Y % 89 - 44;
      if (CX * CX + CY * CY < 400) Opaque = !Opaque;
      const uint8_t V = Opaque ? 0 : 255;
      P[3 * X] = P[3 * X + 1] = P[3 * X + 2] = V;
    }
  }
  return M;
}

struct TDoc {
  TMyImageLayered Doc;
  TLayerNavigator Navigator{Doc};
  TUndoList History{24};
  TEditContext Ctx{Navigator, History};
  TSelectionControl Sel{Doc};
  TDoc() {
    TBitmap Background;
    NewBitmap24(Background, W, H, clWhite);
    Navigator.NewFromBitmap(Background, nullptr, "#0");
    Doc.ColorCount = 16777216;
    TBitmap Picture;
    NewBitmap24(Picture, W, H, clRed);
    const TBitmap Mask = DetailedMask();
    AddLayerFromBitmap(Ctx, "#1", Picture, &Mask, 0, 0);
  }
};

TDoc& Shared() {
  static TDoc D;
  return D;
}

void BM_SelectLayer(benchmark::State& State) {
  TDoc& D = Shared();
  for (auto _ : State) benchmark::DoNotOptimize(SelectActiveLayer(D.Ctx));
  State.counters["points"] = double(D.Sel.Outline.Points.size());
}

template <bool Fringe>
void BM_ChangeTraced(benchmark::State& State) {
  TDoc& D = Shared();
  SelectActiveLayer(D.Ctx);
  TShapeManager Traced;
  Traced.Assign(D.Sel.Outline);
  const TRect R = D.Sel.SelectionRect();
  for (auto _ : State) {
    State.PauseTiming();
    D.Sel.Outline.Assign(Traced);
    D.Sel.SetShape(ssBitmap);
    D.Sel.SetSelectionRect(R);
    D.Sel.SetVisible(true);
    State.ResumeTiming();
    if constexpr (Fringe)
      benchmark::DoNotOptimize(FringeSelection(D.Ctx, 41));
    else
      benchmark::DoNotOptimize(GrowShrinkSelection(D.Ctx, 50, false));
  }
}

}  // namespace

BENCHMARK(BM_SelectLayer)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ChangeTraced<false>)->Name("BM_GrowTracedBy50")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ChangeTraced<true>)->Name("BM_FringeTraced41")->Unit(benchmark::kMillisecond)->Iterations(5);
