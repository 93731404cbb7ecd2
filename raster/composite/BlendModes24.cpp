/*
 * Blends single pixels, whole pictures and plain colours into 24-bit pictures under a chosen blend
 * mode. The picture functions check formats, limit the opacity and clip, then let WithRule choose
 * the blend and the weighting rule once, so the inner loops are compiled for that pair and do not
 * test the mode per pixel. Blends that work byte by byte take whole rows through BlendRow, except
 * under a transformation; the others go pixel by pixel. TransformBlendRegion24 hands upright cases
 * to StretchBlendRegion24, which hands unscaled ones to BlendRegion24.
 */
#include "raster/composite/BlendModes24.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

#include "raster/internal/BlendMix24.h"
#include "raster/internal/PixelMix24.h"
#include "raster/internal/RowMix24.h"
#include "raster/internal/SimdClones.h"
#include "raster/pixels/RectUtils.h"
#include "raster/resample/Sampling24.h"
#include "raster/resample/Transformations.h"

using namespace blendmix;
using pixmix::Is24;
using pixmix::Row;

// ---------------------------------------------------------------- one pixel

namespace {

// Runs f on the pixel's bytes with the mode's blend function.
template <class F>
void OnPixel(TPixel24& Pixel, TPixel24 Colour, TBlendMode Mode, F f) {
  // The blends work on byte arrays in blue, green, red order, the order of the picture rows, so
  // the pixel is unpacked, changed in d and packed again.
  uint8_t d[3] = {Pixel.B, Pixel.G, Pixel.R};
  const uint8_t s[3] = {Colour.B, Colour.G, Colour.R};
  WithBlend(Mode, [&](auto& b) { f(b, d, s); });
  Pixel = {d[0], d[1], d[2]};
}

}  // namespace

void BlendPixel24(TPixel24& Pixel, TPixel24 Colour, TBlendMode Mode) {
  OnPixel(Pixel, Colour, Mode, [](auto& b, uint8_t* d, const uint8_t* s) { Blend(b, d, s); });
}

void BlendPixelOpacity24(TPixel24& Pixel, int Percent, TPixel24 Colour, TBlendMode Mode) {
  OnPixel(Pixel, Colour, Mode, [Percent](auto& b, uint8_t* d, const uint8_t* s) {
    // From 100 up the blend result replaces the pixel without mixing, so values above 100 count as
    // 100. Values below 0 are passed on as they are.
    if (Percent >= 100) Blend(b, d, s);
    else BlendWeighted<100>(b, d, s, Percent);
  });
}

void BlendPixelMasked24(TPixel24& Pixel, int MaskByte, TPixel24 Colour, TBlendMode Mode) {
  OnPixel(Pixel, Colour, Mode, [MaskByte](auto& b, uint8_t* d, const uint8_t* s) {
    // Mask bytes run backwards: 0 shows the colour fully and 255 hides it. A mask byte of 55 gives
    // weight 200 of 255.
    if (MaskByte == 0) Blend(b, d, s);
    else BlendWeighted<255>(b, d, s, 255 - MaskByte);
  });
}

void BlendPixelMaskedOpacity24(TPixel24& Pixel, int Percent, int MaskByte, TPixel24 Colour, TBlendMode Mode) {
  OnPixel(Pixel, Colour, Mode, [Percent, MaskByte](auto& b, uint8_t* d, const uint8_t* s) {
    // Mask and opacity fold into one weight of 255: mask byte 55 at 50 percent gives 200 x 50 /
    // 100 = 100.
    if (MaskByte == 0 && Percent >= 100) Blend(b, d, s);
    else BlendWeighted<255>(b, d, s, (255 - MaskByte) * Percent / 100);
  });
}

void BlendPixelAlpha24(TPixel24& Pixel, int Alpha, TPixel24 Colour, TBlendMode Mode) {
  OnPixel(Pixel, Colour, Mode, [Alpha](auto& b, uint8_t* d, const uint8_t* s) { BlendAlpha(b, d, s, Alpha); });
}

void BlendPixelPercentClamped24(TPixel24& Pixel, TPixel24 Colour, int Percent, TBlendMode Mode) {
  // Percent goes on unchanged, with no shortcut at 100, unlike in BlendPixelOpacity24; keeping the
  // result in range is left to the clamped mix.
  OnPixel(Pixel, Colour, Mode,
          [Percent](auto& b, uint8_t* d, const uint8_t* s) { BlendWeightedClamped<100>(b, d, s, Percent); });
}

void BlendPixelAlphaClamped24(TPixel24& Pixel, TPixel24 Colour, int Alpha, TBlendMode Mode) {
  OnPixel(Pixel, Colour, Mode,
          [Alpha](auto& b, uint8_t* d, const uint8_t* s) { BlendWeightedClamped<255>(b, d, s, Alpha); });
}

// ---------------------------------------------------------------- kernels

namespace {

// The pixel rule the picture kernels pick by mask and opacity. With a mask the
// weight of mask byte m is (255 - m) x Percent div 100 / 255, which is exactly
// the blend result at m = 0 and Percent 100 and nothing at m = 255; the
// per-pixel loops skip m = 255 all the same.
struct RulePlain {
  // Masked tells the loops at compile time whether to fetch mask bytes at all. Rules without a
  // mask ignore their last argument, and the loops pass 0.
  static constexpr bool Masked = false;
  template <class B>
  void operator()(B& b, uint8_t* d, const uint8_t* s, int) const {
    Blend(b, d, s);
  }
};
struct RuleOpacity {
  static constexpr bool Masked = false;
  // WithRule picks this rule only for 1 to 99, since 100 goes to RulePlain.
  int Percent;
  template <class B>
  void operator()(B& b, uint8_t* d, const uint8_t* s, int) const {
    BlendWeighted<100>(b, d, s, Percent);
  }
};
struct RuleMasked {
  static constexpr bool Masked = true;
  int Percent;
  // The table saves a multiplication and a division per pixel. Percent may not exceed 100, or the
  // weight for mask byte 0 would not fit a byte. At Percent 50, byte 55 gives 100 and byte 254
  // rounds down to 0. Percent itself is kept for the row routines, which work out the weights
  // themselves.
  uint8_t Weight[256];
  explicit RuleMasked(int Percent_) : Percent(Percent_) {
    for (int m = 0; m < 256; ++m) Weight[m] = uint8_t((255 - m) * Percent / 100);
  }
  template <class B>
  void operator()(B& b, uint8_t* d, const uint8_t* s, int m) const {
    BlendWeighted<255>(b, d, s, Weight[m]);
  }
};

// Calls f(blend, rule) once, with Opacity already within 1..100.
template <class F>
void WithRule(TBlendMode Mode, bool Masked, int Opacity, F&& f) {
  WithBlend(Mode, [&](auto& b) {
    // The mask is tested before the opacity, so a masked picture at 100 still takes RuleMasked;
    // BlendRow looks for the unmixed case chunk by chunk.
    if (Masked) f(b, RuleMasked(Opacity));
    else if (Opacity >= 100) f(b, RulePlain{});
    else f(b, RuleOpacity{Opacity});
  });
}

// The loops pass decltype(rule), a const reference, which has no members of its own; decay_t gets
// back to the rule type.
template <class Rule>
constexpr bool IsMasked = std::decay_t<Rule>::Masked;

// ---- whole rows at once, for the blends that work byte by byte

template <class B>
constexpr bool ByteWise = std::is_same_v<B, BlendNormal> || std::is_base_of_v<PerChannel<B>, B>;

// For ByteWise blends only: a result byte depends on just the two bytes at its place, so a row can
// be treated as one run of bytes. The source comes first here, while the mixing functions take the
// destination first.
template <class B>
inline uint8_t ChannelOf(uint8_t s, uint8_t d) {
  if constexpr (std::is_same_v<B, BlendNormal>) return s;
  else return B::Channel(s, d);
}

// The blend result mixed into d at once, in blocks of 32 bytes the compiler
// vectorises: d := r, d := MixByte100(d, r, Percent) and, with mask bytes
// spread one per byte, d := MixByte255(d, r, MaskWeight(ms, Percent)).
constexpr size_t Block = 32;

// n counts bytes, three per pixel, and d and s must not overlap, as __restrict promises. For n =
// 100, three blocks cover 96 bytes and the second loop does the last 4.
template <class B>
QD_SIMD_CLONES void BlendBytes(uint8_t* __restrict d, const uint8_t* __restrict s, size_t n) {
  size_t i = 0;
  for (; i + Block <= n; i += Block)
    for (size_t j = i; j < i + Block; ++j) d[j] = ChannelOf<B>(s[j], d[j]);
  for (; i < n; ++i) d[i] = ChannelOf<B>(s[i], d[i]);
}

template <class B>
QD_SIMD_CLONES void BlendBytes100(uint8_t* __restrict d, const uint8_t* __restrict s, unsigned Percent, size_t n) {
  // Nothing is lost in the narrowing, because RuleOpacity holds at most 99.
  const uint8_t p = uint8_t(Percent);
  size_t i = 0;
  for (; i + Block <= n; i += Block)
    for (size_t j = i; j < i + Block; ++j) d[j] = rowmix::MixByte100(d[j], ChannelOf<B>(s[j], d[j]), p);
  for (; i < n; ++i) d[i] = rowmix::MixByte100(d[i], ChannelOf<B>(s[i], d[i]), p);
}

// ms needs one mask byte for each byte of d, so each pixel's mask byte has to stand there three
// times.
template <class B>
QD_SIMD_CLONES void BlendBytesMasked(uint8_t* __restrict d, const uint8_t* __restrict s, const uint8_t* __restrict ms,
                                     unsigned Percent, size_t n) {
  size_t i = 0;
  for (; i + Block <= n; i += Block)
    for (size_t j = i; j < i + Block; ++j)
      d[j] = rowmix::MixByte255(d[j], ChannelOf<B>(s[j], d[j]), rowmix::MaskWeight(ms[j], Percent));
  for (; i < n; ++i) d[i] = rowmix::MixByte255(d[i], ChannelOf<B>(s[i], d[i]), rowmix::MaskWeight(ms[i], Percent));
}

// n pixels: d from the source row s and, for the masked rule, the mask bytes
// m[0], m[3], ... (one per pixel), a chunk at a time.
template <class B, class Rule>
void BlendRow(uint8_t* d, const uint8_t* s, const uint8_t* m, size_t n, const Rule& rule) {
  // Rule and blend are both known at compile time, so one branch remains in each instance.
  // BlendNormal at full opacity is a plain copy, and memcpy too needs rows that do not overlap.
  if constexpr (std::is_same_v<Rule, RulePlain>) {
    if constexpr (std::is_same_v<B, BlendNormal>) std::memcpy(d, s, n * 3);
    else BlendBytes<B>(d, s, n * 3);
  } else if constexpr (std::is_same_v<Rule, RuleOpacity>) {
    if constexpr (std::is_same_v<B, BlendNormal>) rowmix::MixBytes100(d, s, unsigned(rule.Percent), n * 3);
    else BlendBytes100<B>(d, s, unsigned(rule.Percent), n * 3);
  } else if constexpr (std::is_same_v<B, BlendNormal>) {
    rowmix::MixRowMasked(d, s, m, n, unsigned(rule.Percent));
  } else {
    // Room for the spread mask of one chunk, on the stack; longer rows reuse it chunk after chunk.
    uint8_t ms[3 * rowmix::ChunkPixels];
    for (size_t x = 0; x < n; x += rowmix::ChunkPixels) {
      // The last chunk may be shorter. The offset o serves d, s and m alike, since the mask is
      // also a picture of three bytes per pixel.
      const size_t k = std::min(rowmix::ChunkPixels, n - x), o = 3 * x;
      const rowmix::TCover cover = rowmix::MaskCover(m + o, 3 * k);
      if (cover == rowmix::cvHidden) continue;
      // A fully shown chunk can skip the mixing only at opacity 100; below that it still needs the
      // weights.
      if (cover == rowmix::cvShown && rule.Percent >= 100) {
        BlendBytes<B>(d + o, s + o, 3 * k);
        continue;
      }
      rowmix::SpreadFirstBytes(m + o, k, ms);
      BlendBytesMasked<B>(d + o, s + o, ms, unsigned(rule.Percent), 3 * k);
    }
  }
}

}  // namespace

void BlendRegion24(const TBitmap& Source, TRect SourceRect, TBitmap& Dest, int X, int Y, TRect ClipRect, int Opacity,
                   const TBitmap* Mask, TBlendMode Mode) {
  if (Opacity <= 0 || !Is24(Source) || !Is24(Dest)) return;
  Opacity = std::min(Opacity, 100);
  Mask = UsedMask(Mask);
  // A mask of another format means nothing is drawn, rather than drawing without the mask.
  if (Mask != nullptr && !Is24(*Mask)) return;
  TRegion g;
  if (!RegionGeometry(Source, SourceRect, Dest, X, Y, ClipRect, g)) return;
  // The mask is read at source coordinates, so the region has to shrink to the mask's size before
  // rows are addressed in it.
  if (Mask != nullptr && !ClipRegionToMask(g, *Mask)) return;
  TBitmap srcHolder, maskHolder;
  // Source or mask may share pixels with Dest, and the loops would then read what they have just
  // written. The holders are declared out here so that a copy placed in them lives until the
  // blending is done.
  const TBitmap& src = Unaliased(Source, Dest, srcHolder);
  const TBitmap* mask = Mask == nullptr ? nullptr : &Unaliased(*Mask, Dest, maskHolder);
  WithRule(Mode, mask != nullptr, Opacity, [&](auto& b, const auto& rule) {
    using B = std::decay_t<decltype(b)>;
    if constexpr (ByteWise<B>) {
      // The callback gets rows y0 up to but not including y1 and works out its pointers from y, so
      // no range relies on another.
      BlendRows<B>(0, g.H, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
          // The mask pointer is null for unmasked rules, whose branches in BlendRow do not touch
          // it.
          const uint8_t* m = IsMasked<decltype(rule)> ? Row(*mask, g.SY + y) + size_t(g.SX) * 3 : nullptr;
          BlendRow<B>(Row(Dest, g.DY + y) + size_t(g.DX) * 3, Row(src, g.SY + y) + size_t(g.SX) * 3, m, size_t(g.W),
                      rule);
        }
      });
      // This leaves only the lambda for this blend and rule; the loop below serves blends that
      // need the three channels of a pixel together.
      return;
    }
    BlendRows<B>(0, g.H, [&](int y0, int y1) {
      for (int y = y0; y < y1; ++y) {
        uint8_t* d = Row(Dest, g.DY + y) + size_t(g.DX) * 3;
        const uint8_t* s = Row(src, g.SY + y) + size_t(g.SX) * 3;
        if constexpr (IsMasked<decltype(rule)>) {
          const uint8_t* m = Row(*mask, g.SY + y) + size_t(g.SX) * 3;
          for (int x = 0; x < g.W; ++x, d += 3, s += 3, m += 3)
            if (*m != 255) rule(b, d, s, *m);
        } else {
          for (int x = 0; x < g.W; ++x, d += 3, s += 3) rule(b, d, s, 0);
        }
      }
    });
  });
}

void StretchBlendRegion24(const TBitmap& Source, TRect SourceRect, TBitmap& Dest, TRect DestRect, TRect ClipRect,
                          int Opacity, const TBitmap* Mask, TBlendMode Mode) {
  if (Opacity <= 0 || !Is24(Source) || !Is24(Dest)) return;
  Opacity = std::min(Opacity, 100);
  // Clipping comes before the scale is worked out, so the part of the source that exists is
  // stretched over the whole DestRect: columns -10 to 90 become 0 to 90 and still fill it.
  ClipRectToGraphic(SourceRect, Source);
  if (SourceRect.IsEmpty() || DestRect.IsEmpty()) return;
  ClipRectToGraphic(ClipRect, Dest);
  if (ClipRect.IsEmpty()) return;
  if (SourceRect.Width() == DestRect.Width() && SourceRect.Height() == DestRect.Height())
    return BlendRegion24(Source, SourceRect, Dest, DestRect.Left, DestRect.Top, ClipRect, Opacity, Mask, Mode);
  Mask = UsedMask(Mask);
  if (Mask != nullptr && !Is24(*Mask)) return;
  TRect area;
  // Only area is drawn, but positions are still measured from DestRect, so clipping does not shift
  // the picture.
  if (!IntersectRect(area, ClipRect, DestRect)) return;
  const double sx = double(DestRect.Width()) / SourceRect.Width();
  const double sy = double(DestRect.Height()) / SourceRect.Height();
  // Source columns once per call; with a mask, columns it does not reach are dropped.
  std::vector<int> cols;
  cols.reserve(size_t(area.Width()));
  int first = -1;
  for (int x = area.Left; x < area.Right; ++x) {
    // Two source columns over four destination columns give sx = 2 and the columns 0, 0, 1, 1. The
    // minimum catches a rounding error that would step past the right edge.
    const int c = std::min(int((x - DestRect.Left) / sx + SourceRect.Left), SourceRect.Right - 1);
    // A mask narrower than the source hides what lies beyond it; reading there would run past the
    // mask's row.
    if (Mask != nullptr && c >= Mask->Width()) continue;
    if (first < 0) first = x;
    cols.push_back(c);
  }
  if (cols.empty()) return;
  // Dropped columns are the rightmost ones (columns grow with x), so the rest stay contiguous.
  TBitmap srcHolder, maskHolder;
  const TBitmap& src = Unaliased(Source, Dest, srcHolder);
  const TBitmap* mask = Mask == nullptr ? nullptr : &Unaliased(*Mask, Dest, maskHolder);
  const size_t n = cols.size();
  WithRule(Mode, mask != nullptr, Opacity, [&](auto& b, const auto& rule) {
    using B = std::decay_t<decltype(b)>;
    if constexpr (ByteWise<B>) {
      // Source and mask rows gathered once per source row (each mask byte
      // three times, as a pixel of the mask), then blended row by row.
      std::vector<uint8_t> gs(n * 3 + 1), gm(IsMasked<decltype(rule)> ? n * 3 + 1 : 0);
      std::vector<size_t> offsets(n);
      for (size_t i = 0; i < n; ++i) offsets[i] = size_t(cols[i]) * 3;
      // Rows are never negative, so -1 forces the first gathering. When enlarging, neighbouring
      // destination rows often share a source row and reuse the gathered bytes, which BlendRow
      // only reads.
      int gathered = -1;
      for (int y = area.Top; y < area.Bottom; ++y) {
        const int row = std::min(int((y - DestRect.Top) / sy + SourceRect.Top), SourceRect.Bottom - 1);
        if constexpr (IsMasked<decltype(rule)>) {
          if (row >= mask->Height()) continue;
        }
        if (row != gathered) {
          if (y + 1 < area.Bottom) {
            const int next = std::min(int((y + 1 - DestRect.Top) / sy + SourceRect.Top), SourceRect.Bottom - 1);
            // Prefetching pays only when the next destination row needs another source row. The
            // range runs to the last byte of the last pixel, hence the + 2; of a mask pixel only
            // the first byte is used.
            if (next != row) {
              rowmix::PrefetchBytes(Row(src, next), offsets.front(), offsets.back() + 2);
              if constexpr (IsMasked<decltype(rule)>)
                if (next < mask->Height()) rowmix::PrefetchBytes(Row(*mask, next), offsets.front(), offsets.back());
            }
          }
          // The second argument is the number of bytes from the start of this row to the end of
          // the picture.
          rowmix::GatherPixels(Row(src, row), src.RowBytes() * size_t(src.Height() - row), offsets.data(), n,
                               gs.data());
          if constexpr (IsMasked<decltype(rule)>) rowmix::GatherFirstBytes(Row(*mask, row), offsets.data(), n, gm.data());
          gathered = row;
        }
        // The gathered pixels lie side by side, one per destination pixel from column first on, so
        // the row blends as if it were unscaled.
        BlendRow<B>(Row(Dest, y) + size_t(first) * 3, gs.data(), gm.data(), n, rule);
      }
      return;
    }
    for (int y = area.Top; y < area.Bottom; ++y) {
      const int row = std::min(int((y - DestRect.Top) / sy + SourceRect.Top), SourceRect.Bottom - 1);
      const uint8_t* s = Row(src, row);
      uint8_t* d = Row(Dest, y) + size_t(first) * 3;
      if constexpr (IsMasked<decltype(rule)>) {
        if (row >= mask->Height()) continue;
        const uint8_t* m = Row(*mask, row);
        for (size_t i = 0; i < n; ++i, d += 3) {
          const size_t o = size_t(cols[i]) * 3;
          if (m[o] != 255) rule(b, d, s + o, m[o]);
        }
      } else {
        for (size_t i = 0; i < n; ++i, d += 3) rule(b, d, s + size_t(cols[i]) * 3, 0);
      }
    }
  });
}

namespace {

// Nearest source pixel of each destination pixel centre in Area, mapped
// through the inverse matrix m after the destination-to-image scaling
// X = (x + 0.5 - Rect.Left) / sx + Bounds.Left.
template <bool Affine>
void TransformLoop(const TBitmap& src, TBitmap& dst, const TRect& area, const TRect& rect, const TRect& bounds,
                   double sx, double sy, const TFloatMatrix& m, const TRect& sr, const TBitmap* mask,
                   TBlendMode Mode, int Opacity) {
  // Image x of destination x is ix0 + x / sx.
  const double ix0 = (0.5 - rect.Left) / sx + bounds.Left;
  // With rect.Left 10, sx 2 and bounds.Left -5, ix0 is -9.75, and x = 10 adds 5 to give -4.75, the
  // same as (10.5 - 10) / 2 - 5.
  const double kx = 1 / sx;
  WithRule(Mode, mask != nullptr, Opacity, [&](auto& b, const auto& rule) {
    for (int y = area.Top; y < area.Bottom; ++y) {
      const double iy = (y + 0.5 - rect.Top) / sy + bounds.Top;
      // Source point (minus the half pixel) of x: (U0 + Ux x, V0 + Vx x) / (W0 + Wx x).
      const double U0 = ix0 * m[0][0] + iy * m[1][0] + m[2][0], Ux = kx * m[0][0];
      // Points multiply the matrix from the left: column 0 gives u, column 1 gives v and column 2
      // the divisor w. Along a row only x changes, so the rest is computed once.
      const double V0 = ix0 * m[0][1] + iy * m[1][1] + m[2][1], Vx = kx * m[0][1];
      const double W0 = ix0 * m[0][2] + iy * m[1][2] + m[2][2], Wx = kx * m[0][2];
      uint8_t* d = Row(dst, y) + size_t(area.Left) * 3;
      for (int x = area.Left; x < area.Right; ++x, d += 3) {
        // Computed from x each time instead of adding a step, so rounding errors do not build up
        // along the row.
        double u = U0 + Ux * x, v = V0 + Vx * x;
        if constexpr (!Affine) {
          const double w = W0 + Wx * x;
          // Such a point lies at infinity and has no source pixel.
          if (w == 0) continue;
          u /= w;
          v /= w;
        }
        // NaN and far points fail the range tests before the conversion.
        u -= 0.5;
        v -= 0.5;
        // Written as a negated "inside" test because comparisons with NaN are false. It is one
        // pixel loose on purpose: for Left 0, u = -0.3 rounds to column 0 and is drawn, while -0.7
        // rounds to -1 and fails the exact test after rounding.
        if (!(u > sr.Left - 1 && u < sr.Right && v > sr.Top - 1 && v < sr.Bottom)) continue;
        const int i = sampling::RoundToInt(u), j = sampling::RoundToInt(v);
        if (i < sr.Left || i >= sr.Right || j < sr.Top || j >= sr.Bottom) continue;
        const uint8_t* s = Row(src, j) + size_t(i) * 3;
        if constexpr (IsMasked<decltype(rule)>) {
          // The mask is addressed by source pixel and may be smaller than the source; pixels
          // outside it stay untouched.
          if (i >= mask->Width() || j >= mask->Height()) continue;
          const int mb = Row(*mask, j)[size_t(i) * 3];
          if (mb != 255) rule(b, d, s, mb);
        } else {
          rule(b, d, s, 0);
        }
      }
    }
  });
}

}  // namespace

void TransformBlendRegion24(const TBitmap& Source, TBitmap& Dest, TRect Rect, TRect ClipRect,
                            TTransformation& Transformation, int Opacity, const TBitmap* Mask, TBlendMode Mode) {
  if (Opacity <= 0 || !Is24(Source) || !Is24(Dest)) return;
  Opacity = std::min(Opacity, 100);
  if (Transformation.SourceRect().IsEmpty() || Rect.IsEmpty()) return;
  ClipRectToGraphic(ClipRect, Dest);
  if (ClipRect.IsEmpty()) return;
  Transformation.Prepare();
  // Half turns and mirrors are axis-aligned too: they are sampled below and
  // come out turned or mirrored.
  if (KeepsCornerOrder(Transformation) && Transformation.IsAxisAligned())
    return StretchBlendRegion24(Source, Transformation.SourceRect(), Dest, Rect, ClipRect, Opacity, Mask, Mode);
  // A singular matrix has no inverse, and the loop works backwards from destination to source.
  if (Transformation.Singular()) return;
  Mask = UsedMask(Mask);
  if (Mask != nullptr && !Is24(*Mask)) return;
  TRect bounds;
  // The bounds enclose the transformed source and are scaled to fill Rect, which may therefore
  // differ from them in size.
  Transformation.GetTransformedBounds(bounds);
  if (bounds.IsEmpty()) return;
  // The clipped copy only limits which pixels are sampled. The bounds come from the transformation
  // itself, so clipping here does not rescale the picture, unlike in StretchBlendRegion24.
  TRect sr = Transformation.SourceRect();
  ClipRectToGraphic(sr, Source);
  if (sr.IsEmpty()) return;
  TRect area;
  if (!IntersectRect(area, ClipRect, Rect)) return;
  const double sx = double(Rect.Width()) / bounds.Width(), sy = double(Rect.Height()) / bounds.Height();
  TBitmap srcHolder, maskHolder;
  const TBitmap& src = Unaliased(Source, Dest, srcHolder);
  const TBitmap* mask = Mask == nullptr ? nullptr : &Unaliased(*Mask, Dest, maskHolder);
  const TFloatMatrix& m = Transformation.InverseMatrix;
  // With a last column of 0, 0, 1 the divisor is 1 everywhere, so the affine loop leaves out the
  // division and the zero test.
  if (m[0][2] == 0 && m[1][2] == 0 && m[2][2] == 1)
    TransformLoop<true>(src, Dest, area, Rect, bounds, sx, sy, m, sr, mask, Mode, Opacity);
  else
    TransformLoop<false>(src, Dest, area, Rect, bounds, sx, sy, m, sr, mask, Mode, Opacity);
}

void BlendColorRect24(TColor Colour, int Opacity, TBitmap& Dest, TBlendMode Mode, TRect Rect) {
  // Only an opacity of exactly 0 draws nothing: unlike the picture functions, this one takes
  // negative values, down to -100.
  if (Opacity == 0 || !Is24(Dest)) return;
  Opacity = std::clamp(Opacity, -100, 100);
  ClipRectToGraphic(Rect, Dest);
  if (Rect.IsEmpty()) return;
  const TPixel24 c = ColorToPixel24(Colour);
  const uint8_t s[3] = {c.B, c.G, c.R};
  // Runs f on the address of each pixel in Rect. The opacity case is chosen outside, once per call
  // instead of once per pixel.
  auto forRect = [&](auto f) {
    for (int y = Rect.Top; y < Rect.Bottom; ++y) {
      uint8_t* d = Row(Dest, y) + size_t(Rect.Left) * 3;
      for (int x = Rect.Left; x < Rect.Right; ++x, d += 3) f(d);
    }
  };
  WithBlend(Mode, [&](auto& b) {
    if (Opacity == 100) forRect([&](uint8_t* d) { Blend(b, d, s); });
    else if (Opacity < 0) forRect([&](uint8_t* d) { BlendWeightedClamped<100>(b, d, s, Opacity); });
    else forRect([&](uint8_t* d) { BlendWeighted<100>(b, d, s, Opacity); });
  });
}
