#pragma once
// Inline one-pixel mixing rules and row addressing shared by the paste and
// stretch kernels. Internal to raster/: the kernels' inner loops use these so
// that no call is left per pixel. Pixels are B, G, R bytes; divisions truncate
// toward zero.
#include <cstddef>
#include <cstdint>
#include <utility>

#include "platform/Bitmap.h"
#include "platform/Types.h"

namespace pixmix {

// Row y of a picture without the checked ScanLine call.
inline uint8_t* Row(TBitmap& b, int y) { return b.Bits() + size_t(y) * b.RowBytes(); }
inline const uint8_t* Row(const TBitmap& b, int y) { return b.Bits() + size_t(y) * b.RowBytes(); }

inline bool Is24(const TBitmap& b) { return b.PixelFormat() == pf24bit; }

struct Pixel3 {
  uint8_t b, g, r;
};

// The pixel (B, G, R) of a colour, system colours resolved.
inline Pixel3 ColourPixel(TColor c) {
  c = ColorToRGB(c);
  return {uint8_t(GetBValue(c)), uint8_t(GetGValue(c)), uint8_t(GetRValue(c))};
}

inline void Copy(uint8_t* p, const uint8_t* c) {
  p[0] = c[0];
  p[1] = c[1];
  p[2] = c[2];
}

// p := p + (c - p) * num div den on each channel.
inline void Toward(uint8_t* p, const uint8_t* c, int num, int den) {
  p[0] = uint8_t(p[0] + (c[0] - p[0]) * num / den);
  p[1] = uint8_t(p[1] + (c[1] - p[1]) * num / den);
  p[2] = uint8_t(p[2] + (c[2] - p[2]) * num / den);
}

inline void Mix(uint8_t* p, int percent, const uint8_t* c) {
  if (percent >= 100)
    Copy(p, c);
  else
    Toward(p, c, percent, 100);
}

inline void MixMask(uint8_t* p, int m, const uint8_t* c) {
  if (m == 0)
    Copy(p, c);
  else
    Toward(p, c, 255 - m, 255);
}

inline void MixMaskOpacity(uint8_t* p, int percent, int m, const uint8_t* c) {
  if (m == 0 && percent >= 100)
    Copy(p, c);
  else
    Toward(p, c, (255 - m) * percent / 100, 255);
}

inline void MixAlphaOpacity(uint8_t* p, int percent, int a, const uint8_t* c) {
  if (a == 255 && percent >= 100)
    Copy(p, c);
  else
    Toward(p, c, a * percent / 100, 255);
}

inline int Abs(int v) { return v < 0 ? -v : v; }

// Source pixels within the tolerance of the key on all three channels are skipped.
inline void MixSkipKey(uint8_t* p, int percent, int tolerance, const uint8_t* c, const uint8_t* key) {
  if (Abs(c[0] - key[0]) <= tolerance && Abs(c[1] - key[1]) <= tolerance && Abs(c[2] - key[2]) <= tolerance) return;
  Toward(p, c, percent, 100);
}

}  // namespace pixmix

namespace pixmix {

// The rectangle normalised and intersected with the picture; all zero when
// they do not meet.
inline TRect ClipToPicture(TRect r, const TBitmap& b) {
  if (r.Left > r.Right) std::swap(r.Left, r.Right);
  if (r.Top > r.Bottom) std::swap(r.Top, r.Bottom);
  TRect out;
  IntersectRect(out, r, TRect(0, 0, b.Width(), b.Height()));
  return out;
}

}  // namespace pixmix
