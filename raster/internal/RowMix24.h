#pragma once
// The weighted mixing rules of BmpData24.h over whole rows: every byte of a
// row at once, in fixed-size blocks the compiler vectorises (with an AVX2 copy,
// see SimdClones.h). Each routine gives exactly the bytes of the one-pixel rule
// applied pixel by pixel. Masked rows go in chunks of ChunkPixels, whose mask
// bytes are looked at first: a chunk the mask hides is skipped and one it shows
// fully at full strength is copied. Also the moves between the first bytes
// of a 24-bit mask's pixels and packed bytes. Internal to raster/.
#include <cstddef>
#include <cstdint>

namespace rowmix {

// d + (r - d) x w div 255, truncated toward zero: |r - d| x w stays within 16
// bits and its quotient by 255 is taken without a division.
inline uint8_t MixByte255(uint8_t d, uint8_t r, uint8_t w) {
  const uint16_t t = uint16_t((d > r ? d - r : r - d) * w);
  const uint8_t q = uint8_t(uint16_t(t + 1 + (t >> 8)) >> 8);
  return uint8_t(r > d ? d + q : d - q);
}

// d + (r - d) x p div 100 for p within 0..100.
inline uint8_t MixByte100(uint8_t d, uint8_t r, uint8_t p) {
  const uint16_t t = uint16_t((d > r ? d - r : r - d) * p);
  const uint8_t q = uint8_t(t / 100);
  return uint8_t(r > d ? d + q : d - q);
}

// The weight out of 255 of mask byte m (0 shows, 255 hides) at Percent 0..100.
inline uint8_t MaskWeight(uint8_t m, unsigned Percent) { return uint8_t(uint16_t((255 - m) * Percent) / 100); }

constexpr size_t ChunkPixels = 64;

// What a run of mask bytes does: hides everything (all 255), shows everything
// (all 0) or neither.
enum TCover { cvHidden, cvPartial, cvShown };
TCover MaskCover(const uint8_t* m, size_t Bytes);

// Out[3i], Out[3i + 1], Out[3i + 2] = M[3i] for Pixels pixels: a 24-bit mask is
// read through the first byte of each pixel.
void SpreadFirstBytes(const uint8_t* M, size_t Pixels, uint8_t* Out);

// Out[i] = M[3i] for Pixels pixels, and back: Out[3i], Out[3i + 1], Out[3i + 2] = P[i].
void PackFirstBytes(const uint8_t* M, size_t Pixels, uint8_t* Out);
void SpreadPackedBytes(const uint8_t* P, size_t Pixels, uint8_t* Out);

// The pixels of Row at byte offsets Cols[0..N) (growing), side by side into
// Out, which holds 3N + 1 bytes: a pixel moves as four bytes where the row,
// RowBytes long, has one more after it. And the first bytes of those pixels,
// each written three times (a 24-bit grey mask's pixel), into 3N + 1 bytes.
void GatherPixels(const uint8_t* Row, size_t RowBytes, const size_t* Cols, size_t N, uint8_t* Out);
void GatherFirstBytes(const uint8_t* Row, const size_t* Cols, size_t N, uint8_t* Out);

// Asks for the lines of Row's bytes [First, Last] ahead of their use: a row
// sampled at a view's scale is read a few bytes a line, too sparsely for the
// hardware to run ahead of it by itself.
inline void PrefetchBytes(const uint8_t* Row, size_t First, size_t Last) {
  for (size_t o = First & ~size_t(63); o <= Last; o += 64) __builtin_prefetch(Row + o);
}

// N bytes: d := MixByte255(d, r, MaskWeight(ms, Percent)), one mask byte per byte.
void MixBytesMasked(uint8_t* d, const uint8_t* r, const uint8_t* ms, unsigned Percent, size_t N);
// N bytes: d := MixByte100(d, r, Percent).
void MixBytes100(uint8_t* d, const uint8_t* r, unsigned Percent, size_t N);
// N bytes: d := MixByte100(d, r, p), one percent per byte.
void MixBytesPercents(uint8_t* d, const uint8_t* r, const uint8_t* p, size_t N);

// N pixels of d mixed with s through the mask bytes m[0], m[3], ... at Percent
// (MixPixelMaskOpacity24 on each pixel, which leaves it alone at 255).
void MixRowMasked(uint8_t* d, const uint8_t* s, const uint8_t* m, size_t N, unsigned Percent);

}  // namespace rowmix
