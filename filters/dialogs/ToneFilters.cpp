/*
 * Pixel work and parameter tables for four dialog filters. Levels and gradient change pixels here,
 * while fade and transparent colour declare their parameters and a work function that does
 * nothing. Each record at the end ties a form, a menu item and a caption to a parameter function
 * and a work function. The work reads its values by the names in the parameter list, so a name
 * must change in both places. The lists are built on first use and then kept.
 */
#include "filters/dialogs/ToneFilters.h"

#include <algorithm>

#include "raster/kernels/Filtres24.h"

void Levels24(TBitmap& Picture, int DarkThreshold, int DarkPercent, int LightThreshold, int LightPercent, TRect R) {
  // The two ranges never meet (thresholds up to 120 and from 130) and each
  // maps into itself, so two table passes equal one table of both.
  ContrastInRange24(Picture, DarkPercent, 0, DarkThreshold, DarkThreshold, R);
  ContrastInRange24(Picture, LightPercent, LightThreshold, 255, LightThreshold, R);
}

namespace {

const TFilterParams& LevelsParams() {
  static const TFilterParams P = [] {
    TFilterParams R;
    R.Params = {TrackBarParam("TBSeuil1", 10, 120, 100, 0, 10, 10), TrackBarParam("TBInt1", -100, 100, 0, 0, 10, 10),
                TrackBarParam("TBSeuil2", 130, 240, 150, 0, 10, 10), TrackBarParam("TBInt2", -100, 100, 0, 0, 10, 10)};
    return R;
  }();
  return P;
}

void Levels(TBitmap& P, const TBitmap&, const TFilterValues& v, TRect R) {
  Levels24(P, v.Get("TBSeuil1"), v.Get("TBInt1"), v.Get("TBSeuil2"), v.Get("TBInt2"), R);
}

const TFilterParams& GradientParams() {
  static const TFilterParams P = [] {
    TFilterParams R;
    R.Params = {ColorParam("ColorEdit1", clBlack, 0),
                TrackBarParam("TBAlpha1", 0, 100, 50, 0, 10, 10),
                ColorParam("ColorEdit2", clWhite, 0),
                TrackBarParam("TBAlpha2", 0, 100, 50, 0, 10, 10),
                DirectionParam("DirectionEdit", 6, 0),
                RadioButtonParam("RBBichrom", "Bichrome", true, 0),
                RadioButtonParam("RBMonochrom", "Monochrome", false, 0),
                TrackBarParam("TBNoise", 0, 20, 0, 0, 2, 2),
                CheckBoxParam("CBRealTime", "Aperçu direct", false, 0)};
    return R;
  }();
  return P;
}

const TFilterParams& FadeParams() {
  static const TFilterParams P = [] {
    TFilterParams R;
    R.Params = {TrackBarParam("TBN", 0, 100, 100, 0, 5, 5)};
    return R;
  }();
  return P;
}

const TFilterParams& TransparentColourParams() {
  static const TFilterParams P = [] {
    TFilterParams R;
    R.Params = {TrackBarParam("TBN", 0, 100, 30, 0, 5, 5)};
    return R;
  }();
  return P;
}

void NoWork(TBitmap&, const TBitmap&, const TFilterValues&, TRect) {}

void Gradient(TBitmap& P, const TBitmap&, const TFilterValues& v, TRect R) { GradientWork(P, nullptr, v, R); }

}  // namespace

// Any integer is accepted: -1 becomes ((-1 % 8) + 8) % 8 = 7 and gives kind 6, and 8 wraps to 0
// and gives kind 3. The added 8 is needed because % keeps the sign of a negative left side.
TGradientKind GradientKindOfDirection(int Direction) {
  static constexpr TGradientKind Kinds[8] = {3, 9, 4, 8, 5, 7, 2, 6};
  return Kinds[size_t(((Direction % 8) + 8) % 8)];
}

void GradientWork(TBitmap& Picture, TBitmap* Mask, const TFilterValues& v, TRect R) {
  const TColor Colour1 = TColor(v.Color("ColorEdit1"));
  const int Opacity1 = std::clamp(v.Get("TBAlpha1"), 0, 100);
  const bool Bichrome = v.Flag("RBBichrom");
  // Monochrome keeps colour 1 at both ends and sets the second opacity to 0, so TBAlpha2 has no
  // effect there.
  const TColor Colour2 = Bichrome ? TColor(v.Color("ColorEdit2")) : Colour1;
  const int Opacity2 = Bichrome ? std::clamp(v.Get("TBAlpha2"), 0, 100) : 0;
  const TGradientKind Kind = GradientKindOfDirection(v.Get("DirectionEdit"));
  if (Opacity1 != 0 || Opacity2 != 0) {
    if (Mask)
      FillLayerGradient(Picture, Mask, Colour1, Opacity1, Colour2, Opacity2, Kind, R);
    else
      FillGradient(Picture, Colour1, Opacity1, Colour2, Opacity2, Kind, R);
  }
  // Noise stands outside the opacity test, so two opacities of 0 can still give noise alone. It
  // goes into the picture even when the ramp went into a mask.
  if (const int Noise = v.Get("TBNoise"); Noise > 0) AddMonoNoise24(Picture, Noise, R);
}

const TDialogFilter LevelsFilter{"NiveauxForm", "MenuReglageNiveaux", "Niveaux...", false, LevelsParams, Levels};
const TDialogFilter GradientFilter{"GradientForm", "MenuFiltreDegrade", "Dégradé...", false, GradientParams, Gradient};
const TDialogFilter FadeFilter{"AttenuerForm", "MenuAttenuer", "Atténuer", false, FadeParams, NoWork};
const TDialogFilter TransparentColourFilter{"CouleurTransForm", "MenuImageCouleurTrans", "Couleur de transparence...",
                                            false, TransparentColourParams, NoWork};
