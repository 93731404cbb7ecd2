#pragma once
// What the filter commands ask of the tool palette: its secondary
// (background) colour, which fills what a deformation leaves uncovered. The
// tool palette installs it; until then white stands in.
#include "platform/ScopedInstall.h"
#include "platform/Types.h"

class TToolColors {
 public:
  virtual ~TToolColors() = default;
  virtual TColor BackgroundColor() = 0;
};

void InstallToolColors(TToolColors* Colors);
TToolColors* CurrentToolColors();
using TScopedToolColors = TScopedInstall<TToolColors, InstallToolColors, CurrentToolColors>;

// The installed palette's background colour, or white.
TColor ToolBackgroundColor();
