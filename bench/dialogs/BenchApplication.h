#pragma once
// The offscreen application the dialog benchmarks need, made once.
#include <QApplication>

inline void EnsureApplication() {
  static QApplication* App = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int Argc = 1;
    static char Name[] = "qd_bench_dialogs";
    static char* Argv[] = {Name, nullptr};
    return new QApplication(Argc, Argv);
  }();
  (void)App;
}
