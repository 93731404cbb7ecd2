#pragma once
// Colour counting, pixel formats by colour count, palette entries, and the
// reduction of a 24-bit picture to at most N colours (the picture stays 24-bit).
#include <cstdint>

#include "platform/Bitmap.h"

// 2, 16, 256, or 16777216 for every format that is not indexed.
int PixelFormatColorCount(TPixelFormat Format);
// pf1bit for 1..2, pf4bit for 3..16, pf8bit for 17..256, else pf24bit.
TPixelFormat PixelFormatForColorCount(int Count);

// clNone for an empty palette or an index out of range.
TColor GetPaletteColor(const TPaletteEntries& Palette, int Index);
// True when the entry was set (flags cleared).
bool SetPaletteColor(TPaletteEntries& Palette, int Index, TColor Colour);
// Count entries keeping the first ones, new ones black; false, with nothing
// changed, for an empty palette or a count outside 1..256.
bool ResizePalette(TPaletteEntries& Palette, int Count);

// Distinct colours of a pf24bit picture; 0 for any other format.
int CountBitmapColors(const TBitmap& Picture);

// Reduces Picture in place to at most N (1..256) colours; anything else does
// nothing. Flags: 1 Floyd-Steinberg dithering; 2 the caller's Palette; 4 the
// halftone palette (with 64: an optimised palette that keeps the 20 system
// colours); 8 the system colours; 16 Windows greys; 32 the colour cube; 64 keep
// two entries free (at most 254 colours). N <= 2 always gives black and white;
// without palette flags an octree palette is built when the picture has more
// than N colours. A palette with more colours than N gives way to its N most used ones.
void ReduceBitmapColors(TBitmap& Picture, int N, uint8_t Flags, const TPaletteEntries& Palette);
