#pragma once
// Rank-order filters: each pixel of Rect becomes a pixel of its (2r + 1)²
// window picked by its place in the order of intensities. Windows read the
// picture as it was before the pass and repeat the rectangle's edge pixels.
// Nothing happens for Radius <= 0 (or Strength <= 0 for the denoise filters).
#include "platform/Bitmap.h"
#include "platform/Types.h"

// The window pixel of least (greatest) R + G + B, the earliest in scan order on ties.
void MinimumFilter24(TBitmap& Bitmap, int Radius, TRect Rect);
void MaximumFilter24(TBitmap& Bitmap, int Radius, TRect Rect);
// By the level (R + G + B) div 3: the median level is the first at which the
// summed counts reach N div 2 (the 4th of 9), and the result is the last window
// pixel in scan order at that level.
void MedianFilter24(TBitmap& Bitmap, int Radius, TRect Rect);
// A pixel whose R + G + B differs from its median pixel's by 3 x Threshold or
// more moves toward it by Strength percent (at most 500).
void DenoiseMedian24(TBitmap& Bitmap, int Radius, int Strength, int Threshold, TRect Rect);
// The same per channel, against the channel's own median value.
void DenoiseMedianRGB24(TBitmap& Bitmap, int Radius, int Strength, int Threshold, TRect Rect);
