#pragma once
// The geometry of the free transformation and of the parametric transform
// dialogs: the pending transformation a quadrilateral or four track-bar values
// give, before any pixel is resampled.
#include <array>
#include <memory>

#include "platform/Types.h"
#include "raster/resample/Transformations.h"

// The transformation that puts a W x H picture on the quadrilateral (top-left,
// top-right, bottom-right, bottom-left, canvas coordinates): projective in
// distortion mode, else a scale by the top-left and bottom-right corners and a
// translation. Null when the quadrilateral gives none: an empty picture, a
// zero width or height in scale mode; in distortion mode three corners on one
// line, crossed sides, a corner turned inwards or the corners running
// anticlockwise. Nothing singular ever reaches the resampler that way.
std::unique_ptr<TTransformation> QuadTransformation(const std::array<TPoint, 4>& Corners, bool Distortion, int W,
                                                    int H);

// The four values of the transform dialogs: tenths of a degree, percent,
// horizontal and vertical skew in percent.
struct TTransformValues {
  int AngleTenths = 0;
  int ScalePercent = 100;
  int SkewX = 0;
  int SkewY = 0;
};

// A layer's W x H picture at Position: scale, skew, rotation about the scaled
// picture's centre, then the move to the layer's place. T is cleared first.
void ComposeLayerTransform(TAffineTransformation& T, int W, int H, TPoint Position, const TTransformValues& V);
// A path of those bounds: skew, rotation about the bounds' centre, scale, then
// a move that keeps the result centred where the bounds were.
void ComposePathTransform(TAffineTransformation& T, const TRect& Bounds, const TTransformValues& V);
