/*
 * Holds one hook pointer, null until installed; a later install replaces it.
 */
#include "shell/PrintDialogHook.h"

namespace {
TPrintDialogHook* Installed = nullptr;
}  // namespace

void InstallPrintDialogHook(TPrintDialogHook* Hook) { Installed = Hook; }

TPrintDialogHook* CurrentPrintDialogHook() { return Installed; }
