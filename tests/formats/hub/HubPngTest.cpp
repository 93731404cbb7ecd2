// PNG through the open/save hub: the public PNG suites open as libpng decodes
// them after the file's gamma, corrupt files fail with the hub's message, and
// what the hub writes keeps chunk order, resolution, comment and alpha.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "ReferenceTools.h"
#include "formats/hub/BmpOE2.h"
#include "formats/hub/GraphicUtils.h"
#include "formats/png/PngObject.h"
#include "formats/png/PngUtils.h"
#include "platform/Files.h"
#include "platform/Streams.h"
#include "tests/formats/hub/HubTestSupport.h"
#include "tests/formats/png/PngTestUtil.h"

using namespace hubtest;
namespace fs = std::filesystem;

namespace {

// Checks PNG reading and writing through the hub, with libpng's decoding as the main reference.
// Suite files are opened and compared with reference samples passed through the file's gamma
// table. Save tests write with SaveImageFile, inspect the raw chunks and compare pixels; where
// both libpng and the hub decode the result, a writer's fault can be told from a reader's. The
// palette test assembles small files chunk by chunk, so its expected values are known without a
// decoder.
const std::string kShared = QD_SHARED_DIR;

std::vector<std::string> SuiteFiles() {
  std::vector<std::string> files;
  for (const char* dir : {"/corpora/pngsuite", "/corpora/png-extra/libpng-testpngs"})
    for (const auto& e : fs::directory_iterator(kShared + dir))
      if (e.is_regular_file() && e.path().extension() == ".png") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

// The decode-gamma table of the file, as the codec builds it from gAMA.
std::array<uint8_t, 256> GammaOf(const std::string& path) {
  // Loads the file again with the codec itself, so the table is taken as given: the suite checks
  // that the hub applies it, not that its values are right.
  TPNGObject png;
  TFileStream s(path, fmOpenRead);
  png.LoadFromStream(s);
  return png.DecodeGamma;
}


class HubPngSuite : public testing::TestWithParam<std::string> {};

TEST_P(HubPngSuite, OpensAsLibpngDecodesAfterGamma) {
  // ImageMagick over libpng, and libpng's own pngtopam for the files it refuses.
  REQUIRE_REFERENCE_TOOL("convert");
  REQUIRE_REFERENCE_TOOL("pngtopam");
  THubFixture hub;
  std::string name = GetParam();
  TBitmap ours;
  TPictureFacts facts;
  const int result = ReadImageFile(name, ours, facts, TReadRequest());
  // A name beginning with x marks a corrupt file: it must fail with one message, and no pixels are
  // compared.
  if (fs::path(GetParam()).filename().string()[0] == 'x') {
    EXPECT_EQ(result, -1);
    ASSERT_EQ(hub.Ui.Messages.size(), 1u);
    return;
  }
  ASSERT_EQ(result, 1);
  const std::vector<uint16_t> ref = pngtest::ReferenceRGBA16(GetParam());
  ASSERT_EQ(ref.size(), size_t(ours.Width()) * size_t(ours.Height()) * 4);
  const auto gamma = GammaOf(GetParam());
  const bool keyed = ours.Transparent();
  const TColor key = keyed ? ours.TransparentColor() & 0xFFFFFF : clNone;
  const bool alpha = ours.PixelFormat() == pf32bit;
  int wrong = 0;
  std::string first;
  for (int y = 0; y < ours.Height(); ++y)
    for (int x = 0; x < ours.Width(); ++x) {
      const uint16_t* r = &ref[(size_t(y) * size_t(ours.Width()) + size_t(x)) * 4];
      // The high byte of each sample picks the table entry, so 0x80FF looks up gamma[128]. Alpha
      // bypasses the table.
      const TColor want = RGB(gamma[r[0] >> 8], gamma[r[1] >> 8], gamma[r[2] >> 8]);
      const uint8_t refAlpha = uint8_t(r[3] >> 8);
      const TColor c = ours.GetPixel(x, y);
      bool ok;
      // A 32-bit picture must match in colour and alpha. Otherwise a clear pixel must hold the key
      // colour and any other must be fully opaque, so a reference alpha of 128 fails whenever the
      // picture opened without alpha.
      if (alpha)
        ok = c == want && ours.ScanLine(y)[4 * x + 3] == refAlpha;
      else if (refAlpha == 0)
        ok = keyed && c == key;
      else
        ok = refAlpha == 255 && c == want;
      if (!ok && wrong++ == 0)
        first = "(" + std::to_string(x) + "," + std::to_string(y) + ") ours " + std::to_string(c) + " want " +
                std::to_string(want) + " alpha " + std::to_string(refAlpha);
    }
  EXPECT_EQ(wrong, 0) << first;
  EXPECT_EQ(facts.SourceWidth, ours.Width());
}

INSTANTIATE_TEST_SUITE_P(Files, HubPngSuite, testing::ValuesIn(SuiteFiles()),
                         CorpusTestName);

}  // namespace

namespace {

using pngtest::Bytes;

std::vector<std::string> ChunkTypes(const std::string& path) {
  std::vector<std::string> types;
  for (const auto& c : pngtest::ParseChunks(LoadFileBytes(path))) types.push_back(c.Type);
  return types;
}

// libpng's decode (through ImageMagick) of a file we wrote, 8-bit RGBA.
std::vector<uint8_t> Libpng8(const std::string& path) {
  std::vector<uint8_t> out;
  for (uint16_t v : pngtest::ReferenceRGBA16(path)) out.push_back(uint8_t(v >> 8));
  return out;
}

// Red depends on x alone and green on y alone, so pixels differ in colour while x * 40 and y * 30
// fit a byte; x = 7 would give 280. The 7 by 4 picture has 28 colours, few enough for an 8-bit
// palette, and a key colour hits a single pixel.
TBitmap Colours24(int w, int h) {
  TBitmap b(w, h, pf24bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, RGB(x * 40, y * 30, (x ^ y) * 20));
  return b;
}

TEST(HubPngSave, ChunksResolutionAndComment) {
  // ImageMagick over libpng, and libpng's own pngtopam for the files it refuses.
  REQUIRE_REFERENCE_TOOL("convert");
  REQUIRE_REFERENCE_TOOL("pngtopam");
  THubFixture hub;
  hub.Write.Comment = "\xC3\x89t\xC3\xA9 \xE2\x82\xAC";  // "Été €": Windows-1252 in the file
  hub.Write.Resolution = 72;
  TBitmap picture = Colours24(6, 5);
  std::string path = TempFilePath("hub_save.png");
  ASSERT_EQ(SaveImageFile(path, picture, hub.Write), 1);
  EXPECT_EQ(ChunkTypes(path), (std::vector<std::string>{"IHDR", "tEXt", "pHYs", "IDAT", "IEND"}));
  for (const auto& c : pngtest::ParseChunks(LoadFileBytes(path))) {
    if (c.Type == "pHYs") {  // 2834, metres
      // 72 dots per inch divided by 0.0254 is 2834.6 per metre, cut to 2834 = 0x0B12 for both
      // axes. The last byte, 1, names the metre as the unit.
      EXPECT_EQ(c.Data, (Bytes{0, 0, 0x0B, 0x12, 0, 0, 0x0B, 0x12, 1}));
    }
    if (c.Type == "tEXt") {
      // The explicit length is needed because a zero byte follows the keyword: 7 letters, the zero
      // and 5 Windows-1252 bytes make 13. Without it the string would end at the zero.
      EXPECT_EQ(std::string(c.Data.begin(), c.Data.end()), std::string("Comment\0\xC9t\xE9 \x80", 13));
    }
  }
  EXPECT_EQ(GetPngComment(path), hub.Write.Comment);
  // The cut fraction shows on the way back: 2834 * 0.0254 = 71.98, which GetImageResolution is
  // expected to give as 72.
  EXPECT_NEAR(GetPngResolution(path), 71.98, 0.01);
  EXPECT_EQ(GetImageResolution(path), 72);
  EXPECT_EQ(GetImageComment(path), hub.Write.Comment);
  const std::vector<uint8_t> ref = Libpng8(path);
  ASSERT_EQ(ref.size(), 6u * 5 * 4);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) {
      const uint8_t* r = &ref[size_t(y * 6 + x) * 4];
      EXPECT_EQ(RGB(r[0], r[1], r[2]), picture.GetPixel(x, y));
    }

  // Neither comment nor resolution: neither chunk.
  hub.Write.Comment.clear();
  hub.Write.Resolution = 0;
  ASSERT_EQ(SaveImageFile(path, picture, hub.Write), 1);
  EXPECT_EQ(ChunkTypes(path), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  EXPECT_EQ(GetPngResolution(path), 0);
  EXPECT_EQ(GetPngComment(path), "");
}

TEST(HubPngSave, DepthsKeyAndAlphaRoundTrip) {
  // ImageMagick over libpng, and libpng's own pngtopam for the files it refuses.
  REQUIRE_REFERENCE_TOOL("convert");
  REQUIRE_REFERENCE_TOOL("pngtopam");
  TBitmap mono(9, 3, pf1bit);
  for (int x = 0; x < 9; ++x) mono.SetPixel(x, 1, clWhite);
  TBitmap eight = Colours24(7, 4);
  eight.SetPixelFormat(pf8bit);
  TBitmap keyed = eight;
  keyed.SetTransparentColor(eight.GetPixel(2, 2));
  keyed.SetTransparent(true);
  TBitmap rgba = Colours24(5, 4);
  rgba.SetPixelFormat(pf32bit);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) rgba.ScanLine(y)[4 * x + 3] = uint8_t(x * 60 + y);
  struct {
    const char* What;
    TBitmap Picture;
    std::vector<std::string> Chunks;
    // Expected IHDR fields, found at bytes 8 and 9 after the 4-byte width and height. Colour type
    // 3 is palette, 2 is RGB and 6 is RGB with alpha.
    uint8_t Depth, ColorType;
    TPixelFormat Opened;
  } cases[] = {
      {"1-bit", mono, {"IHDR", "PLTE", "IDAT", "IEND"}, 1, 3, pf24bit},
      {"8-bit", eight, {"IHDR", "PLTE", "IDAT", "IEND"}, 8, 3, pf24bit},
      {"8-bit keyed", keyed, {"IHDR", "PLTE", "tRNS", "IDAT", "IEND"}, 8, 3, pf24bit},
      {"24-bit keyed", [&] { TBitmap k = Colours24(5, 4); k.SetTransparentColor(k.GetPixel(1, 1)); k.SetTransparent(true); return k; }(),
       {"IHDR", "tRNS", "IDAT", "IEND"}, 8, 2, pf24bit},
      {"32-bit", rgba, {"IHDR", "IDAT", "IEND"}, 8, 6, pf32bit},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.What);
    THubFixture hub;
    std::string path = TempFilePath("hub_depths.png");
    ASSERT_EQ(SaveImageFile(path, c.Picture, hub.Write), 1);
    EXPECT_EQ(ChunkTypes(path), c.Chunks);
    const Bytes ihdr = pngtest::ParseChunks(LoadFileBytes(path))[0].Data;
    EXPECT_EQ(ihdr[8], c.Depth);
    EXPECT_EQ(ihdr[9], c.ColorType);
    const std::vector<uint8_t> ref = Libpng8(path);
    TBitmap back;
    ASSERT_EQ(OpenImageFile(path, back), 1);
    EXPECT_EQ(back.PixelFormat(), c.Opened);
    EXPECT_EQ(back.Transparent(), c.Picture.Transparent());
    ASSERT_EQ(ref.size(), size_t(back.Width()) * back.Height() * 4);
    int wrong = 0;
    for (int y = 0; y < back.Height(); ++y)
      for (int x = 0; x < back.Width(); ++x) {
        const uint8_t* r = &ref[size_t(y * back.Width() + x) * 4];
        const TColor colour = c.Picture.GetPixel(x, y);
        const bool key = c.Picture.Transparent() && colour == (c.Picture.TransparentColor() & 0xFFFFFF);
        const uint8_t alpha = c.Picture.PixelFormat() == pf32bit ? c.Picture.ScanLine(y)[4 * x + 3] : key ? 0 : 255;
        // A pixel counts as wrong when either decoder differs from the source. Colour is compared
        // under alpha 0 as well, so clear pixels must keep theirs.
        wrong += RGB(r[0], r[1], r[2]) != colour || r[3] != alpha || back.GetPixel(x, y) != colour;
        if (c.Opened == pf32bit) wrong += back.ScanLine(y)[4 * x + 3] != alpha;
      }
    EXPECT_EQ(wrong, 0);
  }
}

// A before-save handler configures the writer's own PNG object.
TEST(HubPngSave, HandlerSetsFiltersAndLevel) {
  THubFixture hub;
  // The hook also runs for other events, which it leaves alone. A failed ASSERT_NE returns from
  // this handler only, not from the test, and needs the handler to return void.
  hub.Hook.OnEvent = [](TPersistent* picture, TLoadSaveEvent event) {
    if (event != leBeforeSave) return;
    auto* png = dynamic_cast<TPngImage*>(picture);
    ASSERT_NE(png, nullptr);
    png->ZlibLevel = 9;
    png->FilterSet = 31;
    png->Interlaced = 1;
  };
  TBitmap picture(64, 64, pf24bit);
  picture.FillColor(0x808080);
  std::string path = TempFilePath("hub_level.png");
  ASSERT_EQ(SaveImageFile(path, picture, hub.Write), 1);
  const Bytes ihdr = pngtest::ParseChunks(LoadFileBytes(path))[0].Data;
  EXPECT_EQ(ihdr[12], 1);
  EXPECT_LT(LoadFileBytes(path).size(), 200u);
  TBitmap back;
  ASSERT_EQ(OpenImageFile(path, back), 1);
  EXPECT_EQ(back.GetPixel(63, 63), 0x808080);
}

// Palette pictures: translucent entries open with their alpha, a single
// transparent entry as a key colour unless an opaque entry shares its colour.
TEST(HubPngOpen, PaletteTransparency) {
  // Entries 0 and 2 share the colour (10, 20, 30). Keying entry 0 would hide pixels of entry 2 as
  // well, so that case has to open with alpha; entry 1 is unique and can become the key.
  const Bytes plte = {10, 20, 30, 200, 100, 50, 10, 20, 30, 0, 0, 0};
  // The first byte is the row's filter type; the other four are the palette indices of the pixels.
  const Bytes pixels = pngtest::Deflate({0, 0, 1, 2, 3});
  struct {
    const char* What;
    Bytes Alpha;
    TPixelFormat Format;
    bool Keyed;
  } cases[] = {
      {"translucent entries", {255, 128, 0}, pf32bit, false},
      {"one transparent entry, unique colour", {255, 0}, pf24bit, true},
      {"one transparent entry, colour shared", {0}, pf32bit, false},
      {"no tRNS", {}, pf24bit, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    THubFixture hub;
    Bytes file = pngtest::Signature();
    pngtest::AddChunk(file, "IHDR", pngtest::Ihdr(4, 1, 8, 3));
    pngtest::AddChunk(file, "PLTE", plte);
    // An empty Alpha writes no chunk at all. PNG wants tRNS after PLTE and before IDAT, so the
    // order of these calls matters.
    if (!c.Alpha.empty()) pngtest::AddChunk(file, "tRNS", c.Alpha);
    pngtest::AddChunk(file, "IDAT", pixels);
    pngtest::AddChunk(file, "IEND", {});
    std::string path = TempFilePath("hub_palette.png");
    SaveFileBytes(path, file.data(), file.size());
    TBitmap b;
    ASSERT_EQ(OpenImageFile(path, b), 1);
    EXPECT_EQ(b.PixelFormat(), c.Format);
    EXPECT_EQ(b.Transparent(), c.Keyed);
    EXPECT_EQ(LastPngPixelFormat(), pf8bit);
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(b.GetPixel(x, 0), RGB(plte[3 * x], plte[3 * x + 1], plte[3 * x + 2]));
      if (c.Format == pf32bit) {
        // tRNS may list fewer entries than the palette, and the rest are opaque. With {255, 128,
        // 0}, pixel 3 lies beyond the list and must read 255.
        EXPECT_EQ(b.ScanLine(0)[4 * x + 3], x < int(c.Alpha.size()) ? c.Alpha[size_t(x)] : 255);
      }
    }
    if (c.Keyed) {
      EXPECT_EQ(b.TransparentColor() & 0xFFFFFF, RGB(200, 100, 50));
    }
  }
}

// Checks the source format by two routes: the value left behind by the hub's open, read straight
// after it, and the field of a TPngImage that loads the same file directly.
TEST(HubPngOpen, RgbaKeepsItsAlphaAndSourceFormat) {
  THubFixture hub;
  std::string path = kShared + "/corpora/pngsuite/basn6a08.png";
  TBitmap b;
  ASSERT_EQ(OpenImageFile(path, b), 1);
  EXPECT_EQ(b.PixelFormat(), pf32bit);
  EXPECT_EQ(LastPngPixelFormat(), pf32bit);
  TPngImage image;
  image.LoadFromFile(path);
  EXPECT_EQ(image.SourcePixelFormat, pf32bit);
}

}  // namespace
