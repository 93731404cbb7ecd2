#pragma once
// Pixel-remapping distortions of a rectangle of a 24-bit picture: each target
// pixel of the clipped Rect is sampled at the source point a closed formula
// gives for it. The two-picture forms read Source and write Target; the
// one-picture forms work on a copy. Background clNone, where taken, lets
// samples reaching outside the sampled area blend with the target pixel.
// Degenerate input (empty Rect, zero period, zero frames, a radius of 0)
// leaves Target unchanged.
#include <cstdint>

#include "platform/Bitmap.h"
#include "platform/Types.h"
#include "raster/pixels/BmpData24.h"

// Incremented by each local deformation, which picks its sampling mode from it.
extern int DeformSamplingCounter;

// The factors are the relative lengths of the left, top, right and bottom
// edges (1 = unchanged; all 1 does nothing). A row or column of length 0 takes the background.
void TransformTrapeze(const TBitmap& Source, TBitmap& Target, TColor Background, double LeftFactor, double TopFactor,
                      double RightFactor, double BottomFactor, TRect Rect, TSamplingMode SamplingMode);
// Target gets the size of the skewed picture: a positive Horizontal moves
// lower rows to the right, a positive Vertical right-hand columns down.
void TransformSkew(TBitmap& Bitmap, TColor Background, TSamplingMode SamplingMode, double Horizontal, double Vertical);
// The size of a W x H picture skewed so; false when it does not fit an int.
bool SkewedSize(int W, int H, double Horizontal, double Vertical, int& W2, int& H2);
void TransformSkewTo(const TBitmap& Source, TBitmap& Target, TColor Background, double Horizontal, double Vertical,
                     TSamplingMode SamplingMode);
// The picture drawn into the ellipse inscribed in Rect.
void TransformEllipse(const TBitmap& Source, TBitmap& Target, TColor Background, TRect Rect,
                      TSamplingMode SamplingMode);
// Turns by Angle x π/8 at the centre, falling linearly to 0 at the radius;
// a positive Angle turns clockwise on the screen.
void TransformTwirl(const TBitmap& Source, TBitmap& Target, TColor Background, double Angle, TRect Rect,
                    TSamplingMode SamplingMode);
// Magnifies within the circle of radius min(W, H) x Factor; outside it the
// pixels are painted with Background (clNone keeps them).
void TransformLens(const TBitmap& Source, TBitmap& Target, TColor Background, double Factor, TRect Rect,
                   TSamplingMode SamplingMode);
// Bands of Period pixels alternately compressed and stretched (bilinear);
// pixels whose source point lies outside Source stay.
void TransformRipple(TBitmap& Bitmap, int Period, int Amplitude, bool Vertical, TRect Rect);
void TransformRippleTo(const TBitmap& Source, TBitmap& Target, int Period, int Amplitude, bool Vertical, TRect Rect);
// Water waves, dense at the top of Rect and wider toward its bottom; Frame of
// Frames sets the phase.
void TransformReflection(const TBitmap& Source, TBitmap& Target, int Frame, int Frames, TColor Background,
                         TRect Rect);

// The deform brush's dabs: no progress, Strength above 1 counts as 1.
void BulgeRect(TBitmap& Bitmap, TRect Rect, double Strength);
void BulgeRectTo(const TBitmap& Source, TBitmap& Target, TRect Rect, double Strength);
void TwirlRect(TBitmap& Bitmap, bool Clockwise, TRect Rect, double Strength);
void TwirlRectTo(const TBitmap& Source, TBitmap& Target, bool Clockwise, TRect Rect, double Strength);
void PinchRect(TBitmap& Bitmap, bool Outward, TRect Rect, double Strength);
void PinchRectTo(const TBitmap& Source, TBitmap& Target, bool Outward, TRect Rect, double Strength);
