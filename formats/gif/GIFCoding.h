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
//
// Codes are below 4095 and each is given to one key only between clears.
// Codes and prefixes are kept scrambled (a bijection of 0..4095 keeping 4095),
// so consecutive codes spread over the slots. Keys with the same home slot
// differ in their pixel, so a 16-bit slot holding the scrambled code and the
// entry's distance from home, with the pixel kept by code, tells the key: the
// slots (32 KB) stay in the first-level cache, and the writer follows a string
// by the scrambled code alone.
class THashTable {
 public:
  // Only once as many keys as one of its cycles of slots holds are in can the
  // program's table refuse one.
  static constexpr int kCycle = 4004;

  THashTable();
  void Clear();
  int Lookup(uint32_t key) const {  // the code, or -1
    uint32_t slot;
    const int found = FindScrambled(Scramble(key >> 8), key & 0xFF, slot);
    return found < 0 ? -1 : int(Unscramble(uint32_t(found)));
  }
  bool Insert(uint32_t key, int code) {  // false when no free slot is reachable
    const uint32_t prefix = Scramble(key >> 8), pixel = key & 0xFF;
    uint32_t slot;
    if (FindScrambled(prefix, pixel, slot) >= 0) return true;
    return AddScrambled(slot, prefix, pixel, code);
  }

  // Where the probes for a key start.
  static uint32_t FirstSlot(uint32_t key) { return Home(Scramble(key >> 8), key & 0xFF); }

  static uint32_t Scramble(uint32_t code) { return ((code + 1) * kOdd - 1) & 0xFFF; }
  static uint32_t Unscramble(uint32_t s) { return ((s + 1) * kOddInverse - 1) & 0xFFF; }
  // The scrambled code of (scrambled prefix, pixel), or -1 with the free slot
  // where it would go.
  int FindScrambled(uint32_t prefix, uint32_t pixel, uint32_t& slot) const {
    const uint32_t home = Home(prefix, pixel);
    const uint32_t s = F->Slots[home];
    if ((s >> 12) == 0 && F->Last[s & 0xFFF] == pixel) [[likely]]
      return int(s & 0xFFF);
    return Probe(home, prefix, pixel, slot);
  }
  // Insert at the slot FindScrambled gave.
  bool AddScrambled(uint32_t slot, uint32_t prefix, uint32_t pixel, int code) {
    if (FCount >= kCycle && !RoomInOldTable((Unscramble(prefix) << 8) | pixel)) return false;
    const uint32_t s = Scramble(uint32_t(code));
    const uint32_t d = slot - Home(prefix, pixel);
    F->Slots[slot] = uint16_t(((d < kFar ? d : kFar) << 12) | s);
    F->Last[s] = uint8_t(pixel);
    F->Keys[s] = (prefix << 8) | pixel;
    F->Used[FCount++] = uint16_t(slot);
    return true;
  }

 private:
  static uint32_t Home(uint32_t prefix, uint32_t pixel) { return prefix ^ ((pixel * 0x9E3779B1u) >> (32 - kBits)); }
  int Probe(uint32_t home, uint32_t prefix, uint32_t pixel, uint32_t& slot) const {
    const uint32_t key = (prefix << 8) | pixel;
    for (uint32_t d = 0;; ++d) {
      const uint32_t s = F->Slots[home + d];
      if (s == kEmpty) {
        slot = home + d;
        return -1;
      }
      const uint32_t code = s & 0xFFF;
      // Below kFar the distance gives the home slot, which with the pixel gives the prefix.
      if (d < kFar ? (s >> 12) == d && F->Last[code] == pixel : (s >> 12) == kFar && F->Keys[code] == key)
        return int(code);
    }
  }
  // Whether the program's table would have had room for the key; counts it
  // when so. Past 4095 keys (codes repeated) nothing more is taken.
  bool RoomInOldTable(uint32_t key);

  static constexpr uint32_t kOdd = 0x9E5;
  static constexpr uint32_t kOddInverse = [] {
    uint32_t x = 1;
    for (int i = 0; i < 4; ++i) x *= 2 - kOdd * x;
    return x & 0xFFF;
  }();
  static constexpr int kBits = 14;  // 2^14 home slots for at most 4095 keys
  static constexpr uint32_t kSlots = 1u << kBits;
  // The distance field saturates here; such entries are told by their whole key.
  static constexpr uint32_t kFar = 15;
  static constexpr uint16_t kEmpty = 0xFFFF;  // distance kFar with the scrambled 4095
  struct TStore {
    // Linear probes never wrap: past the last home slot come as many as there can be keys.
    uint16_t Slots[kSlots + 4096];
    uint8_t Last[4096];    // by scrambled code: the key's pixel
    uint32_t Keys[4096];   // by scrambled code: scrambled prefix << 8 | pixel
    uint16_t Used[4096];   // slots in insertion order
  };
  std::unique_ptr<TStore> F;
  int FCount = 0, FHalf = 0, FOther = 0;
  bool FZero = false, FCounted = false;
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
