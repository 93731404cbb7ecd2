/*
 * Keeps one host pointer, never deleted here and null until installed.
 */
#include "document/CommandHost.h"

namespace {
TCommandHost* Installed = nullptr;
}  // namespace

void InstallCommandHost(TCommandHost* Host) { Installed = Host; }

TCommandHost* CurrentCommandHost() { return Installed; }
