/*
 * Changes or measures the pixels of a rectangle of a 24-bit picture, stored blue, green, red.
 * Routines that compute pixels here first clip and check through Usable. Rules on one channel at a
 * time become 256-entry tables run by MapTables, and rules on a whole pixel go through
 * ForEachPixel or ForEachPixelFrom, both on bands of rows at once; random draws and error
 * spreading keep to scan order on the calling thread. The 3x3 kernels and the sharpening are
 * handed to ApplyFilterMatrix, which clips for itself. Exact greys come from one shared table,
 * built at first use and only read afterwards.
 */
#include "raster/kernels/Filtres24.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/Numerics.h"
#include "raster/kernels/Convolution.h"
#include "raster/pixels/BmpData24.h"
#include "raster/pixels/ColorUtils.h"
#include "raster/pixels/ParallelRows.h"
#include "raster/pixels/RectUtils.h"
#include "raster/pixels/ScanMan.h"

namespace {

using TTable = std::array<uint8_t, 256>;

uint8_t Clamp255(int V) { return uint8_t(std::clamp(V, 0, 255)); }

// Clipped, 24-bit, not empty.
bool Usable(const TBitmap& Picture, TRect& Rect) {
  // Writes the clipped rectangle back to the caller, whose loops then need no bounds checks of
  // their own. A picture in another format is refused, not converted.
  ClipRectToGraphic(Rect, Picture);
  return !Rect.IsEmpty() && Picture.PixelFormat() == pf24bit;
}

// Calls F(p) with the address of every pixel of the rectangle, in scan order:
// for the routines that draw from the process-wide generator.
template <class F>
void ForEachPixelInOrder(TBitmap& Picture, const TRect& R, F&& Fn) {
  for (int y = R.Top; y < R.Bottom; ++y) {
    uint8_t* p = Picture.ScanLine(y) + 3 * R.Left;
    for (int x = R.Left; x < R.Right; ++x, p += 3) Fn(p);
  }
}

// The same for a pixel rule that reads and writes its pixel alone, on every core.
template <class F>
void ForEachPixel(TBitmap& Picture, const TRect& R, F&& Fn) {
  // Fn is one object shared by all the bands, so it must not change anything it captured.
  ParallelRows(R.Top, R.Bottom, 0, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      uint8_t* p = Picture.ScanLine(y) + 3 * R.Left;
      for (int x = R.Left; x < R.Right; ++x, p += 3) Fn(p);
    }
  });
}

// A pixel rule Fn(s, d) from Source's pixel to Picture's, on every core; the
// two may be one picture (the rule reads its three bytes before writing any).
template <class F>
void ForEachPixelFrom(const TBitmap& Source, TBitmap& Picture, const TRect& R, F&& Fn) {
  ParallelRows(R.Top, R.Bottom, 0, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const uint8_t* s = Source.ScanLine(y) + 3 * R.Left;
      uint8_t* d = Picture.ScanLine(y) + 3 * R.Left;
      for (int x = R.Left; x < R.Right; ++x, s += 3, d += 3) Fn(s, d);
    }
  });
}

// The tables come in memory order, blue first, while the public functions take red first: their
// calls turn the order round.
void MapTables(const TBitmap& Source, TBitmap& Picture, const TRect& R, const TTable& B, const TTable& G,
               const TTable& Rd) {
  ForEachPixelFrom(Source, Picture, R, [&](const uint8_t* s, uint8_t* d) {
    const uint8_t b = B[s[0]], g = G[s[1]], r = Rd[s[2]];
    d[0] = b;
    d[1] = g;
    d[2] = r;
  });
}

void MapTables(TBitmap& Picture, const TRect& R, const TTable& B, const TTable& G, const TTable& Rd) {
  MapTables(Picture, Picture, R, B, G, Rd);
}

// Clipped, 24-bit, not empty, and a source of the picture's size and format.
bool Usable(const TBitmap& Source, const TBitmap& Picture, TRect& Rect) {
  // Clipping to Picture is enough: with equal sizes the rectangle lies inside Source as well.
  return Usable(Picture, Rect) && Source.PixelFormat() == pf24bit && Source.Width() == Picture.Width() &&
         Source.Height() == Picture.Height();
}

// A routine from another picture that has nothing to change still gives
// Picture the source's pixels.
void CopyFrom(const TBitmap& Source, TBitmap& Picture, const TRect& R) {
  if (&Source == &Picture) return;
  const size_t Bytes = size_t(R.Width()) * 3;
  CopyRowsParallel(R.Height(), Bytes, [&](int y) { return Picture.ScanLine(R.Top + y) + 3 * R.Left; },
                   [&](int y) { return Source.ScanLine(R.Top + y) + 3 * R.Left; });
}

template <class F>
TTable MakeTable(F&& Fn) {
  TTable t;
  // Fn gets and gives plain ints and may leave 0..255; the clamp is applied here, once for each of
  // the 256 tones.
  for (int v = 0; v < 256; ++v) t[size_t(v)] = Clamp255(Fn(v));
  return t;
}

// Moves a tone Percent of the way to Target: 100 toward 200 at 50 gives 150. At 100 every tone
// lands exactly on Target, which Threshold24 relies on; a negative percent moves away, -50 giving
// 50 here.
TTable TintTable(int Target, int Percent) {
  return MakeTable([&](int v) { return v + Percent * (Target - v) / 100; });
}

// A negative P takes a share of the tone away, a positive one adds a share of the room left below
// 255: tone 100 becomes 50 at -50 and 177 at 50 (77.5 truncated). So -100 gives black and 100
// white.
TTable BrightnessTable(int P) {
  return MakeTable([&](int v) { return P < 0 ? v + P * v / 100 : v + P * (255 - v) / 100; });
}

// Stretches the distance from 128: at 50, tone 100 becomes 86 and 200 becomes 236. At -100 every
// tone becomes 128.
TTable ContrastTable(int P) {
  return MakeTable([&](int v) { return v + (v - 128) * P / 100; });
}

// The grey formula's exact value is Q / 100 with Q = 11 B + 59 G + 30 R, and its
// extended-precision sum (the three products rounded, then added in order) lies
// within 1e-15 of it: unless Q is a multiple of 100 the truncation is Q div 100.
// The multiples of 100 come out one lower where the sum falls just short; the
// table says where, from the extended sums themselves, built once.
class TGreyExact {
 public:
  TGreyExact() {
    long double B[256], G[256], R[256];
    for (int v = 0; v < 256; ++v) {
      B[v] = 0.11L * v;
      G[v] = 0.59L * v;
      R[v] = 0.3L * v;
    }
    for (unsigned b = 0; b < 256; ++b)
      for (unsigned g = 0; g < 256; ++g) {
        // For b = 10, g = 0, s is 110 and the tens digit 1, so r starts at 7 x 9 mod 10 = 3: 110 +
        // 90 = 200, a multiple of 100. The other candidates follow ten apart.
        const unsigned s = 11 * b + 59 * g;
        // The last digit of r is fixed by s, so r / 10, at most 25, tells the candidates apart and
        // fits one 32-bit word.
        uint32_t down = 0;
        // 30 R = -s (mod 100) needs s a multiple of 10, then fixes R mod 10 (3 x 7 = 1 mod 10).
        if (s % 10 == 0)
          for (unsigned r = (7 * (10 - s / 10 % 10)) % 10; r < 256; r += 10)
            if (int(B[b] + G[g] + R[r]) != int((s + 30 * r) / 100)) down |= 1u << (r / 10);
        FDown[b << 8 | g] = down;
      }
  }
  // 1 when Q = 11 B + 59 G + 30 R is a multiple of 100 whose extended sum truncates one lower.
  unsigned Down(unsigned B, unsigned G, unsigned R) const { return (FDown[B << 8 | G] >> (R / 10)) & 1u; }

 private:
  uint32_t FDown[65536];  // bit R / 10 for each (B, G)
};
const TGreyExact& GreyExact() {
  // A function's static is initialised once even when several threads arrive together, so the
  // table may be asked for from inside parallel bands.
  static const TGreyExact t;
  return t;
}

inline uint8_t GreyOf(const TGreyExact& t, unsigned B, unsigned G, unsigned R) {
  const unsigned q = 11 * B + 59 * G + 30 * R;
  // The largest case, white: 25500 x 5243 shifted right by 19 is 255.
  const unsigned d = (q * 5243u) >> 19;  // q div 100, exact for q <= 25500
  // Down may be asked only for multiples of 100: its bits are filed under R / 10 without the last
  // digit, so another red would read the answer that belongs to a neighbour.
  return uint8_t(q == d * 100 ? d - t.Down(B, G, R) : d);
}

// From p to d, which may be p.
void GreyRowPlain(const TGreyExact& t, const uint8_t* p, uint8_t* d, int n) {
  for (int x = 0; x < n; ++x, p += 3, d += 3) d[0] = d[1] = d[2] = GreyOf(t, p[0], p[1], p[2]);
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define QD_SHUFFLED_GREY 1
#include <immintrin.h>

// Sixteen pixels at a time: pixels 0-7 in the low half, 8-15 in the high half,
// Q from byte pairs (B, G) and (R, -) by multiply-add, Q div 100 by a high
// multiply, the grey spread back three times. Answers the pixels done.
__attribute__((target("arch=x86-64-v3"))) int GreyRowShuffled(const TGreyExact& t, const uint8_t* p, uint8_t* d,
                                                               int n) {
  // Each half holds 8 pixels' 24 bytes as the 16 at +0 (pixels 0-4) and the 16 at +8 (pixels 5-7).
  const __m256i BG0 = _mm256_broadcastsi128_si256(_mm_setr_epi8(0, 1, 3, 4, 6, 7, 9, 10, 12, 13, -128, -128, -128, -128, -128, -128));
  // Pixel 5 starts at byte 15, which is byte 7 of the load at +8. An index of -128 makes the
  // shuffle write 0, so the two partial results can be joined by an OR.
  const __m256i BG8 = _mm256_broadcastsi128_si256(_mm_setr_epi8(-128, -128, -128, -128, -128, -128, -128, -128, -128, -128, 7, 8, 10, 11, 13, 14));
  const __m256i R0 = _mm256_broadcastsi128_si256(_mm_setr_epi8(2, -128, 5, -128, 8, -128, 11, -128, 14, -128, -128, -128, -128, -128, -128, -128));
  const __m256i R8 = _mm256_broadcastsi128_si256(_mm_setr_epi8(-128, -128, -128, -128, -128, -128, -128, -128, -128, -128, 9, -128, 12, -128, 15, -128));
  // The low byte of each pair is B and takes 11, the high byte is G and takes 59. The products
  // reach at most 17850 and with the red 25500, below the signed 16-bit limit at which the
  // multiply-add would saturate.
  const __m256i WeightBG = _mm256_set1_epi16(59 << 8 | 11), WeightR = _mm256_set1_epi16(30);
  const __m256i Reciprocal = _mm256_set1_epi16(5243), Hundred = _mm256_set1_epi16(100);
  // Each grey's index stands three times, for B, G and R; 16 pixels fill 48 bytes, so pixels 5 and
  // 10 are split between two stores.
  const __m128i Grey0 = _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
  const __m128i Grey1 = _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
  const __m128i Grey2 = _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
  int x = 0;
  // The last load ends at byte 48, so nothing beyond the sixteen pixels is read.
  for (; x + 16 <= n; x += 16, p += 48, d += 48) {
    const __m256i V0 = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(p + 24), reinterpret_cast<const __m128i*>(p));
    const __m256i V8 = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(p + 32), reinterpret_cast<const __m128i*>(p + 8));
    const __m256i bg = _mm256_or_si256(_mm256_shuffle_epi8(V0, BG0), _mm256_shuffle_epi8(V8, BG8));
    const __m256i r = _mm256_or_si256(_mm256_shuffle_epi8(V0, R0), _mm256_shuffle_epi8(V8, R8));
    const __m256i q = _mm256_add_epi16(_mm256_maddubs_epi16(bg, WeightBG), _mm256_maddubs_epi16(r, WeightR));
    // The high multiply already shifts by 16; 3 more make the 19 of GreyOf.
    const __m256i g = _mm256_srli_epi16(_mm256_mulhi_epu16(q, Reciprocal), 3);  // q div 100, exact for q <= 25500
    const __m256i exact = _mm256_cmpeq_epi16(_mm256_mullo_epi16(g, Hundred), q);
    // The pack works within each 128-bit half, leaving pixels 0-7 in quarter 0 and 8-15 in quarter
    // 2; the permute puts these two side by side.
    __m128i v = _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi16(g, g), 0x08));
    // A multiple of 100 in one pixel of 25 on a photograph, most of them white.
    if (!_mm256_testz_si256(exact, exact)) {
      alignas(16) uint8_t o[16];
      _mm_store_si128(reinterpret_cast<__m128i*>(o), v);
      // The mask has two bits for each 16-bit lane and one is kept: pixel 3 sets bits 6 and 7, bit
      // 6 stays, and 6 / 2 gives 3 again.
      for (unsigned m = unsigned(_mm256_movemask_epi8(exact)) & 0x55555555u; m; m &= m - 1) {
        const int i = __builtin_ctz(m) / 2;
        o[i] = uint8_t(o[i] - t.Down(p[3 * i], p[3 * i + 1], p[3 * i + 2]));
      }
      v = _mm_load_si128(reinterpret_cast<const __m128i*>(o));
    }
    // Stored only now, after the loads and the lookups of Down, because d may be p and those need
    // the old colours.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_shuffle_epi8(v, Grey0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), _mm_shuffle_epi8(v, Grey1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 32), _mm_shuffle_epi8(v, Grey2));
  }
  return x;
}
#endif

void GreyRow(const TGreyExact& t, const uint8_t* p, uint8_t* d, int n) {
  int x = 0;
#ifdef QD_SHUFFLED_GREY
  // Asked once for the process. Without AVX2, x stays 0 and the plain loop does the whole row;
  // with it, a row of 100 pixels is split into 96 and 4.
  static const bool Avx2 = __builtin_cpu_supports("avx2");
  if (Avx2) x = GreyRowShuffled(t, p, d, n);
#endif
  GreyRowPlain(t, p + 3 * x, d + 3 * x, n - x);
}

TPixel24 ResolvedPixel(TColor Colour) { return ColorToPixel24(ColorToRGB(Colour)); }

void SetPixel(uint8_t* p, TPixel24 c) {
  p[0] = c.B;
  p[1] = c.G;
  p[2] = c.R;
}

}  // namespace

int GreyLevel24(uint8_t B, uint8_t G, uint8_t R) { return GreyOf(GreyExact(), B, G, R); }

void Grayscale24(TBitmap& Picture, TRect Rect) { Grayscale24(Picture, Picture, Rect); }

void Grayscale24(const TBitmap& Source, TBitmap& Picture, TRect Rect) {
  if (!Usable(Source, Picture, Rect)) return;
  // Fetched before the bands start, so the table is complete and the rows share one reference.
  const TGreyExact& t = GreyExact();
  ParallelRows(Rect.Top, Rect.Bottom, 0, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y)
      GreyRow(t, Source.ScanLine(y) + 3 * Rect.Left, Picture.ScanLine(y) + 3 * Rect.Left, Rect.Width());
  });
}

void Invert24(TBitmap& Picture, TRect Rect) { Invert24(Picture, Picture, Rect); }

void Invert24(const TBitmap& Source, TBitmap& Picture, TRect Rect) {
  if (!Usable(Source, Picture, Rect)) return;
  ForEachPixelFrom(Source, Picture, Rect, [](const uint8_t* s, uint8_t* d) {
    const uint8_t b = uint8_t(255 - s[0]), g = uint8_t(255 - s[1]), r = uint8_t(255 - s[2]);
    d[0] = b;
    d[1] = g;
    d[2] = r;
  });
}

void Posterize24(TBitmap& Picture, int Step, TRect Rect) {
  if (Step <= 1 || !Usable(Picture, Rect)) return;
  // For a step of 64, 0..63 give 0, 64..127 give 64, 128..191 give 128 and 192..255 give 255, so
  // the top level is pure white. The lower test comes first and wins where the two overlap, with
  // steps above 128.
  const TTable t = MakeTable([&](int v) { return v < Step ? 0 : v > 255 - Step ? 255 : Step * (v / Step); });
  MapTables(Picture, Rect, t, t, t);
}

void AddNoise24(TBitmap& Picture, int Amount, TRect Rect) {
  if (Amount <= 0 || !Usable(Picture, Rect)) return;
  Randomize();
  // Random(Amount) gives 0..Amount - 1, so an amount of 10 shifts by -5..4, and an amount of 1
  // changes nothing.
  const int half = Amount / 2;
  ForEachPixelInOrder(Picture, Rect, [&](uint8_t* p) {
    for (int c = 0; c < 3; ++c) p[c] = Clamp255(p[c] + Random(Amount) - half);
  });
}

void AddMonoNoise24(TBitmap& Picture, int Amount, TRect Rect) {
  if (Amount <= 0 || !Usable(Picture, Rect)) return;
  Randomize();
  const int half = Amount / 2;
  ForEachPixelInOrder(Picture, Rect, [&](uint8_t* p) {
    // One draw for the three channels: they move together, so the noise is in brightness rather
    // than in colour, apart from clamping.
    const int r = Random(Amount) - half;
    for (int c = 0; c < 3; ++c) p[c] = Clamp255(p[c] + r);
  });
}

void Smooth24(TBitmap& Picture, int Strength, TRect Rect) { ApplyKernel3x3(Picture, KernelMean2x2, Strength, Rect); }

void KernelBlur3x3(TBitmap& Picture, int Strength, bool Gaussian, TRect Rect) {
  ApplyKernel3x3(Picture, Gaussian ? KernelGaussian3x3 : KernelSoften, Strength, Rect);
}

void ApplyKernel3x3(TBitmap& Picture, const TKernel3x3& Kernel, int Strength, TRect Rect) {
  // Unlike the routines behind Usable, this path converts a picture of another format to 24-bit
  // instead of leaving it alone.
  ApplyFilterMatrix(Picture, MatrixFromKernel3x3(Kernel), Strength, 0, Rect);
}

void SharpenLevel24(TBitmap& Picture, int Level, int Strength, TRect Rect) {
  ApplyFilterMatrix(Picture, SharpenLevelMatrix(Level), Strength, 0, Rect);
}

void TintToColor24(TBitmap& Picture, TColor Colour, int Percent, TRect Rect) {
  if (Percent == 0 || !Usable(Picture, Rect)) return;
  Percent = std::clamp(Percent, -100, 100);
  const TPixel24 c = ResolvedPixel(Colour);
  MapTables(Picture, Rect, TintTable(c.B, Percent), TintTable(c.G, Percent), TintTable(c.R, Percent));
}

void DitherMonochrome24(TBitmap& Picture, TRect Rect) {
  if (!Usable(Picture, Rect)) return;
  const TRect R = Rect;
  // Shares falling outside the rectangle are dropped. Byte 0 stands for the level of the whole
  // pixel, here and in the loop, so the input is expected to be grey already.
  auto spread = [&](int X, int Y, int Share) {
    if (X < R.Left || X >= R.Right || Y >= R.Bottom) return;
    uint8_t* p = Picture.ScanLine(Y) + 3 * X;
    p[0] = p[1] = p[2] = Clamp255(p[0] + Share);
  };
  // Must stay sequential: a pixel is decided only after its left neighbour and the row above have
  // added their errors to it.
  for (int y = R.Top; y < R.Bottom; ++y)
    for (int x = R.Left; x < R.Right; ++x) {
      uint8_t* p = Picture.ScanLine(y) + 3 * x;
      // A level of 100 becomes 0 with an error of 100, shared out as 43, 18, 31 and 6; the 2 lost
      // in truncation are not carried on.
      const int v = p[0], out = v >= 128 ? 255 : 0, e = v - out;
      p[0] = p[1] = p[2] = uint8_t(out);
      spread(x + 1, y, 7 * e / 16);
      spread(x - 1, y + 1, 3 * e / 16);
      spread(x, y + 1, 5 * e / 16);
      spread(x + 1, y + 1, e / 16);
    }
}

void Mosaic24(TBitmap& Picture, int Size, TRect Rect) {
  if (Size <= 0 || !Usable(Picture, Rect)) return;
  // Every row of a block reads the block's top row at the block's first column,
  // a pixel that keeps its own colour (blocks start at or before the rectangle):
  // bands of whole blocks share nothing.
  const int64_t size = Size;
  // Counts blocks from the picture's own origin, not the rectangle's: for rows 25..46 and a size
  // of 10 these are blocks 2..4. Block 2 then takes its colour from row 20, above the rectangle.
  // The products are 64-bit because a block's end can pass the int range when Size is large.
  ParallelRows(int(Rect.Top / size), int((Rect.Bottom - 1) / size) + 1, 0, [&](int b0, int b1) {
    const int y0 = int(std::max<int64_t>(Rect.Top, b0 * size)), y1 = int(std::min<int64_t>(Rect.Bottom, b1 * size));
    for (int y = y0; y < y1; ++y) {
      const uint8_t* src = Picture.ScanLine(int(size * (y / size)));
      uint8_t* row = Picture.ScanLine(y);
      for (int64_t bx = Rect.Left / size * size; bx < Rect.Right; bx += size) {
        const uint8_t* s = src + 3 * bx;
        const uint8_t b = s[0], g = s[1], r = s[2];
        uint8_t* p = row + 3 * std::max<int64_t>(bx, Rect.Left);
        for (uint8_t* end = row + 3 * std::min<int64_t>(bx + size, Rect.Right); p < end; p += 3) {
          p[0] = b;
          p[1] = g;
          p[2] = r;
        }
      }
    }
  });
}

void TintHorizontalLines24(TBitmap& Picture, int BandHeight, int Gap, TColor Colour, int Percent, TRect Rect) {
  if (Percent <= 0 || int64_t(BandHeight) + Gap <= 0 || !Usable(Picture, Rect)) return;
  if (Gap < 0) {
    // Bands overlap and their common rows are tinted twice: band by band.
    for (int64_t y = int64_t(Rect.Top) + Gap; y < Rect.Bottom; y += int64_t(BandHeight) + Gap) {
      const int top = int(std::max<int64_t>(y, Rect.Top));
      const int bottom = int(std::min<int64_t>(y + BandHeight, Rect.Bottom));
      if (top < bottom) TintToColor24(Picture, Colour, Percent, TRect(Rect.Left, top, Rect.Right, bottom));
    }
    return;
  }
  const TPixel24 c = ResolvedPixel(Colour);
  Percent = std::min(Percent, 100);
  const TTable tb = TintTable(c.B, Percent), tg = TintTable(c.G, Percent), tr = TintTable(c.R, Percent);
  // The first gap comes before the first band: height 2 and gap 3 from row 0 give first = 3 and
  // step = 5, so rows 3, 4, 8 and 9 are tinted.
  const int64_t first = int64_t(Rect.Top) + Gap, step = int64_t(BandHeight) + Gap;
  ParallelRows(Rect.Top, Rect.Bottom, 0, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      if (y < first || (y - first) % step >= BandHeight) continue;
      uint8_t* p = Picture.ScanLine(y) + 3 * Rect.Left;
      for (int x = Rect.Left; x < Rect.Right; ++x, p += 3) {
        p[0] = tb[p[0]];
        p[1] = tg[p[1]];
        p[2] = tr[p[2]];
      }
    }
  });
}

void Threshold24(TBitmap& Picture, int Level, TColor BelowColour, TColor AboveColour, TRect Rect) {
  // At the ends one colour fills everything. A level of 0 also sends grey 0 to AboveColour, which
  // the strict comparison below would not do, and no grey exceeds 255.
  if (Level <= 0) return TintToColor24(Picture, AboveColour, 100, Rect);
  if (Level >= 255) return TintToColor24(Picture, BelowColour, 100, Rect);
  if (!Usable(Picture, Rect)) return;
  const TPixel24 below = ResolvedPixel(BelowColour), above = ResolvedPixel(AboveColour);
  ForEachPixel(Picture, Rect, [&](uint8_t* p) { SetPixel(p, GreyLevel24(p[0], p[1], p[2]) > Level ? above : below); });
}

void Diffuse24(TBitmap& Picture, int Radius, int Mode, TRect Rect) {
  if (Radius <= 0 || !Usable(Picture, Rect)) return;
  Randomize();
  TScanLinesManager lines(Picture, Rect);
  const int left = lines.Left(), right = lines.Right(), top = lines.Top(), bottom = lines.Bottom();
  const int r = Radius;
  // Rows more than the rectangle's height away all read as its edge rows.
  const int n = std::min(r, bottom - top + 1);
  // Room for the current row and the n rows above it. Source rows are limited to top, so y - sy
  // never exceeds n and the buffer index stays at 0 or more.
  lines.AllocRowBuffers(lines.Row(top), n + 1);
  for (int y = top; y <= bottom; ++y) {
    // Copied before the row is changed; from here BufferRow(n) is row y and BufferRow(n - 1) the
    // one above. Rows below y are still untouched and are read from the picture itself.
    lines.PushRow(lines.Row(y));
    // The pass reads the pixels as they were: rows up to the current one from the copies.
    auto source = [&](int sx, int sy) {
      sx = std::clamp(sx, left, right);
      sy = std::clamp(sy, top, bottom);
      const uint8_t* row = sy > y ? lines.Row(sy) : lines.BufferRow(n - (y - sy));
      return row + 3 * sx;
    };
    uint8_t* out = lines.Row(y);
    for (int x = left; x <= right; ++x) {
      const uint8_t* s;
      // Modes 1 and 2 stay on the pixel's row or column, 3 and 5 on its two diagonals, 4 looks
      // only right and down, and any other value takes the whole square. The diagonals use one
      // draw for both coordinates, so the offsets stay equal in size.
      switch (Mode) {
        case 1: s = source(x + Random(2 * r + 1) - r, y); break;
        case 2: s = source(x, y + Random(2 * r + 1) - r); break;
        case 3: {
          const int h = Random(2 * r + 1);
          s = source(x + h - r, y + r - h);
          break;
        }
        case 4: {
          // Drawn in its own statement because C++ does not fix the order in which arguments are
          // evaluated; two draws inside one call could swap places between compilers.
          const int a = Random(r + 1);
          s = source(x + a, y + Random(r + 1));
          break;
        }
        case 5: {
          const int h = Random(2 * r + 1);
          s = source(x + h - r, y + h - r);
          break;
        }
        default: {
          const int h = Random(2 * r + 1);
          s = source(x + h - r, y + Random(2 * r + 1) - r);
          break;
        }
      }
      out[3 * x] = s[0];
      out[3 * x + 1] = s[1];
      out[3 * x + 2] = s[2];
    }
  }
}

namespace {
void SaturateFrom(const TBitmap& Source, TBitmap& Picture, int Red, int Green, int Blue, const TRect& Rect) {
  ForEachPixelFrom(Source, Picture, Rect, [&](const uint8_t* s, uint8_t* d) {
    // Scales each channel's distance from the pixel's grey: 200 with grey 120 becomes 240 at 50
    // percent. At -100 the channels all fall on the grey.
    const int g = GreyLevel24(s[0], s[1], s[2]);
    const uint8_t b = Clamp255(s[0] + Blue * (s[0] - g) / 100), gr = Clamp255(s[1] + Green * (s[1] - g) / 100),
                  r = Clamp255(s[2] + Red * (s[2] - g) / 100);
    d[0] = b;
    d[1] = gr;
    d[2] = r;
  });
}
}  // namespace

void Brightness24(TBitmap& Picture, int Percent, TRect Rect) { Brightness24(Picture, Picture, Percent, Rect); }

void Brightness24(const TBitmap& Source, TBitmap& Picture, int Percent, TRect Rect) {
  if (!Usable(Source, Picture, Rect)) return;
  if (Percent == 0) return CopyFrom(Source, Picture, Rect);
  const TTable t = BrightnessTable(Percent);
  MapTables(Source, Picture, Rect, t, t, t);
}

void BrightnessRGB24(TBitmap& Picture, int Red, int Green, int Blue, TRect Rect) {
  if ((Red == 0 && Green == 0 && Blue == 0) || !Usable(Picture, Rect)) return;
  MapTables(Picture, Rect, BrightnessTable(Blue), BrightnessTable(Green), BrightnessTable(Red));
}

void Contrast24(TBitmap& Picture, int Percent, TRect Rect) { ContrastRGB24(Picture, Percent, Percent, Percent, Rect); }

void Contrast24(const TBitmap& Source, TBitmap& Picture, int Percent, TRect Rect) {
  if (!Usable(Source, Picture, Rect)) return;
  if (Percent == 0) return CopyFrom(Source, Picture, Rect);
  const TTable t = ContrastTable(Percent);
  MapTables(Source, Picture, Rect, t, t, t);
}

void ContrastRGB24(TBitmap& Picture, int Red, int Green, int Blue, TRect Rect) {
  if ((Red == 0 && Green == 0 && Blue == 0) || !Usable(Picture, Rect)) return;
  MapTables(Picture, Rect, ContrastTable(Blue), ContrastTable(Green), ContrastTable(Red));
}

void Saturation24(TBitmap& Picture, int Percent, TRect Rect) {
  SaturationRGB24(Picture, Percent, Percent, Percent, Rect);
}

void Saturation24(const TBitmap& Source, TBitmap& Picture, int Percent, TRect Rect) {
  if (!Usable(Source, Picture, Rect)) return;
  if (Percent == 0) return CopyFrom(Source, Picture, Rect);
  SaturateFrom(Source, Picture, Percent, Percent, Percent, Rect);
}

void SaturationRGB24(TBitmap& Picture, int Red, int Green, int Blue, TRect Rect) {
  if ((Red == 0 && Green == 0 && Blue == 0) || !Usable(Picture, Rect)) return;
  SaturateFrom(Picture, Picture, Red, Green, Blue, Rect);
}

void ContrastInRange24(TBitmap& Picture, int Percent, int Lo, int Hi, int Centre, TRect Rect) {
  if (Percent == 0 || Centre < 0 || Centre > 255 || Lo < 0 || Hi > 255 || Lo >= Hi) return;
  if (!Usable(Picture, Rect)) return;
  // Tones outside Lo..Hi keep their value, and moved ones may leave that range. With 128..255
  // around 128 at 50 percent, 200 becomes 236 while 100 stays.
  const TTable t = MakeTable([&](int v) { return v >= Lo && v <= Hi ? v + Percent * (v - Centre) / 100 : v; });
  MapTables(Picture, Rect, t, t, t);
}

namespace {
TTable GammaTable(double g) {
  TTable t;
  for (int v = 0; v < 256; ++v) {
    // Written as a negated test so that NaN is caught along with zero and negatives; they all give
    // the identity table.
    if (!(g > 0) || g == 1) {
      t[size_t(v)] = uint8_t(v);
      continue;
    }
    // The exponent is 1 / g, so a gamma above 1 brightens: at 2, tone 64 becomes 127 (127.7
    // truncated). Tones 0 and 255 stay where they are.
    const long double r = 255 * std::pow(v / 255.0L, 1 / (long double)g);
    t[size_t(v)] = uint8_t(std::clamp<long double>(std::trunc(r), 0, 255));
  }
  return t;
}
bool NeutralGamma(double g) { return g == 0 || g == 1; }
}  // namespace

void Gamma24(TBitmap& Picture, double Gamma, TRect Rect) { GammaRGB24(Picture, Gamma, Gamma, Gamma, Rect); }

void Gamma24(const TBitmap& Source, TBitmap& Picture, double Gamma, TRect Rect) {
  if (!Usable(Source, Picture, Rect)) return;
  if (NeutralGamma(Gamma)) return CopyFrom(Source, Picture, Rect);
  const TTable t = GammaTable(Gamma);
  MapTables(Source, Picture, Rect, t, t, t);
}

void GammaRGB24(TBitmap& Picture, double Red, double Green, double Blue, TRect Rect) {
  if ((NeutralGamma(Red) && NeutralGamma(Green) && NeutralGamma(Blue)) || !Usable(Picture, Rect)) return;
  MapTables(Picture, Rect, GammaTable(Blue), GammaTable(Green), GammaTable(Red));
}

namespace {
// Each pixel through HSV with a new hue from NewHue(hue); grey pixels stay grey.
template <class F>
void MapHue(TBitmap& Picture, const TRect& Rect, F&& NewHue) {
  ForEachPixel(Picture, Rect, [&](uint8_t* p) {
    int h, s, v, r, g, b;
    RGBToHSV(p[2], p[1], p[0], h, s, v);
    // NewHue may refuse a pixel; its bytes then stay exactly as they were, without a trip through
    // HSV and back.
    if (!NewHue(p, h)) return;
    HSVToRGB(h, s, v, r, g, b);
    p[0] = uint8_t(b);
    p[1] = uint8_t(g);
    p[2] = uint8_t(r);
  });
}
}  // namespace

void SetHue24(TBitmap& Picture, uint16_t Hue, TRect Rect) {
  if (!Usable(Picture, Rect)) return;
  MapHue(Picture, Rect, [&](const uint8_t*, int& h) {
    h = Hue;
    return true;
  });
}

void SetHueFromColor24(TBitmap& Picture, TColor Colour, TRect Rect) {
  int h, s, v;
  ColorToHSV(ColorToRGB(Colour), h, s, v);
  SetHue24(Picture, uint16_t(h), Rect);
}

void ShiftHue24(TBitmap& Picture, int Degrees, TRect Rect) {
  if (Degrees == 0 || !Usable(Picture, Rect)) return;
  MapHue(Picture, Rect, [&](const uint8_t*, int& h) {
    h += Degrees;
    // Takes off one turn at most: 350 + 20 gives 10, and 10 - 20 gives 350. Degrees must therefore
    // lie within -360..360 for the hue to end in 0..359.
    if (h < 0) h += 360;
    else if (h > 359) h -= 360;
    return true;
  });
}

void ReplaceColor24(TBitmap& Picture, TColor Colour, TColor NewColour, int Tolerance, TRect Rect) {
  if (Tolerance < 0 || !Usable(Picture, Rect)) return;
  const TPixel24 key = ResolvedPixel(Colour), fill = ResolvedPixel(NewColour);
  ForEachPixel(Picture, Rect, [&](uint8_t* p) {
    if (SamePixel24(Tolerance, TPixel24{p[0], p[1], p[2]}, key)) SetPixel(p, fill);
  });
}

void ReplaceHue24(TBitmap& Picture, TColor Colour, TColor HueColour, int Tolerance, TRect Rect) {
  if (Tolerance < 0 || !Usable(Picture, Rect)) return;
  const TPixel24 key = ResolvedPixel(Colour);
  int hue, s, v;
  ColorToHSV(ColorToRGB(HueColour), hue, s, v);
  MapHue(Picture, Rect, [&](const uint8_t* p, int& h) {
    // Tests the pixel's present colour, not its hue, so only pixels near Colour take the new hue,
    // and they keep their own saturation and value.
    if (!SamePixel24(Tolerance, TPixel24{p[0], p[1], p[2]}, key)) return false;
    h = hue;
    return true;
  });
}

void ChannelMeansInRange24(const TBitmap& Picture, TRect Rect, uint8_t Lo, uint8_t Hi, uint8_t& Red, uint8_t& Green,
                           uint8_t& Blue) {
  if (!Usable(Picture, Rect)) return;
  // Channels are counted separately: with limits 77..177 a pixel of 10, 100, 200 adds to the
  // middle channel only.
  int64_t sum[3] = {}, count[3] = {};
  for (int y = Rect.Top; y < Rect.Bottom; ++y) {
    const uint8_t* p = Picture.ScanLine(y) + 3 * Rect.Left;
    for (int x = Rect.Left; x < Rect.Right; ++x, p += 3)
      for (int c = 0; c < 3; ++c)
        if (p[c] >= Lo && p[c] <= Hi) {
          sum[c] += p[c];
          ++count[c];
        }
  }
  uint8_t* out[3] = {&Blue, &Green, &Red};
  // A channel without any value in the range leaves its output as the caller set it, as an
  // unusable picture does for all three. Callers can set a marker beforehand to recognise this.
  for (int c = 0; c < 3; ++c)
    if (count[c] > 0) *out[c] = uint8_t(sum[c] / count[c]);
}

void CountToneRanges24(const TBitmap& Picture, TRect Rect, uint8_t Lo, uint8_t Hi, int& Dark, int& Mid, int& Light) {
  if (!Usable(Picture, Rect)) return;
  // Cleared only once the picture has passed the check, so after a refusal the caller still has
  // its own starting values.
  Dark = Mid = Light = 0;
  for (int y = Rect.Top; y < Rect.Bottom; ++y) {
    const uint8_t* p = Picture.ScanLine(y) + 3 * Rect.Left;
    for (int x = Rect.Left; x < Rect.Right; ++x, p += 3) {
      const int g = GreyLevel24(p[0], p[1], p[2]);
      // The conditional yields the counter itself, not a copy, so the increment lands in it. Lo
      // and Hi both belong to Mid.
      ++(g < Lo ? Dark : g > Hi ? Light : Mid);
    }
  }
}

void GreyTintWithKey24(TBitmap& Picture, TColor KeyColour, TColor TintColour, int Percent) {
  TRect Rect = GraphicRect(Picture);
  if (Percent <= 0 || !Usable(Picture, Rect)) return;
  Percent = std::min(Percent, 100);
  const TColor tint = ColorToRGB(TintColour), key = ColorToRGB(KeyColour);
  const TPixel24 t = ColorToPixel24(tint);
  const TTable tb = TintTable(t.B, Percent), tg = TintTable(t.G, Percent), tr = TintTable(t.R, Percent);
  ForEachPixel(Picture, Rect, [&](uint8_t* p) {
    // Pixels near the key take the full tint colour whatever Percent is. The others are first
    // reduced to the plain mean of their channels: 30, 60, 90 give 60, which at 50 percent toward
    // 200 becomes 130.
    if (ColorsWithinTolerance(RGB(p[2], p[1], p[0]), key, 7)) return SetPixel(p, t);
    const int l = (p[0] + p[1] + p[2]) / 3;
    p[0] = tb[size_t(l)];
    p[1] = tg[size_t(l)];
    p[2] = tr[size_t(l)];
  });
}

void SwapRGB24(TBitmap& Picture, int Mode, TRect Rect) {
  if (!Usable(Picture, Rect)) return;
  ForEachPixel(Picture, Rect, [&](uint8_t* p) {
    const uint8_t b = p[0], g = p[1], r = p[2];
    // Modes 0, 1 and the default exchange two channels, so applying one twice restores the
    // picture. Modes 2 and 3 rotate all three in opposite directions and undo each other.
    switch (Mode) {
      case 0: p[0] = g, p[1] = b; break;
      case 1: p[1] = r, p[2] = g; break;
      case 2: p[2] = g, p[1] = b, p[0] = r; break;
      case 3: p[2] = b, p[1] = r, p[0] = g; break;
      default: p[0] = r, p[2] = b; break;
    }
  });
}

void Emboss24(const TBitmap& Source, TBitmap& Dest, int Direction, int Distance, TColor BaseColour, TRect Rect) {
  if (!Usable(Dest, Rect)) return;
  IntersectRect(Rect, Rect, GraphicRect(Source));
  if (Rect.IsEmpty() || Source.PixelFormat() != pf24bit) return;
  // In place, the neighbour may lie in a part already written, so the pixels are then read from a
  // copy.
  const TBitmap copy = &Source == &Dest ? Source : TBitmap();
  const TBitmap& src = &Source == &Dest ? copy : Source;
  const int d = Distance;
  // The steps do not follow the compass in order: 0 is right, 2 up, 4 left and 6 down, while 3 is
  // left and down and 7 left and up. A direction outside 0..7 acts as 7.
  static constexpr int kDx[8] = {1, 1, 0, -1, -1, 1, 0, -1}, kDy[8] = {0, -1, -1, 1, 0, 1, 1, -1};
  const int dir = Direction >= 0 && Direction < 8 ? Direction : 7;
  const int64_t dx = int64_t(kDx[dir]) * d, dy = int64_t(kDy[dir]) * d;
  const TPixel24 base = ResolvedPixel(BaseColour);
  const int half[3] = {base.B / 2, base.G / 2, base.R / 2};
  for (int y = Rect.Top; y < Rect.Bottom; ++y) {
    const uint8_t* s = src.ScanLine(y);
    const int64_t ny = y + dy;
    const bool rowInside = ny >= Rect.Top && ny < Rect.Bottom;
    const uint8_t* shifted = rowInside ? src.ScanLine(int(ny)) : nullptr;
    uint8_t* out = Dest.ScanLine(y);
    for (int x = Rect.Left; x < Rect.Right; ++x) {
      const int64_t nx = x + dx;
      // Where the neighbour falls outside the rectangle the pixel stands in for it; the difference
      // is 0 and the edge gets half the base colour.
      const uint8_t* n = rowInside && nx >= Rect.Left && nx < Rect.Right ? shifted + 3 * nx : s + 3 * x;
      // Flat areas come out as half the base colour: with a base channel of 255, equal pixels give
      // 127, and 200 beside a neighbour of 150 gives 177.
      for (int c = 0; c < 3; ++c) out[3 * x + c] = Clamp255(s[3 * x + c] + half[c] - n[c]);
    }
  }
}
