/*
 * Checks how colours are counted, how palette entries are read, set and resized, and how a bitmap
 * is reduced to at most N colours. Bitmaps and palettes are both turned into sets of 24-bit colour
 * keys, so a result can be compared with the palette it should come from, whatever the pixel
 * order. The inputs are either pictures with a known number of colours or repeatable noise with
 * very many. Reduction changes the bitmap in place, so tests start from a copy or a fresh picture
 * unless they mean to continue from the previous result.
 */
#include "raster/pixels/ColorCount.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "ReferenceTools.h"
#include "raster/pixels/ColorReduction.h"
#include "raster/pixels/FixedPalettes.h"

namespace {
// The structure stores blue first, so the arguments are turned round; the reserved byte is 0,
// which matters when whole entries are compared.
TRGBQuad Quad(int r, int g, int b) { return TRGBQuad{uint8_t(b), uint8_t(g), uint8_t(r), 0}; }

// Masking off the top byte leaves 0x000000 for black and 0xFFFFFF for white, the form used in the
// expected sets.
uint32_t Key(TColor c) { return uint32_t(c) & 0xFFFFFF; }

std::set<uint32_t> ColorsOf(const TBitmap& bmp) {
  std::set<uint32_t> colors;
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x) colors.insert(Key(bmp.GetPixel(x, y)));
  return colors;
}

std::set<uint32_t> ColorsOf(const TPaletteEntries& palette) {
  std::set<uint32_t> colors;
  for (const TRGBQuad& e : palette) colors.insert(Key(RGB(e.rgbRed, e.rgbGreen, e.rgbBlue)));
  return colors;
}

// Tests for a subset, not equality: a reduced picture need not use every palette entry. An empty
// set of colours passes, so callers that need more also check the size.
bool Within(const std::set<uint32_t>& colors, const std::set<uint32_t>& allowed) {
  for (uint32_t c : colors)
    if (!allowed.count(c)) return false;
  return true;
}

// Exactly n distinct colours, spread over the colour space, repeated over w x h pixels.
TBitmap WithColors(int n, int w = 32, int h = 32) {
  TBitmap bmp(w, h, pf24bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // All n colours appear only if w * h is at least n; the default size gives 1024 pixels.
      const int i = (y * w + x) % n;
      // Red alone separates any 256 successive values of i, because 37 is odd. From i to i + 256
      // red, green and i * 13 repeat modulo 256, and the i / 7 term, larger by 36 or 37, keeps the
      // colours apart, as the picture with 1000 colours needs.
      bmp.SetPixel(x, y, RGB(i * 37 % 256, i * 91 % 256, (i * 13 + i / 7) % 256));
    }
  return bmp;
}

TBitmap Noise(int w, int h, uint32_t seed) {
  TBitmap bmp(w, h, pf24bit);
  for (int y = 0; y < h; ++y) {
    uint8_t* p = bmp.ScanLine(y);
    for (int x = 0; x < 3 * w; ++x) {
      // The unsigned product wraps at 32 bits, so a seed gives the same picture on every run. The
      // top byte is taken because the low bits of such a generator repeat after short periods.
      seed = seed * 134775813u + 1;
      p[x] = uint8_t(seed >> 24);
    }
  }
  return bmp;
}
}  // namespace

TEST(ColorCount, PixelFormats) {
  EXPECT_EQ(PixelFormatColorCount(pf1bit), 2);
  EXPECT_EQ(PixelFormatColorCount(pf4bit), 16);
  EXPECT_EQ(PixelFormatColorCount(pf8bit), 256);
  // 15-bit pixels count as full colour, not as 32768 colours.
  EXPECT_EQ(PixelFormatColorCount(pf15bit), 16777216);
  EXPECT_EQ(PixelFormatColorCount(pf24bit), 16777216);
  const struct {
    int Count;
    TPixelFormat Format;
  } cases[] = {{-5, pf24bit}, {0, pf24bit}, {1, pf1bit},  {2, pf1bit},     {3, pf4bit},
               {16, pf4bit},  {17, pf8bit}, {256, pf8bit}, {257, pf24bit}, {16777216, pf24bit}};
  // The smallest format that holds the count is chosen: 2 fits one bit, 3 needs four and 17 needs
  // eight. Counts below 1 or above 256 give 24 bits.
  for (const auto& c : cases) EXPECT_EQ(PixelFormatForColorCount(c.Count), c.Format) << c.Count;
}

TEST(ColorCount, PaletteEntries) {
  TPaletteEntries p = {Quad(1, 2, 3), Quad(4, 5, 6)};
  EXPECT_EQ(GetPaletteColor(p, 1), RGB(4, 5, 6));
  EXPECT_EQ(GetPaletteColor(p, 2), clNone);
  EXPECT_EQ(GetPaletteColor(p, -1), clNone);
  EXPECT_EQ(GetPaletteColor({}, 0), clNone);

  // The flag is set first so that the comparison two lines on fails if setting a colour leaves it
  // behind.
  p[0].rgbReserved = PC_NOCOLLAPSE;
  EXPECT_TRUE(SetPaletteColor(p, 0, RGB(9, 8, 7)));
  EXPECT_EQ(p[0], Quad(9, 8, 7));  // flags cleared
  EXPECT_TRUE(SetPaletteColor(p, 1, clBtnFace));
  // A system colour is resolved to its actual RGB value before it is stored.
  EXPECT_EQ(GetPaletteColor(p, 1), ColorToRGB(clBtnFace));
  EXPECT_FALSE(SetPaletteColor(p, 2, clRed));
  EXPECT_FALSE(SetPaletteColor(p, -1, clRed));
  TPaletteEntries none;
  EXPECT_FALSE(SetPaletteColor(none, 0, clRed));

  // Growing keeps the existing entries and fills the new ones with black.
  EXPECT_TRUE(ResizePalette(p, 4));
  ASSERT_EQ(p.size(), 4u);
  EXPECT_EQ(p[0], Quad(9, 8, 7));
  EXPECT_EQ(p[3], Quad(0, 0, 0));
  EXPECT_TRUE(ResizePalette(p, 1));
  EXPECT_EQ(p.size(), 1u);
  // Sizes outside 1 to 256 are refused and the palette keeps its length.
  for (int bad : {0, -1, 257}) {
    EXPECT_FALSE(ResizePalette(p, bad));
    EXPECT_EQ(p.size(), 1u);
  }
  // An empty palette cannot be grown, even to a valid size.
  EXPECT_FALSE(ResizePalette(none, 10));
  EXPECT_TRUE(none.empty());
}

TEST(ColorCount, CountBitmapColors) {
  TBitmap one(7, 5, pf24bit);
  one.FillColor(RGB(1, 2, 3));
  EXPECT_EQ(CountBitmapColors(one), 1);
  EXPECT_EQ(CountBitmapColors(WithColors(100)), 100);
  // 40 x 30 gives 1200 pixels, enough for each of the 1000 colours to appear.
  EXPECT_EQ(CountBitmapColors(WithColors(1000, 40, 30)), 1000);
  TBitmap indexed(4, 4, pf8bit);
  // An indexed bitmap gives 0, as an empty one does, so 0 does not prove that there are no pixels.
  EXPECT_EQ(CountBitmapColors(indexed), 0);
  EXPECT_EQ(CountBitmapColors(TBitmap()), 0);
  // Colours that differ only in blue, or only in red, are all counted.
  TBitmap blues(256, 2, pf24bit);
  for (int x = 0; x < 256; ++x) {
    blues.SetPixel(x, 0, RGB(5, 5, x));
    blues.SetPixel(x, 1, RGB(x, 5, 5));
  }
  // Each row has 256 colours, and RGB(5, 5, 5) occurs in both: 256 + 256 - 1 = 511.
  EXPECT_EQ(CountBitmapColors(blues), 511);
  const TBitmap noise = Noise(61, 47, 9);
  EXPECT_EQ(CountBitmapColors(noise), int(ColorsOf(noise).size()));
}

// The count agrees with ImageMagick's on the same pixels.
TEST(ColorCount, AgreesWithImageMagick) {
  REQUIRE_REFERENCE_TOOL("identify");
  TBitmap bmp = Noise(50, 40, 21);
  // Even rows repeat row 0 (150 bytes are 50 pixels), so at most 21 * 50 = 1050 of the 2000 pixels
  // can have different colours and counting pixels would not pass.
  for (int y = 0; y < 40; y += 2) std::copy(bmp.ScanLine(0), bmp.ScanLine(0) + 150, bmp.ScanLine(y));
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "qd_colorcount_test.ppm";
  {
    // The inner block closes the stream, so the file is complete before the other program reads
    // it.
    std::ofstream out(file, std::ios::binary);
    out << "P6\n50 40\n255\n";
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 50; ++x) {
        const uint8_t* p = bmp.ScanLine(y) + 3 * x;
        // PPM wants red, green, blue, while the bitmap rows hold blue first.
        out.put(char(p[2])).put(char(p[1])).put(char(p[0]));
      }
  }
  FILE* pipe = popen(("identify -format %k '" + file.string() + "'").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  // No real count is -1, so a failed read cannot look like agreement.
  int theirs = -1;
  EXPECT_EQ(std::fscanf(pipe, "%d", &theirs), 1);
  pclose(pipe);
  std::filesystem::remove(file);
  EXPECT_EQ(CountBitmapColors(bmp), theirs);
}

TEST(ReduceBitmapColors, BadArgumentsDoNothing) {
  const TBitmap original = Noise(20, 10, 4);
  for (int n : {0, -3, 257, 1000}) {
    TBitmap bmp = original;
    ReduceBitmapColors(bmp, n, 1, {});
    EXPECT_EQ(bmp.PixelFormat(), pf24bit);
    EXPECT_EQ(ColorsOf(bmp), ColorsOf(original)) << n;
  }
  TBitmap empty;
  ReduceBitmapColors(empty, 16, 0, {});
  EXPECT_TRUE(empty.Empty());
  // The caller's palette flag without a palette.
  TBitmap bmp = original;
  ReduceBitmapColors(bmp, 16, 2, {});
  EXPECT_EQ(ColorsOf(bmp), ColorsOf(original));
}

TEST(ReduceBitmapColors, TwoColoursAreBlackAndWhite) {
  const TPaletteEntries reds = {Quad(255, 0, 0), Quad(128, 0, 0)};
  for (uint8_t flags : {0, 1, 2, 4, 8, 64 | 4, 32}) {
    TBitmap bmp = Noise(30, 20, 8);
    // The palette of two reds fits N = 2 exactly, yet black and white are expected even with flag
    // 2, which asks for the caller's palette.
    ReduceBitmapColors(bmp, 2, flags, reds);
    EXPECT_EQ(bmp.PixelFormat(), pf24bit);
    EXPECT_TRUE(Within(ColorsOf(bmp), {0x000000, 0xFFFFFF})) << int(flags);
    EXPECT_EQ(ColorsOf(bmp).size(), 2u) << int(flags);
  }
  // One colour: the black or white most pixels take.
  TBitmap light = Noise(30, 20, 8);
  // Setting the two top bits lifts each channel to at least 192, so the pixels lean to white and
  // white must win.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 90; ++x) light.ScanLine(y)[x] |= 0xC0;
  ReduceBitmapColors(light, 1, 1, {});
  EXPECT_EQ(ColorsOf(light), (std::set<uint32_t>{0xFFFFFF}));
}

TEST(ReduceBitmapColors, FewColoursStayUnchanged) {
  const TBitmap original = WithColors(100);
  TBitmap bmp = original;
  ReduceBitmapColors(bmp, 128, 1, {});
  for (int y = 0; y < bmp.Height(); ++y)
    ASSERT_TRUE(std::equal(bmp.ScanLine(y), bmp.ScanLine(y) + 96, original.ScanLine(y)));
  // The limit is inclusive: 100 colours with N = 100 stay as they are.
  ReduceBitmapColors(bmp, 100, 0, {});
  EXPECT_EQ(ColorsOf(bmp), ColorsOf(original));
  ReduceBitmapColors(bmp, 64, 0, {});
  EXPECT_LE(ColorsOf(bmp).size(), 64u);
  // The lower bound catches a reduction that throws away far more than the limit asks.
  EXPECT_GE(ColorsOf(bmp).size(), 32u);
}

TEST(ReduceBitmapColors, TwoEntriesKeptFree) {
  // 254 colours fit beside the two free entries; 255 do not.
  TBitmap fits = WithColors(254);
  const std::set<uint32_t> before = ColorsOf(fits);
  // The two free entries count against 256, not against N: with N = 254 all 254 colours still pass
  // unchanged.
  ReduceBitmapColors(fits, 254, 64, {});
  EXPECT_EQ(ColorsOf(fits), before);
  for (uint8_t flags : {64, 64 | 1, 64 | 4, 64 | 2}) {
    TBitmap bmp = WithColors(255);
    ReduceBitmapColors(bmp, 256, flags, {});
    EXPECT_LE(ColorsOf(bmp).size(), 254u) << int(flags);
    EXPECT_GE(ColorsOf(bmp).size(), 100u) << int(flags);
  }
  // With the halftone flag the 20 system colours are offered beside the octree's.
  TBitmap bmp = WithColors(255);
  ReduceBitmapColors(bmp, 256, 64 | 4, {});
  TBitmap withSystem = WithColors(255);
  // The expected palette is built from a fresh picture, since bmp has already been reduced. It has
  // 254 entries because two stay free.
  TPaletteEntries expected = BuildOptimizedPalette(withSystem, 254, 8, true);
  EXPECT_TRUE(Within(ColorsOf(bmp), ColorsOf(expected)));
}

// Which palette each flag picks, seen through the colours of the result.
TEST(ReduceBitmapColors, MethodTable) {
  const TPaletteEntries custom = {Quad(10, 20, 30), Quad(200, 100, 50), Quad(0, 250, 0), Quad(90, 90, 200)};
  const struct {
    uint8_t Flags;
    int N;
    TPaletteEntries Allowed;
  } cases[] = {
      {2, 16, custom},                     // the caller's palette
      {2 | 8 | 16, 16, custom},            // ... before every other flag
      {8, 32, SystemColorsPalette()},      // system colours
      {8 | 16 | 32, 32, SystemColorsPalette()},
      {16, 8, WindowsGrayPalette()},       // Windows greys
      {16 | 32 | 4, 8, WindowsGrayPalette()},
      {32, 256, ColorCubePalette()},       // colour cube
      {32 | 4, 256, ColorCubePalette()},
      {4, 256, HalftonePalette()},         // halftone
      {4 | 1, 256, HalftonePalette()},
  };
  // When several flags are set, the order of choice is 2, 8, 16, 32, then 4. For example 16 | 32 |
  // 4 gives the greys, and 32 | 4 the cube.
  for (const auto& c : cases) {
    TBitmap bmp = Noise(40, 30, 13);
    ReduceBitmapColors(bmp, c.N, c.Flags, custom);
    EXPECT_TRUE(Within(ColorsOf(bmp), ColorsOf(c.Allowed))) << int(c.Flags);
    // More than two colours rules out a black and white result, which could otherwise pass as a
    // subset of a palette holding both.
    EXPECT_GT(ColorsOf(bmp).size(), 2u) << int(c.Flags);
  }
  // A fixed palette larger than N gives way to its N most used colours.
  TBitmap bmp = Noise(40, 30, 13);
  ReduceBitmapColors(bmp, 16, 32, {});
  EXPECT_TRUE(Within(ColorsOf(bmp), ColorsOf(ColorCubePalette())));
  EXPECT_LE(ColorsOf(bmp).size(), 16u);
  // Without palette flags: an octree palette of N colours.
  bmp = Noise(40, 30, 13);
  ReduceBitmapColors(bmp, 200, 1, {});
  EXPECT_LE(ColorsOf(bmp).size(), 200u);
  EXPECT_GT(ColorsOf(bmp).size(), 128u);
}

// Every N and flag set gives at most N colours.
TEST(ReduceBitmapColors, NeverMoreThanNColours) {
  TPaletteEntries custom;
  for (int i = 0; i < 256; ++i) custom.push_back(Quad(i, 255 - i, i * 7 % 256));
  const uint8_t flagSets[] = {0, 1, 2, 3, 4, 5, 8, 16, 32, 33, 64, 65, 64 | 4, 64 | 2};
  uint32_t seed = 1;
  // Flags 0 and 1 try each N from 2 to 256; the other sets go in steps of 9, from 2 to 254.
  for (uint8_t flags : flagSets)
    for (int n = 2; n <= 256; n += (flags == 0 || flags == 1) ? 1 : 9) {
      // Sizes and seeds vary from call to call but repeat from run to run. The smallest picture
      // has 24 * 16 = 384 pixels, more than the largest N.
      TBitmap bmp = Noise(24 + n % 7, 16 + n % 5, seed++);
      ReduceBitmapColors(bmp, n, flags, custom);
      ASSERT_LE(int(ColorsOf(bmp).size()), n) << "flags " << int(flags) << " N " << n;
      ASSERT_EQ(bmp.PixelFormat(), pf24bit);
    }
}
