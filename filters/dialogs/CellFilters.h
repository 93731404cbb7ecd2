#pragma once
// The cell, tile, frame, ripple and radial mask filters: one parameter record
// each and the pixel work on the picture within the work rectangle. What the
// main window adds around that work (clipping to the selection, outlining it,
// the mix back toward the state before the command) is the dialogs' own
// (CellDialogs.h). Pure C++: no Qt.
#include <span>

#include "filters/dialogs/DialogFilters.h"

class TEditContext;

// The cell and tile dialogs.
extern const TDialogFilter TilesFilter, MosaicFilter, PuzzleFilter, GridFilter, CrossPointFilter;
// The frame, ripple and radial mask dialogs.
extern const TDialogFilter FrameFilter, SlideFilter, Button3DFilter, Frame3DFilter, RippleFilter, RadialMaskFilter;

// All 11 in that order.
std::span<const TDialogFilter* const> CellFilters();

// Derived values.
// Tiles move by MaxOffset div 2 - Random(MaxOffset) on each axis.
int TileMaxOffset(int TileSize);
// The cells of Cell pixels fit twice into R each way.
bool CellsFitHalf(TRect R, int Cell);
// The smallest width and height of the work rectangle a frame needs.
int FrameMinimum(int Thickness);                      // plain frame and slide
int Button3DMinimum(int Thickness, bool DoubleBevel);
// Three bands of t on each side and a pixel between them: a smaller rectangle
// would let the inner band cross.
int Frame3DMinimum(int Thickness);
bool FitsMinimum(TRect R, int Minimum);
int SlideCorner(int Rounding);  // corner ellipse of the slide's window
int SlideBlur(int Blur);        // sigma of its edge

// The puzzle's outlines of PenWidth in Colour over R, antialiased, at Opacity.
void DrawPuzzleThroughMask(TBitmap& Dest, int Cell, int PenWidth, int Opacity, TRect R, TColor Colour);
// The relief map of the embossed puzzle: S black, its inner rectangle (shrunk
// by Margin) mid-grey, light strokes shifted down-right, dark ones up-left,
// the edges black, blurred by Blur. The selection's outline follows its shape
// (Ctx's selection; none without a context).
void BuildPuzzleReliefMap(const TEditContext* Ctx, TBitmap& S, int Cell, int PenWidth, int Blur, int Margin);
// The puzzle drawn or embossed on R; the record's work runs it without a context.
void PuzzleWork(const TEditContext* Ctx, TBitmap& Picture, const TFilterValues& Values, TRect R);

// Work that also reaches the layer's mask while alpha-draw is on (Mask null
// otherwise), on the work rectangle R.
// The four bands of the plain frame at Opacity percent.
void FillFrameBands(TBitmap& Picture, TBitmap* Mask, TColor Colour, int Opacity, int Thickness, TRect R);
void FrameWork(TBitmap& Picture, TBitmap* Mask, const TFilterValues& Values, TRect R);
void SlideWork(TBitmap& Picture, TBitmap* Mask, const TFilterValues& Values, TRect R);
void GridWork(TBitmap& Picture, TBitmap* Mask, const TFilterValues& Values, TRect R);
