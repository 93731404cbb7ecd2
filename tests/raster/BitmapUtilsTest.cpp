/*
 * Exercises the bitmap helpers on small pictures built inside the tests: orientation, cropping,
 * canvas growth, borders, offsets, resizing, thumbnails, trimming, tiling and derived image lists.
 * Expected pixels come from a coordinate formula on an untouched source, from a direct call to a
 * lower-level kernel, or from numbers worked out by hand. Some in-place variants are compared with
 * the variant that reads from a copy. Several image-list tests share one input helper and read
 * 32-bit results by byte position.
 */
#include "raster/effects/ImageLists24.h"
#include "raster/effects/Thumbnails24.h"
#include "raster/pixels/BitmapUtils.h"
#include "raster/pixels/ParallelRows.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "RasterTestUtil.h"
#include "platform/Canvas.h"
#include "raster/resample/Resize24.h"
#include "raster/resample/ScaledPaste24.h"

using rastertest::Filled;
using rastertest::Numbered;
using rastertest::SamePixels;

namespace {

// Width 5 sends column x to 4 - x and height 4 sends row y to 3 - y; the half turn does both at
// once. Comparing with the untouched source also catches a swap loop that runs past the middle and
// undoes its own work.
TEST(BitmapUtilsTest, Orientation) {
  const TBitmap src = Numbered(5, 4);
  TBitmap v = src, h = src, r = src;
  FlipBitmapVertical(v);
  FlipBitmapHorizontal(h);
  RotateBitmap180(r);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) {
      EXPECT_EQ(v.GetPixel(x, y), src.GetPixel(x, 3 - y));
      EXPECT_EQ(h.GetPixel(x, y), src.GetPixel(4 - x, y));
      EXPECT_EQ(r.GetPixel(x, y), src.GetPixel(4 - x, 3 - y));
    }
  // A single row has no partner to swap with, so the picture must come back unchanged.
  TBitmap line = Numbered(6, 1);
  FlipBitmapVertical(line);
  EXPECT_TRUE(SamePixels(line, Numbered(6, 1)));
  // Nine pixels leave one without a partner in the half turn: (1, 1) maps to (2 - 1, 2 - 1),
  // itself.
  TBitmap odd = Numbered(3, 3);
  RotateBitmap180(odd);
  EXPECT_EQ(odd.GetPixel(1, 1), Numbered(3, 3).GetPixel(1, 1));
}

// Eleven pixels do not fill whole bytes at 1 or 4 bits: they need two bytes with 5 bits spare, or
// six bytes with half a byte spare. Mirroring has to move pixels, not bytes, or the padding would
// end up in the picture.
TEST(BitmapUtilsTest, OrientationOfIndexedPicturesKeepsTheIndices) {
  for (TPixelFormat f : {pf1bit, pf4bit, pf8bit}) {
    TBitmap b(11, 3, f);
    const int colours = f == pf1bit ? 2 : 16;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 11; ++x) b.SetPixel(x, y, b.Palette()[size_t((x * 3 + y) % colours)].rgbRed == 0 ? clBlack : clWhite);
    // These three steps mirror each axis twice, so together they must restore the start.
    TBitmap m = b;
    FlipBitmapHorizontal(m);
    RotateBitmap180(m);
    FlipBitmapVertical(m);
    EXPECT_TRUE(SamePixels(m, b)) << f;
    // One more flip leaves a plain mirror image. Without this check, three functions that did
    // nothing would pass the one above.
    FlipBitmapHorizontal(m);
    for (int x = 0; x < 11; ++x) EXPECT_EQ(m.GetPixel(x, 1), b.GetPixel(10 - x, 1));
  }
}

TEST(BitmapUtilsTest, CropClipsAndKeepsFormatPaletteAndTransparency) {
  TBitmap src(6, 5, pf8bit);
  TPaletteEntries pal(256);
  // The first byte of each entry equals its index, so a reordered or shortened palette cannot
  // compare equal.
  for (int i = 0; i < 256; ++i) pal[size_t(i)] = {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0};
  src.SetPalette(pal);
  // Each index tells its own position: row 2, column 5 holds 25. The crop can then be checked on
  // raw bytes, without going through the palette.
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) src.ScanLine(y)[x] = uint8_t(10 * y + x);
  src.SetTransparent(true);
  src.SetTransparentColor(RGB(1, 2, 3));
  TBitmap crop;
  // Sorted, the corners are (4, -2)-(8, 3); cut to the 6 x 5 picture that leaves (4, 0)-(6, 3),
  // hence 2 x 3 pixels starting at source column 4.
  CropBitmap(src, crop, TRect(8, 3, 4, -2));  // reversed and partly outside
  ASSERT_EQ(crop.PixelFormat(), pf8bit);
  EXPECT_EQ(crop.Palette(), pal);
  ASSERT_EQ(crop.Width(), 2);
  ASSERT_EQ(crop.Height(), 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(crop.ScanLine(y)[x], 10 * y + 4 + x);
  EXPECT_TRUE(crop.Transparent());
  EXPECT_EQ(crop.TransparentColor(), src.TransparentColor());

  // Comparing the in-place crop with the copying one would miss an error common to both, so the
  // corner is also tied to source pixel (2, 1).
  TBitmap p = Numbered(7, 7);
  CropBitmapInPlace(p, TRect(2, 1, 5, 3));
  EXPECT_TRUE(SamePixels(p, [] {
    TBitmap e;
    CropBitmap(Numbered(7, 7), e, TRect(2, 1, 5, 3));
    return e;
  }()));
  EXPECT_EQ(p.GetPixel(0, 0), Numbered(7, 7).GetPixel(2, 1));
}

TEST(BitmapUtilsTest, EnlargeCanvasPlacesByAnchor) {
  const TBitmap src = Numbered(4, 2);
  // Anchors 0, 4 and 8 put the source top left, centred and bottom right. Centring halves the
  // spare room: 10 - 4 = 6 gives Left 3, and 6 - 2 = 4 gives Top 2. A canvas narrower than the
  // source gives a negative corner, (2 - 4) / 2 = -1. Zero width gives an all-zero placement.
  struct Case {
    int w, h;
    TAnchorCode anchor;
    TRect placed;
  } cases[] = {{10, 6, 0, {0, 0, 4, 2}}, {10, 6, 4, {3, 2, 7, 4}}, {10, 6, 8, {6, 4, 10, 6}},
               {2, 2, 4, {-1, 0, 3, 2}}, {0, 5, 4, {0, 0, 0, 0}}};
  for (const Case& c : cases) {
    TBitmap t = Filled(1, 1, clBlue);
    // Starts with values that match no case, so an early return that leaves the rectangle unset is
    // noticed.
    TRect placed(9, 9, 9, 9);
    EnlargeCanvas(src, t, c.w, c.h, clLime, c.anchor, placed);
    EXPECT_EQ(placed, c.placed) << c.w << "x" << c.h << " anchor " << int(c.anchor);
    if (c.w <= 0) continue;
    ASSERT_EQ(t.Width(), c.w);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        // PtInRect leaves out the right and bottom edges. With Left at -1, canvas column 0 shows
        // source column 1, so the middle of a source that is too wide stays visible.
        const bool inside = PtInRect(c.placed, TPoint(x, y));
        EXPECT_EQ(t.GetPixel(x, y), inside ? src.GetPixel(x - c.placed.Left, y - c.placed.Top) : clLime);
      }
  }
  TBitmap p = Numbered(4, 2);
  TRect placed;
  // Centred again: (6 - 4) / 2 = 1 and (4 - 2) / 2 = 1, so the old corner pixel moves to (1, 1).
  EnlargeCanvasInPlace(p, 6, 4, clRed, 4, placed);
  EXPECT_EQ(placed, TRect(1, 1, 5, 3));
  EXPECT_EQ(p.GetPixel(1, 1), src.GetPixel(0, 0));
}

TEST(BitmapUtilsTest, PlaceOnNewCanvasTilesThePatternFirst) {
  TBitmap src(2, 2, pf8bit);
  src.FillColor(clRed);
  // Tiled from the canvas corner, the pattern makes even columns blue and odd ones yellow. Pixel
  // (5, 3) would be yellow, so finding red there shows that the source is drawn after the pattern.
  TBitmap pattern(2, 1, pf24bit);
  pattern.SetPixel(0, 0, clBlue);
  pattern.SetPixel(1, 0, clYellow);
  TBitmap t;
  TRect placed;
  PlaceOnNewCanvas24(src, t, 6, 4, clLime, 8, &pattern, nullptr, placed);
  EXPECT_EQ(t.PixelFormat(), pf24bit);
  EXPECT_EQ(placed, TRect(4, 2, 6, 4));
  EXPECT_EQ(t.GetPixel(0, 0), clBlue);
  EXPECT_EQ(t.GetPixel(1, 3), clYellow);
  EXPECT_EQ(t.GetPixel(5, 3), clRed);
  // Without a pattern the fill colour shows. The 2 x 2 source at the top left ends at (1, 1), so
  // (2, 2) is canvas; the target shrinks from its earlier 6 x 4.
  PlaceOnNewCanvas24(src, t, 3, 3, clLime, 0, nullptr, nullptr, placed);
  EXPECT_EQ(t.GetPixel(2, 2), clLime);
}

TEST(BitmapUtilsTest, Borders) {
  TBitmap b = Filled(6, 5, clWhite);
  // With false the size stays and the border covers the outer pixels: of 6 x 5, only columns 2 and
  // 3 of row 2 stay white.
  AddBitmapBorder(b, 2, clRed, false);
  ASSERT_EQ(b.Width(), 6);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) {
      const bool frame = x < 2 || y < 2 || x >= 4 || y >= 3;
      EXPECT_EQ(b.GetPixel(x, y), frame ? clRed : clWhite) << x << "," << y;
    }
  // With true the picture grows by the border on both sides, 3 + 2 = 5 by 2 + 2 = 4, and its
  // content moves to (1, 1).
  TBitmap e = Numbered(3, 2);
  AddBitmapBorder(e, 1, clBlue, true);
  ASSERT_EQ(e.Width(), 5);
  ASSERT_EQ(e.Height(), 4);
  EXPECT_EQ(e.GetPixel(0, 0), clBlue);
  EXPECT_EQ(e.GetPixel(1, 1), Numbered(3, 2).GetPixel(0, 0));

  TBitmap pattern = Filled(1, 1, clYellow);
  TBitmap f = Filled(5, 5, clWhite);
  FillPatternFrame24(f, TRect(0, 0, 5, 5), 1, pattern, nullptr);
  EXPECT_EQ(f.GetPixel(0, 2), clYellow);
  EXPECT_EQ(f.GetPixel(4, 4), clYellow);
  EXPECT_EQ(f.GetPixel(2, 2), clWhite);
}

TEST(BitmapUtilsTest, WrapOffsetsTakeTheSizeModulo) {
  const TBitmap src = Numbered(5, 3);
  struct Case {
    int dx, dy;
  } cases[] = {{1, 0}, {-1, 0}, {5, 0}, {6, 0}, {-11, 0}, {0, 1}, {0, -4}, {2, 2}, {100003, -7}};
  for (const Case& c : cases) {
    TBitmap b = src;
    OffsetBitmapWrap(b, c.dx, c.dy, true);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) {
        // The % operator keeps the sign of the dividend, hence the second round. For dx = 6 and x
        // = 0, -6 % 5 = -1, then (-1 + 5) % 5 = 4: the last source column wraps to the front. An
        // offset of 100003 acts like 3.
        const int sx = (((x - c.dx) % 5) + 5) % 5, sy = (((y - c.dy) % 3) + 3) % 3;
        EXPECT_EQ(b.GetPixel(x, y), src.GetPixel(sx, sy)) << c.dx << "," << c.dy;
      }
  }
  // Two pixels share a byte here, the even column in the high half, so a shift by one has to move
  // half bytes. Nine columns leave the last byte half used, and its pixel 8 is the one that wraps
  // to column 0.
  TBitmap idx(9, 2, pf4bit);
  for (int x = 0; x < 9; ++x) idx.ScanLine(0)[x / 2] |= uint8_t(x % 2 ? x : x << 4);
  TBitmap moved = idx;
  OffsetBitmapWrapHorizontal(moved, 1);
  EXPECT_EQ(moved.GetPixel(0, 0), idx.GetPixel(8, 0));
  EXPECT_EQ(moved.GetPixel(3, 0), idx.GetPixel(2, 0));
}

TEST(BitmapUtilsTest, PlainOffsetLeavesTheStripAsItWas) {
  const TBitmap src = Numbered(5, 3);
  TBitmap b = src;
  OffsetBitmapWrap(b, 2, 1, false);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      // The two directions act one after the other. The left strip keeps its columns but still
      // moves down, and the top row keeps its row but still moves right: (0, 2) shows source (0,
      // 1), (3, 0) shows (1, 0), and (0, 0) stays.
      const TColor expected = x >= 2 && y >= 1 ? src.GetPixel(x - 2, y - 1) : y >= 1 ? src.GetPixel(x, y - 1) : x >= 2 ? src.GetPixel(x - 2, y) : src.GetPixel(x, y);
      EXPECT_EQ(b.GetPixel(x, y), expected) << x << "," << y;
    }
}

TEST(BitmapUtilsTest, ResizeQualitySelectsTheMethod) {
  const TBitmap src = Numbered(100, 100);
  using Kernel = void (*)(const TBitmap&, TRect, TBitmap&, TRect, TRect);
  // Calls a kernel directly with the whole source, the whole target and no narrower clip; the
  // resize function must reproduce that picture exactly.
  auto kernel = [&](Kernel k, int w, int h) {
    TBitmap d(w, h, pf24bit);
    k(src, TRect(0, 0, 100, 100), d, TRect(0, 0, w, h), TRect(0, 0, w, h));
    return d;
  };
  auto filtered = [&](int f, int w, int h) {
    TBitmap d(w, h, pf24bit);
    StretchFiltered(ResampleFilters[f].Function, src, d, ResampleFilters[f].Support);
    return d;
  };
  // At quality 3 the growth decides. Filter 4 is expected when one side more than doubles and
  // neither shrinks, as in 100 x 201; filter 5 is expected otherwise. Quality 7 follows the same
  // rule as 3.
  struct Case {
    int w, h, quality;
    TBitmap expected;
  } cases[] = {
      {60, 70, 0, kernel(StretchRegion24, 60, 70)},
      {60, 70, 1, kernel(StretchRegionBilinear24, 60, 70)},
      {60, 70, 2, kernel(StretchRegionBicubic24, 60, 70)},
      {150, 150, 3, filtered(5, 150, 150)},  // grows less than twice: Lanczos3
      {300, 150, 3, filtered(4, 300, 150)},  // width three times: B-spline
      {50, 300, 3, filtered(5, 50, 300)},    // one side shrinks: Lanczos3
      {100, 201, 7, filtered(4, 100, 201)},
      {1, 40, 3, kernel(StretchRegion24, 1, 40)},  // 1 pixel: nearest whatever the quality
      {40, 1, 2, kernel(StretchRegion24, 40, 1)},
  };
  for (const Case& c : cases) {
    // The target begins with the wrong size and format, so both have to be replaced by the call.
    TBitmap d(3, 3, pf8bit);
    ResizeBitmapTo(c.w, c.h, TResizeQuality(c.quality), d, src);
    EXPECT_EQ(d.PixelFormat(), pf24bit);
    EXPECT_TRUE(SamePixels(d, c.expected)) << c.w << "x" << c.h << " q" << c.quality << " "
                                           << rastertest::FirstDifference(d, c.expected);
  }
  // A source one pixel wide also falls back to the nearest pixel, just as a target one pixel wide
  // does.
  TBitmap thin = Numbered(1, 20), d;
  ResizeBitmapTo(30, 10, 3, d, thin);
  TBitmap n(30, 10, pf24bit);
  StretchRegion24(thin, TRect(0, 0, 1, 20), n, TRect(0, 0, 30, 10), TRect(0, 0, 30, 10));
  EXPECT_TRUE(SamePixels(d, n));
}

TEST(BitmapUtilsTest, ResizeEdges) {
  TBitmap d = Numbered(3, 3);
  // An empty source leaves the target as it was, while a zero target size below empties it.
  // Callers see two different outcomes, so the two checks must not be merged.
  TBitmap empty;
  ResizeBitmapTo(10, 10, 3, d, empty);
  EXPECT_TRUE(SamePixels(d, Numbered(3, 3)));
  ResizeBitmapTo(0, 10, 3, d, Numbered(4, 4));
  EXPECT_TRUE(d.Empty());
  // A flat picture must keep its exact colour, which holds only if the filter weights add up to
  // one, at the borders too.
  TBitmap p = Filled(9, 9, clTeal);
  ResizeBitmap(4, 5, 3, p);
  EXPECT_TRUE(SamePixels(p, Filled(4, 5, clTeal)));
}

// In place or from a copy, the same pixels; the key colour settings stay the
// picture's, for a 24-bit picture and for an indexed one.
TEST(BitmapUtilsTest, ResizeInPlaceMatchesResizeFromCopy) {
  struct TCase {
    TPixelFormat Format;
    int Quality;
  };
  for (const TCase c : {TCase{pf24bit, 3}, TCase{pf24bit, 0}, TCase{pf8bit, 3}}) {
    TBitmap p = Numbered(37, 23);
    if (c.Format != pf24bit) p.SetPixelFormat(c.Format);
    p.SetTransparentColor(clTeal);
    p.SetTransparent(true);
    TBitmap expected;
    // Reads from a temporary copy, because p itself is overwritten by the in-place call that
    // follows.
    ResizeBitmapTo(12, 40, c.Quality, expected, TBitmap(p));
    ResizeBitmap(12, 40, c.Quality, p);
    EXPECT_TRUE(SamePixels(p, expected)) << c.Format << " " << c.Quality;
    EXPECT_EQ(p.PixelFormat(), pf24bit);
    EXPECT_TRUE(p.Transparent());
    // Compares only the three colour bytes, since the top byte of a TColor can carry flags.
    EXPECT_EQ(p.TransparentColor() & 0xFFFFFF, clTeal);
  }
}

TEST(BitmapUtilsTest, FramedThumbnailIsCentredAndNeverEnlarged) {
  const TBitmap src = Numbered(40, 30);
  TBitmap dest(100, 100, pf24bit);
  TRect r;
  DrawFramedThumbnail(src, dest, clSilver, 5, 0, clBlack, r);
  // The margin of 5 leaves a 90 x 90 area. The 40 x 30 source already fits, so it keeps its size
  // and is centred: (100 - 40) / 2 = 30 and (100 - 30) / 2 = 35.
  EXPECT_EQ(r, TRect(30, 35, 70, 65));
  EXPECT_EQ(dest.GetPixel(29, 50), clSilver);
  EXPECT_EQ(dest.GetPixel(0, 0), clSilver);
  EXPECT_EQ(dest.GetPixel(30, 35), src.GetPixel(0, 0));
  EXPECT_EQ(dest.GetPixel(69, 64), src.GetPixel(39, 29));

  const TBitmap big = Filled(400, 100, clRed);
  DrawFramedThumbnail(big, dest, clSilver, 5, 0, clBlack, r);
  EXPECT_EQ(r, TRect(5, 39, 95, 61));  // 90 x 22 (22.5 rounded to even), centred
}

TEST(BitmapUtilsTest, FramedThumbnailWithShadowSize) {
  const TBitmap src = Filled(10, 10, clRed);
  TBitmap dest(50, 40, pf24bit);
  TRect r;
  DrawFramedThumbnail(src, dest, clWhite, 2, 4, clBlue, r);
  // Outer colour right and below, where the shadow (offset by its size) does not reach.
  EXPECT_EQ(dest.GetPixel(49, 0), clBlue);
  EXPECT_EQ(dest.GetPixel(0, 39), clBlue);
  // The soft shadow: 70 % fading outward in four rings, each darkening with a
  // little noise (-3..3); the farthest corner pixel only by 2 %.
  struct {
    int x, y, percent;
  } shade[] = {{46, 20, 56}, {48, 20, 28}, {20, 36, 56}, {20, 39, 14}, {49, 39, 2}};
  // The strength drops by fifths of 70 per ring: column 46 is the first, 70 * 4 / 5 = 56, and
  // column 48 the third, 28. For 56 the blue becomes 255 - 142 = 113, give or take the noise. Red
  // starts at 0, so noise alone can raise it.
  for (auto& s : shade) {
    const TColor c = dest.GetPixel(s.x, s.y);
    EXPECT_NEAR(GetBValue(c), 255 - s.percent * 255 / 100, 3) << s.x << "," << s.y;
    EXPECT_LE(GetRValue(c), 3) << s.x << "," << s.y;
  }
  EXPECT_EQ(dest.GetPixel(0, 0), 0xCCCCCC);      // light frame
  EXPECT_EQ(dest.GetPixel(45, 35), 0x555555);    // dark frame
  EXPECT_EQ(dest.GetPixel(3, 3), clWhite);
  // The shadow takes 4 pixels off each dimension before centring: (46 - 10) / 2 = 18 and (36 - 10)
  // / 2 = 13.
  EXPECT_EQ(r, TRect(18, 13, 28, 23));
}

TEST(BitmapUtilsTest, FindTrimRect) {
  TRect r;
  // When everything matches the key, the result is an empty rectangle at the bottom right corner,
  // (7, 5), not at the origin.
  FindTrimRect(Filled(7, 5, clWhite), 0, clWhite, r);
  EXPECT_EQ(r, TRect(7, 5, 7, 5));
  FindTrimRect(Filled(7, 5, clWhite), 0, clNone, r);
  EXPECT_EQ(r, TRect(7, 5, 7, 5));

  TBitmap b = Filled(10, 8, clWhite);
  b.Canvas().Brush.Color = clBlack;
  b.Canvas().FillRect(TRect(3, 2, 6, 5));
  FindTrimRect(b, 0, clWhite, r);
  EXPECT_EQ(r, TRect(3, 2, 6, 5));
  // Each side its own key: the middle pixel of that side.
  TBitmap sides = Filled(10, 8, clGreen);
  sides.Canvas().Brush.Color = clRed;
  sides.Canvas().FillRect(TRect(0, 0, 10, 1));  // top row red
  sides.Canvas().Brush.Color = clBlue;
  sides.Canvas().FillRect(TRect(9, 1, 10, 8));  // right column blue below it
  // The right column is blue except for the red pixel at (9, 0), and the left one is broken by red
  // at (0, 0). Both stay because they are judged over the full height, not after the top row is
  // gone.
  FindTrimRect(sides, 0, clNone, r);
  EXPECT_EQ(r, TRect(0, 1, 10, 8));  // only the red top row is uniform in its own key
  // Each side holds at least one pixel that is not green, so nothing may be cut.
  FindTrimRect(sides, 0, clGreen, r);
  EXPECT_EQ(r, TRect(0, 0, 10, 8));
  // Tolerance.
  TBitmap near = Filled(6, 6, RGB(250, 250, 250));
  // The channels differ from white by 255 - 250 = 5. The tolerance is inclusive: 5 trims
  // everything, 4 trims nothing.
  FindTrimRect(near, 5, clWhite, r);
  EXPECT_EQ(r, TRect(6, 6, 6, 6));
  FindTrimRect(near, 4, clWhite, r);
  EXPECT_EQ(r, TRect(0, 0, 6, 6));
}

TEST(BitmapUtilsTest, TileBitBltCutsTheLastTiles) {
  TBitmap tile = Numbered(10, 10);
  TBitmap dest = Filled(30, 20, clBlack);
  // The area is two and a half tiles wide and one and a half high. Tiling counts from the corner
  // (2, 3), not from the canvas origin, so the last pixel (26, 17) shows tile pixel (24 % 10, 14 %
  // 10) = (4, 4).
  TileBitBlt(dest.Canvas(), 2, 3, 25, 15, tile.Canvas(), 10, 10);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) {
      const bool inside = x >= 2 && x < 27 && y >= 3 && y < 18;
      EXPECT_EQ(dest.GetPixel(x, y), inside ? tile.GetPixel((x - 2) % 10, (y - 3) % 10) : clBlack) << x << "," << y;
    }
}

}  // namespace

TEST(FillRectFrame, PaintsFourBandsInItsColourWhateverBrushWasLeft) {
  TBitmap picture(10, 8);
  picture.FillColor(clWhite);
  TBitmap pattern(2, 2);
  pattern.FillColor(clBlue);
  // A brush bitmap takes precedence over the brush colour when filling, so the frame would come
  // out blue if this setting were still in force.
  picture.Canvas().Brush.Bitmap = &pattern;  // left over from earlier drawing
  FillRectFrame(picture.Canvas(), TRect(1, 1, 9, 7), clRed, 2);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 10; ++x) {
      const bool inside = x >= 1 && x < 9 && y >= 1 && y < 7;
      // The bands leave columns 3 to 6 of rows 3 and 4 white; the frame must not fill its inside.
      const bool band = inside && (x < 3 || x >= 7 || y < 3 || y >= 5);
      ASSERT_EQ(picture.GetPixel(x, y), band ? clRed : clWhite) << x << "," << y;
    }
}

namespace {

// Two 6 x 5 images keyed on fuchsia: a 2 x 2 red square at (1, 1), and blue
// everywhere but the top-left pixel.
TImageList ToolbarImages() {
  TImageList list{6, 5, clFuchsia, {}};
  TBitmap square = Filled(6, 5, clFuchsia);
  square.Canvas().Brush.Color = clRed;
  square.Canvas().FillRect(TRect(1, 1, 3, 3));
  TBitmap blue = Filled(6, 5, clBlue);
  blue.SetPixel(0, 0, clFuchsia);
  list.Images = {square, blue};
  return list;
}

// Expects a 32-bit picture, four bytes to a pixel in the order blue, green, red, alpha.
int Alpha(const TBitmap& b, int x, int y) { return b.ScanLine(y)[4 * x + 3]; }
// Points into the bitmap's own row, so the pointer is good only while that bitmap lives. Index 2
// is red.
const uint8_t* Bgr(const TBitmap& b, int x, int y) { return b.ScanLine(y) + 4 * x; }

}  // namespace

TEST(BitmapUtilsTest, ShadowedImageList) {
  const std::optional<TImageList> got = BuildShadowedImageList(ToolbarImages(), 37, 77);
  ASSERT_TRUE(got.has_value());
  ASSERT_EQ(got->Images.size(), 2u);
  EXPECT_EQ(got->Width, 6);
  EXPECT_EQ(got->Height, 5);
  const TBitmap& a = got->Images[0];
  ASSERT_EQ(a.PixelFormat(), pf32bit);
  for (int y = 1; y < 3; ++y)
    for (int x = 1; x < 3; ++x) EXPECT_EQ(Alpha(a, x, y), 255) << x << "," << y;
  EXPECT_GT(Bgr(a, 1, 1)[2], Bgr(a, 1, 1)[1] + 100) << "the image stays red under the light blur";
  // The shadow lies one pixel right of and below the image, partly opaque (at
  // most ShadowOpacity); it does not reach up or left.
  EXPECT_GT(Alpha(a, 3, 3), 0);
  // The limit is 37 * 255 / 100 = 94. The next check wants the shadow to fade outward along the
  // diagonal.
  EXPECT_LE(Alpha(a, 3, 3), 37 * 255 / 100);
  EXPECT_GT(Alpha(a, 3, 3), Alpha(a, 4, 4));
  for (auto [x, y] : {std::pair{0, 0}, {5, 0}, {0, 4}, {5, 4}}) EXPECT_EQ(Alpha(a, x, y), 0) << x << "," << y;
  // Shadow pixels are dark.
  EXPECT_LT(Bgr(a, 3, 3)[0], 200);

  // Zero opacity removes the shadow but must leave the image itself opaque.
  const std::optional<TImageList> flat = BuildShadowedImageList(ToolbarImages(), 0, 77);
  ASSERT_TRUE(flat.has_value());
  EXPECT_EQ(Alpha(flat->Images[0], 3, 3), 0);
  EXPECT_EQ(Alpha(flat->Images[0], 2, 2), 255);
}

TEST(BitmapUtilsTest, DisabledImageLists) {
  const std::optional<TImageList> soft = BuildDisabledImageList(ToolbarImages(), clWhite, 57, 77);
  ASSERT_TRUE(soft.has_value());
  ASSERT_EQ(soft->Images.size(), 2u);
  const TBitmap& a = soft->Images[0];
  ASSERT_EQ(a.PixelFormat(), pf32bit);
  EXPECT_EQ(Alpha(a, 1, 1), 255);
  EXPECT_EQ(Alpha(a, 4, 1), 0);
  // Neighbouring pixels, one keyed and one blue: the alpha has to jump from 0 to 255 without
  // bleeding across the edge.
  EXPECT_EQ(Alpha(soft->Images[1], 0, 0), 0);
  EXPECT_EQ(Alpha(soft->Images[1], 1, 0), 255);
  // Grey, lighter than the red's grey level: tinted 57 % toward white.
  const uint8_t* p = Bgr(a, 1, 1);
  EXPECT_EQ(p[0], p[1]);
  EXPECT_EQ(p[1], p[2]);
  EXPECT_GT(p[0], 150);

  const std::optional<TImageList> keyed = BuildDisabledImageListMasked(ToolbarImages(), clSilver, 57);
  ASSERT_TRUE(keyed.has_value());
  // The result is keyed on the new background instead of fuchsia, so its background pixels must
  // hold exactly that colour.
  EXPECT_EQ(keyed->KeyColour, clSilver);
  const TBitmap& k = keyed->Images[0];
  ASSERT_EQ(k.PixelFormat(), pf24bit);
  EXPECT_EQ(k.GetPixel(0, 0), clSilver);
  EXPECT_EQ(k.GetPixel(5, 4), clSilver);
  // Red's grey (0 + 0 + 255) div 3 = 85, then 57 % toward 192.
  const int g = 85 + 57 * (192 - 85) / 100;
  // Integer division gives 57 * 107 / 100 = 60, so each channel is 85 + 60 = 145.
  EXPECT_EQ(k.GetPixel(1, 1), RGB(g, g, g));
  EXPECT_EQ(keyed->Images[1].GetPixel(0, 0), clSilver);
}

TEST(BitmapUtilsTest, ImageListsAreTheSameAtOneThreadAndOnEveryCore) {
  // More images than threads, each its own drawing.
  TImageList many{16, 16, clFuchsia, {}};
  // The different remainders vary position and size from image to image, so results stored under
  // the wrong index would show. Left stays below right and top below bottom for all 13.
  for (int i = 0; i < 13; ++i) {
    TBitmap b = Filled(16, 16, clFuchsia);
    b.Canvas().Brush.Color = RGB(20 * i, 255 - 15 * i, 90);
    b.Canvas().FillRect(TRect(i % 5, i % 7, 6 + i % 9, 16 - i % 4));
    many.Images.push_back(b);
  }
  auto build = [&] {
    return std::vector<std::optional<TImageList>>{BuildShadowedImageList(many, 37, 77),
                                                  BuildDisabledImageList(many, clWhite, 57, 77),
                                                  BuildDisabledImageListMasked(many, clSilver, 57)};
  };
  std::vector<std::optional<TImageList>> one, every;
  {
    // The braces end this setting before the next one begins, while the results are declared
    // outside to outlive both.
    TScopedPixelThreads t(1);
    one = build();
  }
  {
    TScopedPixelThreads t(6);
    every = build();
  }
  for (size_t k = 0; k < one.size(); ++k) {
    // Both builds must have succeeded before either optional is dereferenced below.
    ASSERT_TRUE(one[k] && every[k]) << k;
    ASSERT_EQ(every[k]->Images.size(), many.Images.size()) << k;
    for (size_t i = 0; i < many.Images.size(); ++i)
      EXPECT_TRUE(SamePixels(every[k]->Images[i], one[k]->Images[i])) << "list " << k << " image " << i;
  }
}

TEST(BitmapUtilsTest, ImageListsFromAlphaImagesAndFailures) {
  // A 32-bit source: transparent pixels count as background.
  TImageList alpha{2, 1, clNone, {TBitmap(2, 1, pf32bit)}};
  uint8_t* q = alpha.Images[0].ScanLine(0);
  // The second pixel is red with alpha 0, and the list has no key colour, so only the alpha byte
  // can mark it as background.
  q[0] = 255, q[1] = 0, q[2] = 0, q[3] = 255;  // opaque blue, then fully transparent
  q[4] = 0, q[5] = 0, q[6] = 255, q[7] = 0;
  const std::optional<TImageList> keyed = BuildDisabledImageListMasked(alpha, clWhite, 57);
  ASSERT_TRUE(keyed.has_value());
  EXPECT_EQ(keyed->Images[0].GetPixel(1, 0), clWhite);
  const int g = 85 + 57 * (255 - 85) / 100;
  EXPECT_EQ(keyed->Images[0].GetPixel(0, 0), RGB(g, g, g));

  // No images is not an error: the result is a valid, empty list.
  TImageList empty{4, 4, clFuchsia, {}};
  const std::optional<TImageList> none = BuildDisabledImageList(empty, clWhite, 37, 77);
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->Images.empty());

  // A zero width is rejected even though this list has no images either.
  TImageList zero{0, 4, clFuchsia, {}};
  TImageList mixed = ToolbarImages();
  mixed.Images.push_back(Filled(5, 5, clRed));
  TImageList grey = ToolbarImages();
  grey.Images[1].SetPixelFormat(pf8bit);
  // One image of the wrong size, or one 8-bit image, makes the whole list fail; no partial list is
  // returned.
  for (const TImageList* bad : {&zero, &mixed, &grey}) {
    EXPECT_FALSE(BuildShadowedImageList(*bad, 37, 77).has_value());
    EXPECT_FALSE(BuildDisabledImageList(*bad, clWhite, 37, 77).has_value());
    EXPECT_FALSE(BuildDisabledImageListMasked(*bad, clWhite, 57).has_value());
  }
}
