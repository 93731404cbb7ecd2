/*
 * Loads pictures made of a 32-byte header, a 768-byte palette and uncompressed rows of one byte
 * per pixel. LoadFromStream drives the load: ReadImageProperties fills FImageProperties from the
 * header, the sizes are checked, and the palette and rows are then read in file order.
 * CanLoadStream is a separate probe that leaves the stream position as it found it.
 */
#include "formats/foreign/AutodeskGraphic.h"

#include "platform/Exceptions.h"
#include "platform/Streams.h"

// Limits: at most MaxForeignPixels pixels; the file must hold the palette and
// every row before anything is allocated.

namespace {

const char* const kFormatName = "Autodesk";
constexpr int kHeaderSize = 32;
constexpr uint16_t kMagic = 0x9119;

}  // namespace

bool TAutodeskGraphic::CanLoadStream(TStream& stream) {
  if (!HasMoreThan(stream, kHeaderSize)) return false;
  const int64_t at = stream.Position();
  uint8_t b[kHeaderSize];
  const int64_t got = stream.Read(b, kHeaderSize);
  stream.SetPosition(at);
  // Stricter than ReadImageProperties, which tests the magic alone.
  return got == kHeaderSize && GetU16LE(b) == kMagic && b[10] == 8 && b[11] == 0;
}

bool TAutodeskGraphic::ReadImageProperties(TStream& stream, uint32_t imageIndex) {
  TGraphicExGraphic::ReadImageProperties(stream, imageIndex);
  uint8_t b[kHeaderSize];
  stream.ReadBuffer(b, kHeaderSize);
  if (GetU16LE(b) != kMagic) return false;
  TImageProperties& p = FImageProperties;
  p.Width = GetU16LE(b + 2);
  p.Height = GetU16LE(b + 4);
  p.ColorScheme = schIndexed;
  p.BitsPerSample = 8;
  p.SamplesPerPixel = 1;
  p.BitsPerPixel = 8;
  p.Compression = ctNone;
  return true;
}

void TAutodeskGraphic::LoadFromStream(TStream& stream) {
  BeginLoad(stream);
  if (!ReadImageProperties(stream, 0)) RaiseFormatError(kFormatName);
  stream.SetPosition(BasePosition + kHeaderSize);
  const int64_t width = FImageProperties.Width, height = FImageProperties.Height;
  CheckNotEmpty(width, height, kFormatName);
  // The palette takes 768 bytes and each pixel one, so a 320 x 200 picture needs 64768 bytes after
  // the header.
  if (stream.Remaining() < 768 + width * height) throw EReadError("Stream read error");
  uint8_t map[768];
  stream.ReadBuffer(map, sizeof map);
  TPaletteEntries palette(256);
  // Stored order is red, green, blue, while TRGBQuad starts with blue. The shift by 2 turns a
  // component of 63 into 252.
  for (int i = 0; i < 256; ++i)
    palette[size_t(i)] = TRGBQuad{uint8_t(map[3 * i + 2] << 2), uint8_t(map[3 * i + 1] << 2), uint8_t(map[3 * i] << 2), 0};
  SetBitmapFormat(pf8bit);
  SizeBitmap(width, height);
  Bitmap().SetPalette(palette);
  for (int64_t y = 0; y < height; ++y) stream.ReadBuffer(Bitmap().ScanLine(int(y)), width);
}
