#include <algorithm>
#include <cstdlib>

#include "raster/pixels/ColorLookup.h"

TFastColorLookup::TFastColorLookup(const TPaletteEntries& Palette)
    : TColorLookup(int(std::min<size_t>(Palette.size(), 256))),
      FEntries(Palette.begin(), Palette.begin() + FColorCount),
      FCache(32768, -1) {
  for (int i = 0; i < FColorCount; ++i) {
    const TRGBQuad& e = FEntries[i];
    const int key = (e.rgbRed >> 3) | ((e.rgbGreen >> 3) << 5) | ((e.rgbBlue >> 3) << 10);
    if (FCache[key] < 0) FCache[key] = int16_t(i);
  }
  if (FEntries.empty()) FEntries.push_back(TRGBQuad{});
}

int TFastColorLookup::Search(int Key, int Red, int Green, int Blue) {
  int best = 0;
  int bestDistance = 196608;
  for (int i = 0; i < FColorCount; ++i) {
    const TRGBQuad& e = FEntries[i];
    const int d = std::abs(e.rgbRed - Red) + std::abs(e.rgbGreen - Green) + std::abs(e.rgbBlue - Blue);
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  if (FColorCount > 0) FCache[Key] = int16_t(best);
  return best;
}
