/*
 * Offers the lens effect through two commands that share one parameter record: the menu row opens
 * the dialog, and LensApplyCommand changes the pixels. The dialog draws its thumbnail from a
 * preview source built in AfterShow, using the faster bilinear sampling, while OK closes it and
 * runs the pixel command with Lagrange sampling. Both paths take their strength through
 * LensFactor, so preview and result use the same deformation.
 */
#include "tools/dialogs/LensForm.h"

#include <QPointer>
#include <memory>

#include "document/Calque.h"
#include "document/Commands.h"
#include "document/EditContext.h"
#include "filters/commands/FilterCommands.h"
#include "filters/dialogs/FilterDialogs.h"
#include "platform/Text.h"
#include "platform/qt/Controls.h"
#include "platform/qt/Forms.h"
#include "raster/effects/Distortions24.h"
#include "shell/ActiveEditContext.h"
#include "shell/MainForm.h"
#include "widgets/ColorEdit.h"
#include "widgets/DlgEx.h"
#include "widgets/LangEntries.h"

namespace {

constexpr TSamplingMode smBilinear = 1, smLagrange = 4;

const char* const LensItem = "MenuFiltreSphere";
const char* const LensCaption = "Sphérisation / Lentille...";

bool LayerMasked(const TEditContext& Ctx) {
  const TLayerItem* L = Ctx.Layer();
  return L && !L->Mask.Empty();
}

void LensWork(TCommandWork& Work) {
  LensLayer(Work.Ctx, Work.Values.Get("Amount"), TColor(Work.Values.Color("Colour")));
}

void OpenLens(TCommandWork&) {
  // A translucent dialog must show the image as it is now.
  if (auto* Main = qobject_cast<TMainForm*>(DialogOwnerWindow())) Main->UpdateImageViewsIfAlphaBlend();
  ShowLensForm();
}

const TCommand Rows[] = {
    {LensItem, LensCaption, nullptr, TCommandNaming::Item, nullptr, false, ukImageMask, OpenLens,
     PixelCommandsAvailable, TCommandRoad::Dialog, LensParams},
};

}  // namespace

// The factor falls by 0.05 per step and stays positive over the slider's range. It would still be
// 0.03 at 23 but -0.02 at 24, so a longer range needs another formula.
double LensFactor(int Strength) { return 1.33 - (Strength + 3) / 20.0; }

void LensLayer(TEditContext& Ctx, int Strength, TColor Colour) {
  const TRect W = Ctx.WorkRect();
  const double F = LensFactor(Strength);
  // The lambda uses the colour and sampling mode it is handed, not Colour and smLagrange directly,
  // so TransformThroughMask decides what each call paints with.
  TransformThroughMask(Ctx, Colour, smLagrange, [&](const TBitmap& S, TBitmap& T, TColor C, TSamplingMode M) {
    TransformLens(S, T, C, F, W, M);
  });
}

const TFilterParams& LensParams() {
  static const TFilterParams P = [] {
    TFilterParams R;
    R.Params = {MainTrackBarParam("Amount", 1, 20, 5, "Quantité : %d", 5, 1), ColorParam("Colour", 0xFFFFFF, 8)};
    return R;
  }();
  return P;
}

const TCommand& LensApplyCommand() {
  static const TCommand C{LensItem, LensCaption, nullptr, TCommandNaming::Item, nullptr, false, ukImageMask,
                          LensWork, PixelCommandsAvailable, TCommandRoad::Pixels, LensParams};
  return C;
}

TLensForm::TLensForm(QWidget* Parent) : TThumbnailPreviewForm("LensForm", Parent) {
  setWindowTitle("Sphérisation / Lentille");
  SetClientSize(426, 185);
  // The slider takes its range, steps and default from the record, which keeps the dialog and the
  // command's parameters in agreement.
  const TFilterParam& Amount = LensParams().Params[0];
  Label2 = new TLabel(this, "Label2");
  SetBounds(Label2, 16, 16, 120, 13);
  TBN = new TTrackBar(this, "TBN");
  TBN->setRange(Amount.Min, Amount.Max);
  TBN->setPageStep(Amount.PageSize);
  TBN->setTickInterval(Amount.Frequency);
  TBN->SetPosition(Amount.Default);
  SetBounds(TBN, 10, 34, 240, 32);
  RedrawOnRelease(TBN);
  LblFond->SetCaption(UiTextTable.GetTrLblBkg + " :");
  SetBounds(LblFond, 16, 88, 40, 13);
  SetBounds(ColorEdit, 64, 84, 113, 21);
  SetBounds(BOk, 48, 148, 75, 25);
  SetBounds(BAnnuler, 136, 148, 75, 25);
  SetBounds(ImgApercu, 261, 14, 157, 157);
  // Moving the slider rewrites the label; this handler doesn't redraw the thumbnail, which is left
  // to RedrawOnRelease.
  TBN->OnChange = [this] { RefreshLabel(); };
  BOk->OnClick = [this] { BOkClick(); };
  RefreshLabel();
  setWindowTitle(QStr(MenuItemCaption(LensItem, "Sphérisation / Lentille")));
}

void TLensForm::RefreshLabel() { Label2->SetCaption(FormatOr("Quantité : %d", {TBN->Position()})); }

TFilterValues TLensForm::Values() const {
  TFilterValues V(LensParams());
  V.Set("Amount", TBN->Position());
  V.Set("Colour", int(ColorEdit->Color() & 0xFFFFFF));
  return V;
}

// The layer is looked up on each call, so the answer follows the image active now and not the one
// at opening.
TColor TLensForm::PreviewBackground() const {
  std::unique_ptr<TEditContext> Ctx = ActiveEditContext();
  return Ctx && LayerMasked(*Ctx) ? clWhite : ColorEdit->Color();
}

void TLensForm::DoShow() {
  std::unique_ptr<TEditContext> Ctx = ActiveEditContext();
  const bool Masked = Ctx && LayerMasked(*Ctx);
  // The colour controls and DialogMode are settled before the base DoShow runs, so it starts with
  // the state that suits this layer.
  ColourEnabled(!Masked);
  // A masked layer takes no colour, so the image gives none either.
  DialogMode = Masked ? 1 : 3;
  TThumbnailPreviewForm::DoShow();
}

void TLensForm::AfterShow() {
  RefreshLabel();
  // The source has to be built before UpdatePreview, which returns without drawing when it is
  // empty.
  if (std::unique_ptr<TEditContext> Ctx = ActiveEditContext()) BuildLayerPreviewSource(*Ctx);
  UpdatePreview();
}

void TLensForm::UpdatePreview() {
  std::unique_ptr<TEditContext> Ctx = ActiveEditContext();
  if (!Ctx || PreviewSource().Empty()) return;
  // T is a separate copy, so each redraw starts from the unchanged source and lenses don't pile up
  // as the slider moves.
  TBitmap T(PreviewSource());
  TransformLens(PreviewSource(), T, PreviewBackground(), LensFactor(TBN->Position()), PreviewWorkRect(*Ctx),
                smBilinear);
  KeepToSelection(T);
  ShowThumbnail(T);
}

void TLensForm::BOkClick() {
  // The dialog closes before the command runs, and its controls still hold the values read below.
  // With no active image, OK does nothing more.
  CloseOk();
  std::unique_ptr<TEditContext> Ctx = ActiveEditContext();
  if (!Ctx) return;
  const TFilterValues V = Values();
  try {
    RunCommand(*Ctx, LensApplyCommand(), {this, MenuItemText(LensItem, LensCaption), ""}, &V);
  } catch (...) {
    ReportCommandException();
  }
}

TLensForm& ShowLensForm() {
  // The QPointer becomes null if the dialog is destroyed, for example along with its parent, so a
  // later call doesn't use a dangling pointer.
  static QPointer<TLensForm> Kept;
  TLensForm* Dialog = Kept.data();
  CreateDialogOnce(Dialog);
  Kept = Dialog;
  Dialog->show();
  return *Dialog;
}

void InstallLensCommands() { AddCommands(Rows); }
