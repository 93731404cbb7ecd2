// The batch run on temporary folders: naming, failures, stops, the steps
// against their raster routines, the canvas step, orientation and the
// written files as independent tools read them.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "../support/ReferenceTools.h"
#include "document/Commands.h"
#include "document/CommandHost.h"
#include "document/LastFilter.h"
#include "document/MyImageLayered.h"
#include "extras/batch/BatchRun.h"
#include "filters/commands/FilterCommands.h"
#include "formats/hub/BmpOE2.h"
#include "platform/Bitmap.h"
#include "raster/effects/ArtisticFilters24.h"
#include "raster/effects/Shadows24.h"
#include "raster/kernels/AutoTones24.h"
#include "raster/kernels/Blur24.h"
#include "raster/kernels/Filtres24.h"
#include "raster/kernels/MatrixConst.h"
#include "raster/pixels/BitmapUtils.h"
#include "raster/resample/Resize24.h"
#include "raster/resample/Rotation24.h"

namespace fs = std::filesystem;

namespace {

TRect All(const TBitmap& P) { return TRect(0, 0, P.Width(), P.Height()); }

// A picture with structure in both directions and every channel.
TBitmap Pattern(int W, int H, int Seed = 0) {
  TBitmap P(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      uint8_t* p = P.ScanLine(y) + 3 * x;
      p[0] = uint8_t((x * 37 + y * 11 + Seed) % 256);
      p[1] = uint8_t((x * 5 + y * 29 + 3 * Seed) % 256);
      p[2] = uint8_t(((x ^ y) * 13 + Seed) % 256);
    }
  return P;
}

std::string Bytes(const TBitmap& P) {
  std::string S;
  for (int y = 0; y < P.Height(); ++y) S.append(reinterpret_cast<const char*>(P.ScanLine(y)), size_t(3 * P.Width()));
  return S;
}

void Write(const std::string& Path, TBitmap P) {
  std::string Name = Path;
  OptionsOE.SkipErrorMessage = true;
  ASSERT_EQ(SaveImageFile(Name, P), 1) << Path;
}

std::string ReadFile(const std::string& Path) {
  std::ifstream F(Path, std::ios::binary);
  std::stringstream S;
  S << F.rdbuf();
  return S.str();
}

TBitmap Read(const std::string& Path) {
  TBitmap P;
  std::string Name = Path;
  OptionsOE.SkipErrorMessage = true;
  EXPECT_EQ(OpenImageFile(Name, P), 1) << Path;
  P.SetPixelFormat(pf24bit);
  return P;
}

std::string Run(const std::string& Command) {
  std::string Out;
  if (FILE* F = popen(Command.c_str(), "r")) {
    char Buf[256];
    while (fgets(Buf, sizeof Buf, F)) Out += Buf;
    pclose(F);
  }
  while (!Out.empty() && (Out.back() == '\n' || Out.back() == '\r')) Out.pop_back();
  return Out;
}

std::vector<std::string> Listing(const std::string& Folder) {
  std::vector<std::string> Names;
  for (const auto& E : fs::directory_iterator(Folder)) Names.push_back(E.path().filename().string());
  std::sort(Names.begin(), Names.end());
  return Names;
}

struct BatchRunTest : testing::Test {
  QTemporaryDir Dir;
  std::string Src, Out;
  TBatchSettings S;
  std::vector<std::string> Lines;
  TBatchEvents E;
  void SetUp() override {
    ASSERT_EQ(CurrentCommandHost(), nullptr);
    InstallFilterCommands();
    Src = Dir.path().toStdString() + "/src";
    Out = Dir.path().toStdString() + "/out";
    fs::create_directories(Src);
    fs::create_directories(Out);
    S.SourceFolder = Src;
    S.ExportFolder = Out;
    S.Format = 4;
    E.Report = [this](const std::string& L) { Lines.push_back(L); };
  }
  void Source(const std::string& Name, const TBitmap& P) {
    Write(Src + "/" + Name, P);
    S.Files.push_back(Name);
  }
  void Broken(const std::string& Name) {
    std::ofstream(Src + "/" + Name) << "not a picture";
    S.Files.push_back(Name);
  }
};

}  // namespace

TEST(BatchNaming, OutputNames) {
  struct Case {
    bool Sequence;
    int Format;
    std::string Prefix, Name;
    int Number;
    std::string Want;
  } Cases[] = {
      {true, 0, "Image", "a.png", 1, "Image0001.jpg"},
      {true, 0, "Image", "a.png", 10000, "Image10000.jpg"},
      {true, 4, "../x", "a.png", 3, ".._x0003.png"},
      {true, 5, "a/b/", "a.png", 12, "a_b_0012.tif"},
      {false, 4, "Image", "photo.jpg", 1, "photo.png"},
      {false, 1, "Image", "noext", 1, "noext.bmp"},
      {false, 3, "Image", "two.dots.gif", 1, "two.dots.tga"},
  };
  for (const Case& C : Cases) {
    TBatchSettings S;
    S.Sequence = C.Sequence;
    S.Format = C.Format;
    S.Prefix = C.Prefix;
    EXPECT_EQ(BatchOutputName(S, C.Name, C.Number), C.Want) << C.Prefix << " " << C.Name;
  }
}

TEST(BatchNaming, ResizeTargets) {
  struct Case {
    int Unit;
    bool Proportions;
    double W, H;
    int PW, PH;
    TSize Want;
  } Cases[] = {
      {1, true, 50, 50, 101, 51, TSize(50, 26)},   // halves to even: 50.5 -> 50, 25.5 -> 26
      {1, false, 200, 10, 30, 40, TSize(60, 4)},
      {0, true, 800, 600, 4000, 2000, TSize(800, 400)},
      {0, true, 800, 600, 100, 300, TSize(200, 600)},
      {0, false, 800.7, 600.2, 100, 300, TSize(800, 600)},
  };
  for (const Case& C : Cases) {
    TBatchSettings S;
    S.Unit = C.Unit;
    S.Proportions = C.Proportions;
    S.Width = C.W;
    S.Height = C.H;
    EXPECT_EQ(BatchResizeTarget(S, C.PW, C.PH), C.Want) << C.W << " " << C.PW;
  }
}

TEST_F(BatchRunTest, SequenceNumbersCountFailedFiles) {
  S.Format = 0;
  S.Sequence = true;
  Source("a.png", Pattern(20, 10));
  Broken("b.png");
  Source("c.png", Pattern(20, 10, 3));
  TBatchRun R(S, E);
  EXPECT_TRUE(R.RunBatch());
  EXPECT_EQ(Listing(Out), (std::vector<std::string>{"Image0001.jpg", "Image0003.jpg"}));
  EXPECT_EQ(R.ErrorList(), std::vector<std::string>{"b.png"});
  EXPECT_EQ(Lines, (std::vector<std::string>{"", "Fichiers traités :", "  - a.png", "  - c.png", "",
                                              "Fichiers en erreur :", "  - b.png"}));
}
