/*
 * Copies and scales small bitmaps onto others and compares the targets with colours worked out by
 * hand or read from the source. Each test builds a source, picks a stretch mode where the default
 * will not do, calls StretchDraw, Draw or CopyRect on the target's canvas, and reads the target
 * back. The default mode takes one source pixel per target pixel, while smHalftone averages the
 * area covered. A rectangle whose left exceeds its right, or top its bottom, means mirroring.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/Canvas.h"

namespace {
// Pixels with an even x + y are black, so each 2 x 2 block holds two black and two white pixels.
TBitmap Checkerboard(int w, int h) {
  TBitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, ((x + y) & 1) ? clWhite : clBlack);
  return b;
}
}  // namespace

TEST(CanvasStretch, NearestDoublesIntoBlocks) {
  TBitmap src(2, 2);
  src.SetPixel(0, 0, clRed);
  src.SetPixel(1, 0, clLime);
  src.SetPixel(0, 1, clBlue);
  src.SetPixel(1, 1, clYellow);
  for (TPixelFormat f : {pf24bit, pf32bit}) {
    TBitmap dst(4, 4, f);
    dst.Canvas().StretchDraw(TRect(0, 0, 4, 4), src);
    // No mode is set, so this is the default one: at twice the size, target columns 0 and 1 read
    // source column 0, and 2 and 3 read column 1.
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.GetPixel(x, y), src.GetPixel(x / 2, y / 2)) << x << "," << y;
  }
}

TEST(CanvasStretch, HalftoneOfACheckerboardIsMidGrey) {
  const TBitmap src = Checkerboard(16, 12);
  TBitmap dst(8, 6);
  dst.Canvas().SetStretchBltMode(smHalftone);
  dst.Canvas().StretchDraw(TRect(0, 0, 8, 6), src);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      const TColor c = dst.GetPixel(x, y);
      EXPECT_EQ(GetRValue(c), GetGValue(c));
      // Each target pixel covers 2 x 2 source pixels, two of them white: 2 * 255 / 4 = 127.5. The
      // tolerance of 1 accepts either way of rounding.
      EXPECT_NEAR(GetRValue(c), 128, 1) << x << "," << y;
    }
  // Colour-on-colour keeps one of the two instead.
  TBitmap nearest(8, 6);
  nearest.Canvas().StretchDraw(TRect(0, 0, 8, 6), src);
  for (int x = 0; x < 8; ++x) EXPECT_TRUE(nearest.GetPixel(x, 0) == clBlack || nearest.GetPixel(x, 0) == clWhite);
}

TEST(CanvasStretch, HalftoneKeepsFlatColoursAndAveragesAreas) {
  TBitmap src(6, 1);
  const int values[6] = {0, 30, 60, 90, 120, 150};
  for (int x = 0; x < 6; ++x) src.SetPixel(x, 0, RGB(values[x], 200, 7));
  TBitmap dst(4, 1);
  dst.Canvas().SetStretchBltMode(smHalftone);
  dst.Canvas().StretchDraw(TRect(0, 0, 4, 1), src);
  // Each target pixel covers 1.5 source pixels.
  const int expected[4] = {10, 50, 100, 140};
  for (int x = 0; x < 4; ++x) {
    EXPECT_NEAR(GetRValue(dst.GetPixel(x, 0)), expected[x], 1) << x;
    // Green and blue are constant in the source and have to come out exactly, so the weights may
    // not lose anything in rounding.
    EXPECT_EQ(GetGValue(dst.GetPixel(x, 0)), 200);
    EXPECT_EQ(GetBValue(dst.GetPixel(x, 0)), 7);
  }
}

TEST(CanvasStretch, MirroredRectanglesFlip) {
  TBitmap src(4, 3);
  // Red encodes the column and green the row, so the twelve pixels all differ and a wrong position
  // cannot go unnoticed.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) src.SetPixel(x, y, RGB(x * 50, y * 70, 0));
  struct Case {
    TRect dest;
    bool flipX, flipY;
  };
  for (TStretchMode mode : {smColorOnColor, smHalftone})
    for (const Case& k : {Case{{4, 0, 0, 3}, true, false}, Case{{0, 3, 4, 0}, false, true},
                          Case{{4, 3, 0, 0}, true, true}}) {
      TBitmap dst(4, 3);
      dst.Canvas().SetStretchBltMode(mode);
      dst.Canvas().StretchDraw(k.dest, src);
      // Source and target have the same size, so halftone has nothing to average and must match
      // exactly as well. A horizontal flip reads column 3 - x: target 0 takes source 3.
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
          EXPECT_EQ(dst.GetPixel(x, y), src.GetPixel(k.flipX ? 3 - x : x, k.flipY ? 2 - y : y));
    }
  // A mirrored source rectangle flips as well; both together cancel.
  TBitmap dst(4, 3);
  TBitmap copy(src);
  dst.Canvas().CopyRect(TRect(0, 0, 4, 3), copy.Canvas(), TRect(4, 0, 0, 3));
  EXPECT_EQ(dst.GetPixel(0, 1), src.GetPixel(3, 1));
  dst.Canvas().CopyRect(TRect(4, 0, 0, 3), copy.Canvas(), TRect(4, 0, 0, 3));
  EXPECT_EQ(dst.GetPixel(0, 1), src.GetPixel(0, 1));
}

TEST(CanvasStretch, DrawSkipsTheTransparentColour) {
  TBitmap sprite(3, 3);
  sprite.FillColor(clFuchsia);
  sprite.SetPixel(1, 1, clBlue);
  sprite.SetTransparent(true);
  sprite.SetTransparentColor(clFuchsia);
  TBitmap dst(6, 6);
  dst.FillColor(clWhite);
  // Drawn at (2, 2), the sprite's blue centre (1, 1) lands on (3, 3), while its fuchsia corner
  // falls on (2, 2) and is left out.
  dst.Canvas().Draw(2, 2, sprite);
  EXPECT_EQ(dst.GetPixel(3, 3), clBlue);
  EXPECT_EQ(dst.GetPixel(2, 2), clWhite);
  // The transparent colour stays set but no longer counts once the switch is off, so the same call
  // now paints the corner.
  sprite.SetTransparent(false);
  dst.Canvas().Draw(2, 2, sprite);
  EXPECT_EQ(dst.GetPixel(2, 2), clFuchsia);
}

TEST(CanvasStretch, CopyWithinOnePictureOverlaps) {
  TBitmap b(6, 1);
  for (int x = 0; x < 6; ++x) b.SetPixel(x, 0, RGB(x * 10, 0, 0));
  // Source columns 0 to 4 move one to the right onto 1 to 5. Copying from left to right in place
  // would read pixels already overwritten and spread the first value, 0, across the row.
  b.Canvas().CopyRect(TRect(1, 0, 6, 1), b.Canvas(), TRect(0, 0, 5, 1));
  const int expected[6] = {0, 0, 10, 20, 30, 40};
  for (int x = 0; x < 6; ++x) EXPECT_EQ(GetRValue(b.GetPixel(x, 0)), expected[x]);
}

TEST(CanvasStretch, IndexedSourcesAndTargets) {
  TBitmap src(2, 1, pf8bit);
  src.SetPixel(0, 0, clRed);
  src.SetPixel(1, 0, clBlue);
  TBitmap dst24(4, 1);
  dst24.Canvas().StretchDraw(TRect(0, 0, 4, 1), src);
  EXPECT_EQ(dst24.GetPixel(1, 0), clRed);
  EXPECT_EQ(dst24.GetPixel(2, 0), clBlue);
  TBitmap dst8(4, 1, pf8bit);
  // Between two indexed pictures the colours have to match, whatever index each table gives them.
  dst8.Canvas().StretchDraw(TRect(0, 0, 4, 1), src);
  EXPECT_EQ(dst8.GetPixel(0, 0), clRed);
  EXPECT_EQ(dst8.GetPixel(3, 0), clBlue);
}

TEST(CanvasStretch, EmptyOrOutsideDrawsNothing) {
  TBitmap dst(4, 4);
  dst.FillColor(clWhite);
  TBitmap empty;
  dst.Canvas().StretchDraw(TRect(0, 0, 4, 4), empty);
  TBitmap src(2, 2);
  dst.Canvas().StretchDraw(TRect(10, 10, 20, 20), src);
  // Left equals right, so the rectangle has no width; the one before lies wholly outside the 4 x 4
  // target.
  dst.Canvas().StretchDraw(TRect(1, 1, 1, 3), src);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.GetPixel(x, y), clWhite);
}

TEST(CanvasStretch, HugeRectanglesAreSafe) {
  TBitmap src(3, 3);
  src.FillColor(clRed);
  TBitmap dst(4, 4);
  dst.FillColor(clWhite);
  // The width of 4000000000 exceeds a 32-bit int. The source is plain red, so the expected colour
  // does not depend on which source pixel is chosen.
  dst.Canvas().StretchDraw(TRect(-2000000000, -2000000000, 2000000000, 2000000000), src);
  dst.Canvas().SetStretchBltMode(smHalftone);
  dst.Canvas().StretchDraw(TRect(-1000000000, 0, 1000000000, 4), src);
  EXPECT_EQ(dst.GetPixel(1, 1), clRed);
  TCanvas& c = dst.Canvas();
  // The figures that follow have no expected pixels; they just have to finish.
  c.Pen.Width = 2000000000;
  c.Ellipse(-2000000000, -2000000000, 2000000000, 2000000000);
  c.Rectangle(-2000000000, -2000000000, 2000000000, 2000000000);
  c.MoveTo(-2000000000, 0);
  c.LineTo(2000000000, 3);
}

// Unscaled copies between 24- and 32-bit pictures, read straight through or,
// where the source rectangle runs past the picture, through the clamped
// columns: every pixel lands, and the fourth byte of a 32-bit target stays.
TEST(CanvasStretch, UnscaledCopiesTakeEveryPixel) {
  for (const TPixelFormat sf : {pf24bit, pf32bit})
    for (const TPixelFormat df : {pf24bit, pf32bit})
      for (const int from : {0, 3, -2}) {
        const int w = 37, h = 5;
        TBitmap src(w, h, sf), dst(w + 4, h, df);
        uint32_t seed = 11;
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            src.SetPixel(x, y, TColor(seed >> 8) & 0xFFFFFF);
          }
        const int bpp = df == pf32bit ? 4 : 3;
        // A known byte everywhere lets the checks recognise pixels outside the copy and fourth
        // bytes that were not written.
        for (int y = 0; y < h; ++y) std::memset(dst.ScanLine(y), 0x5A, size_t(dst.Width()) * bpp);
        const TRect to(2, 0, 2 + w - 3, h);
        dst.Canvas().CopyRect(to, src.Canvas(), TRect(from, 0, from + to.Width(), h));
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < dst.Width(); ++x) {
            const bool in = x >= to.Left && x < to.Right;
            // Columns beyond the source repeat its edge: with from = -2, target columns 2, 3 and 4
            // give -2, -1 and 0, and all three read source column 0.
            const int sx = std::clamp(from + x - to.Left, 0, w - 1);
            ASSERT_EQ(dst.GetPixel(x, y), in ? src.GetPixel(sx, y) : TColor(0x5A5A5A))
                << x << "," << y << " from " << from << " formats " << sf << "," << df;
            if (bpp == 4) ASSERT_EQ(dst.ScanLine(y)[4 * x + 3], 0x5A) << x << "," << y;
          }
      }
}
