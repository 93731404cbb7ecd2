/*
 * Draws one layer of a composition into a 24-bit picture, mostly by choosing a kernel from the
 * blend mode, the mask and the key colour, with a mask taking precedence over a key colour. The
 * drop shadow is the part worked out here. PrepareLayerShadow samples the layer's mask on the area
 * being redrawn, blurs it and fills a TLayerShadowPart; DrawLayerShadowPart then mixes the
 * shadow's colour through that mask, in one go or clip by clip. PrepareLayerShadow must have
 * returned true before its part is drawn. The only state kept between calls is the optional
 * TLayerShadowCache, guarded by its own lock.
 */
#include "raster/composite/LayerDraw24.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "platform/Numerics.h"
#include "raster/internal/RowMix24.h"
#include "raster/internal/SimdClones.h"
#include "raster/composite/LayerMerge24.h"
#include "raster/kernels/Blur24.h"
#include "raster/kernels/Filtres24.h"
#include "raster/kernels/GBlur.h"
#include "raster/pixels/BmpData24.h"
#include "raster/pixels/ParallelRows.h"
#include "raster/pixels/Paste24.h"
#include "raster/pixels/RectUtils.h"
#include "raster/resample/ScaledPaste24.h"

namespace {

// Folds null and empty into null, so that callers and kernels have a single "no mask" case to
// test.
const TBitmap* UsableMask(const TBitmap* Mask) { return Mask && !Mask->Empty() ? Mask : nullptr; }

// Mask byte at a view position mapped onto the mask's own pixels; 0 (opaque)
// for a layer without mask. A part of a larger mask (Full pixels, this part at
// Origin) reads as the whole mask would: -1 columns and null rows where the
// part does not reach.
struct TScaledMaskReader {
  const TBitmap* Mask;
  // One entry per column of the update, indexed from Update.Left and not from the view's left
  // edge. Stays empty when there is no mask, so test Row for null before reading it.
  std::vector<int> Columns;
  double ScaleY = 1;
  int Top = 0, FullHeight = 0, OriginY = 0;
  TScaledMaskReader(const TBitmap* M, const TRect& ViewRect, const TRect& Update)
      : TScaledMaskReader(M, ViewRect, Update, M ? M->Width() : 0, M ? M->Height() : 0, TPoint()) {}
  TScaledMaskReader(const TBitmap* M, const TRect& ViewRect, const TRect& Update, int FullWidth, int FullHeight_,
                    TPoint Origin)
      : Mask(UsableMask(M)), FullHeight(FullHeight_), OriginY(Origin.Y) {
    // Also keeps the divisions below away from an empty mask. ViewRect must not be empty when
    // there is a mask, or the scales would be 0.
    if (!Mask) return;
    const double sx = double(ViewRect.Width()) / FullWidth;
    ScaleY = double(ViewRect.Height()) / FullHeight;
    Top = ViewRect.Top;
    for (int x = Update.Left; x < Update.Right; ++x) {
      // The position is scaled against the whole mask first and moved by Origin last, so a part
      // picks the same pixels as the whole would. With 100 mask columns shown over 50, sx is 0.5
      // and the 10th pixel reads whole column 20, which is column 5 of a part starting at 15. The
      // min keeps rounding at the right edge on the last column.
      const int c = std::min(int(Trunc((x - ViewRect.Left) / sx)), FullWidth - 1) - Origin.X;
      Columns.push_back(c >= 0 && c < Mask->Width() ? c : -1);
    }
  }
  const uint8_t* Row(int y) const {
    if (!Mask) return nullptr;
    const int r = std::min(int(Trunc((y - Top) / ScaleY)), FullHeight - 1) - OriginY;
    return r >= 0 && r < Mask->Height() ? Mask->ScanLine(r) : nullptr;
  }
};

// C[0..N) are the columns C[0], C[0] + 1, ... of the mask.
bool Consecutive(const int* C, int N) {
  // Only the first entry needs the sign test: a later -1 cannot equal C[0] + i, so it breaks the
  // run by itself. Repeated or skipped columns, as zooming gives, break it too.
  if (N <= 0 || C[0] < 0) return false;
  bool Same = true;
  for (int i = 1; i < N; ++i) Same &= C[i] == C[0] + i;
  return Same;
}

// Out[i] = min(Percent x w div 255, 100), w = (255 - Shadow[i]) x Layer[i]
// div 255; false when every one is 0.
QD_SIMD_CLONES
bool ShadowPercents(const uint8_t* __restrict Shadow, const uint8_t* __restrict Layer, int Percent, int N,
                    uint8_t* __restrict Out) {
  unsigned Any = 0;
  // Sixteen-bit lanes while Percent x w fits them (every percent up to 100 does).
  if (Percent <= 257) {
    // 257 x 255 = 65535 is the largest product that sixteen bits hold. The caller has already
    // turned away percents of 0 and below, so the cast loses nothing.
    const uint16_t P = uint16_t(Percent);
    for (int i = 0; i < N; ++i) {
      // At most 255 x 255 = 65025, which fits as well. For example shadow 55 under layer byte 255
      // gives w = 200, and at 50 percent p = 10000 / 255 = 39.
      const uint16_t w = uint16_t(uint16_t((255 - Shadow[i]) * Layer[i]) / 255);
      const uint16_t p = std::min(uint16_t(uint16_t(P * w) / 255), uint16_t(100));
      Out[i] = uint8_t(p);
      Any |= p;
    }
    return Any != 0;
  }
  // The same sum in 32 bits for larger percents, where 258 x 255 = 65790 would already wrap in the
  // lanes above. Both paths must give equal results for equal input.
  for (int i = 0; i < N; ++i) {
    const unsigned w = (255u - Shadow[i]) * Layer[i] / 255u;
    const unsigned p = std::min(unsigned(Percent) * w / 255u, 100u);
    Out[i] = uint8_t(p);
    Any |= p;
  }
  return Any != 0;
}

// DrawShadowMask for a part of the shadow mask (see TLayerShadowPart). Each
// pixel gets the colour at Percent x w div 255 percent (100 and above: the
// colour itself), w = 255 - shadow byte, times layer byte div 255 under the
// layer; the percents of a chunk of pixels are worked out first, then mixed
// in at once.
void DrawShadowMaskPart(const TBitmap& LayerMask, const TBitmap& ShadowMask, int FullWidth, int FullHeight,
                        TPoint Origin, TBitmap& Dest, TRect LayerViewRect, TRect ShadowViewRect,
                        TRect UpdateViewRect, TColor Colour, int Percent) {
  ClipRectToGraphic(UpdateViewRect, Dest);
  // An empty ShadowViewRect would give the mask reader a scale of 0. An empty LayerViewRect is
  // allowed: it only means that nothing hides the shadow.
  if (UpdateViewRect.IsEmpty() || ShadowMask.Empty() || ShadowViewRect.IsEmpty() || Dest.PixelFormat() != pf24bit ||
      Percent <= 0)
    return;
  const TPixel24 C = ColorToPixel24(Colour);
  const TScaledMaskReader Shadow(&ShadowMask, ShadowViewRect, UpdateViewRect, FullWidth, FullHeight, Origin);
  const bool HasLayer = !LayerViewRect.IsEmpty();
  const TScaledMaskReader Layer(HasLayer ? &LayerMask : nullptr, LayerViewRect, UpdateViewRect);
  // A chunk of the colour.
  constexpr size_t Chunk = rowmix::ChunkPixels;
  // Every chunk mixes in the same flat colour, so one prepared run of pixels serves all of them.
  uint8_t Colours[3 * Chunk];
  for (size_t i = 0; i < Chunk; ++i) WritePixel24(Colours, int(i), C);
  // Columns [LayerLeft, LayerRight) of the update lie under the layer.
  const int Left = UpdateViewRect.Left, N = UpdateViewRect.Width();
  // Relative to the update's left edge. An update from 10 to 110 with a layer from 30 to 60 gives
  // 20 and 50; a layer wholly to one side gives two equal bounds, hence no column under it.
  const int LayerLeft = std::clamp(LayerViewRect.Left - Left, 0, N), LayerRight = std::clamp(LayerViewRect.Right - Left, 0, N);
  uint8_t Percents[3 * Chunk + 1], ShadowBytes[Chunk], LayerBytes[Chunk], Packed[Chunk];
  for (int y = UpdateViewRect.Top; y < UpdateViewRect.Bottom; ++y) {
    const uint8_t* s = Shadow.Row(y);
    if (!s) continue;  // white there
    const bool InLayerRows = HasLayer && y >= LayerViewRect.Top && y < LayerViewRect.Bottom;
    // Null has two meanings here, a row outside the layer or a layer without mask; InLayerRows
    // tells them apart further down.
    const uint8_t* l = InLayerRows ? Layer.Row(y) : nullptr;
    uint8_t* d = Dest.ScanLine(y) + size_t(Left) * 3;
    for (int x0 = 0; x0 < N; x0 += int(Chunk)) {
      const int k = std::min(int(Chunk), N - x0);
      // The shadow's bytes (255 where it does not reach) and the layer's (255
      // beside the layer, which leaves the weight alone; 0 under a layer
      // without mask rows there).
      const int* sc = &Shadow.Columns[size_t(x0)];
      // At a scale of 1 the columns follow one another and are packed in one call. Zoomed views,
      // and chunks with columns the mask does not reach, go through the loop.
      if (Consecutive(sc, k)) rowmix::PackFirstBytes(s + 3 * size_t(sc[0]), size_t(k), ShadowBytes);
      else
        for (int i = 0; i < k; ++i) ShadowBytes[i] = sc[i] < 0 ? 255 : s[3 * sc[i]];
      std::memset(LayerBytes, 255, size_t(k));
      // [a, b) is the stretch of this chunk under the layer, counted from x0. Outside the layer's
      // rows both are k, so the stretch is empty and the 255s stay.
      const int a = InLayerRows ? std::clamp(LayerLeft - x0, 0, k) : k;
      const int b = InLayerRows ? std::clamp(LayerRight - x0, 0, k) : k;
      // A layer without mask is opaque, so a weight of 0 hides the shadow beneath it.
      if (a < b && !l) {
        std::memset(LayerBytes + a, 0, size_t(b - a));
      } else if (a < b) {
        // No -1 can occur here: the layer's mask is read whole, from origin 0, and these columns
        // lie inside LayerViewRect. That is why the fallback loop has no test for it.
        const int* lc = &Layer.Columns[size_t(x0 + a)];
        if (Consecutive(lc, b - a)) rowmix::PackFirstBytes(l + 3 * size_t(lc[0]), size_t(b - a), LayerBytes + a);
        else
          for (int i = 0; i < b - a; ++i) LayerBytes[a + i] = l[3 * lc[i]];
      }
      // With every percent at 0 the mix would leave the pixels as they are, so the chunk is
      // skipped.
      if (!ShadowPercents(ShadowBytes, LayerBytes, Percent, k, Packed)) continue;
      // The mix works on channel bytes, so each pixel's percent is repeated for its three
      // channels.
      rowmix::SpreadPackedBytes(Packed, size_t(k), Percents);
      rowmix::MixBytesPercents(d + 3 * x0, Colours, Percents, size_t(3 * k));
    }
  }
}

// The first byte of each of Picture's pixels (24-bit), row after row.
void PackFirstBytesOf(const TBitmap& Picture, std::vector<uint8_t>& Out) {
  const size_t W = size_t(Picture.Width());
  // Sized before the rows are shared out: each row then has its fixed place at W x y, and the
  // bands write to separate parts of the buffer without resizing it.
  Out.resize(W * size_t(Picture.Height()));
  ParallelRows(0, Picture.Height(), 64, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) rowmix::PackFirstBytes(Picture.ScanLine(y), W, Out.data() + W * size_t(y));
  });
}

// Picture's first bytes are Packed (as PackFirstBytesOf gives them); rows
// compared on every core.
bool SameFirstBytes(const TBitmap& Picture, const std::vector<uint8_t>& Packed) {
  const size_t W = size_t(Picture.Width());
  // Only the total size is compared, so 10 x 20 and 20 x 10 would pass; the caller checks width
  // and height first.
  if (Picture.PixelFormat() != pf24bit || Packed.size() != W * size_t(Picture.Height())) return false;
  // The flag only lets other bands stop early, so relaxed order is enough inside the loop. Each
  // band packs into a row buffer of its own.
  std::atomic<bool> Differ{false};
  ParallelRows(0, Picture.Height(), 64, [&](int y0, int y1) {
    std::vector<uint8_t> Row(W);
    for (int y = y0; y < y1 && !Differ.load(std::memory_order_relaxed); ++y) {
      rowmix::PackFirstBytes(Picture.ScanLine(y), W, Row.data());
      if (std::memcmp(Row.data(), Packed.data() + W * size_t(y), W) != 0) Differ.store(true, std::memory_order_relaxed);
    }
  });
  return !Differ.load();
}

}  // namespace

void PasteLayerBitmap(const TBitmap& Source, TBitmap& Dest, int X, int Y, TRect ClipRect) {
  PasteRegion24(Source, UnboundedRect, Dest, X, Y, ClipRect);
}

void DrawLayer(const TBitmap& Colour, TBitmap& Dest, int X, int Y, TRect ClipRect, int Opacity, const TBitmap* Mask,
               TBlendMode Mode) {
  // Mode 0 goes its own way because that path honours the key colour; the blend kernel is given
  // none.
  if (Mode == 0) DrawLayerNormal(Colour, Dest, X, Y, ClipRect, Opacity, Mask);
  else BlendRegion24(Colour, UnboundedRect, Dest, X, Y, ClipRect, Opacity, UsableMask(Mask), Mode);
}

void DrawLayerNormal(const TBitmap& Colour, TBitmap& Dest, int X, int Y, TRect ClipRect, int Opacity,
                     const TBitmap* Mask) {
  // The mask is tested first, so a picture flagged transparent that also has a mask is drawn
  // through the mask alone, its key colour included.
  if (const TBitmap* M = UsableMask(Mask)) PasteRegionMaskedOpacity24(Colour, UnboundedRect, Dest, X, Y, ClipRect, Opacity, M);
  else if (Colour.Transparent())
    PasteRegionKeyColor24(Colour, UnboundedRect, Dest, X, Y, ClipRect, Opacity, Colour.TransparentColor(), 0);
  else PasteRegionOpacity24(Colour, UnboundedRect, Dest, X, Y, ClipRect, Opacity);
}

void MergeLayerIntoLayer(const TBitmap& SrcColour, const TBitmap* SrcMask, TBlendMode Mode, TBitmap& DstColour,
                         TBitmap* DstMask, int X, int Y, TRect ClipRect, int Opacity) {
  // Only the source mask is normalised; DstMask is handed on as given, be it null or empty.
  MergeLayerRegionBlend(SrcColour, UsableMask(SrcMask), UnboundedRect, Mode, DstColour, DstMask, X, Y, ClipRect,
                        Opacity);
}

void DrawLayerScaled(const TBitmap& Colour, TBitmap& Dest, TRect DestRect, TRect ClipRect, int Opacity,
                     const TBitmap* Mask, TBlendMode Mode) {
  // The stretch kernels take the picture's real rectangle instead of UnboundedRect, since the
  // scale comes from the ratio of the source and destination sizes.
  if (Mode == 0) DrawLayerScaledNormal(Colour, Dest, DestRect, ClipRect, Opacity, Mask);
  else StretchBlendRegion24(Colour, GraphicRect(Colour), Dest, DestRect, ClipRect, Opacity, UsableMask(Mask), Mode);
}

void DrawLayerScaledNormal(const TBitmap& Colour, TBitmap& Dest, TRect DestRect, TRect ClipRect, int Opacity,
                           const TBitmap* Mask) {
  const TRect SR = GraphicRect(Colour);
  if (const TBitmap* M = UsableMask(Mask)) StretchRegionMaskedOpacity24(Colour, SR, Dest, DestRect, ClipRect, Opacity, M);
  else if (Colour.Transparent())
    StretchRegionKeyColor24(Colour, SR, Dest, DestRect, ClipRect, Opacity, Colour.TransparentColor(), 0);
  else StretchRegionOpacity24(Colour, SR, Dest, DestRect, ClipRect, Opacity);
}

void DrawLayerTransformed(const TBitmap& Colour, TBitmap& Dest, TRect Rect, TRect ClipRect,
                          TTransformation& Transformation, int Opacity, const TBitmap* Mask, TBlendMode Mode) {
  TransformBlendRegion24(Colour, Dest, Rect, ClipRect, Transformation, Opacity, UsableMask(Mask), Mode);
}

void StretchDrawNearest(const TBitmap& Source, TBitmap& Dest, TRect DestRect, TRect ClipRect) {
  StretchRegion24(Source, GraphicRect(Source), Dest, DestRect, ClipRect);
}

void StretchDrawHalftone(const TBitmap& Source, TBitmap& Dest, TRect DestRect, TRect ClipRect) {
  StretchRegionHalftone24(Source, GraphicRect(Source), Dest, DestRect, ClipRect);
}

void DrawColorLayer(TBitmap& Dest, TColor Colour, int Opacity, bool Invert, TRect Rect, TBlendMode Mode) {
  // Inversion travels as a negative opacity: 40 inverted is passed on as -40, which the kernels
  // read as moving away from the colour or the blend result.
  if (Mode == 0) DrawColorLayerNormal(Dest, Colour, Opacity, Invert, Rect);
  else BlendColorRect24(Colour, Invert ? -Opacity : Opacity, Dest, Mode, Rect);
}

void DrawColorLayerNormal(TBitmap& Dest, TColor Colour, int Opacity, bool Invert, TRect Rect) {
  TintToColor24(Dest, Colour, Invert ? -Opacity : Opacity, Rect);
}

void MergeColorLayerIntoLayer(TColor Colour, TBlendMode Mode, TBitmap& LayerColour, TBitmap* LayerMask, bool Invert,
                              TRect Rect, int Opacity) {
  FillLayerColorBlend(Colour, Mode, LayerColour, LayerMask, Rect, Invert ? -Opacity : Opacity);
}

void DrawAdjustmentLayer(TBitmap& Dest, const TAdjustParams& Adjustment, int Amount, TRect Rect) {
  const TAdjustParams A = Adjustment;
  ClipRectToGraphic(Rect, Dest);
  if (Rect.IsEmpty()) return;
  // Each pass works on what the previous one left, so changing the order changes the picture. The
  // integer division truncates: 30 at 50 percent gives 15, but 1 at 50 percent gives 0.
  if (A.Brightness != 0) Brightness24(Dest, A.Brightness * Amount / 100, Rect);
  if (A.Contrast != 0) Contrast24(Dest, A.Contrast * Amount / 100, Rect);
  if (A.Saturation != 0) Saturation24(Dest, A.Saturation * Amount / 100, Rect);
  if (A.Hue != 0) ShiftHue24(Dest, A.Hue * Amount / 100, Rect);
  // Gamma is neutral at 1, not 0, so only its distance from 1 is scaled: 2.0 at 50 percent becomes
  // 1.5.
  if (A.Gamma != 1.0) Gamma24(Dest, (A.Gamma - 1) * Amount / 100 + 1, Rect);
}

void GrayscaleRect(TBitmap& Bitmap, TRect Rect) { Grayscale24(Bitmap, Rect); }

void TilePatternRect(const TBitmap& Pattern, TBitmap& Dest, int X, int Y, TRect Rect, int Opacity) {
  FillPatternOpacity24(Pattern, Dest, X, Y, Rect, Opacity);
}

void TLayerShadowCache::Clear() {
  const std::lock_guard<std::mutex> Hold(FLock);
  // Prepared blurs have a radius of 0 or more, so -1 matches none of them.
  FBlur = -1;
  FWidth = FHeight = 0;
  // Swapping with an empty vector gives the memory back, which clear() need not do.
  std::vector<uint8_t>().swap(FSampled);
  FScratch = TBitmap();
  // Drops only the cache's own share; a TLayerShadowPart already handed out keeps its mask alive.
  FBlurred.reset();
}

void GetLayerShadowRect(const TRect& LayerRect, const TShadowParams& Shadow, TRect& ShadowRect) {
  ShadowRect = LayerRect;
  // A layer from 10 to 110 with blur 8 and DX 5 gets a shadow from 10 - 8 + 5 = 7 to 110 + 8 + 5 =
  // 123.
  InflateRect(ShadowRect, Shadow.Blur, Shadow.Blur);
  OffsetRect(ShadowRect, Shadow.DX, Shadow.DY);
}

void MakeLayerShadowMask(const TBitmap& LayerMask, TBitmap& ShadowMask, int Width, int Height,
                         const TShadowParams& Shadow) {
  const TShadowParams S = Shadow;
  const int Blur = std::max(S.Blur, 0);
  // White means no shadow, and the margin of Blur on each side is the room the blur spreads into.
  NewBitmap24(ShadowMask, Width + 2 * Blur, Height + 2 * Blur, clWhite);
  // A layer without mask is opaque over its whole picture.
  TBitmap Opaque;
  const TBitmap* M = UsableMask(&LayerMask);
  if (!M) {
    // Opaque is declared outside this block because M points to it until the final fill.
    NewBitmap24(Opaque, Width, Height, clBlack);
    M = &Opaque;
  }
  PasteLayerBitmap(*M, ShadowMask, Blur, Blur, UnboundedRect);
  if (S.Noise) BlurShadowMaskNoisy(ShadowMask, Blur, UnboundedRect);
  else BlurShadowMask(ShadowMask, Blur, UnboundedRect);
  // Has to follow the blur, or the blur would smear shadow back into the cleared area. The mask's
  // corner lies at (DX - Blur, DY - Blur) from the layer's, so the layer starts at Blur - DX: blur
  // 8 and DX 5 put it at column 3.
  FillThroughMask24(*M, UnboundedRect, ShadowMask, Blur - S.DX, Blur - S.DY, UnboundedRect, clWhite, 100);
}

bool PrepareLayerShadow(const TBitmap& LayerMask, const TBitmap& Dest, TRect LayerRect, TRect LayerViewRect,
                        TRect ShadowRect, TRect ShadowViewRect, TRect UpdateRect, TRect UpdateViewRect, int Opacity,
                        const TShadowParams& Shadow, TLayerShadowPart& Part, TLayerShadowCache* Cache) {
  // A copy, because offsets and blur are rescaled below when the view is zoomed out.
  TShadowParams S = Shadow;
  ClipRectToGraphic(UpdateViewRect, Dest);
  if (UpdateViewRect.IsEmpty() || UpdateRect.IsEmpty() || LayerViewRect.IsEmpty() || ShadowViewRect.IsEmpty())
    return false;
  // Zoomed out, the whole geometry is redone in view pixels, which leaves less to blur. Zoomed in,
  // the mask is made in document pixels and stretched when it is drawn.
  if (ShadowViewRect.Width() < ShadowRect.Width() || ShadowViewRect.Height() < ShadowRect.Height()) {
    // The longer side of the view gives the ratio, where rounding to whole pixels weighs least.
    const double r = ShadowViewRect.Width() > ShadowViewRect.Height()
                         ? double(ShadowViewRect.Width()) / ShadowRect.Width()
                         : double(ShadowViewRect.Height()) / ShadowRect.Height();
    S.DX = int(Trunc(S.DX * r));
    S.DY = int(Trunc(S.DY * r));
    // A shadow that has a blur keeps at least 1: at a ratio of 0.25, blur 10 becomes 2, and blur 3
    // would otherwise truncate to 0 and turn hard-edged.
    if (S.Blur > 0) S.Blur = std::max(int(Trunc(S.Blur * r)), 1);
    // The corner is scaled but the size is taken from the view, so that the shadow fits the layer
    // as it is actually drawn.
    LayerRect = Bounds(int(Trunc(LayerRect.Left * r)), int(Trunc(LayerRect.Top * r)), LayerViewRect.Width(),
                       LayerViewRect.Height());
    GetLayerShadowRect(LayerRect, S, ShadowRect);
    // Keeps its corner and takes the recomputed size, so one mask pixel covers exactly one pixel
    // of Dest. It must come after GetLayerShadowRect has renewed ShadowRect.
    ShadowViewRect = Bounds(ShadowViewRect.Left, ShadowViewRect.Top, ShadowRect.Width(), ShadowRect.Height());
    UpdateRect = Bounds(int(Trunc(UpdateRect.Left * r)), int(Trunc(UpdateRect.Top * r)), UpdateViewRect.Width(),
                        UpdateViewRect.Height());
  }
  // Keeps the update inside ShadowViewRect, which the drawing step relies on when it turns
  // positions into mask columns and rows.
  if (!IntersectRect(UpdateViewRect, UpdateViewRect, ShadowViewRect)) return false;
  if (!IntersectRect(UpdateRect, UpdateRect, ShadowRect)) return false;
  const int Blur = std::max(S.Blur, 0);
  // Only the part the blur of the update reads is made: the rest of the
  // shadow's mask would stay white.
  TRect Work = UpdateRect;
  InflateRect(Work, Blur, Blur);
  // From the layer's coordinates to the shadow's own. With the shadow at 7, an update from 50 to
  // 70 and blur 8, the grown 42 to 78 becomes 35 to 71.
  OffsetRect(Work, -ShadowRect.Left, -ShadowRect.Top);
  if (!IntersectRect(Work, Work, TRect(0, 0, ShadowRect.Width(), ShadowRect.Height()))) return false;
  // In its own mask the layer's shape sits Blur in from the corner whatever DX and DY are, since
  // they move the shadow as a whole. Relative to Work it may start below 0: blur 8 with Work at 35
  // gives -27, and the clip to All cuts that off.
  TRect Placed = Bounds(Blur, Blur, LayerRect.Width(), LayerRect.Height());
  OffsetRect(Placed, -Work.Left, -Work.Top);
  // The unblurred part: white, the layer's mask (or black for none) where the layer lies.
  auto Sample = [&](TBitmap& M) {
    // A picture of the right size and format is whitened in place, which lets the cache's scratch
    // picture serve again after a hit.
    if (M.Width() == Work.Width() && M.Height() == Work.Height() && M.PixelFormat() == pf24bit && !M.Transparent())
      ParallelRows(0, M.Height(), 64, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) std::memset(M.ScanLine(y), 0xFF, size_t(M.Width()) * 3);
      });
    else NewBitmap24(M, Work.Width(), Work.Height(), clWhite);
    const TRect All = GraphicRect(M);
    if (const TBitmap* LM = UsableMask(&LayerMask)) {
      // Stretching also brings a full-size mask down to the view's scale when the geometry was
      // redone above.
      StretchDrawNearest(*LM, M, Placed, All);
    } else {
      TRect R;
      if (IntersectRect(R, Placed, All)) {
        TBitmap Opaque;
        NewBitmap24(Opaque, R.Width(), R.Height(), clBlack);
        PasteBitmap24(Opaque, M, R.Left, R.Top);
      }
    }
  };
  auto Blurred = [&](TBitmap& M) {
    const TRect All = GraphicRect(M);
    if (S.Noise) BlurShadowMaskNoisy(M, Blur, All);
    else BlurShadowMask(M, Blur, All);
  };
  if (Cache && !S.Noise) {
    // Held through sampling, comparing and blurring, because FScratch and the key are shared; a
    // second thread using the same cache waits for the whole of it.
    const std::lock_guard<std::mutex> Hold(Cache->FLock);
    TBitmap& In = Cache->FScratch;
    Sample(In);
    // The cheap tests come first, and the width and height tests must precede SameFirstBytes,
    // which compares only the total size.
    if (!Cache->FBlurred || Cache->FBlur != Blur || In.Width() != Cache->FWidth || In.Height() != Cache->FHeight ||
        !SameFirstBytes(In, Cache->FSampled)) {
      // The old blur is dropped before its key is overwritten, so a failure on the way cannot
      // leave it paired with the new sample.
      Cache->FBlurred.reset();
      // Must be taken before the blur, which overwrites the sampled picture in place.
      PackFirstBytesOf(In, Cache->FSampled);
      Cache->FWidth = In.Width();
      Cache->FHeight = In.Height();
      Cache->FBlur = Blur;
      // The sampled part is blurred where it lies and kept; the next call samples into fresh memory.
      auto M = std::make_shared<TBitmap>(std::move(In));
      // Puts the moved-from scratch picture into a definite empty state, which the size test in
      // Sample then replaces with a new one.
      In = TBitmap();
      Blurred(*M);
      // Each miss makes a new picture, so parts still holding the previous mask are not changed
      // under their users.
      Cache->FBlurred = std::move(M);
    }
    Part.Mask = Cache->FBlurred;
  } else {
    auto M = std::make_shared<TBitmap>();
    Sample(*M);
    Blurred(*M);
    Part.Mask = std::move(M);
  }
  // Work's corner, together with the full size below, lets the mask reader treat this piece as a
  // window into the whole shadow.
  Part.Origin = Work.TopLeft();
  Part.FullWidth = ShadowRect.Width();
  Part.FullHeight = ShadowRect.Height();
  Part.LayerViewRect = LayerViewRect;
  Part.ShadowViewRect = ShadowViewRect;
  Part.UpdateViewRect = UpdateViewRect;
  Part.Colour = S.Color;
  // The two percents multiply: a layer at 50 with a shadow at 80 gives 40. Only the low byte of
  // the shadow's opacity counts.
  Part.Percent = Opacity * (S.Opacity & 0xFF) / 100;
  return true;
}

void DrawLayerShadowPart(const TBitmap& LayerMask, const TLayerShadowPart& Part, TBitmap& Dest, TRect ClipRect) {
  // Clipping does not shift the sampling, since columns and rows are derived from ShadowViewRect;
  // neighbouring bands therefore join without a seam.
  if (!IntersectRect(ClipRect, ClipRect, Part.UpdateViewRect)) return;
  // A part that was not filled has no mask and draws nothing.
  if (!Part.Mask) return;
  DrawShadowMaskPart(LayerMask, *Part.Mask, Part.FullWidth, Part.FullHeight, Part.Origin, Dest, Part.LayerViewRect,
                     Part.ShadowViewRect, ClipRect, Part.Colour, Part.Percent);
}

void DrawLayerShadow(const TBitmap& LayerMask, TBitmap& Dest, TRect LayerRect, TRect LayerViewRect, TRect ShadowRect,
                     TRect ShadowViewRect, TRect UpdateRect, TRect UpdateViewRect, int Opacity,
                     const TShadowParams& Shadow, TLayerShadowCache* Cache) {
  TLayerShadowPart Part;
  if (PrepareLayerShadow(LayerMask, Dest, LayerRect, LayerViewRect, ShadowRect, ShadowViewRect, UpdateRect,
                         UpdateViewRect, Opacity, Shadow, Part, Cache))
    DrawLayerShadowPart(LayerMask, Part, Dest, Part.UpdateViewRect);
}

void BlurShadowMask(TBitmap& Mask, int Radius, TRect Rect) {
  if (Radius <= 0) return;
  // Halving a radius of 1 would give 0, hence the separate 3 x 3 blur; a radius of 5 becomes 2.
  if (Radius == 1) BoxBlur3x3(Mask, Rect);
  else GaussianBlurMask(Mask, Radius / 2, Rect);
}

void BlurShadowMaskNoisy(TBitmap& Mask, int Radius, TRect Rect) {
  // Without a blur there is no grain either, so a noisy shadow of radius 0 stays hard and plain.
  if (Radius <= 0) return;
  // The blur goes first, as it would otherwise smooth the grain away.
  BlurShadowMask(Mask, Radius, Rect);
  AddMaskNoise(Mask, 133, Rect);
}

void AddMaskNoise(TBitmap& Mask, int Amount, TRect Rect) {
  if (Amount <= 0 || Mask.PixelFormat() != pf24bit) return;
  ClipRectToGraphic(Rect, Mask);
  if (Rect.IsEmpty()) return;
  Randomize();
  // Centres the shift: an Amount of 133 gives draws of 0 to 132 and so shifts of -66 to +66. A
  // byte of 30 can end anywhere from 0, by the clamp, to 96.
  const int Half = Amount / 2;
  for (int y = Rect.Top; y < Rect.Bottom; ++y) {
    uint8_t* p = Mask.ScanLine(y) + 3 * Rect.Left;
    for (int x = Rect.Left; x < Rect.Right; ++x, p += 3) {
      // White is left alone so that the grain stays within the shadow and does not speckle the
      // area around it.
      if (p[0] == 255) continue;
      const uint8_t v = uint8_t(std::clamp(p[0] + Random(Amount) - Half, 0, 255));
      // All three channels get the same value, so the mask stays grey and its first byte still
      // speaks for the pixel.
      p[0] = p[1] = p[2] = v;
    }
  }
}

void DrawShadowMask(const TBitmap& LayerMask, const TBitmap& ShadowMask, TBitmap& Dest, TRect LayerViewRect,
                    TRect ShadowViewRect, TRect UpdateViewRect, TColor Colour, int Percent) {
  // The mask covers ShadowViewRect only; nothing beside it is read or drawn.
  if (!IntersectRect(UpdateViewRect, UpdateViewRect, ShadowViewRect)) return;
  // A mask given whole is a part with origin (0, 0) whose full size is its own.
  DrawShadowMaskPart(LayerMask, ShadowMask, ShadowMask.Width(), ShadowMask.Height(), TPoint(), Dest, LayerViewRect,
                     ShadowViewRect, UpdateViewRect, Colour, Percent);
}
