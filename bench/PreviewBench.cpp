// The open dialog's preview of the 6000 x 4000 photograph: the quiet read
// through the hub (decoded at 1/8 scale), flattening and the framed, fitted
// drawing into the 194 x 145 box, and the camera summary of the facts; beside
// libjpeg's own 1/8 decode of the same file, in memory and by djpeg.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "BenchPhoto.h"
#include "formats/hub/PicturePreview.h"
#include "formats/metadata/ExifUtils.h"
#include "platform/Streams.h"

namespace {

void BM_PicturePreview(benchmark::State& state) {
  TPicturePreview preview;
  for (auto _ : state) {
    LoadPicturePreview(QD_BENCH_PHOTO, preview);
    if (!preview.Previewed) state.SkipWithError("the photograph was not previewed");
    RenderPicturePreview(preview, 194, 145, 0xF0F0F0);
    benchmark::DoNotOptimize(GetExifSummary(QD_BENCH_PHOTO));
    benchmark::DoNotOptimize(preview.Picture.Bits());
  }
  state.counters["source"] = preview.SourceWidth;
}
BENCHMARK(BM_PicturePreview)->Unit(benchmark::kMillisecond)->UseRealTime();

// The file read and decoded at 1/8 by libjpeg alone: the floor of the preview.
void BM_PicturePreview_libjpegEighth(benchmark::State& state) {
  std::vector<uint8_t> rows;
  for (auto _ : state) {
    DecodeJpegWithLibjpeg(LoadFileBytes(QD_BENCH_PHOTO), 8, rows);
    benchmark::DoNotOptimize(rows.data());
  }
}
BENCHMARK(BM_PicturePreview_libjpegEighth)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PicturePreview_djpegEighth(benchmark::State& state) {
  if (std::system("command -v djpeg >/dev/null") != 0) {
    state.SkipWithError("reference tool djpeg is missing: run scripts/install-deps");
    return;
  }
  const std::string command = std::string("djpeg -scale 1/8 -outfile /dev/null ") + QD_BENCH_PHOTO;
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("reference tool failed");
}
BENCHMARK(BM_PicturePreview_djpegEighth)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
