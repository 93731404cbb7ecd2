#pragma once
// Layer operations shared by menus, dialogs and tools, on a context's
// document (EditContext.h): questions about the layer stack, names and
// placement of new layers, creation through the layers palette, the paste
// commands, text layers, the whole-image helpers, crops and mask edges.
// Without layers they do nothing (the queries answer false).
// The commands that change pixels expect the caller to have opened the undo
// item first.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Bitmap.h"
#include "platform/Types.h"
#include "raster/composite/LayerParams.h"

class TLayerItem;
class TLayerNavigator;
class TMyImageLayered;
class TEditContext;
class TTextData;
class TUndoAllLayers;

// --- queries on the document ---
bool IsTextLayerActive(const TEditContext& Ctx);  // kind 1 with its TTextData
bool IsBackgroundActive(const TEditContext& Ctx);
bool IsActiveLayerHiddenOrLocked(const TEditContext& Ctx);
bool IsActiveLayerLocked(const TEditContext& Ctx);
bool IsActiveLayerVisible(const TEditContext& Ctx);
bool IsActiveLayerNonBitmap(const TEditContext& Ctx);
// Above the background, visible, unlocked, not an adjustment layer.
bool IsActiveLayerMovable(const TEditContext& Ctx);
bool AnyLayerVisible(const TEditContext& Ctx);
bool HasTextLayer(const TEditContext& Ctx);
bool IsLayerVisibilityMixed(const TEditContext& Ctx);
bool HasOnlyPixelLayers(const TEditContext& Ctx);  // no adjustment or colour-fill layer

// --- names, placement, selection of layers ---
// "#" and one more than the largest number that follows "#" in a layer's
// name (a name that is not "#" and a number counts as 0); "#1" without any.
std::string NewLayerName(const TEditContext& Ctx);
// R centred in the visible part of the canvas, then kept inside the canvas.
TRect CenterRectInVisibleArea(const TEditContext& Ctx, const TRect& R);
// R's size at the selection rectangle's top-left, kept inside the canvas on request.
TRect PlaceRectAtSelection(const TEditContext& Ctx, const TRect& R, bool KeepInside);
// The document's active layer, followed by the layers palette.
void SelectLayer(TEditContext& Ctx, int Index);
// Wrapping from the top layer to the background and back.
void SelectNextLayer(TEditContext& Ctx);
void SelectPreviousLayer(TEditContext& Ctx);

// --- creation and deletion, through the layers palette (the new layer lands
// above the active one and becomes active) ---
// The palette's document becomes the single layer "#0": a 32-bit picture
// splits into image and mask, any other has no mask.
void InitBackgroundLayer(TLayerNavigator& Navigator, const TBitmap& Bitmap);
// The background takes the next "#n" name and Bitmap goes under it as "#0".
void InsertNewBackground(TEditContext& Ctx, const TBitmap& Bitmap, bool TransparentMask);
// Without a mask, the picture's own transparency (key colour or alpha) gives it.
void AddLayerFromBitmap(TEditContext& Ctx, const std::string& Name, const TBitmap& Image, const TBitmap* Mask, int X, int Y);
void AddColorFillLayer(TEditContext& Ctx, const std::string& Name, TColor Color, int Opacity, bool Invert);
void AddAdjustmentLayer(TEditContext& Ctx, const std::string& Name, const TAdjustParams& Params, int Opacity);
void DeleteActiveLayer(TEditContext& Ctx);
void DuplicateActiveLayer(TEditContext& Ctx);

// --- paste and copy commands ---
// What the copy commands remember for PasteAsNewLayer: the active document,
// the copied area's top-left on its canvas, and its canvas size.
void RememberPasteBack(TEditContext& Ctx, TPoint TopLeft);
void ForgetPasteBack();
// At the copied place when the active document is the one copied from and
// its canvas kept its size (once), else centred in the view.
void PasteAsNewLayer(TEditContext& Ctx, const std::string& Name);
void PasteImageAndMaskAsNewLayer(TEditContext& Ctx, const std::string& Name);
void PasteAsMaskLayer(TEditContext& Ctx, const std::string& Name);
void PasteAsNewImage();
// Into the active layer's mask (made first when the layer has none).
void PasteAsLayerMask(TEditContext& Ctx);
void OpenLayerMaskAsImage(TEditContext& Ctx);
// The work rectangle of the active layer, with the selection's and the
// layer's mask, as a new layer at the same place, flipped or turned by Code
// (0 as is, 1 to 5 as FlipRotateAllLayers).
void NewLayerFromSelection(TEditContext& Ctx, const std::string& Name, int Code);

// --- text layers ---
// The text in black on white, grey at antialiased edges, in a block 3 pixels
// wider on every side; turned by the text's angle.
TBitmap RenderTextLayer(const TTextData& Data);
// The layer's image and mask drawn anew from its TTextData, with its opacity
// and shadow; the position stays. An exception leaves the layer as it was.
void UpdateTextLayer(TLayerItem& Layer);
// The text dialog's OK. IsNew: a new text layer takes Data over, placed
// centred in the view when R is the canvas, else at the selection within the
// canvas. Otherwise the active text layer is drawn anew (Data is not used).
void ApplyTextLayer(TEditContext& Ctx, const std::string& Name, std::unique_ptr<TTextData> Data, bool IsNew, const TRect& R);
// The drawn text becomes the shown selection, centred in the view or at the
// active layer's position; a text that draws nothing leaves it as it was.
void TextToSelection(TEditContext& Ctx, const TTextData& Data, bool Centre);
// Makes TTextData::Render draw through UpdateTextLayer; the main window calls
// it at start-up.
void InstallLayerTextUpdater();
// Before a whole-image flip or turn: every text layer becomes a picture
// layer, after the user agreed (TLossyStepQuestion), each in an undo item of
// kind 14. False when the user declined: the caller stops.
bool ConvertTextLayersToPictures(TEditContext& Ctx, const std::string& UndoName);

// --- whole-image helpers for the layers above the background; the caller
// has changed the background, which defines the canvas, first ---
void SetAllLayersVisible(TEditContext& Ctx, bool Visible);
// Refresh: the palette's thumbnails are drawn anew.
void OffsetAllLayers(TEditContext& Ctx, int DX, int DY, bool Refresh);
// 1 flip top to bottom, 2 mirror left to right, 3 quarter turn clockwise,
// 4 anticlockwise, 5 half turn; the negated codes undo them; 0 nothing.
// Each layer keeps its place on the turned canvas.
void FlipRotateAllLayers(TEditContext& Ctx, int Code);
// Picture layers only; Angle in degrees, clockwise, as the canvas turned.
void RotateAllLayers(TEditContext& Ctx, int OldWidth, int OldHeight, double Angle);
// With Undo (an every-layer item that has no upper layers yet), each upper
// layer's snapshot joins it as the layer is scaled, a picture layer's old
// picture moving in without a copy; the item's cancel also puts back the
// layer whose scaling failed.
void ScaleAllLayers(TEditContext& Ctx, double ScaleX, double ScaleY, TUndoAllLayers* Undo = nullptr);
void SkewAllLayers(TEditContext& Ctx, int OldWidth, int OldHeight, double SkewX, double SkewY);
// The canvas and every layer cut to the selection's rectangle (undo kind 1).
void CropToSelection(TEditContext& Ctx);
// The active layer cut to the selection (undo kind 2); its mask, made first
// when it has none, loses what lies outside a shaped selection.
void CropLayerToSelection(TEditContext& Ctx);

// --- edge effects on the active layer's mask (nothing without one) ---
// The opaque part shrunk by Radius, then its edge blurred or dispersed.
void ProgressiveMaskEdge(TEditContext& Ctx, int Radius);
void DispersedMaskEdge(TEditContext& Ctx, int Radius);
// The torn edge (undo kind 8); a side above 800 pixels is torn on a reduced copy.
void ApplyBorderEffect(TEditContext& Ctx);
// The opaque part shrunk by N + 1 and its edge torn by dots of size N.
void TornEdgeMask(TBitmap& Mask, int N);
