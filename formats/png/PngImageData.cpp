// Reading a PNG's image data: inflate and unfilter the IDAT run into the
// header's picture (writing it is PngImageWrite.cpp).
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "formats/png/PngChunks.h"
#include "formats/png/PngErrors.h"
#include "formats/png/internal/PngLayout.h"
#include "platform/Numerics.h"
#include "platform/Streams.h"

namespace {
constexpr size_t kInputBlock = 65535;  // compressed bytes read from the stream at a time

void Unfilter(uint8_t filter, uint8_t* x, const uint8_t* p, size_t len, size_t bpp) {
  switch (filter) {
    case 1:
      for (size_t i = bpp; i < len; ++i) x[i] = uint8_t(x[i] + x[i - bpp]);
      break;
    case 2:
      for (size_t i = 0; i < len; ++i) x[i] = uint8_t(x[i] + p[i]);
      break;
    case 3:
      for (size_t i = 0; i < bpp && i < len; ++i) x[i] = uint8_t(x[i] + (p[i] >> 1));
      for (size_t i = bpp; i < len; ++i) x[i] = uint8_t(x[i] + ((x[i - bpp] + p[i]) >> 1));
      break;
    case 4:
      for (size_t i = 0; i < bpp && i < len; ++i) x[i] = uint8_t(x[i] + p[i]);
      for (size_t i = bpp; i < len; ++i) x[i] = uint8_t(x[i] + PaethPredictor(x[i - bpp], p[i], p[i - bpp]));
      break;
    default:
      break;
  }
}

// Reads the compressed bytes of consecutive IDAT chunks and inflates them,
// checking each chunk's CRC as its end is passed.
class TIdatInflater {
 public:
  TIdatInflater(TPngReader& reader, uint32_t firstSize) : FReader(reader), FChunkLeft(firstSize) {
    FCrc = PngCrc(0, "IDAT", 4);
    FInput.resize(kInputBlock);
    if (inflateInit(&FZ) != Z_OK) RaisePngZlibError(Z_MEM_ERROR);
  }
  ~TIdatInflater() { inflateEnd(&FZ); }
  TIdatInflater(const TIdatInflater&) = delete;
  TIdatInflater& operator=(const TIdatInflater&) = delete;

  // Exactly count bytes, or the codec's error.
  void Fill(uint8_t* buffer, size_t count) {
    FZ.next_out = buffer;
    FZ.avail_out = uInt(count);
    while (FZ.avail_out > 0) {
      if (FStreamEnd) RaisePngZlibError(Z_STREAM_END);  // the data ends before the picture
      if (FZ.avail_in == 0) Feed(true);
      const int ret = inflate(&FZ, Z_NO_FLUSH);
      if (ret == Z_STREAM_END)
        FStreamEnd = true;
      else if (ret != Z_OK)
        RaisePngZlibError(ret);
    }
  }

  // After the last row: the rest of this chunk is inflated too, so a broken
  // checksum is caught, then its CRC is checked.
  void Finish() {
    uint8_t scratch[4096];
    while (!FStreamEnd) {
      if (FZ.avail_in == 0) {
        if (FChunkLeft == 0) break;
        Feed(false);
      }
      FZ.next_out = scratch;
      FZ.avail_out = sizeof scratch;
      const int ret = inflate(&FZ, Z_NO_FLUSH);
      if (ret == Z_STREAM_END)
        FStreamEnd = true;
      else if (ret != Z_OK)
        RaisePngZlibError(ret);
    }
    while (FChunkLeft > 0) {
      const size_t n = size_t(std::min<uint64_t>(FChunkLeft, kInputBlock));
      FReader.Read(FInput.data(), n);
      FCrc = PngCrc(FCrc, FInput.data(), n);
      FChunkLeft -= n;
    }
    CheckCrc();
  }

 private:
  void CheckCrc() {
    if (FReader.ReadU32() != FCrc) RaisePngError<EPNGInvalidCRC>(pnglang::EPngInvalidCRCText);
  }

  void Feed(bool nextChunk) {
    while (FChunkLeft == 0) {
      if (!nextChunk) return;
      CheckCrc();
      const TPngChunkHeader next = FReader.ReadChunkHeader();
      if (next.Type != "IDAT") RaisePngError<EPNGMissingMultipleIDAT>(pnglang::EPNGMissingMultipleIDATText);
      FChunkLeft = next.Length;
      FCrc = PngCrc(0, "IDAT", 4);
    }
    const size_t n = size_t(std::min<uint64_t>(FChunkLeft, kInputBlock));
    FReader.Read(FInput.data(), n);
    FCrc = PngCrc(FCrc, FInput.data(), n);
    FChunkLeft -= n;
    FZ.next_in = FInput.data();
    FZ.avail_in = uInt(n);
  }

  TPngReader& FReader;
  uint64_t FChunkLeft;
  uint32_t FCrc;
  std::vector<uint8_t> FInput;
  z_stream FZ{};
  bool FStreamEnd = false;
};

// Puts one unfiltered row of n pixels into picture row y at columns x0,
// x0 + dx, ...
void DecodeRow(TChunkIHDR& h, const uint8_t* g, const uint8_t* s, int y, size_t x0, size_t dx, size_t n) {
  uint8_t* dib = h.ImageData.ScanLine(y);
  const size_t dibRow = h.ImageData.RowBytes();
  uint8_t* low = h.ExtraImageData.empty() ? nullptr : h.ExtraImageData.data() + size_t(y) * dibRow;
  uint8_t* alpha = h.ImageAlpha.empty() ? nullptr : h.ImageAlpha.data() + size_t(y) * h.Width;
  const int bd = h.BitDepth;
  switch (h.ColorType) {
    case 0:
    case 3:
      if (bd == 16) {
        for (size_t i = 0, x = x0; i < n; ++i, x += dx) {
          dib[x] = s[2 * i];
          low[x] = s[2 * i + 1];
        }
      } else if (bd == 2) {
        const unsigned widen = h.ColorType == 0 ? 5 : 1;
        for (size_t i = 0, x = x0; i < n; ++i, x += dx) PutSample(dib, x, 4, GetSample(s, i, 2) * widen);
      } else if (dx == 1) {
        std::memcpy(dib, s, size_t(PngRowBytes(h.ColorType, uint8_t(bd), n)));
      } else {
        for (size_t i = 0, x = x0; i < n; ++i, x += dx) PutSample(dib, x, bd, GetSample(s, i, bd));
      }
      break;
    case 2:
      if (bd == 8) {
        for (size_t i = 0, x = x0; i < n; ++i, x += dx, s += 3) {
          uint8_t* d = dib + 3 * x;
          d[0] = g[s[2]];
          d[1] = g[s[1]];
          d[2] = g[s[0]];
        }
      } else {
        for (size_t i = 0, x = x0; i < n; ++i, x += dx, s += 6) {
          uint8_t* d = dib + 3 * x;
          uint8_t* l = low + 3 * x;
          d[0] = g[s[4]], d[1] = g[s[2]], d[2] = g[s[0]];
          l[0] = g[s[5]], l[1] = g[s[3]], l[2] = g[s[1]];
        }
      }
      break;
    case 4:
      if (bd == 8) {
        for (size_t i = 0, x = x0; i < n; ++i, x += dx, s += 2) dib[x] = s[0], alpha[x] = s[1];
      } else {
        for (size_t i = 0, x = x0; i < n; ++i, x += dx, s += 4) dib[x] = s[0], low[x] = s[1], alpha[x] = s[2];
      }
      break;
    case 6:
      if (bd == 8) {
        for (size_t i = 0, x = x0; i < n; ++i, x += dx, s += 4) {
          uint8_t* d = dib + 3 * x;
          d[0] = g[s[2]], d[1] = g[s[1]], d[2] = g[s[0]];
          alpha[x] = s[3];
        }
      } else {
        for (size_t i = 0, x = x0; i < n; ++i, x += dx, s += 8) {
          uint8_t* d = dib + 3 * x;
          uint8_t* l = low + 3 * x;
          d[0] = g[s[4]], d[1] = g[s[2]], d[2] = g[s[0]];
          l[0] = g[s[5]], l[1] = g[s[3]], l[2] = g[s[1]];
          alpha[x] = s[6];
        }
      }
      break;
    default:
      break;
  }
}

}  // namespace

bool TChunkIDAT::LoadChunk(TPngDecodeContext& context, TPngReader& stream, const std::string&, uint32_t size) {
  TChunkIHDR& h = *context.Header;
  // Indices into a palette that never came: no reader shows them, and the
  // picture could not be written back as a valid file.
  if (h.ColorType == 3 && !context.PaletteRead)
    RaisePngError<EPNGInvalidPalette>(pnglang::EPNGInvalidPaletteText);
  if (h.ColorType == 0 || h.ColorType == 4) {
    // Rebuilt here so that a gAMA chunk after the header still applies.
    const int entries = 1 << h.ImageBitsPerPixel();
    TPaletteEntries pal(static_cast<size_t>(entries));
    for (int n = 0; n < entries; ++n) {
      const uint8_t v = context.DecodeGamma[size_t(MulDiv(n, 255, entries - 1))];
      pal[size_t(n)] = TRGBQuad{v, v, v, 0};
    }
    h.InstallPalette(pal);
  }
  const size_t pixelBytes = std::max<size_t>(1, PngPixelBytes(h.ColorType, h.BitDepth));
  const size_t maxRow = size_t(PngRowBytes(h.ColorType, h.BitDepth, h.Width));
  std::vector<uint8_t> bufA(maxRow + 1, 0), bufB(maxRow + 1, 0);
  uint8_t* cur = bufA.data();
  uint8_t* prev = bufB.data();
  TIdatInflater input(stream, size);
  for (const TPngPass& pass : PngPasses(context.InterlaceKind == 1)) {
    const size_t cols = size_t(Adam7Count(h.Width, int(pass.Col0), int(pass.ColStep)));
    const size_t rowBytes = size_t(PngRowBytes(h.ColorType, h.BitDepth, cols));
    if (rowBytes == 0) continue;
    std::memset(prev, 0, rowBytes + 1);
    for (size_t y = pass.Row0; y < h.Height; y += pass.RowStep) {
      input.Fill(cur, rowBytes + 1);
      if (cur[0] > 4) RaisePngError<EPNGZLIBError>(std::string(pnglang::EPNGZLIBErrorText) + "invalid filter type");
      Unfilter(cur[0], cur + 1, prev + 1, rowBytes, pixelBytes);
      DecodeRow(h, context.DecodeGamma.data(), cur + 1, int(y), pass.Col0, pass.ColStep, cols);
      std::swap(cur, prev);
    }
  }
  input.Finish();
  return true;
}
