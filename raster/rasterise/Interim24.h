#pragma once
// Small pixel helpers this family needs before the shared pixel-access unit
// exists; to be replaced by it.
#include <cstdint>

#include "platform/Bitmap.h"
#include "platform/Types.h"

namespace interim24 {

// The rectangle normalised and cut to the picture; all zero when they miss.
inline TRect ClipRectToGraphic(const TRect& r, const TBitmap& picture) {
  TRect n(r.Left < r.Right ? r.Left : r.Right, r.Top < r.Bottom ? r.Top : r.Bottom,
          r.Left < r.Right ? r.Right : r.Left, r.Top < r.Bottom ? r.Bottom : r.Top);
  TRect out;
  IntersectRect(out, n, TRect(0, 0, picture.Width(), picture.Height()));
  return out;
}

// B, G, R bytes of a colour (system colours resolved).
inline void ColorToBGR(TColor colour, uint8_t bgr[3]) {
  const TColor c = ColorToRGB(colour);
  bgr[0] = uint8_t(GetBValue(c));
  bgr[1] = uint8_t(GetGValue(c));
  bgr[2] = uint8_t(GetRValue(c));
}

// Moves a B,G,R pixel toward the colour by percent; 100 or more replaces it.
inline void MixPixel(uint8_t* p, int percent, const uint8_t* c) {
  if (percent >= 100) {
    p[0] = c[0];
    p[1] = c[1];
    p[2] = c[2];
    return;
  }
  p[0] = uint8_t(p[0] + (c[0] - p[0]) * percent / 100);
  p[1] = uint8_t(p[1] + (c[1] - p[1]) * percent / 100);
  p[2] = uint8_t(p[2] + (c[2] - p[2]) * percent / 100);
}

}  // namespace interim24
