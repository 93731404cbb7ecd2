// PNG coding of the 6000 x 4000 photograph, beside libpng (loaded at run time
// through its simplified interface) on the same pictures in the same run.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <libdeflate.h>
#include <png.h>
#include <zlib.h>

#include <cstring>
#include <memory>
#include <vector>

#include "BenchPhoto.h"
#include "raster/pixels/DeflateWalk.h"
#include "formats/png/PngObject.h"
#include "platform/Streams.h"

namespace {

// The photograph as an RGB picture held by a PNG object.
void FillFromPhoto(TPNGObject& png) {
  const TBitmap& photo = BenchPhoto();
  png.CreatingImage = 1;
  auto* ihdr = png.ChunkList.AddChunk<TChunkIHDR>();
  ihdr->Width = uint32_t(photo.Width());
  ihdr->Height = uint32_t(photo.Height());
  ihdr->BitDepth = 8;
  ihdr->ColorType = 2;
  ihdr->PrepareImageData();
  for (int y = 0; y < photo.Height(); ++y) std::memcpy(png.PixelRow(y), photo.ScanLine(y), size_t(photo.Width()) * 3);
  png.ChunkList.AddChunk<TChunkIDAT>();
  png.ChunkList.AddChunk<TChunkIEND>();
  png.CreatingImage = 0;
}

const std::vector<uint8_t>& EncodedPhoto() {
  static const std::vector<uint8_t> file = [] {
    TPNGObject png;
    FillFromPhoto(png);
    TMemoryStream out;
    png.SaveToStream(out);
    return out.Data();
  }();
  return file;
}

struct TLibpng {
  decltype(&png_image_begin_read_from_memory) BeginRead = nullptr;
  decltype(&png_image_finish_read) FinishRead = nullptr;
  decltype(&png_image_free) Free = nullptr;
  decltype(&png_image_write_to_memory) WriteToMemory = nullptr;
  bool Ok() const { return BeginRead && FinishRead && Free && WriteToMemory; }
};

const TLibpng& Libpng() {
  static const TLibpng lib = [] {
    TLibpng l;
    void* h = dlopen("libpng16.so.16", RTLD_NOW);
    if (!h) return l;
    l.BeginRead = reinterpret_cast<decltype(l.BeginRead)>(dlsym(h, "png_image_begin_read_from_memory"));
    l.FinishRead = reinterpret_cast<decltype(l.FinishRead)>(dlsym(h, "png_image_finish_read"));
    l.Free = reinterpret_cast<decltype(l.Free)>(dlsym(h, "png_image_free"));
    l.WriteToMemory = reinterpret_cast<decltype(l.WriteToMemory)>(dlsym(h, "png_image_write_to_memory"));
    return l;
  }();
  return lib;
}

void BM_PngDecode_6000x4000(benchmark::State& state) {
  const auto& file = EncodedPhoto();
  for (auto _ : state) {
    TBytesReadStream in(file.data(), file.size());
    TPNGObject png;
    png.LoadFromStream(in);
    benchmark::DoNotOptimize(png.PixelRow(0));
  }
  state.counters["file_MB"] = double(file.size()) / 1e6;
}
BENCHMARK(BM_PngDecode_6000x4000)->Unit(benchmark::kMillisecond);

// The IDAT chunks' zlib stream of a PNG file, joined.
std::vector<uint8_t> IdatStream(const std::vector<uint8_t>& file) {
  std::vector<uint8_t> z;
  for (size_t at = 8; at + 12 <= file.size();) {
    const size_t len = size_t(file[at]) << 24 | size_t(file[at + 1]) << 16 | size_t(file[at + 2]) << 8 | file[at + 3];
    if (std::memcmp(&file[at + 4], "IDAT", 4) == 0) z.insert(z.end(), &file[at + 8], &file[at + 8] + len);
    at += 12 + len;
  }
  return z;
}

// The floor of any one-stream decoder: the IDAT stream inflated whole on one
// thread into a buffer of the exact size, by zlib (Arg 0) and libdeflate (1).
void BM_PngInflateOnly_6000x4000(benchmark::State& state) {
  const std::vector<uint8_t> z = IdatStream(EncodedPhoto());
  std::vector<uint8_t> raw(size_t(BenchPhoto().Height()) * (size_t(BenchPhoto().Width()) * 3 + 1));
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  for (auto _ : state) {
    if (state.range(0) == 0) {
      uLongf size = uLongf(raw.size());
      if (uncompress(raw.data(), &size, z.data(), uLong(z.size())) != Z_OK || size != raw.size())
        state.SkipWithError("zlib failed");
    } else {
      size_t size = 0;
      if (libdeflate_zlib_decompress(d, z.data(), z.size(), raw.data(), raw.size(), &size) != LIBDEFLATE_SUCCESS ||
          size != raw.size())
        state.SkipWithError("libdeflate failed");
    }
    benchmark::DoNotOptimize(raw.data());
  }
  libdeflate_free_decompressor(d);
  state.counters["raw_MB"] = double(raw.size()) / 1e6;
}
BENCHMARK(BM_PngInflateOnly_6000x4000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LibpngDecode_6000x4000(benchmark::State& state) {
  const TLibpng& lib = Libpng();
  if (!lib.Ok()) return state.SkipWithError("libpng16 not loadable");
  const auto& file = EncodedPhoto();
  const size_t bytes = size_t(BenchPhoto().Width()) * BenchPhoto().Height() * 3;
  for (auto _ : state) {
    // A fresh picture each time, as our decoder makes one.
    std::unique_ptr<uint8_t[]> pixels(new uint8_t[bytes]);
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    lib.BeginRead(&image, file.data(), file.size());
    image.format = PNG_FORMAT_BGR;
    lib.FinishRead(&image, nullptr, pixels.get(), 0, nullptr);
    benchmark::DoNotOptimize(pixels.get());
  }
}
BENCHMARK(BM_LibpngDecode_6000x4000)->Unit(benchmark::kMillisecond);

// Arguments: deflate level and filter set. {7, Sub} are the codec's defaults,
// {9, all} what a save from the editor asks when the filter is automatic.
// Bands are deflated on every processor, so wall time is what counts.
void BM_PngEncode_6000x4000(benchmark::State& state) {
  TPNGObject png;
  FillFromPhoto(png);
  png.ZlibLevel = uint8_t(state.range(0));
  png.FilterSet = uint8_t(state.range(1));
  size_t size = 0;
  // Written into memory touched beforehand, as a file's buffer would be (see GifBench.cpp).
  TMemoryStream out;
  out.SetSize(int64_t(png.HeaderChunk().ImageData.RowBytes()) * png.GetHeight() * 2);
  for (auto _ : state) {
    out.Clear();
    png.SaveToStream(out);
    size = out.Data().size();
  }
  state.counters["file_MB"] = double(size) / 1e6;
}
// {0, 2} and {0, 31}: stored blocks, so the filter choice alone.
BENCHMARK(BM_PngEncode_6000x4000)->Args({7, 2})->Args({7, 31})->Args({9, 31})->Args({0, 2})->Args({0, 31})->UseRealTime()->Unit(benchmark::kMillisecond);

// Finding the block ends in the photograph's image data at the codec's
// defaults, as the encoder does for each band but the last.
void BM_DeflateWalk_6000x4000(benchmark::State& state) {
  const auto& file = EncodedPhoto();
  std::vector<uint8_t> stream;
  for (size_t pos = 8; pos + 12 <= file.size();) {
    const uint32_t len = GetU32BE(file.data() + pos);
    if (std::memcmp(file.data() + pos + 4, "IDAT", 4) == 0)
      stream.insert(stream.end(), file.data() + pos + 8, file.data() + pos + 8 + len);
    pos += 12 + size_t(len);
  }
  // The raw deflate stream inside the zlib wrapping.
  stream = std::vector<uint8_t>(stream.begin() + 2, stream.end() - 4);
  TDeflateBlocks blocks;
  for (auto _ : state) {
    if (!WalkDeflate(stream.data(), stream.size(), blocks)) return state.SkipWithError("walk refused");
  }
  state.counters["blocks"] = double(blocks.Starts.size());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stream.size()));
}
BENCHMARK(BM_DeflateWalk_6000x4000)->Unit(benchmark::kMillisecond);

// libpng at its defaults: zlib level 6, adaptive filter per row.
void BM_LibpngEncode_6000x4000(benchmark::State& state) {
  const TLibpng& lib = Libpng();
  if (!lib.Ok()) return state.SkipWithError("libpng16 not loadable");
  const TBitmap& photo = BenchPhoto();
  std::vector<uint8_t> pixels;
  for (int y = 0; y < photo.Height(); ++y)
    pixels.insert(pixels.end(), photo.ScanLine(y), photo.ScanLine(y) + size_t(photo.Width()) * 3);
  std::vector<uint8_t> out(pixels.size() + (pixels.size() >> 3) + 65536);
  png_alloc_size_t size = 0;
  for (auto _ : state) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(photo.Width());
    image.height = png_uint_32(photo.Height());
    image.format = PNG_FORMAT_BGR;
    size = out.size();
    lib.WriteToMemory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
  }
  state.counters["file_MB"] = double(size) / 1e6;
}
BENCHMARK(BM_LibpngEncode_6000x4000)->Unit(benchmark::kMillisecond);

// Our decoder on the photograph as libpng writes it (one zlib stream, adaptive
// filters), as most files from elsewhere come.
void BM_PngDecodeForeign_6000x4000(benchmark::State& state) {
  const TLibpng& lib = Libpng();
  if (!lib.Ok()) return state.SkipWithError("libpng16 not loadable");
  static const std::vector<uint8_t> file = [&] {
    const TBitmap& photo = BenchPhoto();
    std::vector<uint8_t> pixels;
    for (int y = 0; y < photo.Height(); ++y)
      pixels.insert(pixels.end(), photo.ScanLine(y), photo.ScanLine(y) + size_t(photo.Width()) * 3);
    std::vector<uint8_t> out(pixels.size() + (pixels.size() >> 3) + 65536);
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(photo.Width());
    image.height = png_uint_32(photo.Height());
    image.format = PNG_FORMAT_BGR;
    png_alloc_size_t size = out.size();
    lib.WriteToMemory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
    out.resize(size);
    return out;
  }();
  for (auto _ : state) {
    TBytesReadStream in(file.data(), file.size());
    TPNGObject png;
    png.LoadFromStream(in);
    benchmark::DoNotOptimize(png.PixelRow(0));
  }
  state.counters["file_MB"] = double(file.size()) / 1e6;
}
BENCHMARK(BM_PngDecodeForeign_6000x4000)->Unit(benchmark::kMillisecond);

}  // namespace
