/*
 * Lays a masked colour picture over a rectangle of another picture, and also turns such a pair and
 * draws its thumbnail. RenderDecoration clips the rectangle, builds colour and mask at their final
 * size by tiling or resizing, and settles where they sit. The result then goes either into a layer
 * and its mask or straight onto the picture. Colour and mask go through the same steps so that
 * they stay aligned.
 */
#include "raster/effects/Decoration24.h"

#include <algorithm>

#include "platform/Numerics.h"
#include "raster/composite/LayerMerge24.h"
#include "raster/effects/Thumbnails24.h"
#include "raster/pixels/BitmapUtils.h"
#include "raster/pixels/Paste24.h"
#include "raster/resample/Resize24.h"
#include "raster/resample/Rotation24.h"

namespace {

constexpr TResizeQuality Bilinear = 1, Bicubic = 2, Filtered = 3;

TRect Whole(const TBitmap& B) { return TRect(0, 0, B.Width(), B.Height()); }

TBitmap Tiled(const TBitmap& Tile, int W, int H) {
  TBitmap T(W, H, pf24bit);
  FillPattern24(Tile, T, 0, 0, Whole(T));
  return T;
}

}  // namespace

void TurnDecoration(TBitmap& Colour, TBitmap& Mask, int Angle) {
  for (TBitmap* B : {&Colour, &Mask}) {
    if (B->Empty()) continue;
    if (Angle == 90) RotateBitmap90(*B, true);
    else if (Angle == 180) RotateBitmap180(*B);
    else if (Angle == 270) RotateBitmap90(*B, false);
  }
}

void DrawDecorationThumbnail(const TBitmap& Colour, const TBitmap& Mask, TBitmap& Thumb, TColor Face) {
  if (Colour.Empty() || Thumb.Empty()) return;
  TBitmap Card;
  MakePreviewSource(Colour, &Mask, 2 * Thumb.Width(), 2 * Thumb.Height(), Card);
  TRect Placed;
  DrawFramedThumbnail(Card, Thumb, clWhite, 2, 4, Face, Placed);
}

void RenderDecoration(const TBitmap& Colour, const TBitmap& Mask, TBitmap& Picture, TBitmap* LayerMask, TRect R,
                      const TDecorationParams& Params) {
  // Clipping comes first, so the stretch, the start of the tiling and the anchor all relate to the
  // part of R inside Picture, not to the R passed in.
  R = TRect(std::max(R.Left, 0), std::max(R.Top, 0), std::min(R.Right, Picture.Width()),
            std::min(R.Bottom, Picture.Height()));
  if (Colour.Empty() || Mask.Empty() || R.Right <= R.Left || R.Bottom <= R.Top) return;
  const int RW = R.Right - R.Left, RH = R.Bottom - R.Top;
  TBitmap C, M;
  TRect Placed(R.Left, R.Top, R.Right, R.Bottom);
  switch (Params.Mode) {
    case dmPattern:
      C = Tiled(Colour, RW, RH);
      M = Tiled(Mask, RW, RH);
      break;
    case dmPosition: {
      const int Scale = std::clamp(Params.Scale, 3, 30);
      // Scale counts tenths: a 50 pixel wide decoration at Scale 15 becomes 75 wide. A very small
      // one can round to 0, which the next line turns away.
      const int W = int(Round(Colour.Width() * Scale / 10.0)), H = int(Round(Colour.Height() * Scale / 10.0));
      if (W <= 0 || H <= 0) return;
      ResizeBitmapTo(W, H, Bicubic, C, Colour);
      ResizeBitmapTo(W, H, Bilinear, M, Mask);
      Placed = TRect(0, 0, W, H);
      // Placed may be larger than R when the scaled decoration is; R is still handed to the merge
      // or paste below as the limit.
      AlignRect(Placed, R, Params.Anchor);
      break;
    }
    default:
      ResizeBitmapTo(RW, RH, Filtered, C, Colour);
      ResizeBitmapTo(RW, RH, Bilinear, M, Mask);
      break;
  }
  if (C.Empty() || M.Empty()) return;
  const int Opacity = std::clamp(Params.Opacity, 10, 100);
  if (LayerMask && !LayerMask->Empty())
    MergeLayerRegion(C, &M, Whole(C), Picture, LayerMask, Placed.Left, Placed.Top, R, Opacity);
  else
    PasteRegionMaskedOpacity24(C, Whole(C), Picture, Placed.Left, Placed.Top, R, Opacity, &M);
}
