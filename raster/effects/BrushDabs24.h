#pragma once
// One dab of each painting tool at one point of a stroke, on the current
// layer's 24-bit picture and its mask (0 opaque, 255 transparent; nullptr or
// empty: no mask). Round dabs of radius r touch the pixels of the square
// (X - r, Y - r, X + r + 1, Y + r + 1) within Clip whose integer distance n to
// (X, Y) is below r; their weight is full up to a core radius q and falls as
// (r - n) / (r - q) beyond. Opacity and Strength are percents: above 100 counts
// as 100, 0 or less does nothing. Random dabs draw from the process-wide generator.
#include "platform/Bitmap.h"
#include "platform/Types.h"

// The rainbow colour cycle used for clNone; persists across strokes and tools.
extern int RainbowHue;
// The hue after RainbowHue at full saturation and value; then steps RainbowHue.
TColor NextRainbowColor();

// A grey tip of (2 Radius + 1)² pixels, 0 painting fully, 255 not at all:
// Shape 0 square, 1 round (soft above radius 20), 2 diagonal line, 3 hard round.
void MakeBrushTip(TBitmap& Bitmap, int Shape, int Radius);
// A black antialiased ellipse inscribed in Rect, filled and outlined.
void FillEllipseTip(TBitmap& Bitmap, TRect Rect);
// Full size of the diagonal gradient, white at the top left and black at the
// bottom right, meeting in Colour on the diagonal, then blurred.
void MakeBevelBrushTip(TBitmap& Bitmap, TColor Colour);

// Colour (clNone: the next rainbow colour) through the tip's whole picture placed
// with its top-left corner on (X, Y); Texture, when given, lowers the weight.
void PaintColorDab(const TBitmap& Tip, TColor Colour, TBitmap& LayerColour, TBitmap* LayerMask, int X, int Y,
                   int Opacity, TRect Clip, const TBitmap* Texture);
// A ready-made dab picture and its mask, top-left corner on (X, Y).
void PaintBitmapDab(const TBitmap& DabColour, const TBitmap* DabMask, TBitmap& LayerColour, TBitmap* LayerMask,
                    int X, int Y, TRect Clip, int Opacity);

// Each pixel toward the 3 x 3 mean of the pixels as they were before the dab.
void BlurDab(TBitmap& Bitmap, int X, int Y, int Radius, int Strength, TRect Clip);
// Each pixel toward its neighbour along the sign of the movement (DX, DY); the
// companion (the layer's mask, same size as Bitmap) is smudged alike.
void SmudgeDab(TBitmap& Bitmap, TBitmap* Companion, int X, int Y, int Radius, int Strength, int DX, int DY,
               TRect Clip);
// Source pixel (x + DX, y + DY) onto target pixel (x, y); sources outside
// SourceColour are skipped. Transparency: SourceMask, else the key colour of a
// transparent SourceColour.
void CloneDab(const TBitmap& SourceColour, const TBitmap* SourceMask, TBitmap& LayerColour, TBitmap* LayerMask,
              int X, int Y, int Radius, int DX, int DY, int Opacity, TRect Clip, bool Hard);
// The pattern tiled from the layer's origin.
void PatternDab(const TBitmap& PatternColour, const TBitmap* PatternMask, TBitmap& LayerColour, TBitmap* LayerMask,
                int X, int Y, int Radius, int Opacity, TRect Clip, bool Hard);
// About one pixel in Density of the disc (0 and 1: all of them); negative does nothing.
void SprayDab(TBitmap& LayerColour, TBitmap* LayerMask, int X, int Y, int Radius, int Opacity, TColor Colour,
              int Density, TRect Clip);

// Frame FrameIndex of a 32-bit strip of square frames side by side, scaled by
// Scale and centred on (X, Y). Other pictures do nothing.
void NozzleDab(const TBitmap& Strip, int FrameIndex, TBitmap& LayerColour, TBitmap* LayerMask, int X, int Y,
               int Opacity, double Scale, TRect Clip);
// The h x h frame at FrameRect's left: Colour gets its colours, Mask 255 - alpha
// (255 where the strip has no pixel).
void ExtractStripFrame(const TBitmap& Strip, TBitmap& Colour, TBitmap& Mask, TRect FrameRect);
// Sides rounded, at least 1; bilinear for masks, bicubic for colours.
void ScaleBitmapBy(TBitmap& Bitmap, bool IsMask, double Scale);

// The dab square deformed as a whole: Kind 0 twirl (clockwise while the left
// button is down), 1 bulge, 2 pinch outward, 3 pinch inward.
void DeformDab(TBitmap& Bitmap, int X, int Y, int Radius, int Strength, int Kind, TRect Clip, bool LeftButtonDown);

// Each pixel toward a copy of the dab square taken from Source (from Bitmap
// for Effect 8) and filtered as a whole by Effect: 1 diffuse, 2 smudge, 3 oil,
// 4 knife, 7 ripples, 8 hue shift, 9 grey, 10 sepia-like grey, 11 two-colour
// threshold in Colour1 and Colour2, 100 soften, 101 sharpen; any other takes
// the copy as it is.
void ArtisticBrushDab(TBitmap& Bitmap, const TBitmap& Source, int X, int Y, int Radius, int Strength, int Effect,
                      TRect Clip, TColor Colour1, TColor Colour2);

// Kinds 0 darken, 1 lighten, 2 less colour, 3 more colour, 4 soften, 5 sharpen,
// 6 red eye, 7..9 scatter, 10..12 scatter averaged.
void RetouchDab(TBitmap& Bitmap, const TBitmap& Source, int X, int Y, int Radius, int Strength, int Kind, TRect Clip);
// Each pixel toward a sample of the current picture: Mode 0 at distance n + r in
// one of four directions, 1 mirrored across the column X, 2 across the row Y.
void ScatterDab(TBitmap& Bitmap, int X, int Y, int Radius, int Strength, int Mode, TRect Clip);
// The same toward every candidate in turn, without random draws.
void ScatterAverageDab(TBitmap& Bitmap, int X, int Y, int Radius, int Strength, int Mode, TRect Clip);
