/*
 * Supplies the controls of the layer transparency dialogs and does the mask arithmetic for
 * opacity, gradient and colour. Each filter record holds a function that builds its parameter list
 * on the first call and returns the same list afterwards, so the interface texts are not read
 * during program start. The pixel function slot stays null, and the dialogs call the Alpha
 * functions with the mask themselves.
 */
#include "filters/dialogs/AlphaFilters.h"

#include <array>

#include "raster/effects/GreyMasks24.h"
#include "raster/effects/Gradients24.h"
#include "raster/kernels/Filtres24.h"
#include "raster/pixels/ColorUtils.h"
#include "raster/pixels/Paste24.h"
#include "widgets/LangEntries.h"

namespace {

TFilterParams Record(std::vector<TFilterParam> Params) {
  TFilterParams R;
  R.Params = std::move(Params);
  return R;
}

const TFilterParams& OpacityParams() {
  static const TFilterParams P = Record({MainTrackBarParam("Opacity", 0, 100, 100, UiTextTable.GetTrFmtOpacity, 5, 5),
                                         CheckBoxParam("Reset", UiTextTable.GetTrBtnReset, false, 8)});
  return P;
}

// Both contour filters share this list, so a new range or default changes the two dialogs
// together.
const TFilterParams& RadiusParams() {
  static const TFilterParams P = Record({MainTrackBarParam("Radius", 1, 100, 10, UiTextTable.GetTrFmtRadius, 5, 5)});
  return P;
}

const TFilterParams& GradientParams() {
  static const TFilterParams P = Record({MainTrackBarParam("Level", 1, 20, 20, UiTextTable.GetTrFmtLevel2, 1, 1),
                                         DirectionParam("Direction", 6, 8)});
  return P;
}

const TFilterParams& ColorParams() {
  static const TFilterParams P = Record({MainTrackBarParam("Tolerance", 0, 100, 30, UiTextTable.GetTrFmtTolerance, 5, 5),
                                         ColorParam("Colour", clWhite, 0),
                                         TrackBarParam("Opacity", 0, 100, 0, 4, 5, 5, UiTextTable.GetTrFmtOpacity, 8)});
  return P;
}

}  // namespace

// The work reads the layer's mask: the dialogs run it themselves.
const TDialogFilter AlphaOpacityFilter{"AlphaOpacity", "MenuCalqueOpacite", "Opacité...", false, OpacityParams, nullptr};
const TDialogFilter AlphaProgContourFilter{"AlphaProgContour", "MenuCalqueBordProgressif", "Contour progressif...",
                                           false, RadiusParams, nullptr};
const TDialogFilter AlphaDispContourFilter{"AlphaDispContour", "MenuCalqueBordDispersion", "Dispersion...", false,
                                           RadiusParams, nullptr};
const TDialogFilter AlphaGradientFilter{"AlphaGradientForm", "MenuCalqueDegrade1", "Direction...", false,
                                        GradientParams, nullptr};
const TDialogFilter AlphaColorFilter{"AlphaColorForm", "MenuCalqueCouleurTrans", "Couleur de transparence...", false,
                                     ColorParams, nullptr};

// With P 70 and no Reset, each pixel goes 30 percent of the way to white: 0 becomes about 76 and
// 255 stays 255, while P 100 changes nothing. With Reset the old value is lost and all of W gets
// about 76.
void AlphaOpacity(TBitmap& Mask, TRect W, int P, bool Reset) {
  if (Reset) TintToColor24(Mask, MixColors(clWhite, clBlack, P), 100, W);
  else TintToColor24(Mask, clWhite, 100 - P, W);
}

// The mask with 7 keeps the index inside the table: 8 counts as 0 and gives kind 3, and -1 counts
// as 7 and gives kind 6.
int AlphaGradientKind(int Direction) {
  static constexpr std::array<int, 8> Kinds{3, 9, 4, 8, 5, 7, 2, 6};
  return Kinds[size_t(Direction & 7)];
}

// Level 20 starts the ramp at pure white and Level 10 at half grey. The maximum comes last: where
// the ramp gives 40 and Before holds 90, 90 stays.
void AlphaGradient(TBitmap& Mask, const TBitmap& Before, TRect W, int Direction, int Level) {
  const TColor Start = MixColors(clBlack, clWhite, 5 * Level);
  FillGradient(Mask, Start, 100, clBlack, 100, TGradientKind(AlphaGradientKind(Direction)), W);
  MaxMask24(Before, Mask, 0, 0, W);
}

void AlphaColor(const TBitmap& Picture, TBitmap& Mask, TColor Colour, int Tolerance, int Opacity) {
  if (Mask.Empty()) return;
  TBitmap K;
  // White in K means "leave the mask alone", so K starts with nothing selected.
  NewBitmap24(K, Mask.Width(), Mask.Height(), clWhite);
  const TRect All(0, 0, Mask.Width(), Mask.Height());
  ColorSelectionMask(Picture, K, Colour, Tolerance, false, All);
  // Opacity is turned into a mask value: 0 gives 255, 50 gives 255 - 127 = 128, and 100 gives 0.
  const int V = 255 - Opacity * 255 / 100;
  FillThroughMask24(K, All, Mask, 0, 0, All, RGB(V, V, V), 100);
}
