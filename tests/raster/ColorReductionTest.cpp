/*
 * Pins colour reduction from the bottom up: fixed palettes, colour lookups, ditherers, the octree
 * quantizer, then QuantizeBitmap, which ties them together, and last the DIB writer and reader.
 * Small synthetic pictures go through these layers, and the indices and palettes that come out are
 * compared with hand-worked values or with a second path through the same code. Ditherers carry
 * direction and error from row to row, so each finished row needs StartNextRow before the next
 * one. Bitmaps handed to the reader, BuildOptimizedPalette or QuantizeBitmap may be converted in
 * place, which is why several tests work on copies.
 */
#include "raster/pixels/ColorReduction.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "platform/Exceptions.h"
#include "raster/pixels/ColorLookup.h"
#include "raster/pixels/ColorQuantizer.h"
#include "raster/pixels/Dither.h"
#include "raster/pixels/FixedPalettes.h"

namespace {
// The quad stores blue first, so the arguments are reordered here and tests can be written in r,
// g, b order. The reserved byte is 0.
TRGBQuad Quad(int r, int g, int b) { return TRGBQuad{uint8_t(b), uint8_t(g), uint8_t(r), 0}; }

TColor EntryColor(const TPaletteEntries& p, int i) { return RGB(p[i].rgbRed, p[i].rgbGreen, p[i].rgbBlue); }

// Calls color row by row, left to right. Noise relies on this order because its callback advances
// a generator on each call.
TBitmap MakePicture(int w, int h, const std::function<TColor(int, int)>& color) {
  TBitmap bmp(w, h, pf24bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) bmp.SetPixel(x, y, color(x, y));
  return bmp;
}

// A linear congruential generator modulo 2^32. The lambda captures the by-value parameter by
// reference, so the state moves on per pixel while equal seeds still give equal pictures. The low
// 8 bits are shifted out because they repeat with a short period.
TBitmap Noise(int w, int h, uint32_t seed) {
  return MakePicture(w, h, [&seed](int, int) {
    seed = seed * 134775813u + 1;
    return TColor(seed >> 8 & 0xFFFFFF);
  });
}

// Dithers a whole picture row by row, as the quantizer does.
std::vector<uint8_t> DitherAll(TDitherEngine& d, const TBitmap& bmp) {
  // Output rows are packed without padding: the index of pixel (x, y) is at y * Width + x.
  std::vector<uint8_t> out(size_t(bmp.Width() * bmp.Height()));
  for (int y = 0; y < bmp.Height(); ++y) {
    d.DitherRow(bmp.ScanLine(y), out.data() + size_t(y) * bmp.Width());
    // Turns the engine round and brings in the error saved for the row below. It also runs after
    // the last row, where nothing follows.
    d.StartNextRow();
  }
  return out;
}

// The order matters, since expected indices below refer to it: 4 is yellow, 5 magenta, 6 cyan. It
// is not the binary order of the red, green and blue bits.
const TPaletteEntries kCorners = {Quad(0, 0, 0),     Quad(255, 0, 0),   Quad(0, 255, 0),   Quad(0, 0, 255),
                                  Quad(255, 255, 0), Quad(255, 0, 255), Quad(0, 255, 255), Quad(255, 255, 255)};
}  // namespace

// ---- Fixed palettes ----

TEST(FixedPalettes, SizesAndContents) {
  const TPaletteEntries system = SystemColorsPalette();
  ASSERT_EQ(system.size(), 20u);
  EXPECT_EQ(system[0], Quad(0, 0, 0));
  EXPECT_EQ(system[8], Quad(192, 220, 192));
  EXPECT_EQ(system[9], Quad(166, 202, 240));
  EXPECT_EQ(system[10], Quad(255, 251, 240));
  EXPECT_EQ(system[11], Quad(160, 160, 164));
  EXPECT_EQ(system[19], Quad(255, 255, 255));

  const TPaletteEntries cube = ColorCubePalette();
  ASSERT_EQ(cube.size(), 216u);
  // The index is 36 * r + 6 * g + b with levels 51 apart, so levels 5, 2, 1 give 255, 102, 51.
  EXPECT_EQ(cube[36 * 5 + 6 * 2 + 1], Quad(255, 102, 51));
  EXPECT_EQ(cube[0].rgbReserved, 0);

  const TPaletteEntries halftone = HalftonePalette();
  ASSERT_EQ(halftone.size(), 256u);
  // The 20 system colours are split: the first ten open the table and the last ten close it at
  // 246..255, leaving 236 entries between them.
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(halftone[i], system[i]);
    EXPECT_EQ(halftone[246 + i], system[10 + i]);
  }
  // Only the presence of the cube colours is checked, not their place. The key packs the three
  // channels into 24 bits and ignores the reserved byte.
  std::set<uint32_t> halftoneColors;
  for (const TRGBQuad& e : halftone) halftoneColors.insert(e.rgbRed << 16 | e.rgbGreen << 8 | e.rgbBlue);
  for (const TRGBQuad& e : cube) EXPECT_TRUE(halftoneColors.count(e.rgbRed << 16 | e.rgbGreen << 8 | e.rgbBlue));

  const TPaletteEntries grey = WindowsGrayPalette();
  ASSERT_EQ(grey.size(), 4u);
  EXPECT_EQ(grey[1].rgbRed, 128);
  EXPECT_EQ(grey[2].rgbGreen, 192);
  // The grey palettes carry a flag in the reserved byte, while QuantizeBitmap hands out tables
  // with that byte cleared, as a later test checks.
  EXPECT_EQ(grey[3].rgbReserved, PC_NOCOLLAPSE);
  ASSERT_EQ(MonochromePalette().size(), 2u);
  EXPECT_EQ(MonochromePalette()[1].rgbBlue, 255);
  const TPaletteEntries ramp = GrayScalePalette();
  ASSERT_EQ(ramp.size(), 256u);
  EXPECT_EQ(ramp[77].rgbRed, 77);
  EXPECT_EQ(ramp[77].rgbReserved, PC_NOCOLLAPSE);
}

// ---- Lookups ----

TEST(ColorLookup, CubeLevels) {
  TNetscapeColorLookup cube;
  EXPECT_EQ(cube.ColorCount(), 216);
  // Levels are not rounded to the nearest multiple of 51: 47 is closer to 51 than to 0 and still
  // gives level 0, and only 48 gives 1. All the cases fit (value + 3) div 51.
  const struct {
    int Value, Level;
  } cases[] = {{0, 0}, {47, 0}, {48, 1}, {100, 2}, {252, 5}, {255, 5}};
  for (const auto& c : cases) {
    int r, g, b;
    EXPECT_EQ(cube.IndexOfColor(c.Value, 0, 0, r, g, b), 36 * c.Level) << c.Value;
    // The lookup returns the colour of the chosen entry, not the input. Ditherers need it to work
    // out the error.
    EXPECT_EQ(r, c.Level * 51);
    EXPECT_EQ(cube.IndexOfColor(0, 0, c.Value, r, g, b), c.Level) << c.Value;
  }
  int r, g, b;
  // 49 goes up to level 1, so blue comes back as 51: index 180 + 12 + 1 = 193.
  EXPECT_EQ(cube.IndexOfColor(255, 102, 49, r, g, b), 36 * 5 + 6 * 2 + 1);
  EXPECT_EQ(RGB(r, g, b), RGB(255, 102, 51));
}

TEST(ColorLookup, GreyAndMonochrome) {
  TMonochromeLookup mono;
  TGrayScaleLookup grey;
  int r, g, b;
  EXPECT_EQ(mono.ColorCount(), 2);
  // The weights 77, 150 and 29 add up to 256, so grey 127 weighs 32512 and grey 128 weighs 32768,
  // half the range. The switch to white lies between these two.
  EXPECT_EQ(mono.IndexOfColor(127, 127, 127, r, g, b), 0);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(mono.IndexOfColor(128, 128, 128, r, g, b), 1);
  EXPECT_EQ(RGB(r, g, b), RGB(255, 255, 255));
  EXPECT_EQ(mono.IndexOfColor(0, 255, 0, r, g, b), 1);  // 150 * 255 = 38250
  EXPECT_EQ(mono.IndexOfColor(255, 0, 0, r, g, b), 0);  // 77 * 255 = 19635

  EXPECT_EQ(grey.ColorCount(), 256);
  EXPECT_EQ(grey.IndexOfColor(255, 255, 255, r, g, b), 255);
  // 7700 + 7500 + 5800 = 21000, and 21000 shr 8 = 82, which is both the index and the grey level
  // returned.
  EXPECT_EQ(grey.IndexOfColor(100, 50, 200, r, g, b), (77 * 100 + 150 * 50 + 29 * 200) >> 8);
  EXPECT_EQ(r, 82);
  EXPECT_EQ(b, 82);
}

TEST(ColorLookup, FastLookupNearestAndCache) {
  const TPaletteEntries palette = {Quad(0, 0, 0), Quad(100, 0, 0), Quad(0, 0, 100), Quad(200, 200, 200),
                                   Quad(2, 7, 2)};
  TFastColorLookup lookup(palette);
  EXPECT_EQ(lookup.ColorCount(), 5);
  int r, g, b;
  EXPECT_EQ(lookup.IndexOfColor(100, 0, 0, r, g, b), 1);
  EXPECT_EQ(RGB(r, g, b), RGB(100, 0, 0));
  // Distance is the sum of channel differences: 10 + 10 + 1 = 21 from entry 3.
  EXPECT_EQ(lookup.IndexOfColor(190, 210, 201, r, g, b), 3);
  // (50, 0, 50) is 100 away from black, red and blue: the first entry wins.
  EXPECT_EQ(lookup.IndexOfColor(50, 0, 50, r, g, b), 0);
  // Entry 4 shares black's key: black's index answers for it and for its neighbours.
  EXPECT_EQ(lookup.IndexOfColor(2, 7, 2, r, g, b), 0);
  EXPECT_EQ(RGB(r, g, b), RGB(0, 0, 0));
  // The first answer for a key is kept for every colour of that key.
  EXPECT_EQ(lookup.IndexOfColor(96, 0, 0, r, g, b), 1);
  // 96, 100 and 103 all give 12 when shifted right by 3, and 0 and 7 both give 0. The answer found
  // for (100, 0, 0) at the start therefore serves these colours too.
  EXPECT_EQ(lookup.IndexOfColor(103, 7, 7, r, g, b), 1);

  // An empty palette is accepted and counts no colours. A palette of 300 is cut to 256, the number
  // of indices a byte can hold.
  TFastColorLookup none{TPaletteEntries{}};
  EXPECT_EQ(none.ColorCount(), 0);
  TPaletteEntries big(300, Quad(1, 2, 3));
  EXPECT_EQ(TFastColorLookup(big).ColorCount(), 256);
}

// ---- Ditherers ----

// Corners of the colour cube, Floyd-Steinberg, serpentine rows, error leaving
// the picture dropped. Worked by hand from the top left:
//   (0,0) = (0,0,250) -> blue [3], error (0,0,-5): 7 * -5 to the right, 5 * -5 below...
//   (1,0) = (30,15,220) + (-35 + 8) div 16 = -1 on blue -> (30,15,219) -> blue, error (30,15,-36)
//   (2,0) = (60,30,190) + (210+8) div 16, (105+8) div 16, (-252+8) div 16 -> (73,37,175) -> blue
TEST(Ditherers, FloydSteinbergByHand) {
  // The trace goes on at (3,0) = (90,45,160): the error (73,37,-80) from the left adds 32, 16 and
  // -34, giving (122,61,126). Black is 309 away and blue 312, hence index 0 there.
  const TBitmap src = MakePicture(8, 4, [](int x, int y) { return RGB(30 * x + 10 * y, 15 * x + 40 * y, 250 - 30 * x - 5 * y); });
  const uint8_t expected[4][8] = {{3, 3, 3, 0, 5, 0, 4, 1},
                                  {3, 3, 3, 7, 3, 4, 5, 4},
                                  {3, 6, 1, 2, 1, 6, 4, 1},
                                  {3, 6, 6, 5, 6, 4, 4, 4}};
  TBitmap copy = src;
  // Method 9 uses the palette passed in, and dither code 1 selects Floyd-Steinberg.
  const TBitmap out = QuantizeBitmap(copy, 9, 1, kCorners, 8);
  ASSERT_EQ(out.PixelFormat(), pf8bit);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(out.ScanLine(y)[x], expected[y][x]) << x << "," << y;
}

TEST(Ditherers, OnlyPaletteIndicesAndSameResultTwice) {
  const TBitmap src = Noise(37, 23, 7);
  for (int code = 0; code <= 6; ++code) {
    TNetscapeColorLookup cube;
    TMonochromeLookup mono;
    TFastColorLookup corners(kCorners);
    TGrayScaleLookup grey;
    // The list type is spelled out because pointers to four different classes would not deduce to
    // one element type.
    for (TColorLookup* lookup : std::initializer_list<TColorLookup*>{&cube, &mono, &corners, &grey}) {
      // The temporary ditherer lives until the end of the full expression, so the reference given
      // to DitherAll stays valid for the whole picture.
      const auto first = DitherAll(*CreateDitherer(code, src.Width(), *lookup), src);
      for (uint8_t i : first) ASSERT_LT(i, lookup->ColorCount()) << "ditherer " << code;
      // The second run uses a new ditherer but the same lookup, so answers remembered during the
      // first run must not change the result.
      EXPECT_EQ(DitherAll(*CreateDitherer(code, src.Width(), *lookup), src), first) << "ditherer " << code;
    }
  }
}

// The per-pixel interface and the row interface give the same indices.
TEST(Ditherers, PixelIndexMatchesDitherRow) {
  const TBitmap src = Noise(19, 9, 3);
  for (int code = 0; code <= 6; ++code) {
    TFastColorLookup lookup(kCorners);
    const auto rows = DitherAll(*CreateDitherer(code, src.Width(), lookup), src);
    auto d = CreateDitherer(code, src.Width(), lookup);
    std::vector<uint8_t> pixels(rows.size());
    for (int y = 0; y < src.Height(); ++y) {
      // Rows are walked in a serpentine: even rows start at column 0 going right, odd rows at the
      // last column going left.
      EXPECT_EQ(d->Direction(), y % 2 ? -1 : 1);
      EXPECT_EQ(d->Column(), y % 2 ? src.Width() - 1 : 0);
      for (int i = 0; i < src.Width(); ++i) {
        // The column has to be read before PixelIndex, which moves on to the next pixel in the
        // direction of travel.
        const int x = d->Column();
        // 24-bit pixels are stored blue, green, red, so p[2] is red.
        const uint8_t* p = src.ScanLine(y) + 3 * x;
        int r, g, b;
        pixels[size_t(y * src.Width() + x)] = uint8_t(d->PixelIndex(p[2], p[1], p[0], r, g, b));
        EXPECT_EQ(RGB(r, g, b), EntryColor(kCorners, pixels[size_t(y * src.Width() + x)]));
      }
      d->StartNextRow();
    }
    EXPECT_EQ(pixels, rows) << "ditherer " << code;
  }
}

// Error diffusion keeps the mean brightness of a grey ramp; the nearest colour
// alone does not.
TEST(Ditherers, DiffusionKeepsMeanOfGreyRamp) {
  const TBitmap ramp = MakePicture(256, 32, [](int x, int) { return RGB(x, x, x); });
  // Starts at 1 because code 0 picks the nearest colour and diffuses nothing.
  for (int code = 1; code <= 6; ++code) {
    TMonochromeLookup mono;
    const auto out = DitherAll(*CreateDitherer(code, ramp.Width(), mono), ramp);
    // Per band of 32 columns the share of white pixels follows the grey level.
    for (int band = 0; band < 8; ++band) {
      double white = 0;
      for (int y = 0; y < 32; ++y)
        for (int x = band * 32; x < band * 32 + 32; ++x) white += out[size_t(y * 256 + x)];
      // White has index 1, so the sum counts white pixels among the band's 1024. Band 0 holds
      // greys 0..31 with mean 15.5, which needs about 62 white pixels; the tolerance of 12 levels
      // is about 48 pixels.
      const double mean = white * 255 / (32 * 32), expected = band * 32 + 15.5;
      EXPECT_NEAR(mean, expected, 12) << "ditherer " << code << " band " << band;
    }
  }
  TMonochromeLookup mono;
  const auto nearest = DitherAll(*CreateDitherer(0, ramp.Width(), mono), ramp);
  EXPECT_EQ(nearest[32], 0);   // grey 32 is black
  EXPECT_EQ(nearest[200], 1);  // grey 200 is white
}

// Nearest colour does not depend on the direction of travel.
TEST(Ditherers, NearestColourIgnoresDirection) {
  const TBitmap src = Noise(11, 2, 5);
  TFastColorLookup lookup(kCorners);
  // The base engine used on its own is the nearest-colour ditherer.
  TDitherEngine d(src.Width(), lookup);
  std::vector<uint8_t> out(22);
  d.DitherRow(src.ScanLine(0), out.data());
  d.StartNextRow();
  // Row 1 is walked from right to left, yet its indices must land at their own columns.
  d.DitherRow(src.ScanLine(1), out.data() + 11);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 11; ++x) {
      const uint8_t* p = src.ScanLine(y) + 3 * x;
      int r, g, b;
      // The same lookup object is asked again on purpose. It keeps the first answer for a key, so
      // a new lookup fed in another order could answer differently for colours sharing a key.
      EXPECT_EQ(out[size_t(y * 11 + x)], lookup.IndexOfColor(p[2], p[1], p[0], r, g, b));
    }
}

// A one-pixel-wide picture: all error that goes sideways leaves the picture,
// only the part straight below stays: next = v + (5 * e + 8) div 16.
TEST(Ditherers, ErrorPastTheEdgesIsDropped) {
  const TBitmap column = MakePicture(1, 6, [](int, int) { return RGB(100, 100, 100); });
  TMonochromeLookup mono;
  TFloydSteinbergDitherer fs(1, mono);
  // The division truncates toward zero: for e = -124, (5 * -124 + 8) div 16 = -612 div 16 = -38,
  // not -39.
  const auto out = DitherAll(fs, column);
  // 100 -> black (e 100); 100 + 31 = 131 -> white (e -124); 100 - 38 = 62 -> black (e 62);
  // 100 + 19 = 119 -> black (e 119); 100 + 37 = 137 -> white (e -118); 100 - 36 = 64 -> black.
  EXPECT_EQ(out, (std::vector<uint8_t>{0, 1, 0, 0, 1, 0}));
}

TEST(Ditherers, SkipPixelMovesOnWithoutDithering) {
  TMonochromeLookup mono;
  TFloydSteinbergDitherer fs(3, mono);
  int r, g, b;
  EXPECT_EQ(fs.PixelIndex(100, 100, 100, r, g, b), 0);
  fs.SkipPixel();
  // The next grey, 127, is one short of white, so even an error of 1 leaking into column 2 would
  // change its index.
  EXPECT_EQ(fs.Column(), 2);
  // The error of the first pixel reached column 1 only: column 2 sees none.
  EXPECT_EQ(fs.PixelIndex(127, 127, 127, r, g, b), 0);
  // Beyond the row there is nothing to diffuse into, and nothing breaks.
  EXPECT_EQ(fs.PixelIndex(255, 255, 255, r, g, b), 1);
  // The column is not held at the row's end: the last two calls worked at columns 2 and 3 of a row
  // three wide and left it at 4.
  EXPECT_EQ(fs.Column(), 4);
}

// ---- Octree ----

TEST(ColorQuantizer, TwoColoursInTreeOrder) {
  TBitmap bmp = MakePicture(4, 4, [](int x, int) { return x < 2 ? RGB(255, 0, 0) : RGB(0, 0, 255); });
  // Method 7 builds the palette from the picture itself. The table has 256 entries even though two
  // colours are used.
  const TBitmap out = QuantizeBitmap(bmp, 7, 0, {}, 8);
  ASSERT_EQ(out.Palette().size(), 256u);
  EXPECT_EQ(out.Palette()[0], Quad(0, 0, 255));  // child 1 (blue bit) before child 4 (red bit)
  EXPECT_EQ(out.Palette()[1], Quad(255, 0, 0));
  EXPECT_EQ(out.ScanLine(0)[0], 1);
  EXPECT_EQ(out.ScanLine(3)[3], 0);
}

TEST(ColorQuantizer, ReductionMergesIntoMeans) {
  // Four colours, two leaves allowed: the deepest reducible node merges first.
  TBitmap bmp = MakePicture(4, 1, [](int x, int) {
    // 10 and 12 share their top five bits, while 200 and 250 share only two, so the first pair
    // meets deeper in the tree. Each pair ends as its mean: 11 for red in the first, 225 in the
    // second.
    const TColor c[] = {RGB(10, 10, 10), RGB(12, 10, 10), RGB(200, 200, 200), RGB(250, 250, 250)};
    return c[x];
  });
  TDIBReader reader(bmp, pf24bit);
  TColorQuantizer q(2, 8);
  q.AddImage(reader);
  EXPECT_LE(q.LeafCount(), 2);
  const TPaletteEntries colors = q.LeafColors();
  ASSERT_EQ(colors.size(), size_t(q.LeafCount()));
  EXPECT_EQ(colors[0], Quad(11, 10, 10));
  EXPECT_EQ(colors[1], Quad(225, 225, 225));

  // With ColorBits 1 colours sharing their top bits fall into one leaf.
  TColorQuantizer coarse(256, 1);
  // On the top bit alone, 10 and 12 fall on one side and 200 and 250 on the other, so two leaves
  // result although 256 are allowed.
  coarse.AddImage(reader);
  EXPECT_EQ(coarse.LeafCount(), 2);
  EXPECT_EQ(coarse.LeafColors()[0], Quad(11, 10, 10));
}

TEST(ColorQuantizer, NeverMoreLeavesThanAsked) {
  TBitmap bmp = Noise(64, 64, 11);
  TDIBReader reader(bmp, pf24bit);
  // The noise holds far more than 256 colours, so each of these limits forces merging. A limit of
  // 1 must still leave one leaf rather than an empty tree.
  for (int max : {1, 2, 7, 16, 100, 256}) {
    TColorQuantizer q(max, 8);
    q.AddImage(reader);
    EXPECT_LE(q.LeafCount(), max);
    EXPECT_GE(q.LeafCount(), 1);
    EXPECT_EQ(q.LeafColors().size(), size_t(q.LeafCount()));
  }
}

TEST(BuildOptimizedPalette, EntriesAndSystemColours) {
  TBitmap bmp = MakePicture(3, 1, [](int x, int) { return RGB(40 * x + 1, 90, 3); });
  const TPaletteEntries p = BuildOptimizedPalette(bmp, 16, 8, false);
  ASSERT_EQ(p.size(), 16u);
  EXPECT_EQ(p[0], Quad(1, 90, 3));
  EXPECT_EQ(p[1], Quad(41, 90, 3));
  EXPECT_EQ(p[2], Quad(81, 90, 3));
  // Unused entries repeat entry 0 instead of being black.
  for (size_t i = 3; i < 16; ++i) EXPECT_EQ(p[i], p[0]);
  EXPECT_TRUE(BuildOptimizedPalette(bmp, 0, 8, false).empty());

  const TPaletteEntries system = SystemColorsPalette();
  const TPaletteEntries full = BuildOptimizedPalette(bmp, 256, 8, true);
  ASSERT_EQ(full.size(), 256u);
  // With system colours the table opens and closes with ten of them, as the halftone palette does,
  // and the picture's own colours start at index 10.
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(full[i], system[i]);
    EXPECT_EQ(full[246 + i], system[10 + i]);
  }
  EXPECT_EQ(full[10], Quad(1, 90, 3));
  EXPECT_EQ(full[12], Quad(81, 90, 3));
  // Two entries kept free: the system colours end at 253, the rest repeats entry 0.
  const TPaletteEntries free2 = BuildOptimizedPalette(bmp, 254, 8, true);
  // The table is 256 long although 254 entries were asked for; without system colours, asking for
  // 16 gave exactly 16.
  ASSERT_EQ(free2.size(), 256u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(free2[244 + i], system[10 + i]);
  EXPECT_EQ(free2[254], free2[0]);
  EXPECT_EQ(free2[255], free2[0]);
}

TEST(BuildOptimizedPalette, ConvertsToTrueColour) {
  TBitmap bmp(5, 5, pf8bit);
  bmp.FillColor(clRed);
  const TPaletteEntries p = BuildOptimizedPalette(bmp, 4, 8, false);
  // The caller's bitmap itself is converted, not a private copy.
  EXPECT_EQ(bmp.PixelFormat(), pf24bit);
  EXPECT_EQ(p[0], Quad(255, 0, 0));
}

// ---- QuantizeBitmap ----

TEST(QuantizeBitmap, MethodsPalettesAndEmptyAnswers) {
  TBitmap src = Noise(9, 7, 1);
  src.SetPixelFormat(pf32bit);
  const TBitmap copy = QuantizeBitmap(src, 0, 0, {}, 8);
  EXPECT_EQ(copy.PixelFormat(), pf24bit);
  EXPECT_EQ(src.PixelFormat(), pf32bit);  // method 0 leaves the source alone
  EXPECT_EQ(copy.GetPixel(3, 4), src.GetPixel(3, 4));

  // An unknown method, a dither code outside 0..6, or method 9 without a palette gives an empty
  // bitmap and no exception.
  const struct {
    int Method, Dither;
    bool Empty;
  } cases[] = {{10, 0, true}, {-1, 0, true}, {6, 7, true}, {6, -1, true}, {9, 0, true},
               {1, 1, false}, {2, 0, false}, {3, 2, false}, {4, 3, false}, {5, 4, false},
               {6, 5, false}, {7, 6, false}, {8, 1, false}};
  for (const auto& c : cases) {
    // A fresh 32-bit copy for each case, because the call converts its source to 24 bits even when
    // the answer is empty.
    TBitmap s = src;
    const TBitmap out = QuantizeBitmap(s, c.Method, c.Dither, {}, 4);
    EXPECT_EQ(out.Empty(), c.Empty) << c.Method << "/" << c.Dither;
    EXPECT_EQ(s.PixelFormat(), pf24bit);
    if (c.Empty) continue;
    EXPECT_EQ(out.Width(), 9);
    EXPECT_EQ(out.Height(), 7);
    EXPECT_EQ(out.PixelFormat(), pf8bit);
    ASSERT_EQ(out.Palette().size(), 256u);
    for (const TRGBQuad& e : out.Palette()) EXPECT_EQ(e.rgbReserved, 0);
  }

  TBitmap s = src;
  const TBitmap grey = QuantizeBitmap(s, 3, 0, {}, 8);
  EXPECT_EQ(grey.Palette()[2], Quad(192, 192, 192));
  EXPECT_EQ(grey.Palette()[4], Quad(0, 0, 0));  // beyond the palette the table is zero
  const TBitmap sys = QuantizeBitmap(s, 8, 0, {}, 8);
  EXPECT_EQ(sys.Palette()[9], Quad(166, 202, 240));
  EXPECT_EQ(sys.Palette()[255], Quad(255, 255, 255));
  // Three bits allow 8 colours. The used ones fill the table from index 0, so the highest index
  // stays below 8.
  const TBitmap bits3 = QuantizeBitmap(s, 7, 0, {}, 3);
  std::set<int> used;
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) used.insert(bits3.ScanLine(y)[x]);
  EXPECT_LE(used.size(), 8u);
  EXPECT_LT(*used.rbegin(), 8);

  TBitmap empty;
  // An empty source throws, unlike a bad method or dither code.
  EXPECT_THROW(QuantizeBitmap(empty, 6, 0, {}, 8), EInvalidGraphic);
}

TEST(QuantizeBitmap, ExactPaletteKeptForFewColours) {
  // Colours far enough apart to have keys of their own.
  const TColor colors[] = {RGB(0, 0, 0), RGB(255, 255, 255), RGB(200, 16, 40), RGB(8, 120, 250), RGB(64, 64, 64)};
  TBitmap bmp = MakePicture(10, 10, [&](int x, int y) { return colors[(x + y * 3) % 5]; });
  const TBitmap original = bmp;
  // Each colour is matched exactly, so there is no error to spread and diffusion must give the
  // same picture as nearest colour.
  for (int dither : {0, 1}) {
    const TBitmap out = QuantizeBitmap(bmp, 7, dither, {}, 8);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) ASSERT_EQ(out.GetPixel(x, y), original.GetPixel(x, y)) << dither;
  }
}

// ---- Row access ----

TEST(DIBWriter, HandsOverOnDestructionAndChecksItsArguments) {
  TBitmap target(2, 2, pf24bit);
  {
    // Height comes before width in this constructor: 3 rows of 5 pixels.
    TDIBWriter w(target, {Quad(1, 2, 3), Quad(4, 5, 6)}, 3, 5, pf8bit);
    w.ScanLine(2)[4] = 1;
    EXPECT_EQ(target.Width(), 2);  // nothing before the writer goes
    try {
      w.ScanLine(3);
      ADD_FAILURE();
    } catch (const EInvalidGraphicOperation& e) {
      EXPECT_EQ(e.Message(), "Indice ligne hors limites");
    }
    EXPECT_THROW(w.ScanLine(-1), EInvalidGraphicOperation);
  }
  EXPECT_EQ(target.Width(), 5);
  EXPECT_EQ(target.Height(), 3);
  EXPECT_EQ(target.PixelFormat(), pf8bit);
  // A short palette is padded with zero entries up to 256.
  ASSERT_EQ(target.Palette().size(), 256u);
  EXPECT_EQ(target.GetPixel(4, 2), RGB(4, 5, 6));
  EXPECT_EQ(target.Palette()[2], Quad(0, 0, 0));

  {
    TDIBWriter w(target, {}, 1, 1, pf24bit);
    uint8_t* row = w.ScanLine(0);
    row[0] = 10;
    row[1] = 20;
    row[2] = 200;
  }
  EXPECT_EQ(target.PixelFormat(), pf24bit);
  EXPECT_EQ(target.GetPixel(0, 0), RGB(200, 20, 10));

  const struct {
    int W, H;
    TPixelFormat Format;
    const char* Message;
  } bad[] = {{4, 4, pf4bit, "Unsupported PixelFormat"}, {4, 4, pf32bit, "Unsupported PixelFormat"},
             {0, 4, pf8bit, "Invalid image dimensions"}, {4, 0, pf24bit, "Invalid image dimensions"}};
  // The constructor itself throws, so ADD_FAILURE is reached only if bad arguments get through. Of
  // the formats tried in this test, only pf8bit and pf24bit are accepted.
  for (const auto& c : bad) {
    try {
      TDIBWriter w(target, {}, c.H, c.W, c.Format);
      ADD_FAILURE() << c.Message;
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(e.Message(), c.Message);
    }
  }
}

TEST(DIBReader, ConvertsInPlace) {
  TBitmap bmp(3, 2, pf8bit);
  bmp.FillColor(clLime);
  TDIBReader reader(bmp, pf24bit);
  EXPECT_EQ(bmp.PixelFormat(), pf24bit);
  EXPECT_EQ(reader.Width(), 3);
  EXPECT_EQ(reader.Height(), 2);
  // Byte 1 of a pixel is green, the one channel that is full in lime.
  EXPECT_EQ(reader.ScanLine(1)[1], 255);
}
