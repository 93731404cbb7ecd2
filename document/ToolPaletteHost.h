#pragma once
// What document code asks of the tool palette. The palette implements it and
// installs it at start-up.
#include "platform/ScopedInstall.h"
#include "platform/Types.h"

class TToolPaletteHost {
 public:
  virtual ~TToolPaletteHost() = default;
  // The foreground (false) or background (true) colour.
  virtual TColor GetPaletteColor(bool Background) = 0;
};

void InstallToolPaletteHost(TToolPaletteHost* Host);
TToolPaletteHost* CurrentToolPaletteHost();
using TScopedToolPaletteHost = TScopedInstall<TToolPaletteHost, InstallToolPaletteHost, CurrentToolPaletteHost>;
