#pragma once
// Operations on the two pictures of a layer: its colour picture and its grey
// mask (0 opaque, 255 transparent; the first byte of a mask pixel is read, all
// three are written). New canvas area is white in both: transparent in a mask.
#include <cstdint>

#include "platform/Bitmap.h"
#include "platform/Types.h"
#include "raster/resample/Transformations.h"

// False for an empty mask and outside it.
bool IsMaskPixelTransparent(const TBitmap& Mask, int X, int Y);
void NewLayerBitmap(TBitmap& Bitmap, int Width, int Height, TColor Colour);
// Target turns white wherever Mask (aligned at (0, 0)) is 255; nothing
// without a mask. On a mask it joins the transparent areas.
void ClipMaskByMask(TBitmap& Target, const TBitmap* Mask);
// Graphic becomes a white Width x Height picture with its old pixels at (X, Y).
void ExpandLayerBitmap(TBitmap* Graphic, int Width, int Height, int X, int Y);

// Nearest without smoothing; with it bilinear for masks, bicubic for colour.
void TransformBitmapSmoothed(const TBitmap& Source, TBitmap& Dest, TTransformation& Transformation, bool Smooth,
                             bool ForMask);
// Both pictures warped into new pictures of the transformed bounds' size (the
// transformation is moved to the origin). The colour is spread past the warped
// edge so that the soft edge of the bilinear mask shows the object's colours.
// An empty Mask is taken as opaque.
void TransformLayerBitmaps(TBitmap& Colour, TBitmap& Mask, TTransformation& Transformation);

// One-pixel dilation into the key-coloured pixels of Rect: each takes its first
// neighbour that is not the key, in the order above, below, left, right, as
// the pixels were before the pass.
void FillKeyColorPass(TBitmap& Bitmap, TColor KeyColour, TRect Rect);
void FillKeyColorFromNeighbours(TBitmap& Bitmap, int Passes, TColor KeyColour, TRect Rect);
