/*
 * Answers what a command may touch: the active layer, the selection, and the work rectangle
 * derived from both. The layer and selection are looked up in the document at each call, so the
 * answers follow its current state. Callers test for missing pixels or a needed layer expansion
 * before they change anything.
 */
#include "document/EditContext.h"

#include <algorithm>

#include "document/DocumentChecks.h"
#include "document/InvalidData.h"
#include "document/LayerNavigator.h"
#include "document/MyImageLayered.h"
#include "document/SelectionControl.h"

TEditContext::TEditContext(TLayerNavigator& Navigator, TUndoList& History)
    : Document(Navigator.Document), Navigator(Navigator), History(History) {}

TLayerItem* TEditContext::Layer() const { return Document.Layers.GetCount() > 0 ? Document.GetActiveLayer() : nullptr; }

TSelectionControl* TEditContext::Selection() const { return Document.SelectionControl; }

bool TEditContext::SelectionShown() const { return Document.SelectionControl && Document.SelectionControl->Visible(); }

TRect TEditContext::WorkRect() const {
  if (Work) return *Work;
  const TLayerItem* L = Layer();
  if (!L) return TRect{};
  TRect R;
  if (SelectionShown()) {
    if (Selection()->Inverted()) {
      const TBitmap& B = Document.Layers.GetItem(0).Image;
      R = TRect{0, 0, B.Width(), B.Height()};
    } else {
      R = Selection()->SelectionRect();
    }
  } else {
    R = L->GetBounds();
  }
  // Moves canvas coordinates into the layer's: with the layer at X 100, a selection starting at
  // 120 starts at 20. The result may be negative or reach past the picture, since nothing is
  // clipped here.
  return TRect{R.Left - L->Position.X, R.Top - L->Position.Y, R.Right - L->Position.X, R.Bottom - L->Position.Y};
}

bool TEditContext::IsAlphaDrawActive() const {
  const TLayerItem* L = Layer();
  return AlphaDraw && L && !L->Mask.Empty();
}

bool TEditContext::NeedsLayerExpansion(int Kind) const {
  const TLayerItem* L = Layer();
  if (!L) return false;
  const bool Shown = SelectionShown();
  const TBitmap& B = Document.Layers.GetItem(0).Image;
  // Shown is tested first because Selection() may be null.
  return LayerExpansionNeeded(AutoExpandLayer, Kind, Shown, Shown && Selection()->Inverted(),
                              Shown ? Selection()->SelectionRect() : TRect{}, TRect{0, 0, B.Width(), B.Height()},
                              L->GetBounds());
}

bool TEditContext::WarnIfNoPixels() const {
  const TLayerItem* L = Layer();
  if (!SelectionShown() || !L) return false;
  const TRect W = WorkRect();
  const int Left = std::max(W.Left, 0), Top = std::max(W.Top, 0);
  const int Right = std::min(W.Right, L->Image.Width()), Bottom = std::min(W.Bottom, L->Image.Height());
  // Any overlap of at least one pixel lets the command go on.
  if (Left < Right && Top < Bottom) return false;
  if (Interactive) ShowWarning(GetTrDlgGlb5);
  return true;
}

// Only the addresses are kept, so both bitmaps must outlive their use through this context.
void TEditContext::ShareBeforeCopies(TBitmap& Image, TBitmap& Mask) {
  FBeforeImage = &Image;
  FBeforeMask = &Mask;
}

void TEditContext::ReleaseBeforeCopies() const {
  *FBeforeImage = TBitmap();
  *FBeforeMask = TBitmap();
}

bool LayerExpansionNeeded(bool AutoExpand, int Kind, bool SelectionShown, bool Inverted, const TRect& SelectionRect,
                          const TRect& Canvas, const TRect& LayerBounds) {
  // Undo kinds other than 6 and 10 do not ask for expansion, and 10 does so only with a selection
  // shown.
  if (!AutoExpand || (Kind != 6 && Kind != 10)) return false;
  if (Kind == 10 && !SelectionShown) return false;
  TRect R = Canvas;
  // Only kind 6 with a plain selection is narrowed to it; the other cases compare the whole
  // canvas. With a canvas 800 wide, a layer ending at 500 and a selection from 400 to 600, the
  // right side 600 passes 500 and the answer is true.
  if (Kind == 6 && SelectionShown && !Inverted) {
    R.Left = std::max(SelectionRect.Left, Canvas.Left);
    R.Top = std::max(SelectionRect.Top, Canvas.Top);
    R.Right = std::min(SelectionRect.Right, Canvas.Right);
    R.Bottom = std::min(SelectionRect.Bottom, Canvas.Bottom);
  }
  return R.Left < LayerBounds.Left || R.Top < LayerBounds.Top || R.Right > LayerBounds.Right ||
         R.Bottom > LayerBounds.Bottom;
}
