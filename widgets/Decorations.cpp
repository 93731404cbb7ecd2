/*
 * Builds its decorations mainly from one-pixel solid strips. System colours go through ColorToRGB
 * before any mixing, Between then works out the shade for a row or column, and Fill paints it. The
 * panel gradient, gloss and gripper column painters ask Clipped first and return when the canvas's
 * clip rectangle misses their target. Nothing is remembered between calls, but the canvas's brush
 * and pen stay as the last Fill or Line left them. DrawMyBevel sits on top and picks among the
 * other painters by style.
 */
#include "widgets/Decorations.h"

#include <algorithm>

#include "raster/effects/Shadows24.h"
#include "raster/pixels/ColorUtils.h"
#include "widgets/ThemeFlags.h"

namespace {
// Style and bitmap are reset along with the colour, because a pattern left in the brush by earlier
// drawing would otherwise show in the fill. The brush is not put back afterwards.
void Fill(TCanvas& c, const TRect& r, TColor color) {
  c.Brush.Style = bsSolid;
  c.Brush.Bitmap = nullptr;
  c.Brush.Color = ColorToRGB(color);
  c.FillRect(r);
}

// start + step * (end - start) / steps per channel, truncating toward zero.
TColor Between(TColor start, TColor end, int step, int steps) {
  // Multiplying before dividing keeps the precision: from 200 to 100 at step 1 of 3 gives 200 +
  // (-100 / 3) = 167. steps must not be 0, which each caller ensures by its own guard or loop
  // bound.
  auto ch = [&](int a, int b) { return a + step * (b - a) / steps; };
  return RGB(ch(GetRValue(start), GetRValue(end)), ch(GetGValue(start), GetGValue(end)),
             ch(GetBValue(start), GetBValue(end)));
}

bool Clipped(TCanvas& c, const TRect& r, TRect& out) { return IntersectRect(out, r, c.ClipRect()); }

void Line(TCanvas& c, TColor color, int x1, int y1, int x2, int y2) {
  c.Pen.Color = ColorToRGB(color);
  c.Pen.Width = 1;
  c.Pen.Style = psSolid;
  c.Pen.Mode = pmCopy;
  c.MoveTo(x1, y1);
  c.LineTo(x2, y2);
}
}  // namespace

void TileBitmap(TCanvas& Canvas, const TRect& Rect, const TBitmap& Bitmap) {
  const int bw = Bitmap.Width(), bh = Bitmap.Height();
  if (bw <= 0 || bh <= 0) return;
  // CopyRect needs the source's canvas, reached here through a non-const reference; the bitmap is
  // only read.
  TBitmap& source = const_cast<TBitmap&>(Bitmap);
  for (int y = Rect.Top; y <= Rect.Bottom; y += bh)
    for (int x = Rect.Left; x <= Rect.Right; x += bw) {
      // The last column and row are cut to what is left: a 25 pixel wide area with a 10 pixel tile
      // gets pieces of 10, 10 and 5. When the tile fits exactly, the loop's <= brings one more
      // round of size 0, which the next line skips.
      const int w = std::min(bw, Rect.Right - x), h = std::min(bh, Rect.Bottom - y);
      if (w <= 0 || h <= 0) continue;
      Canvas.CopyRect(TRect(x, y, x + w, y + h), source.Canvas(), TRect(0, 0, w, h));
    }
}

void DrawGradientBar(TCanvas& Canvas, const TRect& Rect, TColor StartColor, TColor EndColor, bool Horizontal) {
  const TColor a = ColorToRGB(StartColor), b = ColorToRGB(EndColor);
  // The bar is one fill per pixel along its direction, so an empty or inverted rectangle gives n
  // <= 0 and draws nothing.
  const int n = Horizontal ? Rect.Width() : Rect.Height();
  for (int d = 0; d < n; ++d) {
    const TColor c = Between(a, b, d, n);
    if (Horizontal)
      Fill(Canvas, TRect(Rect.Left + d, Rect.Top, Rect.Left + d + 1, Rect.Bottom), c);
    else
      Fill(Canvas, TRect(Rect.Left, Rect.Top + d, Rect.Right, Rect.Top + d + 1), c);
  }
}

void DrawPanelGradient(TCanvas& Canvas, TColor Color, const TRect& Rect, int Offset, int Period) {
  TRect r;
  if (Period <= 0 || !Clipped(Canvas, Rect, r)) return;
  const TColor base = ColorToRGB(Color);
  const TColor dark = MixColors(base, clBlack, 7), light = MixColors(base, clWhite, 37);
  for (int y = r.Top; y < r.Bottom; ++y) {
    // The phase is counted from Rect.Top and not from the clipped r.Top, so a partial repaint
    // meets its neighbours without a seam. With Period 10 and Offset -3 the first row gives -3,
    // which becomes 7.
    int k = (y - Rect.Top + Offset) % Period;
    if (k < 0) k += Period;  // rows above the start keep their place in the cycle
    Fill(Canvas, TRect(r.Left, y, r.Right, y + 1), Between(dark, light, k, Period));
  }
}

// Paints the one band that holds the top visible row. The upper half fades from a light tint to
// the base colour; the lower half starts again darker than the base and ends slightly lighter, and
// that jump makes the gloss. A Height of 1 or less is refused because half would be 0 and Between
// divides by it.
void DrawGlossBand(TCanvas& Canvas, TColor Color, const TRect& Rect, int Offset, int Height) {
  TRect r;
  if (Height <= 1 || !Clipped(Canvas, Rect, r)) return;
  const TColor base = ColorToRGB(Color);
  // Bands lie on a grid counted from the canvas's row 0, not from Rect. With Height 24, Offset 0
  // and r.Top 30 the band starts at 24, changes halves at 36 and ends at 48 or at r.Bottom, so
  // painting begins 6 rows into the upper fade.
  const int s = Height * (r.Top / Height) - Offset % Height;
  const int half = Height / 2, m = s + half, end = std::min(r.Bottom, s + Height);
  const TColor top = MixColors(base, clWhite, 67);
  const TColor low = MixColors(base, clBlack, 33), lowEnd = MixColors(base, clWhite, 12);
  for (int y = r.Top; y < std::min(m, end); ++y)
    Fill(Canvas, TRect(r.Left, y, r.Right, y + 1), Between(top, base, y - s, half));
  for (int y = std::max(r.Top, m); y < end; ++y)
    Fill(Canvas, TRect(r.Left, y, r.Right, y + 1), Between(low, lowEnd, y - m, Height - half));
}

void DrawGlossPanel(TCanvas& Canvas, TColor Color, const TRect& Rect, int RowHeight) {
  TRect r;
  if (!Clipped(Canvas, Rect, r)) return;
  if (r.Top < RowHeight) DrawGlossBand(Canvas, Color, r, 0, RowHeight);
  if (RowHeight < r.Bottom) {
    // DrawGlossBand stops at the end of its band, so the rows from RowHeight on need a second call
    // whose top lies in the next band.
    r.Top = std::max(r.Top, RowHeight);
    DrawGlossBand(Canvas, Color, r, 0, RowHeight);
  }
}

void DrawSeparatorLine(TCanvas& Canvas, TColor Color, int Y, int Right) {
  if (!ColouredSeparators || Color == clNone) {
    Fill(Canvas, TRect(0, Y, Right, Y + 1), clBtnShadow);
    Fill(Canvas, TRect(0, Y + 1, Right, Y + 2), clBtnHighlight);
  } else {
    Fill(Canvas, TRect(0, Y, Right, Y + 1), Color);
  }
}

// A two by two dark square with a light edge shifted down and right, inside a three by three cell.
// The cell's top right and bottom left pixels are left untouched.
void DrawGripDot(TCanvas& Canvas, TColor Color, int X, int Y) {
  const TColor base = ColorToRGB(Color);
  const TColor light = MixColors(base, clWhite, 69), soft = MixColors(base, clBlack, 12),
               dark = MixColors(base, clBlack, 37);
  Canvas.SetPixel(X, Y, soft);
  Canvas.SetPixel(X + 1, Y + 1, soft);
  Canvas.SetPixel(X + 1, Y, dark);
  Canvas.SetPixel(X, Y + 1, dark);
  Canvas.SetPixel(X + 2, Y + 1, light);
  Canvas.SetPixel(X + 2, Y + 2, light);
  Canvas.SetPixel(X + 1, Y + 2, light);
}

void DrawGripDots(TCanvas& Canvas, TColor Color, int X, int Top, int Height) {
  TRect r;
  if (!Clipped(Canvas, TRect(X, Top, X + 3, Top + Height), r)) return;
  // The clip test above only decides whether to draw; the dots are placed from Top, so clipping
  // cannot shift them. Three rows of dot and one of gap make the step of 4: Height 16 gives dots
  // at 0, 4, 8 and 12, Height 15 only the first three.
  for (int y = Top; y + 3 < Top + Height; y += 4) DrawGripDot(Canvas, Color, X, y);
}

TRect DrawEdge(TCanvas& Canvas, TRect Rect, unsigned Edge, unsigned Sides) {
  // Outer ring first, then the inner one; each side in its light or dark colour.
  auto ring = [&](TColor topLeft, TColor bottomRight) {
    // The ring shrinks the by-value Rect through the capture, so the inner ring lands inside the
    // outer one and the return value is what remains. Sides that are not asked for are neither
    // painted nor taken off. EDGE_ETCHED on all sides turns 0, 0, 10, 10 into 2, 2, 8, 8.
    if (Rect.IsEmpty()) return;
    if (Sides & BF_TOP) Fill(Canvas, TRect(Rect.Left, Rect.Top, Rect.Right, Rect.Top + 1), topLeft);
    if (Sides & BF_LEFT) Fill(Canvas, TRect(Rect.Left, Rect.Top, Rect.Left + 1, Rect.Bottom), topLeft);
    if (Sides & BF_BOTTOM) Fill(Canvas, TRect(Rect.Left, Rect.Bottom - 1, Rect.Right, Rect.Bottom), bottomRight);
    if (Sides & BF_RIGHT) Fill(Canvas, TRect(Rect.Right - 1, Rect.Top, Rect.Right, Rect.Bottom), bottomRight);
    if (Sides & BF_TOP) ++Rect.Top;
    if (Sides & BF_LEFT) ++Rect.Left;
    if (Sides & BF_BOTTOM) --Rect.Bottom;
    if (Sides & BF_RIGHT) --Rect.Right;
  };
  // Raised wins when both bits of a ring are set; with neither bit that ring is skipped and takes
  // no space.
  if (Edge & BDR_RAISEDOUTER)
    ring(cl3DLight, cl3DDkShadow);
  else if (Edge & BDR_SUNKENOUTER)
    ring(clBtnShadow, clBtnHighlight);
  if (Edge & BDR_RAISEDINNER)
    ring(clBtnHighlight, clBtnShadow);
  else if (Edge & BDR_SUNKENINNER)
    ring(cl3DDkShadow, cl3DLight);
  return Rect;
}

// Rect is the caller's own and comes back as the area inside the frames, so pass a copy when the
// original is still needed. The loop ends early once the rectangle is used up.
void Frame3D(TCanvas& Canvas, TRect& Rect, TColor TopLeft, TColor BottomRight, int Width) {
  for (int i = 0; i < Width && !Rect.IsEmpty(); ++i) {
    Fill(Canvas, TRect(Rect.Left, Rect.Top, Rect.Right, Rect.Top + 1), TopLeft);
    Fill(Canvas, TRect(Rect.Left, Rect.Top, Rect.Left + 1, Rect.Bottom), TopLeft);
    // Starting one pixel in leaves the bottom left corner in the TopLeft colour, while the right
    // side, painted last, takes the top right one.
    Fill(Canvas, TRect(Rect.Left + 1, Rect.Bottom - 1, Rect.Right, Rect.Bottom), BottomRight);
    Fill(Canvas, TRect(Rect.Right - 1, Rect.Top, Rect.Right, Rect.Bottom), BottomRight);
    InflateRect(Rect, -1, -1);
  }
}

void DrawMyBevel(TCanvas& Canvas, const TRect& Rect, TMyBevelStyle Style, bool Horizontal, int BorderWidth,
                 TColor Color, TColor DrawColor) {
  // The line, box and double gradient styles draw from 0, 0 and use Right and Bottom as width and
  // height, so Rect must start at the origin.
  const int right = Rect.Right, bottom = Rect.Bottom;
  switch (Style) {
    case bsFill:
      Fill(Canvas, Rect, Color);
      break;
    case bsLine:
    case bsSeparator: {
      const TColor first = Style == bsLine ? DrawColor : clBtnShadow;
      if (Horizontal)
        Line(Canvas, first, 0, 0, right, 0);
      else
        Line(Canvas, first, 0, 0, 0, bottom);
      if (Style == bsSeparator) {
        if (Horizontal)
          Line(Canvas, clBtnHighlight, 0, 1, right, 1);
        else
          Line(Canvas, clBtnHighlight, 1, 0, 1, bottom);
      }
      break;
    }
    case bsBox:
      Line(Canvas, DrawColor, 0, 0, right, 0);
      Line(Canvas, DrawColor, right - 1, 0, right - 1, bottom);
      Line(Canvas, DrawColor, right, bottom - 1, 0, bottom - 1);
      Line(Canvas, DrawColor, 0, bottom - 1, 0, 0);
      break;
    case bsFrame:
      DrawEdge(Canvas, Rect, EDGE_ETCHED, BF_RECT);
      break;
    case bsGradient:
      DrawGradientBar(Canvas, Rect, DrawColor, Color, Horizontal);
      break;
    case bsGradientV:
      DrawGradientBar(Canvas, Rect, DrawColor, Color, false);
      break;
    case bsGradientH:
      DrawGradientBar(Canvas, Rect, DrawColor, Color, true);
      break;
    case bsDoubleGradient: {
      const int length = Horizontal ? right : bottom;
      // A third fades in, the middle is solid and a third fades out; the remainder of the division
      // goes to the middle. For length 100, a is 33: the first bar covers 0 to 33, the fill 33 to
      // 66 and the last bar 67 to 99. The fill covers the one pixel the first bar runs over.
      const int a = length / 3;
      auto part = [&](int from, int to) {
        return Horizontal ? TRect(from, 0, to, bottom) : TRect(0, from, right, to);
      };
      DrawGradientBar(Canvas, part(0, a + 1), Color, DrawColor, Horizontal);
      Fill(Canvas, part(a, length - a), DrawColor);
      DrawGradientBar(Canvas, part(length - a, length), DrawColor, Color, Horizontal);
      break;
    }
    case bsLowered:
    case bsRaised: {
      TRect r = Rect;
      if (Style == bsLowered)
        Frame3D(Canvas, r, clBtnShadow, clBtnHighlight, BorderWidth);
      else
        Frame3D(Canvas, r, clBtnHighlight, clBtnShadow, BorderWidth);
      break;
    }
    case bsShadowBox: {
      TRect r = Rect;
      // The box gives up BorderWidth pixels at the right and bottom, which leaves room inside the
      // control for the shadow.
      r.Right -= BorderWidth;
      r.Bottom -= BorderWidth;
      DrawCanvasShadow(Canvas, r, BorderWidth, 80, Color, true, false);
      break;
    }
  }
}
