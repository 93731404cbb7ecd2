#pragma once
// The current selection of the active image window as grey masks and back:
// whether a selection limits a command at all, masks of it (plain,
// antialiased, with a progressive contour), putting back the pixels outside
// it after a command, painting its shape, stroking it, and new pixel
// selections made from a mask (magic wand, a drawn shape added or removed,
// inversion, the border band). Everything reads a context (EditContext.h);
// nothing is kept between calls. Masks are 24-bit grey
// bitmaps read through their first byte and belong to the caller.
//
// Polarities: SelectionMaskForRect and its three siblings paint the shape
// white on black (White) or black on white, ignoring the inverted flag;
// SelectionMask is 255 where selected, 0 elsewhere, the inverted flag
// applied; SelectionFromMaskBitmap selects values <= 254; the stroke masks
// are 0 where painted, 255 where left.
#include <memory>
#include <string>

#include "platform/Bitmap.h"
#include "platform/Types.h"

class TEditContext;

using TSelectionMaskMode = int;
constexpr TSelectionMaskMode smmPlain = 0;
constexpr TSelectionMaskMode smmFeathered = 1;  // shrunk by 8 and blurred (sigma 4)
constexpr TSelectionMaskMode smmAntialiased = 2;

// Visible and not ssRect, or inverted, or Force; false while hidden.
bool IsSelectionActive(const TEditContext& Ctx, bool Force);
// The active layer's size, white or black; null without an active layer.
std::unique_ptr<TBitmap> NewMaskBitmap(const TEditContext& Ctx, bool White);

// R is where the shape's rectangle lies on Target; the kind is the selection's.
// Antialiasing applies only to kinds other than ssRect and ssBitmap.
void FillSelectionShape(const TEditContext& Ctx, TBitmap& Target, TRect R, TColor Color, bool Antialias);
// A width of 0 or less counts as 1.
void StrokeSelectionShape(const TEditContext& Ctx, TBitmap& Target, TRect R, TColor Color, bool Antialias, int Width);
// As the two above, with a softened staircase for an antialiased ssBitmap.
void PaintSelectionArea(const TEditContext& Ctx, TBitmap& Target, TRect R, TColor Color, bool Antialias);
void PaintSelectionOutline(const TEditContext& Ctx, TBitmap& Target, TRect R, TColor Color, bool Antialias, int Width);

// Null for no active layer or an empty intersection.
std::unique_ptr<TBitmap> SelectionMaskForRect(const TEditContext& Ctx, TRect R, bool White, bool Antialias);  // layer coordinates
std::unique_ptr<TBitmap> LayerSelectionMask(const TEditContext& Ctx, bool White, bool Antialias);
std::unique_ptr<TBitmap> CanvasSelectionMaskForRect(const TEditContext& Ctx, TRect R, bool White, bool Antialias);  // canvas coordinates
std::unique_ptr<TBitmap> CanvasSelectionMask(const TEditContext& Ctx, bool White, bool Antialias);
// Layer-sized: 255 selected, 0 not, grey between.
std::unique_ptr<TBitmap> SelectionMask(const TEditContext& Ctx, TSelectionMaskMode Mode);

// After a pixel command: the pixels outside the selection come back from the
// current undo item. Mode 1 means "as the smoothing menu says".
void RestoreOutsideSelection(TEditContext& Ctx, int Mode);
// Edit > stroke: the outline (or, hidden or inverted, a frame inside the
// layer) in Color or with the pattern file; the undo region grows to cover it.
void StrokeSelection(TEditContext& Ctx, TColor Color, int Width, bool Antialias, const std::string& PatternFile);
void StrokeLayerFrameWithPattern(TBitmap& Target, TRect R, int Width, const std::string& PatternFile);
void StrokeSelectionWithPattern(const TEditContext& Ctx, TBitmap& Target, TRect R, int Width, const std::string& PatternFile, bool Antialias);

// New pixel selections. R is the new selection rectangle in canvas
// coordinates, empty when nothing came out (the selection then stays as it
// was); otherwise the selection becomes ssBitmap at R, not inverted.
// Mode 0 replace, 1 add, 2 subtract; Mask is in active-layer coordinates.
void SelectionFromMaskBitmap(TEditContext& Ctx, const TBitmap& Mask, int Mode, TRect& R);
// The shape just drawn in the view (its kind and outline) at ShapeRect.
void CombineSelectionWithShape(TEditContext& Ctx, TRect ShapeRect, bool Subtract, TRect& R);
// Sets only the selection rectangle; the caller sets the kind and the flag.
void InvertBitmapSelection(TEditContext& Ctx, TRect& R);
void SelectionBorder(TEditContext& Ctx, int Width, TRect& R);

// The pattern store's source: the selected area of the active layer becomes
// CurrentPattern, its mask from the selection and the layer's mask.
void UseSelectionAsPattern(TEditContext& Ctx);
