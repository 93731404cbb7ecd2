/*
 * Builds one-image icon files, classifies the colours of an icon and makes icons from plain
 * pictures. Writing converts a copy of the colour image to the asked depth, fills in missing alpha
 * from the mask, and sends out directory, colour DIB and mask in that order. The classification
 * looks only at pixels the mask leaves visible, and its results 0 to 3 line up with the depth
 * codes the writer takes. An icon without a picture raises EInvalidGraphic in both.
 */
#include "formats/icons/IconUtils.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "formats/bmp/BmpCodec.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

namespace {

constexpr const char* kInvalidData = "Données invalides !";

size_t MaskStride(int width) { return ((size_t(width) + 31) / 32) * 4; }

bool Indexed(TPixelFormat f) { return f == pf1bit || f == pf4bit || f == pf8bit; }

// The colour image at the depth of the code.
TBitmap ColorAtDepth(const TBitmap& source, int bits) {
  // The conversion works on a copy, so the caller's icon keeps its depth.
  TBitmap out(source);
  out.SetTransparent(false);
  const TPixelFormat target = bits == 4 ? pf4bit : bits == 8 ? pf8bit : bits == 24 ? pf24bit : pf32bit;
  if (out.PixelFormat() == target) return out;
  // Only 1-bit and 4-bit sources get here, as an 8-bit one has already returned. Copying indexes
  // keeps each pixel's palette entry, so no colour has to be matched again.
  if (Indexed(out.PixelFormat()) && target == pf8bit) {
    // Widen the indexes; the palette stays.
    TBitmap wide;
    wide.SetPixelFormat(pf8bit);
    wide.SetPalette(out.Palette());
    wide.SetSizeZeroed(out.Width(), out.Height());
    const int bitsIn = out.BitsPerPixel();
    for (int y = 0; y < out.Height(); ++y) {
      const uint8_t* s = out.ScanLine(y);
      uint8_t* d = wide.ScanLine(y);
      for (int x = 0; x < out.Width(); ++x)
        d[x] = bitsIn == 1 ? (s[x >> 3] >> (7 - (x & 7))) & 1 : (x & 1) ? s[x >> 1] & 15 : s[x >> 1] >> 4;
    }
    return wide;
  }
  out.SetPixelFormat(target);
  return out;
}

}  // namespace

void WriteIconStream(TStream& stream, const TIconGraphic& icon, int depthCode) {
  const TBitmap& source = icon.Color();
  if (source.Empty()) throw EInvalidGraphic(kInvalidData);
  const int bits = depthCode == 0 ? 4 : depthCode == 1 ? 8 : depthCode == 2 ? 24 : 32;
  TBitmap color = ColorAtDepth(source, bits);
  const int w = color.Width(), h = color.Height();
  const TBitmap& m = icon.Mask();
  // A mask of another size or format is ignored and the icon is written fully opaque.
  const bool haveMask = m.Width() == w && m.Height() == h && m.PixelFormat() == pf1bit;
  // A 32-bit image without alpha would read as fully transparent: its alpha
  // is made from the mask.
  if (bits == 32 && !icon.HasAlpha())
    for (int y = 0; y < h; ++y) {
      uint8_t* row = color.ScanLine(y);
      const uint8_t* mr = haveMask ? m.ScanLine(y) : nullptr;
      // The test for a null row comes first, so without a usable mask each pixel gets 255.
      for (int x = 0; x < w; ++x) row[4 * x + 3] = mr && ((mr[x >> 3] >> (7 - (x & 7))) & 1) ? 0 : 255;
    }
  // The header states twice the height because it counts the mask rows as well; LoadFromStream
  // expects the same.
  const std::vector<uint8_t> dib = DibBytes(color, 2 * h);
  const size_t stride = MaskStride(w);
  std::vector<uint8_t> mask(stride * size_t(h), 0);
  if (haveMask)
    for (int y = 0; y < h; ++y) std::memcpy(mask.data() + size_t(h - 1 - y) * stride, m.ScanLine(y), stride);

  // The resource is the header with its palette, the colour bits and the mask bits.
  const uint32_t resourceBytes = uint32_t(dib.size() + mask.size());
  // The 22 bytes are the 6-byte file header and one 16-byte directory entry, so the image offset
  // written below is also 22.
  uint8_t dir[22] = {};
  PutU16LE(dir + 2, 1);
  PutU16LE(dir + 4, 1);
  // A width or height of 256 becomes 0 in the byte, which is how the format spells 256.
  dir[6] = uint8_t(w);
  dir[7] = uint8_t(h);
  // The colour count byte is 16 for the 4-bit form and 0 for the deeper ones.
  dir[8] = bits == 4 ? 16 : 0;
  PutU16LE(dir + 10, 1);
  PutU16LE(dir + 12, uint16_t(bits));
  PutU32LE(dir + 14, resourceBytes);
  PutU32LE(dir + 18, 22);
  stream.WriteBuffer(dir, sizeof dir);
  stream.WriteBuffer(dib.data(), int64_t(dib.size()));
  stream.WriteBuffer(mask.data(), int64_t(mask.size()));
}

void SaveIconFile(const std::string& fileName, const TIconGraphic& icon, int depthCode) {
  // The icon is built in memory first, so an exception while encoding comes before the target file
  // is touched.
  TMemoryStream out;
  WriteIconStream(out, icon, depthCode);
  out.SaveToFile(fileName);
}

int GetIconColorClass(const TIconGraphic& icon) {
  const TBitmap& color = icon.Color();
  if (color.Empty()) throw EInvalidGraphic(kInvalidData);
  if (icon.HasAlpha()) return 3;
  const TBitmap& mask = icon.Mask();
  const bool haveMask = mask.Width() == color.Width() && mask.Height() == color.Height();
  std::unordered_set<TColor> colors;
  // Counting stops at the 257th colour, since the answer is then known to be 2; the inner break
  // and this condition together end the scan.
  for (int y = 0; y < color.Height() && colors.size() <= 256; ++y) {
    const uint8_t* m = haveMask ? mask.ScanLine(y) : nullptr;
    for (int x = 0; x < color.Width(); ++x) {
      if (m && ((m[x >> 3] >> (7 - (x & 7))) & 1)) continue;
      colors.insert(color.GetPixel(x, y));
      if (colors.size() > 256) break;
    }
  }
  // The set is empty when the mask hides each pixel.
  if (colors.empty() || colors.size() > 256) return 2;
  if (colors.size() > 16) return 1;
  // These values have red in the low byte, so 0x000080 is dark red.
  static const TColor standard[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                      0x808000, 0x808080, 0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF,
                                      0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
  for (TColor c : colors)
    if (std::find(std::begin(standard), std::end(standard), c) == std::end(standard)) return 1;
  return 0;
}

std::unique_ptr<TIconGraphic> CreateIconFromGraphic(const TBitmap& picture, int edge) {
  auto icon = std::make_unique<TIconGraphic>();
  TBitmap& color = icon->Color();
  color.SetPixelFormat(pf24bit);
  color.SetSizeZeroed(edge, edge);
  TBitmap& mask = icon->Mask();
  mask.SetPixelFormat(pf1bit);
  mask.SetSizeZeroed(edge, edge);
  // The mask starts all transparent, and each pixel copied below clears its own bit.
  for (int y = 0; y < edge; ++y) std::memset(mask.ScanLine(y), 0xFF, mask.RowBytes());
  // A picture larger than the square gets a negative offset and is cropped around its centre: 48
  // pixels on an edge of 32 give left = -8, so columns 8 to 39 remain.
  const int left = (edge - picture.Width()) / 2, top = (edge - picture.Height()) / 2;
  const bool transparent = picture.Transparent();
  const TColor key = transparent ? (picture.TransparentColor() & 0xFFFFFF) : clNone;
  for (int y = 0; y < picture.Height(); ++y) {
    const int ty = top + y;
    if (ty < 0 || ty >= edge) continue;
    uint8_t* m = mask.ScanLine(ty);
    for (int x = 0; x < picture.Width(); ++x) {
      const int tx = left + x;
      if (tx < 0 || tx >= edge) continue;
      const TColor c = picture.GetPixel(x, y);
      // A skipped pixel keeps both the black colour and the set mask bit.
      if (transparent && c == key) continue;
      color.SetPixel(tx, ty, c);
      // For tx = 10 this clears bit 0x20 of byte 1.
      m[tx >> 3] = uint8_t(m[tx >> 3] & ~(0x80 >> (tx & 7)));
    }
  }
  return icon;
}
