#pragma once
// The failure text of unreadable native files and the message box that shows it.
#include <string>

#include "platform/ScopedInstall.h"

// Replaced by the language loader with its translation.
extern std::string InvalidDataMessage;

// The program's message box for an error text (error kind, OK button alone,
// no title); the main window installs it, tests install a recorder.
class TErrorMessageBox {
 public:
  virtual ~TErrorMessageBox() = default;
  virtual void ShowErrorMessage(const std::string& Text) = 0;
};
void InstallErrorMessageBox(TErrorMessageBox* Box);
TErrorMessageBox* CurrentErrorMessageBox();
using TScopedErrorMessageBox = TScopedInstall<TErrorMessageBox, InstallErrorMessageBox, CurrentErrorMessageBox>;

// InvalidDataMessage in the message box.
void ShowInvalidDataFileError();
