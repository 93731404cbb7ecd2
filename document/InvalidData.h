#pragma once
// The failure text of unreadable native files, and the program's message box
// as the document code shows its errors and warnings through it.
#include <string>

#include "platform/ScopedInstall.h"

// Replaced by the language loader with its translation.
extern std::string InvalidDataMessage;

// The program's message box for an error text (error kind, OK button alone,
// no title); the main window installs it, tests install a recorder.
// The warnings document code shows; the box words them (warning kind, OK).
enum class TDocumentWarning { NoPixels };

class TErrorMessageBox {
 public:
  virtual ~TErrorMessageBox() = default;
  virtual void ShowErrorMessage(const std::string& Text) = 0;
  // Warning kind, OK button alone; a box that knows one kind shows it as an error.
  virtual void ShowWarningMessage(const std::string& Text) { ShowErrorMessage(Text); }
};
void InstallErrorMessageBox(TErrorMessageBox* Box);
TErrorMessageBox* CurrentErrorMessageBox();
using TScopedErrorMessageBox = TScopedInstall<TErrorMessageBox, InstallErrorMessageBox, CurrentErrorMessageBox>;

// InvalidDataMessage in the message box.
void ShowInvalidDataFileError();
// Text as a warning in the message box; nothing without one.
void ShowWarning(const std::string& Text);
