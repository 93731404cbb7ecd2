/*
 * Connects each filter dialog's values to its pixel work. Each constant near the foot ties a form
 * name, a menu item and a caption to two functions: one builds the parameter record on its first
 * call and keeps it, the other reads the values back and runs a raster routine within the work
 * rectangle. The two meet only through the id strings, such as "Level", so an id has to change in
 * both places at once. Small pure functions in between turn slider positions into the sizes, codes
 * and angles the routines take. DialogFilters hands out the constants as one list.
 */
#include "filters/dialogs/DialogFilters.h"

#include <algorithm>
#include <array>

#include "raster/effects/ArtisticFilters24.h"
#include "raster/effects/CanvasTextures.h"
#include "raster/effects/RankFilters24.h"
#include "raster/kernels/Blur24.h"
#include "raster/kernels/Filtres24.h"
#include "raster/kernels/GBlur.h"
#include "raster/kernels/MatrixConst.h"
#include "raster/pixels/FilterEvent.h"
#include "widgets/LangEntries.h"

// ---- derived values ------------------------------------------------------------

TPointillismStyle PointillismStyle(int Level, bool Background) {
  // Integer division cuts the step down: Level 1 gives D = 6 and a step of 4 either way, Level 7
  // gives D = 12 and a step of 9 on white or 8 over the picture. The multiplication has to come
  // first, as 3 / 4 alone would be 0.
  const int D = Level + 5;
  return {D, Background ? 3 * D / 4 : 2 * D / 3, Background ? clWhite : clNone};
}

// The shorter side decides: 3000 x 2000 gives min(30, 20) = 20. Pictures whose shorter side is
// under 1800 pixels all get 17.
int BlackPencilLength(int Width, int Height) { return std::max(17, std::min(Width / 100, Height / 100)); }

// With a length of at least 17 and the dialog's levels 1 to 9 the result is 8 or more, so the
// floor of 3 only matters for values outside those ranges.
int BlackPencilStroke(int Length, int Level) { return std::max(3, Length - Level); }

// A threshold of 20 stays 20, the default of 128 becomes 33; above 33 the slider no longer moves
// this level.
int ComicsLevel(int Threshold) { return std::min(33, Threshold); }

// A lookup, since the codes follow no formula: direction 0 gives 6 and direction 7 gives 5. Each
// code from 0 to 7 occurs once, so no two directions emboss alike. The clamp keeps a stray value
// inside the table: 8 reads the last entry, -1 the first.
int EmbossDirectionCode(int Direction) {
  static constexpr std::array<int, 8> Codes{6, 3, 4, 7, 2, 1, 0, 5};
  return Codes[size_t(std::clamp(Direction, 0, 7))];
}

// Odd for every level: the dialog's 1 to 12 give 9 to 31.
int RadialBlurSamples(int Level) { return 2 * Level + 7; }
// Levels 1 to 12 give 4 to 15 degrees.
int CircularBlurDegrees(int Level) { return Level + 3; }
// Levels 1 to 12 give 16 to 60 samples.
int DirectionBlurSamples(int Level) { return 4 * Level + 12; }

// Eight steps make the full turn: 2 is 90 degrees, 7 is 315.
double DirectionAngle(int Direction) { return Direction * 45.0; }

namespace {

// The texts come from the language library when one is loaded; the records
// are made at the first use of a dialog, after it was read.
const std::string& LevelFormat() { return UiTextTable.GetTrFmtLevel2; }
const std::string& RadiusFormat() { return UiTextTable.GetTrFmtRadius; }
const std::string& ThresholdFormat() { return UiTextTable.GetTrFmtThreshold; }
std::string GainFormat() { return UiTextTable.DerivedAmountPercentFormat; }
// "Couleur :" as a choice: without its colon.
std::string WithoutColon(std::string S) {
  while (!S.empty() && (S.back() == ':' || S.back() == ' ')) S.pop_back();
  // Trimming works from the end only, so a colon inside the text stays, and an empty text comes
  // back empty.
  return S;
}

// AlwaysLive is off unless asked for; among the records here only the noise dialog's turns it on.
TFilterParams Record(std::vector<TFilterParam> Params, bool AlwaysLive = false) {
  TFilterParams R;
  R.Params = std::move(Params);
  R.AlwaysLive = AlwaysLive;
  return R;
}

// Main track bar only, page and ticks 1.
#define QD_LEVEL_RECORD(Name, Id, Min, Max, Default, Format)                           \
  const TFilterParams& Name() {                                                        \
    static const TFilterParams P = Record({MainTrackBarParam(Id, Min, Max, Default, Format, 1, 1)}); \
    return P;                                                                          \
  }

// Each line reads id, lowest, highest and starting value: the "Radius" of AeroParams runs from 1
// to 30 and starts at 7. The static inside the generated function is filled once, so the format
// text is fetched on the first call only and a language read later does not reach a record already
// made.
QD_LEVEL_RECORD(AeroParams, "Radius", 1, 30, 7, RadiusFormat())
QD_LEVEL_RECORD(CrystalParams, "Level", 1, 12, 1, LevelFormat())
QD_LEVEL_RECORD(OilParams, "Level", 1, 12, 1, LevelFormat())
QD_LEVEL_RECORD(KnifParams, "Level", 1, 12, 1, LevelFormat())
QD_LEVEL_RECORD(SmudgeParams, "Level", 1, 20, 3, LevelFormat())
QD_LEVEL_RECORD(ColorPencilParams, "Level", 1, 20, 7, LevelFormat())
QD_LEVEL_RECORD(MinParams, "Radius", 1, 12, 1, RadiusFormat())
QD_LEVEL_RECORD(MaxParams, "Radius", 1, 12, 1, RadiusFormat())
QD_LEVEL_RECORD(BoxBlurParams, "Radius", 1, 12, 3, RadiusFormat())
QD_LEVEL_RECORD(GaussBlurParams, "Radius", 1, 12, 3, RadiusFormat())
QD_LEVEL_RECORD(RadialBlurParams, "Level", 1, 12, 3, LevelFormat())
QD_LEVEL_RECORD(CircularBlurParams, "Level", 1, 12, 3, LevelFormat())
#undef QD_LEVEL_RECORD

const TFilterParams& AquaParams() {
  // "Contours" is only the built-in caption: TAquaForm puts the text of a menu item in its place
  // when it finds one. The same holds for the other French check box captions that a form passes
  // to BorrowCaption.
  static const TFilterParams P = Record({MainTrackBarParam("Level", 1, 12, 1, LevelFormat(), 1, 1),
                                         CheckBoxParam("Dark", UiTextTable.GetTrLblShadows, true, 8),
                                         CheckBoxParam("Edges", "Contours", false, 2)});
  return P;
}

const TFilterParams& IndiaInkParams() {
  static const TFilterParams P = Record({MainTrackBarParam("Level", 1, 9, 7, LevelFormat(), 1, 1),
                                         TrackBarParam("Threshold", 0, 255, 70, 4, 10, 10, ThresholdFormat(), 12)});
  return P;
}

const TFilterParams& PointParams() {
  // At the starting values PointillismStyle gets Level 7 without a background: dot size 12, step
  // 8, clNone.
  static const TFilterParams P = Record({MainTrackBarParam("Level", 1, 30, 7, LevelFormat(), 1, 1),
                                         CheckBoxParam("Background", UiTextTable.GetTrLblBkg, false, 8)});
  return P;
}

const TFilterParams& CharcoalParams() {
  // The ranges of "Dark" (0 to 100) and "Light" (100 to 200) meet at 100, so the dark value can
  // never pass the light one. The two radio buttons are one choice: the pixel work reads
  // "Sanguine" alone and takes charcoal as the other case.
  static const TFilterParams P =
      Record({MainTrackBarParam("Dark", 0, 100, 30, UiTextTable.GetTrLblShadows + " : %d", 5, 5),
              TrackBarParam("Light", 100, 200, 170, 4, 5, 5, UiTextTable.GetTrLblHighlights + " : %d", 12),
              RadioButtonParam("Charcoal", UiTextTable.GetTrMnuCharcoal, true, 8),
              RadioButtonParam("Sanguine", UiTextTable.GetTrMnuBlood, false, 2),
              CheckBoxParam("Chalk", "Craie blanche", true, 2)});
  return P;
}

const TFilterParams& BlackPencilParams() {
  static const TFilterParams P = Record(
      {MainTrackBarParam("Level", 1, 9, 1, LevelFormat(), 1, 1), CheckBoxParam("Edges", "Contours", true, 8)});
  return P;
}

const TFilterParams& PastelsParams() {
  static const TFilterParams P = Record({MainTrackBarParam("Level", 1, 12, 1, LevelFormat(), 1, 1),
                                         CheckBoxParam("PaperGrain", "Papier à grain", false, 8),
                                         CheckBoxParam("Sharpen", "Renforcement", true, 2)});
  return P;
}

const TFilterParams& ComicsParams() {
  static const TFilterParams P = Record({MainTrackBarParam("Threshold", 0, 255, 128, ThresholdFormat(), 10, 10),
                                         CheckBoxParam("Posterize", "Postériser", true, 8),
                                         CheckBoxParam("BlackPencil", "Crayon noir", true, 2)});
  return P;
}

const TFilterParams& NoizeParams() {
  // The closing true is AlwaysLive.
  static const TFilterParams P = Record({MainTrackBarParam("Amount", 1, 150, 30, UiTextTable.GetTrFmtAmount, 5, 5),
                                         CheckBoxParam("Uniform", UiTextTable.GetTrLblUniform, false, 8)},
                                        true);
  return P;
}

const TFilterParams& SharpMoreParams() {
  static const TFilterParams P = Record({MainTrackBarParam("Level", 1, 50, 20, LevelFormat(), 2, 2),
                                         TrackBarParam("Gain", 0, 300, 100, 4, 10, 10, GainFormat(), 8)});
  return P;
}

// The radius and threshold track bars the unsharp mask and the dust filter share.
std::vector<TFilterParam> MaskTrackBars() {
  // A new vector on every call, so that each caller may move the entries out without emptying them
  // for the other.
  return {TrackBarParam("Radius", 1, 12, 1, 4, 1, 1, RadiusFormat(), 8),
          TrackBarParam("Threshold", 0, 255, 0, 4, 8, 8, ThresholdFormat(), 8)};
}

const TFilterParams& UnsharpMaskParams() {
  // The lambda is run on the spot: the record is put together in several steps, yet the static
  // needs a single initial value. The controls are declared in the order Amount, Radius,
  // Threshold, Soften.
  static const TFilterParams P = [] {
    std::vector<TFilterParam> V{MainTrackBarParam("Amount", 0, 300, 100, GainFormat(), 10, 10)};
    for (TFilterParam& T : MaskTrackBars()) V.push_back(std::move(T));
    V.push_back(CheckBoxParam("Soften", "Adoucir", true, 8));
    return Record(std::move(V));
  }();
  return P;
}

// The unsharp mask's controls with its check box destroyed (its number stays taken).
const TFilterParams& DeNoiseParams() {
  // The same build as the unsharp mask's, but the amount stops at 100 and starts at 50. Of the two
  // radio buttons at the end the pixel work reads only "Luminosity"; "Colour" is what remains when
  // that one is off.
  static const TFilterParams P = [] {
    std::vector<TFilterParam> V{MainTrackBarParam("Amount", 0, 100, 50, GainFormat(), 5, 5)};
    for (TFilterParam& T : MaskTrackBars()) V.push_back(std::move(T));
    V.push_back(RemovedCheckBox("Adoucir", 8));
    V.push_back(RadioButtonParam("Luminosity", "Luminosité", true, 8));
    V.push_back(RadioButtonParam("Colour", WithoutColon(UiTextTable.GetTrLblColor), false, 2));
    return Record(std::move(V));
  }();
  return P;
}

const TFilterParams& EstampParams() {
  // No main track bar here. The starting direction 7 becomes emboss code 5.
  static const TFilterParams P = Record({DirectionParam("Direction", 7, 16), SpinParam("Distance", 1, 20, 3, 4)});
  return P;
}

const TFilterParams& DirectionBlurParams() {
  // The starting direction 3 stands for 135 degrees.
  static const TFilterParams P =
      Record({MainTrackBarParam("Level", 1, 12, 3, LevelFormat(), 1, 1), DirectionParam("Direction", 3, 16)});
  return P;
}

// ---- pixel work ----------------------------------------------------------------

using V = TFilterValues;

// The functions from here on share the TDialogWork signature so that the constants below can point
// at them; those that leave the second picture unnamed work from P alone.
void Aero(TBitmap& P, const TBitmap&, const V& v, TRect R) { Diffuse24(P, v.Get("Radius"), 0, R); }
// The offset keeps the lowest setting from passing 1: levels 1 to 12 become 2 to 13.
void Crystal(TBitmap& P, const TBitmap&, const V& v, TRect R) { FiltreCrystal(P, v.Get("Level") + 1, R); }
void Aqua(TBitmap& P, const TBitmap&, const V& v, TRect R) {
  FiltreAqua(P, v.Get("Level"), v.Flag("Dark"), v.Flag("Edges"), R);
}
void Oil(TBitmap& P, const TBitmap&, const V& v, TRect R) { FiltreOil(P, v.Get("Level") + 1, R); }
// Levels 1 to 12 become 4 to 15.
void Knif(TBitmap& P, const TBitmap&, const V& v, TRect R) { FiltreKnife(P, v.Get("Level") + 3, R); }
// Levels 1 to 20 become 2 to 21.
void Smudge(TBitmap& P, const TBitmap&, const V& v, TRect R) { FiltreSmudge(P, v.Get("Level") + 1, R); }
void IndiaInk(TBitmap& P, const TBitmap&, const V& v, TRect R) {
  FiltreIndiaInk(P, v.Get("Level"), v.Get("Threshold"), R);
}
void Pointillism(TBitmap& P, const TBitmap&, const V& v, TRect R) {
  const TPointillismStyle S = PointillismStyle(v.Get("Level"), v.Flag("Background"));
  DrawPointillism(P, S.DotSize, S.Step, S.Background, R);
}
void Charcoal(TBitmap& P, const TBitmap&, const V& v, TRect R) {
  // "Charcoal" is not read, as it is simply the case where "Sanguine" is off.
  FiltreCharcoal(P, v.Get("Dark"), v.Get("Light"), v.Flag("Sanguine"), v.Flag("Chalk"), R);
}
void BlackPencil(TBitmap& P, const TBitmap& Before, const V& v, TRect R) {
  // The stroke is scaled from the whole picture and not from R, so a small selection gets the same
  // strokes as the full picture would. On 3000 x 2000 at Level 4 the length is 20 and the stroke
  // 16.
  const int Level = v.Get("Level");
  const int Stroke = BlackPencilStroke(BlackPencilLength(P.Width(), P.Height()), Level);
  FiltreBlackPencil(P, Before, Stroke, Level, v.Flag("Edges"), R);
}
// The grain of the paper is the recipe's horizontal lines; its random dark
// and light strokes are what strengthens the tones.
void Pastels(TBitmap& P, const TBitmap&, const V& v, TRect R) {
  // Levels 1 to 12 become 8 to 19. The two flags go in the reverse of the record's order; both are
  // bool, so a swap would compile without a word.
  FiltrePastels(P, v.Get("Level") + 7, v.Flag("Sharpen"), v.Flag("PaperGrain"), R);
}
void Comics(TBitmap& P, const TBitmap&, const V& v, TRect R) {
  // The threshold is used twice, capped and as it stands: 128 passes 33 and 128, 20 passes 20 and
  // 20.
  const int T = v.Get("Threshold");
  FiltreComics(P, ComicsLevel(T), T, v.Flag("Posterize"), v.Flag("BlackPencil"), R);
}
void ColorPencil(TBitmap& P, const TBitmap& Before, const V& v, TRect R) {
  FiltreColorPencil(P, Before, v.Get("Level"), R);
}

void Noize(TBitmap& P, const TBitmap&, const V& v, TRect R) {
  // The check box picks the routine, not a strength: ticked runs the mono noise, and the amount
  // goes to either one unchanged.
  if (v.Flag("Uniform")) AddMonoNoise24(P, v.Get("Amount"), R);
  else AddNoise24(P, v.Get("Amount"), R);
}
void Minimum(TBitmap& P, const TBitmap&, const V& v, TRect R) { MinimumFilter24(P, v.Get("Radius"), R); }
void Maximum(TBitmap& P, const TBitmap&, const V& v, TRect R) { MaximumFilter24(P, v.Get("Radius"), R); }
void SharpMore(TBitmap& P, const TBitmap&, const V& v, TRect R) {
  SharpenLevel24(P, v.Get("Level"), v.Get("Gain"), R);
}
void UnsharpMask(TBitmap& P, const TBitmap&, const V& v, TRect R) {
  // Radius comes before Amount here, although the record lists Amount first. All three are plain
  // ints, so the compiler would not notice a mix-up.
  FiltreUnsharpMask(P, v.Get("Radius"), v.Get("Amount"), v.Get("Threshold"), v.Flag("Soften"), R, true);
}
void DeNoise(TBitmap& P, const TBitmap&, const V& v, TRect R) {
  // Both median routines take the same three numbers in the same order; only the choice of radio
  // button separates them.
  if (v.Flag("Luminosity")) DenoiseMedian24(P, v.Get("Radius"), v.Get("Amount"), v.Get("Threshold"), R);
  else DenoiseMedianRGB24(P, v.Get("Radius"), v.Get("Amount"), v.Get("Threshold"), R);
}
void BoxBlur(TBitmap& P, const TBitmap&, const V& v, TRect R) { BoxBlur24(P, v.Get("Radius"), v.Get("Radius"), R); }
void GaussBlur(TBitmap& P, const TBitmap&, const V& v, TRect R) { GaussianBlur24(P, v.Get("Radius"), R); }
void Estamp(TBitmap& P, const TBitmap& Before, const V& v, TRect R) {
  // The emboss takes its source from Before and writes to P, so the grey conversion has to follow
  // it: done first, its result would be overwritten.
  Emboss24(Before, P, EmbossDirectionCode(v.Get("Direction")), v.Get("Distance"), 0x999999, R);
  Grayscale24(P, R);
}
// The geometric blurs sample the before-copy; one progress bar covers both passes.
void RadialBlur(TBitmap& P, const TBitmap& Before, const V& v, TRect R) {
  // A named object, because it has to live until both passes are done; a temporary would be gone
  // before the first one starts.
  TProgressPasses Passes(2);
  RadialBlur24(Before, P, RadialBlurSamples(v.Get("Level")), R);
  // Works in place on what the blur has just written to P, so the two passes cannot change places.
  ApplyKernel3x3(P, KernelSoften, 77, R);
}
void CircularBlur(TBitmap& P, const TBitmap& Before, const V& v, TRect R) {
  // The count has to match the calls below: the blur and the 3 x 3 smoothing.
  TProgressPasses Passes(2);
  CircularBlur24(Before, P, CircularBlurDegrees(v.Get("Level")), R);
  BoxBlur3x3(P, R);
}
void DirectionBlur(TBitmap& P, const TBitmap& Before, const V& v, TRect R) {
  TProgressPasses Passes(2);
  // Level 3 with direction 3 takes 24 samples along 135 degrees.
  DirectionBlur24(Before, P, DirectionBlurSamples(v.Get("Level")), DirectionAngle(v.Get("Direction")), R);
  ApplyKernel3x3(P, KernelSoften, 33, R);
}

}  // namespace

// The constants hold the record functions' addresses, not their results, so defining them builds
// no record and reads no language text. The header's extern declarations are what make these const
// objects visible to other sources. The form name is also the section its values are stored under,
// so a new name would no longer find the old values.
const TDialogFilter AeroFilter{"AeroForm", "MenuFiltreArographe", "Aérographe...", false, AeroParams, Aero};
const TDialogFilter CrystalFilter{"CrystalForm", "MenuFiltreCristalliser", "Cristallisation...", false,
                                  CrystalParams, Crystal};
const TDialogFilter AquaFilter{"AquaForm", "MenuFiltreAquarelle", "Aquarelle...", false, AquaParams, Aqua};
const TDialogFilter OilFilter{"OilForm", "MenuFiltreHuile", "Peinture à l'huile...", false, OilParams, Oil};
const TDialogFilter KnifFilter{"KnifForm", "MenuFiltreSpatule", "Couteau à palette...", false, KnifParams, Knif};
const TDialogFilter SmudgeFilter{"SmudgeForm", "MenuFiltreEtaler", "Etalement...", false, SmudgeParams, Smudge};
const TDialogFilter IndiaInkFilter{"IndiaInkForm", "MenuFiltreEncre", "Encre de Chine...", false, IndiaInkParams,
                                   IndiaInk};
const TDialogFilter PointFilter{"PointForm", "MenuFiltrePointillisme", "Pointillisme...", false, PointParams, Pointillism};
const TDialogFilter CharcoalFilter{"CharcoalForm", "MenuFiltreFusain", "Fusain / Sanguine...", false,
                                   CharcoalParams, Charcoal};
const TDialogFilter BlackPencilFilter{"BlackPencilForm", "MenuFiltreCrayonNoir", "Crayon noir...", false,
                                      BlackPencilParams, BlackPencil};
const TDialogFilter PastelsFilter{"PastelsForm", "MenuFiltrePastel", "Pastels...", false, PastelsParams, Pastels};
const TDialogFilter ComicsFilter{"ComicsForm", "MenuFiltreBD", "Bande dessinée...", false, ComicsParams, Comics};
const TDialogFilter ColorPencilFilter{"ColorPencilForm", "MenuFiltreCrayons", "Crayons de couleur...", false,
                                      ColorPencilParams, ColorPencil};

const TDialogFilter NoizeFilter{"NoizeForm", "MenuFiltreBruit", "Ajouter du bruit...", false, NoizeParams, Noize};
const TDialogFilter MinFilter{"MinForm", "MenuFiltreMinimum", "Minimum...", false, MinParams, Minimum};
const TDialogFilter MaxFilter{"MaxForm", "MenuFiltreMaximum", "Maximum...", false, MaxParams, Maximum};
const TDialogFilter SharpMoreFilter{"SharpMoreForm", "MenuFiltreDurcirPlus", "Encore plus net...", false,
                                    SharpMoreParams, SharpMore};
// This one and DeNoiseFilter are the two with Guard set. Their form names start with a T, unlike
// the others, and have to stay so as section names.
const TDialogFilter UnsharpMaskFilter{"TUnsharpMaskForm", "MenuFiltreRenforcement", "Renforcement...", true,
                                      UnsharpMaskParams, UnsharpMask};
const TDialogFilter DeNoiseFilter{"TDeNoiseForm", "MenuFiltreAntipoussiere", "Antipoussière...", true,
                                  DeNoiseParams, DeNoise};
const TDialogFilter BoxBlurFilter{"BoxBlurForm", "MenuFiltreFlouPlus", "Encore plus flou...", false, BoxBlurParams,
                                  BoxBlur};
const TDialogFilter GaussBlurFilter{"GaussBlurForm", "MenuFiltreFlouGauss", "Flou gaussien...", false,
                                    GaussBlurParams, GaussBlur};
const TDialogFilter EstampFilter{"EstampForm", "MenuFiltreEstampage", "Estampage...", false, EstampParams, Estamp};
const TDialogFilter RadialBlurFilter{"RadialBlurForm", "MenuFiltreFlouRadial", "Flou radial...", false,
                                     RadialBlurParams, RadialBlur};
const TDialogFilter CircularBlurFilter{"CircularBlurForm", "MenuFiltreFlouCirculaire", "Flou circulaire...", false,
                                       CircularBlurParams, CircularBlur};
const TDialogFilter DirectionBlurFilter{"DirectionBlurForm", "MenuFiltreMouvement", "Flou de mouvement...", false,
                                        DirectionBlurParams, DirectionBlur};

// A new filter needs its constant, its extern declaration and an entry here; without the entry,
// callers that walk this list never meet it. The array is static, so the span stays valid after
// the return.
std::span<const TDialogFilter* const> DialogFilters() {
  static const TDialogFilter* const All[] = {
      &AeroFilter,      &CrystalFilter,     &AquaFilter,        &OilFilter,       &KnifFilter,
      &SmudgeFilter,    &IndiaInkFilter,    &PointFilter,       &CharcoalFilter,  &BlackPencilFilter,
      &PastelsFilter,   &ComicsFilter,      &ColorPencilFilter, &NoizeFilter,     &MinFilter,
      &MaxFilter,       &SharpMoreFilter,   &UnsharpMaskFilter, &DeNoiseFilter,   &BoxBlurFilter,
      &GaussBlurFilter, &EstampFilter,      &RadialBlurFilter,  &CircularBlurFilter, &DirectionBlurFilter};
  return All;
}
