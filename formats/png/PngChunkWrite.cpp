// What the chunks do on behalf of the picture that holds them: writing
// themselves from its settings and its header, and the lookups in the
// header's colour table. Reading needs none of this (see PngChunks.cpp).
#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "formats/png/PngChunks.h"
#include "formats/png/PngErrors.h"
#include "formats/png/PngObject.h"
#include "platform/Streams.h"

namespace {
// Packs the text as one zlib stream appended to out, in pieces of up to 16 KB. The level is
// clamped to 0..9, so zlib's -1 for its default level becomes 0, which stores without compressing.
// On false, out may already hold part of a stream and must be dropped.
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
    // With Z_FINISH, Z_OK means that the window filled up before the stream ended, so the loop
    // goes round with an empty window; Z_STREAM_END is the only good way out.
    if (ret != Z_OK && ret != Z_STREAM_END) break;
    out.insert(out.end(), window, window + (sizeof window - zs.avail_out));
  } while (ret == Z_OK);
  deflateEnd(&zs);
  return ret == Z_STREAM_END;
}
}  // namespace

// Rebuilds the 13 data bytes from the fields. It can change BitDepth and the tRNS chunk, so IHDR
// has to be saved before the chunks that depend on either.
bool TChunkIHDR::SaveChunk(TStream& stream) {
  if (BitDepth == 2) {
    // Held in 4 bits, written as a 4-bit image: a grey key sample must be
    // widened like the pixels, or the transparency would be lost.
    BitDepth = 4;
    if (ColorType == 0)
      if (auto* trns = Owner().ChunkList.FindChunk<TChunktRNS>(); trns && trns->DataSize() >= 2) {
        // Multiplying by 5 repeats the two bits: 0, 1, 2, 3 become 0, 5, 10, 15, so a key of 2
        // (binary 10) is written as 10 (binary 1010). The mask drops bits that a 2-bit sample
        // cannot have. AlphaValues and the chunk data are changed together because they must stay
        // the same bytes.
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
  // The interlacing comes from the picture's setting, not from the InterlaceMethod field that was
  // read or assigned.
  FData[12] = Owner().InterlaceKind;
  WriteData(stream);
  return true;
}

void TChunkIHDR::PrepareImageData() { PrepareImageData(Owner().DecodeGamma); }

// The size and format are copied first because PrepareImageData allocates the buffers from them,
// with this owner's gamma table. The pixels can only be copied after that.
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
  // Both the row size and the height must match before the raw copy; otherwise the freshly zeroed
  // pixels stay.
  if (!ImageData.Empty() && s->ImageData.RowBytes() == ImageData.RowBytes() &&
      s->ImageData.Height() == ImageData.Height())
    std::memcpy(ImageData.Bits(), s->ImageData.Bits(), ImageData.RowBytes() * size_t(Height));
  if (!ImageAlpha.empty() && s->ImageAlpha.size() == ImageAlpha.size())
    std::memcpy(ImageAlpha.data(), s->ImageAlpha.data(), ImageAlpha.size());
  if (HasPalette && s->HasPalette) ImageData.SetPalette(s->ImageData.Palette());
  if (s->KeyPixels.size() == size_t(Width) * Height) KeyPixels = s->KeyPixels;
  Key16 = s->Key16;
}

// Writes the colours from the header's table, not from the bytes once read, so changes to the
// table reach the file. False means that there was nothing valid to write.
bool TChunkPLTE::SaveChunk(TStream& stream) {
  const TPaletteEntries& table = Owner().HeaderChunk().ImageData.Palette();
  // A true-colour picture keeps no table: its palette is a suggestion, written
  // back as read (never as a palette of no entries).
  if (table.empty()) {
    if (FData.empty() || FData.size() % 3 != 0) return false;
    WriteData(stream);
    return true;
  }
  // A palette that was never read has a Count of 0 and takes the size of the whole table.
  if (Count == 0) Count = int(table.size());
  // A palette longer than the picture's table has no pixel using the rest.
  const int count = std::min<int>(Count, int(table.size()));
  // The table holds colours already passed through DecodeGamma; EncodeGamma takes them back to
  // file values.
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

// Gives the colour as 0xRRGGBB, so red 255, green 128, blue 0 is 0xFF8000. The index must lie
// within both the entries read and the table, or an error is raised.
uint32_t TChunkPLTE::PaletteEntry(int index) const {
  const TPaletteEntries& table = Owner().HeaderChunk().ImageData.Palette();
  if (index < 0 || index >= Count || size_t(index) >= table.size())
    RaisePngError<EPngError>(pnglang::EPNGUnknownPalEntryText);
  const TRGBQuad& e = table[size_t(index)];
  return (uint32_t(e.rgbRed) << 16) | (uint32_t(e.rgbGreen) << 8) | e.rgbBlue;
}

// FData only tells how many bytes to write, at most 256; their values are taken from AlphaValues.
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

// Stores the colour in the form the colour type needs: one or three two-byte samples, or a run of
// palette alphas. FData is cut to the bytes used, since its size decides what SaveChunk writes.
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
          // The entries before the match become opaque, and the match keeps the 0 from the first
          // fill. A match at entry 2 gives the data 255, 255, 0; entries past the end of a tRNS
          // chunk count as opaque.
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

// The reverse lookup, from stored key to display colour. It gives 0, which is also black, when
// there is no such entry or no key, so the result alone does not tell whether a key exists.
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
      // Samples are two bytes, high byte first. A 16-bit key is represented by its high bytes at
      // 0, 2, 4; a shallower one has its value in the low bytes at 1, 3, 5.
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

// An empty Text is replaced by one space in the field itself, not just in the file. The text is
// packed before FData is touched, so a failure leaves the old data whole.
bool TChunkzTXt::SaveChunk(TStream& stream) {
  if (Text.empty()) Text = " ";
  std::vector<uint8_t> packed;
  if (!DeflateText(Text, Owner().ZlibLevel, packed)) return false;
  FData.assign(Keyword.begin(), Keyword.end());
  FData.push_back(0);
  // The second zero is the compression method, deflate; the first ended the keyword.
  FData.push_back(0);
  FData.insert(FData.end(), packed.begin(), packed.end());
  WriteData(stream);
  return true;
}
