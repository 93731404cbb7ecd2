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

// Runs the batch on small pictures in temporary folders and compares the written files with what
// the raster routines, or outside tools, give. Source and Broken put files in the source folder
// and append them to S.Files, so the order of those calls is the order of processing. A TBatchRun
// is then made from the settings S and the callbacks E, which therefore have to be filled in
// first. Read and Bytes turn results into comparable pixels; exact comparison needs a lossless
// format, so JPEG results go through Distance.
TRect All(const TBitmap& P) { return TRect(0, 0, P.Width(), P.Height()); }

// A picture with structure in both directions and every channel.
TBitmap Pattern(int W, int H, int Seed = 0) {
  TBitmap P(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      // Three bytes per pixel, in the order blue, green, red. With Seed 0 the pixel at x = 10, y =
      // 20 gets 590 % 256 = 78, 630 % 256 = 118 and, as 10 ^ 20 is 30, 390 % 256 = 134.
      uint8_t* p = P.ScanLine(y) + 3 * x;
      p[0] = uint8_t((x * 37 + y * 11 + Seed) % 256);
      p[1] = uint8_t((x * 5 + y * 29 + 3 * Seed) % 256);
      p[2] = uint8_t(((x ^ y) * 13 + Seed) % 256);
    }
  return P;
}

// Takes 3 * Width bytes of each row and so leaves out any padding at its end. The picture must be
// 24-bit.
std::string Bytes(const TBitmap& P) {
  std::string S;
  for (int y = 0; y < P.Height(); ++y) S.append(reinterpret_cast<const char*>(P.ScanLine(y)), size_t(3 * P.Width()));
  return S;
}

// The file type follows the extension in Path. A failed ASSERT leaves just this helper, not the
// test that called it.
void Write(const std::string& Path, TBitmap P) {
  std::string Name = Path;
  TWriteRequest Request;
  Request.SkipErrorMessage = true;
  ASSERT_EQ(SaveImageFile(Name, P, Request), 1) << Path;
}

std::string ReadFile(const std::string& Path) {
  std::ifstream F(Path, std::ios::binary);
  std::stringstream S;
  S << F.rdbuf();
  return S.str();
}

// EXPECT is used because ASSERT cannot return from a function with a result. The conversion to 24
// bits lets Bytes compare files stored with a palette.
TBitmap Read(const std::string& Path) {
  TBitmap P;
  std::string Name = Path;
  TReadRequest Request;
  Request.SkipErrorMessage = true;
  TPictureFacts Facts;
  EXPECT_EQ(ReadImageFile(Name, P, Facts, Request), 1) << Path;
  P.SetPixelFormat(pf24bit);
  return P;
}

// Returns the standard output without its trailing line ends. The exit status is dropped, and a
// command that cannot be started gives an empty string.
std::string Shell(const std::string& Command) {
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
  // directory_iterator promises no order, so the names are sorted before a test compares them with
  // a list.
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
    // The runs here are meant to work with no command host installed; a leftover one from another
    // test would change the conditions.
    ASSERT_EQ(CurrentCommandHost(), nullptr);
    InstallFilterCommands();
    Src = Dir.path().toStdString() + "/src";
    Out = Dir.path().toStdString() + "/out";
    fs::create_directories(Src);
    fs::create_directories(Out);
    S.SourceFolder = Src;
    S.ExportFolder = Out;
    // Format 4 is PNG. It is lossless, which the byte comparisons depend on.
    S.Format = 4;
    E.Report = [this](const std::string& L) { Lines.push_back(L); };
  }
  void Source(const std::string& Name, const TBitmap& P) {
    Write(Src + "/" + Name, P);
    S.Files.push_back(Name);
  }
  // The name has a picture's extension but the content cannot be decoded, so the file is listed
  // and then fails on reading.
  void Broken(const std::string& Name) {
    std::ofstream(Src + "/" + Name) << "not a picture";
    S.Files.push_back(Name);
  }
};

}  // namespace

// With a sequence the name is the prefix and a number padded to four digits, which grows past 9999
// instead of being cut, and each "/" becomes "_". Without one the last extension alone is
// replaced: two.dots.gif gives two.dots.tga, and a name without a dot gets one added.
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

// Unit 1 is percent, unit 0 pixels. With proportions kept the smaller factor wins: 4000 x 2000 in
// 800 x 600 has factors 0.2 and 0.3 and gives 800 x 400, while 100 x 300 has 8 and 2 and grows to
// 200 x 600. Pixel sizes taken as they are lose their fraction, so 800.7 becomes 800.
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
  Source("c.png", Pattern(13, 7, 3));
  TBatchRun R(S, E);
  // A file that fails does not make the run fail; it is listed in ErrorList and the run continues.
  EXPECT_TRUE(R.RunBatch());
  // The number is the position in the list: the broken second file uses up 0002 and leaves a gap.
  EXPECT_EQ(Listing(Out), (std::vector<std::string>{"Image0001.jpg", "Image0003.jpg"}));
  // Each file keeps its own size through the one document the run reuses.
  EXPECT_EQ(Read(Out + "/Image0003.jpg").Width(), 13);
  EXPECT_EQ(R.ErrorList(), std::vector<std::string>{"b.png"});
  EXPECT_EQ(Lines, (std::vector<std::string>{"", "Fichiers traités :", "  - a.png", "  - c.png", "",
                                              "Fichiers en erreur :", "  - b.png"}));
}

namespace {

// Each step alone, against its raster routine called directly on the source.
struct TStepCase {
  const char* Name;
  // Switches on one step in a copy of the fixture's settings.
  std::function<void(TBatchSettings&)> Set;
  // Does the same work in place, without the batch.
  std::function<void(TBitmap&)> Direct;
};

std::vector<TStepCase> StepCases() {
  // Evaluated when a case runs, because the area depends on the picture passed in. The cases
  // capture it by copy, since they outlive this function. Their numbers show the channel coding: 2
  // is green, 3 blue and 5 red with blue, the other channels getting the neutral value, 1 for
  // gamma and 0 elsewhere. A gamma of 17 means 1.7, and an inverted colour filter passes its
  // opacity as a negative number.
  auto Whole = [](TBitmap& P) { return All(P); };
  return {
      {"resize filtered", [](TBatchSettings& S) { S.Resize = true; S.Width = 20; S.Height = 20; },
       [](TBitmap& P) { ResizeBitmap(20, 13, 3, P); }},  // 24 x 16 fitted into 20 x 20
      {"resize nearest percent",
       [](TBatchSettings& S) { S.Resize = true; S.Unit = 1; S.Width = 150; S.Height = 50; S.Optimise = false; },
       [](TBitmap& P) { ResizeBitmap(36, 8, 0, P); }},
      {"gamma green", [](TBatchSettings& S) { S.Gamma = 17; S.GammaChannel = 2; },
       [=](TBitmap& P) { GammaRGB24(P, 1, 1.7, 1, Whole(P)); }},
      {"saturation", [](TBatchSettings& S) { S.Saturation = -40; },
       [=](TBitmap& P) { SaturationRGB24(P, -40, -40, -40, Whole(P)); }},
      {"brightness magenta", [](TBatchSettings& S) { S.Brightness = 30; S.BrightnessChannel = 5; },
       [=](TBitmap& P) { BrightnessRGB24(P, 30, 0, 30, Whole(P)); }},
      {"contrast blue", [](TBatchSettings& S) { S.Contrast = 55; S.ContrastChannel = 3; },
       [=](TBitmap& P) { ContrastRGB24(P, 0, 0, 55, Whole(P)); }},
      {"colour filter inverted",
       [](TBatchSettings& S) { S.ColourFilter = true; S.FilterColour = 0x00FF80; S.FilterOpacity = 45; S.FilterInvert = true; },
       [=](TBitmap& P) { TintToColor24(P, 0x00FF80, -45, Whole(P)); }},
      {"soften", [](TBatchSettings& S) { S.Soften = true; },
       [=](TBitmap& P) { ApplyKernel3x3(P, KernelSoften, 100, Whole(P)); }},
      {"sharpen", [](TBatchSettings& S) { S.Sharpen = true; },
       [=](TBitmap& P) { ApplyKernel3x3(P, KernelSharpen, 100, Whole(P)); }},
      {"blur", [](TBatchSettings& S) { S.Blur = true; }, [=](TBitmap& P) { BoxBlur3x3(P, Whole(P)); }},
      {"relief", [](TBatchSettings& S) { S.Relief = true; },
       [=](TBitmap& P) { ApplyKernel3x3(P, KernelEmboss, 100, Whole(P)); }},
      {"scanlines", [](TBatchSettings& S) { S.Scanlines = true; },
       [=](TBitmap& P) { TintHorizontalLines24(P, 1, 1, clBlack, 40, Whole(P)); }},
      {"inner blur", [](TBatchSettings& S) { S.InnerBlur = true; },
       [=](TBitmap& P) {
         // The filter gets the untouched picture as a second argument, so the copy must be made
         // before P is changed.
         const TBitmap Copy(P);
         FiltreFlouInt(P, Copy, Whole(P));
       }},
      {"sharper edges", [](TBatchSettings& S) { S.SharperEdges = true; },
       [=](TBitmap& P) {
         const TBitmap Copy(P);
         FiltreContoursNet(P, Copy, Whole(P));
       }},
      {"negative", [](TBatchSettings& S) { S.Negative = true; }, [=](TBitmap& P) { Invert24(P, Whole(P)); }},
      {"auto levels", [](TBatchSettings& S) { S.AutoLevels = true; }, [](TBitmap& P) { BatchAutoLevels(P); }},
      {"auto contrast", [](TBatchSettings& S) { S.AutoContrast = true; }, [](TBitmap& P) { BatchAutoContrast(P); }},
      {"sepia", [](TBatchSettings& S) { S.Sepia = true; },
       [=](TBitmap& P) {
         // Grey first, then the gamma that raises red and lowers blue. In the other order the grey
         // step would remove the tint.
         Grayscale24(P, Whole(P));
         GammaRGB24(P, 1.2, 1, 0.5, Whole(P));
       }},
      {"frame inside", [](TBatchSettings& S) { S.Frame = true; S.FrameWidth = 3; S.FrameColour = 0x123456; },
       [](TBitmap& P) { AddBitmapBorder(P, 3, 0x123456, false); }},
      {"frame outside",
       [](TBatchSettings& S) { S.Frame = true; S.FrameWidth = 2; S.FrameColour = clRed; S.FrameOutside = true; },
       [](TBitmap& P) { AddBitmapBorder(P, 2, clRed, true); }},
      {"canvas", [](TBatchSettings& S) { S.Canvas = true; S.CanvasWidth = 30; S.CanvasHeight = 12; S.Anchor = 6; },
       [](TBitmap& P) {
         // A fresh settings object; the Canvas switch stays unset because the step is called
         // directly here.
         TBatchSettings S;
         S.CanvasWidth = 30;
         S.CanvasHeight = 12;
         S.Anchor = 6;
         BatchCanvasStep(P, S, nullptr);
       }},
      {"rotation clockwise", [](TBatchSettings& S) { S.Rotation = true; },
       [](TBitmap& P) { RotateBitmap90(P, true); }},
      {"rotation anticlockwise", [](TBatchSettings& S) { S.Rotation = true; S.RotationKind = 1; },
       [](TBitmap& P) { RotateBitmap90(P, false); }},
      {"rotation half", [](TBatchSettings& S) { S.Rotation = true; S.RotationKind = 2; },
       [](TBitmap& P) { RotateBitmap180(P); }},
      {"upside down", [](TBatchSettings& S) { S.Symmetry = true; }, [](TBitmap& P) { FlipBitmapVertical(P); }},
      {"mirror", [](TBatchSettings& S) { S.Symmetry = true; S.SymmetryKind = 1; },
       [](TBitmap& P) { FlipBitmapHorizontal(P); }},
  };
}

}  // namespace

TEST_F(BatchRunTest, EachStepEqualsItsRoutine) {
  // Width and height differ, so a result with its sides swapped cannot pass.
  const TBitmap Picture = Pattern(24, 16, 9);
  Source("p.png", Picture);
  for (const TStepCase& C : StepCases()) {
    SCOPED_TRACE(C.Name);
    // A fresh copy for each case, so that no step stays on for the next one.
    TBatchSettings Run = S;
    C.Set(Run);
    TBatchRun R(Run, E);
    ASSERT_TRUE(R.RunBatch());
    TBitmap Want(Picture);
    C.Direct(Want);
    // All cases write the same p.png, so it has to be read before the next run replaces it.
    const TBitmap Got = Read(Out + "/p.png");
    ASSERT_EQ(Got.Width(), Want.Width());
    ASSERT_EQ(Got.Height(), Want.Height());
    // Compared inside EXPECT_TRUE so that a failure does not print two long binary strings.
    EXPECT_TRUE(Bytes(Got) == Bytes(Want));
  }
  // No step leaves a Repeat record behind.
  EXPECT_FALSE(LastFilter().Handler);
}

TEST_F(BatchRunTest, NoiseAddsOneOffsetPerPixel) {
  TBitmap Grey(16, 16);
  // The channels are 96, 128 and 144. An offset of at most 7 keeps them between 89 and 151, so no
  // value is clipped at 0 or 255 and the three differences stay equal.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) Grey.SetPixel(x, y, 0x608090);
  Source("g.png", Grey);
  S.Noise = true;
  TBatchRun R(S, E);
  ASSERT_TRUE(R.RunBatch());
  const TBitmap Got = Read(Out + "/g.png");
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const uint8_t* p = Got.ScanLine(y) + 3 * x;
      // Blue, green, red bytes of 0x608090.
      const int D = int(p[0]) - 0x60;
      EXPECT_EQ(int(p[1]) - 0x80, D);
      EXPECT_EQ(int(p[2]) - 0x90, D);
      EXPECT_LE(std::abs(D), 7);
    }
}

TEST_F(BatchRunTest, ResolutionStep) {
  Source("p.png", Pattern(8, 8));
  S.ForceDpi = true;
  S.Dpi = 300;
  TBatchRun R(S, E);
  ASSERT_TRUE(R.RunBatch());
  // Reads the value from the run's own document, which remains available after RunBatch and needs
  // no outside tool.
  EXPECT_NEAR(R.Document().ResolutionX, 300, 0.01);
  REQUIRE_REFERENCE_TOOL("identify");
  // PNG stores pixels per metre, 11811 for 300 dpi, so identify is asked to convert to inches.
  EXPECT_EQ(Shell("identify -units PixelsPerInch -format '%x' '" + Out + "/p.png'"), "300");
}

TEST_F(BatchRunTest, TwoPixelsWidePassesTheAutomaticSteps) {
  const TBitmap Thin = Pattern(2, 30, 5);
  Source("t.png", Thin);
  S.AutoLevels = S.AutoContrast = true;
  TBatchRun R(S, E);
  ASSERT_TRUE(R.RunBatch());
  // Both automatic steps must leave so narrow a picture exactly as it was.
  EXPECT_TRUE(Bytes(Read(Out + "/t.png")) == Bytes(Thin));
}

TEST(BatchCanvas, Table) {
  const TBitmap Picture = Pattern(20, 20, 2);
  struct Case {
    const char* Name;
    int W, H, Anchor;
    bool Shadow;
    bool Changed;
    int WantW, WantH;
  } Cases[] = {
      {"below 10, no shadow", 9, 0, 4, false, false, 20, 20},
      {"below 10 with shadow", 0, 5, 4, true, true, 27, 27},
      {"same size", 20, 20, 4, false, false, 20, 20},
      {"smaller, top left", 10, 12, 0, true, true, 10, 12},
      {"smaller, bottom right", 10, 12, 8, false, true, 10, 12},
  };
  // A canvas side below 10 stands for the picture's own side, and the shadow then adds its width:
  // 20 + 7 = 27 both ways. Without a shadow that leaves nothing to do, so the step returns false
  // and the pixels must be untouched. A canvas smaller than the picture keeps its given size even
  // with the shadow on.
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TBatchSettings S;
    S.CanvasWidth = C.W;
    S.CanvasHeight = C.H;
    S.Anchor = C.Anchor;
    S.Shadow = C.Shadow;
    S.ShadowWidth = 7;
    TBitmap P(Picture);
    EXPECT_EQ(BatchCanvasStep(P, S, nullptr), C.Changed);
    ASSERT_EQ(P.Width(), C.WantW);
    ASSERT_EQ(P.Height(), C.WantH);
    if (!C.Changed) EXPECT_TRUE(Bytes(P) == Bytes(Picture));
  }
  // A smaller canvas crops by the anchor and draws no shadow: the pixels are the picture's.
  for (int Anchor : {0, 8}) {
    TBatchSettings S;
    S.CanvasWidth = 10;
    S.CanvasHeight = 12;
    S.Anchor = Anchor;
    S.Shadow = Anchor == 0;
    TBitmap P(Picture);
    BatchCanvasStep(P, S, nullptr);
    // The offset of the crop in the picture. Anchor 0 keeps the top left corner. Anchor 8 keeps
    // the bottom right, and as the shadow is off for it, Dx is 20 - 10 = 10 and Dy is 20 - 12 = 8.
    const int Dx = Anchor == 0 ? 0 : 10 + (S.Shadow ? 7 : 0), Dy = Anchor == 0 ? 0 : 8;
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 10; ++x) EXPECT_EQ(P.GetPixel(x, y), Picture.GetPixel(x + Dx, y + Dy)) << x << "," << y;
  }
  // With the shadow on and room for it, the shadow darkens the background right of and below the picture.
  TBatchSettings S;
  S.Shadow = true;
  S.ShadowWidth = 7;
  S.Anchor = 0;
  TBitmap P(Picture);
  ASSERT_TRUE(BatchCanvasStep(P, S, nullptr));
  // With anchor 0 the picture covers 0 to 19 both ways, so (22, 22) lies outside it but within the
  // 7 pixels of shadow.
  EXPECT_NE(P.GetPixel(22, 22), clWhite);
  EXPECT_EQ(P.GetPixel(0, 0), Picture.GetPixel(0, 0));
}

TEST_F(BatchRunTest, LaterSourceWithTheSameStemWins) {
  Source("a.bmp", Pattern(10, 10, 1));
  Source("a.tga", Pattern(10, 10, 2));
  TBatchRun R(S, E);
  ASSERT_TRUE(R.RunBatch());
  EXPECT_EQ(Listing(Out), std::vector<std::string>{"a.png"});
  // Both sources map to a.png. The second pattern in the file shows that the later one replaced
  // the earlier without an error.
  EXPECT_TRUE(Bytes(Read(Out + "/a.png")) == Bytes(Pattern(10, 10, 2)));
}

TEST_F(BatchRunTest, TheTenthFailureStopsTheRun) {
  for (int K = 0; K < 10; ++K) Broken("bad" + std::to_string(K) + ".png");
  TBatchRun R(S, E);
  // Ten failures end the run with false, unlike a few failures, which still give true.
  EXPECT_FALSE(R.RunBatch());
  EXPECT_EQ(R.ErrorList().size(), 10u);
  // Nine failures and one good file walk the whole list.
  S.Files.clear();
  // The broken files are still on disk from the first half, so their names are listed again
  // without writing them.
  for (int K = 0; K < 9; ++K) S.Files.push_back("bad" + std::to_string(K) + ".png");
  Source("good.png", Pattern(4, 4));
  TBatchRun Again(S, E);
  EXPECT_TRUE(Again.RunBatch());
  EXPECT_EQ(Again.ErrorList().size(), 9u);
}

TEST_F(BatchRunTest, StopRequests) {
  Source("a.png", Pattern(6, 6, 1));
  Source("b.png", Pattern(6, 6, 2));
  S.Negative = true;
  int Asked = 0;
  // A request confirmed after the last file's save changes nothing.
  E.StopRequested = [this] { return fs::exists(Out + "/b.png"); };
  // Counts the question and confirms at once, so Asked also shows that it was put a single time.
  E.ConfirmStop = [&Asked] { return ++Asked > 0; };
  {
    TBatchRun R(S, E);
    // The request turns true when b.png exists, which is after the last save. The stop is recorded
    // in StopConfirmed, but the work is complete and the run still reports true.
    EXPECT_TRUE(R.RunBatch());
    EXPECT_TRUE(R.StopConfirmed());
    EXPECT_EQ(Asked, 1);
    EXPECT_EQ(Listing(Out), (std::vector<std::string>{"a.png", "b.png"}));
  }
  // Answered No, the run goes on; answered Yes during the first file, nothing more is written.
  fs::remove_all(Out);
  // The next run writes to the same folder, which has to exist again after remove_all.
  fs::create_directories(Out);
  std::vector<int> Answers = {0, 1};
  size_t Next = 0;
  E.StopRequested = [] { return true; };
  // The first question is answered No and the second Yes; after that the list is used up and the
  // answer is No. As nothing may be written, both questions must fall within the first file.
  E.ConfirmStop = [&] { return Next < Answers.size() && Answers[Next++] == 1; };
  std::vector<std::string> Names;
  E.Named = [&Names](TMyImageLayered&, const std::string& N, bool, int) { Names.push_back(N); };
  TBatchRun R(S, E);
  EXPECT_FALSE(R.RunBatch());
  EXPECT_TRUE(Listing(Out).empty());
  // The stopped document no longer carries the source's name.
  ASSERT_FALSE(Names.empty());
  EXPECT_EQ(Names.back(), "");
}

TEST_F(BatchRunTest, AFailedFileLeavesTheDocumentUntitled) {
  Source("a.png", Pattern(6, 6, 1));
  Broken("b.png");
  std::vector<std::string> Names;
  E.Named = [&Names](TMyImageLayered&, const std::string& N, bool, int) { Names.push_back(N); };
  TBatchRun R(S, E);
  EXPECT_TRUE(R.RunBatch());
  // Named is called with the source path on loading and the export path on saving. The broken file
  // is never announced by its name: the document goes straight to the empty one.
  EXPECT_EQ(Names, (std::vector<std::string>{Src + "/a.png", Out + "/a.png", ""}));
}

TEST_F(BatchRunTest, AnUnprocessedSourceIsNeverOverwritten) {
  // a.jpg comes first and would be written as a.png over the source still to come.
  S.ExportFolder = Src + "/";
  S.Negative = true;
  Source("a.jpg", Pattern(12, 12, 1));
  const TBitmap Png = Pattern(12, 12, 2);
  Source("a.png", Png);
  TBatchRun R(S, E);
  EXPECT_TRUE(R.RunBatch());
  // a.jpg is refused and recorded as an error, since its output name belongs to a source still
  // waiting. The run itself goes on and returns true.
  EXPECT_EQ(R.ErrorList(), std::vector<std::string>{"a.jpg"});
  TBitmap Want(Png);
  Invert24(Want, All(Want));
  // One inversion of the original a.png: the file was processed from its own pixels, and
  // overwriting itself is allowed.
  EXPECT_TRUE(Bytes(Read(Src + "/a.png")) == Bytes(Want));
}

TEST_F(BatchRunTest, APrefixWithSlashesStaysInTheExportFolder) {
  S.Sequence = true;
  S.Prefix = "../x";
  Source("a.png", Pattern(4, 4));
  TBatchRun R(S, E);
  EXPECT_TRUE(R.RunBatch());
  EXPECT_EQ(Listing(Out), std::vector<std::string>{".._x0001.png"});
  // Where the file would have landed if "../x" had been taken as a path.
  EXPECT_FALSE(fs::exists(Dir.path().toStdString() + "/x0001.png"));
}

TEST_F(BatchRunTest, JpegExportReducesNothing) {
  REQUIRE_REFERENCE_TOOL("identify");
  S.Format = 0;
  // For the formats that reduce colours this index allows 2; the JPEG must ignore it and keep more
  // than 100.
  S.ColorIndex = 3;
  Source("a.png", Pattern(32, 32));
  TBatchRun R(S, E);
  ASSERT_TRUE(R.RunBatch());
  EXPECT_GT(std::stoi(Shell("identify -format '%k' '" + Out + "/a.jpg'")), 100);
}

TEST_F(BatchRunTest, EveryExportFormatReadsBackWithReductions) {
  REQUIRE_REFERENCE_TOOL("identify");
  Source("a.png", Pattern(40, 30));
  struct Case {
    int Format, ColorIndex, MaxColors;
  } Cases[] = {{0, 0, 0}, {1, 0, 0}, {1, 2, 16}, {2, 1, 256}, {3, 0, 0}, {3, 3, 2}, {4, 1, 256},
               {4, 4, 2}, {5, 2, 16}, {5, 0, 0}};
  for (const Case& C : Cases) {
    // Packs the case into one number for the trace: format 4 with colour index 1 shows as 41.
    SCOPED_TRACE(C.Format * 10 + C.ColorIndex);
    TBatchSettings Run_ = S;
    Run_.Format = C.Format;
    Run_.ColorIndex = C.ColorIndex;
    TBatchRun R(Run_, E);
    ASSERT_TRUE(R.RunBatch());
    // The extension differs with the format, but several cases share one, so a file is checked
    // before the next run overwrites it.
    const std::string File = Out + "/a" + BatchExportExtension(C.Format);
    EXPECT_EQ(Shell("identify -format '%w %h' '" + File + "' 2>/dev/null"), "40 30");
    // MaxColors 0 means that no reduction is asked for, so there is no limit to check.
    if (C.MaxColors) {
      const int K = std::stoi(Shell("identify -format '%k' '" + File + "'"));
      EXPECT_LE(K, C.MaxColors);
      // The lower bound catches a reduction that flattens the picture to a single colour.
      EXPECT_GE(K, 2);
    }
  }
}

namespace {

// Sets the EXIF orientation of a file with the reference tool.
void Orient(const std::string& File, int Orientation) {
  // -n takes the orientation as a number, and -overwrite_original keeps exiftool from leaving a
  // backup copy beside the file in the source folder.
  ASSERT_EQ(std::system(("exiftool -q -n -Orientation=" + std::to_string(Orientation) + " -overwrite_original '" +
                         File + "' >/dev/null 2>&1")
                            .c_str()),
            0);
}

// Gives an empty string when the file has no orientation tag, which callers tell apart from "1".
std::string OrientationOf(const std::string& File) {
  return Shell("exiftool -n -s3 -Orientation '" + File + "' 2>/dev/null");
}

// Smooth enough for a JPEG to keep it closely.
TBitmap Smooth(int W, int H) {
  // Each channel must fit its byte or it would spill into the next. At 40 x 20 the largest values
  // are 39 * 6 = 234, 19 * 10 = 190 and 58 * 3 = 174; a width above 43 would already overflow the
  // first.
  TBitmap P(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) P.SetPixel(x, y, TColor((x * 6) | ((y * 10) << 8) | (((x + y) * 3) << 16)));
  return P;
}

// Mean absolute difference per channel value (lossy files).
double Distance(const TBitmap& A, const TBitmap& B) {
  // Different sizes give a distance that fails any sensible limit, and the loop below never reads
  // past the shorter string.
  if (A.Width() != B.Width() || A.Height() != B.Height()) return 1e9;
  const std::string X = Bytes(A), Y = Bytes(B);
  double Sum = 0;
  // The casts to uint8_t come first because char may be signed: a byte of 200 would otherwise
  // count as -56.
  for (size_t K = 0; K < X.size(); ++K) Sum += std::abs(int(uint8_t(X[K])) - int(uint8_t(Y[K])));
  return Sum / double(X.size());
}

}  // namespace

TEST_F(BatchRunTest, AJpegTurnedByItsExifIsWrittenBackAsStored) {
  REQUIRE_REFERENCE_TOOL("exiftool");
  Source("a.jpg", Smooth(40, 20));
  Orient(Src + "/a.jpg", 6);
  // Reading gives the pixels as stored, 40 x 20, without applying the orientation, so this can
  // serve as the reference for both exports.
  const TBitmap Decoded = Read(Src + "/a.jpg");
  S.Format = 0;
  S.ExifRotation = S.KeepMetadata = true;
  S.Quality = 100;
  {
    TBatchRun R(S, E);
    ASSERT_TRUE(R.RunBatch());
    EXPECT_EQ(R.Orientation(), 6);
    // Shown turned during the run, written as stored with the orientation kept.
    EXPECT_EQ(R.WorkPicture().Width(), 20);
  }
  EXPECT_EQ(OrientationOf(Out + "/a.jpg"), "6");
  // Two lossy encodings lie between the files, so a small mean difference is allowed; a picture
  // left turned would fail on its size.
  EXPECT_LT(Distance(Read(Out + "/a.jpg"), Decoded), 3.0);
  // As PNG it is written as displayed.
  S.Format = 4;
  TBatchRun R(S, E);
  ASSERT_TRUE(R.RunBatch());
  TBitmap Turned(Decoded);
  RotateBitmap90(Turned, true);
  // PNG adds no loss and the JPEG source decodes the same way each time, so this comparison can be
  // exact.
  EXPECT_TRUE(Bytes(Read(Out + "/a.png")) == Bytes(Turned));
}

TEST_F(BatchRunTest, AFileWithoutMetadataNeverInheritsAnOrientation) {
  REQUIRE_REFERENCE_TOOL("exiftool");
  Source("a.jpg", Pattern(30, 10, 1));
  Orient(Src + "/a.jpg", 6);
  const TBitmap Plain = Pattern(30, 10, 2);
  Source("b.png", Plain);
  std::vector<int> Orientations;
  E.Named = [&Orientations](TMyImageLayered&, const std::string&, bool, int O) { Orientations.push_back(O); };
  TBatchRun R(S, E);
  ASSERT_TRUE(R.RunBatch());
  // Two calls for each file, one on loading and one on saving. The PNG has to report 0 both times,
  // although the run has just handled a file with 6.
  EXPECT_EQ(Orientations, (std::vector<int>{6, 6, 0, 0}));
  EXPECT_TRUE(Bytes(Read(Out + "/b.png")) == Bytes(Plain));
}

TEST_F(BatchRunTest, ATiffTurnedByItsOrientationIsWrittenUprightAsJpeg) {
  REQUIRE_REFERENCE_TOOL("tiffset");
  REQUIRE_REFERENCE_TOOL("exiftool");
  Source("t.tif", Smooth(40, 20));
  // Tag 274 is the TIFF orientation. It is set on the finished file, so the stored pixels stay as
  // Source wrote them.
  ASSERT_EQ(std::system(("tiffset -s 274 6 '" + Src + "/t.tif' >/dev/null 2>&1").c_str()), 0);
  const TBitmap Decoded = Read(Src + "/t.tif");
  S.Format = 0;
  S.Quality = 100;
  TBatchRun R(S, E);
  ASSERT_TRUE(R.RunBatch());
  ASSERT_EQ(R.Orientation(), 6);
  // The JPEG states no turn, so its pixels are the turned picture the run showed.
  const std::string O = OrientationOf(Out + "/t.jpg");
  // No tag and the value 1 both mean that a viewer shows the pixels as they are.
  EXPECT_TRUE(O.empty() || O == "1") << O;
  TBitmap Turned(Decoded);
  RotateBitmap90(Turned, true);
  // Checked against the turned copy: stored pixels without an orientation tag would appear on
  // their side.
  EXPECT_LT(Distance(Read(Out + "/t.jpg"), Turned), 3.0);
}

TEST_F(BatchRunTest, TheQualityReachesTheJpegWriter) {
  Source("a.png", Pattern(64, 64));
  S.Format = 0;
  std::vector<uintmax_t> Sizes;
  for (int Q : {10, 100}) {
    S.Quality = Q;
    TBatchRun R(S, E);
    ASSERT_TRUE(R.RunBatch());
    // Both runs write the same a.jpg, so its size is taken before the next quality replaces it.
    Sizes.push_back(fs::file_size(Out + "/a.jpg"));
  }
  // Quality 10 must take less than half the bytes of quality 100, a gap too wide to arise if the
  // setting were ignored.
  EXPECT_LT(Sizes[0] * 2, Sizes[1]);
}
