#pragma once
// The rings of a shape dilated or eroded pixel by pixel, painted in one go
// from a city-block distance transform of the shape instead of one pass over
// the rectangle per ring.
//
// Dilation: what Count + 1 rounds of "the rectangle grows by 1,
// GrowShrinkMask(Shape, +1), StrokeMaskEdge24(Shape -> Target,
// Grey(k x 255 div Count), width 3, threshold 128)" for k = 0 .. Count paint
// on Target, starting from Rect. Shape is a grey mask whose pixels are 0 or
// 255, the shape (the values <= 128) within Rect; pixels outside Rect count
// as outside. Shape is left as it was. Both pictures 24-bit and of one size; nothing happens otherwise, nor for an
// empty Rect or a Count outside 1 .. 60000. Grey masks: see GreyMasks24.h.
#include "platform/Bitmap.h"
#include "platform/Types.h"

void PaintDilationRings24(const TBitmap& Shape, TBitmap& Target, TRect Rect, int Count);

// Erosion: what Count + 1 rounds of "FillThroughMask24(Shape -> Target,
// Grey(k x 255 div Count), within the rectangle), GrowShrinkMask(Shape, -1,
// the rectangle), the rectangle shrinks by 1" for k = 0 .. Count paint on
// Target, starting from Rect; beyond the rectangle and the picture is outside.
// Same conditions on Shape, which is left as it was.
void PaintErosionRings24(const TBitmap& Shape, TBitmap& Target, TRect Rect, int Count);
