// The image explorer scanning a folder of 200 copies (links) of the
// 6000 x 4000 photograph in the real main window, offscreen: the time to the
// last thumbnail, and the longest time the interface handled no event
// (measured by a 1 ms timer that only runs when events are handled).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "extras/explorer/ExplorForm.h"
#include "extras/explorer/ExplorerCommands.h"
#include "shell/MainForm.h"

namespace {

constexpr int Copies = 200;

QApplication& App() {
  static QApplication* A = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int Argc = 1;
    static char Name[] = "qd_bench_explorer";
    static char* Argv[] = {Name, nullptr};
    return new QApplication(Argc, Argv);
  }();
  return *A;
}

// Members are destroyed in reverse order, so the main window goes before Root removes its folder.
// Main is a pointer because it can only be built once App() has run in the constructor's body.
struct TExplorerBench {
  QTemporaryDir Root;
  std::string Folder;
  std::unique_ptr<TMainForm> Main;
  TExplorerBench() {
    App();
    QApplication::setQuitOnLastWindowClosed(false);
    QDir(Root.path()).mkpath("prog");
    QDir(Root.path()).mkpath("photos");
    Folder = Root.path().toStdString() + "/photos/";
    for (int i = 0; i < Copies; ++i)
      QFile::link(QD_BENCH_PHOTO, QString::fromStdString(Folder) + QString::asprintf("photo%03d.jpg", i));
    // The settings file, program folder and instance name all lie under Root, so they belong to
    // this run alone.
    TStartEnvironment E;
    E.Arguments = {"-ini:" + Root.path().toStdString() + "/q.ini"};
    E.ProgramFolder = Root.path().toStdString() + "/prog/";
    E.InstanceName = Root.path() + "/qd.instance";
    E.InstanceTimeoutMs = 2000;
    Main = std::make_unique<TMainForm>(E);
    InstallExplorerCommands(*Main);
    Main->WireCommands();
    Main->resize(1000, 700);
    Main->show();
    Main->MenuItem("MenuExplore")->trigger();
    QApplication::processEvents();
  }
};

}  // namespace

static void BM_ExplorerScan200Photos_6000x4000(benchmark::State& state) {
  TExplorerBench B;
  TExplorForm* E = CurrentExplorer();
  if (!E) {
    state.SkipWithError("no explorer");
    return;
  }
  double LongestGapMs = 0;
  for (auto _ : state) {
    QElapsedTimer Clock, SinceTick;
    qint64 Longest = 0;
    QTimer Tick;
    Tick.setInterval(1);
    // The timer can fire only while ScanFolder lets events through, so the time between two ticks
    // is a stretch without event handling. Tick is declared last and destroyed first, before the
    // locals the lambda refers to.
    QObject::connect(&Tick, &QTimer::timeout, [&] {
      Longest = std::max(Longest, SinceTick.nsecsElapsed());
      SinceTick.restart();
    });
    Tick.start();
    Clock.start();
    SinceTick.start();
    E->ScanFolder(B.Folder, "");
    // No tick closes the final stretch, so it is added here. With ticks at 300 and 340 ms in a 900
    // ms scan, the gaps are 300, 40 and 560, and 560 is kept.
    Longest = std::max(Longest, SinceTick.nsecsElapsed());
    state.SetIterationTime(double(Clock.nsecsElapsed()) / 1e9);
    // The worst gap over all iterations is reported, not an average.
    LongestGapMs = std::max(LongestGapMs, double(Longest) / 1e6);
    // Later iterations scan the same folder into the same list, so the count must again be 200,
    // not 400.
    if (E->ListView->count() != Copies) state.SkipWithError("thumbnails missing");
  }
  state.counters["longest_gap_ms"] = LongestGapMs;
  state.counters["thumbnails"] = E->ListView->count();
}
BENCHMARK(BM_ExplorerScan200Photos_6000x4000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

BENCHMARK_MAIN();
