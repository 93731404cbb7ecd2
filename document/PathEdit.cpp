// Mouse and key editing of the path editor, its hit tests and its drawing.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "document/MyImageLayered.h"
#include "document/PathControl.h"
#include "platform/Numerics.h"
#include "raster/pixels/Geometry.h"
#include "raster/rasterise/Polygon24.h"

namespace {
constexpr int HitRange = 7;    // a vertex, handle or segment under the mouse
constexpr int NearRange = 12;  // too close to a vertex to add one
constexpr TColor PathColour = 0xFFD8CE;

// The point opposite P across Centre: with the centre at 10, 7 becomes 13.
TPoint Mirror(TPoint Centre, TPoint P) { return TPoint(2 * Centre.X - P.X, 2 * Centre.Y - P.Y); }
TPoint Plus(TPoint A, TPoint B) { return TPoint(A.X + B.X, A.Y + B.Y); }
TPoint Minus(TPoint A, TPoint B) { return TPoint(A.X - B.X, A.Y - B.Y); }
// The reach is a square around A, not a circle, and a distance equal to Range still counts.
bool Within(TPoint A, int X, int Y, int Range) { return std::abs(A.X - X) <= Range && std::abs(A.Y - Y) <= Range; }
TFloatPoint Float(TPoint P) { return TFloatPoint{double(P.X), double(P.Y)}; }

// Hands Fn the positions that are really stored. Unset handles are left out because they are
// derived from the points and follow them.
template <class F>
void ForEachPosition(TPathVertexData& V, F Fn) {
  Fn(V.Point);
  if (V.HandleInActive) Fn(V.HandleIn);
  if (V.HandleOutActive) Fn(V.HandleOut);
}
}  // namespace

// --- coordinates ---

TPoint TPathControl::ImagePoint(int X, int Y) const { return FView.ScreenToImagePoint(TPoint(X + Left(), Y + Top())); }

// The view's coordinates less the overlay's corner, the inverse of ImagePoint up to rounding.
// Paint skips this step because it draws on the view's own canvas.
TPoint TPathControl::ControlPoint(TPoint ImageP) const {
  return Minus(FView.ImageToScreenPoint(ImageP), TPoint(Left(), Top()));
}

TPoint TPathControl::SnapPoint(TPoint P, bool KeepInside) const {
  if (FView.GridAlign) {
    const double Step = FView.GridStep();
    // Truncation goes towards zero: with a step of 8, 13 becomes 8 and -5 becomes 0. The outer
    // Trunc serves fractional steps, where 9 on a step of 2.5 gives 7.5 and then 7.
    if (Step > 0) P = TPoint(int(Trunc(Trunc(P.X / Step) * Step)), int(Trunc(Trunc(P.Y / Step) * Step)));
  }
  if (KeepInside) {
    // Clamped after the grid, so the picture's edge wins over a grid line. The inner max keeps the
    // upper limit from falling below the lower one for an empty picture, which std::clamp does not
    // allow.
    P.X = std::clamp(P.X, 0, std::max(FView.Picture.Width() - 1, 0));
    P.Y = std::clamp(P.Y, 0, std::max(FView.Picture.Height() - 1, 0));
  }
  return P;
}

void TPathControl::UpdateBounds() {
  SetBounds(FView.GetImageScreenRect());
  UpdateCursor();
}

void TPathControl::VisibleChanged() {
  // Showing or hiding drops a running drag where it stands: nothing is restored and no kind 2 is
  // reported.
  FDragIndex = -1;
  UpdateCursor();
}

// --- modes ---

TPathEditMode TPathControl::GetEffectiveMode() const {
  // Ctrl is tested first and so wins over Shift. It swaps modify for add, and turns the other
  // modes into modify.
  if (FCtrlHeld) return EditMode == 3 ? 1 : 3;
  if (FShiftHeld) return 2;
  return EditMode;
}

void TPathControl::UpdateCursor() {
  // FMouse starts at (-1, -1), outside the client area, so the cursor is left alone until a mouse
  // event has given a position.
  if (!Visible() || !Attached() || !PtInRect(ClientRect(), FMouse)) return;
  int Index, Part;
  const bool Over = HitVertex(FMouse.X, FMouse.Y, Index, Part);
  TCursor C = crDefault;
  switch (GetEffectiveMode()) {
    case 5: C = CursorMoveAll; break;
    case 1: C = CursorAdd; break;
    case 2: C = Over ? CursorDelete : crDefault; break;
    case 3: C = Over ? CursorModify : crDefault; break;
    case 4: C = Over ? CursorReset : crDefault; break;
    default: break;
  }
  SetCursor(C);
}

void TPathControl::SetEditMode(TPathEditMode Mode) {
  // A lone vertex has no segment for handles to shape, so mode 4 is refused below two vertices.
  if (Mode == EditMode || (Mode == 4 && GetVertexCount() < 2)) return;
  EditMode = Mode;
  DrawPath();
  UpdateCursor();
}

void TPathControl::SetBezierMode(bool On) {
  if (On == BezierMode) return;
  // The handles stay stored when Bezier mode goes off; SegmentIsStraight ignores them meanwhile,
  // and they take effect again when it returns.
  BezierMode = On;
  EditMode = 3;
  Modified = true;
  DrawPath();
  Change(3);
}

void TPathControl::SetClosed(bool On) {
  if (On == LoopClosed) return;
  // No vertex is added: the closing segment exists because NextIndex and PrevIndex now wrap round.
  LoopClosed = On;
  Modified = true;
  DrawPath();
}

void TPathControl::ResetAllVertices() {
  if (GetVertexCount() < 2) return;
  for (TPathVertexData& V : Vertices) V.HandleInActive = V.HandleOutActive = false;
  SelectedIndex = -1;
  Modified = true;
  DrawPath();
  Change(3);
}

void TPathControl::SmoothAllVertices() {
  if (GetVertexCount() < 2) return;
  // Mode 0 reads the neighbours' points and not their handles, so the order of this loop does not
  // affect the result.
  for (int i = 0; i < GetVertexCount(); ++i) SmoothVertex(i, 0);
  SelectedIndex = -1;
  Modified = true;
  DrawPath();
  Change(3);
}

// Sets the handles of one vertex and redraws. Setting Modified and reporting the change are left
// to the callers, which do so once after their own work.
void TPathControl::SmoothVertex(int Index, int Mode) {
  if (Index < 0 || Index >= GetVertexCount()) return;
  TPathVertexData& V = Vertices[size_t(Index)];
  const TPoint P = V.Point;
  if (Mode == 0) {
    const int a = PrevIndex(Index), c = NextIndex(Index);
    // An end of an open path lacks a neighbour on one side, so it goes back to default handles.
    if (a < 0 || c < 0) {
      V.HandleInActive = V.HandleOutActive = false;
    } else {
      const TPoint A = Vertices[size_t(a)].Point, C = Vertices[size_t(c)].Point;
      TPoint B;
      AngleBisectorPoint(P, A, C, B);
      const int d = std::min(IntDistance(P.X, P.Y, C.X, C.Y), IntDistance(P.X, P.Y, A.X, A.Y));
      TPoint In = P;
      // A bisector point within 2 pixels of P gives too coarse a direction, and neighbours 11
      // pixels away or nearer leave no room for handles. In then stays at P, which resets both
      // below.
      if ((std::abs(B.X - P.X) > 2 || std::abs(B.Y - P.Y) > 2) && d > 11) {
        const double dx = B.X - P.X, dy = B.Y - P.Y;
        // Dividing by e gives the handle a length of a third of the distance to the nearer
        // neighbour. With (dx, dy) = (0, 10) and d = 30, e is 1 and the handles lie 10 pixels to
        // the left and right of P.
        const double e = std::hypot(dx, dy) * 3 / d;
        double Angle = std::fmod(AngleBetweenVectors(P, A, P, C), 2 * std::numbers::pi);
        if (Angle < 0) Angle += 2 * std::numbers::pi;
        // The angle has been brought into 0 to 2 pi so that this comparison holds; the sign picks
        // which of the two perpendiculars HandleIn takes.
        const double s = Angle <= std::numbers::pi ? 1 : -1;
        In = SnapPoint(TPoint(int(Round(P.X - s * dy / e)), int(Round(P.Y + s * dx / e))), false);
      }
      // Also reached when rounding or the grid pulled the handle back onto the vertex.
      if (In == P) {
        V.HandleInActive = V.HandleOutActive = false;
      } else {
        V.HandleIn = In;
        V.HandleInActive = true;
        V.HandleOut = SnapPoint(Mirror(P, In), false);
        V.HandleOutActive = true;
      }
    }
  } else if (Mode == 1 && V.HandleOutActive) {
    V.HandleIn = SnapPoint(Mirror(P, V.HandleOut), false);
    V.HandleInActive = true;
  } else if (Mode == 2 && V.HandleInActive) {
    V.HandleOut = SnapPoint(Mirror(P, V.HandleIn), false);
    V.HandleOutActive = true;
  }
  DrawPath();
}

void TPathControl::FlipRotate(int Kind) {
  if (GetVertexCount() < 2 || Kind < 0 || Kind > 4) return;
  TRect R;
  GetPathBounds(2, R);
  // Inclusive edges, so that a mirror maps one edge onto the other: with L = 10 and Rt = 20, x =
  // 10 goes to 20 and 13 to 17.
  const int L = R.Left, T = R.Top, Rt = R.Right - 1, B = R.Bottom - 1;
  for (TPathVertexData& V : Vertices)
    ForEachPosition(V, [&](TPoint& P) {
      const int x = P.X, y = P.Y;
      switch (Kind) {
        case 0: P = TPoint(L + Rt - x, y); break;
        case 1: P = TPoint(x, T + B - y); break;
        // A quarter turn swaps the axes, so a path spanning L to Rt by T to B afterwards spans T
        // to B by L to Rt.
        case 2: P = TPoint(T + B - y, x); break;
        case 3: P = TPoint(y, L + Rt - x); break;
        default: P = TPoint(L + Rt - x, T + B - y); break;
      }
    });
  Modified = true;
  DrawPath();
  Change(3);
}

void TPathControl::SetPreviewTransformation(const TAffineTransformation* T) {
  if (!T) {
    CancelTransformation();
    return;
  }
  if (!FPendingTransform) FPendingTransform = std::make_unique<TAffineTransformation>();
  // The stored vertices are untouched by a preview, so a new transformation replaces the earlier
  // one instead of adding to it.
  FPendingTransform->Assign(*T);
  FPendingTransform->Prepare();
  DrawPath();
  Change(3);
}

void TPathControl::CancelTransformation() {
  FPendingTransform.reset();
  DrawPath();
  Change(3);
}

void TPathControl::ApplyTransformation() {
  if (!FPendingTransform) return;
  // Unset handles need no conversion: an affine map keeps the one-third point of a line, so the
  // defaults come out the same but for rounding. The transformation is released after the loop
  // because Transformed reads it.
  for (TPathVertexData& V : Vertices) ForEachPosition(V, [this](TPoint& P) { P = Transformed(P); });
  FPendingTransform.reset();
  Modified = true;
}

// --- hit tests ---

bool TPathControl::HitVertex(int X, int Y, int& Index, int& Part) const {
  const bool Handles = BezierMode && GetEffectiveMode() == 3;
  for (int i = 0; i < GetVertexCount(); ++i) {
    const TPoint Candidates[3] = {VertexPoint(i), EffectiveHandleIn(i), EffectiveHandleOut(i)};
    // Handles can be hit on the selected vertex alone, and in modify mode. The point is tried
    // before its handles, and the lower index wins where vertices overlap.
    const int Parts = i == SelectedIndex && Handles ? 3 : 1;
    for (int p = 0; p < Parts; ++p)
      if (Within(ControlPoint(Candidates[p]), X, Y, HitRange)) {
        Index = i;
        Part = p;
        return true;
      }
  }
  Index = -1;
  Part = 0;
  return false;
}

int TPathControl::HitSegment(int X, int Y) const {
  for (int i = 0; i < GetVertexCount(); ++i) {
    const int j = NextIndex(i);
    if (j < 0) continue;
    const bool Curve = !SegmentIsStraight(i);
    TPoint C[4] = {ControlPoint(VertexPoint(i)), {}, {}, ControlPoint(VertexPoint(j))};
    int n = 2;
    if (Curve) {
      C[1] = ControlPoint(EffectiveHandleOut(i));
      C[2] = ControlPoint(EffectiveHandleIn(j));
      n = 4;
    }
    // End points come first, so a straight segment (n = 2) uses those two and a curve (n = 4) adds
    // its handles.
    const TPoint Ends[4] = {C[0], C[3], C[1], C[2]};
    TRect R(Ends[0].X, Ends[0].Y, Ends[0].X, Ends[0].Y);
    for (int k = 1; k < n; ++k) {
      R.Left = std::min(R.Left, Ends[k].X);
      R.Top = std::min(R.Top, Ends[k].Y);
      R.Right = std::max(R.Right, Ends[k].X);
      R.Bottom = std::max(R.Bottom, Ends[k].Y);
    }
    // A Bezier curve stays within the hull of its four control points, so this box, widened by the
    // hit range, can rule a segment out before any flattening.
    if (X < R.Left - HitRange || X > R.Right + HitRange || Y < R.Top - HitRange || Y > R.Bottom + HitRange) continue;
    if (Curve) {
      if (Within(C[0], X, Y, HitRange)) return i;
      TPolygon24 Flat;
      Flat.AddBezier(TFloatPointArray{Float(C[0]), Float(C[1]), Float(C[2]), Float(C[3])});
      for (const TFloatPoint& P : Flat.Contours().back())
        if (Within(TPoint(int(Round(P.X)), int(Round(P.Y))), X, Y, HitRange)) return i;
    } else if (DistanceToSegment(X, Y, C[0].X, C[0].Y, C[3].X, C[3].Y) <= HitRange) {
      return i;
    }
  }
  return -1;
}

bool TPathControl::NearVertex(int Index, int X, int Y) const {
  if (Index < 0 || Index >= GetVertexCount()) return false;
  const TPoint S = ControlPoint(VertexPoint(Index));
  // The comparison is strict: 11 pixels away on both axes is near, 12 on either is not.
  return std::abs(S.X - X) < NearRange && std::abs(S.Y - Y) < NearRange;
}

// --- mouse ---

TPoint TPathControl::PartPosition(const TPathVertexData& V, int Index, int Part) const {
  (void)V;
  // A drag of the whole path is tracked by vertex 0, the one MouseDown saved.
  if (Index == -2) return VertexPoint(0);
  return Part == 1 ? EffectiveHandleIn(Index) : Part == 2 ? EffectiveHandleOut(Index) : VertexPoint(Index);
}

namespace {
// The position at the start of the drag, where PartPosition gives the present one; EndDrag and
// CancelDrag compare the two to see whether anything moved.
TPoint SavedPart(const TPathVertexData& V, int Part) {
  return Part == 1 ? V.HandleIn : Part == 2 ? V.HandleOut : V.Point;
}
}  // namespace

void TPathControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  FMouse = TPoint(X, Y);
  // A drag still running is closed first, so listeners get its kind 2 before the kind 0 of a new
  // one.
  if (FDragIndex != -1) EndDrag();
  const int n = GetVertexCount();
  // EditMode itself is tested, not the effective mode, so Ctrl and Shift cannot start an edit in
  // mode 0. A pending transformation blocks edits because the mouse position would not match
  // stored coordinates.
  if (EditMode != 0 && !FPendingTransform && Button == mbLeft && !Shift.Contains(ssDouble)) {
    int Index, Part;
    switch (GetEffectiveMode()) {
      case 1: {
        const TPoint P = SnapPoint(ImagePoint(X, Y), false);
        const int Seg = n >= 2 ? HitSegment(X, Y) : -1;
        TPathVertexData V;
        V.Point = P;
        if (Seg >= 0) {
          // This leaves the switch, not the method, so forwarding and OnMouseDown below still run.
          if (NearVertex(Seg, X, Y) || NearVertex(NextIndex(Seg), X, Y)) break;
          // Read before the insertion, which changes what follows Seg. On the closing segment of
          // four vertices Seg is 3, and the new vertex goes in at index 4, the end.
          const bool Curve = !SegmentIsStraight(Seg);
          Vertices.insert(Vertices.begin() + Seg + 1, V);
          if (Curve) SmoothVertex(Seg + 1, 0);
        } else {
          if (n > 0 && NearVertex(n - 1, X, Y)) break;
          Vertices.push_back(V);
        }
        Modified = true;
        DrawPath();
        Change(3);
        break;
      }
      case 2:
        if (HitVertex(X, Y, Index, Part)) {
          Vertices.erase(Vertices.begin() + Index);
          if (SelectedIndex == Index) SelectedIndex = -1;
          Modified = true;
          DrawPath();
          Change(3);
        }
        break;
      case 4:
        if (BezierMode && HitVertex(X, Y, Index, Part)) {
          Vertices[size_t(Index)].HandleInActive = Vertices[size_t(Index)].HandleOutActive = false;
          Modified = true;
          DrawPath();
          Change(3);
        }
        break;
      case 3:
      case 5:
        if (n == 0) break;
        FDragStart = ImagePoint(X, Y);
        // Moving the whole path needs no hit: a press anywhere on the overlay takes hold of it.
        if (GetEffectiveMode() == 5) {
          FDragIndex = -2;
          FDragPart = 0;
          FDragSaved = Vertices[0];
        } else if (HitVertex(X, Y, Index, Part)) {
          FDragIndex = Index;
          FDragPart = Part;
          SelectedIndex = Index;
          FDragSaved = Vertices[size_t(Index)];
          // An unset handle has no meaningful stored position, so the drag starts from the
          // effective one. Its active flag stays false in the saved copy, and a cancel brings the
          // default back.
          if (Part == 1) FDragSaved.HandleIn = EffectiveHandleIn(Index);
          if (Part == 2) FDragSaved.HandleOut = EffectiveHandleOut(Index);
          DrawPath();
        }
        if (FDragIndex != -1) Change(0);
        break;
      default:
        break;
    }
  }
  if (ForwardMouse && Attached()) DispatchMouseDown(FView, Button, Shift, X + Left(), Y + Top());
  if (OnMouseDown) OnMouseDown(*this, Button, Shift, X, Y);
}

void TPathControl::DragTo(int X, int Y) {
  const TPoint M = ImagePoint(X, Y);
  // Measured from the saved position and the whole mouse travel, so snapping errors do not build
  // up. Saved at 100, pressed at 103 and now at 110 gives 107, or 104 on a grid of 8. A single
  // vertex or handle is kept inside the picture; the whole path may leave it.
  const TPoint Target = SnapPoint(Plus(SavedPart(FDragSaved, FDragPart), Minus(M, FDragStart)), FDragIndex >= 0);
  const TPoint Current = PartPosition(FDragSaved, FDragIndex, FDragPart);
  if (Target == Current) return;
  if (FDragIndex == -2) {
    OffsetPath(Target.X - Current.X, Target.Y - Current.Y);
    Change(1);
    return;
  }
  TPathVertexData& V = Vertices[size_t(FDragIndex)];
  if (FDragPart == 1) {
    V.HandleIn = Target;
    V.HandleInActive = true;
    if (SymmetricHandles) {
      V.HandleOut = SnapPoint(Mirror(V.Point, Target), false);
      V.HandleOutActive = true;
    }
  } else if (FDragPart == 2) {
    V.HandleOut = Target;
    V.HandleOutActive = true;
    if (SymmetricHandles) {
      V.HandleIn = SnapPoint(Mirror(V.Point, Target), false);
      V.HandleInActive = true;
    }
  } else {
    // Handles move by the distance from the saved point, not from the last step, so they keep
    // their offset from the vertex, up to the grid.
    const TPoint D = Minus(Target, FDragSaved.Point);
    V.Point = Target;
    if (V.HandleInActive) V.HandleIn = SnapPoint(Plus(FDragSaved.HandleIn, D), false);
    if (V.HandleOutActive) V.HandleOut = SnapPoint(Plus(FDragSaved.HandleOut, D), false);
  }
  Modified = true;
  DrawPath();
  Change(1);
}

void TPathControl::EndDrag() {
  if (FDragIndex == -1) return;
  // Compared while FDragIndex still names the dragged part. A drag that ends where it began
  // reports kind 2 without kind 3.
  if (PartPosition(FDragSaved, FDragIndex, FDragPart) != SavedPart(FDragSaved, FDragPart)) Change(3);
  FDragIndex = -1;
  Change(2);
}

void TPathControl::CancelDrag() {
  if (FDragIndex == -1) return;
  const TPoint Current = PartPosition(FDragSaved, FDragIndex, FDragPart);
  // For a single vertex the whole saved copy goes back, which also restores the opposite handle
  // that SymmetricHandles may have changed.
  if (Current != SavedPart(FDragSaved, FDragPart)) {
    if (FDragIndex == -2)
      OffsetPath(FDragSaved.Point.X - Current.X, FDragSaved.Point.Y - Current.Y);
    else
      Vertices[size_t(FDragIndex)] = FDragSaved;
    DrawPath();
    Change(1);
  }
  FDragIndex = -1;
  Change(2);
}

void TPathControl::MouseMove(TShiftState Shift, int X, int Y) {
  FMouse = TPoint(X, Y);
  if (FDragIndex == -1)
    UpdateCursor();
  else
    DragTo(X, Y);
  if (ForwardMouse && Attached()) DispatchMouseMove(FView, Shift, X + Left(), Y + Top());
}

void TPathControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  (void)Button, (void)Shift;
  FMouse = TPoint(X, Y);
  EndDrag();
}

void TPathControl::DblClick(int X, int Y) {
  int Index, Part;
  if (BezierMode && GetEffectiveMode() == 3 && HitVertex(X, Y, Index, Part)) {
    TPathVertexData& V = Vertices[size_t(Index)];
    // Acts as a toggle: a vertex with a handle set loses both, one without gets smooth handles.
    if (V.HandleInActive || V.HandleOutActive)
      V.HandleInActive = V.HandleOutActive = false;
    else
      SmoothVertex(Index, 0);
    Modified = true;
    DrawPath();
    Change(3);
  }
  if (OnDblClick) OnDblClick(*this);
}

// --- keys ---

void TPathControl::ProcessKeyDown(uint16_t& Key, TShiftState Shift) {
  if (Key == VK_CONTROL || Key == VK_SHIFT) {
    bool& Held = Key == VK_CONTROL ? FCtrlHeld : FShiftHeld;
    // Key repeat sends the same key down again; the flag keeps that from redrawing each time.
    if (!Held) {
      Held = true;
      DrawPath();
      UpdateCursor();
    }
    return;
  }
  if (Key == VK_ESCAPE) {
    CancelDrag();
    return;
  }
  int DX, DY;
  // Arrow keys are ignored during a drag, since DragTo works from the position saved at its start.
  if (EditMode != 5 || !ArrowKeyDelta(Key, DX, DY) || GetVertexCount() == 0 || FDragIndex != -1) return;
  // With the grid on, a key press moves by a grid step cut to whole pixels, and Shift has no
  // influence.
  const int Step = FView.GridAlign ? int(Trunc(FView.GridStep())) : ArrowKeyStep(1, Shift);
  OffsetPath(DX * Step, DY * Step);
}

void TPathControl::ProcessKeyUp(uint16_t& Key, TShiftState Shift) {
  (void)Shift;
  if (Key != VK_CONTROL && Key != VK_SHIFT) return;
  bool& Held = Key == VK_CONTROL ? FCtrlHeld : FShiftHeld;
  if (Held) {
    // Releasing the key can change the effective mode, which decides whether handles are drawn and
    // which cursor shows.
    Held = false;
    DrawPath();
    UpdateCursor();
  }
}

// --- drawing ---

void TPathControl::Paint() {
  if (UpdateLock || !Attached()) return;
  TCanvas& C = FView.Canvas();
  // The canvas belongs to the view, so its pen and brush are put back at the end.
  const TPen SavedPen = C.Pen;
  const TBrush SavedBrush = C.Brush;
  // Xor keeps the path visible on light and dark pixels, but drawing the same pixel twice cancels
  // it.
  C.Pen.Mode = pmXor;
  C.Pen.Color = PathColour;
  C.Pen.Style = psSolid;
  C.Pen.Width = 1;
  C.Brush.Style = bsClear;
  auto screen = [this](TPoint P) { return FView.ImageToScreenPoint(P); };
  const int n = GetVertexCount();
  for (int i = 0; i < n; ++i) {
    const TPoint S = screen(VertexPoint(i));
    C.Rectangle(S.X - 3, S.Y - 3, S.X + 4, S.Y + 4);
  }
  // The same mode test as in HitVertex, so handles are shown when they can be grabbed.
  if (SelectedIndex >= 0 && SelectedIndex < n && BezierMode && GetEffectiveMode() == 3) {
    const TPoint S = screen(VertexPoint(SelectedIndex));
    auto handle = [&](TPoint H, bool Dotted) {
      const TPoint HS = screen(H);
      C.Ellipse(HS.X - 3, HS.Y - 3, HS.X + 4, HS.Y + 4);
      if (!Dotted) return;
      C.Pen.Style = psDot;
      C.MoveTo(S.X, S.Y);
      C.LineTo(HS.X, HS.Y);
      // The segments drawn later use the same pen and need it solid.
      C.Pen.Style = psSolid;
    };
    const int p = PrevIndex(SelectedIndex), q = NextIndex(SelectedIndex);
    // HandleIn shapes the segment arriving from p, so that segment decides about the dotted line;
    // HandleOut goes with the one leaving the vertex.
    if (p >= 0) handle(EffectiveHandleIn(SelectedIndex), !SegmentIsStraight(p));
    if (q >= 0) handle(EffectiveHandleOut(SelectedIndex), !SegmentIsStraight(SelectedIndex));
  }
  for (int i = 0; i < n; ++i) {
    const int j = NextIndex(i);
    if (j < 0) continue;
    const TPoint A = screen(VertexPoint(i)), B = screen(VertexPoint(j));
    if (SegmentIsStraight(i)) {
      C.MoveTo(A.X, A.Y);
      C.LineTo(B.X, B.Y);
    } else {
      const TPoint Pts[4] = {A, screen(EffectiveHandleOut(i)), screen(EffectiveHandleIn(j)), B};
      C.PolyBezier(Pts);
    }
  }
  C.Pen = SavedPen;
  C.Brush = SavedBrush;
}
