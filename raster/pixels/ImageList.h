#pragma once
// A toolbar image list: equal-size images, either 24-bit ones in which the
// list's key colour is transparent (none with clNone) or 32-bit ones with alpha.
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Types.h"

struct TImageList {
  int Width = 0, Height = 0;
  TColor KeyColour = clNone;
  std::vector<TBitmap> Images;
};

// Image Index with its top-left corner on (X, Y) of a 24-bit Dest, clipped:
// key-colour pixels are left out, 32-bit pixels mixed by their alpha. A bad
// index, or an image of another size or format, draws nothing.
void DrawImageListImage(const TImageList& List, int Index, TBitmap& Dest, int X, int Y);
