#pragma once
// The open/save event protocol: one installed handler sees every read and
// write of the hub, may veto it (Ok = false before load, after load or
// before save) and may configure the picture object it is given.
#include <string>

#include "platform/Graphic.h"

enum TLoadSaveEvent { leBeforeLoad = 0, leAfterLoad = 1, leBeforeSave = 2, leAfterSave = 3, leFailure = 4 };

class TLoadSaveHook {
 public:
  virtual ~TLoadSaveHook() = default;
  // picture: the picture object, the document of a native save, or nullptr
  // (failure events and the registry road's before-load event).
  virtual void LoadSaveEvent(TPersistent* picture, const std::string& fileName, TLoadSaveEvent event,
                             bool& ok) = 0;
};

// The handler is owned by its installer, which installs it around each open
// or save (nullptr removes it).
void InstallLoadSaveHook(TLoadSaveHook* hook);
TLoadSaveHook* CurrentLoadSaveHook();

// Raises an event to the handler: ok as the handler left it; true without a
// handler or in quiet mode.
bool RaiseLoadSaveEvent(TPersistent* picture, const std::string& fileName, TLoadSaveEvent event, bool quiet);

// Installs a handler for its lifetime and puts the previous one back.
class TScopedLoadSaveHook {
 public:
  explicit TScopedLoadSaveHook(TLoadSaveHook* hook) : FPrevious(CurrentLoadSaveHook()) { InstallLoadSaveHook(hook); }
  ~TScopedLoadSaveHook() { InstallLoadSaveHook(FPrevious); }
  TScopedLoadSaveHook(const TScopedLoadSaveHook&) = delete;
  TScopedLoadSaveHook& operator=(const TScopedLoadSaveHook&) = delete;

 private:
  TLoadSaveHook* FPrevious;
};
