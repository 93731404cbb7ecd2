#pragma once
// The full-screen slide show lives in a library above the shell, which
// installs this hook: the main window stops a running show when opening or
// saving a picture fails, and shows no hourglass while one runs.
#include "platform/ScopedInstall.h"

class TSlideShowHook {
 public:
  virtual ~TSlideShowHook() = default;
  virtual bool IsSlideShowRunning() = 0;
  virtual void StopSlideShow() = 0;
};

void InstallSlideShowHook(TSlideShowHook* Hook);
TSlideShowHook* CurrentSlideShowHook();
using TScopedSlideShowHook = TScopedInstall<TSlideShowHook, InstallSlideShowHook, CurrentSlideShowHook>;

// False, and nothing to stop, without a hook.
bool SlideShowRunning();
void StopRunningSlideShow();
