/*
 * Joins a colour picture and a grey mask into one 32-bit bitmap, takes it apart again, and checks
 * which kind of transparency a source is found to have. Mask and alpha run in opposite directions:
 * a black mask pixel becomes alpha 255, a white one alpha 0. The results of merging feed the
 * splitting, so the first test covers both directions.
 */
#include "raster/pixels/AlphaSplit.h"

#include <gtest/gtest.h>

#include "RasterTestUtil.h"

using rastertest::Grey;
using rastertest::Numbered;
using rastertest::SamePixels;

namespace {

// Blue holds the column, green the row and red a fixed 77, so a misplaced pixel or swapped channel
// shows. Alpha rises by one per column from the given base.
TBitmap With32(int w, int h, uint8_t alpha) {
  TBitmap b(w, h, pf32bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = b.ScanLine(y) + 4 * x;
      p[0] = uint8_t(x);
      p[1] = uint8_t(y);
      p[2] = 77;
      p[3] = uint8_t(alpha + x);
    }
  return b;
}

TEST(AlphaSplitTest, MergeThenSplitGivesColourAndMaskBack) {
  const TBitmap colour = Numbered(5, 3);
  TBitmap mask(5, 3, pf24bit);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) mask.SetPixel(x, y, RGB(40 * x, 40 * x, 40 * x));
  TBitmap merged;
  MergeAlpha32(colour, mask, merged, false);
  ASSERT_EQ(merged.PixelFormat(), pf32bit);
  // Byte 3 of a pixel is alpha; column 2 has mask 40 * 2 = 80.
  EXPECT_EQ(merged.ScanLine(1)[4 * 2 + 3], 255 - 80);
  TBitmap c, m;
  SplitAlpha32(merged, c, m);
  EXPECT_TRUE(SamePixels(c, colour));
  EXPECT_TRUE(SamePixels(m, mask));
}

TEST(AlphaSplitTest, MergeWhitensFullyMaskedPixelsAndRefusesOtherSizes) {
  const TBitmap colour = Numbered(2, 1, 30);
  TBitmap mask = Grey(2, 1, 0);
  mask.SetPixel(1, 0, clWhite);
  TBitmap merged;
  MergeAlpha32(colour, mask, merged, true);
  const uint8_t* p = merged.ScanLine(0);
  EXPECT_EQ(p[0], GetBValue(colour.GetPixel(0, 0)));
  EXPECT_EQ(p[3], 255);
  EXPECT_EQ(p[4], 255);
  EXPECT_EQ(p[5], 255);
  EXPECT_EQ(p[7], 0);

  TBitmap untouched = Numbered(1, 1);
  MergeAlpha32(colour, Grey(3, 1, 0), untouched, false);
  EXPECT_TRUE(SamePixels(untouched, Numbered(1, 1)));
  TBitmap grey8(2, 1, pf8bit);
  MergeAlpha32(colour, grey8, untouched, false);
  EXPECT_TRUE(SamePixels(untouched, Numbered(1, 1)));
}

TEST(AlphaSplitTest, SplitColorAndMaskKinds) {
  TBitmap c, m;
  // Alpha in use.
  EXPECT_EQ(SplitColorAndMask(With32(3, 2, 100), c, m), TransparencyAlpha);
  // Alpha is 100 + 2 = 102 in column 2, so the mask is 255 - 102 = 153.
  EXPECT_EQ(m.GetPixel(2, 1), RGB(153, 153, 153));
  EXPECT_EQ(c.GetPixel(2, 1), RGB(77, 1, 2));
  // Alpha all 0: the alpha bytes are not used, whatever the source.
  TBitmap zero = With32(3, 2, 0);
  // Cleared by hand because With32 adds x, which leaves alpha 1 and 2 even with base 0.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) zero.ScanLine(y)[4 * x + 3] = 0;
  EXPECT_EQ(SplitColorAndMask(zero, c, m), TransparencyNone);
  EXPECT_TRUE(m.Empty());
  EXPECT_EQ(c.Width(), 3);
  EXPECT_EQ(c.GetPixel(2, 1), RGB(77, 1, 2));
  // Key colour.
  TBitmap keyed = Numbered(4, 4);
  keyed.SetTransparent(true);
  keyed.SetTransparentColor(keyed.GetPixel(1, 2));
  EXPECT_EQ(SplitColorAndMask(keyed, c, m), TransparencyKeyColor);
  EXPECT_FALSE(c.Transparent());
  EXPECT_TRUE(SamePixels(c, Numbered(4, 4)));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(m.GetPixel(x, y), x == 1 && y == 2 ? clWhite : clBlack);
  // Neither.
  TBitmap plain(3, 3, pf8bit);
  EXPECT_EQ(SplitColorAndMask(plain, c, m), TransparencyNone);
  EXPECT_EQ(c.PixelFormat(), pf24bit);
  EXPECT_TRUE(m.Empty());
}

}  // namespace
