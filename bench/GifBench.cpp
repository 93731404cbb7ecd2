// LZW coding of a large 8-bit picture: the photograph cut to 3-3-2 colour indices.
#include <benchmark/benchmark.h>

#include "BenchPhoto.h"
#include "formats/gif/GIFCoding.h"

namespace {

struct TIndexed {
  std::vector<uint8_t> Pixels;
  int Width = 0, Height = 0;
};

const TIndexed& IndexedPhoto() {
  static const TIndexed picture = [] {
    const TBitmap& photo = BenchPhoto();
    TIndexed p;
    p.Width = photo.Width();
    p.Height = photo.Height();
    p.Pixels.resize(size_t(p.Width) * p.Height);
    for (int y = 0; y < p.Height; ++y) {
      const uint8_t* s = static_cast<const uint8_t*>(photo.ScanLine(y));
      uint8_t* d = &p.Pixels[size_t(y) * p.Width];
      for (int x = 0; x < p.Width; ++x, s += 3) d[x] = uint8_t((s[2] & 0xE0) | ((s[1] >> 3) & 0x1C) | (s[0] >> 6));
    }
    return p;
  }();
  return picture;
}

template <class TEncoder>
std::vector<uint8_t> EncodePhoto() {
  const TIndexed& p = IndexedPhoto();
  TMemoryStream out;
  TEncoder encoder;
  encoder.EncodeFrame(out, p.Pixels.data(), p.Width, p.Height, false, 8, 256);
  return out.Data();
}

// Written into memory touched beforehand, as a file's buffer would be: a fresh
// growing memory stream costs nearly as much in page faults as the coding (on this
// machine, 90 ms of fresh memory against about 100 ms of coding).
template <class TEncoder>
void BM_GifEncode(benchmark::State& state) {
  const TIndexed& p = IndexedPhoto();
  TMemoryStream out;
  out.SetSize(int64_t(p.Pixels.size()) * 2);
  for (auto _ : state) {
    out.Clear();
    TEncoder encoder;
    encoder.EncodeFrame(out, p.Pixels.data(), p.Width, p.Height, false, 8, 256);
    benchmark::DoNotOptimize(out.Memory());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.Pixels.size()));
}

void BM_GifDecodeLZW_6000x4000(benchmark::State& state) {
  const TIndexed& p = IndexedPhoto();
  const std::vector<uint8_t> data = EncodePhoto<TLZWEncoder>();
  std::vector<uint8_t> pixels(p.Pixels.size());
  for (auto _ : state) {
    TGIFReader reader(data.data(), data.size());
    DecodeGIFPixels(reader, pixels.data(), p.Width, p.Height, false, nullptr);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.Pixels.size()));
}

}  // namespace

BENCHMARK_TEMPLATE(BM_GifEncode, TLZWEncoder)->Name("BM_GifEncodeLZW_6000x4000")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_GifEncode, TRLEEncoder)->Name("BM_GifEncodeRLE_6000x4000")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifDecodeLZW_6000x4000)->Unit(benchmark::kMillisecond);
