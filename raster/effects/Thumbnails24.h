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
