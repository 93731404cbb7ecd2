#pragma once
// The tool palette's two colours, read by document commands that paint with
// them. The tool palette implements it and installs it at start-up; without
// one the colours are black (foreground) and white (background).
#include "platform/ScopedInstall.h"
#include "platform/Types.h"

class TPaletteColorSource {
 public:
  virtual ~TPaletteColorSource() = default;
  virtual TColor GetPaletteColor(bool Background) = 0;
};

void InstallPaletteColorSource(TPaletteColorSource* Source);
TPaletteColorSource* CurrentPaletteColorSource();
using TScopedPaletteColorSource =
    TScopedInstall<TPaletteColorSource, InstallPaletteColorSource, CurrentPaletteColorSource>;

// The installed source's colour, or the default.
TColor GetPaletteColor(bool Background);
