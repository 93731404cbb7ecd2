/*
 * Copies rectangles of pixels into byte buffers and later writes, blends or exchanges them with
 * the picture. TBmp24 keeps three bytes per pixel plus the transparency settings, TBmp8 one byte
 * per pixel. Operations on a rectangle go through Matches, which also clips the caller's
 * rectangle, so the row loops after it can index without further checks. The stored sizes and
 * stride describe the buffer and must change together with it. Adopted pictures avoid a copy:
 * TBmp24 keeps their row stride, while TBmp8 keeps the bitmap itself until Unpack reduces it to
 * bytes.
 */
#include "raster/pixels/Snapshots.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#include "platform/Exceptions.h"
#include "raster/pixels/ParallelRows.h"
#include "raster/pixels/Paste24.h"
#include "raster/internal/PixelMix24.h"
#include "raster/internal/RowMix24.h"
#include "raster/pixels/RectUtils.h"

using namespace pixmix;

namespace {

// A failed allocation and a size beyond the container's limit arrive as different exceptions;
// callers see one. Callers allocate before touching stored state, so a throw here leaves the
// snapshot as it was.
TPixelBytes Allocate(size_t bytes) {
  try {
    return TPixelBytes(bytes);
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory("Out of memory");
  } catch (const std::length_error&) {
    throw EOutOfMemory("Out of memory");
  }
}

// Rows of width x bpp bytes of the clipped rect.
TPixelBytes CopyOut24(const TBitmap& b, TRect r) {
  // Widened before multiplying, so the byte count of a large picture is not computed in int.
  const size_t rowBytes = size_t(r.Width()) * 3;
  TPixelBytes data = Allocate(rowBytes * size_t(r.Height()));
  CopyRowsParallel(r.Height(), rowBytes, [&](int y) { return data.data() + rowBytes * y; },
                   [&](int y) { return Row(b, r.Top + y) + size_t(r.Left) * 3; });
  return data;
}

// The first byte of each pixel of the clipped rect into rows of width bytes.
void CopyOut8Into(const TBitmap& b, TRect r, uint8_t* data) {
  const size_t w = size_t(r.Width());
  auto band = [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const uint8_t* s = Row(b, r.Top + y) + size_t(r.Left) * 3;
      uint8_t* d = data + w * y;
      for (size_t x = 0; x < w; ++x) d[x] = s[3 * x];
    }
  };
  // Small masks (a brush's rectangle) are not worth the bands.
  if (w * size_t(r.Height()) < (size_t(1) << 20)) band(0, r.Height());
  else ParallelRows(0, r.Height(), 0, band);
}

TPixelBytes CopyOut8(const TBitmap& b, TRect r) {
  TPixelBytes data = Allocate(size_t(r.Width()) * size_t(r.Height()));
  CopyOut8Into(b, r, data.data());
  return data;
}

// A 24-bit view of a picture of any depth: the picture itself or a converted copy.
const TBitmap& As24(const TBitmap& b, TBitmap& holder) {
  // The result may refer to holder, so the caller must keep holder alive while using it. A 24-bit
  // picture is returned directly and leaves holder untouched.
  if (Is24(b)) return b;
  CopyBitmap24(b, holder);
  return holder;
}

inline void Grey3(uint8_t* p, int g) { p[0] = p[1] = p[2] = uint8_t(g); }

// The mask row's first bytes and the stored bytes change places (undo
// exchanges whole layer masks this way). Blocks of 16 pixels; where AVX2 is
// there, each block is three byte shuffles each way, else the compiler
// vectorises the writes. Both give the same bytes.
void SwapGreyRowPlain(uint8_t* __restrict p, uint8_t* __restrict s, int w, int x) {
  constexpr int B = 16;
  // Starts at the x it is given, so it can finish a row whose first blocks were already exchanged.
  // Starting those again would swap them back.
  for (; x + B <= w; x += B) {
    uint8_t g[B], v[B];
    // The old picture bytes are gathered before the writes below replace them; the stored bytes
    // are likewise copied aside before s is overwritten.
    for (int i = 0; i < B; ++i) g[i] = p[3 * (x + i)];
    std::memcpy(v, s + x, B);
    for (int i = 0; i < B; ++i) {
      p[3 * (x + i)] = v[i];
      p[3 * (x + i) + 1] = v[i];
      p[3 * (x + i) + 2] = v[i];
    }
    std::memcpy(s + x, g, B);
  }
  // The last pixels, fewer than 16, go one at a time, so nothing past the end of the row is
  // touched.
  for (; x < w; ++x) {
    const uint8_t g = p[3 * x];
    Grey3(p + 3 * x, s[x]);
    s[x] = g;
  }
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define QD_SHUFFLED_GREY_SWAP 1
using TBytes16 = uint8_t __attribute__((vector_size(16)));

// Compiled for a newer instruction set than the rest of the build may assume, so it must be called
// only after the processor check in SwapGreyRow. Returns the number of pixels exchanged, a
// multiple of 16: for w = 37 it returns 32 and leaves 5.
__attribute__((target("arch=x86-64-v3"))) int SwapGreyBlocksShuffled(uint8_t* __restrict p, uint8_t* __restrict s,
                                                                       int w) {
  // First bytes of the 48 bytes A, B, C: 11 from A and B, 5 from C.
  const TBytes16 FromAB = {0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 0, 0, 0, 0, 0};
  // Indices from 16 up select from the second operand, so 17 is byte 1 of C. That is byte 33 of
  // the block, the first byte of pixel 11. The five zeros ending FromAB are fillers that these
  // indices replace.
  const TBytes16 WithC = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 17, 20, 23, 26, 29};
  // Each stored byte three times.
  const TBytes16 Grey0 = {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5};
  // Pixels straddle the 16-byte vectors: pixel 5 covers bytes 15 to 17, so its value ends Grey0
  // and starts Grey1 twice.
  const TBytes16 Grey1 = {5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10};
  const TBytes16 Grey2 = {10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15};
  int x = 0;
  for (; x + 16 <= w; x += 16) {
    uint8_t* q = p + 3 * x;
    TBytes16 A, B, C, V;
    // Picture and stored bytes are loaded before anything is written, because G is made from the
    // old A, B and C, which are then reused for the output.
    std::memcpy(&A, q, 16);
    std::memcpy(&B, q + 16, 16);
    std::memcpy(&C, q + 32, 16);
    std::memcpy(&V, s + x, 16);
    const TBytes16 G = __builtin_shuffle(__builtin_shuffle(A, B, FromAB), C, WithC);
    A = __builtin_shuffle(V, Grey0);
    B = __builtin_shuffle(V, Grey1);
    C = __builtin_shuffle(V, Grey2);
    std::memcpy(q, &A, 16);
    std::memcpy(q + 16, &B, 16);
    std::memcpy(q + 32, &C, 16);
    std::memcpy(s + x, &G, 16);
  }
  return x;
}
#endif

void SwapGreyRow(uint8_t* p, uint8_t* s, int w) {
  int x = 0;
#ifdef QD_SHUFFLED_GREY_SWAP
  // A static local, so the processor is asked once rather than for each row.
  static const bool Avx2 = __builtin_cpu_supports("avx2");
  if (Avx2) x = SwapGreyBlocksShuffled(p, s, w);
#endif
  // Finishes what the shuffled blocks left, or does the whole row when x is still 0.
  SwapGreyRowPlain(p, s, w, x);
}

// Rows of the rect, with the stored row alongside: f(picture row, stored row, y).
template <class F>
void ForRows(TBitmap& b, TRect r, const uint8_t* data, size_t storedRowBytes, F f) {
  // Runs the rows in order on the calling thread, which lets Swap share one spare row between
  // them.
  for (int y = 0; y < r.Height(); ++y) f(Row(b, r.Top + y) + size_t(r.Left) * 3, data + storedRowBytes * y, y);
}

// As ForRows, over every core when the rect is large enough to pay for the
// bands; f must touch only its own rows.
template <class F>
void ForRowsParallel(TBitmap& b, TRect r, const uint8_t* data, size_t storedRowBytes, F f) {
  auto band = [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) f(Row(b, r.Top + y) + size_t(r.Left) * 3, data + storedRowBytes * y, y);
  };
  // 512 x 512 = 262144 pixels is the smallest square that is split into bands; below that the rows
  // run on the calling thread.
  if (size_t(r.Width()) * size_t(r.Height()) < (size_t(1) << 18)) band(0, r.Height());
  else ParallelRows(0, r.Height(), 0, band);
}

void SetTransparency(TBitmap& b, bool transparent, TColor colour) {
  b.SetTransparent(false);
  b.SetTransparent(transparent);
  b.SetTransparentColor(colour);
}

}  // namespace

// ---------------------------------------------------------------- TBmp24

bool TBmp24::Matches(const TBitmap& Bitmap, TRect& Rect) const {
  if (!Is24(Bitmap)) return false;
  // Rect is changed for the caller, who then uses the clipped position. A 10-wide snapshot put at
  // column 95 of a 100-wide picture clips to 5 and is refused, not partly restored.
  ClipRectToGraphic(Rect, Bitmap);
  return Rect.Width() == FWidth && Rect.Height() == FHeight;
}

void TBmp24::Store(const TBitmap* Bitmap, TRect Rect) {
  if (Bitmap == nullptr) return Clear();
  TBitmap holder;
  const TBitmap& b = As24(*Bitmap, holder);
  ClipRectToGraphic(Rect, b);
  // The copy comes before the size fields change, so if it raises, the old pixels and their
  // description still agree.
  FData = CopyOut24(b, Rect);
  FWidth = Rect.Width();
  FHeight = Rect.Height();
  FStride = size_t(FWidth) * 3;
  // Taken from the picture passed in, not from b, which may be a converted copy.
  FTransparent = Bitmap->Transparent();
  FTransparentColor = Bitmap->TransparentColor();
}

bool TBmp24::CanStoreInPlace(const TBitmap* Bitmap, TRect Rect) const {
  if (Bitmap == nullptr || !Is24(*Bitmap)) return false;
  ClipRectToGraphic(Rect, *Bitmap);
  const size_t rowBytes = size_t(FWidth) * 3;
  // An adopted buffer whose rows are longer than width x 3 fails the stride test. The width test
  // keeps an empty snapshot from counting as a match.
  return FWidth > 0 && Rect.Width() == FWidth && Rect.Height() == FHeight && FStride == rowBytes &&
         FData.size() >= rowBytes * size_t(FHeight);
}

bool TBmp24::StoreInPlace(const TBitmap* Bitmap, TRect Rect) {
  if (!CanStoreInPlace(Bitmap, Rect)) return false;
  // Clipped again because CanStoreInPlace worked on its own copy of Rect.
  ClipRectToGraphic(Rect, *Bitmap);
  const size_t rowBytes = size_t(FWidth) * 3;
  CopyRowsParallel(FHeight, rowBytes, [&](int y) { return StoredRow(y); },
                   [&](int y) { return Row(*Bitmap, Rect.Top + y) + size_t(Rect.Left) * 3; });
  FTransparent = Bitmap->Transparent();
  FTransparentColor = Bitmap->TransparentColor();
  return true;
}

void TBmp24::StoreAll(const TBitmap* Bitmap) {
  if (Bitmap == nullptr) return Clear();
  Store(Bitmap, TRect(0, 0, Bitmap->Width(), Bitmap->Height()));
}

void TBmp24::Restore(TBitmap& Bitmap, TRect Rect) {
  if (!Matches(Bitmap, Rect)) return;
  const size_t rowBytes = size_t(FWidth) * 3;
  CopyRowsParallel(FHeight, rowBytes, [&](int y) { return Row(Bitmap, Rect.Top + y) + size_t(Rect.Left) * 3; },
                   [&](int y) { return StoredRow(y); });
  SetTransparency(Bitmap, FTransparent, FTransparentColor);
}

void TBmp24::RestoreAll(TBitmap& Bitmap) {
  Bitmap.Clear();
  Bitmap.SetPixelFormat(pf24bit);
  // The loop below fills the full width of each row, so the result does not depend on what the
  // resized picture holds at this point.
  Bitmap.SetSizeForOverwrite(FWidth, FHeight);
  const size_t rowBytes = size_t(FWidth) * 3;
  CopyRowsParallel(FHeight, rowBytes, [&](int y) { return Row(Bitmap, y); }, [&](int y) { return StoredRow(y); });
  SetTransparency(Bitmap, FTransparent, FTransparentColor);
}

// Truncation makes a byte stop slightly short of the exact blend: from 200 toward a stored 103 at
// 25 percent, the change is -24.25, taken as -24, giving 176.
void TBmp24::RestorePercent(TBitmap& Bitmap, TRect Rect, int Percent) {
  if (Percent <= 0 || !Matches(Bitmap, Rect)) return;
  const size_t rowBytes = size_t(FWidth) * 3;
  // A full restore is a plain row copy and needs no blending arithmetic.
  if (Percent >= 100) {
    ForRowsParallel(Bitmap, Rect, FData.data(), FStride,
                    [&](uint8_t* p, const uint8_t* s, int) { std::memcpy(p, s, rowBytes); });
    return;
  }
  // p + Percent x (s - p) / 100 on each byte, truncated toward zero.
  ForRowsParallel(Bitmap, Rect, FData.data(), FStride,
                  [&](uint8_t* p, const uint8_t* s, int) { rowmix::MixBytes100(p, s, unsigned(Percent), rowBytes); });
}

void TBmp24::RestoreMasked(TBitmap& Bitmap, TRect Rect, const TBitmap* Mask) {
  if (Mask == nullptr || Mask->Empty() || !Is24(*Mask) || !Matches(Bitmap, Rect)) return;
  // Pixels the mask does not reach keep their current value.
  const int w = std::min(Rect.Right, Mask->Width()) - Rect.Left;
  // The mask shares the picture's coordinates, so its size limits the right and bottom edges. With
  // Rect from 10 to 50 and a mask 30 wide, w is 20; a mask ending before Rect gives a negative
  // size and nothing is done.
  const int h = std::min(Rect.Bottom, Mask->Height()) - Rect.Top;
  if (w <= 0 || h <= 0) return;
  // Keeps the top left corner of Rect, so row y and column 0 still line up with the stored rows;
  // FStride, not w, steps between them.
  const TRect reached(Rect.Left, Rect.Top, Rect.Left + w, Rect.Top + h);
  ForRowsParallel(Bitmap, reached, FData.data(), FStride, [&](uint8_t* p, const uint8_t* s, int y) {
    // p + (255 - m) x (s - p) / 255 on each byte, truncated toward zero:
    // a mask byte of 255 keeps the pixel, 0 gives the stored one back.
    rowmix::MixRowMasked(p, s, Row(*Mask, Rect.Top + y) + size_t(Rect.Left) * 3, size_t(w), 100);
  });
}

void TBmp24::RestorePercentMasked(TBitmap& Bitmap, TRect Rect, int Percent, std::span<const uint8_t> MaskBytes) {
  if (!Matches(Bitmap, Rect) || MaskBytes.size() < size_t(FWidth) * size_t(FHeight)) return;
  // Zero percent is not turned away here; it gives a weight of 0 throughout, which leaves the
  // bytes as they are. With Percent = 50 and m = 55 the weight is 50 x 200 / 100 = 100, so a byte
  // of 0 toward 255 becomes 100.
  Percent = std::clamp(Percent, 0, 100);
  // p + w x (s - p) / 255 on each byte, w = Percent x (255 - m) / 100, in
  // chunks whose mask bytes are spread over their pixels' three bytes first.
  ForRowsParallel(Bitmap, Rect, FData.data(), FStride, [&](uint8_t* p, const uint8_t* s, int y) {
    // These mask rows are packed to the stored width and start at the rectangle's corner, unlike
    // the mask picture in RestoreMasked.
    const uint8_t* m = MaskBytes.data() + size_t(FWidth) * y;
    // Local to each row call, so bands running at the same time do not share it.
    uint8_t spread[3 * rowmix::ChunkPixels];
    for (size_t x = 0; x < size_t(FWidth); x += rowmix::ChunkPixels) {
      // The last chunk of a row may be shorter than ChunkPixels.
      const size_t k = std::min(rowmix::ChunkPixels, size_t(FWidth) - x);
      rowmix::SpreadPackedBytes(m + x, k, spread);
      rowmix::MixBytesMasked(p + 3 * x, s + 3 * x, spread, unsigned(Percent), 3 * k);
    }
  });
}

void TBmp24::Swap(TBitmap& Bitmap, TRect Rect) {
  if (!Matches(Bitmap, Rect)) return;
  const size_t rowBytes = size_t(FWidth) * 3;
  // Allocated before the first row moves, so running out of memory leaves picture and snapshot
  // unexchanged. Since this one row is reused, the rows cannot run in parallel.
  TPixelBytes aside = Allocate(rowBytes);
  ForRows(Bitmap, Rect, FData.data(), FStride, [&](uint8_t* p, const uint8_t* s, int y) {
    uint8_t* stored = StoredRow(y);
    // s and stored are the same row, so it must be saved before the picture's bytes go over it.
    std::memcpy(aside.data(), s, rowBytes);
    std::memcpy(stored, p, rowBytes);
    std::memcpy(p, aside.data(), rowBytes);
  });
  // The picture's settings are read before SetTransparency replaces them, then kept as the stored
  // ones.
  const bool transparent = Bitmap.Transparent();
  const TColor colour = Bitmap.TransparentColor();
  SetTransparency(Bitmap, FTransparent, FTransparentColor);
  FTransparent = transparent;
  FTransparentColor = colour;
}

void TBmp24::SwapAll(TBitmap& Bitmap) {
  if (!Is24(Bitmap)) Bitmap.SetPixelFormat(pf24bit);
  const TRect whole(0, 0, Bitmap.Width(), Bitmap.Height());
  // The picture's pixels must be copied out before SetSize gives it the stored dimensions.
  TPixelBytes aside = CopyOut24(Bitmap, whole);
  const bool transparent = Bitmap.Transparent();
  const TColor colour = Bitmap.TransparentColor();
  Bitmap.SetSize(FWidth, FHeight);  // raises before any change when memory is short
  const size_t rowBytes = size_t(FWidth) * 3;
  for (int y = 0; y < FHeight; ++y) std::memcpy(Row(Bitmap, y), StoredRow(y), rowBytes);
  SetTransparency(Bitmap, FTransparent, FTransparentColor);
  // Replaced only after the loop above has read the old buffer with the old width, height and
  // stride.
  FData = std::move(aside);
  FWidth = whole.Width();
  FHeight = whole.Height();
  // CopyOut24 packs its rows, so an adopted stride does not survive the exchange.
  FStride = size_t(FWidth) * 3;
  FTransparent = transparent;
  FTransparentColor = colour;
}

void TBmp24::Adopt(TBitmap&& Bitmap) {
  // This path copies and leaves the caller's picture as it was.
  if (!Is24(Bitmap)) return Store(&Bitmap, TRect(0, 0, Bitmap.Width(), Bitmap.Height()));
  FWidth = Bitmap.Width();
  FHeight = Bitmap.Height();
  // Size, stride and transparency are read before TakePixels empties the picture. The stride is
  // the picture's own row length, which is why stored rows are reached through StoredRow.
  FStride = Bitmap.RowBytes();
  FTransparent = Bitmap.Transparent();
  FTransparentColor = Bitmap.TransparentColor();
  FData = Bitmap.TakePixels();
}

void TBmp24::Clear() {
  FData = {};
  FStride = 0;
  FWidth = FHeight = 0;
  FTransparent = false;
  FTransparentColor = clNone;
}

// ---------------------------------------------------------------- TBmp8

bool TBmp8::Matches(const TBitmap& Mask, TRect& Rect) const {
  if (!Is24(Mask)) return false;
  ClipRectToGraphic(Rect, Mask);
  return Rect.Width() == FWidth && Rect.Height() == FHeight;
}

void TBmp8::Store(const TBitmap* Mask, TRect Rect) {
  if (Mask == nullptr) return Clear();
  TBitmap holder;
  const TBitmap& m = As24(*Mask, holder);
  ClipRectToGraphic(Rect, m);
  // Copied before FWhole is cleared, so a failed allocation keeps whichever form the snapshot had.
  FData = CopyOut8(m, Rect);
  FWhole.Clear();
  FWidth = Rect.Width();
  FHeight = Rect.Height();
}

bool TBmp8::CanStoreInPlace(const TBitmap* Mask, TRect Rect) const {
  if (Mask == nullptr || !Is24(*Mask)) return false;
  ClipRectToGraphic(Rect, *Mask);
  // An adopted mask has no packed bytes to write into, so it is refused until something has
  // unpacked it.
  return FWidth > 0 && FWhole.Empty() && Rect.Width() == FWidth && Rect.Height() == FHeight &&
         FData.size() >= size_t(FWidth) * size_t(FHeight);
}

bool TBmp8::StoreInPlace(const TBitmap* Mask, TRect Rect) {
  if (!CanStoreInPlace(Mask, Rect)) return false;
  ClipRectToGraphic(Rect, *Mask);
  CopyOut8Into(*Mask, Rect, FData.data());
  return true;
}

void TBmp8::StoreAll(const TBitmap* Mask) {
  if (Mask == nullptr) return Clear();
  Store(Mask, TRect(0, 0, Mask->Width(), Mask->Height()));
}

void TBmp8::Restore(TBitmap& Mask, TRect Rect) {
  if (!Matches(Mask, Rect)) return;
  // Must come before FData.data() is read, since an adopted mask has no bytes there yet. It
  // follows Matches, so a refused rectangle does not cost the conversion. From here on the mask's
  // second and third bytes are gone.
  Unpack();
  ForRowsParallel(Mask, Rect, FData.data(), size_t(FWidth), [&](uint8_t* p, const uint8_t* s, int) {
    for (int x = 0; x < FWidth; ++x) Grey3(p + 3 * x, s[x]);
  });
}

void TBmp8::RestoreAll(TBitmap& Mask) {
  if (!FWhole.Empty()) {
    // Assigned rather than moved, so the snapshot still holds the mask and can restore it again.
    Mask = FWhole;
    return;
  }
  Mask.Clear();
  Mask.SetPixelFormat(pf24bit);
  Mask.SetSize(FWidth, FHeight);
  // Passes Matches because the mask has just been made 24-bit with the stored size.
  Restore(Mask, TRect(0, 0, FWidth, FHeight));
}

void TBmp8::RestorePercent(TBitmap& Mask, TRect Rect, int Percent) {
  if (Percent <= 0) return;
  if (Percent >= 100) return Restore(Mask, Rect);
  if (!Matches(Mask, Rect)) return;
  Unpack();
  ForRowsParallel(Mask, Rect, FData.data(), size_t(FWidth), [&](uint8_t* p, const uint8_t* s, int) {
    // The blend starts from the first byte, and the other two follow it: 40 toward 140 at 30
    // percent gives 70. Truncation means small differences may not move: a difference of 3 at 25
    // percent adds 0.
    for (int x = 0; x < FWidth; ++x, p += 3) Grey3(p, p[0] + Percent * (s[x] - p[0]) / 100);
  });
}

void TBmp8::RestoreMasked(TBitmap& Mask, TRect Rect, const TBitmap* OtherMask) {
  if (OtherMask == nullptr || OtherMask->Empty() || !Is24(*OtherMask) || !Matches(Mask, Rect)) return;
  const int w = std::min(Rect.Right, OtherMask->Width()) - Rect.Left;
  const int h = std::min(Rect.Bottom, OtherMask->Height()) - Rect.Top;
  if (w <= 0 || h <= 0) return;
  Unpack();
  const TRect reached(Rect.Left, Rect.Top, Rect.Left + w, Rect.Top + h);
  ForRowsParallel(Mask, reached, FData.data(), size_t(FWidth), [&](uint8_t* p, const uint8_t* s, int y) {
    const uint8_t* m = Row(*OtherMask, Rect.Top + y) + size_t(Rect.Left) * 3;
    // With m = 155, a byte of 50 toward 150 moves by 100 x 100 / 255, truncated to 39, giving 89.
    // A mask byte of 255 keeps the current value and 0 gives the stored one.
    for (int x = 0; x < w; ++x, p += 3) Grey3(p, p[0] + (s[x] - p[0]) * (255 - m[3 * x]) / 255);
  });
}

void TBmp8::Swap(TBitmap& Mask, TRect Rect) {
  if (!Matches(Mask, Rect)) return;
  Unpack();
  // The stored row passed in is const, so the callback ignores it and forms a writable pointer to
  // the same row.
  ForRows(Mask, Rect, FData.data(), size_t(FWidth), [&](uint8_t* p, const uint8_t*, int y) {
    SwapGreyRow(p, FData.data() + size_t(FWidth) * y, FWidth);
  });
}

void TBmp8::SwapAll(TBitmap& Mask) {
  if (!Is24(Mask)) Mask.SetPixelFormat(pf24bit);
  if (!FWhole.Empty()) {
    // The two masks change places whole; the snapshot keeps the current one adopted.
    TBitmap Current = std::move(Mask);
    // Three moves exchange the bitmaps without allocating a second copy of the pixels.
    Mask = std::move(FWhole);
    FWhole = std::move(Current);
    FWidth = FWhole.Width();
    FHeight = FWhole.Height();
    // Packed bytes and an adopted mask are not kept side by side; FWhole being non-empty tells
    // which form is current.
    FData = {};
    return;
  }
  const TRect whole(0, 0, Mask.Width(), Mask.Height());
  TPixelBytes aside = CopyOut8(Mask, whole);
  Mask.SetSize(FWidth, FHeight);
  // Restore reads FData, FWidth and FHeight, so it has to run before they take the values of the
  // mask set aside.
  Restore(Mask, TRect(0, 0, FWidth, FHeight));
  FData = std::move(aside);
  FWidth = whole.Width();
  FHeight = whole.Height();
}

void TBmp8::Adopt(TBitmap&& Mask) {
  // An empty mask cannot be kept in FWhole, because an empty FWhole means that nothing is adopted.
  if (!Is24(Mask) || Mask.Empty()) return Store(&Mask, TRect(0, 0, Mask.Width(), Mask.Height()));
  FData = {};
  FWidth = Mask.Width();
  FHeight = Mask.Height();
  FWhole = std::move(Mask);
  // A moved-from object need not be empty, so it is cleared to give the caller a definite state.
  Mask.Clear();
}

// Called by the const readers Data and DataSize, so the first read of an adopted mask changes the
// object and must not run at the same time as another use of it. After that it returns at once.
void TBmp8::Unpack() const {
  if (FWhole.Empty()) return;
  // Built before FWhole is cleared, because the bytes come from it and a failed allocation must
  // leave it in place.
  FData = CopyOut8(FWhole, TRect(0, 0, FWidth, FHeight));
  FWhole.Clear();
}

void TBmp8::Clear() {
  FData = {};
  FWhole.Clear();
  FWidth = FHeight = 0;
}
