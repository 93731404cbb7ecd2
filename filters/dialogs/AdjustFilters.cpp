/*
 * Defines the filters behind the adjustment dialogs. Each TDialogFilter joins a form name, a menu
 * item and its caption to two functions: one returns the parameter record, the other does the
 * pixel work. The work reads its values by the string ids the record declares, so an id must be
 * changed in both places. The works change the picture in place within R and leave their second
 * bitmap argument unused. The records are built once, on first request, and shared from then on.
 */
#include "filters/dialogs/AdjustFilters.h"

#include "platform/Numerics.h"
#include "raster/kernels/Filtres24.h"
#include "raster/pixels/ChannelParams.h"
#include "raster/pixels/ColorUtils.h"
#include "widgets/LangEntries.h"

// Multiplies before dividing, so nothing is lost ahead of the rounding: 33 gives 26.4 and so 26,
// and the bar's ends at -100 and 100 give -80 and 80.
int ScaledLumCtr(int Position) { return int(Round(Position * 80 / 100.0)); }

// Saturation and value are at their maximum, so the hue alone tells two swatches apart.
TColor HueSwatch(int Hue) { return HSVToColor(Hue, 255, 255); }

void HueVariation24(TBitmap& Picture, TColor Colour, bool Colorise, TRect R) {
  // The hue mode needs the picture's own colours, so it must return before the grey pass below.
  if (!Colorise) {
    SetHueFromColor24(Picture, Colour, R);
    return;
  }
  // Grey first, so that only Colour's hue remains after the tint. At 12 % the tint is faint; the
  // contrast and saturation steps then strengthen it. The saturation has to follow the tint, as
  // plain grey has no colour to amplify.
  Grayscale24(Picture, R);
  TintToColor24(Picture, Colour, 12, R);
  Contrast24(Picture, 17, R);
  Saturation24(Picture, 33, R);
}

namespace {

using V = TFilterValues;

// Takes the list by value and moves it into the record. ResetButton is set for the three records
// whose forms derive from TNeutralFilterForm, because those have neutral defaults to go back to.
TFilterParams Record(std::vector<TFilterParam> Params, bool AlwaysLive = false, bool ResetButton = false) {
  TFilterParams R;
  R.Params = std::move(Params);
  R.AlwaysLive = AlwaysLive;
  R.ResetButton = ResetButton;
  return R;
}

// The "Couche" choice: 0 all, then red, green, blue, cyan, magenta, yellow.
TFilterParam ChannelChoice(int Gap) {
  return ComboParam("Channel",
                    {UiTextTable.GetTrLblChannelAlls, UiTextTable.GetTrLblChannelRed, UiTextTable.GetTrLblChannelGreen,
                     UiTextTable.GetTrLblChannelBlue, UiTextTable.GetTrLblChannelCyan,
                     UiTextTable.GetTrLblChannelMagenta, UiTextTable.GetTrLblChannelYellow},
                    0, Gap);
}

// The local static is built at the first call and the same object is returned afterwards. Both
// defaults are 0, the values TLumCtrForm::HasEffect takes as neutral; another default would make a
// reset dialog count as changed.
const TFilterParams& LumCtrParams() {
  static const TFilterParams P =
      Record({MainTrackBarParam("Brightness", -100, 100, 0, UiTextTable.GetTrFmtBrightness, 10, 10),
              TrackBarParam("Contrast", -100, 100, 0, 4, 10, 10, UiTextTable.GetTrFmtContrast, 8),
              LabelItem(UiTextTable.GetTrLblChannel, 8), ChannelChoice(4)},
             true, true);
  return P;
}

// The hue bar spans a full turn, so its two ends, -180 and 180, mean the same hue.
const TFilterParams& HueSatParams() {
  static const TFilterParams P =
      Record({MainTrackBarParam("Hue", -180, 180, 0, UiTextTable.GetTrFmtHue, 20, 20), BevelItem(8),
              TrackBarParam("Saturation", -100, 100, 0, 4, 10, 10, UiTextTable.GetTrFmtSaturation, 8),
              LabelItem(UiTextTable.GetTrLblChannel, 8), ChannelChoice(4)},
             true, true);
  return P;
}

// The positions are hundredths: 10 to 300 stands for gamma 0.1 to 3, and the default 100 is the
// neutral 1. The lower bound keeps the gamma above zero.
const TFilterParams& GammaParams() {
  static const TFilterParams P =
      Record({MainTrackBarParam("Gamma", 10, 300, 100, UiTextTable.GetTrFmtLevel, 10, 10),
              LabelItem(UiTextTable.GetTrLblChannel, 8), ChannelChoice(4)},
             true, true);
  return P;
}

// The index of the button is the mode given to SwapRGB24. The five orders are all those possible
// except the unchanged RGB, so every choice moves at least two channels.
const TFilterParams& SwapRGBParams() {
  static const TFilterParams P = Record(
      {RadioGroupParam("Mode", "Options",
                       {UiTextTable.GetTrLblRGB_RBG, UiTextTable.GetTrLblRGB_GRB, UiTextTable.GetTrLblRGB_GBR,
                        UiTextTable.GetTrLblRGB_BRG, UiTextTable.GetTrLblRGB_BGR},
                       0, 12)},
      true);
  return P;
}

const TFilterParams& DuotoneParams() {
  static const TFilterParams P =
      Record({MainTrackBarParam("Level", 0, 255, 128, UiTextTable.GetTrFmtThreshold, 8, 8),
              LabelItem(UiTextTable.GetTrLblColor1, 8), ColorParam("Dark", clBlack, 4),
              LabelItem(UiTextTable.GetTrLblColor2, 0), ColorParam("Light", clWhite, 0)},
             true);
  return P;
}

const TFilterParams& PosterizeParams() {
  static const TFilterParams P =
      Record({MainTrackBarParam("Step", 2, 120, 50, UiTextTable.GetTrFmtLevel2, 8, 8)}, true);
  return P;
}

const TFilterParams& ReplaceColorParams() {
  static const TFilterParams P =
      Record({MainTrackBarParam("Tolerance", 0, 100, 30, UiTextTable.GetTrFmtTolerance, 5, 5),
              LabelItem(UiTextTable.GetTrLblColor1, 8), ColorParam("Old", clWhite, 4),
              LabelItem(UiTextTable.GetTrLblColor2, 0), ColorParam("New", clBlack, 0)});
  return P;
}

// 0x000080 has its 128 in the low byte, so the default colour is a dark red.
const TFilterParams& ColoredLayerParams() {
  static const TFilterParams P =
      Record({MainTrackBarParam("Opacity", 10, 100, 30, UiTextTable.GetTrFmtOpacity, 5, 5),
              LabelItem(UiTextTable.GetTrLblColor, 8), ColorParam("Colour", 0x000080, 4),
              CheckBoxParam("Invert", "Inverser", false, 8)});
  return P;
}

// The designed forms' values, under their controls' names.
const TFilterParams& ColorBalanceParams() {
  static const TFilterParams P = Record({TrackBarParam("TBRouge", -100, 100, 0, 0, 10, 10),
                                         TrackBarParam("TBVert", -100, 100, 0, 0, 10, 10),
                                         TrackBarParam("TBBleu", -100, 100, 0, 0, 10, 10)});
  return P;
}

// The hue bar stops at 359 because 360 would repeat hue 0.
const TFilterParams& ReplaceRangeParams() {
  static const TFilterParams P =
      Record({ColorParam("ColorEdit1", clAqua, 0), TrackBarParam("TBN2", 0, 200, 50, 0, 8, 8),
              TrackBarParam("TBN", 0, 359, 0, 0, 10, 10)});
  return P;
}

// HueVariation reads RB1 alone; RB2 is its opposite and exists for the form's second button.
const TFilterParams& HueVariationParams() {
  static const TFilterParams P =
      Record({TrackBarParam("TBN", 0, 359, 50, 0, 10, 10), RadioButtonParam("RB1", "Coloriser", true, 0),
              RadioButtonParam("RB2", "Teinte", false, 0)});
  return P;
}

// ChannelParams spreads one amount over the three channels according to the choice, and the three
// variables are then reused for the contrast. Brightness goes first, so the contrast acts on the
// brightened picture. Positions 50 and -25 are applied as 40 and -20.
void LumCtr(TBitmap& P, const TBitmap&, const V& v, TRect R) {
  int Red, Green, Blue;
  ChannelParams(Red, Green, Blue, ScaledLumCtr(v.Get("Brightness")), v.Get("Channel"));
  BrightnessRGB24(P, Red, Green, Blue, R);
  ChannelParams(Red, Green, Blue, ScaledLumCtr(v.Get("Contrast")), v.Get("Channel"));
  ContrastRGB24(P, Red, Green, Blue, R);
}

// The hue turns on every channel whatever the choice; the saturation follows it.
void HueSat(TBitmap& P, const TBitmap&, const V& v, TRect R) {
  ShiftHue24(P, v.Get("Hue"), R);
  int Red, Green, Blue;
  ChannelParams(Red, Green, Blue, v.Get("Saturation"), v.Get("Channel"));
  SaturationRGB24(P, Red, Green, Blue, R);
}

void Gamma(TBitmap& P, const TBitmap&, const V& v, TRect R) {
  double Red, Green, Blue;
  ChannelParamsFloat(Red, Green, Blue, v.Get("Gamma") / 100.0, v.Get("Channel"));
  GammaRGB24(P, Red, Green, Blue, R);
}

void SwapRGB(TBitmap& P, const TBitmap&, const V& v, TRect R) { SwapRGB24(P, v.Get("Mode"), R); }

void Duotone(TBitmap& P, const TBitmap&, const V& v, TRect R) {
  Threshold24(P, v.Get("Level"), TColor(v.Color("Dark")), TColor(v.Color("Light")), R);
}

void Posterize(TBitmap& P, const TBitmap&, const V& v, TRect R) { Posterize24(P, v.Get("Step"), R); }

void ReplaceColor(TBitmap& P, const TBitmap&, const V& v, TRect R) {
  ReplaceColor24(P, TColor(v.Color("Old")), TColor(v.Color("New")), v.Get("Tolerance"), R);
}

void ColoredLayer(TBitmap& P, const TBitmap&, const V& v, TRect R) {
  const int Opacity = v.Get("Opacity");
  // The sign carries the check box: opacity 30 is passed as 30, or as -30 when inverted. The bar
  // starts at 10, so the value is never 0 and the sign is never lost.
  TintToColor24(P, TColor(v.Color("Colour")), v.Flag("Invert") ? -Opacity : Opacity, R);
}

void ColorBalance(TBitmap& P, const TBitmap&, const V& v, TRect R) {
  // The bars' values go in unscaled: 100 stays 100 here, while LumCtr would turn it into 80.
  BrightnessRGB24(P, v.Get("TBRouge"), v.Get("TBVert"), v.Get("TBBleu"), R);
}

void ReplaceRange(TBitmap& P, const TBitmap&, const V& v, TRect R) {
  // ColorEdit1 is the colour to look for, and the position of TBN becomes the new one through
  // HueSwatch.
  ReplaceHue24(P, TColor(v.Color("ColorEdit1")), HueSwatch(v.Get("TBN")), v.Get("TBN2"), R);
}

void HueVariation(TBitmap& P, const TBitmap&, const V& v, TRect R) {
  HueVariation24(P, HueSwatch(v.Get("TBN")), v.Flag("RB1"), R);
}

}  // namespace

// The record functions are stored, not called, so no parameter text is fetched while the program's
// globals are being set up. The extern declarations in the header give these constants external
// linkage; without them a const object would be private to its source file.
const TDialogFilter LumCtrFilter{"LCForm", "MenuReglageLC", "Luminosité / Contraste...", false, LumCtrParams, LumCtr};
const TDialogFilter HueSatFilter{"HSForm", "MenuReglageTS", "Teinte / Saturation...", false, HueSatParams, HueSat};
const TDialogFilter GammaFilter{"GammaForm", "MenuReglageGamma", "Correction gamma...", false, GammaParams, Gamma};
const TDialogFilter SwapRGBFilter{"SwapRGBForm", "MenuReglageInversionRVB", "Inversion RVB...", false, SwapRGBParams,
                                  SwapRGB};
const TDialogFilter DuotoneFilter{"DuotoneForm", "MenuReglageBichromie", "Bichromie...", false, DuotoneParams,
                                  Duotone};
const TDialogFilter PosterizeFilter{"PosterizeForm", "MenuReglagePosteriser", "Postériser...", false,
                                    PosterizeParams, Posterize};
const TDialogFilter ReplaceColorFilter{"ReplaceColorForm", "MenuReglageRemplacer", "Remplacer une couleur...", false,
                                       ReplaceColorParams, ReplaceColor};
const TDialogFilter ColoredLayerFilter{"ColoredLayerForm", "MenuFiltreFiltre", "Filtre coloré...", false,
                                       ColoredLayerParams, ColoredLayer};
const TDialogFilter ColorBalanceFilter{"RVBForm", "MenuReglageRVB", "Balance des couleurs...", true,
                                       ColorBalanceParams, ColorBalance};
const TDialogFilter ReplaceRangeFilter{"ChgCouleur2Form", "MenuReglageRemplacer2", "Remplacer une gamme...", false,
                                       ReplaceRangeParams, ReplaceRange};
const TDialogFilter HueVariationFilter{"VarianteForm", "MenuReglageVariante", "Variation de teinte...", true,
                                       HueVariationParams, HueVariation};

std::span<const TDialogFilter* const> AdjustFilters() {
  // Holds pointers, so callers reach the very objects the dialogs are built on and not copies.
  static const TDialogFilter* const All[] = {&LumCtrFilter,       &HueSatFilter,       &GammaFilter,
                                             &SwapRGBFilter,      &DuotoneFilter,      &PosterizeFilter,
                                             &ReplaceColorFilter, &ColoredLayerFilter, &ColorBalanceFilter,
                                             &ReplaceRangeFilter, &HueVariationFilter};
  return All;
}
