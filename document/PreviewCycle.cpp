/*
 * Runs a dialog's command as a repeatable preview over one undo snapshot. Open takes the context
 * and starts the undo item; each round is then Restart, the dialog's own work and Finish, until
 * Confirm keeps the result or Cancel drops it. Applied links the steps: it tells Restart, TakeBack
 * and Cancel whether there is a preview to take back.
 */
#include "document/PreviewCycle.h"

#include "document/CommandHost.h"
#include "document/MyImageLayered.h"
#include "document/SelMask.h"

namespace {

// The undo kinds whose commands change the active layer alone.
bool ChangesActiveLayerOnly(int Kind) {
  return (Kind >= ukLayerWhole && Kind <= ukImageMaskPaint) || Kind == ukLayerOptions || Kind == ukTextOptions;
}

}  // namespace

TPreviewCycle::TPreviewCycle() = default;
TPreviewCycle::~TPreviewCycle() = default;

void TPreviewCycle::Open(std::unique_ptr<TEditContext> Ctx, int Kind, const std::string& Name) {
  // The old edit goes before its context, as it was built on that context's document.
  FEdit.reset();
  FCtx = std::move(Ctx);
  if (FCtx && ChangesActiveLayerOnly(Kind)) FEdit = std::make_unique<TActiveLayerEdit>(FCtx->Document);
  if (FCtx && Kind >= 0) BeginUndoableAction(*FCtx, TUndoKind(Kind), Name);
}

void TPreviewCycle::Restart(bool Always) {
  if ((Applied || Always) && FCtx) RestoreFromSnapshot(*FCtx);
}

void TPreviewCycle::Finish(bool Clip) {
  if (FCtx) {
    if (Clip) RestoreOutsideSelection(*FCtx, 1);
    if (FCtx->Window) FCtx->Window->InvalidateImage();
  }
  Dirty = false;
  Applied = true;
}

void TPreviewCycle::TakeBack() {
  if (Applied && FCtx) {
    RestoreFromSnapshot(*FCtx);
    if (FCtx->Window) FCtx->Window->InvalidateImage();
  }
  Applied = false;
  Dirty = true;
}

void TPreviewCycle::Confirm(const std::string& Name, const void* Sender, int RepeatKind, TRepeatHandler Handler) {
  if (Handler && FCtx)
    RememberLastCommand(*FCtx, Name, Sender, RepeatKind, std::move(Handler));
  else
    ForgetLastCommand();
  FEdit.reset();
  if (FCtx && FCtx->Window) FCtx->Window->AfterCommandRefresh();
}

void TPreviewCycle::Cancel() {
  FEdit.reset();
  // Reads Applied, so it must run before the flag is cleared below.
  if (FCtx) CancelCommand(*FCtx, Applied);
  Applied = false;
}
