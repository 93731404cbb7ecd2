// Writing a PNG's image data: filter and deflate the header's picture into
// IDAT chunks.
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "raster/pixels/BandDeflate.h"
#include "formats/png/PngChunks.h"
#include "formats/png/PngErrors.h"
#include "formats/png/PngObject.h"
#include "formats/png/internal/PngLayout.h"
#include "platform/Streams.h"

namespace {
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

// The filters and the choice's score run over fixed blocks of bytes, which the
// compiler turns into vector code; the rest of a row goes byte by byte.
constexpr size_t kBlock = 32;

template <class F>
void ForBytes(size_t from, size_t len, F&& Fn) {
  size_t i = from;
  for (; i + kBlock <= len; i += kBlock)
    for (size_t j = 0; j < kBlock; ++j) Fn(i + j);
  for (; i < len; ++i) Fn(i);
}

void FilterRow(int filter, uint8_t* o, const uint8_t* x, const uint8_t* p, size_t len, size_t bpp) {
  const size_t head = std::min(bpp, len);
  switch (filter) {
    case 1:
      std::memcpy(o, x, head);
      ForBytes(head, len, [=](size_t i) { o[i] = uint8_t(x[i] - x[i - bpp]); });
      break;
    case 2:
      ForBytes(0, len, [=](size_t i) { o[i] = uint8_t(x[i] - p[i]); });
      break;
    case 3:
      for (size_t i = 0; i < head; ++i) o[i] = uint8_t(x[i] - (p[i] >> 1));
      ForBytes(head, len, [=](size_t i) { o[i] = uint8_t(x[i] - ((x[i - bpp] + p[i]) >> 1)); });
      break;
    case 4:
      for (size_t i = 0; i < head; ++i) o[i] = uint8_t(x[i] - p[i]);
      // The predictor without branches: the same choice, ties to a, then b.
      ForBytes(head, len, [=](size_t i) {
        const int16_t a = x[i - bpp], b = p[i], c = p[i - bpp];
        const int16_t pa = int16_t(std::abs(b - c)), pb = int16_t(std::abs(a - c)), pc = int16_t(std::abs(a + b - 2 * c));
        const int16_t bc = pb <= pc ? b : c;
        o[i] = uint8_t(x[i] - (pa <= pb && pa <= pc ? a : bc));
      });
      break;
    default:
      break;
  }
}

// Positions from the third byte on that repeat one of the two bytes before.
size_t RepeatScore(const uint8_t* b, size_t len) {
  size_t score = 0;
  size_t j = 2;
  for (; j + kBlock <= len; j += kBlock) {
    uint8_t hits = 0;  // at most 32 per block
    for (size_t k = 0; k < kBlock; ++k) hits = uint8_t(hits + ((b[j + k] == b[j + k - 1]) | (b[j + k] == b[j + k - 2])));
    score += hits;
  }
  for (; j < len; ++j) score += (b[j] == b[j - 1]) | (b[j] == b[j - 2]);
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
}  // namespace

bool TChunkIDAT::SaveChunk(TStream& stream) {
  TPNGObject& o = Owner();
  const TChunkIHDR& h = o.HeaderChunk();
  const int bd = h.BitDepth == 2 ? 4 : h.BitDepth;  // 2-bit pictures are held and written in 4 bits
  const size_t pixelBytes = std::max<size_t>(1, PngPixelBytes(h.ColorType, uint8_t(bd)));
  const unsigned set = o.FilterSet & 31u;
  const uint8_t* gamma = o.EncodeGamma.data();

  struct TRowPass {
    TPngPass Pass;
    size_t Cols, Len;
  };
  struct TRowRef {
    uint32_t Y;
    uint32_t Pass;
  };
  std::vector<TRowPass> passes;
  std::vector<TRowRef> rows;
  for (const TPngPass& pass : PngPasses(o.InterlaceKind == 1)) {
    const size_t cols = size_t(Adam7Count(h.Width, int(pass.Col0), int(pass.ColStep)));
    const size_t len = size_t(PngRowBytes(h.ColorType, uint8_t(bd), cols));
    if (len == 0 || pass.Row0 >= h.Height) continue;
    passes.push_back({pass, cols, len});
    for (size_t y = pass.Row0; y < h.Height; y += pass.RowStep) rows.push_back({uint32_t(y), uint32_t(passes.size() - 1)});
  }
  // Bands of about half a megabyte of filtered rows, compressed side by side:
  // each starts without the window of the one before, which costs a little ratio.
  constexpr size_t kBandBytes = size_t(1) << 19;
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
  // For bands zlib deflates: rows all run through one predictor are small
  // differences, which the filtered strategy codes better; a per-row choice
  // keeps the rows whose bytes repeat most, and those repeats are the short
  // matches it would drop.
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
  DeflateBands(job, [](int code) { RaisePngZlibError(code); });
  output.Finish();
  return true;
}
