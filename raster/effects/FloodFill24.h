#pragma once
// The paint-bucket fill and the magic wand's region search.
#include "platform/Bitmap.h"
#include "platform/Types.h"

// Fills the 4-connected area around (X, Y) whose pixels match the seed pixel
// within |Tolerance| on every channel, inside Rect. A ProtectMask pixel of 255
// keeps its pixel out of the area. With a non-empty Region, Region is made
// white and the area is drawn black into it, and Bitmap stays as it was;
// otherwise the area moves toward Colour by Opacity percent.
// Returns 2 when done (also when there is nothing to do) and -1, changing
// nothing, when a non-empty ProtectMask or Region differs from Bitmap in size,
// a picture is not 24-bit or the visited map cannot be had.
int BucketFill(TBitmap& Bitmap, const TBitmap* ProtectMask, int X, int Y, TColor Colour, int Tolerance, int Opacity,
               TRect Rect, TBitmap* Region);
