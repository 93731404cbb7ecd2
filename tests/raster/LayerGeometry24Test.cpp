/*
 * Tests the operations that change a layer's colour bitmap together with its mask: clipping,
 * expanding, warping, resizing, splitting and merging, and filling or hiding a key colour. Masks
 * hold 0 for opaque and 255 for transparent, and an empty mask counts as fully opaque. The two
 * bitmaps must keep the same size after a warp or resize. Pixels under partly transparent mask
 * values must show real layer colours, or edges would blend with the white filling.
 */
#include "raster/composite/LayerGeometry24.h"

#include <gtest/gtest.h>

#include "ProgressTestUtil.h"
#include "RasterTestUtil.h"
#include "raster/pixels/AlphaSplit.h"
#include "raster/pixels/FilterEvent.h"
#include "raster/pixels/ParallelRows.h"
#include "raster/pixels/RectUtils.h"
#include "raster/resample/Resize24.h"

using namespace rastertest;

TEST(LayerGeometry24, MaskPixelTransparentOnlyInsideAtExactly255) {
  TBitmap empty;
  // An empty mask hides nothing, so the answer is false and no pixel is read.
  EXPECT_FALSE(IsMaskPixelTransparent(empty, 0, 0));
  TBitmap m = Grey(4, 3, 255);
  m.SetPixel(1, 1, RGB(254, 254, 254));
  EXPECT_TRUE(IsMaskPixelTransparent(m, 0, 0));
  EXPECT_TRUE(IsMaskPixelTransparent(m, 3, 2));
  EXPECT_FALSE(IsMaskPixelTransparent(m, 1, 1));
  // Column 4 is one past the width of 4 and row -1 is above the mask; positions outside are
  // reported as not transparent.
  EXPECT_FALSE(IsMaskPixelTransparent(m, 4, 0));
  EXPECT_FALSE(IsMaskPixelTransparent(m, 0, -1));
}

TEST(LayerGeometry24, ClipMaskByMaskWhitensWhatTheMaskHides) {
  TBitmap colour = Filled(3, 2, clRed);
  TBitmap mask = Grey(3, 2, 0);
  mask.SetPixel(2, 1, clWhite);
  // A value of 200 is mostly transparent but not 255, so its colour must survive; only the fully
  // hidden pixel turns white.
  mask.SetPixel(0, 0, RGB(200, 200, 200));
  ClipMaskByMask(colour, &mask);
  EXPECT_EQ(colour.GetPixel(2, 1), clWhite);
  EXPECT_EQ(colour.GetPixel(0, 0), clRed);
  EXPECT_EQ(colour.GetPixel(1, 1), clRed);
  TBitmap untouched = Filled(3, 2, clRed);
  // A null mask and an empty one both mean nothing is hidden, so the colours stay.
  ClipMaskByMask(untouched, nullptr);
  TBitmap none;
  ClipMaskByMask(untouched, &none);
  EXPECT_TRUE(SamePixels(untouched, Filled(3, 2, clRed)));
}

TEST(LayerGeometry24, ExpandWithANegativeOffsetCutsTheFirstColumns) {
  const TBitmap src = Numbered(15, 4);
  TBitmap b(src);
  // An offset of -10 drops columns 0 to 9 of the 15, leaving five. The other columns and the two
  // added rows are filled with white.
  ExpandLayerBitmap(&b, 20, 6, -10, 0);
  ASSERT_EQ(b.Width(), 20);
  ASSERT_EQ(b.Height(), 6);
  for (int x = 0; x < 5; ++x) EXPECT_EQ(b.GetPixel(x, 0), src.GetPixel(x + 10, 0));
  EXPECT_EQ(b.GetPixel(5, 0), clWhite);
  EXPECT_EQ(b.GetPixel(0, 4), clWhite);
  TBitmap empty;
  // A layer without pixels stays empty rather than growing into a white one, and a null bitmap is
  // accepted.
  ExpandLayerBitmap(&empty, 5, 5, 0, 0);
  EXPECT_TRUE(empty.Empty());
  ExpandLayerBitmap(nullptr, 5, 5, 0, 0);
}

TEST(LayerGeometry24, KeyPixelTakesItsFirstNeighbourAboveBelowLeftRight) {
  struct Case {
    const char* what;
    TPoint above, below, left, right;  // set to a colour when X >= 0
    TColor expected;
  };
  const TPoint no(-1, -1);
  const Case cases[] = {
      {"above wins over left", {1, 0}, no, {0, 1}, no, clRed},
      {"below before left", no, {1, 2}, {0, 1}, no, clLime},
      {"left before right", no, no, {0, 1}, {2, 1}, clBlue},
      {"right alone", no, no, no, {2, 1}, clYellow},
      {"no neighbour", no, no, no, no, clWhite},
  };
  for (const Case& c : cases) {
    // White is both the background and the key. Each direction gets its own colour, so the centre
    // pixel tells which neighbour it was filled from.
    TBitmap b = Filled(3, 3, clWhite);
    if (c.above.X >= 0) b.SetPixel(c.above.X, c.above.Y, clRed);
    if (c.below.X >= 0) b.SetPixel(c.below.X, c.below.Y, clLime);
    if (c.left.X >= 0) b.SetPixel(c.left.X, c.left.Y, clBlue);
    if (c.right.X >= 0) b.SetPixel(c.right.X, c.right.Y, clYellow);
    FillKeyColorPass(b, clWhite, UnboundedRect);
    EXPECT_EQ(b.GetPixel(1, 1), c.expected) << c.what;
  }
}

TEST(LayerGeometry24, OnePassReadsThePixelsAsTheyWereBeforeIt) {
  TBitmap b = Filled(5, 5, clWhite);
  // The single seed in the corner can spread only one step right and down per pass. If the pass
  // read its own output, red would run on to (2, 0) at once.
  b.SetPixel(0, 0, clRed);
  FillKeyColorPass(b, clWhite, UnboundedRect);
  EXPECT_EQ(b.GetPixel(1, 0), clRed);
  EXPECT_EQ(b.GetPixel(0, 1), clRed);
  EXPECT_EQ(b.GetPixel(2, 0), clWhite);
  EXPECT_EQ(b.GetPixel(1, 1), clWhite);
  EXPECT_EQ(b.GetPixel(0, 2), clWhite);
  // Two more passes bring the front three steps from the corner, so (3, 0) is red and (4, 0) is
  // still white.
  FillKeyColorFromNeighbours(b, 2, clWhite, UnboundedRect);
  EXPECT_EQ(b.GetPixel(3, 0), clRed);
  EXPECT_EQ(b.GetPixel(4, 0), clWhite);
  TBitmap c = Filled(5, 5, clWhite);
  c.SetPixel(2, 2, clRed);
  // Zero passes leave the picture as it was.
  FillKeyColorFromNeighbours(c, 0, clWhite, UnboundedRect);
  EXPECT_EQ(c.GetPixel(2, 1), clWhite);
}

TEST(LayerGeometry24, KeyFillStaysInsideItsRectangle) {
  TBitmap b = Filled(6, 6, clWhite);
  b.SetPixel(3, 3, clRed);
  // The right and bottom edges are exclusive, so x 5 is outside. Both (5, 3) and (3, 1) are two
  // steps from the seed and would be filled within three passes without the limit.
  FillKeyColorFromNeighbours(b, 3, clWhite, TRect(2, 2, 5, 5));
  EXPECT_EQ(b.GetPixel(2, 2), clRed);
  EXPECT_EQ(b.GetPixel(4, 4), clRed);
  EXPECT_EQ(b.GetPixel(5, 3), clWhite);
  EXPECT_EQ(b.GetPixel(3, 1), clWhite);
}

TEST(LayerGeometry24, WarpedLayerShowsItsOwnColoursOnTheSoftEdge) {
  TBitmap colour = Filled(40, 20, clRed);
  TBitmap mask;  // empty: opaque
  TAffineTransformation t;
  t.SetSourceRect(TRect(0, 0, 40, 20));
  t.Rotate(20, 10, 30);
  t.Translate(100, 50);
  TRect bounds;
  // The expected size is taken from the transform before the call, because the call replaces both
  // bitmaps.
  t.GetTransformedBounds(bounds);
  TransformLayerBitmaps(colour, mask, t);
  // The progress pass flags must be back in their single-pass state, or later filters would report
  // their progress as part of a longer job.
  EXPECT_TRUE(IsFirstProgressPass() && IsLastProgressPass());
  ASSERT_EQ(colour.Width(), bounds.Width());
  ASSERT_EQ(colour.Height(), bounds.Height());
  ASSERT_EQ(mask.Width(), bounds.Width());
  ASSERT_EQ(mask.Height(), bounds.Height());
  // The corner of the bounds lies outside the rotated rectangle, so it must be transparent, with
  // white as its colour.
  EXPECT_EQ(mask.GetPixel(0, 0), clWhite);
  EXPECT_EQ(colour.GetPixel(0, 0), clWhite);
  EXPECT_EQ(mask.GetPixel(colour.Width() / 2, colour.Height() / 2), clBlack);
  EXPECT_EQ(colour.GetPixel(colour.Width() / 2, colour.Height() / 2), clRed);
  // Along the slanted edge the mask takes values between 0 and 255. The colour there must be pure
  // red: mixed with white, it would show as a pale fringe once blended.
  int soft = 0;
  for (int y = 0; y < mask.Height(); ++y)
    for (int x = 0; x < mask.Width(); ++x) {
      const int m = mask.GetPixel(x, y) & 0xFF;
      if (m > 0 && m < 255) {
        ++soft;
        ASSERT_EQ(colour.GetPixel(x, y), clRed) << x << "," << y;
      }
    }
  // Without any soft pixel the loop above would have checked nothing.
  EXPECT_GT(soft, 0);
}

TEST(LayerGeometry24, ResizeRemakesAnOpaqueMaskAndResamplesAnyOther) {
  const TBitmap colour = Numbered(6, 4);
  // The colour alone, for the number of progress reports it makes.
  std::vector<int> colourOnly;
  {
    TProgressRecorder rec;
    TBitmap c = colour;
    ResizeBitmap(12, 2, 3, c);
    colourOnly = rec.Stages;
  }
  {
    TProgressRecorder rec;
    TBitmap c = colour, m = Grey(6, 4, 0);
    ResizeLayerBitmaps(12, 2, c, &m);
    // Equal progress reports show that only the colour was resampled. A fully opaque mask can
    // simply be made anew at the new size.
    EXPECT_EQ(rec.Stages, colourOnly);  // the mask is remade, not resampled
    EXPECT_EQ(c.Width(), 12);
    EXPECT_EQ(c.Height(), 2);
    EXPECT_TRUE(SamePixels(m, Grey(12, 2, 0)));
  }
  TBitmap c = colour, m = Grey(6, 4, 0);
  // The right half becomes transparent, so the mask has an edge in the middle and can no longer be
  // made anew from a single value.
  for (int y = 0; y < 4; ++y)
    for (int x = 3; x < 6; ++x) m.SetPixel(x, y, clWhite);
  ResizeLayerBitmaps(12, 2, c, &m);
  EXPECT_TRUE(IsFirstProgressPass() && IsLastProgressPass());
  ASSERT_EQ(m.Width(), 12);
  ASSERT_EQ(m.Height(), 2);
  EXPECT_EQ(m.GetPixel(0, 0), clBlack);
  EXPECT_EQ(m.GetPixel(11, 1), clWhite);
  int between = 0;
  for (int x = 0; x < 12; ++x) {
    const int v = m.GetPixel(x, 0) & 0xFF;
    between += v > 0 && v < 255;
  }
  EXPECT_GT(between, 0);  // bilinear across the edge
  // Without a mask only the colour changes.
  TBitmap alone = colour;
  ResizeLayerBitmaps(3, 3, alone, nullptr);
  EXPECT_EQ(alone.Width(), 3);
}

TEST(LayerGeometry24, LayerFromAKeyedPictureAndBackToRGBAKeepsTheKeyColour) {
  TBitmap keyed = Numbered(4, 3);
  // The key is taken from the picture itself, so pixel (2, 1) is sure to match it.
  const TColor key = keyed.GetPixel(2, 1);
  keyed.SetTransparent(true);
  keyed.SetTransparentColor(key);
  TBitmap colour, mask;
  EXPECT_EQ(SplitBitmapToLayer(keyed, colour, mask), TransparencyKeyColor);
  EXPECT_EQ(mask.GetPixel(2, 1), clWhite);
  EXPECT_EQ(mask.GetPixel(0, 0), clBlack);
  TBitmap rgba;
  MergeLayerToRGBA(colour, mask, rgba);
  ASSERT_EQ(rgba.PixelFormat(), pf32bit);
  // A pixel takes four bytes, blue, green, red and alpha. Alpha is the mask inverted: 255 in the
  // mask becomes 0 here.
  const uint8_t* hidden = rgba.ScanLine(1) + 4 * 2;
  EXPECT_EQ(hidden[3], 0);
  // Not whitened: the hidden pixel keeps its colour.
  EXPECT_EQ(RGB(hidden[2], hidden[1], hidden[0]), key);
  EXPECT_EQ(rgba.ScanLine(0)[3], 255);
  // The mask still holds the previous split; a picture without transparency must empty it.
  EXPECT_EQ(SplitBitmapToLayer(Numbered(2, 2), colour, mask), TransparencyNone);
  EXPECT_TRUE(mask.Empty());
}

TEST(LayerGeometry24, MaskKeyColourHidesExactlyTheKeyOnAnyThreadCount) {
  const TColor key = RGB(10, 20, 30);
  // Key pixels sit in the first and last of 300 rows, so rows missed at either end of a division
  // among threads would be noticed.
  TBitmap colour = Filled(5, 300, clRed);
  colour.SetPixel(1, 0, key);
  colour.SetPixel(4, 299, key);
  colour.SetPixel(2, 150, RGB(10, 20, 31));  // one step away: stays
  struct Case {
    const char* what;
    TBitmap mask;
    int threads;
  } cases[] = {{"no mask yet", TBitmap(), 1}, {"no mask yet, every core", TBitmap(), 0},
               {"a mask with a hole", Grey(5, 300, 0), 0}};
  // A partly transparent pixel away from the key must keep its 128, as hiding the key adds to an
  // existing mask.
  cases[2].mask.SetPixel(3, 3, RGB(128, 128, 128));
  for (Case& c : cases) {
    // The thread setting lasts until the end of each round; 0 stands for every core.
    TScopedPixelThreads threads(c.threads);
    MaskKeyColour(colour, c.mask, key);
    ASSERT_EQ(c.mask.Width(), 5) << c.what;
    ASSERT_EQ(c.mask.Height(), 300) << c.what;
    EXPECT_EQ(c.mask.GetPixel(1, 0), clWhite) << c.what;
    EXPECT_EQ(c.mask.GetPixel(4, 299), clWhite) << c.what;
    EXPECT_EQ(c.mask.GetPixel(2, 150), clBlack) << c.what;
    EXPECT_EQ(c.mask.GetPixel(0, 0), clBlack) << c.what;
  }
  EXPECT_EQ(cases[2].mask.GetPixel(3, 3), RGB(128, 128, 128));  // other mask pixels stay
  TBitmap indexed(4, 4, pf8bit), untouched;
  // An 8-bit bitmap is left alone, and no mask is made for it.
  MaskKeyColour(indexed, untouched, key);
  EXPECT_TRUE(untouched.Empty());
  // No key colour hides nothing, white pixels included (clNone is not white).
  TBitmap white = Filled(3, 2, clWhite), opaque;
  // The empty mask still becomes a full-size opaque one, although no pixel matches.
  MaskKeyColour(white, opaque, clNone);
  ASSERT_EQ(opaque.Width(), 3);
  EXPECT_EQ(opaque.GetPixel(1, 1), clBlack);
}
