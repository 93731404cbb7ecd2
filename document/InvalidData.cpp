#include "document/InvalidData.h"

std::string InvalidDataMessage = "Fichier de données invalide !";
std::function<void(const std::string& Text)> ShowErrorMessageHook;

void ShowInvalidDataFileError() {
  if (ShowErrorMessageHook) ShowErrorMessageHook(InvalidDataMessage);
}
