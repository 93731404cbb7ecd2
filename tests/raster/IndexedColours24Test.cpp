/*
 * Tests the reduction of 24-bit pictures to few colours, with the fixed system palettes and with
 * palettes fitted to the picture. The inputs are made in code: Photo yields thousands of colours
 * and Stripes an exact number. The tests reduce a copy in place and then look at the pixels,
 * because the result stays a 24-bit bitmap and carries no palette to inspect.
 */
#include "raster/effects/IndexedColours24.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>

#include "raster/pixels/ColorCount.h"

namespace {

std::set<uint32_t> ColorsOf(const TBitmap& B) {
  // A set drops duplicates, so its size is the number of distinct colours; the mask removes the
  // top byte of TColor, leaving the three channels.
  std::set<uint32_t> Colors;
  for (int y = 0; y < B.Height(); ++y)
    for (int x = 0; x < B.Width(); ++x) Colors.insert(uint32_t(B.GetPixel(x, y)) & 0xFFFFFF);
  return Colors;
}

bool Grey(uint32_t C) { return (C & 0xFF) == ((C >> 8) & 0xFF) && (C & 0xFF) == ((C >> 16) & 0xFF); }

// Smooth hues and shades with a little pseudo-random grain: thousands of colours.
TBitmap Photo(int W = 160, int H = 120) {
  TBitmap B;
  B.SetSize(W, H);
  // The fixed seed gives the same picture on each run, which the colour counts asserted below
  // depend on.
  uint32_t Seed = 7;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      Seed = Seed * 1103515245u + 12345u;
      // Grain runs from -4 to 4. It is taken from bit 16 upward because the low bits of such a
      // generator repeat after short periods.
      const int Grain = int((Seed >> 16) % 9) - 4;
      // Without the clamp a channel of 0 with grain -4 would wrap to 252 and leave a bright speck.
      auto C = [&](int V) { return uint8_t(std::clamp(V + Grain, 0, 255)); };
      B.SetPixel(x, y, RGB(C(x * 255 / W), C(y * 255 / H), C((x + y) * 255 / (W + H))));
    }
  return B;
}

// Exactly Count colours in stripes.
TBitmap Stripes(int Count) {
  TBitmap B;
  B.SetSize(Count * 2, 10);
  // A stripe is two pixels wide: x 74 and 75 both give RGB(74, 218, 77). Green falls by one per
  // stripe, which keeps the stripes distinct.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < Count * 2; ++x) B.SetPixel(x, y, RGB(x / 2 * 2, 255 - x / 2, 40 + x / 2));
  return B;
}

}  // namespace

TEST(IndexedColours24, SizesAndCountsOfTheItems) {
  for (int Item = 0; Item < OptimizedPaletteItems; ++Item) EXPECT_EQ(OptimizedPaletteSize(Item), 8 << Item);
  const int Counts[SystemPaletteItems] = {2, 2, 4, 16, 256, 20, 256};
  for (int Item = 0; Item < SystemPaletteItems; ++Item) EXPECT_EQ(SystemPaletteColorCount(Item), Counts[Item]);
  // A true first argument asks for reduction even at 2 colours of 256. Otherwise the count must
  // exceed the limit: 128 of 128 passes unreduced, 129 does not.
  EXPECT_TRUE(NeedsReduction(true, 2, 256));
  EXPECT_FALSE(NeedsReduction(false, 128, 128));
  EXPECT_TRUE(NeedsReduction(false, 129, 128));
  EXPECT_TRUE(NeedsReduction(false, 16777216, 256));
}

TEST(IndexedColours24, EachSystemPaletteLeavesItsColoursOnly) {
  const TBitmap Source = Photo();
  ASSERT_GT(CountBitmapColors(Source), 5000);
  struct Case {
    int Item;
    size_t AtMost;
    bool Greys;
  };
  // Item 6 has a colour count of 256 above, yet at most 216 can appear here: six levels per
  // channel, multiples of 0x33, give 6 x 6 x 6.
  for (const Case& C : {Case{0, 2, true}, Case{1, 2, true}, Case{2, 4, true}, Case{3, 16, true}, Case{4, 256, true},
                        Case{5, 20, false}, Case{6, 216, false}}) {
    SCOPED_TRACE(C.Item);
    TBitmap B = Source;
    ReduceSystem24(B, C.Item);
    EXPECT_EQ(B.PixelFormat(), pf24bit);
    const std::set<uint32_t> Colors = ColorsOf(B);
    EXPECT_LE(Colors.size(), C.AtMost);
    // The lower bound catches a reduction that collapses the picture to one colour, which the
    // upper bound would accept.
    EXPECT_GE(Colors.size(), C.Item <= 1 ? 2u : 3u);
    for (uint32_t Colour : Colors) {
      if (C.Greys) EXPECT_TRUE(Grey(Colour)) << std::hex << Colour;
      if (C.Item <= 1) EXPECT_TRUE(Colour == 0 || Colour == 0xFFFFFF) << std::hex << Colour;
    }
    if (C.Item == 4) {
      EXPECT_FALSE(Colors.count(0x020202));
      EXPECT_FALSE(Colors.count(0xFCFCFC));
    }
    if (C.Item == 6) {
      for (uint32_t Colour : Colors)
        for (int Shift : {0, 8, 16}) EXPECT_EQ(((Colour >> Shift) & 0xFF) % 0x33, 0u) << std::hex << Colour;
    }
  }
}

TEST(IndexedColours24, GreyTwoAndTwoHundredFiftyTwoMoveUpByOne) {
  TBitmap B;
  B.SetSize(4, 1);
  // Multiplying by 0x010101 copies the grey into all three channels: 100 becomes 0x646464.
  for (int x = 0; x < 4; ++x) B.SetPixel(x, 0, TColor(0x010101 * uint32_t(x == 0 ? 2 : x == 1 ? 252 : x == 2 ? 3 : 100)));
  ReduceSystem24(B, 4);
  EXPECT_EQ(B.GetPixel(0, 0) & 0xFFFFFF, 0x030303u);
  EXPECT_EQ(B.GetPixel(1, 0) & 0xFFFFFF, 0xFDFDFDu);
  EXPECT_EQ(B.GetPixel(2, 0) & 0xFFFFFF, 0x030303u);
  EXPECT_EQ(B.GetPixel(3, 0) & 0xFFFFFF, 0x646464u);
}

TEST(IndexedColours24, TheOptimisedPaletteReducesOnlyPicturesOfMoreColours) {
  const TBitmap Few = Stripes(100);
  ASSERT_EQ(CountBitmapColors(Few), 100);
  for (bool Diffusion : {false, true}) {
    TBitmap B = Few;
    ReduceOptimized24(B, 128, Diffusion);
    EXPECT_EQ(ColorsOf(B), ColorsOf(Few));
    // Equal colour sets could still hide pixels that swapped colours, so one pixel is compared in
    // place.
    EXPECT_EQ(B.GetPixel(37, 3), Few.GetPixel(37, 3));
  }
  const TBitmap Many = Photo();
  for (int Item = 0; Item < OptimizedPaletteItems; ++Item) {
    const int N = OptimizedPaletteSize(Item);
    SCOPED_TRACE(N);
    TBitmap B = Many;
    ReduceOptimized24(B, N, true);
    // At size 256 no more than 254 colours may appear. The lower bound below demands that over
    // half the palette is really used.
    EXPECT_LE(CountBitmapColors(B), N == 256 ? 254 : N);
    EXPECT_GT(CountBitmapColors(B), N / 2);
  }
}

TEST(IndexedColours24, DiffusionChangesTheResult) {
  TBitmap Plain = Photo(), Diffused = Photo();
  ReduceOptimized24(Plain, 16, false);
  ReduceOptimized24(Diffused, 16, true);
  EXPECT_NE(ColorsOf(Plain).size(), 0u);
  int Differ = 0;
  for (int y = 0; y < Plain.Height(); ++y)
    for (int x = 0; x < Plain.Width(); ++x) Differ += Plain.GetPixel(x, y) != Diffused.GetPixel(x, y);
  // More than a tenth of the pixels, 1920 of 19200, must differ, so a few stray pixels do not
  // count as diffusion.
  EXPECT_GT(Differ, Plain.Width() * Plain.Height() / 10);
}
