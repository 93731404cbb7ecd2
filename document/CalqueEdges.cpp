// Edge effects on the active layer's mask.
#include <algorithm>

#include "document/Calque.h"
#include "document/CalqueInternal.h"
#include "raster/effects/CanvasTextures.h"
#include "raster/effects/GreyMasks24.h"
#include "raster/kernels/Blur24.h"
#include "raster/kernels/Filtres24.h"
#include "raster/kernels/GBlur.h"
#include "raster/pixels/BitmapUtils.h"
#include "raster/pixels/FilterEvent.h"
#include "raster/pixels/Geometry.h"
#include "raster/pixels/Paste24.h"
#include "raster/resample/Resize24.h"

using namespace calque;

namespace {

// Larger sides are torn on a copy reduced to this, then brought back.
constexpr int TornEdgeMaxSide = 800;

// Null covers both a missing layer and a layer without a mask, so the effects below need a single
// test.
TBitmap* ActiveMask(const TEditContext& Ctx) {
  return Ctx.Layer() && !Ctx.Layer()->Mask.Empty() ? &Ctx.Layer()->Mask : nullptr;
}

// The part of the mask that is not white border, or all of it.
TRect MaskEdgeArea(const TBitmap& Mask) {
  TRect E;
  FindTrimRect(Mask, 0, clWhite, E);
  return E.IsEmpty() ? WholeRect(Mask) : E;
}

}  // namespace

void ProgressiveMaskEdge(TEditContext& Ctx, int Radius) {
  TBitmap* Mask = ActiveMask(Ctx);
  if (!Mask || Radius <= 0) return;
  const TRect E = MaskEdgeArea(*Mask);
  // E was measured before the shrink and serves both steps, so the blur still covers the ring the
  // shrink has just cleared.
  GrowShrinkMask(*Mask, -Radius, E);
  // The added 1 keeps the blur radius above zero: Radius 1 gives 1, Radius 10 gives 6.
  GaussianBlurMask(*Mask, Radius / 2 + 1, E);
}

void DispersedMaskEdge(TEditContext& Ctx, int Radius) {
  TBitmap* Mask = ActiveMask(Ctx);
  if (!Mask || Radius <= 0) return;
  const TRect E = MaskEdgeArea(*Mask);
  GrowShrinkMask(*Mask, -Radius, E);
  Diffuse24(*Mask, Radius, 0, E);
}

void TornEdgeMask(TBitmap& Mask, int N) {
  const TRect All = WholeRect(Mask);
  // The shrink comes first, so the dots work on the reduced edge. The blur leaves greys, and the
  // threshold must come last to bring the mask back to pure black and white.
  GrowShrinkMask(Mask, -N - 1, All);
  DrawPointillism(Mask, N, N, clNone, All);
  Diffuse24(Mask, 1, 0, All);
  BoxBlur3x3(Mask, All);
  Threshold24(Mask, 177, clBlack, clWhite, All);
}

void ApplyBorderEffect(TEditContext& Ctx) {
  TBitmap* Mask = ActiveMask(Ctx);
  if (!Mask) return;
  const int MW = Mask->Width(), MH = Mask->Height();
  const int S = std::max(MW, Ctx.Layer()->Image.Height());
  TProgressPasses Passes;
  if (S > TornEdgeMaxSide) {
    Passes.Split(5);
    TBitmap T;
    NewBitmap24(T, MW, MH, clWhite);
    // T becomes a hard-edged copy: mask values 0 to 254 turn black, so a half-transparent pixel
    // counts as opaque here. The greys survive in Mask itself.
    FillColorInMaskRange24(*Mask, WholeRect(*Mask), T, 0, 0, WholeRect(T), clBlack, 0, 254);
    int W = MW, H = MH;
    // A 1600 by 1200 mask is torn at 800 by 600, so dots of size 12 come out about 24 pixels wide
    // once enlarged.
    FitSizeInBox(W, H, TornEdgeMaxSide, TornEdgeMaxSide);
    ResizeBitmap(W, H, 1, T);
    TornEdgeMask(T, 12);
    ResizeBitmap(MW, MH, 1, T);
    // Enlarging blurs the edge; the threshold hardens it again before the light smoothing.
    Threshold24(T, 128, clBlack, clWhite, WholeRect(T));
    Smooth24(T, 100, WholeRect(T));
    // The larger, more transparent value wins, so the tear can only remove opacity and the old
    // greys stay.
    MaxMask24(T, *Mask, 0, 0, WholeRect(*Mask));
  } else {
    Passes.Split(3);
    // The dot size follows the side: 800 gives 11, and anything below 552 gives the minimum of 7.
    TornEdgeMask(*Mask, std::max(S / 69, 7));
    Smooth24(*Mask, 100, WholeRect(*Mask));
  }
}
