#pragma once
// The program's one colour dialog, which the main window shows for the tool
// palette; the colour edits of the dialogs open it too. Until the main window
// installs it, a swatch click drops the palette instead.
#include "platform/ScopedInstall.h"
#include "platform/Types.h"

class TColorDialogHost {
 public:
  virtual ~TColorDialogHost() = default;
  // Shows the dialog on Color; true and the chosen colour on OK.
  virtual bool ExecuteColorDialog(TColor& Color) = 0;
};

void InstallColorDialogHost(TColorDialogHost* Host);
TColorDialogHost* CurrentColorDialogHost();
using TScopedColorDialogHost = TScopedInstall<TColorDialogHost, InstallColorDialogHost, CurrentColorDialogHost>;
