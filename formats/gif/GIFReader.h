#pragma once
// The GIF codec's error class, its limits and its one bounds-checked byte
// reader: every byte of a GIF file is read through TGIFReader.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/Streams.h"

QD_EXCEPTION(GIFException, EInvalidGraphic)

// Limits, checked before anything is allocated.
constexpr int64_t MaxGIFFileSize = int64_t(1) << 30;     // bytes read from one stream
constexpr int64_t MaxGIFFramePixels = int64_t(1) << 27;  // width x height of one frame
constexpr int64_t MaxGIFTotalPixels = int64_t(1) << 28;  // all frames of one picture
// Pixels of one picture that its image data cannot code (left at the fill):
// a truncated frame still loads, a few bytes cannot claim a large buffer.
constexpr int64_t MaxGIFUnbackedPixels = int64_t(1) << 22;
constexpr int MaxGIFMinCodeSize = 11;                    // the 4096-entry table allows no more

// A read cursor over bytes held in memory; nothing reads past the end.
class TGIFReader {
 public:
  TGIFReader(const uint8_t* data, size_t size) : FData(data), FSize(int64_t(size)) {}
  // Copies what is left of the stream (at most MaxGIFFileSize bytes).
  static std::vector<uint8_t> TakeStream(TStream& stream);

  int64_t Position() const { return FPos; }
  int64_t Size() const { return FSize; }
  int64_t Remaining() const { return FSize - FPos; }
  bool AtEnd() const { return FPos >= FSize; }
  // Moves within the data; a target outside it is clamped.
  void Seek(int64_t pos) { FPos = pos < 0 ? 0 : (pos > FSize ? FSize : pos); }
  void Skip(int64_t count) { Seek(FPos + count); }
  void Back(int64_t count) { Seek(FPos - count); }

  // False when the data has ended.
  bool ReadByte(uint8_t& b) {
    if (FPos >= FSize) return false;
    b = FData[FPos++];
    return true;
  }
  // A byte that cannot be read counts as 0.
  uint8_t ByteOrZero() {
    uint8_t b = 0;
    ReadByte(b);
    return b;
  }
  // Reads up to count bytes; answers how many were read.
  int64_t ReadSome(void* buffer, int64_t count) {
    const int64_t n = count < Remaining() ? count : Remaining();
    if (n > 0) std::memcpy(buffer, FData + FPos, size_t(n));
    FPos += n;
    return n;
  }
  // Raises "Premature end of data" when fewer than count bytes remain.
  void ReadExact(void* buffer, int64_t count) {
    if (count > Remaining()) throw GIFException("Premature end of data");
    ReadSome(buffer, count);
  }
  // Skips data sub-blocks up to and including the zero terminator, or to the end.
  void SkipSubBlocks() {
    uint8_t n;
    while (ReadByte(n) && n != 0) Skip(n);
  }

 private:
  const uint8_t* FData;
  int64_t FSize;
  int64_t FPos = 0;
};
