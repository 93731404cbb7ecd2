/*
 * Holds the current palette pointer without owning it; null until one is installed.
 */
#include "shell/ToolPaletteWindow.h"

namespace {
TToolPaletteWindow* Installed = nullptr;
}

void InstallToolPaletteWindow(TToolPaletteWindow* Palette) { Installed = Palette; }
TToolPaletteWindow* CurrentToolPaletteWindow() { return Installed; }
