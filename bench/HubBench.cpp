// Opening and saving the 6000 x 4000 photograph through the open/save hub, as
// PNG and as GIF (256 colours, Floyd-Steinberg, merged table): the whole road
// a user's open or save takes, file included. PngBench.cpp has libpng beside
// the PNG codec; bench/magick_gif.sh times ImageMagick on the same GIF work.
#include <benchmark/benchmark.h>

#include <stdexcept>

#include "BenchPhoto.h"
#include "formats/hub/BmpOE2.h"
#include "formats/hub/LoadSaveHook.h"
#include "formats/png/PngUtils.h"
#include "platform/Files.h"
#include "platform/Streams.h"

namespace {

// What the editor's before-save handler asks of a PNG: level 9 and the
// filter the save options choose (automatic: all five).
class TEditorPngOptions : public TLoadSaveHook {
 public:
  void LoadSaveEvent(TPersistent* picture, const std::string&, TLoadSaveEvent event, bool&) override {
    if (auto* png = dynamic_cast<TPngImage*>(picture); png && event == leBeforeSave) {
      png->ZlibLevel = 9;
      png->FilterSet = 31;
    }
  }
};

int64_t FileSize(const std::string& name) { return int64_t(LoadFileBytes(name).size()); }

void Save(const std::string& name, bool editorOptions) {
  TEditorPngOptions options;
  TScopedLoadSaveHook hook(editorOptions ? &options : nullptr);
  std::string file = name;
  TBitmap photo = BenchPhoto();
  if (SaveImageFile(file, photo, TWriteRequest()) != 1) throw std::runtime_error("save failed");
}

// Argument: 0 the hub's own settings (no filter, deflate level 0), 1 the editor's.
void BM_HubSavePng_6000x4000(benchmark::State& state) {
  const std::string name = TempFilePath("bench_hub.png");
  TBitmap photo = BenchPhoto();
  TEditorPngOptions options;
  TScopedLoadSaveHook hook(state.range(0) ? &options : nullptr);
  for (auto _ : state) {
    std::string file = name;
    SaveImageFile(file, photo, TWriteRequest());
  }
  state.counters["file_MB"] = double(FileSize(name)) / 1e6;
}
BENCHMARK(BM_HubSavePng_6000x4000)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_HubOpenPng_6000x4000(benchmark::State& state) {
  const std::string name = TempFilePath("bench_hub_open.png");
  Save(name, true);
  for (auto _ : state) {
    std::string file = name;
    TBitmap target;
    OpenImageFile(file, target);
    benchmark::DoNotOptimize(target.Bits());
  }
}
BENCHMARK(BM_HubOpenPng_6000x4000)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_HubSaveGif_6000x4000(benchmark::State& state) {
  const std::string name = TempFilePath("bench_hub.gif");
  TBitmap photo = BenchPhoto();
  for (auto _ : state) {
    std::string file = name;
    SaveImageFile(file, photo, TWriteRequest());
  }
  state.counters["file_MB"] = double(FileSize(name)) / 1e6;
}
BENCHMARK(BM_HubSaveGif_6000x4000)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_HubOpenGif_6000x4000(benchmark::State& state) {
  const std::string name = TempFilePath("bench_hub_open.gif");
  Save(name, false);
  for (auto _ : state) {
    std::string file = name;
    TBitmap target;
    OpenImageFile(file, target);
    benchmark::DoNotOptimize(target.Bits());
  }
}
BENCHMARK(BM_HubOpenGif_6000x4000)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
