#pragma once
// What the preferences change beyond their own settings: the tool palette's
// place and colours, the dialogs drawn in the measurement units (new image,
// image size, canvas size; print), the plug-in host's list, the image
// explorer's and the main window's colours. The main window installs it and
// reaches the palette through its window interface; without one the plug-in
// list is empty and the rest is skipped.
#include <string>
#include <vector>

#include "platform/ScopedInstall.h"
#include "platform/Types.h"

struct TPluginEntry {
  std::string Name;      // "group|item"
  std::string FileName;  // with its folder
};

class TPreferencesTargets {
 public:
  virtual ~TPreferencesTargets() = default;
  // 0 floating, 1 docked left, 2 docked right.
  virtual void SetToolsAlignment(int Alignment) = 0;
  // Freed, so that they are created again in the new unit.
  virtual void FreeImageUnitDialogs() = 0;
  virtual void FreePrintDialog() = 0;
  // The plug-in host's plug-ins, in its order.
  virtual std::vector<TPluginEntry> Plugins() = 0;
  // The external 8BF host plug-in exists in the plug-in folder.
  virtual bool HasEightBfHost() = 0;
  // The tool palette, the explorer, the main window's background, the tool
  // and plug-in panels and the zoom box.
  virtual void ApplySkinColours(TColor Color1, TColor Color2, TColor Color3, TColor Dark) = 0;
};

void InstallPreferencesTargets(TPreferencesTargets* Targets);
TPreferencesTargets* CurrentPreferencesTargets();
using TScopedPreferencesTargets =
    TScopedInstall<TPreferencesTargets, InstallPreferencesTargets, CurrentPreferencesTargets>;
