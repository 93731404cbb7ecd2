#pragma once
// What the dialog bases and the message box need of the main window. The main
// window installs it at start-up; until then the dialogs behave as if there
// were no main window. Tests install fakes.
#include "platform/ScopedInstall.h"

class QWidget;

class TDialogHost {
 public:
  virtual ~TDialogHost() = default;
  // The main window, for centring and window ownership; nullptr when none.
  virtual QWidget* MainWindow() = 0;
  // The window owning the images' mouse input, and the dialog receiving picked colours.
  virtual QWidget* ActiveToolDialog() = 0;
  virtual QWidget* AttachedDialog() = 0;
  virtual void SetActiveToolDialog(QWidget* Dialog) = 0;
  virtual void SetAttachedDialog(QWidget* Dialog) = 0;
  // A dialog that disables the main window while shown; nullptr ends it.
  virtual void SetModalLikeDialog(QWidget* Dialog) = 0;
  // Paints the active image view's pending updates at once.
  virtual void UpdateActiveImageNow() = 0;
};

void InstallDialogHost(TDialogHost* Host);
TDialogHost* CurrentDialogHost();
using TScopedDialogHost = TScopedInstall<TDialogHost, InstallDialogHost, CurrentDialogHost>;
