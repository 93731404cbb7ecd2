#pragma once
// The reductions of the indexed colour mode: an optimised palette of 8 to 256
// colours, with or without error diffusion, or one of the fixed system
// palettes. The whole picture is reduced and stays 24-bit.
#include "platform/Bitmap.h"

constexpr int OptimizedPaletteItems = 6;  // "8 couleurs" .. "256 couleurs"
constexpr int SystemPaletteItems = 7;     // "Monochrome" .. "Web 216 couleurs"

// The colour count N of an optimised item 0..5: 8, 16, 32, 64, 128, 256
// (items out of range are brought into it).
int OptimizedPaletteSize(int Item);
// The colour count the image records after a system item 0..6: 2, 2, 4, 16,
// 256, 20, 256.
int SystemPaletteColorCount(int Item);
// The system page always reduces; the optimised one only an image that
// counts more colours than N.
bool NeedsReduction(bool SystemPage, int ImageColorCount, int N);

// N up to 128: quantized to N colours when the picture has more; 256: mapped
// to an own palette of 254 colours when it has more than 254.
void ReduceOptimized24(TBitmap& Picture, int N, bool Diffusion);
// Item 0 black and white by threshold; 1 the same after a black and white
// error diffusion; 2 the four-grey palette; 3 sixteen greys; 4 greys, with
// grey 2 and 252 moved to 3 and 253; 5 the twenty system colours; 6 the
// 216-colour cube (both with diffusion).
void ReduceSystem24(TBitmap& Picture, int Item);
