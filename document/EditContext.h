#pragma once
// What a command works on, said explicitly: the document and its layer
// operations, the target layer, the history its undo item goes to, the work
// rectangle, the selection and how its edge is smoothed, the before-copies
// the undo road keeps, where progress goes and whether a person watches.
// The main window makes one for the active image window; the batch makes one
// for a document it holds; tests make one directly. Nothing here asks the
// main window anything: a context with no Window changes the document alone.
#include <optional>

#include "platform/Bitmap.h"
#include "platform/Types.h"

class TCommandHost;
class TFilterProgressEvent;
class TLayerItem;
class TLayerNavigator;
class TMyImageLayered;
class TSelectionControl;
class TUndoList;

class TEditContext {
 public:
  // The document is the navigator's.
  TEditContext(TLayerNavigator& Navigator, TUndoList& History);
  TEditContext(const TEditContext&) = delete;
  TEditContext& operator=(const TEditContext&) = delete;

  TMyImageLayered& Document;
  TLayerNavigator& Navigator;
  TUndoList& History;
  // The window that shows the document: repaints, command states, busy
  // state, the guard. Null: nobody shows it, and none of that happens.
  TCommandHost* Window = nullptr;
  // Where long pixel work reports while the road runs it; null: nowhere.
  TFilterProgressEvent* Progress = nullptr;
  // A person watches: warnings are shown (they still stop the command otherwise).
  bool Interactive = false;
  // The settings that decide how a command touches the layer: tools also
  // paint the mask ("AlphaDraw"), layers grow to the canvas
  // ("AutoExpandLayer"), the selection's edge (0 "Aucun", 1 "Lisser",
  // 2 "Contour progressif").
  bool AlphaDraw = false;
  bool AutoExpandLayer = false;
  int Smoothing = 1;
  // Set: the work rectangle, whatever the selection (layer coordinates).
  std::optional<TRect> Work;

  // The target layer: the document's active one; null without layers.
  TLayerItem* Layer() const;
  // The document's live selection; null when it has none.
  TSelectionControl* Selection() const;
  bool SelectionShown() const;
  // In the target layer's coordinates: Work when set; else the selection
  // rectangle (the canvas when the selection is inverted), or the layer's
  // bounds when no selection is shown. Empty without a layer.
  TRect WorkRect() const;
  // AlphaDraw is on and the target layer has a mask.
  bool IsAlphaDrawActive() const;
  // AutoExpandLayer is on and a command of this undo kind reaches outside
  // the target layer.
  bool NeedsLayerExpansion(int Kind) const;
  // True (the caller stops) when a selection is shown and the work
  // rectangle clipped to the target layer's picture is empty, after the
  // warning "Aucun pixel à traiter !" when a person watches.
  bool WarnIfNoPixels() const;

  // The copies of the target layer taken when an undo item opens: the
  // context's own, or a pair shared with the window.
  TBitmap& BeforeImage() const { return *FBeforeImage; }
  TBitmap& BeforeMask() const { return *FBeforeMask; }
  void ShareBeforeCopies(TBitmap& Image, TBitmap& Mask);
  void ReleaseBeforeCopies() const;

  // Where the pixels outside the selection are put back from (SelMask.h)
  // paints its mask: kept with the context, so each change of a live
  // preview repaints one buffer instead of taking a layer-sized one.
  TBitmap SelectionMaskScratch;

 private:
  TBitmap FOwnImage, FOwnMask;
  TBitmap* FBeforeImage = &FOwnImage;
  TBitmap* FBeforeMask = &FOwnMask;
};

// The region of a command of that undo kind reaches beyond the layer bounds
// (all in canvas coordinates).
bool LayerExpansionNeeded(bool AutoExpand, int Kind, bool SelectionShown, bool Inverted, const TRect& SelectionRect,
                          const TRect& Canvas, const TRect& LayerBounds);
