#pragma once
// Rectangles, points and the anchor codes that place one rectangle inside another.
// Rectangles are right/bottom exclusive; routines taking a reference change it in place.
#include <cstdint>

#include "platform/Bitmap.h"
#include "platform/Types.h"

// Passed where no clipping is meant; every routine clips it to its picture.
constexpr TRect UnboundedRect{-99999, -99999, 99999, 99999};

// 0..8: the nine grid positions row by row from the top left; 9 centres
// horizontally only, 10 vertically only; any other code leaves the rectangle alone.
using TAnchorCode = uint8_t;

TFloatPoint FloatPoint(double X, double Y);
TFloatPoint PointToFloatPoint(TPoint P);

TRect GraphicRect(const TBitmap& Graphic);
// Normalised, then intersected with the picture; (0, 0, 0, 0) when they do not meet.
void ClipRectToGraphic(TRect& R, const TBitmap& Graphic);

int RectWidth(const TRect& R);   // |Right - Left|
int RectHeight(const TRect& R);  // |Bottom - Top|
bool IsPointRect(const TRect& R);
TRect NormalizeRect(const TRect& R);
TRect RectFromCorners(int X1, int Y1, int X2, int Y2);

TRect SquareInRect(const TRect& R, bool KeepLeft, bool KeepTop);
// Largest rectangle of ratio width/height = Aspect inside R; a non-positive Aspect keeps R.
TRect FitRectAspect(const TRect& R, bool KeepLeft, bool KeepTop, double Aspect);
// One side recomputed from the other; a non-positive Aspect keeps R.
TRect ApplyRectAspect(const TRect& R, bool FromHeight, double Aspect);

void AlignRect(TRect& R, const TRect& Bounds, TAnchorCode Code);
void EnsureMinRectSize(TRect& R, int MinWidth, int MinHeight, bool GrowRight, bool GrowDown);
// Shifts R into Bounds (left and top edges win when R is larger), then clips when asked.
void KeepRectInside(TRect& R, const TRect& Bounds, bool Clip);
void ClampPointToRect(TPoint& P, const TRect& R);
// Grows R so that it holds the pixel at P.
void IncludePointInRect(TRect& R, TPoint P);
