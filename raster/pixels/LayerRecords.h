#pragma once
// Pixel records of the native layered file: a layer's picture, its mask and the
// file's thumbnail, each raw or zlib-compressed, little-endian. Readers take
// bytes from user files: every size is checked against the data there before
// anything is allocated, and any fault raises EReadError.
#include <cstdint>
#include <memory>

#include "platform/Bitmap.h"
#include "platform/Streams.h"

using TCompressionMode = uint8_t;
constexpr TCompressionMode cmRaw = 0;
constexpr TCompressionMode cmZlib = 1;

// The mode every writer below uses; the native format's save options set it.
extern TCompressionMode LayerCompressionMode;

// Largest side and pixel count a record may announce.
constexpr int32_t MaxRecordSide = 1 << 20;
constexpr int64_t MaxRecordPixels = int64_t(1) << 30;

// Picture record: mode byte, colour block, transparent flag, transparent colour.
// A picture of another depth is written from a 24-bit copy.
void WriteLayerBitmap(const TBitmap& Picture, TStream& Stream);
// Picture becomes 24-bit W x H with the record's pixels and transparency.
void ReadLayerBitmap(TBitmap& Picture, TStream& Stream);

// Mask record: mode byte, then one byte per pixel (the first of each mask pixel).
void WriteLayerMask(const TBitmap& Mask, TStream& Stream);
// Each stored byte fills all three bytes of its pixel.
void ReadLayerMask(TBitmap& Mask, TStream& Stream);

// Move past a picture or mask record without its pixels: the mode, the size
// and the block's length are checked as the readers check them, the pixel data
// is not looked at. One progress pass each, as a read. They give the record's
// width and height.
struct TRecordSize {
  int32_t Width = 0, Height = 0;
  bool Empty() const { return Width == 0 || Height == 0; }
  bool operator==(const TRecordSize&) const = default;
};
TRecordSize SkipLayerBitmap(TStream& Stream);
TRecordSize SkipLayerMask(TStream& Stream);

// Thumbnail block: total size, "Thumbnail", mode as 32 bits, colour block.
void WriteThumbnailBlock(const TBitmap& Picture, TStream& Stream);
// A thumbnail wider or taller than MaxSide is refused before it is inflated:
// the files' thumbnails are small, and a reader of strangers' files (the
// desktop's thumbnailer, a dialog's preview) must not allocate at their word.
void ReadThumbnailBlock(TBitmap& Picture, TStream& Stream, int32_t MaxSide);
