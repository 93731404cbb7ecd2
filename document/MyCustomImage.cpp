/*
 * Keeps a picture drawn in a buffer of the client size and converts between screen and picture
 * coordinates as it zooms and scrolls. Invalidated areas gather in one dirty rectangle, which
 * PaintPending later draws through PaintImage and covers with the overlays. Scrolling shifts
 * buffer, overlays and dirty area by the same amount, leaving the uncovered strips to draw. The
 * screen rectangle of the picture is worked out anew from margin and scroll position when asked
 * for. Mouse input from the host goes to the capturing overlay, the topmost one under the pointer,
 * or the view.
 */
#include "document/MyCustomImage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "document/ViewOverlay.h"
#include "platform/Numerics.h"
#include "raster/effects/Shadows24.h"

namespace {

// Callers add in 64 bits first, so a sum beyond Int32 ends at the nearest limit instead of
// overflowing.
int32_t Saturate(int64_t v) {
  return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// NaN is tested first because clamp would let it through; an infinity ends at a limit.
int32_t TruncInt(double v) {
  if (std::isnan(v)) return 0;
  return Saturate(Trunc(std::clamp(v, -2147483648.0, 2147483647.0)));
}

int32_t RoundInt(double v) {
  if (std::isnan(v)) return 0;
  return Saturate(Round(std::clamp(v, -2147483648.0, 2147483647.0)));
}

// An image coordinate on screen: the zoomed value is rounded on its own, then
// moved by the image's corner, so a placement does not depend on the scroll.
int32_t Place(double z, int32_t v, int32_t offset) { return Saturate(int64_t(RoundInt(z * v)) + offset); }

constexpr int ShadowStrength = 77;
constexpr int MaxShadowSize = 7;

}  // namespace

std::unique_ptr<TBitmap> CreateCheckerBitmap(int N) {
  // Zero or a negative N gives an empty tile.
  N = std::max(N, 0);
  auto tile = std::make_unique<TBitmap>(2 * N, 2 * N, pf24bit);
  tile->FillColor(clWhite);
  TCanvas& c = tile->Canvas();
  c.Brush.Color = 0xC3C3C3;
  c.Brush.Style = bsSolid;
  c.FillRect(TRect(0, 0, N, N));
  c.FillRect(TRect(N, N, 2 * N, 2 * N));
  return tile;
}

TMyCustomImage::TMyCustomImage() {
  // The engine keeps pointers to Picture and to the buffer's canvas, which belong to this object;
  // that is one reason it cannot be copied.
  FZoomEngine.SetBitmap(&Picture);
  FZoomEngine.SetAnchor(acExplicitPosition);
  FZoomEngine.WholePixels = true;
  FZoomEngine.SetCanvas(&FBuffer.Canvas());
  UpdateLayout();
}

// Overlays are not owned. FParent is cleared before Detached runs, so an overlay no longer has the
// dying view as its parent.
TMyCustomImage::~TMyCustomImage() {
  for (TViewOverlay* o : FOverlays) {
    o->FParent = nullptr;
    o->Detached();
  }
}

// --- the window ---

void TMyCustomImage::SetClientSize(int Width, int Height) {
  Width = std::max(Width, 0);
  Height = std::max(Height, 0);
  if (Width == FClientWidth && Height == FClientHeight) return;
  FClientWidth = Width;
  FClientHeight = Height;
  FBuffer.SetSize(Width, Height);
  // A larger window may leave the positions beyond the content: they come back
  // without moving pixels, since everything is drawn anew.
  FHorzPos = std::clamp(FHorzPos, 0, HorzMax());
  FVertPos = std::clamp(FVertPos, 0, VertMax());
  // Records the clamped positions without a notification; otherwise the next ImageScrolled would
  // report this correction as part of a scroll.
  UpdateScrollPos(false);
  // The old dirty area could reach outside a smaller window; Invalidate marks the new client area
  // instead.
  FDirty = TRect();
  Invalidate();
  // The host may call SetClientSize again from here. It comes last, when the new state is
  // complete, and an unchanged size returns at the top, which ends the exchange.
  if (FHost) FHost->ScrollBarsChanged();
}

// One rectangle holds all that is dirty, so distant requests also repaint what lies between them:
// (0, 0, 10, 10) and (90, 90, 100, 100) become (0, 0, 100, 100).
void TMyCustomImage::AddDirty(const TRect& R) {
  TRect r;
  if (!IntersectRect(r, R, ClientRect())) return;
  UnionRect(FDirty, FDirty, r);
  if (FHost) FHost->UpdateScreen(r);
}

void TMyCustomImage::Invalidate() { AddDirty(ClientRect()); }

void TMyCustomImage::InvalidateRect(const TRect& R) { AddDirty(R); }

void TMyCustomImage::Repaint() {
  Invalidate();
  UpdateNow();
}

// Asks for a copy of the buffer as it stands; nothing is marked for painting.
void TMyCustomImage::UpdateScreenRect(const TRect& R) {
  TRect r;
  if (FHost && IntersectRect(r, R, ClientRect())) FHost->UpdateScreen(r);
}

void TMyCustomImage::UpdateNow() { PaintPending(); }

// While the paint lock is held, the dirty area waits for a later call. What is still dirty after
// four passes waits too, so a handler that invalidates during every paint cannot keep this loop
// running.
void TMyCustomImage::PaintPending() {
  // A new picture size moves everything.
  if (FLayoutPending && !FDirty.IsEmpty()) FDirty = ClientRect();
  // Painting may relayout and scroll, which uncovers more; a few passes settle it.
  for (int pass = 0; pass < 4 && FPaintLock <= 0 && !FDirty.IsEmpty(); ++pass) {
    // Taken and emptied before painting, so areas invalidated by the paint itself survive for the
    // next pass.
    const TRect r = FDirty;
    FDirty = TRect();
    Canvas().SetClipRect(r);
    PaintImage();
    Canvas().ResetClipRect();
    PaintOverlays(r);
  }
}

void TMyCustomImage::PaintOverlays(const TRect& R) {
  // Later overlays cover earlier ones, the order OverlayAt relies on. The index and the size read
  // anew stay valid if Paint adds an overlay, where an iterator might not.
  for (size_t i = 0; i < FOverlays.size(); ++i) {
    TViewOverlay* o = FOverlays[i];
    TRect r;
    if (!o->Visible() || !IntersectRect(r, R, o->BoundsRect()) || !IntersectRect(r, r, ClientRect())) continue;
    Canvas().SetClipRect(r);
    o->Paint();
    Canvas().ResetClipRect();
  }
}

void TMyCustomImage::ShiftBuffer(int DX, int DY) {
  const int w = FClientWidth, h = FClientHeight;
  if (FBuffer.Empty() || (DX == 0 && DY == 0)) return;
  // When the pixels cannot be shifted, the whole client area is drawn again.
  if (!FBuffer.ScrollContent(DX, DY)) {
    AddDirty(ClientRect());
    return;
  }
  // What waited for a paint moved with the pixels.
  if (!FDirty.IsEmpty()) {
    OffsetRect(FDirty, DX, DY);
    IntersectRect(FDirty, FDirty, ClientRect());
  }
  // Positive DX moves the pixels right and uncovers the left edge; negative DX uncovers the right.
  // With w = 800 and DX = -30 the strip runs from 770 to 800. AddDirty trims strips larger than
  // the window.
  if (DX > 0) AddDirty(TRect(0, 0, DX, h));
  if (DX < 0) AddDirty(TRect(w + DX, 0, w, h));
  if (DY > 0) AddDirty(TRect(0, 0, w, DY));
  if (DY < 0) AddDirty(TRect(0, h + DY, w, h));
  // The shifted pixels changed on screen as well, so the host must copy everything, not just the
  // strips.
  if (FHost) FHost->UpdateScreen(ClientRect());
}

// --- scrolling ---

int TMyCustomImage::HorzMax() const { return std::max(0, FHorzRange - FClientWidth); }
int TMyCustomImage::VertMax() const { return std::max(0, FVertRange - FClientHeight); }

// Moves pixels and overlays but does not call ImageScrolled; callers follow with UpdateScrollPos,
// which decides whether to notify.
void TMyCustomImage::SetScrollPositions(int HorzPos, int VertPos) {
  HorzPos = std::clamp(HorzPos, 0, HorzMax());
  VertPos = std::clamp(VertPos, 0, VertMax());
  if (HorzPos == FHorzPos && VertPos == FVertPos) return;
  // The content moves against the position: going from 100 to 130 gives -30, a shift to the left.
  const int dx = FHorzPos - HorzPos, dy = FVertPos - VertPos;
  FHorzPos = HorzPos;
  FVertPos = VertPos;
  // The overlays move with the content, as their pixels do.
  for (TViewOverlay* o : FOverlays) OffsetRect(o->FBounds, dx, dy);
  ShiftBuffer(dx, dy);
  if (FHost) FHost->ScrollBarsChanged();
}

void TMyCustomImage::SetScrollRanges(int Horz, int Vert) {
  FHorzRange = std::max(Horz, 0);
  FVertRange = std::max(Vert, 0);
  if (FHost) FHost->ScrollBarsChanged();
  // Shrunken ranges pull the positions back. They are read after the host's call, which may have
  // changed them through SetClientSize.
  SetScrollPositions(FHorzPos, FVertPos);
}

// Measures from the last recorded positions and records the new ones even when silent, so a silent
// move is not reported later. The sign follows the position: 100 to 130 gives +30, opposite to the
// pixel shift. Recording comes before ImageScrolled, so a handler that scrolls again does not
// report this move twice.
void TMyCustomImage::UpdateScrollPos(bool Notify) {
  const int dx = FHorzPos - FLastHorzPos, dy = FVertPos - FLastVertPos;
  FLastHorzPos = FHorzPos;
  FLastVertPos = FVertPos;
  if (Notify && (dx != 0 || dy != 0)) ImageScrolled(dx, dy);
}

void TMyCustomImage::UserScroll(int HorzPos, int VertPos) {
  // Both stages are sent even when clamping leaves the positions unchanged.
  if (OnScroll) OnScroll(*this, isStart);
  SetScrollPositions(HorzPos, VertPos);
  UpdateScrollPos(true);
  UpdateNow();
  if (OnScroll) OnScroll(*this, isEnd);
}

void TMyCustomImage::ScrollBy(int DX, int DY) {
  if (DX == 0 && DY == 0) return;
  if (OnScroll) OnScroll(*this, isStart);
  // One axis is moved and painted at a time. The two strips of a diagonal shift would merge in the
  // single dirty rectangle into the whole client area.
  SetScrollPositions(Saturate(int64_t(FHorzPos) + DX), FVertPos);
  UpdateScrollPos(true);
  UpdateNow();
  SetScrollPositions(FHorzPos, Saturate(int64_t(FVertPos) + DY));
  UpdateScrollPos(true);
  UpdateNow();
  if (OnScroll) OnScroll(*this, isEnd);
}

void TMyCustomImage::CenterOnRect(const TRect& R) {
  TRect centred = R;
  AlignRect(centred, ClientRect(), 4);
  // R is in client coordinates. If R.Left is 500 and the centred copy starts at 300, the content
  // has to move 200 to the left, so the position grows by 200.
  SetScrollPositions(Saturate(int64_t(FHorzPos) + R.Left - centred.Left),
                     Saturate(int64_t(FVertPos) + R.Top - centred.Top));
  UpdateScrollPos(false);
}

// --- properties ---

void TMyCustomImage::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Invalidate();
}

void TMyCustomImage::SetZoom(double Z) {
  // The order matters: the layout reads the zoomed size from the engine, and the cursor test needs
  // the picture's new place.
  FZoomEngine.SetZoom(Z);
  UpdateLayout();
  UpdateCursor();
  Repaint();
}

void TMyCustomImage::FitInto(int W, int H) {
  const int m = 2 * FMarge;
  // Width is fitted first, then height if the result is too tall, so the smaller zoom wins. A 1000
  // x 500 picture in 416 x 116 with margin 8 gets width 400 and height 200; only 100 is free, so
  // the zoom ends at 0.2.
  FZoomEngine.SetZoomedWidth(W - m);
  if (H - m < FZoomEngine.ZoomedHeight()) FZoomEngine.SetZoomedHeight(H - m);
  UpdateLayout();
  UpdateCursor();
  Repaint();
}

void TMyCustomImage::FitToWindow() {
  // With empty ranges the host can take its scroll bars away and enlarge the client area through
  // SetClientSize, before the size is read for FitInto.
  SetScrollRanges(0, 0);
  // The ranges come back from the layout even when the fitted size is the old one.
  FExtent = TSize(-1, -1);
  FitInto(FClientWidth, FClientHeight);
}

void TMyCustomImage::SetMarge(int M) {
  if (M == FMarge) return;
  FMarge = M;
  UpdateLayout();
  UpdateCursor();
  Repaint();
}

void TMyCustomImage::SetDefaultCursor(TCursor Value) {
  if (Value == FDefaultCursor) return;
  FDefaultCursor = Value;
  UpdateCursor();
}

void TMyCustomImage::SetImgCursor(TCursor Value) {
  if (Value == FImgCursor) return;
  FImgCursor = Value;
  UpdateCursor();
}

void TMyCustomImage::SetOptimizeMode(TOptimizeMode Value) {
  if (Value == FOptimizeMode) return;
  FOptimizeMode = Value;
  Repaint();
}

void TMyCustomImage::SetBorderColor(TColor Value) {
  if (Value == FBorderColor) return;
  FBorderColor = Value;
  Repaint();
}

void TMyCustomImage::SetShadowSize(int Value) {
  if (Value < 0 || Value > MaxShadowSize) Value = 0;
  if (Value == FShadowSize) return;
  FShadowSize = Value;
  Repaint();
}

// Compares sizes only and marks nothing dirty: the caller must also invalidate, since the layout
// waits for the next PaintImage and PaintPending does nothing without a dirty area.
void TMyCustomImage::PictureChanged() {
  if (Picture.Width() == FLastPictureWidth && Picture.Height() == FLastPictureHeight) return;
  FLastPictureWidth = Picture.Width();
  FLastPictureHeight = Picture.Height();
  FZoomEngine.UpdateZoom();
  FLayoutPending = true;
}

// --- layout and geometry ---

void TMyCustomImage::UpdateLayout() {
  // A zoomed width of 800 with margin 8 gives 816. An unchanged extent returns early and leaves
  // the scroll ranges alone, which is why FitToWindow resets FExtent.
  const TSize extent(Saturate(int64_t(FZoomEngine.ZoomedWidth()) + 2 * int64_t(FMarge)),
                     Saturate(int64_t(FZoomEngine.ZoomedHeight()) + 2 * int64_t(FMarge)));
  if (extent == FExtent) return;
  FExtent = extent;
  SetScrollRanges(extent.cx, extent.cy);
  UpdateScrollPos(false);
}

void TMyCustomImage::PlaceImage() {
  FZoomEngine.SetViewRect(ClientRect());
  // At position 0 the picture starts at the margin; with margin 8 and position 100 it starts at
  // -92.
  FZoomEngine.SetLeft(Saturate(int64_t(FMarge) - FHorzPos));
  FZoomEngine.SetTop(Saturate(int64_t(FMarge) - FVertPos));
}

TRect TMyCustomImage::GetImageScreenRect() {
  PlaceImage();
  return FZoomEngine.GetImageRect();
}

TRect TMyCustomImage::GetVisibleImageRect() {
  TRect r;
  IntersectRect(r, GetImageScreenRect(), ClientRect());
  return r;
}

bool TMyCustomImage::PtInVisibleImage(TPoint P) { return PtInRect(GetVisibleImageRect(), P); }

TRect TMyCustomImage::ScreenToImageRect(TRect R) {
  const TRect I = GetImageScreenRect();
  const double z = GetZoom();
  // Edges lying on the picture's edges are noted before R is overwritten, then set exactly,
  // because the zoomed size is rounded. If a 3-pixel width at zoom 0.5 is shown as 2, the right
  // edge would come out as 4 instead of 3.
  const bool l = R.Left == I.Left, t = R.Top == I.Top, r = R.Right == I.Right, b = R.Bottom == I.Bottom;
  R = TRect(TruncInt((double(R.Left) - I.Left) / z), TruncInt((double(R.Top) - I.Top) / z),
            TruncInt((double(R.Right) - I.Left) / z), TruncInt((double(R.Bottom) - I.Top) / z));
  if (l) R.Left = 0;
  if (t) R.Top = 0;
  if (r) R.Right = Picture.Width();
  if (b) R.Bottom = Picture.Height();
  return R;
}

TRect TMyCustomImage::ImageToScreenRect(TRect R) {
  const TRect I = GetImageScreenRect();
  const double z = GetZoom();
  const bool l = R.Left == 0, t = R.Top == 0, r = R.Right == Picture.Width(), b = R.Bottom == Picture.Height();
  // Each edge is rounded by itself, so neighbouring rectangles meet at the same screen coordinate
  // without a gap.
  R = TRect(Place(z, R.Left, I.Left), Place(z, R.Top, I.Top), Place(z, R.Right, I.Left), Place(z, R.Bottom, I.Top));
  if (l) R.Left = I.Left;
  if (t) R.Top = I.Top;
  if (r) R.Right = I.Right;
  if (b) R.Bottom = I.Bottom;
  return R;
}

TPoint TMyCustomImage::ScreenToImagePoint(TPoint P) {
  const TRect I = GetImageScreenRect();
  const double z = GetZoom();
  TPoint q(TruncInt((double(P.X) - I.Left) / z), TruncInt((double(P.Y) - I.Top) / z));
  // The last screen column stands for the last picture column. The test for the first column
  // follows and wins when the picture is one pixel wide on screen. The 64-bit sum keeps P.X + 1
  // from overflowing.
  if (int64_t(P.X) + 1 == I.Right) q.X = Picture.Width() - 1;
  if (P.X == I.Left) q.X = 0;
  if (int64_t(P.Y) + 1 == I.Bottom) q.Y = Picture.Height() - 1;
  if (P.Y == I.Top) q.Y = 0;
  return q;
}

TPoint TMyCustomImage::ImageToScreenPoint(TPoint P) {
  const TRect I = GetImageScreenRect();
  const double z = GetZoom();
  TPoint q(Place(z, P.X, I.Left), Place(z, P.Y, I.Top));
  // The last pixel maps to the end of its screen area, others to their start. At zoom 4 with width
  // 10 and the picture at 0, pixel 8 gives 32 but pixel 9 gives 39.
  if (P.X == Picture.Width() - 1) q.X = I.Right - 1;
  if (P.Y == Picture.Height() - 1) q.Y = I.Bottom - 1;
  return q;
}

double TMyCustomImage::GridStep() const {
  if (GridUnit == 0) return GridWidth;
  // Dots per inch become picture pixels per centimetre, often a fraction: 72 gives about 28.35.
  if (GridUnit == 1) return ResolutionX / 2.54;
  return ResolutionX;
}

void TMyCustomImage::SnapToGrid(TRect& R) {
  // R enters and leaves in screen coordinates, so even without GridAlign it is brought to whole
  // picture pixels.
  R = ScreenToImageRect(R);
  const double step = GridStep();
  // A step without length has no lines to snap to.
  if (GridAlign && step > 0) {
    // Goes to the grid line towards zero: with step 16, 37 becomes 32 and -5 becomes 0.
    auto snap = [step](int32_t& v) { v = TruncInt(double(Trunc(double(v) / step)) * step); };
    snap(R.Left);
    snap(R.Top);
    snap(R.Right);
    snap(R.Bottom);
  }
  R = ImageToScreenRect(R);
}

void TMyCustomImage::GrowForZoom(TRect& R) const {
  const double z = GetZoom();
  // Below zoom 1 a screen pixel spans 1 / z picture pixels, so the border is that rounded up plus
  // one: 5 at zoom 0.3.
  const int d = z >= 1 ? 2 : int(Ceil(1 / z)) + 1;
  InflateRect(R, d, d);
}

void TMyCustomImage::InvalidateImageRect(TRect R) {
  GrowForZoom(R);
  RepaintScreenRect(ImageToScreenRect(R));
}

// --- cursors and input ---

void TMyCustomImage::ShowCursorNow(TCursor Cursor) {
  FCursor = Cursor;
  if (FHost) FHost->ShowCursor(Cursor);
}

void TMyCustomImage::UpdateCursorAt(int X, int Y) {
  ShowCursorNow(PtInRect(GetImageScreenRect(), TPoint(X, Y)) ? FImgCursor : FDefaultCursor);
}

void TMyCustomImage::UpdateCursor() {
  TPoint p;
  if (FHost && FHost->IsShowing() && FHost->MousePosition(p) && PtInRect(ClientRect(), p))
    UpdateCursorAt(p.X, p.Y);
}

void TMyCustomImage::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseDown) OnMouseDown(*this, Button, Shift, X, Y);
}

void TMyCustomImage::MouseMove(TShiftState Shift, int X, int Y) {
  UpdateCursorAt(X, Y);
  if (OnMouseMove) OnMouseMove(*this, Shift, X, Y);
}

void TMyCustomImage::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseUp) OnMouseUp(*this, Button, Shift, X, Y);
}

void TMyCustomImage::DblClick() {
  if (OnDblClick) OnDblClick(*this);
}

bool TMyCustomImage::DoContextPopup(TPoint MousePos) {
  bool handled = false;
  if (OnContextPopup) OnContextPopup(*this, MousePos, handled);
  return handled;
}

// --- overlays and the host's input ---

void TMyCustomImage::AddOverlay(TViewOverlay* Overlay) { FOverlays.push_back(Overlay); }

// Clears FCapture through OverlayHidden and FHot here, so no later mouse event is sent to a
// removed overlay.
void TMyCustomImage::RemoveOverlay(TViewOverlay* Overlay) {
  std::erase(FOverlays, Overlay);
  OverlayHidden(Overlay);
  if (FHot == Overlay) FHot = nullptr;
}

void TMyCustomImage::OverlayHidden(TViewOverlay* Overlay) {
  // The view itself keeps the mouse until the button comes up.
  if (FCapture == Overlay) {
    FCapture = nullptr;
    FViewCaptured = true;
  }
}

void TMyCustomImage::OverlayCursorChanged(TViewOverlay* Overlay) {
  if (FHot == Overlay && Overlay->Visible()) ShowCursorNow(Overlay->Cursor());
}

void TMyCustomImage::ShowOverlayCursor(TViewOverlay* Overlay) {
  // The handler may have hidden or removed it.
  if (std::find(FOverlays.begin(), FOverlays.end(), Overlay) == FOverlays.end()) return;
  if (Overlay->Visible() && FHot == Overlay) ShowCursorNow(Overlay->Cursor());
}

TViewOverlay* TMyCustomImage::OverlayAt(TPoint P) const {
  // Searches from the end, because the overlay added last is painted on top.
  for (auto it = FOverlays.rbegin(); it != FOverlays.rend(); ++it)
    if ((*it)->Visible() && PtInRect((*it)->BoundsRect(), P)) return *it;
  return nullptr;
}

bool TMyCustomImage::LastMousePoint(TPoint& P) const {
  P = FMousePoint;
  return FMouseKnown;
}

// Null means the view itself is the target. A capture goes before the position, so a drag stays
// with whatever it began on.
TViewOverlay* TMyCustomImage::MouseTarget(int X, int Y) {
  FMousePoint = TPoint(X, Y);
  FMouseKnown = true;
  if (FCapture) return FCapture;
  if (FViewCaptured) return nullptr;
  return OverlayAt(FMousePoint);
}

void TMyCustomImage::HostMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TViewOverlay* o = MouseTarget(X, Y);
  FHot = o;
  if (!o) {
    if (Button == mbLeft) FViewCaptured = true;
    MouseDown(Button, Shift, X, Y);
    return;
  }
  // Set before the handler runs, so an overlay that hides itself there can hand the capture to the
  // view through OverlayHidden.
  if (Button == mbLeft) FCapture = o;
  // Overlays get coordinates relative to their own corner: with Left at 50, a press at 62 arrives
  // as 12.
  o->MouseDown(Button, Shift, X - o->Left(), Y - o->Top());
  ShowOverlayCursor(o);
}

void TMyCustomImage::HostMouseMove(TShiftState Shift, int X, int Y) {
  TViewOverlay* o = MouseTarget(X, Y);
  FHot = o;
  if (!o) {
    MouseMove(Shift, X, Y);
    return;
  }
  o->MouseMove(Shift, X - o->Left(), Y - o->Top());
  ShowOverlayCursor(o);
}

void TMyCustomImage::HostMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TViewOverlay* o = MouseTarget(X, Y);
  // The target was chosen above, so the release still reaches the one that held the capture.
  if (Button == mbLeft) {
    FCapture = nullptr;
    FViewCaptured = false;
  }
  if (!o) {
    MouseUp(Button, Shift, X, Y);
    return;
  }
  o->MouseUp(Button, Shift, X - o->Left(), Y - o->Top());
}

void TMyCustomImage::HostDblClick(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // The second press of a double click arrives here: the target gets a MouseDown with ssDouble,
  // then DblClick.
  Shift.Include(ssDouble);
  TViewOverlay* o = MouseTarget(X, Y);
  FHot = o;
  if (!o) {
    if (Button == mbLeft) FViewCaptured = true;
    MouseDown(Button, Shift, X, Y);
    DblClick();
    return;
  }
  if (Button == mbLeft) FCapture = o;
  o->MouseDown(Button, Shift, X - o->Left(), Y - o->Top());
  // The MouseDown handler may have removed the overlay, so it is looked up in the list before it
  // is used again.
  if (std::find(FOverlays.begin(), FOverlays.end(), o) != FOverlays.end()) o->DblClick(X - o->Left(), Y - o->Top());
}

void DispatchMouseMove(TMyCustomImage& Control, TShiftState Shift, int X, int Y) { Control.MouseMove(Shift, X, Y); }

void DispatchMouseDown(TMyCustomImage& Control, TMouseButton Button, TShiftState Shift, int X, int Y) {
  Control.MouseDown(Button, Shift, X, Y);
}

// --- drawing ---

void TMyCustomImage::PaintImage() {
  if (FPaintLock > 0) return;
  if (FLayoutPending) {
    // This may scroll and mark new strips dirty, which the next pass in PaintPending draws.
    UpdateLayout();
    UpdateCursor();
    FLayoutPending = false;
  }
  PrepareBuffer();
  TCanvas& c = Canvas();
  if (Picture.Empty()) {
    c.Brush.Bitmap = nullptr;
    c.Brush.Style = bsSolid;
    c.Brush.Color = FColor;
    c.FillRect(ClientRect());
  } else {
    // omReduction asks for halftone only below zoom 1, omAllways at any zoom.
    FZoomEngine.Halftone =
        (FOptimizeMode == omReduction && GetZoom() < 1) || FOptimizeMode == omAllways;
    PlaceImage();
    DrawWithEvents(true);
  }
  DoPaint(FLastPaintRect);
}

void TMyCustomImage::DoPaint(const TRect& R) {
  if (!OnPaint) return;
  // A separate canvas on the same buffer keeps the handler's pen, brush and clip away from the
  // view's canvas.
  TCanvas canvas(FBuffer);
  canvas.SetClipRect(R);
  OnPaint(*this, canvas);
}

void TMyCustomImage::DrawWithEvents(bool WithFrame) {
  if (OnDraw) OnDraw(*this, dsStart);
  DrawImage(WithFrame);
  // Read while the clip is still set; callers reset it after this returns.
  FLastPaintRect = Canvas().ClipRect();
  if (OnDraw) OnDraw(*this, dsEnd);
}

void TMyCustomImage::RepaintScreenRect(TRect R) {
  // Under the paint lock the request is dropped, since this draws directly and marks nothing
  // dirty.
  if (FPaintLock > 0) return;
  if (!IntersectRect(R, R, GetVisibleImageRect())) return;
  Canvas().SetClipRect(R);
  DrawWithEvents(false);
  Canvas().ResetClipRect();
  if (FHost) FHost->UpdateScreen(R);
}

void TMyCustomImage::DrawImage(bool WithFrame) {
  TCanvas& c = Canvas();
  // Each layer covers the one before: the checkerboard must lie under a transparent picture and
  // the grid on top of it.
  if (WithFrame) DrawFrame(c);
  if (Picture.Transparent()) DrawChecker(c);
  PlaceImage();
  TRect drawn;
  FZoomEngine.Draw(false, drawn);
  if (ShowGrid) DrawGrid(c, 0, 0);
}

void TMyCustomImage::DrawFrame(TCanvas& C) {
  TRect I = GetImageScreenRect();
  const TPen pen = C.Pen;
  const TBrush brush = C.Brush;
  if (FBorderColor != clNone) {
    InflateRect(I, 1, 1);
    C.Pen = TPen{FBorderColor, 1, psSolid, pmCopy};
    C.Brush = TBrush{clWhite, bsClear, nullptr};
    C.Rectangle(I);
  }
  if (FShadowSize > 0 && I.Width() > 7 && I.Height() > 7) {
    DrawCanvasShadow(C, I, FShadowSize, ShadowStrength, FColor, true, true);
    I.Right += FShadowSize;
    I.Bottom += FShadowSize;
  }
  C.Brush = TBrush{FColor, bsSolid, nullptr};
  const TRect client = ClientRect();
  C.FillRect(TRect(client.Left, client.Top, client.Right, I.Top));
  C.FillRect(TRect(client.Left, I.Bottom, client.Right, client.Bottom));
  C.FillRect(TRect(client.Left, I.Top, I.Left, I.Bottom));
  C.FillRect(TRect(I.Right, I.Top, client.Right, I.Bottom));
  C.Pen = pen;
  C.Brush = brush;
}

void TMyCustomImage::DrawChecker(TCanvas& C) {
  if (!FCheckerTile) FCheckerTile = CreateCheckerBitmap(CheckerSize);
  const TRect I = GetImageScreenRect();
  const TBrush brush = C.Brush;
  const TPoint origin = C.BrushOrigin();
  // An empty tile, from a CheckerSize of 0 or less, would otherwise make the remainders below
  // divide by zero.
  const int tw = std::max(FCheckerTile->Width(), 1), th = std::max(FCheckerTile->Height(), 1);
  // The squares start at the picture's corner whatever the scroll position.
  C.SetBrushOrigin(TPoint(I.Left % tw, I.Top % th));
  C.Brush = TBrush{clWhite, bsSolid, FCheckerTile.get()};
  C.FillRect(GetVisibleImageRect());
  C.Brush = brush;
  C.SetBrushOrigin(origin);
}

TPoint TMyCustomImage::GridPoint(double X, double Y) {
  const double step = GridStep(), z = GetZoom();
  // Uses the engine's current placement; DrawGrid has brought it up to date through
  // ScreenToImageRect.
  const TRect I = FZoomEngine.GetImageRect();
  const double x = double(Trunc(double(Trunc((X + 0.33) / step)) * step));
  const double y = double(Trunc(double(Trunc((Y + 0.33) / step)) * step));
  return TPoint(RoundInt(x * z + I.Left), RoundInt(y * z + I.Top));
}

void TMyCustomImage::DrawGrid(TCanvas& C, int OffX, int OffY) {
  const double step = GridStep(), z = GetZoom();
  // The negated test also turns NaN away, and a step that is not positive would keep the loops
  // from reaching the picture's edge.
  if (!(z * step >= 2) || !std::isfinite(step)) return;  // lines closer than 2 screen pixels
  TRect clip = C.ClipRect();
  OffsetRect(clip, -OffX, -OffY);
  TRect area = ScreenToImageRect(clip);
  GrowForZoom(area);
  const TPen pen = C.Pen;
  C.Pen = TPen{GridColor, 1, psSolid, pmCopy};
  const int W = Picture.Width(), H = Picture.Height();
  for (int k = 0;; ++k) {
    // Multiplying instead of adding up keeps rounding errors of a fractional step from growing
    // along the picture.
    const double x = k * step;
    if (x >= W) break;
    if (x < area.Left || x > area.Right) continue;
    // GridPoint goes back to a grid line, so the end aims one step further. With H = 100 and step
    // 16, 116 gives 112, while 100 would stop at 96.
    const TPoint a = GridPoint(x, 0), b = GridPoint(x, H + step);
    C.MoveTo(a.X + OffX, a.Y + OffY);
    C.LineTo(b.X + OffX, b.Y + OffY);
  }
  for (int k = 0;; ++k) {
    const double y = k * step;
    if (y >= H) break;
    if (y < area.Top || y > area.Bottom) continue;
    const TPoint a = GridPoint(0, y), b = GridPoint(W + step, y);
    C.MoveTo(a.X + OffX, a.Y + OffY);
    C.LineTo(b.X + OffX, b.Y + OffY);
  }
  C.Pen = pen;
}
