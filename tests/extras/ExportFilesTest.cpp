// The exports' files read back by independent decoders: ImageMagick, icotool,
// gifsicle, giflib's giftext and libtiff's tiffinfo.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdio>
#include <regex>
#include <string>

#include "../document/LayeredFixtures.h"
#include "../support/ReferenceTools.h"
#include "document/LayerList.h"
#include "document/MyImageLayered.h"
#include "extras/export/ExportLayerForm.h"
#include "extras/export/GifAnimForm.h"
#include "extras/export/IconForm.h"
#include "formats/hub/BmpConvert.h"
#include "formats/hub/BmpOE2.h"
#include "formats/gif/GIFImage.h"
#include "platform/Files.h"

using namespace layered_test;

namespace {

// Runs a command and returns what it printed. Error output is merged in, so a tool's complaint
// lands in the text compared and shows up in the failure message. The exit status is not reported,
// and a command that cannot be started gives an empty string.
std::string Shell(const std::string& Command) {
  std::string Out;
  if (FILE* P = popen((Command + " 2>&1").c_str(), "r")) {
    // Longer lines arrive in pieces of up to 511 characters and are simply joined again.
    char Buf[512];
    while (fgets(Buf, sizeof Buf, P)) Out += Buf;
    pclose(P);
  }
  return Out;
}

// Counts matches that do not overlap: "aa" occurs twice in "aaaa". Word must not be empty, since
// the search moves on by its length.
int Count(const std::string& Text, const std::string& Word) {
  int N = 0;
  for (size_t P = Text.find(Word); P != std::string::npos; P = Text.find(Word, P + Word.size())) ++N;
  return N;
}

// "r,g,b,a" of one pixel as ImageMagick reads it (a 0..255).
std::string PixelAt(const std::string& File, int X, int Y, int Frame = 0) {
  // The fx values run from 0 to 1, so each is scaled by 255 and rounded by adding 0.5 before int
  // cuts the fraction. "-alpha on" gives opaque files an alpha of 255, so the result has four
  // numbers for every format. The file name stands in single quotes and must not contain one.
  std::string S = Shell("convert '" + File + "[" + std::to_string(Frame) + "]' -alpha on -format '%[fx:int(255*p{" + std::to_string(X) + "," +
                      std::to_string(Y) + "}.r+0.5)],%[fx:int(255*p{" + std::to_string(X) + "," + std::to_string(Y) +
                      "}.g+0.5)],%[fx:int(255*p{" + std::to_string(X) + "," + std::to_string(Y) +
                      "}.b+0.5)],%[fx:int(255*p{" + std::to_string(X) + "," + std::to_string(Y) + "}.a+0.5)]' info:");
  while (!S.empty() && (S.back() == '\n')) S.pop_back();
  return S;
}

// Each test gets a directory of its own, which QTemporaryDir removes together with the fixture.
// Path only joins a name to it and creates nothing.
struct ExportFiles : ::testing::Test {
  QTemporaryDir Dir;
  std::string Path(const std::string& Name) const { return Dir.path().toStdString() + "/" + Name; }
};

// ---- icons

TEST_F(ExportFiles, EachSizeAndDepthReadsBackAtThatSizeAndDepth) {
  REQUIRE_REFERENCE_TOOL("icotool");
  REQUIRE_REFERENCE_TOOL("identify");
  TMyImageLayered Doc;
  // Wider than high on purpose: the icons must still come out square, at 16 x 16 for instance,
  // from a picture that is not.
  Doc.NewFromBitmap(Gradient(50, 40, 3), nullptr, "Fond");
  TBitmap Previews[4];
  BuildIconPreviews(Doc, Previews);
  // Indexed by the depth argument of ExportIcon: 0, 1 and 2 stand for 4, 8 and 24 bits.
  const int Bits[3] = {4, 8, 24};
  for (int s = 0; s < 4; ++s)
    for (int d = 0; d < 3; ++d) {
      const int S = IconSizes[s];
      // Size and depth are both in the name, such as "i48-2.ico", so the twelve files do not
      // overwrite one another.
      const std::string F = Path("i" + std::to_string(S) + "-" + std::to_string(d) + ".ico");
      ExportIcon(Previews[s], S, d, F);
      const std::string Listed = Shell("icotool -l '" + F + "'");
      EXPECT_NE(Listed.find("--width=" + std::to_string(S) + " --height=" + std::to_string(S) +
                            " --bit-depth=" + std::to_string(Bits[d])),
                std::string::npos)
          << Listed;
      // A second decoder has to agree on the size. The whole output is compared, so a further
      // image in the file would fail as well.
      EXPECT_EQ(Shell("identify -format '%w %h' '" + F + "'"), std::to_string(S) + " " + std::to_string(S));
    }
}

TEST_F(ExportFiles, ANarrowPictureIsCentredAndAKeyColourIsTransparent) {
  REQUIRE_REFERENCE_TOOL("convert");
  {
    TMyImageLayered Doc;
    Doc.NewFromBitmap(Solid(20, 40, RGB(255, 0, 0)), nullptr, "Fond");
    TBitmap Previews[4];
    BuildIconPreviews(Doc, Previews);
    // 20 x 40 scaled into the 32 box gives 32 * 20 / 40 = 16 columns by 32 rows. That leaves (32 -
    // 16) / 2 = 8 empty columns on each side.
    EXPECT_EQ(Previews[1].Width(), 16);
    EXPECT_EQ(Previews[1].Height(), 32);
    const std::string F = Path("narrow.ico");
    ExportIcon(Previews[1], 32, 2, F);
    // Columns 8..23 red, the sides outside the picture transparent.
    EXPECT_EQ(PixelAt(F, 8, 16), "255,0,0,255");
    EXPECT_EQ(PixelAt(F, 23, 16), "255,0,0,255");
    // The text from the last comma on is the alpha alone. The colour stored under a fully
    // transparent pixel does not matter, so it is not compared.
    EXPECT_EQ(PixelAt(F, 7, 16).substr(PixelAt(F, 7, 16).rfind(',')), ",0");
    EXPECT_EQ(PixelAt(F, 24, 16).substr(PixelAt(F, 24, 16).rfind(',')), ",0");
  }
  {
    // Already 32 x 32, so nothing is scaled and columns keep their numbers: 0 to 15 carry the key
    // colour and 16 to 31 stay blue. The probes at 4 and 24 fall well inside each half.
    TBitmap Keyed = Solid(32, 32, RGB(0, 0, 255));
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 16; ++x) Keyed.SetPixel(x, y, RGB(0, 255, 0));
    Keyed.SetTransparentColor(RGB(0, 255, 0));
    Keyed.SetTransparent(true);
    TMyImageLayered Doc;
    Doc.NewFromBitmap(Keyed, nullptr, "Fond");
    TBitmap Previews[4];
    BuildIconPreviews(Doc, Previews);
    const std::string F = Path("keyed.ico");
    // Depth 1 is the 8-bit form, so this also shows that transparency and an exact blue survive a
    // palette.
    ExportIcon(Previews[1], 32, 1, F);
    EXPECT_EQ(PixelAt(F, 4, 10).substr(PixelAt(F, 4, 10).rfind(',')), ",0");
    EXPECT_EQ(PixelAt(F, 24, 10), "0,0,255,255");
  }
}

TEST_F(ExportFiles, SeveralLayersOverAKeyedBackgroundKeepTheKeyWhereItShows) {
  REQUIRE_REFERENCE_TOOL("convert");
  // The background is the key colour throughout, so whatever is opaque in the icon must come from
  // the layer above.
  TBitmap Keyed = Solid(32, 32, RGB(0, 255, 0));
  Keyed.SetTransparentColor(RGB(0, 255, 0));
  Keyed.SetTransparent(true);
  TMyImageLayered Doc;
  Doc.NewFromBitmap(Keyed, nullptr, "Fond");
  // Covers columns 16 to 31 only. Flattening the layers has to keep the key on the left half and
  // must not spread it to the right.
  Doc.AddBitmapLayer(Solid(16, 32, RGB(255, 0, 0)), nullptr, "#1", 100, TPoint(16, 0));
  TBitmap Previews[4];
  BuildIconPreviews(Doc, Previews);
  const std::string F = Path("layers.ico");
  ExportIcon(Previews[1], 32, 2, F);
  EXPECT_EQ(PixelAt(F, 4, 10).substr(PixelAt(F, 4, 10).rfind(',')), ",0") << "the background shows: transparent";
  EXPECT_EQ(PixelAt(F, 24, 10), "255,0,0,255") << "the layer above is kept";
}

// ---- layers

TEST_F(ExportFiles, TheProposedNameTakesTheFormatsExtension) {
  // Only the part after the last dot is replaced, so "a.b.c" keeps "a.b", and a name without a dot
  // just gains the extension. A slash becomes an underscore, because it would otherwise name a
  // folder.
  struct {
    const char* Name;
    int Format;
    const char* Proposed;
  } Cases[] = {{"Fond.2", lefPng, "Fond.png"},   {"Calque", lefTiff, "Calque.tif"},
               {"a.b.c", lefBmp, "a.b.bmp"},     {"x", lefGif, "x.gif"},
               {"Calques/Fond.2", lefPng, "Calques_Fond.png"}};
  for (const auto& C : Cases) EXPECT_EQ(LayerExportName(C.Name, C.Format), C.Proposed) << C.Name;
}

TEST_F(ExportFiles, WithoutAMaskThePngHasNoAlpha) {
  REQUIRE_REFERENCE_TOOL("identify");
  const std::string F = Path("plain.png");
  ExportLayerPicture(Gradient(30, 20, 1), nullptr, lefPng, F);
  // The channel list reads "srgb" and not "srgba": without a mask the file carries no alpha
  // channel at all, not one filled with 255.
  EXPECT_EQ(Shell("identify -format '%[channels] %w %h' '" + F + "'"), "srgb 30 20");
}

TEST_F(ExportFiles, WithAMaskAlphaIs255MinusTheMask) {
  REQUIRE_REFERENCE_TOOL("convert");
  REQUIRE_REFERENCE_TOOL("tiffinfo");
  const TBitmap P = Solid(20, 10, RGB(200, 100, 50));
  // Three mask values are in play: column 0 is 255 and gives alpha 0, column 1 is 100 and gives
  // 255 - 100 = 155, and the others are 0 and give 255.
  TBitmap M = Solid(20, 10, RGB(0, 0, 0));
  for (int y = 0; y < 10; ++y) {
    M.SetPixel(0, y, RGB(255, 255, 255));
    M.SetPixel(1, y, RGB(100, 100, 100));
  }
  for (int Format : {lefPng, lefTiff, lefBmp}) {
    const std::string F = Path("masked" + LayerExportExtension(Format));
    ExportLayerPicture(P, &M, Format, F);
    // The colour must come back unchanged beside an alpha of 155, which shows that it was not
    // multiplied by the alpha.
    EXPECT_EQ(PixelAt(F, 1, 5), "200,100,50,155") << F;
    EXPECT_EQ(PixelAt(F, 5, 5), "200,100,50,255") << F;
    EXPECT_EQ(PixelAt(F, 0, 5).substr(PixelAt(F, 0, 5).rfind(',')), ",0") << F;
  }
  // Unassociated alpha tells a TIFF reader that the colours are not premultiplied, in keeping with
  // the values read above.
  EXPECT_NE(Shell("tiffinfo '" + Path("masked.tif") + "'").find("Extra Samples: 1<unassoc-alpha>"), std::string::npos);
  EXPECT_EQ(Shell("identify -format '%[bit-depth] %[channels]' '" + Path("masked.bmp") + "'"), "8 srgba");
  // GIF: the masked pixels are the frame's transparent entry, of the key colour.
  const std::string G = Path("masked.gif");
  // GIF transparency is all or nothing, so the half-covered column 1 is not probed here, only a
  // fully masked pixel and a fully visible one.
  ExportLayerPicture(P, &M, lefGif, G);
  EXPECT_EQ(PixelAt(G, 0, 5).substr(PixelAt(G, 0, 5).rfind(',')), ",0");
  EXPECT_EQ(PixelAt(G, 5, 5), "200,100,50,255");
  const std::string Text = Shell("giftext -c '" + G + "'");
  std::smatch Index;
  // The index is read from the frame's own record and then looked up in the printed colour table,
  // so the test does not depend on where the palette puts the key.
  ASSERT_TRUE(std::regex_search(Text, Index, std::regex("Transparent Index: ([0-9]+)"))) << Text;
  EXPECT_NE(Text.find(" " + Index[1].str() + ": ceh edh dch"), std::string::npos) << Text;
}

// ---- animations

// A 40 x 30 background and three layers: one inside, one across the left
// and top edges, one across the right and bottom edges.
struct Animation : ExportFiles {
  TMyImageLayered Doc;
  void SetUp() override {
    Doc.NewFromBitmap(Solid(40, 30, RGB(255, 255, 255)), nullptr, "Fond");
    // One white pixel in the corner gives every layer a transparent spot. The tests probe other
    // places, where the layers are opaque.
    TBitmap M = Solid(10, 8, RGB(0, 0, 0));
    M.SetPixel(0, 0, RGB(255, 255, 255));
    Doc.AddBitmapLayer(Solid(10, 8, RGB(255, 0, 0)), &M, "#1", 100, TPoint(5, 6));
    // 4 columns and 3 rows fall outside, which leaves 10 - 4 = 6 by 8 - 3 = 5.
    Doc.AddBitmapLayer(Solid(10, 8, RGB(0, 0, 255)), &M, "#2", 100, TPoint(-4, -3));
    // Only 40 - 35 = 5 columns and 30 - 26 = 4 rows are inside.
    Doc.AddBitmapLayer(Solid(10, 8, RGB(0, 255, 0)), &M, "#3", 100, TPoint(35, 26));
  }
  // Delays has one entry per layer position, in hundredths of a second. Entry 0 belongs to no
  // frame, and a 0 further on leaves that layer's frame out. Each call writes the same "anim.gif",
  // so a second one in a test replaces the first file.
  std::string Build(const TGifAnimOptions& O, std::vector<int> Delays, bool* FirstTransparent = nullptr) {
    const std::string F = Path("anim.gif");
    TAnimationBuilder B(O, std::move(Delays));
    B.BuildAnimation(Doc, F);
    // Asked only after BuildAnimation has run.
    if (FirstTransparent) *FirstTransparent = B.FirstFrameTransparent();
    return F;
  }
};

TEST_F(Animation, FramesDelaysLoopPaletteAndComment) {
  REQUIRE_REFERENCE_TOOL("gifsicle");
  REQUIRE_REFERENCE_TOOL("identify");
  // Entry 0 makes no frame and "#2" has delay 0, so two frames remain: "#1" for 0.50 s and "#3"
  // for 1.20 s.
  const std::string F = Build({}, {100, 50, 0, 120});
  const std::string Info = Shell("gifsicle --info '" + F + "'");
  EXPECT_NE(Info.find("2 images"), std::string::npos) << Info;
  EXPECT_NE(Info.find("loop forever"), std::string::npos) << Info;
  EXPECT_NE(Info.find("global color table [256]"), std::string::npos) << Info;
  EXPECT_EQ(Count(Info, "local color table"), 0) << Info;
  EXPECT_NE(Info.find("delay 0.50s"), std::string::npos) << Info;
  EXPECT_NE(Info.find("delay 1.20s"), std::string::npos) << Info;
  // With the default options each frame is left in place for the next one, so both have the same
  // disposal.
  EXPECT_EQ(Count(Info, "disposal asis"), 2) << Info;
  EXPECT_NE(Info.find("Animation Quadrivelle Kavren"), std::string::npos) << Info;
  // The loop extension sits before the first image, the comment after the last.
  const std::string Raw = Shell("giftext '" + F + "'");
  EXPECT_LT(Raw.find("application block"), Raw.find("Image #1")) << Raw;
  EXPECT_EQ(Count(Raw, "application block"), 1) << Raw;
  EXPECT_GT(Raw.rfind("Animation Quadrivelle Kavren"), Raw.rfind("Image #2")) << Raw;
  // Frame 2 shows the background and the layers up to its own.
  EXPECT_EQ(Shell("identify -format '%w %h,' '" + F + "'"), "40 30,40 30,");
  // Both probes lie 2 columns and 2 rows inside their layers, clear of the masked corner: (37, 28)
  // in "#3" and (7, 8) in "#1". Frame number 1 is the second one.
  EXPECT_EQ(PixelAt(F, 37, 28, 1), "0,255,0,255");
  EXPECT_EQ(PixelAt(F, 7, 8, 1), "255,0,0,255") << "the skipped layer still shows";
}

TEST_F(Animation, CroppedFramesSitAtTheirLayersClippedOnEverySide) {
  REQUIRE_REFERENCE_TOOL("gifsicle");
  TGifAnimOptions O;
  O.CropFrames = true;
  O.Transparent = true;
  O.WebPalette = false;
  // The three layer delays are all above 0, so each layer gets a frame.
  const std::string F = Build(O, {100, 10, 10, 10});
  const std::string Info = Shell("gifsicle --info '" + F + "'");
  EXPECT_NE(Info.find("3 images"), std::string::npos) << Info;
  // gifsicle leaves out the place "at 0,0".
  EXPECT_NE(Info.find("image #0 40x30 "), std::string::npos) << "the first frame is full-size\n" << Info;
  // The line break straight after the size is part of the check: it means no position was printed,
  // so the frame sits at 0,0. A layer at (-4, -3) must not pass its negative offset on to the
  // file.
  EXPECT_NE(Info.find("image #1 6x5\n"), std::string::npos) << "clipped at the left and top\n" << Info;
  EXPECT_NE(Info.find("5x4 at 35,26"), std::string::npos) << "clipped at the right and bottom\n" << Info;
  EXPECT_EQ(Count(Info, "disposal background"), 3) << Info;
}

TEST_F(Animation, WebPaletteFramesShareOneTableAndKeepTheirColours) {
  REQUIRE_REFERENCE_TOOL("gifsicle");
  REQUIRE_REFERENCE_TOOL("convert");
  TGifAnimOptions O;
  O.Transparent = true;
  O.RestoreBackground = true;
  // Without diffusion a colour goes to its nearest palette entry. Pure red, green, blue and white
  // are in the 216-colour web palette, so the probes can ask for exact values.
  O.Diffuse = false;
  const std::string F = Build(O, {100, 10, 10, 10});
  const std::string Info = Shell("gifsicle --info '" + F + "'");
  EXPECT_NE(Info.find("3 images"), std::string::npos) << Info;
  EXPECT_NE(Info.find("global color table [256]"), std::string::npos) << Info;
  EXPECT_EQ(Count(Info, "local color table"), 0) << Info;
  // Each frame: its layer over the background, at full size.
  const struct {
    int Frame, X, Y;
    const char* Colour;
  } Probes[] = {{0, 8, 9, "255,0,0,255"}, {0, 30, 20, "255,255,255,255"}, {1, 2, 2, "0,0,255,255"},
                {1, 30, 20, "255,255,255,255"}, {2, 37, 28, "0,255,0,255"}, {2, 8, 9, "255,255,255,255"}};
  for (const auto& P : Probes) EXPECT_EQ(PixelAt(F, P.X, P.Y, P.Frame), P.Colour) << P.Frame << " " << P.X;
}

TEST_F(Animation, AllDelaysZeroGiveTheFirstLayerOneSecond) {
  REQUIRE_REFERENCE_TOOL("gifsicle");
  TGifAnimForm F;
  // Without a correction these delays would leave no frame at all. The first layer's entry is
  // therefore set to 100, one second.
  F.Delays = {0, 0, 0, 0};
  F.EnsureSomeFrame();
  EXPECT_EQ(F.Delays, (std::vector<int>{0, 100, 0, 0}));
  // A time at entry 0 alone still makes no frame, so entry 1 is filled in as before and the 300
  // stays.
  F.Delays = {300, 0, 0, 0};
  F.EnsureSomeFrame();
  EXPECT_EQ(F.Delays, (std::vector<int>{300, 100, 0, 0})) << "\"Toutes les images\" is no frame";
  // Builds with the delays just corrected: the file has one image, lasting the 1.00 s that was
  // filled in.
  const std::string Info = Shell("gifsicle --info '" + Build({}, F.Delays) + "'");
  EXPECT_NE(Info.find("1 image"), std::string::npos) << Info;
  EXPECT_NE(Info.find("delay 1.00s"), std::string::npos) << Info;
}

TEST_F(Animation, ThePreviewPageReadsAsWritten) {
  // Compared character by character, line ends included. The flag true puts the brush image behind
  // the picture as the cell's background. Both images are named without a folder, so the page
  // works only when it lies beside them.
  EXPECT_EQ(AnimationPreviewPage("Gif animé", true, 40, 30, "Web 216 couleurs / Diffusion / Boucler"),
            "<html>\r\n<head>\r\n<title>Gif animé</title>\r\n</head>\r\n<body bgcolor=\"#FFFFFF\">\r\n"
            "<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" align=\"center\">\r\n<tr>\r\n"
            "<td background=\"BrushTest-Quadrivelle.gif\">\r\n"
            "<img src=\"GIFTest-Quadrivelle.gif\" width=\"40\" height=\"30\">\r\n</td>\r\n</tr>\r\n</table>\r\n"
            "<p align=\"center\">\r\nWeb 216 couleurs / Diffusion / Boucler\r\n<br>\r\n(40 x 30)\r\n</p>\r\n"
            "</body>\r\n</html>\r\n");
  // With the flag false the cell is a plain "<td>" with no background, and an empty description is
  // accepted.
  EXPECT_NE(AnimationPreviewPage("T", false, 1, 2, "").find("<tr>\r\n<td>\r\n<img"), std::string::npos);
}

}  // namespace
