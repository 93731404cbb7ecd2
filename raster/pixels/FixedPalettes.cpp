/*
 * Builds each fixed palette as a fresh list from constant tables and loops. Entry puts a colour
 * into the blue, green, red, flags order of TRGBQuad, and AppendCube supplies the colour cube to
 * both HalftonePalette and ColorCubePalette. The order of the appends fixes the index of each
 * colour, so changing it changes what an index means.
 */
#include "raster/pixels/FixedPalettes.h"

namespace {
constexpr TRGBQuad Entry(int r, int g, int b, uint8_t flags = 0) {
  return TRGBQuad{uint8_t(b), uint8_t(g), uint8_t(r), flags};
}

// The default system palette: 16 standard colours with four extra ones in the middle.
constexpr TRGBQuad kSystemColors[20] = {
    Entry(0, 0, 0),       Entry(128, 0, 0),     Entry(0, 128, 0),     Entry(128, 128, 0),
    Entry(0, 0, 128),     Entry(128, 0, 128),   Entry(0, 128, 128),   Entry(192, 192, 192),
    Entry(192, 220, 192), Entry(166, 202, 240), Entry(255, 251, 240), Entry(160, 160, 164),
    Entry(128, 128, 128), Entry(255, 0, 0),     Entry(0, 255, 0),     Entry(255, 255, 0),
    Entry(0, 0, 255),     Entry(255, 0, 255),   Entry(0, 255, 255),   Entry(255, 255, 255)};

// Greys between the cube's levels that fill the halftone palette to 256 entries:
// 255 * k / 21 rounded, k = 1 .. 20.
constexpr uint8_t kHalftoneGreys[20] = {12,  24,  36,  49,  61,  73,  85,  97,  109, 121,
                                        134, 146, 158, 170, 182, 194, 206, 219, 231, 243};

void AppendCube(TPaletteEntries& p) {
  // Level 5 times 51 is exactly 255, so the conversion to uint8_t in Entry loses nothing.
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) p.push_back(Entry(r * 51, g * 51, b * 51));
}
}  // namespace

TPaletteEntries SystemColorsPalette() { return TPaletteEntries(kSystemColors, kSystemColors + 20); }

TPaletteEntries HalftonePalette() {
  // The system colours are split around the rest: 10 + 216 + 20 + 10 = 256 entries. The cube
  // starts at index 10, the greys at 226 and the second half at 246. Black and white occur in the
  // cube as well, and the duplicates stay.
  TPaletteEntries p(kSystemColors, kSystemColors + 10);
  p.reserve(256);
  AppendCube(p);
  for (uint8_t v : kHalftoneGreys) p.push_back(Entry(v, v, v));
  p.insert(p.end(), kSystemColors + 10, kSystemColors + 20);
  return p;
}

TPaletteEntries WindowsGrayPalette() {
  return {Entry(0, 0, 0, PC_NOCOLLAPSE), Entry(128, 128, 128, PC_NOCOLLAPSE), Entry(192, 192, 192, PC_NOCOLLAPSE),
          Entry(255, 255, 255, PC_NOCOLLAPSE)};
}

TPaletteEntries MonochromePalette() { return {Entry(0, 0, 0, PC_NOCOLLAPSE), Entry(255, 255, 255, PC_NOCOLLAPSE)}; }

TPaletteEntries GrayScalePalette() {
  TPaletteEntries p;
  p.reserve(256);
  for (int i = 0; i < 256; ++i) p.push_back(Entry(i, i, i, PC_NOCOLLAPSE));
  return p;
}

TPaletteEntries ColorCubePalette() {
  TPaletteEntries p;
  p.reserve(216);
  AppendCube(p);
  return p;
}
