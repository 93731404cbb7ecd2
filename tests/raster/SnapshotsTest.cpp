/*
 * Checks snapshots of picture rectangles, TBmp24 with full colour and TBmp8 with one byte per
 * pixel for masks: taking them, putting them back whole, by percent or through a mask, and
 * exchanging them with the live picture. A rectangle is clipped first, and its clipped size must
 * match the snapshot. A snapshot may own a packed copy or take over a picture's padded buffer, and
 * the tests run the same operations on both and compare. Large rectangles are repeated with one
 * and several threads, which must not change a byte.
 */
#include "raster/pixels/Snapshots.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "RasterTestUtil.h"
#include "ThreadsTestUtil.h"
#include "raster/pixels/ParallelRows.h"
#include "raster/pixels/Paste24.h"

using namespace rastertest;

TEST(Snapshots, StoreKeepsThePartInsideAndRestoresOnlyTheSameClippedSize) {
  const TBitmap original = Numbered(10, 8);
  TBmp24 snap;
  // Columns 6 to 9 and rows 5 to 7 remain, 4 x 3 pixels, stored as 36 bytes without row padding.
  snap.Store(&original, Rect(6, 5, 14, 12));  // sticks out right and bottom
  EXPECT_EQ(snap.Width(), 4);
  EXPECT_EQ(snap.Height(), 3);
  EXPECT_EQ(snap.DataSize(), 4u * 3 * 3);

  TBitmap pic = Filled(10, 8, clBlack);
  snap.Restore(pic, Rect(6, 6, 14, 12));  // clipped to 4 x 2: nothing
  EXPECT_TRUE(SamePixels(pic, Filled(10, 8, clBlack)));
  // The corners are put in order before clipping, so this restores just like the rectangle used
  // for Store.
  snap.Restore(pic, Rect(14, 12, 6, 5));  // same rectangle with swapped corners
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 10; ++x)
      ASSERT_EQ(pic.GetPixel(x, y), (x >= 6 && y >= 5) ? original.GetPixel(x, y) : clBlack) << x << "," << y;

  TBmp24 outside;
  outside.Store(&original, Rect(20, 20, 30, 30));
  EXPECT_EQ(outside.Width(), 0);
  outside.Store(nullptr, Rect(0, 0, 3, 3));
  EXPECT_EQ(outside.DataSize(), 0u);
  EXPECT_EQ(outside.TransparentColor(), clNone);
}

TEST(Snapshots, RestoreSetsTransparencyAndPercentDoesNot) {
  TBitmap pic = Grey(4, 4, 100);
  pic.SetTransparentColor(clRed);
  pic.SetTransparent(true);
  TBmp24 snap;
  snap.StoreAll(&pic);
  pic = Grey(4, 4, 200);
  pic.SetTransparent(false);

  struct Case {
    int percent, want;
  } cases[] = {{0, 200}, {-5, 200}, {50, 150}, {30, 170}, {100, 100}, {250, 100}};
  for (const Case& c : cases) {
    TBitmap p = pic;
    // At 50 percent the value is 200 + 50 x (100 - 200) / 100 = 150. Zero or less leaves the
    // picture alone, and more than 100 acts as 100.
    snap.RestorePercent(p, UnboundedRect, c.percent);
    EXPECT_EQ(GetRValue(p.GetPixel(3, 3)), c.want) << c.percent;
    EXPECT_FALSE(p.Transparent());
  }
  snap.Restore(pic, UnboundedRect);
  EXPECT_TRUE(pic.Transparent());
  // The stored colour comes back with 0x02000000 set in addition to clRed.
  EXPECT_EQ(pic.TransparentColor(), clRed | 0x02000000);
  EXPECT_TRUE(SamePixels(pic, Grey(4, 4, 100)));
}

TEST(Snapshots, RestoreMasked) {
  TBitmap pic = Grey(3, 2, 10);
  TBmp24 snap;
  snap.StoreAll(&pic);
  struct Case {
    int maskByte, want;
  } cases[] = {{255, 200}, {0, 10}, {128, 200 + 127 * (10 - 200) / 255}};
  // The mask protects the live picture: 255 keeps it and 0 restores fully. Byte 128 gives weight
  // 127, and 200 - 127 x 190 / 255 is 200 - 94 = 106.
  for (const Case& c : cases) {
    TBitmap p = Grey(3, 2, 200);
    const TBitmap mask = Grey(3, 2, c.maskByte);
    snap.RestoreMasked(p, UnboundedRect, &mask);
    EXPECT_EQ(GetRValue(p.GetPixel(1, 1)), c.want) << c.maskByte;
  }
  // Percent with one mask byte per pixel of the rectangle.
  TBitmap p = Grey(3, 2, 200);
  const uint8_t bytes[6] = {0, 255, 128, 0, 0, 0};
  // The percentage scales the mask weight first: 50 x 255 / 100 = 127 for byte 0, and 50 x 127 /
  // 100 = 63 for byte 128. The second gives 200 - 46 = 154.
  snap.RestorePercentMasked(p, UnboundedRect, 50, bytes);
  EXPECT_EQ(GetRValue(p.GetPixel(0, 0)), 200 + 127 * (10 - 200) / 255);
  EXPECT_EQ(GetRValue(p.GetPixel(1, 0)), 200);
  EXPECT_EQ(GetRValue(p.GetPixel(2, 0)), 200 + 63 * (10 - 200) / 255);
  // Too few mask bytes: nothing.
  TBitmap q = Grey(3, 2, 200);
  snap.RestorePercentMasked(q, UnboundedRect, 50, std::span<const uint8_t>(bytes, 5));
  EXPECT_TRUE(SamePixels(q, Grey(3, 2, 200)));
}

TEST(Snapshots, SwapTwiceIsTheIdentity) {
  const TBitmap before = Numbered(9, 7);
  TBitmap pic = before;
  pic.SetTransparentColor(clRed);
  TBmp24 snap;
  snap.Store(&pic, Rect(2, 1, 8, 5));
  // A copy of the snapshot before any exchange, to compare with after the second one.
  const TBmp24 stored = snap;
  for (int y = 1; y < 5; ++y)
    for (int x = 2; x < 8; ++x) pic.SetPixel(x, y, RGB(x * 20, 255, y));
  // The transparent colour travels with the pixels, so it is changed here too and must swap over
  // and back.
  pic.SetTransparentColor(clNone);
  const TBitmap edited = pic;

  // After this the snapshot holds the edit and the picture the old state, so one snapshot serves
  // to undo and, swapped again, to redo.
  snap.Swap(pic, Rect(2, 1, 8, 5));
  EXPECT_TRUE(SamePixels(pic, before)) << FirstDifference(pic, before);
  EXPECT_EQ(pic.TransparentColor(), clRed | 0x02000000);
  EXPECT_EQ(snap.TransparentColor(), clNone);

  snap.Swap(pic, Rect(2, 1, 8, 5));
  EXPECT_TRUE(SamePixels(pic, edited));
  EXPECT_EQ(pic.TransparentColor(), clNone);
  ASSERT_EQ(snap.DataSize(), stored.DataSize());
  EXPECT_EQ(0, std::memcmp(snap.Data(), stored.Data(), snap.DataSize()));
  EXPECT_EQ(snap.TransparentColor(), stored.TransparentColor());
}

TEST(Snapshots, SwapAllExchangesSizes) {
  TBitmap pic = Numbered(10, 10);
  const TBitmap first = pic;
  const TBitmap other = Numbered(20, 5, 9);
  TBmp24 snap;
  snap.StoreAll(&other);
  snap.SwapAll(pic);
  // SwapAll takes no rectangle and does not need equal sizes: the picture becomes 20 x 5 and the
  // snapshot 10 x 10.
  EXPECT_EQ(pic.Width(), 20);
  EXPECT_EQ(pic.Height(), 5);
  EXPECT_TRUE(SamePixels(pic, other));
  EXPECT_EQ(snap.Width(), 10);
  EXPECT_EQ(snap.Height(), 10);
  TBitmap back;
  snap.RestoreAll(back);
  EXPECT_TRUE(SamePixels(back, first));

  TBitmap mask = Grey(3, 4, 7);
  TBmp8 m;
  const TBitmap otherMask = Grey(6, 2, 90);
  m.StoreAll(&otherMask);
  m.SwapAll(mask);
  EXPECT_TRUE(SamePixels(mask, otherMask));
  EXPECT_EQ(m.Width(), 3);
  EXPECT_EQ(m.Height(), 4);
  // The last of the 3 x 4 packed bytes.
  EXPECT_EQ(m.Data()[11], 7);
}

// Rows long enough for the 16-pixel blocks, with and without a tail, and
// offsets that leave the rows unaligned.
TEST(Snapshots, Bmp8SwapOfLongRows) {
  for (int w : {1, 15, 16, 17, 31, 33, 100}) {
    const TBitmap live = Noisy(w + 5, 3, uint32_t(w));
    const TBitmap stored = Noisy(w + 5, 3, uint32_t(w + 99));
    // Starting at column 3 puts the first pixel 9 bytes into the row. Rows 1 and 2 are swapped and
    // row 0 must stay.
    const TRect r(3, 1, 3 + w, 3);
    TBmp8 snap;
    snap.Store(&stored, r);
    TBitmap pic = live;
    snap.Swap(pic, r);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < w + 5; ++x) {
        const bool inside = PtInRect(r, TPoint(x, y));
        // A TColor has blue in its third byte, hence the shift by 16, while in a row blue comes
        // first.
        const uint8_t g = uint8_t(stored.GetPixel(x, y) >> 16);  // the first byte (blue)
        EXPECT_EQ(pic.GetPixel(x, y), inside ? RGB(g, g, g) : live.GetPixel(x, y)) << w << " " << x << "," << y;
        // The snapshot is packed, w bytes per row, so its index counts from the corner (3, 1) of
        // the rectangle.
        if (inside) EXPECT_EQ(snap.Data()[(y - 1) * w + (x - 3)], uint8_t(live.GetPixel(x, y) >> 16)) << w;
      }
  }
}

TEST(Snapshots, Bmp8StoresTheFirstByteAndWritesAllThree) {
  TBitmap mask(2, 1);
  mask.SetPixel(0, 0, RGB(1, 2, 3));  // bytes B=3, G=2, R=1
  mask.SetPixel(1, 0, RGB(9, 9, 9));
  TBmp8 snap;
  snap.StoreAll(&mask);
  EXPECT_EQ(snap.Data()[0], 3);
  TBitmap other = Grey(2, 1, 50);
  other.SetPixel(1, 0, RGB(40, 50, 60));
  // Only blue survives a trip through a TBmp8. The pixel RGB(40, 50, 60) is kept as 60, and the
  // stored 3 is written back as RGB(3, 3, 3).
  snap.Swap(other, UnboundedRect);
  EXPECT_EQ(other.GetPixel(0, 0), RGB(3, 3, 3));
  EXPECT_EQ(other.GetPixel(1, 0), RGB(9, 9, 9));
  EXPECT_EQ(snap.Data()[0], 50);
  EXPECT_EQ(snap.Data()[1], 60);

  // Percent and masked restores of a mask.
  TBmp8 s;
  const TBitmap g100 = Grey(2, 2, 100);
  s.StoreAll(&g100);
  struct Case {
    int percent, want;
  } cases[] = {{0, 200}, {50, 150}, {100, 100}};
  for (const Case& c : cases) {
    TBitmap p = Grey(2, 2, 200);
    s.RestorePercent(p, UnboundedRect, c.percent);
    EXPECT_EQ(p.GetPixel(1, 1), RGB(c.want, c.want, c.want)) << c.percent;
  }
  TBitmap p = Grey(2, 2, 200);
  const TBitmap other255 = Grey(2, 2, 255), other0 = Grey(2, 2, 0);
  // Same sense as for colour snapshots: a mask of 255 keeps the live value, and 0 restores the
  // stored one.
  s.RestoreMasked(p, UnboundedRect, &other255);
  EXPECT_EQ(GetRValue(p.GetPixel(0, 0)), 200);
  s.RestoreMasked(p, UnboundedRect, &other0);
  EXPECT_EQ(p.GetPixel(0, 0), RGB(100, 100, 100));
}

// Snapshots large enough to be taken and put back in bands: the same bytes as
// on one thread, for the picture and for the mask's first bytes.
TEST(Snapshots, LargeStoreAndRestoreOverEveryCore) {
  TBitmap pic(1401, 1300, pf24bit);
  // Neighbouring rows differ by 13 in each byte, so a band copied to the wrong row cannot pass as
  // correct.
  for (int y = 0; y < pic.Height(); ++y)
    for (size_t i = 0; i < size_t(pic.Width()) * 3; ++i) pic.ScanLine(y)[i] = uint8_t(y * 13 + i * 3);
  const TRect r(2, 3, 1400, 1299);
  TBmp24 one, many;
  TBmp8 oneMask, manyMask;
  {
    // The thread count holds to the end of the block, which is why each run has its own braces.
    TScopedPixelThreads Threads(1);
    one.Store(&pic, r);
    oneMask.Store(&pic, r);
  }
  {
    TScopedPixelThreads Threads(4);
    many.Store(&pic, r);
    manyMask.Store(&pic, r);
  }
  ASSERT_EQ(many.DataSize(), one.DataSize());
  EXPECT_EQ(std::memcmp(many.Data(), one.Data(), one.DataSize()), 0);
  ASSERT_EQ(manyMask.DataSize(), oneMask.DataSize());
  EXPECT_EQ(std::memcmp(manyMask.Data(), oneMask.Data(), oneMask.DataSize()), 0);

  const TBitmap before = pic;
  // Blackening the picture first means that matching bytes afterwards can only come from the
  // snapshot.
  pic.FillColor(clBlack);
  TBitmap whole;
  {
    TScopedPixelThreads Threads(4);
    many.Restore(pic, r);
    TBmp24 all;
    all.StoreAll(&before);
    all.RestoreAll(whole);
  }
  for (int y = r.Top; y < r.Bottom; ++y)
    ASSERT_EQ(std::memcmp(pic.ScanLine(y) + r.Left * 3, before.ScanLine(y) + r.Left * 3, size_t(r.Width()) * 3), 0);
  // The corner outside the rectangle keeps its black.
  EXPECT_EQ(pic.GetPixel(0, 0), clBlack);
  ASSERT_EQ(whole.RowBytes(), before.RowBytes());
  // This compares the padding too: 1401 pixels take 4203 bytes in a row of 4204.
  EXPECT_EQ(std::memcmp(whole.Bits(), before.Bits(), before.RowBytes() * size_t(before.Height())), 0);
}

// A snapshot that adopts a picture's buffer (rows padded to 4 bytes) is put
// back, faded, masked and exchanged exactly as a stored copy of it.
TEST(Snapshots, AnAdoptedPictureActsAsAStoredCopy) {
  const TBitmap mask = Numbered(7, 5);
  struct TCase {
    const char* name;
    void (*op)(TBmp24&, TBitmap&, const TBitmap&);
  } cases[] = {
      {"Restore", [](TBmp24& s, TBitmap& p, const TBitmap&) { s.Restore(p, Rect(0, 0, 7, 5)); }},
      {"RestoreAll", [](TBmp24& s, TBitmap& p, const TBitmap&) { s.RestoreAll(p); }},
      {"RestorePercent", [](TBmp24& s, TBitmap& p, const TBitmap&) { s.RestorePercent(p, Rect(0, 0, 7, 5), 40); }},
      {"RestoreMasked", [](TBmp24& s, TBitmap& p, const TBitmap& m) { s.RestoreMasked(p, Rect(0, 0, 7, 5), &m); }},
      {"Swap", [](TBmp24& s, TBitmap& p, const TBitmap&) { s.Swap(p, Rect(0, 0, 7, 5)); }},
      {"SwapAll", [](TBmp24& s, TBitmap& p, const TBitmap&) { s.SwapAll(p); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The padding is the point of this size: an operation that stepped 21 bytes through the
    // adopted buffer instead of 24 would skew each row after the first.
    TBitmap before = Numbered(7, 5);  // 21 bytes a row, 24 with the padding
    before.SetTransparentColor(clRed);
    before.SetTransparent(true);
    TBmp24 stored, adopted;
    stored.Store(&before, Rect(0, 0, 7, 5));
    TBitmap given(before);
    adopted.Adopt(std::move(given));
    // Adopt takes the buffer itself and leaves the given picture empty.
    EXPECT_TRUE(given.Empty());
    EXPECT_EQ(adopted.Stride(), before.RowBytes());
    EXPECT_EQ(adopted.Width(), 7);
    EXPECT_EQ(adopted.Transparent(), true);
    TBitmap a = Filled(7, 5, clBlue), b = Filled(7, 5, clBlue);
    // Each operation runs once on either kind of snapshot, over equal blue pictures, so the stored
    // copy serves as the reference.
    c.op(stored, a, mask);
    c.op(adopted, b, mask);
    EXPECT_TRUE(SamePixels(a, b));
    EXPECT_EQ(a.Transparent(), b.Transparent());
    // What the exchanges left in the snapshots is the same too.
    TBitmap ra = Filled(7, 5, clWhite), rb = Filled(7, 5, clWhite);
    // After Swap and SwapAll the snapshots hold the former blue picture; after the other
    // operations they still hold the original.
    stored.RestoreAll(ra);
    adopted.RestoreAll(rb);
    EXPECT_TRUE(SamePixels(ra, rb));
  }
}

// A mask taken over whole acts as one stored by its first bytes: every
// operation gives the same bytes, and so do the snapshots afterwards.
TEST(Snapshots, AnAdoptedMaskActsAsAStoredCopy) {
  // A grey mask of 7 x 5 (21 bytes a row, 24 with the padding).
  TBitmap grey = Numbered(7, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) {
      uint8_t* p = grey.ScanLine(y) + 3 * x;
      // The mask has to be grey for this comparison. A stored mask writes its one byte to all
      // three channels, while an adopted one still has its own three.
      p[1] = p[2] = p[0];
    }
  const TBitmap other = Grey(7, 5, 90);
  struct TCase {
    const char* name;
    void (*op)(TBmp8&, TBitmap&, const TBitmap&);
  } cases[] = {
      {"Restore", [](TBmp8& s, TBitmap& p, const TBitmap&) { s.Restore(p, Rect(0, 0, 7, 5)); }},
      {"RestoreAll", [](TBmp8& s, TBitmap& p, const TBitmap&) { s.RestoreAll(p); }},
      {"RestorePercent", [](TBmp8& s, TBitmap& p, const TBitmap&) { s.RestorePercent(p, Rect(0, 0, 7, 5), 40); }},
      {"RestoreMasked", [](TBmp8& s, TBitmap& p, const TBitmap& m) { s.RestoreMasked(p, Rect(0, 0, 7, 5), &m); }},
      {"Swap", [](TBmp8& s, TBitmap& p, const TBitmap&) { s.Swap(p, Rect(0, 0, 7, 5)); }},
      {"SwapAll", [](TBmp8& s, TBitmap& p, const TBitmap&) { s.SwapAll(p); }},
      {"SwapAll of another size", [](TBmp8& s, TBitmap& p, const TBitmap&) {
         // A picture of 3 x 2 replaces the one prepared, so the snapshots change size as well.
         p = Grey(3, 2, 17);
         s.SwapAll(p);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TBmp8 stored, adopted;
    stored.StoreAll(&grey);
    TBitmap given(grey);
    adopted.Adopt(std::move(given));
    EXPECT_TRUE(given.Empty());
    EXPECT_EQ(adopted.Width(), 7);
    EXPECT_EQ(adopted.Height(), 5);
    // An adopted mask holds whole rows, 24 x 5 = 120 bytes, where the stored one needs 35.
    EXPECT_EQ(adopted.HeldBytes(), grey.RowBytes() * 5);
    // No copy into a buffer that is not there.
    EXPECT_FALSE(adopted.CanStoreInPlace(&grey, Rect(0, 0, 7, 5)));
    TBitmap a = Grey(7, 5, 200), b = Grey(7, 5, 200);
    c.op(stored, a, other);
    c.op(adopted, b, other);
    EXPECT_TRUE(SamePixels(a, b));
    ASSERT_EQ(stored.Width(), adopted.Width());
    // Unlike HeldBytes, DataSize and Data speak of one byte per pixel for both kinds, so they can
    // be compared directly.
    ASSERT_EQ(stored.DataSize(), adopted.DataSize());
    EXPECT_EQ(std::memcmp(stored.Data(), adopted.Data(), stored.DataSize()), 0);
    TBitmap ra = Grey(1, 1, 0), rb = Grey(1, 1, 0);
    stored.RestoreAll(ra);
    adopted.RestoreAll(rb);
    EXPECT_TRUE(SamePixels(ra, rb));
  }
}

// Exchanging a taken-over mask twice gives back both masks byte for byte,
// sizes included, without taking their first bytes.
TEST(Snapshots, AnAdoptedMaskSwapsWhole) {
  // Coloured pictures on purpose: reducing them to first bytes at any point would lose green and
  // red, and the comparisons would fail.
  const TBitmap old = Numbered(9, 4), now = Numbered(4, 3);
  TBmp8 s;
  TBitmap given(old), live(now);
  s.Adopt(std::move(given));
  // Both sides change hands whole, so the snapshot now holds the 4 x 3 picture with 12 bytes a
  // row.
  s.SwapAll(live);
  EXPECT_TRUE(SamePixels(live, old));
  EXPECT_EQ(s.Width(), 4);
  EXPECT_EQ(s.HeldBytes(), now.RowBytes() * 3);
  s.SwapAll(live);
  EXPECT_TRUE(SamePixels(live, now));
  TBitmap back;
  s.RestoreAll(back);
  EXPECT_TRUE(SamePixels(back, old));
  // A mask of another depth is stored as Store does.
  TBitmap indexed(5, 2, pf8bit), copy(indexed);
  TBmp8 t, u;
  t.Adopt(std::move(copy));
  u.StoreAll(&indexed);
  // One byte for each of the 5 x 2 pixels, without the padding of the 8-bit rows.
  EXPECT_EQ(t.HeldBytes(), 10u);
  ASSERT_EQ(t.DataSize(), u.DataSize());
  EXPECT_EQ(std::memcmp(t.Data(), u.Data(), t.DataSize()), 0);
}

// The partial restores over a rectangle large enough for bands: the same
// bytes on one thread as on many, and through a mask of full, empty and
// partial bytes the same as the weighted mix pixel by pixel.
TEST(Snapshots, LargePartialRestoresOverEveryCore) {
  const int W = 700, H = 600;
  TBitmap before(W, H, pf24bit), after(W, H, pf24bit), mask(W, H, pf24bit);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      // The moduli are different primes, so the pattern does not line up with the bands and a
      // shifted row stands out.
      before.SetPixel(x, y, RGB(x % 251, y % 241, (x + y) % 239));
      after.SetPixel(x, y, RGB((x * 7) % 256, (y * 3) % 256, 200));
      // Whole bands of 0 and 255 with a ramp between them.
      const int m = x < 200 ? 0 : x < 400 ? 255 : (x * 5 + y) % 256;
      mask.SetPixel(x, y, RGB(m, m, m));
    }
  const TRect r(3, 2, 690, 597);
  // One byte per pixel of the rectangle, indexed from its own corner, as RestorePercentMasked
  // expects; the mask picture is indexed by picture coordinates instead.
  std::vector<uint8_t> maskBytes(size_t(r.Width()) * r.Height());
  for (int y = 0; y < r.Height(); ++y)
    for (int x = 0; x < r.Width(); ++x) maskBytes[size_t(y) * r.Width() + x] = uint8_t(GetRValue(mask.GetPixel(r.Left + x, r.Top + y)));
  struct TCase {
    const char* name;
    void (*op)(TBmp24&, TBmp8&, TBitmap&, const TBitmap&, const std::vector<uint8_t>&, TRect);
  } cases[] = {
      {"RestoreMasked", [](TBmp24& s, TBmp8&, TBitmap& p, const TBitmap& m, const std::vector<uint8_t>&, TRect r) {
         s.RestoreMasked(p, r, &m);
       }},
      {"RestorePercent", [](TBmp24& s, TBmp8&, TBitmap& p, const TBitmap&, const std::vector<uint8_t>&, TRect r) {
         s.RestorePercent(p, r, 60);
       }},
      {"RestorePercentMasked",
       [](TBmp24& s, TBmp8&, TBitmap& p, const TBitmap&, const std::vector<uint8_t>& b, TRect r) {
         s.RestorePercentMasked(p, r, 60, b);
       }},
      {"mask Restore", [](TBmp24&, TBmp8& g, TBitmap& p, const TBitmap&, const std::vector<uint8_t>&, TRect r) {
         g.Restore(p, r);
       }},
      {"mask RestorePercent", [](TBmp24&, TBmp8& g, TBitmap& p, const TBitmap&, const std::vector<uint8_t>&, TRect r) {
         g.RestorePercent(p, r, 60);
       }},
      {"mask RestoreMasked", [](TBmp24&, TBmp8& g, TBitmap& p, const TBitmap& m, const std::vector<uint8_t>&, TRect r) {
         g.RestoreMasked(p, r, &m);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The function builds its snapshots and target afresh on every call, so no run sees what an
    // earlier one changed.
    ExpectSameOnEveryCore([&] {
      TBmp24 s;
      TBmp8 g;
      s.Store(&before, r);
      g.Store(&before, r);
      TBitmap p = after;
      c.op(s, g, p, mask, maskBytes, r);
      return p;
    });
  }
  // Each byte against its rule: b + w x (a - b) / d, truncated toward zero.
  struct TRule {
    // Each rule pairs an operation with the weight it gives a mask byte and the divisor that goes
    // with it. RestorePercent ignores the mask and divides by 100, the two others by 255.
    const char* name;
    void (*op)(TBmp24&, TBitmap&, const TBitmap&, const std::vector<uint8_t>&, TRect);
    int (*weight)(int maskByte);
    int divisor;
  } rules[] = {
      {"RestoreMasked", [](TBmp24& s, TBitmap& p, const TBitmap& m, const std::vector<uint8_t>&, TRect r) {
         s.RestoreMasked(p, r, &m);
       }, [](int m) { return 255 - m; }, 255},
      {"RestorePercent", [](TBmp24& s, TBitmap& p, const TBitmap&, const std::vector<uint8_t>&, TRect r) {
         s.RestorePercent(p, r, 60);
       }, [](int) { return 60; }, 100},
      {"RestorePercentMasked", [](TBmp24& s, TBitmap& p, const TBitmap&, const std::vector<uint8_t>& b, TRect r) {
         s.RestorePercentMasked(p, r, 60, b);
       }, [](int m) { return 60 * (255 - m) / 100; }, 255},
  };
  for (const TRule& c : rules) {
    SCOPED_TRACE(c.name);
    TBmp24 s;
    // The snapshot is the old side of the mix, and the live picture p starts as the new side.
    s.Store(&before, r);
    TBitmap p = after;
    c.op(s, p, mask, maskBytes, r);
    // Every seventh row and third column is enough to hit all three mask zones and the pixels
    // outside the rectangle.
    for (int y = 0; y < H; y += 7)
      for (int x = 0; x < W; x += 3) {
        const TColor got = p.GetPixel(x, y), was = after.GetPixel(x, y), old = before.GetPixel(x, y);
        if (!PtInRect(r, TPoint(x, y))) {
          ASSERT_EQ(got, was) << x << "," << y;
          continue;
        }
        const int k = c.weight(GetRValue(mask.GetPixel(x, y))), d = c.divisor;
        // Division truncates toward zero in both directions. From 200 toward 100 with weight 63 of
        // 255 the step is -24.7, cut to -24, which gives 176 and not 175.
        auto mix = [k, d](int a, int b) { return a + k * (b - a) / d; };
        ASSERT_EQ(got, RGB(mix(GetRValue(was), GetRValue(old)), mix(GetGValue(was), GetGValue(old)),
                           mix(GetBValue(was), GetBValue(old))))
            << x << "," << y;
      }
  }
}

// Storing a rectangle of the size held again copies into the held buffer;
// another size, an adopted buffer or no picture is refused and changes nothing.
TEST(Snapshots, StoreInPlaceOnlyAtTheHeldSize) {
  const TBitmap first = Numbered(9, 7), second = Filled(9, 7, clRed);
  TBmp24 s;
  s.Store(&first, Rect(1, 1, 6, 5));
  // Kept to show that a store in place reuses this buffer instead of allocating another.
  const uint8_t* held = s.Data();
  EXPECT_TRUE(s.StoreInPlace(&second, Rect(4, 3, 12, 9)));  // clipped to 5 x 4
  EXPECT_EQ(s.Data(), held);
  TBitmap p = Filled(9, 7, clBlack);
  // Only the clipped size has to match, so the snapshot can be put back at another position, here
  // at the upper left corner.
  s.Restore(p, Rect(0, 0, 5, 4));
  EXPECT_EQ(p.GetPixel(4, 3), clRed);
  EXPECT_EQ(p.GetPixel(5, 4), clBlack);
  // A 4 x 4 rectangle does not fit the 5 x 4 held. The refusals must leave the red content as it
  // is, which the second restore below confirms.
  EXPECT_FALSE(s.StoreInPlace(&first, Rect(0, 0, 4, 4)));
  EXPECT_FALSE(s.StoreInPlace(nullptr, Rect(0, 0, 5, 4)));
  TBitmap again = Filled(9, 7, clBlack);
  s.Restore(again, Rect(0, 0, 5, 4));
  EXPECT_TRUE(SamePixels(again, p));
  TBmp24 adopted;
  TBitmap given = Numbered(9, 7);
  adopted.Adopt(std::move(given));
  // The size is the same 9 x 7, so it is the adopted buffer alone that makes this fail.
  EXPECT_FALSE(adopted.StoreInPlace(&second, Rect(0, 0, 9, 7)));

  TBmp8 g;
  g.Store(&first, Rect(1, 1, 6, 5));
  const uint8_t* heldMask = g.Data();
  const TBitmap grey = Grey(9, 7, 77);
  // The position differs from the stored rectangle but the size is again 5 x 4, and the first
  // bytes go into the same buffer.
  EXPECT_TRUE(g.StoreInPlace(&grey, Rect(0, 0, 5, 4)));
  EXPECT_EQ(g.Data(), heldMask);
  EXPECT_EQ(g.Data()[0], 77);
  // One row more than the 5 x 4 held is refused.
  EXPECT_FALSE(g.StoreInPlace(&second, Rect(0, 0, 5, 5)));
}
