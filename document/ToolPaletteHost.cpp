/*
 * Keeps the installed palette host in one pointer, null until set.
 */
#include "document/ToolPaletteHost.h"

namespace {
TToolPaletteHost* Installed = nullptr;
}  // namespace

void InstallToolPaletteHost(TToolPaletteHost* Host) { Installed = Host; }

TToolPaletteHost* CurrentToolPaletteHost() { return Installed; }
