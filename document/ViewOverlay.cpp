/*
 * Registers an overlay with its view for its lifetime and reports changes of bounds, visibility
 * and cursor to that view, which does the repainting.
 */
#include "document/ViewOverlay.h"

#include "document/MyCustomImage.h"

TViewOverlay::TViewOverlay(TMyCustomImage& ParentView) : FParent(&ParentView) { FParent->AddOverlay(this); }

TViewOverlay::~TViewOverlay() {
  if (FParent) FParent->RemoveOverlay(this);
}

void TViewOverlay::SetBounds(const TRect& R) {
  if (R == FBounds) return;
  // Needs the old rectangle, so it runs before FBounds changes.
  if (FVisible) FParent->InvalidateRect(FBounds);
  FBounds = R;
  if (FVisible) FParent->InvalidateRect(FBounds);
}

void TViewOverlay::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  FParent->InvalidateRect(FBounds);
  if (!Value) FParent->OverlayHidden(this);
  VisibleChanged();
}

void TViewOverlay::SetCursor(TCursor Value) {
  FCursor = Value;
  FParent->OverlayCursorChanged(this);
}
