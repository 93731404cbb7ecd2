/*
 * Checks the bitmap's memory layout, resizing, format conversion, scrolling and buffer exchange,
 * and the mapping of large pixel blocks. Many tests write through pixels and read raw bytes, or
 * the reverse, which ties coordinates, colour order and row padding together. The ways to resize
 * differ in what they leave behind: SetSize keeps old pixels and whitens new ones, SetSizeZeroed
 * clears each byte, and SetSizeForOverwrite is held to SetSize only outside the pixels once a
 * pixel takes a byte or more.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/Bitmap.h"
#include "platform/Exceptions.h"

TEST(Bitmap, RowsAreTopDownAlignedBgr) {
  TBitmap b(3, 2, pf24bit);
  // Three pixels take 9 bytes, rounded up to a multiple of 4.
  EXPECT_EQ(b.RowBytes(), 12u);
  b.SetPixel(1, 1, RGB(10, 20, 30));
  const uint8_t* row = b.ScanLine(1);
  // Pixel 1 starts at byte 3, blue first, so RGB(10, 20, 30) is stored as 30, 20, 10.
  EXPECT_EQ(row[3], 30);
  EXPECT_EQ(row[4], 20);
  EXPECT_EQ(row[5], 10);
  EXPECT_EQ(b.ScanLine(1) - b.ScanLine(0), 12);
  // Two rows, so 1 is the last valid index.
  EXPECT_THROW(b.ScanLine(2), EInvalidGraphicOperation);
}

TEST(Bitmap, SetSizeKeepsPixelsAndWhitensNewArea) {
  TBitmap b(2, 2);
  b.SetPixel(1, 1, clRed);
  b.SetSize(4, 3);
  EXPECT_EQ(b.GetPixel(1, 1), clRed);
  EXPECT_EQ(b.GetPixel(3, 2), clWhite);
  // Reading outside the picture answers -1, where ScanLine throws.
  EXPECT_EQ(b.GetPixel(4, 0), -1);
}

TEST(Bitmap, DefaultTransparentColour) {
  TBitmap b(4, 4);
  b.FillColor(clBlue);
  // The bottom left pixel, which supplies the default transparent colour.
  b.SetPixel(0, 3, RGB(1, 2, 3));
  // The colour comes back with an extra high bit set; clNone below comes back unchanged.
  EXPECT_EQ(b.TransparentColor(), RGB(1, 2, 3) | 0x02000000);
  b.SetTransparentColor(clRed);
  EXPECT_EQ(b.TransparentColor(), clRed | 0x02000000);
  b.SetTransparentColor(clNone);
  EXPECT_EQ(b.TransparentColor(), clNone);
  // Goes back to the bottom left pixel and drops the red set before.
  b.SetTransparentColor(clDefault);
  EXPECT_EQ(b.TransparentColor(), RGB(1, 2, 3) | 0x02000000);

  TBitmap mono(8, 8, pf1bit);
  mono.SetPixel(0, 7, clBlack);
  // With one bit a pixel the answer is white, though the bottom left pixel is black.
  EXPECT_EQ(mono.TransparentColor(), clWhite | 0x02000000);
}

// Grown indexed pictures: new pixels white, old ones kept, row padding zero.
TEST(Bitmap, GrownIndexedRowsAreWhiteWithZeroPadding) {
  for (TPixelFormat pf : {pf1bit, pf4bit, pf8bit}) {
    TBitmap b(2, 1, pf);
    b.SetPixel(0, 0, clBlack);
    b.SetSize(9, 3);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 9; ++x) EXPECT_EQ(b.GetPixel(x, y), x == 0 && y == 0 ? clBlack : clWhite) << pf << " " << x << "," << y;
    // Bytes that hold pixels, rounded up: 9 pixels take 2, 5 or 9 bytes at 1, 4 or 8 bits. The
    // rest of the row is padding.
    const size_t used = (9 * size_t(pf == pf1bit ? 1 : pf == pf4bit ? 4 : 8) + 7) / 8;
    for (int y = 0; y < 3; ++y)
      for (size_t i = used; i < size_t(b.RowBytes()); ++i) EXPECT_EQ(b.ScanLine(y)[i], 0) << pf << " row " << y;
  }
}

TEST(Bitmap, PaletteWideningTo24) {
  for (TPixelFormat pf : {pf1bit, pf4bit, pf8bit}) {
    TBitmap b(9, 3, pf);
    TPaletteEntries pal = b.Palette();
    // Gives index 0 the colour RGB(10, 20, 30), as the entry lists blue first.
    pal[0] = TRGBQuad{30, 20, 10, 0};  // B, G, R
    pal[1] = TRGBQuad{200, 150, 100, 0};
    b.SetPalette(pal);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 9; ++x) b.SetPixel(x, y, (x + y) % 2 ? RGB(100, 150, 200) : RGB(10, 20, 30));
    b.SetPixelFormat(pf24bit);
    ASSERT_EQ(b.PixelFormat(), pf24bit);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 9; ++x)
        ASSERT_EQ(b.GetPixel(x, y), (x + y) % 2 ? RGB(100, 150, 200) : RGB(10, 20, 30)) << pf << " " << x << "," << y;
  }
}

TEST(Bitmap, ThresholdTo1BitAnd32RoundTrip) {
  TBitmap b(2, 1);
  b.SetPixel(0, 0, RGB(200, 200, 200));
  b.SetPixel(1, 0, RGB(20, 40, 60));
  // The copy takes the lossy step to one bit, so b still has its colours for the round trip.
  TBitmap c = b;
  c.SetPixelFormat(pf1bit);
  EXPECT_EQ(c.GetPixel(0, 0), clWhite);
  EXPECT_EQ(c.GetPixel(1, 0), clBlack);
  b.SetPixelFormat(pf32bit);
  b.SetPixelFormat(pf24bit);
  EXPECT_EQ(b.GetPixel(1, 0), RGB(20, 40, 60));
}

TEST(Bitmap, HugeSizeRaisesInsteadOfCrashing) {
  TBitmap b;
  // Ten billion pixels exceed a 32-bit count, and the failed call must leave the picture empty.
  EXPECT_THROW(b.SetSize(100000, 100000), EOutOfResources);
  EXPECT_TRUE(b.Empty());
}

TEST(Bitmap, SetSizeZeroedGivesZeroBytesAndDropsPixels) {
  for (TPixelFormat format : {pf1bit, pf4bit, pf8bit, pf24bit, pf32bit}) {
    TBitmap b(7, 5, format);  // white, or the palette's white
    b.SetSizeZeroed(9, 3);
    ASSERT_EQ(b.Width(), 9);
    ASSERT_EQ(b.Height(), 3);
    ASSERT_EQ(b.RowBytes(), TBitmap::RowBytesFor(9, format));
    // Runs over whole rows, padding included.
    for (size_t i = 0; i < b.RowBytes() * 3; ++i) ASSERT_EQ(b.Bits()[i], 0) << "format " << int(format) << " byte " << i;
    // One side of zero is enough to make the picture empty.
    b.SetSizeZeroed(0, 3);
    EXPECT_TRUE(b.Empty());
  }
}

// A picture sized to be overwritten: the row padding holds what SetSize puts
// there, so a copy written over it gives the same bytes as before; an
// unchanged size keeps the pixels; pictures under a byte a pixel come white.
TEST(Bitmap, SetSizeForOverwriteMatchesSetSizeOutsideThePixels) {
  for (TPixelFormat format : {pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit}) {
    SCOPED_TRACE(int(format));
    for (int width : {1, 2, 3, 5, 7}) {
      // Height 2 against the target's 4 forces a real change of size at each width.
      TBitmap filled(0, 0, format), fresh(3, 2, format);
      filled.SetSize(width, 4);
      fresh.SetSizeForOverwrite(width, 4);
      ASSERT_EQ(fresh.Width(), width);
      ASSERT_EQ(fresh.Height(), 4);
      ASSERT_EQ(fresh.RowBytes(), filled.RowBytes());
      const int bpp = fresh.BitsPerPixel();
      // Below 8 bits used is 0, so whole rows are compared. At 24 bits and width 5, pixels fill 15
      // of 16 bytes and only the last is compared.
      const size_t used = bpp < 8 ? 0 : size_t(width) * size_t(bpp / 8);
      for (int y = 0; y < 4; ++y)
        for (size_t i = used; i < fresh.RowBytes(); ++i)
          ASSERT_EQ(fresh.ScanLine(y)[i], filled.ScanLine(y)[i]) << "width " << width << " row " << y << " byte " << i;
    }
    TBitmap kept(4, 3, format);
    kept.SetPixel(3, 2, clBlack);
    // Same size as before, so the pixel must survive.
    kept.SetSizeForOverwrite(4, 3);
    EXPECT_EQ(kept.GetPixel(3, 2), clBlack);
    kept.SetSizeForOverwrite(0, 3);
    EXPECT_TRUE(kept.Empty());
  }
}

// The mapped road of picture memory: huge-page aligned, zero, writable to its
// last byte, and given back whole (unmapping the wrong range would crash later).
TEST(PixelMemory, MappedBlocksAreAlignedZeroAndWritable) {
  constexpr size_t kHuge = size_t(2) << 20;
  // Sizes on, just past and far beyond a 2 MiB boundary, plus tiny ones that still need an aligned
  // block.
  for (size_t bytes : {size_t(1), size_t(4095), kHuge, kHuge + 1, 9 * kHuge + 123}) {
    SCOPED_TRACE(bytes);
    // Mapping again after each release brings out a range that was unmapped wrongly.
    for (int round = 0; round < 3; ++round) {
      auto* p = static_cast<uint8_t*>(MapPixelMemory(bytes));
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(uintptr_t(p) % kHuge, 0u);
      // A step just under 4096 reaches each 4 KiB page without testing every byte.
      for (size_t i = 0; i < bytes; i += 4093) ASSERT_EQ(p[i], 0);
      EXPECT_EQ(p[bytes - 1], 0);
      p[0] = 1, p[bytes - 1] = 2;
      // The release takes the same byte count as the mapping.
      UnmapPixelMemory(p, bytes);
    }
  }
  // Large pictures take that road outside sanitised builds.
  TBitmap big(3000, 1500, pf24bit);
  EXPECT_EQ(big.GetPixel(2999, 1499), clWhite);
  big.SetSizeZeroed(3100, 1400);
  EXPECT_EQ(big.GetPixel(3099, 1399), clBlack);
}

TEST(Bitmap, ScrollContentMovesPixelsWithoutWrapping) {
  // A shift by the full width 4 or height 3 leaves nothing to move and answers false, as does one
  // bit a pixel.
  struct Case {
    TPixelFormat format;
    int dx, dy;
    bool moved;
  } Cases[] = {{pf24bit, 1, 1, true},  {pf32bit, -2, 0, true}, {pf8bit, 0, -1, true},
               {pf24bit, 4, 0, false}, {pf24bit, 0, -3, false}, {pf1bit, 1, 0, false}};
  for (const Case& c : Cases) {
    TBitmap b(4, 3, c.format);
    // Keeps the pixel size at 1 or more for formats under a byte.
    const int px = std::max(b.BitsPerPixel() / 8, 1);
    // The largest value is 2 * 37 + 15 * 5 + 1 = 150, so nothing wraps and no two bytes are alike.
    for (int y = 0; y < 3; ++y)
      for (size_t i = 0; i < b.RowBytes(); ++i) b.ScanLine(y)[i] = uint8_t(y * 37 + i * 5 + 1);
    const TBitmap before = b;
    EXPECT_EQ(b.ScrollContent(c.dx, c.dy), c.moved);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4 && c.format != pf1bit; ++x) {
        // The pixel that should have landed here. With dx = 1, column 0 would come from -1, so it
        // keeps its old bytes.
        const int sx = x - c.dx, sy = y - c.dy;
        const bool fromSource = c.moved && sx >= 0 && sx < 4 && sy >= 0 && sy < 3;
        for (int k = 0; k < px; ++k)
          EXPECT_EQ(b.ScanLine(y)[x * px + k], fromSource ? before.ScanLine(sy)[sx * px + k] : before.ScanLine(y)[x * px + k])
              << c.dx << "," << c.dy << " at " << x << "," << y;
      }
    if (c.format == pf1bit) EXPECT_EQ(b.ScanLine(0)[0], before.ScanLine(0)[0]);
  }
}

TEST(Bitmap, ExchangePixelsSwapsOnlyTheBuffersOfPicturesOfOneShape) {
  TBitmap a(5, 3), b(5, 3);
  a.FillColor(clRed);
  b.FillColor(clBlue);
  b.SetTransparentColor(clBlue);
  b.SetTransparent(true);
  ASSERT_TRUE(a.ExchangePixels(b));
  EXPECT_EQ(a.GetPixel(4, 2), clBlue);
  EXPECT_EQ(b.GetPixel(0, 0), clRed);
  EXPECT_FALSE(a.Transparent());  // the settings stay where they were
  EXPECT_TRUE(b.Transparent());
  // Each entry differs from a in just one of width, height and format; each must be refused with a
  // unchanged.
  const struct {
    int w, h;
    TPixelFormat f;
  } others[] = {{6, 3, pf24bit}, {5, 4, pf24bit}, {5, 3, pf8bit}};
  for (const auto& o : others) {
    TBitmap c(o.w, o.h, o.f);
    EXPECT_FALSE(a.ExchangePixels(c)) << o.w << "x" << o.h;
    EXPECT_EQ(a.GetPixel(0, 0), clBlue);
  }
  const TPixelBytes taken = a.TakePixels();
  // 5 pixels at 24 bits make rows of 16 bytes, 48 in all. The buffer leaves with the caller, and a
  // is empty afterwards.
  EXPECT_EQ(taken.size(), a.RowBytesFor(5, pf24bit) * 3);
  EXPECT_TRUE(a.Empty());
  EXPECT_EQ(a.RowBytes(), 0u);
}
