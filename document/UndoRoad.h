#pragma once
// The road every command that changes a document takes: it opens the
// command's undo item in the context's history before any pixel or layer
// changes, by the command's undo kind; the undo and redo steps of the Edit
// menu, the toolbar and the history, with what they exchange besides pixels
// (colour count, resolution, offsets and turns of the layers above the
// background) and what they refresh afterwards; and the undo items of layer
// moves, order, options and names, which fold into the last item when it is
// of the same kind for the same layer.
#include <cstdint>
#include <string>

#include "platform/Types.h"

class TEditContext;

// Which item the road opens, for which layer, bitmaps and rectangle.
// 6 and 10 grow the layer to the canvas first when NeedsLayerExpansion holds.
enum TUndoKind : uint8_t {
  ukResolution = 0,        // properties of the background (resolution only)
  ukAllLayers = 1,         // background whole; all-layer commands
  ukLayerWhole = 2,        // active layer whole, image and mask
  ukMaskWhole = 3,         // active layer whole, mask
  ukImageGrown = 4,        // image, region grown by a painting tool
  ukMaskGrown = 5,         // mask, region grown by a tool
  ukImageMaskGrown = 6,    // image and mask, grown by a tool (4 unless AlphaDraw)
  ukImage = 7,             // image, work rectangle
  ukMask = 8,              // mask, work rectangle
  ukImageMask = 9,         // image and mask, work rectangle (7 without a mask)
  ukImageMaskPaint = 10,   // as 9 for painting commands (7 unless AlphaDraw)
  ukLayerMove = 11,
  ukLayerIndex = 12,
  ukLayerOptions = 13,
  ukTextToPicture = 14,
  ukLayerRename = 15,
  ukTextOptions = 16,
  ukCreateLayer = 17,
  ukDeleteLayer = 18,
  ukInsertBackground = 19,
  ukMergeDown = 20,
  ukMergeAll = 21,         // merge all, merge visible
  ukShowHideAll = 22,
  ukFade = 23,             // fade of the last action
};

// A caption ending with a blank and a bracketed part loses both; the cut is
// made only when at least two characters stand before the "[".
std::string CleanUndoName(const std::string& Name);

// Opens and records the item, takes the before-copies of the target layer
// and sets the item's colour count, kind and resolution. When a snapshot
// cannot get its memory, EOutOfMemory passes on to the command, which stops:
// the history and the document are left as they were.
// PixelsLater (image kinds over the work rectangle, and every layer's kind):
// the item opens with the layer's properties, and the mask for every layer's
// kind, but neither the image's pixels nor the before-copies; the caller
// gives it the picture from before the command (AdoptImage).
void BeginUndoableAction(TEditContext& Ctx, TUndoKind Kind, const std::string& Name, bool PixelsLater = false);
// Undoes the current item / redoes the next one; nothing without one.
void UndoStep(TEditContext& Ctx);
void RedoStep(TEditContext& Ctx);
// Exchanges the document's colour count and horizontal resolution with the
// current item's; the same step serves undo and redo.
void SwapColorCountAndResolution(TEditContext& Ctx);
// The Edit menu's Undo and Redo (also the toolbar buttons and the image's
// pop-up menu): the guard, busy state around the step; a menu first lets the
// windows repaint where it closed.
void MenuEditionUndoClick(TEditContext& Ctx, bool SenderIsToolButton);
void MenuEditionRedoClick(TEditContext& Ctx, bool SenderIsToolButton);
// A command cancelled after its item was opened: with Restore, the item's
// snapshot is written back (every layer of an all-layer item, the layers
// above the background moved and turned back; a grown layer shrinks back);
// the item goes with nothing else (the redo tail and the oldest item come
// back), the before-copies are released and Repeat is forgotten (LastFilter.h).
void CancelCommand(TEditContext& Ctx, bool Restore);
// Before each new preview of a dialog: the current item's pixels go back on
// the layer; the item stays.
void RestoreFromSnapshot(TEditContext& Ctx);

// --- undo items of layer changes ---
// Each first looks at the last item: of the same kind for the active layer,
// it stays the one step (the document is marked changed and the undo
// commands refreshed); otherwise an item opens. A drag that moves one layer
// many times leaves one step holding the position from before the first move.
// Kind 11 "Déplacer calque", keeping the layer's old position.
void AddLayerMoveUndo(TEditContext& Ctx, TPoint OldPosition, const std::string& Name);
// Kind 12 "Déplacer calque", keeping the layer's old index.
void AddLayerIndexUndo(TEditContext& Ctx, int OldIndex, const std::string& Name);
// Kinds 13, 16 and 15, named by the caller (the menu captions joined by " > ").
void AddLayerOptionsUndo(TEditContext& Ctx, const std::string& Name);
void AddTextOptionsUndo(TEditContext& Ctx, const std::string& Name);
void AddLayerRenameUndo(TEditContext& Ctx, const std::string& Name);
// The position kept in a layer-move item (kind 11) for its undo.
void SetUndoLayerPosition(TEditContext& Ctx, TPoint Position);
