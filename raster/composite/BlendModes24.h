#pragma once
// The twelve layer blend modes and the kernels that paste a 24-bit source into
// a 24-bit destination through one of them, with an opacity and a mask.
//
// r is the blend of the source colour s over the destination d, per channel:
//  0 Normal s                      6 Produit (s x d) shr 8
//  1 Diffusion  per pixel, s or d  7 Incrustation min(255, (d x (d + s)) shr 8)
//  2 Minimum                       8 Teinte      hue of s, saturation and value of d
//  3 Maximum                       9 Saturation  saturation of s, hue and value of d
//  4 Superposition 255 - (255-s)(255-d) div 255  10 Luminosité value of s
//  5 Différence |s - d|           11 Couleur     hue and saturation of s
// Any other code acts as 0. Diffusion draws from the process-wide generator
// (one draw of range 2 per pixel, never reseeded): 0 takes s, 1 keeps d.
//
// Masks are 24-bit grey pictures aligned with the source, read by their first
// byte: 0 = the blend fully, 255 = the pixel untouched; nil or empty = none;
// source positions the mask does not reach are skipped. Opacity is a percent:
// the picture kernels do nothing at 0 or less and treat 100 or more as 100.
// Pictures that are not 24-bit are left alone.
#include <cstdint>

#include "platform/Bitmap.h"
#include "platform/Types.h"
#include "raster/pixels/BmpData24.h"

using TBlendMode = uint8_t;

class TTransformation;

// One pixel with the colour blended over it: d becomes d + w x (r - d) with the
// weight each name gives, truncating toward zero.
void BlendPixel24(TPixel24& Pixel, TPixel24 Colour, TBlendMode Mode);
void BlendPixelOpacity24(TPixel24& Pixel, int Percent, TPixel24 Colour, TBlendMode Mode);
void BlendPixelMasked24(TPixel24& Pixel, int MaskByte, TPixel24 Colour, TBlendMode Mode);
// Weight ((255 - MaskByte) x Percent div 100) / 255.
void BlendPixelMaskedOpacity24(TPixel24& Pixel, int Percent, int MaskByte, TPixel24 Colour, TBlendMode Mode);
void BlendPixelAlpha24(TPixel24& Pixel, int Alpha, TPixel24 Colour, TBlendMode Mode);
// Any weight, the result clamped to 0..255: a negative one pushes away from r.
void BlendPixelPercentClamped24(TPixel24& Pixel, TPixel24 Colour, int Percent, TBlendMode Mode);
void BlendPixelAlphaClamped24(TPixel24& Pixel, TPixel24 Colour, int Alpha, TBlendMode Mode);

// SourceRect of Source blended with its top-left corner on (X, Y) of Dest, inside ClipRect.
void BlendRegion24(const TBitmap& Source, TRect SourceRect, TBitmap& Dest, int X, int Y, TRect ClipRect, int Opacity,
                   const TBitmap* Mask, TBlendMode Mode);
// Nearest neighbour: the source column of x is trunc((x - DestRect.Left) / scale + SourceRect.Left);
// equal sizes give exactly BlendRegion24.
void StretchBlendRegion24(const TBitmap& Source, TRect SourceRect, TBitmap& Dest, TRect DestRect, TRect ClipRect,
                          int Opacity, const TBitmap* Mask, TBlendMode Mode);
// The transformation's source rectangle drawn onto Rect, its transformed bounds
// as they appear in Dest (scaled, for a zoomed view). Translations and
// axis-aligned scalings go through StretchBlendRegion24; other mappings (half
// turns and mirrors among them) take the nearest source pixel of each
// destination pixel centre. A singular transformation draws nothing.
void TransformBlendRegion24(const TBitmap& Source, TBitmap& Dest, TRect Rect, TRect ClipRect,
                            TTransformation& Transformation, int Opacity, const TBitmap* Mask, TBlendMode Mode);
// Opacity -100..100 (clamped); below 0 each pixel moves away from the blend result.
void BlendColorRect24(TColor Colour, int Opacity, TBitmap& Dest, TBlendMode Mode, TRect Rect);
