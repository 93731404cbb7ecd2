/*
 * Carries the translated texts of UiTextTable to menu items, derived labels and button hints.
 * Captions are picked from one table of rows by operation name; hints are then made from the
 * captions the items show at that moment, so the menus must be translated before the three hint
 * builders run. Derived labels are written back into UiTextTable, so they need a filled table and
 * must be ready before their readers. Captions and derived labels wait for LanguageLoaded, while
 * hints made from captions do not.
 */
#include "shell/MenuTranslation.h"

#include <QAction>
#include <QObject>
#include <QVariant>
#include <string_view>

#include "document/Commands.h"
#include "shell/LangLoader.h"
#include "widgets/FoncUtils.h"

namespace {

using T = TUiTextTable;

// MenuCaptions hands out a span over this array, which stays valid for the whole run because the
// array has static storage.
constexpr TMenuCaption kCaptions[] = {
#include "shell/MenuCaptions.inc"
};

// Asks for a QAction, so a widget of the same name is not taken for the item; Button below accepts
// any QObject and relies on the name alone.
QAction* Item(QObject* form, const char* name) {
  return form ? form->findChild<QAction*>(QString::fromUtf8(name)) : nullptr;
}

QObject* Button(QObject* form, const char* name) {
  return form ? form->findChild<QObject*>(QString::fromUtf8(name)) : nullptr;
}

// The property is set by name, so no button class is needed here. On an object without a toolTip
// property Qt would just store a dynamic one, with nothing shown.
void SetHint(QObject* button, const std::string& hint) {
  if (button) button->setProperty("toolTip", QString::fromStdString(hint));
}

// The item's caption as a command name: accelerator, "..." and ":" removed.
std::string CommandCaption(const QAction* item) { return item ? CleanMenuCaption(item->text().toStdString()) : ""; }

// Several rows share one operation, so the whole table is walked. A misspelt operation matches no
// row and changes nothing, without any notice.
void Translate(QObject* form, std::string_view operation) {
  if (!LanguageLoaded) return;
  for (const TMenuCaption& row : kCaptions)
    if (row.Operation == operation)
      if (QAction* item = Item(form, row.Item)) item->setText(QString::fromStdString(MenuCaptionText(row)));
}

// Gives the start of the first match or npos: "windows" in "Palette Windows" is found at 8. The
// casts to unsigned char are needed because std::tolower is undefined for negative char values,
// which accented bytes may be.
size_t FindNoCase(const std::string& text, std::string_view what) {
  if (what.size() > text.size()) return std::string::npos;
  for (size_t i = 0; i + what.size() <= text.size(); ++i) {
    size_t k = 0;
    while (k < what.size() && std::tolower(static_cast<unsigned char>(text[i + k])) ==
                                  std::tolower(static_cast<unsigned char>(what[k])))
      ++k;
    if (k == what.size()) return i;
  }
  return std::string::npos;
}

// Replaces the first occurrence only; when there is none the text stays as it is.
void ReplaceFirst(std::string& text, std::string_view what, std::string_view with, bool ignoreCase) {
  const size_t at = ignoreCase ? FindNoCase(text, what) : text.find(what);
  if (at != std::string::npos) text.replace(at, what.size(), with);
}

// "Hue: %d" gives "Hue"; a text without a colon gives an empty string, not the whole text.
std::string WordBeforeColon(const std::string& text) {
  const size_t colon = text.find(':');
  return colon == std::string::npos ? std::string() : Trim(text.substr(0, colon));
}

struct TButtonItem {
  const char* Button;
  const char* Item;
};

}  // namespace

std::span<const TMenuCaption> MenuCaptions() { return kCaptions; }

// Reads the table through member pointers at call time. Entry has to name a field, since only
// Entry2 is tested for null.
std::string MenuCaptionText(const TMenuCaption& Row) {
  std::string text = UiTextTable.*Row.Entry + Row.Joint;
  if (Row.Entry2) text += UiTextTable.*Row.Entry2;
  return Row.Ellipsis ? MenuTextToCaption(text, 1) : text;
}

void TranslateDerivedLabels() {
  if (!LanguageLoaded) return;
  T& t = UiTextTable;
  t.DerivedHueWord = WordBeforeColon(t.GetTrFmtHue);
  t.DerivedSaturationWord = WordBeforeColon(t.GetTrFmtSaturation);
  // The doubled sign survives as one percent sign after printf-style formatting: "Amount : %d"
  // becomes "Amount : %d%%" and shows "Amount : 50%".
  t.DerivedAmountPercentFormat = t.GetTrFmtAmount + "%%";
  t.DerivedNoiseFormat = t.GetTrMnuNoise + " : %d";
  std::string web = t.GetTrLblWindows256;
  // Turns "Palette Windows 256" into "Palette Web 216". A translation lacking one of the two words
  // keeps the rest of its text.
  ReplaceFirst(web, "Windows", "Web", true);
  ReplaceFirst(web, "256", "216", false);
  t.DerivedWebPaletteName = web;
  // The first word of the sixth line of the properties text.
  const std::string& props = t.GetTrFmtExploreProperties;
  size_t at = 0;
  int returns = 0;
  // Each pass steps just behind one carriage return, so after five of them at stands on the first
  // character of the sixth line. In "a\rb\rc\rd\re\rDate : x" that is position 10, and the word
  // ends at the blank at 14, giving "Date".
  while (returns < 5 && (at = props.find('\r', at)) != std::string::npos) {
    ++at;
    ++returns;
  }
  if (returns < 5) {
    // With fewer than six lines the word is emptied, so none from an earlier table is left.
    t.DerivedDateWord.clear();
  } else {
    // A line without a blank after it gives everything up to the end of the text.
    const size_t blank = props.find(' ', at);
    t.DerivedDateWord = props.substr(at, blank == std::string::npos ? std::string::npos : blank - at);
  }
  // This one changes the source entry itself. The search ignores case and would find "EXIF" again,
  // so a second run over the same table gives "EXIF/IPTC/IPTC"; run the function once for each
  // table loaded.
  ReplaceFirst(t.GetTrLblPreserveExif, "exif", "EXIF/IPTC", true);
}

// In these wrappers the string has to equal the Operation column of MenuCaptions.inc to the
// letter.
void TranslateFileMenu(QObject* MainForm) { Translate(MainForm, "TranslateFileMenu"); }
void TranslateEditMenu(QObject* MainForm) { Translate(MainForm, "TranslateEditMenu"); }
void TranslateLayerMenu(QObject* MainForm) { Translate(MainForm, "TranslateLayerMenu"); }
void TranslateSelectionMenu(QObject* MainForm) { Translate(MainForm, "TranslateSelectionMenu"); }
void TranslateImageMenu(QObject* MainForm) { Translate(MainForm, "TranslateImageMenu"); }
void TranslateAdjustMenu(QObject* MainForm) { Translate(MainForm, "TranslateAdjustMenu"); }
void TranslateFilterMenu(QObject* MainForm) { Translate(MainForm, "TranslateFilterMenu"); }
void TranslateToolsMenu(QObject* MainForm) { Translate(MainForm, "TranslateToolsMenu"); }
void TranslateViewMenu(QObject* MainForm) { Translate(MainForm, "TranslateViewMenu"); }
void TranslateWindowMenu(QObject* MainForm) { Translate(MainForm, "TranslateWindowMenu"); }
void TranslateHelpMenu(QObject* MainForm) { Translate(MainForm, "TranslateHelpMenu"); }
void TranslatePopupMenus(QObject* MainForm) { Translate(MainForm, "TranslatePopupMenus"); }
void TranslateExplorerMenus(QObject* ExplorerForm) { Translate(ExplorerForm, "TranslateExplorerMenus"); }

// Covers the menu bar alone; pop-up menus and the explorer's menus need their own calls.
void TranslateMainMenu(QObject* MainForm) {
  TranslateFileMenu(MainForm);
  TranslateEditMenu(MainForm);
  TranslateLayerMenu(MainForm);
  TranslateSelectionMenu(MainForm);
  TranslateImageMenu(MainForm);
  TranslateAdjustMenu(MainForm);
  TranslateFilterMenu(MainForm);
  TranslateToolsMenu(MainForm);
  TranslateViewMenu(MainForm);
  TranslateWindowMenu(MainForm);
  TranslateHelpMenu(MainForm);
}

// Works in layers on the same tooltips: captions first, then the paired buttons, and the shortcut
// tags last. SetHint replaces the whole text, so a tag added earlier would be lost.
void TranslateToolbarHints(QObject* MainForm) {
  static constexpr TButtonItem kHints[] = {
      {"BtnNew", "MenuFichierNouveau"},        {"BtnOuvrir", "MenuFichierOuvrir"},
      {"BtnEnregistrer", "MenuFichierEnregistrer"}, {"BtnImprimer", "MenuFichierImprimer"},
      {"BtnTwain", "MenuTwainNumeriser"},      {"BtnSelection", "MenuSelSelection"},
      {"BtnRVB", "MenuModeRGB"},               {"BtnIndex", "MenuModeIndex"},
      {"BtnTransparent", "MenuImageCouleurTrans"}, {"BtnRedim", "MenuImageRedim"},
      {"BtnZone", "MenuImageZone"},            {"BtnText", "MenuTexte"},
      {"BtnExplore", "MenuExplore"},           {"BtnAuto", "MenuAutomatisation"},
      {"BtnParams", "MenuParams"},             {"BtnZoomPlus", "MenuZoomAvant"},
      {"BtnZoomMoins", "MenuZoomArriere"},     {"BtnZoom100", "MenuZoom100"},
      {"BtnZoomAuto", "MenuZoomAuto"},         {"BtnZoomPe", "MenuZoomPe"},
      {"BtnCopier", "MenuEditionCopier"},      {"BtnCollerSel", "MenuEditionCollerSel"},
      {"BtnCollerImg", "MenuEditionCollerImg"}, {"BtnRGB", "MenuReglageRVB"},
      {"BtnAntipoussiere", "MenuFiltreAntipoussiere"}, {"BtnReinforce", "MenuFiltreRenforcement"}, {"BtnHistog", "MenuReglageHistog"},
      {"BtnVariante", "MenuReglageVariante"},
      {"BtnDegrade", "MenuFiltreDegrade"},     {"BtnLumidra", "MenuLumidra"},
      {"BtnSymVert", "MenuImageSymVerti"},     {"BtnSymHorz", "MenuImageSymHoriz"},
      {"BtnRotation90a", "MenuImageRot270"},   {"BtnRotation90h", "MenuImageRot90"},
  };
  // If the menu item is not found, the button keeps the hint it has.
  for (const TButtonItem& h : kHints)
    if (const QAction* item = Item(MainForm, h.Item)) SetHint(Button(MainForm, h.Button), CommandCaption(item));
  // These rows come second, so a command naming a button of the table above replaces its hint.
  for (const TCommand* row : Commands())
    if (row->Button)
      if (const QAction* item = Item(MainForm, row->Name)) SetHint(Button(MainForm, row->Button), CommandCaption(item));

  // Paired buttons share one caption split at its first "/".
  auto pair = [&](const char* itemName, const char* minus, const char* plus, bool after, bool whole) {
    const QAction* item = Item(MainForm, itemName);
    if (!item) return;
    const std::string c = CommandCaption(item);
    std::string part = c;
    if (!whole) {
      // A caption "Brightness / Contrast" gives "Brightness (-)" and "Brightness (+)" for the part
      // before the slash and "Contrast (-)" and "Contrast (+)" for the part after. Without a slash
      // the whole caption counts as the part after, and the part before is empty.
      const size_t slash = c.find('/');
      if (after)
        part = Trim(slash == std::string::npos ? c : c.substr(slash + 1));
      else
        part = Trim(slash == std::string::npos ? std::string() : c.substr(0, slash));
    }
    SetHint(Button(MainForm, minus), part + " (-)");
    SetHint(Button(MainForm, plus), part + " (+)");
  };
  // One menu item feeds two button pairs here, the first half of its caption going to one and the
  // second half to the other.
  pair("MenuReglageLC", "BtnLumMoins", "BtnLumPlus", false, false);
  pair("MenuReglageLC", "BtnCtrMoins", "BtnCtrPlus", true, false);
  pair("MenuReglageTS", "BtnColMoins", "BtnColPlus", true, false);
  pair("MenuReglageGamma", "BtnGamMoins", "BtnGamPlus", false, true);

  static constexpr TButtonItem kTags[] = {
      {"BtnNew", "MenuFichierNouveau"},      {"BtnOuvrir", "MenuFichierOuvrir"},
      {"BtnEnregistrer", "MenuFichierEnregistrer"}, {"BtnImprimer", "MenuFichierImprimer"},
      {"BtnRedim", "MenuImageRedim"},        {"BtnZone", "MenuImageZone"},
      {"BtnText", "MenuTexte"},              {"BtnExplore", "MenuExplore"},
      {"BtnZoomPe", "MenuZoomPe"},           {"BtnCopier", "MenuEditionCopier"},
      {"BtnCollerSel", "MenuEditionCollerSel"}, {"BtnCollerImg", "MenuEditionCollerImg"},
      {"BtnSelection", "MenuSelSelection"},
  };
  for (const TButtonItem& t : kTags)
    if (const QAction* item = Item(MainForm, t.Item)) AppendShortcutToHint(Button(MainForm, t.Button), item, "");
  // In this table the second field holds the key's text, not a component name, which is why the
  // call below passes no item.
  static constexpr TButtonItem kKeys[] = {
      {"BtnZoomPlus", "+"}, {"BtnZoomMoins", "-"}, {"BtnZoomAuto", "*"}, {"BtnZoom100", "="}};
  for (const TButtonItem& k : kKeys) AppendShortcutToHint(Button(MainForm, k.Button), nullptr, k.Item);
}

// The buttons live on the palette but the option captions come from the main window's menus, so
// MainForm has to carry its final captions already.
void TranslateToolPalette(QObject* PaletteForm, QObject* MainForm) {
  if (LanguageLoaded) {
    const struct {
      const char* Button;
      std::string T::* Entry;
    } tools[] = {
        {"BtnSel", &T::GetTrHntSelTool},           {"BtnPipette", &T::GetTrHntPipetteTool},
        {"BtnScroll", &T::GetTrHntScrollTool},     {"BtnLigne", &T::GetTrHntLineTool},
        {"BtnRemplir", &T::GetTrHntFillTool},      {"BtnAero", &T::GetTrHntSprayTool},
        {"BtnPinceau1", &T::GetTrHntPaintbrushTool}, {"BtnPinceau2", &T::GetTrHntPaintbrush2Tool},
        {"BtnGoutte", &T::GetTrHntBlurTool},       {"BtnTampon", &T::GetTrHntCloneStampTool},
        {"BtnMagic", &T::GetTrHntWandTool},        {"BtnDoigt", &T::GetTrHntFingerTool},
        {"BtnLayer", &T::GetTrHntLayerTool},       {"BtnGomme", &T::GetTrHntEraseTool},
        {"BtnRetouche", &T::GetTrHntRetouchTool},  {"BtnDeform", &T::GetTrHntDeformTool},
        {"BtnArt", &T::GetTrHntArtTool},           {"BtnNozzle", &T::GetTrHntNozzlesTool},
    };
    for (const auto& t : tools) SetHint(Button(PaletteForm, t.Button), UiTextTable.*t.Entry);
  }
  static constexpr TButtonItem kOptions[] = {
      {"TB0", "MenuSelRect"},      {"TB1", "MenuSelEllipse"},     {"TB2", "MenuSelRoundRect"},
      {"TB3", "MenuSelLosange"},   {"TB4", "MenuSelTriangle1"},   {"TB10", "MenuSelTriangle3"},
      {"TB6", "MenuSelPolygone"},  {"TB7", "MenuSelCharger"},     {"TB8", "MenuSelAdapter0"},
      {"TB9", "MenuSelAdapter2"},  {"TB11", "MenuSelAdapter3"},   {"TBSymHorz", "MenuImageSymVerti"},
      {"TBSymVert", "MenuImageSymHoriz"}, {"TBBrushOpen", "MenuFichierOuvrir"},
  };
  for (const TButtonItem& o : kOptions)
    if (const QAction* item = Item(MainForm, o.Item)) SetHint(Button(PaletteForm, o.Button), CommandCaption(item));
  // Taken straight from the table without asking LanguageLoaded, so TB5 shows whatever the entry
  // holds at this moment.
  SetHint(Button(PaletteForm, "TB5"), UiTextTable.GetTrMnuSelLasso);
  // The keys with which the main window picks tools and selection shapes.
  static constexpr TButtonItem kKeys[] = {
      {"BtnSel", "A..J"},   {"BtnPipette", "K"}, {"BtnScroll", "U"},  {"BtnLigne", "M"},  {"BtnRemplir", "N"},
      {"BtnAero", "O"},     {"BtnPinceau1", "P"}, {"BtnPinceau2", "Q"}, {"BtnGoutte", "R"}, {"BtnTampon", "T"},
      {"BtnMagic", "L"},    {"BtnDoigt", "S"},   {"BtnLayer", "W"},   {"BtnGomme", "V"},  {"BtnRetouche", "X"},
      {"BtnDeform", "Y"},   {"BtnArt", "Z"},     {"BtnNozzle", "0"},  {"TB0", "A"},       {"TB1", "B"},
      {"TB2", "C"},         {"TB3", "D"},        {"TB4", "E"},        {"TB10", "F"},      {"TB5", "I"},
      {"TB6", "J"},
  };
  // Runs after all the hints are set, for the same reason as on the toolbar: a later SetHint would
  // wipe the key.
  for (const TButtonItem& k : kKeys) AppendShortcutToHint(Button(PaletteForm, k.Button), nullptr, k.Item);
}

// Joins the caption of MenuExplorer with each button's own: "Explorer" and "Save" give "Explorer /
// Save". An item that is not found adds an empty part, leaving "Explorer / ".
void BuildExplorerButtonHints(QObject* ExplorerForm) {
  const std::string explorer = CommandCaption(Item(ExplorerForm, "MenuExplorer"));
  static constexpr TButtonItem kButtons[] = {
      {"BtnDir", "MenuExploreDir"},     {"BtnImg", "MenuExploreImage"}, {"BtnOuvrir", "MenuExploreOuvrir"},
      {"BtnSauve", "MenuExploreSave"},  {"BtnSel", "MenuExploreSel"},   {"BtnMask", "MenuExploreMasque"},
      {"BtnMotif", "MenuExploreMotif"},
  };
  for (const TButtonItem& b : kButtons)
    SetHint(Button(ExplorerForm, b.Button), explorer + " / " + CommandCaption(Item(ExplorerForm, b.Item)));
  SetHint(Button(ExplorerForm, "BtnMenu"), UiTextTable.GetTrMnuOptions);
}
