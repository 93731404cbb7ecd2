/*
 * Saves a picture as an 8-bit run-length coded BMP file. SaveRleBitmap has To8Bit bring the
 * picture to one byte per pixel, EncodeRle8 turn its rows into codes, and then fills in the
 * headers and palette. The codes come first because both size fields depend on their length. The
 * file is put together in memory and handed to SaveFileBytes in one call.
 */
#include "formats/bmp/Rle.h"

#include <cstring>

#include "formats/bmp/BmpCodec.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "raster/pixels/ColorReduction.h"

namespace {

// The picture as 8-bit indexes with its palette, whatever its depth.
TBitmap To8Bit(const TBitmap& picture) {
  const TPixelFormat f = picture.PixelFormat();
  if (f == pf8bit) return picture;
  // Indexes are widened unchanged and the palette goes along, so these depths lose no colour.
  if (f == pf1bit || f == pf4bit) {
    TBitmap wide;
    wide.SetPixelFormat(pf8bit);
    wide.SetPalette(picture.Palette());
    wide.SetSizeZeroed(picture.Width(), picture.Height());
    const bool one = f == pf1bit;
    for (int y = 0; y < picture.Height(); ++y) {
      const uint8_t* s = picture.ScanLine(y);
      uint8_t* d = wide.ScanLine(y);
      for (int x = 0; x < picture.Width(); ++x)
        d[x] = one ? (s[x >> 3] >> (7 - (x & 7))) & 1 : (x & 1) ? s[x >> 1] & 15 : s[x >> 1] >> 4;
    }
    return wide;
  }
  TBitmap copy(picture);
  // Octree palette of 256 colours, Floyd-Steinberg.
  return QuantizeBitmap(copy, 7, 1, {}, 8);
}

}  // namespace

std::vector<uint8_t> EncodeRle8(const TBitmap& picture8) {
  const int w = picture8.Width(), h = picture8.Height();
  std::vector<uint8_t> out;
  out.reserve(size_t(w) * size_t(h) / 2 + 16);
  for (int fileRow = 0; fileRow < h; ++fileRow) {
    const uint8_t* row = picture8.ScanLine(h - 1 - fileRow);
    int x = 0;
    while (x < w) {
      // A run of two or more equal pixels is one code.
      int run = 1;
      while (x + run < w && run < 255 && row[x + run] == row[x]) ++run;
      // A last row of 7 7 7 5 5 9 becomes (3,7) (2,5) (1,9) and the end code (0,1).
      if (run >= 2) {
        out.push_back(uint8_t(run));
        out.push_back(row[x]);
        x += run;
        continue;
      }
      // Otherwise gather literal pixels up to the next run of three.
      int lit = 1;
      while (x + lit < w && lit < 255) {
        // A mere pair does not end the literals: 1 2 3 3 4 is stored as one block, 0 5 1 2 3 3 4
        // and a padding 0.
        if (x + lit + 2 < w && row[x + lit] == row[x + lit + 1] && row[x + lit] == row[x + lit + 2]) break;
        ++lit;
      }
      // After a zero byte the values 0, 1 and 2 mean line end, picture end and delta, so one or
      // two literals go out as runs of length 1.
      if (lit < 3) {
        // Absolute mode needs three pixels or more.
        for (int i = 0; i < lit; ++i) {
          out.push_back(1);
          out.push_back(row[x + i]);
        }
      } else {
        out.push_back(0);
        out.push_back(uint8_t(lit));
        out.insert(out.end(), row + x, row + x + lit);
        // Readers expect the block padded to an even length, as DecodeRle does.
        if (lit & 1) out.push_back(0);
      }
      x += lit;
    }
    out.push_back(0);
    // The last row ends with the picture end code in place of a line end.
    out.push_back(fileRow == h - 1 ? 1 : 0);
  }
  return out;
}

void SaveRleBitmap(const TBitmap& picture, const std::string& fileName) {
  if (picture.Empty()) throw EInvalidGraphicOperation("Cannot write an empty bitmap");
  const TBitmap image = To8Bit(picture);
  // EncodeRle8 reads one byte per pixel, so another format must not reach it.
  if (image.Empty() || image.PixelFormat() != pf8bit) throw EInvalidGraphicOperation("Cannot reduce the picture");
  const std::vector<uint8_t> codes = EncodeRle8(image);
  TPaletteEntries palette = image.Palette();
  if (palette.empty()) palette = TBitmap::DefaultPalette(pf8bit);
  if (palette.size() > 256) palette.resize(256);
  // 14 bytes of file header and 40 of information header, then four per colour: 1078 with 256
  // colours.
  const uint32_t headerBytes = 54 + 4 * uint32_t(palette.size());
  std::vector<uint8_t> file(headerBytes, 0);
  uint8_t* p = file.data();
  p[0] = 'B', p[1] = 'M';
  PutU32LE(p + 2, headerBytes + uint32_t(codes.size()));
  PutU32LE(p + 10, headerBytes);
  PutU32LE(p + 14, 40);
  PutU32LE(p + 18, uint32_t(image.Width()));
  PutU32LE(p + 22, uint32_t(image.Height()));
  PutU16LE(p + 26, 1);
  PutU16LE(p + 28, 8);
  PutU32LE(p + 30, 1);  // BI_RLE8
  PutU32LE(p + 34, uint32_t(codes.size()));
  PutU32LE(p + 46, uint32_t(palette.size()));  // the real colour count
  for (size_t i = 0; i < palette.size(); ++i) {
    p[54 + 4 * i] = palette[i].rgbBlue;
    p[55 + 4 * i] = palette[i].rgbGreen;
    p[56 + 4 * i] = palette[i].rgbRed;
  }
  file.insert(file.end(), codes.begin(), codes.end());
  SaveFileBytes(fileName, file.data(), file.size());
}
