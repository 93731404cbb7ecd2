#include "document/MyImage.h"

#include <algorithm>
#include <cstdlib>

#include "document/SelectionControl.h"
#include "document/ShapeOutline.h"
#include "platform/Numerics.h"
#include "raster/pixels/RectUtils.h"

int SelectionLineWidth = 1;

namespace {

// The end of a line from A towards B made horizontal or vertical when one
// distance clearly dominates, else a 45-degree diagonal of the shorter one.
TPoint ConstrainLine(TPoint A, TPoint B) {
  const int64_t dx = int64_t(B.X) - A.X, dy = int64_t(B.Y) - A.Y;
  const int64_t w = std::llabs(dx), h = std::llabs(dy);
  const double ratio = h == 0 ? 0 : double(w) / double(h);
  if (ratio <= 0.77 || ratio >= 1.33) return h < w ? TPoint(B.X, A.Y) : TPoint(A.X, B.Y);
  const int64_t d = std::min(w, h);
  return TPoint(ClampToInt32(A.X + (dx < 0 ? -d : d)), ClampToInt32(A.Y + (dy < 0 ? -d : d)));
}

}  // namespace

TMyImage::TMyImage() = default;

TMyImage::~TMyImage() = default;

void TMyImage::SetSelShape(TMyShape S) {
  if (IsDrawing() || S == FSelShape || S == ssLine || S == ssLineWidth) return;
  FSelShape = S;
}

void TMyImage::SetLineShape(TMyShape S) {
  if (IsDrawing() || S == FLineShape) return;
  if (S == ssLine || S == ssLineWidth) FLineShape = S;
}

TMyShape TMyImage::CurrentShape() const { return SelectionMode == smShape ? FSelShape : FLineShape; }

bool TMyImage::IsPolygonMode() const { return MultiLine && CurrentShape() == ssPolygon; }

bool TMyImage::InvertedSelectionShown() const {
  return SelectionControl && SelectionControl->Visible() && SelectionControl->Inverted();
}

void TMyImage::Report(const TRect& R, TSelOption Option) {
  if (OnSelection) OnSelection(*this, R, Option);
}

TPoint TMyImage::MousePoint() const {
  TPoint P;
  if (!LastMousePoint(P) && Host()) Host()->MousePosition(P);
  return P;
}

TRect TMyImage::RestrictCanvasToImage() {
  TRect I = GetImageScreenRect();
  if (InvertedSelectionShown()) InflateRect(I, -1, -1);
  TRect R;
  IntersectRect(R, I, Canvas().ClipRect());
  Canvas().SetClipRect(R);
  return R;
}

// --- the rubber band (every piece is drawn by exclusive-or: twice removes it) ---

void TMyImage::DrawSegment(TPoint A, TPoint B) {
  {
    TCanvasClipKeeper keep(Canvas());
    RestrictCanvasToImage();
    Outline.Draw(Canvas(), TRect(A.X, A.Y, B.X, B.Y), ssLine, 2);
  }
  TRect R = RectFromCorners(A.X, A.Y, B.X, B.Y);
  InflateRect(R, 1, 1);
  UpdateScreenRect(R);
}

void TMyImage::DrawBandNow() {
  const TMyShape Kind = CurrentShape();
  const bool Line = Kind == ssLine || Kind == ssLineWidth;
  {
    TCanvasClipKeeper keep(Canvas());
    RestrictCanvasToImage();
    Outline.Draw(Canvas(), ShapeRect, Kind, Line ? 2 : 1);
  }
  TRect R = NormalizeRect(ShapeRect);
  InflateRect(R, ShapeLineWidth + 1, ShapeLineWidth + 1);
  UpdateScreenRect(R);
}

void TMyImage::DrawRubberBand() {
  DrawBandNow();
  FBandShown = !FBandShown;
}

void TMyImage::DrawCollected() {
  {
    TCanvasClipKeeper keep(Canvas());
    RestrictCanvasToImage();
    // While collecting, the points are drawn where they were taken.
    Outline.Draw(Canvas(), ShapeRect, ssPolyline, 2);
  }
  if (FFloatingShown) {
    TPoint L;
    Outline.GetLastPoint(L);
    DrawSegment(L, FloatingPoint);
  }
}

void TMyImage::EraseFloatingSegment() {
  if (!FFloatingShown) return;
  TPoint L;
  Outline.GetLastPoint(L);
  DrawSegment(L, FloatingPoint);
  FFloatingShown = false;
}

// --- the steps of a drawing ---

void TMyImage::StartShape() {
  if (FSelShape == ssBitmap) FSelShape = ssRect;
  Report(TRect(StartPoint.X, StartPoint.Y, StartPoint.X, StartPoint.Y), TSelOption::soStart);
  DrawState = 2;
  FBandShown = FFloatingShown = false;
  ShapeRect = TRect(StartPoint.X, StartPoint.Y, StartPoint.X, StartPoint.Y);
  if (CurrentShape() == ssPolygon) {
    StartPoint = ClampToImage(StartPoint);
    ShapeRect = TRect(StartPoint.X, StartPoint.Y, StartPoint.X, StartPoint.Y);
    Outline.BeginPoints(StartPoint);
    FloatingPoint = StartPoint;
  }
  if (SelectionControl) SelectionControl->LockAnimation(true);
}

void TMyImage::UpdateRubberBand(int X, int Y) {
  const TMyShape Kind = CurrentShape();
  TRect R;
  if (Kind != ssLine && Kind != ssLineWidth) {
    IntersectRect(R, RectFromCorners(StartPoint.X, StartPoint.Y, X, Y), GetImageScreenRect());
    // The corner at the start point stays where it is.
    if (FShiftDown) R = SquareInRect(R, X >= StartPoint.X, Y >= StartPoint.Y);
    SnapToGrid(R);
  } else {
    TPoint E(X, Y);
    if (FShiftDown) E = ConstrainLine(StartPoint, E);
    R = TRect(StartPoint.X, StartPoint.Y, E.X, E.Y);
    ShapeLineWidth = std::max(1, int(std::clamp<int64_t>(Round(GetZoom() * SelectionLineWidth), 1, 1 << 20)));
  }
  ShapeRect = R;
  if (IsPointRect(R)) return;
  DrawRubberBand();
  Report(R, TSelOption::soChanging);
}

TPoint TMyImage::ClampToImage(TPoint P) {
  TPoint Q = ScreenToImagePoint(P);
  Q.X = std::clamp(Q.X, 0, std::max(Picture.Width() - 1, 0));
  Q.Y = std::clamp(Q.Y, 0, std::max(Picture.Height() - 1, 0));
  return ImageToScreenPoint(Q);
}

void TMyImage::IncludePoint(TPoint P) { IncludePointInRect(ShapeRect, P); }

void TMyImage::AddPolygonPoint(int X, int Y, bool Draw) {
  TPoint P(X, Y);
  if (Draw) P = ClampToImage(P);
  TPoint Last;
  Outline.GetLastPoint(Last);
  if (Outline.AddPoint(P) < 0) return;
  if (Draw)
    DrawSegment(Last, P);
  else
    FFloatingShown = false;  // the floating segment led here and stays as a side
  IncludePoint(P);
  Report(ShapeRect, TSelOption::soChanging);
}

void TMyImage::MoveFloatingPoint(int X, int Y) {
  TPoint L;
  Outline.GetLastPoint(L);
  if (Outline.Placed.size() > 1 && IsNearFirstPoint(X, Y)) {
    Outline.GetFirstPoint(FloatingPoint);
  } else {
    TPoint F(X, Y);
    if (FShiftDown) F = ConstrainLine(L, F);
    FloatingPoint = ClampToImage(F);
  }
  if (std::llabs(int64_t(FloatingPoint.X) - L.X) < MinPointDistance &&
      std::llabs(int64_t(FloatingPoint.Y) - L.Y) < MinPointDistance)
    return;
  DrawSegment(L, FloatingPoint);
  FFloatingShown = true;
  TRect R = ShapeRect;
  IncludePointInRect(R, FloatingPoint);
  Report(R, TSelOption::soChanging);
}

bool TMyImage::IsNearFirstPoint(int X, int Y) const {
  TPoint First;
  Outline.GetFirstPoint(First);
  const int64_t T = std::max<int64_t>(Round(GetZoom()), 8);
  return std::llabs(int64_t(X) - First.X) <= T && std::llabs(int64_t(Y) - First.Y) <= T;
}

bool TMyImage::IsShapeValid() const {
  if (IsPolygonMode()) return Outline.Placed.size() >= 3;
  if (SelectionMode == smLine) return RectWidth(ShapeRect) > 1 || RectHeight(ShapeRect) > 1;
  const int64_t m = std::max<int64_t>(MinShapeSize, Ceil(GetZoom()));
  return RectWidth(ShapeRect) >= m && RectHeight(ShapeRect) >= m;
}

void TMyImage::EndDrawing() {
  TRect R = NormalizeRect(ShapeRect);
  // A floating segment may reach beyond the vertices taken so far.
  if (FFloatingShown) IncludePointInRect(R, FloatingPoint);
  const int Grow = CurrentShape() == ssLineWidth ? ShapeLineWidth : 1;
  InflateRect(R, Grow, Grow);
  Outline.Clear();
  DrawState = 0;
  FBandShown = FFloatingShown = false;
  RepaintScreenRect(R);
  if (SelectionControl) SelectionControl->LockAnimation(false);
}

void TMyImage::FinishShape(bool Close) {
  if (Close && IsPolygonMode()) AddPolygonPoint(FloatingPoint.X, FloatingPoint.Y, false);
  if (!IsShapeValid()) {
    CancelShape();
    return;
  }
  if (CurrentShape() == ssPolygon) Outline.EndPoints(GetZoom());
  Report(ShapeRect, TSelOption::soEnd);
  EndDrawing();
}

void TMyImage::CancelShape() {
  TRect R = ShapeRect;
  if (IsPolygonMode()) IncludePointInRect(R, FloatingPoint);
  Report(R, TSelOption::soNoValid);
  EndDrawing();
}

void TMyImage::DeleteLastPoint() {
  if (Outline.Placed.size() <= 1) {
    Report(TRect(), TSelOption::soNoValid);
    Outline.Clear();
    DrawState = 0;
    FBandShown = FFloatingShown = false;
    Repaint();
    // The drawing is over: the ants march again.
    if (SelectionControl) SelectionControl->LockAnimation(false);
    return;
  }
  EraseFloatingSegment();
  TPoint Removed, Last;
  Outline.GetLastPoint(Removed);
  Outline.DeleteLastPoint(ShapeRect);
  Outline.GetLastPoint(Last);
  DrawSegment(Last, Removed);
  const TPoint M = MousePoint();
  MoveFloatingPoint(M.X, M.Y);
}

void TMyImage::RedrawAfterShift() {
  const TPoint M = MousePoint();
  if (IsPolygonMode()) {
    EraseFloatingSegment();
    MoveFloatingPoint(M.X, M.Y);
  } else if (CurrentShape() != ssPolygon) {
    if (FBandShown) DrawRubberBand();
    UpdateRubberBand(M.X, M.Y);
  }
}

void TMyImage::ShiftChanged(TShiftState Shift) {
  const bool Down = Shift.Contains(ssShift);
  if (Down == FShiftDown) return;
  FShiftDown = Down;
  RedrawAfterShift();
}

// --- the view's hooks ---

void TMyImage::PaintImage() {
  // A dragged selection draws itself.
  if (SelectionControl && SelectionControl->IsDragging()) return;
  TMyCustomImage::PaintImage();
}

void TMyImage::DrawWithEvents(bool WithFrame) {
  TMyCustomImage::DrawWithEvents(WithFrame);
  // The repainted part gets back what lies over it.
  if (DrawState == 2) {
    if (CurrentShape() == ssPolygon)
      DrawCollected();
    else if (FBandShown)
      DrawBandNow();
  }
  if (InvertedSelectionShown()) SelectionControl->DrawOutline(opImage);
}

void TMyImage::RepaintScreenRect(TRect R) {
  if (PaintLock() > 0) return;
  if (InvertedSelectionShown()) {
    TRect I = GetImageScreenRect();
    InflateRect(I, -1, -1);
    if (!IntersectRect(R, R, I)) return;
  }
  if (!IntersectRect(R, R, GetVisibleImageRect())) return;
  TMyCustomImage::RepaintScreenRect(R);
  if (SelectionControl && SelectionControl->Visible()) {
    TRect r;
    if (!IntersectRect(r, R, SelectionControl->BoundsRect())) return;
    {
      TCanvasClipKeeper keep(Canvas());
      Canvas().SetClipRect(r);
      SelectionControl->Paint();
    }
    UpdateScreenRect(r);
  }
}

void TMyImage::ImageScrolled(int DX, int DY) {
  if (IsPolygonMode() && DrawState == 2) {
    OffsetRect(ShapeRect, -DX, -DY);
    StartPoint = TPoint(StartPoint.X - DX, StartPoint.Y - DY);
    Outline.OffsetPlacedPoints(-DX, -DY);
    FloatingPoint = TPoint(FloatingPoint.X - DX, FloatingPoint.Y - DY);
  }
  TMyCustomImage::ImageScrolled(DX, DY);
}

void TMyImage::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (DrawState == 2) {
    PaintPending();
    if (Button == mbRight || Button == mbMiddle) {
      if (Button == mbRight) SuppressContextMenu = true;
      if (IsPolygonMode())
        FinishShape(true);
      else
        CancelShape();
    } else if (!IsPolygonMode()) {
      CancelShape();
    }
  }
  const bool Allowed = Button == mbLeft && (SelectionMode == smShape || SelectionMode == smLine) && !Picture.Empty();
  if (!Allowed) {
    DrawState = 0;
  } else if (!(IsPolygonMode() && DrawState == 2)) {
    DrawState = 1;
    StartPoint = TPoint(X, Y);
  } else if (IsNearFirstPoint(X, Y)) {
    FinishShape(false);
  } else {
    AddPolygonPoint(FloatingPoint.X, FloatingPoint.Y, false);
  }
  TMyCustomImage::MouseDown(Button, Shift, X, Y);
}

void TMyImage::MouseMove(TShiftState Shift, int X, int Y) {
  if (DrawState == 1 && TPoint(X, Y) != StartPoint) StartShape();
  if (DrawState == 2) {
    PaintPending();
    FShiftDown = Shift.Contains(ssShift);
    if (IsPolygonMode()) {
      EraseFloatingSegment();
      MoveFloatingPoint(X, Y);
    } else if (CurrentShape() == ssPolygon) {
      AddPolygonPoint(X, Y, true);
    } else {
      if (FBandShown) DrawRubberBand();
      UpdateRubberBand(X, Y);
    }
  }
  TMyCustomImage::MouseMove(Shift, X, Y);
}

void TMyImage::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (!IsPolygonMode()) {
    if (DrawState == 2) {
      PaintPending();
      FinishShape(false);
    } else {
      DrawState = 0;
    }
  }
  TMyCustomImage::MouseUp(Button, Shift, X, Y);
}

void TMyImage::KeyDown(uint16_t& Key, TShiftState Shift) {
  TMyCustomImage::KeyDown(Key, Shift);
  if (DrawState == 2) {
    PaintPending();
    ShiftChanged(Shift);
    if (DrawState != 2) return;
    switch (Key) {
      case VK_ESCAPE: CancelShape(); break;
      case VK_RETURN: FinishShape(!IsNearFirstPoint(FloatingPoint.X, FloatingPoint.Y)); break;
      case VK_DELETE:
        if (IsPolygonMode()) DeleteLastPoint();
        break;
      default: break;
    }
    return;
  }
  if (!KeyScroll || (SelectionControl && SelectionControl->Visible())) return;
  int DX, DY;
  if (!ArrowKeyDelta(Key, DX, DY)) return;
  const int Step = ArrowKeyStep(3, Shift);
  ScrollBy(DX * Step, DY * Step);
  UpdateCursor();
}

void TMyImage::KeyUp(uint16_t& Key, TShiftState Shift) {
  TMyCustomImage::KeyUp(Key, Shift);
  if (DrawState != 2) return;
  PaintPending();
  ShiftChanged(Shift);
}

bool TMyImage::DoContextPopup(TPoint MousePos) {
  if (SuppressContextMenu) {
    SuppressContextMenu = false;
    return true;
  }
  return TMyCustomImage::DoContextPopup(MousePos);
}
