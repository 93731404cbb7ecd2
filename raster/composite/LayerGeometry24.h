#pragma once
// Operations on the two pictures of a layer: its colour picture and its grey
// mask (0 opaque, 255 transparent; the first byte of a mask pixel is read, all
// three are written). New canvas area is white in both: transparent in a mask.
#include <cstdint>

#include "platform/Bitmap.h"
#include "platform/Types.h"
#include "raster/resample/Transformations.h"

// 0 top-bottom flip, 1 left-right mirror, 2 quarter turn clockwise, 3 quarter
// turn anticlockwise, 4 half turn; other codes do nothing.
using TFlipRotateCode = uint8_t;

// Every first byte is 0.
bool IsMaskAllOpaque(const TBitmap& Mask);
// False for an empty mask and outside it.
bool IsMaskPixelTransparent(const TBitmap& Mask, int X, int Y);
void NewLayerBitmap(TBitmap& Bitmap, int Width, int Height, TColor Colour);
// Target turns white wherever Mask (aligned at (0, 0)) is 255; nothing
// without a mask. On a mask it joins the transparent areas.
void ClipMaskByMask(TBitmap& Target, const TBitmap* Mask);
// Graphic becomes a white Width x Height picture with its old pixels at (X, Y).
void ExpandLayerBitmap(TBitmap* Graphic, int Width, int Height, int X, int Y);

// In place; nothing for a missing or empty picture.
void FlipRotateBitmap(TBitmap* Bitmap, TFlipRotateCode Code);
// Wrap: around the edges; otherwise the strip left behind keeps its pixels.
void OffsetLayerBitmap(TBitmap& Bitmap, int DX, int DY, bool Wrap);
// Colour (filtered) and Mask (bilinear) resampled to Width x Height; an all-opaque
// mask is simply remade at the new size.
void ResizeLayerBitmaps(int Width, int Height, TBitmap& Colour, TBitmap* Mask);
// The same with the colour read from OldColour, which Colour's pixels were
// moved out to (so the caller can keep them): the same bytes.
void ResizeLayerBitmapsFrom(int Width, int Height, const TBitmap& OldColour, TBitmap& Colour, TBitmap* Mask);
// And the mask read from OldMask likewise (an empty OldMask leaves Mask as it is).
void ResizeLayerBitmapsFrom(int Width, int Height, const TBitmap& OldColour, TBitmap& Colour, const TBitmap& OldMask,
                            TBitmap& Mask);
// Both pictures cropped to the bounds of the mask's pixels below 255; Origin
// moves by the cut. Nothing for a mask transparent everywhere or with no border to cut.
void TrimLayerToMask(TBitmap& Colour, TBitmap& Mask, TPoint& Origin);
// Whether that trim would cut anything, and Kept, the part it keeps.
bool LayerTrimRect(const TBitmap& Mask, TRect& Kept);
// A layer's colour picture and mask from any picture: 0 no transparency, 1 from
// a key colour, 2 from an alpha channel.
int SplitBitmapToLayer(const TBitmap& Bitmap, TBitmap& Colour, TBitmap& Mask);
// Every pixel of Colour that is exactly Key turns transparent (255) in Mask,
// which is made opaque first when empty; the other mask pixels stay. Nothing
// for a Colour that is not 24-bit.
void MaskKeyColour(const TBitmap& Colour, TBitmap& Mask, TColor Key);
// Target becomes 32-bit with alpha 255 - mask.
void MergeLayerToRGBA(const TBitmap& Colour, const TBitmap& Mask, TBitmap& Target);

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
