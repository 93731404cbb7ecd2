#include "raster/pixels/ColorUtils.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

TColor SwapRedBlue(TColor Color) {
  const TColor C = ColorToRGB(Color);
  return RGB(GetBValue(C), GetGValue(C), GetRValue(C));
}

bool ColorsWithinTolerance(TColor A, TColor B, int Tolerance) {
  const TColor CA = ColorToRGB(A), CB = ColorToRGB(B);
  return std::abs(GetBValue(CA) - GetBValue(CB)) <= Tolerance &&
         std::abs(GetGValue(CA) - GetGValue(CB)) <= Tolerance &&
         std::abs(GetRValue(CA) - GetRValue(CB)) <= Tolerance;
}

TColor MixColors(TColor A, TColor B, int Percent) {
  if (Percent <= 0) return A;
  Percent = std::min(Percent, 100);
  const TColor CA = ColorToRGB(A), CB = ColorToRGB(B);
  auto mix = [Percent](int a, int b) { return a + (b - a) * Percent / 100; };
  return RGB(mix(GetRValue(CA), GetRValue(CB)), mix(GetGValue(CA), GetGValue(CB)),
             mix(GetBValue(CA), GetBValue(CB)));
}

int ColorLuminance(TColor Color) {
  const TColor C = ColorToRGB(Color);
  return (GetRValue(C) * 77 + GetGValue(C) * 150 + GetBValue(C) * 28) >> 8;
}

void HSVToRGB(int Hue, int Saturation, int Value, int& R, int& G, int& B) {
  if (Saturation == 0 || Value == 0) {
    R = G = B = std::clamp(Value, 0, 255);
    return;
  }
  Hue %= 360;
  if (Hue < 0) Hue += 360;
  // 64-bit: callers may pass values outside 0..255, which the final clamp absorbs.
  const int64_t S = Saturation, V = Value, i = Hue / 60, f = Hue % 60;
  const int64_t p = V - (V * S) / 255;
  const int64_t q = V - (V * S * f) / 15300;
  const int64_t t = V - (V * S * (60 - f)) / 15300;
  int64_t r, g, b;
  switch (i) {
    case 0: r = V; g = t; b = p; break;
    case 1: r = q; g = V; b = p; break;
    case 2: r = p; g = V; b = t; break;
    case 3: r = p; g = q; b = V; break;
    case 4: r = t; g = p; b = V; break;
    default: r = V; g = p; b = q; break;  // i = 5
  }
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
  const int Max = std::max({R, G, B}), Min = std::min({R, G, B});
  const int64_t D = int64_t(Max) - Min;
  Value = Max;
  Saturation = Max == 0 ? 0 : int(D * 255 / Max);
  if (Saturation == 0) {
    Hue = 0;
    return;
  }
  if (R == Max) Hue = int((int64_t(G) - B) * 60 / D);
  else if (G == Max) Hue = int((int64_t(B) - R) * 60 / D + 120);
  else Hue = int((int64_t(R) - G) * 60 / D + 240);
  if (Hue < 0) Hue += 360;
}

void ColorToHSV(TColor Color, int& Hue, int& Saturation, int& Value) {
  const TColor C = ColorToRGB(Color);
  RGBToHSV(GetRValue(C), GetGValue(C), GetBValue(C), Hue, Saturation, Value);
}
