#pragma once
// The main window's way to the image explorer, which lives above the shell:
// the explorer's library installs it, and the main window asks it whether the
// explorer shows or scans, stops or repeats its scan, follows a renamed or
// deleted file, refreshes its folder buttons and takes the skin colours.
// Without one there is no explorer.
#include <string>

#include "platform/ScopedInstall.h"
#include "platform/Types.h"

class QWidget;

class TExplorerLink {
 public:
  virtual ~TExplorerLink() = default;
  virtual bool IsExplorerVisible() = 0;
  virtual bool IsExplorerScanning() = 0;
  virtual void StopScan() = 0;
  // Scans the current folder again (nothing before a folder was chosen).
  virtual void RescanFolder() = 0;
  // The item of that path (without regard to case) removed, or given the new path.
  virtual void RemoveFileItem(const std::string& FileName) = 0;
  virtual void RenameFileItem(const std::string& OldName, const std::string& NewName) = 0;
  // All false: only the button of the active image's folder.
  virtual void UpdateFolderButtons(bool All) = 0;
  // Its file list has the keyboard focus (the wheel then scrolls the list).
  virtual bool ListHasFocus() = 0;
  // Colour 3 for its panels, Dark for its lines.
  virtual void ApplySkinColours(TColor Color3, TColor Dark) = 0;
};

void InstallExplorerLink(TExplorerLink* Link);
TExplorerLink* CurrentExplorerLink();
using TScopedExplorerLink = TScopedInstall<TExplorerLink, InstallExplorerLink, CurrentExplorerLink>;
