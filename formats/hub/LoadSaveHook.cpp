#include "formats/hub/LoadSaveHook.h"

#include "formats/hub/LoadSaveUi.h"

namespace {
TLoadSaveHook* gHook = nullptr;
TLoadSaveUi* gUi = nullptr;
}  // namespace

void InstallLoadSaveHook(TLoadSaveHook* hook) { gHook = hook; }
TLoadSaveHook* CurrentLoadSaveHook() { return gHook; }

void InstallLoadSaveUi(TLoadSaveUi* ui) { gUi = ui; }
TLoadSaveUi* CurrentLoadSaveUi() { return gUi; }
