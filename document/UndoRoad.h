#pragma once
// The road every command that changes a document takes: it opens the
// command's undo item in the active window's history before any pixel or
// layer changes, by the command's undo kind; and the undo and redo steps of
// the Edit menu, the toolbar and the history, with what they exchange
// besides pixels (colour count, resolution, offsets and turns of the layers
// above the background) and what they refresh afterwards.
//
// Undo kinds (0..23) choose the item, its layer, bitmaps and rectangle:
//  0 properties of the background (resolution only)   12 layer order
//  1 background whole, all-layer commands               13 layer options
//  2 active layer whole, image and mask                 14 text made a picture
//  3 active layer whole, mask                           15 rename
//  4 image, region grown by a painting tool             16 text options
//  5 mask, region grown by a tool                       17 new layer
//  6 image and mask, grown by a tool (4 unless AlphaDraw) 18 layer deleted
//  7 image, work rectangle                              19 background inserted
//  8 mask, work rectangle                               20 merge down
//  9 image and mask, work rectangle (7 without a mask)  21 merge all / visible
// 10 as 9 for painting commands (7 unless AlphaDraw)    22 show / hide all
// 11 layer moved                                        23 fade of the last action
// 6 and 10 grow the layer to the canvas first when NeedsLayerExpansion holds.
#include <cstdint>
#include <string>

using TUndoKind = uint8_t;

// A caption ending with a blank and a bracketed part loses both; the cut is
// made only when at least two characters stand before the "[".
std::string CleanUndoName(const std::string& Name);

// Opens and records the item, takes the before-copies of the target layer
// and sets the item's colour count, kind and resolution. When a snapshot
// cannot get its memory, EOutOfMemory passes on to the command, which stops:
// the history and the document are left as they were.
void BeginUndoableAction(TUndoKind Kind, const std::string& Name);
// Undoes the current item / redoes the next one; nothing without one.
void UndoStep();
void RedoStep();
// Exchanges the document's colour count and horizontal resolution with the
// current item's; the same step serves undo and redo.
void SwapColorCountAndResolution();
// The Edit menu's Undo and Redo (also the toolbar buttons and the image's
// pop-up menu): busy state around the step; a menu first lets the windows
// repaint where it closed.
void MenuEditionUndoClick(bool SenderIsToolButton);
void MenuEditionRedoClick(bool SenderIsToolButton);
// A command cancelled after its item was opened: with Restore, the item's
// snapshot is written back (a grown layer shrinks back); the item goes with
// nothing else (the redo tail and the oldest item come back), the
// before-copies are released and Repeat is forgotten (LastFilter.h).
void CancelCommand(bool Restore);
// Before each new preview of a dialog: the current item's pixels go back on
// the layer; the item stays.
void RestoreFromSnapshot();
