// The built program on a virtual X screen: it shows the picture named on its
// command line; a second start hands its picture over and ends; after the
// first is killed, the next start runs on its own.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "ProgramSupport.h"
#include "ReferenceTools.h"

namespace {

using namespace qdtest;

QString MakePicture(const QString& path, QColor left, QColor right) {
  QImage image(64, 48, QImage::Format_RGB888);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) image.setPixelColor(x, y, x < 32 ? left : right);
  image.save(path);
  return path;
}

// Grabs until the picture's two halves show (each 32 x 48), or the time is up.
bool WaitForPicture(const TVirtualScreen& screen, const QString& shot, QColor a, QColor b, int timeoutMs) {
  return WaitForScreen(
      screen, shot,
      [&](const QImage& image) { return CountNear(image, a) >= 32 * 48 && CountNear(image, b) >= 32 * 48; },
      timeoutMs);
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
  const QProcessEnvironment env = ProgramEnvironment(screen, dir.path());
  const QStringList settings{"-ini:" + dir.path() + "/q.ini"};
  const QString screens = ScreensDir();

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
  // Below the hand-over limit with room for a loaded machine (a sanitized
  // start alone can take seconds there).
  ASSERT_TRUE(second.waitForFinished(30000));
  EXPECT_LT(clock.elapsed(), 9000);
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
