/*
 * Loads and saves pictures made of an 18-byte little-endian header, an id field, an optional
 * colour map and interleaved pixels. Loading consumes these parts in file order, so each must be
 * read or skipped in full before the next. Encoded pixels are read into memory in one go and
 * decoded row by row through a pointer that moves on from row to row; afterwards the stream is set
 * back by the bytes left unused. WriteTarga writes the same layout with the top row first,
 * widening 1-bit and 4-bit pixels to a byte.
 */
#include "formats/foreign/TargaGraphic.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "formats/foreign/GraphicCompression.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

// Limits: width and height of 1 to 65535 by the format, at most
// MaxForeignPixels pixels; the stored data must be able to hold the picture
// before it is allocated, and a file whose data ends early is refused.

namespace {

const char* const kFormatName = "Targa";
constexpr size_t kHeaderSize = 18;

struct TTargaHeader {
  uint8_t IdLength = 0;
  uint8_t ColorMapType = 0;
  uint8_t ImageType = 0;
  uint16_t ColorMapStart = 0;
  uint16_t ColorMapLength = 0;
  uint8_t ColorMapEntrySize = 0;
  uint16_t Width = 0;
  uint16_t Height = 0;
  uint8_t PixelDepth = 0;
  uint8_t Descriptor = 0;
};

TTargaHeader ParseHeader(const uint8_t* b) {
  TTargaHeader h;
  h.IdLength = b[0];
  h.ColorMapType = b[1];
  h.ImageType = b[2];
  h.ColorMapStart = GetU16LE(b + 3);
  h.ColorMapLength = GetU16LE(b + 5);
  h.ColorMapEntrySize = b[7];
  // Bytes 8 to 11, the position of the picture on a screen, are passed over.
  h.Width = GetU16LE(b + 12);
  h.Height = GetU16LE(b + 14);
  h.PixelDepth = b[16];
  h.Descriptor = b[17];
  return h;
}

TTargaHeader ReadHeader(TStream& stream) {
  uint8_t b[kHeaderSize];
  stream.ReadBuffer(b, kHeaderSize);
  return ParseHeader(b);
}

bool IsGreyType(uint8_t imageType) { return imageType == 3 || imageType == 11; }
// The run-length types are the plain types 1 to 3 plus 8.
bool IsRunLengthType(uint8_t imageType) { return imageType >= 9 && imageType <= 11; }
bool IsMapEntrySize(uint8_t bits) { return bits == 15 || bits == 16 || bits == 24 || bits == 32; }

// Repeats the top bits below, so the full range is reached: 31 gives 248 | 7 = 255, 16 gives 132,
// and 0 stays 0.
uint8_t Expand5(unsigned v) { return uint8_t((v << 3) | (v >> 2)); }

// The palette of a colour-mapped picture: index i shows entry i - first of the map.
TPaletteEntries MapPalette(const TTargaHeader& h, const std::vector<uint8_t>& map, const TColorManager& cm) {
  TPaletteEntries palette(256);
  const int first = h.ColorMapStart;
  // Keeps the copy at the end inside the 256 entries: a map of 20 starting at 250 gives 6, one
  // starting at 300 gives none.
  const int count = std::clamp(std::min<int>(h.ColorMapLength, 256 - first), 0, 256);
  TPaletteEntries entries;
  if (h.ColorMapEntrySize >= 24) {
    const uint8_t* data[] = {map.data()};
    entries = cm.MakeColorPalette(data, h.ColorMapEntrySize == 24 ? 0 : 1, count, true);
  } else {
    // Entries of 15 or 16 bits take two bytes, blue in the low five bits, then green and red:
    // 0x7C00 becomes pure red. The entry size must have been checked by the caller, since a map of
    // one-byte entries would be overrun here.
    entries.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
      const unsigned v = GetU16LE(map.data() + 2 * i);
      entries[size_t(i)] = TRGBQuad{Expand5(v & 0x1F), Expand5((v >> 5) & 0x1F), Expand5((v >> 10) & 0x1F), 0};
    }
  }
  for (int i = 0; i < count; ++i) palette[size_t(first + i)] = entries[size_t(i)];
  return palette;
}

// Swaps pixels from both ends inwards; the middle one of an odd width stays. A pixel may have at
// most the four bytes of tmp.
void MirrorRow(uint8_t* row, int width, size_t pixelBytes) {
  uint8_t tmp[4];
  for (int l = 0, r = width - 1; l < r; ++l, --r) {
    std::memcpy(tmp, row + size_t(l) * pixelBytes, pixelBytes);
    std::memcpy(row + size_t(l) * pixelBytes, row + size_t(r) * pixelBytes, pixelBytes);
    std::memcpy(row + size_t(r) * pixelBytes, tmp, pixelBytes);
  }
}

}  // namespace

bool TTargaGraphic::CanLoadStream(TStream& stream) {
  if (!HasMoreThan(stream, kHeaderSize)) return false;
  const int64_t at = stream.Position();
  uint8_t b[kHeaderSize];
  const int64_t got = stream.Read(b, kHeaderSize);
  stream.SetPosition(at);
  if (got != int64_t(kHeaderSize)) return false;
  const TTargaHeader h = ParseHeader(b);
  return (h.ImageType <= 3 || IsRunLengthType(h.ImageType)) && h.ColorMapType <= 1 &&
         IsMapEntrySize(h.ColorMapEntrySize) &&
         (h.PixelDepth == 8 || h.PixelDepth == 15 || h.PixelDepth == 16 || h.PixelDepth == 24 || h.PixelDepth == 32);
}

bool TTargaGraphic::ReadImageProperties(TStream& stream, uint32_t imageIndex) {
  TGraphicExGraphic::ReadImageProperties(stream, imageIndex);
  const TTargaHeader h = ReadHeader(stream);
  TImageProperties& p = FImageProperties;
  auto set = [&](TPixelScheme scheme, uint8_t bits, uint8_t samples) {
    p.ColorScheme = scheme;
    p.BitsPerSample = bits;
    p.SamplesPerPixel = samples;
  };
  switch (h.PixelDepth) {
    case 8: set(IsGreyType(h.ImageType) ? schGrey : schIndexed, 8, 1); break;
    case 15:
    case 16:
      // At 16 bits a grey type means a grey byte and an alpha byte; otherwise both depths hold
      // five bits per colour.
      if (h.PixelDepth == 16 && IsGreyType(h.ImageType))
        set(schGreyAlpha, 8, 2);
      else
        set(schRGB, 5, 3);
      break;
    case 24: set(schRGB, 8, 3); break;
    case 32: set(schRGBA, 8, 4); break;
    // Other depths are not refused here but by the layout test in LoadFromStream.
    default: set(schUnknown, 8, 0); break;
  }
  p.Width = h.Width;
  p.Height = h.Height;
  // A 16-bit colour pixel counts as 5 * 3 = 15 bits here, so LoadFromStream works out the stored
  // bytes from PixelDepth.
  p.BitsPerPixel = uint8_t(p.BitsPerSample * p.SamplesPerPixel);
  p.Compression = IsRunLengthType(h.ImageType) ? ctRunLength : ctNone;
  return true;
}

void TTargaGraphic::LoadFromStream(TStream& stream) {
  BeginLoad(stream);
  ReadImageProperties(stream, 0);
  stream.SetPosition(BasePosition);
  const TTargaHeader h = ReadHeader(stream);
  // Up to 255 bytes of id stand before the colour map and are read only to get past them.
  std::vector<uint8_t> skipped(h.IdLength);
  stream.ReadBuffer(skipped.data(), int64_t(skipped.size()));

  const TImageProperties& p = FImageProperties;
  // No row is converted by the colour manager in this method; it supplies the pixel format and the
  // palettes.
  TColorManager& cm = FColorManager;
  cm.SetSourceSamples(p.SamplesPerPixel);
  cm.SetTargetSamples(p.SamplesPerPixel);
  cm.SetSourceScheme(p.ColorScheme);
  cm.SourceFlags = 0;
  cm.SetTargetScheme(schBGR);
  cm.SetSourceBits(p.BitsPerSample);
  cm.SetTargetBits(p.BitsPerSample);

  // Only layouts whose pixels mean what the image type says.
  if (h.ColorMapType > 1 || h.Width == 0 || h.Height == 0) RaiseFormatError(kFormatName);
  // Type 10 gives kind 2 and passes as 2 + 8; type 18 also gives 2 but equals neither 2 nor 10, so
  // the test below refuses it.
  const uint8_t kind = h.ImageType & 7;
  const uint8_t depth = h.PixelDepth;
  const bool supported =
      (h.ImageType == kind || h.ImageType == kind + 8) &&
      ((kind == 1 && depth == 8 && h.ColorMapType == 1 && IsMapEntrySize(h.ColorMapEntrySize) &&
        h.ColorMapLength > 0) ||
       (kind == 2 && (depth == 15 || depth == 16 || depth == 24 || depth == 32)) ||
       (kind == 3 && (depth == 8 || depth == 16)));
  if (!supported) RaiseColorFormatError(kFormatName);
  const bool greyAlpha = p.ColorScheme == schGreyAlpha;

  SetBitmapFormat(greyAlpha ? pf32bit : cm.PixelFormatFor(true));
  // Entry sizes are rounded up to whole bytes: 256 entries of 15 bits take 512 bytes.
  if (h.ColorMapType == 1) {
    // Read whole, which also skips a map that comes with a true-colour or grey picture.
    std::vector<uint8_t> map(size_t(h.ColorMapLength) * ((h.ColorMapEntrySize + 7) / 8));
    stream.ReadBuffer(map.data(), int64_t(map.size()));
    if (kind == 1) Bitmap().SetPalette(MapPalette(h, map, cm));
  }
  if (kind == 3 && depth == 8) Bitmap().SetPalette(cm.MakeGreyPalette(false));

  const int width = h.Width, height = h.Height;
  const int64_t pixels = int64_t(width) * height;
  const size_t b = (depth + 7) / 8;
  const size_t rowBytes = size_t(width) * b;
  const bool encoded = IsRunLengthType(h.ImageType);
  // Measured once id and map are consumed, so it counts from the first pixel byte. An encoded
  // 24-bit picture of 640 by 480 needs 2400 packets of 4 bytes, 9600 in all.
  const int64_t remaining = stream.Remaining();
  // A packet of 1 + b bytes gives at most 128 pixels.
  if (encoded ? remaining / int64_t(1 + b) * 128 < pixels : remaining < pixels * int64_t(b))
    throw EReadError("Stream read error");
  SizeBitmap(width, height);

  std::vector<uint8_t> packed;
  if (encoded) {
    // At worst each pixel has a packet of its own, 1 + b bytes, so whatever lies beyond that in
    // the file is not loaded.
    packed.resize(size_t(std::min<int64_t>(remaining, pixels * int64_t(1 + b))));
    stream.ReadBuffer(packed.data(), int64_t(packed.size()));
  }
  TTargaRLEDecoder decoder(depth);
  // Called once, not per row, so that what the decoder carries over at the end of a row is still
  // there for the next.
  decoder.DecodeInit();
  const uint8_t* in = packed.data();
  const uint8_t* const inEnd = packed.data() + packed.size();
  std::vector<uint8_t> greyRow(greyAlpha ? rowBytes : 0);
  const bool topFirst = h.Descriptor & 0x20, rightToLeft = h.Descriptor & 0x10;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = Bitmap().ScanLine(topFirst ? y : height - 1 - y);
    uint8_t* dest = greyAlpha ? greyRow.data() : row;
    if (encoded) {
      decoder.Decode(in, dest, uint32_t(inEnd - in), uint32_t(width));
      if (decoder.InputShort()) throw EReadError("Stream read error");
    } else {
      stream.ReadBuffer(dest, int64_t(rowBytes));
    }
    if (greyAlpha)
      for (int x = 0; x < width; ++x) {
        // The pair 200, 128 becomes 200, 200, 200, 128: the grey value in all three colours, then
        // alpha.
        const uint8_t g = greyRow[2 * size_t(x)];
        row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = g;
        row[4 * x + 3] = greyRow[2 * size_t(x) + 1];
      }
    // Done after the grey expansion, so those pixels are already four bytes wide.
    if (rightToLeft) MirrorRow(row, width, greyAlpha ? 4 : b);
  }
  // Decode has moved in past the bytes it used; the rest is given back, leaving the stream just
  // behind the pixels.
  if (encoded) stream.SetPosition(stream.Position() - (inEnd - in));
}

void TTargaGraphic::SaveToStream(TStream& stream) { WriteTarga(stream, true); }

void TTargaGraphic::WriteTarga(TStream& stream, bool compressed) {
  const TBitmap& bmp = Bitmap();
  if (bmp.Empty()) return;
  // The header has 16 bits for each side.
  if (bmp.Width() > 0xFFFF || bmp.Height() > 0xFFFF)
    throw EInvalidGraphicOperation("Picture too large for a Targa file");
  const TPixelFormat format = bmp.PixelFormat();
  int b;
  // Bytes per stored pixel; bitmaps of 1 and 4 bits are written as 8-bit indices.
  switch (format) {
    case pf1bit:
    case pf4bit:
    case pf8bit: b = 1; break;
    case pf15bit:
    case pf16bit: b = 2; break;
    case pf32bit: b = 4; break;
    default: b = 3; break;
  }
  const int width = bmp.Width();
  uint8_t header[kHeaderSize] = {};
  header[1] = b == 1 ? 1 : 0;
  // Gives 1 or 2 plain and 9 or 10 encoded; grey bitmaps also go out as colour-mapped, with their
  // palette.
  header[2] = uint8_t((b == 1 ? 1 : 2) + (compressed ? 8 : 0));
  if (b == 1) {
    PutU16LE(header + 5, 256);
    header[7] = 24;
  }
  PutU16LE(header + 12, uint16_t(width));
  PutU16LE(header + 14, uint16_t(bmp.Height()));
  header[16] = uint8_t(8 * b);
  // 0x20 marks the top row as first; the 8 added for 32-bit pixels is the number of alpha bits.
  header[17] = b == 4 ? 0x28 : 0x20;
  stream.WriteBuffer(header, kHeaderSize);

  if (b == 1) {
    // The header promises 256 entries, so a shorter palette is filled up with black.
    std::array<uint8_t, 256 * 3> map{};
    const TPaletteEntries& pal = bmp.Palette();
    for (size_t i = 0; i < std::min<size_t>(pal.size(), 256); ++i) {
      map[3 * i] = pal[i].rgbBlue;
      map[3 * i + 1] = pal[i].rgbGreen;
      map[3 * i + 2] = pal[i].rgbRed;
    }
    stream.WriteBuffer(map.data(), int64_t(map.size()));
  }

  const size_t rowBytes = size_t(width) * size_t(b);
  // One packet per pixel is the worst case, 1 + b bytes, and that never exceeds 2 * b.
  std::vector<uint8_t> line(rowBytes), encoded(compressed ? 2 * rowBytes : 0);
  TTargaRLEDecoder encoder(8 * b);
  for (int y = 0; y < bmp.Height(); ++y) {
    const uint8_t* src = bmp.ScanLine(y);
    switch (format) {
      case pf1bit:
        // The leftmost pixel is the top bit: x = 10 reads byte 1 shifted right by 5.
        for (int x = 0; x < width; ++x) line[size_t(x)] = (src[x >> 3] >> (7 - (x & 7))) & 1;
        break;
      case pf4bit:
        // Even columns are in the high half of the byte.
        for (int x = 0; x < width; ++x) line[size_t(x)] = (x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4);
        break;
      case pf16bit:
        // Targa's 16-bit pixels have five bits of green.
        for (int x = 0; x < width; ++x) {
          // Drops the lowest of the six green bits and moves red down by one: 0xFFFF becomes
          // 0x7FFF, 0x07E0 becomes 0x03E0.
          const unsigned v = GetU16LE(src + 2 * x);
          PutU16LE(line.data() + 2 * x, uint16_t(((v >> 11) << 10) | (((v >> 6) & 0x1F) << 5) | (v & 0x1F)));
        }
        break;
      default: std::memcpy(line.data(), src, rowBytes); break;
    }
    if (compressed) {
      uint32_t stored = 0;
      // Each row is encoded by itself, so no packet runs on into the next row.
      encoder.Encode(line.data(), encoded.data(), uint32_t(width), stored);
      stream.WriteBuffer(encoded.data(), stored);
    } else {
      stream.WriteBuffer(line.data(), int64_t(rowBytes));
    }
  }
}
