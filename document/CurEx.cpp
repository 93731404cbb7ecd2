/*
 * Shows the brush outline under the mouse by XORing it into the view's screen buffer, so drawing
 * it again with the same place, size and shape removes it. The object therefore remembers the last
 * position and brush size drawn, and erases with them before taking new ones. ShowOutline and
 * HideOutline switch the outline on and off, MoveOutline carries it along, and DrawOutline does
 * the drawing and returns the area to refresh.
 */
#include "document/CurEx.h"

#include <algorithm>

#include "document/MyCustomImage.h"
#include "platform/Numerics.h"

// Sizes are in image pixels. Shape 0 is an ellipse, 1 a rectangle, anything else a slanted nib. A
// change takes effect at the next drawing, through TakeBrushSize.
uint8_t BrushOutlineShape = 0;
int32_t BrushOutlineWidth = 0;
int32_t BrushOutlineHeight = 0;

namespace {
// An XOR value, not the colour seen: over white it gives 0x002731.
constexpr TColor OutlineColor = 0xFFD8CE;
}  // namespace

TCursorEx::TCursorEx(TMyCustomImage& View) : View(View) {}

bool TCursorEx::IsInView(int X, int Y) const { return PtInRect(View.ClientRect(), TPoint(X, Y)); }

void TCursorEx::TakeBrushSize() {
  Shape = BrushOutlineShape;
  Width = BrushOutlineWidth;
  Height = BrushOutlineHeight;
}

void TCursorEx::XorOutlineAt(int X, int Y) {
  if (Width == 0 || Height == 0) return;
  // A canvas of its own: the view's canvas may be clipped to a paint in progress.
  TCanvas C(View.ScreenBuffer());
  View.UpdateScreenRect(DrawOutline(C, X, Y));
}

void TCursorEx::EraseOutline() {
  if (IsInView(LastX, LastY)) XorOutlineAt(LastX, LastY);
}

void TCursorEx::MoveOutline(int X, int Y) {
  if (Hidden || !Shown || (X == LastX && Y == LastY)) return;
  EraseOutline();
  if (!IsInView(X, Y)) return;
  // Only after the erase, which needs the old size to hit the same pixels.
  TakeBrushSize();
  XorOutlineAt(X, Y);
  LastX = X;
  LastY = Y;
}

// A forced hide also blocks MoveOutline and unforced calls until ShowOutline(true).
void TCursorEx::HideOutline(bool Force) {
  if (Force)
    Hidden = true;
  else if (Hidden)
    return;
  if (!Shown) return;
  EraseOutline();
  Shown = false;
  // Outside the view, so the first move after the next show erases nothing.
  LastX = LastY = -1;
}

void TCursorEx::ShowOutline(bool Force) {
  if (Force)
    Hidden = false;
  else if (Hidden)
    return;
  if (Shown) return;
  TPoint P;
  if (!View.Host() || !View.Host()->MousePosition(P) || !IsInView(P.X, P.Y)) return;
  // Pending paint must reach the buffer first; painting over a drawn outline would make the later
  // XOR leave marks.
  View.PaintPending();
  Shown = true;
  MoveOutline(P.X, P.Y);
}

TRect TCursorEx::DrawOutline(TCanvas& Canvas, int X, int Y) {
  Canvas.Pen = TPen{OutlineColor, 1, psSolid, pmXor};
  Canvas.Brush.Style = bsClear;
  const double Zoom = View.GetZoom();
  const TPoint P = View.ScreenToImagePoint(TPoint(X, Y));
  // Width 5 reaches 2 pixels either side of P; width 4 reaches 1 left and 2 right.
  const int IX = P.X - (Width - 1) / 2, IY = P.Y - (Height - 1) / 2;
  const TRect Screen = View.GetImageScreenRect();
  const int x = int(Round(Zoom * IX)) + Screen.Left;
  const int y = int(Round(Zoom * IY)) + Screen.Top;
  const int sw = int(Ceil(Zoom * Width)), sh = int(Ceil(Zoom * Height));
  const TRect R(x, y, x + sw, y + sh);
  TRect Touched(x - 1, y - 1, x + std::max(sw, 1) + 1, y + std::max(sh, 1) + 1);
  if (sw <= 1 && sh <= 1) {
    // XORed by hand, so that a second call restores the pixel as the pen would.
    const TColor Under = Canvas.GetPixel(x, y);
    if (Under != TColor(-1)) Canvas.SetPixel(x, y, Under ^ OutlineColor);
  } else if (Shape == 0) {
    Canvas.Ellipse(R);
  } else if (Shape == 1) {
    Canvas.Rectangle(R);
  } else {
    // Width 41 at zoom 1: 4, then 8, then 5 after the division.
    int t = (Width - 1) / 2 / 10 + 2;
    if (t % 2 != 0) t -= 1;
    t = t / 2 + t + 2;
    t = int(Trunc(Zoom * t / 1.414));
    // At most half the width, and at least 1 when zooming out rounds it to 0.
    if (sw / 2 < t)
      t = sw / 2;
    else if (t <= 0)
      t = 1;
    const TPoint Nib[] = {{R.Left, R.Bottom - 1},          {R.Left, R.Bottom - t - 1},
                          {R.Right - t - 1, R.Top},        {R.Right - 1, R.Top},
                          {R.Right - 1, R.Top + t},        {R.Left + t, R.Bottom - 1},
                          {R.Left, R.Bottom - 1}};
    Canvas.Polyline(Nib);
  }
  if (sw <= 9 && sh <= 9) {
    const TRect Inner(R.Left - 1, R.Top - 1, R.Right, R.Bottom);
    // Small outlines get diagonal ticks to stay findable, longer the smaller they are: size 1
    // gives 6, size 9 gives 2.
    const int Grow = 6 - (std::min(sw, sh) - 1) / 2;
    TRect Outer = Inner;
    InflateRect(Outer, Grow, Grow);
    Canvas.MoveTo(Outer.Left, Outer.Top);
    Canvas.LineTo(Inner.Left, Inner.Top);
    Canvas.MoveTo(Outer.Right, Outer.Top);
    Canvas.LineTo(Inner.Right, Inner.Top);
    Canvas.MoveTo(Outer.Right, Outer.Bottom);
    Canvas.LineTo(Inner.Right, Inner.Bottom);
    Canvas.MoveTo(Outer.Left, Outer.Bottom);
    Canvas.LineTo(Inner.Left, Inner.Bottom);
    UnionRect(Touched, Touched, TRect(Outer.Left, Outer.Top, Outer.Right + 1, Outer.Bottom + 1));
  } else if (sh >= 50 && ((Shape != 2 && sw >= 50) || sw / 5 >= 50)) {
    const int cx = x + sw / 2, cy = y + sh / 2;
    Canvas.MoveTo(cx - 7, cy);
    // LineTo leaves out its end point, so the arm spans cx - 7 to cx + 7.
    Canvas.LineTo(cx + 8, cy);
    Canvas.MoveTo(cx, cy - 7);
    Canvas.LineTo(cx, cy + 8);
  }
  return Touched;
}
