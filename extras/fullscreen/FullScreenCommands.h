#pragma once
// The full-screen view's and the desktop wallpaper's place in the main
// window: the row of "Plein écran / Diaporama" (and its button), the slide
// show hook the main window's open and save roads call, and the wallpaper
// service, whose items are hidden where no desktop back end applies.
class TMainForm;

// Call it before Main.WireCommands(), after InstallToolsMenuCommands.
void InstallFullScreenCommands(TMainForm& Main);
