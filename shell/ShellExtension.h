#pragma once
// The optional shell extension: a library in the plug-in folder whose own
// registration entries install or remove the desktop's thumbnailer of the
// native files for the user.
#include <string>

class QAction;

// The library file exists in the plug-in folder (empty: no plug-in folder).
bool ShellExtensionPresent(const std::string& PluginFolder);
// The thumbnailer entry the library writes exists.
bool IsShellExtensionRegistered();
// Loads the library and calls its registration (Register) or unregistration
// entry; true when the entry exists and answers 0. A library that cannot be
// loaded shows "Fichier de données invalide !" with ShowError.
bool RegisterShellExtension(const std::string& PluginFolder, bool Register, bool ShowError);
// The menu item's command: registers or removes as the tick wishes; on
// success the tick follows.
void MenuExtensionShellClick(QAction* Item, const std::string& PluginFolder);
