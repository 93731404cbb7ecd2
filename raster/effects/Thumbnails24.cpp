/*
 * Paints framed thumbnails and prepares the reduced pictures, rectangles and masks a preview works
 * on. Sizes come from FitSizeInBox and fall back to the picture's own when that would enlarge it.
 * Each bitmap routine prepares its target first and stretches into it last, so an empty input
 * still leaves a prepared target.
 */
#include "raster/effects/Thumbnails24.h"

#include <algorithm>

#include "platform/Canvas.h"
#include "platform/Numerics.h"
#include "raster/effects/Shadows24.h"
#include "raster/pixels/Geometry.h"
#include "raster/pixels/Paste24.h"
#include "raster/pixels/RectUtils.h"
#include "raster/resample/ScaledPaste24.h"

void DrawFramedThumbnail(const TBitmap& Source, TBitmap& Dest, TColor BackColour, int Margin, int ShadowSize,
                         TColor OuterColour, TRect& ImageRect) {
  ImageRect = TRect();
  TBitmap holder;
  // Resolved before Dest is converted and filled, so that Source and Dest may be the same bitmap.
  const TBitmap& src = Unaliased24(Source, Dest, holder);
  Dest.SetPixelFormat(pf24bit);
  TRect r = GraphicRect(Dest);
  TCanvas& canvas = Dest.Canvas();
  canvas.Brush.Style = bsSolid;
  if (ShadowSize > 0) {
    Dest.FillColor(OuterColour);
    r.Right -= ShadowSize;
    r.Bottom -= ShadowSize;
    DrawBitmapShadow(Dest, r, ShadowSize, 70, true);
  }
  // Filled after the shadow, so the area covers whatever the shadow left inside r.
  canvas.Brush.Color = BackColour;
  canvas.FillRect(r);
  if (ShadowSize > 0 && !r.IsEmpty()) {
    canvas.Brush.Color = 0xCCCCCC;
    canvas.FillRect(TRect(r.Left, r.Top, r.Right - 1, r.Top + 1));
    canvas.FillRect(TRect(r.Left, r.Top, r.Left + 1, r.Bottom - 1));
    // The dark edges run full length and take the top right and bottom left corners, which the
    // light ones stop short of.
    canvas.Brush.Color = 0x555555;
    canvas.FillRect(TRect(r.Right - 1, r.Top, r.Right, r.Bottom));
    canvas.FillRect(TRect(r.Left, r.Bottom - 1, r.Right, r.Bottom));
    InflateRect(r, -1, -1);
  }
  if (Margin > 0) InflateRect(r, -Margin, -Margin);
  if (src.Empty()) return;
  int w = src.Width(), h = src.Height();
  FitSizeInBox(w, h, r.Width(), r.Height());
  // A very long, thin picture may shrink to nothing on one side; one pixel is kept.
  w = std::max(w, 1);
  h = std::max(h, 1);
  if (w > src.Width() || h > src.Height()) {
    w = src.Width();
    h = src.Height();
  }
  // With Dest 100 x 80, shadow 4 and margin 5, r is 84 x 64 at (6, 6); an image of 84 x 42 lands
  // at (6, 17).
  ImageRect = Bounds(r.Left + (r.Width() - w) / 2, r.Top + (r.Height() - h) / 2, w, h);
  StretchRegionBicubic24(src, GraphicRect(src), Dest, ImageRect, GraphicRect(Dest));
}

void MakePreviewSource(const TBitmap& Picture, const TBitmap* Mask, int BoxW, int BoxH, TBitmap& Target) {
  int W = Picture.Width(), H = Picture.Height();
  FitSizeInBox(W, H, BoxW, BoxH);
  if (W > Picture.Width() || H > Picture.Height()) {
    W = Picture.Width();
    H = Picture.Height();
  }
  NewBitmap24(Target, W, H, clWhite);
  if (Picture.Empty()) return;
  // An empty mask counts as none.
  const TBitmap* M = Mask && !Mask->Empty() ? Mask : nullptr;
  StretchRegionMasked24(Picture, GraphicRect(Picture), Target, GraphicRect(Target), GraphicRect(Target), M);
}

// Edges are rounded separately, so touching rectangles still touch, but a thin one may become
// empty: at 200 to 50, 20..21 gives 5..5.
TRect ScaleRectToPreview(TRect R, int Width, int Height, const TBitmap& Target) {
  if (Width <= 0 || Height <= 0) return TRect();
  const double SX = double(Target.Width()) / Width, SY = double(Target.Height()) / Height;
  return TRect(int(Round(R.Left * SX)), int(Round(R.Top * SY)), int(Round(R.Right * SX)), int(Round(R.Bottom * SY)));
}

// Target is remade before Mask is read, so they must be different bitmaps. An empty Mask leaves
// Target black, which as a mask shows everything.
void StretchMaskNearest(const TBitmap& Mask, int Width, int Height, TBitmap& Target) {
  NewBitmap24(Target, Width, Height, clBlack);
  if (Mask.Empty()) return;
  TBitmap Holder;
  const TBitmap* M = &Mask;
  if (Mask.PixelFormat() != pf24bit) {
    CopyBitmap24(Mask, Holder);
    M = &Holder;
  }
  StretchRegion24(*M, GraphicRect(*M), Target, GraphicRect(Target), GraphicRect(Target));
}
