// Image data of a PNG: inflate and unfilter the IDAT run into the header's
// picture, and filter and deflate the picture back into IDAT chunks.
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "formats/png/BandDeflate.h"
#include "formats/png/PngChunks.h"
#include "formats/png/PngErrors.h"
#include "formats/png/PngLayout.h"
#include "formats/png/PngObject.h"
#include "platform/Numerics.h"
#include "platform/Streams.h"

namespace {
constexpr size_t kInputBlock = 65535;  // compressed bytes read from the stream at a time

[[noreturn]] void RaiseZlib(int code) {
  RaisePngError<EPNGZLIBError>(std::string(pnglang::EPNGZLIBErrorText) + ZlibErrorText(code));
}

inline uint8_t PaethPredictor(int a, int b, int c) {
  const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
  if (pa <= pb && pa <= pc) return uint8_t(a);
  return uint8_t(pb <= pc ? b : c);
}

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

inline unsigned GetSample(const uint8_t* row, size_t i, int bits) {
  if (bits == 8) return row[i];
  const size_t off = i * size_t(bits);
  const int shift = 8 - bits - int(off & 7);
  return (row[off >> 3] >> shift) & ((1u << bits) - 1);
}

inline void PutSample(uint8_t* row, size_t i, int bits, unsigned v) {
  if (bits == 8) {
    row[i] = uint8_t(v);
    return;
  }
  const size_t off = i * size_t(bits);
  const int shift = 8 - bits - int(off & 7);
  const unsigned mask = ((1u << bits) - 1) << shift;
  row[off >> 3] = uint8_t((row[off >> 3] & ~mask) | ((v << shift) & mask));
}

// Reads the compressed bytes of consecutive IDAT chunks and inflates them,
// checking each chunk's CRC as its end is passed.
class TIdatInflater {
 public:
  TIdatInflater(TPngReader& reader, uint32_t firstSize) : FReader(reader), FChunkLeft(firstSize) {
    FCrc = PngCrc(0, "IDAT", 4);
    FInput.resize(kInputBlock);
    if (inflateInit(&FZ) != Z_OK) RaiseZlib(Z_MEM_ERROR);
  }
  ~TIdatInflater() { inflateEnd(&FZ); }
  TIdatInflater(const TIdatInflater&) = delete;
  TIdatInflater& operator=(const TIdatInflater&) = delete;

  // Exactly count bytes, or the codec's error.
  void Fill(uint8_t* buffer, size_t count) {
    FZ.next_out = buffer;
    FZ.avail_out = uInt(count);
    while (FZ.avail_out > 0) {
      if (FStreamEnd) RaiseZlib(Z_STREAM_END);  // the data ends before the picture
      if (FZ.avail_in == 0) Feed(true);
      const int ret = inflate(&FZ, Z_NO_FLUSH);
      if (ret == Z_STREAM_END)
        FStreamEnd = true;
      else if (ret != Z_OK)
        RaiseZlib(ret);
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
        RaiseZlib(ret);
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
      const uint32_t size = FReader.ReadU32();
      char type[4];
      FReader.Read(type, 4);
      if (std::memcmp(type, "IDAT", 4) != 0)
        RaisePngError<EPNGMissingMultipleIDAT>(pnglang::EPNGMissingMultipleIDATText);
      if (size > 0x7FFFFFFF || uint64_t(size) + 4 > FReader.Remaining())
        RaisePngError<EPngUnexpectedEnd>(pnglang::EPNGUnexpectedEndText);
      FChunkLeft = size;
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

// Fills one raw row of n pixels from picture row y at columns x0, x0 + dx, ...
void EncodeRow(const TChunkIHDR& h, int bd, const uint8_t* g, uint8_t* r, int y, size_t x0, size_t dx, size_t n,
               size_t rowBytes) {
  const uint8_t* dib = h.ImageData.ScanLine(y);
  const uint8_t* alpha = h.ImageAlpha.empty() ? nullptr : h.ImageAlpha.data() + size_t(y) * h.Width;
  switch (h.ColorType) {
    case 0:
    case 3:
      if (bd == 16) {
        for (size_t i = 0, x = x0; i < n; ++i, x += dx) r[2 * i] = dib[x], r[2 * i + 1] = 0;
      } else if (dx == 1) {
        std::memcpy(r, dib, rowBytes);
      } else {
        std::memset(r, 0, rowBytes);
        for (size_t i = 0, x = x0; i < n; ++i, x += dx) PutSample(r, i, bd, GetSample(dib, x, bd));
      }
      break;
    case 2:
      if (bd == 8) {
        for (size_t i = 0, x = x0; i < n; ++i, x += dx, r += 3) {
          const uint8_t* d = dib + 3 * x;
          r[0] = g[d[2]], r[1] = g[d[1]], r[2] = g[d[0]];
        }
      } else {
        for (size_t i = 0, x = x0; i < n; ++i, x += dx, r += 6) {
          const uint8_t* d = dib + 3 * x;
          r[0] = g[d[2]], r[1] = 0, r[2] = g[d[1]], r[3] = 0, r[4] = g[d[0]], r[5] = 0;
        }
      }
      break;
    case 4:
      for (size_t i = 0, x = x0; i < n; ++i, x += dx) {
        const uint8_t a = alpha ? alpha[x] : 255;
        if (bd == 8)
          r[2 * i] = dib[x], r[2 * i + 1] = a;
        else
          r[4 * i] = dib[x], r[4 * i + 1] = 0, r[4 * i + 2] = a, r[4 * i + 3] = 0;
      }
      break;
    case 6:
      if (bd == 8) {
        for (size_t i = 0, x = x0; i < n; ++i, x += dx, r += 4) {
          const uint8_t* d = dib + 3 * x;
          r[0] = g[d[2]], r[1] = g[d[1]], r[2] = g[d[0]], r[3] = alpha ? alpha[x] : 255;
        }
      } else {
        for (size_t i = 0, x = x0; i < n; ++i, x += dx, r += 8) {
          const uint8_t* d = dib + 3 * x;
          r[0] = g[d[2]], r[1] = 0, r[2] = g[d[1]], r[3] = 0, r[4] = g[d[0]], r[5] = 0;
          r[6] = alpha ? alpha[x] : 255, r[7] = 0;
        }
      }
      break;
    default:
      break;
  }
}

void FilterRow(int filter, uint8_t* o, const uint8_t* x, const uint8_t* p, size_t len, size_t bpp) {
  const size_t head = std::min(bpp, len);
  switch (filter) {
    case 1:
      std::memcpy(o, x, head);
      for (size_t i = bpp; i < len; ++i) o[i] = uint8_t(x[i] - x[i - bpp]);
      break;
    case 2:
      for (size_t i = 0; i < len; ++i) o[i] = uint8_t(x[i] - p[i]);
      break;
    case 3:
      for (size_t i = 0; i < head; ++i) o[i] = uint8_t(x[i] - (p[i] >> 1));
      for (size_t i = bpp; i < len; ++i) o[i] = uint8_t(x[i] - ((x[i - bpp] + p[i]) >> 1));
      break;
    case 4:
      for (size_t i = 0; i < head; ++i) o[i] = uint8_t(x[i] - p[i]);
      for (size_t i = bpp; i < len; ++i) o[i] = uint8_t(x[i] - PaethPredictor(x[i - bpp], p[i], p[i - bpp]));
      break;
    default:
      break;
  }
}

// Positions from the third byte on that repeat one of the two bytes before.
size_t RepeatScore(const uint8_t* b, size_t len) {
  size_t score = 0;
  for (size_t j = 2; j < len; ++j) score += (b[j] == b[j - 1]) | (b[j] == b[j - 2]);
  return score;
}

// Collects the compressed stream into IDAT chunks of exactly the chunk size,
// the last one holding the rest.
class TIdatWriter {
 public:
  TIdatWriter(TStream& stream, uint32_t chunkSize) : FStream(stream), FBuffer(chunkSize) {}

  void Put(const uint8_t* data, size_t size) {
    while (size > 0) {
      const size_t n = std::min(size, FBuffer.size() - FUsed);
      std::memcpy(FBuffer.data() + FUsed, data, n);
      FUsed += n, data += n, size -= n;
      if (FUsed == FBuffer.size()) WriteChunk();
    }
  }

  void Finish() {
    if (FUsed > 0) WriteChunk();
  }

 private:
  void WriteChunk() {
    uint8_t head[8];
    PutU32BE(head, uint32_t(FUsed));
    std::memcpy(head + 4, "IDAT", 4);
    FStream.WriteBuffer(head, 8);
    FStream.WriteBuffer(FBuffer.data(), int64_t(FUsed));
    uint8_t tail[4];
    PutU32BE(tail, PngCrc(PngCrc(0, "IDAT", 4), FBuffer.data(), FUsed));
    FStream.WriteBuffer(tail, 4);
    FUsed = 0;
  }

  TStream& FStream;
  std::vector<uint8_t> FBuffer;
  size_t FUsed = 0;
};

struct TPass {
  size_t Row0, RowStep, Col0, ColStep;
};

std::vector<TPass> Passes(bool interlaced) {
  if (!interlaced) return {{0, 1, 0, 1}};
  std::vector<TPass> passes;
  for (int p = 0; p < 7; ++p)
    passes.push_back({size_t(kAdam7RowStart[p]), size_t(kAdam7RowStep[p]), size_t(kAdam7ColStart[p]),
                      size_t(kAdam7ColStep[p])});
  return passes;
}
}  // namespace

bool TChunkIDAT::LoadChunk(TPngReader& stream, const std::string& name, uint32_t size) {
  (void)name;
  TPNGObject& o = Owner();
  TChunkIHDR& h = o.HeaderChunk();
  // Indices into a palette that never came: no reader shows them, and the
  // picture could not be written back as a valid file.
  if (h.ColorType == 3 && !o.ChunkList.FindChunk<TChunkPLTE>())
    RaisePngError<EPNGInvalidPalette>(pnglang::EPNGInvalidPaletteText);
  if (h.ColorType == 0 || h.ColorType == 4) {
    // Rebuilt here so that a gAMA chunk after the header still applies.
    const int entries = 1 << h.ImageBitsPerPixel();
    TPaletteEntries pal(static_cast<size_t>(entries));
    for (int n = 0; n < entries; ++n) {
      const uint8_t v = o.DecodeGamma[size_t(MulDiv(n, 255, entries - 1))];
      pal[size_t(n)] = TRGBQuad{v, v, v, 0};
    }
    o.SetPalette(pal);
  }
  const size_t pixelBytes = std::max<size_t>(1, PngPixelBytes(h.ColorType, h.BitDepth));
  const size_t maxRow = size_t(PngRowBytes(h.ColorType, h.BitDepth, h.Width));
  std::vector<uint8_t> bufA(maxRow + 1, 0), bufB(maxRow + 1, 0);
  uint8_t* cur = bufA.data();
  uint8_t* prev = bufB.data();
  TIdatInflater input(stream, size);
  for (const TPass& pass : Passes(o.InterlaceKind == 1)) {
    const size_t cols = size_t(Adam7Count(h.Width, int(pass.Col0), int(pass.ColStep)));
    const size_t rowBytes = size_t(PngRowBytes(h.ColorType, h.BitDepth, cols));
    if (rowBytes == 0) continue;
    std::memset(prev, 0, rowBytes + 1);
    for (size_t y = pass.Row0; y < h.Height; y += pass.RowStep) {
      input.Fill(cur, rowBytes + 1);
      if (cur[0] > 4) RaisePngError<EPNGZLIBError>(std::string(pnglang::EPNGZLIBErrorText) + "invalid filter type");
      Unfilter(cur[0], cur + 1, prev + 1, rowBytes, pixelBytes);
      DecodeRow(h, o.DecodeGamma.data(), cur + 1, int(y), pass.Col0, pass.ColStep, cols);
      std::swap(cur, prev);
    }
  }
  input.Finish();
  return true;
}

bool TChunkIDAT::SaveChunk(TStream& stream) {
  TPNGObject& o = Owner();
  const TChunkIHDR& h = o.HeaderChunk();
  const int bd = h.BitDepth == 2 ? 4 : h.BitDepth;  // 2-bit pictures are held and written in 4 bits
  const size_t pixelBytes = std::max<size_t>(1, PngPixelBytes(h.ColorType, uint8_t(bd)));
  const unsigned set = o.FilterSet & 31u;
  const uint8_t* gamma = o.EncodeGamma.data();

  struct TRowPass {
    TPass Pass;
    size_t Cols, Len;
  };
  struct TRowRef {
    uint32_t Y;
    uint32_t Pass;
  };
  std::vector<TRowPass> passes;
  std::vector<TRowRef> rows;
  for (const TPass& pass : Passes(o.InterlaceKind == 1)) {
    const size_t cols = size_t(Adam7Count(h.Width, int(pass.Col0), int(pass.ColStep)));
    const size_t len = size_t(PngRowBytes(h.ColorType, uint8_t(bd), cols));
    if (len == 0 || pass.Row0 >= h.Height) continue;
    passes.push_back({pass, cols, len});
    for (size_t y = pass.Row0; y < h.Height; y += pass.RowStep) rows.push_back({uint32_t(y), uint32_t(passes.size() - 1)});
  }
  // Bands of about a megabyte of filtered rows, compressed side by side.
  constexpr size_t kBandBytes = size_t(1) << 20;
  std::vector<size_t> bandStart{0};
  for (size_t i = 0, bytes = 0; i < rows.size(); ++i) {
    if (bytes >= kBandBytes) bandStart.push_back(i), bytes = 0;
    bytes += passes[rows[i].Pass].Len + 1;
  }
  bandStart.push_back(rows.size());
  const size_t maxRow = size_t(PngRowBytes(h.ColorType, uint8_t(bd), h.Width));

  TIdatWriter output(stream, o.MaxDataChunkSize());
  TBandDeflateJob job;
  job.Bands = bandStart.size() - 1;
  job.Level = o.ZlibLevel;
  // Rows all run through one predictor are small differences, which the
  // filtered strategy codes better; a per-row choice keeps the rows whose
  // bytes repeat most, and those repeats are the short matches it would drop.
  const bool onePredictor = set == pfSub || set == pfUp || set == pfAverage || set == pfPaeth;
  job.Strategy = onePredictor ? Z_FILTERED : Z_DEFAULT_STRATEGY;
  job.Sink = [&](const uint8_t* data, size_t size) { output.Put(data, size); };
  job.Produce = [&](size_t band, std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> rawA(maxRow + 1, 0), rawB(maxRow + 1, 0);
    std::vector<uint8_t> outs[5];
    for (int f = 1; f <= 4; ++f)
      if (set & (1u << f)) outs[f].assign(maxRow + 1, uint8_t(f));
    uint8_t* raw = rawA.data();
    uint8_t* prev = rawB.data();
    size_t total = 0;
    for (size_t i = bandStart[band]; i < bandStart[band + 1]; ++i) total += passes[rows[i].Pass].Len + 1;
    bytes.reserve(total);
    for (size_t i = bandStart[band]; i < bandStart[band + 1]; ++i) {
      const TRowPass& rp = passes[rows[i].Pass];
      const size_t y = rows[i].Y, len = rp.Len;
      if (i == bandStart[band] || rows[i - 1].Pass != rows[i].Pass) {
        // Each pass starts from a zero row; a band inside a pass reads the row before it again.
        if (y == rp.Pass.Row0)
          std::memset(prev, 0, len + 1);
        else
          EncodeRow(h, bd, gamma, prev + 1, int(y - rp.Pass.RowStep), rp.Pass.Col0, rp.Pass.ColStep, rp.Cols, len);
      }
      raw[0] = 0;
      EncodeRow(h, bd, gamma, raw + 1, int(y), rp.Pass.Col0, rp.Pass.ColStep, rp.Cols, len);
      int choice = 0;
      if (set != 0 && set != pfNone) {
        size_t best = 0;
        for (int f = 0; f <= 4; ++f) {
          if (!(set & (1u << f))) continue;
          if (f > 0) FilterRow(f, outs[f].data() + 1, raw + 1, prev + 1, len, pixelBytes);
          if (set == (1u << f)) {
            choice = f;
            break;
          }
          const size_t score = RepeatScore((f ? outs[f].data() : raw) + 1, len);
          if (score > best) best = score, choice = f;
        }
      }
      const uint8_t* row = choice ? outs[choice].data() : raw;
      bytes.insert(bytes.end(), row, row + len + 1);
      std::swap(raw, prev);
    }
  };
  DeflateBands(job, [](int code) { RaiseZlib(code); });
  output.Finish();
  return true;
}
