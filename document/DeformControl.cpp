/*
 * Turns mouse and key input over a layered view into positions of a quadrilateral's eight handles,
 * and draws them. Handles are kept in image pixels, while the mouse arrives in control pixels, so
 * hits and drags are converted through the view. A press saves the handles, and each move is
 * computed from that copy, so rounding does not add up. The owner follows along through OnChange:
 * 0 at the press, 1 while the shape changes, 3 for a finished move, 2 when the drag ends.
 */
#include "document/DeformControl.h"

#include <algorithm>
#include <cstdlib>

#include "document/MyImageLayered.h"
#include "document/ShapeManager.h"
#include "raster/pixels/RectUtils.h"

namespace {
constexpr int HitRange = 7;
constexpr TColor FrameColour = 0xFFD8CE;
}  // namespace

TDeformControl::TDeformControl(TMyImageLayered& View) : TViewOverlay(View), FView(View) {
  SetBounds(View.GetImageScreenRect());
}

void TDeformControl::Change(TOverlayChangeKind Kind) {
  if (OnChange) OnChange(*this, Kind);
}

void TDeformControl::Redraw() {
  if (Visible() && Attached()) ParentView().InvalidateRect(BoundsRect());
}

TPoint TDeformControl::ImagePoint(int X, int Y) const {
  return FView.ScreenToImagePoint(TPoint(X + Left(), Y + Top()));
}

// Handle i lies between corners i - 4 and (i + 1) % 4, so handle 7 sits between corners 3 and 0.
// Integer division drops the half: corners at X 0 and 101 give 50.
void TDeformControl::UpdateMidpoints() {
  for (int i = 4; i < 8; ++i) {
    const TPoint A = HandlePoints[size_t((i + 1) % 4)], B = HandlePoints[size_t(i - 4)];
    HandlePoints[size_t(i)] = TPoint((A.X + B.X) / 2, (A.Y + B.Y) / 2);
  }
}

void TDeformControl::SetQuadFromRect(const TRect& R, bool StoreRatio) {
  HandlePoints[0] = TPoint(R.Left, R.Top);
  HandlePoints[1] = TPoint(R.Right, R.Top);
  HandlePoints[2] = TPoint(R.Right, R.Bottom);
  HandlePoints[3] = TPoint(R.Left, R.Bottom);
  // The test avoids a division by zero, and a flat rectangle keeps the earlier ratio. A rectangle
  // of 200 by 100 stores 2.0.
  if (StoreRatio && R.Bottom != R.Top)
    AspectRatio = std::abs(double(R.Right) - R.Left) / std::abs(double(R.Bottom) - R.Top);
  UpdateMidpoints();
  UpdateCursor();
}

void TDeformControl::GetCorners(std::array<TPoint, 4>& Corners) const {
  std::copy(HandlePoints.begin(), HandlePoints.begin() + 4, Corners.begin());
}

void TDeformControl::GetBounds(TRect& R) const {
  R = TRect(HandlePoints[0].X, HandlePoints[0].Y, HandlePoints[0].X, HandlePoints[0].Y);
  for (int i = 1; i < 4; ++i) {
    R.Left = std::min(R.Left, HandlePoints[size_t(i)].X);
    R.Top = std::min(R.Top, HandlePoints[size_t(i)].Y);
    R.Right = std::max(R.Right, HandlePoints[size_t(i)].X);
    R.Bottom = std::max(R.Bottom, HandlePoints[size_t(i)].Y);
  }
}

void TDeformControl::UpdateBounds() {
  SetBounds(FView.GetImageScreenRect());
  UpdateCursor();
}

// Measured in screen pixels, so the grab area is 15 by 15 at every zoom. The lowest index wins,
// which lets corners take precedence over midpoints when a small shape makes them overlap.
int TDeformControl::HandleAt(int X, int Y) const {
  for (int i = 0; i < 8; ++i) {
    const TPoint S = FView.ImageToScreenPoint(HandlePoints[size_t(i)]);
    if (std::abs(S.X - Left() - X) <= HitRange && std::abs(S.Y - Top() - Y) <= HitRange) return i;
  }
  return -1;
}

bool TDeformControl::IsInside(int X, int Y) const {
  const TPoint P = ImagePoint(X, Y);
  if (FreeMode) return PointInPolygon(P, std::span<const TPoint>(HandlePoints.data(), 4), 4);
  TRect R;
  GetBounds(R);
  // Right and bottom are excluded here, so a rectangle of zero width or height contains no point.
  return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom;
}

void TDeformControl::UpdateCursor() {
  if (!Visible() || !Attached() || !PtInRect(ClientRect(), FMouse)) return;
  SetCursor(HandleAt(FMouse.X, FMouse.Y) >= 0 ? CursorHandle
            : IsInside(FMouse.X, FMouse.Y)    ? CursorInside
                                              : crDefault);
}

// Drops a drag without calling OnChange; the handles stay where the drag had brought them.
void TDeformControl::VisibleChanged() {
  FDragIndex = -1;
  UpdateCursor();
}

void TDeformControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  FMouse = TPoint(X, Y);
  // A second press during a drag closes the first one, so the owner gets its 2 before the next 0.
  if (FDragIndex != -1) EndDrag();
  int Index = HandleAt(X, Y);
  if (Index < 0) Index = IsInside(X, Y) ? -2 : -1;
  // Other buttons and double clicks start no drag, but OnMouseDown below still hears of them.
  if (Button != mbLeft || Shift.Contains(ssDouble)) Index = -1;
  FDragIndex = Index;
  if (FDragIndex != -1) {
    FDragStart = ImagePoint(X, Y);
    SavedPoints = HandlePoints;
    Change(0);
  }
  if (OnMouseDown) OnMouseDown(*this, Button, Shift, X, Y);
}

void TDeformControl::DragTo(int X, int Y, bool OnlyIfChanged) {
  const TPoint M = ImagePoint(X, Y);
  const int dx = M.X - FDragStart.X, dy = M.Y - FDragStart.Y;
  // When the whole shape is dragged (-2), corner 0 stands in for it in the comparison below.
  const size_t h = FDragIndex >= 0 ? size_t(FDragIndex) : 0;
  auto moved = [&](size_t i, int DX, int DY) { return TPoint(SavedPoints[i].X + DX, SavedPoints[i].Y + DY); };
  if (OnlyIfChanged && moved(h, dx, dy) == HandlePoints[h]) return;
  if (FDragIndex == -2) {
    for (size_t i = 0; i < 8; ++i) HandlePoints[i] = moved(i, dx, dy);
  } else if (FreeMode) {
    if (h < 4) {
      HandlePoints[h] = moved(h, dx, dy);
    } else {
      // An edge takes both its end corners along: handle 7 moves corners 3 and (7 - 3) % 4 = 0.
      HandlePoints[h - 4] = moved(h - 4, dx, dy);
      HandlePoints[(h - 3) % 4] = moved((h - 3) % 4, dx, dy);
    }
    UpdateMidpoints();
  } else {
    const bool Edge = h >= 4;
    // One corner stands for the edge and the corner opposite stays fixed. For the top handle 4
    // that is corner 0 against corner 2, with the horizontal movement set to 0, so only the top
    // side moves.
    const size_t c = Edge ? h - 4 : h;
    const int DX = (h == 4 || h == 6) ? 0 : dx, DY = (h == 5 || h == 7) ? 0 : dy;
    const TPoint C = moved(c, DX, DY), O = SavedPoints[(c + 2) % 4];
    // Normalizing lets the pointer cross the fixed corner: the rectangle turns over instead of
    // getting a negative size.
    TRect R = NormalizeRect(TRect(C.X, C.Y, O.X, O.Y));
    if (KeepRatio != FShiftHeld) {
      if (!Edge)
        R = FitRectAspect(R, c == 1 || c == 2, c == 2 || c == 3, AspectRatio);
      else
        R = ApplyRectAspect(R, h == 4 || h == 6, AspectRatio);
    }
    // Passing false keeps the stored ratio, which the rounded sizes of a drag would otherwise
    // shift.
    SetQuadFromRect(R, false);
  }
  Redraw();
  Change(1);
}

void TDeformControl::EndDrag() {
  if (FDragIndex == -1) return;
  const size_t h = FDragIndex >= 0 ? size_t(FDragIndex) : 0;
  const bool Moved = HandlePoints[h] != SavedPoints[h];
  // Cleared before the events, so handlers see IsDragging() false and a repeated EndDrag does
  // nothing.
  FDragIndex = -1;
  UpdateCursor();
  // A click without movement reports 2 alone.
  if (Moved) Change(3);
  Change(2);
}

void TDeformControl::MouseMove(TShiftState Shift, int X, int Y) {
  FMouse = TPoint(X, Y);
  if (FDragIndex == -1) {
    UpdateCursor();
  } else {
    FShiftHeld = Shift.Contains(ssShift);
    DragTo(X, Y, true);
  }
  // The view expects its own coordinates, hence the control's offset is added.
  if (ForwardMouseMove && Attached()) DispatchMouseMove(FView, Shift, X + Left(), Y + Top());
}

void TDeformControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  (void)Button, (void)Shift;
  FMouse = TPoint(X, Y);
  EndDrag();
}

void TDeformControl::DblClick(int X, int Y) {
  if (IsInside(X, Y) && OnDblClick) OnDblClick(*this);
}

void TDeformControl::ProcessKeyDown(uint16_t& Key, TShiftState Shift) {
  if (Shift.Contains(ssShift) != FShiftHeld) {
    FShiftHeld = Shift.Contains(ssShift);
    // Shift changes the ratio rule while the mouse rests, so the drag is redone at the last
    // position and the unchanged test is bypassed.
    if (FDragIndex != -1) DragTo(FMouse.X, FMouse.Y, false);
  }
  // Escape puts the saved handles back and ends with 1 and 2 but no 3, so no finished move is
  // reported.
  if (Key == VK_ESCAPE && FDragIndex != -1) {
    HandlePoints = SavedPoints;
    Redraw();
    Change(1);
    FDragIndex = -1;
    Change(2);
    return;
  }
  int DX, DY;
  // Arrow keys are ignored during a drag, since the next step would overwrite the copy the drag is
  // computed from.
  if (FDragIndex != -1 || !ArrowKeyDelta(Key, DX, DY)) return;
  const int Step = ArrowKeyStep(1, Shift);
  SavedPoints = HandlePoints;
  for (TPoint& P : HandlePoints) P = TPoint(P.X + DX * Step, P.Y + DY * Step);
  Redraw();
  Change(3);
}

void TDeformControl::ProcessKeyUp(uint16_t& Key, TShiftState Shift) {
  (void)Key;
  if (Shift.Contains(ssShift) == FShiftHeld) return;
  FShiftHeld = Shift.Contains(ssShift);
  if (FDragIndex != -1) DragTo(FMouse.X, FMouse.Y, false);
}

void TDeformControl::Paint() {
  if (!Attached()) return;
  TCanvas& C = FView.Canvas();
  // The canvas belongs to the view, so its pen and brush are put back at the end.
  const TPen SavedPen = C.Pen;
  const TBrush SavedBrush = C.Brush;
  C.Pen.Mode = pmXor;
  C.Pen.Color = FrameColour;
  C.Pen.Style = psSolid;
  C.Pen.Width = 1;
  C.Brush.Style = bsClear;
  TPoint S[8];
  for (int i = 0; i < 8; ++i) {
    S[i] = FView.ImageToScreenPoint(HandlePoints[size_t(i)]);
    // Right and bottom are exclusive, so -3 to +4 gives a 7 pixel square centred on the handle.
    C.Rectangle(S[i].X - 3, S[i].Y - 3, S[i].X + 4, S[i].Y + 4);
  }
  // The right and bottom sides are drawn one pixel inward, because those coordinates are
  // exclusive: a right edge at 100 has its last pixel at 99.
  C.MoveTo(S[0].X, S[0].Y);
  C.LineTo(S[1].X - 1, S[1].Y);
  C.LineTo(S[2].X - 1, S[2].Y - 1);
  C.LineTo(S[3].X, S[3].Y - 1);
  C.LineTo(S[0].X, S[0].Y);
  C.Pen = SavedPen;
  C.Brush = SavedBrush;
}
