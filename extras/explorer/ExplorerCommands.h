#pragma once
// The registry rows of Tools > "Explorateur d'images" (and its button) and of
// File > "Propriétés de l'image".
class TMainForm;
class TNewImgForm;
class TPropForm;

// Call before Main.WireCommands().
void InstallExplorerCommands(TMainForm& Main);

// "Explorateur d'images": makes the explorer on first use; while it scans,
// stops the scan and keeps it shown; otherwise shows or hides it.
void MenuExploreClick(TMainForm& Main);
// "Propriétés de l'image" for Window, shown until closed.
void MenuFichierInfosClick(TMainForm& Main, TNewImgForm& Window);
// The dialog File > "Propriétés de l'image" last showed; null before.
TPropForm* ImagePropertiesDialog();
