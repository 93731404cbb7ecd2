// Copies and stretches between bitmaps: nearest for colour-on-colour, a
// separable area average for half-tone.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/AreaStretch.h"
#include "platform/Canvas.h"

namespace {
// One axis of a stretch after its edges are in order: both lengths are positive, and Mirror holds
// the direction. The source range may reach past the picture, so readers clamp to SrcLimit.
struct TAxis {
  bool Mirror = false;  // the source is read backwards
  int DstStart = 0, DstLen = 0;
  int SrcStart = 0, SrcLen = 0;
  int SrcLimit = 0;  // source pixels exist in [0, SrcLimit)
};

// Source pixel of logical destination pixel i, clamped into the source.
inline int NearestSource(const TAxis& a, int64_t i) {
  // Samples at the pixel's centre, (i + 1/2) * SrcLen / DstLen, in whole numbers: shrinking 4
  // pixels to 2 reads source pixels 1 and 3. The product needs 64 bits.
  int64_t k = (2 * i + 1) * a.SrcLen / (2 * int64_t(a.DstLen));
  if (a.Mirror) k = a.SrcLen - 1 - k;
  // A source rectangle that leaves the picture repeats the edge pixel.
  return std::clamp(int(a.SrcStart + k), 0, a.SrcLimit - 1);
}

// Area weights of each destination pixel over the source pixels it covers.
TAreaWeights AreaWeights(const TAxis& a, int from, int to) {
  // First and Count mark each destination pixel's run in Src and W.
  TAreaWeights t;
  const int64_t sw = a.SrcLen, dw = a.DstLen;
  for (int x = from; x < to; ++x) {
    const int64_t i = int64_t(x) - a.DstStart;
    // With 3 source pixels on 2, pixel 0 covers 0 to 3 in halves: 2 from source pixel 0 and 1 from
    // source pixel 1.
    const int64_t lo = i * sw, hi = (i + 1) * sw;  // in 1/dw source pixels
    t.First.push_back(int(t.Src.size()));
    uint32_t sum = 0;
    // Index of the entry about to be pushed; a pixel covers at least one source pixel, so it
    // exists by the time it is read.
    size_t biggest = t.W.size();
    for (int64_t k = lo / dw; k * dw < hi; ++k) {
      const int64_t overlap = std::min(hi, (k + 1) * dw) - std::max(lo, k * dw);
      if (overlap <= 0) continue;
      int64_t s = a.Mirror ? sw - 1 - k : k;
      t.Src.push_back(std::clamp(int(a.SrcStart + s), 0, a.SrcLimit - 1));
      const uint32_t w = uint32_t(overlap * 65536 / sw);
      t.W.push_back(w);
      sum += w;
      if (w > t.W[biggest]) biggest = t.W.size() - 1;
    }
    // Division rounds down, so the heaviest weight takes the remainder and the sum is exactly
    // 65536. In the 3 to 2 case 43690 + 21845 leaves 1, giving 43691.
    t.W[biggest] += 65536 - sum;
    t.Count.push_back(int(t.Src.size()) - t.First.back());
  }
  return t;
}

// SBpp and DBpp are bytes per pixel, 3 or 4. Three bytes are written per pixel, so the fourth byte
// of a 32-bit destination keeps its value.
template <int SBpp, int DBpp>
void StretchNearest(TBitmap& dst, const TRect& clip, const TAxis& ax, const TAxis& ay, const TBitmap& src,
                    int key) {
  std::vector<int> xs(size_t(clip.Width()));
  // Byte offsets into a source row, worked out once because they are the same for each row.
  for (int x = clip.Left; x < clip.Right; ++x) xs[x - clip.Left] = NearestSource(ax, x - ax.DstStart) * SBpp;
  // Pixels are stored blue first, while the key has red in its lowest byte.
  const uint8_t kb = uint8_t(key >> 16), kg = uint8_t(key >> 8), kr = uint8_t(key);
  // An unscaled copy (a view's buffer onto the window) reads its rows straight through.
  bool straight = key < 0;
  // Scaling, mirroring or a clamped edge breaks the one-pixel step and so rules out the straight
  // path.
  for (size_t i = 1; straight && i < xs.size(); ++i) straight = xs[i] == xs[i - 1] + SBpp;
  for (int y = clip.Top; y < clip.Bottom; ++y) {
    const uint8_t* s = src.ScanLine(NearestSource(ay, y - ay.DstStart));
    uint8_t* d = dst.ScanLine(y) + size_t(clip.Left) * DBpp;
    if (straight) {
      const uint8_t* p = s + xs.front();
      if constexpr (SBpp == 3 && DBpp == 3) {
        // Equal pixel layouts let the whole run be copied at once.
        std::memcpy(d, p, xs.size() * 3);
      } else {
        for (size_t i = 0; i < xs.size(); ++i, d += DBpp, p += SBpp) {
          d[0] = p[0];
          d[1] = p[1];
          d[2] = p[2];
        }
      }
    } else if (key < 0) {
      for (int off : xs) {
        d[0] = s[off];
        d[1] = s[off + 1];
        d[2] = s[off + 2];
        d += DBpp;
      }
    } else {
      for (int off : xs) {
        // A pixel is left out only when all three colour bytes equal the key; the destination then
        // shows through.
        if (s[off] != kb || s[off + 1] != kg || s[off + 2] != kr) {
          d[0] = s[off];
          d[1] = s[off + 1];
          d[2] = s[off + 2];
        }
        d += DBpp;
      }
    }
  }
}

template <int SBpp, int DBpp>
void Stretch(TBitmap& dst, const TRect& clip, const TAxis& ax, const TAxis& ay, const TBitmap& src, int key,
             bool halftone) {
  // A keyed picture is sampled by nearest even in half-tone, since averaging would mix the key
  // colour into its neighbours.
  if (halftone && key < 0)
    AreaStretch(dst, clip, src, AreaWeights(ax, clip.Left, clip.Right), AreaWeights(ay, clip.Top, clip.Bottom), false);
  else
    StretchNearest<SBpp, DBpp>(dst, clip, ax, ay, src, key);
}

// dest and source may be mirrored; key >= 0 is a colour (0x00BBGGRR) left out.
void StretchBits(TBitmap& dst, const TRect& clipRect, TRect dest, const TBitmap& source, TRect from, int key,
                 bool halftone) {
  // Also keeps SrcLimit at 1 or more, which the clamps need.
  if (source.Empty() || dst.Empty()) return;
  // Sizes beyond 32 bits cannot be meant; their widths would overflow.
  for (const TRect& r : {dest, from})
    if (std::abs(int64_t(r.Right) - r.Left) > INT32_MAX || std::abs(int64_t(r.Bottom) - r.Top) > INT32_MAX) return;
  // Mirroring is told by the order of the edges, so it is noted before the swaps: a dest from 10
  // to 4 becomes 4 to 10 with mx set.
  const bool mx = dest.Right < dest.Left, my = dest.Bottom < dest.Top;
  const bool sx = from.Right < from.Left, sy = from.Bottom < from.Top;
  if (mx) std::swap(dest.Left, dest.Right);
  if (my) std::swap(dest.Top, dest.Bottom);
  if (sx) std::swap(from.Left, from.Right);
  if (sy) std::swap(from.Top, from.Bottom);
  // The axes divide by these lengths, so zero must not get further.
  if (dest.IsEmpty() || from.IsEmpty()) return;
  TRect clip;
  // Only the clip is painted, but the axes keep the whole dest, so clipping does not shift which
  // source pixels are read.
  if (!IntersectRect(clip, clipRect, dest)) return;

  const TPixelFormat df = dst.PixelFormat();
  if (df != pf24bit && df != pf32bit) {
    // Rare targets go through a 24-bit copy of the area.
    TBitmap area(clip.Width(), clip.Height(), pf24bit);
    // The present pixels are fetched first, so those the key leaves out are written back
    // unchanged.
    for (int y = 0; y < area.Height(); ++y)
      for (int x = 0; x < area.Width(); ++x) area.SetPixel(x, y, dst.GetPixel(clip.Left + x, clip.Top + y));
    // Moves dest so that the clip's corner falls on 0, 0 of the area.
    TRect d = dest;
    OffsetRect(d, -clip.Left, -clip.Top);
    // The inner call finds mirroring from the edge order again, so swapped edges are put back. It
    // goes one level deep, as area is 24-bit.
    if (mx) std::swap(d.Left, d.Right);
    if (my) std::swap(d.Top, d.Bottom);
    if (sx) std::swap(from.Left, from.Right);
    if (sy) std::swap(from.Top, from.Bottom);
    StretchBits(area, TRect(0, 0, area.Width(), area.Height()), d, source, from, key, halftone);
    for (int y = 0; y < area.Height(); ++y)
      for (int x = 0; x < area.Width(); ++x) dst.SetPixel(clip.Left + x, clip.Top + y, area.GetPixel(x, y));
    return;
  }
  const TBitmap* src = &source;
  // Declared at this level because src may point to it until the end.
  TBitmap converted;
  if (source.PixelFormat() != pf24bit && source.PixelFormat() != pf32bit) {
    converted = source;
    converted.SetPixelFormat(pf24bit);
    src = &converted;
  }
  const TAxis ax{mx != sx, dest.Left, dest.Width(), from.Left, from.Width(), src->Width()};
  const TAxis ay{my != sy, dest.Top, dest.Height(), from.Top, from.Height(), src->Height()};
  // Mirroring either side reads the source backwards; both cancel.
  const bool s32 = src->PixelFormat() == pf32bit, d32 = df == pf32bit;
  // Both formats are 24 or 32 bits by now, so two flags cover the four cases.
  if (s32 && d32) Stretch<4, 4>(dst, clip, ax, ay, *src, key, halftone);
  else if (s32) Stretch<4, 3>(dst, clip, ax, ay, *src, key, halftone);
  else if (d32) Stretch<3, 4>(dst, clip, ax, ay, *src, key, halftone);
  else Stretch<3, 3>(dst, clip, ax, ay, *src, key, halftone);
}

// Gives -1 for no key. Masking off the top byte keeps a real key at 0 or above, which is how
// StretchBits tells them apart.
int TransparentKey(const TBitmap& graphic) {
  if (!graphic.Transparent()) return -1;
  const TColor c = graphic.TransparentColor();
  if (c == clNone) return -1;
  return c & 0xFFFFFF;
}
}  // namespace

// Both sizes are equal, so each pixel maps to itself and half-tone is not needed.
void TCanvas::Draw(int x, int y, const TBitmap& graphic) {
  StretchBits(FBitmap, ClipRect(), Bounds(x, y, graphic.Width(), graphic.Height()), graphic,
              TRect(0, 0, graphic.Width(), graphic.Height()), TransparentKey(graphic), false);
}

// A dest with swapped edges draws mirrored. The half-tone mode takes effect only when the graphic
// has no transparent key.
void TCanvas::StretchDraw(const TRect& dest, const TBitmap& graphic) {
  StretchBits(FBitmap, ClipRect(), dest, graphic, TRect(0, 0, graphic.Width(), graphic.Height()),
              TransparentKey(graphic), FStretchMode == smHalftone);
}

// Passes no key, so the source's transparent colour is copied like the others.
void TCanvas::CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect) {
  if (&source.FBitmap == &FBitmap) {
    // Within one picture the source is read from a copy, so overlaps are safe.
    const TBitmap copy(FBitmap);
    StretchBits(FBitmap, ClipRect(), dest, copy, sourceRect, -1, FStretchMode == smHalftone);
    return;
  }
  StretchBits(FBitmap, ClipRect(), dest, source.FBitmap, sourceRect, -1, FStretchMode == smHalftone);
}
