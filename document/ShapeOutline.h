#pragma once
// Inside the shape manager: the scales and fill runs of a pixel outline,
// shared by drawing, hit testing and the masks built from an outline.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "document/ShapeManager.h"
#include "platform/Numerics.h"
#include "raster/pixels/RectUtils.h"

inline int32_t ClampToInt32(int64_t V) { return int32_t(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX)); }

// Screen pixels per outline pixel when the outline fills D (the drawing
// rectangle less one at the right and the bottom); false for bounds that give none.
inline bool OutlineScales(const TShapeManager& M, const TRect& D, double& ScaleX, double& ScaleY) {
  if (M.Bounds.Right < 0 || M.Bounds.Bottom < 0) return false;
  ScaleX = (RectWidth(D) + 1.0) / (double(M.Bounds.Right) + 1.0);
  ScaleY = (RectHeight(D) + 1.0) / (double(M.Bounds.Bottom) + 1.0);
  return true;
}

// A run starts at a pixel with the left flag and ends at the same or a later
// pixel of its row with the right flag; the walk stops at the first pixel that
// does not start a run or whose run does not end on its row. Fn receives each
// run's rectangle, scaled and without offsets, and returns false to stop.
template <class F>
void TShapeManager::ForEachFillRun(double ScaleX, double ScaleY, F&& Fn) const {
  const size_t n = std::min(Points.size(), EdgeFlags.size());
  size_t i = 0;
  while (i < n) {
    if (!(EdgeFlags[i] & 1)) return;
    const int32_t Y = Points[i].Y;
    size_t e = i;
    while (e < n && !(EdgeFlags[e] & 4) && Points[e].Y == Y) ++e;
    if (e >= n || Points[e].Y != Y) return;
    const int64_t y0 = Trunc(Y * ScaleY), y1 = Trunc((Y + 1.0) * ScaleY);
    const TRect Run(ClampToInt32(Trunc(Points[i].X * ScaleX)), ClampToInt32(y0),
                    ClampToInt32(Trunc((Points[e].X + 1.0) * ScaleX)), ClampToInt32(std::max(y1, y0 + 1)));
    if (!Fn(Run)) return;
    i = e + 1;
  }
}
