#pragma once
// Pixel snapshots: a stored rectangle of a 24-bit picture (with its
// transparency settings) or of a grey mask (one byte per pixel), put back,
// faded back, put back through a mask, or exchanged with the picture.
//
// Every rectangle is normalised and clipped to the picture; an operation on a
// rectangle acts only when the clipped size equals the stored size. Taking a
// snapshot that cannot get its memory raises EOutOfMemory and changes nothing,
// so the command that asked for it can be refused before any pixel changes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Types.h"

class TBmp24 {
 public:
  // No picture: Clear.
  void Store(const TBitmap* Bitmap, TRect Rect);
  // Store into the snapshot's own buffer, when the clipped rect has the
  // stored size (not an adopted buffer): no allocation, so it cannot fail.
  // False, and nothing changed, otherwise.
  bool CanStoreInPlace(const TBitmap* Bitmap, TRect Rect) const;
  bool StoreInPlace(const TBitmap* Bitmap, TRect Rect);
  void StoreAll(const TBitmap* Bitmap);
  // Also restores the transparent flag and colour.
  void Restore(TBitmap& Bitmap, TRect Rect);
  // The picture becomes the stored 24-bit picture, size and transparency included.
  void RestoreAll(TBitmap& Bitmap);
  // Each byte moved Percent of the way back; transparency untouched.
  void RestorePercent(TBitmap& Bitmap, TRect Rect, int Percent);
  // Mask over the whole picture: 0 = stored pixel fully, 255 = current pixel kept.
  void RestoreMasked(TBitmap& Bitmap, TRect Rect, const TBitmap* Mask);
  // MaskBytes: one byte per pixel of the rectangle, rows one after the other.
  void RestorePercentMasked(TBitmap& Bitmap, TRect Rect, int Percent, std::span<const uint8_t> MaskBytes);
  // Exchanges pixels and transparency; twice gives back the first state.
  void Swap(TBitmap& Bitmap, TRect Rect);
  // Exchanges the whole picture and the snapshot, sizes included.
  void SwapAll(TBitmap& Bitmap);
  // The snapshot becomes the whole 24-bit picture by taking its buffer, rows
  // and all, without a copy; the picture is left empty. Anything else: Store.
  void Adopt(TBitmap&& Bitmap);
  void Clear();

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  bool Transparent() const { return FTransparent; }
  TColor TransparentColor() const { return FTransparentColor; }
  // Height rows of width x 3 bytes (B, G, R), top row first, Stride bytes
  // apart (width x 3 unless adopted).
  const uint8_t* Data() const { return FData.data(); }
  size_t DataSize() const { return FData.size(); }
  size_t Stride() const { return FStride; }

 private:
  bool Matches(const TBitmap& Bitmap, TRect& Rect) const;
  const uint8_t* StoredRow(int y) const { return FData.data() + FStride * size_t(y); }
  uint8_t* StoredRow(int y) { return FData.data() + FStride * size_t(y); }

  // Not zeroed when sized: a snapshot is written whole as it is taken.
  TPixelBytes FData;
  size_t FStride = 0;
  int FWidth = 0;
  int FHeight = 0;
  bool FTransparent = false;
  TColor FTransparentColor = clNone;
};

class TBmp8 {
 public:
  // Stores the first byte of each mask pixel. No mask: Clear.
  void Store(const TBitmap* Mask, TRect Rect);
  // As TBmp24's.
  bool CanStoreInPlace(const TBitmap* Mask, TRect Rect) const;
  bool StoreInPlace(const TBitmap* Mask, TRect Rect);
  void StoreAll(const TBitmap* Mask);
  // Each stored byte goes into all three bytes of its pixel.
  void Restore(TBitmap& Mask, TRect Rect);
  void RestoreAll(TBitmap& Mask);
  void RestorePercent(TBitmap& Mask, TRect Rect, int Percent);
  void RestoreMasked(TBitmap& Mask, TRect Rect, const TBitmap* OtherMask);
  void Swap(TBitmap& Mask, TRect Rect);
  void SwapAll(TBitmap& Mask);
  // The snapshot becomes the whole 24-bit mask by taking it, without a copy;
  // the mask is left empty. RestoreAll and SwapAll give it back as it was;
  // anything else first takes its first bytes, as Store does. A mask that is
  // not 24-bit: Store.
  void Adopt(TBitmap&& Mask);
  void Clear();

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  // Height rows of width bytes, top row first.
  const uint8_t* Data() const {
    Unpack();
    return FData.data();
  }
  size_t DataSize() const {
    Unpack();
    return FData.size();
  }
  // The memory the snapshot holds.
  size_t HeldBytes() const { return FData.size() + FWhole.RowBytes() * size_t(FWhole.Height()); }

 private:
  bool Matches(const TBitmap& Mask, TRect& Rect) const;
  // An adopted mask to rows of bytes; raises EOutOfMemory, nothing changed, when short of memory.
  void Unpack() const;

  // Mutable: the packed bytes of an adopted mask are made when first read.
  mutable TPixelBytes FData;
  mutable TBitmap FWhole;  // an adopted mask, else empty
  int FWidth = 0;
  int FHeight = 0;
};
