// The main window's widget-free decisions: zoom steps, status texts, layer
// names, the toolbar and cursor tables, the menu-opening rules, the layer
// expansion test and the key letters.
#include "shell/MainRules.h"

#include <gtest/gtest.h>

#include <functional>

#include <QLocale>

namespace {

// Swaps Qt's default locale for the length of a block and puts the old one back on the way out, so
// one test's number format can't leak into the next. It has to be a named local: a temporary would
// restore the old locale at the end of its own statement.
struct TLocaleScope {
  // Takes the default locale in force at construction. Members are initialised before the
  // constructor body runs, so this is the previous locale and not L.
  QLocale Old;
  explicit TLocaleScope(const QLocale& L) { QLocale::setDefault(L); }
  ~TLocaleScope() { QLocale::setDefault(Old); }
};

// Resolves a state in three steps: the item's own Enabled value, then the menu-wide All, then
// true. An item's own value therefore wins over All, and a name with no row reads as enabled when
// All is unset.
bool Enabled(const TMenuStates& S, const std::string& Name) {
  if (const TItemState* I = S.Find(Name); I && I->Enabled) return *I->Enabled;
  return S.All.value_or(true);
}
std::string Caption(const TMenuStates& S, const std::string& Name) {
  const TItemState* I = S.Find(Name);
  return I && I->Caption ? *I->Caption : "<none>";
}

// A true-colour image with an editable picture layer and nothing selected.
TMenuContext Editable() {
  // Fields not set here keep their defaults, and the tests lean on that. The Layer menu test, for
  // one, expects this context to be enabled and to go off once NoTransparentColor is cleared, so
  // that flag must default to true.
  TMenuContext C;
  C.Image = C.TrueColor = C.Editable = C.PictureLayer = C.ActiveLayerVisible = C.AnyLayerVisible = true;
  C.AnyImageWindow = true;
  C.LayerCount = 1;
  C.BackgroundNeedsNoChecker = true;
  return C;
}

}  // namespace

// The results are indices into the zoom box, where entry 0 is "<Auto>" and the fixed steps follow
// in rising order; -1 means there is no further step. From 37.4 %, between entries 3 (33 %) and 4
// (50 %), the step goes to the neighbour on either side.
TEST(ZoomSteps, StepsUpAndDownFromFactors) {
  struct Case {
    double Factor;
    int Larger, Smaller;
  } cases[] = {
      {1.0, 8, 6},       // 100 %: 200 % and 75 %
      {16.0, -1, 14},    // 1600 %: no larger step
      {0.1, 2, -1},      // 10 %: no smaller step
      {0.374, 4, 3},     // an automatic fit at 37.4 %: 50 % and 33 %
      {0.3333333, 4, 2},  // a third rounds to the 0.333 step itself
      {0.05, 1, -1},     // below the table
      {20.0, -1, 15},
  };
  // Commands 0 and 1 both step up and 2 and 3 both step down, so each factor is checked against
  // all four.
  for (const Case& c : cases) {
    EXPECT_EQ(ZoomStepTarget(c.Factor, 0), c.Larger) << c.Factor;
    EXPECT_EQ(ZoomStepTarget(c.Factor, 1), c.Larger) << c.Factor;
    EXPECT_EQ(ZoomStepTarget(c.Factor, 2), c.Smaller) << c.Factor;
    EXPECT_EQ(ZoomStepTarget(c.Factor, 3), c.Smaller) << c.Factor;
  }
}

// The second argument of ZoomBoxIndexFor marks an automatic fit. A fit that meets a fixed step
// shows that step's entry, as 0.25 gives 2, while 0.374 matches none and stays on entry 0.
TEST(ZoomSteps, BoxEntriesAndDisplayTexts) {
  EXPECT_EQ(ZoomBoxIndexFor(1.0, false), Zoom100Index);
  // A fit that lands on exactly 100 % keeps "<Auto>".
  EXPECT_EQ(ZoomBoxIndexFor(1.0, true), 0);
  EXPECT_EQ(ZoomBoxIndexFor(0.25, true), 2);
  EXPECT_EQ(ZoomBoxIndexFor(0.374, true), 0);
  // On entry 0 the text is the actual factor as a whole percentage, 0.374 becoming 37%, and
  // "<Auto>" appears only when the flag is false. Fixed entries show the bare percentage, without
  // the ratio that ZoomEntryText adds.
  EXPECT_EQ(ZoomDisplayText(0, true, 0.374), "37%");
  EXPECT_EQ(ZoomDisplayText(0, true, 1.0), "100%");
  EXPECT_EQ(ZoomDisplayText(0, false, 0), "<Auto>");
  EXPECT_EQ(ZoomDisplayText(2, true, 0.25), "25%");
  EXPECT_EQ(ZoomDisplayText(15, true, 16), "1600%");
  EXPECT_STREQ(ZoomEntryText(3), "33%  (1:3)");
  EXPECT_STREQ(ZoomEntryText(14), "1200%   (12:1)");
  // A difference of 0.00005 counts as the same zoom and one of 0.0003 does not. This is stricter
  // than the stepping above, which takes 0.3333333 for the 0.333 step, so the two comparisons are
  // not interchangeable.
  EXPECT_TRUE(SameZoom(0.33305, 0.333));
  EXPECT_FALSE(SameZoom(0.3333, 0.333));
}

// Right and bottom are exclusive: a rectangle from 10 to 110 is 100 wide and its last pixel is
// 109. The ratio follows the default locale's decimal sign, so each expected text with a ratio
// sits in its own locale block.
TEST(StatusTexts, RectangleSizeAndRatio) {
  {
    TLocaleScope french{QLocale(QLocale::French, QLocale::France)};
    EXPECT_EQ(RectStatusText(TRect{10, 20, 110, 70}, 0), "10:20 => 109:69 (L=100  H=50  L/H=2,000)");
  }
  {
    TLocaleScope english{QLocale(QLocale::English, QLocale::UnitedStates)};
    EXPECT_EQ(RectStatusText(TRect{10, 20, 110, 70}, 0), "10:20 => 109:69 (L=100  H=50  L/H=2.000)");
    // 3 / 7 is 0.42857, rounded to three decimals.
    EXPECT_EQ(RectStatusText(TRect{0, 0, 3, 7}, 0), "0:0 => 2:6 (L=3  H=7  L/H=0.429)");
  }
  // An empty width gives "?" for the ratio, and the last pixel then lies before the first, 4
  // against 5. No decimal sign appears from here on, so no locale needs to be set.
  EXPECT_EQ(RectStatusText(TRect{5, 5, 5, 9}, 0), "5:5 => 4:8 (L=0  H=4  L/H=?)");
  // The last argument picks the form of the text: 0 with the ratio, 1 without it, while 2 yields
  // only "?".
  EXPECT_EQ(RectStatusText(TRect{10, 20, 110, 70}, 1), "10:20 => 109:69 (L=100  H=50)");
  EXPECT_EQ(RectStatusText(TRect{10, 20, 110, 70}, 2), "?");
  // True colour prints 16M whatever the colour count, here 70000; the count itself is shown only
  // without true colour. Alpha takes precedence over both and replaces the colour part.
  EXPECT_EQ(SizeStatusText(640, 480, false, true, 70000), "640x480x16M");
  EXPECT_EQ(SizeStatusText(640, 480, false, false, 256), "640x480x256");
  EXPECT_EQ(SizeStatusText(640, 480, true, true, 70000), "640x480 (Alpha)");
}

TEST(LayerNames, HashNumbersBecomeNames) {
  // A name is translated only if everything after the hash is digits and the value fits a signed
  // 32-bit integer: 2147483647 is converted, 2147483648 comes back unchanged. The number is read
  // as a value, so leading zeros drop out and "#0000" equals "#0".
  const std::pair<const char*, const char*> cases[] = {
      {"#0", "Fond"}, {"#1", "Calque 1"}, {"#999", "Calque 999"}, {"#1000", "Calque 1000"},
      {"#1234", "Calque 1234"}, {"#x", "#x"}, {"#", "#"}, {"#12a", "#12a"}, {"#1234a", "#1234a"},
      {"Ciel", "Ciel"}, {"#007", "Calque 7"}, {"#0000", "Fond"}, {"#2147483647", "Calque 2147483647"},
      {"#2147483648", "#2147483648"}, {"#99999999999999999999", "#99999999999999999999"}, {"", ""}};
  for (const auto& [in, out] : cases) EXPECT_EQ(LayerDisplayName(in), out) << in;
}

TEST(ToolbarStates, EnableTable) {
  // Looks a button up by name and fails the test when there is none. Without that failure a
  // misspelt name would return false and satisfy every expectation of a disabled button.
  auto state = [](const TToolbarContext& C, const std::string& name) {
    for (const TNamedState& s : ToolbarStates(C))
      if (name == s.Name) return s.Enabled;
    ADD_FAILURE() << "no button " << name;
    return false;
  };
  const TToolbarContext none;
  // The richest context, though not every button is on in it: BtnRVB stays off because the image
  // is already in true colour, and BtnTransparent because of the second layer.
  TToolbarContext full;
  full.Image = full.TrueColor = full.LayerEditable = full.PictureLayer = full.NoTransparentColor = true;
  full.BackgroundUnlocked = full.PrinterInstalled = full.HasSelectionFlag = true;
  full.LayerCount = 2;
  full.ZoomIn = full.ZoomOut = true;
  // Any entry other than the 100 % one will do here, since BtnZoom100 is disabled once the zoom
  // already stands at 100 %.
  full.ZoomBoxIndex = 3;
  struct Case {
    const char* Name;
    bool WithoutImage, Full;
  } cases[] = {
      {"BtnNew", true, true},          {"BtnTwain", true, true},        {"BtnImprimer", false, true},
      {"BtnSelection", false, true},   {"BtnRVB", false, false},        {"BtnIndex", false, true},
      {"BtnTransparent", false, false},  // two layers and no mask
      {"BtnRedim", false, true},       {"BtnText", false, true},        {"BtnLumMoins", false, true},
      {"BtnLumidra", false, true},     {"BtnSymVert", false, true},     {"EdiZoom", false, true},
      {"BtnZoomPlus", false, true},    {"BtnZoomMoins", false, true},   {"BtnZoom100", false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(state(none, c.Name), c.WithoutImage) << c.Name;
    EXPECT_EQ(state(full, c.Name), c.Full) << c.Name;
  }
  // Variations of the full state, one letter at a time.
  TToolbarContext c = full;
  // Without true colour the brightness and text buttons go off, but mirroring stays available and
  // BtnRVB comes on.
  c.TrueColor = false;
  EXPECT_TRUE(state(c, "BtnRVB"));
  EXPECT_FALSE(state(c, "BtnLumMoins"));
  EXPECT_FALSE(state(c, "BtnText"));
  EXPECT_TRUE(state(c, "BtnSymHorz"));
  // Each variation starts again from the full state; otherwise a flag cleared earlier could be the
  // real cause of a later disabled button.
  c = full;
  c.BackgroundTransparent = true;
  EXPECT_TRUE(state(c, "BtnRVB"));
  EXPECT_FALSE(state(c, "BtnIndex"));
  c = full;
  c.BackgroundUnlocked = false;
  EXPECT_FALSE(state(c, "BtnIndex"));
  EXPECT_FALSE(state(c, "BtnZone"));
  c = full;
  c.ActiveLayerHasMask = true;
  EXPECT_TRUE(state(c, "BtnTransparent"));
  c = full;
  // A layer that can't be edited blocks rotation and brightness, while BtnRedim does not depend on
  // it.
  c.LayerEditable = false;
  EXPECT_FALSE(state(c, "BtnRotation90h"));
  EXPECT_FALSE(state(c, "BtnLumPlus"));
  EXPECT_TRUE(state(c, "BtnRedim"));
  c = full;
  c.NoTransparentColor = false;
  EXPECT_FALSE(state(c, "BtnColMoins"));
  EXPECT_TRUE(state(c, "BtnSymVert"));
  c = full;
  c.ZoomBoxIndex = Zoom100Index;
  // BtnZoomPlus follows the ZoomIn flag and BtnZoom100 follows the box index, so the two changes
  // don't disturb each other's check.
  c.ZoomIn = false;
  EXPECT_FALSE(state(c, "BtnZoom100"));
  EXPECT_FALSE(state(c, "BtnZoomPlus"));
}

// Several rows set conflicting conditions on purpose to pin the order: an inactive window beats an
// attached dialog, the dialog beats a blocked window, blocking beats line mode, and line mode
// beats the tool. Reordering the rules would change these results.
TEST(ToolCursors, FirstMatchingRowDecides) {
  struct Case {
    const char* What;
    // Designated initialisers must follow the member order of TCursorContext, and members left out
    // keep their defaults. The rows that don't name ActiveWindow rely on it being true by default.
    TCursorContext C;
    int Image, Default;
    // CursorEx alone doesn't bring the outline: picking the clone origin has it set too and still
    // expects false, with a cursor of its own.
    bool Outline;
  } cases[] = {
      {"inactive window", {.ActiveWindow = false, .AttachedDialog = true}, 0, 0, false},
      {"attached dialog", {.AttachedDialog = true, .Blocked = true}, 5, 0, false},
      {"pipette", {.Tool = ToolPipette}, 5, 0, false},
      {"tool dialog", {.Blocked = true, .LineMode = true, .Tool = ToolPinceau1}, 0, 0, false},
      {"line", {.LineMode = true, .Tool = ToolScroll}, 7, 7, false},
      {"scroll", {.Tool = ToolScroll}, 21, 0, false},
      {"layer", {.Tool = ToolLayer}, 0, 0, false},
      {"fill", {.Tool = ToolRemplir}, 8, 0, false},
      {"wand", {.Tool = ToolMagic}, 16, 0, false},
      {"clone origin", {.Tool = ToolCloneOriginPick, .CursorEx = true}, 11, 0, false},
      {"brush with outline", {.Tool = ToolPinceau1, .CursorEx = true}, -1, -1, true},
      {"brush", {.Tool = ToolPinceau1}, -3, -3, false},
      {"eraser", {.Tool = ToolGomme}, -3, -3, false},
      {"blur drop", {.Tool = ToolGoutte}, 9, 9, false},
      {"finger", {.Tool = ToolDoigt}, 17, 17, false},
      {"retouch", {.Tool = ToolRetouche}, -3, -3, false},
      {"airbrush", {.Tool = ToolAero}, 10, 10, false},
      {"clone", {.Tool = ToolTampon}, -3, -3, false},
      {"deform", {.Tool = ToolDeform}, 20, 20, false},
      {"art brush", {.Tool = ToolArt}, 19, 19, false},
      {"nozzle", {.Tool = ToolNozzle}, 19, 19, false},
      {"polygon lines", {.Tool = ToolSelection, .PolygonShape = true, .MultiLine = true}, 12, 12, false},
      {"polygon", {.Tool = ToolSelection, .PolygonShape = true}, 6, 6, false},
      {"rectangle", {.Tool = ToolSelection}, 0, 0, false},
  };
  for (const Case& c : cases) {
    const TCursorChoice r = ToolCursorFor(c.C);
    EXPECT_EQ(r.Image, c.Image) << c.What;
    EXPECT_EQ(r.Default, c.Default) << c.What;
    EXPECT_EQ(r.ShowOutline, c.Outline) << c.What;
  }
}

TEST(MenuRules, EditMenuWithoutImage) {
  TMenuContext C;
  C.ClipboardImage = true;
  // The states describe the context as it is at this call, so the tests call MenuStates again
  // after changing C.
  const TMenuStates S = MenuStates("MenuEdition", C);
  EXPECT_FALSE(Enabled(S, "MenuEditionUndo"));
  EXPECT_FALSE(Enabled(S, "MenuEditionRedo"));
  EXPECT_EQ(Caption(S, "MenuAttenuer"), "Atténuer");
  // Pasting as a new image and purging the clipboard need no image.
  EXPECT_TRUE(Enabled(S, "MenuEditionCollerImg"));
  EXPECT_TRUE(Enabled(S, "MenuPurgerClipboard"));
  EXPECT_TRUE(Enabled(S, "MenuEditionPurger"));
  EXPECT_FALSE(Enabled(S, "MenuPurgerHistorique"));
  // A tool dialog disables everything.
  C.ToolDialog = true;
  // The clipboard still holds an image, which was enough to enable this item above; the open tool
  // dialog overrides it.
  EXPECT_FALSE(Enabled(MenuStates("MenuEdition", C), "MenuEditionCollerImg"));
}

TEST(MenuRules, FadeAndRepeatCaptionsAfterAFilter) {
  TMenuContext C = Editable();
  C.HasUndo = true;
  C.UndoName = "Flou";
  // Kind 9 is a step that can be faded. Further down, kind 23 is a fade step and kind 12 one that
  // can't be faded.
  C.UndoKind = 9;
  C.RepeatStored = true;
  C.RepeatName = "Flou";
  TMenuStates S = MenuStates("MenuEdition", C);
  EXPECT_TRUE(Enabled(S, "MenuAttenuer"));
  EXPECT_EQ(Caption(S, "MenuAttenuer"), "Atténuer Flou...");
  EXPECT_TRUE(Enabled(S, "MenuEditionRepeter"));
  EXPECT_EQ(Caption(S, "MenuEditionRepeter"), "Répéter Flou");
  // A fade step repeats its own name; a non-fadable or other kind gives the word alone.
  C.UndoKind = 23;
  // The name already starts with the caption's word, so it must not be prefixed again: the
  // expected text has "Atténuer" once.
  C.UndoName = "Atténuer Flou";
  EXPECT_EQ(Caption(MenuStates("MenuEdition", C), "MenuAttenuer"), "Atténuer Flou...");
  C.UndoKind = 9;
  C.UndoNoFade = true;
  S = MenuStates("MenuEdition", C);
  EXPECT_FALSE(Enabled(S, "MenuAttenuer"));
  EXPECT_EQ(Caption(S, "MenuAttenuer"), "Atténuer");
  C.UndoNoFade = false;
  C.UndoKind = 12;
  EXPECT_FALSE(Enabled(MenuStates("MenuEdition", C), "MenuAttenuer"));
  // RepeatName still holds "Flou", so this shows that the caption depends on RepeatStored and not
  // on the name being empty.
  C.RepeatStored = false;
  EXPECT_EQ(Caption(MenuStates("MenuEdition", C), "MenuEditionRepeter"), "Répéter");
}

// Each kind has its own condition. In these rows kind 1 accepts no selection or an uninverted
// rectangle, kind 2 refuses a shown inverted selection, kind 3 needs a selection, kind 4 a layer
// mask and kind 5 a pattern. Kind 0 is enabled even with an inverted selection.
TEST(MenuRules, RepeatKinds) {
  struct Case {
    int Kind;
    bool Shown, Inverted, Rect, Mask, Pattern, Expected;
  } cases[] = {
      {0, true, true, false, false, false, true},  {1, false, false, false, false, false, true},
      {1, true, false, true, false, false, true},  {1, true, false, false, false, false, false},
      {1, true, true, true, false, false, false},  {2, true, true, false, false, false, false},
      {2, false, true, false, false, false, true}, {3, false, false, false, false, false, false},
      {3, true, false, false, false, false, true},  {4, false, false, false, false, false, false},
      {4, false, false, false, true, false, true}, {5, false, false, false, false, false, false},
      {5, false, false, false, false, true, true},
  };
  for (const Case& c : cases) {
    TMenuContext C = Editable();
    C.RepeatStored = true;
    C.RepeatName = "X";
    C.RepeatKind = c.Kind;
    // Inverted counts only while the selection is shown: kind 2 with Shown false and Inverted true
    // is still expected to be enabled.
    C.SelectionShown = c.Shown;
    C.Inverted = c.Inverted;
    C.RectShape = c.Rect;
    C.ActiveLayerHasMask = c.Mask;
    C.PatternNotEmpty = c.Pattern;
    EXPECT_EQ(Enabled(MenuStates("MenuEdition", C), "MenuEditionRepeter"), c.Expected) << "kind " << c.Kind;
  }
}

TEST(MenuRules, PixelMenusNeedTrueColourPictureLayers) {
  TMenuContext C = Editable();
  // value() throws when All is unset, so these checks also require the menu to state an overall
  // value instead of leaving it to the default.
  for (const char* menu : {"MenuReglage", "MenuFiltre"}) EXPECT_TRUE(MenuStates(menu, C).All.value()) << menu;
  TMenuContext indexed = C;
  indexed.TrueColor = false;
  TMenuContext text = C;
  text.PictureLayer = false;
  for (const TMenuContext& c : {indexed, text})
    for (const char* menu : {"MenuReglage", "MenuFiltre"}) EXPECT_FALSE(MenuStates(menu, c).All.value()) << menu;
  // With a selection shown, a missing selection can't be the reason for the disabled items; only
  // the non-picture layer can.
  text.SelectionShown = true;
  const TMenuStates edit = MenuStates("MenuEdition", text);
  for (const char* item : {"MenuEditionCouper", "MenuEditionCopier", "MenuEditionEffacer"})
    EXPECT_FALSE(Enabled(edit, item)) << item;
  // Visibility is separate from enabling: the menu as a whole is on here and this item is still
  // hidden. Find returns a pointer that is used directly, so the row has to exist.
  EXPECT_FALSE(MenuStates("MenuFiltre", C).Find("MenuSorbelin")->Visible.value());
}

TEST(MenuRules, InvertedSelectionDisablesShadowAndFeather) {
  TMenuContext C = Editable();
  C.SelectionShown = true;
  C.RectShape = true;
  TMenuStates S = MenuStates("MenuFiltre", C);
  // Checked first with a plain rectangle, so that the disabled states after inverting come from
  // the inversion and not from some other condition.
  EXPECT_TRUE(Enabled(S, "MenuFiltreOmbre"));
  EXPECT_TRUE(Enabled(S, "MenuFiltreProgressif"));
  EXPECT_TRUE(Enabled(S, "MenuEncadrement"));
  C.Inverted = true;
  S = MenuStates("MenuFiltre", C);
  EXPECT_FALSE(Enabled(S, "MenuFiltreOmbre"));
  EXPECT_FALSE(Enabled(S, "MenuFiltreProgressif"));
  EXPECT_FALSE(Enabled(S, "MenuFiltreCtr3D"));
  EXPECT_FALSE(Enabled(S, "MenuEncadrement"));
}

// The Image menu's own rules cover the items whose commands live in other
// libraries; the rest follow their registry rows (tests/filters/ImageMenuTest).
TEST(MenuRules, ImageMenuWithAllLayersHidden) {
  TMenuContext C = Editable();
  C.AnyLayerVisible = false;
  const TMenuStates S = MenuStates("MenuImage", C);
  // The menu as a whole stays enabled, so each item below needs its own false; without one it
  // would fall back to All and read as enabled.
  EXPECT_TRUE(S.All.value());
  for (const char* item : {"MenuImageMaskTransp", "MenuImageCopyright", "MenuPluginImage"})
    EXPECT_FALSE(Enabled(S, item)) << item;
  EXPECT_FALSE(S.Find("MenuImagePerspective")->Visible.value());
  EXPECT_FALSE(S.Find("MenuImageHorizon")->Visible.value());
}

TEST(MenuRules, ImageMenuOwnItemsAndLockedBackground) {
  TMenuContext C = Editable();
  TMenuStates S = MenuStates("MenuImage", C);
  for (const char* item : {"MenuImageMaskTransp", "MenuImageCopyright", "MenuPluginImage"})
    EXPECT_TRUE(Enabled(S, item)) << item;
  // The text stamp is the Layer menu's item and keeps its own rule.
  EXPECT_EQ(S.Find("MenuTexte"), nullptr);
  C.BackgroundAlpha = true;
  C.BackgroundNeedsNoChecker = false;
  S = MenuStates("MenuImage", C);
  for (const char* item : {"MenuImageMaskTransp", "MenuImageCopyright", "MenuPluginImage"})
    EXPECT_FALSE(Enabled(S, item)) << item;
  C = Editable();
  C.TrueColor = false;
  EXPECT_FALSE(Enabled(MenuStates("MenuImage", C), "MenuImageCopyright"));
  C = Editable();
  // A second layer is enough to turn the image plug-ins off, even with everything else editable.
  C.LayerCount = 2;
  EXPECT_FALSE(Enabled(MenuStates("MenuImage", C), "MenuPluginImage"));
  C = Editable();
  C.BackgroundLocked = true;
  S = MenuStates("MenuImage", C);
  // A locked background disables the single items only, whereas the tool dialog below switches off
  // the whole menu.
  EXPECT_TRUE(S.All.value());
  for (const char* item : {"MenuImageMaskTransp", "MenuImageCopyright", "MenuPluginImage"})
    EXPECT_FALSE(Enabled(S, item)) << item;
  C.ToolDialog = true;
  EXPECT_FALSE(MenuStates("MenuImage", C).All.value());
}

TEST(MenuRules, FileViewWindowHelpAndSelection) {
  TMenuContext C;
  TMenuStates S = MenuStates("MenuFichier", C);
  EXPECT_TRUE(Enabled(S, "MenuFichierNouveau"));
  EXPECT_FALSE(Enabled(S, "MenuFichierFermer"));
  EXPECT_FALSE(Enabled(S, "MenuFichierRetablir"));
  C = Editable();
  // Modified and untitled together separate two rules: saving is possible, but reverting is not.
  C.Modified = true;
  C.Untitled = true;
  S = MenuStates("MenuFichier", C);
  EXPECT_TRUE(Enabled(S, "MenuFichierEnregistrer"));
  EXPECT_FALSE(Enabled(S, "MenuFichierRetablir"));
  EXPECT_FALSE(Enabled(S, "MenuEnregistrerDansImage"));
  // Only ZoomIn is set, so zooming out stays off by default, and the 100 % entry is disabled
  // because the zoom is already there.
  C.ZoomIn = true;
  C.ZoomBoxIndex = Zoom100Index;
  S = MenuStates("MenuAffichage", C);
  EXPECT_TRUE(Enabled(S, "MenuZoomAvant"));
  EXPECT_FALSE(Enabled(S, "MenuZoomArriere"));
  EXPECT_FALSE(Enabled(S, "MenuZoom100"));
  C.ToolDialog = true;
  EXPECT_FALSE(MenuStates("MenuAide", C).All.value());
  EXPECT_FALSE(MenuStates("MenuFenetre", C).All.value());
  // A tool dialog disables the Window menu without hiding this separator.
  EXPECT_TRUE(MenuStates("MenuFenetre", C).Find("ImgSep")->Visible.value());
  C.ToolDialog = false;
  C.SelectionShown = true;
  // A bitmap-shaped selection rules out adapting and guides, while inverting stays possible.
  C.BitmapShape = true;
  C.HasSelectionFlag = true;
  S = MenuStates("MenuSelection", C);
  EXPECT_EQ(Caption(S, "MenuSelSelection"), "Masquer la sélection");
  EXPECT_FALSE(Enabled(S, "MenuSelAdapter"));
  EXPECT_FALSE(Enabled(S, "MenuSelReperes"));
  EXPECT_TRUE(Enabled(S, "MenuSelInverser"));
}

TEST(LayerExpansion, RegionBeyondTheLayer) {
  // The small layer lies inside the canvas with a margin on each side. A selection starting at x =
  // 10 passes its left edge at 50 and calls for expansion; one from 60 to 100 stays within it.
  const TRect canvas{0, 0, 200, 100}, small{50, 20, 150, 80};
  struct Case {
    bool Auto;
    int Kind;
    bool Shown, Inverted;
    // Sel matters only while a selection is shown, so the rows without one leave it empty. When
    // shown it is clipped to the canvas first: -50 to 400 becomes 0 to 200 across, which a
    // canvas-sized layer already covers.
    TRect Sel, Layer;
    bool Expected;
  } cases[] = {
      {true, 6, false, false, {}, small, true},                      // a stroke without selection
      {true, 6, true, false, {60, 30, 100, 70}, small, false},       // a selection inside the layer
      {true, 6, true, false, {10, 30, 100, 70}, small, true},        // reaching out on the left
      {true, 6, true, true, {60, 30, 100, 70}, small, true},         // inverted: the whole picture
      {true, 6, true, false, {-50, -50, 400, 400}, canvas, false},   // cut to the picture
      {true, 10, false, false, {}, small, false},                    // kind 10 needs a selection
      {true, 10, true, false, {60, 30, 100, 70}, small, true},       // kind 10 takes the whole picture
      {false, 6, false, false, {}, small, false},                    // the setting off
      {true, 7, false, false, {}, small, false},                     // another kind
  };
  for (const Case& c : cases)
    EXPECT_EQ(LayerExpansionNeeded(c.Auto, c.Kind, c.Shown, c.Inverted, c.Sel, canvas, c.Layer), c.Expected)
        << c.Kind << " " << c.Shown;
}

// In the expected values -1 means that no shape or tool is chosen, and zoom 0 means no zoom
// command. 'i' and 'j' select the same shape and differ only in MultiLine.
TEST(KeyLetters, ShapesToolsAndZoom) {
  struct Case {
    char32_t Ch;
    // Shift is passed apart from the character, so a capital with Shift up, as Caps Lock gives,
    // still acts like the small letter.
    bool Shift;
    int Shape, Tool, Zoom;
    bool Multi;
  } cases[] = {
      {'a', false, 0, -1, 0, false},  {'A', false, 0, -1, 0, false},  {'d', false, 9, -1, 0, false},
      {'e', false, 5, -1, 0, false},  {'h', false, 8, -1, 0, false},  {'i', false, 10, -1, 0, false},
      {'j', false, 10, -1, 0, true},  {'k', false, -1, 1, 0, false},  {'w', false, -1, 13, 0, false},
      {'x', false, -1, 14, 0, false}, {'y', false, -1, 15, 0, false}, {'0', false, -1, 17, 0, false},
      {'z', false, -1, 16, 0, false}, {'+', true, -1, -1, 1, false},  {'-', false, -1, -1, 3, false},
      {'*', true, -1, -1, 4, false},  {'=', false, -1, -1, 5, false},
  };
  for (const Case& c : cases) {
    const auto a = KeyPressAction(c.Ch, c.Shift);
    // Must be an ASSERT: the lines below read through the optional, which is undefined when it is
    // empty.
    ASSERT_TRUE(a.has_value()) << char(c.Ch);
    EXPECT_EQ(a->Shape, c.Shape) << char(c.Ch);
    EXPECT_EQ(a->Tool, c.Tool) << char(c.Ch);
    EXPECT_EQ(a->Zoom, c.Zoom) << char(c.Ch);
    EXPECT_EQ(a->MultiLine, c.Multi) << char(c.Ch);
  }
  // With Shift held, letters and digits give no action, yet '+' and '*' in the table above must
  // still work, since many keyboards need Shift to type them.
  for (char32_t ch : {U'A', U'p', U'0'}) EXPECT_FALSE(KeyPressAction(ch, true).has_value());
  EXPECT_FALSE(KeyPressAction('1', false).has_value());
  EXPECT_FALSE(KeyPressAction(U'é', false).has_value());
}

// The Layer menu as a whole: an image in true colour without a transparent
// colour, and no tool dialog.
TEST(MenuRules, TheLayerMenuNeedsAnImage) {
  struct {
    const char* What;
    // Each change is applied to a fresh editable context, so the rows are independent. The row
    // without an image replaces the whole context instead of clearing one flag.
    std::function<void(TMenuContext&)> Change;
    bool On;
  } cases[] = {
      {"editable image", [](TMenuContext&) {}, true},
      {"no image", [](TMenuContext& c) { c = TMenuContext(); }, false},
      {"256 colours", [](TMenuContext& c) { c.TrueColor = false; }, false},
      {"tool dialog", [](TMenuContext& c) { c.ToolDialog = true; }, false},
      {"transparent colour", [](TMenuContext& c) { c.NoTransparentColor = false; }, false},
      {"locked layer", [](TMenuContext& c) { c.Editable = false; }, true},
  };
  for (const auto& k : cases) {
    TMenuContext C = Editable();
    k.Change(C);
    EXPECT_EQ(MenuStates("MenuCalque", C).All.value(), k.On) << k.What;
  }
}

// The animated GIF builder, the separator after it and the vector path menu
// stay hidden, with or without an image.
TEST(MenuRules, ToolsMenuKeepsItsThreeHiddenItemsHidden) {
  for (const bool image : {false, true}) {
    TMenuContext C = image ? Editable() : TMenuContext{};
    const TMenuStates S = MenuStates("MenuOutils", C);
    for (const char* hidden : {"MenuGifAnim", "MenuOutilsSepGif", "MenuOutilsPath"}) {
      const TItemState* I = S.Find(hidden);
      // Stops the test before the pointer is used if the row is missing.
      ASSERT_NE(I, nullptr) << hidden;
      // An unset Visible counts as shown, so the item must be hidden explicitly for this to pass.
      EXPECT_FALSE(I->Visible.value_or(true)) << hidden;
    }
  }
}
