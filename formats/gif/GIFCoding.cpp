#include "formats/gif/GIFCoding.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int TableSize = 4096;

// Decoder state for one frame. The bit buffer is refilled byte by byte from
// the sub-blocks until a whole code is there, so sub-blocks of any length work.
class TLZWDecoder {
 public:
  TLZWDecoder(TGIFReader& reader, const TGIFWarningEvent& warning) : R(reader), Warning(warning) {}
  void Decode(uint8_t* pixels, int width, int height, bool interlaced);

 private:
  void Warn(const char* message) {
    if (Warning) Warning(message);
  }
  int NextCode();
  int NextString();
  void ResetTable();
  void DecodeContiguous(uint8_t* out, size_t total);

  TGIFReader& R;
  const TGIFWarningEvent& Warning;
  int MinCodeSize = 0, ClearCode = 0, EndCode = 0, CodeSize = 0, CodeLimit = 0, FreeCode = 0;
  int OldCode = 0, FirstCode = 0;
  bool FirstCall = true, DataDone = false, ZeroBlockSeen = false;
  uint64_t Bits = 0;
  int BitCount = 0;
  uint8_t Block[256];
  int BlockLen = 0, BlockPos = 0;
  uint16_t Prefix[TableSize];
  uint8_t Suffix[TableSize];
  uint8_t Stack[TableSize + 2];
  int Sp = 0;
  // For the rows of a plain frame, one run of bytes: where each table code's
  // string already stands in the picture, and its length.
  uint32_t Start[TableSize];
  uint16_t Length[TableSize];
};

// Codes of CodeSize bits, least significant bit first; -1 when the data ends.
int TLZWDecoder::NextCode() {
  while (BitCount < CodeSize) {
    if (BlockPos == BlockLen) {
      if (DataDone) {
        Warn("Decoder bit buffer under-run");
        return -1;
      }
      uint8_t n = 0;
      if (!R.ReadByte(n)) {
        Warn("Premature end of data");
        DataDone = true;
        return -1;
      }
      if (n == 0) {
        ZeroBlockSeen = DataDone = true;
        continue;
      }
      BlockLen = int(R.ReadSome(Block, n));
      BlockPos = 0;
      if (BlockLen < n) {
        Warn("Premature end of data");
        if (BlockLen == 0) DataDone = true;
      }
      continue;
    }
    // Every byte of this block that fits: the slow road above only for the next block.
    do {
      Bits |= uint64_t(Block[BlockPos++]) << BitCount;
      BitCount += 8;
    } while (BitCount <= 56 && BlockPos < BlockLen);
  }
  const int code = int(Bits & ((1u << CodeSize) - 1));
  Bits >>= CodeSize;
  BitCount -= CodeSize;
  return code;
}

void TLZWDecoder::ResetTable() {
  for (int i = 0; i < ClearCode; ++i) {
    Prefix[i] = 0;
    Suffix[i] = uint8_t(i);
  }
  CodeSize = MinCodeSize + 1;
  CodeLimit = 2 * ClearCode;
  FreeCode = ClearCode + 2;
  Sp = 0;
}

// Pushes the next code's string on the stack (last pixel at the bottom).
// Answers the number of pixels pushed, or a negative value that stops
// decoding: -1 data ended, -2 end code, -3 corrupt code.
int TLZWDecoder::NextString() {
  int code = FirstCall ? ClearCode : NextCode();
  FirstCall = false;
  if (code < 0) return code;
  if (code == ClearCode) {
    ResetTable();
    do code = NextCode();
    while (code == ClearCode);
    if (code < 0) return code;
    if (code == EndCode) return -2;
    if (code > ClearCode) return -3;  // nothing is defined yet
    FirstCode = OldCode = code;
    Stack[Sp++] = uint8_t(code);
    return 1;
  }
  if (code == EndCode) return -2;
  if (code > FreeCode) return -3;
  const int inCode = code;
  if (code == FreeCode) {
    Stack[Sp++] = uint8_t(FirstCode);
    code = OldCode;
  }
  // The walk keeps its stack depth in a register: stores through the byte stack
  // could otherwise alias the member.
  int sp = Sp;
  while (code >= ClearCode) {
    // Codes below FreeCode have smaller prefixes, so the walk ends; the bound
    // keeps a broken table from running past the stack.
    const int prefix = Prefix[code];
    if (sp >= TableSize || prefix == code) throw GIFException("Circular decoder table entry");
    Stack[sp++] = Suffix[code];
    code = prefix;
  }
  FirstCode = code;
  Stack[sp++] = uint8_t(code);
  Sp = sp;
  if (FreeCode < TableSize) {
    Prefix[FreeCode] = uint16_t(OldCode);
    Suffix[FreeCode] = uint8_t(FirstCode);
    ++FreeCode;
    if (FreeCode >= CodeLimit && CodeLimit < TableSize) {
      CodeLimit *= 2;
      ++CodeSize;
    }
  }
  OldCode = inCode;
  return Sp;
}

// The codes of NextString, but each string copied from where it already stands
// in the picture instead of walked down its prefixes: a new code's string is
// the one written just before plus the first byte written after it.
void TLZWDecoder::DecodeContiguous(uint8_t* out, size_t total) {
  size_t x = 0, prevAt = 0, prevLength = 0;
  auto stop = [&](int why) {
    // An end code or an undefined code among the pixels cuts the frame short
    // like missing data does.
    if (why != -1) Warn("Premature end of data");
  };
  while (x < total) {
    int code = FirstCall ? ClearCode : NextCode();
    FirstCall = false;
    if (code < 0) return stop(code);
    if (code == ClearCode) {
      ResetTable();
      do code = NextCode();
      while (code == ClearCode);
      if (code < 0) return stop(code);
      if (code == EndCode) return stop(-2);
      if (code > ClearCode) return stop(-3);  // nothing is defined yet
      OldCode = code;
      out[x] = uint8_t(code);
      prevAt = x++, prevLength = 1;
      continue;
    }
    if (code == EndCode) return stop(-2);
    if (code > FreeCode) return stop(-3);
    size_t length;
    const size_t room = total - x;
    if (code < ClearCode) {
      length = 1;
      out[x] = uint8_t(code);
    } else if (code < FreeCode) {
      length = Length[code];
      std::memcpy(out + x, out + Start[code], std::min(length, room));  // ends at or before x
    } else {  // the code being defined: the last string and its own first byte
      length = prevLength + 1;
      const uint8_t* from = out + prevAt;
      for (size_t i = 0, n = std::min(length, room); i < n; ++i) out[x + i] = from[i];
    }
    if (FreeCode < TableSize) {
      Start[FreeCode] = uint32_t(prevAt);
      Length[FreeCode] = uint16_t(prevLength + 1);
      ++FreeCode;
      if (FreeCode >= CodeLimit && CodeLimit < TableSize) {
        CodeLimit *= 2;
        ++CodeSize;
      }
    }
    OldCode = code;
    prevAt = x, prevLength = length;
    x += std::min(length, room);
  }
}

void TLZWDecoder::Decode(uint8_t* pixels, int width, int height, bool interlaced) {
  uint8_t minCodeSize;
  if (!R.ReadByte(minCodeSize)) return;
  if (minCodeSize > MaxGIFMinCodeSize) throw GIFException("Unsupported LZW code size");
  MinCodeSize = minCodeSize;
  ClearCode = 1 << MinCodeSize;
  EndCode = ClearCode + 1;
  ResetTable();
  if (!interlaced && width > 0 && height > 0) {
    DecodeContiguous(pixels, size_t(width) * size_t(height));
    if (!DataDone) R.SkipSubBlocks();
    return;
  }
  bool stopped = false;
  for (TGIFRowWalker rows(height, interlaced); rows.Row() >= 0 && !stopped; rows.Next()) {
    uint8_t* dst = pixels + size_t(rows.Row()) * size_t(width);
    int x = 0;
    while (x < width) {
      if (Sp == 0) {
        const int got = NextString();
        if (got < 0) {
          // An end code or an undefined code among the pixels cuts the frame
          // short like missing data does.
          if (got != -1) Warn("Premature end of data");
          stopped = true;
          break;
        }
      }
      const int n = Sp < width - x ? Sp : width - x;
      const uint8_t* top = Stack + Sp - 1;
      for (int k = 0; k < n; ++k) dst[x + k] = top[-k];
      x += n;
      Sp -= n;
    }
  }
  // Whatever follows the pixels (the end code, stray codes) is skipped with
  // the rest of the sub-blocks, so the next block is read from its start.
  if (!DataDone) R.SkipSubBlocks();
}

}  // namespace

void DecodeGIFPixels(TGIFReader& reader, uint8_t* pixels, int width, int height, bool interlaced,
                     const TGIFWarningEvent& warning) {
  auto decoder = std::make_unique<TLZWDecoder>(reader, warning);
  decoder->Decode(pixels, width, height, interlaced);
}

// The k-th code after a clear stands for at most k pixels (each table entry
// is one pixel longer than an earlier one) and is read with at least as many
// bits as the table's next free code needs. No code therefore gives more than
// 4096 pixels per 12 bits, whatever the clears.
int64_t GIFPixelsCodable(TGIFReader reader) {
  uint8_t minCodeSize;
  if (!reader.ReadByte(minCodeSize)) return 0;
  if (minCodeSize > MaxGIFMinCodeSize) throw GIFException("Unsupported LZW code size");
  int64_t bytes = 0;
  uint8_t n;
  while (reader.ReadByte(n) && n != 0) {
    bytes += std::min<int64_t>(n, reader.Remaining());
    reader.Skip(n);
  }
  return (bytes * 8 * TableSize + 11) / 12;
}

TGIFRowWalker::TGIFRowWalker(int height, bool interlaced) : FHeight(height), FInterlaced(interlaced) {
  if (height <= 0) FRow = -1;
}

void TGIFRowWalker::Next() {
  if (FRow < 0) return;
  if (!FInterlaced) {
    if (++FRow >= FHeight) FRow = -1;
    return;
  }
  static constexpr int Start[4] = {0, 4, 2, 1};
  static constexpr int Step[4] = {8, 8, 4, 2};
  FRow += Step[FPass];
  while (FRow >= FHeight) {
    if (++FPass > 3) {
      FRow = -1;
      return;
    }
    FRow = Start[FPass];
  }
}

// --- Sub-block writer ---

int64_t TGIFWriter::Read(void*, int64_t) { throw GIFException("Invalid stream operation"); }
int64_t TGIFWriter::Seek(int64_t, TSeekOrigin) { throw GIFException("Invalid stream operation"); }
void TGIFWriter::SetSize(int64_t) { throw GIFException("Invalid stream operation"); }

int64_t TGIFWriter::Write(const void* buffer, int64_t count) {
  const uint8_t* p = static_cast<const uint8_t*>(buffer);
  for (int64_t left = count; left > 0;) {
    const int n = int(std::min<int64_t>(left, 255 - FCount));
    std::memcpy(FBuffer + 1 + FCount, p, size_t(n));
    FCount += n, p += n, left -= n;
    if (FCount == 255) FlushBlock();
  }
  return count;
}

void TGIFWriter::FlushBlock() {
  if (FCount == 0) return;
  FBuffer[0] = uint8_t(FCount);
  FDest.WriteBuffer(FBuffer, FCount + 1);
  FCount = 0;
}

// --- Code table of the LZW encoder ---

// The program's table: 8009 slots, probes by doubling (slot 0 going to 8008).
// 2 has order 4004 modulo 8009, so the slots but 0 form two cycles of 4004: the
// half holding 1 (and 8008) and the rest. A key's insertion fails when the
// cycle of its first slot is full, which counting the entries of each half tells.
namespace {
constexpr int kOldSlots = 8009, kCycle = THashTable::kCycle;

// Bit f set when slot f lies on the cycle holding 1.
struct THalfBits {
  uint64_t Bits[(kOldSlots + 63) / 64] = {};
  constexpr THalfBits() {
    for (int i = 1, k = 0; k < kCycle; ++k, i = 2 * i % kOldSlots) Bits[i >> 6] |= uint64_t(1) << (i & 63);
  }
  constexpr bool Has(int f) const { return (Bits[f >> 6] >> (f & 63)) & 1; }
};
constexpr THalfBits InHalf;
}  // namespace

THashTable::THashTable() : F(std::make_unique<TStore>()) {
  static_assert(((kOdd * kOddInverse) & 0xFFF) == 1, "scrambling must be a bijection");
  static_assert(((4095 + 1) * kOdd - 1) % 4096 == 4095, "4095 must stay 4095");
  std::fill(std::begin(F->Slots), std::end(F->Slots), kEmpty);
  std::fill(std::begin(F->Last), std::end(F->Last), 0);
}

void THashTable::Clear() {
  for (int k = 0; k < FCount; ++k) F->Slots[F->Used[k]] = kEmpty;
  FCount = 0;
  FHalf = FOther = 0;
  FZero = FCounted = false;
}

// The halves are counted from the first key that could be refused on, the
// earlier keys in their order.
bool THashTable::RoomInOldTable(uint32_t key) {
  auto add = [this](uint32_t k) {
    const int f = int((k ^ (k >> 4)) % kOldSlots);
    if (f == 0 && !FZero) {
      FZero = true;
      return true;
    }
    int& count = f != 0 && !InHalf.Has(f) ? FOther : FHalf;
    if (count == kCycle) return false;
    ++count;
    return true;
  };
  if (FCount >= 4095) return false;
  if (!FCounted) {
    for (int i = 0; i < FCount; ++i) {
      const uint32_t k = F->Keys[F->Slots[F->Used[i]] & 0xFFF];
      add((Unscramble(k >> 8) << 8) | (k & 0xFF));
    }
    FCounted = true;
  }
  return add(key);
}

// --- Encoders ---

namespace {
// The first of the n pixels at row not below colorCount, or row + n. The
// maximum of the row is found first, sixteen lanes at a time: loops the
// compiler vectorises.
const uint8_t* FirstOutside(const uint8_t* row, int n, int colorCount) {
  uint8_t lanes[16] = {};
  int i = 0;
  for (; i + 16 <= n; i += 16)
    for (int k = 0; k < 16; ++k) lanes[k] = std::max(lanes[k], row[i + k]);
  uint8_t most = 0;
  for (uint8_t lane : lanes) most = std::max(most, lane);
  for (; i < n; ++i) most = std::max(most, row[i]);
  if (int(most) < colorCount) return row + n;
  return std::find_if(row, row + n, [colorCount](uint8_t c) { return c >= colorCount; });
}
}  // namespace

void TGIFEncoder::EncodeFrame(TStream& stream, const uint8_t* pixels, int width, int height, bool interlaced,
                              int bitsPerPixel, int colorCount) {
  MinCodeSize = bitsPerPixel < 2 ? 2 : bitsPerPixel;
  if (MinCodeSize > 8) throw GIFException("Unsupported LZW code size");
  ColorCount = colorCount;
  InitialCodeBits = MinCodeSize + 1;
  ClearCode = 1 << MinCodeSize;
  EndCode = ClearCode + 1;
  FirstFreeCode = ClearCode + 2;
  WriteU8(stream, uint8_t(MinCodeSize));
  CodeBits = InitialCodeBits;
  WidthLimit = (1 << CodeBits) - 1;
  FOutBucket = 0;
  FOutBitCount = 0;
  JustCleared = false;
  FPixels = FPixel = pixels;
  FWidth = width;
  FCountdown = 0;
  FInterlaced = interlaced;
  FRows = std::make_unique<TGIFRowWalker>(height, interlaced);
  TGIFWriter writer(stream);
  FWriter = &writer;
  if (pixels && width > 0 && height > 0) Encode();
  PutCode(EndCode);
  writer.FlushBlock();
  FWriter = nullptr;
  FRows.reset();
  WriteU8(stream, 0);
}

const uint8_t* TGIFEncoder::TakeRow() {
  const int row = FRows->Row();
  if (row < 0) return nullptr;
  FRows->Next();
  return FPixels + size_t(row) * size_t(FWidth);
}

bool TGIFEncoder::NextRow() {
  const int row = FRows->Row();
  if (row < 0) return false;
  FPixel = FPixels + size_t(row) * size_t(FWidth);
  FCountdown = FWidth;
  FRows->Next();
  return true;
}

void TGIFEncoder::PutCode(int code) {
  if (FOutBitCount == 0)
    FOutBucket = uint32_t(code);
  else
    FOutBucket = (FOutBucket & ((1u << FOutBitCount) - 1)) | (uint32_t(code) << FOutBitCount);
  FOutBitCount += CodeBits;
  while (FOutBitCount >= 8) {
    FWriter->WriteByte(uint8_t(FOutBucket));
    FOutBucket >>= 8;
    FOutBitCount -= 8;
  }
  if (code == EndCode && FOutBitCount > 0) {
    FWriter->WriteByte(uint8_t(FOutBucket));
    FOutBucket = 0;
    FOutBitCount = 0;
  }
}

void TGIFEncoder::Clear() {
  JustCleared = true;
  PutCode(ClearCode);
}

void TLZWEncoder::PutCode(int code) {
  TGIFEncoder::PutCode(code);
  if (JustCleared) {
    CodeBits = InitialCodeBits;
    WidthLimit = (1 << CodeBits) - 1;
    JustCleared = false;
  } else if (FreeCode > WidthLimit) {
    ++CodeBits;
    WidthLimit = CodeBits == 12 ? 4096 : (1 << CodeBits) - 1;
  }
}

// The codes of PutCode, packed here with no call per code and written a buffer
// at a time. The string so far is followed by its scrambled code: the one the
// table answers with and looks up by.
void TLZWEncoder::Encode() {
  THashTable table;
  uint64_t bits = FOutBucket & ((1u << FOutBitCount) - 1);
  int count = FOutBitCount;
  uint8_t buffer[4096 + 8];
  size_t used = 0;
  // Eight bytes stored whatever the count, the whole ones kept: no branch on
  // whether a code ends one byte or two.
  auto put = [&](int code) {
    bits |= uint64_t(code) << count;
    count += CodeBits;
    std::memcpy(buffer + used, &bits, 8);
    const int whole = count >> 3;
    used += size_t(whole);
    bits >>= 8 * whole;
    count &= 7;
    if (used > 4096 - 8) {
      FWriter->Write(buffer, int64_t(used));
      used = 0;
    }
  };
  auto clear = [&] {
    put(ClearCode);
    CodeBits = InitialCodeBits;
    WidthLimit = (1 << CodeBits) - 1;
    table.Clear();
    FreeCode = ClearCode + 2;
  };
  auto code = [&](int c) {
    put(c);
    if (FreeCode > WidthLimit) {
      ++CodeBits;
      WidthLimit = CodeBits == 12 ? 4096 : (1 << CodeBits) - 1;
    }
  };
  clear();
  bool started = false;
  uint32_t prefix = 0;  // scrambled
  for (const uint8_t* row = TakeRow(); row; row = TakeRow()) {
    const uint8_t* p = row;
    const uint8_t* end = row + FWidth;
    // Pixels outside the colour table are looked for a row at a time; the
    // pixels before the first are coded and their bytes written as before.
    const uint8_t* bad = ColorCount >= 256 ? end : FirstOutside(row, FWidth, ColorCount);
    if (!started && p < bad) {
      prefix = THashTable::Scramble(*p++);
      started = true;
    }
    for (; p < bad; ++p) {
      const uint32_t c = *p;
      uint32_t slot;
      const int found = table.FindScrambled(prefix, c, slot);
      if (found >= 0) [[likely]] {
        prefix = uint32_t(found);
        continue;
      }
      code(int(THashTable::Unscramble(prefix)));
      // A table with no room for the key is started afresh like a full one.
      if (FreeCode >= 4095 || !table.AddScrambled(slot, prefix, c, FreeCode))
        clear();
      else
        ++FreeCode;
      prefix = THashTable::Scramble(c);
    }
    if (bad != end) {
      FWriter->Write(buffer, int64_t(used));
      throw GIFException("Color not in color table");
    }
  }
  if (started) code(int(THashTable::Unscramble(prefix)));
  FWriter->Write(buffer, int64_t(used));
  FOutBucket = uint32_t(bits);
  FOutBitCount = count;
  JustCleared = false;
}

void TRLEEncoder::Clear() {
  TGIFEncoder::Clear();
  CodeBits = InitialCodeBits;
  BumpAt = BumpAtStart;
  ClearAt = ClearAtStart;
  CodesSinceClear = 0;
  RunTableMax = 0;
}

void TRLEEncoder::OutputPlain(int code) {
  JustCleared = false;
  PutCode(code);
  ++CodesSinceClear;
  if (CodesSinceClear >= BumpAt) {
    BumpAt += 1 << CodeBits;
    ++CodeBits;
  }
  if (CodesSinceClear >= ClearAt) Clear();
}

int TRLEEncoder::Triangle(int count) const {
  const int r = MaxCodesBeforeClear;
  const int per = r * (r + 1) / 2;
  int cost = 0;
  while (count >= per) {
    cost += r;
    count -= per;
  }
  if (count > 0) {
    int k = 1;
    while (k * (k + 1) < 2 * count) ++k;
    cost += k;
  }
  return cost;
}

void TRLEEncoder::ResetClearLimit() {
  ClearAt = ClearAtStart;
  if (CodesSinceClear >= ClearAt) Clear();
}

void TRLEEncoder::FlushFromClear(int count) {
  ClearAt = MaxCodesBeforeClear;
  RunTablePixel = RunPixel;
  int k = 1;
  while (count > 0) {
    if (k == 1) {
      RunTableMax = 1;
      OutputPlain(RunPixel);
      --count;
    } else if (count >= k) {
      RunTableMax = k;
      OutputPlain(FirstFreeCode + k - 2);
      count -= k;
    } else if (count == 1) {
      ++RunTableMax;
      OutputPlain(RunPixel);
      count = 0;
    } else {
      ++RunTableMax;
      OutputPlain(FirstFreeCode + count - 2);
      count = 0;
    }
    k = CodesSinceClear == 0 ? 1 : k + 1;
  }
  ResetClearLimit();
}

void TRLEEncoder::FlushClearOrRepeat(int count) {
  if (1 + Triangle(count) < count) {
    Clear();
    FlushFromClear(count);
  } else {
    for (; count > 0; --count) OutputPlain(RunPixel);
  }
}

void TRLEEncoder::FlushWithTable(int count) {
  int reps = count / RunTableMax;
  int left = count % RunTableMax;
  int extra = left > 0 ? 1 : 0;
  if (CodesSinceClear + reps + extra > MaxCodesBeforeClear) {
    reps = MaxCodesBeforeClear - CodesSinceClear;
    left = count - reps * RunTableMax;
    extra = 1 + Triangle(left);
  }
  if (1 + Triangle(count) < reps + extra) {
    Clear();
    FlushFromClear(count);
    return;
  }
  ClearAt = MaxCodesBeforeClear;
  for (; reps > 0; --reps) OutputPlain(FirstFreeCode + RunTableMax - 2);
  if (left > 0) {
    if (JustCleared)
      FlushFromClear(left);
    else if (left == 1)
      OutputPlain(RunPixel);
    else
      OutputPlain(FirstFreeCode + left - 2);
  }
  ResetClearLimit();
}

void TRLEEncoder::FlushRun(int count) {
  if (count == 1)
    OutputPlain(RunPixel);
  else if (JustCleared)
    FlushFromClear(count);
  else if (RunTableMax > 1 && RunTablePixel == RunPixel)
    FlushWithTable(count);
  else
    FlushClearOrRepeat(count);
}

void TRLEEncoder::Encode() {
  BumpAtStart = ClearCode - 1;
  ClearAtStart = MinCodeSize > 3 ? ClearCode - 2 : 9;
  MaxCodesBeforeClear = 4095 - FirstFreeCode;
  Clear();
  int run = 0;
  int c;
  while (NextPixel(c)) {
    if (run > 0 && c != RunPixel) {
      FlushRun(run);
      run = 0;
    }
    if (run > 0) {
      ++run;
    } else {
      RunPixel = c;
      run = 1;
    }
  }
  if (run > 0) FlushRun(run);
}
