#pragma once
// Plane geometry on integer points, shared by the pixel routines and the dialogs.
#include "platform/Types.h"

// The integer square root (rounded down) of dx² + dy²; saturates at the Int32 maximum.
int IntDistance(int X1, int Y1, int X2, int Y2);
// Distance from P to the segment A-B (to A when A = B).
double DistanceToSegment(int PX, int PY, int AX, int AY, int BX, int BY);
// Angle of P3→P4 minus angle of P1→P2, y measured upward, each in [0, 2π).
double AngleBetweenVectors(TPoint P1, TPoint P2, TPoint P3, TPoint P4);
// A point on the bisector of the angle P1, Apex, P2.
void AngleBisectorPoint(TPoint Apex, TPoint P1, TPoint P2, TPoint& R);
// Scales W x H up or down to touch the box, aspect kept; never a side of 0.
// Nothing changes when any value is 0 or less.
void FitSizeInBox(int& W, int& H, int BoxW, int BoxH);
