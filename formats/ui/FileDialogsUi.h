#pragma once
// The hub's windowing needs met on Qt: the program's message box, the picture
// open dialog with its preview, the save dialogs (translucent, or following the
// chosen type's extension) and the handling of pending events after a dialog.
// The main window installs one at start-up (InstallLoadSaveUi).
#include "formats/hub/LoadSaveUi.h"

class QWidget;

class TFileDialogsUi : public TLoadSaveUi {
 public:
  int ShowMessageBox(const std::string& text, int kind, int buttons) override;
  bool ExecuteOpenDialog(TFileDialogRequest& request) override;
  bool ExecuteSaveDialog(TFileDialogRequest& request) override;
  void ProcessMessages() override;
};
