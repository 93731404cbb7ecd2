#include "formats/png/PngChunks.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "formats/png/PngErrors.h"
#include "formats/png/PngLayout.h"
#include "formats/png/PngObject.h"
#include "platform/Numerics.h"
#include "platform/Streams.h"

// Limits on what a file may ask for. Beyond them the file is refused before
// anything is allocated.
namespace {
constexpr uint32_t kMaxChunkLength = 0x7FFFFFFF;   // the format's own bound on a chunk length
constexpr uint64_t kMaxPixels = uint64_t(1) << 28;  // 268 million pixels (about 16384 x 16384)
// Deflate cannot expand its input more than 1032 times, so image data larger
// than that multiple of the rest of the file cannot be there.
constexpr uint64_t kMaxInflateRatio = 1032;
constexpr size_t kMaxTextBytes = size_t(8) << 20;  // inflated text of a zTXt chunk

bool IsCritical(const std::string& name) { return !name.empty() && !(uint8_t(name[0]) & 0x20); }
}  // namespace

// ---------------------------------------------------------------------------
// Reader and CRC

TPngReader::TPngReader(TStream& stream) : FStream(stream) {
  const int64_t rest = stream.Size() - stream.Position();
  FRemaining = rest > 0 ? uint64_t(rest) : 0;
}

void TPngReader::Read(void* buffer, size_t count) {
  if (count > FRemaining) RaisePngError<EPngUnexpectedEnd>(pnglang::EPNGUnexpectedEndText);
  if (count == 0) return;
  const int64_t got = FStream.Read(buffer, int64_t(count));
  if (got != int64_t(count)) {
    FRemaining = 0;
    RaisePngError<EPngUnexpectedEnd>(pnglang::EPNGUnexpectedEndText);
  }
  FRemaining -= count;
}

uint32_t TPngReader::ReadU32() {
  uint8_t b[4];
  Read(b, 4);
  return GetU32BE(b);
}

void TPngReader::Skip(uint64_t count) {
  if (count > FRemaining) RaisePngError<EPngUnexpectedEnd>(pnglang::EPNGUnexpectedEndText);
  FStream.Seek(int64_t(count), soCurrent);
  FRemaining -= count;
}

uint32_t PngCrc(uint32_t crc, const void* data, size_t size) {
  // zlib's crc32 is the standard's CRC (reflected 0xEDB88320, pre- and post-inverted).
  while (size > 0) {
    const uInt n = uInt(std::min<size_t>(size, 1u << 30));
    crc = uint32_t(crc32(crc, static_cast<const Bytef*>(data), n));
    data = static_cast<const uint8_t*>(data) + n;
    size -= n;
  }
  return crc;
}

// ---------------------------------------------------------------------------
// Generic chunk

TChunk::TChunk(TPNGObject* owner) : FOwner(owner) {}

void TChunk::AssignChunk(const TChunk& source) {
  FName = source.FName;
  FData = source.FData;
}

bool TChunk::ReadData(TPngReader& stream, uint32_t size) {
  if (size > kMaxChunkLength || uint64_t(size) + 4 > stream.Remaining())
    RaisePngError<EPngUnexpectedEnd>(pnglang::EPNGUnexpectedEndText);
  FData.resize(size);
  stream.Read(FData.data(), size);
  const uint32_t stored = stream.ReadU32();
  uint32_t crc = PngCrc(0, FName.data(), FName.size());
  crc = PngCrc(crc, FData.data(), FData.size());
  if (crc == stored) return true;
  if (IsCritical(FName)) RaisePngError<EPNGInvalidCRC>(pnglang::EPngInvalidCRCText);
  FDamaged = true;
  return false;
}

bool TChunk::LoadChunk(TPngReader& stream, const std::string& name, uint32_t size) {
  FName = name;
  ReadData(stream, size);
  return true;
}

void TChunk::WriteData(TStream& stream) const {
  uint8_t head[8];
  PutU32BE(head, uint32_t(FData.size()));
  std::memcpy(head + 4, FName.data(), std::min<size_t>(4, FName.size()));
  stream.WriteBuffer(head, 8);
  if (!FData.empty()) stream.WriteBuffer(FData.data(), int64_t(FData.size()));
  uint32_t crc = PngCrc(0, head + 4, 4);
  crc = PngCrc(crc, FData.data(), FData.size());
  uint8_t tail[4];
  PutU32BE(tail, crc);
  stream.WriteBuffer(tail, 4);
}

bool TChunk::SaveChunk(TStream& stream) {
  WriteData(stream);
  return true;
}

// ---------------------------------------------------------------------------
// IHDR

int TChunkIHDR::ImageBitsPerPixel() const {
  switch (ColorType) {
    case 0:
      switch (BitDepth) {
        case 1: return 1;
        case 2: case 4: return 4;
        case 8: case 16: return 8;
      }
      return 0;
    case 3:
      switch (BitDepth) {
        case 1: return 1;
        case 2: case 4: return 4;
        case 8: return 8;
      }
      return 0;
    case 2: case 6: return (BitDepth == 8 || BitDepth == 16) ? 24 : 0;
    case 4: return (BitDepth == 8 || BitDepth == 16) ? 8 : 0;
    default: return 0;
  }
}

void TChunkIHDR::PrepareImageData() {
  const int bpp = ImageBitsPerPixel();
  const TPixelFormat format = bpp == 1 ? pf1bit : bpp == 4 ? pf4bit : bpp == 8 ? pf8bit : pf24bit;
  ImageData = TBitmap();
  ImageAlpha.clear();
  ExtraImageData.clear();
  ImageData.SetPixelFormat(format);
  HasPalette = ColorType == 0 || ColorType == 3 || ColorType == 4;
  ImageData.SetSizeZeroed(int(Width), int(Height));
  if (HasPalette) {
    TPaletteEntries pal;
    if (ColorType != 3) {
      const int entries = BitDepth >= 8 ? 256 : 1 << BitDepth;
      pal.resize(size_t(entries));
      for (int n = 0; n < entries; ++n) {
        const uint8_t v = Owner().DecodeGamma[size_t(MulDiv(n, 255, entries - 1))];
        pal[size_t(n)] = TRGBQuad{v, v, v, 0};
      }
    }
    pal.resize(size_t(1) << bpp);
    ImageData.SetPalette(pal);
  }
  const size_t pixels = size_t(Width) * Height;
  if (ColorType == 4 || ColorType == 6) ImageAlpha.assign(pixels, 0);
  if (BitDepth == 16) ExtraImageData.assign(ImageData.RowBytes() * size_t(Height), 0);
}

bool TChunkIHDR::LoadChunk(TPngReader& stream, const std::string& name, uint32_t size) {
  (void)name;
  ReadData(stream, size);
  if (size < 13) RaisePngError<EPngInvalidIHDR>(pnglang::EPNGInvalidIHDRText);
  const uint8_t* d = FData.data();
  Width = GetU32BE(d);
  Height = GetU32BE(d + 4);
  BitDepth = d[8];
  ColorType = d[9];
  CompressionMethod = d[10];
  FilterMethod = d[11];
  InterlaceMethod = d[12];
  if (Width > 65535 || Height > 65535) RaisePngError<EPNGSizeExceeds>(pnglang::EPNGSizeExceedsText);
  if (Width == 0 || Height == 0) RaisePngError<EPngInvalidIHDR>(pnglang::EPNGInvalidIHDRText);
  if (CompressionMethod != 0) RaisePngError<EPNGUnknownCompression>(pnglang::EPNGUnknownCompressionText);
  // Adaptive filtering is the only method there is; no reader takes another.
  if (FilterMethod != 0) RaisePngError<EPngInvalidIHDR>(pnglang::EPNGInvalidIHDRText);
  if (InterlaceMethod > 1) RaisePngError<EPNGUnknownInterlace>(pnglang::EPNGUnknownInterlaceText);
  if (ImageBitsPerPixel() == 0) RaisePngError<EPngInvalidIHDR>(pnglang::EPNGInvalidIHDRText);
  if (uint64_t(Width) * Height > kMaxPixels) RaisePngError<EPNGSizeExceeds>(pnglang::EPNGSizeExceedsText);
  if (PngImageDataBytes(ColorType, BitDepth, Width, Height, InterlaceMethod == 1) >
      stream.Remaining() * kMaxInflateRatio)
    RaisePngError<EPngUnexpectedEnd>(pnglang::EPNGUnexpectedEndText);
  Owner().InterlaceKind = InterlaceMethod;
  PrepareImageData();
  return true;
}

bool TChunkIHDR::SaveChunk(TStream& stream) {
  if (BitDepth == 2) {
    // Held in 4 bits, written as a 4-bit image: a grey key sample must be
    // widened like the pixels, or the transparency would be lost.
    BitDepth = 4;
    if (ColorType == 0)
      if (auto* trns = Owner().ChunkList.FindChunk<TChunktRNS>(); trns && trns->DataSize() >= 2) {
        const uint8_t v = uint8_t((trns->AlphaValues[1] & 3) * 5);
        trns->AlphaValues[0] = trns->Data()[0] = 0;
        trns->AlphaValues[1] = trns->Data()[1] = v;
      }
  }
  FData.assign(13, 0);
  PutU32BE(FData.data(), Width);
  PutU32BE(FData.data() + 4, Height);
  FData[8] = BitDepth;
  FData[9] = ColorType;
  // The only methods there are, whatever the fields hold.
  FData[10] = 0;
  FData[11] = 0;
  FData[12] = Owner().InterlaceKind;
  WriteData(stream);
  return true;
}

void TChunkIHDR::AssignChunk(const TChunk& source) {
  const auto* s = dynamic_cast<const TChunkIHDR*>(&source);
  if (!s) RaisePngError<EPngError>(pnglang::EPNGCannotAssignChunkText);
  Width = s->Width;
  Height = s->Height;
  BitDepth = s->BitDepth;
  ColorType = s->ColorType;
  CompressionMethod = s->CompressionMethod;
  FilterMethod = s->FilterMethod;
  InterlaceMethod = s->InterlaceMethod;
  PrepareImageData();
  if (!ImageData.Empty() && s->ImageData.RowBytes() == ImageData.RowBytes() &&
      s->ImageData.Height() == ImageData.Height())
    std::memcpy(ImageData.Bits(), s->ImageData.Bits(), ImageData.RowBytes() * size_t(Height));
  if (!ImageAlpha.empty() && s->ImageAlpha.size() == ImageAlpha.size())
    std::memcpy(ImageAlpha.data(), s->ImageAlpha.data(), ImageAlpha.size());
  if (HasPalette && s->HasPalette) ImageData.SetPalette(s->ImageData.Palette());
}

// ---------------------------------------------------------------------------
// PLTE

bool TChunkPLTE::LoadChunk(TPngReader& stream, const std::string& name, uint32_t size) {
  (void)name;
  ReadData(stream, size);
  if (size == 0 || size % 3 != 0 || size / 3 > 256)
    RaisePngError<EPNGInvalidPalette>(pnglang::EPNGInvalidPaletteText);
  Count = int(size / 3);
  TPaletteEntries entries(static_cast<size_t>(Count));
  const auto& g = Owner().DecodeGamma;
  for (int i = 0; i < Count; ++i) {
    const uint8_t* p = FData.data() + 3 * i;
    entries[size_t(i)] = TRGBQuad{g[p[2]], g[p[1]], g[p[0]], 0};
  }
  Owner().SetPalette(entries);
  return true;
}

bool TChunkPLTE::SaveChunk(TStream& stream) {
  const TPaletteEntries& table = Owner().HeaderChunk().ImageData.Palette();
  if (Count == 0) Count = int(table.size());
  // A palette longer than the picture's table has no pixel using the rest.
  const int count = std::min<int>(Count, int(table.size()));
  const auto& g = Owner().EncodeGamma;
  FData.resize(size_t(count) * 3);
  for (int i = 0; i < count; ++i) {
    const TRGBQuad& e = table[size_t(i)];
    FData[3 * i] = g[e.rgbRed];
    FData[3 * i + 1] = g[e.rgbGreen];
    FData[3 * i + 2] = g[e.rgbBlue];
  }
  WriteData(stream);
  return true;
}

void TChunkPLTE::AssignChunk(const TChunk& source) {
  const auto* s = dynamic_cast<const TChunkPLTE*>(&source);
  if (!s) RaisePngError<EPngError>(pnglang::EPNGCannotAssignChunkText);
  Count = s->Count;
}

uint32_t TChunkPLTE::PaletteEntry(int index) const {
  const TPaletteEntries& table = Owner().HeaderChunk().ImageData.Palette();
  if (index < 0 || index >= Count || size_t(index) >= table.size())
    RaisePngError<EPngError>(pnglang::EPNGUnknownPalEntryText);
  const TRGBQuad& e = table[size_t(index)];
  return (uint32_t(e.rgbRed) << 16) | (uint32_t(e.rgbGreen) << 8) | e.rgbBlue;
}

// ---------------------------------------------------------------------------
// tRNS: the alpha values and the data are the same bytes.

TChunktRNS::TChunktRNS(TPNGObject* owner) : TChunk(owner) {
  FName = "tRNS";
  AlphaValues.fill(255);
}

bool TChunktRNS::LoadChunk(TPngReader& stream, const std::string& name, uint32_t size) {
  (void)name;
  if (!ReadData(stream, size)) return true;
  if (size > 256) RaisePngError<EPNGInvalidPalette>(pnglang::EPNGInvalidPaletteText);
  AlphaValues.fill(255);
  std::copy(FData.begin(), FData.end(), AlphaValues.begin());
  const TChunkIHDR& h = Owner().HeaderChunk();
  // Before the palette it describes the transparency of nothing: dropped.
  if (h.ColorType == 3 && !Owner().ChunkList.FindChunk<TChunkPLTE>()) {
    FDamaged = true;
    return true;
  }
  const uint32_t maxSample = h.BitDepth >= 16 ? 0xFFFF : (1u << h.BitDepth) - 1;
  switch (h.ColorType) {
    case 0:
    case 2: {
      const uint32_t samples = h.ColorType == 0 ? 1 : 3;
      if (size < samples * 2) RaisePngError<EPNGInvalidPalette>(pnglang::EPNGInvalidPaletteText);
      // A key outside the depth's range matches no pixel: the chunk is dropped.
      for (uint32_t i = 0; i < samples; ++i)
        if (GetU16BE(FData.data() + 2 * i) > maxSample) FDamaged = true;
      SingleKey = true;
      break;
    }
    case 3: {
      // Only a single fully transparent entry is a key colour; translucent
      // entries need the alpha.
      int notOpaque = 0, transparent = 0;
      for (uint32_t i = 0; i < size; ++i) {
        notOpaque += AlphaValues[i] != 255;
        transparent += AlphaValues[i] == 0;
      }
      SingleKey = notOpaque == 1 && transparent == 1;
      break;
    }
    default:
      break;
  }
  return true;
}

bool TChunktRNS::SaveChunk(TStream& stream) {
  const size_t size = std::min<size_t>(FData.size(), 256);
  FData.assign(AlphaValues.begin(), AlphaValues.begin() + ptrdiff_t(size));
  const TChunkIHDR& h = Owner().HeaderChunk();
  // 16-bit pictures are written with low bytes of 0: so is their key.
  if (h.BitDepth == 16 && (h.ColorType == 0 || h.ColorType == 2))
    for (size_t i = 1; i < FData.size(); i += 2) FData[i] = 0;
  WriteData(stream);
  return true;
}

void TChunktRNS::AssignChunk(const TChunk& source) {
  const auto* s = dynamic_cast<const TChunktRNS*>(&source);
  if (!s) RaisePngError<EPngError>(pnglang::EPNGCannotAssignChunkText);
  AlphaValues = s->AlphaValues;
  SingleKey = s->SingleKey;
  FName = s->FName;
  FData = s->FData;
}

void TChunktRNS::SetKeyColor(TColor color) {
  AlphaValues.fill(0);
  SingleKey = true;
  const TChunkIHDR& h = Owner().HeaderChunk();
  switch (h.ColorType) {
    case 0:
      AlphaValues[1] = uint8_t(GetRValue(color));
      FData.assign(AlphaValues.begin(), AlphaValues.begin() + 2);
      break;
    case 2:
      AlphaValues[1] = uint8_t(GetRValue(color));
      AlphaValues[3] = uint8_t(GetGValue(color));
      AlphaValues[5] = uint8_t(GetBValue(color));
      FData.assign(AlphaValues.begin(), AlphaValues.begin() + 6);
      break;
    case 3: {
      const TPaletteEntries& table = h.ImageData.Palette();
      const size_t count = table.empty() ? 256 : table.size();
      for (size_t i = 0; i < count && i < table.size(); ++i) {
        const TRGBQuad& e = table[i];
        if (e.rgbRed == GetRValue(color) && e.rgbGreen == GetGValue(color) && e.rgbBlue == GetBValue(color)) {
          std::fill(AlphaValues.begin(), AlphaValues.begin() + ptrdiff_t(i), 255);
          FData.assign(AlphaValues.begin(), AlphaValues.begin() + ptrdiff_t(i) + 1);
          return;
        }
      }
      // No entry holds the colour: nothing becomes transparent.
      AlphaValues.fill(255);
      SingleKey = false;
      FData.clear();
      break;
    }
    default:
      break;
  }
}

TColor TChunktRNS::KeyColor() const {
  const TChunkIHDR& h = Owner().HeaderChunk();
  const TPaletteEntries& table = h.ImageData.Palette();
  auto entry = [&](size_t i) -> TColor {
    if (i >= table.size()) return 0;
    return RGB(table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue);
  };
  switch (h.ColorType) {
    case 0: {
      const uint32_t sample = (uint32_t(AlphaValues[0]) << 8) | AlphaValues[1];
      switch (h.BitDepth) {
        case 2: return entry(size_t(sample & 3) * 5);
        case 16: return entry(sample >> 8);
        default: return entry(sample);
      }
    }
    case 2: {
      const auto& g = Owner().DecodeGamma;
      const int off = h.BitDepth == 16 ? 0 : 1;
      return RGB(g[AlphaValues[size_t(off)]], g[AlphaValues[size_t(2 + off)]], g[AlphaValues[size_t(4 + off)]]);
    }
    case 3:
      for (size_t i = 0; i < 256; ++i)
        if (AlphaValues[i] == 0) return entry(i);
      return 0;
    default:
      return 0;
  }
}

// ---------------------------------------------------------------------------
// gAMA

TChunkgAMA::TChunkgAMA(TPNGObject* owner) : TChunk(owner) {
  FName = "gAMA";
  SetGamma(1);
}

uint32_t TChunkgAMA::Gamma() {
  if (FData.size() == 4) return GetU32BE(FData.data());
  SetGamma(1);
  return 1;
}

void TChunkgAMA::SetGamma(uint32_t value) {
  FData.resize(4);
  PutU32BE(FData.data(), value);
}

bool TChunkgAMA::LoadChunk(TPngReader& stream, const std::string& name, uint32_t size) {
  (void)name;
  if (!ReadData(stream, size)) return true;
  // A chunk of another size holds no gamma; taking it as 1/100000 would
  // blacken the picture.
  if (size != 4) return true;
  const uint32_t g = Gamma();
  if (g == 0) return true;
  TPNGObject& o = Owner();
  for (int i = 0; i < 256; ++i) o.EncodeGamma[size_t(i)] = uint8_t(i);
  const double exponent = 1.0 / (g / 100000.0 * 2.2);
  for (int i = 0; i < 256; ++i) {
    const int64_t v = std::clamp<int64_t>(Round(std::pow(i / 255.0, exponent) * 255.0), 0, 255);
    o.DecodeGamma[size_t(i)] = uint8_t(v);
    o.EncodeGamma[size_t(v)] = uint8_t(i);
  }
  return true;
}

void TChunkgAMA::AssignChunk(const TChunk& source) {
  auto* s = dynamic_cast<const TChunkgAMA*>(&source);
  if (!s) RaisePngError<EPngError>(pnglang::EPNGCannotAssignChunkText);
  SetGamma(const_cast<TChunkgAMA*>(s)->Gamma());
}

// ---------------------------------------------------------------------------
// pHYs, tIME

bool TChunkpHYs::LoadChunk(TPngReader& stream, const std::string& name, uint32_t size) {
  (void)name;
  if (!ReadData(stream, size)) return true;
  if (size == 9) {
    XDensity = GetU32BE(FData.data());
    YDensity = GetU32BE(FData.data() + 4);
    Unit = FData[8];
  }
  return true;
}

bool TChunkpHYs::SaveChunk(TStream& stream) {
  FData.resize(9);
  PutU32BE(FData.data(), XDensity);
  PutU32BE(FData.data() + 4, YDensity);
  FData[8] = Unit;
  WriteData(stream);
  return true;
}

void TChunkpHYs::AssignChunk(const TChunk& source) {
  const auto* s = dynamic_cast<const TChunkpHYs*>(&source);
  if (!s) RaisePngError<EPngError>(pnglang::EPNGCannotAssignChunkText);
  XDensity = s->XDensity;
  YDensity = s->YDensity;
  Unit = s->Unit;
}

bool TChunktIME::LoadChunk(TPngReader& stream, const std::string& name, uint32_t size) {
  (void)name;
  if (!ReadData(stream, size)) return true;
  if (size == 7) {
    Year = GetU16BE(FData.data());
    Month = FData[2];
    Day = FData[3];
    Hour = FData[4];
    Minute = FData[5];
    Second = FData[6];
  }
  return true;
}

bool TChunktIME::SaveChunk(TStream& stream) {
  FData.resize(7);
  PutU16BE(FData.data(), Year);
  FData[2] = Month;
  FData[3] = Day;
  FData[4] = Hour;
  FData[5] = Minute;
  FData[6] = Second;
  WriteData(stream);
  return true;
}

void TChunktIME::AssignChunk(const TChunk& source) {
  const auto* s = dynamic_cast<const TChunktIME*>(&source);
  if (!s) RaisePngError<EPngError>(pnglang::EPNGCannotAssignChunkText);
  Year = s->Year;
  Month = s->Month;
  Day = s->Day;
  Hour = s->Hour;
  Minute = s->Minute;
  Second = s->Second;
}

// ---------------------------------------------------------------------------
// tEXt, zTXt

bool TChunktEXt::LoadChunk(TPngReader& stream, const std::string& name, uint32_t size) {
  (void)name;
  if (!ReadData(stream, size)) return true;
  Keyword.clear();
  Text.clear();
  if (size >= 3) {
    const auto zero = std::find(FData.begin(), FData.end(), uint8_t(0));
    Keyword.assign(FData.begin(), zero);
    if (zero != FData.end()) Text.assign(zero + 1, FData.end());
  }
  return true;
}

bool TChunktEXt::SaveChunk(TStream& stream) {
  FData.assign(Keyword.begin(), Keyword.end());
  FData.push_back(0);
  FData.insert(FData.end(), Text.begin(), Text.end());
  WriteData(stream);
  return true;
}

void TChunktEXt::AssignChunk(const TChunk& source) {
  const auto* s = dynamic_cast<const TChunktEXt*>(&source);
  if (!s) RaisePngError<EPngError>(pnglang::EPNGCannotAssignChunkText);
  Keyword = s->Keyword;
  Text = s->Text;
}

namespace {
// Inflates a whole zlib stream; false on any zlib error, a stream that does
// not end, or output beyond the text cap.
bool InflateText(const uint8_t* data, size_t size, std::string& out) {
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return false;
  zs.next_in = const_cast<Bytef*>(data);
  zs.avail_in = uInt(size);
  uint8_t window[16384];
  int ret;
  do {
    zs.next_out = window;
    zs.avail_out = sizeof window;
    ret = inflate(&zs, Z_NO_FLUSH);
    if (ret != Z_OK && ret != Z_STREAM_END) break;
    out.append(reinterpret_cast<char*>(window), sizeof window - zs.avail_out);
    if (out.size() > kMaxTextBytes) ret = Z_MEM_ERROR;
  } while (ret == Z_OK);
  inflateEnd(&zs);
  return ret == Z_STREAM_END;
}

bool DeflateText(const std::string& text, int level, std::vector<uint8_t>& out) {
  z_stream zs{};
  if (deflateInit(&zs, std::clamp(level, 0, 9)) != Z_OK) return false;
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  zs.avail_in = uInt(text.size());
  uint8_t window[16384];
  int ret;
  do {
    zs.next_out = window;
    zs.avail_out = sizeof window;
    ret = deflate(&zs, Z_FINISH);
    if (ret != Z_OK && ret != Z_STREAM_END) break;
    out.insert(out.end(), window, window + (sizeof window - zs.avail_out));
  } while (ret == Z_OK);
  deflateEnd(&zs);
  return ret == Z_STREAM_END;
}
}  // namespace

bool TChunkzTXt::LoadChunk(TPngReader& stream, const std::string& name, uint32_t size) {
  TChunktEXt::LoadChunk(stream, name, size);
  if (FDamaged || size < 4) return true;
  Text.clear();
  const auto zero = std::find(FData.begin(), FData.end(), uint8_t(0));
  Keyword.assign(FData.begin(), zero);
  if (zero == FData.end() || zero + 1 == FData.end()) return true;
  const uint8_t method = *(zero + 1);
  if (method != 0) return true;
  const size_t start = size_t(zero - FData.begin()) + 2;
  std::string text;
  if (InflateText(FData.data() + start, FData.size() - start, text)) Text = std::move(text);
  return true;
}

bool TChunkzTXt::SaveChunk(TStream& stream) {
  if (Text.empty()) Text = " ";
  std::vector<uint8_t> packed;
  if (!DeflateText(Text, Owner().ZlibLevel, packed)) return false;
  FData.assign(Keyword.begin(), Keyword.end());
  FData.push_back(0);
  FData.push_back(0);
  FData.insert(FData.end(), packed.begin(), packed.end());
  WriteData(stream);
  return true;
}

// ---------------------------------------------------------------------------
// Registry

namespace {
using TFactory = std::unique_ptr<TChunk> (*)(TPNGObject*);
template <class T>
std::unique_ptr<TChunk> Make(TPNGObject* owner) {
  return std::make_unique<T>(owner);
}
struct TRegistered {
  const char* Name;
  TFactory Create;
};
constexpr TRegistered kChunkClasses[] = {
    {"IEND", Make<TChunkIEND>}, {"IHDR", Make<TChunkIHDR>}, {"IDAT", Make<TChunkIDAT>},
    {"PLTE", Make<TChunkPLTE>}, {"gAMA", Make<TChunkgAMA>}, {"tRNS", Make<TChunktRNS>},
    {"pHYs", Make<TChunkpHYs>}, {"tIME", Make<TChunktIME>}, {"tEXt", Make<TChunktEXt>},
    {"zTXt", Make<TChunkzTXt>},
};
}  // namespace

std::unique_ptr<TChunk> CreateChunk(const std::string& type, TPNGObject* owner) {
  for (const auto& c : kChunkClasses)
    if (type == c.Name) return c.Create(owner);
  auto chunk = std::make_unique<TChunk>(owner);
  chunk->SetName(type);
  return chunk;
}

bool IsRegisteredChunk(const std::string& type) {
  for (const auto& c : kChunkClasses)
    if (type == c.Name) return true;
  return false;
}
