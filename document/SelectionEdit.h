#pragma once
// What the Selection menu does to the live selection of a context's document,
// without the main window: select everything or the active layer, impose an
// aspect ratio, grow, shrink or fringe it, copy its shape. Nothing here opens
// an undo item. The show and hide steps go through the context's window; a
// context without one changes only the selection.
#include <string>

#include "platform/Types.h"

class TEditContext;

// --- rectangles ---
// The selection rectangle moved and clipped inside the canvas, then given the
// ratio: a landscape keeps its width and takes round(W / Ratio) as height
// (the canvas height at most, the width then round(H x Ratio)); a portrait or
// a square keeps its height and takes round(H / Ratio) as width (the canvas
// width at most, the height then round(W x Ratio)). The top-left stays; the
// result lies inside the canvas. Halves round to even.
TRect RatioSelectionRect(TRect R, const TRect& Canvas, double Ratio);
// R inflated (Shrink false) or deflated by Width on every side.
TRect GrowShrinkRect(const TRect& R, int Width, bool Shrink);
// "%d:%d => %d:%d (L=%d  H=%d)" with the last pixel's corner, "?" when empty.
std::string GrowShrinkInfo(const TRect& R);
// "Selection" with the counter on two digits and ".qds".
std::string ShapeFileDefaultName(int Counter);

// --- the live selection ---
// "Tout sélectionner": the drawing shape and the selection become plain
// rectangles, the selection the whole canvas, not inverted, shown.
void SelectWholeCanvas(TEditContext& Ctx);
// "Sélectionner le calque": a rectangle on the layer's bounds when its mask is
// missing or fully opaque, else the outline of its pixels that are not fully
// transparent; a layer with none leaves the selection hidden. False then.
bool SelectActiveLayer(TEditContext& Ctx);
// "Adapter le rapport": Ratio > 0 one of the formats (the keep-proportions
// flag set), 0 the largest square at the top-left. Nothing for a traced
// selection.
void AdaptSelectionRatio(TEditContext& Ctx, double Ratio);
// The grow and shrink dialog's OK; a traced selection is traced again.
// False, with the selection hidden, when nothing is left.
bool GrowShrinkSelection(TEditContext& Ctx, int Width, bool Shrink);
// The fringe dialog's OK: a traced band of Width along the outline; shown
// again only when the band is not empty (then true).
bool FringeSelection(TEditContext& Ctx, int Width);
// "Copier la forme" into the program's copied shape (MemSel).
void CopySelectionShape(const TEditContext& Ctx);
// "Coller la forme", before the placement: the selection takes the copied
// kind and outline; the returned rectangle is where it goes, the current one
// with KeepSize, else the copied size at (0, 0), fitted into the canvas with
// its aspect when larger (a traced outline resized with it). Empty when
// nothing was copied or there is no selection.
TRect TakeCopiedShape(TEditContext& Ctx, bool KeepSize);
