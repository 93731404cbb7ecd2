#pragma once
// Scaled counterparts of the region paste kernels: SourceRect of Source drawn
// onto DestRect of Dest, only inside ClipRect. Equal sizes give exactly the
// unscaled kernel's result. Pictures are 24-bit; masks are aligned with Source
// (255 = skip, 0 = full effect) and positions they do not cover are skipped.
#include "platform/Bitmap.h"
#include "platform/Types.h"

// Nearest neighbour: source column trunc((x - DestRect.Left) / scale + SourceRect.Left).
void StretchRegion24(const TBitmap& Source, TRect SourceRect, TBitmap& Dest, TRect DestRect, TRect ClipRect);
void StretchRegionOpacity24(const TBitmap& Source, TRect SourceRect, TBitmap& Dest, TRect DestRect, TRect ClipRect,
                            int Opacity);
void StretchRegionMasked24(const TBitmap& Source, TRect SourceRect, TBitmap& Dest, TRect DestRect, TRect ClipRect,
                           const TBitmap* Mask);
void StretchRegionMaskedOpacity24(const TBitmap& Source, TRect SourceRect, TBitmap& Dest, TRect DestRect,
                                  TRect ClipRect, int Opacity, const TBitmap* Mask);
void StretchRegionKeyColor24(const TBitmap& Source, TRect SourceRect, TBitmap& Dest, TRect DestRect, TRect ClipRect,
                             int Opacity, TColor KeyColour, int Tolerance);
// Where the sampled pixel equals Source's transparent colour, Dest takes Colour.
void StretchFillTransparent24(const TBitmap& Source, TRect SourceRect, TBitmap& Dest, TRect DestRect, TRect ClipRect,
                              TColor Colour);
// Smooth kernels, with progress.
void StretchRegionBilinear24(const TBitmap& Source, TRect SourceRect, TBitmap& Dest, TRect DestRect, TRect ClipRect);
void StretchRegionBicubic24(const TBitmap& Source, TRect SourceRect, TBitmap& Dest, TRect DestRect, TRect ClipRect);
// Area-averaging stretch (each destination pixel the mean of the source area it covers).
void StretchRegionHalftone24(const TBitmap& Source, TRect SourceRect, TBitmap& Dest, TRect DestRect, TRect ClipRect);
