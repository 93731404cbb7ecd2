#include "raster/pixels/DeflateWalk.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {
constexpr unsigned kMaxBits = 15;

constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// A table entry: the bits the symbol takes with its extra bits (low 5 bits)
// and what follows. Distances use kLiteral for "valid".
enum : uint16_t {
  kBitsMask = 31,
  kKindMask = 0xE0,
  kLiteral = 0x00,
  kLength = 0x20,
  kEnd = 0x40,
  kSlow = 0x60,  // code longer than the table, or none with this prefix
  kBad = 0x80,
};

uint16_t LitLenEntry(unsigned sym, unsigned bits) {
  if (sym < 256) return uint16_t(bits | kLiteral);
  if (sym == 256) return uint16_t(bits | kEnd);
  if (sym <= 285) return uint16_t((bits + kLengthExtra[sym - 257]) | kLength);
  return kBad;
}

uint16_t DistanceEntry(unsigned sym, unsigned bits) {
  return sym < 30 ? uint16_t((bits + kDistanceExtra[sym]) | kLiteral) : kBad;
}

// Little-endian bit reader over a bounded buffer; bytes past the end read as
// zeros, and a refill reports once the position has gone past the end.
struct TBits {
  const uint8_t* Data;
  size_t Size;
  size_t Pos = 0;  // bytes taken into Buf
  uint64_t Buf = 0;
  unsigned Count = 0;

  // At least 56 bits in Buf; false once bits past the end were consumed.
  bool Refill() {
    if (Pos + 8 <= Size) {
      uint64_t w = 0;
      if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&w, Data + Pos, 8);
      } else {
        for (unsigned i = 0; i < 8; ++i) w |= uint64_t(Data[Pos + i]) << (8 * i);
      }
      Buf |= w << Count;
      Pos += (63 - Count) >> 3;
      Count |= 56;
      return true;
    }
    while (Count < 56) {
      Buf |= uint64_t(Pos < Size ? Data[Pos] : 0) << Count;
      ++Pos, Count += 8;
    }
    return BitPos() <= uint64_t(Size) * 8;
  }
  void Drop(unsigned n) {
    Buf >>= n;
    Count -= n;
  }
  uint64_t BitPos() const { return uint64_t(Pos) * 8 - Count; }
  void SeekByte(size_t at) {
    Pos = at;
    Buf = 0;
    Count = 0;
  }
};

// A canonical Huffman code with a table of its codes up to Bits long; the
// longer ones go bit by bit. Literal/length codes want a wide table, distance
// codes (30 symbols) a narrow one: the tables are rebuilt for every block.
template <unsigned Bits>
struct THuffman {
  static constexpr unsigned kSize = 1u << Bits;
  uint16_t Count[kMaxBits + 1];
  uint16_t Symbol[288];
  uint16_t Table[kSize];
  bool LitLen = true;

  // False for an over-subscribed code or an incomplete one other than a
  // single code of one bit (which inflaters accept).
  bool Build(const uint8_t* lengths, unsigned n, bool litLen) {
    LitLen = litLen;
    std::memset(Count, 0, sizeof Count);
    for (unsigned s = 0; s < n; ++s) ++Count[lengths[s]];
    Count[0] = 0;
    int left = 1;
    unsigned maxLen = 0;
    for (unsigned len = 1; len <= kMaxBits; ++len) {
      left = 2 * left - Count[len];
      if (left < 0) return false;
      if (Count[len]) maxLen = len;
    }
    if (left > 0 && maxLen > 1) return false;
    uint16_t offset[kMaxBits + 2] = {};
    uint32_t next[kMaxBits + 1] = {};
    for (unsigned len = 1, code = 0; len <= kMaxBits; ++len) {
      offset[len + 1] = uint16_t(offset[len] + Count[len]);
      code = (code + Count[len - 1]) << 1;
      next[len] = code;
    }
    // A complete code fills every entry; the gaps of an incomplete one go slow.
    if (left > 0) std::fill(Table, Table + kSize, uint16_t(kSlow));
    for (unsigned s = 0; s < n; ++s) {
      const unsigned len = lengths[s];
      if (!len) continue;
      Symbol[offset[len]++] = uint16_t(s);
      const uint32_t code = next[len]++;
      uint32_t rev = 0;
      for (unsigned i = 0; i < len; ++i) rev |= ((code >> i) & 1u) << (len - 1 - i);
      if (len > Bits) {
        Table[rev & (kSize - 1)] = kSlow;  // the prefix of its longer codes
        continue;
      }
      const uint16_t e = litLen ? LitLenEntry(s, len) : DistanceEntry(s, len);
      for (uint32_t i = rev; i < kSize; i += 1u << len) Table[i] = e;
    }
    return true;
  }

  // Bit by bit through the canonical code. Needs 15 bits in Buf; the entry it
  // gives counts the extra bits only.
  uint16_t Slow(TBits& b) const {
    int code = 0, first = 0, index = 0;
    for (unsigned len = 1; len <= kMaxBits; ++len) {
      code |= int(b.Buf & 1);
      b.Drop(1);
      const int count = Count[len];
      if (code - count < first) {
        const unsigned sym = Symbol[index + code - first];
        return LitLen ? LitLenEntry(sym, 0) : DistanceEntry(sym, 0);
      }
      index += count;
      first = (first + count) << 1;
      code <<= 1;
    }
    return kBad;
  }
};
using TLitLenCode = THuffman<10>;
using TDistanceCode = THuffman<8>;

struct TFixedCodes {
  TLitLenCode LitLen;
  TDistanceCode Distance;
  TFixedCodes() {
    uint8_t l[288];
    for (unsigned s = 0; s < 288; ++s) l[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    LitLen.Build(l, 288, true);
    uint8_t d[32];
    std::memset(d, 5, sizeof d);
    Distance.Build(d, 32, false);
  }
};

bool ReadDynamicCodes(TBits& b, TLitLenCode& litLen, TDistanceCode& distance) {
  if (!b.Refill()) return false;
  const unsigned nLit = unsigned(b.Buf & 31) + 257, nDist = unsigned((b.Buf >> 5) & 31) + 1,
                 nCode = unsigned((b.Buf >> 10) & 15) + 4;
  b.Drop(14);
  if (nLit > 286 || nDist > 30) return false;
  uint8_t codeLengths[19] = {};
  for (unsigned i = 0; i < nCode; ++i) {
    if (!b.Refill()) return false;
    codeLengths[kCodeLengthOrder[i]] = uint8_t(b.Buf & 7);
    b.Drop(3);
  }
  // The code-length code must be complete; entries hold symbol << 5 | bits.
  uint16_t count[8] = {}, next[8] = {};
  for (uint8_t l : codeLengths) ++count[l];
  count[0] = 0;
  int left = 1;
  for (unsigned len = 1; len <= 7; ++len) {
    left = 2 * left - count[len];
    if (left < 0) return false;
  }
  if (left != 0) return false;
  for (unsigned len = 1, code = 0; len <= 7; ++len) next[len] = uint16_t(code = (code + count[len - 1]) << 1);
  uint16_t table[128];
  for (unsigned s = 0; s < 19; ++s) {
    const unsigned len = codeLengths[s];
    if (!len) continue;
    const unsigned code = next[len]++;
    unsigned rev = 0;
    for (unsigned i = 0; i < len; ++i) rev |= ((code >> i) & 1u) << (len - 1 - i);
    for (unsigned i = rev; i < 128; i += 1u << len) table[i] = uint16_t(s << 5 | len);
  }
  uint8_t lengths[286 + 30];
  for (unsigned i = 0; i < nLit + nDist;) {
    if (!b.Refill()) return false;
    const uint16_t e = table[b.Buf & 127];
    b.Drop(e & 31);
    const unsigned sym = e >> 5;
    unsigned repeat = 1, value = sym;
    if (sym == 16) {
      if (i == 0) return false;
      value = lengths[i - 1], repeat = 3 + unsigned(b.Buf & 3);
      b.Drop(2);
    } else if (sym == 17) {
      value = 0, repeat = 3 + unsigned(b.Buf & 7);
      b.Drop(3);
    } else if (sym == 18) {
      value = 0, repeat = 11 + unsigned(b.Buf & 127);
      b.Drop(7);
    }
    if (repeat > nLit + nDist - i) return false;
    std::memset(lengths + i, int(value), repeat);
    i += repeat;
  }
  if (lengths[256] == 0) return false;
  return litLen.Build(lengths, nLit, true) && distance.Build(lengths + nLit, nDist, false);
}

// Runs over a Huffman block's symbols to its end-of-block code. The reader's
// state lives in locals here: through the reference, every byte read could
// alias it and the compiler would keep it in memory.
bool SkipSymbols(TBits& bits, const TLitLenCode& litLen, const TDistanceCode& distance) {
  TBits b = bits;
  for (;;) {
    // 56 bits hold a length with its extra bits (20) and a distance with its (28).
    if (!b.Refill()) return false;
    uint16_t e = litLen.Table[b.Buf & (TLitLenCode::kSize - 1)];
    // Literals come in runs: take a second one from the same refill when it is there.
    if ((e & kKindMask) == kLiteral) {
      b.Drop(e & kBitsMask);
      e = litLen.Table[b.Buf & (TLitLenCode::kSize - 1)];
      if ((e & kKindMask) == kLiteral) {
        b.Drop(e & kBitsMask);
        continue;
      }
      if (b.Count < 48) continue;  // a length and a distance may not fit: refill first
    }
    if ((e & kKindMask) == kSlow) e = litLen.Slow(b);
    b.Drop(e & kBitsMask);
    switch (e & kKindMask) {
      case kLiteral:
        continue;
      case kEnd:
        bits = b;
        return true;
      case kLength:
        break;
      default:
        return false;
    }
    e = distance.Table[b.Buf & (TDistanceCode::kSize - 1)];
    if ((e & kKindMask) == kSlow) e = distance.Slow(b);
    if (e & kBad) return false;
    b.Drop(e & kBitsMask);
  }
}
}  // namespace

bool WalkDeflate(const uint8_t* data, size_t size, TDeflateBlocks& blocks) {
  static const TFixedCodes fixed;
  blocks.Starts.clear();
  blocks.End = 0;
  TBits b{data, size};
  TLitLenCode litLen;
  TDistanceCode distance;
  for (bool last = false; !last;) {
    if (!b.Refill()) return false;
    blocks.Starts.push_back(b.BitPos());
    last = b.Buf & 1;
    const unsigned type = unsigned(b.Buf >> 1) & 3;
    b.Drop(3);
    if (type == 0) {
      b.Drop(b.Count & 7);
      if (!b.Refill()) return false;
      const unsigned len = unsigned(b.Buf & 0xFFFF), complement = unsigned(b.Buf >> 16) & 0xFFFF;
      b.Drop(32);
      if (len != (~complement & 0xFFFF)) return false;
      const uint64_t end = b.BitPos() / 8 + len;
      if (end > size) return false;
      b.SeekByte(size_t(end));
    } else if (type == 1) {
      if (!SkipSymbols(b, fixed.LitLen, fixed.Distance)) return false;
    } else if (type == 2) {
      if (!ReadDynamicCodes(b, litLen, distance) || !SkipSymbols(b, litLen, distance)) return false;
    } else {
      return false;
    }
  }
  blocks.End = b.BitPos();
  return blocks.End <= uint64_t(size) * 8 && (blocks.End + 7) / 8 == size;
}
