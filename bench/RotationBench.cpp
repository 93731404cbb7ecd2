// Rotation of the photograph: the exact quarter turn, and 17 degrees about the
// centre into the enlarged canvas.
#include <benchmark/benchmark.h>

#include "BenchPhoto.h"
#include "raster/resample/Rotation24.h"

// Times two kinds of rotation on the photograph. The quarter turn works on a private copy that is
// not put back between passes, so each pass turns the result of the one before. The 17-degree turn
// reads the shared picture and writes a separate target, once per sampling mode.
static void BM_RotateBitmap90_6000x4000(benchmark::State& state) {
  TBitmap b(BenchPhoto());
  for (auto _ : state) {
    RotateBitmap90(b, true);
    benchmark::DoNotOptimize(b.Bits());
  }
}
BENCHMARK(BM_RotateBitmap90_6000x4000)->Unit(benchmark::kMillisecond);

static void Rotate17(benchmark::State& state, TSamplingMode mode) {
  const TBitmap& src = BenchPhoto();
  // Kept outside the loop, so only the first pass starts from an empty target.
  TBitmap t;
  for (auto _ : state) {
    RotateBitmapTo(src, t, true, 17, clWhite, mode);
    benchmark::DoNotOptimize(t.Bits());
  }
}
static void BM_RotateBitmap17Nearest_6000x4000(benchmark::State& state) { Rotate17(state, 0); }
static void BM_RotateBitmap17Bilinear_6000x4000(benchmark::State& state) { Rotate17(state, 1); }
static void BM_RotateBitmap17Bicubic_6000x4000(benchmark::State& state) { Rotate17(state, 2); }
BENCHMARK(BM_RotateBitmap17Nearest_6000x4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotateBitmap17Bilinear_6000x4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotateBitmap17Bicubic_6000x4000)->Unit(benchmark::kMillisecond);
