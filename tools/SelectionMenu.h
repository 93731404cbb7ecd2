#pragma once
// The Selection menu's commands, the selection pop-up's ("PopSel") and the
// image pop-up's shape menu ("PopImgForme"), as registry rows of the tools
// library, with the opening handlers of the shape menus and of the pop-up.
// The routines themselves live in document/SelectionEdit.h. The Selection
// menu's own opening rule is the shell's; each row's rule is the item's for
// shortcuts and copies.
#include <string>

class TEditContext;
class TMainForm;

// Rows for Main (the main window the rows act on), before Main.WireCommands().
void InstallSelectionCommands(TMainForm& Main);

// "Enregistrer la forme...": the save dialog proposes "Selection" and a
// counter of the run ("Selection01.qds" first), which grows with each file
// written; a cancelled dialog writes nothing and keeps it.
std::string NextShapeFileName();
void ResetShapeFileCounter();
