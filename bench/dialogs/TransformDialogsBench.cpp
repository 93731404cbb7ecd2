// The canvas turn on the 6000 x 4000 photograph with four layers through the
// rotation dialog's OK, and the thumbnail redraw each dialog runs when a
// slider is released (from its reduced copy, never from the layer).
#include <benchmark/benchmark.h>

#include <QApplication>

#include "BenchPhoto.h"
#include "BenchWindow.h"
#include "document/UndoRoad.h"
#include "filters/dialogs/TransformDialogs.h"
#include "platform/qt/Controls.h"
#include "widgets/SpinEdits.h"

namespace {

// The platform variable must be set before the constructor, which picks the platform plugin.
// QApplication keeps references to Argc and Argv, so they are static, and the object itself is
// left alive until the process ends.
void EnsureApp() {
  static QApplication* App = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int Argc = 1;
    static char Name[] = "qd_bench_dialogs";
    static char* Argv[] = {Name, nullptr};
    return new QApplication(Argc, Argv);
  }();
  (void)App;
}

// Three picture layers of 1500 x 1000 over the photograph.
void AddUpperLayers(TBenchWindow& Window) {
  const TBitmap& Photo = BenchPhoto();
  for (int i = 0; i < 3; ++i) {
    // Part i is cut from (1000 i, 800 i). The last one, i = 2, ends at 3500 x 2600, inside the
    // 6000 x 4000 photograph.
    TBitmap Part(1500, 1000, pf24bit);
    for (int y = 0; y < 1000; ++y)
      for (int x = 0; x < 1500; ++x) Part.SetPixel(x, y, Photo.GetPixel(x + 1000 * i, y + 800 * i));
    Window.Navigator.AddBitmapLayer(Part, nullptr, "#" + std::to_string(i + 1), 100, TPoint(500 + 1200 * i, 400 + 900 * i));
  }
  Window.Doc.SetActiveIndex(0);
}

void BM_RotationOkAllLayers17_6000x4000(benchmark::State& state) {
  EnsureApp();
  TBenchWindow Window(nullptr, false);
  AddUpperLayers(Window);
  for (auto _ : state) {
    state.PauseTiming();
    // The form is shown and filled in on every pass with the timer stopped, so only the OK is
    // measured.
    TRotForm& D = ShowRotForm();
    D.SEAngle->SetValue(17);
    D.CBAjuster->SetChecked(true);
    D.CBTous->SetChecked(true);
    state.ResumeTiming();
    D.BOkClick();
    state.PauseTiming();
    // One entry is expected, so that the single UndoStep below takes back the whole turn. Without
    // it the second pass would start from a document already turned by 17 degrees.
    if (Window.UndoList.GetCount() != 1) state.SkipWithError("no turn");
    UndoStep(Window.Ctx);
    Window.UndoList.Clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RotationOkAllLayers17_6000x4000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Open shows the dialog and sets its slider or angle.
void ThumbnailRedraw(benchmark::State& state, TThumbnailPreviewForm& (*Open)()) {
  EnsureApp();
  TBenchWindow Window(nullptr, false);
  TThumbnailPreviewForm& D = Open();
  // Nothing is put back between passes: the setting stays as Open left it.
  for (auto _ : state) {
    D.UpdatePreview();
    benchmark::DoNotOptimize(D.Thumbnail().Bits());
  }
  D.close();
}

// The openers return their form as the common base, which lets one benchmark body serve the four
// dialogs.
TThumbnailPreviewForm& Twirl() {
  TTwirlForm& D = ShowTwirlForm();
  D.TBN->SetPosition(48);
  return D;
}
TThumbnailPreviewForm& Trapeze() {
  TTrapezForm& D = ShowTrapezForm();
  D.TB1->SetPosition(50);
  return D;
}
TThumbnailPreviewForm& Rotation() {
  TRotForm& D = ShowRotForm();
  D.SEAngle->SetValue(17);
  return D;
}
TThumbnailPreviewForm& Skew() {
  TInclinerForm& D = ShowInclinerForm();
  D.TB->SetPosition(20);
  return D;
}

// Without UseRealTime the number of iterations follows the main thread's processor time.
BENCHMARK_CAPTURE(ThumbnailRedraw, twirl, &Twirl)->Name("BM_ThumbnailRedraw_Twirl_6000x4000")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ThumbnailRedraw, trapeze, &Trapeze)->Name("BM_ThumbnailRedraw_Trapeze_6000x4000")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ThumbnailRedraw, rotation, &Rotation)->Name("BM_ThumbnailRedraw_Rotation_6000x4000")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ThumbnailRedraw, skew, &Skew)->Name("BM_ThumbnailRedraw_Skew_6000x4000")->Unit(benchmark::kMillisecond);

}  // namespace
