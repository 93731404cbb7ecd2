#pragma once
// The filter bar's own buttons (quick adjustments, flips and turns), the
// Filter menu's built-in textures and scan lines, and the items that open the
// shadow, contour, texture and frame dialogs, as rows of the command registry.
#include <span>

#include "document/Commands.h"

// The rows of the filter bar's buttons, then the Filter menu's items.
std::span<const TCommand> FilterBarCommands();
// Adds them to the registry; InstallFilterCommands calls it.
void InstallFilterBarCommands();
