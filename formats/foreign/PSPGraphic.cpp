/*
 * Takes the first raster layer that has an area and channels from a PSP file and draws it on a
 * bitmap of the picture's size. ReadImageProperties turns the signature and attributes block into
 * FImageProperties, and LoadFromStream calls it first because version, compression and depth
 * decide how all later blocks are read. A loop over the top-level blocks then keeps the palette
 * and, through readLayerStart and readChannels, the layer's unpacked channels. Palette and pixels
 * go to the bitmap only after that loop, so the palette block may stand before or after the layer.
 * The loop leaves a block by seeking to its end, however much of it was read.
 */
#include "formats/foreign/PSPGraphic.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "formats/foreign/GraphicCompression.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

// Limits: at most MaxForeignPixels pixels, and no more than the whole file
// could give at deflate's best ratio. Every channel buffer holds exactly the
// layer's rows x row length; decoders are bounded by it and by the stored
// size, which must be in the file. The bitmap is sized only once a raster
// layer's stored data is known to be able to fill the layer.

namespace {

const char* const kFormatName = "PSP";
const char kSignature[] = "Paint Shop Pro Image File";
// The signature text fills the first 25 of these bytes; two 16-bit version words follow the block,
// hence the "+ 4" wherever it is read.
constexpr int kSignatureBlock = 32;
constexpr int kAttributesSize = 42;
// Byte 0 is the layer type and bytes 1 to 16 the rectangle. All 115 must be consumed, because in
// version 3 the channel counts follow directly.
constexpr int kLayerInfoSize = 115;

enum : uint16_t { blockPalette = 2, blockLayerStart = 3, blockLayer = 4 };
enum : uint16_t { pspNone = 0, pspRunLength = 1, pspLZ77 = 2, pspJpeg = 3 };

struct TBlockHeader {
  bool Marker = false;  // the marker starts with "~"
  uint16_t Id = 0;
  uint32_t Length = 0;
  int64_t DataStart = 0;
  // Summed in 64 bits, so a Length near 2^32 gives a large end that can be compared with the
  // stream size instead of wrapping.
  int64_t End() const { return DataStart + Length; }
};

// Version 3 headers carry four more bytes ahead of the length. The result must not exceed the
// 14-byte buffer in ReadBlockHeader.
int HeaderSize(uint32_t version) { return version == 3 ? 14 : 10; }

// Leaves the stream at the block's data. Marker and End() are not checked here; that is up to the
// caller.
TBlockHeader ReadBlockHeader(TStream& stream, uint32_t version) {
  uint8_t b[14];
  stream.ReadBuffer(b, HeaderSize(version));
  TBlockHeader h;
  h.Marker = b[0] == '~';
  h.Id = GetU16LE(b + 4);
  h.Length = GetU32LE(b + (version == 3 ? 10 : 6));
  h.DataStart = stream.Position();
  return h;
}

// The bytes a stored size of the given compression can unpack to at most.
int64_t MostUnpacked(uint16_t compression, int64_t stored) {
  switch (compression) {
    case pspRunLength: return stored * 64;  // two bytes give at most 127
    case pspLZ77: return stored * 1032 + 1024;
    default: return stored;
  }
}

// The layer's rectangle in picture coordinates.
struct TLayerRect {
  int64_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  // A reversed rectangle counts as 0 wide or high, so readLayerStart passes it over as an empty
  // layer.
  int64_t Width() const { return std::max<int64_t>(Right - Left, 0); }
  int64_t Height() const { return std::max<int64_t>(Bottom - Top, 0); }
};

// Rows are padded to whole bytes, not to words: 10 pixels take 2 bytes at 1 bit, and 5 pixels take
// 3 bytes at 4 bits.
int64_t RowLength(int64_t width, int bits) {
  switch (bits) {
    case 1: return (width + 7) / 8;
    case 4: return (width + 1) / 2;
    default: return width;
  }
}

// The leftmost pixel sits in the highest bits. At 4 bits, x = 3 gives bit 12, so byte 1 with shift
// 0, its low half. Works for 1, 4 and 8 bits, where no sample crosses a byte.
unsigned GetValue(const uint8_t* row, int64_t x, int bits) {
  if (bits == 8) return row[x];
  const int64_t bit = x * bits;
  return (row[bit >> 3] >> (8 - bits - (bit & 7))) & ((1u << bits) - 1);
}

// Counterpart of GetValue; the mask clears only the pixel's own bits, so its neighbours in the
// byte survive. At 1 bit, x = 1 gives shift 6 and mask 0x40.
void PutValue(uint8_t* row, int64_t x, int bits, unsigned v) {
  if (bits == 8) {
    row[x] = uint8_t(v);
    return;
  }
  const int64_t bit = x * bits;
  const int shift = 8 - bits - int(bit & 7);
  const unsigned mask = ((1u << bits) - 1) << shift;
  row[bit >> 3] = uint8_t((row[bit >> 3] & ~mask) | ((v << shift) & mask));
}

}  // namespace

// Only peeks: the position is put back before any verdict on the bytes. The signature is compared
// without regard to case.
bool TPSPGraphic::CanLoadStream(TStream& stream) {
  if (!HasMoreThan(stream, kSignatureBlock + 4)) return false;
  const int64_t at = stream.Position();
  uint8_t b[kSignatureBlock + 4] = {};
  const int64_t got = stream.Read(b, sizeof b);
  stream.SetPosition(at);
  if (got != int64_t(sizeof b)) return false;
  for (int i = 0; i < 25; ++i)
    if (std::tolower(b[i]) != std::tolower(uint8_t(kSignature[i]))) return false;
  return GetU16LE(b + kSignatureBlock) >= 3;
}

// Returns false for another signature or a version below 3; a stream that is too short raises from
// ReadBuffer instead. On success the stream stands after the 42 attribute bytes, which need not be
// the end of the block.
bool TPSPGraphic::ReadImageProperties(TStream& stream, uint32_t imageIndex) {
  TGraphicExGraphic::ReadImageProperties(stream, imageIndex);
  uint8_t b[kSignatureBlock + 4];
  stream.ReadBuffer(b, sizeof b);
  for (int i = 0; i < 25; ++i)
    if (std::tolower(b[i]) != std::tolower(uint8_t(kSignature[i]))) return false;
  const uint16_t major = GetU16LE(b + kSignatureBlock);
  if (major < 3) return false;
  TImageProperties& p = FImageProperties;
  p.Version = major;
  ReadBlockHeader(stream, major);
  if (major >= 4) ReadU32LE(stream);
  uint8_t a[kAttributesSize];
  stream.ReadBuffer(a, kAttributesSize);
  p.Width = int32_t(GetU32LE(a));
  p.Height = int32_t(GetU32LE(a + 4));
  double resolution;
  std::memcpy(&resolution, a + 8, 8);
  // Unit 2 is per centimetre and is taken to per inch: 100 becomes 254.
  if (a[16] == 2) resolution *= 2.54;
  p.XResolution = p.YResolution = float(resolution);
  switch (GetU16LE(a + 17)) {
    case pspNone: p.Compression = ctNone; break;
    case pspRunLength: p.Compression = ctRunLength; break;
    case pspLZ77: p.Compression = ctLZ77; break;
    case pspJpeg: p.Compression = ctJpeg; break;
    default: p.Compression = ctUnknown; break;
  }
  const uint16_t depth = GetU16LE(a + 19);
  if (depth == 24) {
    p.ColorScheme = schRGB;
    p.BitsPerSample = 8;
    p.SamplesPerPixel = 3;
  } else {
    // Capped before narrowing, since a depth of 264 would otherwise wrap to 8 and pass the depth
    // check in LoadFromStream.
    p.BitsPerSample = uint8_t(std::min<uint16_t>(depth, 255));
    p.SamplesPerPixel = 1;
    p.ColorScheme = a[27] ? schGrey : schIndexed;
  }
  p.BitsPerPixel = uint8_t(p.BitsPerSample * p.SamplesPerPixel);
  return true;
}

void TPSPGraphic::LoadFromStream(TStream& stream) {
  BeginLoad(stream);
  if (!ReadImageProperties(stream, 0)) RaiseFormatError(kFormatName);
  const TImageProperties& p = FImageProperties;
  const uint32_t version = p.Version;
  stream.SetPosition(BasePosition + kSignatureBlock + 4);
  // The attributes block's header is read again for its length, because ReadImageProperties stops
  // after the fields it knows.
  stream.SetPosition(ReadBlockHeader(stream, version).End());

  TColorManager& cm = FColorManager;
  cm.SourceFlags = 0;
  cm.TargetFlags = 0;
  cm.SetSourceBits(p.BitsPerSample);
  cm.SetTargetBits(p.BitsPerSample);
  cm.SetSourceSamples(p.SamplesPerPixel);
  cm.SetTargetSamples(p.SamplesPerPixel);
  cm.SetSourceScheme(p.ColorScheme);
  cm.SetTargetScheme(p.ColorScheme == schRGB ? schBGR : p.ColorScheme);
  SetBitmapFormat(cm.PixelFormatFor(true));
  const int bits = p.BitsPerSample;
  if (bits != 1 && bits != 4 && bits != 8) RaiseColorFormatError(kFormatName);
  // Going back through uint32_t undoes the signed storage: a stored width above 2^31 shows up as a
  // huge size for the check below, not as a negative one.
  const int64_t width = uint32_t(p.Width), height = uint32_t(p.Height);
  CheckNotEmpty(width, height, kFormatName);
  CheckPictureSize(width, height);
  if (MostUnpacked(pspLZ77, stream.Size() - BasePosition) < width * height) throw EReadError("Stream read error");
  const int64_t rowLength = RowLength(width, bits);
  const bool colour = p.ColorScheme == schRGB;

  // The layer's channels: composite (or grey), red, green, blue.
  std::vector<uint8_t> planes[4];
  TLayerRect layer;
  bool layerTaken = false;
  TPaletteEntries palette;

  // Expects the stream at the first channel block. Unpacks each image channel into
  // planes[channelType]; a repeated type replaces the earlier one, and a type that never comes
  // leaves its plane empty.
  auto readChannels = [&](const TLayerRect& rect, int channelCount) {
    CheckPictureSize(rect.Width(), rect.Height());
    const int64_t layerRow = RowLength(rect.Width(), bits);
    const int64_t layerBytes = layerRow * rect.Height();
    bool sized = false;
    layer = rect;
    for (int c = 0; c < channelCount; ++c) {
      const TBlockHeader ch = ReadBlockHeader(stream, version);
      int64_t at = stream.Position();
      uint32_t chunk = 0;
      if (version >= 4) chunk = ReadU32LE(stream);
      const uint32_t storedSize = ReadU32LE(stream);
      ReadU32LE(stream);  // the unpacked size; the buffer is the layer's own size
      const uint16_t bitmapType = ReadU16LE(stream);
      const uint16_t channelType = ReadU16LE(stream);
      // The chunk length counts from its own field, and the fields read so far take 16 bytes (4 +
      // 4 + 4 + 2 + 2). A smaller value would seek backwards, so it is ignored.
      if (version >= 4 && chunk >= 16) stream.SetPosition(at + chunk);
      // Only the layer's image channels: masks come with channel type 0 too.
      if (bitmapType == 0 && channelType <= 3) {
        if (p.Compression != ctNone && p.Compression != ctRunLength && p.Compression != ctLZ77)
          RaiseColorFormatError(kFormatName);
        const uint16_t code = p.Compression == ctRunLength ? pspRunLength : p.Compression == ctLZ77 ? pspLZ77 : pspNone;
        if (storedSize > stream.Remaining()) throw EReadError("Stream read error");
        if (!sized) {
          // The first channel must be able to fill the layer before anything is allocated for it.
          if (MostUnpacked(code, storedSize) < layerBytes) throw EReadError("Stream read error");
          // Uses the picture's size, not the layer's. The pixel format must be final by now, which
          // is why readLayerStart switches to 32 bits before calling this.
          SizeBitmap(width, height);
          sized = true;
        }
        std::vector<uint8_t> stored(storedSize);
        stream.ReadBuffer(stored.data(), storedSize);
        std::vector<uint8_t>& layerData = planes[channelType];
        // Zero filling means that stored data which unpacks to less than the layer leaves the
        // remaining samples at 0.
        layerData.assign(size_t(layerBytes), 0);
        const uint8_t* in = stored.data();
        uint8_t* out = layerData.data();
        switch (code) {
          case pspNone: std::memcpy(out, in, size_t(std::min<int64_t>(storedSize, layerBytes))); break;
          case pspRunLength: {
            TPSPRLEDecoder decoder;
            decoder.Decode(in, out, storedSize, uint32_t(layerBytes));
            break;
          }
          default: {
            TLZ77Decoder decoder(Z_FINISH, false);
            decoder.DecodeInit();
            decoder.Decode(in, out, storedSize, uint32_t(layerBytes));
            decoder.DecodeEnd();
            break;
          }
        }
      }
      // Seeking by the block's own length keeps the next header in step whatever the decoder
      // consumed, and skips masks altogether.
      stream.SetPosition(ch.End());
    }
    // A chosen layer without any image channel fails the load; the search does not go on to a
    // later layer.
    if (!sized) RaiseFormatError(kFormatName);
  };

  // Walks the layer blocks until one is usable, then sets layerTaken. It may return with the
  // stream anywhere inside the section, as the block loop seeks to the section's end afterwards.
  auto readLayerStart = [&](const TBlockHeader& start) {
    while (stream.Position() < start.End()) {
      TBlockHeader sub;
      try {
        sub = ReadBlockHeader(stream, version);
      } catch (const EReadError&) {
        return;
      }
      // Anything but a layer block ends the search.
      if (!sub.Marker || sub.Id != blockLayer) return;
      TLayerRect rect;
      bool raster = false;
      auto readInfo = [&](const uint8_t* info) {
        // Coordinates are signed, as a layer may begin left of or above the picture: Left -10 and
        // Right 30 make a layer 40 wide.
        rect.Left = int32_t(GetU32LE(info + 1));
        rect.Top = int32_t(GetU32LE(info + 5));
        rect.Right = int32_t(GetU32LE(info + 9));
        rect.Bottom = int32_t(GetU32LE(info + 13));
      };
      uint8_t info[kLayerInfoSize];
      // Version 3 has a fixed 256 bytes ahead of the info, while later versions store a length
      // there and wrap the whole in a chunk. Type 0 is raster in version 3, types 0 and 1 in later
      // ones.
      if (version == 3) {
        stream.Seek(256, soCurrent);
        stream.ReadBuffer(info, kLayerInfoSize);
        raster = info[0] == 0;
      } else {
        const int64_t chunkStart = stream.Position();
        const uint32_t chunk = ReadU32LE(stream);
        const uint16_t nameLength = ReadU16LE(stream);
        stream.Seek(nameLength, soCurrent);
        stream.ReadBuffer(info, kLayerInfoSize);
        raster = info[0] == 0 || info[0] == 1;
        if (raster) stream.SetPosition(chunkStart + chunk);
      }
      if (!raster) {
        stream.SetPosition(sub.End());
        continue;
      }
      readInfo(info);
      const int64_t bitmapChunk = stream.Position();
      const uint32_t bitmapChunkSize = version >= 4 ? ReadU32LE(stream) : 0;
      ReadU16LE(stream);  // bitmap count
      const uint16_t channelCount = ReadU16LE(stream);
      // An empty layer shows nothing: the search goes on.
      if (channelCount == 0 || rect.Width() == 0 || rect.Height() == 0) {
        stream.SetPosition(sub.End());
        continue;
      }
      // More than three channels in a colour layer mean a 32-bit bitmap, whose fourth sample comes
      // from channel 0.
      if (channelCount > 3 && colour) {
        cm.SetTargetScheme(schBGRA);
        cm.SetTargetSamples(4);
        SetBitmapFormat(pf32bit);
      }
      if (version >= 4) stream.SetPosition(bitmapChunk + bitmapChunkSize);
      readChannels(rect, channelCount);
      layerTaken = true;
      return;
    }
  };

  // Ends at the end of the stream or at the first block without a marker. Even a block of length 0
  // moves the position on by its header, so the loop cannot stall.
  while (stream.Position() < stream.Size()) {
    const TBlockHeader block = ReadBlockHeader(stream, version);
    if (!block.Marker) break;
    // A block cut short means the file is.
    if (block.End() > stream.Size()) throw EReadError("Stream read error");
    if (block.Id == blockPalette) {
      if (version >= 4) ReadU32LE(stream);
      const uint32_t count = ReadU32LE(stream);
      // Entries past 256 are not read; the seek at the end of the loop body steps over them.
      const int entries = int(std::min<uint32_t>(count, 256));
      std::vector<uint8_t> data(size_t(entries) * 4);
      stream.ReadBuffer(data.data(), int64_t(data.size()));
      const uint8_t* src[] = {data.data()};
      palette = cm.MakeColorPalette(src, 1, entries, true);
    } else if (block.Id == blockLayerStart && !layerTaken) {
      readLayerStart(block);
    }
    stream.SetPosition(block.End());
  }
  // A file without a raster layer has no picture to show.
  if (!layerTaken) RaiseFormatError(kFormatName);
  // Done here because the bitmap is sized by now. A palette from the file wins over the generated
  // grey ramp, even for a grey picture.
  if (!colour && !palette.empty())
    Bitmap().SetPalette(palette);
  else if (p.ColorScheme == schGrey)
    Bitmap().SetPalette(cm.MakeGreyPalette(false));

  // Picture rows from the layer's rows, at the layer's place.
  const int64_t layerRow = RowLength(layer.Width(), bits);
  // Clips the layer's columns to the picture. With width 100, Left -10 and Right 40, columns 0 to
  // 39 are filled, starting from layer column 10.
  const int64_t x0 = std::max<int64_t>(layer.Left, 0), x1 = std::min(layer.Right, width);
  // One picture row for each of the four channels, cleared for every y, so pixels outside the
  // layer and channels without data read as 0.
  std::vector<uint8_t> rows(static_cast<size_t>(4 * rowLength));
  for (int64_t y = 0; y < height; ++y) {
    std::fill(rows.begin(), rows.end(), 0);
    const uint8_t* src[4];
    for (int k = 0; k < 4; ++k) {
      uint8_t* dst = rows.data() + k * rowLength;
      src[k] = dst;
      if (planes[k].empty() || y < layer.Top || y >= layer.Bottom || x1 <= x0) continue;
      const uint8_t* from = planes[k].data() + (y - layer.Top) * layerRow;
      // Whole bytes can be copied, but packed pixels may change their place within the byte: at 1
      // bit with Left 3, picture pixel 3 is bit 3 while its source is bit 0.
      if (bits == 8)
        std::memcpy(dst + x0, from + (x0 - layer.Left), size_t(x1 - x0));
      else
        for (int64_t x = x0; x < x1; ++x) PutValue(dst, x, bits, GetValue(from, x - layer.Left, bits));
    }
    uint8_t* row = Bitmap().ScanLine(int(y));
    if (colour) {
      // Planes are kept by channel type, with the composite first; the converter gets red, green,
      // blue and then channel 0.
      const uint8_t* rgb[] = {src[1], src[2], src[3], src[0]};
      cm.ConvertPixelRow(rgb, row, uint32_t(width));
    } else {
      // Grey and indexed pictures use channel 0 alone, which holds the grey values or palette
      // indices.
      cm.ConvertPixelRow(std::span<const uint8_t* const>(src, 1), row, uint32_t(width));
    }
  }
}
