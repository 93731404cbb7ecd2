// Reading a PNG's image data: inflate and unfilter the IDAT run into the
// header's picture (writing it is PngImageWrite.cpp).
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <cstring>
#include <exception>
#include <utility>

#include "formats/png/PngChunks.h"
#include "formats/png/PngErrors.h"
#include "formats/png/PngObject.h"
#include "formats/png/internal/PngLayout.h"
#include "platform/Bitmap.h"
#include "platform/Numerics.h"
#include "platform/Streams.h"
#include "raster/pixels/ParallelRows.h"

bool PngInflateWholeRun = true;

namespace {
constexpr size_t kInputBlock = 65535;  // compressed bytes read from the stream at a time

// Sub over whole pixels of B bytes held in a vector of W >= B bytes: one add per
// pixel on the chain instead of one per byte. Answers where the bytes left (the
// last pixel or two, whose wide load would pass the row's end) start.
using TLanes4 = uint8_t __attribute__((vector_size(4)));
using TLanes8 = uint8_t __attribute__((vector_size(8)));

template <size_t B, class TLanes>
size_t UnfilterSubPixels(uint8_t* x, size_t len) {
  constexpr size_t W = sizeof(TLanes);
  static_assert(W >= B);
  TLanes a;
  std::memcpy(&a, x, W);
  size_t i = B;
  for (; i + W <= len; i += B) {
    TLanes v;
    std::memcpy(&v, x + i, W);
    a += v;
    std::memcpy(x + i, &a, B);
  }
  return i;
}

void Unfilter(uint8_t filter, uint8_t* x, const uint8_t* p, size_t len, size_t bpp) {
  switch (filter) {
    case 1: {
      size_t i = bpp;
      if (len >= 16) {
        if (bpp == 3) i = UnfilterSubPixels<3, TLanes4>(x, len);
        else if (bpp == 4) i = UnfilterSubPixels<4, TLanes4>(x, len);
        else if (bpp == 6) i = UnfilterSubPixels<6, TLanes8>(x, len);
        else if (bpp == 8) i = UnfilterSubPixels<8, TLanes8>(x, len);
      }
      for (; i < len; ++i) x[i] = uint8_t(x[i] + x[i - bpp]);
      break;
    }
    case 2: {
      // Fixed blocks, which the compiler turns into vector adds.
      constexpr size_t kBlock = 32;
      size_t i = 0;
      for (; i + kBlock <= len; i += kBlock)
        for (size_t j = 0; j < kBlock; ++j) x[i + j] = uint8_t(x[i + j] + p[i + j]);
      for (; i < len; ++i) x[i] = uint8_t(x[i] + p[i]);
      break;
    }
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
  if (!h.KeyPixels.empty()) {
    const size_t bytes = h.ColorType == 0 ? 2 : 6;
    uint8_t* keyed = h.KeyPixels.data() + size_t(y) * h.Width;
    for (size_t i = 0, x = x0; i < n; ++i, x += dx) keyed[x] = std::memcmp(s + i * bytes, h.Key16.data(), bytes) == 0;
  }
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


// The whole run of IDAT chunks read at once and inflated by libdeflate into
// Raw, which must come out exactly full: several times faster than zlib's
// streaming inflate. Anything else (a bad CRC, a stream short, long or
// broken, a chunk cut short) puts the reader back where it was and answers
// false; the streaming road then gives the result and the error it always
// has. On success the reader is past the run, where the streaming road
// would be once the chunk loop had skipped the run's remaining IDATs.
bool InflateWholeRun(TPngReader& reader, uint32_t firstSize, size_t rawSize, TPixelBytes& raw) {
  const TPngReader::TMark start = reader.Mark();
  try {
    TPixelBytes packed;
    uint64_t size = firstSize;
    for (;;) {
      const size_t at = packed.size();
      packed.resize(at + size);
      reader.Read(packed.data() + at, size);
      if (reader.ReadU32() != PngCrc(PngCrc(0, "IDAT", 4), packed.data() + at, size)) break;
      const TPngReader::TMark end = reader.Mark();
      if (reader.Remaining() >= 12) {
        const TPngChunkHeader next = reader.ReadChunkHeader();
        if (next.Type == "IDAT") {
          size = next.Length;
          continue;
        }
      }
      reader.Return(end);
      // No deflate stream grows more than 1032-fold: a run too short for
      // the picture is left to the streaming road, with no memory taken.
      if (rawSize / 1032 > packed.size() + 1) break;
      raw.resize(rawSize);
      const std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> d(
          libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
      if (d && libdeflate_zlib_decompress(d.get(), packed.data(), packed.size(), raw.data(), raw.size(), nullptr) ==
                   LIBDEFLATE_SUCCESS)
        return true;
      break;
    }
  } catch (const std::exception&) {  // the reader's errors and bad_alloc alike
  }
  reader.Return(start);
  return false;
}

// The rows of a plain (not interlaced) picture in blocks, three stages side by
// side: while one thread inflates a block, another unfilters the block before
// it (each row needs the one above, so one thread does it) and the others put
// the block before that into the picture. Inflate(cur, rowBytes) fills a row's
// filtered bytes, Unfilter(cur, prev, rowBytes) unfilters it in place. Rows
// read before a failure are in the picture when it is raised, and the failure
// raised is that of the first row that fails, as when each row is put in as it
// is read.
template <class FInflate, class FUnfilter>
void DecodeRowsPipelined(TChunkIHDR& h, const uint8_t* gamma, size_t rowBytes, FInflate&& Inflate,
                         FUnfilter&& Unfilter) {
  constexpr int kBlockRows = 32;
  const int height = int(h.Height), cols = int(h.Width);
  const int blocks = (height + kBlockRows - 1) / kBlockRows;
  const size_t stride = rowBytes + 1;
  std::vector<uint8_t> zero(stride, 0);
  std::vector<uint8_t> buffers[3];
  for (std::vector<uint8_t>& b : buffers) b.resize(stride * kBlockRows);
  auto row = [&](int y) { return buffers[(y / kBlockRows) % 3].data() + stride * size_t(y % kBlockRows); };
  auto first = [](int k) { return k * kBlockRows; };
  auto last = [&](int k) { return std::min(height, (k + 1) * kBlockRows); };
  // Rows [0, inflated) are inflated, [0, unfiltered) unfiltered, [0, put) in the picture.
  int inflated = 0, unfiltered = 0, put = 0;
  std::exception_ptr inflateError, unfilterError;
  auto inflateRows = [&](int y1) {
    try {
      for (; inflated < y1; ++inflated) Inflate(row(inflated), rowBytes);
    } catch (...) {
      inflateError = std::current_exception();
    }
  };
  auto unfilterRows = [&](int y1) {
    try {
      for (; unfiltered < y1; ++unfiltered)
        Unfilter(row(unfiltered), unfiltered == 0 ? zero.data() : row(unfiltered - 1), rowBytes);
    } catch (...) {
      unfilterError = std::current_exception();
    }
  };
  auto putRows = [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) DecodeRow(h, gamma, row(y) + 1, y, 0, 1, size_t(cols));
  };
  const int converters = std::max(1, PixelThreadCount() - 2);
  // Wave w inflates block w, unfilters block w - 1 and puts block w - 2 in.
  for (int w = 0; w < blocks + 2; ++w) {
    const int putFrom = w >= 2 ? first(w - 2) : 0, putTo = w >= 2 ? last(w - 2) : 0;
    ParallelRows(0, 2 + converters, 1, [&](int p0, int p1) {
      for (int p = p0; p < p1; ++p) {
        if (p == 0) {
          if (w < blocks) inflateRows(last(w));
        } else if (p == 1) {
          if (w >= 1 && w - 1 < blocks) unfilterRows(last(w - 1));
        } else {
          const int n = putTo - putFrom, part = p - 2;
          putRows(putFrom + n * part / converters, putFrom + n * (part + 1) / converters);
        }
      }
    });
    put = putTo;
    if (inflateError || unfilterError) {
      // The rows inflated before the failure are unfiltered and put in.
      if (!unfilterError) unfilterRows(inflated);
      putRows(put, unfiltered);
      std::rethrow_exception(unfilterError ? unfilterError : inflateError);
    }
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
  h.KeyPixels.clear();
  const TChunktRNS* trns = Owner().ChunkList.FindChunk<TChunktRNS>();
  if (trns && h.BitDepth == 16 && (h.ColorType == 0 || h.ColorType == 2)) {
    std::copy_n(trns->AlphaValues.begin(), h.Key16.size(), h.Key16.begin());
    h.KeyPixels.assign(size_t(h.Width) * h.Height, 0);
  }
  const size_t pixelBytes = std::max<size_t>(1, PngPixelBytes(h.ColorType, h.BitDepth));
  const size_t maxRow = size_t(PngRowBytes(h.ColorType, h.BitDepth, h.Width));
  const uint8_t* gamma = context.DecodeGamma.data();
  TIdatInflater input(stream, size);
  // One row of filtered bytes, unfiltered in place against the row before.
  auto inflateRow = [&](uint8_t* cur, size_t rowBytes) { input.Fill(cur, rowBytes + 1); };
  auto unfilterRow = [&](uint8_t* cur, const uint8_t* prev, size_t rowBytes) {
    if (cur[0] > 4) RaisePngError<EPNGZLIBError>(std::string(pnglang::EPNGZLIBErrorText) + "invalid filter type");
    Unfilter(cur[0], cur + 1, prev + 1, rowBytes, pixelBytes);
  };
  auto readRow = [&](uint8_t* cur, const uint8_t* prev, size_t rowBytes) {
    inflateRow(cur, rowBytes);
    unfilterRow(cur, prev, rowBytes);
  };
  if (context.InterlaceKind != 1 && maxRow > 0 && h.Height > 1 && PngInflateWholeRun) {
    TPixelBytes raw;
    if (InflateWholeRun(stream, size, size_t(h.Height) * (maxRow + 1), raw)) {
      const uint8_t* next = raw.data();
      DecodeRowsPipelined(
          h, gamma, maxRow,
          [&](uint8_t* cur, size_t rowBytes) {
            std::memcpy(cur, next, rowBytes + 1);
            next += rowBytes + 1;
          },
          unfilterRow);
      return true;
    }
  }
  if (context.InterlaceKind != 1 && maxRow > 0 && h.Height > 1) {
    DecodeRowsPipelined(h, gamma, maxRow, inflateRow, unfilterRow);
    input.Finish();
    return true;
  }
  std::vector<uint8_t> bufA(maxRow + 1, 0), bufB(maxRow + 1, 0);
  uint8_t* cur = bufA.data();
  uint8_t* prev = bufB.data();
  for (const TPngPass& pass : PngPasses(context.InterlaceKind == 1)) {
    const size_t cols = size_t(Adam7Count(h.Width, int(pass.Col0), int(pass.ColStep)));
    const size_t rowBytes = size_t(PngRowBytes(h.ColorType, h.BitDepth, cols));
    if (rowBytes == 0) continue;
    std::memset(prev, 0, rowBytes + 1);
    for (size_t y = pass.Row0; y < h.Height; y += pass.RowStep) {
      readRow(cur, prev, rowBytes);
      DecodeRow(h, gamma, cur + 1, int(y), pass.Col0, pass.ColStep, cols);
      std::swap(cur, prev);
    }
  }
  input.Finish();
  return true;
}
