/*
 * Composites pixels, regions, brush shapes, plain colours and tiled patterns into a layer, keeping
 * its colour and mask in step. The region routines check formats, clip the work to what the
 * pictures and masks cover, copy sources that are also targets, and turn the percentage into a
 * weight of 0 to 255. Source masks and textures then lower that weight pixel by pixel before Put
 * applies it. Blend mode and the presence of a target mask are settled outside the loops, so the
 * inner loops are compiled separately for each case.
 */
#include "raster/composite/LayerMerge24.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "raster/internal/BlendMix24.h"
#include "raster/internal/PixelMix24.h"
#include "raster/pixels/RectUtils.h"

using namespace blendmix;
using pixmix::Is24;
using pixmix::Row;

// ---------------------------------------------------------------- one pixel

namespace {

// Unpacks both pixels into byte triples in B, G, R order, the layout of a bitmap row, so that
// single pixels go through the same merge code as whole regions. The results are written back
// after f returns.
template <class F>
void OnLayerPixel(TPixel24& Pixel, TPixel24& MaskPixel, TPixel24 Colour, TBlendMode Mode, F f) {
  uint8_t p[3] = {Pixel.B, Pixel.G, Pixel.R};
  uint8_t m[3] = {MaskPixel.B, MaskPixel.G, MaskPixel.R};
  const uint8_t c[3] = {Colour.B, Colour.G, Colour.R};
  WithBlend(Mode, [&](auto& b) { f(b, p, m, c); });
  Pixel = {p[0], p[1], p[2]};
  MaskPixel = {m[0], m[1], m[2]};
}

}  // namespace

void MergeLayerPixel(TPixel24& Pixel, TPixel24& MaskPixel, int Alpha, TPixel24 Colour) {
  MergeLayerPixelBlend(Pixel, MaskPixel, Alpha, Colour, 0);
}

void MergeLayerPixelBlend(TPixel24& Pixel, TPixel24& MaskPixel, int Alpha, TPixel24 Colour, TBlendMode Mode) {
  OnLayerPixel(Pixel, MaskPixel, Colour, Mode,
               [Alpha](auto& b, uint8_t* p, uint8_t* m, const uint8_t* c) { MergeLayer(b, p, m, Alpha, c); });
}

void MergeLayerPixelInverted(TPixel24& Pixel, TPixel24& MaskPixel, int Alpha, TPixel24 Colour, TBlendMode Mode) {
  OnLayerPixel(Pixel, MaskPixel, Colour, Mode, [Alpha](auto& b, uint8_t* p, uint8_t* m, const uint8_t* c) {
    MergeLayerInverted(b, p, m, Alpha, c);
  });
}

// ---------------------------------------------------------------- regions

namespace {

// A weighting picture read by its first byte: present or not, tiled or aligned.
bool UsableMask(const TBitmap*& Mask) {
  Mask = UsedMask(Mask);
  return Mask == nullptr || Is24(*Mask);
}
// The pointer is taken by reference so that an empty mask becomes nullptr in the caller too, which
// then treats the layer as opaque. False means a mask in another format, and the callers then draw
// nothing.
bool UsableTarget(TBitmap*& Mask) {
  if (Mask != nullptr && Mask->Empty()) Mask = nullptr;
  return Mask == nullptr || Is24(*Mask);
}

// A read-only picture that is also one of the written ones is read from a copy.
const TBitmap& Unaliased2(const TBitmap& b, const TBitmap& dst, const TBitmap* dstMask, TBitmap& holder) {
  // Identity is decided by address. Without the copy, a layer pasted one row lower onto itself
  // would read rows it had just overwritten. The result may refer to holder, so holder has to live
  // as long as the drawing.
  if (&b != &dst && &b != dstMask) return b;
  holder.Assign(b);
  return holder;
}
const TBitmap* Unaliased2(const TBitmap* b, const TBitmap& dst, const TBitmap* dstMask, TBitmap& holder) {
  return b == nullptr ? nullptr : &Unaliased2(*b, dst, dstMask, holder);
}

// The texture tiled from the layer's origin: row y, then columns stepped from x0.
struct TTextureRow {
  const uint8_t* Bytes = nullptr;
  int W = 0, X = 0;
  TTextureRow(const TBitmap* t, int x0, int y) {
    if (t == nullptr) return;
    W = t->Width();
    // x0 and y must not be negative, which holds for clipped target coordinates. With a texture 64
    // wide, x0 = 130 starts at column 2.
    X = x0 % W;
    Bytes = Row(*t, y % t->Height());
  }
  // The weight lowered by the texture byte of the current column; steps on.
  int Lower(int w) {
    // Weight 200 under texture byte 51 gives 204 * 200 / 255 = 160. Call this exactly once per
    // pixel of the row, and only with a texture present, or the column no longer matches the
    // target.
    w = (255 - Bytes[size_t(X) * 3]) * w / 255;
    if (++X == W) X = 0;
    return w;
  }
};

// One target pixel: over with the mask, a plain alpha mix without one.
template <bool Masked, class B>
inline void Put(B& b, uint8_t* p, uint8_t* m, int w, const uint8_t* c) {
  if constexpr (Masked) {
    MergeLayer(b, p, m, w, c);
  } else {
    if (w > 0) BlendAlpha(b, p, c, w);
  }
}

// Calls f(std::bool_constant<Masked>) for the target's mask.
template <class F>
void WithTarget(const TBitmap* mask, F&& f) {
  // The flag travels as a type, so a caller's lambda can use its argument as the template argument
  // of Put and is instantiated once for each case.
  if (mask != nullptr) f(std::true_type{});
  else f(std::false_type{});
}

// 50 percent gives 127 and 100 percent gives 255; larger values count as 100. There is no lower
// limit, so callers deal with zero and negative opacity first.
int AlphaOf(int Opacity) { return std::min(Opacity, 100) * 255 / 100; }

void MergeRegion(const TBitmap& SrcColour, const TBitmap* SrcMask, TRect SrcRect, TBlendMode Mode, TBitmap& DstColour,
                 TBitmap* DstMask, int X, int Y, TRect ClipRect, int Opacity) {
  if (Opacity <= 0 || !Is24(SrcColour) || !Is24(DstColour)) return;
  if (!UsableMask(SrcMask) || !UsableTarget(DstMask)) return;
  TRegion g;
  if (!RegionGeometry(SrcColour, SrcRect, DstColour, X, Y, ClipRect, g)) return;
  if (SrcMask != nullptr && !ClipRegionToMask(g, *SrcMask)) return;
  if (DstMask != nullptr && !ClipRegionToTarget(g, *DstMask)) return;
  const int a = AlphaOf(Opacity);
  TBitmap srcHolder, maskHolder;
  // Copies are made only once clipping has left something to draw, and before the first target
  // byte is written.
  const TBitmap& src = Unaliased2(SrcColour, DstColour, DstMask, srcHolder);
  const TBitmap* smask = Unaliased2(SrcMask, DstColour, DstMask, maskHolder);
  WithBlend(Mode, [&](auto& b) {
    WithTarget(DstMask, [&](auto masked) {
      // Each row works out its pointers from y alone, so the bands of rows do not depend on one
      // another.
      BlendRows<std::decay_t<decltype(b)>>(0, g.H, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
          uint8_t* p = Row(DstColour, g.DY + y) + size_t(g.DX) * 3;
          uint8_t* m = masked ? Row(*DstMask, g.DY + y) + size_t(g.DX) * 3 : nullptr;
          const uint8_t* s = Row(src, g.SY + y) + size_t(g.SX) * 3;
          const uint8_t* sm = smask != nullptr ? Row(*smask, g.SY + y) + size_t(g.SX) * 3 : nullptr;
          if (sm != nullptr) {
            // The mask pointer steps by 0 when there is no target mask and so stays null. At 50
            // percent opacity a source mask byte of 55 gives the weight 200 * 127 / 255 = 99.
            for (int x = 0; x < g.W; ++x, p += 3, m += masked ? 3 : 0, s += 3, sm += 3)
              Put<masked>(b, p, m, (255 - *sm) * a / 255, s);
          } else {
            for (int x = 0; x < g.W; ++x, p += 3, m += masked ? 3 : 0, s += 3) Put<masked>(b, p, m, a, s);
          }
        }
      });
    });
  });
}

// Rect clipped to the layer (and to its mask); false when empty.
bool ClipToLayer(TRect& Rect, const TBitmap& LayerColour, const TBitmap* LayerMask) {
  ClipRectToGraphic(Rect, LayerColour);
  if (LayerMask != nullptr) {
    // The mask shares the layer's top-left corner, so only the right and bottom edges can need a
    // further cut.
    Rect.Right = std::min(Rect.Right, LayerMask->Width());
    Rect.Bottom = std::min(Rect.Bottom, LayerMask->Height());
  }
  return !Rect.IsEmpty();
}

// Every pixel of the clipped Rect: f(pixel, mask pixel or nullptr).
template <bool Masked, class F>
void ForLayerRect(TBitmap& LayerColour, TBitmap* LayerMask, const TRect& r, F f) {
  for (int y = r.Top; y < r.Bottom; ++y) {
    uint8_t* p = Row(LayerColour, y) + size_t(r.Left) * 3;
    uint8_t* m = Masked ? Row(*LayerMask, y) + size_t(r.Left) * 3 : nullptr;
    for (int x = r.Left; x < r.Right; ++x, p += 3) {
      f(p, m);
      if constexpr (Masked) m += 3;
    }
  }
}

// Opacity -100..-1 after clipping: away from the colour's blend result.
void FillLayerColorInverted(const uint8_t* c, TBlendMode Mode, TBitmap& LayerColour, TBitmap* LayerMask,
                            const TRect& r, int Opacity) {
  // The weight stays negative: -40 percent gives -102, and anything below -100 percent counts as
  // -255. Such a weight can carry a channel past the byte range, hence the clamped mix for layers
  // without a mask.
  const int a = std::max(Opacity, -100) * 255 / 100;
  WithBlend(Mode, [&](auto& b) {
    WithTarget(LayerMask, [&](auto masked) {
      ForLayerRect<masked>(LayerColour, LayerMask, r, [&](uint8_t* p, uint8_t* m) {
        if constexpr (masked) MergeLayerInverted(b, p, m, a, c);
        else BlendWeightedClamped<255>(b, p, c, a);
      });
    });
  });
}

void FillColor(TColor Colour, TBlendMode Mode, TBitmap& LayerColour, TBitmap* LayerMask, TRect Rect, int Opacity) {
  if (Opacity == 0 || !Is24(LayerColour) || !UsableTarget(LayerMask)) return;
  if (!ClipToLayer(Rect, LayerColour, LayerMask)) return;
  const TPixel24 px = ColorToPixel24(Colour);
  const uint8_t c[3] = {px.B, px.G, px.R};
  // Negative opacity leaves before AlphaOf, which would not limit it at the lower end.
  if (Opacity < 0) return FillLayerColorInverted(c, Mode, LayerColour, LayerMask, Rect, Opacity);
  const int a = AlphaOf(Opacity);
  WithBlend(Mode, [&](auto& b) {
    WithTarget(LayerMask, [&](auto masked) {
      ForLayerRect<masked>(LayerColour, LayerMask, Rect,
                           [&](uint8_t* p, uint8_t* m) { Put<masked>(b, p, m, a, c); });
    });
  });
}

// Non-negative remainder.
inline int PosMod(int64_t a, int b) {
  // The % operator takes the sign of the dividend, so -3 % 8 is -3 and needs 8 added to give 5.
  // The dividend is 64-bit because a coordinate minus an origin may not fit in an int.
  const int64_t r = a % b;
  return int(r < 0 ? r + b : r);
}

}  // namespace

void MergeLayerRegion(const TBitmap& SrcColour, const TBitmap* SrcMask, TRect SrcRect, TBitmap& DstColour,
                      TBitmap* DstMask, int X, int Y, TRect ClipRect, int Opacity) {
  MergeRegion(SrcColour, SrcMask, SrcRect, 0, DstColour, DstMask, X, Y, ClipRect, Opacity);
}

void MergeLayerRegionBlend(const TBitmap& SrcColour, const TBitmap* SrcMask, TRect SrcRect, TBlendMode Mode,
                           TBitmap& DstColour, TBitmap* DstMask, int X, int Y, TRect ClipRect, int Opacity) {
  MergeRegion(SrcColour, SrcMask, SrcRect, Mode, DstColour, DstMask, X, Y, ClipRect, Opacity);
}

void MergeColorThroughMask(const TBitmap& BrushMask, TColor Colour, TRect BrushRect, TBitmap& LayerColour,
                           TBitmap* LayerMask, int X, int Y, TRect ClipRect, int Opacity, const TBitmap* Texture) {
  if (Opacity <= 0 || !Is24(BrushMask) || !Is24(LayerColour)) return;
  if (!UsableMask(Texture) || !UsableTarget(LayerMask)) return;
  TRegion g;
  if (!RegionGeometry(BrushMask, BrushRect, LayerColour, X, Y, ClipRect, g)) return;
  if (LayerMask != nullptr && !ClipRegionToTarget(g, *LayerMask)) return;
  const int a = AlphaOf(Opacity);
  const TPixel24 px = ColorToPixel24(Colour);
  const uint8_t c[3] = {px.B, px.G, px.R};
  TBitmap brushHolder, textureHolder;
  const TBitmap& brush = Unaliased2(BrushMask, LayerColour, LayerMask, brushHolder);
  const TBitmap* texture = Unaliased2(Texture, LayerColour, LayerMask, textureHolder);
  WithTarget(LayerMask, [&](auto masked) {
    BlendNormal b;
    for (int y = 0; y < g.H; ++y) {
      uint8_t* p = Row(LayerColour, g.DY + y) + size_t(g.DX) * 3;
      uint8_t* m = masked ? Row(*LayerMask, g.DY + y) + size_t(g.DX) * 3 : nullptr;
      const uint8_t* br = Row(brush, g.SY + y) + size_t(g.SX) * 3;
      if (texture != nullptr) {
        // The texture follows the position on the layer, not the position in the brush, so
        // neighbouring dabs continue the same grain.
        TTextureRow t(texture, g.DX, g.DY + y);
        for (int x = 0; x < g.W; ++x, p += 3, m += masked ? 3 : 0, br += 3)
          Put<masked>(b, p, m, t.Lower((255 - *br) * a / 255), c);
      } else {
        for (int x = 0; x < g.W; ++x, p += 3, m += masked ? 3 : 0, br += 3)
          Put<masked>(b, p, m, (255 - *br) * a / 255, c);
      }
    }
  });
}

void FillLayerColor(TColor Colour, TBitmap& LayerColour, TBitmap* LayerMask, TRect Rect, int Opacity) {
  FillColor(Colour, 0, LayerColour, LayerMask, Rect, Opacity);
}

void FillLayerColorBlend(TColor Colour, TBlendMode Mode, TBitmap& LayerColour, TBitmap* LayerMask, TRect Rect,
                         int Opacity) {
  FillColor(Colour, Mode, LayerColour, LayerMask, Rect, Opacity);
}

void FillLayerPattern(const TBitmap& PatternColour, const TBitmap* PatternMask, TBitmap& LayerColour,
                      TBitmap* LayerMask, int OriginX, int OriginY, TRect Rect, int Opacity, const TBitmap* Texture) {
  if (Opacity <= 0 || !Is24(PatternColour) || PatternColour.Empty() || !Is24(LayerColour)) return;
  if (!UsableMask(PatternMask) || !UsableMask(Texture) || !UsableTarget(LayerMask)) return;
  if (!ClipToLayer(Rect, LayerColour, LayerMask)) return;
  const int a = AlphaOf(Opacity);
  TBitmap patternHolder, maskHolder, textureHolder;
  const TBitmap& pattern = Unaliased2(PatternColour, LayerColour, LayerMask, patternHolder);
  const TBitmap* pmask = Unaliased2(PatternMask, LayerColour, LayerMask, maskHolder);
  const TBitmap* texture = Unaliased2(Texture, LayerColour, LayerMask, textureHolder);
  const int pw = pattern.Width(), ph = pattern.Height();
  // Pattern pixels the pattern mask does not reach are skipped.
  const int mw = pmask != nullptr ? std::min(pw, pmask->Width()) : pw;
  const int mh = pmask != nullptr ? std::min(ph, pmask->Height()) : ph;
  // The pattern column under the left edge. With Rect.Left 2, OriginX 5 and a pattern 8 wide it is
  // 5, so column 0 falls on x = 5 as the origin demands.
  const int px0 = PosMod(int64_t(Rect.Left) - OriginX, pw);
  WithTarget(LayerMask, [&](auto masked) {
    BlendNormal b;
    for (int y = Rect.Top; y < Rect.Bottom; ++y) {
      const int py = PosMod(int64_t(y) - OriginY, ph);
      // A whole row can be skipped without upsetting the texture, since its reader is set up
      // afresh from y for each row.
      if (py >= mh) continue;
      uint8_t* p = Row(LayerColour, y) + size_t(Rect.Left) * 3;
      uint8_t* m = masked ? Row(*LayerMask, y) + size_t(Rect.Left) * 3 : nullptr;
      const uint8_t* prow = Row(pattern, py);
      const uint8_t* mrow = pmask != nullptr ? Row(*pmask, py) : nullptr;
      TTextureRow t(texture, Rect.Left, y);
      int px = px0;
      for (int x = Rect.Left; x < Rect.Right; ++x, p += 3, m += masked ? 3 : 0) {
        int w = a;
        // Beyond the width of the pattern mask there is no byte to read; weight 0 stands for the
        // skipped pixel.
        if (mrow != nullptr) w = px < mw ? (255 - mrow[size_t(px) * 3]) * w / 255 : 0;
        // The texture is stepped even when the weight is already 0, to keep its column in line
        // with x.
        if (texture != nullptr) w = t.Lower(w);
        Put<masked>(b, p, m, w, prow + size_t(px) * 3);
        if (++px == pw) px = 0;
      }
    }
  });
}
