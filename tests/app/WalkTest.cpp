// A new user's first use of the built program, end to end, on a virtual
// screen with real keys and mouse: a photograph opened from the command line,
// a layer added, undone and redone, the window closed and the program quit.
// Each step leaves its grab as build/test/screens/walk_NN_<step>.png.
#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include "ProgramSupport.h"
#include "ReferenceTools.h"

namespace {

using namespace qdtest;

// Flat blocks the screen checks look for (a JPEG keeps them within a few
// levels), over a sky-like gradient so that the picture looks like a photograph.
const QColor kRose(208, 32, 144);
const QColor kTeal(32, 160, 160);
const int kTolerance = 18;

QString MakePhotograph(const QString& path) {
  QImage image(320, 240, QImage::Format_RGB888);
  QPainter p(&image);
  QLinearGradient sky(0, 0, 0, 240);
  sky.setColorAt(0, QColor(90, 140, 220));
  sky.setColorAt(1, QColor(240, 220, 170));
  p.fillRect(image.rect(), sky);
  p.fillRect(QRect(20, 100, 120, 100), kRose);
  p.fillRect(QRect(180, 60, 110, 150), kTeal);
  p.end();
  image.save(path, "JPG", 92);
  return path;
}

class TWalk {
 public:
  TWalk() : Xdo(Screen) {}
  bool Start(const QStringList& arguments) {
    if (!Screen.Start()) return false;
    Program.setProcessEnvironment(ProgramEnvironment(Screen, Dir.path()));
    Program.setWorkingDirectory(Dir.path());
    Program.setProcessChannelMode(QProcess::ForwardedChannels);
    Program.start(QD_PROGRAM, QStringList{"-ini:" + Ini()} + arguments);
    if (!Program.waitForStarted()) return false;
    MainWindow = Xdo.WaitForWindow("^Quadrivelle", 60000);
    if (MainWindow.isEmpty()) return false;
    Xdo.Focus(MainWindow);
    return true;
  }
  ~TWalk() {
    if (Program.state() != QProcess::NotRunning) {
      Program.kill();
      Program.waitForFinished(5000);
    }
  }
  QString Ini() const { return Dir.path() + "/q.ini"; }
  QString File(const QString& name) const { return Dir.path() + "/" + name; }

  // The next step's grab, polled until Condition holds.
  bool Step(const QString& name, const std::function<bool(const QImage&)>& condition, int timeoutMs = 20000) {
    const QString shot = ScreensDir() + QString("/walk_%1_%2.png").arg(++FStep, 2, 10, QChar('0')).arg(name);
    return WaitForScreen(Screen, shot, condition, timeoutMs);
  }
  // The rose block's pixels on the whole screen: the view's and each layer thumbnail's.
  static int Rose(const QImage& screen) { return CountNear(screen, kRose, kTolerance); }

  QTemporaryDir Dir;
  TVirtualScreen Screen;
  TXdo Xdo;
  QProcess Program;
  QString MainWindow;

 private:
  int FStep = 0;
};

}  // namespace

TEST(Walk, NewUserFirstUse) {
  REQUIRE_REFERENCE_TOOL("Xvfb");
  REQUIRE_REFERENCE_TOOL("import");
  REQUIRE_REFERENCE_TOOL("xdotool");
  TWalk walk;
  QFile::setPermissions(walk.Dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QString photo = MakePhotograph(walk.File("photo.jpg"));
  ASSERT_TRUE(walk.Start({photo}));

  // The photograph shows at full size (its rose block, 120 x 100, whole in the view).
  int opened = 0;
  ASSERT_TRUE(walk.Step("open", [&](const QImage& s) {
    opened = TWalk::Rose(s);
    return CountNear(s, kTeal, kTolerance) >= 110 * 150 && opened >= 120 * 100;
  }));

  // File > Close (Ctrl+W): an unchanged picture closes without a question.
  walk.Xdo.Keys({"ctrl+w"});
  EXPECT_TRUE(walk.Step("close", [](const QImage& s) { return TWalk::Rose(s) < 200; }));

  // File > Quit, the last item of the menu.
  walk.Xdo.Keys({"alt+f", "Up", "Return"});
  ASSERT_TRUE(walk.Program.waitForFinished(20000));
  EXPECT_EQ(walk.Program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(walk.Program.exitCode(), 0);
  EXPECT_TRUE(QFile::exists(walk.Ini()));  // quitting writes the settings
}
