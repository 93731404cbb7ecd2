/*
 * Changes the live selection of a context's document and moves its shape in and out of the
 * program's copied shape. Selecting, adapting and fringing hide the selection first, change its
 * kind, outline or rectangle while it is hidden, and show it again at the end. When nothing is
 * left to select, they return with it still hidden. TakeCopiedShape stops halfway: it loads kind
 * and outline but leaves placing the returned rectangle and showing the selection to its caller.
 * The rectangle functions need no context and do the arithmetic for the others.
 */
#include "document/SelectionEdit.h"

#include <algorithm>
#include <cstdio>

#include "document/ClipboardData.h"
#include "document/CommandHost.h"
#include "document/EditContext.h"
#include "document/LayerList.h"
#include "document/MyImageLayered.h"
#include "document/SelMask.h"
#include "document/SelectionControl.h"
#include "platform/Numerics.h"
#include "raster/pixels/Geometry.h"
#include "raster/pixels/RectUtils.h"

namespace {

// Layer 0 sets the canvas size; without layers the rectangle is empty.
TRect Canvas(const TEditContext& Ctx) {
  if (Ctx.Document.Layers.GetCount() == 0) return TRect();
  const TBitmap& B = Ctx.Document.Layers.GetItem(0).Image;
  return TRect(0, 0, B.Width(), B.Height());
}

// Through the window when there is one (grips, status, tool), else the control alone.
void Hide(TEditContext& Ctx) {
  if (Ctx.Window)
    Ctx.Window->HideSelection();
  else if (TSelectionControl* S = Ctx.Selection())
    S->SetVisible(false);
}

void Show(TEditContext& Ctx) {
  if (Ctx.Window)
    Ctx.Window->ShowSelection();
  else if (TSelectionControl* S = Ctx.Selection())
    S->SetVisible(true);
}

// A mask value of 0 is full opacity, so the first other value settles the answer. One byte of the
// three per pixel is read.
bool FullyOpaque(const TBitmap& Mask) {
  for (int Y = 0; Y < Mask.Height(); ++Y) {
    const uint8_t* P = Mask.ScanLine(Y);
    for (int X = 0; X < Mask.Width(); ++X)
      if (P[3 * X] != 0) return false;
  }
  return true;
}

bool HasOutlinePoints(TMyShape Kind) { return Kind == ssPolygon || Kind == ssBitmap; }

}  // namespace

// Ratio is width over height and divides, so it must not be 0. On a 100 x 50 canvas, 90 x 30 at
// ratio 1.5 first gets height 60, is capped at 50 and ends with width 75.
TRect RatioSelectionRect(TRect R, const TRect& Canvas, double Ratio) {
  KeepRectInside(R, Canvas, true);
  int W = R.Width(), H = R.Height();
  if (H < W) {
    H = int(Round(W / Ratio));
    if (H > Canvas.Height()) {
      H = Canvas.Height();
      W = int(Round(H * Ratio));
    }
  } else {
    W = int(Round(H / Ratio));
    if (W > Canvas.Width()) {
      W = Canvas.Width();
      H = int(Round(W * Ratio));
    }
  }
  TRect D(R.Left, R.Top, R.Left + W, R.Top + H);
  // The recomputed side may reach past the canvas edge from this top-left, hence the second
  // fitting.
  KeepRectInside(D, Canvas, true);
  return D;
}

TRect GrowShrinkRect(const TRect& R, int Width, bool Shrink) {
  TRect D = R;
  InflateRect(D, Shrink ? -Width : Width, Shrink ? -Width : Width);
  return D;
}

std::string GrowShrinkInfo(const TRect& R) {
  if (R.IsEmpty()) return "?";
  char Text[96];
  // Right and Bottom are exclusive: (10, 20, 30, 50) prints as "10:20 => 29:49 (L=20  H=30)".
  std::snprintf(Text, sizeof Text, "%d:%d => %d:%d (L=%d  H=%d)", R.Left, R.Top, R.Right - 1, R.Bottom - 1, R.Width(),
                R.Height());
  return Text;
}

std::string ShapeFileDefaultName(int Counter) {
  char Text[32];
  std::snprintf(Text, sizeof Text, "Selection%02d.qds", Counter);
  return Text;
}

void SelectWholeCanvas(TEditContext& Ctx) {
  TSelectionControl* Sel = Ctx.Selection();
  if (!Sel || Ctx.Document.Layers.GetCount() == 0) return;
  Hide(Ctx);
  Ctx.Document.SetSelShape(ssRect);
  Ctx.Document.MultiLine = false;
  Sel->SetShape(ssRect);
  Sel->Outline.Clear();
  Sel->SetSelectionRect(Canvas(Ctx));
  Sel->SetInverted(false);
  Show(Ctx);
}

bool SelectActiveLayer(TEditContext& Ctx) {
  TSelectionControl* Sel = Ctx.Selection();
  const TLayerItem* L = Ctx.Layer();
  if (!Sel || !L) return false;
  Hide(Ctx);
  TRect R;
  if (L->Mask.Empty() || FullyOpaque(L->Mask)) {
    Sel->SetShape(ssRect);
    Sel->Outline.Clear();
    R = L->GetBounds();
  } else {
    TShapeManager Traced;
    // Traced into a local manager, so that an empty result leaves the control's own outline and
    // shape unchanged.
    Traced.OutlineFromMask(&L->Mask, 254, R);
    if (R.IsEmpty()) return false;
    Sel->Outline.Assign(Traced);
    // The traced bounds count from the mask's corner; the layer position turns them into image
    // coordinates.
    OffsetRect(R, L->Position.X, L->Position.Y);
    Sel->SetShape(ssBitmap);
  }
  Sel->SetSelectionRect(R);
  Sel->SetInverted(false);
  Show(Ctx);
  return true;
}

void AdaptSelectionRatio(TEditContext& Ctx, double Ratio) {
  TSelectionControl* Sel = Ctx.Selection();
  if (!Sel || Sel->Shape() == ssBitmap) return;
  const TRect C = Canvas(Ctx);
  TRect R;
  if (Ratio > 0) {
    R = RatioSelectionRect(Sel->SelectionRect(), C, Ratio);
  } else {
    R = SquareInRect(Sel->SelectionRect(), true, true);
  }
  Hide(Ctx);
  Sel->SetSelectionRect(R);
  // The square case leaves KeepAspect as it was.
  if (Ratio > 0) Sel->KeepAspect = true;
  Show(Ctx);
}

bool GrowShrinkSelection(TEditContext& Ctx, int Width, bool Shrink) {
  TSelectionControl* Sel = Ctx.Selection();
  if (!Sel) return false;
  const TRect Old = Sel->SelectionRect();
  TRect R = GrowShrinkRect(Old, Width, Shrink);
  if (R.IsEmpty()) {
    Hide(Ctx);
    return false;
  }
  if (Sel->Shape() == ssBitmap) {
    TBusy Busy(Ctx.Window);
    TRect Traced;
    Sel->Outline.GrowBitmapOutline(Shrink ? -Width : Width, Traced);
    // An outline thinner than twice the width vanishes whatever its rectangle.
    if (Traced.IsEmpty()) {
      Hide(Ctx);
      return false;
    }
    // Traced counts from the old top-left and can be smaller than the plain deflation. With Old
    // (10, 10, 50, 50) and Traced (3, 3, 30, 37) the selection becomes (13, 13, 40, 47).
    if (Shrink) R = TRect(Old.Left + Traced.Left, Old.Top + Traced.Top, Old.Left + Traced.Right, Old.Top + Traced.Bottom);
  }
  Sel->SetSelectionRect(R);
  return true;
}

bool FringeSelection(TEditContext& Ctx, int Width) {
  TSelectionControl* Sel = Ctx.Selection();
  if (!Sel) return false;
  TBusy Busy(Ctx.Window);
  Hide(Ctx);
  TRect R;
  SelectionBorder(Ctx, Width, R);
  if (R.IsEmpty()) return false;
  Sel->SetInverted(false);
  Show(Ctx);
  return true;
}

void CopySelectionShape(const TEditContext& Ctx) {
  const TSelectionControl* Sel = Ctx.Selection();
  if (!Sel) return;
  TMemSel& M = MemSel();
  M.Kind = int32_t(Sel->Shape());
  const TRect& R = Sel->SelectionRect();
  M.Rect = TRect(0, 0, R.Width(), R.Height());
  // Emptied first, so that a plain shape does not keep the points of an earlier copy.
  M.Points = TPointsDataEx();
  if (HasOutlinePoints(Sel->Shape())) Sel->Outline.SaveToPointsData(M.Points);
}

TRect TakeCopiedShape(TEditContext& Ctx, bool KeepSize) {
  TSelectionControl* Sel = Ctx.Selection();
  const TMemSel& M = MemSel();
  // Kind is stored as a plain integer, so its range is checked before the cast to TMyShape.
  if (!Sel || M.Kind < 0 || M.Kind > int32_t(ssBitmap)) return TRect();
  const TRect Current = Sel->SelectionRect();
  Hide(Ctx);
  const TMyShape Kind = TMyShape(M.Kind);
  Sel->SetShape(Kind);
  Sel->Outline.Clear();
  if (HasOutlinePoints(Kind)) Sel->Outline.LoadFromPointsData(M.Points);
  if (KeepSize) return Current;
  int W = M.Rect.Width(), H = M.Rect.Height();
  const TRect C = Canvas(Ctx);
  if (W > C.Width() || H > C.Height()) {
    // Changes W and H in place: 400 x 200 on a 200 x 200 canvas becomes 200 x 100.
    FitSizeInBox(W, H, C.Width(), C.Height());
    if (Kind == ssBitmap) {
      TRect Resized;
      Sel->Outline.ResizeBitmapOutline(W, H, Resized);
    }
  }
  return TRect(0, 0, W, H);
}
