#pragma once
// Vector geometry drawn into 24-bit pictures: integer and antialiased lines,
// polylines of real points and filled polygons of several contours, each with
// an opacity in percent and a clip rectangle. Pixels are mixed in place; the
// picture and anything outside the clip are never touched beyond that.
#include <cstdint>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Types.h"
#include "raster/pixels/RectUtils.h"

using TPolyPoints = std::vector<TFloatPointArray>;

// Sub-scanlines per pixel row (and sub-positions per column) of an antialiased fill.
constexpr int AntialiasSubsamples = 12;
// A generated point (ellipse, arc, Bezier) closer than this in x and in y to the
// last point kept is dropped.
constexpr double MinPointStep = 1;
// Corner radius of a rounded rectangle = Round(min(width, height) / divisor).
extern int RoundCornerDivisor;

class TPolygon24 {
 public:
  TPolygon24();

  bool Antialias = true;        // 12 x 12 supersampled fill, antialiased outline
  bool Closed = true;           // outlines join last to first; strokes make rings
  bool NonZeroWinding = false;  // else even-odd
  TRect ClipRect = UnboundedRect;
  int PenOpacity = 100;
  int BrushOpacity = 100;

  // Back to one empty contour.
  void Clear();
  // Starts a contour unless the last one is empty.
  void NewContour();
  // Points go to the last contour.
  void AddPoint(TFloatPoint p);
  void AddPoints(const TFloatPoint* points, int n);
  void AddFloatPoints(const TFloatPointArray& points);
  void AddIntegerPoints(const TPoint* points, int n);
  // Each starts a contour with the shape inscribed in r (right, bottom exclusive).
  void AddRectangle(const TRect& r);
  void AddEllipse(const TRect& r);
  void AddRoundRect(const TRect& r);
  // Appends to the current contour; angles in radians, anticlockwise on screen.
  void AddArc(int cx, int cy, int radius, double startAngle, double endAngle);
  // Appends a flattened chain of cubic segments; only for 3n + 1 points.
  void AddBezier(const TFloatPointArray& points);

  void Fill(TBitmap& picture, TColor colour) const;
  void DrawOutline(TBitmap& picture, TColor colour) const;
  // The fill, then the outline when the colours differ; clNone skips a part.
  void Draw(TBitmap& picture, TColor penColour, TColor brushColour) const;

  // A polygon whose non-zero fill is the stroke of these contours.
  TPolygon24 GetStrokePolygon(int width) const;
  // The contours forward and backward, as the stroke's first step.
  TPolygon24 GetOutlineBand() const;
  // Every contour moved along its normals by distance, mitred while the inner
  // product test passes limit (clamped to 0..0.99), bevelled otherwise.
  TPolygon24 GetOffsetPolygon(double limit, double distance) const;

  const TPolyPoints& Contours() const { return FContours; }

 private:
  void ComputeNormals() const;
  void Changed() { FNormals.clear(); }

  TPolyPoints FContours;
  mutable TPolyPoints FNormals;  // one unit normal per point, built on demand
};

// An integer line; the end point only with includeEnd.
void DrawLine24(TBitmap& picture, int x0, int y0, int x1, int y1, TColor colour, bool includeEnd, int opacity,
                const TRect& clip);
// A chain of dots one unit apart, each spread bilinearly over four pixels.
void DrawLineAA(TBitmap& picture, TColor colour, bool includeEnd, double x0, double y0, double x1, double y1,
                int opacity, const TRect& clip);
// DrawLine24 of the rounded coordinates.
void DrawLineRounded(TBitmap& picture, TColor colour, bool includeEnd, double x0, double y0, double x1, double y1,
                     int opacity, const TRect& clip);
// The outline of one contour; each vertex is mixed once.
void DrawFloatPolyline(TBitmap& picture, const TFloatPointArray& points, TColor colour, bool closed, bool antialias,
                       int opacity, const TRect& clip);
void DrawContoursOutline(TBitmap& picture, const TPolyPoints& contours, TColor colour, bool closed, bool antialias,
                         int opacity, const TRect& clip);
// Scan-line fill; a span covers one whole pixel past its right end, so the
// square (0,0)-(10,10) fills 11 x 11 pixels.
void FillFloatPolygons(TBitmap& picture, const TPolyPoints& contours, TColor colour, bool nonZeroWinding,
                       bool antialias, int opacity, const TRect& clip);
void FillFloatPolygon(TBitmap& picture, const TFloatPointArray& points, TColor colour, bool nonZeroWinding,
                      bool antialias, int opacity, const TRect& clip);
