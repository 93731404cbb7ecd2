/*
 * Reads PNG chunks from a bounded stream, checks their CRC and turns their bytes into fields, and
 * writes chunks back in the same framing. CreateChunk picks the class for a chunk type, then
 * LoadChunk reads the data and CRC through ReadData before interpreting them. The chunks share a
 * TPngDecodeContext: IHDR allocates the picture and records itself there, and PLTE and tRNS rely
 * on that header, so it must be loaded first. Damage to a critical chunk raises an error, while a
 * damaged ancillary chunk is only flagged and loading goes on. AssignChunk copies the state of a
 * chunk of the same class.
 */
#include "formats/png/PngChunks.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "formats/png/PngErrors.h"
#include "formats/png/internal/PngLayout.h"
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
// 8388608 bytes. The ratio check on image data does not cover text, so a small zTXt chunk needs
// its own bound.
constexpr size_t kMaxTextBytes = size_t(8) << 20;  // inflated text of a zTXt chunk

// Bit 5 of the first letter is the lower-case bit: 'I' (0x49) in IDAT has it clear and is
// critical, 't' (0x74) in tEXt has it set and is ancillary.
bool IsCritical(const std::string& name) { return !name.empty() && !(uint8_t(name[0]) & 0x20); }
}  // namespace

// ---------------------------------------------------------------------------
// Reader and CRC

TPngReader::TPngReader(TStream& stream) : FStream(stream) {
  // Counts from the current position, as the PNG may start inside a larger stream. A position past
  // the end counts as nothing left.
  const int64_t rest = stream.Size() - stream.Position();
  FRemaining = rest > 0 ? uint64_t(rest) : 0;
}

// Delivers all the bytes or raises. The request is checked against FRemaining before the stream is
// touched.
void TPngReader::Read(void* buffer, size_t count) {
  if (count > FRemaining) RaisePngError<EPngUnexpectedEnd>(pnglang::EPNGUnexpectedEndText);
  if (count == 0) return;
  const int64_t got = FStream.Read(buffer, int64_t(count));
  if (got != int64_t(count)) {
    // The stream held less than its size promised; with 0 left, every later read of at least one
    // byte raises too.
    FRemaining = 0;
    RaisePngError<EPngUnexpectedEnd>(pnglang::EPNGUnexpectedEndText);
  }
  FRemaining -= count;
}

TPngReader::TMark TPngReader::Mark() { return {FStream.Position(), FRemaining}; }

// Position and remaining count go back together; restoring only one would make the bounds checks
// disagree with the stream.
void TPngReader::Return(const TMark& mark) {
  FStream.SetPosition(mark.Position);
  FRemaining = mark.Remaining;
}

uint32_t TPngReader::ReadU32() {
  uint8_t b[4];
  Read(b, 4);
  return GetU32BE(b);
}

// The check comes before the seek, since a seek by itself need not fail beyond the end.
void TPngReader::Skip(uint64_t count) {
  if (count > FRemaining) RaisePngError<EPngUnexpectedEnd>(pnglang::EPNGUnexpectedEndText);
  FStream.Seek(int64_t(count), soCurrent);
  FRemaining -= count;
}

// Leaves the stream at the first data byte. The length is accepted only if the data and the 4 CRC
// bytes still fit in the stream, so callers can size a buffer by it. The sum is made in 64 bits so
// that it cannot wrap.
TPngChunkHeader TPngReader::ReadChunkHeader() {
  TPngChunkHeader header;
  header.Length = ReadU32();
  char type[4];
  Read(type, 4);
  header.Type.assign(type, 4);
  if (header.Length > kMaxChunkLength || uint64_t(header.Length) + 4 > FRemaining)
    RaisePngError<EPngUnexpectedEnd>(pnglang::EPNGUnexpectedEndText);
  return header;
}

uint32_t PngCrc(uint32_t crc, const void* data, size_t size) {
  // The standard's CRC (reflected 0xEDB88320, pre- and post-inverted), as zlib's crc32.
  // (Without data libdeflate starts a new checksum.)
  return size ? libdeflate_crc32(crc, data, size) : crc;
}

// ---------------------------------------------------------------------------
// Generic chunk

TChunk::TChunk(TPNGObject* owner) : FOwner(owner) {}

void TChunk::AssignChunk(const TChunk& source) {
  FName = source.FName;
  FData = source.FData;
}

// Reads the data and the CRC behind it, which covers the type name and the data but not the
// length. FName must therefore be set before the call; it also decides whether a mismatch raises
// or just sets FDamaged and gives false.
bool TChunk::ReadData(TPngReader& stream, uint32_t size) {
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

// Keeps the bytes uninterpreted, so that an unknown chunk can be written back as it came. The
// result is true even on a bad CRC; FDamaged carries that news.
bool TChunk::LoadChunk(TPngDecodeContext&, TPngReader& stream, const std::string& name, uint32_t size) {
  FName = name;
  ReadData(stream, size);
  return true;
}

// Writes length, type, data and CRC from FData as it stands. Classes with fields of their own must
// refill FData first, which is what their SaveChunk does.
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
  // Gives the bits of a pixel in ImageData, not in the file: 2-bit samples are held in 4 bits,
  // 16-bit samples in 8, and alpha is kept apart, so RGBA gives 24. A result of 0 marks a pair of
  // colour type and depth that PNG does not allow, and LoadChunk refuses it.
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

// Replaces all pixel buffers with zeroed ones that fit the current header fields, so those must be
// set and checked before. Anything held in the old buffers is lost.
void TChunkIHDR::PrepareImageData(const std::array<uint8_t, 256>& decodeGamma) {
  const int bpp = ImageBitsPerPixel();
  const TPixelFormat format = bpp == 1 ? pf1bit : bpp == 4 ? pf4bit : bpp == 8 ? pf8bit : pf24bit;
  ImageData = TBitmap();
  ImageAlpha.clear();
  ExtraImageData.clear();
  KeyPixels.clear();
  ImageData.SetPixelFormat(format);
  HasPalette = ColorType == 0 || ColorType == 3 || ColorType == 4;
  ImageData.SetSizeZeroed(int(Width), int(Height));
  if (HasPalette) {
    TPaletteEntries pal;
    if (ColorType != 3) {
      const int entries = BitDepth >= 8 ? 256 : 1 << BitDepth;
      pal.resize(size_t(entries));
      for (int n = 0; n < entries; ++n) {
        // Spreads the grey levels over 0..255 before applying gamma: at 4 bits the steps are 17,
        // so level 3 starts as 51; at 1 bit there are just 0 and 255.
        const uint8_t v = decodeGamma[size_t(MulDiv(n, 255, entries - 1))];
        pal[size_t(n)] = TRGBQuad{v, v, v, 0};
      }
    }
    // The table always has one entry for each value a stored pixel can take. For colour type 3
    // they are all zero until PLTE fills them in.
    pal.resize(size_t(1) << bpp);
    ImageData.SetPalette(pal);
  }
  const size_t pixels = size_t(Width) * Height;
  if (ColorType == 4 || ColorType == 6) ImageAlpha.assign(pixels, 0);
  // The 8-bit bitmap holds one byte of each 16-bit sample, so a second buffer of the same layout
  // is set aside for these pictures.
  if (BitDepth == 16) ExtraImageData.assign(ImageData.RowBytes() * size_t(Height), 0);
}

// Overwrites the start of the table without changing its size: a 16-entry table takes the first 16
// of 20 colours, and with 3 colours the other 13 entries stay as they were. A true-colour picture
// has no table and is left alone.
void TChunkIHDR::InstallPalette(const TPaletteEntries& entries) {
  if (!HasPalette) return;
  TPaletteEntries table = ImageData.Palette();
  for (size_t i = 0; i < entries.size() && i < table.size(); ++i) table[i] = entries[i];
  ImageData.SetPalette(table);
}

// All checks run before PrepareImageData, as it allocates by the width and height the file claims.
// The context gets its header only once everything has succeeded.
bool TChunkIHDR::LoadChunk(TPngDecodeContext& context, TPngReader& stream, const std::string&, uint32_t size) {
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
  // Each side may pass on its own while the area does not: 65535 x 65535 is about 4295 million
  // pixels. The product is made in 64 bits because it can exceed 32.
  if (uint64_t(Width) * Height > kMaxPixels) RaisePngError<EPNGSizeExceeds>(pnglang::EPNGSizeExceedsText);
  // With 1000 bytes left in the stream, a header that calls for more than 1032000 bytes of image
  // data is refused.
  if (PngImageDataBytes(ColorType, BitDepth, Width, Height, InterlaceMethod == 1) >
      stream.Remaining() * kMaxInflateRatio)
    RaisePngError<EPngUnexpectedEnd>(pnglang::EPNGUnexpectedEndText);
  context.InterlaceKind = InterlaceMethod;
  PrepareImageData(context.DecodeGamma);
  context.Header = this;
  return true;
}

// ---------------------------------------------------------------------------
// PLTE

bool TChunkPLTE::LoadChunk(TPngDecodeContext& context, TPngReader& stream, const std::string&, uint32_t size) {
  // Needs the header already in the context. The size must be a whole number of three-byte
  // entries, from 1 to 256 of them.
  ReadData(stream, size);
  if (size == 0 || size % 3 != 0 || size / 3 > 256)
    RaisePngError<EPNGInvalidPalette>(pnglang::EPNGInvalidPaletteText);
  // Grey pictures have no palette; their grey levels stay. Dropped, as other
  // readers drop it, so it is not written back either.
  if (context.Header->ColorType == 0 || context.Header->ColorType == 4) {
    FDamaged = true;
    return true;
  }
  Count = int(size / 3);
  TPaletteEntries entries(static_cast<size_t>(Count));
  const auto& g = context.DecodeGamma;
  for (int i = 0; i < Count; ++i) {
    const uint8_t* p = FData.data() + 3 * i;
    // The file stores red, green, blue, while TRGBQuad starts with blue, hence the reversed
    // indexes.
    entries[size_t(i)] = TRGBQuad{g[p[2]], g[p[1]], g[p[0]], 0};
  }
  context.Header->InstallPalette(entries);
  // tRNS looks at this flag, because palette alphas mean nothing before the palette.
  context.PaletteRead = true;
  return true;
}

void TChunkPLTE::AssignChunk(const TChunk& source) {
  const auto* s = dynamic_cast<const TChunkPLTE*>(&source);
  if (!s) RaisePngError<EPngError>(pnglang::EPNGCannotAssignChunkText);
  // Only the number is copied here; the colours live in the header's ImageData and travel with
  // TChunkIHDR::AssignChunk.
  Count = s->Count;
}

// ---------------------------------------------------------------------------
// tRNS: the alpha values and the data are the same bytes.

TChunktRNS::TChunktRNS(TPNGObject* owner) : TChunk(owner) {
  FName = "tRNS";
  // Opaque is the default, so palette entries beyond a short chunk stay visible.
  AlphaValues.fill(255);
}

// The bytes mean different things by colour type: a grey or RGB key of two-byte samples, or one
// alpha for each palette entry. The limit of 256 must be checked before the copy, as AlphaValues
// has no room for more.
bool TChunktRNS::LoadChunk(TPngDecodeContext& context, TPngReader& stream, const std::string&, uint32_t size) {
  if (!ReadData(stream, size)) return true;
  if (size > 256) RaisePngError<EPNGInvalidPalette>(pnglang::EPNGInvalidPaletteText);
  AlphaValues.fill(255);
  std::copy(FData.begin(), FData.end(), AlphaValues.begin());
  const TChunkIHDR& h = *context.Header;
  // Before the palette it describes the transparency of nothing: dropped.
  if (h.ColorType == 3 && !context.PaletteRead) {
    FDamaged = true;
    return true;
  }
  // The highest value a sample can have: 15 at 4 bits, 255 at 8. An 8-bit key sample of 0x0100 is
  // thus out of range.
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
      // Alphas 255, 0, 255 make a single key; 0, 128 do not, because two entries are not opaque.
      SingleKey = notOpaque == 1 && transparent == 1;
      break;
    }
    default:
      break;
  }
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

// ---------------------------------------------------------------------------
// gAMA

TChunkgAMA::TChunkgAMA(TPNGObject* owner) : TChunk(owner) {
  FName = "gAMA";
  SetGamma(1);
}

// Not a pure getter: data of any size but 4 is replaced by the value 1. Check the size first where
// the difference matters, as LoadChunk does.
uint32_t TChunkgAMA::Gamma() {
  if (FData.size() == 4) return GetU32BE(FData.data());
  SetGamma(1);
  return 1;
}

void TChunkgAMA::SetGamma(uint32_t value) {
  FData.resize(4);
  PutU32BE(FData.data(), value);
}

// Builds the two gamma tables in the context. The gamma is stored times 100000, and a value of 0
// is skipped because the exponent divides by it. Chunks loaded later see the new tables.
bool TChunkgAMA::LoadChunk(TPngDecodeContext& context, TPngReader& stream, const std::string&, uint32_t size) {
  if (!ReadData(stream, size)) return true;
  // A chunk of another size holds no gamma; taking it as 1/100000 would
  // blacken the picture.
  if (size != 4) return true;
  const uint32_t g = Gamma();
  if (g == 0) return true;
  // Not every output value is reached below, so the encode table starts as the identity to fill
  // the gaps. With a stored gamma of 100000, input 1 already decodes to 21, and the entries 1 to
  // 20 keep their own value.
  for (int i = 0; i < 256; ++i) context.EncodeGamma[size_t(i)] = uint8_t(i);
  // For a display gamma of 2.2: a stored 45455 gives an exponent of about 1 and leaves samples as
  // they are, while 100000 gives about 0.4545 and brightens the middle tones.
  const double exponent = 1.0 / (g / 100000.0 * 2.2);
  for (int i = 0; i < 256; ++i) {
    const int64_t v = std::clamp<int64_t>(Round(std::pow(i / 255.0, exponent) * 255.0), 0, 255);
    context.DecodeGamma[size_t(i)] = uint8_t(v);
    // Several inputs can share an output, and the last one wins: at 100000 both 127 and 128 decode
    // to 186, which encodes back to 128. A round trip may therefore be off by a little.
    context.EncodeGamma[size_t(v)] = uint8_t(i);
  }
  return true;
}

void TChunkgAMA::AssignChunk(const TChunk& source) {
  auto* s = dynamic_cast<const TChunkgAMA*>(&source);
  if (!s) RaisePngError<EPngError>(pnglang::EPNGCannotAssignChunkText);
  // The cast is needed because Gamma() may rewrite its own chunk: a source with data of the wrong
  // size is reset to 1 here.
  SetGamma(const_cast<TChunkgAMA*>(s)->Gamma());
}

// ---------------------------------------------------------------------------
// pHYs, tIME

bool TChunkpHYs::LoadChunk(TPngDecodeContext&, TPngReader& stream, const std::string&, uint32_t size) {
  if (!ReadData(stream, size)) return true;
  // A chunk of any other size is tolerated, and the fields keep their former values.
  if (size == 9) {
    XDensity = GetU32BE(FData.data());
    YDensity = GetU32BE(FData.data() + 4);
    Unit = FData[8];
  }
  return true;
}

// Lays out the 9 bytes afresh from the fields, two big-endian densities and the unit, so whatever
// was read before is overwritten.
bool TChunkpHYs::SaveChunk(TStream& stream) {
  FData.resize(9);
  PutU32BE(FData.data(), XDensity);
  PutU32BE(FData.data() + 4, YDensity);
  FData[8] = Unit;
  WriteData(stream);
  return true;
}

// Copying the fields is enough, as SaveChunk rebuilds the data from them.
void TChunkpHYs::AssignChunk(const TChunk& source) {
  const auto* s = dynamic_cast<const TChunkpHYs*>(&source);
  if (!s) RaisePngError<EPngError>(pnglang::EPNGCannotAssignChunkText);
  XDensity = s->XDensity;
  YDensity = s->YDensity;
  Unit = s->Unit;
}

bool TChunktIME::LoadChunk(TPngDecodeContext&, TPngReader& stream, const std::string&, uint32_t size) {
  if (!ReadData(stream, size)) return true;
  // Two bytes of year and one for each other field. The values are taken without a range check, so
  // a month of 13 is kept as read.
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

bool TChunktEXt::LoadChunk(TPngDecodeContext&, TPngReader& stream, const std::string&, uint32_t size) {
  if (!ReadData(stream, size)) return true;
  Keyword.clear();
  Text.clear();
  if (size >= 3) {
    // The first zero byte ends the keyword and the rest is text. Without a zero, all the data is
    // the keyword and the text stays empty.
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
    // When the input runs out before the stream's end, inflate stops making progress and returns
    // Z_BUF_ERROR, which ends the loop with a result of false.
    ret = inflate(&zs, Z_NO_FLUSH);
    if (ret != Z_OK && ret != Z_STREAM_END) break;
    out.append(reinterpret_cast<char*>(window), sizeof window - zs.avail_out);
    // Tested after each window, so the output can pass the cap by at most one window of 16384
    // bytes. The error replaces even Z_STREAM_END, so a stream that ends beyond the cap is refused
    // too.
    if (out.size() > kMaxTextBytes) ret = Z_MEM_ERROR;
  } while (ret == Z_OK);
  inflateEnd(&zs);
  return ret == Z_STREAM_END;
}

}  // namespace

bool TChunkzTXt::LoadChunk(TPngDecodeContext& context, TPngReader& stream, const std::string& name,
                           uint32_t size) {
  // The base class reads the chunk and checks its CRC, but takes the packed bytes for text; that
  // is why Text is cleared and the data split again below.
  TChunktEXt::LoadChunk(context, stream, name, size);
  if (FDamaged || size < 4) return true;
  Text.clear();
  const auto zero = std::find(FData.begin(), FData.end(), uint8_t(0));
  Keyword.assign(FData.begin(), zero);
  if (zero == FData.end() || zero + 1 == FData.end()) return true;
  const uint8_t method = *(zero + 1);
  if (method != 0) return true;
  // Skips the zero and the method byte: with a keyword of 5 letters the zero is at 5 and the
  // packed text starts at 7.
  const size_t start = size_t(zero - FData.begin()) + 2;
  std::string text;
  // Inflated into a local string, so a failure part way leaves Text empty instead of cut short.
  // The keyword stays, and loading goes on.
  if (InflateText(FData.data() + start, FData.size() - start, text)) Text = std::move(text);
  return true;
}

// ---------------------------------------------------------------------------
// Registry

namespace {
using TFactory = std::unique_ptr<TChunk> (*)(TPNGObject*);
// Constructors have no address, so each class gets a plain function that the constant table can
// point to.
template <class T>
std::unique_ptr<TChunk> Make(TPNGObject* owner) {
  return std::make_unique<T>(owner);
}
struct TRegistered {
  const char* Name;
  TFactory Create;
};
// The only link between a type name and its class: a new chunk class needs a row here, or its
// chunks are handled as generic ones.
constexpr TRegistered kChunkClasses[] = {
    {"IEND", Make<TChunkIEND>}, {"IHDR", Make<TChunkIHDR>}, {"IDAT", Make<TChunkIDAT>},
    {"PLTE", Make<TChunkPLTE>}, {"gAMA", Make<TChunkgAMA>}, {"tRNS", Make<TChunktRNS>},
    {"pHYs", Make<TChunkpHYs>}, {"tIME", Make<TChunktIME>}, {"tEXt", Make<TChunktEXt>},
    {"zTXt", Make<TChunkzTXt>},
};
}  // namespace

// Never gives null. A type without a row becomes a plain TChunk that keeps its name and bytes, and
// the match is exact, so letter case counts.
std::unique_ptr<TChunk> CreateChunk(const std::string& type, TPNGObject* owner) {
  for (const auto& c : kChunkClasses)
    if (type == c.Name) return c.Create(owner);
  auto chunk = std::make_unique<TChunk>(owner);
  chunk->SetName(type);
  return chunk;
}

// Tells whether CreateChunk would choose a class of its own for the type or fall back to the
// generic one.
bool IsRegisteredChunk(const std::string& type) {
  for (const auto& c : kChunkClasses)
    if (type == c.Name) return true;
  return false;
}
