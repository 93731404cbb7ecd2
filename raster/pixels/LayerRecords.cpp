#include "raster/pixels/LayerRecords.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/Exceptions.h"
#include "raster/pixels/FilterEvent.h"
#include "raster/pixels/Paste24.h"

TCompressionMode LayerCompressionMode = cmZlib;

namespace {

const char* const InvalidModeText = "Invalid compression mode !";
const char ThumbnailName[9] = {'T', 'h', 'u', 'm', 'b', 'n', 'a', 'i', 'l'};
constexpr int32_t ThumbnailHeaderSize = 17;
constexpr size_t ZBufferSize = 64 * 1024;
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

class TDeflater {
 public:
  TDeflater(TStream& Out, int64_t Total) : FOut(Out), FProgress(Total), FBuffer(ZBufferSize) {
    if (deflateInit2(&FZ, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      throw EWriteError("zlib: compression cannot start");
  }
  ~TDeflater() { deflateEnd(&FZ); }
  TDeflater(const TDeflater&) = delete;
  TDeflater& operator=(const TDeflater&) = delete;

  void Write(const uint8_t* Data, size_t Count) {
    FZ.next_in = const_cast<uint8_t*>(Data);
    FZ.avail_in = uInt(Count);
    while (FZ.avail_in > 0) Pump(Z_NO_FLUSH);
    FProgress.Advance(int64_t(Count));
  }
  void Finish() {
    while (Pump(Z_FINISH) != Z_STREAM_END) {
    }
  }

 private:
  int Pump(int Flush) {
    FZ.next_out = FBuffer.data();
    FZ.avail_out = uInt(FBuffer.size());
    const int ret = deflate(&FZ, Flush);
    if (ret == Z_STREAM_ERROR) throw EWriteError("zlib: compression failed");
    FOut.WriteBuffer(FBuffer.data(), int64_t(FBuffer.size() - FZ.avail_out));
    return ret;
  }

  TStream& FOut;
  z_stream FZ{};
  TZStreamProgress FProgress;
  std::vector<uint8_t> FBuffer;
};

// Reads one zlib stream of exactly the announced size from at most Limit bytes
// and leaves the stream position directly after it.
class TInflater {
 public:
  TInflater(TStream& In, int64_t Limit, int64_t Total) : FIn(In), FLeft(Limit), FProgress(Total), FBuffer(ZBufferSize) {
    if (inflateInit2(&FZ, 15) != Z_OK) throw EReadError("zlib: decompression cannot start");
  }
  ~TInflater() { inflateEnd(&FZ); }
  TInflater(const TInflater&) = delete;
  TInflater& operator=(const TInflater&) = delete;

  void Read(uint8_t* Dest, size_t Count) {
    FZ.next_out = Dest;
    FZ.avail_out = uInt(Count);
    while (FZ.avail_out > 0) {
      if (FEnded) Corrupt("zlib: the pixel data is shorter than the picture");
      Step();
    }
    FProgress.Advance(int64_t(Count));
  }

  // The stream must end where the pixels do.
  void Finish() {
    uint8_t extra;
    while (!FEnded) {
      FZ.next_out = &extra;
      FZ.avail_out = 1;
      Step();
      if (FZ.avail_out == 0) Corrupt("zlib: the pixel data is longer than the picture");
    }
    FIn.Seek(-int64_t(FZ.avail_in), soCurrent);
    FZ.avail_in = 0;
  }

 private:
  void Step() {
    if (FZ.avail_in == 0) {
      if (FLeft <= 0) Corrupt("zlib: the compressed data is cut short");
      const int64_t n = std::min<int64_t>(FLeft, int64_t(FBuffer.size()));
      FIn.ReadBuffer(FBuffer.data(), n);
      FLeft -= n;
      FZ.next_in = FBuffer.data();
      FZ.avail_in = uInt(n);
    }
    const int ret = inflate(&FZ, Z_NO_FLUSH);
    if (ret == Z_STREAM_END) FEnded = true;
    else if (ret == Z_BUF_ERROR && FZ.avail_in == 0) return;
    else if (ret != Z_OK) Corrupt(FZ.msg ? FZ.msg : "zlib: corrupt data");
  }

  TStream& FIn;
  int64_t FLeft;
  z_stream FZ{};
  TZStreamProgress FProgress;
  std::vector<uint8_t> FBuffer;
  bool FEnded = false;
};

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

void WriteColorBlock(const TBitmap& Picture, TStream& S, TCompressionMode Mode) {
  const int w = Picture.Width();
  WriteI32LE(S, w);
  WriteI32LE(S, Picture.Height());
  const int h = Rows(Picture);
  if (Mode == cmRaw) {
    TRowProgress progress(h);
    for (int y = 0; y < h; ++y) {
      S.WriteBuffer(Picture.ScanLine(y), int64_t(w) * 3);
      progress.Row(y);
    }
    return;
  }
  const int64_t p = PaddedRow(w);
  TSizeField size(S);
  {
    TDeflater z(S, p * h);
    // The rows of a bottom-up 24-bit device-independent bitmap, filler bytes zero.
    const uint8_t zeros[3] = {0, 0, 0};
    for (int y = h - 1; y >= 0; --y) {
      z.Write(Picture.ScanLine(y), size_t(w) * 3);
      z.Write(zeros, size_t(p) - size_t(w) * 3);
    }
    z.Finish();
  }
  size.Close();
}

void ReadColorBlock(TBitmap& Picture, TStream& S, TCompressionMode Mode, int32_t MaxSide = MaxRecordSide) {
  int32_t w, h;
  ReadSize(S, w, h);
  if (w > MaxSide || h > MaxSide) Corrupt("Invalid picture size");
  const int64_t p = PaddedRow(w);
  int64_t length = 0;
  if (Mode == cmRaw) CheckRawBytes(S, int64_t(w) * 3 * h);
  else length = ReadStreamLength(S, p * h);
  Picture.Clear();
  Picture.SetPixelFormat(pf24bit);
  Picture.SetSize(w, h);
  h = Rows(Picture);
  if (Mode == cmRaw) {
    TRowProgress progress(h);
    for (int y = 0; y < h; ++y) {
      S.ReadBuffer(Picture.ScanLine(y), int64_t(w) * 3);
      progress.Row(y);
    }
    return;
  }
  TInflater z(S, length, p * h);
  for (int y = h - 1; y >= 0; --y) {
    uint8_t* row = Picture.ScanLine(y);
    z.Read(row, size_t(p));
    // Filler bytes are not pixels: the picture keeps them zero.
    std::memset(row + 3 * size_t(w), 0, size_t(p) - 3 * size_t(w));
  }
  z.Finish();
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
  std::vector<uint8_t> line(static_cast<size_t>(w));
  auto gather = [&](int y) {
    const uint8_t* s = m.ScanLine(y);
    for (int x = 0; x < w; ++x) line[size_t(x)] = s[3 * x];
  };
  if (mode == cmRaw) {
    TRowProgress progress(h);
    for (int y = 0; y < h; ++y) {
      gather(y);
      Stream.WriteBuffer(line.data(), w);
      progress.Row(y);
    }
    return;
  }
  TSizeField size(Stream);
  {
    TDeflater z(Stream, int64_t(w) * h);
    for (int y = 0; y < h; ++y) {
      gather(y);
      z.Write(line.data(), line.size());
    }
    z.Finish();
  }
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
  Mask.SetSize(w, h);
  h = Rows(Mask);
  std::vector<uint8_t> line(static_cast<size_t>(w));
  auto spread = [&](int y) {
    uint8_t* d = Mask.ScanLine(y);
    for (int x = 0; x < w; ++x, d += 3) d[0] = d[1] = d[2] = line[size_t(x)];
  };
  if (mode == cmRaw) {
    TRowProgress progress(h);
    for (int y = 0; y < h; ++y) {
      Stream.ReadBuffer(line.data(), w);
      spread(y);
      progress.Row(y);
    }
    return;
  }
  TInflater z(Stream, length, int64_t(w) * h);
  for (int y = 0; y < h; ++y) {
    z.Read(line.data(), line.size());
    spread(y);
  }
  z.Finish();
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
