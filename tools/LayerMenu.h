#pragma once
// The Layer menu's commands and the layers palette pop-up's that the tools
// library adds to the command registry (document/Commands.h): each row's
// work, undo kind and availability rule. Items whose work lives in another
// library (crop to the selection, export, the transparency dialogs, the
// option and text dialogs, the free transformations) get their rows there
// and stay disabled until then.
//
// The rules below are the items' own; the menu as a whole opens only on a
// true-colour image with no transparent colour while no tool dialog holds
// the main window (the shell's "MenuCalque" rule), and a sub-menu whose
// items are all off is off.
#include <string>

class TEditContext;

void InstallLayerCommands();

// "Nouveau" > "Ouvrir en tant que calque...", also for the image explorer:
// the file (asked for when FileName is empty, from InitialDir) becomes a new
// layer above the active one, centred in the visible part of the canvas, in
// one undo step (kind 17). False, with the document and its history
// untouched, when nothing was opened.
bool OpenImageAsLayer(TEditContext& Ctx, const std::string& FileName, const std::string& InitialDir);

