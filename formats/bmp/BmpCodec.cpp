/*
 * Decodes BMP and DIB bytes into a TBitmap and builds them from one. ReadBmp loads the rest of the
 * stream, steps over a "BM" file header if there is one and calls ReadDib, which checks the
 * header, masks, palette and pixel extent before it changes dest. Rows then go through CopyRows,
 * or DecodeRle for run-length data, and CheckIndexes tests the result against a short palette.
 * Those last two steps can throw with dest already altered, so a caller that must keep its old
 * picture decodes into a spare bitmap. For writing, DibBytes lays out header, palette and rows,
 * and WriteBmp puts the file header in front.
 */
#include "formats/bmp/BmpCodec.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/Exceptions.h"
#include "platform/Streams.h"

namespace {

[[noreturn]] void Bad(const char* what) { throw EInvalidGraphic(std::string("Invalid bitmap: ") + what); }

constexpr uint32_t BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_ALPHABITFIELDS = 6;

// Rows are padded to a multiple of four bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
// words, so 12 bytes. The 64-bit product keeps a huge width from wrapping before the pixel limits
// are tested.
size_t StrideOf(int width, int bits) { return ((uint64_t(width) * uint64_t(bits) + 31) / 32) * 4; }

// One channel of a bit-field mask, widened to 8 bits by repeating its bits,
// or narrowed to its top 8 bits.
struct TChannel {
  uint32_t Mask = 0;
  int Shift = 0;
  int Bits = 0;
  // Shift is the position of the lowest set bit and Bits the span from there to the highest:
  // 0x07E0 gives Shift 5 and Bits 6. A zero mask leaves Bits at 0, which Get answers with 0.
  explicit TChannel(uint32_t mask = 0) : Mask(mask) {
    if (!mask) return;
    Shift = std::countr_zero(mask);
    Bits = std::bit_width(mask >> Shift);
  }
  uint8_t Get(uint32_t pixel) const {
    if (!Bits) return 0;
    const uint64_t v = (pixel & Mask) >> Shift;
    if (Bits >= 8) return uint8_t(v >> (Bits - 8));
    uint64_t out = 0;
    int filled = 0;
    // Repeating the bits maps full scale to 255, which a plain shift would not. With 5 bits, 22
    // becomes 22 * 32 + 22 = 726 after two rounds (10 bits filled), and 726 >> 2 = 181; 31 gives
    // 1023 >> 2 = 255.
    for (; filled < 8; filled += Bits) out = (out << Bits) | v;
    return uint8_t(out >> (filled - 8));
  }
};

// 2-bit pictures are held as 4-bit ones; CopyRows spreads their pixels out.
TPixelFormat IndexedFormat(int bits) { return bits == 1 ? pf1bit : bits == 8 ? pf8bit : pf4bit; }

// Writes palette index v at column x of a row of the indexed format.
inline void PutIndex(uint8_t* row, int x, TPixelFormat format, uint8_t v) {
  if (format == pf8bit) {
    row[x] = v;
  } else if (format == pf4bit) {
    uint8_t& b = row[x >> 1];
    // The even column is the high nibble. The other half is kept, since it may hold a neighbour
    // already drawn.
    b = (x & 1) ? uint8_t((b & 0xF0) | (v & 0x0F)) : uint8_t((b & 0x0F) | (v << 4));
  }
}

// Run-length data of RLE4, RLE8 or the OS/2 RLE24 (bits 4, 8, 24): pixels
// the codes never reach stay 0. A run is cut at its row end (encoders pad odd
// widths with runs there); one that draws below the last row marks a damaged
// file.
void DecodeRle(const uint8_t* p, const uint8_t* end, int bits, int width, int rows, TBitmap& dest) {
  const TPixelFormat format = dest.PixelFormat();
  int x = 0, y = 0;
  // Row 0 of the codes is the bottom of the picture. ReadDib refuses run-length data marked
  // top-down, so this one direction is enough.
  auto rowOf = [&](int fileRow) { return dest.ScanLine(rows - 1 - fileRow); };
  auto put = [&](uint8_t* row, const uint8_t* v) {
    if (bits == 24) {
      std::memcpy(row + 3 * size_t(x), v, 3);
    } else {
      PutIndex(row, x, format, *v);
    }
  };
  const size_t pixelBytes = bits == 24 ? 3 : 1;
  while (end - p >= 2) {
    const uint8_t n = p[0], c = p[1];
    p += 2;
    // A line end after the last row leaves y equal to rows, so trailing line ends and deltas are
    // skipped here and an end code stops the loop. Without this test rowOf would be asked for a
    // row above the picture.
    if (y >= rows) {
      if (n > 0 || c > 2) Bad("run past the last row");
      if (c == 1) break;
      if (c == 2) p += std::min<ptrdiff_t>(2, end - p);
      continue;
    }
    if (n > 0) {
      uint8_t pixel[3] = {c, 0, 0};
      // A 24-bit run carries three colour bytes; c is the first and the other two follow the code
      // pair.
      if (bits == 24) {
        if (end - p < 2) break;
        pixel[1] = p[0];
        pixel[2] = p[1];
        p += 2;
      }
      uint8_t* row = rowOf(y);
      for (int i = 0; i < n && x < width; ++i, ++x) {
        // The two nibbles alternate from the start of the run, not by column: n = 3 with c = 0x12
        // draws 1, 2, 1 even when x is odd.
        if (bits == 4) pixel[0] = uint8_t((i & 1) ? (c & 0x0F) : (c >> 4));
        put(row, pixel);
      }
      continue;
    }
    if (c == 0) {
      x = 0;
      ++y;
    } else if (c == 1) {
      break;
    } else if (c == 2) {
      if (end - p < 2) break;
      x += p[0];
      y += p[1];
      p += 2;
      // Landing exactly on width or rows is allowed, because nothing is drawn there: the pixel
      // loops stop at width, and y == rows is caught at the top of the loop.
      if (x > width || y > rows) Bad("run-length delta past the picture");
    } else {
      // Literal pixels are padded to an even byte count. For c = 5 that is 4 bytes at 4 bits, 6 at
      // 8 bits and 16 at 24 bits.
      const size_t bytes = bits == 4 ? ((size_t(c) + 3) / 4) * 2 : (size_t(c) * pixelBytes + 1) & ~size_t(1);
      const size_t have = std::min<size_t>(bytes, size_t(end - p));
      uint8_t* row = rowOf(y);
      for (int i = 0; i < c && x < width; ++i, ++x) {
        const size_t at = bits == 4 ? size_t(i) / 2 : size_t(i) * pixelBytes;
        if (at + pixelBytes > have) break;
        uint8_t nibble = uint8_t((i & 1) ? (p[at] & 0x0F) : (p[at] >> 4));
        put(row, bits == 4 ? &nibble : p + at);
      }
      // The whole block is skipped even if the row end cut the drawing short, so the next code
      // pair is read from the right place. In cut-off data have stops at end, which ends the loop.
      p += have;
    }
  }
}

template <class FileRow>
void CopyRows(const TDibInfo& info, const uint32_t masks[4], FileRow fileRow, TPixelFormat format, TBitmap& dest) {
  const int w = info.Width, b = info.BitCount;
  const uint32_t comp = info.Compression;
  for (int y = 0; y < dest.Height(); ++y) {
    const uint8_t* src = fileRow(y);
    uint8_t* dst = dest.ScanLine(y);
    // The length without padding, because ReadDib accepts a last row whose padding is absent;
    // copying a full stride could read past the data.
    const size_t rowLen = (size_t(w) * size_t(b) + 7) / 8;
    if (b == 1 || b == 4 || b == 8 || b == 24 || (b == 32 && comp == BI_RGB)) {
      std::memcpy(dst, src, rowLen);
    } else if (b == 2) {
      // Four pixels share a byte, leftmost in the top bits: x = 1 shifts by 4, x = 3 by 0.
      for (int x = 0; x < w; ++x) PutIndex(dst, x, pf4bit, uint8_t((src[x >> 2] >> (6 - 2 * (x & 3))) & 3));
    } else {
      const TChannel r(masks[0]), g(masks[1]), bl(masks[2]), a(masks[3]);
      const int outBytes = format == pf32bit ? 4 : 3;
      for (int x = 0; x < w; ++x) {
        const uint32_t v = b == 16 ? GetU16LE(src + 2 * x) : GetU32LE(src + 4 * x);
        uint8_t* o = dst + size_t(x) * size_t(outBytes);
        o[0] = bl.Get(v);
        o[1] = g.Get(v);
        o[2] = r.Get(v);
        if (outBytes == 4) o[3] = a.Get(v);
      }
    }
  }
}

// A pixel naming a colour the palette does not hold marks a damaged file.
void CheckIndexes(const TBitmap& bmp, int bits, uint32_t colors) {
  for (int y = 0; y < bmp.Height(); ++y) {
    const uint8_t* row = bmp.ScanLine(y);
    for (int x = 0; x < bmp.Width(); ++x) {
      // bits is the depth in the file while bmp is the decoded picture, so a 2-bit file takes the
      // nibble branch, matching its 4-bit storage.
      const unsigned v = bits == 8 ? row[x] : bits == 1 ? (row[x >> 3] >> (7 - (x & 7))) & 1
                                                         : (x & 1) ? (row[x >> 1] & 15) : (row[x >> 1] >> 4);
      if (v >= colors) Bad("palette index");
    }
  }
}

}  // namespace

TDibInfo ReadDib(const uint8_t* data, size_t size, size_t pixelOffset, int rows, TBitmap& dest) {
  if (size < 4) Bad("no header");
  const uint32_t headerSize = GetU32LE(data);
  TDibInfo info;
  uint32_t colorsUsed = 0;
  uint32_t sizeImage = 0;
  int64_t height = 0;
  size_t entryBytes = 4;
  // The 12-byte OS/2 header has unsigned 16-bit sizes, no compression field and three-byte palette
  // entries, so such a picture is bottom-up and uncompressed.
  if (headerSize == 12) {
    if (size < 12) Bad("short header");
    if (GetU16LE(data + 8) != 1) Bad("planes");
    info.Width = GetU16LE(data + 4);
    height = GetU16LE(data + 6);
    info.BitCount = GetU16LE(data + 10);
    entryBytes = 3;
  } else if (((headerSize >= 16 && headerSize <= 64) || headerSize == 108 || headerSize == 124) &&
             headerSize <= size) {
    // Fields past the end of a short (OS/2 2.x) header are zero.
    uint8_t h[56] = {};
    std::memcpy(h, data, std::min<size_t>(headerSize, sizeof h));
    const int32_t w = int32_t(GetU32LE(h + 4));
    if (w <= 0) Bad("width");
    info.Width = w;
    const int32_t hh = int32_t(GetU32LE(h + 8));
    // The one negative height whose positive value does not fit the int that info.Height is.
    if (hh == INT32_MIN) Bad("height");
    height = hh < 0 ? -int64_t(hh) : hh;
    info.TopDown = hh < 0;
    if (GetU16LE(h + 12) != 1) Bad("planes");
    info.BitCount = GetU16LE(h + 14);
    info.Compression = GetU32LE(h + 16);
    sizeImage = GetU32LE(h + 20);
    info.XPelsPerMeter = GetU32LE(h + 24);
    info.YPelsPerMeter = GetU32LE(h + 28);
    colorsUsed = GetU32LE(h + 32);
    // No device has a million dots per metre (25400 dpi): such a header is damaged.
    if (info.XPelsPerMeter > 1000000 || info.YPelsPerMeter > 1000000) Bad("density");
    // In a Windows header 3 means bit fields; the header size is what tells the two meanings
    // apart.
    if (headerSize == 64 && info.Compression == 3) Bad("OS/2 Huffman compression");
  } else {
    Bad("header size");
  }
  info.Height = int(height);
  if (info.Width <= 0 || height <= 0) Bad("size");
  const int b = info.BitCount;
  if (b != 1 && b != 2 && b != 4 && b != 8 && b != 16 && b != 24 && b != 32) Bad("bit count");
  const uint32_t comp = info.Compression;
  // OS/2 2.x headers number their run-length coding of 24-bit pixels 4.
  const bool rle24 = headerSize == 64 && comp == 4 && b == 24;
  const bool rle = comp == BI_RLE8 || comp == BI_RLE4 || rle24;
  if (comp == BI_RLE8 && b != 8) Bad("RLE8 depth");
  if (comp == BI_RLE4 && b != 4) Bad("RLE4 depth");
  const bool fields = comp == BI_BITFIELDS || comp == BI_ALPHABITFIELDS;
  if (fields && b != 16 && b != 32) Bad("bit-field depth");
  if (comp != BI_RGB && !rle && !fields) Bad("compression");
  // Run-length rows have no fixed stride, so a chosen part of them, such as an icon's colour half,
  // cannot be located.
  if (rle && (info.TopDown || rows != 0)) Bad("run-length rows");

  // Masks: inside a long header, else right after it.
  size_t paletteStart = headerSize;
  uint32_t masks[4] = {0, 0, 0, 0};
  if (fields) {
    const size_t count = comp == BI_ALPHABITFIELDS ? 4 : 3;
    size_t at = headerSize;
    // Headers of 52 bytes or more hold the masks at offset 40, and the palette start stays put.
    // After a 40-byte header three masks fill bytes 40 to 51 and move it to 52. From 56 bytes on
    // the alpha mask is read too, even for plain BI_BITFIELDS.
    if (headerSize >= 52) {
      at = 40;
    } else {
      paletteStart += 4 * count;
    }
    const size_t need = at + 4 * (headerSize >= 56 ? 4 : count);
    if (need > size) Bad("masks");
    for (size_t i = 0; i < (headerSize >= 56 ? 4 : count); ++i) masks[i] = GetU32LE(data + at + 4 * i);
  } else if (b == 16) {
    // Without masks 16-bit pixels are 5-5-5 and the top bit is ignored.
    masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  }
  info.HasAlphaMask = fields && masks[3] != 0;

  // Palette: the colours used, or all of them when 0.
  TPaletteEntries palette;
  size_t paletteBytes = 0;
  if (b <= 8) {
    const uint32_t full = 1u << b;
    const uint32_t stored = colorsUsed == 0 ? full : colorsUsed;
    if (stored > full || paletteStart + size_t(stored) * entryBytes > size) Bad("palette");
    paletteBytes = size_t(stored) * entryBytes;
    // Sized for the full depth so that each possible index has an entry: a 4-bit file storing 10
    // colours gets 16, the last 6 left at their default. CheckIndexes later refuses pixels that
    // use those.
    palette.resize(full);
    for (uint32_t i = 0; i < std::min(stored, full); ++i) {
      const uint8_t* e = data + paletteStart + size_t(i) * entryBytes;
      palette[i] = TRGBQuad{e[0], e[1], e[2], 0};
    }
  } else if (colorsUsed > 0 && pixelOffset == 0) {
    // Deeper pictures may carry a suggested palette. It is not used, but must be stepped over when
    // no pixel offset was given.
    paletteBytes = std::min<size_t>(size_t(colorsUsed) * entryBytes, size - std::min(size, paletteStart));
  }
  const size_t pixelStart = pixelOffset ? pixelOffset : paletteStart + paletteBytes;
  if (pixelStart > size) Bad("pixel offset");
  // Halving a stored height of 1 gives 0, which the next test refuses.
  const int outRows = rows < 0 ? info.Height / 2 : rows > 0 ? std::min<int>(rows, info.Height) : info.Height;
  if (outRows <= 0) Bad("height");
  const int64_t pixels = int64_t(info.Width) * outRows;
  if (pixels > kMaxBmpPixels) Bad("too many pixels");
  const size_t available = size - pixelStart;
  if (sizeImage > available) Bad("image size");
  const size_t stride = StrideOf(info.Width, b);
  if (!rle) {
    const size_t lastRow = (size_t(info.Width) * size_t(b) + 7) / 8;
    // The last row needs no padding: two rows of 3 pixels at 24 bits need 12 + 9 = 21 bytes, not
    // 24.
    if (uint64_t(stride) * uint64_t(outRows - 1) + lastRow > available) Bad("truncated pixels");
  } else if (uint64_t(pixels) > (uint64_t(available) + 2) * 32768) {
    Bad("too little run-length data");
  }

  const uint8_t* pix = data + pixelStart;
  auto fileRow = [&](int y) { return pix + size_t(info.TopDown ? y : outRows - 1 - y) * stride; };
  const bool keepIndexed = b <= 8;
  const TPixelFormat format =
      keepIndexed ? IndexedFormat(b) : (b == 32 && (comp == BI_RGB || info.HasAlphaMask)) ? pf32bit : pf24bit;
  dest.SetTransparent(false);
  dest.SetPixelFormat(format);
  if (keepIndexed) dest.SetPalette(palette);
  dest.SetSizeZeroed(info.Width, outRows);
  if (rle) {
    DecodeRle(pix, data + size, rle24 ? 24 : comp == BI_RLE4 ? 4 : 8, info.Width, outRows, dest);
  } else {
    CopyRows(info, masks, fileRow, format, dest);
    // Clamped because the last row's padding may be absent. Run-length pictures leave PixelEnd at
    // 0.
    info.PixelEnd = std::min(size, pixelStart + stride * size_t(outRows));
  }
  // With a full palette no index can be out of range, so the scan is skipped. Pixels that
  // run-length codes left at 0 pass, since at least one colour is stored.
  if (keepIndexed && colorsUsed > 0 && colorsUsed < (1u << b)) CheckIndexes(dest, b, colorsUsed);
  return info;
}
void ReadBmp(TStream& stream, TBitmap& dest) {
  const int64_t remaining = stream.Remaining();
  if (remaining < 16) Bad("short file");
  if (remaining > int64_t(1) << 31) Bad("file too large");
  std::vector<uint8_t> bytes(size_t(remaining), 0);
  stream.ReadBuffer(bytes.data(), remaining);
  if (bytes[0] == 'B' && bytes[1] == 'M') {
    if (bytes.size() < 14 + 16) Bad("short file");
    // Counted from the start of the file, whereas ReadDib counts from the DIB, hence the 14 taken
    // off below: 54 becomes 40.
    const uint32_t offBits = GetU32LE(bytes.data() + 10);
    const uint8_t* dib = bytes.data() + 14;
    const size_t size = bytes.size() - 14;
    const uint32_t headerSize = GetU32LE(dib);
    // An offset inside the headers cannot be right: the pixels follow the palette then.
    const size_t pixelOffset = offBits >= 14 + uint64_t(headerSize) ? offBits - 14 : 0;
    if (pixelOffset > size) Bad("pixel offset");
    // A stated size beyond the data means a cut-off file; a smaller one is accepted.
    if (GetU32LE(bytes.data() + 2) > bytes.size()) Bad("file size");
    ReadDib(dib, size, pixelOffset, 0, dest);
  } else {
    ReadDib(bytes.data(), bytes.size(), 0, 0, dest);
  }
}

std::vector<uint8_t> DibBytes(const TBitmap& source, int headerHeight) {
  TPixelFormat format = source.PixelFormat();
  if (format == pfDevice || format == pfCustom) format = pf24bit;
  const int bits = TBitmap::BitsPerPixel(format);
  const bool indexed = bits <= 8;
  TPaletteEntries palette;
  if (indexed) {
    palette = source.Palette().empty() ? TBitmap::DefaultPalette(format) : source.Palette();
    // Entries beyond the depth are cut, while a shorter palette is written as it is, with its
    // length in the colour count field.
    if (palette.size() > (size_t(1) << bits)) palette.resize(size_t(1) << bits);
  }
  // pf16bit is 5-6-5 and needs its three masks (12 bytes) written, as 16-bit pixels without masks
  // are read as 5-5-5.
  const bool fields = format == pf16bit;
  const int w = source.Width(), h = source.Height();
  const size_t stride = StrideOf(w, bits);
  const size_t headerBytes = 40 + (fields ? 12 : 0) + palette.size() * 4;
  std::vector<uint8_t> out(headerBytes + stride * size_t(h), 0);
  uint8_t* p = out.data();
  PutU32LE(p, 40);
  PutU32LE(p + 4, uint32_t(w));
  PutU32LE(p + 8, uint32_t(headerHeight));
  PutU16LE(p + 12, 1);
  PutU16LE(p + 14, uint16_t(bits));
  PutU32LE(p + 16, fields ? BI_BITFIELDS : BI_RGB);
  PutU32LE(p + 20, uint32_t(stride * size_t(h)));
  PutU32LE(p + 32, uint32_t(palette.size()));
  p += 40;
  if (fields) {
    PutU32LE(p, 0xF800);
    PutU32LE(p + 4, 0x07E0);
    PutU32LE(p + 8, 0x001F);
    p += 12;
  }
  for (const TRGBQuad& q : palette) {
    p[0] = q.rgbBlue, p[1] = q.rgbGreen, p[2] = q.rgbRed, p[3] = 0;
    p += 4;
  }
  // Source rows may be longer or shorter than the file's stride; bytes not copied keep the zeros
  // out was filled with.
  const size_t rowLen = std::min(stride, source.RowBytes());
  for (int y = 0; y < h; ++y) std::memcpy(p + size_t(h - 1 - y) * stride, source.ScanLine(y), rowLen);
  return out;
}

void WriteBmp(TStream& stream, const TBitmap& source) {
  if (source.Empty()) throw EInvalidGraphicOperation("Cannot write an empty bitmap");
  const std::vector<uint8_t> dib = DibBytes(source, source.Height());
  const uint32_t bits = GetU16LE(dib.data() + 14);
  // Taking the pixel bytes off the total leaves header, masks and palette, whatever DibBytes
  // wrote. For 2 x 2 pixels at 24 bits: 56 - 8 * 2 = 40, so the pixels start at 54 in the file.
  const uint32_t headerBytes = uint32_t(dib.size() - StrideOf(source.Width(), int(bits)) * size_t(source.Height()));
  uint8_t file[14] = {'B', 'M'};
  PutU32LE(file + 2, uint32_t(14 + dib.size()));
  PutU32LE(file + 10, 14 + headerBytes);
  stream.WriteBuffer(file, 14);
  stream.WriteBuffer(dib.data(), int64_t(dib.size()));
}
