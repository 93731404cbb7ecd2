/*
 * Holds the current hook pointer without owning it; null until one is installed.
 */
#include "shell/UnitDialogs.h"

namespace {
TUnitDialogsHook* Installed = nullptr;
}  // namespace

void InstallUnitDialogsHook(TUnitDialogsHook* Hook) { Installed = Hook; }

TUnitDialogsHook* CurrentUnitDialogsHook() { return Installed; }
