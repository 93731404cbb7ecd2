/*
 * Keeps the current asker in a function-local static, null at first; each install overwrites the
 * last.
 */
#include "shell/SaveOptions.h"

namespace {
TSaveOptionsAsker*& Installed() {
  static TSaveOptionsAsker* Asker = nullptr;
  return Asker;
}
}  // namespace

void InstallSaveOptionsAsker(TSaveOptionsAsker* Asker) { Installed() = Asker; }
TSaveOptionsAsker* CurrentSaveOptionsAsker() { return Installed(); }
