#pragma once
// The drop shadow, the progressive contour and the 3-D contour: their
// parameter records and the pixel work around the selection's shape, built
// through scratch masks (0 lets the colour through, 255 blocks it). The work
// reads the command's context: the selection's shape, the before-copies, the
// alpha-draw setting and the current undo item, whose region grows where the
// shadow or an outer contour reaches past the work rectangle. Pure C++: no Qt.
#include "filters/dialogs/DialogFilters.h"

class TBitmap;
class TEditContext;

extern const TDialogFilter ShadowFilter, ProgCtrFilter, Border3DFilter;

// The shape kinds drawn at nested rectangles (rectangle, ellipse, rounded
// rectangle, lozenge); the others are eroded or dilated pixel by pixel.
bool ContourByOutlines(int ShapeKind);
// Values of "Style :" of the progressive contour.
enum TContourStyle : int { csNone = 0, csBlur = 1, csDiffuse = 2 };

// All in layer coordinates, W the work rectangle.
// The shadow of the selection's shape moved by (DX, DY), the object pasted
// back over it; Soft blurs its edge over 6 pixels. The undo item then holds
// the region the shadow reaches (ShadowUndoRect).
void PaintShadow(TEditContext& Ctx, TRect W, TColor Colour, int Opacity, int DX, int DY, bool Soft);
TRect ShadowUndoRect(TRect W, int DX, int DY, bool Soft);

// The contour of thickness T fading from the shape's edge, inside or outside.
void InnerContourByOutlines(TEditContext& Ctx, TRect W, TColor Colour, int Opacity, int T, int Style);
void InnerContourByErosion(TEditContext& Ctx, TRect W, TColor Colour, int Opacity, int T, int Style);
void OuterContourByOutlines(TEditContext& Ctx, TRect W, TColor Colour, int Opacity, int T, int Style);
void OuterContourByDilation(TEditContext& Ctx, TRect W, TColor Colour, int Opacity, int T, int Style);
// The recipe the selection's shape and Outer choose.
void ApplyContour(TEditContext& Ctx, TRect W, TColor Colour, int Opacity, int T, bool Outer, int Style);
// The inner contour needs a work rectangle of at least 2T + 1 each way.
bool InnerContourFits(TRect W, int T);

// The 3-D contour.
struct TBorder3DParams {
  bool Light = true, Dark = true;
  TColor LightColour = clWhite, DarkColour = clBlack;
  int Thickness = 7;
  int Opacity = 80;
  int Position = 0;  // the corner of the light edge: 0 top left, 1 bottom left, 2 top right, 3 bottom right
  bool Soften = true;
  bool Gradient = false;
};
// The scratch margin, which is also the blur's sigma.
int Border3DMargin(int Thickness, bool Soften);
// The edge masks on S (white at first), the shape drawn at Q: a crescent of
// the thickness along the two sides of the shape that face the edge's corner.
void BuildLightEdgeMask(const TEditContext& Ctx, TBitmap& S, TRect Q, const TBorder3DParams& P);
void BuildDarkEdgeMask(const TEditContext& Ctx, TBitmap& S, TRect Q, const TBorder3DParams& P);
void ApplyBorder3D(TEditContext& Ctx, TRect W, const TBorder3DParams& P);
TBorder3DParams Border3DParams(const TFilterValues& Values);
