/*
 * Keeps a selection rectangle in image coordinates, mirrors it as overlay bounds in view
 * coordinates, and draws its outline over the image. Mouse and key input ends in a new rectangle,
 * then new bounds, then a Change call whose stage is 0 at drag start, 1 during, 2 at the end and 3
 * for any other change. Setters erase the outline under the old state and draw it under the new
 * one, so a field must not change before its erase. FDragState (0 idle, 1 pressed, 2 dragging)
 * steers drawing style, timer and event routing; presses outside the shape go to the view.
 */
#include "document/SelectionControl.h"

#include <algorithm>
#include <cstdlib>

#include "document/ShapeOutline.h"
#include "platform/Numerics.h"
#include "raster/pixels/RectUtils.h"

namespace {

TRect Moved(TRect R, TPoint By) {
  OffsetRect(R, By.X, By.Y);
  return R;
}

TRect Intersection(const TRect& A, const TRect& B) {
  TRect R;
  IntersectRect(R, A, B);
  return R;
}

// Zones run clockwise from the top left corner (0) to the left edge (7), so opposite zones differ
// by 4 and share a cursor. 8 is the inside, and -1 falls to the default.
TCursor ZoneCursor(TGripZone Zone, TCursor MoveCursor) {
  switch (Zone) {
    case 0:
    case 4: return crSizeNWSE;
    case 1:
    case 5: return crSizeNS;
    case 2:
    case 6: return crSizeNESW;
    case 3:
    case 7: return crSizeWE;
    case 8: return MoveCursor;
    default: return crDefault;
  }
}

// Marching-ants speed levels by point count: larger outlines tick less often
// and march further per tick.
int AnimationLevel(int PointCount) {
  if (PointCount <= 737) return 1;
  if (PointCount <= 3737) return 2;
  if (PointCount <= 7373) return 3;
  if (PointCount <= 37373) return 4;
  return 5;
}

// Line kinds enclose no area, so the control holds them as a rectangle and FShape never has to
// handle them.
TMyShape StoredShape(TMyShape S) { return S == ssLine || S == ssLineWidth || S == ssPolyline ? ssRect : S; }

}  // namespace

// Buffering is decided once here, so a composition buffer the view gains later does not switch the
// drawing path.
TSelectionControl::TSelectionControl(TMyImage& View)
    : TViewOverlay(View), FView(View), FBuffered(View.CompositionBuffer() != nullptr) {
  FView.SelectionControl = this;
}

// The view is touched only while attached, and its pointer is cleared only if it still names this
// control, so a successor already registered there stays.
TSelectionControl::~TSelectionControl() {
  if (Attached() && FView.SelectionControl == this) FView.SelectionControl = nullptr;
}

// The engine comes from the view's host, so it is dropped with the view. UpdateTimer creates a new
// one only while attached.
void TSelectionControl::Detached() {
  FTimerEngine.reset();
  FAntTimer.Enabled = false;
}

void TSelectionControl::Change(int Stage) {
  if (OnSelectionChange) OnSelectionChange(*this, Stage);
}

TRect TSelectionControl::ImageScreenRect() { return FView.GetImageScreenRect(); }

// The view's last recorded point wins; the host is asked only when there is none. Without either,
// P stays as constructed.
TPoint TSelectionControl::MouseInView() const {
  TPoint P;
  if (!FView.LastMousePoint(P) && FView.Host()) FView.Host()->MousePosition(P);
  return P;
}

// --- rectangle and shape ---

void TSelectionControl::SetBoundsFromScreen(const TRect& R) {
  SetBounds(R);
  Change(IsDragging() ? 1 : 3);
  if (!IsDragging()) UpdateCursorFromMouse();
}

// An empty rectangle is ignored, leaving the old selection in place. ResizeBy relies on this when
// a shrink goes too far.
void TSelectionControl::SetSelectionRect(const TRect& R) {
  if (R.IsEmpty()) return;
  FSelectionRect = R;
  SetBoundsFromScreen(FView.ImageToScreenRect(R));
}

// Recomputes the bounds from the image rectangle when only the view's mapping has changed, so no
// Change is reported.
void TSelectionControl::UpdateBounds() { SetBounds(FView.ImageToScreenRect(FSelectionRect)); }

void TSelectionControl::SetShape(TMyShape S) {
  S = StoredShape(S);
  if (S == FShape) return;
  if (Visible()) EraseOutline(opShape | opFrame);
  FShape = S;
  Change(3);
  if (Visible()) DrawOutline(opShape | opFrame);
}

// The outline's points come first because SetShape may draw at once and needs them to match the
// new kind.
void TSelectionControl::TakeShapeFromImage() {
  Outline.Assign(FView.Outline);
  SetShape(FView.SelShape());
}

// --- display options ---

void TSelectionControl::SetShowSelection(bool B) {
  if (B == FShowSelection) return;
  if (Visible()) EraseOutline(opShape | opFrame | opImage);
  FShowSelection = B;
  if (Visible()) DrawOutline(opShape | opFrame | opImage);
  UpdateTimer();
}

void TSelectionControl::SetShowFrame(bool B) {
  if (B == FShowFrame) return;
  // Erasing the frame restores the image over the whole bounds, which takes the shape's outline
  // with it; that is why both are drawn again below.
  if (Visible()) EraseOutline(opFrame);
  FShowFrame = B;
  if (Visible()) DrawOutline(opShape | opFrame);
  UpdateCursorFromMouse();
}

void TSelectionControl::SetInverted(bool B) {
  if (B == FInverted) return;
  // The filter drops opImage unless the selection is inverted, so the outline along the image edge
  // can only be erased while FInverted still holds its old value.
  if (Visible()) EraseOutline(opShape | opFrame | opImage | opScreen);
  FInverted = B;
  if (Visible()) DrawOutline(opShape | opFrame | opImage);
}

void TSelectionControl::SetPassive(bool B) {
  if (B == FPassive) return;
  FPassive = B;
  UpdateCursorFromMouse();
}

void TSelectionControl::SetAnimated(bool B) {
  if (B == FAnimated) return;
  FAnimated = B;
  UpdateTimer();
}

// --- animation ---

void TSelectionControl::LockAnimation(bool Lock) {
  FAnimationLock += Lock ? 1 : -1;
  UpdateTimer();
}

// Must run after a change to any of the conditions in Run, since nothing polls them. The point
// count is read only here, so a different outline gets its new speed at the next call.
void TSelectionControl::UpdateTimer() {
  const bool Run = Attached() && Visible() && FAnimated && FShowSelection && !IsDragging() && FAnimationLock <= 0;
  if (Run) {
    const int Level = AnimationLevel(Outline.GetPointCount());
    FAntTimer.Interval = 112 * Level;
    AntPhaseStep = Level / 2 + 2;
  }
  FAntTimer.Enabled = Run;
  if (Run && !FTimerEngine && FView.Host()) {
    FTimerEngine = FView.Host()->CreateTimer([this] { AnimateTick(); });
    // No real interval equals -1, so a fresh engine is sure to receive its interval below.
    FEngineInterval = -1;
  }
  if (!FTimerEngine) return;
  // Setting the interval starts the count again: only when it changes.
  if (Run && FEngineInterval != FAntTimer.Interval) {
    FTimerEngine->SetInterval(FAntTimer.Interval);
    FEngineInterval = FAntTimer.Interval;
  }
  FTimerEngine->SetEnabled(Run);
}

void TSelectionControl::AnimateTick() {
  // A tick that comes while another one draws is dropped.
  if (FInTick || !Attached()) return;
  FInTick = true;
  // The flag is cleared by a destructor so that an exception while drawing cannot stop all later
  // ticks.
  struct TReset {
    bool& Flag;
    ~TReset() { Flag = false; }
  } reset{FInTick};
  DrawOutline(opShape | opImage | opAdvance);
}

// --- drawing the outline ---

int TSelectionControl::FilterOutlineFlags(int Flags) const {
  int R = Flags & (opAdvance | opScreen);
  if ((Flags & opShape) && FShowSelection) R |= opShape;
  if ((Flags & opImage) && FShowSelection && FInverted) R |= opImage;
  if ((Flags & opFrame) && FShowFrame && ((FShape != ssRect && FShape != ssBitmap) || !FShowSelection) &&
      (FShowSelection || IsDragging()))
    R |= opFrame;
  return R;
}

TRect TSelectionControl::GetOutlineClipRect() {
  TRect I = ImageScreenRect();
  // One pixel is cut off each side so the shape's outline stays clear of the image edge, where the
  // inverted selection has its second outline.
  if (FInverted) InflateRect(I, -1, -1);
  return Intersection(Intersection(BoundsRect(), FView.ClientRect()), I);
}

void TSelectionControl::DrawOutline(int Flags) {
  if (!Attached()) return;
  DrawOutlineWithin(Flags, FView.Canvas().ClipRect());
}

void TSelectionControl::DrawOutlineWithin(int Flags, const TRect& Limit) {
  Flags = FilterOutlineFlags(Flags);
  if (!(Flags & (opShape | opFrame | opImage))) return;
  uint8_t Style = 0;
  if (Flags & opShape) {
    Outline.SetAntColors(AntColorA, AntColorB);
    // Style 1 is the drag outline, 3 moves the ants on and 4 redraws them without asking for an
    // advance. A drag takes precedence over opAdvance.
    Style = IsDragging() ? 1 : (Flags & opAdvance) ? 3 : 4;
  }
  // While the view itself is drawing, the outline goes straight to its canvas even when a buffer
  // exists.
  if (FBuffered && !FView.IsDrawing()) {
    DrawOutlineBuffered(Flags, Style, Limit);
    return;
  }
  TCanvas& C = FView.Canvas();
  TRect Changed = Intersection(GetOutlineClipRect(), Limit);
  {
    TCanvasClipKeeper keep(C);
    C.SetClipRect(Changed);
    if (Flags & opFrame) Outline.Draw(C, BoundsRect(), ssRect, 2);
    if (Flags & opShape) Outline.Draw(C, BoundsRect(), FShape, Style);
    if (Flags & opImage) {
      const TRect I = ImageScreenRect();
      const TRect Clip = Intersection(Intersection(I, FView.ClientRect()), Limit);
      C.SetClipRect(Clip);
      Outline.Draw(C, I, ssRect, 4);
      UnionRect(Changed, Changed, Clip);
    }
  }
  FView.UpdateScreenRect(Changed);
}

// Drawing uses buffer coordinates, while Changed stays in view coordinates for the blit. With the
// buffer origin at (10, 20), a bounds corner at (50, 60) is drawn at (40, 40).
void TSelectionControl::DrawOutlineBuffered(int Flags, uint8_t Style, const TRect& Limit) {
  TBitmap* B = FView.CompositionBuffer();
  if (!B || B->Empty()) return;
  const TPoint O = FView.GetBufferOrigin();
  const TPoint ToBuffer(-O.X, -O.Y);
  const TRect Whole(0, 0, B->Width(), B->Height());
  TRect Changed = Intersection(GetOutlineClipRect(), Limit);
  Outline.ClipRect = Intersection(Moved(Changed, ToBuffer), Whole);
  if (Flags & opFrame) Outline.Draw(*B, Moved(BoundsRect(), ToBuffer), ssRect, 2);
  if (Flags & opShape) Outline.Draw(*B, Moved(BoundsRect(), ToBuffer), FShape, Style);
  if (Flags & opImage) {
    const TRect I = ImageScreenRect();
    const TRect Clip = Intersection(Intersection(I, FView.ClientRect()), Limit);
    Outline.ClipRect = Intersection(Moved(Clip, ToBuffer), Whole);
    Outline.Draw(*B, Moved(I, ToBuffer), ssRect, 4);
    UnionRect(Changed, Changed, Clip);
  }
  // The Outline object is shared with the unbuffered path and hit tests, so the clip is lifted
  // before the early return.
  Outline.ClipRect = UnboundedRect;
  if (Changed.IsEmpty()) return;
  if (FView.OnDraw) FView.OnDraw(FView, dsStart);
  FView.BlitBuffer(Changed);
  if (FView.OnDraw) FView.OnDraw(FView, dsEnd);
  FView.UpdateScreenRect(Changed);
}

// Removes the outline by rebuilding the image beneath it, not by drawing it again. The flags are
// filtered by the current state, so an outline that is not shown costs nothing.
void TSelectionControl::EraseOutline(int Flags) {
  if (!Attached()) return;
  Flags = FilterOutlineFlags(Flags);
  if (!(Flags & (opShape | opFrame | opImage))) return;
  const TRect Area = Intersection((Flags & opImage) ? ImageScreenRect() : BoundsRect(), FView.ClientRect());
  if (Area.IsEmpty()) return;
  if (FBuffered) {
    FView.ComposeRect(Area);
    // Without opScreen only the buffer is restored; the screen keeps its old picture until a later
    // blit, which avoids showing a moment without an outline.
    if (!(Flags & opScreen)) return;
    if (FView.OnDraw) FView.OnDraw(FView, dsStart);
    FView.BlitBuffer(Area);
    if (FView.OnDraw) FView.OnDraw(FView, dsEnd);
    FView.UpdateScreenRect(Area);
    return;
  }
  {
    TCanvasClipKeeper keep(FView.Canvas());
    FView.Canvas().SetClipRect(Area);
    if (FView.OnDraw) FView.OnDraw(FView, dsStart);
    FView.DrawImage(false);
    if (FView.OnDraw) FView.OnDraw(FView, dsEnd);
  }
  FView.UpdateScreenRect(Area);
}

void TSelectionControl::Paint() {
  // DragTo draws the outline once at the old place and once at the new; an extra pass during a
  // drag would upset those pairs.
  if (!IsDragging()) DrawOutline(opShape | opFrame);
}

void TSelectionControl::VisibleChanged() {
  if (Visible()) {
    FDragState = 0;
    RefreshBuffered(false);
    DrawOutline(opImage);
    UpdateCursorFromMouse();
  } else {
    // opScreen is needed here because no drawing follows a hide that would bring the restored
    // buffer to the screen.
    EraseOutline(opImage | opScreen);
    FView.UpdateCursor();
  }
  UpdateTimer();
}

// --- the composition buffer ---

void TSelectionControl::ScrollBuffer(int DX, int DY) {
  if (!FBuffered) return;
  if (TBitmap* B = FView.CompositionBuffer()) B->ScrollContent(DX, DY);
}

void TSelectionControl::RefreshBuffered(bool DrawFrame) {
  if (!FBuffered || !Attached()) return;
  // Recomposing also wipes any outline from the buffer, so callers that want one must draw it
  // afterwards.
  FView.ComposeRect(FView.GetVisibleImageRect());
  if (DrawFrame && FAnimated) DrawOutline(opFrame);
}

void TSelectionControl::RedrawBufferedOutline() {
  if (!FBuffered || !Attached() || !Visible()) return;
  RefreshBuffered(false);
  // Limits the drawing to the whole client area instead of the canvas's current clip, which may
  // cover only part of it.
  DrawOutlineWithin(opShape | opFrame | opImage, FView.ClientRect());
}

// --- hit test, grips and cursor ---

bool TSelectionControl::HitTest(TPoint P) {
  if (FPassive || !Attached()) return false;
  const TPoint V(P.X + Left(), P.Y + Top());
  if (!FView.PtInVisibleImage(V)) return false;
  if (FShape == ssRect || (FShowFrame && FShape != ssBitmap)) return PtInRect(ClientRect(), P);
  if (FShape == ssEllipse || FShape == ssBitmap) return Outline.HitTest(ClientRect(), P, FShape);
  // Where the outline was last placed, in the same coordinates as the point.
  TRect R = BoundsRect();
  TPoint Q = V;
  if (FBuffered) {
    const TPoint O = FView.GetBufferOrigin();
    OffsetRect(R, -O.X, -O.Y);
    Q = TPoint(Q.X - O.X, Q.Y - O.Y);
  }
  // A TRect excludes its right and bottom edges, so the points are placed one pixel inside them:
  // bounds from 10 to 20 put the outermost points at 10 and 19.
  if (FShape == ssPolygon) Outline.PlacePoints(TRect(R.Left, R.Top, R.Right - 1, R.Bottom - 1));
  return Outline.HitTest(R, Q, FShape);
}

void TSelectionControl::UpdateGripAt(int X, int Y) {
  const int W = Width(), H = Height(), g = GripSize;
  const bool Active = Resizable && ((FShape == ssRect && FShowSelection) || (FShape != ssRect && FShowFrame));
  TGripZone Zone;
  if (Active) {
    // With W 100 and GripSize 5 the left band is 0 to 5 and the right one 94 to 99. On a tiny
    // selection the bands overlap, and top and left win.
    const bool top = Y <= g, bottom = Y >= H - g - 1, left = X <= g, right = X >= W - g - 1;
    if (top)
      Zone = left ? 0 : right ? 2 : 1;
    else if (bottom)
      Zone = left ? 6 : right ? 4 : 5;
    else
      Zone = left ? 7 : right ? 3 : Movable ? 8 : -1;
  } else {
    Zone = Movable ? 8 : -1;
  }
  FGripZone = Zone;
  SetCursor(ZoneCursor(Zone, MoveCursor));
}

void TSelectionControl::UpdateCursorFromMouse() {
  if (!Attached() || !Visible()) return;
  const TPoint M = MouseInView();
  const TPoint P(M.X - Left(), M.Y - Top());
  if (HitTest(P)) {
    UpdateGripAt(P.X, P.Y);
    return;
  }
  FView.UpdateCursorAt(M.X, M.Y);
  SetCursor(FView.Cursor());
}

// --- mouse ---

void TSelectionControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  const TPoint V(X + Left(), Y + Top());
  // A press during a drag skips the hit test, since the pointer may have left the shape; it ends
  // that drag before a new one can start.
  if (FDragState == 0 && !HitTest(TPoint(X, Y))) {
    // The rest of a left press that began beside the selection belongs to the view too.
    if (Button == mbLeft) FPassOn = true;
    DispatchMouseDown(FView, Button, Shift, V.X, V.Y);
    FDragState = 0;
    return;
  }
  if (FDragState == 2) EndDrag();
  UpdateGripAt(X, Y);
  if (FGripZone >= 0 && Button == mbLeft && !Shift.Contains(ssDouble)) {
    FDragState = 1;
    FPressPoint = V;
    FDragStartRect = FSelectionRect;
  } else {
    FDragState = 0;
  }
  FShiftDown = Shift.Contains(ssShift);
  if (OnMouseDown) OnMouseDown(*this, Button, Shift, X, Y);
}

void TSelectionControl::MouseMove(TShiftState Shift, int X, int Y) {
  const TPoint V(X + Left(), Y + Top());
  if (FPassOn || (FDragState == 0 && !HitTest(TPoint(X, Y)))) {
    DispatchMouseMove(FView, Shift, V.X, V.Y);
    SetCursor(FView.Cursor());
    return;
  }
  if (FDragState == 0) UpdateGripAt(X, Y);
  if (Shift.Contains(ssLeft)) {
    // The drag starts only once the pointer leaves the press point, so a plain click never reports
    // stages 0 and 2.
    if (FDragState == 1 && V != FPressPoint) BeginDrag();
    if (FDragState == 2) {
      FShiftDown = Shift.Contains(ssShift);
      DragTo(V);
    }
  }
  if (ForwardMouseMoves) DispatchMouseMove(FView, Shift, V.X, V.Y);
}

void TSelectionControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (FPassOn || (FDragState == 0 && !HitTest(TPoint(X, Y)))) {
    // Only the left button ends the pass-through, so releasing another button midway keeps the
    // remaining moves going to the view.
    if (Button == mbLeft) FPassOn = false;
    FView.MouseUp(Button, Shift, X + Left(), Y + Top());
    return;
  }
  if (FDragState == 2)
    EndDrag();
  else
    FDragState = 0;
}

void TSelectionControl::DblClick(int X, int Y) {
  if (HitTest(TPoint(X, Y))) {
    if (OnDblClick) OnDblClick(*this);
  } else {
    FView.DblClick();
  }
}

// --- dragging ---

void TSelectionControl::BeginDrag() {
  // The resting outline is erased while the state is still 1; after the switch to 2 the same call
  // draws the drag style.
  EraseOutline(opShape | opFrame);
  FDragState = 2;
  UpdateTimer();
  DrawOutline(opShape | opFrame);
  Change(0);
}

// Each step starts again from FDragStartRect and the total distance from the press point, so
// rounding and snapping do not add up over many moves.
void TSelectionControl::DragTo(TPoint P) {
  const TGripZone Z = FGripZone;
  if (Z < 0) return;
  int64_t DX = int64_t(P.X) - FPressPoint.X, DY = int64_t(P.Y) - FPressPoint.Y;
  // Shift holds a move to the axis with the larger distance: (30, -12) becomes (30, 0). Equal
  // distances keep the vertical one.
  if (FShiftDown && Z == 8) {
    if (std::llabs(DY) < std::llabs(DX))
      DY = 0;
    else
      DX = 0;
  }
  TRect R = FView.ImageToScreenRect(FDragStartRect);
  const int dx = ClampToInt32(DX), dy = ClampToInt32(DY);
  if (Z == 8) {
    OffsetRect(R, dx, dy);
  } else {
    if (Z <= 2) R.Top += dy;
    if (Z >= 4 && Z <= 6) R.Bottom += dy;
    if (Z == 0 || Z == 6 || Z == 7) R.Left += dx;
    if (Z >= 2 && Z <= 4) R.Right += dx;
    const int m = int(std::max<int64_t>(FView.MinShapeSize, Ceil(FView.GetZoom())));
    // The last two arguments tell whether the right and bottom edges are the ones being dragged.
    EnsureMinRectSize(R, m, m, Z >= 2 && Z <= 4, Z >= 4 && Z <= 6);
  }
  R = FView.ScreenToImageRect(R);
  // Converting to the screen and back can round a size by a pixel, so an axis the grip does not
  // control gets its present size back.
  const int w = FSelectionRect.Width(), h = FSelectionRect.Height();
  if (Z == 1 || Z == 5 || Z == 8) R.Right = R.Left + w;
  if (Z == 3 || Z == 7 || Z == 8) R.Bottom = R.Top + h;
  const double step = FView.GridStep();
  if (FView.GridAlign && step > 0) {
    // Rounds toward zero onto the grid: with step 8, 21 becomes 16 and -5 becomes 0. A move snaps
    // the top left corner and keeps the size; a resize snaps only the dragged edges.
    auto snap = [step](int32_t& v) { v = int32_t(Trunc(double(Trunc(v / step)) * step)); };
    if (Z == 8) {
      snap(R.Left);
      snap(R.Top);
      R.Right = R.Left + w;
      R.Bottom = R.Top + h;
    } else {
      if (Z <= 2) snap(R.Top);
      if (Z >= 4 && Z <= 6) snap(R.Bottom);
      if (Z == 0 || Z == 6 || Z == 7) snap(R.Left);
      if (Z >= 2 && Z <= 4) snap(R.Right);
    }
  }
  // Shift reverses KeepAspect while resizing. The ratio comes from the start rectangle, 300 by 200
  // giving 1.5, so it does not drift; a zero height would divide by zero.
  if (KeepAspect != FShiftDown && Z != 8 && FDragStartRect.Height() != 0) {
    const double Ratio = double(FDragStartRect.Width()) / FDragStartRect.Height();
    if (Z == 1 || Z == 5)
      R = ApplyRectAspect(R, true, Ratio);
    else if (Z == 3 || Z == 7)
      R = ApplyRectAspect(R, false, Ratio);
    else  // the corner opposite the dragged one stays
      R = FitRectAspect(R, Z == 2 || Z == 4, Z == 4 || Z == 6, Ratio);
  }
  if (R == FSelectionRect) return;
  // This pass must come before the rectangle and bounds change, as it has to hit the place where
  // the drag outline was last drawn.
  DrawOutline(opShape | opFrame);
  FSelectionRect = R;
  SetBoundsFromScreen(FView.ImageToScreenRect(R));
  DrawOutline(opShape | opFrame);
}

void TSelectionControl::EndDrag() {
  // Drawn while the state is still 2, this pairs with the last drag outline; the call after the
  // reset draws the resting style.
  DrawOutline(opShape | opFrame);
  FDragState = 0;
  DrawOutline(opShape | opFrame);
  UpdateCursorFromMouse();
  UpdateTimer();
  if (FSelectionRect != FDragStartRect) Change(3);
  Change(2);
}

// Bounds are set directly, so listeners get neither stage 1 nor 3, only the closing 2 with the
// start rectangle already restored.
void TSelectionControl::CancelDrag() {
  DrawOutline(opShape | opFrame);
  FSelectionRect = FDragStartRect;
  SetBounds(FView.ImageToScreenRect(FSelectionRect));
  FDragState = 0;
  DrawOutline(opShape | opFrame);
  UpdateTimer();
  Change(2);
}

// --- keys ---

void TSelectionControl::ShiftChanged(bool ShiftDown) {
  if (ShiftDown == FShiftDown) return;
  FShiftDown = ShiftDown;
  // Applies the new constraint at once, without waiting for the mouse to move.
  if (IsDragging()) DragTo(MouseInView());
}

// Shift is taken over before anything else so a drag follows it. Arrow keys nudge, or resize with
// Alt if Resizable; both do nothing during a drag.
void TSelectionControl::ProcessKeyDown(uint16_t& Key, TShiftState Shift) {
  ShiftChanged(Shift.Contains(ssShift));
  if (Key == VK_ESCAPE && IsDragging()) {
    CancelDrag();
    return;
  }
  int DX, DY;
  if (!ArrowKeyDelta(Key, DX, DY)) return;
  const int Step = ArrowKeyStep(1, Shift);
  if (Shift.Contains(ssAlt) && Resizable)
    ResizeBy(DX * Step, DY * Step);
  else
    NudgeBy(DX * Step, DY * Step);
}

void TSelectionControl::ProcessKeyUp(uint16_t& Key, TShiftState Shift) {
  (void)Key;
  ShiftChanged(Shift.Contains(ssShift));
}

void TSelectionControl::NudgeBy(int DX, int DY) {
  if (IsDragging() || !Movable || (DX == 0 && DY == 0)) return;
  TRect R = FSelectionRect;
  OffsetRect(R, DX, DY);
  SetSelectionRect(R);
}

// The top left corner stays. Shrinking a width of 1 by 1 gives an empty rectangle, which
// SetSelectionRect ignores.
void TSelectionControl::ResizeBy(int DX, int DY) {
  // The drag outline is on the screen: the rectangle waits for the drag's end.
  if (IsDragging()) return;
  TRect R = FSelectionRect;
  R.Right += DX;
  R.Bottom += DY;
  SetSelectionRect(R);
}

// --- flips and turns ---

void TSelectionControl::TransformShape(TFlipRotateCode Code) {
  if (Code > 4) return;
  if (Visible()) EraseOutline(opShape | opFrame);
  static constexpr TMyShape Triangles[4] = {ssTriangle1, ssTriangle2, ssTriangle3, ssTriangle4};
  if (FShape >= ssTriangle1 && FShape <= ssTriangle4) {
    const int t = FShape - ssTriangle1;  // 0..3 for triangles 1..4
    int n = t;
    switch (Code) {
      // Each flip swaps one opposite pair and leaves the other two kinds alone. The turns step
      // through the ring: ssTriangle4 (t = 3) becomes ssTriangle1 under code 2, and ssTriangle3
      // under code 3.
      case 0: n = t == 0 ? 2 : t == 2 ? 0 : t; break;
      case 1: n = t == 1 ? 3 : t == 3 ? 1 : t; break;
      case 2: n = (t + 1) % 4; break;
      case 3: n = (t + 3) % 4; break;
      default: n = (t + 2) % 4; break;
    }
    FShape = Triangles[n];
  }
  if (FShape == ssPolygon || FShape == ssBitmap) Outline.FlipRotate(Code);
  if (Code == 2 || Code == 3) {
    const TRect& S = FSelectionRect;
    // Width and height trade places about the fixed top left corner: (10, 10, 50, 30) becomes (10,
    // 10, 30, 50). This call reports the change itself, hence the separate Change in the other
    // branch.
    SetSelectionRect(TRect(S.Left, S.Top, S.Left + S.Height(), S.Top + S.Width()));
  } else {
    Change(3);
  }
  if (Visible()) DrawOutline(opShape | opFrame);
}
