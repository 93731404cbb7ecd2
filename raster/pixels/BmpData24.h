#pragma once
// The 24-bit pixel and the one-pixel mixing rules every kernel shares.
// Callers keep Percent within 0..100 and mask and alpha bytes within 0..255.
#include <cstdint>
#include <cstdlib>

#include "platform/Bitmap.h"
#include "platform/Types.h"

// Bytes in memory order: blue, green, red.
struct TPixel24 {
  uint8_t B = 0;
  uint8_t G = 0;
  uint8_t R = 0;
  friend constexpr bool operator==(const TPixel24&, const TPixel24&) = default;
};
static_assert(sizeof(TPixel24) == 3);

// Pixels passed by value in records: 0x00RRGGBB (bytes 0..2 blue, green, red).
constexpr TPixel24 PackedToPixel24(uint32_t V) { return {uint8_t(V), uint8_t(V >> 8), uint8_t(V >> 16)}; }
constexpr uint32_t PixelToPacked24(TPixel24 P) { return P.B | (uint32_t(P.G) << 8) | (uint32_t(P.R) << 16); }

// Pixel x of a 24-bit row lives at byte 3x.
inline TPixel24 ReadPixel24(const uint8_t* Row, int X) {
  const uint8_t* p = Row + 3 * X;
  return {p[0], p[1], p[2]};
}
inline void WritePixel24(uint8_t* Row, int X, TPixel24 P) {
  uint8_t* p = Row + 3 * X;
  p[0] = P.B;
  p[1] = P.G;
  p[2] = P.R;
}

TPixel24 ColorToPixel24(TColor Color);
// Black outside the picture.
TPixel24 GetPixel24(const TBitmap& Bitmap, int X, int Y);

constexpr TPixel24 InvertedPixel24(TPixel24 P) {
  return {uint8_t(255 - P.B), uint8_t(255 - P.G), uint8_t(255 - P.R)};
}

inline bool SamePixel24(int Tolerance, TPixel24 A, TPixel24 B) {
  if (Tolerance <= 0) return A == B;
  return std::abs(A.B - B.B) <= Tolerance && std::abs(A.G - B.G) <= Tolerance && std::abs(A.R - B.R) <= Tolerance;
}

namespace pixel24_detail {
// p + (c - p) x W div D for each channel, truncating toward zero.
inline void Mix(TPixel24& P, TPixel24 C, int W, int D) {
  P.B = uint8_t(P.B + (C.B - P.B) * W / D);
  P.G = uint8_t(P.G + (C.G - P.G) * W / D);
  P.R = uint8_t(P.R + (C.R - P.R) * W / D);
}
}  // namespace pixel24_detail

inline void MixPixel24(TPixel24& P, int Percent, TPixel24 C) {
  if (Percent >= 100) P = C;
  else pixel24_detail::Mix(P, C, Percent, 100);
}

// Mask byte: 0 lets the colour through, 255 keeps the pixel.
inline void MixPixelMask24(TPixel24& P, int Mask, TPixel24 C) {
  if (Mask == 0) P = C;
  else pixel24_detail::Mix(P, C, 255 - Mask, 255);
}

inline void MixPixelMaskOpacity24(TPixel24& P, int Percent, int Mask, TPixel24 C) {
  if (Mask == 0 && Percent >= 100) P = C;
  else pixel24_detail::Mix(P, C, (255 - Mask) * Percent / 100, 255);
}

// Nothing when the colour is within Tolerance of Key on every channel.
inline void MixPixelSkipKey24(TPixel24& P, int Percent, int Tolerance, TPixel24 C, TPixel24 Key) {
  if (std::abs(C.B - Key.B) <= Tolerance && std::abs(C.G - Key.G) <= Tolerance && std::abs(C.R - Key.R) <= Tolerance)
    return;
  pixel24_detail::Mix(P, C, Percent, 100);
}

// Alpha byte: 255 is full, 0 keeps the pixel.
inline void MixPixelAlphaOpacity24(TPixel24& P, int Percent, int Alpha, TPixel24 C) {
  if (Alpha == 255 && Percent >= 100) P = C;
  else pixel24_detail::Mix(P, C, Alpha * Percent / 100, 255);
}

inline void MixPixelAlpha24(TPixel24& P, int Alpha, TPixel24 C) {
  if (Alpha >= 255) P = C;
  else pixel24_detail::Mix(P, C, Alpha, 255);
}

// 0 when not above 0 (NaN too), 255 when above 254, else rounded half to even:
// 254.3 gives 255.
inline uint8_t ClampToByte(double V) {
  if (!(V > 0)) return 0;
  if (V > 254) return 255;
  // Adding 1.5 x 2^52 leaves no fraction bits: the default rounding mode rounds
  // halves to even, without the library call lrint costs.
  return uint8_t(int((V + 6755399441055744.0) - 6755399441055744.0));
}

// Packed pixels (0x00RRGGBB) weighted bilinearly; the result is packed.
uint32_t BilinearMix24(uint32_t TL, uint32_t TR, uint32_t BL, uint32_t BR, double FracX, double FracY);

// 0 nearest, 1 bilinear, 2 bicubic, 3 Mitchell-Netravali, 4 Lagrange; above 4 as bilinear.
using TSamplingMode = uint8_t;
constexpr TSamplingMode SamplingModeBilinear(bool Smooth) { return Smooth ? 1 : 0; }
constexpr TSamplingMode SamplingModeBicubic(bool Smooth) { return Smooth ? 2 : 0; }
