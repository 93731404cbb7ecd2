// The animated GIF builder: 30 layers of 1024 x 768 become 30 frames with the
// optimised palette, written to a file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "document/MyImageLayered.h"
#include "extras/export/GifAnimForm.h"

namespace {

// Smooth colour fields that differ from layer to layer, so every frame is quantised anew.
TBitmap Field(int W, int H, int Seed) {
  TBitmap B(W, H, pf24bit);
  for (int y = 0; y < H; ++y) {
    uint8_t* P = B.ScanLine(y);
    for (int x = 0; x < W; ++x, P += 3) {
      P[0] = uint8_t((x + Seed * 17) & 255);
      P[1] = uint8_t((y + Seed * 29) & 255);
      P[2] = uint8_t(((x ^ y) + Seed * 7) & 255);
    }
  }
  return B;
}

void BM_AnimationOf30Layers(benchmark::State& State) {
  TMyImageLayered Doc;
  Doc.NewFromBitmap(Field(1024, 768, 0), nullptr, "Fond");
  for (int i = 1; i <= 30; ++i) Doc.AddBitmapLayer(Field(1024, 768, i), nullptr, "#" + std::to_string(i), 100, TPoint());
  TGifAnimOptions Options;
  Options.WebPalette = false;
  const std::string File = "/tmp/qd-bench-anim-" + std::to_string(getpid()) + ".gif";
  for (auto _ : State) {
    TAnimationBuilder Builder(Options, std::vector<int>(31, 10));
    Builder.BuildAnimation(Doc, File);
  }
  std::remove(File.c_str());
}
BENCHMARK(BM_AnimationOf30Layers)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
