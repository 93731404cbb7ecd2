// The built program on a virtual X screen: it shows the picture named on its
// command line; a second start hands its picture over and ends; after the
// first is killed, the next start runs on its own.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "ReferenceTools.h"

namespace {

QString MakePicture(const QString& path, QColor left, QColor right) {
  QImage image(64, 48, QImage::Format_RGB888);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) image.setPixelColor(x, y, x < 32 ? left : right);
  image.save(path);
  return path;
}

// A virtual screen for the test's life.
class TVirtualScreen {
 public:
  bool Start() {
    for (int attempt = 0; attempt < 20; ++attempt) {
      const int n = 100 + int((getpid() + attempt * 37) % 800);
      if (QFile::exists(QString("/tmp/.X%1-lock").arg(n))) continue;
      FServer.start("Xvfb", {QString(":%1").arg(n), "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
      QElapsedTimer clock;
      clock.start();
      while (clock.elapsed() < 5000 && FServer.state() != QProcess::NotRunning) {
        if (QFile::exists(QString("/tmp/.X11-unix/X%1").arg(n))) {
          Display = QString(":%1").arg(n);
          return true;
        }
        QThread::msleep(50);
      }
      FServer.kill();
      FServer.waitForFinished();
    }
    return false;
  }
  ~TVirtualScreen() {
    FServer.terminate();
    if (!FServer.waitForFinished(3000)) FServer.kill();
  }
  // The whole screen, null when it cannot be grabbed.
  QImage Grab(const QString& path) const {
    QProcess::execute("import", {"-display", Display, "-window", "root", path});
    return QImage(path);
  }
  QString Display;

 private:
  QProcess FServer;
};

int CountColour(const QImage& image, QColor colour) {
  int n = 0;
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  for (int y = 0; y < rgb.height(); ++y)
    for (int x = 0; x < rgb.width(); ++x)
      if (rgb.pixelColor(x, y) == colour) ++n;
  return n;
}

// Grabs until the picture's two halves show (each 32 x 48), or the time is up.
bool WaitForPicture(const TVirtualScreen& screen, const QString& shot, QColor a, QColor b, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < timeoutMs) {
    const QImage image = screen.Grab(shot);
    if (!image.isNull() && CountColour(image, a) >= 32 * 48 && CountColour(image, b) >= 32 * 48) return true;
    QThread::msleep(200);
  }
  return false;
}

}  // namespace

TEST(Program, ShowsItsPictureHandsOverASecondStartAndSurvivesAKilledFirst) {
  REQUIRE_REFERENCE_TOOL("Xvfb");
  REQUIRE_REFERENCE_TOOL("import");
  QTemporaryDir dir;
  QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  TVirtualScreen screen;
  ASSERT_TRUE(screen.Start());
  const QString red = MakePicture(dir.path() + "/redblue.png", Qt::red, Qt::blue);
  const QString green = MakePicture(dir.path() + "/green.png", Qt::green, Qt::yellow);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", screen.Display);
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("XDG_RUNTIME_DIR", dir.path());
  env.insert("XDG_CONFIG_HOME", dir.path() + "/config");
  env.insert("ASAN_OPTIONS", "detect_leaks=0");
  const QStringList settings{"-ini:" + dir.path() + "/q.ini"};
  const QString screens = QStringLiteral(QD_SCREENS_DIR);
  QDir().mkpath(screens);

  QProcess first;
  first.setProcessEnvironment(env);
  first.setProcessChannelMode(QProcess::ForwardedChannels);
  first.start(QD_PROGRAM, settings + QStringList{red});
  ASSERT_TRUE(first.waitForStarted());
  EXPECT_TRUE(WaitForPicture(screen, screens + "/Program_CommandLinePicture.png", Qt::red, Qt::blue, 60000));

  // A second start: its picture appears in the first, and it ends without
  // waiting out the 10-second hand-over limit (its speed: bench/startup).
  QProcess second;
  second.setProcessEnvironment(env);
  second.setWorkingDirectory(dir.path());
  second.setProcessChannelMode(QProcess::ForwardedChannels);
  QElapsedTimer clock;
  clock.start();
  second.start(QD_PROGRAM, settings + QStringList{"green.png"});
  ASSERT_TRUE(second.waitForFinished(10000));
  EXPECT_LT(clock.elapsed(), 5000);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_TRUE(WaitForPicture(screen, screens + "/Program_SecondStartPicture.png", Qt::green, Qt::yellow, 20000));
  EXPECT_FALSE(QFile::exists(dir.path() + "/q.ini"));  // nobody has quit yet

  // Killed without a chance to clean up: the next start runs on its own.
  ::kill(pid_t(first.processId()), SIGKILL);
  first.waitForFinished();
  QProcess third;
  third.setProcessEnvironment(env);
  third.setProcessChannelMode(QProcess::ForwardedChannels);
  third.start(QD_PROGRAM, settings + QStringList{green});
  ASSERT_TRUE(third.waitForStarted());
  EXPECT_FALSE(third.waitForFinished(1500));  // it did not hand over to the dead socket
  EXPECT_TRUE(WaitForPicture(screen, screens + "/Program_AfterKill.png", Qt::green, Qt::yellow, 60000));
  third.terminate();
  third.waitForFinished(10000);
}
