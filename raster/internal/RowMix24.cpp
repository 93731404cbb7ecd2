/*
 * Runs the per-byte mixing rules over whole rows, and moves mask bytes between one and three
 * copies per pixel. The vector routines work through full blocks and finish the remainder with a
 * scalar loop that follows the same rule, so row lengths need not be multiples of a block.
 * MixRowMasked joins the pieces: MaskCover classifies a chunk, SpreadFirstBytes widens its mask,
 * and MixBytesMasked mixes it. No state is kept between calls.
 */
#include "raster/internal/RowMix24.h"

#include <algorithm>
#include <cstring>

#include "raster/internal/SimdClones.h"

namespace rowmix {

namespace {

constexpr size_t Block = 32;  // bytes per vectorised block: one AVX2 register

typedef uint8_t TBytes16 __attribute__((vector_size(16)));
// Alignment 1 and may_alias allow loads and stores at any byte address of a row; TBytes16 itself
// would require 16-byte alignment.
typedef uint8_t TBytes16U __attribute__((vector_size(16), aligned(1), may_alias));

inline TBytes16 Load16(const uint8_t* p) { return *reinterpret_cast<const TBytes16U*>(p); }
inline void Store16(uint8_t* p, TBytes16 v) { *reinterpret_cast<TBytes16U*>(p) = v; }

}  // namespace

QD_SIMD_CLONES
TCover MaskCover(const uint8_t* m, size_t Bytes) {
  // Lane-wise AND and OR over blocks, folded at the end.
  uint8_t all[Block], any[Block];
  // 255 and 0 are the neutral values of AND and OR, so blocks that never ran do not affect the
  // fold below.
  for (size_t j = 0; j < Block; ++j) all[j] = 255, any[j] = 0;
  size_t i = 0;
  for (; i + Block <= Bytes; i += Block)
    for (size_t j = 0; j < Block; ++j) {
      all[j] &= m[i + j];
      any[j] |= m[i + j];
    }
  unsigned a = 255, o = 0;
  for (; i < Bytes; ++i) a &= m[i], o |= m[i];
  for (size_t j = 0; j < Block; ++j) a &= all[j], o |= any[j];
  // AND stays 255 only if every byte is 255, and OR stays 0 only if every byte is 0. An empty run
  // also ends with 255 and so counts as hidden.
  if (a == 255) return cvHidden;
  return o == 0 ? cvShown : cvPartial;
}

QD_SIMD_CLONES
void SpreadFirstBytes(const uint8_t* M, size_t Pixels, uint8_t* Out) {
  size_t i = 0;
  // 16 pixels: 48 bytes in three registers, each output byte taken from the
  // first byte of its pixel.
  for (; i + 16 <= Pixels; i += 16) {
    const uint8_t* m = M + 3 * i;
    const TBytes16 a = Load16(m), b = Load16(m + 16), c = Load16(m + 32);
    // Indexes 0..15 pick from the first operand and 16..31 from the second. Sixteen is not a
    // multiple of three, so pixel 5 (byte 15) is split: one copy ends this register and two start
    // the next.
    Store16(Out + 3 * i, __builtin_shufflevector(a, a, 0, 0, 0, 3, 3, 3, 6, 6, 6, 9, 9, 9, 12, 12, 12, 15));
    Store16(Out + 3 * i + 16,
            __builtin_shufflevector(a, b, 15, 15, 18, 18, 18, 21, 21, 21, 24, 24, 24, 27, 27, 27, 30, 30));
    // Here b is the first operand, so index 14 is byte 30 of the block and 17 is byte 33.
    Store16(Out + 3 * i + 32,
            __builtin_shufflevector(b, c, 14, 17, 17, 17, 20, 20, 20, 23, 23, 23, 26, 26, 26, 29, 29, 29));
  }
  for (; i < Pixels; ++i) Out[3 * i] = Out[3 * i + 1] = Out[3 * i + 2] = M[3 * i];
}

QD_SIMD_CLONES
void PackFirstBytes(const uint8_t* M, size_t Pixels, uint8_t* Out) {
  size_t i = 0;
  for (; i + 16 <= Pixels; i += 16) {
    const uint8_t* m = M + 3 * i;
    const TBytes16 a = Load16(m), b = Load16(m + 16), c = Load16(m + 32);
    // Bytes 0, 3, .., 30 of a and b, then 33, .., 45 from c.
    const TBytes16 ab = __builtin_shufflevector(a, b, 0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 0, 0, 0, 0, 0);
    // Only the first 11 lanes of ab matter; its trailing zeros are filler. Index 17 is c's byte 1,
    // byte 33 of the block.
    Store16(Out + i, __builtin_shufflevector(ab, c, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 17, 20, 23, 26, 29));
  }
  for (; i < Pixels; ++i) Out[i] = M[3 * i];
}

QD_SIMD_CLONES
void SpreadPackedBytes(const uint8_t* P, size_t Pixels, uint8_t* Out) {
  size_t i = 0;
  for (; i + 16 <= Pixels; i += 16) {
    const TBytes16 p = Load16(P + i);
    // Bytes 5 and 10 straddle the registers: 5 is split one and two, 10 two and one.
    Store16(Out + 3 * i, __builtin_shufflevector(p, p, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5));
    Store16(Out + 3 * i + 16, __builtin_shufflevector(p, p, 5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10));
    Store16(Out + 3 * i + 32, __builtin_shufflevector(p, p, 10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15));
  }
  for (; i < Pixels; ++i) Out[3 * i] = Out[3 * i + 1] = Out[3 * i + 2] = P[i];
}

void GatherPixels(const uint8_t* Row, size_t RowBytes, const size_t* Cols, size_t N, uint8_t* Out) {
  size_t i = 0;
  // The fourth byte is surplus, overwritten by the next pixel or left in the spare byte of Out.
  // Since Cols grows, the first offset too near the end finishes this loop for good: in a 12-byte
  // row, offset 9 is copied as three bytes.
  for (; i < N && Cols[i] + 4 <= RowBytes; ++i) std::memcpy(Out + 3 * i, Row + Cols[i], 4);
  for (; i < N; ++i) std::memcpy(Out + 3 * i, Row + Cols[i], 3);
}

void GatherFirstBytes(const uint8_t* Row, const size_t* Cols, size_t N, uint8_t* Out) {
  for (size_t i = 0; i < N; ++i) {
    // The product repeats the byte three times, 0x80 giving 0x808080; in little-endian order the
    // zero byte comes fourth and the next pixel overwrites it.
    const uint32_t v = Row[Cols[i]] * 0x010101u;
    std::memcpy(Out + 3 * i, &v, 4);
  }
}

// d must not overlap r or ms, and Percent must not exceed 100, or the weight no longer fits a
// byte. Mask 0 at 50 percent weighs 127, which takes d = 100 towards r = 200 as far as 149.
QD_SIMD_CLONES
void MixBytesMasked(uint8_t* __restrict d, const uint8_t* __restrict r, const uint8_t* __restrict ms,
                    unsigned Percent, size_t N) {
  size_t i = 0;
  for (; i + Block <= N; i += Block)
    for (size_t j = i; j < i + Block; ++j) d[j] = MixByte255(d[j], r[j], MaskWeight(ms[j], Percent));
  for (; i < N; ++i) d[i] = MixByte255(d[i], r[i], MaskWeight(ms[i], Percent));
}

// Percent is narrowed to a byte to keep the arithmetic within 16 bits; 25 percent takes 200
// towards 100 to 175.
QD_SIMD_CLONES
void MixBytes100(uint8_t* __restrict d, const uint8_t* __restrict r, unsigned Percent, size_t N) {
  const uint8_t p = uint8_t(Percent);
  size_t i = 0;
  for (; i + Block <= N; i += Block)
    for (size_t j = i; j < i + Block; ++j) d[j] = MixByte100(d[j], r[j], p);
  for (; i < N; ++i) d[i] = MixByte100(d[i], r[i], p);
}

// p is indexed by byte, so a pixel's percent has to be stored three times to weigh its channels
// alike.
QD_SIMD_CLONES
void MixBytesPercents(uint8_t* __restrict d, const uint8_t* __restrict r, const uint8_t* __restrict p, size_t N) {
  size_t i = 0;
  for (; i + Block <= N; i += Block)
    for (size_t j = i; j < i + Block; ++j) d[j] = MixByte100(d[j], r[j], p[j]);
  for (; i < N; ++i) d[i] = MixByte100(d[i], r[i], p[i]);
}

void MixRowMasked(uint8_t* d, const uint8_t* s, const uint8_t* m, size_t N, unsigned Percent) {
  uint8_t ms[3 * ChunkPixels];
  for (size_t x = 0; x < N; x += ChunkPixels) {
    const size_t k = std::min(ChunkPixels, N - x);
    const size_t o = 3 * x;
    // The whole pixels' bytes decide the quick cases; partial chunks read the
    // first bytes only.
    const TCover cover = MaskCover(m + o, 3 * k);
    if (cover == cvHidden) continue;
    // Copying gives the same bytes as mixing, because weight 255 yields s exactly. Below 100
    // percent even a fully shown chunk must be mixed.
    if (cover == cvShown && Percent >= 100) {
      std::memcpy(d + o, s + o, 3 * k);
      continue;
    }
    SpreadFirstBytes(m + o, k, ms);
    MixBytesMasked(d + o, s + o, ms, Percent, 3 * k);
  }
}

}  // namespace rowmix
