/*
 * Reads pictures with a 512-byte big-endian header that store each channel as a plane of its own,
 * plain or run-length encoded. LoadFromStream takes the properties from ReadImageProperties, sets
 * up the colour manager, and checks that the stored data is there before it sizes the bitmap. The
 * readRow lambda hides the difference between the two storage forms: it seeks to one row of one
 * channel and delivers its bytes. The row loop gathers these and has them converted into one scan
 * line, except for 8-bit grey, which is read straight into the bitmap.
 */
#include "formats/foreign/SGIGraphic.h"

#include <algorithm>
#include <vector>

#include "formats/foreign/GraphicCompression.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

// Limits: at most MaxForeignPixels pixels; plain files must hold every row;
// run-length files every row their tables name, and stored data that could
// not give the picture at 64 samples per stored byte pair is refused before
// anything is allocated.

namespace {

const char* const kFormatName = "sgi, bw or rgb(a)";
constexpr int kHeaderSize = 512;
constexpr uint16_t kMagic = 0x01DA;

struct TSgiHeader {
  uint16_t Magic = 0;
  uint8_t Storage = 0, BytesPerChannel = 0;
  uint16_t Dimension = 0, Width = 0, Height = 0, Channels = 0;
};

TSgiHeader ParseHeader(const uint8_t* b) {
  TSgiHeader h;
  h.Magic = GetU16BE(b);
  h.Storage = b[2];
  h.BytesPerChannel = b[3];
  h.Dimension = GetU16BE(b + 4);
  h.Width = GetU16BE(b + 6);
  h.Height = GetU16BE(b + 8);
  h.Channels = GetU16BE(b + 10);
  return h;
}

}  // namespace

bool TSGIGraphic::CanLoadStream(TStream& stream) {
  if (!HasMoreThan(stream, kHeaderSize)) return false;
  const int64_t at = stream.Position();
  uint8_t b[12];
  const int64_t got = stream.Read(b, sizeof b);
  stream.SetPosition(at);
  // The storage byte is not tested; ReadImageProperties takes 1 as run-length encoded and every
  // other value as plain.
  return got == int64_t(sizeof b) && GetU16BE(b) == kMagic && (b[3] == 1 || b[3] == 2) && GetU16BE(b + 4) >= 1 &&
         GetU16BE(b + 4) <= 3;
}

bool TSGIGraphic::ReadImageProperties(TStream& stream, uint32_t imageIndex) {
  TGraphicExGraphic::ReadImageProperties(stream, imageIndex);
  uint8_t b[kHeaderSize];
  stream.ReadBuffer(b, kHeaderSize);
  const TSgiHeader h = ParseHeader(b);
  if (h.Magic != kMagic) return false;
  TImageProperties& p = FImageProperties;
  p.Flags = imgBigEndian;
  p.Width = h.Width;
  p.Height = h.Height;
  p.BitsPerSample = uint8_t(8 * h.BytesPerChannel);
  // Capped, not cut to eight bits, so that 259 channels do not pass for 3.
  p.SamplesPerPixel = uint8_t(std::min<uint16_t>(h.Channels, 255));
  p.BitsPerPixel = uint8_t(p.BitsPerSample * p.SamplesPerPixel);
  p.ColorScheme = h.Channels == 3 ? schRGB : h.Channels == 4 ? schRGBA : schIndexed;
  p.Compression = h.Storage == 1 ? ctRunLength : ctNone;
  return true;
}

void TSGIGraphic::LoadFromStream(TStream& stream) {
  BeginLoad(stream);
  if (!ReadImageProperties(stream, 0)) RaiseFormatError(kFormatName);
  Stream = &stream;
  stream.SetPosition(BasePosition);
  uint8_t b[kHeaderSize];
  stream.ReadBuffer(b, kHeaderSize);
  const TSgiHeader h = ParseHeader(b);
  const TImageProperties& p = FImageProperties;

  TColorManager& cm = FColorManager;
  // Samples reach ConvertPixelRow as stored, and 16-bit ones have their high byte first.
  cm.SourceFlags = cfByteSwap;
  cm.TargetFlags = 0;
  cm.SetSourceBits(p.BitsPerSample);
  cm.SetTargetBits(8);
  cm.SetSourceSamples(p.SamplesPerPixel);
  cm.SetTargetSamples(p.SamplesPerPixel);
  cm.SetSourceScheme(p.ColorScheme);
  const int channels = h.Channels;
  cm.SetTargetScheme(channels == 3 ? schBGR : channels == 4 ? schBGRA : schIndexed);
  SetBitmapFormat(cm.PixelFormatFor(true));
  // Tested on the header's own byte, since BitsPerSample wraps: 33 bytes per channel would give
  // 264, stored as 8.
  const int bpc = h.BytesPerChannel;
  if (bpc != 1 && bpc != 2) RaiseColorFormatError(kFormatName);

  const int64_t width = h.Width, height = h.Height;
  CheckNotEmpty(width, height, kFormatName);
  const int64_t rowBytes = width * bpc;
  const int64_t entries = height * channels;
  const bool encoded = p.Compression == ctRunLength;
  const int64_t fileEnd = stream.Size();
  std::vector<uint32_t> starts, lengths;
  if (encoded) {
    // Two tables follow the header, first all starts, then all lengths, four bytes an entry. With
    // 100 rows and 3 channels that is 300 entries and 2400 bytes, the lengths beginning at byte
    // 1200.
    if (stream.Remaining() < entries * 8) throw EReadError("Stream read error");
    std::vector<uint8_t> tables(static_cast<size_t>(entries * 8));
    stream.ReadBuffer(tables.data(), entries * 8);
    starts.resize(size_t(entries));
    lengths.resize(size_t(entries));
    for (int64_t i = 0; i < entries; ++i) {
      starts[size_t(i)] = GetU32BE(tables.data() + 4 * i);
      lengths[size_t(i)] = GetU32BE(tables.data() + 4 * (entries + i));
      // A row the file does not hold means the file was cut short.
      if (BasePosition + int64_t(starts[size_t(i)]) + lengths[size_t(i)] > fileEnd)
        throw EReadError("Stream read error");
    }
    // Table entries may name the same bytes, so the picture is measured against the whole file:
    // 1000 by 1000 with three channels is 3000000 samples and needs 46875 bytes.
    if ((fileEnd - BasePosition) * 64 < entries * width) throw EReadError("Stream read error");
  } else if (fileEnd - BasePosition - kHeaderSize < entries * rowBytes) {
    throw EReadError("Stream read error");
  }
  SizeBitmap(width, height);
  // One-channel pixels are palette indices, so they need a grey palette to show as brightness.
  if (channels == 1) Bitmap().SetPalette(cm.MakeGreyPalette(false));

  TSGIRLEDecoder decoder(uint8_t(8 * bpc));
  std::vector<uint8_t> stored;
  auto readRow = [&](int c, int64_t y, uint8_t* dest) {
    // Planes follow one another: with 100 rows, row 5 of channel 2 is entry 205, in the tables and
    // in plain data alike.
    const int64_t entry = c * height + y;
    if (!encoded) {
      stream.SetPosition(BasePosition + kHeaderSize + entry * rowBytes);
      stream.ReadBuffer(dest, rowBytes);
      return;
    }
    const uint32_t length = lengths[size_t(entry)];
    stored.resize(length);
    stream.SetPosition(BasePosition + starts[size_t(entry)]);
    stream.ReadBuffer(stored.data(), length);
    // The destination may hold an earlier row; cleared, a row whose codes end early finishes in
    // zeros.
    std::fill(dest, dest + rowBytes, 0);
    const uint8_t* in = stored.data();
    uint8_t* out = dest;
    decoder.Decode(in, out, length, uint32_t(rowBytes));
  };

  // Channels past the fourth are not read, though entries counts them, because the tables and the
  // size check cover all that the file stores.
  const int used = std::min(channels, 4);
  std::vector<uint8_t> buffers(static_cast<size_t>(rowBytes * used));
  for (int64_t y = 0; y < height; ++y) {
    // The file starts with the bottom row.
    uint8_t* row = Bitmap().ScanLine(int(height - 1 - y));
    // These bytes are already the bitmap's indices. Grey of 16 bits takes the path below, which
    // brings it down to 8.
    if (channels == 1 && bpc == 1) {
      readRow(0, y, row);
      continue;
    }
    const uint8_t* src[4];
    for (int c = 0; c < used; ++c) {
      readRow(c, y, buffers.data() + c * rowBytes);
      src[c] = buffers.data() + c * rowBytes;
    }
    cm.ConvertPixelRow(std::span<const uint8_t* const>(src, size_t(used)), row, uint32_t(width));
  }
}
