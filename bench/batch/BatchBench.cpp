// A batch of 20 copies of the 6000 x 4000 photograph: resized to 1600
// pixels, "Plus net", automatic levels, JPEG quality 90. Beside it, the same
// work called directly on one copy (decode, steps, encode); the counters give
// both per file and the batch's own share (window copies, stop checks,
// history, naming) of the total.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "document/LayerList.h"
#include "document/MyImageLayered.h"
#include "extras/batch/BatchRun.h"
#include "filters/commands/FilterCommands.h"
#include "formats/hub/BmpOE2.h"
#include "platform/Files.h"
#include "raster/kernels/AutoTones24.h"
#include "raster/kernels/Filtres24.h"
#include "raster/kernels/MatrixConst.h"
#include "raster/pixels/Geometry.h"
#include "raster/resample/Resize24.h"

namespace fs = std::filesystem;

namespace {

constexpr int Copies = 20;

struct TBatchFolder {
  std::string Root = TempFilePath("batch-bench");
  TBatchSettings S;
  TBatchFolder() {
    fs::remove_all(Root);
    fs::create_directories(Root + "/src");
    fs::create_directories(Root + "/out");
    S.SourceFolder = Root + "/src";
    S.ExportFolder = Root + "/out";
    for (int K = 0; K < Copies; ++K) {
      const std::string Name = "photo" + std::to_string(K) + ".jpg";
      fs::create_symlink(QD_BENCH_PHOTO, S.SourceFolder + "/" + Name);
      S.Files.push_back(Name);
    }
    S.Format = 0;
    S.Quality = 90;
    S.Resize = true;
    S.Width = S.Height = 1600;
    S.Sharpen = true;
    S.AutoLevels = true;
    S.ExifRotation = false;
  }
  ~TBatchFolder() { fs::remove_all(Root); }
};

double Seconds(std::chrono::steady_clock::time_point Since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Since).count();
}

// The steps' own work on one file, called directly.
double DirectFile(const TBatchSettings& S) {
  const auto T0 = std::chrono::steady_clock::now();
  TBitmap P;
  std::string In = S.SourceFolder + "/" + S.Files[0];
  OpenImageFile(In, P);
  int W = P.Width(), H = P.Height();
  FitSizeInBox(W, H, 1600, 1600);
  ResizeBitmap(W, H, 3, P);
  const TRect R(0, 0, P.Width(), P.Height());
  ApplyKernel3x3(P, KernelSharpen, 100, R);
  AutoLevels24(P, R);
  std::string Out = S.ExportFolder + "/direct.jpg";
  OptionsOE.SkipErrorMessage = true;
  SaveImageFile(Out, P);
  return Seconds(T0);
}

}  // namespace

static void BM_Batch20Photos(benchmark::State& state) {
  InstallFilterCommands();
  TBatchFolder F;
  TBatchEvents E;
  // What the main window's side does at each redraw: a copy of the picture.
  TBitmap Shown;
  int Checks = 0;
  E.Show = [&Shown](TMyImageLayered& Doc, TBatchRedraw) {
    if (Doc.Layers.GetCount() > 0) Shown.Assign(Doc.Layers.GetItem(0).Image);
  };
  E.StopRequested = [&Checks] {
    ++Checks;
    return false;
  };
  double Total = 0, Direct = 0;
  for (auto _ : state) {
    auto T0 = std::chrono::steady_clock::now();
    TBatchRun Run(F.S, E);
    if (!Run.RunBatch() || !Run.ErrorList().empty()) state.SkipWithError("the batch failed");
    Total += Seconds(T0);
    state.PauseTiming();
    for (int K = 0; K < 3; ++K) Direct += DirectFile(F.S) / 3;
    state.ResumeTiming();
  }
  const double N = double(state.iterations());
  state.counters["file_ms"] = 1000 * Total / N / Copies;
  state.counters["steps_ms"] = 1000 * Direct / N;
  state.counters["own_pct"] = 100 * (Total / N / Copies - Direct / N) / (Total / N / Copies);
  state.counters["checks"] = double(Checks) / N;
}
BENCHMARK(BM_Batch20Photos)->Unit(benchmark::kSecond)->Iterations(1);
