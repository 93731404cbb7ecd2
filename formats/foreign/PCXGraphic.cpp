/*
 * Loads PCX pictures with one plane of 1, 2, 4 or 8 bits, four 1-bit planes or three 8-bit planes.
 * LoadFromStream lets ReadImageProperties check the header, then parses it again for fields the
 * properties record lacks, such as the colour map and bytes per line. It settles format and size,
 * picks a palette, unpacks all rows into one buffer and converts them one by one. The checks have
 * to precede the buffers, because header values set their sizes and the row offsets.
 */
#include "formats/foreign/PCXGraphic.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "formats/foreign/GraphicCompression.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

// Limits: at most MaxForeignPixels pixels; a row of every plane must hold the
// width. Short data zero-fills, but data that could not cover even a 32nd of
// the picture's stored rows is refused before anything is allocated.

namespace {

const char* const kFormatName = "PCX";
constexpr int kHeaderSize = 128;
// One marker byte and 256 entries of 3 bytes: 1 + 768.
constexpr int kPaletteTrailer = 769;

struct TPcxHeader {
  uint8_t Manufacturer = 0, Version = 0, Encoding = 0, Bits = 0;
  int64_t Width = 0, Height = 0;
  uint16_t XDpi = 0, YDpi = 0;
  uint8_t ColorMap[48] = {};
  uint8_t Planes = 0;
  uint16_t BytesPerLine = 0, PaletteInfo = 0;
};

TPcxHeader ParseHeader(const uint8_t* b) {
  TPcxHeader h;
  h.Manufacturer = b[0];
  h.Version = b[1];
  h.Encoding = b[2];
  h.Bits = b[3];
  // The stored bounds are inclusive, so 0 to 639 gives 640. The 64-bit difference keeps reversed
  // bounds negative or 0, which LoadFromStream refuses.
  h.Width = int64_t(GetU16LE(b + 8)) - GetU16LE(b + 4) + 1;
  h.Height = int64_t(GetU16LE(b + 10)) - GetU16LE(b + 6) + 1;
  h.XDpi = GetU16LE(b + 12);
  h.YDpi = GetU16LE(b + 14);
  std::memcpy(h.ColorMap, b + 16, 48);
  h.Planes = b[65];
  h.BytesPerLine = GetU16LE(b + 66);
  h.PaletteInfo = GetU16LE(b + 68);
  return h;
}

bool Accepted(uint8_t manufacturer) { return manufacturer == 10 || manufacturer == 205; }

}  // namespace

bool TPCXGraphic::CanLoadStream(TStream& stream) {
  if (!HasMoreThan(stream, kHeaderSize)) return false;
  const int64_t at = stream.Position();
  uint8_t b[kHeaderSize];
  const int64_t got = stream.Read(b, kHeaderSize);
  stream.SetPosition(at);
  return got == kHeaderSize && (b[0] == 10 || b[0] == 12) && (b[1] == 0 || b[1] == 2 || b[1] == 3 || b[1] == 5) &&
         b[2] <= 1;
}

bool TPCXGraphic::ReadImageProperties(TStream& stream, uint32_t imageIndex) {
  TGraphicExGraphic::ReadImageProperties(stream, imageIndex);
  uint8_t b[kHeaderSize];
  stream.ReadBuffer(b, kHeaderSize);
  const TPcxHeader h = ParseHeader(b);
  if (!Accepted(h.Manufacturer)) return false;
  TImageProperties& p = FImageProperties;
  p.Version = h.Version;
  p.Width = int32_t(h.Width);
  p.Height = int32_t(h.Height);
  p.SamplesPerPixel = h.Planes;
  p.BitsPerSample = h.Bits;
  p.BitsPerPixel = uint8_t(h.Planes * h.Bits);
  // Three planes of 8 bits make 24 and count as RGB; four planes of 1 bit make 4 and stay indexed.
  p.ColorScheme = h.Planes * h.Bits > 8 ? schRGB : schIndexed;
  p.Compression = h.Encoding == 1 ? ctRunLength : ctNone;
  p.XResolution = h.XDpi;
  p.YResolution = h.YDpi;
  return true;
}

void TPCXGraphic::LoadFromStream(TStream& stream) {
  BeginLoad(stream);
  if (!ReadImageProperties(stream, 0)) return;
  stream.SetPosition(BasePosition);
  uint8_t b[kHeaderSize];
  stream.ReadBuffer(b, kHeaderSize);
  const TPcxHeader h = ParseHeader(b);
  const TImageProperties& p = FImageProperties;

  const int planes = h.Planes, bits = h.Bits;
  const bool fourPlanes = planes == 4 && bits == 1;
  const bool colour = p.ColorScheme == schRGB;
  TColorManager& cm = FColorManager;
  cm.SourceFlags = 0;
  cm.TargetFlags = 0;
  cm.SetSourceScheme(p.ColorScheme);
  cm.SetSourceBits(bits);
  cm.SetSourceSamples(planes);
  cm.SetTargetScheme(colour ? schBGR : schIndexed);
  // Two-bit pixels are widened to 4 bits, the next larger indexed bitmap layout.
  cm.SetTargetBits(planes * bits == 2 ? 4 : bits);
  cm.SetTargetSamples(planes);
  const TPixelFormat format = cm.PixelFormatFor(true);
  // Only the variants the format defines; others have no bitmap layout.
  const bool known = (planes == 1 && (bits == 1 || bits == 2 || bits == 4 || bits == 8)) || fourPlanes ||
                     (planes == 3 && bits == 8);
  // Four 1-bit planes may come out as pfCustom, because the row loop below merges them into 4-bit
  // pixels itself.
  if ((format == pfCustom && !fourPlanes) || !known) RaiseColorFormatError(kFormatName);
  SetBitmapFormat(fourPlanes ? pf4bit : format);

  const int64_t width = h.Width, height = h.Height;
  const int64_t stride = int64_t(planes) * h.BytesPerLine;
  // A plane row has to hold the width: 10 pixels of 1 bit need 2 bytes. Without this the row loop
  // would read past its plane.
  if (width <= 0 || height <= 0 || int64_t(h.BytesPerLine) * 8 < width * bits) RaiseFormatError(kFormatName);
  CheckPictureSize(width, height);

  const TPixelFormat pf = Bitmap().PixelFormat();
  const int64_t end = stream.Size();
  const int64_t dataStart = BasePosition + kHeaderSize;
  // In 8-bit pictures the last 769 bytes are kept out of the pixel data, whether or not they turn
  // out to be a palette.
  const int64_t dataSize = std::max<int64_t>(end - dataStart - (pf == pf8bit ? kPaletteTrailer : 0), 0);
  const int64_t unpacked = height * stride;
  // A two-byte run yields at most 63 bytes, 31.5 per stored byte, so complete run-length data
  // passes the factor of 32. The second limit is there because Decode takes 32-bit sizes.
  if (dataSize * 32 < unpacked || unpacked > int64_t(UINT32_MAX)) throw EReadError("Stream read error");

  TPaletteEntries palette;
  if (pf != pf24bit) {
    // Version 3 pictures above 1 bit take the default 16-colour palette and ignore any stored
    // colours.
    if (h.Version == 3 && pf != pf1bit) {
      palette = TBitmap::DefaultPalette(pf4bit);
    } else if (pf == pf1bit) {
      palette = {TRGBQuad{0, 0, 0, 0}, TRGBQuad{255, 255, 255, 0}};
    } else if (pf == pf4bit) {
      const uint8_t* map[] = {h.ColorMap};
      // The 48 header bytes hold 16 entries of 3 bytes; a PaletteInfo of 2 asks for greys instead.
      palette = h.PaletteInfo == 2 ? cm.MakeGreyPalette(false) : cm.MakeColorPalette(map, 0, 16, false);
    } else if (end - BasePosition >= kHeaderSize + kPaletteTrailer) {
      uint8_t trailer[kPaletteTrailer];
      stream.SetPosition(end - kPaletteTrailer);
      stream.ReadBuffer(trailer, kPaletteTrailer);
      // Without the marker 12 these bytes are not a palette, and the choice falls to grey or, with
      // the palette left empty, to the default.
      if (trailer[0] == 12) {
        const uint8_t* map[] = {trailer + 1};
        palette = cm.MakeColorPalette(map, 0, 256, false);
      } else if (h.PaletteInfo == 2) {
        palette = cm.MakeGreyPalette(false);
      }
    } else if (h.PaletteInfo == 2) {
      palette = cm.MakeGreyPalette(false);
    }
    // A new bitmap's own palette, also when the object loaded before.
    if (palette.empty()) palette = TBitmap::DefaultPalette(pf);
  }
  SizeBitmap(width, height);
  if (!palette.empty()) Bitmap().SetPalette(palette);

  // The palette read may have left the stream at the file's end.
  stream.SetPosition(dataStart);
  std::vector<uint8_t> data(static_cast<size_t>(dataSize));
  stream.ReadBuffer(data.data(), dataSize);
  // Zeroed, so rows that short data does not reach come out as sample 0.
  std::vector<uint8_t> rows(static_cast<size_t>(unpacked), 0);
  if (p.Compression == ctRunLength) {
    TPCXRLEDecoder decoder;
    const uint8_t* in = data.data();
    uint8_t* out = rows.data();
    // The whole picture is unpacked in one call, so a run may cross the end of a plane or row.
    decoder.Decode(in, out, uint32_t(dataSize), uint32_t(unpacked));
  } else {
    std::memcpy(rows.data(), data.data(), size_t(std::min(dataSize, unpacked)));
  }

  const int64_t bpl = h.BytesPerLine;
  for (int64_t y = 0; y < height; ++y) {
    const uint8_t* src = rows.data() + y * stride;
    uint8_t* row = Bitmap().ScanLine(int(y));
    if (fourPlanes) {
      // The pixels are merged in with OR, so old bits have to go first.
      std::memset(row, 0, size_t((width * 4 + 7) / 8));
      for (int64_t x = 0; x < width; ++x) {
        const int shift = 7 - int(x & 7);
        unsigned v = 0;
        // Plane k supplies bit k of the colour index. For x = 9 the bit is in byte 1 at shift 6;
        // if it is set in planes 0 and 2, v is 5 and goes to the low half of row[4]. An even x
        // uses the high half.
        for (int k = 0; k < 4; ++k) v |= ((src[k * bpl + (x >> 3)] >> shift) & 1u) << k;
        row[x >> 1] |= uint8_t((x & 1) ? v : v << 4);
      }
    } else if (colour) {
      // The planes of one row lie one after another, BytesPerLine apart.
      const uint8_t* src3[] = {src, src + bpl, src + 2 * bpl};
      cm.ConvertPixelRow(src3, row, uint32_t(width));
    } else {
      const uint8_t* src1[] = {src};
      cm.ConvertPixelRow(src1, row, uint32_t(width));
    }
  }
}
