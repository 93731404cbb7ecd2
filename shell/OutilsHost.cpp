/*
 * Holds the installed palette host, not owned, null until set.
 */
#include "shell/OutilsHost.h"

namespace {
TOutilsHost* Installed = nullptr;
}

void InstallOutilsHost(TOutilsHost* Host) { Installed = Host; }
TOutilsHost* CurrentOutilsHost() { return Installed; }
