// JPEG decoding and coding (quality 90) of the 6000 x 4000 photograph by the
// picture class, beside libjpeg-turbo's own djpeg and cjpeg run on the same
// file in the same sitting (process time: they read and write files, to
// /dev/null here, which the class's figures do not include).
#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <string>
#include <vector>

#include "BenchPhoto.h"
#include "formats/jpeg/JpegCoefficients.h"
#include "formats/jpeg/JpegImage.h"
#include "raster/pixels/ParallelRows.h"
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

// libjpeg coding a prepared coefficient array (the photograph's at quality 90)
// into a buffer large enough never to grow: the Huffman coding alone, the floor
// of any encoder that must write one coded stream.
void BM_JpegEncode90_HuffmanOnly(benchmark::State& state) {
  TJPEGImage jpeg;
  jpeg.Assign(BenchPhoto());
  jpeg.CompressionQuality = 90;
  const std::vector<uint8_t> coded = jpeg.Encode();
  jpeg_decompress_struct din{};
  jpeg_error_mgr derr;
  din.err = jpeg_std_error(&derr);
  jpeg_create_decompress(&din);
  jpeg_mem_src(&din, coded.data(), static_cast<unsigned long>(coded.size()));
  jpeg_read_header(&din, TRUE);
  jvirt_barray_ptr* arrays = jpeg_read_coefficients(&din);
  std::vector<uint8_t> out(coded.size() * 2);
  for (auto _ : state) {
    jpeg_compress_struct cout{};
    jpeg_error_mgr cerr;
    cout.err = jpeg_std_error(&cerr);
    jpeg_create_compress(&cout);
    unsigned char* buffer = out.data();
    unsigned long size = static_cast<unsigned long>(out.size());
    jpeg_mem_dest(&cout, &buffer, &size);
    jpeg_copy_critical_parameters(&din, &cout);
    jpeg_write_coefficients(&cout, arrays);
    jpeg_finish_compress(&cout);
    jpeg_destroy_compress(&cout);
    if (size + 4096 < coded.size() || size > coded.size() + 4096) state.SkipWithError("coded size differs");
    benchmark::DoNotOptimize(buffer);
  }
  jpeg_destroy_decompress(&din);
}
BENCHMARK(BM_JpegEncode90_HuffmanOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// The coder's share that runs in bands: colour conversion, chroma halving,
// transform and quantisation of the photograph (standard quality 90 tables).
void BM_JpegForwardRows(benchmark::State& state) {
  const TBitmap& photo = BenchPhoto();
  TJpegBlocks blocks[3];
  std::vector<std::vector<int16_t>> store(3);
  std::vector<std::vector<int16_t*>> rows(3);
  for (int c = 0; c < 3; ++c) {
    const int scale = c == 0 ? 8 : 16;
    blocks[c].WidthInBlocks = (photo.Width() + scale - 1) / scale;
    blocks[c].HeightInBlocks = (photo.Height() + scale - 1) / scale;
    store[size_t(c)].resize(size_t(blocks[c].WidthInBlocks) * size_t(blocks[c].HeightInBlocks) * 64);
    for (int by = 0; by < blocks[c].HeightInBlocks; ++by)
      rows[size_t(c)].push_back(store[size_t(c)].data() + size_t(by) * size_t(blocks[c].WidthInBlocks) * 64);
    blocks[c].Rows = rows[size_t(c)].data();
    for (int i = 0; i < 64; ++i) blocks[c].Quant[i] = uint16_t(c == 0 ? 3 + i / 8 : 4 + i / 4);
  }
  const int mcuRows = (photo.Height() + 15) / 16;
  for (auto _ : state) {
    ParallelRows(0, mcuRows, 0, [&](int m0, int m1) {
      TJpegScratch scratch;
      JpegForwardRows(photo, true, blocks, m0, m1, scratch);
    });
    benchmark::DoNotOptimize(store[0].data());
  }
}
BENCHMARK(BM_JpegForwardRows)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_JpegEncode90_cjpeg(benchmark::State& state) {
  RunTool(state, "cjpeg -quality 90 -outfile /dev/null " + PhotoPpm());
}
BENCHMARK(BM_JpegEncode90_cjpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
