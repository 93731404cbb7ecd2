/*
 * Turns PNG data into bitmaps and back through a temporary TPNGObject, and reads resolution and
 * comment straight from the chunk headers without decoding a picture. Loading picks between a key
 * colour, an alpha channel and an opaque copy, trying the cheaper 24-bit form before the 32-bit
 * ones. Each load that gets past decoding also records the source's format in LastFormat, which
 * TPngImage picks up straight afterwards. The file name overloads open a stream and hand over to
 * the stream versions.
 */
#include "formats/png/PngUtils.h"

#include <cstring>

#include "formats/hub/BmpConvert.h"
#include "formats/hub/FileFormatList.h"
#include "formats/png/PngObject.h"
#include "formats/png/internal/PngLayout.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Numerics.h"
#include "platform/Streams.h"
#include "platform/Text.h"

namespace {

// Shared by all loads: pfDevice until the first one, then overwritten by each. A decode that
// throws leaves the previous picture's value.
TPixelFormat LastFormat = pfDevice;

constexpr uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

// A palette picture whose only transparency is one fully transparent entry
// can travel as a key colour only when no opaque entry shares that colour.
bool KeyIsUnique(const TPNGObject& png) {
  const TChunkIHDR& h = png.HeaderChunk();
  if (h.ColorType != 3) return true;
  const TChunktRNS* trns = png.ChunkList.FindChunk<TChunktRNS>();
  const TPaletteEntries& pal = h.ImageData.Palette();
  int keys = 0;
  const TColor key = png.TransparentKeyColor();
  // A fully transparent entry of the key's colour adds 1, any other entry of that colour adds 2,
  // so a total of 1 or less means no clash. One transparent and one opaque white entry give 3, and
  // two transparent ones give 2; both are refused.
  for (size_t i = 0; i < pal.size(); ++i)
    if (RGB(pal[i].rgbRed, pal[i].rgbGreen, pal[i].rgbBlue) == key) keys += trns && trns->AlphaValues[i] == 0 ? 1 : 2;
  return keys <= 1;
}

// Per-entry alpha of a palette picture into the fourth bytes of its 32-bit copy.
void PaletteAlpha(const TPNGObject& png, TBitmap& bitmap) {
  // Reads palette indexes from the decoded rows, not colours from the copy, because entries of
  // equal colour may differ in alpha. At 4 bits, pixel 3 is the low half of byte 1. Without tRNS
  // each pixel becomes opaque.
  const TChunkIHDR& h = png.HeaderChunk();
  const TChunktRNS* trns = png.ChunkList.FindChunk<TChunktRNS>();
  const int bits = h.ImageData.BitsPerPixel();
  for (int y = 0; y < bitmap.Height(); ++y) {
    const uint8_t* s = h.ImageData.ScanLine(y);
    uint8_t* d = bitmap.ScanLine(y) + 3;
    for (int x = 0; x < bitmap.Width(); ++x, d += 4) {
      *d = trns ? trns->AlphaValues[GetSample(s, size_t(x), bits)] : 255;
    }
  }
}

// Whether a pixel that is not the 16-bit key shows the key's colour in the
// keyed picture made of it.
bool KeyShared16(const TChunkIHDR& h, const TBitmap& keyed) {
  // The mask drops the top byte of the colour value so that it compares with plain RGB pixels.
  // KeyPixels holds one flag per pixel, row after row, h.Width to a row.
  const TColor key = keyed.TransparentColor() & 0xFFFFFF;
  for (int y = 0; y < keyed.Height(); ++y)
    for (int x = 0; x < keyed.Width(); ++x)
      if (!h.KeyPixels[size_t(y) * h.Width + size_t(x)] && TColor(keyed.GetPixel(x, y)) == key) return true;
  return false;
}

// Reads n bytes; false when the stream ends first.
bool ReadExact(TStream& s, void* buffer, int64_t n) { return s.Read(buffer, n) == n; }

bool HasPngSignature(TStream& s) {
  uint8_t sig[8];
  // A stream shorter than eight bytes counts as no PNG instead of raising an error.
  return ReadExact(s, sig, 8) && std::memcmp(sig, kSignature, 8) == 0;
}

// The next chunk's length and type; the stream's read error when cut short.
void ReadChunkHead(TStream& s, uint32_t& length, char type[4]) {
  uint8_t b[8];
  s.ReadBuffer(b, 8);
  length = GetU32BE(b);
  std::memcpy(type, b + 4, 4);
}

}  // namespace

void LoadPngIntoBitmap(TStream& stream, TBitmap& bitmap) {
  TPNGObject png;
  png.LoadFromStream(stream);
  const int kind = png.TransparencyKind();
  const TChunkIHDR& h = png.HeaderChunk();
  bool keyShared = false;
  // The 24-bit copy has to exist before the test, since KeyShared16 compares the reduced colours
  // in it. Either outcome copies again below.
  if (kind == 1 && !h.KeyPixels.empty()) {
    png.CopyToBitmap(bitmap, pf24bit);
    keyShared = KeyShared16(h, bitmap);
  }
  if (keyShared) {
    // The key's 8-bit colour would take pixels the 16-bit key does not name.
    LastFormat = pf32bit;
    png.CopyToBitmap(bitmap, pf32bit);
    // The alpha bytes carry the transparency from here on, so the key colour must not apply as
    // well.
    bitmap.SetTransparent(false);
    for (int y = 0; y < bitmap.Height(); ++y) {
      uint8_t* d = bitmap.ScanLine(y) + 3;
      const uint8_t* keyed = h.KeyPixels.data() + size_t(y) * h.Width;
      for (int x = 0; x < bitmap.Width(); ++x, d += 4) *d = keyed[x] ? 0 : 255;
    }
  } else if (kind == 1 && KeyIsUnique(png)) {
    LastFormat = png.BitmapPixelFormat();
    png.CopyToBitmap(bitmap, pf24bit);
  } else if (kind != 0 && png.AlphaRow(0)) {
    // A non-null first row means the picture has a separate alpha plane, which is copied row by
    // row into the fourth bytes.
    LastFormat = pf32bit;
    png.CopyToBitmap(bitmap, pf32bit);
    for (int y = 0; y < bitmap.Height(); ++y) {
      const uint8_t* a = png.AlphaRow(y);
      uint8_t* d = bitmap.ScanLine(y) + 3;
      for (int x = 0; x < bitmap.Width(); ++x, d += 4) *d = a[x];
    }
  } else if (kind != 0) {
    // Translucent palette entries, or a key colour other entries share.
    LastFormat = png.BitmapPixelFormat();
    // The bitmap becomes 32-bit while LastFormat keeps the picture's own format. Key pictures
    // without a palette never get here, because KeyIsUnique accepts them.
    png.CopyToBitmap(bitmap, pf32bit);
    bitmap.SetTransparent(false);
    PaletteAlpha(png, bitmap);
  } else {
    LastFormat = png.BitmapPixelFormat();
    png.CopyToBitmap(bitmap, pf24bit);
  }
}

void LoadPngIntoBitmap(const std::string& fileName, TBitmap& bitmap) {
  TFileStream stream(fileName, fmOpenRead);
  LoadPngIntoBitmap(stream, bitmap);
}

void SavePngFromBitmap(TStream& stream, const TBitmap& bitmap, const std::string& comment, uint8_t filters,
                       uint8_t level, uint8_t interlace, double dpi) {
  TPNGObject png;
  if (bitmap.PixelFormat() == pf32bit)
    Png32ToPngObject(bitmap, png);
  else
    png.Assign(bitmap);
  // An empty comment or a dpi of 0 or less adds no chunk. The options below must be set before
  // SaveToStream writes the picture.
  if (!comment.empty()) png.AddTextChunk("Comment", Utf8ToLegacyText(comment));
  if (dpi > 0) png.SetResolutionChunk(dpi);
  png.InterlaceKind = interlace;
  png.ZlibLevel = level;
  png.FilterSet = filters;
  png.SaveToStream(stream);
}

void SavePngFromBitmap(const std::string& fileName, const TBitmap& bitmap, const std::string& comment,
                       uint8_t filters, uint8_t level, uint8_t interlace, double dpi) {
  TSafeFileStream stream(fileName);
  SavePngFromBitmap(stream, bitmap, comment, filters, level, interlace, dpi);
  // Reached only when the whole picture has been written; an exception from the save skips it.
  stream.Commit();
}

TPixelFormat LastPngPixelFormat() { return LastFormat; }

void TPngImage::LoadFromStream(TStream& stream) {
  LoadPngIntoBitmap(stream, Bitmap());
  // Must directly follow the load, before another PNG load replaces the shared value.
  SourcePixelFormat = LastPngPixelFormat();
}

void TPngImage::SaveToStream(TStream& stream) {
  SavePngFromBitmap(stream, Bitmap(), CommentText, FilterSet, ZlibLevel, Interlaced, Resolution);
}

bool IsPngFile(const std::string& fileName) { return FileFormatList().FormatClaims("png", fileName); }

double GetPngResolution(const std::string& fileName) {
  if (!FileExists(fileName)) return 0;
  TFileStream s(fileName, fmOpenRead);
  return GetPngResolution(s);
}

double GetPngResolution(TStream& s) {
  s.SetPosition(0);
  if (!HasPngSignature(s)) return 0;
  for (;;) {
    uint32_t length;
    char type[4];
    ReadChunkHead(s, length, type);
    if (std::memcmp(type, "pHYs", 4) == 0) {
      uint8_t b[9];
      s.ReadBuffer(b, 9);
      // Unit 1 means pixels per metre, and only the horizontal figure is used: 3780 / 100 * 2.54
      // gives about 96 dpi.
      return b[8] == 1 ? GetU32BE(b) / 100.0 * 2.54 : 0;
    }
    if (std::memcmp(type, "IDAT", 4) == 0) return 0;
    // The extra 4 bytes are the chunk's CRC. The sum is made in 64 bits so that a length near the
    // 32-bit limit cannot wrap.
    s.Seek(int64_t(length) + 4, soCurrent);
  }
}

std::string GetPngComment(const std::string& fileName) {
  if (!FileExists(fileName)) return "";
  TFileStream s(fileName, fmOpenRead);
  return GetPngComment(s);
}

std::string GetPngComment(TStream& s) {
  s.SetPosition(0);
  if (!HasPngSignature(s)) return "";
  for (;;) {
    uint32_t length;
    char type[4];
    ReadChunkHead(s, length, type);
    if (std::memcmp(type, "IDAT", 4) == 0) return "";
    // Compressed zTXt and international iTXt chunks are stepped over like any other.
    if (std::memcmp(type, "tEXt", 4) != 0) {
      s.Seek(int64_t(length) + 4, soCurrent);
      continue;
    }
    // The whole text, however long: the comment goes back into the next save.
    if (int64_t(length) > s.Size() - s.Position()) throw EReadError("Stream read error");
    // The length was checked against the bytes left first, so a false length raises the read error
    // before any memory is reserved for it.
    std::string data(length, '\0');
    s.ReadBuffer(data.data(), int64_t(length));
    s.Seek(4, soCurrent);
    // A zero byte parts keyword from text: in "Comment", zero, "Hi" it sits at 7 and the text
    // starts at 8. Other keywords, or data without a zero, let the loop go on; the first match
    // wins.
    const size_t zero = data.find('\0');
    if (zero != std::string::npos && data.compare(0, zero, "Comment") == 0)
      return LegacyTextToUtf8(data.substr(zero + 1));
  }
}
