#pragma once
// The rings of a shape dilated pixel by pixel, painted in one go: what
// Count + 1 rounds of "the rectangle grows by 1, GrowShrinkMask(Shape, +1),
// StrokeMaskEdge24(Shape -> Target, Grey(k x 255 div Count), width 3,
// threshold 128)" for k = 0 .. Count paint on Target, starting from Rect,
// computed from one city-block distance transform of the shape instead of
// Count + 1 passes over the growing rectangle. Shape is a grey mask whose
// pixels are 0 or 255, the shape (the values <= 128) within Rect; pixels
// outside Rect count as outside. Shape is left as it was.
// Both pictures 24-bit and of one size; nothing happens otherwise, nor for an
// empty Rect or a Count below 1. Grey masks: see GreyMasks24.h.
#include "platform/Bitmap.h"
#include "platform/Types.h"

void PaintDilationRings24(const TBitmap& Shape, TBitmap& Target, TRect Rect, int Count);
