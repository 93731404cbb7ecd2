/*
 * Darkens an L-shaped band along the right and bottom edges of a rectangle, in a 24-bit bitmap or
 * on a canvas. The two Draw functions check the input, move the rectangle's left and top edges by
 * the size, then run the hard or the soft geometry. That geometry exists once, as templates that
 * call back for every rectangle to paint; the callback either darkens pixels with noise or fills a
 * flat colour. The noise relies on the random generator, which DrawBitmapShadow alone seeds here.
 */
#include "raster/effects/Shadows24.h"

#include <algorithm>
#include <cstdint>

#include "platform/Numerics.h"
#include "raster/pixels/ColorUtils.h"
#include "raster/internal/PixelMix24.h"
#include "raster/pixels/RectUtils.h"

namespace {

// Far beyond any picture, yet safe to add a few pixels to: huge sizes cannot overflow.
constexpr int64_t kFar = int64_t(1) << 30;
// The sum is formed in 64 bits and clamped before narrowing: 100 plus a Size of 2147483647 gives
// 1073741824 instead of wrapping negative.
int Add(int a, int64_t b) { return int(std::clamp(int64_t(a) + b, -kFar, kFar)); }

// Darken(X1, Y1, X2, Y2, Percent) darkens or fills one small rectangle.
template <class Darken>
void HardShadow(const TRect& R, int Size, int Percent, Darken darken) {
  // For R = (15, 15, 50, 30) and Size 5 this band covers x 15..55, y 30..35 and the next x 50..55,
  // y 15..30. The second stops at R.Bottom so that the shared corner is darkened once.
  darken(R.Left, R.Bottom, Add(R.Right, Size), Add(R.Bottom, Size), Percent);
  darken(R.Right, R.Top, Add(R.Right, Size), R.Bottom, Percent);
}

// Row B and column Ri ramp up over their first four pixels: q = 50 gives 10, 20, 30, 40, then 50.
// Once the ring reaches (cx, cy), the ends beyond that point fade as well.
template <class Darken>
void Ring(const TRect& R, int q, int cx, int cy, Darken darken) {
  const int L = R.Left, T = R.Top, Ri = R.Right, B = R.Bottom;
  const bool corner = !(Ri < cx || B < cy);
  // Without a soft corner the row runs through Ri and the column stops above B, so the corner
  // pixel belongs to the row alone.
  if (!corner) {
    cx = Ri + 1;
    cy = B;
  }
  for (int i = 0; i < 4; ++i) darken(L + i, B, L + i + 1, B + 1, q * 2 * (i + 1) / 10);
  darken(L + 4, B, cx, B + 1, q);
  for (int i = 0; i < 4; ++i) darken(Ri, T + i, Ri + 1, T + i + 1, q * 2 * (i + 1) / 10);
  darken(Ri, T + 4, Ri + 1, cy, q);
  if (!corner) return;
  darken(cx, B, cx + 1, B + 1, q * 8 / 10);
  // After the 80 percent at cx the row falls to 60, 40 and 20. It may include Ri, while the column
  // loop stays above B, so pixel (Ri, B) is not darkened twice.
  for (int i = 1; i <= 3 && cx + i <= Ri; ++i) darken(cx + i, B, cx + i + 1, B + 1, q * (8 - 2 * i) / 10);
  for (int i = 0; i <= 3 && cy + i < B; ++i) darken(Ri, cy + i, Ri + 1, cy + i + 1, q * (8 - 2 * i) / 10);
}

// Visible is where drawing can show: rings wholly outside it are skipped.
template <class Darken>
void SoftShadow(TRect R, int s, int p, const TRect& Visible, Darken darken) {
  int n = s;
  if (s > 4) {
    // The last four rings are kept for the fade. Without the jump and the early return, a huge s
    // would step through every ring.
    for (int left = s - 4; left > 0;) {
      // Once the ring's row and column are both past the visible area, so are all later ones.
      if (R.Right >= Visible.Right && R.Bottom >= Visible.Bottom) return;
      // Rings whose row and column both lie before it draw nothing.
      const int skip = std::min({Visible.Left - R.Right, Visible.Top - R.Bottom, left});
      if (skip > 0) {
        R.Right += skip;
        R.Bottom += skip;
        left -= skip;
        continue;
      }
      Ring(R, p, 9999, 9999, darken);
      ++R.Right;
      ++R.Bottom;
      --left;
    }
    n = 4;
  }
  // The corner stays pinned here while R grows, so ring k reaches k - 1 pixels past it.
  const int cx = R.Right, cy = R.Bottom;
  for (int k = 1; k <= n; ++k) {
    // p = 50 and n = 4 give 40, 30, 20, 10. The division truncates, so with p below n + 1 the
    // rings all keep strength p. The break only matters for p <= 0.
    const int q = p - k * (p / (n + 1));
    if (q <= 0) break;
    Ring(R, q, cx, cy, darken);
    ++R.Right;
    ++R.Bottom;
  }
}

// The closure keeps a reference, so it must not outlive Picture.
auto BitmapDarken(TBitmap& Picture) {
  return [&Picture](int X1, int Y1, int X2, int Y2, int Percent) { DarkenRectNoise24(Picture, X1, Y1, X2, Y2, Percent); };
}
auto CanvasDarken(TCanvas& Canvas, TColor Colour) {
  return [&Canvas, Colour](int X1, int Y1, int X2, int Y2, int Percent) {
    FillDarkenedRect(Canvas, X1, Y1, X2, Y2, Percent, Colour);
  };
}

// Rect is normalised in place even when the answer is false.
bool UsableShadow(TRect& Rect, int Size, int Percent) {
  Rect = NormalizeRect(Rect);
  return !Rect.IsEmpty() && Size > 0 && Percent > 0 && Percent <= 100;
}

// Right and Bottom stay at the object's edges, where the shadow begins: (10, 10, 50, 30) with Size
// 5 becomes (15, 15, 50, 30).
void ShiftForShadow(TRect& Rect, int Size) {
  Rect.Left = Add(Rect.Left, Size);
  Rect.Top = Add(Rect.Top, Size);
}

}  // namespace

void DarkenRectNoise24(TBitmap& Picture, int X1, int Y1, int X2, int Y2, int Percent) {
  if (!pixmix::Is24(Picture)) return;
  X1 = std::max(X1, 0);
  Y1 = std::max(Y1, 0);
  X2 = std::min(X2, Picture.Width());
  Y2 = std::min(Y2, Picture.Height());
  if (X1 >= X2 || Y1 >= Y2) return;
  for (int y = Y1; y < Y2; ++y) {
    uint8_t* p = pixmix::Row(Picture, y) + 3 * X1;
    uint8_t* end = p + 3 * (X2 - X1);
    // Each channel byte draws its own noise: v = 200 at 40 percent lands in 117..123.
    for (; p < end; ++p) {
      const int v = *p;
      *p = uint8_t(std::clamp(v - Percent * v / 100 + Random(7) - 3, 0, 255));
    }
  }
}

// The canvas keeps the brush set here; the caller's colour, style and pattern are not restored.
void FillDarkenedRect(TCanvas& Canvas, int X1, int Y1, int X2, int Y2, int Percent, TColor Colour) {
  Canvas.Brush.Color = MixColors(Colour, clBlack, Percent);
  Canvas.Brush.Style = bsSolid;
  Canvas.Brush.Bitmap = nullptr;
  Canvas.FillRect(TRect(X1, Y1, X2, Y2));
}

void HardShadowBitmap(TBitmap& Picture, TRect Rect, int Size, int Percent) {
  HardShadow(Rect, Size, Percent, BitmapDarken(Picture));
}

void HardShadowCanvas(TCanvas& Canvas, TRect Rect, int Size, int Percent, TColor Colour) {
  HardShadow(Rect, Size, Percent, CanvasDarken(Canvas, Colour));
}

void ShadowRingBitmap(TBitmap& Picture, TRect Rect, int Percent, int CornerX, int CornerY) {
  Ring(Rect, Percent, CornerX, CornerY, BitmapDarken(Picture));
}

void ShadowRingCanvas(TCanvas& Canvas, TRect Rect, int Percent, int CornerX, int CornerY, TColor Colour) {
  Ring(Rect, Percent, CornerX, CornerY, CanvasDarken(Canvas, Colour));
}

void SoftShadowBitmap(TBitmap& Picture, TRect Rect, int Size, int Percent) {
  SoftShadow(Rect, Size, Percent, GraphicRect(Picture), BitmapDarken(Picture));
}

void SoftShadowCanvas(TCanvas& Canvas, TRect Rect, int Size, int Percent, TColor Colour) {
  SoftShadow(Rect, Size, Percent, Canvas.ClipRect(), CanvasDarken(Canvas, Colour));
}

void DrawBitmapShadow(TBitmap& Picture, TRect Rect, int Size, int Percent, bool Soft) {
  if (!pixmix::Is24(Picture) || !UsableShadow(Rect, Size, Percent)) return;
  if (Rect.Right >= Picture.Width() || Rect.Bottom >= Picture.Height()) return;
  ShiftForShadow(Rect, Size);
  // Seeded once per shadow, since reseeding from the clock for each small rectangle could repeat
  // the same noise.
  Randomize();
  if (Soft) SoftShadowBitmap(Picture, Rect, Size, Percent);
  else HardShadowBitmap(Picture, Rect, Size, Percent);
}

void DrawCanvasShadow(TCanvas& Canvas, TRect Rect, int Size, int Percent, TColor Colour, bool Soft,
                      bool FillCorners) {
  if (!UsableShadow(Rect, Size, Percent)) return;
  // Copied before the shift, because the corner squares need the original Left and Top.
  const TRect Object = Rect;
  ShiftForShadow(Rect, Size);
  if (Soft) SoftShadowCanvas(Canvas, Rect, Size, Percent, Colour);
  else HardShadowCanvas(Canvas, Rect, Size, Percent, Colour);
  if (!FillCorners) return;
  Canvas.Brush.Color = Colour;
  Canvas.Brush.Style = bsSolid;
  Canvas.Brush.Bitmap = nullptr;
  Canvas.FillRect(TRect(Object.Right, Object.Top, Add(Object.Right, Size), Add(Object.Top, Size)));
  Canvas.FillRect(TRect(Object.Left, Object.Bottom, Add(Object.Left, Size), Add(Object.Bottom, Size)));
}
