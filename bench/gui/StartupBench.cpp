// The editor's start: the program started as a process up to its hand-over
// to a running instance (application object, command line, settings); the
// main window from its creation to its first paint; and the opening of the
// 6000 x 4000 photograph into a painted image window. Offscreen platform.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/qt/SingleInstance.h"
#include "shell/MainForm.h"

namespace {

TStartEnvironment Environment(const QTemporaryDir& dir, std::vector<std::string> files = {}) {
  TStartEnvironment e;
  e.Arguments = {"-ini:" + dir.path().toStdString() + "/q.ini"};
  e.Arguments.insert(e.Arguments.end(), files.begin(), files.end());
  e.ProgramFolder = dir.path().toStdString() + "/";
  e.InstanceName = dir.path() + "/instance";
  return e;
}

void BM_Startup_ProcessToHandOver(benchmark::State& state) {
  QTemporaryDir dir;
  // Listens where the program looks: its file name in the runtime folder.
  TSingleInstance first(dir.path() + "/" + QFileInfo(QD_PROGRAM).fileName() + ".instance");
  first.HandOverOrListen({}, 1000);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("XDG_RUNTIME_DIR", dir.path());
  for (auto _ : state) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QD_PROGRAM, {"-ini:" + dir.path() + "/q.ini", "/nowhere/x.png"});
    // The hand-over is answered by this process's event loop.
    while (p.state() != QProcess::NotRunning) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      p.waitForFinished(1);
    }
  }
}

void BM_Startup_MainWindowToFirstPaint(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto dir = std::make_unique<QTemporaryDir>();
    state.ResumeTiming();
    auto form = std::make_unique<TMainForm>(Environment(*dir));
    form->show();
    while (!form->FirstPaintDone()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    state.PauseTiming();
    form.reset();
    dir.reset();
    state.ResumeTiming();
  }
}

void BM_Startup_OpenPhoto6000x4000(benchmark::State& state) {
  QTemporaryDir dir;
  TMainForm form(Environment(dir));
  form.resize(1280, 900);
  form.show();
  while (!form.FirstPaintDone()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  for (auto _ : state) {
    if (!form.OpenImage(QD_BENCH_PHOTO, true, false)) {
      state.SkipWithError("the photograph did not open");
      break;
    }
    QMdiSubWindow* w = form.MdiArea()->activeSubWindow();
    w->widget()->repaint();
    state.PauseTiming();
    delete w;
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
}

}  // namespace

BENCHMARK(BM_Startup_ProcessToHandOver)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Startup_MainWindowToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Startup_OpenPhoto6000x4000)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
