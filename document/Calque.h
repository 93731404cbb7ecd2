#pragma once
// Layer operations shared by menus, dialogs and tools, on the active image
// window (TActiveDocumentHost); without an active window they do nothing.

// The document's active layer, followed by the layers palette.
void SelectLayer(int Index);

// Whole-image helpers for the layers above the background; the caller has
// changed the background, which defines the canvas, first.
// Refresh: the palette's thumbnails are drawn anew.
void OffsetAllLayers(int DX, int DY, bool Refresh);
// 1 flip top to bottom, 2 mirror left to right, 3 quarter turn clockwise,
// 4 anticlockwise, 5 half turn; the negated codes undo them; 0 nothing.
// Each layer keeps its place on the turned canvas.
void FlipRotateAllLayers(int Code);
