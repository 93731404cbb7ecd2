#pragma once
// The preview cycle of a dialog that previews its command on the document,
// against the undo snapshot the command's item holds: each preview first
// puts the snapshot back, applies, puts back the pixels outside the
// selection and repaints; OK keeps the result and records Repeat; any other
// close cancels through CancelCommand; Reset and the live box's unchecking
// take the preview back; Repeat opens a new item on the window shown now.
// The dialog owns the controls and the work; the cycle owns the context the
// command runs on and the two flags.
#include <memory>
#include <string>

#include "document/EditContext.h"
#include "document/LastFilter.h"
#include "document/UndoRoad.h"

class TActiveLayerEdit;

class TPreviewCycle {
 public:
  TPreviewCycle();
  ~TPreviewCycle();

  bool Applied = false;  // the image shows a result of this dialog over the snapshot
  bool Dirty = false;    // the parameters changed since the last application

  // The command's context; null before Open.
  TEditContext* Context() const { return FCtx.get(); }
  // The command runs on Ctx: its undo item of Kind (none when negative)
  // opens, named Name; the flags are the dialog's to set when it shows.
  void Open(std::unique_ptr<TEditContext> Ctx, int Kind, const std::string& Name);
  // Before an application: the last preview taken back; with Always, the
  // snapshot written back whether or not a preview is shown.
  void Restart(bool Always = false);
  // After an application: the pixels outside the selection put back (Clip),
  // a repaint; applied and clean.
  void Finish(bool Clip);
  // The preview taken back (Reset, live preview unchecked): the snapshot
  // written back and repainted; nothing applied, the parameters dirty.
  void TakeBack();
  // OK: the result kept. With a handler, Repeat remembers Name, Sender and
  // Kind; without one Repeat is forgotten. Then the after-command refresh.
  void Confirm(const std::string& Name, const void* Sender, int RepeatKind, TRepeatHandler Handler);
  // Any other close: the command cancelled, its snapshot written back when a
  // preview was applied; nothing applied.
  void Cancel();

 private:
  std::unique_ptr<TEditContext> FCtx;
  // From Open to the close when the command changes only the active layer.
  std::unique_ptr<TActiveLayerEdit> FEdit;
};
