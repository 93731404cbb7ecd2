#pragma once
// Internals shared by the line, polygon and outline routines of this folder.
#include <cstddef>
#include <cstdint>

#include "platform/Bitmap.h"
#include "platform/Types.h"
#include "raster/pixels/BmpData24.h"

namespace rasterise {

// A 24-bit picture prepared for mixing: the clip cut to it and the colour's bytes.
struct TTarget {
  uint8_t* Bits = nullptr;
  size_t Stride = 0;
  TRect Clip;
  TPixel24 Colour;

  // False when nothing can be drawn: no opacity, not 24-bit, or an empty clip.
  bool Prepare(TBitmap& picture, const TRect& clip, TColor colour, int opacity);
  uint8_t* Row(int y) const { return Bits + size_t(y) * Stride; }
  // Mixes one pixel with weight w; nothing for w <= 0 or outside the clip.
  void Mix(int x, int y, int w) const {
    if (w > 0 && x >= Clip.Left && x < Clip.Right && y >= Clip.Top && y < Clip.Bottom) MixAt(Row(y), x, w);
  }
  void MixAt(uint8_t* row, int x, int w) const {
    TPixel24 p = ReadPixel24(row, x);
    MixPixel24(p, w, Colour);
    WritePixel24(row, x, p);
  }
  // One antialiased dot spread bilinearly over four pixels.
  void Dot(long double x, long double y, int opacity) const;
};

// The dots of an antialiased line: dot i lies at (X0, Y0) + i (DX, DY) / Length
// for i in 0..Count; the Steps dots from From on are the ones that can touch
// the clip (never more than the clip's size allows).
struct TDotRun {
  long double X0 = 0, Y0 = 0, DX = 0, DY = 0, Length = 0, Count = 0, From = 0;
  int64_t Steps = 0;
  long double X(long double i) const { return X0 + i * DX / Length; }
  long double Y(long double i) const { return Y0 + i * DY / Length; }
};
// False when the line is invisible or has no dot (Count <= 0).
bool LineDots(const TTarget& t, double x0, double y0, double x1, double y1, bool includeEnd, TDotRun& run);

// Flattening shared with the outlines: steps of one cubic segment (p[0..3]) and
// its point i of steps; point counts of ellipses and arcs.
int64_t BezierSteps(const TFloatPoint* p);
TFloatPoint BezierAt(const TFloatPoint* p, int64_t i, int64_t steps);
int64_t EllipsePointCount(double rx, double ry);
int64_t ArcPointCount(int64_t radius, double startAngle, double endAngle, double& step);

}  // namespace rasterise
