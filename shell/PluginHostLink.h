#pragma once
// The main window's way to the plug-in host, which lives above the shell:
// the host installs it before the main window is made, and the window asks
// it for the scan, the plug-in list, whether a library is loaded and where
// clicks on the image go. Without one, no plug-in is present.
#include <string>
#include <vector>

#include "platform/Input.h"
#include "platform/ScopedInstall.h"
#include "platform/Types.h"
#include "shell/PreferencesTargets.h"

class TMainForm;

class TPluginHostLink {
 public:
  virtual ~TPluginHostLink() = default;
  // Registers the plug-ins of Folder's tree, gives them their menu items,
  // About items and toolbar buttons; the number of buttons.
  virtual int Start(TMainForm& Main, const std::string& Folder) = 0;
  virtual std::vector<TPluginEntry> Plugins() = 0;
  // "8bf.qdl" is in the plug-in folder.
  virtual bool HasEightBfHost() = 0;
  virtual bool LibraryLoaded() = 0;
  // A press on the image while a plug-in runs: image point, 0 left or 1 right.
  virtual void SendPoint(TPoint Point, int Button) = 0;
  virtual void SendColor(TColor Color) = 0;
  // The toolbar buttons follow their plug-ins' requirements.
  virtual void EnableButtons() = 0;
};

void InstallPluginHostLink(TPluginHostLink* Link);
TPluginHostLink* CurrentPluginHostLink();
using TScopedPluginHostLink = TScopedInstall<TPluginHostLink, InstallPluginHostLink, CurrentPluginHostLink>;
