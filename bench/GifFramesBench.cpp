// Pictures of very many tiny blocks: loading, saving and freeing them must
// stay linear in the number of blocks (compare the two sizes of each).
#include <benchmark/benchmark.h>

#include "formats/gif/GIFImage.h"

namespace {

// A 1 x 1 screen with a 2-entry global table, then count one-pixel frames, or
// count graphic control extensions before a single frame.
std::vector<uint8_t> ManyBlocks(int count, bool extensions) {
  // These 19 bytes open the stream. Each frame below adds 15 bytes and each control extension 8,
  // so 50000 frames make 19 + 750000 + 1 = 750020 bytes.
  std::vector<uint8_t> v = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255};
  const uint8_t frame[] = {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0x02, 0x02, 0x44, 0x01, 0x00};
  const uint8_t control[] = {0x21, 0xF9, 4, 0, 0, 0, 0, 0};
  for (int i = 0; i < count; ++i) {
    if (extensions)
      v.insert(v.end(), std::begin(control), std::end(control));
    else
      v.insert(v.end(), std::begin(frame), std::end(frame));
  }
  // The loop added no frame in this case, so this is the only one, and it comes after all the
  // extensions.
  if (extensions) v.insert(v.end(), std::begin(frame), std::end(frame));
  v.push_back(0x3B);
  return v;
}

// Returning a unique_ptr lets each benchmark pick the moment of destruction with reset(), inside
// or outside the timing.
std::unique_ptr<TGIFImage> Loaded(const std::vector<uint8_t>& bytes) {
  auto image = std::make_unique<TGIFImage>();
  TBytesReadStream s(bytes.data(), bytes.size());
  image->LoadFromStream(s);
  return image;
}

void BM_GifManyFramesLoad(benchmark::State& state) {
  const std::vector<uint8_t> bytes = ManyBlocks(int(state.range(0)), false);
  for (auto _ : state) {
    auto image = Loaded(bytes);
    state.PauseTiming();
    // Freed while the clock is stopped; left to the end of the scope, the destruction would count
    // as loading time.
    image.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void BM_GifManyFramesSave(benchmark::State& state) {
  // The byte vector is a temporary that dies with this statement, so the image has to stand on its
  // own from here on.
  const auto image = Loaded(ManyBlocks(int(state.range(0)), false));
  for (auto _ : state) {
    // A new stream for each run, so its allocation and release are part of the time measured.
    TMemoryStream out;
    image->SaveToStream(out);
    benchmark::DoNotOptimize(out.Data().data());
  }
}

void BM_GifManyFramesDestroy(benchmark::State& state) {
  const std::vector<uint8_t> bytes = ManyBlocks(int(state.range(0)), false);
  // The reverse of the load benchmark: loading is paused and only reset() is timed.
  for (auto _ : state) {
    state.PauseTiming();
    auto image = Loaded(bytes);
    state.ResumeTiming();
    image.reset();
  }
}

// Nothing is paused here, so a step that stops being linear shows in the total, but not which of
// the three it is.
void BM_GifManyExtensionsLoadSaveDestroy(benchmark::State& state) {
  const std::vector<uint8_t> bytes = ManyBlocks(int(state.range(0)), true);
  for (auto _ : state) {
    auto image = Loaded(bytes);
    TMemoryStream out;
    image->SaveToStream(out);
    image.reset();
  }
}

}  // namespace

// The second size is four times the first: linear work takes about four times as long, quadratic
// work about sixteen.
BENCHMARK(BM_GifManyFramesLoad)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifManyFramesSave)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifManyFramesDestroy)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifManyExtensionsLoadSaveDestroy)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond);
