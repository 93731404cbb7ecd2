/*
 * Decodes big-endian pictures whose rows hold separately run-length encoded channels, and joins
 * the channels into BGR or BGRA scan lines. ParseHeader serves both the probe and the loader;
 * ReadImageProperties turns its result into FImageProperties, from which LoadFromStream sets up
 * the colour manager. After the 740-byte header comes a table with one 32-bit offset per row,
 * counted from BasePosition. Each row is found by seeking to its offset, decoded into channel
 * buffers that all rows share, and converted.
 */
#include "formats/foreign/RLAGraphic.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "formats/foreign/GraphicCompression.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

// Limits: at most MaxForeignPixels pixels; the row offset table must be in
// the file, every row's data where its offset says, and stored data that
// could not give the picture at 64 bytes per stored byte is refused before
// anything is allocated. Only 8-bit channels with at most one matte are read.

namespace {

const char* const kFormatName = "RLA";
constexpr int kHeaderSize = 740;
constexpr uint16_t kRevision = 0xFFFE;

// Stops at the first zero byte, or at size when the field is filled to its end without one.
std::string Text(const uint8_t* b, size_t size) {
  const char* c = reinterpret_cast<const char*>(b);
  return std::string(c, strnlen(c, size));
}

std::string Lower(std::string s) {
  // The cast matters: std::tolower is undefined for negative values, which bytes above 127 would
  // give where char is signed.
  for (char& c : s) c = char(std::tolower(uint8_t(c)));
  return s;
}

// A decimal number as the C locale writes it; 1.0 when the text is none.
float ParseGamma(const std::string& text) {
  // std::from_chars skips no leading blanks, so they are passed over here.
  size_t start = text.find_first_not_of(" \t");
  if (start == std::string::npos) return 1.0f;
  float v = 1.0f;
  const char* first = text.data() + start;
  const char* last = text.data() + text.size();
  // The fixed format takes no exponent: "2.2e1" stops at the "e", and the text left over makes the
  // answer 1.0.
  const auto result = std::from_chars(first, last, v, std::chars_format::fixed);
  if (result.ec != std::errc() || std::string(result.ptr, last).find_first_not_of(" \t") != std::string::npos)
    return 1.0f;
  return v;
}

struct TRlaHeader {
  int16_t Left = 0, Right = 0, Bottom = 0, Top = 0;
  int16_t Channels = 0, Mattes = 0, Revision = 0;
  std::string Gamma, ChannelType;
  int16_t Bits = 0;
};

TRlaHeader ParseHeader(const uint8_t* b) {
  TRlaHeader h;
  h.Left = int16_t(GetU16BE(b + 8));
  h.Right = int16_t(GetU16BE(b + 10));
  h.Bottom = int16_t(GetU16BE(b + 12));
  h.Top = int16_t(GetU16BE(b + 14));
  h.Channels = int16_t(GetU16BE(b + 20));
  h.Mattes = int16_t(GetU16BE(b + 22));
  h.Revision = int16_t(GetU16BE(b + 26));
  h.Gamma = Text(b + 28, 16);
  h.ChannelType = Lower(Text(b + 580, 32));
  h.Bits = int16_t(GetU16BE(b + 658));
  return h;
}

}  // namespace

bool TRLAGraphic::CanLoadStream(TStream& stream) {
  if (!HasMoreThan(stream, kHeaderSize)) return false;
  const int64_t at = stream.Position();
  uint8_t b[kHeaderSize];
  const int64_t got = stream.Read(b, kHeaderSize);
  // Put back before the count is tested, so a short read leaves the stream where it was too.
  stream.SetPosition(at);
  if (got != kHeaderSize) return false;
  const TRlaHeader h = ParseHeader(b);
  // Revision is signed and reads as -2 here; without the cast both sides would be promoted to int
  // and 0xFFFE would never match.
  return uint16_t(h.Revision) == kRevision && (h.ChannelType == "rgb" || h.ChannelType == "xyz");
}

bool TRLAGraphic::ReadImageProperties(TStream& stream, uint32_t imageIndex) {
  TGraphicExGraphic::ReadImageProperties(stream, imageIndex);
  uint8_t b[kHeaderSize];
  stream.ReadBuffer(b, kHeaderSize);
  const TRlaHeader h = ParseHeader(b);
  if (h.ChannelType == "xyz") return false;
  TImageProperties& p = FImageProperties;
  // Both edges belong to the picture: Left 0 and Right 639 give 640 columns.
  p.Width = h.Right - h.Left + 1;
  // Either edge may be the larger: 0 and 479 give 480 rows both ways round, and the height is at
  // least 1.
  p.Height = std::abs(h.Bottom - h.Top) + 1;
  p.BottomUp = h.Bottom < h.Top;
  p.SamplesPerPixel = uint8_t(h.Channels + (h.Mattes == 1 ? 1 : 0));
  p.BitsPerSample = uint8_t(h.Bits);
  p.BitsPerPixel = uint8_t(p.BitsPerSample * p.SamplesPerPixel);
  if (h.ChannelType == "rgb") p.ColorScheme = h.Mattes == 1 ? schRGBA : schRGB;
  p.FileGamma = ParseGamma(h.Gamma);
  p.Flags = imgBigEndian;
  p.Compression = ctRunLength;
  return true;
}

void TRLAGraphic::LoadFromStream(TStream& stream) {
  BeginLoad(stream);
  if (!ReadImageProperties(stream, 0)) return;
  // The header is parsed again because SamplesPerPixel is cut to eight bits: 259 channels would
  // look like 3 there, so the test below uses the header's own counts.
  stream.SetPosition(BasePosition);
  uint8_t b[kHeaderSize];
  stream.ReadBuffer(b, kHeaderSize);
  const TRlaHeader h = ParseHeader(b);
  TImageProperties& p = FImageProperties;
  // Channel buffers are bytes: three colours and at most one matte.
  if (p.ColorScheme == schUnknown || h.Channels != 3 || h.Mattes < 0 || h.Mattes > 1 || h.Bits != 8)
    RaiseColorFormatError(kFormatName);

  TColorManager& cm = FColorManager;
  cm.SourceFlags = 0;
  cm.TargetFlags = 0;
  cm.SetSourceSamples(p.SamplesPerPixel);
  cm.SetTargetSamples(p.SamplesPerPixel);
  cm.SetSourceBits(p.BitsPerSample);
  cm.SetTargetBits(std::min<uint8_t>(p.BitsPerSample, 8));
  cm.SetSourceScheme(p.ColorScheme);
  const bool alpha = p.ColorScheme == schRGBA;
  cm.SetTargetScheme(alpha ? schBGRA : schBGR);
  // 1.0 is also ParseGamma's answer for unreadable text, so such files get no gamma correction.
  if (p.FileGamma != 1.0f) {
    cm.SetGammaValues(p.FileGamma, 2.2f);
    cm.TargetFlags |= cfApplyGamma;
    p.Flags |= imgGammaGiven;
  }
  SetBitmapFormat(cm.PixelFormatFor(true));

  // Right below Left gives a width of zero or less, which must be refused before it sizes a
  // buffer.
  const int64_t width = p.Width, height = p.Height;
  if (width <= 0) RaiseFormatError(kFormatName);
  const int64_t fileEnd = stream.Size();
  // For 640 by 480 with three channels, the table needs 1920 bytes, and 921600 samples need at
  // least 14400 bytes from BasePosition on.
  if (stream.Remaining() < height * 4 || (fileEnd - BasePosition) * 64 < width * height * p.SamplesPerPixel)
    throw EReadError("Stream read error");
  std::vector<uint8_t> table(static_cast<size_t>(height * 4));
  stream.ReadBuffer(table.data(), int64_t(table.size()));
  SizeBitmap(width, height);

  const int channels = alpha ? 4 : 3;
  std::vector<uint8_t> buffers(static_cast<size_t>(width * channels)), stored;
  TRLADecoder decoder;
  for (int64_t y = 0; y < height; ++y) {
    stream.SetPosition(BasePosition + GetU32BE(table.data() + 4 * y));
    const uint8_t* src[4];
    for (int c = 0; c < channels; ++c) {
      const uint16_t count = ReadU16BE(stream);
      stored.resize(count);
      stream.ReadBuffer(stored.data(), count);
      uint8_t* out = buffers.data() + c * width;
      // The buffer still holds the previous row; clearing it makes a channel whose codes end early
      // finish in zeros.
      std::fill(out, out + width, 0);
      src[c] = out;
      const uint8_t* in = stored.data();
      decoder.Decode(in, out, count, uint32_t(width));
    }
    const int64_t target = p.BottomUp ? height - 1 - y : y;
    cm.ConvertPixelRow(std::span<const uint8_t* const>(src, size_t(channels)), Bitmap().ScanLine(int(target)),
                       uint32_t(width));
  }
}
