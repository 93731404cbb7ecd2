#pragma once
// The program's built-in texture pictures, known by their resource names
// "TXT1" .. "TXT8". Each is drawn in code at its fixed size; pure red
// (0x0000FF) marks the holes of the tiled ones.
//   TXT1 32 x 32, TXT2 96 x 96, TXT3 96 x 96, TXT4 8 x 9, TXT8 135 x 71:
//        black and white (grain, zebra skin, cracks, zigzag, canvas)
//   TXT5 6 x 6 white, light and dark grey, red (fine mesh)
//   TXT6 20 x 18 black, greys, white, red (large mesh)
//   TXT7 9 x 9 black, white, red (grid)
#include <string>

#include "platform/Bitmap.h"

// Texture becomes the 24-bit picture; false (Texture untouched) for an unknown name.
bool LoadBuiltInTexture(const std::string& Name, TBitmap& Texture);
