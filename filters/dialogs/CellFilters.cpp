/*
 * Defines the controls and the pixel work of the cell, frame, ripple and radial mask filters. Each
 * filter record ties a menu item to a function that returns its parameter list and to one that
 * draws. The drawing functions share one signature: P is changed in place, Before holds the
 * picture as it was, v gives the control values by id, and R bounds the work. Puzzle, grid, frame
 * and slide keep their work in separate functions, which the dialogs call with an edit context or
 * a mask; the plain versions pass null. The minimum sizes near the top follow from how far the
 * drawing functions shrink the rectangle.
 */
#include "filters/dialogs/CellFilters.h"

#include <algorithm>

#include "document/EditContext.h"
#include "document/SelMask.h"
#include "platform/Canvas.h"
#include "raster/composite/LayerMerge24.h"
#include "raster/effects/CanvasTextures.h"
#include "raster/effects/Distortions24.h"
#include "raster/effects/GreyMasks24.h"
#include "raster/effects/Gradients24.h"
#include "raster/kernels/Filtres24.h"
#include "raster/kernels/GBlur.h"
#include "raster/kernels/MatrixConst.h"
#include "raster/pixels/FilterEvent.h"
#include "raster/pixels/Paste24.h"
#include "widgets/LangEntries.h"

// ---- derived values ------------------------------------------------------------

int TileMaxOffset(int TileSize) { return TileSize / 12 + 3; }

// The halves are rounded down: a side of 61 takes a cell of 30 but not 31.
bool CellsFitHalf(TRect R, int Cell) { return R.Width() / 2 >= Cell && R.Height() / 2 >= Cell; }

// A band on both sides plus one pixel of picture between them: thickness 20 needs 41.
int FrameMinimum(int Thickness) { return 2 * Thickness + 1; }
// The double bevel shrinks the rectangle twice by Thickness on each side, four times in all: 10
// needs 42, against 21 for the single one.
int Button3DMinimum(int Thickness, bool DoubleBevel) { return DoubleBevel ? 4 * Thickness + 2 : 2 * Thickness + 1; }
// Frame3D moves in by Thickness and then by twice that, three times on each side: 4 needs 25,
// which leaves one pixel in the middle.
int Frame3DMinimum(int Thickness) { return 6 * Thickness + 1; }
bool FitsMinimum(TRect R, int Minimum) { return R.Width() >= Minimum && R.Height() >= Minimum; }

// The argument is the index of the chosen radio button, 0 for low; any other value counts as high.
// SlideBlur works the same way.
int SlideCorner(int Rounding) { return Rounding == 0 ? 20 : 60; }
int SlideBlur(int Blur) { return Blur == 0 ? 1 : 4; }

// ---- shared steps ----------------------------------------------------------------

namespace {

// By comes off all four sides, so a side of 10 shrunk by 5 has nothing left. Test the result with
// Usable before drawing in it.
TRect Shrunk(TRect R, int By) {
  InflateRect(R, -By, -By);
  return R;
}

// A rectangle shrunk past itself is empty, not crossed.
bool Usable(const TRect& R) { return !R.IsEmpty(); }

// The nine weights add up to 7, matching the 7 that follows, so flat areas keep their value and
// just the edges gain light and shade.
const TKernel3x3 GridRelief{{0, 2, 0, 2, 7, -2, 0, -2, 0}, 7, 0};

}  // namespace

// The lines are drawn black on a white bitmap of R's size, smoothed, and used as a mask: black
// takes Colour, white leaves Dest alone, and the grey edges take a part of it.
void DrawPuzzleThroughMask(TBitmap& Dest, int Cell, int PenWidth, int Opacity, TRect R, TColor Colour) {
  // An empty R would also ask for a bitmap without pixels.
  if (PenWidth <= 0 || R.IsEmpty()) return;
  TBitmap Shape(R.Width(), R.Height(), pf24bit);
  Shape.Canvas().Brush.Color = clWhite;
  Shape.Canvas().FillRect(TRect(0, 0, R.Width(), R.Height()));
  const TRect Whole(0, 0, R.Width(), R.Height());
  DrawPuzzle(Shape, Cell, clBlack, PenWidth, Whole);
  AntialiasMask(Shape, Whole, 777);
  // Shape starts at 0, 0 while Dest has its own origin, so R.Left and R.Top put the lines back in
  // place.
  FillThroughMask24(Shape, Whole, Dest, R.Left, R.Top, R, Colour, Opacity);
}

// Builds a grey relief map: light lines moved down and right, dark ones moved up and left, and a
// black core between them. With PenWidth 5, D is 2, so the light lines move by 3, the dark ones by
// -3, and the core is 2 wide. With PenWidth 1, D is 0, the shifts are 1 and -1, and the core is
// held at 1.
void BuildPuzzleReliefMap(const TEditContext* Ctx, TBitmap& S, int Cell, int PenWidth, int Blur, int Margin) {
  const TRect Whole(0, 0, S.Width(), S.Height());
  S.Canvas().Brush.Color = clBlack;
  S.Canvas().FillRect(Whole);
  const TRect R = Shrunk(Whole, Margin);
  // The margins can use up the whole bitmap; the map then stays black.
  if (!Usable(R)) return;
  S.Canvas().Brush.Color = TColor(0x808080);
  S.Canvas().FillRect(R);
  const int D = PenWidth / 2;
  TRect Light = R;
  OffsetRect(Light, D + 1, D + 1);
  DrawPuzzleThroughMask(S, Cell, PenWidth, 100, Light, clWhite);
  // The selection's outline is raised like the edge of a piece. Without a context there is no
  // selection to draw, and the pieces alone are raised.
  if (Ctx) PaintSelectionOutline(*Ctx, S, Light, clWhite, true, PenWidth);
  TRect Dark = R;
  OffsetRect(Dark, -(PenWidth - D), -(PenWidth - D));
  DrawPuzzleThroughMask(S, Cell, PenWidth, 100, Dark, TColor(0x373737));
  if (Ctx) PaintSelectionOutline(*Ctx, S, Dark, clBlack, true, PenWidth);
  // Drawn after both shifted sets so that it covers them where they overlap.
  DrawPuzzleThroughMask(S, Cell, std::max(1, D), 100, R, clBlack);
  // The blur comes last, over the margin too, and turns the hard steps between the greys into
  // slopes.
  GaussianBlurMask(S, Blur, Whole);
}

void FillFrameBands(TBitmap& Picture, TBitmap* Mask, TColor Colour, int Opacity, int T, TRect W) {
  if (W.IsEmpty()) return;
  // The side bands stop T short of the top and bottom, so no corner is painted twice, which would
  // show at partial opacity. For a W of 100 by 80 at the origin and T 20, the top band covers rows
  // 0 to 20, the bottom one 60 to 80, and the sides 20 to 60.
  const TRect Bands[4] = {TRect(W.Left, W.Top, W.Right, W.Top + T), TRect(W.Left, W.Bottom - T, W.Right, W.Bottom),
                          TRect(W.Left, W.Top + T, W.Left + T, W.Bottom - T),
                          TRect(W.Right - T, W.Top + T, W.Right, W.Bottom - T)};
  // The side bands come out empty or crossed when W is no higher than twice T, and are then
  // skipped.
  for (const TRect& B : Bands)
    if (Usable(B)) FillLayerColor(Colour, Picture, Mask, B, Opacity);
}

void FrameWork(TBitmap& Picture, TBitmap* Mask, const TFilterValues& v, TRect R) {
  FillFrameBands(Picture, Mask, TColor(v.Color("Colour")), v.Get("Opacity"), v.Get("Thickness"), R);
}

void SlideWork(TBitmap& Picture, TBitmap* Mask, const TFilterValues& v, TRect W) {
  if (W.IsEmpty()) return;
  // M has the size of the picture, so both share coordinates and no offset is needed below. Black
  // in M takes the colour and white is the opening that shows the picture.
  TBitmap M(Picture.Width(), Picture.Height(), pf24bit);
  TCanvas& C = M.Canvas();
  C.Brush.Color = clBlack;
  C.FillRect(TRect(0, 0, M.Width(), M.Height()));
  const TRect R = Shrunk(W, v.Get("Thickness"));
  // When the thickness leaves no opening, M stays black and the whole of W is coloured.
  if (Usable(R)) {
    C.Brush.Color = clWhite;
    C.Pen.Color = clWhite;
    const int Corner = SlideCorner(v.Get("Rounding"));
    C.RoundRect(R.Left, R.Top, R.Right, R.Bottom, Corner, Corner);
  }
  // Blurring M before it is used softens the edge of the opening; the picture itself is not
  // blurred.
  GaussianBlurMask(M, SlideBlur(v.Get("Blur")), TRect(0, 0, M.Width(), M.Height()));
  const TColor Colour = TColor(v.Color("Colour"));
  const TRect Whole(0, 0, M.Width(), M.Height());
  // With a mask, the colour is merged into the picture and the mask together, so the frame also
  // shows where the layer was transparent.
  if (Mask) MergeColorThroughMask(M, Colour, Whole, Picture, Mask, 0, 0, W, v.Get("Opacity"), nullptr);
  else FillThroughMask24(M, Whole, Picture, 0, 0, W, Colour, v.Get("Opacity"));
}

void GridWork(TBitmap& Picture, TBitmap* Mask, const TFilterValues& v, TRect R) {
  const int Cell = v.Get("Size"), T = v.Get("Thickness");
  const bool Fit = v.Flag("Fit"), Horizontal = v.Flag("Horizontal"), Vertical = v.Flag("Vertical");
  DrawGridLines(Picture, Cell, TColor(v.Color("Colour")), T, false, Vertical, Horizontal, Fit, R);
  // The same lines go into the mask in black, which is opaque, so that they show on transparent
  // parts. Cell, thickness and Fit must match the call above or the two grids drift apart.
  if (Mask) DrawGridLines(*Mask, Cell, clBlack, T, false, Vertical, Horizontal, Fit, R);
  // Runs after the lines so that they are embossed too, and on the picture alone; the mask keeps
  // its values.
  if (v.Flag("Relief")) ApplyKernel3x3(Picture, GridRelief, 100, R);
}

namespace {

// ---- records -------------------------------------------------------------------

TFilterParams Record(std::vector<TFilterParam> Params) {
  TFilterParams R;
  R.Params = std::move(Params);
  return R;
}

const std::string& ColourLabel() { return UiTextTable.GetTrLblColor; }
const std::string& ThicknessLabel() { return UiTextTable.GetTrLblWidth; }
std::vector<std::string> LowHigh() { return {UiTextTable.GetTrLblLow, UiTextTable.GetTrLblHigh}; }

// The quoted ids in these lists are the keys by which the pixel functions and the dialogs ask for
// values, so a renamed id must be changed in both.
const TFilterParams& TilesParams() {
  static const TFilterParams P = Record({MainTrackBarParam("Size", 10, 200, 50, UiTextTable.GetTrFmtPiecesSize, 10, 10),
                                         LabelItem(ColourLabel(), 8), ColorParam("Colour", clBlack, 4)});
  return P;
}

const TFilterParams& MosaicParams() {
  static const TFilterParams P = Record({MainTrackBarParam("Size", 2, 50, 10, UiTextTable.GetTrFmtCellSize, 2, 2),
                                         CheckBoxParam("Contours", "Contours", true, 8),
                                         ColorParam("Colour", clBlack, 4)});
  return P;
}

// The controls set side by side are stacked here; the dialog moves them.
const TFilterParams& PuzzleParams() {
  static const TFilterParams P =
      Record({MainTrackBarParam("Size", 10, 300, 100, UiTextTable.GetTrFmtPiecesSize, 10, 10),
              LabelItem(UiTextTable.GetTrLblOpacity, 8), SpinParam("Opacity", 10, 100, 70, 4),
              LabelItem(ThicknessLabel(), 8), SpinParam("Thickness", 1, 7, 2, 4), LabelItem(ColourLabel(), 8),
              ColorParam("Colour", clBlack, 4), CheckBoxParam("Relief", "Relief", true, 8)});
  return P;
}

const TFilterParams& GridParams() {
  static const TFilterParams P =
      Record({MainTrackBarParam("Size", 2, 300, 50, UiTextTable.GetTrFmtCellSize, 10, 10), LabelItem(ColourLabel(), 8),
              ColorParam("Colour", clBlack, 4), LabelItem(ThicknessLabel(), 8), SpinParam("Thickness", 1, 9, 1, 4),
              CheckBoxParam("Contours", "Contours", true, 8),
              CheckBoxParam("Vertical", UiTextTable.GetTrLblVertLines, true, 2),
              CheckBoxParam("Horizontal", UiTextTable.GetTrLblHorzLines, true, 2),
              CheckBoxParam("Fit", UiTextTable.GetTrLblAdjust, false, 8), CheckBoxParam("Relief", "Relief", false, 2)});
  return P;
}

const TFilterParams& CrossPointParams() {
  // The order of the styles matters: CrossPoint and its dialog test the index, 0 to 3, not the
  // text.
  static const TFilterParams P = Record(
      {MainTrackBarParam("Length", 4, 20, 11, UiTextTable.GetTrFmtPointLength, 1, 1),
       LabelItem(UiTextTable.GetTrLblBkg + " :", 8), ColorParam("Background", clWhite, 4),
       LabelItem(UiTextTable.GetTrLblStyle, 8),
       ComboParam("Style",
                  {UiTextTable.GetTrLblCrossPoint1, UiTextTable.GetTrLblCrossPoint2, UiTextTable.GetTrLblCrossPoint3,
                   UiTextTable.GetTrLblCrossPoint4},
                  0, 4),
       LabelItem(ThicknessLabel(), 8), SpinParam("Thickness", 1, 5, 2, 4), CheckBoxParam("Grid", "Grille", true, 8)});
  return P;
}

// The frame and the slide share these controls and differ in their defaults and in the least
// thickness, 1 for the frame and 3 for the slide.
std::vector<TFilterParam> FrameControls(int Opacity, TColor Colour, int MinThickness, int Thickness) {
  return {MainTrackBarParam("Opacity", 10, 100, Opacity, UiTextTable.GetTrFmtOpacity, 5, 5),
          LabelItem(ColourLabel(), 8), ColorParam("Colour", Colour, 4), LabelItem(ThicknessLabel(), 8),
          SpinParam("Thickness", MinThickness, 500, Thickness, 4)};
}

const TFilterParams& FrameParams() {
  static const TFilterParams P = Record(FrameControls(60, clWhite, 1, 20));
  return P;
}

const TFilterParams& SlideParams() {
  // The list grows in steps, so it is built inside the initialiser; this still happens once, on
  // the first call.
  static const TFilterParams P = [] {
    std::vector<TFilterParam> V = FrameControls(100, clBlack, 3, 10);
    V.push_back(RadioGroupParam("Blur", "Flou", LowHigh(), 0, 8));
    V.push_back(RadioGroupParam("Rounding", UiTextTable.GetTrLblRounded, LowHigh(), 0, 8));
    return Record(std::move(V));
  }();
  return P;
}

const TFilterParams& Button3DParams() {
  // Double is the one the work and the size test read; Single is there as the other choice of the
  // pair.
  static const TFilterParams P =
      Record({MainTrackBarParam("Opacity", 10, 100, 70, UiTextTable.GetTrFmtOpacity, 5, 5),
              LabelItem(ThicknessLabel(), 8), SpinParam("Thickness", 4, 50, 10, 4),
              RadioButtonParam("Single", UiTextTable.GetTrMnuSingleBevel, true, 8),
              RadioButtonParam("Double", UiTextTable.GetTrMnuDoubleBevel, false, 2)});
  return P;
}

const TFilterParams& Frame3DParams() {
  static const TFilterParams P = Record({MainTrackBarParam("Thickness", 1, 30, 4, ThicknessLabel() + " %d", 1, 1),
                                         CheckBoxParam("Smooth", "Lisser", true, 8)});
  return P;
}

const TFilterParams& RippleParams() {
  // Horizontal alone decides the axis; Vertical is the other button and is not read by Ripple.
  static const TFilterParams P =
      Record({MainTrackBarParam("Period", 3, 60, 20, UiTextTable.GetTrFmtPeriod, 3, 3),
              TrackBarParam("Amplitude", 3, 60, 20, 4, 3, 3, UiTextTable.GetTrFmtAmplitude, 12),
              RadioButtonParam("Horizontal", UiTextTable.GetTrLblHorzAxis, true, 8),
              RadioButtonParam("Vertical", UiTextTable.GetTrLblVertAxis, false, 2)});
  return P;
}

// Colour 2 beside colour 1: the dialog moves it.
const TFilterParams& RadialMaskParams() {
  static const TFilterParams P = Record({MainTrackBarParam("Level", 0, 80, 30, UiTextTable.GetTrFmtLevel2, 5, 5),
                                         LabelItem(UiTextTable.GetTrLblColor1, 8), ColorParam("Colour1", clBlack, 4),
                                         LabelItem(UiTextTable.GetTrLblColor2, 8), ColorParam("Colour2", clWhite, 4)});
  return P;
}

// ---- pixel work ----------------------------------------------------------------
// Clipping and outlining are the dialogs' steps; these are what the picture
// alone gets.

using V = TFilterValues;

void Tiles(TBitmap& P, const TBitmap& Before, const V& v, TRect R) {
  // Tiles are taken from a copy of the old picture while P is written, so a tile already moved is
  // not picked up again by the next one.
  TBitmap Source(Before);
  const int Size = v.Get("Size");
  // The greatest shift grows with the tile: 10 / 12 + 3 = 3 for size 10, 50 / 12 + 3 = 7 for size
  // 50, and 19 for size 200.
  DrawTiles(Source, P, Size, TileMaxOffset(Size), TColor(v.Color("Colour")), true, R);
}

void Mosaic(TBitmap& P, const TBitmap&, const V& v, TRect R) {
  const int Size = v.Get("Size");
  Mosaic24(P, Size, R);
  // The lines use the same Size as the blocks, with Fit off, so that they keep the blocks' step.
  // They come second, or the mosaic would average them into the blocks.
  if (v.Flag("Contours")) DrawGridLines(P, Size, TColor(v.Color("Colour")), 1, false, true, true, false, R);
}

void Puzzle(TBitmap& P, const TBitmap&, const V& v, TRect R) { PuzzleWork(nullptr, P, v, R); }

}  // namespace

// Without Relief the lines are drawn flat in Colour and Ctx is not used. With Relief a grey map is
// built and pressed into the picture, and Colour is not used.
void PuzzleWork(const TEditContext* Ctx, TBitmap& P, const TFilterValues& v, TRect R) {
  const int Cell = v.Get("Size"), T = v.Get("Thickness");
  if (!v.Flag("Relief")) {
    DrawPuzzleThroughMask(P, Cell, T, 100, R, TColor(v.Color("Colour")));
    return;
  }
  if (R.IsEmpty()) return;
  TProgressPasses Passes(4);
  // N is the margin that gives the shifted lines and the blur room around R. T 2 gives Q 0, N 2
  // and blur 1; T 7 gives Q 1, N 5 and blur 2, while its light lines move by 4.
  const int Q = T / 4, N = T / 2 + Q + 1;
  TBitmap S(R.Width() + 2 * N, R.Height() + 2 * N, pf24bit);
  BuildPuzzleReliefMap(Ctx, S, Cell, T, Q + 1, N);
  // The map is N larger than R on each side, so an offset of -N brings its inner part back over R.
  ApplyTextureRelief24(S, P, -N, -N, R, 100);
}

namespace {

void Grid(TBitmap& P, const TBitmap&, const V& v, TRect R) { GridWork(P, nullptr, v, R); }

void CrossPoint(TBitmap& P, const TBitmap& Before, const V& v, TRect R) {
  TBitmap Source(Before);
  const int Cell = v.Get("Length"), Style = v.Get("Style");
  const TColor Background = TColor(v.Color("Background"));
  // Triangles have no thread, so Thickness is read in the other branch alone.
  if (Style == 3) {
    DrawTriangleCells(Source, P, Background, Cell, true, false, R);
  } else {
    // Style 0 draws both strokes of the cross, 1 the slash and 2 the backslash. The call below
    // takes Backslash before Slash.
    const bool Slash = Style == 0 || Style == 1, Backslash = Style == 0 || Style == 2;
    DrawCrossStitch(Source, P, Background, Cell, v.Get("Thickness"), Backslash, Slash, R);
  }
  if (v.Flag("Grid")) DrawGridLines(P, Cell, clBlack, 1, false, true, true, false, R);
}

void Frame(TBitmap& P, const TBitmap&, const V& v, TRect R) { FrameWork(P, nullptr, v, R); }
void Slide(TBitmap& P, const TBitmap&, const V& v, TRect R) { SlideWork(P, nullptr, v, R); }

void Button3D(TBitmap& P, const TBitmap&, const V& v, TRect R) {
  const int T = v.Get("Thickness"), O = v.Get("Opacity");
  // Drawing starts T inside R: with R 100 by 60 and T 10, the first bevel gets an inner rectangle
  // of 80 by 40 and the second one of 60 by 20.
  TRect Inner = Shrunk(R, T);
  if (!Usable(Inner)) return;
  DrawBevel3D(P, Inner, T, O, false);
  if (!v.Flag("Double")) return;
  Inner = Shrunk(Inner, T);
  // The second bevel is half as wide and has the opposite last flag. If no room is left for it,
  // the first one stands alone.
  if (Usable(Inner)) DrawBevel3D(P, Inner, T / 2, O, true);
}

void Frame3D(TBitmap& P, const TBitmap& Before, const V& v, TRect R) {
  const int T = v.Get("Thickness");
  TRect Inner = Shrunk(R, T);
  if (!Usable(Inner)) return;
  DrawBevel3D(P, Inner, T, 60, false);
  // Another 2 * T on top of the first T puts the second bevel three thicknesses from the edge, the
  // distance Frame3DMinimum counts on.
  Inner = Shrunk(Inner, 2 * T);
  if (!Usable(Inner)) return;
  DrawBevel3D(P, Inner, T, 60, true);
  if (!v.Flag("Smooth")) return;
  // The blur radius grows slowly and is at least 1: thickness 4 gives 1, 14 gives 2 and 30 gives
  // 4.
  GaussianBlur24(P, std::max(1, T / 7), R);
  const TRect Interior = Shrunk(R, 3 * T);
  // The blur went over all of R, so the inside is copied back from Before and just the raised
  // border stays smoothed.
  if (Usable(Interior)) PasteRegion24(Before, Interior, P, Interior.Left, Interior.Top, Interior);
}

void Ripple(TBitmap& P, const TBitmap& Before, const V& v, TRect R) {
  // The horizontal axis moves the rows up and down: the routine's vertical shift.
  TransformRippleTo(Before, P, v.Get("Period"), v.Get("Amplitude"), v.Flag("Horizontal"), R);
}

void RadialMask(TBitmap& P, const TBitmap&, const V& v, TRect R) {
  if (R.IsEmpty()) return;
  TProgressPasses Passes(2);
  // At 100 percent this replaces the picture inside R, so the result is made of the two colours
  // alone.
  TintToColor24(P, TColor(v.Color("Colour2")), 100, R);
  const int Cx = (R.Left + R.Right) / 2, Cy = (R.Top + R.Bottom) / 2;
  // Half the shorter side: a rectangle of 100 by 60 gets a radius of 30, so the circle fits both
  // ways.
  const int Radius = std::min(R.Width(), R.Height()) / 2;
  FillRadialGradient(P, TColor(v.Color("Colour1")), Cx, Cy, Radius, v.Get("Level"), R);
  GaussianBlur24(P, 2, R);
}

}  // namespace

// The list function is stored without being called. The address of each record is its identity for
// CellDialogUndoKind and the dialog templates, so refer to these objects and do not copy them.
const TDialogFilter TilesFilter{"TilesForm", "MenuFiltreCarreaux", "Carreaux...", false, TilesParams, Tiles};
const TDialogFilter MosaicFilter{"MosaicForm", "MenuFiltreMosaique", "Mosaïque...", false, MosaicParams, Mosaic};
const TDialogFilter PuzzleFilter{"PuzzleForm", "MenuFiltrePuzzle", "Puzzle...", false, PuzzleParams, Puzzle};
const TDialogFilter GridFilter{"GridForm", "MenuFiltreQuadrillage", "Quadrillage...", false, GridParams, Grid};
const TDialogFilter CrossPointFilter{"CrossPointForm", "MenuFiltreCroix", "Point de croix...", false,
                                     CrossPointParams, CrossPoint};
const TDialogFilter FrameFilter{"FrameForm", "MenuEncadrementEncadrer", "Cadre simple...", false, FrameParams, Frame};
const TDialogFilter SlideFilter{"SlideForm", "MenuEncadrementDiapositive", "Diapositive...", false, SlideParams,
                                Slide};
const TDialogFilter Button3DFilter{"Button3DForm", "MenuEncadrementBouton3D", "Bouton 3D...", false,
                                   Button3DParams, Button3D};
const TDialogFilter Frame3DFilter{"Frame3DForm", "MenuEncadrementRelief", "Bords en relief...", false,
                                  Frame3DParams, Frame3D};
const TDialogFilter RippleFilter{"RippleForm", "MenuFiltreOnde", "Ondulation...", false, RippleParams, Ripple};
const TDialogFilter RadialMaskFilter{"RadialMaskForm", "MenuFiltreMasqueRadial", "Masque radial...", false,
                                     RadialMaskParams, RadialMask};

std::span<const TDialogFilter* const> CellFilters() {
  // The array is static, so the returned span stays valid after the call. A new filter has to be
  // entered here by hand to be part of it.
  static const TDialogFilter* const All[] = {&TilesFilter,  &MosaicFilter,   &PuzzleFilter,  &GridFilter,
                                             &CrossPointFilter, &FrameFilter, &SlideFilter, &Button3DFilter,
                                             &Frame3DFilter, &RippleFilter,  &RadialMaskFilter};
  return All;
}
