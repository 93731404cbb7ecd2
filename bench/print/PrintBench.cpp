// Printing the 6000 x 4000 photograph on an A4 page at 600 dots per inch to a
// PDF file through the print dialog, as "Imprimer" does: the time of the job
// (the picture drawn once at its own size, the page written) and the peak of
// the process's resident memory above where it stood before the job, also
// counted in copies of the picture (72 MB).
#include <benchmark/benchmark.h>

#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <cstring>
#include <fstream>
#include <string>

#include "BenchPhoto.h"
#include "dialogs/BenchApplication.h"
#include "extras/print/PrintForms.h"
#include "platform/qt/Controls.h"

namespace {

// Kilobytes from a "Name:  N kB" line of /proc/self/status.
long StatusKb(const char* Name) {
  std::ifstream F("/proc/self/status");
  std::string Line;
  while (std::getline(F, Line))
    if (Line.rfind(Name, 0) == 0) return std::stol(Line.substr(std::strlen(Name)));
  return 0;
}

// The peak resident size starts again from the current one.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace

static void BM_PrintPhotoToA4Pdf600(benchmark::State& state) {
  EnsureApplication();
  QTemporaryDir Dir;
  QPrinter& P = SharedPrinter();
  P.setOutputFormat(QPrinter::PdfFormat);
  P.setOutputFileName(Dir.path() + "/page.pdf");
  P.setResolution(600);
  P.setPageSize(QPageSize(QPageSize::A4));
  const TBitmap& Photo = BenchPhoto();
  const double PictureMb = double(Photo.Width()) * Photo.Height() * 3 / 1e6;
  double PeakMb = 0;
  TImprForm D;
  TAnnulerForm A;
  for (auto _ : state) {
    state.PauseTiming();
    D.Prepare(&Photo, 72, "photo.jpg");
    D.show();
    D.BImprimer->Click();
    const long Before = StatusKb("VmRSS:");
    ResetPeak();
    state.ResumeTiming();
    A.ShowPrinting();
    D.PrintImage();
    if (!A.FinishPrinting()) state.SkipWithError("not printed");
    state.PauseTiming();
    PeakMb = std::max(PeakMb, (StatusKb("VmHWM:") - Before) / 1000.0);
    state.ResumeTiming();
  }
  state.counters["PeakMB"] = PeakMb;
  state.counters["PeakCopies"] = PeakMb / PictureMb;
  state.counters["PdfMB"] = QFile(Dir.path() + "/page.pdf").size() / 1e6;
}
BENCHMARK(BM_PrintPhotoToA4Pdf600)->Unit(benchmark::kMillisecond)->Iterations(3);
