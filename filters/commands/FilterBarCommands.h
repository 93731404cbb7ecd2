#pragma once
// The filter bar's own buttons (quick adjustments, flips and turns), the
// Filter menu's built-in textures and scan lines, and the items that open the
// shadow, contour, texture and frame dialogs, as rows of the command registry.
#include <span>
#include <string>

#include "document/Commands.h"

class TEditContext;

// One quick adjustment button: its pair's other button and its built-in hint.
struct TQuickAdjustButton {
  const char* Name;     // "BtnLumPlus"
  const char* Partner;  // "BtnLumMoins"
  const char* Hint;     // "Luminosité (+)", as the untranslated menus give it
};
std::span<const TQuickAdjustButton> QuickAdjustButtons();
// The hint the button shows now (it names its undo item); the built-in one
// without a main window or before the menus were translated.
std::string QuickAdjustHint(const TQuickAdjustButton& Button);

// A click on Button takes its partner's last step back instead of adjusting:
// the toggle flag is set, the current undo item is the active layer's and is
// named after the partner's hint.
bool IsQuickAdjustToggle(const TEditContext& Ctx, const TQuickAdjustButton& Button);

// The rows of the filter bar's buttons, then the Filter menu's items.
std::span<const TCommand> FilterBarCommands();
// Adds them to the registry; InstallFilterCommands calls it.
void InstallFilterBarCommands();
