#pragma once
// The tool palette's swatch pictures: twelve palettes in the wide picture,
// the hue strip in the narrow one, and the colour a point picks.
#include "platform/Bitmap.h"
#include "platform/Types.h"

constexpr int SwatchPaletteCount = 12;
// The 40 fixed colours, 5 rows of 8, row by row.
extern const TColor SwatchGrid[40];

// Bitmap keeps its size (24-bit).
void DrawSwatchPalette(TBitmap& Bitmap, int Index);
// Hue from top (0) to bottom.
void DrawHueStrip(TBitmap& Bitmap);
// Palette 0 answers the grid cell's colour (never a frame), the others the
// pixel; clNone outside.
TColor SwatchColorAt(const TBitmap& Bitmap, int Index, int X, int Y);
