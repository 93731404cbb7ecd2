/*
 * Keeps the installed event handler and user interface as plain pointers that are never deleted
 * here, and passes load and save events to the handler.
 */
#include "formats/hub/LoadSaveHook.h"

#include "formats/hub/LoadSaveUi.h"

namespace {
TLoadSaveHook* gHook = nullptr;
TLoadSaveUi* gUi = nullptr;
}  // namespace

void InstallLoadSaveHook(TLoadSaveHook* hook) { gHook = hook; }
TLoadSaveHook* CurrentLoadSaveHook() { return gHook; }

bool RaiseLoadSaveEvent(TPersistent* picture, const std::string& fileName, TLoadSaveEvent event, bool quiet) {
  if (quiet || !gHook) return true;
  // A handler that leaves ok untouched therefore agrees.
  bool ok = true;
  gHook->LoadSaveEvent(picture, fileName, event, ok);
  return ok;
}

void InstallLoadSaveUi(TLoadSaveUi* ui) { gUi = ui; }
TLoadSaveUi* CurrentLoadSaveUi() { return gUi; }
