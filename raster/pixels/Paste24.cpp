/*
 * Copies, blends, tiles and textures 24-bit pixels into a destination picture, and makes or copies
 * 24-bit pictures. Region routines turn their rectangles into a TRegion, a matched pair of source
 * and destination areas of one size, and most then read through TSourceRows while Rows or
 * ForRegion walks the destination. Pattern routines go through ForTiles or ForTexture, which clip
 * the rectangle and hand single pixels to a small function. In the blending and tiling paths the
 * order counts: clip, then copy whatever is also the destination, then write, because bands of
 * rows may run at the same time.
 */
#include "raster/pixels/Paste24.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/Numerics.h"
#include "raster/internal/PixelMix24.h"
#include "raster/internal/RegionGeometry.h"
#include "raster/internal/RowMix24.h"
#include "raster/pixels/ParallelRows.h"
#include "raster/pixels/RectUtils.h"

using namespace pixmix;

namespace {

// Pixels the mask does not cover are left out.
bool ClipRegionToMask(TRegion& g, const TBitmap& mask) {
  // All four cuts are measured from the untouched region, since the right and bottom ones depend
  // on SX + W and SY + H before the left and top edges move. With SX = 6, W = 8 and a mask 10
  // wide, cutR is 4 and W becomes 4.
  const int cutL = std::max(0, -g.SX), cutT = std::max(0, -g.SY);
  const int cutR = std::max(0, g.SX + g.W - mask.Width()), cutB = std::max(0, g.SY + g.H - mask.Height());
  // A cut at the left or top moves source and destination together, so each source pixel keeps its
  // partner; a cut at the right or bottom only shortens the region.
  g.DX += cutL;
  g.SX += cutL;
  g.DY += cutT;
  g.SY += cutT;
  g.W -= cutL + cutR;
  g.H -= cutT + cutB;
  // A region wholly beyond the mask ends with a size of zero or less: SX = 12, W = 8 and a mask 10
  // wide give W = -2, so callers must stop on false.
  return g.W > 0 && g.H > 0;
}

// Rows of a source area, read in place or, when the destination is the same
// picture and the areas meet, from a private copy taken before any write.
class TSourceRows {
 public:
  // The areas must already be clipped to their pictures, because row addresses are computed
  // unchecked. Build the object before the first write to dst, or the private copy would hold
  // pixels that are already changed.
  TSourceRows(const TBitmap& src, int sx, int sy, int w, int h, const TBitmap& dst, int dx, int dy) {
    // The test is half-open on both axes, so areas that only touch are read in place: with w = 10,
    // sx = 0 and dx = 10 there is no overlap.
    const bool overlap = &src == &dst && sx < dx + w && dx < sx + w && sy < dy + h && dy < sy + h;
    if (!overlap) {
      FBase = Row(src, sy) + size_t(sx) * 3;
      FStride = ptrdiff_t(src.RowBytes());
      return;
    }
    // The copy is packed without row padding, so its stride is w * 3 and not the RowBytes of the
    // picture.
    const size_t rowBytes = size_t(w) * 3;
    FCopy.resize(rowBytes * size_t(h));
    for (int y = 0; y < h; ++y) std::memcpy(FCopy.data() + rowBytes * y, Row(src, sy + y) + size_t(sx) * 3, rowBytes);
    FBase = FCopy.data();
    FStride = ptrdiff_t(rowBytes);
  }
  // y counts from the top of the area, not of the picture, and is not checked.
  const uint8_t* operator[](int y) const { return FBase + FStride * y; }

 private:
  // Points into the source picture or into FCopy, so it holds only while that picture keeps its
  // pixels and this object lives.
  const uint8_t* FBase = nullptr;
  ptrdiff_t FStride = 0;
  std::vector<uint8_t> FCopy;
};

// Rows [0, H) of an area W wide, Fn(y0, y1) by bands. Each destination pixel
// comes from itself and pixels read before any write: whole pictures run on
// every core, small areas (brush dabs, many per stroke) on the calling thread.
template <class F>
void Rows(int W, int H, F&& Fn) {
  // The product is taken in 64 bits so that large sides cannot overflow. An area of 256 x 255
  // stays on the calling thread, while 256 x 256 reaches the limit of 65536 and goes to
  // ParallelRows.
  if (int64_t(W) * H < (int64_t(1) << 16)) return Fn(0, H);
  ParallelRows(0, H, 0, Fn);
}

// s must have been built with the size of g, as its row y is paired with destination row g.DY + y.
// f may run on several threads at once, so it should write nothing but the pixel it is given.
template <class F>
void ForRegion(TBitmap& dst, const TRegion& g, const TSourceRows& s, F f) {
  Rows(g.W, g.H, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      uint8_t* d = Row(dst, g.DY + y) + size_t(g.DX) * 3;
      const uint8_t* sp = s[y];
      for (int x = 0; x < g.W; ++x) f(d + 3 * x, sp + 3 * x);
    }
  });
}

bool Usable(const TBitmap& a, const TBitmap& b) { return Is24(a) && Is24(b); }
// An empty mask counts as no mask, so callers fall back to the unmasked routine and do not treat
// every pixel as uncovered.
bool NoMask(const TBitmap* mask) { return mask == nullptr || mask->Empty(); }

// Region with a mask lying over the source; false when nothing is covered.
bool MaskedGeometry(const TBitmap& src, TRect sr, const TBitmap& dst, int x, int y, TRect dr, const TBitmap& mask,
                    TRegion& g) {
  // The mask needs the 24-bit check too, as it is walked three bytes per pixel like the source. g
  // is fit for use only when the result is true.
  if (!Usable(src, dst) || !Is24(mask)) return false;
  return RegionGeometry(src, sr, dst, x, y, dr, g) && ClipRegionToMask(g, mask);
}

// Non-negative remainder.
inline int PosMod(int64_t a, int b) {
  // The sign of % follows the dividend in C++, so positions left of or above the origin need the
  // correction: -1 with b = 8 gives 7. b must be positive.
  const int64_t r = a % b;
  return int(r < 0 ? r + b : r);
}

// Tiling: every pixel (x, y) of the clipped rect gets f(dest pixel, pattern
// pixel, px, py) with the pattern position from the origin.
template <class F>
void ForTiles(const TBitmap& pattern, TBitmap& dst, int ox, int oy, TRect rect, F f) {
  // An empty pattern is turned away here because its width and height become divisors below. As in
  // ForRegion, f can run on several threads and may write only its own destination pixel.
  if (!Usable(pattern, dst) || pattern.Empty()) return;
  ClipRectToGraphic(rect, dst);
  if (rect.IsEmpty()) return;
  // The pattern may be the destination itself: tile from a copy.
  TBitmap copy;
  const TBitmap* pat = &pattern;
  if (&pattern == &dst) {
    copy.Assign(pattern);
    pat = &copy;
  }
  const int pw = pat->Width(), ph = pat->Height();
  // Every row starts at the same pattern column, so it is worked out once, in 64 bits to keep the
  // subtraction from overflowing. Left = 5, ox = 8 and pw = 4 give -3, hence column 1.
  const int px0 = PosMod(int64_t(rect.Left) - ox, pw);
  Rows(rect.Width(), rect.Height(), [&](int y0, int y1) {
    for (int y = rect.Top + y0; y < rect.Top + y1; ++y) {
      // The pattern row comes from the absolute y and not from the start of the band, so the way
      // rows are split does not show in the tiling.
      const int py = PosMod(int64_t(y) - oy, ph);
      const uint8_t* prow = Row(*pat, py);
      uint8_t* d = Row(dst, y) + size_t(rect.Left) * 3;
      int px = px0;
      for (int x = rect.Left; x < rect.Right; ++x, d += 3) {
        f(d, prow + 3 * px, px, py);
        // Stepping and wrapping the column spares a division per pixel.
        if (++px == pw) px = 0;
      }
    }
  });
}

inline uint8_t ClampInt(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

// Tiles a texture over the clipped rect; f gets the dest pixel and the
// texture pixel.
template <class F>
void ForTexture(const TBitmap& texture, TBitmap& dst, TRect rect, int offX, int offY, F f) {
  // Clipping comes before the origin is taken, so the texture starts at the visible corner: a Left
  // of -10 becomes 0 and the tiling starts at 0 + offX. ForTiles clips again, which changes
  // nothing.
  ClipRectToGraphic(rect, dst);
  if (rect.IsEmpty()) return;
  ForTiles(texture, dst, rect.Left + offX, rect.Top + offY, rect,
           [&](uint8_t* d, const uint8_t* t, int, int) { f(d, t); });
}

// Grey 128 is neutral: lighter texels move the pixel toward white, darker ones toward black, and h
// from -1 to 1 leaves it alone. With amount 50, grey 192 gives h = 25 and turns a channel of 100
// into 138; grey 64 gives -25 and turns it into 75. Callers keep amount within 1..100.
inline void Relief(uint8_t* d, const uint8_t* t, int amount) {
  const int grey = (t[0] + t[1] + t[2]) / 3;
  const int h = (grey - 128) * amount / 128;
  if (h > 1) {
    for (int i = 0; i < 3; ++i) d[i] = ClampInt(d[i] + (255 - d[i]) * h / 100);
  } else if (h < -1) {
    for (int i = 0; i < 3; ++i) d[i] = ClampInt(d[i] + d[i] * h / 100);
  }
}

}  // namespace

void PasteRegion24(const TBitmap& Source, TRect SR, TBitmap& Dest, int X, int Y, TRect DR) {
  TRegion g;
  if (!Usable(Source, Dest) || !RegionGeometry(Source, SR, Dest, X, Y, DR, g)) return;
  const size_t rowBytes = size_t(g.W) * 3;
  if (&Source == &Dest) {
    // Rows walked away from the overlap, each moved as a whole: the result of
    // a copy through a temporary.
    const bool up = g.DY > g.SY;
    // This stays on one thread because the row order is what protects source rows not yet read.
    // With SY = 0, DY = 1 and H = 3, rows 2, 1, 0 are moved in that order. When DY equals SY the
    // areas can overlap within a row, which memmove handles.
    for (int i = 0; i < g.H; ++i) {
      const int y = up ? g.H - 1 - i : i;
      std::memmove(Row(Dest, g.DY + y) + size_t(g.DX) * 3, Row(Source, g.SY + y) + size_t(g.SX) * 3, rowBytes);
    }
    return;
  }
  // Source and destination are different pictures here, so rows can be copied in any order and by
  // several threads.
  Rows(g.W, g.H, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y)
      std::memcpy(Row(Dest, g.DY + y) + size_t(g.DX) * 3, Row(Source, g.SY + y) + size_t(g.SX) * 3, rowBytes);
  });
}

void PasteBitmap24(const TBitmap& Source, TBitmap& Dest, int X, int Y) {
  PasteRegion24(Source, UnboundedRect, Dest, X, Y, UnboundedRect);
}

void PasteBitmapAtOrigin24(const TBitmap& Source, TBitmap& Dest) {
  PasteRegion24(Source, UnboundedRect, Dest, 0, 0, UnboundedRect);
}

void PasteRegionOpacity24(const TBitmap& Source, TRect SR, TBitmap& Dest, int X, int Y, TRect DR, int Opacity) {
  // Opacity is a percentage. The two ends are settled first, so the mixing below sees only 1..99
  // and the cast to unsigned is harmless.
  if (Opacity <= 0) return;
  if (Opacity >= 100) return PasteRegion24(Source, SR, Dest, X, Y, DR);
  TRegion g;
  if (!Usable(Source, Dest) || !RegionGeometry(Source, SR, Dest, X, Y, DR, g)) return;
  // Taken before Rows starts, so that pasting a picture onto an overlapping part of itself still
  // mixes with the old pixels.
  const TSourceRows s(Source, g.SX, g.SY, g.W, g.H, Dest, g.DX, g.DY);
  Rows(g.W, g.H, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y)
      rowmix::MixBytes100(Row(Dest, g.DY + y) + size_t(g.DX) * 3, s[y], unsigned(Opacity), size_t(g.W) * 3);
  });
}

namespace {

// MixPixelMaskOpacity24 on every pixel of the region the mask covers; at 100 %
// it is MixPixelMask24.
void PasteMaskedRows(const TBitmap& Source, TRect SR, TBitmap& Dest, int X, int Y, TRect DR, int Opacity,
                     const TBitmap& Mask) {
  TRegion g;
  if (!MaskedGeometry(Source, SR, Dest, X, Y, DR, Mask, g)) return;
  const TSourceRows s(Source, g.SX, g.SY, g.W, g.H, Dest, g.DX, g.DY);
  // The mask lies over the source, so it is read at the same SX, SY. It gets its own reader
  // because the mask may be the destination even when the source is not.
  const TSourceRows m(Mask, g.SX, g.SY, g.W, g.H, Dest, g.DX, g.DY);
  Rows(g.W, g.H, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y)
      rowmix::MixRowMasked(Row(Dest, g.DY + y) + size_t(g.DX) * 3, s[y], m[y], size_t(g.W), unsigned(Opacity));
  });
}

}  // namespace

void PasteRegionMasked24(const TBitmap& Source, TRect SR, TBitmap& Dest, int X, int Y, TRect DR,
                         const TBitmap* Mask) {
  if (NoMask(Mask)) return PasteRegion24(Source, SR, Dest, X, Y, DR);
  PasteMaskedRows(Source, SR, Dest, X, Y, DR, 100, *Mask);
}

void PasteRegionMaskedOpacity24(const TBitmap& Source, TRect SR, TBitmap& Dest, int X, int Y, TRect DR,
                                int Opacity, const TBitmap* Mask) {
  if (NoMask(Mask)) return PasteRegionOpacity24(Source, SR, Dest, X, Y, DR, Opacity);
  if (Opacity <= 0) return;
  // Only the upper end needs limiting, as values of zero or less have already returned.
  PasteMaskedRows(Source, SR, Dest, X, Y, DR, std::min(Opacity, 100), *Mask);
}

void PasteRegionKeyColor24(const TBitmap& Source, TRect SR, TBitmap& Dest, int X, int Y, TRect DR, int Opacity,
                           TColor KeyColour, int Tolerance) {
  // clNone means that no colour is keyed out, so the whole region is pasted at the given opacity.
  if (KeyColour == clNone) return PasteRegionOpacity24(Source, SR, Dest, X, Y, DR, Opacity);
  if (Opacity <= 0) return;
  Opacity = std::min(Opacity, 100);
  TRegion g;
  if (!Usable(Source, Dest) || !RegionGeometry(Source, SR, Dest, X, Y, DR, g)) return;
  const TPixel24 key = ColorToPixel24(KeyColour);
  const TSourceRows s(Source, g.SX, g.SY, g.W, g.H, Dest, g.DX, g.DY);
  ForRegion(Dest, g, s, [&](uint8_t* d, const uint8_t* c) { MixPixelSkipKey24(d, Opacity, Tolerance, c, key); });
}

void FillThroughMask24(const TBitmap& Mask, TRect MR, TBitmap& Dest, int X, int Y, TRect DR, TColor Colour,
                       int Opacity) {
  if (Opacity <= 0) return;
  Opacity = std::min(Opacity, 100);
  TRegion g;
  // The mask stands in for the source in the geometry, so MR is clipped against the mask and g.SX,
  // g.SY are positions in it.
  if (!Usable(Mask, Dest) || !RegionGeometry(Mask, MR, Dest, X, Y, DR, g)) return;
  const TPixel24 p = ColorToPixel24(Colour);
  // The bytes are put in the B, G, R order of the pixels in memory, since the mixing routine works
  // on raw bytes.
  const uint8_t c[3] = {p.B, p.G, p.R};
  const TSourceRows m(Mask, g.SX, g.SY, g.W, g.H, Dest, g.DX, g.DY);
  ForRegion(Dest, g, m, [&](uint8_t* d, const uint8_t* mp) {
    // 255 means untouched in this kind of mask, so the mixing call is passed over.
    if (mp[0] != 255) MixPixelMaskOpacity24(d, Opacity, mp[0], c);
  });
}

void FillPatternThroughMask24(const TBitmap& Mask, TRect MR, TBitmap& Dest, int X, int Y, TRect DR,
                              const TBitmap& Pattern, int Opacity) {
  if (Opacity <= 0) return;
  Opacity = std::min(Opacity, 100);
  TRegion g;
  if (!Usable(Mask, Dest) || !Is24(Pattern) || Pattern.Empty() || !RegionGeometry(Mask, MR, Dest, X, Y, DR, g))
    return;
  TBitmap copy;
  const TBitmap* pat = &Pattern;
  // Rows written early would otherwise be read again as pattern for later ones.
  if (&Pattern == &Dest) {
    copy.Assign(Pattern);
    pat = &copy;
  }
  const int pw = pat->Width(), ph = pat->Height();
  const TSourceRows m(Mask, g.SX, g.SY, g.W, g.H, Dest, g.DX, g.DY);
  Rows(g.W, g.H, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      uint8_t* d = Row(Dest, g.DY + y) + size_t(g.DX) * 3;
      const uint8_t* mp = m[y];
      // y counts from the top of the clipped region and is never negative, so a plain % is enough.
      // With ph = 4, region row 9 uses pattern row 1, whichever band it falls in.
      const uint8_t* prow = Row(*pat, y % ph);
      int px = 0;
      for (int x = 0; x < g.W; ++x, d += 3, mp += 3) {
        if (mp[0] != 255) MixPixelMaskOpacity24(d, Opacity, mp[0], prow + 3 * px);
        if (++px == pw) px = 0;
      }
    }
  });
}

void FillColorInMaskRange24(const TBitmap& Mask, TRect MR, TBitmap& Dest, int X, int Y, TRect DR, TColor Colour,
                            int Lo, int Hi) {
  TRegion g;
  if (!Usable(Mask, Dest) || !RegionGeometry(Mask, MR, Dest, X, Y, DR, g)) return;
  const TPixel24 p = ColorToPixel24(Colour);
  const uint8_t c[3] = {p.B, p.G, p.R};
  const TSourceRows m(Mask, g.SX, g.SY, g.W, g.H, Dest, g.DX, g.DY);
  ForRegion(Dest, g, m, [&](uint8_t* d, const uint8_t* mp) {
    // Both ends are included, and Lo greater than Hi fills nothing. Matching pixels are replaced
    // outright, without blending.
    if (mp[0] >= Lo && mp[0] <= Hi) Copy(d, c);
  });
}

void FillThroughAlpha24(const TBitmap& Mask, TRect MR, TBitmap& Dest, int X, int Y, TRect DR, TColor Colour,
                        int Opacity) {
  if (Opacity <= 0) return;
  Opacity = std::min(Opacity, 100);
  TRegion g;
  if (!Usable(Mask, Dest) || !RegionGeometry(Mask, MR, Dest, X, Y, DR, g)) return;
  const TPixel24 p = ColorToPixel24(Colour);
  const uint8_t c[3] = {p.B, p.G, p.R};
  const TSourceRows m(Mask, g.SX, g.SY, g.W, g.H, Dest, g.DX, g.DY);
  ForRegion(Dest, g, m, [&](uint8_t* d, const uint8_t* mp) {
    // The scale runs opposite to the masks above: here 0 is the value that leaves the pixel alone.
    if (mp[0] != 0) MixPixelAlphaOpacity24(d, Opacity, mp[0], c);
  });
}

void FillPattern24(const TBitmap& Pattern, TBitmap& Dest, int OriginX, int OriginY, TRect Rect) {
  ForTiles(Pattern, Dest, OriginX, OriginY, Rect, [](uint8_t* d, const uint8_t* p, int, int) { Copy(d, p); });
}

void FillPatternOpacity24(const TBitmap& Pattern, TBitmap& Dest, int OriginX, int OriginY, TRect Rect, int Opacity) {
  if (Opacity <= 0) return;
  // From 100 up there is nothing to blend, so pixels are copied.
  if (Opacity >= 100) return FillPattern24(Pattern, Dest, OriginX, OriginY, Rect);
  ForTiles(Pattern, Dest, OriginX, OriginY, Rect,
           [Opacity](uint8_t* d, const uint8_t* p, int, int) { MixPixel24(d, Opacity, p); });
}

void FillPatternMaskedOpacity24(const TBitmap& Pattern, TBitmap& Dest, int OriginX, int OriginY, TRect Rect,
                                int Opacity, const TBitmap* PatternMask) {
  if (NoMask(PatternMask)) return FillPatternOpacity24(Pattern, Dest, OriginX, OriginY, Rect, Opacity);
  if (Opacity <= 0 || !Is24(*PatternMask)) return;
  Opacity = std::min(Opacity, 100);
  TBitmap copy;
  const TBitmap* mask = PatternMask;
  // ForTiles guards only against the pattern being the destination; a mask that is the destination
  // needs this copy of its own.
  if (mask == &Dest) {
    copy.Assign(*mask);
    mask = &copy;
  }
  const int mw = mask->Width(), mh = mask->Height();
  // Read after the choice between mask and copy, so that the address belongs to the picture that
  // stays unchanged during the fill.
  const uint8_t* mbits = mask->Bits();
  const size_t mstride = mask->RowBytes();
  ForTiles(Pattern, Dest, OriginX, OriginY, Rect, [&](uint8_t* d, const uint8_t* p, int px, int py) {
    // The mask is looked up by pattern position, so it repeats with each tile. With a pattern 10
    // wide and a mask 8 wide, columns 8 and 9 of every tile stay unpainted.
    if (px >= mw || py >= mh) return;  // not covered by the mask
    const int m = mbits[size_t(py) * mstride + size_t(px) * 3];
    if (m != 255) MixPixelMaskOpacity24(d, Opacity, m, p);
  });
}

void FillPatternKeyColor24(const TBitmap& Pattern, TBitmap& Dest, int OriginX, int OriginY, TRect Rect, int Opacity,
                           TColor KeyColour, int Tolerance) {
  if (KeyColour == clNone) return FillPatternOpacity24(Pattern, Dest, OriginX, OriginY, Rect, Opacity);
  if (Opacity <= 0) return;
  Opacity = std::min(Opacity, 100);
  // A negative tolerance becomes 0, which narrows the key to its exact colour.
  Tolerance = std::max(Tolerance, 0);
  const TPixel24 key = ColorToPixel24(KeyColour);
  ForTiles(Pattern, Dest, OriginX, OriginY, Rect,
           [&](uint8_t* d, const uint8_t* p, int, int) { MixPixelSkipKey24(d, Opacity, Tolerance, p, key); });
}

void ApplyTextureShades24(const TBitmap& Texture, TBitmap& Dest, TRect Rect, int Amount) {
  // A negative Amount darkens the light texels and lightens the dark ones.
  if (Amount == 0) return;
  ForTexture(Texture, Dest, Rect, 0, 0, [Amount](uint8_t* d, const uint8_t* t) {
    // Only near-black and near-white texels act, with channel sums up to 15 or from 750. With
    // Amount 20 a channel of 200 becomes 160 under a dark texel and 240 under a light one.
    const int s = t[0] + t[1] + t[2];
    int64_t f;
    if (s <= 15)
      f = -int64_t(Amount);
    else if (s >= 750)
      f = Amount;
    else
      return;
    // Amount has no upper limit here, hence the 64-bit product and the clamp: 230 raised by 20
    // percent gives 276 and is stored as 255. A channel at 0 stays 0, since the change is a share
    // of its own value.
    for (int i = 0; i < 3; ++i) d[i] = uint8_t(std::clamp<int64_t>(d[i] + d[i] * f / 100, 0, 255));
  });
}

void ApplyTextureRelief24(const TBitmap& Texture, TBitmap& Dest, int OffsetX, int OffsetY, TRect Rect, int Amount) {
  if (Amount <= 0) return;
  Amount = std::min(Amount, 100);
  ForTexture(Texture, Dest, Rect, OffsetX, OffsetY,
             [Amount](uint8_t* d, const uint8_t* t) { Relief(d, t, Amount); });
}

void ApplyTextureReliefScaled24(const TBitmap& Texture, TBitmap& Dest, TRect Rect, double Scale, int Amount) {
  // Written as !(Scale > 0) so that a NaN is refused as well. The format and empty checks are
  // needed here because this routine does not go through ForTiles.
  if (Amount <= 0 || !(Scale > 0) || !Usable(Texture, Dest) || Texture.Empty()) return;
  Amount = std::min(Amount, 100);
  ClipRectToGraphic(Rect, Dest);
  if (Rect.IsEmpty()) return;
  TBitmap copy;
  const TBitmap* tex = &Texture;
  if (&Texture == &Dest) {
    copy.Assign(Texture);
    tex = &copy;
  }
  const int tw = tex->Width(), th = tex->Height();
  std::vector<int> cols(size_t(Rect.Width()));
  // Byte offsets of the nearest texel are worked out once per column and reused on every row. With
  // Scale 2 and a texture 4 wide, column 6 maps to texel 3, offset 9, and column 8 wraps to texel
  // 0.
  for (int x = 0; x < Rect.Width(); ++x) cols[size_t(x)] = PosMod(Round(x / Scale), tw) * 3;
  for (int y = Rect.Top; y < Rect.Bottom; ++y) {
    const uint8_t* trow = Row(*tex, PosMod(Round((y - Rect.Top) / Scale), th));
    uint8_t* d = Row(Dest, y) + size_t(Rect.Left) * 3;
    for (int x = 0; x < Rect.Width(); ++x, d += 3) Relief(d, trow + cols[size_t(x)], Amount);
  }
}

void NewBitmap24(TBitmap& Bitmap, int W, int H, TColor Colour) {
  // The picture is emptied before the format changes, so there are no old pixels to convert.
  Bitmap.Clear();
  Bitmap.SetTransparent(false);
  Bitmap.SetPixelFormat(pf24bit);
  // Every pixel is filled next: no first fill with white.
  Bitmap.SetSizeForOverwrite(W, H);
  // Without this, the row fill below would ask for a row 0 that does not exist.
  if (Bitmap.Empty()) return;
  // The first row filled, then copied whole (padding too) to the others, over
  // every core when large: a fresh view-sized picture was otherwise filled on
  // one core while the others waited.
  const TColor C = ColorToRGB(Colour);
  uint8_t* Row0 = Bitmap.ScanLine(0);
  for (int x = 0; x < Bitmap.Width(); ++x) {
    Row0[3 * x] = uint8_t(GetBValue(C));
    Row0[3 * x + 1] = uint8_t(GetGValue(C));
    Row0[3 * x + 2] = uint8_t(GetRValue(C));
  }
  // Row 0 is the source and is not a target: index y writes row y + 1, and a picture one row high
  // has nothing left to copy.
  CopyRowsParallel(Bitmap.Height() - 1, Bitmap.RowBytes(), [&](int y) { return Bitmap.ScanLine(y + 1); },
                   [&](int) { return static_cast<const uint8_t*>(Row0); });
}

void CopyBitmap24(const TBitmap& Source, TBitmap& Dest) {
  // A copy onto itself comes down to a format change in place; going on would risk clearing the
  // picture being read.
  if (&Source == &Dest) {
    if (!Is24(Dest)) Dest.SetPixelFormat(pf24bit);
    return;
  }
  if (!Is24(Source)) {
    // Rows of another depth cannot be copied byte for byte: convert a copy.
    Dest.Assign(Source);
    Dest.SetPixelFormat(pf24bit);
    return;
  }
  // A destination that already has the right format and size keeps its storage, as each of its
  // pixels is overwritten below.
  if (!Is24(Dest) || Dest.Width() != Source.Width() || Dest.Height() != Source.Height()) {
    Dest.Clear();
    Dest.SetPixelFormat(pf24bit);
    Dest.SetSizeForOverwrite(Source.Width(), Source.Height());
  }
  // A picture 0 pixels wide has no rows to copy, whatever its height.
  CopyRowsParallel(Source.Height(), size_t(Source.Width()) * 3, [&](int y) { return Row(Dest, y); },
                   [&](int y) { return Row(Source, y); });
  // The row copy carries pixels only, so the transparency settings are set separately.
  Dest.SetTransparentColor(Source.TransparentColor());
  Dest.SetTransparent(Source.Transparent());
}

const TBitmap& Unaliased24(const TBitmap& Source, const TBitmap& Target, TBitmap& Holder) {
  // The result refers either to Source or to Holder, so Holder has to outlive every use of it, and
  // it should not be Target itself.
  if (&Source != &Target && Is24(Source)) return Source;
  CopyBitmap24(Source, Holder);
  return Holder;
}
