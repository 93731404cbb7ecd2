#pragma once
// A decoration (a colour picture and its mask, 255 - alpha) laid over a
// picture: stretched over a rectangle as a frame, tiled over it as a
// pattern, or placed inside it at a scale, at an opacity.
#include <cstdint>

#include "platform/Bitmap.h"
#include "platform/Types.h"
#include "raster/pixels/RectUtils.h"

enum TDecorationMode : uint8_t { dmFrame, dmPattern, dmPosition };

struct TDecorationParams {
  int Mode = dmFrame;
  int Opacity = 100;     // percent, 10..100
  int Scale = 10;        // tenths of the decoration's size, 3..30 (mode "Position")
  TAnchorCode Anchor = 4;  // where it sits in the rectangle (mode "Position")
};

// Both pictures turned clockwise by Angle (90, 180 or 270; anything else: nothing).
void TurnDecoration(TBitmap& Colour, TBitmap& Mask, int Angle);

// The dialog's thumbnail: the decoration fitted (never enlarged) into twice
// Thumb's size, pasted through its mask onto white, then drawn into Thumb on
// Face as a framed card (margin 2, shadow 4).
void DrawDecorationThumbnail(const TBitmap& Colour, const TBitmap& Mask, TBitmap& Thumb, TColor Face);

// The decoration rendered over R of Picture (R clipped to it). With
// LayerMask (the alpha-draw road) colour and coverage merge into the layer
// and its mask; otherwise the colour is pasted through the decoration's mask.
void RenderDecoration(const TBitmap& Colour, const TBitmap& Mask, TBitmap& Picture, TBitmap* LayerMask, TRect R,
                      const TDecorationParams& Params);
