#pragma once
// Colour comparison, mixing, luminance and the integer HSV model. Colours are
// 0x00BBGGRR; system colours are resolved first. Hue 0..359, saturation and value 0..255.
#include "platform/Types.h"

// Red and blue exchanged: a Colour becomes the packed pixel 0x00RRGGBB and back.
TColor SwapRedBlue(TColor Color);
bool ColorsWithinTolerance(TColor A, TColor B, int Tolerance);
// A moved toward B by Percent; outside 1..100 A comes back exactly as given.
TColor MixColors(TColor A, TColor B, int Percent);
// (R x 77 + G x 150 + B x 28) shr 8: white gives 254.
int ColorLuminance(TColor Color);

// Hue div 60 picks the sector: a hue of 360 or more, or of -60 or less, gives
// black unless saturation or value is 0.
void HSVToRGB(int Hue, int Saturation, int Value, int& R, int& G, int& B);
TColor HSVToColor(int Hue, int Saturation, int Value);
void RGBToHSV(int R, int G, int B, int& Hue, int& Saturation, int& Value);
void ColorToHSV(TColor Color, int& Hue, int& Saturation, int& Value);
