#pragma once
// The fixed palettes of the colour reduction. A palette is a list of entries;
// an empty list stands for "no palette".
#include <cstdint>

#include "platform/Bitmap.h"

// Entry flag of the grey palettes, kept in rgbReserved.
constexpr uint8_t PC_NOCOLLAPSE = 0x04;

// A new copy per call.
TPaletteEntries SystemColorsPalette();  // the 20 colours of the default system palette
TPaletteEntries HalftonePalette();      // 256: system colours, the 6x6x6 cube, 20 greys
TPaletteEntries WindowsGrayPalette();   // greys 0, 128, 192, 255
TPaletteEntries MonochromePalette();    // greys 0 and 255
TPaletteEntries GrayScalePalette();     // entry i is grey i
TPaletteEntries ColorCubePalette();     // entry 36r + 6g + b is (51r, 51g, 51b)
