#pragma once
// Texture effects drawn with the picture's canvas: jigsaw outlines, shifted
// tiles, grid bars, cross-stitch, triangle mosaic and pointillism. Rect is cut
// to the target first; parameters outside their limits, or an empty Rect, draw
// nothing. Where there are two pictures the target takes the source's size, and
// each cell takes its colour from the source pixel at its top-left corner.
#include "platform/Bitmap.h"
#include "platform/Types.h"

// CellSize 5..500, PenWidth 1..10, and at least two cells each way.
void DrawPuzzle(TBitmap& Bitmap, int CellSize, TColor Colour, int PenWidth, TRect Rect);
// TileSize 2..200, MaxOffset 0..30; Colour shows in the gaps and outlines the tiles.
void DrawTiles(TBitmap& Source, TBitmap& Target, int TileSize, int MaxOffset, TColor Colour, bool Outline,
               TRect Rect);
// CellSize >= 1, BarWidth >= 1, and at least two cells each way.
void DrawGridLines(TBitmap& Bitmap, int CellSize, TColor Colour, int BarWidth, bool Frame, bool Vertical,
                   bool Horizontal, bool Fit, TRect Rect);
// Cell 3..50, PenWidth 1..5. Reports progress per row of cells.
void DrawCrossStitch(TBitmap& Source, TBitmap& Target, TColor Background, int Cell, int PenWidth, bool Backslash,
                     bool Slash, TRect Rect);
// Cell 3..50. Reports progress per row of cells.
void DrawTriangleCells(TBitmap& Source, TBitmap& Target, TColor Background, int Cell, bool LowerLeft,
                       bool LowerRight, TRect Rect);
// DotSize 3..50, Step >= 1; Background clNone keeps the picture between the dots.
void DrawPointillism(TBitmap& Bitmap, int DotSize, int Step, TColor Background, TRect Rect);
void DrawPointillismTo(TBitmap& Source, TBitmap& Target, int DotSize, int Step, TColor Background, TRect Rect);
