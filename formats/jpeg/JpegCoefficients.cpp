/*
 * Turns picture rows into quantised JPEG coefficients, one band of MCU rows per call. Each row is
 * converted to luma and, for colour, full-resolution chroma, then padded to whole blocks; chroma
 * is averaged 2 x 2, and CodeBlocks transforms and divides the samples block by block. Scalar and
 * AVX2 versions of the conversion and the transform exist side by side and must agree to the last
 * integer, because the processor decides which one runs. The working rows live in a scratch buffer
 * that the caller passes in, and results go to the block rows named by the caller.
 */
#include "formats/jpeg/JpegCoefficients.h"

#include <algorithm>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "raster/internal/SimdClones.h"

#if defined(__x86_64__) && defined(__GNUC__)
// Set once at start-up from what the processor offers, then read by CodeBlocks and ConvertRow at
// each call. Clearing it selects the scalar code, which yields the same coefficients.
bool JpegVectorTransform = __builtin_cpu_supports("avx2");
#else
bool JpegVectorTransform = false;
#endif

namespace {

// 16-bit fixed-point colour weights, rounded as the coder rounds them.
constexpr int32_t Fix16(double x) { return int32_t(x * 65536.0 + 0.5); }
// The three weights come to 19595 + 38470 + 7471 = 65536, exactly one, so a grey pixel keeps its
// value as luma and white stays 255 without clamping.
constexpr int32_t kYR = Fix16(0.29900), kYG = Fix16(0.58700), kYB = Fix16(0.11400);
// 11059 + 21709 equals kHalf, 32768, so the chroma of a grey pixel is exactly 128. The two weights
// for red chroma below have the same sum.
constexpr int32_t kCbR = Fix16(0.16874), kCbG = Fix16(0.33126), kHalf = Fix16(0.5);
constexpr int32_t kCrG = Fix16(0.41869), kCrB = Fix16(0.08131);
// Half of 2^16, for rounding to nearest. The chroma offset takes one less because pure blue gives
// 255 * 32768 + (128 << 16) + 32767 = 16777215, which shifts down to 255; one more would give 256
// and wrap to 0 in a byte.
constexpr int32_t kRound = 1 << 15;
// Chroma is centred on 128 and rounded down at one half.
constexpr int32_t kChromaOffset = (128 << 16) + kRound - 1;

// 13-bit fixed-point rotations of the 8-point transform.
constexpr int32_t Fix13(double x) { return int32_t(x * 8192.0 + 0.5); }
// Each factor is scaled by 8192 and rounded, for example 0.541196100 becomes 4433. Both versions
// of the transform use these same integers, which their agreement depends on.
constexpr int32_t k0_298 = Fix13(0.298631336), k0_390 = Fix13(0.390180644), k0_541 = Fix13(0.541196100),
                  k0_765 = Fix13(0.765366865), k0_899 = Fix13(0.899976223), k1_175 = Fix13(1.175875602),
                  k1_501 = Fix13(1.501321110), k1_847 = Fix13(1.847759065), k1_961 = Fix13(1.961570560),
                  k2_053 = Fix13(2.053119869), k2_562 = Fix13(2.562915447), k3_072 = Fix13(3.072711026);
constexpr int kConstBits = 13;
constexpr int kPass1Bits = 2;

// Divides by 2^n, rounded to nearest with halves going up: for n = 2, 6 gives 2 and -6 gives -1.
// It relies on an arithmetic right shift and needs n of at least 1.
inline int32_t Descale(int32_t x, int n) { return (x + (int32_t(1) << (n - 1))) >> n; }

// One pass of the 8-point transform over 8 lanes at once: In[k * 8 + lane] is
// sample k of a lane, Out likewise coefficient k. The first pass keeps two
// extra bits of precision that the second takes off.
template <bool First>
inline __attribute__((always_inline)) void DctPass(const int32_t* In, int32_t* Out) {
  // The products carry 13 fraction bits. The first pass removes 11 of them and so leaves its
  // results four times too large; the second removes 15, which takes off that factor as well.
  constexpr int shift = First ? kConstBits - kPass1Bits : kConstBits + kPass1Bits;
  for (int l = 0; l < 8; ++l) {
    // Mirrored samples are paired: the sums feed the even coefficients and the differences the odd
    // ones.
    const int32_t tmp0 = In[0 * 8 + l] + In[7 * 8 + l], tmp7 = In[0 * 8 + l] - In[7 * 8 + l];
    const int32_t tmp1 = In[1 * 8 + l] + In[6 * 8 + l], tmp6 = In[1 * 8 + l] - In[6 * 8 + l];
    const int32_t tmp2 = In[2 * 8 + l] + In[5 * 8 + l], tmp5 = In[2 * 8 + l] - In[5 * 8 + l];
    const int32_t tmp3 = In[3 * 8 + l] + In[4 * 8 + l], tmp4 = In[3 * 8 + l] - In[4 * 8 + l];
    const int32_t tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3;
    const int32_t tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
    if (First) {
      // A multiplication rather than a left shift, because the value may be negative. These two
      // outputs have no 13-bit factor in them, so they are scaled up here instead of being
      // descaled.
      Out[0 * 8 + l] = (tmp10 + tmp11) * (1 << kPass1Bits);
      Out[4 * 8 + l] = (tmp10 - tmp11) * (1 << kPass1Bits);
    } else {
      Out[0 * 8 + l] = Descale(tmp10 + tmp11, kPass1Bits);
      Out[4 * 8 + l] = Descale(tmp10 - tmp11, kPass1Bits);
    }
    // The shared product saves a multiplication: coefficient 2 becomes 0.541 * tmp12 + 1.307 *
    // tmp13 and coefficient 6 becomes 0.541 * tmp13 - 1.307 * tmp12.
    const int32_t e = (tmp12 + tmp13) * k0_541;
    Out[2 * 8 + l] = Descale(e + tmp13 * k0_765, shift);
    Out[6 * 8 + l] = Descale(e - tmp12 * k1_847, shift);

    // The odd half shares z1 to z5 among its four outputs. The sums stay exact integers and
    // rounding happens once, in Descale; rounding any intermediate would change the coefficients.
    const int32_t z5 = (tmp4 + tmp6 + tmp5 + tmp7) * k1_175;
    const int32_t z1 = -(tmp4 + tmp7) * k0_899;
    const int32_t z2 = -(tmp5 + tmp6) * k2_562;
    const int32_t z3 = z5 - (tmp4 + tmp6) * k1_961;
    const int32_t z4 = z5 - (tmp5 + tmp7) * k0_390;
    Out[7 * 8 + l] = Descale(tmp4 * k0_298 + z1 + z3, shift);
    Out[5 * 8 + l] = Descale(tmp5 * k2_053 + z2 + z4, shift);
    Out[3 * 8 + l] = Descale(tmp6 * k3_072 + z2 + z3, shift);
    Out[1 * 8 + l] = Descale(tmp7 * k1_501 + z1 + z4, shift);
  }
}

// In and Out must be different arrays, since values are overwritten as the loop goes.
inline __attribute__((always_inline)) void Transpose(const int32_t* In, int32_t* Out) {
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) Out[c * 8 + r] = In[r * 8 + c];
}

// Division of a coefficient (scaled by 8) by eight times its quantiser,
// rounded half away from zero, through an exact reciprocal:
// floor(n * ceil(2^32 / d) / 2^32) == floor(n / d) for every n below 2^21.
struct TQuantiser {
  // The alignment is required by the aligned loads in CodeBlocksAvx2.
  alignas(32) uint32_t Half[64];
  alignas(32) uint32_t Reciprocal[64];
  explicit TQuantiser(const uint16_t* Quant) {
    for (int i = 0; i < 64; ++i) {
      // A quantiser of 0 is taken as 1, which avoids a division by zero. The factor 8 matches the
      // scale the two passes leave on each coefficient.
      const uint64_t d = uint64_t(std::max<uint16_t>(Quant[i], 1)) * 8;
      // Adding half the divisor before the division rounds to nearest. It is at most 262140, which
      // leaves ample room below the 2^21 bound.
      Half[i] = uint32_t(d / 2);
      // For a quantiser of 3, d is 24 and the reciprocal 178956971. A coefficient of 100 gives n =
      // 112, and the high half of the product is 4, as is 100 / 24 rounded. The smallest d, 8,
      // gives 2^29, so the value fits 32 bits.
      Reciprocal[i] = uint32_t(((uint64_t(1) << 32) + d - 1) / d);
    }
  }
};

// Samples of one 8 x 8 block (rows Stride apart), transformed and quantised.
inline __attribute__((always_inline)) void CodeBlock(const uint8_t* Samples, size_t Stride, const TQuantiser& Q,
                                                     int16_t* Out) {
  alignas(32) int32_t a[64], b[64];
  for (int r = 0; r < 8; ++r)
    for (int k = 0; k < 8; ++k) b[r * 8 + k] = int32_t(Samples[size_t(r) * Stride + size_t(k)]) - 128;
  // Lanes are the block's rows for the first pass: sample k of row r at [k][r].
  Transpose(b, a);
  // A flat block of 228 is 100 after centring. This pass makes it 100 * 8 * 4 = 3200 in each row,
  // the next one 3200 * 8 / 4 = 6400, and a quantiser of 16 divides by 128 to give 50.
  DctPass<true>(a, b);
  // The first result has one row of the block per lane; turning it puts the columns along the
  // transform. After the second pass the coefficients lie row by row in natural order, not zigzag,
  // and the quantiser table is indexed the same way.
  Transpose(b, a);
  DctPass<false>(a, b);
  for (int i = 0; i < 64; ++i) {
    const int32_t t = b[i];
    // The division works on the magnitude and the sign is put back afterwards, so both signs round
    // alike: with d = 24, 60 gives 3 and -60 gives -3.
    const uint32_t n = uint32_t(t < 0 ? -t : t) + Q.Half[i];
    const int32_t q = int32_t((uint64_t(n) * Q.Reciprocal[i]) >> 32);
    Out[i] = int16_t(t < 0 ? -q : q);
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
// Tells the code below that the AVX2 versions are compiled in; whether they run is still decided
// by JpegVectorTransform.
#define QD_JPEG_AVX2 1
// The same transform and division eight lanes at a time with AVX2 (GCC does
// not vectorise the block's transposes on its own); results are identical,
// integer for integer.
__attribute__((target("avx2"))) inline void Transpose8(__m256i* r) {
  // The transpose takes three rounds, joining 32-bit values, then pairs, then 128-bit halves. The
  // unpack instructions work within each half of a register, which is why the halves have to be
  // joined last.
  const __m256i t0 = _mm256_unpacklo_epi32(r[0], r[1]), t1 = _mm256_unpackhi_epi32(r[0], r[1]);
  const __m256i t2 = _mm256_unpacklo_epi32(r[2], r[3]), t3 = _mm256_unpackhi_epi32(r[2], r[3]);
  const __m256i t4 = _mm256_unpacklo_epi32(r[4], r[5]), t5 = _mm256_unpackhi_epi32(r[4], r[5]);
  const __m256i t6 = _mm256_unpacklo_epi32(r[6], r[7]), t7 = _mm256_unpackhi_epi32(r[6], r[7]);
  const __m256i u0 = _mm256_unpacklo_epi64(t0, t2), u1 = _mm256_unpackhi_epi64(t0, t2);
  const __m256i u2 = _mm256_unpacklo_epi64(t1, t3), u3 = _mm256_unpackhi_epi64(t1, t3);
  const __m256i u4 = _mm256_unpacklo_epi64(t4, t6), u5 = _mm256_unpackhi_epi64(t4, t6);
  const __m256i u6 = _mm256_unpacklo_epi64(t5, t7), u7 = _mm256_unpackhi_epi64(t5, t7);
  // 0x20 joins the two low halves, giving rows 0 to 3; 0x31 joins the high halves for rows 4 to 7.
  r[0] = _mm256_permute2x128_si256(u0, u4, 0x20);
  r[1] = _mm256_permute2x128_si256(u1, u5, 0x20);
  r[2] = _mm256_permute2x128_si256(u2, u6, 0x20);
  r[3] = _mm256_permute2x128_si256(u3, u7, 0x20);
  r[4] = _mm256_permute2x128_si256(u0, u4, 0x31);
  r[5] = _mm256_permute2x128_si256(u1, u5, 0x31);
  r[6] = _mm256_permute2x128_si256(u2, u6, 0x31);
  r[7] = _mm256_permute2x128_si256(u3, u7, 0x31);
}

// Such helpers can only be inlined into functions that also target AVX2, so code outside those
// must not call them.
#define QD_AVX2 __attribute__((target("avx2"), always_inline)) inline
QD_AVX2 __m256i add(__m256i a, __m256i b) { return _mm256_add_epi32(a, b); }
QD_AVX2 __m256i sub(__m256i a, __m256i b) { return _mm256_sub_epi32(a, b); }
// Keeps the low 32 bits of each product, which matches the scalar int32_t multiplication as long
// as that does not overflow.
QD_AVX2 __m256i mul(__m256i a, int32_t k) { return _mm256_mullo_epi32(a, _mm256_set1_epi32(k)); }
QD_AVX2 __m256i descale(__m256i x, int n) {
  return _mm256_srai_epi32(_mm256_add_epi32(x, _mm256_set1_epi32(int32_t(1) << (n - 1))), n);
}

// DctPass step by step, with a register for each row of eight lanes. A change to the arithmetic or
// to a rounding point has to be made in both, or the coefficients would depend on the processor.
template <bool First>
__attribute__((target("avx2"))) inline void DctPass8(const __m256i* In, __m256i* Out) {
  constexpr int shift = First ? kConstBits - kPass1Bits : kConstBits + kPass1Bits;
  const __m256i tmp0 = add(In[0], In[7]), tmp7 = sub(In[0], In[7]);
  const __m256i tmp1 = add(In[1], In[6]), tmp6 = sub(In[1], In[6]);
  const __m256i tmp2 = add(In[2], In[5]), tmp5 = sub(In[2], In[5]);
  const __m256i tmp3 = add(In[3], In[4]), tmp4 = sub(In[3], In[4]);
  const __m256i tmp10 = add(tmp0, tmp3), tmp13 = sub(tmp0, tmp3);
  const __m256i tmp11 = add(tmp1, tmp2), tmp12 = sub(tmp1, tmp2);
  if (First) {
    Out[0] = _mm256_slli_epi32(add(tmp10, tmp11), kPass1Bits);
    Out[4] = _mm256_slli_epi32(sub(tmp10, tmp11), kPass1Bits);
  } else {
    Out[0] = descale(add(tmp10, tmp11), kPass1Bits);
    Out[4] = descale(sub(tmp10, tmp11), kPass1Bits);
  }
  const __m256i e = mul(add(tmp12, tmp13), k0_541);
  Out[2] = descale(add(e, mul(tmp13, k0_765)), shift);
  Out[6] = descale(sub(e, mul(tmp12, k1_847)), shift);
  const __m256i z5 = mul(add(add(tmp4, tmp6), add(tmp5, tmp7)), k1_175);
  // The scalar code negates the sum and this negates the constant; the product is the same.
  const __m256i z1 = mul(add(tmp4, tmp7), -k0_899);
  const __m256i z2 = mul(add(tmp5, tmp6), -k2_562);
  const __m256i z3 = sub(z5, mul(add(tmp4, tmp6), k1_961));
  const __m256i z4 = sub(z5, mul(add(tmp5, tmp7), k0_390));
  Out[7] = descale(add(add(mul(tmp4, k0_298), z1), z3), shift);
  Out[5] = descale(add(add(mul(tmp5, k2_053), z2), z4), shift);
  Out[3] = descale(add(add(mul(tmp6, k3_072), z2), z3), shift);
  Out[1] = descale(add(add(mul(tmp7, k1_501), z1), z4), shift);
}

// Reads exactly eight bytes from each of a block's eight rows, so the samples must be padded to
// whole blocks but need nothing beyond them. Q must keep its 32-byte alignment.
__attribute__((target("avx2"))) void CodeBlocksAvx2(const uint8_t* Samples, size_t Stride, int Count,
                                                     const TQuantiser& Q, int16_t* Out) {
  const __m256i centre = _mm256_set1_epi32(128);
  for (int b = 0; b < Count; ++b, Samples += 8, Out += 64) {
    __m256i r[8], o[8];
    for (int i = 0; i < 8; ++i)
      r[i] = _mm256_sub_epi32(
          _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(Samples + size_t(i) * Stride))),
          centre);
    // The registers hold rows at first; turning them puts sample k of each row into r[k], as
    // DctPass expects. The two arrays then swap roles, so the final coefficients are back in r.
    Transpose8(r);
    DctPass8<true>(r, o);
    Transpose8(o);
    DctPass8<false>(o, r);
    // Two rows are handled together because the pack below joins two registers of 32-bit values
    // into one of 16-bit values.
    for (int v = 0; v < 8; v += 2) {
      __m256i q[2];
      for (int h = 0; h < 2; ++h) {
        const __m256i t = r[v + h];
        const __m256i n = _mm256_add_epi32(_mm256_abs_epi32(t),
                                           _mm256_load_si256(reinterpret_cast<const __m256i*>(Q.Half + (v + h) * 8)));
        const __m256i m = _mm256_load_si256(reinterpret_cast<const __m256i*>(Q.Reciprocal + (v + h) * 8));
        // The multiplication takes only the even lanes and gives 64-bit products, so the shift
        // brings the high half, the quotient, down into the even lane.
        const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(n, m), 32);
        // The odd lanes are moved down for multiplying. The high half of each product then already
        // sits in an odd lane and needs no shift.
        const __m256i odd = _mm256_mul_epu32(_mm256_srli_epi64(n, 32), _mm256_srli_epi64(m, 32));
        // 0xAA takes the odd lanes from the second product. The sign step also yields 0 where t is
        // 0, which agrees with the scalar code because half a divisor over the divisor is 0.
        q[h] = _mm256_sign_epi32(_mm256_blend_epi32(even, odd, 0xAA), t);
      }
      // Packing works within register halves and leaves the 64-bit quarters in the order 0, 2, 1,
      // 3; 0xD8 exchanges the middle two so the rows follow each other.
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out + v * 8),
                          _mm256_permute4x64_epi64(_mm256_packs_epi32(q[0], q[1]), 0xD8));
    }
  }
}
#endif

// Count blocks side by side, Stride apart row to row, 64 coefficients each to Out.
void CodeBlocks(const uint8_t* Samples, size_t Stride, int Count, const TQuantiser& Q, int16_t* Out) {
#if defined(QD_JPEG_AVX2)
  if (JpegVectorTransform) {
    CodeBlocksAvx2(Samples, Stride, Count, Q, Out);
    return;
  }
#endif
  // Neighbouring blocks are 8 samples apart in the same rows, while their coefficients are stored
  // 64 apart.
  for (int b = 0; b < Count; ++b) CodeBlock(Samples + b * 8, Stride, Q, Out + b * 64);
}

// Luma (and, for colour, chroma at full resolution) of pixels [From, Width)
// of Step bytes each, blue first.
template <int Step, bool Chroma>
inline __attribute__((always_inline)) void ConvertPixels(const uint8_t* __restrict Src, int From, int Width,
                                                         uint8_t* __restrict Y, uint8_t* __restrict Cb,
                                                         uint8_t* __restrict Cr) {
  // Starting at From lets this loop finish a row after the vector version has done its multiple of
  // eight pixels; with From = 0 it does the whole row.
  for (int x = From; x < Width; ++x) {
    const int32_t b = Src[x * Step], g = Src[x * Step + 1], r = Src[x * Step + 2];
    Y[x] = uint8_t((kYR * r + kYG * g + kYB * b + kRound) >> 16);
    if (Chroma) {
      // The sum before the shift stays between 65535 and 16777215, so the result is 0 to 255 and
      // the cast cuts nothing off.
      Cb[x] = uint8_t((kHalf * b - kCbR * r - kCbG * g + kChromaOffset) >> 16);
      Cr[x] = uint8_t((kHalf * r - kCrG * g - kCrB * b + kChromaOffset) >> 16);
    }
  }
}

#if defined(QD_JPEG_AVX2)
// Eight values of 0..255 in 32-bit lanes, stored as bytes.
QD_AVX2 void Store8(uint8_t* Out, __m256i v) {
  // Both packs work within register halves, so bytes 0 to 3 of each half end up holding its four
  // values; the unpack then puts the two groups side by side.
  const __m256i w = _mm256_packus_epi16(_mm256_packus_epi32(v, v), v);
  const __m128i both = _mm_unpacklo_epi32(_mm256_castsi256_si128(w), _mm256_extracti128_si256(w, 1));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(Out), both);
}

// The same conversion eight pixels at a time; returns the pixels done,
// never reading past the row's last pixel.
template <int Step, bool Chroma>
__attribute__((target("avx2"))) int ConvertPixelsAvx2(const uint8_t* Src, int Width, uint8_t* Y, uint8_t* Cb,
                                                       uint8_t* Cr) {
  const __m256i byteMask = _mm256_set1_epi32(0xFF);
  // Pixels 0-3 of the eight from the low half, 4-7 from the high half
  // (loaded 12 bytes on), each channel to 32-bit lanes.
  const __m256i takeB = _mm256_setr_epi8(0, -1, -1, -1, 3, -1, -1, -1, 6, -1, -1, -1, 9, -1, -1, -1, 0, -1, -1, -1,
                                         3, -1, -1, -1, 6, -1, -1, -1, 9, -1, -1, -1);
  const __m256i takeG = _mm256_setr_epi8(1, -1, -1, -1, 4, -1, -1, -1, 7, -1, -1, -1, 10, -1, -1, -1, 1, -1, -1, -1,
                                         4, -1, -1, -1, 7, -1, -1, -1, 10, -1, -1, -1);
  const __m256i takeR = _mm256_setr_epi8(2, -1, -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1, 2, -1, -1, -1,
                                         5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1);
  const __m256i round = _mm256_set1_epi32(kRound), offset = _mm256_set1_epi32(kChromaOffset);
  // Step 3 reads 28 bytes for 24.
  const int end = Step == 3 ? Width - 10 : Width - 8;
  // A group of three-byte pixels loads up to byte 28, part of the tenth pixel, so ten must remain.
  // With Width = 16, end is 6: one group runs, and the other eight pixels go to the scalar loop.
  // Four-byte pixels fill 32 bytes exactly and need only eight.
  int x = 0;
  for (; x <= end; x += 8) {
    const uint8_t* p = Src + x * Step;
    __m256i b, g, r;
    if (Step == 3) {
      const __m256i v = _mm256_inserti128_si256(
          _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)), 1);
      b = _mm256_shuffle_epi8(v, takeB);
      g = _mm256_shuffle_epi8(v, takeG);
      r = _mm256_shuffle_epi8(v, takeR);
    } else {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
      b = _mm256_and_si256(v, byteMask);
      g = _mm256_and_si256(_mm256_srli_epi32(v, 8), byteMask);
      r = _mm256_and_si256(_mm256_srli_epi32(v, 16), byteMask);
    }
    Store8(Y + x, _mm256_srai_epi32(add(add(add(mul(r, kYR), mul(g, kYG)), mul(b, kYB)), round), 16));
    if (Chroma) {
      Store8(Cb + x, _mm256_srai_epi32(add(sub(sub(mul(b, kHalf), mul(r, kCbR)), mul(g, kCbG)), offset), 16));
      Store8(Cr + x, _mm256_srai_epi32(add(sub(sub(mul(r, kHalf), mul(g, kCrG)), mul(b, kCrB)), offset), 16));
    }
  }
  // A multiple of eight, and 0 for a row too narrow for one group.
  return x;
}
#endif

// One picture row converted, the last pixel repeated up to Padded; Cb null
// for luma alone.
inline __attribute__((always_inline)) void ConvertRow(const uint8_t* Src, TPixelFormat Format, int Width,
                                                      int Padded, uint8_t* Y, uint8_t* Cb, uint8_t* Cr) {
  // A grey row is already luma. Cb must be null for it, which ForwardRows ensures by treating
  // 8-bit pictures as not colour; otherwise the padding below would repeat chroma that this branch
  // did not write.
  if (Format == pf8bit) {
    std::copy(Src, Src + Width, Y);
  } else {
    const bool four = Format == pf32bit;
    int x = 0;
#if defined(QD_JPEG_AVX2)
    if (JpegVectorTransform) {
      if (four) x = Cb ? ConvertPixelsAvx2<4, true>(Src, Width, Y, Cb, Cr) : ConvertPixelsAvx2<4, false>(Src, Width, Y, Cb, Cr);
      else x = Cb ? ConvertPixelsAvx2<3, true>(Src, Width, Y, Cb, Cr) : ConvertPixelsAvx2<3, false>(Src, Width, Y, Cb, Cr);
    }
#endif
    // Continues at the pixel where the vector version stopped, or at 0 if it did not run.
    if (four) Cb ? ConvertPixels<4, true>(Src, x, Width, Y, Cb, Cr) : ConvertPixels<4, false>(Src, x, Width, Y, Cb, Cr);
    else Cb ? ConvertPixels<3, true>(Src, x, Width, Y, Cb, Cr) : ConvertPixels<3, false>(Src, x, Width, Y, Cb, Cr);
  }
  // Needs a Width of at least 1. For 13 pixels padded to 16, columns 13 to 15 repeat column 12,
  // which avoids an artificial edge inside the last block.
  std::fill(Y + Width, Y + Padded, Y[Width - 1]);
  if (Cb) {
    std::fill(Cb + Width, Cb + Padded, Cb[Width - 1]);
    std::fill(Cr + Width, Cr + Padded, Cr[Width - 1]);
  }
}

// Two full-resolution chroma rows averaged 2 x 2; the rounding alternates
// between 1 and 2 along the row so that it has no bias.
inline __attribute__((always_inline)) void HalveRows(const uint8_t* __restrict A, const uint8_t* __restrict B,
                                                     int OutWidth, uint8_t* __restrict Out) {
  // A sum of 6, an average of 1.5, becomes (6 + 1) >> 2 = 1 at an even x and (6 + 2) >> 2 = 2 at
  // an odd one. A must hold the upper row's samples up to 2 * OutWidth, and B the lower row's.
  for (int x = 0; x < OutWidth; ++x)
    Out[x] = uint8_t((A[2 * x] + A[2 * x + 1] + B[2 * x] + B[2 * x + 1] + 1 + (x & 1)) >> 2);
}

// Codes MCU rows First up to but not including Last. It writes only the block rows belonging to
// that range and carries nothing over between MCU rows, so separate bands can run at the same time
// if each has its own Scratch. For colour, Blocks holds luma, Cb and Cr in that order; for grey
// only the first is read.
QD_SIMD_CLONES
void ForwardRows(const TBitmap& Picture, bool Colour, const TJpegBlocks* Blocks, int First, int Last,
                 std::vector<uint8_t>& Scratch) {
  const int width = Picture.Width(), height = Picture.Height();
  const TPixelFormat format = Picture.PixelFormat();
  const bool colour = Colour && format != pf8bit;
  const TJpegBlocks& luma = Blocks[0];
  const TQuantiser lumaQ(luma.Quant);
  if (!colour) {
    const int padded = luma.WidthInBlocks * 8;
    Scratch.resize(size_t(padded) * 8);
    uint8_t* const rows = Scratch.data();
    for (int m = First; m < Last; ++m) {
      // Rows below the picture repeat its last row: with a height of 13, the second block row
      // reads rows 8 to 12 and then row 12 three more times.
      for (int k = 0; k < 8; ++k)
        ConvertRow(Picture.ScanLine(std::min(m * 8 + k, height - 1)), format, width, padded,
                   rows + size_t(k) * size_t(padded), nullptr, nullptr);
      int16_t* out = luma.Rows[m];
      CodeBlocks(rows, size_t(padded), luma.WidthInBlocks, lumaQ, out);
    }
    return;
  }
  const TJpegBlocks& cb = Blocks[1];
  const TJpegBlocks& cr = Blocks[2];
  const TQuantiser cbQ(cb.Quant), crQ(cr.Quant);
  // The chroma rows are read two pixels per sample, so rows are padded to
  // twice the chroma blocks; luma's own padding is never wider.
  const int chromaWidth = cb.WidthInBlocks * 8;
  // With 2 chroma blocks and 3 luma blocks across, this is max(32, 24) = 32.
  const int padded = std::max(chromaWidth * 2, luma.WidthInBlocks * 8);
  // Half the height rounded up, less one: a height of 17 has 9 chroma rows, the last being row 8.
  const int lastChromaRow = (height + 1) / 2 - 1;
  // The buffer holds 16 luma rows, two full-width rows each of Cb and Cr, then 8 halved rows of
  // each. The pointers below follow this layout and must change with it; they are taken after the
  // resize because it may move the data.
  Scratch.resize(size_t(padded) * 20 + size_t(chromaWidth) * 16);
  uint8_t* const y = Scratch.data();
  uint8_t* const full = y + size_t(padded) * 16;
  uint8_t* cbFull[2] = {full, full + padded};
  uint8_t* crFull[2] = {full + 2 * size_t(padded), full + 3 * size_t(padded)};
  uint8_t* cbHalf = full + 4 * size_t(padded);
  uint8_t* crHalf = cbHalf + size_t(chromaWidth) * 8;
  for (int m = First; m < Last; ++m) {
    // Each turn converts two pixel rows and makes one chroma row from them. The full-width chroma
    // rows are overwritten by the next turn, so the halving cannot wait until after the loop.
    for (int j = 0; j < 8; ++j) {
      for (int k = 0; k < 2; ++k)
        ConvertRow(Picture.ScanLine(std::min(m * 16 + 2 * j + k, height - 1)), format, width, padded,
                   y + size_t(2 * j + k) * size_t(padded), cbFull[k], crFull[k]);
      uint8_t* cbRow = cbHalf + size_t(j) * size_t(chromaWidth);
      uint8_t* crRow = crHalf + size_t(j) * size_t(chromaWidth);
      // Below the picture the last chroma row repeats (not the last pixel row).
      if (m * 8 + j <= lastChromaRow) {
        HalveRows(cbFull[0], cbFull[1], chromaWidth, cbRow);
        HalveRows(crFull[0], crFull[1], chromaWidth, crRow);
      } else {
        // The row above exists in the buffer because j is at least 1 here: the first chroma row of
        // an MCU row inside the picture is a real one. For a height of 17, row 8 is averaged at m
        // = 1, j = 0 and the next seven copy it.
        std::copy(cbRow - chromaWidth, cbRow, cbRow);
        std::copy(crRow - chromaWidth, crRow, crRow);
      }
    }
    for (int k = 0; k < 2; ++k) {
      const int by = m * 2 + k;
      // The last MCU row may have only one row of luma blocks: with 3 block rows, m = 1 codes row
      // 2 and stops before row 3, for which there is no output.
      if (by >= luma.HeightInBlocks) break;
      int16_t* out = luma.Rows[by];
      const uint8_t* rows = y + size_t(k) * 8 * size_t(padded);
      CodeBlocks(rows, size_t(padded), luma.WidthInBlocks, lumaQ, out);
    }
    // Chroma is coded once per MCU row, after all eight of its halved rows are filled.
    CodeBlocks(cbHalf, size_t(chromaWidth), cb.WidthInBlocks, cbQ, cb.Rows[m]);
    CodeBlocks(crHalf, size_t(chromaWidth), cr.WidthInBlocks, crQ, cr.Rows[m]);
  }
}

}  // namespace

// Pixel rows per MCU row: 16 for colour because chroma is halved vertically, 8 for grey. An 8-bit
// picture is coded in rows of 8 whatever Colour says, so ask with false for it when dividing the
// picture into bands.
int JpegMcuRowHeight(bool Colour) { return Colour ? 16 : 8; }

// First and Last count MCU rows, not pixel rows. Scratch is resized as needed and can be reused by
// later calls, but not shared by calls running at the same time.
void JpegForwardRows(const TBitmap& Picture, bool Colour, const TJpegBlocks* Blocks, int First, int Last,
                     TJpegScratch& Scratch) {
  ForwardRows(Picture, Colour, Blocks, First, Last, Scratch.Rows);
}
