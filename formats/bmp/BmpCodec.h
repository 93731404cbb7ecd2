#pragma once
// The BMP/DIB codec. Limits: at most 2^28 pixels, and never more pixels
// than the bytes that are there can describe; every other header value is
// checked against the data before it is used. Failures raise EInvalidGraphic.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Bitmap.h"

class TStream;

constexpr int64_t kMaxBmpPixels = int64_t(1) << 28;

struct TDibInfo {
  int Width = 0;
  int Height = 0;       // as stored: an icon's is the colour image's doubled
  bool TopDown = false;
  int BitCount = 0;
  uint32_t Compression = 0;
  bool HasAlphaMask = false;  // bit fields with an alpha mask
  uint32_t XPelsPerMeter = 0;
  uint32_t YPelsPerMeter = 0;
  size_t PixelEnd = 0;  // offset in the data just past the decoded rows (uncompressed)
};

// Decodes a device-independent bitmap (information header, palette or masks,
// pixels) held in data. pixelOffset is where the pixels start counted from
// data (0: right after the palette). rows, when not 0, is the number of rows
// to decode, -1 for half the stored height (an icon's colour rows, which come
// before its mask rows). 1/4/8-bit pictures
// keep their depth and palette; 16-bit and bit fields become 24-bit, or 32-bit
// with an alpha mask; 32-bit stays 32-bit with its fourth byte.
TDibInfo ReadDib(const uint8_t* data, size_t size, size_t pixelOffset, int rows, TBitmap& dest);

// A .bmp file ("BM" header) or a bare DIB.
void ReadBmp(TStream& stream, TBitmap& dest);
// A standard Windows bitmap file at the bitmap's depth (16-bit pictures as
// 5-5-5 or 5-6-5 bit fields), rows bottom-up, no resolution.
void WriteBmp(TStream& stream, const TBitmap& source);
// The information header, palette and bottom-up pixel rows of a DIB (what
// follows the 14-byte file header), with the height written as given.
std::vector<uint8_t> DibBytes(const TBitmap& source, int headerHeight);
