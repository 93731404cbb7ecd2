/*
 * Keeps one unowned hook pointer and forwards the running query and the stop request to it while
 * it is set.
 */
#include "shell/SlideShow.h"

namespace {
TSlideShowHook* Installed = nullptr;
}  // namespace

void InstallSlideShowHook(TSlideShowHook* Hook) { Installed = Hook; }
TSlideShowHook* CurrentSlideShowHook() { return Installed; }

bool SlideShowRunning() { return Installed && Installed->IsSlideShowRunning(); }

void StopRunningSlideShow() {
  if (Installed) Installed->StopSlideShow();
}
