// The wallpaper items of the Tools menu on a 1280 x 1024 screen: the file in
// the program's data folder (read back with ImageMagick), the placement each
// back end is given (a recording program runner), the colour count kept after
// fitting, a failed save that leaves the desktop alone, and the items hidden
// where no desktop back end applies.
#include "extras/fullscreen/WallpaperFile.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <memory>

#include "../shell/BoxAnswers.h"
#include "../shell/MainFormFixture.h"
#include "QtTestSupport.h"
#include "extras/fullscreen/FullScreenCommands.h"
#include "platform/qt/DesktopWallpaper.h"
#include "shell/MainForm.h"
#include "tools/ToolsMenu.h"

namespace {

struct TRecordingRunner : TProgramRunner {
  std::vector<TProgramCall> Calls;
  bool Run(const TProgramCall& Call, std::string* Output) override {
    Calls.push_back(Call);
    if (Output) *Output = "/backdrop/screen0/monitor0/workspace0/last-image\n";
    return true;
  }
  // The value the last call gave Key, empty when none did.
  std::string Value(const std::string& Key) const {
    for (auto It = Calls.rbegin(); It != Calls.rend(); ++It)
      if (It->Arguments.size() == 4 && It->Arguments[2] == Key) return It->Arguments[3];
    return {};
  }
};

struct TEnvValue {
  QByteArray Name, Old;
  TEnvValue(const char* N, const QByteArray& Value) : Name(N), Old(qgetenv(N)) { qputenv(N, Value); }
  ~TEnvValue() {
    if (Old.isNull())
      qunsetenv(Name.constData());
    else
      qputenv(Name.constData(), Old);
  }
};

// ImageMagick's width, height and number of distinct colours of a file.
struct TIdentified {
  int W = 0, H = 0, Colors = 0;
};
TIdentified Identify(const std::string& File) {
  QProcess P;
  P.start("identify", {"-format", "%w %h %k", QString::fromStdString(File)});
  TIdentified R;
  if (!P.waitForFinished(30000) || P.exitCode() != 0) return R;
  const QStringList Parts = QString::fromUtf8(P.readAllStandardOutput()).split(' ');
  if (Parts.size() == 3) R = {Parts[0].toInt(), Parts[1].toInt(), Parts[2].toInt()};
  return R;
}

struct WallpaperFileTest : TMainFormFixture {
  std::unique_ptr<TMainForm> Main;
  std::string Pics, DataHome;
  TRecordingRunner Runner;
  std::unique_ptr<TScopedProgramRunner> RunnerScope;
  std::unique_ptr<TEnvValue> Desktop, Data;

  void SetUp() override {
    TMainFormFixture::SetUp();
    const QScreen* S = QGuiApplication::primaryScreen();
    if (!S || S->size() != QSize(1280, 1024)) GTEST_SKIP() << "needs the 1280 x 1024 offscreen screen (ctest entry)";
    if (QProcess::execute("identify", {"-version"}) != 0) GTEST_SKIP() << "ImageMagick is not installed";
    QDir(root.path()).mkdir("pics");
    Pics = root.path().toStdString() + "/pics/";
    DataHome = root.path().toStdString() + "/data";
    Desktop = std::make_unique<TEnvValue>("XDG_CURRENT_DESKTOP", "GNOME");
    Data = std::make_unique<TEnvValue>("XDG_DATA_HOME", QByteArray::fromStdString(DataHome));
    RunnerScope = std::make_unique<TScopedProgramRunner>(&Runner);
    Main = std::make_unique<TMainForm>(Env({"-noplugins"}));
    InstallToolsMenuCommands(*Main);
    InstallFullScreenCommands(*Main);
    Main->WireCommands();
    WaitFirstPaint(*Main);
  }
  void TearDown() override {
    Main.reset();
    RunnerScope.reset();
    Data.reset();
    Desktop.reset();
  }
  std::string WallpaperFile() const { return DataHome + "/Quadrivelle 7/Papier-peint-Quadrivelle.bmp"; }
  // Gradient: many colours; Indexed: the same with a palette of 256.
  void OpenPicture(const char* Name, int W, int H, bool Gradient, bool Indexed = false) {
    QImage I(W, H, QImage::Format_RGB888);
    for (int Y = 0; Y < H; ++Y)
      for (int X = 0; X < W; ++X)
        I.setPixelColor(X, Y, Gradient ? QColor(X * 255 / W, Y * 255 / H, (X + Y) % 256) : QColor(200, 30, 30));
    if (Indexed) I = I.convertToFormat(QImage::Format_Indexed8);
    ASSERT_TRUE(I.save(QString::fromStdString(Pics + Name)));
    ASSERT_TRUE(Main->OpenImage(Pics + Name, true, false));
  }
  // The item clicked and its question answered Yes (then OK to any error).
  void Choose(const char* Item) {
    TBoxAnswers Boxes("YOO");
    Boxes.Screen = "Wallpaper_Question";
    QAction* A = Main->MenuItem(Item);
    ASSERT_NE(A, nullptr);
    A->trigger();
    QApplication::processEvents();
  }
};

TEST_F(WallpaperFileTest, EachItemWritesTheFileAndGivesItsPlacement) {
  OpenPicture("p.png", 320, 240, false);
  const struct {
    const char* Item;
    const char* Options;
    int W, H;
  } Cases[] = {{"MenuPapierPeintCentrer", "centered", 320, 240},
               {"MenuPapierPeintMosaique", "wallpaper", 320, 240},
               {"MenuPapierPeintAjuster", "centered", 1280, 960}};
  const std::string Uri = "'file://" + QUrl::toPercentEncoding(QString::fromStdString(WallpaperFile()), "/").toStdString() + "'";
  for (const auto& C : Cases) {
    Runner.Calls.clear();
    QFile::remove(QString::fromStdString(WallpaperFile()));
    Choose(C.Item);
    EXPECT_EQ(Runner.Value("picture-options"), C.Options) << C.Item;
    EXPECT_EQ(Runner.Value("picture-uri"), Uri) << C.Item;
    const TIdentified I = Identify(WallpaperFile());
    EXPECT_EQ(I.W, C.W) << C.Item;
    EXPECT_EQ(I.H, C.H) << C.Item;
  }
}

TEST_F(WallpaperFileTest, FittingScalesUpOrDownToTheScreen) {
  const struct {
    int W, H, FitW, FitH;
  } Cases[] = {{320, 240, 1280, 960}, {4000, 1000, 1280, 320}};
  for (const auto& C : Cases) {
    OpenPicture((std::to_string(C.W) + ".png").c_str(), C.W, C.H, false);
    Choose("MenuPapierPeintAjuster");
    const TIdentified I = Identify(WallpaperFile());
    EXPECT_EQ(I.W, C.FitW) << C.W << "x" << C.H;
    EXPECT_EQ(I.H, C.FitH) << C.W << "x" << C.H;
  }
}

TEST_F(WallpaperFileTest, ADocumentOf256ColoursStaysReducedAfterFitting) {
  // In true colour, the fitting alone gives many more colours.
  OpenPicture("g.png", 320, 240, true);
  Choose("MenuPapierPeintAjuster");
  EXPECT_GT(Identify(WallpaperFile()).Colors, 256);
  // A document of 256 colours (opening may widen it to true colour).
  OpenPicture("g8.png", 320, 240, true, true);
  Main->SetColorCount(256);
  Choose("MenuPapierPeintAjuster");
  const TIdentified I = Identify(WallpaperFile());
  EXPECT_EQ(I.W, 1280);
  EXPECT_GT(I.Colors, 16);
  EXPECT_LE(I.Colors, 256);
}

TEST_F(WallpaperFileTest, AFailedSaveLeavesTheDesktopAlone) {
  OpenPicture("p.png", 32, 24, false);
  // The data folder cannot be made: a file stands where it would be.
  QFile Blocker(QString::fromStdString(DataHome));
  ASSERT_TRUE(Blocker.open(QIODevice::WriteOnly));
  Blocker.close();
  Choose("MenuPapierPeintCentrer");
  EXPECT_TRUE(Runner.Calls.empty());
}

TEST_F(WallpaperFileTest, TheItemsAreHiddenWhereNoDesktopBackEndApplies) {
  const struct {
    const char* Desktop;
    bool Visible;
  } Cases[] = {{"sway", false}, {"GNOME", true}, {"ubuntu:GNOME", true}, {"XFCE", true}, {"KDE", true}, {"", false}};
  for (const auto& C : Cases) {
    TEnvValue D("XDG_CURRENT_DESKTOP", C.Desktop);
    InstallFullScreenCommands(*Main);
    EXPECT_EQ(Main->MenuItem("MenuPapierPeint")->isVisible(), C.Visible) << C.Desktop;
  }
}

}  // namespace
