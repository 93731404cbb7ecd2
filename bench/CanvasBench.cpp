// Canvas calls on the photograph: stretching, fills and figures.
#include <benchmark/benchmark.h>

#include "BenchPhoto.h"
#include "platform/Canvas.h"

static void BM_StretchDrawHalftone_HalfSize(benchmark::State& state) {
  const TBitmap& src = BenchPhoto();
  TBitmap dst(src.Width() / 2, src.Height() / 2);
  // Set once: the mode belongs to the destination's canvas and holds for every StretchDraw of the
  // loop.
  dst.Canvas().SetStretchBltMode(smHalftone);
  for (auto _ : state) {
    dst.Canvas().StretchDraw(TRect(0, 0, dst.Width(), dst.Height()), src);
    benchmark::ClobberMemory();
  }
  // Counts the bytes of the source, 72 MB, and not those of the smaller result, so the half-size
  // and thumbnail rates are on the same scale.
  state.SetBytesProcessed(int64_t(state.iterations()) * src.Width() * src.Height() * 3);
}
BENCHMARK(BM_StretchDrawHalftone_HalfSize)->Unit(benchmark::kMillisecond);

static void BM_StretchDrawHalftone_Thumbnail(benchmark::State& state) {
  const TBitmap& src = BenchPhoto();
  // From 6000 x 4000 this is a reduction by 20 each way, so 400 source pixels stand behind each
  // result pixel, against 4 at half size.
  TBitmap dst(300, 200);
  dst.Canvas().SetStretchBltMode(smHalftone);
  for (auto _ : state) {
    dst.Canvas().StretchDraw(TRect(0, 0, 300, 200), src);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * src.Width() * src.Height() * 3);
}
BENCHMARK(BM_StretchDrawHalftone_Thumbnail)->Unit(benchmark::kMillisecond);

static void BM_StretchDrawNearest_HalfSize(benchmark::State& state) {
  const TBitmap& src = BenchPhoto();
  TBitmap dst(src.Width() / 2, src.Height() / 2);
  // No stretch mode is set here, so the canvas uses its default. Apart from that, the call is the
  // one of the half-size halftone run.
  for (auto _ : state) {
    dst.Canvas().StretchDraw(TRect(0, 0, dst.Width(), dst.Height()), src);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_StretchDrawNearest_HalfSize)->Unit(benchmark::kMillisecond);

static void BM_FillRectAndEllipse_6000x4000(benchmark::State& state) {
  TBitmap dst(6000, 4000);
  TCanvas& c = dst.Canvas();
  c.Brush.Color = clRed;
  for (auto _ : state) {
    // One time covers both calls: the rectangle has 24 million pixels and the ellipse inscribed in
    // it about 18.8 million (pi / 4 of that).
    c.FillRect(TRect(0, 0, 6000, 4000));
    c.Ellipse(0, 0, 6000, 4000);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FillRectAndEllipse_6000x4000)->Unit(benchmark::kMillisecond);
