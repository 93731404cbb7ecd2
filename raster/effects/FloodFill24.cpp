/*
 * Grows a 4-connected area from a seed pixel, one horizontal span at a time, blending a colour
 * into the picture or drawing the area black into a region picture. BucketFill checks its input,
 * allocates the search, then runs it once. Run pops a point, widens it to a span, paints it and
 * pushes points from the rows above and below. Visited bits are set with the paint and tested
 * before any colour is read, so a repainted pixel is never matched again.
 */
#include "raster/effects/FloodFill24.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <optional>
#include <vector>

#include "raster/pixels/BmpData24.h"
#include "raster/internal/PixelMix24.h"
#include "raster/pixels/RectUtils.h"

namespace {

// One fill: a scan-line search with its own stack, so no area is too long or
// winding for it, and a bit per pixel of Rect for the pixels already taken.
class TBucketFill {
 public:
  // One bit per pixel, each row padded to whole bytes: a width of 10 takes 2 bytes.
  TBucketFill(TBitmap& B, const TBitmap* Mask, TBitmap* Region, const TRect& R, int Tolerance)
      : FBitmap(B), FMask(Mask), FRegion(Region), FRect(R), FTolerance(Tolerance),
        FStride((size_t(R.Width()) + 7) / 8), FVisited(FStride * size_t(R.Height()), 0) {}

  void Run(int X, int Y, TPixel24 Paint, int Opacity) {
    // Kept as a copy, because painting the first span may change this very pixel.
    FSeed = ReadPixel24(pixmix::Row(FBitmap, Y), X);
    // One thread: each span found decides where the fill goes next.
    std::vector<TPoint> stack{{X, Y}};
    while (!stack.empty()) {
      const TPoint p = stack.back();
      stack.pop_back();
      // Two spans can push points of the same run, so a point may have been painted since it was
      // pushed.
      if (!Fillable(p.X, p.Y)) continue;
      int l = p.X, r = p.X;
      while (l > FRect.Left && Fillable(l - 1, p.Y)) --l;
      while (r + 1 < FRect.Right && Fillable(r + 1, p.Y)) ++r;
      PaintSpan(l, r, p.Y, Paint, Opacity);
      // One seed per run of fillable pixels above and below the span.
      for (int ny : {p.Y - 1, p.Y + 1}) {
        if (ny < FRect.Top || ny >= FRect.Bottom) continue;
        bool inRun = false;
        // If the pixels from l on are yes, yes, no, yes, seeds go in at l and l + 3; widening
        // finds the rest, also beyond l and r.
        for (int x = l; x <= r; ++x) {
          const bool f = Fillable(x, ny);
          if (f && !inRun) stack.push_back({x, ny});
          inRun = f;
        }
      }
    }
  }

 private:
  bool Visited(int x, int y) const {
    const int i = x - FRect.Left;
    return FVisited[size_t(y - FRect.Top) * FStride + size_t(i >> 3)] & (1u << (i & 7));
  }

  // x and y must lie inside FRect, since the map has no bits beyond it.
  bool Fillable(int x, int y) const {
    if (Visited(x, y)) return false;
    if (!SamePixel24(FTolerance, ReadPixel24(pixmix::Row(FBitmap, y), x), FSeed)) return false;
    return !FMask || pixmix::Row(*FMask, y)[3 * size_t(x)] < 255;
  }

  void PaintSpan(int l, int r, int y, TPixel24 Paint, int Opacity) {
    uint8_t* v = FVisited.data() + size_t(y - FRect.Top) * FStride;
    for (int x = l; x <= r; ++x) {
      const int i = x - FRect.Left;
      v[i >> 3] |= uint8_t(1u << (i & 7));
    }
    uint8_t* row = pixmix::Row(FRegion ? *FRegion : FBitmap, y);
    for (int x = l; x <= r; ++x) {
      TPixel24 q = ReadPixel24(row, x);
      MixPixel24(q, Opacity, Paint);
      WritePixel24(row, x, q);
    }
  }

  TBitmap& FBitmap;
  const TBitmap* FMask;
  TBitmap* FRegion;
  const TRect FRect;
  const int FTolerance;
  const size_t FStride;
  std::vector<uint8_t> FVisited;
  TPixel24 FSeed;
};

bool SameSize(const TBitmap& A, const TBitmap& B) { return A.Width() == B.Width() && A.Height() == B.Height(); }

}  // namespace

int BucketFill(TBitmap& Bitmap, const TBitmap* ProtectMask, int X, int Y, TColor Colour, int Tolerance, int Opacity,
               TRect Rect, TBitmap* Region) {
  if (Opacity <= 0) return 2;
  if (Opacity > 100) Opacity = 100;
  ClipRectToGraphic(Rect, Bitmap);
  if (Rect.IsEmpty() || !PtInRect(Rect, {X, Y})) return 2;
  const TBitmap* mask = ProtectMask && !ProtectMask->Empty() ? ProtectMask : nullptr;
  TBitmap* region = Region && !Region->Empty() ? Region : nullptr;
  if ((mask && !SameSize(*mask, Bitmap)) || (region && !SameSize(*region, Bitmap))) return -1;
  if (!pixmix::Is24(Bitmap) || (mask && !pixmix::Is24(*mask)) || (region && !pixmix::Is24(*region))) return -1;
  // std::abs(INT_MIN) would overflow.
  const int tolerance = Tolerance == INT_MIN ? INT_MAX : std::abs(Tolerance);
  std::optional<TBucketFill> fill;
  // The map is allocated before any pixel is written, so -1 leaves the pictures unchanged.
  try {
    fill.emplace(Bitmap, mask, region, Rect, tolerance);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  if (region) {
    region->FillColor(clWhite);
    fill->Run(X, Y, TPixel24{0, 0, 0}, 100);
  } else {
    fill->Run(X, Y, ColorToPixel24(Colour), Opacity);
  }
  return 2;
}
