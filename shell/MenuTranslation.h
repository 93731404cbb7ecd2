#pragma once
// The texts of the UI text table carried to the menus, pop-up menus and
// hints of the main window, the tool palette and the image explorer. Items
// and buttons are found by their component names under the form given; a
// name the form lacks is passed over.
#include <span>
#include <string>

#include "widgets/LangEntries.h"

class QObject;

// One translated item: its caption is Entry + Joint + Entry2 (Entry2 may be
// null), taken as it stands or through the ellipsis rule.
struct TMenuCaption {
  const char* Operation;  // "TranslateFileMenu", ...
  const char* Item;
  std::string TUiTextTable::* Entry;
  const char* Joint;
  std::string TUiTextTable::* Entry2;
  bool Ellipsis;
};
std::span<const TMenuCaption> MenuCaptions();
// The caption the row gives with the table's current texts.
std::string MenuCaptionText(const TMenuCaption& Row);

// Only once a library was applied (LanguageLoaded); otherwise nothing changes.
void TranslateDerivedLabels();
void TranslateMainMenu(QObject* MainForm);  // the eleven menus below, in this order
void TranslateFileMenu(QObject* MainForm);
void TranslateEditMenu(QObject* MainForm);
void TranslateLayerMenu(QObject* MainForm);
void TranslateSelectionMenu(QObject* MainForm);
void TranslateImageMenu(QObject* MainForm);
void TranslateAdjustMenu(QObject* MainForm);
void TranslateFilterMenu(QObject* MainForm);
void TranslateToolsMenu(QObject* MainForm);
void TranslateViewMenu(QObject* MainForm);
void TranslateWindowMenu(QObject* MainForm);
void TranslateHelpMenu(QObject* MainForm);
void TranslatePopupMenus(QObject* MainForm);
void TranslateExplorerMenus(QObject* ExplorerForm);

// Always: hints built from the menu captions as they stand, with their
// shortcut tags. Run once per form.
void TranslateToolbarHints(QObject* MainForm);
// The tool hints come from the table only once a library was applied; the
// option-button hints (from MainForm's menu items) and the key tags always.
void TranslateToolPalette(QObject* PaletteForm, QObject* MainForm);
void BuildExplorerButtonHints(QObject* ExplorerForm);
