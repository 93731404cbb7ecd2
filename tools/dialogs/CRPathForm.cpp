/*
 * Lays the inherited stroke and fill controls out again for a path and overrides the base dialog's
 * hooks so that drawing goes to that path. ShowCRPathForm must set Path and open the cycle before
 * show(), since PrepareShow reads both. Path is then the shared state: Draw does nothing once it
 * is null, and it is let go in DoHide on a cancel or in ConfirmCommand after OK.
 */
#include "tools/dialogs/CRPathForm.h"

#include <QGroupBox>

#include "document/EditContext.h"
#include "document/PathControl.h"
#include "document/UndoRoad.h"
#include "platform/Text.h"
#include "platform/qt/Forms.h"
#include "shell/ActiveEditContext.h"
#include "tools/stroke/PathStrokeFill.h"
#include "widgets/ColorEdit.h"
#include "widgets/SpinEdits.h"

namespace {
// A QPointer turns null when its widget is destroyed, so data() gives the live dialog or null.
QPointer<TCRPathForm> Kept;
}  // namespace

TCRPathForm::TCRPathForm(QWidget* Parent) : TCRForm(Parent) {
  setObjectName("CRPathForm");
  SetClientSize(306, 414);
  for (QWidget* W : {static_cast<QWidget*>(CBLisser), static_cast<QWidget*>(CBMotif2),
                     static_cast<QWidget*>(EdiMotif2), static_cast<QWidget*>(SBMotif2)})
    W->hide();
  SetBounds(GroupBox1, 8, 6, 290, 104);
  SetBounds(GroupBox2, 8, 118, 290, 150);
  SetBounds(ColorEdit2, 80, 42, 146, 21);
  SetBounds(SB2, 234, 41, 23, 22);
  SetBounds(CmbStyle, 80, 70, 146, 21);
  SetBounds(CBMotif, 12, 100, 200, 17);
  SetBounds(EdiMotif, 12, 120, 244, 21);
  SetBounds(SBMotif, 260, 120, 22, 21);
  SetBounds(ColorEdit1, 80, 42, 146, 21);
  SetBounds(SB1, 234, 41, 23, 22);
  LblOpacite->move(Scaled(this, 16), Scaled(this, 278));
  SetBounds(TBOpacite, 12, 296, 282, 28);
  TBOpacite->setPageStep(5);
  TBOpacite->setTickInterval(5);
  TBOpacite->setTickPosition(QSlider::TicksBelow);
  SetBounds(CBPreview, 16, 340, 120, 17);
  SetBounds(BApercu, 100, 376, 62, 25);
  SetBounds(BOk, 168, 376, 62, 25);
  SetBounds(BAnnuler, 236, 376, 62, 25);
  CBLisser->setChecked(false);
  CBMotif2->setChecked(false);
  ExtraParamCount = 2;
}

void TCRPathForm::PrepareShow() {
  TEditContext* Ctx = Cycle.Context();
  CBRempl->setEnabled(Path && PathFillable(*Path));
  if (!Path) return;
  // The path stays as it is while the dialog holds the image: a click picks a colour.
  Path->SetEditMode(0);
  if (!Ctx) return;
  PathBounds = PathLayerBounds(*Ctx, *Path);
  SetPathUndoRegion(*Ctx, PathUndoRegion(*Ctx, *Path, CBContour->isChecked(), SELargeur->Value()));
}

void TCRPathForm::Draw(TEditContext& Ctx, const TStrokeFillSettings& S) {
  if (!Path) return;
  TStrokeFillSettings Own = S;
  // Draws from a copy with both entries forced to 0, since the controls behind them are hidden and
  // the user could not switch them off.
  Own.Values.Set("Lisser", 0);
  Own.Values.Set("Motif2", 0);
  DrawPathStrokeFill(Ctx, *Path, Own);
}

void TCRPathForm::ConfirmCommand() {
  Cycle.Confirm(CommandName, this, -1, nullptr);
  Path = nullptr;
}

void TCRPathForm::DoHide() {
  if (SuspendShowHide) return;
  TCRForm::DoHide();
  // Ends the mode 0 set by PrepareShow; the mode becomes 3 whatever it was before.
  if (Path) Path->SetEditMode(3);
  // OK draws once more after the dialog hid, then lets the path go.
  if (!Confirmed) Path = nullptr;
}

TCRPathForm* ShowCRPathForm(TPathControl& Path, const std::string& Name) {
  TCRPathForm* Dialog = Kept.data();
  CreateDialogOnce(Dialog);
  Kept = Dialog;
  Dialog->Path = &Path;
  Dialog->CommandName = Name;
  Dialog->Cycle.Open(ActiveEditContext(), ukImageMaskGrown, Name);
  Dialog->show();
  return Dialog;
}

TCRPathForm* CRPathForm() { return Kept.data(); }
