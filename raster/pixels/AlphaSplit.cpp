/*
 * Converts between one 32-bit picture and a pair of 24-bit bitmaps, colour and inverted alpha, and
 * tests masks for a single value. Splitting an arbitrary picture uses the alpha split for 32-bit
 * input and a key colour comparison for the rest, and answers which kind of transparency it met.
 * Outputs are emptied and rebuilt before they are filled, so the input checks come first. The mask
 * test works row by row, on several threads when the area is large.
 */
#include "raster/pixels/AlphaSplit.h"

#include <atomic>
#include <cstdint>
#include <cstring>

#include "raster/pixels/ParallelRows.h"
#include "raster/pixels/Paste24.h"
#include "raster/pixels/RectUtils.h"

namespace {

void Reset(TBitmap& b, TPixelFormat format, int w, int h) {
  b.Clear();
  b.SetPixelFormat(format);
  b.SetSize(w, h);
}

}  // namespace

void SplitAlpha32(const TBitmap& Picture32, TBitmap& Colour, TBitmap& Mask) {
  // An output that is also the input would be emptied by Reset before its pixels were read, so
  // such calls return with nothing changed.
  if (Picture32.PixelFormat() != pf32bit || &Colour == &Picture32 || &Mask == &Picture32) return;
  const int w = Picture32.Width(), h = Picture32.Height();
  Reset(Colour, pf24bit, w, h);
  Reset(Mask, pf24bit, w, h);
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = Picture32.ScanLine(y);
    uint8_t* c = Colour.ScanLine(y);
    uint8_t* m = Mask.ScanLine(y);
    for (int x = 0; x < w; ++x, s += 4, c += 3, m += 3) {
      c[0] = s[0];
      c[1] = s[1];
      c[2] = s[2];
      m[0] = m[1] = m[2] = uint8_t(255 - s[3]);
    }
  }
}

void MergeAlpha32(const TBitmap& Colour, const TBitmap& Mask, TBitmap& Target, bool Whiten) {
  if (Colour.PixelFormat() != pf24bit || Mask.PixelFormat() != pf24bit) return;
  if (Colour.Width() != Mask.Width() || Colour.Height() != Mask.Height()) return;
  if (&Target == &Colour || &Target == &Mask) return;
  const int w = Colour.Width(), h = Colour.Height();
  Reset(Target, pf32bit, w, h);
  for (int y = 0; y < h; ++y) {
    const uint8_t* c = Colour.ScanLine(y);
    const uint8_t* m = Mask.ScanLine(y);
    uint8_t* d = Target.ScanLine(y);
    for (int x = 0; x < w; ++x, c += 3, m += 3, d += 4) {
      // Only the first mask byte counts. Mask 255 means alpha 0, so whitening replaces colours
      // that full transparency hides anyway.
      if (Whiten && m[0] == 255) {
        d[0] = d[1] = d[2] = 255;
      } else {
        d[0] = c[0];
        d[1] = c[1];
        d[2] = c[2];
      }
      d[3] = uint8_t(255 - m[0]);
    }
  }
}

int SplitColorAndMask(const TBitmap& Picture, TBitmap& Colour, TBitmap& Mask) {
  if (Picture.PixelFormat() == pf32bit) {
    SplitAlpha32(Picture, Colour, Mask);
    // One mask byte other than 255, that is one alpha above 0, settles the answer. A fully opaque
    // picture has a mask of zeros and therefore also answers TransparencyAlpha.
    for (int y = 0; y < Mask.Height(); ++y) {
      const uint8_t* m = Mask.ScanLine(y);
      for (int x = 0; x < Mask.Width(); ++x)
        if (m[3 * x] != 255) return TransparencyAlpha;
    }
    Mask.Clear();
    return TransparencyNone;
  }
  Mask.Clear();
  Mask.SetPixelFormat(pf24bit);
  CopyBitmap24(Picture, Colour);
  if (!Picture.Transparent()) return TransparencyNone;
  const TColor key = Picture.TransparentColor();
  Colour.SetTransparent(false);
  const int w = Colour.Width(), h = Colour.Height();
  Mask.SetSize(w, h);
  const uint8_t kb = uint8_t(GetBValue(key)), kg = uint8_t(GetGValue(key)), kr = uint8_t(GetRValue(key));
  // clNone matches no pixel: the whole picture stays opaque.
  const bool none = key == clNone;
  for (int y = 0; y < h; ++y) {
    const uint8_t* c = Colour.ScanLine(y);
    uint8_t* m = Mask.ScanLine(y);
    for (int x = 0; x < w; ++x, c += 3, m += 3)
      m[0] = m[1] = m[2] = (!none && c[0] == kb && c[1] == kg && c[2] == kr) ? 255 : 0;
  }
  return TransparencyKeyColor;
}

bool IsMaskFilledWith(const TBitmap& Mask, uint8_t Value, TRect Rect) {
  if (Mask.PixelFormat() != pf24bit) return true;
  ClipRectToGraphic(Rect, Mask);
  if (Rect.IsEmpty()) return true;
  const int W = Rect.Width();
  // A row is read whole, eight pixels (three words) at a time with the first
  // bytes picked by masks, instead of stopping at its first other value.
  constexpr uint64_t First0 = 0x00FF0000FF0000FFull, First1 = 0xFF0000FF0000FF00ull, First2 = 0x0000FF0000FF0000ull;
  // Value repeated in all eight bytes, so that an XOR leaves 0 in each byte that equals it.
  const uint64_t V = Value * 0x0101010101010101ull;
  auto RowFilled = [&](int y) {
    const uint8_t* p = Mask.ScanLine(y) + 3 * size_t(Rect.Left);
    uint64_t Other = 0;
    int i = 0;
    for (; i + 8 <= W; i += 8, p += 24) {
      uint64_t w[3];
      std::memcpy(w, p, 24);
      // The masks pick bytes 0, 3, 6, then 9, 12, 15, then 18 and 21 of the 24, counting each
      // word's lowest byte first. Other stays 0 only while all of them match.
      Other |= ((w[0] ^ V) & First0) | ((w[1] ^ V) & First1) | ((w[2] ^ V) & First2);
    }
    // The last W mod 8 pixels: a width of 19 leaves 3 for this loop.
    for (; i < W; ++i, p += 3) Other |= uint64_t(p[0] ^ Value);
    return Other == 0;
  };
  // Large masks over every core; a band stops once any band found another value.
  if (size_t(W) * size_t(Rect.Height()) < (size_t(1) << 18)) {
    // Under 262144 pixels one thread does the work and stops after the first row that differs.
    for (int y = Rect.Top; y < Rect.Bottom; ++y)
      if (!RowFilled(y)) return false;
    return true;
  }
  std::atomic<bool> Found{false};
  ParallelRows(Rect.Top, Rect.Bottom, 0, [&](int y0, int y1) {
    // Relaxed order is enough because the flag only ever turns true and guards no other data; a
    // late view of it costs just some extra rows.
    for (int y = y0; y < y1 && !Found.load(std::memory_order_relaxed); ++y)
      if (!RowFilled(y)) Found.store(true, std::memory_order_relaxed);
  });
  return !Found.load();
}
