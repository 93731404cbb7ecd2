#pragma once
// Finished figures over the rasteriser: the dotted or dashed guide line, one-pixel
// outlines of rectangles, ellipses, rounded rectangles, arcs and Bezier chains,
// and the line tool's thick line with arrow heads.
#include "platform/Bitmap.h"
#include "platform/CanvasTools.h"
#include "platform/Types.h"

// Phase 0..7 of the dash pattern; every dot of DrawStyledLineAA advances it and
// it is never reset, so a pattern runs on from one call to the next.
extern int StyledDotPhase;

// Dashes of four dots on and four off, dots every other one, nothing for a
// clear pen; every other style is solid.
void DrawStyledLineAA(TBitmap& picture, TColor colour, int opacity, double x0, double y0, double x1, double y1,
                      TPenStyle style, const TRect& clip);
void DrawRectOutline24(TBitmap& picture, const TRect& r, TColor colour, const TRect& clip);
void DrawEllipseOutlineAA(TBitmap& picture, const TRect& r, TColor colour, const TRect& clip);
void DrawArcOutlineAA(TBitmap& picture, int cx, int cy, int radius, double startAngle, double endAngle, TColor colour,
                      const TRect& clip);
void DrawRoundRectOutlineAA(TBitmap& picture, const TRect& r, TColor colour, const TRect& clip);
// points holds 3n + 1 control points; extra points after the last full segment are ignored.
void DrawBezierPathAA(TBitmap& picture, const TFloatPointArray& points, TColor colour, int opacity,
                      const TRect& clip);

// The line tool's line: filled with fillColour and, when the colours differ,
// outlined with outlineColour; heads at both ends, at (x1, y1) only, or none.
void DrawArrowLine(TBitmap& picture, int x0, int y0, int x1, int y1, TColor outlineColour, TColor fillColour,
                   int lineWidth, int arrowWidth, int arrowLength, bool bothArrows, bool oneArrow, bool antialias,
                   const TRect& clip);
void DrawThickLine(TBitmap& picture, int x0, int y0, int x1, int y1, TColor outlineColour, TColor fillColour,
                   int lineWidth, int arrowWidth, int arrowLength, bool antialias, const TRect& clip);
void DrawSingleArrowLine(TBitmap& picture, int x0, int y0, int x1, int y1, TColor outlineColour, TColor fillColour,
                         int lineWidth, int arrowWidth, int arrowLength, bool antialias, const TRect& clip);
void DrawDoubleArrowLine(TBitmap& picture, int x0, int y0, int x1, int y1, TColor outlineColour, TColor fillColour,
                         int lineWidth, int arrowWidth, int arrowLength, bool antialias, const TRect& clip);
