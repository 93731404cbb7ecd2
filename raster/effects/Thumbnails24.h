#pragma once
// A picture shown as a framed thumbnail.
#include "platform/Bitmap.h"
#include "platform/Types.h"

// Source fitted (never enlarged) and centred in Dest, on BackColour inside
// Margin; with ShadowSize > 0 the area sits on OuterColour, ShadowSize smaller
// at the right and bottom, inside a 3-D frame and casting a soft shadow there.
// ImageRect: where the image went.
void DrawFramedThumbnail(const TBitmap& Source, TBitmap& Dest, TColor BackColour, int Margin, int ShadowSize,
                         TColor OuterColour, TRect& ImageRect);

// A dialog's preview source: Picture fitted into BoxW x BoxH (aspect kept,
// never larger than Picture), sampled nearest-neighbour onto white; with a
// Mask (255 = transparent) only the pixels it shows are copied.
void MakePreviewSource(const TBitmap& Picture, const TBitmap* Mask, int BoxW, int BoxH, TBitmap& Target);
// R of a Width x Height picture on its Target-sized reduction, each side rounded.
TRect ScaleRectToPreview(TRect R, int Width, int Height, const TBitmap& Target);
// Mask (any size) resampled nearest-neighbour to Width x Height.
void StretchMaskNearest(const TBitmap& Mask, int Width, int Height, TBitmap& Target);
