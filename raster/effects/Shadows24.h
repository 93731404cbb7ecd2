#pragma once
// The drop shadow that makes a rectangle look raised: a band right of it and
// below it, the rectangle shifted down and right by the shadow's size. The
// picture variants darken the pixels with a little noise (reseeding the
// process-wide random generator from the clock); the canvas variants fill with
// the background colour darkened. Hard shadows are two flat bands, soft ones
// one-pixel rings fading outward with softened ends and corners. Percent is
// the strength 1..100. UI thread only.
#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "platform/Types.h"

// Rect is the object casting the shadow; nothing when it is empty, Size <= 0,
// Percent outside 1..100, or no column right of it or row below it lies in the picture.
void DrawBitmapShadow(TBitmap& Picture, TRect Rect, int Size, int Percent, bool Soft);
// FillCorners paints the two Size x Size squares the offset leaves uncovered
// (right of the top-right corner, below the bottom-left one) with Colour.
void DrawCanvasShadow(TCanvas& Canvas, TRect Rect, int Size, int Percent, TColor Colour, bool Soft,
                      bool FillCorners);

// Each byte v becomes v - Percent x v div 100 + r - 3, r random in 0..6, clamped.
// X2 and Y2 are exclusive; the rectangle is clipped to the picture.
void DarkenRectNoise24(TBitmap& Picture, int X1, int Y1, int X2, int Y2, int Percent);
// Fills with Colour moved toward black by Percent.
void FillDarkenedRect(TCanvas& Canvas, int X1, int Y1, int X2, int Y2, int Percent, TColor Colour);

// The parts, given the rectangle already shifted by (Size, Size).
void HardShadowBitmap(TBitmap& Picture, TRect Rect, int Size, int Percent);
void HardShadowCanvas(TCanvas& Canvas, TRect Rect, int Size, int Percent, TColor Colour);
// One ring along row Rect.Bottom and column Rect.Right; a corner beyond the
// rectangle means no soft corner.
void ShadowRingBitmap(TBitmap& Picture, TRect Rect, int Percent, int CornerX, int CornerY);
void ShadowRingCanvas(TCanvas& Canvas, TRect Rect, int Percent, int CornerX, int CornerY, TColor Colour);
void SoftShadowBitmap(TBitmap& Picture, TRect Rect, int Size, int Percent);
void SoftShadowCanvas(TCanvas& Canvas, TRect Rect, int Size, int Percent, TColor Colour);
