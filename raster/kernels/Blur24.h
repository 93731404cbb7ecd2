#pragma once
// The box blur, in place, and the sampling blurs (radial, spin, along a line),
// which read Source and write Dest at the same coordinates. Source is a copy of
// Dest taken before the blur; each Dest pixel becomes the mean of its samples
// that lie inside the clipped rectangle, and stays as it was when none does.
#include "platform/Bitmap.h"
#include "platform/Types.h"

// Mean over the (2 RadiusX + 1) x (2 RadiusY + 1) window, edges repeating the
// rectangle's own pixels. Running sums: the time does not depend on the radii.
void BoxBlur24(TBitmap& Picture, int RadiusX, int RadiusY, TRect Rect);
void BoxBlur3x3(TBitmap& Picture, TRect Rect);
void BoxBlur3x3Repeat(TBitmap& Picture, int Count, TRect Rect);

// The centre of the radial and spin blurs is the centre of Dest, not of Rect.
// Along the pixel's ray from the centre, within Amount pixels of its distance.
void RadialBlur24(const TBitmap& Source, TBitmap& Dest, int Amount, TRect Rect);
// Along the pixel's circle about the centre, within Degrees of its angle, one sample per degree.
void CircularBlur24(const TBitmap& Source, TBitmap& Dest, int Degrees, TRect Rect);
// Count samples StepX, StepY apart on a line through the pixel (not centred when Count is even).
void LineBlur24(const TBitmap& Source, TBitmap& Dest, int Count, double StepX, double StepY, TRect Rect);
// Angle in degrees: 0 blurs vertically, 90 horizontally.
void DirectionBlur24(const TBitmap& Source, TBitmap& Dest, int Count, double Angle, TRect Rect);
