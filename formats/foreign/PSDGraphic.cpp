#include "formats/foreign/PSDGraphic.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <vector>

#include "formats/foreign/GraphicCompression.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

// Limits: at most MaxForeignPixels pixels. Plane sizes are counted in 64 bits;
// only the planes the colour mode uses are kept, and they are allocated only
// when the stored data (the row byte counts of PackBits data, at most 64
// bytes out per byte in) can fill them.

namespace {

const char* const kFormatName = "PSD or PDD";
constexpr int64_t kHeaderSize = 26;

enum : uint16_t { modeBitmap = 0, modeGrey = 1, modeIndexed = 2, modeRGB = 3, modeCMYK = 4, modeMultichannel = 7,
                  modeDuotone = 8, modeLab = 9 };

struct TPsdHeader {
  bool Valid = false;
  uint8_t Channels = 0;
  uint32_t Rows = 0, Columns = 0;
  uint16_t Bits = 0, Mode = 0;
};

TPsdHeader ReadHeader(TStream& stream) {
  uint8_t b[kHeaderSize];
  stream.ReadBuffer(b, kHeaderSize);
  TPsdHeader h;
  h.Valid = std::memcmp(b, "8BPS", 4) == 0;
  h.Channels = b[13];
  h.Rows = GetU32BE(b + 14);
  h.Columns = GetU32BE(b + 18);
  h.Bits = GetU16BE(b + 22);
  h.Mode = GetU16BE(b + 24);
  return h;
}

void SkipSection(TStream& stream) {
  const uint32_t length = ReadU32BE(stream);
  stream.Seek(length, soCurrent);
}

// Skips the layer and mask section; true when its layer count is negative,
// the sign that the merged image's first extra channel is its transparency
// and its colours were blended over white.
bool SkipLayersSeeingMergedAlpha(TStream& stream) {
  const uint32_t length = ReadU32BE(stream);
  const int64_t end = stream.Position() + length;
  bool negative = false;
  if (length >= 6) {
    ReadU32BE(stream);  // the layer information's length
    negative = int16_t(ReadU16BE(stream)) < 0;
  }
  stream.SetPosition(end);
  return negative;
}

// Colour blended over white at alpha a taken back to the colour itself.
uint8_t Unmatte(uint8_t value, uint8_t alpha) {
  const int v = ((int(value) - 255 + alpha) * 255 * 2 + alpha) / (2 * alpha);
  return uint8_t(std::clamp(v, 0, 255));
}

}  // namespace

bool TPSDGraphic::CanLoadStream(TStream& stream) {
  if (!HasMoreThan(stream, kHeaderSize)) return false;
  const int64_t at = stream.Position();
  uint8_t b[6] = {};
  const int64_t got = stream.Read(b, 6);
  stream.SetPosition(at);
  return got == 6 && strncasecmp(reinterpret_cast<const char*>(b), "8BPS", 4) == 0 && GetU16BE(b + 4) == 1;
}

bool TPSDGraphic::ReadImageProperties(TStream& stream, uint32_t imageIndex) {
  TGraphicExGraphic::ReadImageProperties(stream, imageIndex);
  const TPsdHeader h = ReadHeader(stream);
  if (!h.Valid) return false;
  TImageProperties& p = FImageProperties;
  p.Flags = imgBigEndian;
  p.ChannelCount = h.Channels;
  p.SamplesPerPixel = std::min<uint8_t>(h.Channels, 4);
  p.Height = int32_t(std::min<uint32_t>(h.Rows, INT32_MAX));
  p.Width = int32_t(std::min<uint32_t>(h.Columns, INT32_MAX));
  p.BitsPerSample = uint8_t(std::min<uint16_t>(h.Bits, 255));
  switch (h.Mode) {
    case modeBitmap:
      p.ColorScheme = schGrey;
      p.Flags |= imgWhiteIsZero;
      break;
    case modeGrey:
    case modeDuotone: p.ColorScheme = schGrey; break;
    case modeIndexed: p.ColorScheme = schIndexed; break;
    case modeRGB:
    case modeMultichannel: p.ColorScheme = h.Channels == 3 ? schRGB : schRGBA; break;
    case modeCMYK: p.ColorScheme = schCMYK; break;
    case modeLab: p.ColorScheme = schLab; break;
    default: p.ColorScheme = schUnknown; break;
  }
  p.BitsPerPixel = uint8_t(p.BitsPerSample * p.SamplesPerPixel);
  for (int i = 0; i < 3; ++i) SkipSection(stream);
  p.Compression = ReadU16BE(stream) == 1 ? ctPackBits : ctNone;
  return true;
}

void TPSDGraphic::LoadFromStream(TStream& stream) {
  BeginLoad(stream);
  if (!ReadImageProperties(stream, 0)) RaiseFormatError(kFormatName);
  stream.SetPosition(BasePosition);
  const TPsdHeader h = ReadHeader(stream);
  const TImageProperties& p = FImageProperties;
  const TPixelScheme scheme = p.ColorScheme;
  const bool indexedOrGrey = scheme == schIndexed || scheme == schGrey;
  const bool colour = scheme == schRGB || scheme == schRGBA || scheme == schCMYK || scheme == schLab;

  TColorManager& cm = FColorManager;
  cm.SourceFlags = cfByteSwap;
  cm.TargetFlags = 0;
  cm.SetSourceBits(p.BitsPerSample);
  cm.SetTargetBits(p.BitsPerSample == 16 ? 8 : p.BitsPerSample);
  cm.SetSourceSamples(p.SamplesPerPixel);
  cm.SetTargetSamples(p.SamplesPerPixel);
  cm.SetSourceScheme(scheme);
  switch (scheme) {
    case schRGB: cm.SetTargetScheme(schBGR); break;
    case schRGBA: cm.SetTargetScheme(schBGRA); break;
    case schCMYK:
      cm.SetTargetScheme(schBGR);
      cm.SetTargetSamples(3);
      break;
    case schLab:
      cm.SetTargetScheme(schBGR);
      cm.SetTargetSamples(3);  // an alpha channel beside the colours is not kept
      cm.SourceFlags |= cfLabByteRange | cfLabChromaOffset;
      break;
    default: cm.SetTargetScheme(scheme); break;
  }
  // Colour planes exist only as far as the channel count goes, and are bytes or words.
  const int planes = scheme == schRGB || scheme == schLab ? 3 : scheme == schRGBA || scheme == schCMYK ? 4 : 1;
  if (colour && (h.Channels < planes || (p.BitsPerSample != 8 && p.BitsPerSample != 16)))
    RaiseColorFormatError(kFormatName);
  // One grey or index channel with others beside it has no bitmap format.
  SetBitmapFormat(indexedOrGrey && p.SamplesPerPixel != 1 ? pfCustom : cm.PixelFormatFor(true));
  const int64_t width = h.Columns, height = h.Rows;
  CheckNotEmpty(width, height, kFormatName);
  CheckPictureSize(width, height);

  // Colour-mode data: the palette of indexed pictures, else skipped.
  const uint32_t modeLength = ReadU32BE(stream);
  const int64_t modeStart = stream.Position();
  TPaletteEntries palette;
  if (scheme == schIndexed) {
    const int64_t third = modeLength / 3;
    const int count = int(std::min<int64_t>(third, 256));
    std::vector<uint8_t> rgb(size_t(count) * 3);
    for (int k = 0; k < 3; ++k) {
      stream.SetPosition(modeStart + k * third);
      stream.ReadBuffer(rgb.data() + k * count, count);
    }
    const uint8_t* data[] = {rgb.data(), rgb.data() + count, rgb.data() + 2 * count};
    palette = cm.MakeColorPalette(data, 2, count, false);
  } else if (scheme == schGrey) {
    palette = cm.MakeGreyPalette(p.Flags & imgWhiteIsZero);
  }
  stream.SetPosition(modeStart + modeLength);
  SkipSection(stream);
  const bool matted = SkipLayersSeeingMergedAlpha(stream) && scheme == schRGBA && h.Mode == modeRGB;
  ReadU16BE(stream);

  const int channels = h.Channels;
  const bool packed = p.Compression == ctPackBits;
  std::vector<uint32_t> counts;
  if (packed) {
    const int64_t entries = height * channels;
    if (stream.Remaining() < entries * 2) throw EReadError("Stream read error");
    std::vector<uint8_t> table(size_t(entries) * 2);
    stream.ReadBuffer(table.data(), int64_t(table.size()));
    counts.resize(size_t(entries));
    for (size_t i = 0; i < counts.size(); ++i) counts[i] = GetU16BE(table.data() + 2 * i);
  }
  auto packedBytes = [&](int64_t firstRow, int64_t rows) {
    int64_t sum = 0;
    for (int64_t i = firstRow; i < firstRow + rows; ++i) sum += counts[size_t(i)];
    return sum;
  };

  if (indexedOrGrey) {
    const int64_t rowLength = (width * p.BitsPerSample + 7) / 8;
    const int64_t stored = packed ? packedBytes(0, height) : rowLength * height;
    // PackBits turns two bytes into at most 128.
    if (stream.Remaining() < stored || (packed && stored * 64 < rowLength * height))
      throw EReadError("Stream read error");
    SizeBitmap(width, height);
    if (!palette.empty()) Bitmap().SetPalette(palette);
    std::vector<uint8_t> data(packed ? static_cast<size_t>(stored) : 0), row(static_cast<size_t>(rowLength));
    if (packed) stream.ReadBuffer(data.data(), stored);
    TPackbitsRLEDecoder decoder;
    const uint8_t* in = data.data();
    for (int64_t y = 0; y < height; ++y) {
      if (packed) {
        std::fill(row.begin(), row.end(), 0);
        const uint32_t count = counts[size_t(y)];
        const uint8_t* at = in;
        uint8_t* out = row.data();
        decoder.Decode(at, out, count, uint32_t(rowLength));
        in += count;
      } else {
        stream.ReadBuffer(row.data(), rowLength);
      }
      const uint8_t* src[] = {row.data()};
      cm.ConvertPixelRow(src, Bitmap().ScanLine(int(y)), uint32_t(width));
    }
    return;
  }
  if (!colour) {
    // Other modes transfer nothing and the picture keeps its size, blank; as
    // for a grey picture, the file must hold a channel that could fill it.
    const int64_t rowLength = (width * std::max<int>(p.BitsPerSample, 1) + 7) / 8;
    const int64_t stored = packed ? packedBytes(0, height) : rowLength * height;
    if (stream.Remaining() < stored || (packed && stored * 64 < rowLength * height))
      throw EReadError("Stream read error");
    SizeBitmap(width, height);
    return;
  }

  const int64_t m = p.BitsPerSample / 8;
  const int64_t planeRow = width * m, planeSize = planeRow * height;
  const int64_t wanted = planeSize * planes;
  const int64_t stored = packed ? packedBytes(0, height * planes) : wanted;
  if (stream.Remaining() < stored || (packed && stored * 64 < wanted)) throw EReadError("Stream read error");
  SizeBitmap(width, height);
  std::vector<uint8_t> buffer(static_cast<size_t>(wanted));
  if (packed) {
    std::vector<uint8_t> data(static_cast<size_t>(stored));
    stream.ReadBuffer(data.data(), stored);
    // One pass over the used channels' rows, each row from its own count.
    TPackbitsRLEDecoder decoder;
    const uint8_t* in = data.data();
    for (int64_t r = 0; r < height * planes; ++r) {
      const uint32_t count = counts[size_t(r)];
      const uint8_t* at = in;
      uint8_t* out = buffer.data() + r * planeRow;
      decoder.Decode(at, out, count, uint32_t(planeRow));
      in += count;
    }
  } else {
    stream.ReadBuffer(buffer.data(), wanted);
  }
  if (scheme == schCMYK)
    for (uint8_t& b : buffer) b = uint8_t(255 - b);
  for (int64_t y = 0; y < height; ++y) {
    const uint8_t* src[4];
    for (int k = 0; k < planes; ++k) src[k] = buffer.data() + k * planeSize + y * planeRow;
    cm.ConvertPixelRow(std::span<const uint8_t* const>(src, size_t(planes)), Bitmap().ScanLine(int(y)),
                       uint32_t(width));
    if (!matted) continue;
    uint8_t* px = Bitmap().ScanLine(int(y));
    for (int64_t x = 0; x < width; ++x, px += 4)
      if (px[3] != 0 && px[3] != 255)
        for (int c = 0; c < 3; ++c) px[c] = Unmatte(px[c], px[3]);
  }
}
