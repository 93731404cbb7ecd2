// The free transformation of a 6000 x 4000 layer in distortion mode over a
// 1920 x 1080 view, at 100 % (middle of the canvas) and fitted: a corner moved
// by the mouse until the view is repainted through the layer's pending
// transformation, and the commit that resamples the layer once.
#include <benchmark/benchmark.h>

#include <array>

#include "BenchPhoto.h"
#include "document/DeformControl.h"
#include "document/LayerTransform.h"
#include "document/MyImageLayered.h"
#include "platform/Bitmap.h"
#include "raster/pixels/Paste24.h"

namespace {

constexpr int ViewWidth = 1920, ViewHeight = 1080;

struct TScene {
  TMyImageLayered Doc;
  TScene(bool Fit) {
    TBitmap White;
    NewBitmap24(White, BenchPhoto().Width(), BenchPhoto().Height(), clWhite);
    Doc.NewFromBitmap(White, nullptr, "fond");
    Doc.AddBitmapLayer(BenchPhoto(), nullptr, "calque", 100, TPoint(0, 0));
    Doc.SetClientSize(ViewWidth, ViewHeight);
    if (Fit) {
      Doc.FitToWindow();
    } else {
      Doc.SetZoom(1);
      Doc.UserScroll(Doc.HorzMax() / 2, Doc.VertMax() / 2);
    }
    Doc.PaintPending();
  }
  TLayerItem& Layer() { return Doc.Layers.GetItem(1); }
};

// What one mouse move of a corner costs until the view shows it: the drag,
// the transformation built from the corners, the repaint.
void DragCorner(benchmark::State& state, bool Fit) {
  TScene S(Fit);
  TDeformControl D(S.Doc);
  D.FreeMode = true;
  TLayerItem& L = S.Layer();
  D.SetQuadFromRect(TRect(0, 0, L.Image.Width(), L.Image.Height()), true);
  D.SetVisible(true);
  const TPoint Corner = S.Doc.ImageToScreenPoint(D.HandlePoints[2]);
  TShiftState Down{ssLeft};
  D.MouseDown(mbLeft, Down, Corner.X - D.Left(), Corner.Y - D.Top());
  int Step = 0;
  for (auto _ : state) {
    Step = (Step + 1) % 40;
    D.MouseMove(Down, Corner.X - D.Left() - 10 - Step, Corner.Y - D.Top() - 5 - Step);
    std::array<TPoint, 4> C;
    D.GetCorners(C);
    if (auto T = QuadTransformation(C, true, L.Image.Width(), L.Image.Height())) L.Transformation = std::move(T);
    S.Doc.PaintPending();
    benchmark::ClobberMemory();
  }
  D.MouseUp(mbLeft, TShiftState{}, Corner.X, Corner.Y);
  state.counters["zoom"] = S.Doc.GetZoom();
}

// The commit: the layer resampled once through the distortion.
void Commit(benchmark::State& state) {
  TScene S(true);
  TLayerItem& L = S.Layer();
  const TBitmap Image = L.Image;
  const int W = Image.Width(), H = Image.Height();
  const std::array<TPoint, 4> Quad = {TPoint(300, 100), TPoint(W - 200, 400), TPoint(W - 500, H - 100),
                                      TPoint(100, H - 300)};
  for (auto _ : state) {
    state.PauseTiming();
    L.Image = Image;
    L.Mask.Clear();
    L.Position = TPoint(0, 0);
    L.Transformation = QuadTransformation(Quad, true, W, H);
    state.ResumeTiming();
    L.ApplyTransformation();
    benchmark::ClobberMemory();
  }
}

}  // namespace

BENCHMARK_CAPTURE(DragCorner, zoom100, false)
    ->Name("BM_FreeTransform_DragCorner_1920x1080_6000x4000_Zoom100")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DragCorner, fitted, true)
    ->Name("BM_FreeTransform_DragCorner_1920x1080_6000x4000_Fitted")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Commit)->Name("BM_FreeTransform_Commit_6000x4000")->Unit(benchmark::kMillisecond)->Iterations(3);
