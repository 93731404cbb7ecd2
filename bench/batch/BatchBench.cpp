// A batch of 20 copies of the 6000 x 4000 photograph: resized to 1600
// pixels, "Plus net", automatic levels, JPEG quality 90. Beside it, the same
// work called directly on one copy (decode, steps, encode); the counters give
// both per file (processor time) and the batch's own share (window copies,
// stop checks, history, naming) of the total.
#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>

#include "document/LayerList.h"
#include "document/MyImageLayered.h"
#include "extras/batch/BatchRun.h"
#include "filters/commands/FilterCommands.h"
#include "formats/hub/BmpOE2.h"
#include "formats/hub/GraphicUtils.h"
#include "formats/metadata/ExifUtils.h"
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

// Processor time of the whole process: the shares hold on a busy machine too.
double Now() {
  timespec T{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
  return double(T.tv_sec) + double(T.tv_nsec) * 1e-9;
}

// The steps' own work on one file, called directly.
double DirectFile(const TBatchSettings& S) {
  const double T0 = Now();
  TBitmap P;
  std::string In = S.SourceFolder + "/" + S.Files[0];
  OpenImageFile(In, P);
  // The metadata the run reads for each file, and carries into the JPEG.
  const double Dpi = GetImageResolution(In);
  std::string Comment;
  ReadMetadataComment(In, Comment);
  int W = P.Width(), H = P.Height();
  FitSizeInBox(W, H, 1600, 1600);
  ResizeBitmap(W, H, 3, P);
  const TRect R(0, 0, P.Width(), P.Height());
  ApplyKernel3x3(P, KernelSharpen, 100, R);
  AutoLevels24(P, R);
  std::string Out = S.ExportFolder + "/direct.jpg";
  TWriteRequest Request;
  Request.SkipErrorMessage = true;
  Request.KeepMetadata = true;
  Request.BuildExifForForeign = true;
  Request.SourceFileName = In;
  Request.Comment = Comment;
  Request.Resolution = Dpi;
  SaveImageFile(Out, P, Request);
  return Now() - T0;
}

}  // namespace

static void BM_Batch20Photos(benchmark::State& state) {
  InstallFilterCommands();
  TBatchFolder F;
  TBatchEvents E;
  // What the main window's side does at each redraw: a copy of the picture.
  TBitmap Shown;
  int Checks = 0;
  // Argument 1: what the main window's side does at each redraw, a copy of the picture.
  if (state.range(0) == 1)
    E.Show = [&Shown](TMyImageLayered& Doc, TBatchRedraw) {
      if (Doc.Layers.GetCount() > 0) Shown.Assign(Doc.Layers.GetItem(0).Image);
    };
  E.StopRequested = [&Checks] {
    ++Checks;
    return false;
  };
  double Total = 0, Direct = 0;
  // The first decode of the process pays for cold caches: neither side gets it.
  DirectFile(F.S);
  for (auto _ : state) {
    const double T0 = Now();
    TBatchRun Run(F.S, E);
    if (!Run.RunBatch() || !Run.ErrorList().empty()) state.SkipWithError("the batch failed");
    Total += Now() - T0;
    state.PauseTiming();
    for (int K = 0; K < 5; ++K) Direct += DirectFile(F.S) / 5;
    state.ResumeTiming();
  }
  const double N = double(state.iterations());
  state.counters["file_ms"] = 1000 * Total / N / Copies;
  state.counters["steps_ms"] = 1000 * Direct / N;
  state.counters["own_pct"] = 100 * (Total / N / Copies - Direct / N) / (Total / N / Copies);
  state.counters["checks"] = double(Checks) / N;
}
BENCHMARK(BM_Batch20Photos)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1);
