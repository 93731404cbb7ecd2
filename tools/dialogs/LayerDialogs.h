#pragma once
// The Layer menu's rows that open the layer dialogs ("Nouveau" > "Couleur...",
// "Réglage...", "Texte...", and "Options..."), and the names the dialogs give
// their undo items, from the captions the menu shows now.
#include <string>

class QWidget;

// The main window's item caption, cleaned; Fallback when there is no main window.
std::string LayerMenuCaption(const char* Item, const char* Fallback);
// "Nouveau > " and the item's cleaned caption.
std::string NewLayerUndoName(const char* Item, const char* Fallback);
// "Calque > Options".
std::string LayerOptionsUndoName();
// "Texte > Options".
std::string TextOptionsUndoName();
// The main window, when there is one: the owner of the layer dialogs.
QWidget* DialogParent();

void InstallLayerDialogCommands();
