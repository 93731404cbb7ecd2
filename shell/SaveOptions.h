#pragma once
// The per-format options asked just before a file is written. The main
// window's before-save event asks the installed asker (a library above the
// shell makes the dialog); without one, every format keeps its defaults.
#include "formats/hub/SaveChoices.h"
#include "platform/ScopedInstall.h"

class TSaveOptionsAsker {
 public:
  virtual ~TSaveOptionsAsker() = default;
  // Shows the page and waits; false when cancelled (the save stops).
  virtual bool AskSaveOptions(TSaveOptionsPage Page, TSaveChoices& Choices) = 0;
};

void InstallSaveOptionsAsker(TSaveOptionsAsker* Asker);
TSaveOptionsAsker* CurrentSaveOptionsAsker();
using TScopedSaveOptionsAsker = TScopedInstall<TSaveOptionsAsker, InstallSaveOptionsAsker, CurrentSaveOptionsAsker>;
