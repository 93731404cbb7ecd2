#pragma once
// The main window's items that run the filter library's commands: every
// direct command of the Filter and Adjust menus and the items that open the
// filter dialogs built so far (Edit > "Répéter" is the shell's). Called
// once, after the main window is created; items of dialogs not built yet
// keep no command.
class TMainForm;

void InstallFilterMenuCommands(TMainForm& Main);
