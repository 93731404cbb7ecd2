#pragma once
// What the command road asks of the main window around a command: repaints,
// the selection, the state of the commands and the status bar, the busy
// state. The main window implements it and installs it at start-up.
#include <string>

#include "platform/ScopedInstall.h"

class TCommandHost {
 public:
  virtual ~TCommandHost() = default;
  // Paints the pending updates of every image window.
  virtual void UpdateImageViews() = 0;
  virtual void HideSelection() = 0;
  // The active window's selection shown, with its grips and status.
  virtual void ShowSelection() = 0;
  // Repaints the active view.
  virtual void InvalidateImage() = 0;
  // After a command: the active layer's thumbnail and the before-copies.
  virtual void AfterCommandRefresh() = 0;
  // The canvas changed: zoom, status bar, selection and layers palette anew.
  virtual void ResetAfterImageChange() = 0;
  virtual void UpdateUndoCommands() = 0;
  virtual void UpdateCommandStates() = 0;
  virtual void UpdateStatusInfo() = 0;
  // False (after a beep or a message) while a tool holds the image.
  virtual bool CheckCommandAllowed() = 0;
  // Empty Text: the default busy text.
  virtual void BeginBusy(const std::string& Text, bool Hourglass) = 0;
  virtual void EndBusy() = 0;
};

void InstallCommandHost(TCommandHost* Host);
TCommandHost* CurrentCommandHost();
using TScopedCommandHost = TScopedInstall<TCommandHost, InstallCommandHost, CurrentCommandHost>;

// Busy (the default text unless one is given, hourglass) from here to the
// end of the scope, on every way out; nothing without a host.
class TBusy {
 public:
  explicit TBusy(TCommandHost* Host, const std::string& Text = "") : FHost(Host) {
    if (FHost) FHost->BeginBusy(Text, true);
  }
  ~TBusy() {
    if (FHost) FHost->EndBusy();
  }
  TBusy(const TBusy&) = delete;
  TBusy& operator=(const TBusy&) = delete;

 private:
  TCommandHost* FHost;
};
