/*
 * Turns plain snapshots of the program's state into decisions for the user interface: menu and
 * toolbar states, cursor numbers, status texts, zoom steps and key actions. The functions touch no
 * widget and keep nothing between calls; apart from their arguments they read constant tables, the
 * translated texts in UiTextTable and the user's locale. For menus, MenuStates picks a builder by
 * the menu's name, and the builder sets All for the menu as a whole and adds entries for the items
 * that differ or need more. The zoom functions all speak in indexes of one pair of tables, so a
 * step found by one can be passed to another.
 */
#include "shell/MainRules.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "document/UndoRoad.h"
#include "platform/Text.h"
#include "widgets/LangEntries.h"

namespace {

// Index 0 is the automatic entry and has no factor of its own, so searches start at 1. From there
// the factors must stay ascending, because ZoomStepTarget takes the first match from the top as
// the nearest step below. Thirds are held to three decimals, the precision to which ZoomStepTarget
// rounds.
constexpr double Factors[ZoomStepCount] = {0, 0.1, 0.25, 0.333, 0.5, 0.667, 0.75, 1, 2, 3, 4, 5, 6, 8, 12, 16};
// Runs parallel to Factors: the same index must mean the same step in both. ZoomDisplayText cuts
// these texts after the percent sign, so each entry but the first needs one.
constexpr const char* Entries[ZoomStepCount] = {
    "<Auto>",        "10%  (1:10)",   "25%  (1:4)",    "33%  (1:3)",    "50%  (1:2)",     "66%  (2:3)",
    "75%  (3:4)",    "100%   (1:1)",  "200%   (2:1)",  "300%   (3:1)",  "400%   (4:1)",   "500%   (5:1)",
    "600%   (6:1)",  "800%   (8:1)",  "1200%   (12:1)", "1600%   (16:1)"};

// An empty optional means the entry says nothing about that property, which differs from false.
// Names are not checked for duplicates; a second call with the same name appends another entry.
void Add(TMenuStates& S, const std::string& Name, std::optional<bool> Enabled, std::optional<bool> Checked = {},
         std::optional<bool> Visible = {}, std::optional<std::string> Caption = {}) {
  S.Items.push_back({Name, Enabled, Checked, Visible, std::move(Caption)});
}

TMenuStates FileMenu(const TMenuContext& C) {
  TMenuStates S;
  if (C.ToolDialog) {
    // With a tool dialog open the answer is All alone, without item entries.
    S.All = false;
    return S;
  }
  S.All = true;
  for (const char* n : {"MenuFichierEnregistrerSous", "MenuFichierEnregistrerDans", "MenuFichierFermer",
                        "MenuFichierFermerTout", "MenuPluginExport", "MenuFichierInfos"})
    Add(S, n, C.Image);
  Add(S, "MenuFichierImprimer", C.Image && C.PrinterInstalled && C.AnyLayerVisible);
  Add(S, "MenuTwain", C.ScanningPossible);
  const bool save = C.Image && C.Modified;
  Add(S, "MenuFichierEnregistrer", save);
  Add(S, "MenuFichierRetablir", save && !C.Untitled);
  Add(S, "MenuEnregistrerDansImage", C.Image && !C.Untitled);
  return S;
}

TMenuStates EditMenu(const TMenuContext& C) {
  TMenuStates S;
  if (C.ToolDialog) {
    S.All = false;
    return S;
  }
  // There is no return here yet: the entries up to the next test for an image are wanted in both
  // cases. The fade item gets its bare caption now, since the code that composes it is not reached
  // without an image.
  if (!C.Image) {
    S.All = false;
    Add(S, "MenuAttenuer", false, {}, {}, UiTextTable.GetTrMnuFade);
  }
  // The purge items and paste as image hold without an image too.
  Add(S, "MenuEditionCollerImg", C.ClipboardImage);
  const bool history = C.Image && C.AnyWindowHasUndo;
  Add(S, "MenuPurgerHistorique", history);
  Add(S, "MenuPurgerClipboard", C.ClipboardImage);
  Add(S, "MenuPurgerMotif", C.PatternNotEmpty);
  // The parent item is on as soon as one of its three purge items is.
  Add(S, "MenuEditionPurger", history || C.ClipboardImage || C.PatternNotEmpty);
  if (!C.Image) return S;
  const bool pixels = C.TrueColor && C.Editable && C.PictureLayer;
  Add(S, "MenuEditionUndo", C.HasUndo);
  Add(S, "MenuEditionRedo", C.HasRedo);
  Add(S, "MenuEditionCouper", pixels && C.SelectionShown);
  Add(S, "MenuEditionEffacer", pixels && C.SelectionShown);
  const bool copy = C.PictureLayer && C.ActiveLayerVisible;
  Add(S, "MenuEditionCopier", copy);
  Add(S, "MenuEditionMotif", copy);
  Add(S, "MenuEditionCopierFusion", C.LayerCount > 1);
  const bool paste = C.ClipboardImage && C.TrueColor && C.NoTransparentColor;
  Add(S, "MenuEditionCollerSel", paste);
  Add(S, "MenuEditionCollageSpecial", paste);
  // When pasting is impossible this item gets no entry at all, rather than a false one.
  if (paste) {
    Add(S, "MenuEditionCollerIn", C.PictureLayer && C.SelectionShown && C.Editable);
  }
  Add(S, "MenuEditionContourRempl", C.PictureLayer && C.Editable && C.NoTransparentColor);
  Add(S, "MenuEditionDetourage", pixels && C.SelectionShown && C.NoTransparentColor);
  Add(S, "MenuEditionRemplirMotif", C.PatternNotEmpty && pixels && C.NoTransparentColor);
  // Repeat.
  bool repeat = C.RepeatStored && pixels && C.NoTransparentColor;
  // The kind of the stored command can only narrow the answer, never widen it. Kind 2 refuses just
  // a shown, inverted selection and accepts no selection, while kind 3 insists on a shown one that
  // is not inverted. Kinds outside 1 to 5 add no condition.
  if (repeat) {
    switch (C.RepeatKind) {
      case 1: repeat = C.RectangularWorkArea(); break;
      case 2: repeat = !(C.SelectionShown && C.Inverted); break;
      case 3: repeat = C.SelectionShown && !C.Inverted; break;
      case 4: repeat = C.ActiveLayerHasMask; break;
      case 5: repeat = C.PatternNotEmpty; break;
      default: break;
    }
  }
  const std::string& again = UiTextTable.GetTrMnuRepeat;
  // The caption depends on RepeatStored, not on repeat, so a stored command is still named while
  // the item is disabled.
  Add(S, "MenuEditionRepeter", repeat, {}, {}, C.RepeatStored ? again + " " + C.RepeatName : again);
  // Fade.
  const bool fade = C.TrueColor && C.HasUndo && !C.UndoNoFade && C.NoTransparentColor &&
                    ((C.UndoKind >= ukImageGrown && C.UndoKind <= ukImageMaskPaint) || C.UndoKind == ukFade);
  const std::string& word = UiTextTable.GetTrMnuFade;
  std::string fadeCaption = word;
  // For an undo step named "Blur" the caption is the fade word, then "Blur...". A step that is
  // itself a fade shows its own name without the word in front, and when fading is impossible the
  // bare word stays.
  if (fade) fadeCaption = C.UndoKind == ukFade ? C.UndoName + "..." : word + " " + C.UndoName + "...";
  Add(S, "MenuAttenuer", fade, {}, {}, fadeCaption);
  return S;
}

TMenuStates SelectionMenu(const TMenuContext& C) {
  TMenuStates S;
  const bool on = C.Image && !C.ToolDialog;
  S.All = on;
  if (!on) {
    // Clears the check marks that an earlier image may have left; the enabled field stays empty.
    Add(S, "MenuSelAnimer", {}, false);
    Add(S, "MenuSelReperes", {}, false);
    return S;
  }
  const bool shown = C.SelectionShown;
  // Enabling follows the flag and the caption follows what is shown, so a selection that exists
  // but is hidden leaves the item on, with the "show" text.
  Add(S, "MenuSelSelection", C.HasSelectionFlag, {}, {},
      shown ? UiTextTable.GetTrMnuSelHide : UiTextTable.GetTrMnuSelShow);
  Add(S, "MenuSelCalque", C.SelectLayerPossible);
  for (const char* n : {"MenuSelDilater", "MenuSelContracter", "MenuSelFrange", "MenuSelTransform", "MenuSelForme",
                        "MenuSelInverser", "MenuSelCentre", "MenuSelCopier", "MenuSelEnregistrer"})
    Add(S, n, shown);
  Add(S, "MenuSelAdapter", shown && !C.BitmapShape);
  Add(S, "MenuSelColler", C.CopiedShape);
  Add(S, "MenuSelLissage", C.TrueColor);
  Add(S, "MenuSelReperes", !(shown && C.BitmapShape), C.SelFrame);
  Add(S, "MenuSelAnimer", {}, C.SelAnimated);
  return S;
}

TMenuStates ImageMenu(const TMenuContext& C) {
  TMenuStates S;
  // These two are hidden before the test for an image, so they stay hidden in either case.
  Add(S, "MenuImagePerspective", {}, {}, false);
  Add(S, "MenuImageHorizon", {}, {}, false);
  S.All = C.Image && !C.ToolDialog;
  if (!*S.All) return S;
  // The items whose commands live in other libraries; the rest follow their
  // registry rows (filters/image).
  const bool on = !C.BackgroundLocked && C.AnyLayerVisible;
  const bool alpha = C.BackgroundAlpha;
  Add(S, "MenuImageMaskTransp", on && !alpha);
  Add(S, "MenuImageCopyright", on && C.BackgroundNeedsNoChecker && C.TrueColor);
  Add(S, "MenuPluginImage", on && C.LayerCount == 1 && !alpha);
  return S;
}

// The common condition of the filter menu and of MenuReglage; a change here affects both.
bool PixelMenusOn(const TMenuContext& C) {
  return C.Image && C.TrueColor && !C.ToolDialog && C.Editable && C.PictureLayer && C.NoTransparentColor;
}

TMenuStates FilterMenu(const TMenuContext& C) {
  TMenuStates S;
  Add(S, "MenuSorbelin", {}, {}, false);
  const bool on = PixelMenusOn(C);
  S.All = on;
  if (!on) return S;
  Add(S, "MenuEncadrement", C.RectangularWorkArea());
  // An inverted selection counts only while it is shown, so with no selection shown these items
  // stay on.
  Add(S, "MenuFiltreProgressif", !(C.SelectionShown && C.Inverted));
  Add(S, "MenuFiltreCtr3D", !(C.SelectionShown && C.Inverted));
  Add(S, "MenuFiltreOmbre", C.SelectionShown && !C.Inverted);
  return S;
}

TMenuStates ViewMenu(const TMenuContext& C) {
  TMenuStates S;
  Add(S, "MenuAffichageOutils", {}, C.ToolPaletteSetting);
  Add(S, "MenuCadreOmbre", {}, C.BorderShadow);
  Add(S, "MenuAfficherGrille", {}, C.Image && C.Grid);
  Add(S, "MenuAfficherMagnGrille", {}, C.Image && C.GridSnap);
  S.All = C.Image && !C.ToolDialog;
  // Only a tool dialog ends the work here. Without an image All is false, yet the entries below
  // still turn on the items that need none.
  if (C.ToolDialog) return S;
  for (const char* n : {"MenuAffichageBarreFiltres", "MenuAffichageOutils", "MenuAffichageMaximiser",
                        "MenuAffichageMiniature"})
    Add(S, n, true);
  Add(S, "MenuAffichageBarrePlugins", C.PluginsPresent);
  Add(S, "MenuAfficherLisser", C.Image && !C.BackgroundAlpha && C.NoTransparentColor);
  if (C.Image) {
    Add(S, "MenuZoomAvant", C.ZoomIn);
    Add(S, "MenuZoomArriere", C.ZoomOut);
    Add(S, "MenuZoom100", C.ZoomBoxIndex != Zoom100Index);
  }
  return S;
}

TMenuStates ToolsMenu(const TMenuContext& C) {
  TMenuStates S;
  // Added ahead of the tool dialog's return, so they are hidden in every case.
  for (const char* n : {"MenuGifAnim", "MenuOutilsSepGif", "MenuOutilsPath"}) Add(S, n, {}, {}, false);
  S.All = C.Image && !C.ToolDialog;
  if (C.ToolDialog) return S;
  Add(S, "MenuExplore", true, C.ExplorerVisible);
  for (const char* n : {"MenuAutomatisation", "MenuParams", "MenuPluginOutil", "MenuExtensionShell"}) Add(S, n, true);
  if (C.Image) {
    Add(S, "MenuPapierPeint", C.AnyLayerVisible);
    Add(S, "MenuExportIcone", C.AnyLayerVisible);
    for (const char* n : {"MenuGestionImage", "MenuNaviguer", "MenuShell"}) Add(S, n, !C.Untitled);
  }
  return S;
}

}  // namespace

// --- zoom ---

double ZoomFactor(int Index) { return Index >= 0 && Index < ZoomStepCount ? Factors[Index] : 0; }

// An index out of range gives an empty text, not a null pointer, so the result can go straight
// into a std::string.
const char* ZoomEntryText(int Index) { return Index >= 0 && Index < ZoomStepCount ? Entries[Index] : ""; }

bool SameZoom(double A, double B) { return std::fabs(A - B) < 0.0001; }

// Returns the index of the next step, or -1 when there is none in that direction. Directions 0 and
// 1 go up, other values go down.
int ZoomStepTarget(double CurrentFactor, int Direction) {
  // Rounding to thousandths makes a computed 1/3 equal to the table's 0.333, which the exact
  // comparisons below rely on.
  const double Z = std::round(CurrentFactor * 1000.0) / 1000.0;
  int I = 0;
  for (int k = ZoomStepCount - 1; k >= 1; --k)
    if (Factors[k] <= Z) {
      I = k;
      break;
    }
  if (Direction == 0 || Direction == 1) return I < ZoomStepCount - 1 ? I + 1 : -1;
  if (Z == Factors[I]) --I;
  return I >= 1 && I <= ZoomStepCount - 1 ? I : -1;
}

int ZoomBoxIndexFor(double Factor, bool AutoFit) {
  for (int i = 1; i < ZoomStepCount; ++i) {
    if (!SameZoom(Factors[i], Factor)) continue;
    // A view fitted automatically that happens to land on 100% is reported as index 0, the
    // automatic entry, and not as a chosen 100%.
    if (i == Zoom100Index && AutoFit) break;
    return i;
  }
  return 0;
}

std::string ZoomDisplayText(int Index, bool HasImage, double Factor) {
  // Index 0 shows the real percentage, rounded: a factor of 0.437 gives "44%". Without an image
  // there is no factor to show, so the entry's own text is used.
  if (Index == 0) return HasImage ? IntToStr(int(std::lround(Factor * 100.0))) + "%" : Entries[0];
  const std::string e = ZoomEntryText(Index);
  const size_t p = e.find('%');
  // Keeps the percentage and drops the ratio: "66%  (2:3)" becomes "66%".
  return p == std::string::npos ? e : e.substr(0, p + 1);
}

// --- status texts ---

std::string LocaleRatioText(double Value) {
  // Formatted by hand: the C library's separator follows LC_NUMERIC, which
  // need not be the user's locale.
  const long long thousandths = std::llround(std::fabs(Value) * 1000.0);
  // The remainder loses its leading zeros as a number and is padded back to three digits below:
  // 1.05 gives 1050 thousandths, the fraction "50", and so "050". Rounding before the split lets
  // 1.9996 carry over to 2.000.
  const std::string frac = IntToStr(int(thousandths % 1000));
  // A negative value that rounds to zero, such as -0.0002, gets no minus sign.
  const std::string sign = Value < 0 && thousandths != 0 ? "-" : "";
  return sign + std::to_string(thousandths / 1000) + QLocale().decimalPoint().toStdString() +
         std::string(3 - frac.size(), '0') + frac;
}

std::string RectStatusText(const TRect& R, int Mode) {
  if (Mode == 2) return "?";
  // The right and bottom edges are exclusive, hence the -1 in the texts: edges 10 and 20 show as
  // 10 to 19 with a width of 10. The absolute value keeps the size positive when the edges are
  // swapped.
  const int W = std::abs(R.Right - R.Left), H = std::abs(R.Bottom - R.Top);
  if (Mode == 1)
    return Format(UiTextTable.GetTrFmtInfoSel2, {R.Left, R.Top, R.Right - 1, R.Bottom - 1, W, H});
  // An empty side gives "?" and also keeps the division from a zero height.
  const std::string ratio = W == 0 || H == 0 ? "?" : LocaleRatioText(double(W) / double(H));
  return Format(UiTextTable.GetTrFmtInfoSel, {R.Left, R.Top, R.Right - 1, R.Bottom - 1, W, H, ratio});
}

std::string SizeStatusText(int Width, int Height, bool Alpha, bool TrueColor, int ColorCount) {
  // Alpha is tested first, so TrueColor and ColorCount do not matter for such an image.
  if (Alpha) return Format("%dx%d (%s)", {Width, Height, "Alpha"});
  return Format("%dx%dx%s", {Width, Height, TrueColor ? UiTextTable.GetTrStaFlagRVB : IntToStr(ColorCount)});
}

// Translates stored names of the form "#number": "#0" becomes the background's text and "#12" the
// numbered layer text with 12. Other names, including "#" alone and "#1a", come back unchanged.
std::string LayerDisplayName(const std::string& Name) {
  if (Name.empty() || Name[0] != '#') return Name;
  // The whole number, as new layer names count on past #999.
  const std::string digits = Name.substr(1);
  int64_t n = 0;
  if (digits.empty()) return Name;
  for (char c : digits) {
    if (c < '0' || c > '9') return Name;
    n = n * 10 + (c - '0');
    // Testing after each digit keeps n far from overflowing 64 bits and makes the later cast to
    // int exact; a larger number is treated as an ordinary name.
    if (n > INT32_MAX) return Name;
  }
  return n == 0 ? UiTextTable.GetTrLblLayerBkg : Format(UiTextTable.GetTrFmtLayerName, {int(n)});
}

// --- toolbar ---

std::vector<TNamedState> ToolbarStates(const TToolbarContext& C) {
  // Short names for the conditions combined below. Apart from the first six buttons, which are
  // always on, every state requires A.
  const bool A = C.Image, T = C.TrueColor, L = C.LayerEditable, P = C.PictureLayer, K = C.NoTransparentColor,
             B = C.BackgroundUnlocked, X = C.BackgroundTransparent;
  std::vector<TNamedState> s;
  for (const char* n : {"BtnNew", "BtnOuvrir", "BtnExplore", "BtnAuto", "BtnParams", "BtnTwain"})
    s.push_back({n, true});
  s.push_back({"BtnImprimer", A && C.PrinterInstalled});
  s.push_back({"BtnSelection", A && C.HasSelectionFlag});
  s.push_back({"BtnRVB", A && (X || !T)});
  s.push_back({"BtnIndex", A && !X && B});
  s.push_back({"BtnTransparent", A && P && L && (C.ActiveLayerHasMask || C.LayerCount == 1)});
  s.push_back({"BtnRedim", A && B});
  s.push_back({"BtnZone", A && B});
  s.push_back({"BtnText", A && T && K});
  // The buttons of registry rows take their rows' rules (the main window).
  for (const char* n : {"BtnLumMoins", "BtnLumPlus", "BtnColMoins", "BtnColPlus", "BtnRGB", "BtnCtrMoins", "BtnCtrPlus",
                        "BtnGamPlus", "BtnGamMoins", "BtnAntipoussiere", "BtnReinforce", "BtnHistog", "BtnVariante",
                        "BtnDegrade", "BtnLumidra"})
    s.push_back({n, A && T && P && L && K});
  for (const char* n : {"BtnSymVert", "BtnSymHorz", "BtnRotation90h", "BtnRotation90a"}) s.push_back({n, A && P && L});
  for (const char* n : {"EdiZoom", "BtnZoomAuto", "BtnZoomPe"}) s.push_back({n, A});
  s.push_back({"BtnZoomPlus", A && C.ZoomIn});
  s.push_back({"BtnZoomMoins", A && C.ZoomOut});
  s.push_back({"BtnZoom100", A && C.ZoomBoxIndex != Zoom100Index});
  return s;
}

// --- tool cursors ---

TCursorChoice ToolCursorFor(const TCursorContext& C) {
  // The order of these tests is their priority: an attached dialog or the pipette wins over
  // Blocked, and Blocked wins over line mode and the other tools.
  if (!C.ActiveWindow) return {0, 0};
  if (C.AttachedDialog || C.Tool == ToolPipette) return {5, 0};
  if (C.Blocked) return {0, 0};
  if (C.LineMode) return {7, 7};
  switch (C.Tool) {
    case ToolScroll: return {21, 0};
    case ToolLayer: return {0, 0};
    case ToolRemplir: return {8, 0};
    case ToolMagic: return {16, 0};
    case ToolCloneOriginPick: return {11, 0};
    default: break;
  }
  auto same = [](int c) { return TCursorChoice{c, c}; };
  const bool painting = C.Tool == ToolPinceau1 || C.Tool == ToolGomme || C.Tool == ToolGoutte ||
                        C.Tool == ToolDoigt || C.Tool == ToolRetouche || C.Tool == ToolAero || C.Tool == ToolTampon ||
                        C.Tool == ToolPatternClone || C.Tool == ToolDeform || C.Tool == ToolArt ||
                        C.Tool == ToolNozzle;
  // Must come before the second switch, whose numbers serve the painting tools only when CursorEx
  // is off.
  if (painting && C.CursorEx) return {-1, -1, true};
  switch (C.Tool) {
    case ToolPinceau1:
    case ToolGomme:
    case ToolRetouche:
    case ToolTampon:
    case ToolPatternClone: return same(-3);
    case ToolGoutte: return same(9);
    case ToolDoigt: return same(17);
    case ToolAero: return same(10);
    case ToolDeform: return same(20);
    case ToolArt:
    case ToolNozzle: return same(19);
    default: break;
  }
  // Reached only by tools that neither switch has answered.
  if (C.PolygonShape) return C.MultiLine ? same(12) : same(6);
  return {0, 0};
}

// --- menus ---

const TItemState* TMenuStates::Find(const std::string& Name) const {
  // Searches from the back, so the latest entry of a name is returned, as it stands and without
  // fields from earlier ones. The pointer refers into Items and is valid only until that list
  // changes.
  for (auto it = Items.rbegin(); it != Items.rend(); ++it)
    if (it->Name == Name) return &*it;
  return nullptr;
}

TMenuStates MenuStates(const std::string& Menu, const TMenuContext& C) {
  if (Menu == "MenuFichier") return FileMenu(C);
  if (Menu == "MenuEdition") return EditMenu(C);
  if (Menu == "MenuSelection") return SelectionMenu(C);
  if (Menu == "MenuImage") return ImageMenu(C);
  if (Menu == "MenuReglage") {
    TMenuStates S;
    S.All = PixelMenusOn(C);
    return S;
  }
  if (Menu == "MenuFiltre") return FilterMenu(C);
  if (Menu == "MenuAffichage") return ViewMenu(C);
  if (Menu == "MenuOutils") return ToolsMenu(C);
  // A menu name matched by no branch returns this object with no entries and All untouched.
  TMenuStates S;
  if (Menu == "MenuFenetre") {
    Add(S, "ImgSep", {}, {}, C.AnyImageWindow);
    S.All = C.AnyImageWindow && !C.ToolDialog;
  } else if (Menu == "MenuAide") {
    S.All = !C.ToolDialog;
  } else if (Menu == "MenuCalque") {
    S.All = C.Image && C.TrueColor && !C.ToolDialog && C.NoTransparentColor;
  }
  return S;
}

// --- layer expansion ---

// --- keys ---

std::optional<TKeyAction> KeyPressAction(char32_t Ch, bool Shift) {
  // The signs are handled before the Shift test because many keyboard layouts need Shift to type
  // them.
  switch (Ch) {
    case '*': return TKeyAction{-1, false, -1, 4};
    case '+': return TKeyAction{-1, false, -1, 1};
    case '-': return TKeyAction{-1, false, -1, 3};
    case '=': return TKeyAction{-1, false, -1, 5};
    default: break;
  }
  if (Shift) return std::nullopt;
  if (Ch == '0') return TKeyAction{-1, false, ToolNozzle, 0};
  // Folds ASCII letters only; accented ones fail the range test that follows and give no action.
  if (Ch >= 'a' && Ch <= 'z') Ch = Ch - 'a' + 'A';
  if (Ch < 'A' || Ch > 'Z') return std::nullopt;
  // A..J the drawing shapes (TMyShape codes).
  constexpr int Shapes[10] = {0, 1, 2, 9, 5, 6, 7, 8, 10, 10};
  // 'D' is position 3 and gives shape 9. 'I' and 'J' share shape 10 and are told apart by the
  // flag, which is true for 'J' alone.
  if (Ch <= 'J') return TKeyAction{Shapes[Ch - 'A'], Ch == 'J', -1, 0};
  // K..Z the tools, the palette's letters.
  constexpr TToolNumber Tools[16] = {ToolPipette, ToolMagic, ToolLigne, ToolRemplir, ToolAero, ToolPinceau1,
                                     ToolPinceau2, ToolGoutte, ToolDoigt, ToolTampon, ToolScroll, ToolGomme,
                                     ToolLayer, ToolRetouche, ToolDeform, ToolArt};
  // 'K' is position 0, the pipette, and 'Z' position 15, ToolArt. The table must keep one tool for
  // each of the 16 letters, in order; ToolNozzle has the digit 0 instead.
  return TKeyAction{-1, false, Tools[Ch - 'K'], 0};
}
