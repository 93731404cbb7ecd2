#pragma once
// Asking the user before a step that cannot keep everything the document
// holds. The main window implements it with its message box and installs it
// at start-up; without one the step goes ahead.
#include "platform/ScopedInstall.h"

class TLossyStepQuestion {
 public:
  virtual ~TLossyStepQuestion() = default;
  // Before a whole-image flip or turn: the text layers become picture layers
  // (their text can no longer be edited). True to go ahead.
  virtual bool ConfirmTextLayersToPictures() = 0;
};

void InstallLossyStepQuestion(TLossyStepQuestion* Question);
TLossyStepQuestion* CurrentLossyStepQuestion();
using TScopedLossyStepQuestion =
    TScopedInstall<TLossyStepQuestion, InstallLossyStepQuestion, CurrentLossyStepQuestion>;
