// JPEG decoding and coding (quality 90) of the 6000 x 4000 photograph by the
// picture class, beside libjpeg-turbo's own djpeg and cjpeg run on the same
// file in the same sitting (process time: they read and write files, to
// /dev/null here, which the class's figures do not include).
#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchPhoto.h"
#include "formats/jpeg/JpegImage.h"
#include "platform/Files.h"
#include "platform/Streams.h"

namespace {

const std::vector<uint8_t>& PhotoBytes() {
  static const std::vector<uint8_t> bytes = LoadFileBytes(QD_BENCH_PHOTO);
  return bytes;
}

// The photograph as a binary PPM, cjpeg's input.
const std::string& PhotoPpm() {
  static const std::string path = [] {
    const TBitmap& photo = BenchPhoto();
    const std::string head = "P6\n" + std::to_string(photo.Width()) + " " + std::to_string(photo.Height()) + "\n255\n";
    std::vector<uint8_t> b(head.begin(), head.end());
    b.reserve(b.size() + size_t(photo.Width()) * size_t(photo.Height()) * 3);
    for (int y = 0; y < photo.Height(); ++y) {
      const uint8_t* p = photo.ScanLine(y);
      for (int x = 0; x < photo.Width(); ++x, p += 3) b.insert(b.end(), {p[2], p[1], p[0]});
    }
    const std::string file = TempFilePath("bench_photo.ppm");
    SaveFileBytes(file, b.data(), b.size());
    return file;
  }();
  return path;
}

void RunTool(benchmark::State& state, const std::string& command) {
  if (std::system("command -v djpeg >/dev/null && command -v cjpeg >/dev/null") != 0) {
    state.SkipWithError("reference tools djpeg/cjpeg are missing: run scripts/install-deps");
    return;
  }
  for (auto _ : state) {
    const int rc = std::system(command.c_str());
    if (rc != 0) state.SkipWithError("reference tool failed");
  }
}

void BM_JpegDecode(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = PhotoBytes();
  for (auto _ : state) {
    TJPEGImage jpeg;
    TBytesReadStream stream(bytes.data(), bytes.size());
    jpeg.LoadFromStream(stream);
    benchmark::DoNotOptimize(jpeg.Bitmap().Bits());
  }
}
BENCHMARK(BM_JpegDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

// libjpeg called directly into one reused buffer: the floor of the class's decode.
void BM_JpegDecode_libjpeg(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = PhotoBytes();
  std::vector<uint8_t> rows;
  for (auto _ : state) {
    DecodeJpegWithLibjpeg(bytes, 1, rows);
    benchmark::DoNotOptimize(rows.data());
  }
}
BENCHMARK(BM_JpegDecode_libjpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

// The class decoding again into the picture it already holds.
void BM_JpegDecodeAgain(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = PhotoBytes();
  TJPEGImage jpeg;
  TBytesReadStream stream(bytes.data(), bytes.size());
  jpeg.LoadFromStream(stream);
  for (auto _ : state) {
    jpeg.Decode();
    benchmark::DoNotOptimize(jpeg.Bitmap().Bits());
  }
}
BENCHMARK(BM_JpegDecodeAgain)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JpegDecode_djpeg(benchmark::State& state) {
  RunTool(state, std::string("djpeg -outfile /dev/null ") + QD_BENCH_PHOTO);
}
BENCHMARK(BM_JpegDecode_djpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JpegEncode90(benchmark::State& state) {
  TJPEGImage jpeg;
  jpeg.Assign(BenchPhoto());
  jpeg.CompressionQuality = 90;
  for (auto _ : state) benchmark::DoNotOptimize(jpeg.Encode());
}
BENCHMARK(BM_JpegEncode90)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JpegEncode90_cjpeg(benchmark::State& state) {
  RunTool(state, "cjpeg -quality 90 -outfile /dev/null " + PhotoPpm());
}
BENCHMARK(BM_JpegEncode90_cjpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
