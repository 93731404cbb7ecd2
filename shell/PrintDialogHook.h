#pragma once
// The print dialog lives in a library above the shell, which installs this
// hook; the main window frees the dialog through it when the preferences'
// print unit changes, so that it is made again in the new unit.
#include "platform/ScopedInstall.h"

class TPrintDialogHook {
 public:
  virtual ~TPrintDialogHook() = default;
  virtual void FreePrintDialog() = 0;
};

void InstallPrintDialogHook(TPrintDialogHook* Hook);
TPrintDialogHook* CurrentPrintDialogHook();
using TScopedPrintDialogHook = TScopedInstall<TPrintDialogHook, InstallPrintDialogHook, CurrentPrintDialogHook>;
