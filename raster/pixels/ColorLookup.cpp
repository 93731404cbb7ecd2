/*
 * Fills the cache that takes a colour to its palette entry. The constructor keeps at most 256
 * entries and seeds the key of each one; Search scans them all for a key still unknown and stores
 * what it finds.
 */
#include <algorithm>
#include <cstdlib>

#include "raster/pixels/ColorLookup.h"

TFastColorLookup::TFastColorLookup(const TPaletteEntries& Palette)
    : TColorLookup(int(std::min<size_t>(Palette.size(), 256))),
      FEntries(Palette.begin(), Palette.begin() + FColorCount) {
  if (FEntries.empty()) FEntries.push_back(TRGBQuad{});
  FUnknown = Answer(0) ^ 0x100;
  FCache.assign(32768, FUnknown);
  for (int i = 0; i < FColorCount; ++i) {
    const TRGBQuad& e = FEntries[size_t(i)];
    const int key = (e.rgbRed >> 3) | ((e.rgbGreen >> 3) << 5) | ((e.rgbBlue >> 3) << 10);
    // The first entry with a key keeps it: reds 8 and 15 both shift down to 1.
    if (FCache[size_t(key)] == FUnknown) FCache[size_t(key)] = Answer(i);
  }
}

uint32_t TFastColorLookup::Answer(int Index) const {
  const TRGBQuad& e = FEntries[size_t(Index)];
  return uint32_t(Index) | uint32_t(e.rgbRed) << 8 | uint32_t(e.rgbGreen) << 16 | uint32_t(e.rgbBlue) << 24;
}

uint32_t TFastColorLookup::Search(int Key, int Red, int Green, int Blue) {
  int best = 0;
  // Above the largest possible distance, 3 x 255 = 765, so entry 0 is accepted at first; on a tie
  // the lower index stays.
  int bestDistance = 196608;
  for (int i = 0; i < FColorCount; ++i) {
    const TRGBQuad& e = FEntries[size_t(i)];
    const int d = std::abs(e.rgbRed - Red) + std::abs(e.rgbGreen - Green) + std::abs(e.rgbBlue - Blue);
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  const uint32_t answer = Answer(best);
  if (FColorCount > 0) FCache[size_t(Key)] = answer;
  return answer;
}
