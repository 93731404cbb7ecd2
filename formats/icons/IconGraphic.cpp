/*
 * Reads an icon or cursor file into a colour bitmap plus a 1-bit mask, and converts that pair to
 * and from ordinary bitmaps. Loading takes the rest of the stream into memory, scans the directory
 * for one image, then decodes it as PNG or as a DIB followed by mask rows. The decoded pair sits
 * in locals until the last check has passed, so a load that throws leaves the object as it was.
 * HasAlpha decides whether drawing takes coverage from the fourth bytes or from the mask. Saving
 * picks a depth code and leaves the writing to WriteIconStream.
 */
#include "formats/icons/IconGraphic.h"

#include <cstring>
#include <vector>

#include "formats/bmp/BmpCodec.h"
#include "formats/icons/IconUtils.h"
#include "formats/png/PngObject.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "raster/pixels/BitmapUtils.h"

// Limits: an icon file holds at most 1024 directory entries; each image is
// read only from the bytes the file holds, with the bitmap reader's limits.

namespace {

[[noreturn]] void Bad(const char* what) { throw EInvalidGraphic(std::string("Invalid icon: ") + what); }

struct TIconEntry {
  int Width, Height, Bits;
  uint32_t Size, Offset;
  uint16_t Planes, BitCount;
};

// Bytes in one mask row: one bit per pixel, padded to a multiple of four bytes. A width of 32
// gives 4 and a width of 33 gives 8.
size_t MaskStride(int width) { return ((size_t(width) + 31) / 32) * 4; }

// A PNG image of an icon as 32-bit colour with its alpha.
void ReadPngImage(const uint8_t* data, size_t size, TBitmap& color) {
  TPNGObject png;
  TBytesReadStream s(data, size);
  png.LoadFromStream(s);
  const int w = png.GetWidth(), h = png.GetHeight();
  if (int64_t(w) * h > kMaxBmpPixels) Bad("too many pixels");
  const TChunkIHDR& header = png.HeaderChunk();
  const TBitmap& image = header.ImageData;
  const int kind = png.TransparencyKind();
  // Alpha is looked for in order: a full alpha row, then the palette's tRNS values, then this
  // single key colour. A pixel that none of them covers stays at 255.
  const TColor key = kind == 1 ? png.TransparentKeyColor() : clNone;
  const TChunktRNS* trns = png.ChunkList.FindChunk<TChunktRNS>();
  color.SetPixelFormat(pf32bit);
  color.SetSizeZeroed(w, h);
  for (int y = 0; y < h; ++y) {
    uint8_t* out = color.ScanLine(y);
    const uint8_t* alpha = png.AlphaRow(y);
    const uint8_t* src = image.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      const TColor c = image.GetPixel(x, y);
      uint8_t a = 255;
      if (alpha) {
        a = alpha[x];
      } else if (header.ColorType == 3 && trns && image.PixelFormat() == pf8bit) {
        a = trns->AlphaValues[src[x]];
      } else if (header.ColorType == 3 && trns) {
        const int bits = image.BitsPerPixel();
        // Packed pixels start at the high end of the byte: for 1 bit, x = 0 is bit 7; for 4 bits,
        // x = 4 is the high half of byte 2 and x = 5 its low half.
        const int index = bits == 1 ? (src[x >> 3] >> (7 - (x & 7))) & 1 : (x & 1) ? src[x >> 1] & 15 : src[x >> 1] >> 4;
        a = trns->AlphaValues[size_t(index)];
      } else if (kind == 1 && c == key) {
        a = 0;
      }
      // TColor keeps red in its low byte while the bitmap row is blue first, so the channels swap
      // places here.
      out[4 * x] = uint8_t(c >> 16);
      out[4 * x + 1] = uint8_t(c >> 8);
      out[4 * x + 2] = uint8_t(c);
      out[4 * x + 3] = a;
    }
  }
}

}  // namespace

// A 32-bit image with zero in each fourth byte counts as having no alpha, since it would otherwise
// draw as fully invisible; callers then use the mask.
bool TIconGraphic::HasAlpha() const {
  if (FColor.PixelFormat() != pf32bit) return false;
  for (int y = 0; y < FColor.Height(); ++y) {
    const uint8_t* row = FColor.ScanLine(y);
    for (int x = 0; x < FColor.Width(); ++x)
      if (row[4 * x + 3]) return true;
  }
  return false;
}

void TIconGraphic::LoadFromStream(TStream& stream) {
  const int64_t remaining = stream.Remaining();
  // The smallest file is the 6-byte header with one 16-byte directory entry.
  if (remaining < 6 + 16) Bad("short file");
  if (remaining > int64_t(1) << 31) Bad("file too large");
  std::vector<uint8_t> bytes(size_t(remaining), 0);
  stream.ReadBuffer(bytes.data(), remaining);
  const uint8_t* d = bytes.data();
  const uint16_t type = GetU16LE(d + 2), count = GetU16LE(d + 4);
  if (GetU16LE(d) != 0 || (type != 1 && type != 2) || count == 0 || count > 1024) Bad("header");
  if (6 + size_t(count) * 16 > bytes.size()) Bad("directory");

  // Of several images the largest, then the deepest.
  int best = -1;
  TIconEntry chosen{};
  for (int i = 0; i < count; ++i) {
    const uint8_t* e = d + 6 + 16 * i;
    // Width and height are single bytes in the directory, and 0 there means 256.
    TIconEntry entry{e[0] ? e[0] : 256, e[1] ? e[1] : 256, 0, GetU32LE(e + 8), GetU32LE(e + 12),
                     GetU16LE(e + 4), GetU16LE(e + 6)};
    // In a cursor the field at offset 6 holds a hot spot, not a depth, so the depth comes from the
    // colour count byte: 16 gives 4 bits, and 0, meaning no palette count, gives 32.
    entry.Bits = type == 1 && entry.BitCount ? entry.BitCount : e[2] ? (e[2] <= 2 ? 1 : e[2] <= 16 ? 4 : 8) : 32;
    // Skipping entries that start past the end keeps the subtraction for rest, further down, above
    // zero.
    if (entry.Offset >= bytes.size()) continue;
    const int64_t area = int64_t(entry.Width) * entry.Height, bestArea = int64_t(chosen.Width) * chosen.Height;
    // Both comparisons are strict, so of two equal entries the earlier one is kept.
    if (best < 0 || area > bestArea || (area == bestArea && entry.Bits > chosen.Bits)) {
      best = i;
      chosen = entry;
    }
  }
  if (best < 0) Bad("no image");
  const uint8_t* image = d + chosen.Offset;
  // The image ends where the directory says; a count too small to hold even
  // an image header cannot be meant and is taken as missing.
  const size_t rest = bytes.size() - chosen.Offset;
  const size_t size = chosen.Size >= 40 ? std::min<size_t>(chosen.Size, rest) : rest;

  TBitmap color;
  TBitmap mask(0, 0, pf1bit);
  static const uint8_t pngSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
  if (size >= 8 && std::memcmp(image, pngSignature, 8) == 0) {
    ReadPngImage(image, size, color);
    // A PNG carries its transparency in the alpha bytes, so the mask is left all opaque.
    mask.SetSizeZeroed(color.Width(), color.Height());
  } else {
    // The stored height covers the colour rows and the mask rows above them.
    const TDibInfo info = ReadDib(image, size, 0, -1, color);
    const int rows = color.Height();
    mask.SetSizeZeroed(color.Width(), rows);
    // A mask cut short leaves the rest opaque.
    const size_t stride = MaskStride(color.Width());
    const size_t maskStart = info.PixelEnd;
    for (int fileRow = 0; fileRow < rows; ++fileRow) {
      const size_t at = maskStart + size_t(fileRow) * stride;
      if (at + stride > size) break;
      std::memcpy(mask.ScanLine(rows - 1 - fileRow), image + at, std::min(stride, mask.RowBytes()));
    }
  }
  if (color.Empty()) Bad("size");
  FColor = std::move(color);
  FMask = std::move(mask);
  IsCursor = type == 2;
  ImageIndex = best;
  // A cursor entry reuses the planes and bit count fields for the hot spot.
  HotSpotX = IsCursor ? chosen.Planes : 0;
  HotSpotY = IsCursor ? chosen.BitCount : 0;
}

void TIconGraphic::SaveToStream(TStream& stream) {
  const int bits = FColor.BitsPerPixel();
  // The depth is rounded up to one the writer has, so a 1-bit image is written with 4 bits.
  WriteIconStream(stream, *this, bits <= 4 ? 0 : bits <= 8 ? 1 : bits <= 24 ? 2 : 3);
}

void TIconGraphic::AssignTo(TBitmap& dest) const {
  const int w = FColor.Width(), h = FColor.Height();
  const bool alpha = HasAlpha();
  TBitmap out;
  out.SetPixelFormat(pf24bit);
  out.SetSizeZeroed(w, h);
  // The key colour is split with red lowest, as TColor stores it.
  const int kr = NeutralKeyColor & 0xFF, kg = (NeutralKeyColor >> 8) & 0xFF, kb = (NeutralKeyColor >> 16) & 0xFF;
  for (int y = 0; y < h; ++y) {
    uint8_t* o = out.ScanLine(y);
    const uint8_t* src = FColor.ScanLine(y);
    const uint8_t* m = FMask.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      int a;
      if (alpha) {
        a = src[4 * x + 3];
      } else {
        a = (m[x >> 3] >> (7 - (x & 7))) & 1 ? 0 : 255;
      }
      const TColor c = FColor.GetPixel(x, y);
      const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
      // Adding 127 rounds the division to nearest. At a = 0 the result is exactly the key colour,
      // which the transparent colour set below relies on; at a = 255 it is exactly the source.
      o[3 * x] = uint8_t((b * a + kb * (255 - a) + 127) / 255);
      o[3 * x + 1] = uint8_t((g * a + kg * (255 - a) + 127) / 255);
      o[3 * x + 2] = uint8_t((r * a + kr * (255 - a) + 127) / 255);
    }
  }
  out.SetTransparentColor(NeutralKeyColor);
  out.SetTransparent(true);
  dest = std::move(out);
}

void TIconGraphic::Assign(const TBitmap& source) {
  FColor.Assign(source);
  FColor.SetTransparent(false);
  // Zero mask bits mean opaque, so clearing the mask makes the whole picture visible.
  FMask.SetSizeZeroed(source.Width(), source.Height());
  IsCursor = false;
  HotSpotX = HotSpotY = 0;
}
