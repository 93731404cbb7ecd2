/*
 * Gives the PNG tests their two sources of truth: files put together byte by byte, and pixels
 * decoded by outside programs. Test files are built from a signature and chunks in file order,
 * with image data deflated beforehand. In the other direction a saved file is split into chunks
 * and its image data inflated, while a loaded picture is flattened to 8-bit RGBA. The reference
 * gives 16-bit samples in the same pixel order, so callers compare by index after reducing them to
 * the high byte.
 */
#pragma once
// Helpers shared by the PNG tests: building PNG bytes by hand, reading our
// picture back as RGBA, and decoding with the reference decoder.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ReferenceTools.h"
#include "formats/png/PngObject.h"
#include "platform/Streams.h"

namespace pngtest {

using Bytes = std::vector<uint8_t>;

// The highest byte goes first, as PNG stores its numbers: 300 becomes 0, 0, 1, 44.
inline void PutBE(Bytes& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}

inline Bytes Signature() { return {137, 80, 78, 71, 13, 10, 26, 10}; }

// The length counts the data alone, while the CRC covers type and data. The type must have four
// characters, since the CRC reads exactly four.
inline void AddChunk(Bytes& file, const std::string& type, const Bytes& data, bool goodCrc = true) {
  PutBE(file, uint32_t(data.size()));
  file.insert(file.end(), type.begin(), type.end());
  file.insert(file.end(), data.begin(), data.end());
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.data()), 4);
  // An empty vector may give a null pointer, for which crc32 returns its start value and would
  // lose the CRC of the type.
  if (!data.empty()) crc = crc32(crc, data.data(), uInt(data.size()));
  // Flipping one bit is enough to make the CRC wrong for certain.
  PutBE(file, uint32_t(crc) ^ (goodCrc ? 0u : 1u));
}

inline Bytes Ihdr(uint32_t w, uint32_t h, uint8_t depth, uint8_t colorType, uint8_t interlace = 0) {
  Bytes d;
  PutBE(d, w);
  PutBE(d, h);
  // The two zeros are the compression and filter methods, the only ones PNG defines.
  d.insert(d.end(), {depth, colorType, 0, 0, interlace});
  return d;
}

inline Bytes Deflate(const Bytes& raw, int level = 6) {
  // size goes in as the room available, enough for the worst case, and comes back as the length
  // used, to which the buffer is then cut.
  uLongf size = compressBound(uLong(raw.size()));
  Bytes out(size);
  compress2(out.data(), &size, raw.data(), uLong(raw.size()), level);
  out.resize(size);
  return out;
}

// The zlib stream's data; the stream must end, its Adler-32 checked.
inline Bytes Inflate(const Bytes& packed) {
  // The zeroed fields make zlib use its own memory functions.
  z_stream zs{};
  inflateInit(&zs);
  zs.next_in = const_cast<Bytef*>(packed.data());
  zs.avail_in = uInt(packed.size());
  Bytes out;
  uint8_t buf[65536];
  int ret;
  // Each turn hands over one buffer's worth. A stream that is cut short gives an error code once
  // no progress is possible, so the loop ends there too.
  do {
    zs.next_out = buf;
    zs.avail_out = sizeof buf;
    ret = inflate(&zs, Z_NO_FLUSH);
    out.insert(out.end(), buf, buf + (sizeof buf - zs.avail_out));
  } while (ret == Z_OK);
  EXPECT_EQ(ret, Z_STREAM_END) << "the zlib stream does not end well";
  inflateEnd(&zs);
  return out;
}

struct TRawChunk {
  std::string Type;
  Bytes Data;
};

inline std::vector<TRawChunk> ParseChunks(const Bytes& file) {
  std::vector<TRawChunk> chunks;
  // Chunks start after the 8-byte signature. Each takes 12 bytes besides its data: length, type
  // and CRC, the last of which is skipped and not checked.
  size_t pos = 8;
  while (pos + 12 <= file.size()) {
    const uint32_t len = GetU32BE(file.data() + pos);
    // A length that runs past the end of the file ends the list with the chunks found so far.
    if (pos + 12 + len > file.size()) break;
    chunks.push_back({std::string(reinterpret_cast<const char*>(file.data() + pos + 4), 4),
                      Bytes(file.begin() + ptrdiff_t(pos + 8), file.begin() + ptrdiff_t(pos + 8 + len))});
    pos += 12 + len;
  }
  return chunks;
}

// Concatenated IDAT data, inflated.
inline Bytes ImageDataOf(const Bytes& file) {
  // IDAT chunks may split the zlib stream at any byte, so they are joined before inflating.
  Bytes packed;
  for (auto& c : ParseChunks(file))
    if (c.Type == "IDAT") packed.insert(packed.end(), c.Data.begin(), c.Data.end());
  return Inflate(packed);
}

inline void Load(TPNGObject& png, const Bytes& file) {
  TBytesReadStream s(file.data(), file.size());
  png.LoadFromStream(s);
}

inline Bytes Save(TPNGObject& png) {
  TMemoryStream s;
  png.SaveToStream(s);
  return s.Data();
}

// Our picture as 8-bit RGBA, A from the alpha plane or the palette's tRNS
// values (255 elsewhere).
inline Bytes PictureRGBA(const TPNGObject& png) {
  const TChunkIHDR& h = png.HeaderChunk();
  const TChunktRNS* trns = png.ChunkList.FindChunk<TChunktRNS>();
  const int bpp = h.ImageData.BitsPerPixel();
  const TPaletteEntries& pal = h.ImageData.Palette();
  Bytes out;
  out.reserve(size_t(h.Width) * h.Height * 4);
  for (uint32_t y = 0; y < h.Height; ++y) {
    const uint8_t* row = h.ImageData.ScanLine(int(y));
    const uint8_t* alpha = png.AlphaRow(int(y));
    for (uint32_t x = 0; x < h.Width; ++x) {
      uint8_t r, g, b, a = 255;
      if (bpp == 24) {
        b = row[3 * x], g = row[3 * x + 1], r = row[3 * x + 2];
      } else {
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 is the low half of byte 1;
        // at 1 bit, x = 10 is byte 1 shifted right by 5.
        unsigned idx = bpp == 8 ? row[x] : bpp == 4 ? (row[x / 2] >> (x % 2 ? 0 : 4)) & 15 : (row[x / 8] >> (7 - x % 8)) & 1;
        // An index beyond the palette counts as black.
        const TRGBQuad e = idx < pal.size() ? pal[idx] : TRGBQuad{};
        r = e.rgbRed, g = e.rgbGreen, b = e.rgbBlue;
        if (h.ColorType == 3 && trns) a = trns->AlphaValues[idx];
      }
      if (alpha) a = alpha[x];
      out.insert(out.end(), {r, g, b, a});
    }
  }
  return out;
}

// ok is true only if the command started and ended with status 0. The output read so far is
// returned even when it failed, so callers must look at ok.
inline Bytes RunCommand(const std::string& cmd, bool& ok) {
  Bytes raw;
  FILE* p = popen(cmd.c_str(), "r");
  ok = p != nullptr;
  if (!p) return raw;
  uint8_t buf[8192];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) raw.insert(raw.end(), buf, buf + n);
  ok = pclose(p) == 0;
  return raw;
}

// libpng's own reader (pngtopam), for the few files ImageMagick refuses; its
// PAM output widened to 16-bit RGBA.
inline std::vector<uint16_t> ReferencePamRGBA16(const std::string& path) {
  if (!qdtest::RequireReferenceTool("pngtopam")) return {};
  bool ok;
  const Bytes raw = RunCommand("pngtopam -alphapam '" + path + "' 2>/dev/null", ok);
  std::vector<uint16_t> out;
  const std::string text(raw.begin(), raw.end());
  const size_t end = text.find("ENDHDR\n");
  if (!ok || end == std::string::npos) return out;
  auto field = [&](const std::string& key) {
    const size_t at = text.find(key + " ");
    // A key missing from the header, or found only in the pixel data behind it, gives 0, which the
    // check below turns into an empty result.
    return at < end ? std::stoul(text.substr(at + key.size() + 1)) : 0ul;
  };
  const unsigned long depth = field("DEPTH"), maxval = field("MAXVAL");
  const size_t bytes = maxval > 255 ? 2 : 1;
  if (depth == 0 || maxval == 0) return out;
  // The samples begin after the 7 characters of the ENDHDR line.
  for (size_t i = end + 7; i + depth * bytes <= raw.size(); i += depth * bytes) {
    uint32_t v[4];
    for (size_t c = 0; c < depth; ++c) {
      const uint32_t s = bytes == 2 ? (raw[i + 2 * c] << 8) | raw[i + 2 * c + 1] : raw[i + c];
      // Scales to the full 16-bit range: 200 of 255 becomes 51400, and 1 of 1 becomes 65535. The
      // largest product, 65535 x 65535, still fits in 32 bits.
      v[c] = s * 65535 / maxval;
    }
    // One or two channels are grey, three or four are colour; the even counts carry alpha as their
    // last channel.
    const bool colour = depth >= 3, alpha = depth == 2 || depth == 4;
    const uint32_t r = v[0], g = colour ? v[1] : v[0], b = colour ? v[2] : v[0];
    out.insert(out.end(), {uint16_t(r), uint16_t(g), uint16_t(b), uint16_t(alpha ? v[depth - 1] : 65535)});
  }
  return out;
}

// The reference decoder (ImageMagick over libpng): 16-bit RGBA, big-endian,
// no gamma applied. Empty when it fails.
inline std::vector<uint16_t> ReferenceRGBA16(const std::string& path) {
  const std::string cmd = "convert 'png:" + path + "' -set colorspace sRGB -depth 16 -endian MSB rgba:- 2>/dev/null";
  std::vector<uint16_t> out;
  if (!qdtest::RequireReferenceTool("convert")) return out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  uint8_t buf[8192];
  Bytes raw;
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) raw.insert(raw.end(), buf, buf + n);
  // A failed convert run discards what it printed and asks libpng's reader instead.
  if (pclose(p) != 0) return ReferencePamRGBA16(path);
  for (size_t i = 0; i + 1 < raw.size(); i += 2) out.push_back(uint16_t((raw[i] << 8) | raw[i + 1]));
  return out;
}

// The types are tried one by one; a pointer cast gives null on a mismatch and does not throw. Any
// other exception gives false, which the corpus tests report as a failure.
inline bool IsPngError(const std::exception& e) {
  return dynamic_cast<const EPngError*>(&e) || dynamic_cast<const EPNGInvalidFileHeader*>(&e) ||
         dynamic_cast<const EPngUnexpectedEnd*>(&e) || dynamic_cast<const EPNGIHDRNotFirst*>(&e) ||
         dynamic_cast<const EPngInvalidIHDR*>(&e) || dynamic_cast<const EPNGSizeExceeds*>(&e) ||
         dynamic_cast<const EPNGUnknownCompression*>(&e) || dynamic_cast<const EPNGUnknownInterlace*>(&e) ||
         dynamic_cast<const EPNGUnknownCriticalChunk*>(&e) || dynamic_cast<const EPNGNoImageData*>(&e) ||
         dynamic_cast<const EPNGMissingMultipleIDAT*>(&e) || dynamic_cast<const EPNGZLIBError*>(&e) ||
         dynamic_cast<const EPNGInvalidPalette*>(&e) || dynamic_cast<const EPNGInvalidCRC*>(&e);
}

}  // namespace pngtest
