/*
 * Keeps one process-wide pointer to the installed question object, without owning it.
 */
#include "document/LossyStepQuestion.h"

namespace {
TLossyStepQuestion* Installed = nullptr;
}  // namespace

void InstallLossyStepQuestion(TLossyStepQuestion* Value) { Installed = Value; }

TLossyStepQuestion* CurrentLossyStepQuestion() { return Installed; }
