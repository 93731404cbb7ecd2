// Rotation of the photograph by 17 degrees about its centre into a picture of
// the same size (as bench/pillow_rotate.py does with rotate(17, BILINEAR)).
#include <benchmark/benchmark.h>

#include "BenchPhoto.h"
#include "raster/resample/Transformations.h"

// Times the affine transform with two samplings. The rotation is set up once before the loop, so a
// pass measures only the drawing into a target that is reused.
static void BM_TransformRotate17Bilinear_6000x4000(benchmark::State& state) {
  const TBitmap& src = BenchPhoto();
  // At the source's size the turned corners are cut off: holding all of a 6000 x 4000 picture at
  // 17 degrees would take about 6907 x 5579.
  TBitmap dst(src.Width(), src.Height());
  TAffineTransformation t;
  t.SetSourceRect(TRect(0, 0, src.Width(), src.Height()));
  t.Rotate(src.Width() / 2.0, src.Height() / 2.0, 17);
  for (auto _ : state) {
    TransformBitmap(src, dst, t, 1);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * src.Width() * src.Height());
}
BENCHMARK(BM_TransformRotate17Bilinear_6000x4000)->Unit(benchmark::kMillisecond);

// Differs from the bilinear run only in the last argument of the transform call, so the two times
// compare directly.
static void BM_TransformRotate17Bicubic_6000x4000(benchmark::State& state) {
  const TBitmap& src = BenchPhoto();
  TBitmap dst(src.Width(), src.Height());
  TAffineTransformation t;
  t.SetSourceRect(TRect(0, 0, src.Width(), src.Height()));
  t.Rotate(src.Width() / 2.0, src.Height() / 2.0, 17);
  for (auto _ : state) {
    TransformBitmap(src, dst, t, 2);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * src.Width() * src.Height());
}
BENCHMARK(BM_TransformRotate17Bicubic_6000x4000)->Unit(benchmark::kMillisecond);
