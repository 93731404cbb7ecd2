#pragma once
// The built program on a virtual X screen: the screen itself, the program's
// environment and process, real keys and mouse through xdotool, and waiting
// on what the screen shows (by polling grabs, never by sleeping alone).
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QRect>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

namespace qdtest {

// A virtual screen for the test's life.
class TVirtualScreen {
 public:
  bool Start() {
    for (int attempt = 0; attempt < 3; ++attempt) {
      // Xvfb takes the first free display itself (its lock file made
      // atomically) and writes its number once it serves clients: a number
      // picked here could be taken by another test's server meanwhile.
      FServer.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
      QElapsedTimer clock;
      clock.start();
      QByteArray number;
      while (clock.elapsed() < 20000 && FServer.state() != QProcess::NotRunning) {
        FServer.waitForReadyRead(200);
        number += FServer.readAllStandardOutput();
        if (number.contains('\n') && Answers(":" + QString::fromLatin1(number).trimmed())) {
          Display = ":" + QString::fromLatin1(number).trimmed();
          return true;
        }
      }
      FServer.kill();
      FServer.waitForFinished();
    }
    return false;
  }
  ~TVirtualScreen() { Stop(); }
  void Stop() {
    if (FServer.state() == QProcess::NotRunning) return;
    FServer.terminate();
    if (!FServer.waitForFinished(3000)) {
      FServer.kill();
      FServer.waitForFinished(3000);
    }
    Display.clear();
  }
  // The whole screen, null when it cannot be grabbed.
  QImage Grab(const QString& path) const {
    QProcess::execute("import", {"-display", Display, "-window", "root", path});
    return QImage(path);
  }
  QString Display;

 private:
  static bool Answers(const QString& display) {
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    probe.setProcessEnvironment(env);
    probe.start("xdotool", {"getdisplaygeometry"});
    return probe.waitForFinished(5000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
  }
  QProcess FServer;
};

// What the program runs with on the screen: no desktop session of the
// machine's user leaks in, leaks are not counted for a process that is
// killed at the end.
inline QProcessEnvironment ProgramEnvironment(const TVirtualScreen& screen, const QString& dir) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", screen.Display);
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("XDG_RUNTIME_DIR", dir);
  env.insert("XDG_CONFIG_HOME", dir + "/config");
  // The program hands its file types to itself there, not in the machine's user's folders.
  env.insert("XDG_DATA_HOME", dir + "/data");
  env.insert("ASAN_OPTIONS", "detect_leaks=0");
  return env;
}

inline QString ScreensDir() {
  const QString screens = QStringLiteral(QD_SCREENS_DIR);
  QDir().mkpath(screens);
  return screens;
}

// Real key presses and mouse moves on the screen (xdotool's XTEST input).
class TXdo {
 public:
  explicit TXdo(const TVirtualScreen& screen) : FScreen(screen) {}
  // xdotool's output, trimmed; empty when it failed.
  QString Run(const QStringList& args, int timeoutMs = 10000) const {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", FScreen.Display);
    p.setProcessEnvironment(env);
    p.start("xdotool", args);
    if (!p.waitForFinished(timeoutMs)) {
      p.kill();
      p.waitForFinished();
      return {};
    }
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
  }
  // Key names as xdotool knows them ("alt+f", "Down", "Return", "ctrl+z").
  void Keys(const QStringList& keys) const { Run(QStringList{"key", "--delay", "60"} + keys); }
  // ("--": a text such as "-5" is typed, not read as an option.)
  void Type(const QString& text) const { Run({"type", "--delay", "40", "--", text}); }
  void MoveTo(QPoint p) const { Run({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())}); }
  void Click(QPoint p) const {
    MoveTo(p);
    Run({"click", "1"});
  }
  // Pressed at From, moved in steps (the program sees every move), released at To.
  void Drag(QPoint from, QPoint to) const {
    MoveTo(from);
    Run({"mousedown", "1"});
    for (int i = 1; i <= 8; ++i) {
      MoveTo(from + (to - from) * i / 8);
      QThread::msleep(20);
    }
    Run({"mouseup", "1"});
  }
  // The visible top-level windows whose title matches the regular
  // expression (xdotool's search), in stacking order.
  QStringList Windows(const QString& titleRegex) const {
    const QString out = Run({"search", "--onlyvisible", "--name", titleRegex});
    return out.isEmpty() ? QStringList{} : out.split('\n');
  }
  // Polls for such a window; empty when none came in time.
  QString WaitForWindow(const QString& titleRegex, int timeoutMs) const {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
      const QStringList found = Windows(titleRegex);
      if (!found.isEmpty()) return found.last();
      QThread::msleep(100);
    }
    return {};
  }
  bool WaitForNoWindow(const QString& titleRegex, int timeoutMs) const {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
      if (Windows(titleRegex).isEmpty()) return true;
      QThread::msleep(100);
    }
    return false;
  }
  // On the screen; null when the window is gone.
  QRect Geometry(const QString& window) const {
    const QString out = Run({"getwindowgeometry", "--shell", window});
    int x = 0, y = 0, w = 0, h = 0;
    for (const QString& line : out.split('\n')) {
      const QString value = line.section('=', 1);
      if (line.startsWith("X=")) x = value.toInt();
      if (line.startsWith("Y=")) y = value.toInt();
      if (line.startsWith("WIDTH=")) w = value.toInt();
      if (line.startsWith("HEIGHT=")) h = value.toInt();
    }
    return QRect(x, y, w, h);
  }
  // The window gets the keyboard (there is no window manager to do it).
  void Focus(const QString& window) const { Run({"windowfocus", "--sync", window}); }

 private:
  const TVirtualScreen& FScreen;
};

// Pixels of the image within Tolerance of Colour on every channel (a JPEG's
// flat areas come back close, not equal).
inline int CountNear(const QImage& image, QColor colour, int tolerance = 0, QRect area = {}) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  const QRect r = area.isNull() ? rgb.rect() : area.intersected(rgb.rect());
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y) {
    const uchar* p = rgb.constScanLine(y) + 3 * r.left();
    for (int x = r.left(); x <= r.right(); ++x, p += 3)
      if (std::abs(p[0] - colour.red()) <= tolerance && std::abs(p[1] - colour.green()) <= tolerance &&
          std::abs(p[2] - colour.blue()) <= tolerance)
        ++n;
  }
  return n;
}

// The rectangle of the rows and columns that hold at least MinCount pixels
// near Colour (smaller areas of that colour, a thumbnail, drop out); null
// when there are none.
inline QRect BoundsOfNear(const QImage& image, QColor colour, int tolerance, int minCount) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  std::vector<int> columns(size_t(rgb.width())), rows(size_t(rgb.height()));
  for (int y = 0; y < rgb.height(); ++y) {
    const uchar* p = rgb.constScanLine(y);
    for (int x = 0; x < rgb.width(); ++x, p += 3)
      if (std::abs(p[0] - colour.red()) <= tolerance && std::abs(p[1] - colour.green()) <= tolerance &&
          std::abs(p[2] - colour.blue()) <= tolerance)
        ++columns[size_t(x)], ++rows[size_t(y)];
  }
  const auto first = [&](const std::vector<int>& v) {
    return int(std::find_if(v.begin(), v.end(), [&](int n) { return n >= minCount; }) - v.begin());
  };
  const auto last = [&](const std::vector<int>& v) {
    return int(v.rend() - std::find_if(v.rbegin(), v.rend(), [&](int n) { return n >= minCount; })) - 1;
  };
  const int left = first(columns), right = last(columns), top = first(rows), bottom = last(rows);
  return right < left || bottom < top ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// Grabs into Shot until Condition holds for the grab, or the time is up; the
// last grab stays in Shot either way.
inline bool WaitForScreen(const TVirtualScreen& screen, const QString& shot,
                          const std::function<bool(const QImage&)>& condition, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    const QImage image = screen.Grab(shot);
    if (!image.isNull() && condition(image)) return true;
    if (clock.elapsed() >= timeoutMs) return false;
    QThread::msleep(150);
  }
}

// The built program started on its own virtual screen with a settings file
// of its own, driven step by step, each step leaving a grab.
class TProgramWalk {
 public:
  // Prefix names the grabs: build/test/screens/<prefix>_NN_<step>.png.
  explicit TProgramWalk(QString prefix = "walk") : Xdo(Screen), FPrefix(std::move(prefix)) {}
  bool Start(const QStringList& arguments, const QProcessEnvironment& extra = {}) {
    // A program that leaves before its window shows could not reach its
    // screen (seen once among many parallel servers): a fresh screen, once.
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (!Screen.Start()) return false;
      QProcessEnvironment env = ProgramEnvironment(Screen, Dir.path());
      for (const QString& key : extra.keys()) env.insert(key, extra.value(key));
      Program.setProcessEnvironment(env);
      Program.setWorkingDirectory(Dir.path());
      Program.setProcessChannelMode(QProcess::ForwardedChannels);
      Program.start(ProgramFile, QStringList{"-ini:" + Ini()} + arguments);
      if (!Program.waitForStarted()) return false;
      QElapsedTimer clock;
      clock.start();
      while (clock.elapsed() < 60000 && Program.state() != QProcess::NotRunning) {
        const QStringList found = Xdo.Windows("^Quadrivelle");
        if (!found.isEmpty()) {
          MainWindow = found.last();
          Xdo.Focus(MainWindow);
          return true;
        }
        Program.waitForFinished(100);
      }
      if (Program.state() != QProcess::NotRunning) return false;
      std::fprintf(stderr, "the program left before its window showed (exit %d); starting again\n", Program.exitCode());
      Screen.Stop();
    }
    return false;
  }
  ~TProgramWalk() {
    if (Program.state() != QProcess::NotRunning) {
      Program.kill();
      Program.waitForFinished(5000);
    }
  }
  QString Ini() const { return Dir.path() + "/q.ini"; }
  QString File(const QString& name) const { return Dir.path() + "/" + name; }

  // The next step's grab, polled until Condition holds; the last grab is kept.
  bool Step(const QString& name, const std::function<bool(const QImage&)>& condition, int timeoutMs = 20000) {
    const QString shot = ScreensDir() + QString("/%1_%2_%3.png").arg(FPrefix).arg(++FStep, 2, 10, QChar('0')).arg(name);
    const bool held = WaitForScreen(Screen, shot, condition, timeoutMs);
    Last = QImage(shot);
    return held;
  }

  // A window of the program other than the main window (a dialog or a
  // message box) and other than Under (a dialog left open beneath it),
  // focused; empty when none came.
  QString WaitForDialog(int timeoutMs = 20000, const QString& under = {}) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
      for (const QString& w : Xdo.Windows("."))
        if (w != MainWindow && w != under && Xdo.Geometry(w).width() > 50) {
          Xdo.Focus(w);
          return w;
        }
      QThread::msleep(100);
    }
    return {};
  }
  // The file dialog: the name box has the focus; a whole path replaces what
  // it shows. True once the dialog has gone.
  bool AnswerFileDialog(const QString& path) {
    const QString dialog = WaitForDialog();
    if (dialog.isEmpty()) return false;
    Xdo.Keys({"ctrl+a"});
    Xdo.Type(path);
    Xdo.Keys({"Return"});
    return DialogGone(dialog);
  }
  // Without a window manager, the keyboard goes back to the main window by hand.
  bool DialogGone(const QString& window, int timeoutMs = 20000) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
      if (!Xdo.Windows(".").contains(window)) {
        Xdo.Focus(MainWindow);
        return true;
      }
      QThread::msleep(100);
    }
    return false;
  }

  QTemporaryDir Dir;
  // The program started: the build's, or a link to it in a folder of the walk's own.
  QString ProgramFile = QStringLiteral(QD_PROGRAM);
  TVirtualScreen Screen;
  TXdo Xdo;
  QProcess Program;
  QString MainWindow;
  QImage Last;

 private:
  QString FPrefix;
  int FStep = 0;
};


}  // namespace qdtest
