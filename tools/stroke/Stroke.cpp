/*
 * Runs a painting stroke from press to release through one global state record. BeginStroke opens
 * the undo item and points the state at the layer's pixels and their before-copies; a move then
 * goes through StrokeTo and DabStep to the tool's Dab, and FinishDab puts back what fell outside
 * the selection and gathers the area to repaint. ReleaseStroke smooths the selection edge, stores
 * the touched region in the undo item and drops the borrowed pointers, so it must come last. The
 * scroll functions share the same state and the lock on the selection's animation.
 */
#include "tools/stroke/Stroke.h"

#include <algorithm>
#include <cstdlib>

#include "document/EditContext.h"
#include "document/CommandHost.h"
#include "document/MyImageLayered.h"
#include "document/SelMask.h"
#include "document/SelectionControl.h"
#include "document/UndoList.h"
#include "platform/LineDDA.h"
#include "raster/effects/GreyMasks24.h"
#include "raster/pixels/Paste24.h"
#include "raster/pixels/RectUtils.h"

TStrokeState StrokeState;

namespace {

TStrokeState& S = StrokeState;

// Tool is -1 while nothing is armed; ClearStrokeContinuation returns to that by assigning a
// default value.
struct TContinuation {
  int Tool = -1;
  TPoint Last;
} Continuation;

// Pixels of the rectangle not selected come back from the before-copies.
void RestoreOutside(TRect R, const TBitmap& Clip) {
  if (S.Target && S.Before && !S.Before->Empty())
    PasteRegionMasked24(*S.Before, R, *S.Target, R.Left, R.Top, R, &Clip);
  if (S.TargetMask && S.BeforeMask && !S.BeforeMask->Empty())
    PasteRegionMasked24(*S.BeforeMask, R, *S.TargetMask, R.Left, R.Top, R, &Clip);
}

// Only the end points of moves are added. That is enough, because the straight segment between two
// of them lies inside their box, and GrownBounds adds the margin.
void IncludeInBounds(TPoint P) {
  S.Bounds.Left = std::min(S.Bounds.Left, P.X);
  S.Bounds.Top = std::min(S.Bounds.Top, P.Y);
  S.Bounds.Right = std::max(S.Bounds.Right, P.X);
  S.Bounds.Bottom = std::max(S.Bounds.Bottom, P.Y);
}

// Inclusive bounds grown by Margin, as an exclusive rectangle within the clip.
TRect GrownBounds(int Margin) {
  // The extra 1 turns the inclusive maximum into an exclusive edge: bounds 10..20 with a margin of
  // 3 give 7 to 24.
  TRect R(S.Bounds.Left - Margin, S.Bounds.Top - Margin, S.Bounds.Right + Margin + 1, S.Bounds.Bottom + Margin + 1);
  TRect Out;
  IntersectRect(Out, R, S.Clip);
  return Out;
}

// AntsLocked pairs one unlock with one lock, so a second call, as when EndStroke follows
// ReleaseStrokeSelection, does nothing.
void UnlockAnts() {
  if (S.AntsLocked && S.Document && S.Document->SelectionControl) S.Document->SelectionControl->LockAnimation(false);
  S.AntsLocked = false;
}

void LockAnts(TMyImageLayered& Doc) {
  if (Doc.SelectionControl && Doc.SelectionControl->Visible() && !S.AntsLocked) {
    Doc.SelectionControl->LockAnimation(true);
    S.AntsLocked = true;
  }
}

}  // namespace

// Integer division throughout: size 25 adds 25/10 = 2 and 25/20 = 1, a spacing of 3. Below size 10
// the loop does not run and the result is 0, which as a Spacing means no limit in DabStep.
int DabSpacing(int Size) {
  int Sum = 0;
  for (int K = 1; K <= Size / 10; ++K) Sum += Size / (10 * K);
  return Sum;
}

int PressureTable(int Position) {
  static constexpr int Table[] = {3, 5, 7, 10, 15, 22, 33, 50, 70};
  return Position >= 1 && Position <= 9 ? Table[Position - 1] : 100;
}

bool IsPaintStrokeRunning() { return S.Stroke || S.Preview; }

bool BeginStroke(TEditContext& Ctx, const TStrokeSpec& Spec, TPoint P) {
  TMyImageLayered* Doc = &Ctx.Document;
  TLayerItem* L = Ctx.Layer();
  // Both refusals come before BeginUndoableAction, so a refused press leaves no undo item behind.
  if (!L || (Spec.MaskTarget && L->Mask.Empty())) return false;
  const bool Alpha = !Spec.MaskTarget && Ctx.IsAlphaDrawActive();
  BeginUndoableAction(Ctx, Spec.Kind, Spec.Name);
  S.Stroke = true;
  S.Document = Doc;
  S.Edit = std::make_unique<TActiveLayerEdit>(*Doc);
  S.History = &Ctx.History;
  S.Window = Ctx.Window;
  S.Smoothing = Ctx.Smoothing;
  S.Target = Spec.MaskTarget ? &L->Mask : &L->Image;
  S.TargetMask = Alpha ? &L->Mask : nullptr;
  S.Before = &Ctx.BeforeImage();
  S.BeforeMask = Alpha ? &Ctx.BeforeMask() : nullptr;
  S.Clip = Ctx.WorkRect();
  TRect Layer(0, 0, S.Target->Width(), S.Target->Height());
  IntersectRect(S.Clip, S.Clip, Layer);
  LockAnts(*Doc);
  S.SelectionClip.reset();
  // Without an active selection the clip stays null, and FinishDab and EndStroke then skip their
  // restoring.
  if (IsSelectionActive(Ctx, false)) S.SelectionClip = SelectionMask(Ctx, smmPlain);
  S.Margin = Spec.Margin;
  S.Walk = Spec.Walk;
  S.Spaced = Spec.Spaced;
  S.DabCount = 0;
  S.Unpainted = TRect();
  S.LastPoint = S.LastDab = P;
  // A one-pixel box at the press, so a click without any move still has bounds to store for undo.
  S.Bounds = TRect(P.X, P.Y, P.X, P.Y);
  return true;
}

void FinishDab(TRect R) {
  if (!S.Document || !S.Target) return;
  R = NormalizeRect(R);
  TRect Layer(0, 0, S.Target->Width(), S.Target->Height());
  if (!IntersectRect(R, R, Layer)) return;
  if (S.SelectionClip) RestoreOutside(R, *S.SelectionClip);
  // A repaint composes every layer under the rectangle: once per event, not per dab.
  if (S.Unpainted.IsEmpty())
    S.Unpainted = R;
  else
    UnionRect(S.Unpainted, S.Unpainted, R);
}

void RepaintDabs() {
  const TRect R = S.Unpainted;
  S.Unpainted = TRect();
  if (S.Document && !R.IsEmpty()) S.Document->InvalidateLayerRect(R);
}

void DabStep(TStrokeTool& Tool, TPoint P) {
  // The test is a square around the last painted dab, not a distance: with Spacing 3 and a dab at
  // (10,10), (13,12) is skipped and (14,10) is painted. LastDab moves only when a dab is painted,
  // so short steps add up.
  if (S.Spaced && S.Spacing != 0 && std::abs(P.X - S.LastDab.X) <= S.Spacing &&
      std::abs(P.Y - S.LastDab.Y) <= S.Spacing)
    return;
  const TRect R = Tool.Dab(P);
  S.LastDab = P;
  ++S.DabCount;
  FinishDab(R);
}

// With Walk the line is stepped pixel by pixel, and DabStep decides which pixels get a dab;
// without it only P is tried. LastPoint changes last, since both the segment and its rectangle
// start from the old one.
void StrokeTo(TStrokeTool& Tool, TPoint P) {
  if (P == S.LastPoint) return;
  const TPoint From = S.LastPoint;
  if (S.Walk) LineDDA(From.X, From.Y, P.X, P.Y, [&](int X, int Y) { DabStep(Tool, TPoint(X, Y)); });
  DabStep(Tool, P);
  // From (10,5) to (4,8) with a margin of 2, this gives left 2, top 3, right 13, bottom 11,
  // whichever way the pointer went.
  TRect Segment(std::min(From.X, P.X) - S.Margin, std::min(From.Y, P.Y) - S.Margin,
                std::max(From.X, P.X) + S.Margin + 1, std::max(From.Y, P.Y) + S.Margin + 1);
  FinishDab(Segment);
  RepaintDabs();
  IncludeInBounds(P);
  S.LastPoint = P;
}

TPoint ApplyAxisLock(TPoint P, bool ShiftHeld) {
  // Once chosen, the axis holds for the rest of the stroke even if Shift is let go;
  // StrokeMouseDown resets it. A tie between the two distances locks horizontally.
  if (S.AxisLock == 0) {
    if (!ShiftHeld) return P;
    S.AxisLock = std::abs(P.X - S.LastPoint.X) >= std::abs(P.Y - S.LastPoint.Y) ? 1 : 2;
  }
  if (S.AxisLock == 1)
    P.Y = S.LastPoint.Y;
  else
    P.X = S.LastPoint.X;
  return P;
}

void EndStroke(bool Smooth) {
  RepaintDabs();
  if (Smooth && S.SelectionClip && S.Document && S.Target && S.Smoothing != 0) {
    // Two pixels beyond the margin give the smoothing below room to work; the right and bottom add
    // 3 because they are exclusive.
    TRect Area(S.Bounds.Left - S.Margin - 2, S.Bounds.Top - S.Margin - 2, S.Bounds.Right + S.Margin + 3,
               S.Bounds.Bottom + S.Margin + 3);
    TRect Layer(0, 0, S.Target->Width(), S.Target->Height());
    if (IntersectRect(Area, Area, Layer)) {
      // The grey-mask routines take 0 as inside: invert, let the outside reach
      // one pixel in, ramp its staircase, invert back.
      TBitmap Edge(Area.Width(), Area.Height(), pf24bit);
      for (int Y = 0; Y < Area.Height(); ++Y) {
        const uint8_t* Src = S.SelectionClip->ScanLine(Area.Top + Y) + 3 * Area.Left;
        uint8_t* Dst = Edge.ScanLine(Y);
        for (int I = 0; I < 3 * Area.Width(); ++I) Dst[I] = uint8_t(255 - Src[I]);
      }
      const TRect All(0, 0, Area.Width(), Area.Height());
      GrowShrinkMask(Edge, -1, All);
      AntialiasMask(Edge, All, 33);
      for (int Y = 0; Y < Area.Height(); ++Y) {
        uint8_t* Row = Edge.ScanLine(Y);
        for (int I = 0; I < 3 * Area.Width(); ++I) Row[I] = uint8_t(255 - Row[I]);
      }
      // The before-copies' part of Area under the smoothed clip.
      auto PasteBack = [&](const TBitmap* Before, TBitmap* Target) {
        if (!Before || Before->Empty() || !Target) return;
        // The before-copy is cut to Area first, so that picture and mask have the same size and
        // both start at (0,0).
        TBitmap Part(Area.Width(), Area.Height(), pf24bit);
        PasteRegion24(*Before, Area, Part, 0, 0, All);
        PasteRegionMasked24(Part, All, *Target, Area.Left, Area.Top, Area, &Edge);
      };
      PasteBack(S.Before, S.Target);
      PasteBack(S.BeforeMask, S.TargetMask);
      S.Document->InvalidateLayerRect(Area);
    }
  }
  // The clip goes only now, as the smoothing above is built from it.
  S.SelectionClip.reset();
  UnlockAnts();
}

void ReleaseStroke(bool Smooth) {
  S.Stroke = false;
  S.Tip.Clear();
  S.Texture.Clear();
  // EndStroke and StoreRect still need the target and before pointers, so these are cleared only
  // after both have run.
  const TRect Region = GrownBounds(S.Margin);
  EndStroke(Smooth);
  if (TUndoList* List = S.History) {
    if (TUndoBmpItem* Item = List->GetCurrentItem()) {
      // An item with Target 2 takes the before-copy in the mask's place; otherwise it goes in as
      // the picture, joined by the mask's copy when Target is 0.
      if (Item->Target == 2)
        Item->StoreRect(nullptr, S.Before, Region);
      else
        Item->StoreRect(S.Before, Item->Target == 0 ? S.BeforeMask : nullptr, Region);
      List->Confirm();
    }
  }
  S.Before = S.BeforeMask = nullptr;
  S.Target = S.TargetMask = nullptr;
  if (TCommandHost* C = S.Window) C->AfterCommandRefresh();
  S.History = nullptr;
  S.Window = nullptr;
  S.Edit.reset();
}

void ReleaseStrokeSelection() {
  S.SelectionClip.reset();
  UnlockAnts();
}

void ArmStrokeContinuation(int Tool, TPoint LastPoint) { Continuation = {Tool, LastPoint}; }
void ClearStrokeContinuation() { Continuation = {}; }
bool StrokeContinuationPoint(int Tool, TPoint& P) {
  if (Tool < 0 || Continuation.Tool != Tool) return false;
  P = Continuation.Last;
  return true;
}

// --- the common handler ---

void TStrokeToolHandler::StrokeMouseDown(TEditContext& Ctx, TMouseButton Button, TShiftState Shift, int X, int Y) {
  TMyImageLayered& Doc = Ctx.Document;
  if (IsPaintStrokeRunning() || !Ctx.Layer()) return;
  const TPoint P = Doc.ScreenToLayerPoint(TPoint(X, Y));
  S.AxisLock = 0;
  const TStrokeSpec Spec = ReadOptions(Button);
  TPoint From;
  const bool Continue = Shift.Contains(ssShift) && StrokeContinuationPoint(ContinuationTool(), From);
  if (!BeginStroke(Ctx, Spec, Continue ? From : P)) return;
  // A continued stroke began at the previous stroke's last point, so StrokeTo draws the joining
  // segment. Otherwise the first dab is painted directly: BeginStroke has set LastDab to P, and
  // DabStep would skip it as too close whenever a spacing is set.
  if (Continue) {
    StrokeTo(*this, P);
  } else {
    const TRect R = Dab(P);
    ++S.DabCount;
    FinishDab(R);
    RepaintDabs();
  }
}

void TStrokeToolHandler::StrokeMouseMove(TMyImageLayered& Doc, TShiftState Shift, int X, int Y) {
  if (!S.Stroke) return;
  TPoint P = Doc.ScreenToLayerPoint(TPoint(X, Y));
  if (AxisLock()) P = ApplyAxisLock(P, Shift.Contains(ssShift));
  StrokeTo(*this, P);
}

void TStrokeToolHandler::StrokeMouseUp() {
  if (!S.Stroke) return;
  const TPoint Last = S.LastPoint;
  ReleaseStroke(SmoothAtEnd());
  if (ContinuationTool() >= 0) ArmStrokeContinuation(ContinuationTool(), Last);
}

// --- the move tool ---

int ScrollStep(int Mode) { return Mode == 0 ? 3 : Mode == 2 ? 16 : 8; }

// Division truncates toward zero: with Step 8, 13 becomes 8 and -5 becomes 0.
TPoint SnapToStep(TPoint P, int Step) { return Step <= 0 ? P : TPoint(P.X / Step * Step, P.Y / Step * Step); }

void ScrollMouseDown(TMyImageLayered& Doc, int Step, int X, int Y) {
  S.Scroll = true;
  S.Document = &Doc;
  LockAnts(Doc);
  S.LastPoint = SnapToStep(TPoint(X, Y), Step);
}

void ScrollMouseMove(TMyImageLayered& Doc, int Step, int X, int Y) {
  if (!S.Scroll) return;
  const TPoint P = SnapToStep(TPoint(X, Y), Step);
  // Snapped points differ by multiples of Step, so the view moves only from two steps on: with
  // Step 8 and a last X of 16, 24 is ignored and 32 scrolls by 16 - 32 = -16.
  if (std::abs(P.X - S.LastPoint.X) <= Step && std::abs(P.Y - S.LastPoint.Y) <= Step) return;
  Doc.ScrollBy(S.LastPoint.X - P.X, S.LastPoint.Y - P.Y);
  S.LastPoint = P;
}

void ScrollMouseUp(TMyImageLayered&) {
  UnlockAnts();
  S.Scroll = false;
}

// The wait shortens from 537 to 88 over counts 0 to 3, then stays at 37.
int AutoRepeatInterval(int Calls) {
  static constexpr int Intervals[] = {537, 333, 177, 88};
  return Calls >= 0 && Calls < 4 ? Intervals[Calls] : 37;
}
