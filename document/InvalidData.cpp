/*
 * Keeps one borrowed message box pointer and passes the document code's errors and warnings to it;
 * with none installed, both are dropped silently.
 */
#include "document/InvalidData.h"

std::string InvalidDataMessage = "Fichier de données invalide !";
namespace {
TErrorMessageBox* Installed = nullptr;
}  // namespace

void InstallErrorMessageBox(TErrorMessageBox* Box) { Installed = Box; }

TErrorMessageBox* CurrentErrorMessageBox() { return Installed; }

void ShowInvalidDataFileError() {
  if (Installed) Installed->ShowErrorMessage(InvalidDataMessage);
}

void ShowWarning(const std::string& Text) {
  if (Installed) Installed->ShowWarningMessage(Text);
}
