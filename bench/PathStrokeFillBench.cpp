// The path editor's stroke and fill with live preview on the 6000 x 4000
// photograph: a closed Bezier path of 200 smoothed vertices round the
// picture's centre; each change puts the snapshot back, fills the path's
// interior with a solid colour and strokes it 20 pixels wide, antialiased.
// The argument picks the parts: 1 the fill, 2 the stroke (3 both, the figure
// of a change; 0 only the snapshot put back and the undo region set).
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

#include "BenchWindow.h"
#include "document/PathControl.h"
#include "document/PreviewCycle.h"
#include "document/UndoRoad.h"
#include "tools/stroke/PathStrokeFill.h"

namespace {

void BM_PathStrokeFillLiveChange(benchmark::State& State) {
  const int Mode = int(State.range(0));
  TBenchWindow W(nullptr, false);
  W.Ctx.Work.reset();
  const int PW = W.Doc.Picture.Width(), PH = W.Doc.Picture.Height();
  TPathControl Path(W.Doc);
  Path.BezierMode = true;
  Path.LoopClosed = true;
  for (int i = 0; i < 200; ++i) {
    const double A = 2 * std::numbers::pi * i / 200;
    // A wavy ring: every other vertex a little further out.
    const double R = (i % 2 ? 0.40 : 0.34) * PH;
    TPathVertexData V;
    V.Point = TPoint(int(PW / 2 + R * 1.3 * std::cos(A)), int(PH / 2 + R * std::sin(A)));
    Path.Vertices.push_back(V);
  }
  Path.SmoothAllVertices();
  TPreviewCycle Cycle;
  Cycle.Open(W.ActiveEditContext(), ukImageMaskGrown, "Contour et remplissage");
  TStrokeFillSettings S;
  S.Values.Set("Largeur", 20);
  S.Values.Set("Remplir", Mode & 1);
  S.Values.Set("Contour", (Mode >> 1) & 1);
  S.Values.Set("Couleur2", 0xA0E0F0);
  int Colour = 0;
  for (auto _ : State) {
    S.Values.Set("Couleur1", Colour++ & 1 ? 0x00FFFF : 0xFF0000);
    Cycle.Restart();
    DrawPathStrokeFill(*Cycle.Context(), Path, S);
    Cycle.Finish(false);
  }
}

}  // namespace

BENCHMARK(BM_PathStrokeFillLiveChange)->Unit(benchmark::kMillisecond)->Iterations(6)->ArgName("parts")->Arg(3)->Arg(0)->Arg(1)->Arg(2);
