#pragma once
// Two-colour gradients with an opacity at each end, the radial dab, the hue
// spectrum and bevel frames, on 24-bit pictures. Opacities are percentages
// limited to 0..100; nothing happens when both are 0 or the clipped Rect is empty.
#include <cstdint>

#include "platform/Bitmap.h"
#include "platform/Types.h"

// Colour1 lies at the start: 0 horizontal from the left, 1 vertical from the
// top, 2 and 3 as 0 and 1, 4 from the right, 5 from the bottom, 6..9 diagonal
// from the top-left, bottom-left, bottom-right and top-right corner; any other as 0.
using TGradientKind = uint8_t;

// Kinds 6..9 through FillDiagonalGradientOpacity, the others FillLinearGradient.
void FillGradient(TBitmap& Picture, TColor Colour1, int Opacity1, TColor Colour2, int Opacity2, TGradientKind Kind,
                  TRect Rect);
// One row or column per step; step o of n has Colour1 + o x (Colour2 - Colour1) div n,
// so the last line stops one step short of Colour2.
void FillLinearGradient(TBitmap& Picture, TColor Colour1, int Opacity1, TColor Colour2, int Opacity2,
                        TGradientKind Kind, TRect Rect);
// Kinds 6..9 only, at full opacity: 2-pixel lines across the start corner.
// With Half the lines stop at the diagonal between the two other corners.
void FillDiagonalGradient(TBitmap& Picture, TColor Colour1, TColor Colour2, TGradientKind Kind, bool Half, TRect Rect);
void FillDiagonalGradientOpacity(TBitmap& Picture, TColor Colour1, int Opacity1, TColor Colour2, int Opacity2,
                                 TGradientKind Kind, TRect Rect);
// Onto a layer's picture and mask (0 = opaque): the opacity ramp goes into the
// coverage; full opacity at both ends replaces the pixels and makes them opaque.
// Without a mask (nil or empty) as FillGradient.
void FillLayerGradient(TBitmap& Picture, TBitmap* Mask, TColor Colour1, int Opacity1, TColor Colour2, int Opacity2,
                       TGradientKind Kind, TRect Rect);
// Full colour within Radius x Hardness div 100 of (X, Y), fading linearly to
// nothing at Radius (integer distances).
void FillRadialGradient(TBitmap& Picture, TColor Colour, int X, int Y, int Radius, int Hardness, TRect Rect);
// The whole picture: Vertical 0 gives column x the hue x x 360 div width, 1 row y
// the hue y x 360 div height; other values do nothing.
void DrawHueSpectrum(TBitmap& Picture, uint8_t Vertical);
// Count one-pixel frames around Rect, growing outward, each edge tinted toward
// its colour by Percent (top, left, right, bottom in that order).
void DrawBevelFrames(TBitmap& Picture, TRect Rect, TColor TopColour, TColor LeftColour, TColor RightColour,
                     TColor BottomColour, int Count, int Percent);
void DrawBevel3D(TBitmap& Picture, TRect Rect, int Count, int Percent, bool Pressed);
