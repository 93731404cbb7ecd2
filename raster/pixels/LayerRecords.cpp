#include "raster/pixels/LayerRecords.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <tmmintrin.h>
#endif

#include "platform/Exceptions.h"
#include "raster/pixels/BandDeflate.h"
#include "raster/pixels/BandInflate.h"
#include "raster/pixels/FilterEvent.h"
#include "raster/pixels/ParallelRows.h"
#include "raster/pixels/Paste24.h"

TCompressionMode LayerCompressionMode = cmZlib;

namespace {

const char* const InvalidModeText = "Invalid compression mode !";
const char ThumbnailName[9] = {'T', 'h', 'u', 'm', 'b', 'n', 'a', 'i', 'l'};
constexpr int32_t ThumbnailHeaderSize = 17;
constexpr size_t ZBufferSize = 64 * 1024;
// Raw blocks move through the stream this many bytes at a time, at the least
// (larger chunks measured slower to save and to load: they leave the caches).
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

// Whole rows per band: at least one.
size_t BandRows(size_t RowBytes) { return std::max<size_t>(1, BandBytes / std::max<size_t>(1, RowBytes)); }
// Uncompressed bytes between two sync points of a block of rows this long.
size_t BandOutBytes(size_t RowBytes) { return BandRows(RowBytes) * std::max<size_t>(1, RowBytes); }

// Deflates Rows rows of RowBytes bytes, Fill(k, dest) giving row k, as one zlib
// stream written to Out in pieces of a band each; bands are compressed on every
// core.
template <class F>
void DeflateRows(TStream& Out, int Rows, size_t RowBytes, F Fill) {
  const size_t perBand = BandRows(RowBytes);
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
  job.Sink = [&](const uint8_t* Data, size_t Size) { Out.WriteBuffer(Data, int64_t(Size)); };
  size_t stepped = 0;  // rows
  job.Written = [&](size_t Bands) {
    const size_t now = std::min(rows, Bands * perBand);
    progress.Advance(int64_t((now - stepped) * RowBytes));
    stepped = now;
  };
  DeflateBands(job, [](int) { throw EWriteError("zlib: compression failed"); });
}

// Files are read in pieces of this size on every core, from blocks this large.
constexpr int64_t PieceBytes = int64_t(1) << 20;
constexpr int64_t MinPiecewiseBytes = int64_t(4) << 20;

bool ReadsAtPositions(TStream& S, int64_t Count) { return Count >= MinPiecewiseBytes && S.ReadAt(0, nullptr, 0); }

// Count bytes at the position into Dest, a piece per band on every core, then
// moves past them; false, the position unchanged, where the stream cannot.
bool ReadPiecewise(TStream& S, uint8_t* Dest, int64_t Count) {
  if (!ReadsAtPositions(S, Count)) return false;
  const int64_t at = S.Position();
  std::atomic<bool> ok{true};
  ParallelRows(0, int((Count + PieceBytes - 1) / PieceBytes), 1, [&](int p0, int p1) {
    for (int p = p0; p < p1 && ok; ++p) {
      const int64_t from = int64_t(p) * PieceBytes;
      if (!S.ReadAt(at + from, Dest + from, std::min(PieceBytes, Count - from))) ok = false;
    }
  });
  if (!ok) return false;
  S.Seek(Count, soCurrent);
  return true;
}

// Reads one zlib stream of exactly OutSize bytes from at most Limit bytes and
// leaves the stream position directly after it; Place(offset, bytes, size)
// receives the output in bands of the writer's whole rows (see BandInflate.h).
template <class F>
void InflateBlock(TStream& In, int64_t Limit, size_t OutSize, size_t RowBytes, F Place) {
  TZStreamProgress progress{int64_t(OutSize)};
  const int64_t start = In.Position();
  // Read in place when the stream holds the bytes.
  const uint8_t* packed = In.Peek(Limit);
  // Picture memory: large blocks take huge pages, which fault in far faster.
  TPixelBytes copy;
  if (!packed) {
    try {
      copy.resize(size_t(std::max<int64_t>(Limit, 1)));
    } catch (const std::bad_alloc&) {
      Corrupt("Invalid block size");
    }
    if (!ReadPiecewise(In, copy.data(), Limit)) In.ReadBuffer(copy.data(), Limit);
    packed = copy.data();
  }
  TBandInflateJob job;
  job.Data = packed;
  job.Size = size_t(Limit);
  job.OutSize = OutSize;
  job.BandOut = BandOutBytes(RowBytes);
  job.Place = Place;
  const TInflateOutcome done = InflateBands(job);
  switch (done.Result) {
    case TInflateResult::Ok:
      break;
    case TInflateResult::Short:
      Corrupt("zlib: the pixel data is shorter than the picture");
    case TInflateResult::Long:
      Corrupt("zlib: the pixel data is longer than the picture");
    case TInflateResult::NoMemory:
      Corrupt("Invalid block size");
    default:
      Corrupt("zlib: corrupt data");
  }
  In.SetPosition(start + int64_t(done.Used));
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
// gathers them, one progress step per row. Rows that already lie contiguous at
// Direct are written from there.
template <class F>
void WriteRawRows(TStream& S, int Rows, size_t Bytes, F Fill, const uint8_t* Direct = nullptr) {
  TRowProgress progress(Rows);
  if (Rows <= 0) return;
  const int perChunk = int(std::clamp<size_t>(RawChunkBytes / std::max<size_t>(1, Bytes), 1, size_t(Rows)));
  std::unique_ptr<uint8_t[]> chunk;
  if (!Direct) chunk.reset(new uint8_t[size_t(perChunk) * Bytes]);
  for (int y0 = 0; y0 < Rows; y0 += perChunk) {
    const int y1 = std::min(Rows, y0 + perChunk);
    const size_t size = size_t(y1 - y0) * Bytes;
    if (Direct) {
      S.WriteBuffer(Direct + size_t(y0) * Bytes, int64_t(size));
    } else {
      Fill(y0, y1, chunk.get());
      S.WriteBuffer(chunk.get(), int64_t(size));
    }
    for (int y = y0; y < y1; ++y) progress.Row(y);
  }
}

// The counterpart: Spread(y0, y1, src) places rows [y0, y1) from their bytes
// (on several threads at once). A stream that holds the bytes in memory is
// read in place; otherwise rows that lie contiguous at Direct are read
// straight there.
template <class F>
void ReadRawRows(TStream& S, int Rows, size_t Bytes, F Spread, uint8_t* Direct = nullptr) {
  TRowProgress progress(Rows);
  if (Rows <= 0) return;
  const int perChunk = int(std::clamp<size_t>(RawChunkBytes / std::max<size_t>(1, Bytes), 1, size_t(Rows)));
  const int64_t total = int64_t(Rows) * int64_t(Bytes);
  if (const uint8_t* all = S.Peek(total)) {
    // Every chunk on the pool at once: the picture's new pages fault in on
    // every core, not one chunk after another.
    ParallelRows(0, Rows, perChunk, [&](int y0, int y1) { Spread(y0, y1, all + size_t(y0) * Bytes); });
    for (int y = 0; y < Rows; ++y) progress.Row(y);
    S.Seek(total, soCurrent);
    return;
  }
  if (ReadsAtPositions(S, total)) {
    // A file: each band reads its own rows, straight into place or through its
    // own buffer. Should a read fail, the road below reads again and raises.
    const int64_t at = S.Position();
    std::atomic<bool> ok{true};
    ParallelRows(0, Rows, perChunk, [&](int y0, int y1) {
      const size_t size = size_t(y1 - y0) * Bytes;
      const int64_t from = at + int64_t(y0) * int64_t(Bytes);
      if (!ok) return;
      if (Direct) {
        if (!S.ReadAt(from, Direct + size_t(y0) * Bytes, int64_t(size))) ok = false;
        return;
      }
      const std::unique_ptr<uint8_t[]> piece(new uint8_t[size]);
      if (S.ReadAt(from, piece.get(), int64_t(size))) Spread(y0, y1, piece.get());
      else ok = false;
    });
    if (ok) {
      for (int y = 0; y < Rows; ++y) progress.Row(y);
      S.Seek(total, soCurrent);
      return;
    }
  }
  std::unique_ptr<uint8_t[]> chunk;
  if (!Direct) chunk.reset(new uint8_t[size_t(perChunk) * Bytes]);
  for (int y0 = 0; y0 < Rows; y0 += perChunk) {
    const int y1 = std::min(Rows, y0 + perChunk);
    const size_t size = size_t(y1 - y0) * Bytes;
    if (Direct) {
      S.ReadBuffer(Direct + size_t(y0) * Bytes, int64_t(size));
    } else {
      S.ReadBuffer(chunk.get(), int64_t(size));
      Spread(y0, y1, chunk.get());
    }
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
    WriteRawRows(
        S, h, used,
        [&](int y0, int y1, uint8_t* d) {
          CopyRowsParallel(y1 - y0, used, [&](int k) { return d + size_t(k) * used; },
                           [&](int k) { return Picture.ScanLine(y0 + k); });
        },
        h && Picture.RowBytes() == used ? Picture.Bits() : nullptr);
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
    ReadRawRows(
        S, h, used,
        [&](int y0, int y1, const uint8_t* src) {
          CopyRowsParallel(y1 - y0, used, [&](int k) { return Picture.ScanLine(y0 + k); },
                           [&](int k) { return src + size_t(k) * used; });
        },
        h && Picture.RowBytes() == used ? Picture.Bits() : nullptr);
    return;
  }
  // The rows arrive bottom-up and padded; the picture's filler bytes stay zero.
  const size_t rowBytes = Picture.RowBytes();
  InflateBlock(S, length, p * size_t(h), p, [&](size_t at, const uint8_t* src, size_t size) {
    const size_t k0 = at / p;
    for (size_t k = 0; k < size / p; ++k, src += p) {
      uint8_t* row = Picture.Bits() + size_t(h - 1 - int(k0 + k)) * rowBytes;
      std::memcpy(row, src, used);
      std::memset(row + used, 0, rowBytes - used);
    }
  });
}

// A stored mask row into its picture row, each byte three times.
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("ssse3"))) int SpreadMaskBlocks(const uint8_t* s, uint8_t* d, int w) {
  const __m128i m0 = _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
  const __m128i m1 = _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
  const __m128i m2 = _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
  int x = 0;
  for (; x + 16 <= w; x += 16, d += 48) {
    const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_shuffle_epi8(g, m0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), _mm_shuffle_epi8(g, m1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 32), _mm_shuffle_epi8(g, m2));
  }
  return x;
}
#endif

void SpreadMaskRow(const uint8_t* s, uint8_t* d, int w) {
  int x = 0;
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  if (ssse3) x = SpreadMaskBlocks(s, d, w);
#endif
  for (d += 3 * size_t(x); x < w; ++x, d += 3) d[0] = d[1] = d[2] = s[x];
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
  // Rows [y0, y1) from their stored bytes at src.
  auto spreadRows = [&](int y0, int y1, const uint8_t* src) {
    for (int y = y0; y < y1; ++y, src += w) SpreadMaskRow(src, Mask.ScanLine(y), w);
  };
  if (mode == cmRaw) {
    ReadRawRows(Stream, h, size_t(w), [&](int y0, int y1, const uint8_t* src) {
      ParallelRows(y0, y1, 0, [&](int a, int b) { spreadRows(a, b, src + size_t(a - y0) * size_t(w)); });
    });
    return;
  }
  if (h == 0) return InflateBlock(Stream, length, 0, 1, [](size_t, const uint8_t*, size_t) {});
  InflateBlock(Stream, length, size_t(w) * size_t(h), size_t(w), [&](size_t at, const uint8_t* src, size_t size) {
    const int y0 = int(at / size_t(w));
    spreadRows(y0, y0 + int(size / size_t(w)), src);
  });
}

namespace {
// A colour (BytesPerPixel 3, rows padded when compressed) or mask block.
TRecordSize SkipBlock(TStream& S, TCompressionMode Mode, int64_t BytesPerPixel) {
  int32_t w, h;
  ReadSize(S, w, h);
  const int64_t rows = w == 0 ? 0 : h;
  if (Mode == cmRaw) {
    const int64_t bytes = int64_t(w) * BytesPerPixel * rows;
    CheckRawBytes(S, bytes);
    S.Seek(bytes, soCurrent);
  } else {
    const int64_t row = BytesPerPixel == 3 ? PaddedRow(w) : int64_t(w);
    S.Seek(ReadStreamLength(S, row * h), soCurrent);
  }
  SkipProgressPass();
  return {w, h};
}
}  // namespace

TRecordSize SkipLayerBitmap(TStream& Stream) {
  const TRecordSize size = SkipBlock(Stream, ReadMode(ReadU8(Stream)), 3);
  ReadU8(Stream);
  ReadI32LE(Stream);
  return size;
}

TRecordSize SkipLayerMask(TStream& Stream) { return SkipBlock(Stream, ReadMode(ReadU8(Stream)), 1); }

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
