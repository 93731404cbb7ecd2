#pragma once
// LZW coding of a GIF frame's pixels: the decoder with interlaced row order,
// the hashed LZW encoder and the run-length encoder whose output any GIF
// reader decodes as LZW data.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formats/gif/GIFReader.h"
#include "platform/Streams.h"

using TGIFWarningEvent = std::function<void(const std::string& message)>;

// Reads the image data at the reader (minimum code size, sub-blocks,
// terminator) into width x height pixels, which the caller has filled.
// Truncated or corrupt data stops decoding with the warning "Premature end of
// data" and keeps what was decoded; the reader is left after the data's
// terminator.
void DecodeGIFPixels(TGIFReader& reader, uint8_t* pixels, int width, int height, bool interlaced,
                     const TGIFWarningEvent& warning);

// The most pixels the image data at the reader (minimum code size, then
// sub-blocks) could decode to, found without moving the reader; 0 when the data
// ends before the minimum code size. A minimum code size above
// MaxGIFMinCodeSize raises "Unsupported LZW code size".
int64_t GIFPixelsCodable(TGIFReader reader);

// Row order of a frame: top to bottom, or the four interlace passes.
class TGIFRowWalker {
 public:
  TGIFRowWalker(int height, bool interlaced);
  int Row() const { return FRow; }  // -1 when every row was visited
  void Next();

 private:
  int FHeight, FRow = 0, FPass = 0;
  bool FInterlaced;
};

// Write-only stream that packs bytes into data sub-blocks of at most 255.
class TGIFWriter : public TStream {
 public:
  explicit TGIFWriter(TStream& dest) : FDest(dest) {}
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void SetSize(int64_t size) override;
  void WriteByte(uint8_t b) {
    FBuffer[++FCount] = b;
    if (FCount == 255) FlushBlock();
  }
  // Writes the waiting bytes as one sub-block (nothing when none waits).
  void FlushBlock();

 private:
  TStream& FDest;
  uint8_t FBuffer[256];  // [0] is the sub-block size
  int FCount = 0;
};

// The LZW writer's table of (prefix, pixel) keys to codes. An insertion fails,
// and the writer then starts afresh, exactly where the program's table of 8009
// slots probed by doubling would have had no room for the key.
class THashTable {
 public:
  THashTable();
  void Clear();
  int Lookup(uint32_t key) const {  // the code, or -1
    uint32_t slot;
    return Find(key, slot);
  }
  bool Insert(uint32_t key, int code) {  // false when no free slot is reachable
    uint32_t slot;
    Find(key, slot);
    return Add(slot, key, code);
  }
  // The code of key, or -1 with the slot it would take.
  int Find(uint32_t key, uint32_t& slot) const {
    const uint32_t tagged = key << 12;
    for (uint32_t i = (key * 2654435761u) >> (32 - kBits);; i = (i + 1) & (kSlots - 1)) {
      const uint32_t v = FSlots[i];
      if (v == kEmpty) {
        slot = i;
        return -1;
      }
      if ((v & 0xFFFFF000u) == tagged) return int(v & 0xFFF);
    }
  }
  // Insert at the slot Find gave.
  bool Add(uint32_t slot, uint32_t key, int code);

 private:
  static constexpr int kBits = 14;  // linear probes over 2^14 slots: room for 4096 keys
  static constexpr uint32_t kSlots = 1u << kBits;
  static constexpr uint32_t kEmpty = 0xFFFFFFFFu;  // keys stay below 2^20
  std::vector<uint32_t> FSlots;
  std::vector<uint32_t> FUsed;
  int FHalf = 0, FOther = 0;
  bool FZero = false;
};

class TGIFEncoder {
 public:
  virtual ~TGIFEncoder() = default;
  // Writes one frame's image data: minimum code size, sub-blocks, terminator.
  // bitsPerPixel sets the minimum code size (at least 2); every pixel must be
  // below colorCount, else "Color not in color table".
  void EncodeFrame(TStream& stream, const uint8_t* pixels, int width, int height, bool interlaced,
                   int bitsPerPixel, int colorCount);

 protected:
  virtual void PutCode(int code);
  virtual void Clear();
  virtual void Encode() = 0;

  // The next pixel in walk order; false at the end.
  bool NextPixel(int& c) {
    if (FCountdown == 0 && !NextRow()) return false;
    --FCountdown;
    c = *FPixel++;
    if (c >= ColorCount) throw GIFException("Color not in color table");
    return true;
  }

  // The next row in walk order and its pixels; nullptr at the end.
  const uint8_t* TakeRow();

  int MinCodeSize = 0, InitialCodeBits = 0, CodeBits = 0, WidthLimit = 0;
  int ClearCode = 0, EndCode = 0, FirstFreeCode = 0;
  bool JustCleared = false;
  int ColorCount = 0;
  int FWidth = 0;
  TGIFWriter* FWriter = nullptr;
  // Bits not yet written, the first in the lowest bit.
  uint32_t FOutBucket = 0;
  int FOutBitCount = 0;

 private:
  bool NextRow();

  const uint8_t* FPixels = nullptr;
  const uint8_t* FPixel = nullptr;
  int FCountdown = 0;
  std::unique_ptr<TGIFRowWalker> FRows;
  bool FInterlaced = false;
};

class TLZWEncoder : public TGIFEncoder {
 protected:
  void PutCode(int code) override;
  void Encode() override;

 private:
  int FreeCode = 0;
};

class TRLEEncoder : public TGIFEncoder {
 protected:
  void Clear() override;
  void Encode() override;

 private:
  void OutputPlain(int code);
  void FlushRun(int count);
  void FlushFromClear(int count);
  void FlushClearOrRepeat(int count);
  void FlushWithTable(int count);
  void ResetClearLimit();
  int Triangle(int count) const;

  int RunPixel = 0, CodesSinceClear = 0, BumpAt = 0, BumpAtStart = 0, ClearAt = 0, ClearAtStart = 0;
  int MaxCodesBeforeClear = 0, RunTableMax = 0, RunTablePixel = 0;
};
