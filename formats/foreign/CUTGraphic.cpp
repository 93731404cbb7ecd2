#include "formats/foreign/CUTGraphic.h"

#include <algorithm>
#include <vector>

#include "formats/foreign/GraphicCompression.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Streams.h"

// Limits: at most MaxForeignPixels pixels; every row takes at least three
// stored bytes and a packet of two bytes gives at most 127 pixels, so data
// that could not give the picture is refused before anything is allocated.

namespace {

const char* const kFormatName = "CUT";
constexpr int kHeaderSize = 6;
constexpr int kPaletteBlock = 512;

// Palette files: 512-byte blocks; the first holds the last entry's number at
// 12 and entries from 40; an entry never straddles two blocks.
TPaletteEntries ReadPaletteFile(const std::string& fileName) {
  TFileStream file(fileName, fmOpenRead);
  uint8_t block[kPaletteBlock] = {};
  auto nextBlock = [&] {
    std::fill(block, block + kPaletteBlock, 0);
    file.Read(block, kPaletteBlock);
  };
  nextBlock();
  const int count = std::min(int(GetU16LE(block + 12)) + 1, 256);
  TPaletteEntries palette(static_cast<size_t>(count));
  int at = 40;
  for (int i = 0; i < count; ++i) {
    if (at > kPaletteBlock - 6) {
      nextBlock();
      at = 0;
    }
    palette[size_t(i)] = TRGBQuad{block[at + 4], block[at + 2], block[at], 0};
    at += 6;
  }
  return palette;
}

}  // namespace

bool TCUTGraphic::CanLoadStream(TStream&) { return false; }

bool TCUTGraphic::ReadImageProperties(TStream& stream, uint32_t imageIndex) {
  TGraphicExGraphic::ReadImageProperties(stream, imageIndex);
  uint8_t b[kHeaderSize];
  stream.ReadBuffer(b, kHeaderSize);
  TImageProperties& p = FImageProperties;
  p.Width = GetU16LE(b);
  p.Height = GetU16LE(b + 2);
  p.ColorScheme = schIndexed;
  p.BitsPerSample = 8;
  p.SamplesPerPixel = 1;
  p.BitsPerPixel = 8;
  p.Compression = ctRunLength;
  return true;
}

void TCUTGraphic::LoadFromFile(const std::string& fileName) {
  PaletteFile = ChangeFileExt(fileName, ".pal");
  TGraphicExGraphic::LoadFromFile(fileName);
}

void TCUTGraphic::LoadFromStream(TStream& stream) {
  BeginLoad(stream);
  ReadImageProperties(stream, 0);
  const int64_t width = FImageProperties.Width, height = FImageProperties.Height;
  CheckNotEmpty(width, height, kFormatName);
  stream.SetPosition(BasePosition + kHeaderSize);
  const int64_t dataSize = stream.Remaining();
  if (dataSize < height * 3 || dataSize * 64 < width * height) throw EReadError("Stream read error");
  SetBitmapFormat(pf8bit);
  SizeBitmap(width, height);
  TPaletteEntries palette;
  if (!PaletteFile.empty() && FileExists(PaletteFile)) {
    palette = ReadPaletteFile(PaletteFile);
  } else {
    palette.resize(256);
    for (int i = 0; i < 256; ++i) palette[size_t(i)] = TRGBQuad{uint8_t(i), uint8_t(i), uint8_t(i), 0};
  }
  Bitmap().SetPalette(palette);

  std::vector<uint8_t> data(static_cast<size_t>(dataSize));
  stream.ReadBuffer(data.data(), dataSize);
  TCUTRLEDecoder decoder;
  const uint8_t* in = data.data();
  const uint8_t* const end = data.data() + data.size();
  for (int64_t y = 0; y < height; ++y) {
    uint8_t* row = Bitmap().ScanLine(int(y));
    decoder.Decode(in, row, uint32_t(end - in), uint32_t(width));
    if (decoder.InputShort()) throw EReadError("Stream read error");
  }
}
