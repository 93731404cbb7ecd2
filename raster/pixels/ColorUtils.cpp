/*
 * Small conversions between packed colours, channel values and HSV. The functions that take packed
 * colours run them through ColorToRGB before splitting them, because a system colour has no usable
 * channels until it is resolved. The HSV functions on plain integers leave the arithmetic to the
 * templates of HsvModel.h, and the TColor variants wrap them. No state is kept between calls.
 */
#include "raster/pixels/ColorUtils.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "raster/internal/HsvModel.h"

TColor SwapRedBlue(TColor Color) {
  const TColor C = ColorToRGB(Color);
  return RGB(GetBValue(C), GetGValue(C), GetRValue(C));
}

// Each channel is compared on its own, so the differences do not add up. With a tolerance of 10,
// two colours that are 10 apart in all three channels still match. A negative tolerance matches
// nothing, not even equal colours.
bool ColorsWithinTolerance(TColor A, TColor B, int Tolerance) {
  const TColor CA = ColorToRGB(A), CB = ColorToRGB(B);
  return std::abs(GetBValue(CA) - GetBValue(CB)) <= Tolerance &&
         std::abs(GetGValue(CA) - GetGValue(CB)) <= Tolerance &&
         std::abs(GetRValue(CA) - GetRValue(CB)) <= Tolerance;
}

TColor MixColors(TColor A, TColor B, int Percent) {
  if (Percent <= 0 || Percent > 100) return A;
  const TColor CA = ColorToRGB(A), CB = ColorToRGB(B);
  // The division truncates toward zero, so a result that is not whole lands on the side of A: from
  // 200 to 101 at 50 percent, -4950 / 100 gives -49 and the channel becomes 151.
  auto mix = [Percent](int a, int b) { return a + (b - a) * Percent / 100; };
  return RGB(mix(GetRValue(CA), GetRValue(CB)), mix(GetGValue(CA), GetGValue(CB)),
             mix(GetBValue(CA), GetBValue(CB)));
}

int ColorLuminance(TColor Color) {
  const TColor C = ColorToRGB(Color);
  return (GetRValue(C) * 77 + GetGValue(C) * 150 + GetBValue(C) * 28) >> 8;
}

void HSVToRGB(int Hue, int Saturation, int Value, int& R, int& G, int& B) {
  // 64-bit: callers may pass values outside 0..255, which the final clamp absorbs.
  int64_t r, g, b;
  hsv::ToRgb<int64_t>(Hue, Saturation, Value, r, g, b);
  R = int(std::clamp<int64_t>(r, 0, 255));
  G = int(std::clamp<int64_t>(g, 0, 255));
  B = int(std::clamp<int64_t>(b, 0, 255));
}

TColor HSVToColor(int Hue, int Saturation, int Value) {
  int R, G, B;
  HSVToRGB(Hue, Saturation, Value, R, G, B);
  return RGB(R, G, B);
}

void RGBToHSV(int R, int G, int B, int& Hue, int& Saturation, int& Value) {
  int64_t h, sat, v;
  hsv::FromRgb<int64_t>(R, G, B, h, sat, v);
  Hue = int(h);
  Saturation = int(sat);
  Value = int(v);
}

void ColorToHSV(TColor Color, int& Hue, int& Saturation, int& Value) {
  const TColor C = ColorToRGB(Color);
  RGBToHSV(GetRValue(C), GetGValue(C), GetBValue(C), Hue, Saturation, Value);
}
