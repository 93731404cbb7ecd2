#pragma once
// Colour and mask apart and together: 32-bit pictures carry alpha, the rest of
// the program a 24-bit colour picture and a 24-bit grey mask (255 - alpha).
#include <cstdint>

#include "platform/Bitmap.h"

// Transparency kinds answered by SplitColorAndMask.
constexpr int TransparencyNone = 0;
constexpr int TransparencyKeyColor = 1;
constexpr int TransparencyAlpha = 2;

// Only for a 32-bit picture: Colour takes blue, green and red, every mask byte
// 255 - alpha; both become 24-bit of the same size.
void SplitAlpha32(const TBitmap& Picture32, TBitmap& Colour, TBitmap& Mask);
// Only when both are 24-bit of equal size: Target becomes 32-bit with alpha
// 255 - mask; with Whiten, pixels whose mask is 255 turn white.
void MergeAlpha32(const TBitmap& Colour, const TBitmap& Mask, TBitmap& Target, bool Whiten);
// A 32-bit picture splits by alpha; alpha bytes that are all 0 are unused (a
// 32-bit BMP's, a clipboard bitmap's): empty mask, kind 0. Any other picture
// gives a 24-bit copy; when it is flagged
// transparent the mask is 255 on its key colour and 0 elsewhere, the copy's
// flag goes off and the kind is 1; otherwise the mask is empty and the kind 0.
int SplitColorAndMask(const TBitmap& Picture, TBitmap& Colour, TBitmap& Mask);

// Whether every pixel of a 24-bit grey mask inside Rect has the grey Value;
// true for an empty rectangle and for a mask that is not 24-bit.
bool IsMaskFilledWith(const TBitmap& Mask, uint8_t Value, TRect Rect);
