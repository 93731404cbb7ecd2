#pragma once
// The dialogs drawn in the preferences' measurement unit (image size, canvas
// size, new image, fit within limits) live in a library above the shell,
// which installs this hook; the main window frees them through it when the
// unit changes, so that they are made again in the new one.
#include "platform/ScopedInstall.h"

class TUnitDialogsHook {
 public:
  virtual ~TUnitDialogsHook() = default;
  virtual void FreeImageUnitDialogs() = 0;
};

void InstallUnitDialogsHook(TUnitDialogsHook* Hook);
TUnitDialogsHook* CurrentUnitDialogsHook();
using TScopedUnitDialogsHook = TScopedInstall<TUnitDialogsHook, InstallUnitDialogsHook, CurrentUnitDialogsHook>;
