#include "formats/foreign/PPMGraphic.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/Streams.h"

// Limits: at most MaxForeignPixels pixels; the data after the header must be
// able to hold every sample (one character per text sample) before anything
// is allocated; numbers stop growing past 2^31.

namespace {

const char* const kFormatName = "PPM";
const char* const kHeaderName = "PBM, PGM or PPM";

// The file's bytes through a 4096-byte buffer; a byte asked for past the end
// raises the format's read error.
class TTextReader {
 public:
  explicit TTextReader(TStream& stream) : FStream(stream) {}

  bool AtEnd() {
    Fill();
    return FAt == FEnd;
  }
  uint8_t Peek() {
    Fill();
    if (FAt == FEnd) ReadError();
    return FBuffer[FAt];
  }
  uint8_t Next() {
    const uint8_t c = Peek();
    ++FAt;
    return c;
  }
  void Read(uint8_t* dest, size_t count) {
    while (count > 0) {
      Fill();
      if (FAt == FEnd) ReadError();
      const size_t n = std::min(count, FEnd - FAt);
      std::memcpy(dest, FBuffer + FAt, n);
      FAt += n;
      dest += n;
      count -= n;
    }
  }
  // Up to the end of the line, its line break taken with it.
  void SkipLine() {
    while (!AtEnd()) {
      const uint8_t c = Next();
      if (c == '\n') return;
      if (c == '\r') {
        if (!AtEnd() && Peek() == '\n') ++FAt;
        return;
      }
    }
  }
  // Characters up to a digit are skipped, and comments with them; the digits
  // end at the first other character, which is consumed.
  uint32_t Number() {
    uint8_t c = Next();
    while (c < '0' || c > '9') {
      if (c == '#') SkipLine();
      c = Next();
    }
    uint64_t v = 0;
    while (c >= '0' && c <= '9') {
      v = std::min<uint64_t>(v * 10 + (c - '0'), uint64_t(1) << 31);
      if (AtEnd()) break;
      c = Next();
    }
    return uint32_t(v);
  }
  // One digit of a text bitmap: separators are optional.
  uint8_t Digit() {
    uint8_t c = Next();
    while (c < '0' || c > '9') {
      if (c == '#') SkipLine();
      c = Next();
    }
    return uint8_t(c - '0');
  }
  int64_t BytesLeft() { return int64_t(FEnd - FAt) + FStream.Remaining(); }

 private:
  [[noreturn]] static void ReadError() { throw EInvalidGraphic("Stream read error in PPM file."); }
  void Fill() {
    if (FAt < FEnd) return;
    FEnd = size_t(std::max<int64_t>(FStream.Read(FBuffer, sizeof FBuffer), 0));
    FAt = 0;
  }
  TStream& FStream;
  uint8_t FBuffer[4096];
  size_t FAt = 0, FEnd = 0;
};

struct TPnmHeader {
  int Kind = 0;  // 1 to 6; other values read nothing
  uint32_t Width = 0, Height = 0, MaxValue = 1;
};

// Reads from "P" to the last header number and the one separator after it.
// False when the first byte is not "P".
bool ReadHeader(TTextReader& in, TPnmHeader& h) {
  if (in.Next() != 'P') return false;
  const uint8_t d = in.Next();
  if (d < '0' || d > '9') throw EConvertError("'P" + std::string(1, char(d)) + "' is not a valid integer value");
  h.Kind = d - '0';
  if (h.Kind < 1 || h.Kind > 6) return true;
  h.Width = in.Number();
  h.Height = in.Number();
  if (h.Kind != 1 && h.Kind != 4) h.MaxValue = in.Number();
  return true;
}

// A sample of 0..maxValue on 0..255; values above the maximum keep their low byte.
uint8_t Scale(uint32_t v, uint32_t maxValue) {
  if (maxValue == 255) return uint8_t(v);
  return uint8_t((uint64_t(v) * 255 + maxValue / 2) / maxValue);
}

}  // namespace

bool TPPMGraphic::CanLoadStream(TStream& stream) {
  if (!HasMoreThan(stream, 10)) return false;
  const int64_t at = stream.Position();
  uint8_t b[2] = {};
  const int64_t got = stream.Read(b, 2);
  stream.SetPosition(at);
  return got == 2 && b[0] == 'P' && b[1] >= '1' && b[1] <= '6';
}

bool TPPMGraphic::ReadImageProperties(TStream& stream, uint32_t imageIndex) {
  TGraphicExGraphic::ReadImageProperties(stream, imageIndex);
  TTextReader in(stream);
  TPnmHeader h;
  if (!ReadHeader(in, h)) return false;
  TImageProperties& p = FImageProperties;
  p.Width = int32_t(std::min<uint32_t>(h.Width, INT32_MAX));
  p.Height = int32_t(std::min<uint32_t>(h.Height, INT32_MAX));
  p.Compression = ctNone;
  switch (h.Kind) {
    case 1:
    case 4:
      p.ColorScheme = schIndexed;
      p.BitsPerSample = 1;
      p.SamplesPerPixel = 1;
      break;
    case 2:
    case 5:
      p.ColorScheme = schIndexed;
      p.BitsPerSample = 8;
      p.SamplesPerPixel = 1;
      break;
    case 3:
    case 6:
      p.ColorScheme = schRGB;
      p.BitsPerSample = 8;
      p.SamplesPerPixel = 3;
      break;
    default: break;
  }
  p.BitsPerPixel = uint8_t(p.BitsPerSample * p.SamplesPerPixel);
  // Where the header ended, not where the buffer stopped.
  stream.SetPosition(stream.Size() - in.BytesLeft());
  return true;
}

void TPPMGraphic::LoadFromStream(TStream& stream) {
  BeginLoad(stream);
  Stream = &stream;
  if (!ReadImageProperties(stream, 0)) RaiseFormatError(kHeaderName);
  stream.SetPosition(BasePosition);
  TTextReader in(stream);
  TPnmHeader h;
  ReadHeader(in, h);
  if (h.Kind < 1 || h.Kind > 6) return;
  const int64_t width = h.Width, height = h.Height;
  CheckNotEmpty(width, height, kHeaderName);
  CheckPictureSize(width, height);
  if (h.MaxValue == 0 || h.MaxValue > 65535) RaiseFormatError(kHeaderName);
  const bool text = h.Kind <= 3;
  const int samples = h.Kind == 3 || h.Kind == 6 ? 3 : 1;
  const int sampleBytes = h.MaxValue > 255 ? 2 : 1;
  const int64_t needed = h.Kind == 4 ? (width + 7) / 8 * height
                         : text      ? width * height * samples
                                     : width * height * samples * sampleBytes;
  if (in.BytesLeft() < needed) RaiseReadError(kFormatName);

  TBitmap& bmp = Bitmap();
  switch (h.Kind) {
    case 1:
    case 4:
      SetBitmapFormat(pf1bit);
      SizeBitmap(width, height);
      bmp.SetPalette({TRGBQuad{255, 255, 255, 0}, TRGBQuad{0, 0, 0, 0}});
      break;
    case 2:
    case 5: {
      SetBitmapFormat(pf8bit);
      SizeBitmap(width, height);
      TPaletteEntries grey(256);
      for (int i = 0; i < 256; ++i) grey[size_t(i)] = TRGBQuad{uint8_t(i), uint8_t(i), uint8_t(i), 0};
      bmp.SetPalette(grey);
      break;
    }
    default:
      SetBitmapFormat(pf24bit);
      SizeBitmap(width, height);
      break;
  }

  std::vector<uint8_t> raw(static_cast<size_t>(width * samples * sampleBytes));
  for (int64_t y = 0; y < height; ++y) {
    uint8_t* row = bmp.ScanLine(int(y));
    switch (h.Kind) {
      case 1:
        for (int64_t x = 0; x < width; ++x)
          if (in.Digit() & 1) row[x >> 3] |= uint8_t(0x80 >> (x & 7));
        break;
      case 4: in.Read(row, size_t((width + 7) / 8)); break;
      case 2:
        for (int64_t x = 0; x < width; ++x) row[x] = Scale(in.Number(), h.MaxValue);
        break;
      case 3:
        for (int64_t x = 0; x < width; ++x)
          for (int c = 2; c >= 0; --c) row[3 * x + c] = Scale(in.Number(), h.MaxValue);
        break;
      default: {
        in.Read(raw.data(), raw.size());
        const int64_t n = width * samples;
        for (int64_t i = 0; i < n; ++i) {
          const uint32_t v = sampleBytes == 2 ? GetU16BE(raw.data() + 2 * i) : raw[size_t(i)];
          // Pixmaps store red first; the bitmap wants blue first.
          const int64_t at = samples == 3 ? i - i % 3 + (2 - i % 3) : i;
          row[at] = Scale(v, h.MaxValue);
        }
        break;
      }
    }
  }
}
