// One marching-ants step of the live selection: a 40,000-point lasso around a
// 6000 x 4000 picture, shown whole at 100 % (the view 6000 x 4000) and through
// a 1920 x 1080 viewport, drawn on the view's screen buffer and, as on the
// layered document, into a 24-bit composition buffer. The full paint of the
// same view is the yardstick.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

#include "document/SelectionControl.h"

namespace {

constexpr int PictureWidth = 6000, PictureHeight = 4000, LassoPoints = 40000;

// A scribbled loop: an ellipse whose radius wobbles 97 times, a few pixels per point.
TPointsDataEx Lasso() {
  TPointsDataEx D;
  D.Points.reserve(LassoPoints);
  for (int i = 0; i < LassoPoints; ++i) {
    const double t = 2 * std::numbers::pi * i / LassoPoints;
    const double r = 1 + 0.14 * std::sin(97 * t);
    D.Points.emplace_back(int(std::lround(2999.5 + 2600 * r * std::cos(t))),
                          int(std::lround(1999.5 + 1700 * r * std::sin(t))));
  }
  int minX = PictureWidth, minY = PictureHeight, maxX = 0, maxY = 0;
  for (const TPoint& P : D.Points) {
    minX = std::min(minX, P.X), minY = std::min(minY, P.Y);
    maxX = std::max(maxX, P.X), maxY = std::max(maxY, P.Y);
  }
  for (TPoint& P : D.Points) P = TPoint(P.X - minX, P.Y - minY);
  D.Bounds = TRect(0, 0, maxX - minX, maxY - minY);
  return D;
}

// Composes through a 24-bit buffer of the visible image, as the layered document does.
class TBufferedImage : public TMyImage {
 public:
  TBitmap Buffer{0, 0, pf24bit};
  TBitmap* CompositionBuffer() override { return &Buffer; }
  TPoint GetBufferOrigin() override {
    const TRect I = GetImageScreenRect();
    return TPoint(std::max(I.Left, 0), std::max(I.Top, 0));
  }
  void PrepareBuffer() override {
    const TRect V = GetVisibleImageRect();
    if (Buffer.Width() != V.Width() || Buffer.Height() != V.Height()) Buffer.SetSize(V.Width(), V.Height());
  }
  void BlitBuffer(TRect R) override {
    const TPoint O = GetBufferOrigin();
    Canvas().CopyRect(R, Buffer.Canvas(), TRect(R.Left - O.X, R.Top - O.Y, R.Right - O.X, R.Bottom - O.Y));
  }
};

template <class TView>
void Setup(TView& V, TSelectionControl& Sel, int ClientWidth, int ClientHeight) {
  V.Picture = TBitmap(PictureWidth, PictureHeight, pf24bit);
  V.Picture.FillColor(0x808080);
  V.PictureChanged();
  V.SetClientSize(ClientWidth, ClientHeight);
  V.PaintPending();
  V.UserScroll(V.HorzMax() / 2, V.VertMax() / 2);
  Sel.SetShape(ssPolygon);
  Sel.Outline.LoadFromPointsData(Lasso());
  // Around the picture with the margin of the lasso's own bounds.
  const TRect B = Sel.Outline.Bounds;
  Sel.SetSelectionRect(TRect((PictureWidth - B.Right) / 2, (PictureHeight - B.Bottom) / 2,
                             (PictureWidth - B.Right) / 2 + B.Right + 1, (PictureHeight - B.Bottom) / 2 + B.Bottom + 1));
  Sel.SetVisible(true);
  V.PaintPending();
}

template <class TView>
void AntsStep(benchmark::State& state, int ClientWidth, int ClientHeight, bool Inverted) {
  TView V;
  TSelectionControl Sel(V);
  Setup(V, Sel, ClientWidth, ClientHeight);
  Sel.SetInverted(Inverted);
  Sel.UpdateTimer();
  state.counters["interval_ms"] = Sel.AntTimer().Interval;
  for (auto _ : state) {
    Sel.AnimateTick();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * LassoPoints);
}

void DirectStep(benchmark::State& state, int ClientWidth, int ClientHeight, bool Inverted) {
  AntsStep<TMyImage>(state, ClientWidth, ClientHeight, Inverted);
}

void BufferedStep(benchmark::State& state, int ClientWidth, int ClientHeight, bool Inverted) {
  AntsStep<TBufferedImage>(state, ClientWidth, ClientHeight, Inverted);
}

void FullPaint(benchmark::State& state, int ClientWidth, int ClientHeight) {
  TMyImage V;
  TSelectionControl Sel(V);
  Setup(V, Sel, ClientWidth, ClientHeight);
  for (auto _ : state) {
    V.Invalidate();
    V.PaintPending();
    benchmark::ClobberMemory();
  }
}

}  // namespace

BENCHMARK_CAPTURE(DirectStep, view6000, PictureWidth + 16, PictureHeight + 16, false)
    ->Name("BM_SelectionAnts_Step_Lasso40000_View6000x4000")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DirectStep, view6000inverted, PictureWidth + 16, PictureHeight + 16, true)
    ->Name("BM_SelectionAnts_Step_Lasso40000_View6000x4000_Inverted")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BufferedStep, buffered6000, PictureWidth + 16, PictureHeight + 16, false)
    ->Name("BM_SelectionAnts_Step_Lasso40000_View6000x4000_Buffered")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DirectStep, viewport, 1920, 1080, false)
    ->Name("BM_SelectionAnts_Step_Lasso40000_Viewport1920x1080")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FullPaint, view6000, PictureWidth + 16, PictureHeight + 16)
    ->Name("BM_SelectionAnts_Reference_FullPaint_View6000x4000")
    ->Unit(benchmark::kMillisecond);
