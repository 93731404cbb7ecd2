#pragma once
// Region, tiling and texture paste kernels over 24-bit pictures, and the
// helpers that make a fresh 24-bit picture or a 24-bit copy.
//
// Region kernels: SR of Source lands with its top-left corner on (X, Y) of
// Dest, limited to DR; every rectangle is normalised and clipped first, and an
// empty result changes nothing. Pasting a picture onto itself gives the result
// of a copy through a temporary. Pictures that are not 24-bit are left alone.
// Masks are 24-bit grey pictures read through their first byte and lie over
// the source picture; pixels a mask does not cover are not pasted.
#include "platform/Bitmap.h"
#include "platform/Types.h"
#include "raster/pixels/RectUtils.h"

void PasteRegion24(const TBitmap& Source, TRect SR, TBitmap& Dest, int X, int Y, TRect DR);
void PasteBitmap24(const TBitmap& Source, TBitmap& Dest, int X, int Y);
void PasteBitmapAtOrigin24(const TBitmap& Source, TBitmap& Dest);
void PasteRegionOpacity24(const TBitmap& Source, TRect SR, TBitmap& Dest, int X, int Y, TRect DR, int Opacity);
// Mask: 0 = the source pixel fully, 255 = skipped; none or empty = plain paste.
void PasteRegionMasked24(const TBitmap& Source, TRect SR, TBitmap& Dest, int X, int Y, TRect DR,
                         const TBitmap* Mask);
void PasteRegionMaskedOpacity24(const TBitmap& Source, TRect SR, TBitmap& Dest, int X, int Y, TRect DR,
                                int Opacity, const TBitmap* Mask);
// Source pixels within Tolerance of KeyColour on all three channels are skipped.
void PasteRegionKeyColor24(const TBitmap& Source, TRect SR, TBitmap& Dest, int X, int Y, TRect DR, int Opacity,
                           TColor KeyColour, int Tolerance);

// The mask takes the source's place (MR is its rectangle).
void FillThroughMask24(const TBitmap& Mask, TRect MR, TBitmap& Dest, int X, int Y, TRect DR, TColor Colour,
                       int Opacity);
// The pattern is tiled from the top-left corner of the covered area.
void FillPatternThroughMask24(const TBitmap& Mask, TRect MR, TBitmap& Dest, int X, int Y, TRect DR,
                              const TBitmap& Pattern, int Opacity);
void FillColorInMaskRange24(const TBitmap& Mask, TRect MR, TBitmap& Dest, int X, int Y, TRect DR, TColor Colour,
                            int Lo, int Hi);
// Alpha mask: 255 = the colour fully, 0 = unchanged.
void FillThroughAlpha24(const TBitmap& Mask, TRect MR, TBitmap& Dest, int X, int Y, TRect DR, TColor Colour,
                        int Opacity);

// Tiling: the pattern's pixel (0, 0) lies on (OriginX, OriginY).
void FillPattern24(const TBitmap& Pattern, TBitmap& Dest, int OriginX, int OriginY, TRect Rect);
void FillPatternOpacity24(const TBitmap& Pattern, TBitmap& Dest, int OriginX, int OriginY, TRect Rect, int Opacity);
void FillPatternMaskedOpacity24(const TBitmap& Pattern, TBitmap& Dest, int OriginX, int OriginY, TRect Rect,
                                int Opacity, const TBitmap* PatternMask);
void FillPatternKeyColor24(const TBitmap& Pattern, TBitmap& Dest, int OriginX, int OriginY, TRect Rect, int Opacity,
                           TColor KeyColour, int Tolerance);

// Canvas textures, tiled from the top-left corner of the clipped Rect.
void ApplyTextureShades24(const TBitmap& Texture, TBitmap& Dest, TRect Rect, int Amount);
void ApplyTextureRelief24(const TBitmap& Texture, TBitmap& Dest, int OffsetX, int OffsetY, TRect Rect, int Amount);
void ApplyTextureReliefScaled24(const TBitmap& Texture, TBitmap& Dest, TRect Rect, double Scale, int Amount);

// Emptied, transparency off, 24-bit, W x H filled with Colour.
void NewBitmap24(TBitmap& Bitmap, int W, int H, TColor Colour);
// A 24-bit copy of Source with its transparent flag and colour.
void CopyBitmap24(const TBitmap& Source, TBitmap& Dest);
// Source itself when it is 24-bit and not Target; else Holder, made a 24-bit
// copy of it, so that a routine may write Target while it reads the answer.
const TBitmap& Unaliased24(const TBitmap& Source, const TBitmap& Target, TBitmap& Holder);
