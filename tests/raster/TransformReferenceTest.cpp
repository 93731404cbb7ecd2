// TransformBitmap against a per-pixel reference built on the row manager's
// samplers (sampling at pixel centres, the target pixel as background).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "RasterTestUtil.h"
#include "raster/pixels/RectUtils.h"
#include "raster/pixels/ScanMan.h"
#include "raster/resample/Transformations.h"

using namespace rastertest;

namespace {

// Works on copies, so the caller's source and target stay as they were, though t is left prepared.
// Each target pixel in the clipped bounds is mapped back through the inverse matrix; a pixel whose
// sample falls out of range keeps the target's colour.
TBitmap Reference(const TBitmap& source, const TBitmap& target, TTransformation& t, TSamplingMode mode) {
  TBitmap src = source, out = target;
  t.Prepare();
  TRect r;
  t.GetTransformedBounds(r);
  ClipRectToGraphic(r, out);
  TScanLinesManagerEx s(src, UnboundedRect);
  s.SetSamplingMode(mode);
  const TFloatMatrix& m = t.InverseMatrix;
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x) {
      // Points are row vectors, so the translation sits in m[2]. The half added to x and y goes to
      // the pixel's centre, and the half taken off after dividing by w returns to sample
      // positions: with the identity, x = 3 gives 3.5, then 3 again.
      const double u = x + 0.5, v = y + 0.5;
      const double w = u * m[0][2] + v * m[1][2] + m[2][2];
      const double sx = (u * m[0][0] + v * m[1][0] + m[2][0]) / w - 0.5;
      const double sy = (u * m[0][1] + v * m[1][1] + m[2][1]) / w - 0.5;
      if (!s.InSamplingRange(mode, sx, sy)) continue;
      // The background has to be read before the pixel is written, while out still holds the
      // target's colour there.
      s.Background = ReadPixel24(out.ScanLine(y), x);
      WritePixel24(out.ScanLine(y), x, s.Sample(sx, sy));
    }
  return out;
}

// Largest channel difference and the number of differing pixels.
void Compare(const TBitmap& a, const TBitmap& b, int& maxDiff, int& count) {
  maxDiff = count = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      const TPixel24 p = ReadPixel24(a.ScanLine(y), x), q = ReadPixel24(b.ScanLine(y), x);
      const int d = std::max({std::abs(p.B - q.B), std::abs(p.G - q.G), std::abs(p.R - q.R)});
      maxDiff = std::max(maxDiff, d);
      count += d != 0;
    }
}

}  // namespace

TEST(TransformReference, AffineAndProjectiveMatchTheSamplers) {
  // The channels wrap past 255 and so jump between some neighbours, which makes a small error in
  // the sampling position visible.
  TBitmap src(23, 17);
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 23; ++x) src.SetPixel(x, y, RGB((x * 37 + y * 11) & 255, (x * x + y * 5) & 255, (y * 29) & 255));
  TAffineTransformation rot;
  rot.SetSourceRect(Rect(0, 0, 23, 17));
  rot.Rotate(11, 8, 17);
  rot.Scale(1.3, 0.8);
  rot.MoveToOrigin();
  TProjectiveTransformation persp;
  persp.SetSourceRect(Rect(2, 1, 21, 16));
  persp.SetTopLeft({3, 1});
  persp.SetTopRight({27, 4});
  persp.SetBottomRight({30, 22});
  persp.SetBottomLeft({0, 19});
  TTransformation* cases[] = {&rot, &persp};
  for (TTransformation* t : cases)
    for (TSamplingMode mode = 0; mode <= 5; ++mode) {
      const TBitmap target = Filled(32, 26, RGB(40, 90, 200));
      TBitmap got = target;
      TransformBitmap(src, got, *t, mode);
      const TBitmap want = Reference(src, target, *t, mode);
      int maxDiff, count;
      Compare(got, want, maxDiff, count);
      // Fixed-point bilinear inside the picture may differ by one step.
      const bool bilinear = mode == 1 || mode == 5;
      EXPECT_LE(maxDiff, bilinear ? 1 : 0) << "mode " << int(mode);
      // 32 * 26 / 10 lets 83 of the 832 pixels be off by one; the other modes must match exactly.
      EXPECT_LE(count, bilinear ? 32 * 26 / 10 : 0) << "mode " << int(mode);
    }
}
