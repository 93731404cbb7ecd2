#pragma once
// Grey masks stored as 24-bit pictures: the first byte of a pixel is read and
// the same value is written into all three. 0 is fully inside, 255 fully
// outside; the region is the pixels below 255. Rectangles are normalised and
// clipped first; an empty one, a picture that is not 24-bit or a bad argument
// does nothing. In place, UI thread only.
#include <cstdint>

#include "platform/Bitmap.h"
#include "platform/Types.h"

// Source pixels match Colour when each channel differs by at most Tolerance.
// Mask first takes Source's size; a negative Tolerance does nothing at all.
// Non-matching pixels give 0; matching ones give 255 when Flag is set, else stay.
void MaskFromColor(const TBitmap& Source, TBitmap& Mask, TColor Colour, int Tolerance, bool Flag, TRect Rect);
// Matching pixels give 0; the others give 255 when Flag is set, else stay.
void ColorSelectionMask(const TBitmap& Source, TBitmap& Mask, TColor Colour, int Tolerance, bool Flag, TRect Rect);
// Matching pixels give 255; the others stay.
void ExcludeColorFromMask(const TBitmap& Source, TBitmap& Mask, TColor Colour, int Tolerance, TRect Rect);

// Softens the region's edge toward the outside: the 3 x 3 sum where outside
// neighbours (255, or beyond the rectangle) weigh 377, div 9, at most 255.
void SmoothMask24(TBitmap& Mask, TRect Rect);
// Amount > 0 grows the region, < 0 shrinks it, by squares of radius |Amount|
// around its boundary (by the four neighbours for 1 and -1). Only pixels of
// the rectangle change.
void GrowShrinkMask(TBitmap& Mask, int Amount, TRect Rect);
// Paints Colour on Target in Width x Width squares around the edge of the
// region of values <= Threshold, never outside the rectangle.
void StrokeMaskEdge24(const TBitmap& Mask, TBitmap& Target, TColor Colour, int Width, int Threshold, TRect Rect);
// Dest takes Source (top-left at (X, Y)) wherever Source's value is larger.
void MaxMask24(const TBitmap& Source, TBitmap& Dest, int X, int Y, TRect Rect);
// The same with Source repeated in both directions from (X, Y).
void MaxMaskTiled24(const TBitmap& Source, TBitmap& Dest, int X, int Y, TRect Rect);
// Here 0 is inside and any other value outside: ramps the outside pixels along
// the staircase steps of the edge, for runs shorter than MaxRun (< 0: no limit).
// Reports progress.
void AntialiasMask(TBitmap& Mask, TRect Rect, int MaxRun);
// A plasma cloud between two RGB colours (Colour1 at the peaks); reseeds the
// process-wide random generator from the clock.
void FillClouds(TBitmap& Picture, TColor Colour1, TColor Colour2, TRect Rect);
