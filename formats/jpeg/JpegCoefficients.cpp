#include "formats/jpeg/JpegCoefficients.h"

#include <algorithm>
#include <vector>

#include "raster/internal/SimdClones.h"

namespace {

// 16-bit fixed-point colour weights, rounded as the coder rounds them.
constexpr int32_t Fix16(double x) { return int32_t(x * 65536.0 + 0.5); }
constexpr int32_t kYR = Fix16(0.29900), kYG = Fix16(0.58700), kYB = Fix16(0.11400);
constexpr int32_t kCbR = Fix16(0.16874), kCbG = Fix16(0.33126), kHalf = Fix16(0.5);
constexpr int32_t kCrG = Fix16(0.41869), kCrB = Fix16(0.08131);
constexpr int32_t kRound = 1 << 15;
// Chroma is centred on 128 and rounded down at one half.
constexpr int32_t kChromaOffset = (128 << 16) + kRound - 1;

// 13-bit fixed-point rotations of the 8-point transform.
constexpr int32_t Fix13(double x) { return int32_t(x * 8192.0 + 0.5); }
constexpr int32_t k0_298 = Fix13(0.298631336), k0_390 = Fix13(0.390180644), k0_541 = Fix13(0.541196100),
                  k0_765 = Fix13(0.765366865), k0_899 = Fix13(0.899976223), k1_175 = Fix13(1.175875602),
                  k1_501 = Fix13(1.501321110), k1_847 = Fix13(1.847759065), k1_961 = Fix13(1.961570560),
                  k2_053 = Fix13(2.053119869), k2_562 = Fix13(2.562915447), k3_072 = Fix13(3.072711026);
constexpr int kConstBits = 13;
constexpr int kPass1Bits = 2;

inline int32_t Descale(int32_t x, int n) { return (x + (int32_t(1) << (n - 1))) >> n; }

// One pass of the 8-point transform over 8 lanes at once: In[k * 8 + lane] is
// sample k of a lane, Out likewise coefficient k. The first pass keeps two
// extra bits of precision that the second takes off.
template <bool First>
inline __attribute__((always_inline)) void DctPass(const int32_t* In, int32_t* Out) {
  constexpr int shift = First ? kConstBits - kPass1Bits : kConstBits + kPass1Bits;
  for (int l = 0; l < 8; ++l) {
    const int32_t tmp0 = In[0 * 8 + l] + In[7 * 8 + l], tmp7 = In[0 * 8 + l] - In[7 * 8 + l];
    const int32_t tmp1 = In[1 * 8 + l] + In[6 * 8 + l], tmp6 = In[1 * 8 + l] - In[6 * 8 + l];
    const int32_t tmp2 = In[2 * 8 + l] + In[5 * 8 + l], tmp5 = In[2 * 8 + l] - In[5 * 8 + l];
    const int32_t tmp3 = In[3 * 8 + l] + In[4 * 8 + l], tmp4 = In[3 * 8 + l] - In[4 * 8 + l];
    const int32_t tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3;
    const int32_t tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
    if (First) {
      Out[0 * 8 + l] = (tmp10 + tmp11) * (1 << kPass1Bits);
      Out[4 * 8 + l] = (tmp10 - tmp11) * (1 << kPass1Bits);
    } else {
      Out[0 * 8 + l] = Descale(tmp10 + tmp11, kPass1Bits);
      Out[4 * 8 + l] = Descale(tmp10 - tmp11, kPass1Bits);
    }
    const int32_t e = (tmp12 + tmp13) * k0_541;
    Out[2 * 8 + l] = Descale(e + tmp13 * k0_765, shift);
    Out[6 * 8 + l] = Descale(e - tmp12 * k1_847, shift);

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

inline __attribute__((always_inline)) void Transpose(const int32_t* In, int32_t* Out) {
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) Out[c * 8 + r] = In[r * 8 + c];
}

// Division of a coefficient (scaled by 8) by eight times its quantiser,
// rounded half away from zero, through an exact reciprocal:
// floor(n * ceil(2^32 / d) / 2^32) == floor(n / d) for every n below 2^21.
struct TQuantiser {
  uint32_t Half[64];
  uint32_t Reciprocal[64];
  explicit TQuantiser(const uint16_t* Quant) {
    for (int i = 0; i < 64; ++i) {
      const uint64_t d = uint64_t(std::max<uint16_t>(Quant[i], 1)) * 8;
      Half[i] = uint32_t(d / 2);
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
  DctPass<true>(a, b);
  Transpose(b, a);
  DctPass<false>(a, b);
  for (int i = 0; i < 64; ++i) {
    const int32_t t = b[i];
    const uint32_t n = uint32_t(t < 0 ? -t : t) + Q.Half[i];
    const int32_t q = int32_t((uint64_t(n) * Q.Reciprocal[i]) >> 32);
    Out[i] = int16_t(t < 0 ? -q : q);
  }
}

// Luma (and, for colour, chroma at full resolution) of Width pixels of
// Step bytes, blue first.
template <bool Chroma>
inline __attribute__((always_inline)) void ConvertLanes(const int32_t* b, const int32_t* g, const int32_t* r, int n,
                                                        uint8_t* __restrict Y, uint8_t* __restrict Cb,
                                                        uint8_t* __restrict Cr) {
  for (int i = 0; i < n; ++i) {
    Y[i] = uint8_t((kYR * r[i] + kYG * g[i] + kYB * b[i] + kRound) >> 16);
    if (Chroma) {
      Cb[i] = uint8_t((kHalf * b[i] - kCbR * r[i] - kCbG * g[i] + kChromaOffset) >> 16);
      Cr[i] = uint8_t((kHalf * r[i] - kCrG * g[i] - kCrB * b[i] + kChromaOffset) >> 16);
    }
  }
}

// Luma (and, for colour, chroma at full resolution) of Width pixels of
// Step bytes, blue first; 16 pixels at a time taken apart into lanes.
template <int Step, bool Chroma>
inline __attribute__((always_inline)) void ConvertPixels(const uint8_t* __restrict Src, int Width,
                                                         uint8_t* __restrict Y, uint8_t* __restrict Cb,
                                                         uint8_t* __restrict Cr) {
  constexpr int kLanes = 16;
  alignas(64) int32_t b[kLanes], g[kLanes], r[kLanes];
  int x = 0;
  for (; x + kLanes <= Width; x += kLanes) {
    const uint8_t* p = Src + x * Step;
    for (int i = 0; i < kLanes; ++i) {
      b[i] = p[i * Step];
      g[i] = p[i * Step + 1];
      r[i] = p[i * Step + 2];
    }
    ConvertLanes<Chroma>(b, g, r, kLanes, Y + x, Cb + x, Cr + x);
  }
  const int rest = Width - x;
  for (int i = 0; i < rest; ++i) {
    b[i] = Src[(x + i) * Step];
    g[i] = Src[(x + i) * Step + 1];
    r[i] = Src[(x + i) * Step + 2];
  }
  ConvertLanes<Chroma>(b, g, r, rest, Y + x, Chroma ? Cb + x : nullptr, Chroma ? Cr + x : nullptr);
}

// One picture row converted, the last pixel repeated up to Padded; Cb null
// for luma alone.
inline __attribute__((always_inline)) void ConvertRow(const uint8_t* Src, TPixelFormat Format, int Width,
                                                      int Padded, uint8_t* Y, uint8_t* Cb, uint8_t* Cr) {
  if (Format == pf8bit) std::copy(Src, Src + Width, Y);
  else if (Format == pf32bit && Cb) ConvertPixels<4, true>(Src, Width, Y, Cb, Cr);
  else if (Format == pf32bit) ConvertPixels<4, false>(Src, Width, Y, Cb, Cr);
  else if (Cb) ConvertPixels<3, true>(Src, Width, Y, Cb, Cr);
  else ConvertPixels<3, false>(Src, Width, Y, Cb, Cr);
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
  for (int x = 0; x < OutWidth; ++x)
    Out[x] = uint8_t((A[2 * x] + A[2 * x + 1] + B[2 * x] + B[2 * x + 1] + 1 + (x & 1)) >> 2);
}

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
      for (int k = 0; k < 8; ++k)
        ConvertRow(Picture.ScanLine(std::min(m * 8 + k, height - 1)), format, width, padded,
                   rows + size_t(k) * size_t(padded), nullptr, nullptr);
      int16_t* out = luma.Rows[m];
      for (int bx = 0; bx < luma.WidthInBlocks; ++bx) CodeBlock(rows + bx * 8, size_t(padded), lumaQ, out + bx * 64);
    }
    return;
  }
  const TJpegBlocks& cb = Blocks[1];
  const TJpegBlocks& cr = Blocks[2];
  const TQuantiser cbQ(cb.Quant), crQ(cr.Quant);
  // The chroma rows are read two pixels per sample, so rows are padded to
  // twice the chroma blocks; luma's own padding is never wider.
  const int chromaWidth = cb.WidthInBlocks * 8;
  const int padded = std::max(chromaWidth * 2, luma.WidthInBlocks * 8);
  const int lastChromaRow = (height + 1) / 2 - 1;
  Scratch.resize(size_t(padded) * 20 + size_t(chromaWidth) * 16);
  uint8_t* const y = Scratch.data();
  uint8_t* const full = y + size_t(padded) * 16;
  uint8_t* cbFull[2] = {full, full + padded};
  uint8_t* crFull[2] = {full + 2 * size_t(padded), full + 3 * size_t(padded)};
  uint8_t* cbHalf = full + 4 * size_t(padded);
  uint8_t* crHalf = cbHalf + size_t(chromaWidth) * 8;
  for (int m = First; m < Last; ++m) {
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
        std::copy(cbRow - chromaWidth, cbRow, cbRow);
        std::copy(crRow - chromaWidth, crRow, crRow);
      }
    }
    for (int k = 0; k < 2; ++k) {
      const int by = m * 2 + k;
      if (by >= luma.HeightInBlocks) break;
      int16_t* out = luma.Rows[by];
      const uint8_t* rows = y + size_t(k) * 8 * size_t(padded);
      for (int bx = 0; bx < luma.WidthInBlocks; ++bx) CodeBlock(rows + bx * 8, size_t(padded), lumaQ, out + bx * 64);
    }
    for (int bx = 0; bx < cb.WidthInBlocks; ++bx) {
      CodeBlock(cbHalf + bx * 8, size_t(chromaWidth), cbQ, cb.Rows[m] + bx * 64);
      CodeBlock(crHalf + bx * 8, size_t(chromaWidth), crQ, cr.Rows[m] + bx * 64);
    }
  }
}

}  // namespace

int JpegMcuRowHeight(bool Colour) { return Colour ? 16 : 8; }

void JpegForwardRows(const TBitmap& Picture, bool Colour, const TJpegBlocks* Blocks, int First, int Last,
                     TJpegScratch& Scratch) {
  ForwardRows(Picture, Colour, Blocks, First, Last, Scratch.Rows);
}
