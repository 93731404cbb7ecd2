// The decoding alone of the 6000 x 4000 photograph, to set beside its opening
// into a painted image window (BM_Startup_OpenPhoto6000x4000) in the same run.
// The picture is taken from the reader, not copied, as the opening does.
#include <benchmark/benchmark.h>

#include "formats/jpeg/JpegUtils.h"
#include "platform/Bitmap.h"

namespace {

void BM_Startup_DecodePhoto6000x4000(benchmark::State& state) {
  for (auto _ : state) {
    TJpegImage2 jpeg;
    jpeg.LoadFromFile(QD_BENCH_PHOTO);
    TBitmap picture;
    jpeg.MoveTo(picture);
    benchmark::DoNotOptimize(picture.Bits());
  }
}

}  // namespace

BENCHMARK(BM_Startup_DecodePhoto6000x4000)->Unit(benchmark::kMillisecond)->Iterations(5);
