#include "raster/pixels/LayerRecords.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/Exceptions.h"
#include "raster/pixels/BandDeflate.h"
#include "raster/pixels/FilterEvent.h"
#include "raster/pixels/ParallelRows.h"
#include "raster/pixels/Paste24.h"

TCompressionMode LayerCompressionMode = cmZlib;

namespace {

const char* const InvalidModeText = "Invalid compression mode !";
const char ThumbnailName[9] = {'T', 'h', 'u', 'm', 'b', 'n', 'a', 'i', 'l'};
constexpr int32_t ThumbnailHeaderSize = 17;
constexpr size_t ZBufferSize = 64 * 1024;
// Raw blocks move through the stream this many bytes at a time, at the least.
constexpr size_t RawChunkBytes = size_t(1) << 20;
// Deflate expands at most 1032:1; a stream announcing more pixels than its
// bytes can hold is refused before the picture is allocated.
constexpr int64_t MaxInflateRatio = 1032;

bool ValidMode(int Mode) { return Mode == cmRaw || Mode == cmZlib; }

void CheckWriteMode() {
  if (!ValidMode(LayerCompressionMode)) throw EWriteError(InvalidModeText);
}

[[noreturn]] void Corrupt(const char* What) { throw EReadError(What); }

// Rows that hold pixels: a picture 0 pixels wide has none, whatever its height.
int Rows(const TBitmap& Picture) { return Picture.Empty() ? 0 : Picture.Height(); }

// 24-bit rows: W x 3 bytes, rounded up to 4.
int64_t PaddedRow(int64_t W) { return (W * 3 + 3) & ~int64_t(3); }

// One progress run over Total bytes, stepping at every 64-kilobyte boundary.
class TZStreamProgress {
 public:
  explicit TZStreamProgress(int64_t Total) : FShift(ShiftToInt(Total)), FRun(int(Total >> FShift)) {}
  void Advance(int64_t Bytes) {
    const int64_t before = FDone / int64_t(ZBufferSize);
    FDone += Bytes;
    if (FDone / int64_t(ZBufferSize) != before) FRun.Step(int(FDone >> FShift));
  }

 private:
  static int ShiftToInt(int64_t Total) {
    int shift = 0;
    while ((Total >> shift) > INT_MAX) ++shift;
    return shift;
  }
  int FShift;
  TProgressRun FRun;
  int64_t FDone = 0;
};

// One row-by-row raw block: a progress run of H steps.
class TRowProgress {
 public:
  explicit TRowProgress(int H) : FRun(H) {}
  void Row(int Y) { FRun.Step(Y + 1); }

 private:
  TProgressRun FRun;
};

// Uncompressed bytes per deflate band: the band boundaries, never the thread
// count, decide the bytes of a block.
constexpr size_t BandBytes = size_t(1) << 20;
// zlib's default level, as the writers always used.
constexpr int DeflateLevel = 6;

// Deflates Rows rows of RowBytes bytes, Fill(k, dest) giving row k, as one zlib
// stream written to Out in pieces of a band each; bands are compressed on every
// core.
template <class F>
void DeflateRows(TStream& Out, int Rows, size_t RowBytes, F Fill) {
  const size_t perBand = std::max<size_t>(1, BandBytes / std::max<size_t>(1, RowBytes));
  const size_t rows = size_t(std::max(Rows, 0));
  TBandDeflateJob job;
  job.Bands = rows == 0 ? 1 : (rows + perBand - 1) / perBand;
  job.Level = DeflateLevel;
  auto bandRows = [&](size_t band, size_t& k0, size_t& k1) {
    k0 = std::min(rows, band * perBand);
    k1 = std::min(rows, k0 + perBand);
  };
  job.Produce = [&](size_t band, std::vector<uint8_t>& bytes) {
    size_t k0, k1;
    bandRows(band, k0, k1);
    bytes.resize((k1 - k0) * RowBytes);
    for (size_t k = k0; k < k1; ++k) Fill(int(k), bytes.data() + (k - k0) * RowBytes);
  };
  TZStreamProgress progress(int64_t(rows * RowBytes));
  size_t piece = 0;
  job.Sink = [&](const uint8_t* Data, size_t Size) {
    Out.WriteBuffer(Data, int64_t(Size));
    if (piece >= 1 && piece <= job.Bands) {
      size_t k0, k1;
      bandRows(piece - 1, k0, k1);
      progress.Advance(int64_t((k1 - k0) * RowBytes));
    }
    ++piece;
  };
  DeflateBands(job, [](int) { throw EWriteError("zlib: compression failed"); });
}

struct TFreeDecompressor {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};
using TDecompressor = std::unique_ptr<libdeflate_decompressor, TFreeDecompressor>;

TDecompressor NewDecompressor() {
  TDecompressor d(libdeflate_alloc_decompressor());
  if (!d) throw EReadError("zlib: decompression cannot start");
  return d;
}

// Bytes given to one thread of a split inflate, at the least.
constexpr size_t SplitPieceBytes = size_t(512) << 10;
// A final empty stored block: closes a piece cut after a sync point.
const uint8_t ClosingBlock[5] = {0x01, 0x00, 0x00, 0xFF, 0xFF};

// Inflates a zlib stream whose deflate data holds byte-aligned sync points
// (empty stored blocks) after which nothing refers back, as the band writer
// leaves them, on every core: each piece between sync points is inflated on
// its own. Any doubt (no sync points, a piece that refers back or does not
// end where cut, a wrong length or checksum) returns false and the caller
// inflates the stream whole. Used: the stream's bytes, trailer included.
bool InflateSplit(const uint8_t* In, size_t Size, uint8_t* Out, size_t OutSize, size_t& Used) {
  const int threads = PixelThreadCount();
  if (threads < 2 || Size < 2 * SplitPieceBytes || Size < 6) return false;
  const unsigned cmf = In[0], flg = In[1];
  if ((cmf & 0x0F) != 8 || (cmf >> 4) > 7 || ((cmf << 8) | flg) % 31 != 0 || (flg & 0x20)) return false;
  const uint8_t* raw = In + 2;
  const size_t rawSize = Size - 2;
  const size_t wanted = std::min<size_t>(size_t(threads) * 4, rawSize / SplitPieceBytes);
  // Piece starts: just after the first sync point at or beyond each even cut.
  std::vector<size_t> starts{0};
  const uint8_t sync[4] = {0x00, 0x00, 0xFF, 0xFF};
  for (size_t i = 1; i < wanted; ++i) {
    const size_t from = std::max(starts.back() + 1, i * rawSize / wanted);
    if (from >= rawSize) break;
    const void* hit = memmem(raw + from, rawSize - from, sync, sizeof sync);
    if (!hit) break;
    starts.push_back(size_t(static_cast<const uint8_t*>(hit) - raw) + sizeof sync);
  }
  if (starts.size() < 2) return false;
  const size_t n = starts.size();
  struct TPiece {
    std::unique_ptr<uint8_t[]> Bytes;
    size_t Size = 0, In = 0;
    uint32_t Adler = 1;
    bool Ok = false;
  };
  std::vector<TPiece> pieces(n);
  ParallelRows(0, int(n), 1, [&](int i0, int i1) {
    TDecompressor d(libdeflate_alloc_decompressor());
    if (!d) return;
    for (int i = i0; i < i1; ++i) {
      TPiece& piece = pieces[size_t(i)];
      const bool last = size_t(i) + 1 == n;
      const size_t begin = starts[size_t(i)];
      const size_t length = (last ? rawSize : starts[size_t(i) + 1]) - begin;
      std::vector<uint8_t> closed;
      const uint8_t* src = raw + begin;
      size_t srcSize = length;
      if (!last) {
        closed.reserve(length + sizeof ClosingBlock);
        closed.assign(src, src + length);
        closed.insert(closed.end(), std::begin(ClosingBlock), std::end(ClosingBlock));
        src = closed.data();
        srcSize = closed.size();
      }
      // The first piece goes straight to its place; the others wait for their offsets.
      const size_t capacity = i == 0 ? OutSize : std::min<size_t>(OutSize, length * size_t(MaxInflateRatio) + 1024);
      uint8_t* dest = Out;
      if (i != 0) {
        piece.Bytes.reset(new (std::nothrow) uint8_t[capacity]);
        if (!piece.Bytes) return;
        dest = piece.Bytes.get();
      }
      size_t in = 0, out = 0;
      if (libdeflate_deflate_decompress_ex(d.get(), src, srcSize, dest, capacity, &in, &out) != LIBDEFLATE_SUCCESS)
        continue;
      if (!last && in != srcSize) continue;
      piece.Size = out;
      piece.In = in;
      piece.Adler = libdeflate_adler32(1, dest, out);
      piece.Ok = true;
    }
  });
  size_t total = 0;
  uLong adler = adler32_z(0, nullptr, 0);
  for (const TPiece& piece : pieces) {
    if (!piece.Ok) return false;
    total += piece.Size;
    adler = adler32_combine(adler, piece.Adler, z_off_t(piece.Size));
  }
  if (total != OutSize) return false;
  const size_t end = 2 + starts.back() + pieces.back().In;
  if (end + 4 > Size) return false;
  const uint32_t trailer = uint32_t(In[end]) << 24 | uint32_t(In[end + 1]) << 16 | uint32_t(In[end + 2]) << 8 | In[end + 3];
  if (trailer != uint32_t(adler)) return false;
  std::vector<size_t> offsets(n, 0);
  for (size_t i = 1; i < n; ++i) offsets[i] = offsets[i - 1] + pieces[i - 1].Size;
  ParallelRows(1, int(n), 1, [&](int i0, int i1) {
    for (int i = i0; i < i1; ++i) std::memcpy(Out + offsets[size_t(i)], pieces[size_t(i)].Bytes.get(), pieces[size_t(i)].Size);
  });
  Used = end + 4;
  return true;
}

// Reads one zlib stream of exactly OutSize bytes from at most Limit bytes into
// Out and leaves the stream position directly after it.
void InflateBlock(TStream& In, int64_t Limit, uint8_t* Out, size_t OutSize) {
  TZStreamProgress progress{int64_t(OutSize)};
  uint8_t none = 0;
  if (!Out) Out = &none;
  const int64_t start = In.Position();
  std::vector<uint8_t> packed;
  try {
    packed.resize(size_t(Limit));
  } catch (const std::bad_alloc&) {
    Corrupt("Invalid block size");
  }
  In.ReadBuffer(packed.data(), Limit);
  size_t used = 0;
  if (!InflateSplit(packed.data(), packed.size(), Out, OutSize, used)) {
    const TDecompressor d = NewDecompressor();
    switch (libdeflate_zlib_decompress_ex(d.get(), packed.data(), packed.size(), Out, OutSize, &used, nullptr)) {
      case LIBDEFLATE_SUCCESS:
        break;
      case LIBDEFLATE_SHORT_OUTPUT:
        Corrupt("zlib: the pixel data is shorter than the picture");
      case LIBDEFLATE_INSUFFICIENT_SPACE:
        Corrupt("zlib: the pixel data is longer than the picture");
      default:
        Corrupt("zlib: corrupt data");
    }
  }
  In.SetPosition(start + int64_t(used));
  progress.Advance(int64_t(OutSize));
}

// Writes 0 at the current position; Close puts the distance from there to the
// end into it and returns to the end.
class TSizeField {
 public:
  explicit TSizeField(TStream& S) : FStream(S), FPos(S.Position()) { WriteI32LE(S, 0); }
  void Close() {
    const int64_t end = FStream.Position();
    const int64_t size = end - FPos;
    if (size > INT32_MAX) throw EWriteError("The block is too large");
    FStream.SetPosition(FPos);
    WriteI32LE(FStream, int32_t(size));
    FStream.SetPosition(end);
  }

 private:
  TStream& FStream;
  int64_t FPos;
};

void ReadSize(TStream& S, int32_t& W, int32_t& H) {
  W = ReadI32LE(S);
  H = ReadI32LE(S);
  if (W < 0 || H < 0 || W > MaxRecordSide || H > MaxRecordSide || int64_t(W) * H > MaxRecordPixels)
    Corrupt("Invalid picture size");
}

// The S field of a zlib block: the stream's length, which must be there.
int64_t ReadStreamLength(TStream& S, int64_t Unpacked) {
  const int32_t s = ReadI32LE(S);
  if (s < 4 || int64_t(s) - 4 > S.Remaining()) Corrupt("Invalid block size");
  const int64_t length = int64_t(s) - 4;
  if (Unpacked > length * MaxInflateRatio + 1024) Corrupt("Invalid block size");
  return length;
}

void CheckRawBytes(TStream& S, int64_t Bytes) {
  if (Bytes > S.Remaining()) Corrupt("Invalid picture size");
}

// ---- colour block ----

// Raw rows [0, Rows), Bytes each, in chunks of whole rows: Fill(y0, y1, dest)
// gathers them, one progress step per row.
template <class F>
void WriteRawRows(TStream& S, int Rows, size_t Bytes, F Fill) {
  TRowProgress progress(Rows);
  if (Rows <= 0) return;
  const int perChunk = int(std::clamp<size_t>(RawChunkBytes / std::max<size_t>(1, Bytes), 1, size_t(Rows)));
  std::vector<uint8_t> chunk(size_t(perChunk) * Bytes);
  for (int y0 = 0; y0 < Rows; y0 += perChunk) {
    const int y1 = std::min(Rows, y0 + perChunk);
    Fill(y0, y1, chunk.data());
    S.WriteBuffer(chunk.data(), int64_t(size_t(y1 - y0) * Bytes));
    for (int y = y0; y < y1; ++y) progress.Row(y);
  }
}

// The counterpart: Spread(y0, y1, src) places rows read a chunk at a time.
template <class F>
void ReadRawRows(TStream& S, int Rows, size_t Bytes, F Spread) {
  TRowProgress progress(Rows);
  if (Rows <= 0) return;
  const int perChunk = int(std::clamp<size_t>(RawChunkBytes / std::max<size_t>(1, Bytes), 1, size_t(Rows)));
  std::vector<uint8_t> chunk(size_t(perChunk) * Bytes);
  for (int y0 = 0; y0 < Rows; y0 += perChunk) {
    const int y1 = std::min(Rows, y0 + perChunk);
    S.ReadBuffer(chunk.data(), int64_t(size_t(y1 - y0) * Bytes));
    Spread(y0, y1, chunk.data());
    for (int y = y0; y < y1; ++y) progress.Row(y);
  }
}

void WriteColorBlock(const TBitmap& Picture, TStream& S, TCompressionMode Mode) {
  const int w = Picture.Width();
  WriteI32LE(S, w);
  WriteI32LE(S, Picture.Height());
  const int h = Rows(Picture);
  const size_t used = size_t(w) * 3;
  if (Mode == cmRaw) {
    WriteRawRows(S, h, used, [&](int y0, int y1, uint8_t* d) {
      CopyRowsParallel(y1 - y0, used, [&](int k) { return d + size_t(k) * used; },
                       [&](int k) { return Picture.ScanLine(y0 + k); });
    });
    return;
  }
  const size_t p = size_t(PaddedRow(w));
  TSizeField size(S);
  // The rows of a bottom-up 24-bit device-independent bitmap, filler bytes zero.
  DeflateRows(S, h, p, [&](int k, uint8_t* d) {
    std::memcpy(d, Picture.ScanLine(h - 1 - k), used);
    std::memset(d + used, 0, p - used);
  });
  size.Close();
}

void ReadColorBlock(TBitmap& Picture, TStream& S, TCompressionMode Mode, int32_t MaxSide = MaxRecordSide) {
  int32_t w, h;
  ReadSize(S, w, h);
  if (w > MaxSide || h > MaxSide) Corrupt("Invalid picture size");
  const size_t p = size_t(PaddedRow(w));
  const size_t used = size_t(w) * 3;
  int64_t length = 0;
  if (Mode == cmRaw) CheckRawBytes(S, int64_t(used) * h);
  else length = ReadStreamLength(S, int64_t(p) * h);
  Picture.Clear();
  Picture.SetPixelFormat(pf24bit);
  Picture.SetSizeForOverwrite(w, h);
  h = Rows(Picture);
  if (Mode == cmRaw) {
    ReadRawRows(S, h, used, [&](int y0, int y1, const uint8_t* src) {
      CopyRowsParallel(y1 - y0, used, [&](int k) { return Picture.ScanLine(y0 + k); },
                       [&](int k) { return src + size_t(k) * used; });
    });
    return;
  }
  if (h == 0) {
    InflateBlock(S, length, nullptr, 0);
    return;
  }
  // The rows arrive bottom-up: inflated in place, then turned over.
  const bool inPlace = Picture.RowBytes() == p;
  std::vector<uint8_t> spare;
  if (!inPlace) spare.resize(p * size_t(h));
  uint8_t* unpacked = inPlace ? Picture.Bits() : spare.data();
  InflateBlock(S, length, unpacked, p * size_t(h));
  // Filler bytes are not pixels: the picture keeps them zero.
  auto clearFiller = [&](uint8_t* row) { std::memset(row + used, 0, p - used); };
  if (inPlace) {
    const int half = h / 2;
    ParallelRows(0, (h + 1) / 2, 0, [&](int y0, int y1) {
      std::vector<uint8_t> swap(p);
      for (int y = y0; y < y1; ++y) {
        uint8_t* a = Picture.ScanLine(y);
        uint8_t* b = Picture.ScanLine(h - 1 - y);
        if (y < half) {
          std::memcpy(swap.data(), a, p);
          std::memcpy(a, b, p);
          std::memcpy(b, swap.data(), p);
          clearFiller(b);
        }
        clearFiller(a);
      }
    });
  } else {
    ParallelRows(0, h, 0, [&](int y0, int y1) {
      for (int y = y0; y < y1; ++y) {
        uint8_t* row = Picture.ScanLine(y);
        std::memcpy(row, unpacked + size_t(h - 1 - y) * p, used);
        std::memset(row + used, 0, Picture.RowBytes() - used);
      }
    });
  }
}

TCompressionMode ReadMode(uint8_t Mode) {
  if (!ValidMode(Mode)) Corrupt(InvalidModeText);
  return Mode;
}

const TBitmap& As24(const TBitmap& Picture, TBitmap& Copy) {
  if (Picture.PixelFormat() == pf24bit) return Picture;
  CopyBitmap24(Picture, Copy);
  return Copy;
}

}  // namespace

void WriteLayerBitmap(const TBitmap& Picture, TStream& Stream) {
  CheckWriteMode();
  const TCompressionMode mode = LayerCompressionMode;
  TBitmap copy;
  const TBitmap& p = As24(Picture, copy);
  WriteU8(Stream, mode);
  WriteColorBlock(p, Stream, mode);
  WriteU8(Stream, Picture.Transparent() ? 1 : 0);
  WriteI32LE(Stream, Picture.TransparentColor());
}

void ReadLayerBitmap(TBitmap& Picture, TStream& Stream) {
  const TCompressionMode mode = ReadMode(ReadU8(Stream));
  ReadColorBlock(Picture, Stream, mode);
  const bool transparent = ReadU8(Stream) != 0;
  const TColor colour = ReadI32LE(Stream);
  Picture.SetTransparent(transparent);
  Picture.SetTransparentColor(colour);
}

void WriteLayerMask(const TBitmap& Mask, TStream& Stream) {
  CheckWriteMode();
  const TCompressionMode mode = LayerCompressionMode;
  TBitmap copy;
  const TBitmap& m = As24(Mask, copy);
  const int w = m.Width(), h = Rows(m);
  WriteU8(Stream, mode);
  WriteI32LE(Stream, w);
  WriteI32LE(Stream, m.Height());
  auto gather = [&](int y, uint8_t* d) {
    const uint8_t* s = m.ScanLine(y);
    for (int x = 0; x < w; ++x) d[x] = s[3 * x];
  };
  if (mode == cmRaw) {
    WriteRawRows(Stream, h, size_t(w), [&](int y0, int y1, uint8_t* d) {
      ParallelRows(y0, y1, 0, [&](int a, int b) {
        for (int y = a; y < b; ++y) gather(y, d + size_t(y - y0) * size_t(w));
      });
    });
    return;
  }
  TSizeField size(Stream);
  DeflateRows(Stream, h, size_t(w), gather);
  size.Close();
}

void ReadLayerMask(TBitmap& Mask, TStream& Stream) {
  const TCompressionMode mode = ReadMode(ReadU8(Stream));
  int32_t w, h;
  ReadSize(Stream, w, h);
  int64_t length = 0;
  if (mode == cmRaw) CheckRawBytes(Stream, int64_t(w) * h);
  else length = ReadStreamLength(Stream, int64_t(w) * h);
  Mask.Clear();
  Mask.SetPixelFormat(pf24bit);
  Mask.SetSizeForOverwrite(w, h);
  h = Rows(Mask);
  auto spread = [&](int y0, int y1, const uint8_t* src) {
    ParallelRows(y0, y1, 0, [&](int a, int b) {
      for (int y = a; y < b; ++y) {
        const uint8_t* s = src + size_t(y - y0) * size_t(w);
        uint8_t* d = Mask.ScanLine(y);
        for (int x = 0; x < w; ++x, d += 3) d[0] = d[1] = d[2] = s[x];
      }
    });
  };
  if (mode == cmRaw) {
    ReadRawRows(Stream, h, size_t(w), spread);
    return;
  }
  std::vector<uint8_t> unpacked(size_t(w) * size_t(h));
  InflateBlock(Stream, length, unpacked.empty() ? nullptr : unpacked.data(), unpacked.size());
  spread(0, h, unpacked.data());
}

void WriteThumbnailBlock(const TBitmap& Picture, TStream& Stream) {
  CheckWriteMode();
  const TCompressionMode mode = LayerCompressionMode;
  TBitmap copy;
  const TBitmap& p = As24(Picture, copy);
  TSizeField size(Stream);
  Stream.WriteBuffer(ThumbnailName, sizeof ThumbnailName);
  WriteI32LE(Stream, mode);
  WriteColorBlock(p, Stream, mode);
  size.Close();
}

void ReadThumbnailBlock(TBitmap& Picture, TStream& Stream, int32_t MaxSide) {
  const int64_t start = Stream.Position();
  const int32_t blockSize = ReadI32LE(Stream);
  if (blockSize < ThumbnailHeaderSize || int64_t(blockSize) - 4 > Stream.Remaining()) Corrupt("Invalid block size");
  char name[sizeof ThumbnailName];
  Stream.ReadBuffer(name, sizeof name);
  if (std::memcmp(name, ThumbnailName, sizeof name) != 0) Corrupt("");
  const TCompressionMode mode = ReadMode(uint8_t(ReadI32LE(Stream)));
  ReadColorBlock(Picture, Stream, mode, MaxSide);
  if (Stream.Position() - start > blockSize) Corrupt("Invalid block size");
}
