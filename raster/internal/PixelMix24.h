#pragma once
// Row addressing and the one-pixel rules applied in place to pixels in rows,
// for the inner loops of the paste, stretch and transform kernels. Internal to
// raster/.
#include <cstddef>
#include <cstdint>

#include "platform/Bitmap.h"
#include "raster/pixels/BmpData24.h"

namespace pixmix {

// Row y without the checked ScanLine call.
inline uint8_t* Row(TBitmap& b, int y) { return b.Bits() + size_t(y) * b.RowBytes(); }
inline const uint8_t* Row(const TBitmap& b, int y) { return b.Bits() + size_t(y) * b.RowBytes(); }

inline bool Is24(const TBitmap& b) { return b.PixelFormat() == pf24bit; }

inline void Copy(uint8_t* d, const uint8_t* s) {
  d[0] = s[0];
  d[1] = s[1];
  d[2] = s[2];
}

// The shared rules on a pixel in a row (d) with a colour read from a row (c).
inline void MixPixel24(uint8_t* d, int Percent, const uint8_t* c) {
  TPixel24 p = ReadPixel24(d, 0);
  ::MixPixel24(p, Percent, ReadPixel24(c, 0));
  WritePixel24(d, 0, p);
}
inline void MixPixelMask24(uint8_t* d, int Mask, const uint8_t* c) {
  TPixel24 p = ReadPixel24(d, 0);
  ::MixPixelMask24(p, Mask, ReadPixel24(c, 0));
  WritePixel24(d, 0, p);
}
inline void MixPixelMaskOpacity24(uint8_t* d, int Percent, int Mask, const uint8_t* c) {
  TPixel24 p = ReadPixel24(d, 0);
  ::MixPixelMaskOpacity24(p, Percent, Mask, ReadPixel24(c, 0));
  WritePixel24(d, 0, p);
}
inline void MixPixelAlphaOpacity24(uint8_t* d, int Percent, int Alpha, const uint8_t* c) {
  TPixel24 p = ReadPixel24(d, 0);
  ::MixPixelAlphaOpacity24(p, Percent, Alpha, ReadPixel24(c, 0));
  WritePixel24(d, 0, p);
}
inline void MixPixelSkipKey24(uint8_t* d, int Percent, int Tolerance, const uint8_t* c, TPixel24 Key) {
  TPixel24 p = ReadPixel24(d, 0);
  ::MixPixelSkipKey24(p, Percent, Tolerance, ReadPixel24(c, 0), Key);
  WritePixel24(d, 0, p);
}

}  // namespace pixmix
