/*
 * Paints colour ramps by splitting the clipped rectangle into lines, pixels or frames and giving
 * each its own colour and strength. Linear ramps tint one row or column at a time, while diagonal
 * ones draw overlapping canvas lines, which works only at full opacity. Partly opaque diagonals
 * and layer gradients therefore draw two scratch pictures, a grey opacity ramp and a colour ramp,
 * and combine them with the target in one step. Clipping comes before the steps are counted, so a
 * gradient spans the visible part of its rectangle.
 */
#include "raster/effects/Gradients24.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/Canvas.h"
#include "platform/Numerics.h"
#include "raster/composite/LayerMerge24.h"
#include "raster/kernels/Filtres24.h"
#include "raster/pixels/ColorUtils.h"
#include "raster/pixels/FilterEvent.h"
#include "raster/pixels/Geometry.h"
#include "raster/pixels/Paste24.h"
#include "raster/internal/PixelMix24.h"
#include "raster/pixels/RectUtils.h"

namespace {

// Signed, because the end colour minus the start colour may be negative.
struct TRGB {
  int R, G, B;
};
TRGB Channels(TColor C) {
  C = ColorToRGB(C);
  return {GetRValue(C), GetGValue(C), GetBValue(C)};
}

// FillDiagonalGradient indexes its corner table with Kind - 6, which this range keeps within 0..3.
bool IsDiagonal(TGradientKind Kind) { return Kind >= 6 && Kind <= 9; }

// 100 % is black (full effect), 0 % white.
TColor OpacityGrey(int Opacity) {
  // Opacity 50 gives 255 - 127 = 128; callers clamp to 0..100 first, so the grey stays within a
  // byte.
  const int g = 255 - Opacity * 255 / 100;
  return RGB(g, g, g);
}

}  // namespace

void FillLinearGradient(TBitmap& Picture, TColor Colour1, int Opacity1, TColor Colour2, int Opacity2,
                        TGradientKind Kind, TRect Rect) {
  ClipRectToGraphic(Rect, Picture);
  if (Rect.IsEmpty() || !pixmix::Is24(Picture)) return;
  Opacity1 = std::clamp(Opacity1, 0, 100);
  Opacity2 = std::clamp(Opacity2, 0, 100);
  if (Opacity1 == 0 && Opacity2 == 0) return;
  const bool vertical = Kind == 1 || Kind == 3 || Kind == 5;
  // Running from the far side is the same ramp with its ends exchanged, opacities included.
  if (Kind == 4 || Kind == 5) {
    std::swap(Colour1, Colour2);
    std::swap(Opacity1, Opacity2);
  }
  const TRGB s = Channels(Colour1), e = Channels(Colour2);
  const int n = vertical ? Rect.Height() : Rect.Width();
  TProgressRun run(n);
  if (!run.Go()) return;
  for (int o = 0; o < n; ++o) {
    if (!run.Step(o)) break;
    const TColor c = RGB(s.R + o * (e.R - s.R) / n, s.G + o * (e.G - s.G) / n, s.B + o * (e.B - s.B) / n);
    // From 100 to 0 over 4 lines the strengths are 100, 75, 50 and 25.
    const int a = Opacity1 + o * (Opacity2 - Opacity1) / n;
    const TRect line = vertical ? TRect(Rect.Left, Rect.Top + o, Rect.Right, Rect.Top + o + 1)
                                : TRect(Rect.Left + o, Rect.Top, Rect.Left + o + 1, Rect.Bottom);
    TintToColor24(Picture, c, a, line);
  }
}

void FillDiagonalGradient(TBitmap& Picture, TColor Colour1, TColor Colour2, TGradientKind Kind, bool Half, TRect Rect) {
  if (!IsDiagonal(Kind)) return;
  ClipRectToGraphic(Rect, Picture);
  if (Rect.IsEmpty()) return;
  const int w = Rect.Width(), h = Rect.Height();
  // A 30 x 40 rectangle has D = 50, so 50 steps of 1.2 across and 1.6 down. The last line would
  // cut the edges at 60 and 80, twice the size, and so pass through the far corner. Half takes 25
  // steps of the same pitch and ends on the other diagonal. Neighbouring lines lie at most about a
  // pixel apart, so the 2-pixel pen leaves no gaps.
  const double D = std::sqrt(double(w) * w + double(h) * h);
  const int d = int(Half ? Ceil(D / 2) : Ceil(D));
  const double stepX = (Half ? w : 2.0 * w) / d, stepY = (Half ? h : 2.0 * h) / d;
  TProgressRun run(d);
  if (!run.Go()) return;
  const TRGB s = Channels(Colour1), e = Channels(Colour2);
  const double dR = double(e.R - s.R) / d, dG = double(e.G - s.G) / d, dB = double(e.B - s.B) / d;

  TCanvas& canvas = Picture.Canvas();
  // Pen and clip belong to the picture's canvas and are put back at the end. The clip is needed
  // because the lines run up to twice the width and height of Rect.
  const TPen pen = canvas.Pen;
  const TRect clip = canvas.ClipRect();
  canvas.Pen.Style = psSolid;
  canvas.Pen.Mode = pmCopy;
  canvas.Pen.Width = 2;
  canvas.SetClipRect(Rect);
  const int L = Rect.Left, T = Rect.Top, R = Rect.Right, B = Rect.Bottom;
  // The corners go round the rectangle, so the opposite one is two places on: kind 7 starts at
  // index 1, bottom-left, and ends at index 3, top-right.
  const TPoint start[4] = {{L, T}, {L, B - 1}, {R - 1, B - 1}, {R - 1, T}};
  const TPoint& first = start[Kind - 6];
  const TPoint& last = start[(Kind - 6 + 2) % 4];
  canvas.SetPixel(first.X, first.Y, ColorToRGB(Colour1));
  // A full run leaves the far corner to the SetPixel after the loop. For a 1 x 1 rectangle d is 2,
  // no line is drawn and the pixel ends as Colour2.
  const int lastStep = Half ? d - 1 : d - 2;
  for (int o = 1; o <= lastStep; ++o) {
    // Leaving by break, not return, still restores the pen and the clip.
    if (!run.Step(o)) break;
    canvas.Pen.Color = RGB(int(Round(s.R + o * dR)), int(Round(s.G + o * dG)), int(Round(s.B + o * dB)));
    const int X = int(Round(o * stepX)), Y = int(Round(o * stepY));
    switch (Kind) {
      case 6: canvas.MoveTo(L, T + Y); canvas.LineTo(L + X, T); break;
      case 7: canvas.MoveTo(L, B - Y - 1); canvas.LineTo(L + X, B - 1); break;
      // The canvas puts line ends on pixel corners and a 2-pixel line runs
      // between the two rows (columns) next to it; toward the bottom-right corner
      // the lines are moved one pixel further so they cover the corner's pixels.
      case 8: canvas.MoveTo(R - X, B); canvas.LineTo(R, B - Y); break;
      default: canvas.MoveTo(R - X - 1, T); canvas.LineTo(R - 1, T + Y); break;
    }
  }
  if (!Half) canvas.SetPixel(last.X, last.Y, ColorToRGB(Colour2));
  canvas.Pen = pen;
  canvas.SetClipRect(clip);
}

void FillDiagonalGradientOpacity(TBitmap& Picture, TColor Colour1, int Opacity1, TColor Colour2, int Opacity2,
                                 TGradientKind Kind, TRect Rect) {
  ClipRectToGraphic(Rect, Picture);
  if (Rect.IsEmpty() || !pixmix::Is24(Picture)) return;
  Opacity1 = std::clamp(Opacity1, 0, 100);
  Opacity2 = std::clamp(Opacity2, 0, 100);
  if (Opacity1 == 0 && Opacity2 == 0) return;
  // Without transparency the lines can go straight onto the picture, with no scratch pictures.
  if (Opacity1 == 100 && Opacity2 == 100) {
    FillDiagonalGradient(Picture, Colour1, Colour2, Kind, false, Rect);
    return;
  }
  TProgressPasses passes(2);
  TBitmap ramp, colour;
  // Both scratch pictures have the full size of Picture, so one Rect fits all three. White in the
  // ramp stands for no effect.
  NewBitmap24(ramp, Picture.Width(), Picture.Height(), clWhite);
  NewBitmap24(colour, Picture.Width(), Picture.Height(), clWhite);
  // The lines overlap, so blending them directly at partial opacity would tint some pixels twice.
  // Here opaque greys overwrite each other and the opacity is applied once, in the paste.
  FillDiagonalGradient(ramp, OpacityGrey(Opacity1), OpacityGrey(Opacity2), Kind, false, Rect);
  FillDiagonalGradient(colour, Colour1, Colour2, Kind, false, Rect);
  PasteRegionMasked24(colour, GraphicRect(colour), Picture, 0, 0, Rect, &ramp);
}

void FillGradient(TBitmap& Picture, TColor Colour1, int Opacity1, TColor Colour2, int Opacity2, TGradientKind Kind,
                  TRect Rect) {
  if (IsDiagonal(Kind)) FillDiagonalGradientOpacity(Picture, Colour1, Opacity1, Colour2, Opacity2, Kind, Rect);
  else FillLinearGradient(Picture, Colour1, Opacity1, Colour2, Opacity2, Kind, Rect);
}

void FillLayerGradient(TBitmap& Picture, TBitmap* Mask, TColor Colour1, int Opacity1, TColor Colour2, int Opacity2,
                       TGradientKind Kind, TRect Rect) {
  ClipRectToGraphic(Rect, Picture);
  if (Rect.IsEmpty() || !pixmix::Is24(Picture)) return;
  if (Mask == nullptr || Mask->Empty()) {
    FillGradient(Picture, Colour1, Opacity1, Colour2, Opacity2, Kind, Rect);
    return;
  }
  Opacity1 = std::clamp(Opacity1, 0, 100);
  Opacity2 = std::clamp(Opacity2, 0, 100);
  if (Opacity1 == 0 && Opacity2 == 0) return;
  // At full opacity the layer's pixels are replaced outright.
  auto fullGradient = [&](TBitmap& Target, TColor C1, TColor C2) {
    // Linear kinds run at 100 percent here even for the ramp, since the opacity is already in its
    // greys. Both ramps get the same Kind, so colour and opacity stay aligned when kinds 4 and 5
    // swap their ends.
    if (IsDiagonal(Kind)) FillDiagonalGradient(Target, C1, C2, Kind, false, Rect);
    else FillLinearGradient(Target, C1, 100, C2, 100, Kind, Rect);
  };
  if (Opacity1 == 100 && Opacity2 == 100) {
    fullGradient(Picture, Colour1, Colour2);
    // Black is 0 in the mask, which makes the replaced pixels opaque.
    TintToColor24(*Mask, clBlack, 100, Rect);
    return;
  }
  TProgressPasses passes(2);
  TBitmap ramp, colour;
  NewBitmap24(ramp, Picture.Width(), Picture.Height(), clWhite);
  NewBitmap24(colour, Picture.Width(), Picture.Height(), clWhite);
  fullGradient(ramp, OpacityGrey(Opacity1), OpacityGrey(Opacity2));
  fullGradient(colour, Colour1, Colour2);
  // The ramp acts as the coverage of the colour picture, and the merge works on the layer's pixels
  // and mask together.
  MergeLayerRegion(colour, &ramp, GraphicRect(colour), Picture, Mask, 0, 0, Rect, 100);
}

void FillRadialGradient(TBitmap& Picture, TColor Colour, int X, int Y, int Radius, int Hardness, TRect Rect) {
  ClipRectToGraphic(Rect, Picture);
  if (Rect.IsEmpty() || !pixmix::Is24(Picture) || Radius <= 0) return;
  // The disc's box in 64 bits: a huge radius must not wrap around.
  const int64_t r = Radius;
  const TRect disc(int(std::max<int64_t>(X - r, INT32_MIN)), int(std::max<int64_t>(Y - r, INT32_MIN)),
                   int(std::min<int64_t>(X + r + 1, INT32_MAX)), int(std::min<int64_t>(Y + r + 1, INT32_MAX)));
  TRect box;
  if (!IntersectRect(box, Rect, disc)) return;
  TProgressRun run(box.Height());
  if (!run.Go()) return;
  // With r = 10 and Hardness 50 the core is 5: distance 5 gets 100 percent, distance 7 gets 3 *
  // 100 / 5 = 60. From Hardness 100 on, the core takes in the whole disc and the division is never
  // reached.
  const int64_t core = int64_t(Hardness) * r / 100;
  const TPixel24 c = ColorToPixel24(Colour);
  for (int y = box.Top; y < box.Bottom; ++y) {
    if (!run.Step(y - box.Top)) break;
    uint8_t* row = pixmix::Row(Picture, y);
    for (int x = box.Left; x < box.Right; ++x) {
      const int64_t e = IntDistance(x, y, X, Y);
      // The corners of the box lie outside the disc and stay as they are.
      if (e >= r) continue;
      // e < r, so e <= core whenever r - core could be 0.
      const int p = e <= core ? 100 : int((r - e) * 100 / (r - core));
      TPixel24 q = ReadPixel24(row, x);
      MixPixel24(q, p, c);
      WritePixel24(row, x, q);
    }
  }
}

void DrawHueSpectrum(TBitmap& Picture, uint8_t Vertical) {
  if (Vertical > 1 || Picture.Empty() || !pixmix::Is24(Picture)) return;
  const int n = Vertical ? Picture.Height() : Picture.Width();
  for (int i = 0; i < n; ++i) {
    // i stays below n, so the hue stays below 360 and red does not return at the end; the 64-bit
    // product cannot overflow.
    const TColor c = HSVToColor(int(int64_t(i) * 360 / n), 255, 255);
    TintToColor24(Picture, c, 100, Vertical ? TRect(0, i, Picture.Width(), i + 1) : TRect(i, 0, i + 1, Picture.Height()));
  }
}

void DrawBevelFrames(TBitmap& Picture, TRect Rect, TColor TopColour, TColor LeftColour, TColor RightColour,
                     TColor BottomColour, int Count, int Percent) {
  Rect = NormalizeRect(Rect);
  if (Rect.IsEmpty() || Count <= 0) return;
  for (int i = 0; i < Count; ++i) {
    // Growing before drawing puts the first frame just outside Rect, whose own pixels stay
    // untouched: 10..20 gives a frame with edges 9 and 21.
    InflateRect(Rect, 1, 1);
    const int L = Rect.Left, T = Rect.Top, R = Rect.Right, B = Rect.Bottom;
    // Once every edge lies outside the picture, so do all later frames.
    if (L < 0 && T < 0 && R > Picture.Width() && B > Picture.Height()) break;
    // The four strips do not overlap, so no pixel is tinted twice at a partial Percent. The left
    // strip owns both left corners, the top one the top-right and the bottom one the bottom-right.
    TintToColor24(Picture, TopColour, Percent, TRect(L + 1, T, R, T + 1));
    TintToColor24(Picture, LeftColour, Percent, TRect(L, T, L + 1, B));
    TintToColor24(Picture, RightColour, Percent, TRect(R - 1, T + 1, R, B - 1));
    TintToColor24(Picture, BottomColour, Percent, TRect(L + 1, B - 1, R, B));
  }
}

void DrawBevel3D(TBitmap& Picture, TRect Rect, int Count, int Percent, bool Pressed) {
  const TColor light = RGB(204, 204, 204), dark = RGB(34, 34, 34);
  // Pressed exchanges the colours of opposite edges, so the light seems to fall from the bottom
  // right.
  if (Pressed) DrawBevelFrames(Picture, Rect, clBlack, dark, light, clWhite, Count, Percent);
  else DrawBevelFrames(Picture, Rect, clWhite, light, dark, clBlack, Count, Percent);
}
