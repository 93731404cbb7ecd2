// The slide show's next picture (the 6000 x 4000 photograph) from the key
// press to the picture shown on the full-screen view, beside opening the same
// file alone into the image window in the same sitting. Offscreen platform.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include "extras/fullscreen/PeForm.h"
#include "shell/MainForm.h"
#include "tools/ToolsMenu.h"

namespace {

// Dir is declared before Main, so the window is destroyed first and the folder holding its
// settings file is removed after it.
struct TSitting {
  QTemporaryDir Dir;
  std::unique_ptr<TMainForm> Main;
  std::string A, B;
  bool Ok = false;

  TSitting() {
    TStartEnvironment E;
    E.Arguments = {"-ini:" + Dir.path().toStdString() + "/q.ini", "-noplugins"};
    E.ProgramFolder = Dir.path().toStdString() + "/";
    E.InstanceName = Dir.path() + "/instance";
    // Two names for the photograph: the walk alternates between them.
    A = Dir.path().toStdString() + "/a.jpg";
    B = Dir.path().toStdString() + "/b.jpg";
    // A failed link leaves Main null and Ok false, so a benchmark has to test Ok before it touches
    // Main.
    if (!QFile::link(QD_BENCH_PHOTO, QString::fromStdString(A)) || !QFile::link(QD_BENCH_PHOTO, QString::fromStdString(B)))
      return;
    Main = std::make_unique<TMainForm>(E);
    Main->resize(1280, 900);
    Main->show();
    while (!Main->FirstPaintDone()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    Ok = Main->OpenImage(A, true, false);
  }
};

void BM_SlideShow_NextPhoto6000x4000(benchmark::State& State) {
  TSitting S;
  if (!S.Ok) {
    State.SkipWithError("the photograph did not open");
    return;
  }
  // The form is built on the sitting's main window, so it is declared after S and destroyed before
  // it.
  TPeForm Form(*S.Main);
  Form.PopPeLoop->setChecked(true);
  Form.show();
  // The events posted by show are handled here, outside the timed loop.
  QCoreApplication::processEvents();
  for (auto _ : State) {
    QKeyEvent Press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(&Form, &Press);
    // repaint paints before it returns, so the drawing falls inside the measured time; update
    // would only post a request.
    Form.repaint();
  }
  Form.hide();
}

void BM_SlideShow_OpenPhotoAlone6000x4000(benchmark::State& State) {
  TSitting S;
  if (!S.Ok) {
    State.SkipWithError("the photograph did not open");
    return;
  }
  // The sitting has already opened A, so the six runs take B, A, B, A, B, A and none reopens the
  // picture just shown.
  bool Second = true;
  for (auto _ : State) {
    S.Main->SetNavigating(true);
    S.Main->OpenImage(Second ? S.B : S.A, false, false);
    S.Main->SetNavigating(false);
    S.Main->MdiArea()->activeSubWindow()->widget()->repaint();
    Second = !Second;
  }
}

}  // namespace

BENCHMARK(BM_SlideShow_NextPhoto6000x4000)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_SlideShow_OpenPhotoAlone6000x4000)->Unit(benchmark::kMillisecond)->Iterations(6);

int main(int argc, char** argv) {
  // QApplication picks its platform while it is constructed, so the variable must be set before
  // it; a value from the caller's environment wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
