#pragma once
// Painting into a layer that carries its own mask, updating colour and mask
// together with the Porter-Duff over operator in 8-bit integers.
//
// Layer masks: 0 = opaque, 255 = transparent (coverage t = 255 - m); the first
// byte is read and all three are written. A target without a mask (nil or
// empty) is treated as opaque: its pixels are mixed as by MixPixelAlpha24 or
// BlendPixelAlpha24. The alpha of a routine is Opacity x 255 div 100, lowered
// by each weighting mask that applies (source mask, brush, pattern mask,
// texture; 0 = full weight, 255 = none) as a := (255 - w) x a div 255.
// Textures are tiled from the layer's origin. Source positions a source or
// pattern mask does not reach are skipped, and a target mask smaller than its
// layer limits the work to its size. Pictures that are not 24-bit are left alone.
#include "platform/Bitmap.h"
#include "platform/Types.h"
#include "raster/composite/BlendModes24.h"
#include "raster/pixels/BmpData24.h"

// Over one pixel with weight Alpha (above 255 counts as 255, 0 or less does nothing).
void MergeLayerPixel(TPixel24& Pixel, TPixel24& MaskPixel, int Alpha, TPixel24 Colour);
void MergeLayerPixelBlend(TPixel24& Pixel, TPixel24& MaskPixel, int Alpha, TPixel24 Colour, TBlendMode Mode);
// Alpha -255..-1 pushes the pixel away from the blend result; transparent pixels stay.
void MergeLayerPixelInverted(TPixel24& Pixel, TPixel24& MaskPixel, int Alpha, TPixel24 Colour, TBlendMode Mode);

// SrcRect of the source layer placed with its top-left corner on (X, Y) of the target.
void MergeLayerRegion(const TBitmap& SrcColour, const TBitmap* SrcMask, TRect SrcRect, TBitmap& DstColour,
                      TBitmap* DstMask, int X, int Y, TRect ClipRect, int Opacity);
void MergeLayerRegionBlend(const TBitmap& SrcColour, const TBitmap* SrcMask, TRect SrcRect, TBlendMode Mode,
                           TBitmap& DstColour, TBitmap* DstMask, int X, int Y, TRect ClipRect, int Opacity);
// Colour painted through the brush shape BrushRect of BrushMask placed on (X, Y).
void MergeColorThroughMask(const TBitmap& BrushMask, TColor Colour, TRect BrushRect, TBitmap& LayerColour,
                           TBitmap* LayerMask, int X, int Y, TRect ClipRect, int Opacity, const TBitmap* Texture);
// Opacity -100..100; below 0 the pixels move away from the colour.
void FillLayerColor(TColor Colour, TBitmap& LayerColour, TBitmap* LayerMask, TRect Rect, int Opacity);
void FillLayerColorBlend(TColor Colour, TBlendMode Mode, TBitmap& LayerColour, TBitmap* LayerMask, TRect Rect,
                         int Opacity);
// The pattern's top-left pixel falls on (OriginX, OriginY) and repeats from there.
void FillLayerPattern(const TBitmap& PatternColour, const TBitmap* PatternMask, TBitmap& LayerColour,
                      TBitmap* LayerMask, int OriginX, int OriginY, TRect Rect, int Opacity, const TBitmap* Texture);
