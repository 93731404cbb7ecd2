// The scan-line fill on the photograph: a large antialiased ellipse, the same
// plain, and the non-zero fill of a wide stroke around it.
#include <benchmark/benchmark.h>

#include "BenchPhoto.h"
#include "raster/rasterise/Polygon24.h"

namespace {

TPolygon24 BigEllipse(bool antialias) {
  TPolygon24 p;
  p.Antialias = antialias;
  p.BrushOpacity = 60;
  p.AddEllipse(TRect(200, 150, 5800, 3850));
  return p;
}

void BM_FillEllipse_6000x4000(benchmark::State& state) {
  TBitmap picture = BenchPhoto();
  const TPolygon24 p = BigEllipse(state.range(0) != 0);
  for (auto _ : state) {
    p.Fill(picture, RGB(200, 40, 10));
    benchmark::ClobberMemory();
  }
  state.SetLabel(state.range(0) ? "antialiased" : "plain");
}
BENCHMARK(BM_FillEllipse_6000x4000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FillStroke40_6000x4000(benchmark::State& state) {
  TBitmap picture = BenchPhoto();
  const TPolygon24 stroke = BigEllipse(true).GetStrokePolygon(40);
  for (auto _ : state) {
    stroke.Fill(picture, RGB(10, 40, 200));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FillStroke40_6000x4000)->Unit(benchmark::kMillisecond);

}  // namespace
