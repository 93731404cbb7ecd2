#pragma once
// The integer HSV model (hue 0..359, saturation and value 0..255), inline so
// that ColorUtils and the blend loops share one body. Internal to raster/.
#include <algorithm>

namespace hsv {

// I is int for bytes; the public functions take any int and use int64_t so
// that products cannot overflow.
template <class I>
inline void FromRgb(I R, I G, I B, I& H, I& S, I& V) {
  const I Max = std::max(R, std::max(G, B)), Min = std::min(R, std::min(G, B));
  const I D = Max - Min;
  V = Max;
  S = Max == 0 ? I(0) : I(D * 255 / Max);
  H = 0;
  if (S == 0) return;
  if (R == Max) H = (G - B) * 60 / D;
  else if (G == Max) H = (B - R) * 60 / D + 120;
  else H = (R - G) * 60 / D + 240;
  if (H < 0) H += 360;
}

// Hue div 60 outside 0..5 gives black (with saturation and value above 0),
// so a hue of 360 or more, or of -60 or less, is black; results are not clamped.
template <class I>
inline void ToRgb(I H, I S, I V, I& R, I& G, I& B) {
  if (S == 0 || V == 0) {
    R = G = B = V;
    return;
  }
  const I i = H / 60, f = H % 60;
  const I p = V - V * S / 255;
  const I q = V - V * S * f / 15300;
  const I t = V - V * S * (60 - f) / 15300;
  switch (i) {
    case 0: R = V; G = t; B = p; break;
    case 1: R = q; G = V; B = p; break;
    case 2: R = p; G = V; B = t; break;
    case 3: R = p; G = q; B = V; break;
    case 4: R = t; G = p; B = V; break;
    case 5: R = V; G = p; B = q; break;
    default: R = G = B = 0; break;
  }
}

}  // namespace hsv
