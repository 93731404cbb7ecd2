/*
 * Finds, loads and calls the shell extension library in the plug-in folder. The menu command
 * passes its tick to RegisterShellExtension, which picks the matching entry point. Whether the
 * extension is registered is judged separately, by the thumbnailer entry's file on disk.
 */
#include "shell/ShellExtension.h"

#include <QAction>

#include "platform/DesktopThumbnailer.h"
#include "platform/DynLib.h"
#include "platform/Files.h"
#include "widgets/LibLang.h"
#include "widgets/MyMsgDlg.h"

namespace {

std::string LibraryPath(const std::string& pluginFolder) {
  return IncludeTrailingPathDelimiter(pluginFolder) + ShellExtensionLibraryName;
}

using TRegisterEntry = int (*)();

}  // namespace

bool ShellExtensionPresent(const std::string& PluginFolder) {
  return !PluginFolder.empty() && FileExists(LibraryPath(PluginFolder));
}

bool IsShellExtensionRegistered() {
  const std::string entry = ThumbnailerEntryPath();
  return !entry.empty() && FileExists(entry);
}

bool RegisterShellExtension(const std::string& PluginFolder, bool Register, bool ShowError) {
  TDynLib library;
  if (PluginFolder.empty() || !library.Open(LibraryPath(PluginFolder))) {
    if (ShowError) ShowMessageBox(GetShpMsgStreamError, mtError, mbOK);
    return false;
  }
  const auto entry = library.Function<TRegisterEntry>(Register ? "DllRegisterServer" : "DllUnregisterServer");
  // A missing entry point gives false without a message, even with ShowError.
  return entry && entry() == 0;
}

void MenuExtensionShellClick(QAction* Item, const std::string& PluginFolder) {
  if (!Item) return;
  // A checkable item has already toggled its tick when the command runs.
  const bool wished = Item->isChecked();
  const bool ok = RegisterShellExtension(PluginFolder, wished, true);
  // On failure the tick returns to its state before the click.
  Item->setChecked(ok ? wished : !wished);
}
