// Edit > stroke and fill with live preview on the 6000 x 4000 photograph
// under an elliptic selection: each change puts the snapshot back, fills the
// work rectangle with a hatch, strokes the ellipse 20 pixels wide
// (antialiased) and mixes the snapshot back for 40 % opacity. The argument
// picks the parts: 1 the fill, 2 the stroke, 4 the opacity (7 all of them,
// the figure of a change; 0 only the snapshot put back).
#include <benchmark/benchmark.h>

#include "BenchWindow.h"
#include "document/PreviewCycle.h"
#include "document/SelectionControl.h"
#include "document/UndoRoad.h"
#include "tools/stroke/StrokeFill.h"

namespace {

void BM_StrokeFillLiveChange(benchmark::State& State) {
  const int Mode = int(State.range(0));
  TBenchWindow W(nullptr, false);
  W.Ctx.Work.reset();
  TSelectionControl Sel{W.Doc};
  const int PW = W.Doc.Picture.Width(), PH = W.Doc.Picture.Height();
  Sel.SetShape(ssEllipse);
  Sel.SetSelectionRect(TRect(PW / 8, PH / 8, PW * 7 / 8, PH * 7 / 8));
  Sel.SetVisible(true);
  TPreviewCycle Cycle;
  Cycle.Open(W.ActiveEditContext(), ukImageMaskPaint, "Contour et remplissage");
  TStrokeFillSettings S;
  S.Values.Set("Remplir", 1);
  S.Values.Set("Couleur2", 0x0000FF);
  S.Values.Set("Style", 6);
  S.Values.Set("Largeur", 20);
  S.Values.Set("Opacite", 40);
  int Colour = 0;
  for (auto _ : State) {
    S.Values.Set("Couleur1", Colour++ & 1 ? 0x00FFFF : 0xFF0000);
    Cycle.Restart();
    S.Values.Set("Remplir", Mode & 1);
    S.Values.Set("Contour", (Mode >> 1) & 1);
    S.Values.Set("Opacite", Mode & 4 ? 40 : 100);
    ApplyStrokeFill(*Cycle.Context(), S, true);
    Cycle.Finish(false);
  }
}

}  // namespace

BENCHMARK(BM_StrokeFillLiveChange)->Unit(benchmark::kMillisecond)->Iterations(6)->ArgName("parts")->Arg(7)->Arg(0)->Arg(1)->Arg(2)->Arg(4);
