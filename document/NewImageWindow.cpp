/*
 * Holds one global host pointer without owning it; each install replaces the last.
 */
#include "document/NewImageWindow.h"

namespace {
TNewImageWindowHost* Installed = nullptr;
}  // namespace

void InstallNewImageWindowHost(TNewImageWindowHost* Value) { Installed = Value; }

TNewImageWindowHost* CurrentNewImageWindowHost() { return Installed; }
