/*
 * Reads the 768 x 512 base picture of a Photo-CD pack into a 24-bit bitmap. LoadFromStream takes
 * the orientation from the header, reads a full luma plane and two chroma planes of half the width
 * and height, doubles the chroma in place with UpsamplePlane, and converts row by row to BGR. For
 * orientations 1 and 3 each converted row becomes a bitmap column. The header and the stream's
 * length are checked before the planes are allocated.
 */
#include "formats/foreign/PCDGraphic.h"

#include <cstring>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/Streams.h"

// Limits: the base image has a fixed size; the file must hold all of it.

namespace {

// Three sectors, enough to reach the orientation byte at offset 3586.
constexpr int kProbeSize = 6144;
constexpr int kSector = 2048;
constexpr int kBaseSector = 96;
constexpr int kBaseWidth = 768, kBaseHeight = 512;
constexpr int kBaseIndex = 2;

}  // namespace

// Works from the bottom row up, because row y moves to row 2y and would otherwise overwrite rows
// not yet read. A row 10 20 becomes 10 15 20 20: originals land on even columns, odd columns get
// the rounded mean, and the last sample is doubled.
void UpsamplePlane(int width, int height, int stride, uint8_t* plane) {
  if (width <= 0 || height <= 0) return;
  const int w2 = 2 * width;
  for (int y = height - 1; y >= 0; --y) {
    const uint8_t* src = plane + size_t(y) * size_t(stride);
    uint8_t* dst = plane + size_t(2 * y) * size_t(stride);
    // Saved first, because in row 0 src and dst are the same memory and the loop overwrites this
    // sample.
    const uint8_t last = src[width - 1];
    // From the right end leftwards, so a row can spread over itself.
    for (int i = width - 2; i >= 0; --i) {
      const uint8_t a = src[i], b = src[i + 1];
      dst[2 * i + 1] = uint8_t((a + b + 1) >> 1);
      dst[2 * i] = a;
    }
    dst[w2 - 1] = dst[w2 - 2] = last;
    if (width == 1) dst[0] = last;
  }
  for (int y = 0; y + 1 < height; ++y) {
    const uint8_t* above = plane + size_t(2 * y) * size_t(stride);
    const uint8_t* below = above + 2 * size_t(stride);
    uint8_t* row = plane + size_t(2 * y + 1) * size_t(stride);
    for (int x = 0; x < w2; x += 2) row[x] = uint8_t((above[x] + below[x] + 1) >> 1);
    // Odd columns average four original samples at once: 10 and 20 above 30 and 40 give (100 + 2)
    // >> 2 = 25.
    for (int x = 1; x < w2 - 1; x += 2)
      row[x] = uint8_t((above[x - 1] + above[x + 1] + below[x - 1] + below[x + 1] + 2) >> 2);
    row[w2 - 1] = uint8_t((above[w2 - 1] + below[w2 - 1] + 1) >> 1);
  }
  // The bottom row has no original row below it to average with, so it repeats the one above.
  std::memcpy(plane + size_t(2 * height - 1) * size_t(stride), plane + size_t(2 * height - 2) * size_t(stride),
              size_t(w2));
}

bool TPCDGraphic::CanLoadStream(TStream& stream) {
  if (!HasMoreThan(stream, kProbeSize)) return false;
  const int64_t at = stream.Position();
  // 2048 + 3 bytes, just enough for the second signature.
  std::vector<uint8_t> b(2051);
  const int64_t got = stream.Read(b.data(), 2051);
  stream.SetPosition(at);
  return got == 2051 && (std::memcmp(b.data(), "PCD_OPA", 7) == 0 || std::memcmp(b.data() + 2048, "PCD", 3) == 0);
}

bool TPCDGraphic::ReadImageProperties(TStream& stream, uint32_t imageIndex) {
  TGraphicExGraphic::ReadImageProperties(stream, imageIndex);
  std::vector<uint8_t> b(kProbeSize);
  stream.ReadBuffer(b.data(), kProbeSize);
  TImageProperties& p = FImageProperties;
  p.IsOverview = std::memcmp(b.data(), "PCD_OPA", 7) == 0;
  if (!p.IsOverview && std::memcmp(b.data() + 2048, "PCD", 3) != 0) return false;
  if (imageIndex > 5) return false;
  const uint32_t r = p.IsOverview ? 0 : imageIndex;
  p.Rotation = b[3586] & 3;
  p.ImageCount = int16_t(GetU16BE(b.data() + 10));
  // Each step doubles both sides: r = 2 gives 768 x 512 and r = 5 gives 6144 x 4096. The
  // quarter-turn orientations then swap them.
  p.Width = 192 << r;
  p.Height = 128 << r;
  if (p.Rotation == 1 || p.Rotation == 3) std::swap(p.Width, p.Height);
  p.ColorScheme = schPhotoYCC;
  p.BitsPerSample = 8;
  p.SamplesPerPixel = 3;
  p.BitsPerPixel = 24;
  p.Compression = r < 3 ? ctNone : ctPhotoCdHuffman;
  return true;
}

void TPCDGraphic::LoadFromStream(TStream& stream) {
  BeginLoad(stream);
  if (!ReadImageProperties(stream, kBaseIndex)) return;
  // An overview file stores thumbnails in another layout.
  if (FImageProperties.IsOverview) RaiseColorFormatError("PCD");
  const int rotation = FImageProperties.Rotation;
  stream.SetPosition(BasePosition + int64_t(kBaseSector) * kSector);
  // 768 x 512 x 3 / 2 = 589824 bytes: one luma byte per pixel and a quarter of that for each
  // chroma plane.
  if (stream.Remaining() < int64_t(kBaseWidth) * kBaseHeight * 3 / 2) throw EReadError("Stream read error");

  const size_t planeSize = size_t(kBaseWidth) * kBaseHeight;
  std::vector<uint8_t> luma(planeSize), chroma1(planeSize), chroma2(planeSize);
  TColorManager& cm = FColorManager;
  cm.SourceFlags = 0;
  cm.TargetFlags = 0;
  cm.SetSourceScheme(schPhotoYCC);
  cm.SetSourceBits(8);
  cm.SetSourceSamples(3);
  cm.SetTargetScheme(schBGR);
  cm.SetTargetBits(8);
  cm.SetTargetSamples(3);
  const float luma709[] = {0.2125f, 0.7154f, 0.0721f};
  cm.SetLumaCoefficients(luma709, 2, 2);
  SetBitmapFormat(pf24bit);

  // Each pass reads two luma rows and one 384-byte row per chroma plane, 2304 bytes in all. Chroma
  // rows are laid 768 bytes apart, the stride UpsamplePlane needs to widen them in place.
  for (int n = 0; n < kBaseHeight; n += 2) {
    stream.ReadBuffer(luma.data() + size_t(n) * kBaseWidth, 2 * kBaseWidth);
    stream.ReadBuffer(chroma1.data() + size_t(n / 2) * kBaseWidth, kBaseWidth / 2);
    stream.ReadBuffer(chroma2.data() + size_t(n / 2) * kBaseWidth, kBaseWidth / 2);
  }
  UpsamplePlane(kBaseWidth / 2, kBaseHeight / 2, kBaseWidth, chroma1.data());
  UpsamplePlane(kBaseWidth / 2, kBaseHeight / 2, kBaseWidth, chroma2.data());

  const bool upright = rotation == 1 || rotation == 3;
  if (upright)
    SizeBitmap(kBaseHeight, kBaseWidth);
  else
    SizeBitmap(kBaseWidth, kBaseHeight);
  std::vector<uint8_t> line(size_t(kBaseWidth) * 3);
  for (int y = 0; y < kBaseHeight; ++y) {
    const size_t at = size_t(y) * kBaseWidth;
    const uint8_t* src[] = {luma.data() + at, chroma1.data() + at, chroma2.data() + at};
    if (!upright) {
      cm.ConvertPixelRow(src, Bitmap().ScanLine(y), kBaseWidth);
      continue;
    }
    cm.ConvertPixelRow(src, line.data(), kBaseWidth);
    for (int i = 0; i < kBaseWidth; ++i) {
      // Rotation 1 turns counterclockwise: the first pixel of the top row goes to row 767, column
      // 0. Rotation 3 turns clockwise and puts it in row 0, column 511.
      const int row = rotation == 1 ? kBaseWidth - 1 - i : i;
      const int column = rotation == 1 ? y : kBaseHeight - 1 - y;
      std::memcpy(Bitmap().ScanLine(row) + 3 * column, line.data() + 3 * i, 3);
    }
  }
}
