#pragma once
// Where a source rectangle placed at (x, y) lands inside a clip of the
// destination: the one placement rule of the paste and blend loops.
#include <algorithm>
#include <cstdint>

#include "platform/Bitmap.h"
#include "platform/Types.h"
#include "raster/pixels/RectUtils.h"

// W x H pixels from (DX, DY) of the destination, read from (SX, SY) of the source.
struct TRegion {
  int DX, DY, SX, SY, W, H;
};

inline bool RegionGeometry(const TBitmap& src, TRect sr, const TBitmap& dst, int x, int y, TRect clip, TRegion& g) {
  ClipRectToGraphic(sr, src);
  if (sr.IsEmpty()) return false;
  ClipRectToGraphic(clip, dst);
  if (clip.IsEmpty()) return false;
  // 64-bit: a far placement must not wrap around.
  const int64_t l = std::max<int64_t>(clip.Left, x), t = std::max<int64_t>(clip.Top, y);
  const int64_t r = std::min<int64_t>(clip.Right, int64_t(x) + sr.Width());
  const int64_t b = std::min<int64_t>(clip.Bottom, int64_t(y) + sr.Height());
  if (r <= l || b <= t) return false;
  g = {int(l), int(t), int(l - x + sr.Left), int(t - y + sr.Top), int(r - l), int(b - t)};
  return true;
}
