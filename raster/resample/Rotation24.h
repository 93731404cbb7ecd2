#pragma once
// Whole-picture rotation: exact quarter turns, and turns by any angle about the
// centre (W/2, H/2) through the row manager's samplers. A positive angle turns
// clockwise as seen (y down). Results are 24-bit.
#include "platform/Bitmap.h"
#include "platform/Types.h"
#include "raster/pixels/BmpData24.h"

// In place; the picture's width becomes its height. Nothing for an empty picture.
void RotateBitmap90(TBitmap& Bitmap, bool Clockwise);
// In place; Angle 0 leaves the picture untouched, pixel format included.
void RotateBitmap(TBitmap& Bitmap, bool Enlarge, TColor Background, double Angle, TSamplingMode SamplingMode);
// Target receives Source turned about its centre; with Enlarge the canvas grows
// to the turned bounds, else it keeps Source's size and the corners that leave
// it are lost. Uncovered area shows Background. Angle 0: a plain copy.
void RotateBitmapTo(const TBitmap& Source, TBitmap& Target, bool Enlarge, double Angle, TColor Background,
                    TSamplingMode SamplingMode);
// The canvas a W x H picture turned by Angle needs (RotateBitmapTo with Enlarge).
void RotatedSize(int W, int H, double Angle, int& W2, int& H2);
// Where P of a SrcWidth x SrcHeight picture lands in the DstWidth x DstHeight
// picture turned by Angle (the forward map of RotateBitmapTo's sampling).
void RotatePoint(TPoint P, int SrcWidth, int SrcHeight, double Angle, int DstWidth, int DstHeight, TPoint& Q);
