#pragma once
// The export commands of the Tools and Layer menus ("Exportation en
// icône...", "Gif animé...", "Exporter le calque...") and the save options
// the main window asks for before each save.
class TMainForm;

// Adds the rows to the command registry and installs the save-options asker
// for Main. Call it before Main.WireCommands().
void InstallExportCommands(TMainForm& Main);
