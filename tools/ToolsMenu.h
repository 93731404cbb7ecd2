#pragma once
// The Tools menu's own commands and the opening rules of the image pop-up
// ("PopImg") and of the window area's pop-up ("PopForm"). The items whose
// whole work is a tool window (explorer, batch, icon export, animated GIF,
// scanning, full screen) get their rows from the libraries that build it.
#include <string>

#include "shell/MainRules.h"

class TMainForm;

// The rows of "Définir comme papier peint", "Gestionnaire d'images",
// "Naviguer dans le dossier" and "Ouvrir avec le programme associé" go to
// the command registry for Main, and the two pop-ups get their opening
// rules. Call it before Main.WireCommands().
void InstallToolsMenuCommands(TMainForm& Main);

// The folder navigation: the active picture replaced, in its window, by the
// first (0), previous (1), next (2) or last (3) picture file of its folder,
// not remembered among the recent files. With Loop (the full-screen view's
// "Boucler"), "previous" from the first file takes the last one and "next"
// from the last file the first one. The active window's save prompt comes
// first; Cancel stops. True when a file was opened.
bool NavigateFolder(TMainForm& Main, int Which, bool Loop);

// The file operations on the active picture's file (Operation a
// TImageFileOperation; Caption the item's cleaned caption). All but the trash
// ask to save the active picture first, and Cancel stops them.
void ActiveImageFileOperation(TMainForm& Main, int Operation, const std::string& Caption);

// The pop-ups' item states when they open. "PopImg": "Enregistrer" as the
// save button, "Copier" on a visible picture layer, "Copier avec fusion" with
// several layers, "Coller" with a picture on the clipboard on a true-colour
// image whose background has no transparent colour, "Défaire" and "Refaire"
// as the undo and redo buttons, captioned like their hints. "PopForm":
// "Coller en tant qu'image" with a picture on the clipboard, "Fermer tout" and
// "Réorganiser tout" with an image window, "Numériser..." when scanning is
// possible.
TMenuStates ImagePopupStates(const TMenuContext& C);
TMenuStates FormPopupStates(const TMenuContext& C);
