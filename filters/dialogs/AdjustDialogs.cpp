/*
 * Builds the adjustment dialogs from their filter records and adds what a record does not hold,
 * such as the gamma caption, the placing of colour pairs and the pipette buttons. The neutral
 * forms compare their values with the defaults to tell whether they would change anything. The
 * same eight dialogs stand in two tables, one for the menu and one for the registry, so a new
 * dialog belongs in both.
 */
#include "filters/dialogs/AdjustDialogs.h"

#include "filters/dialogs/ColorDialogs.h"
#include "platform/Text.h"
#include "platform/qt/Controls.h"
#include "widgets/ColorEdit.h"

void TNeutralFilterForm::ResetParams() {
  SetDefaultValues();
  // Cleared last, so that a mark set while the controls return to their defaults does not survive.
  Dirty = false;
}

bool TLumCtrForm::HasEffect() {
  const TFilterValues V = Values();
  // The channel is not tested: with both amounts at 0 its choice changes nothing.
  return V.Get("Brightness") != 0 || V.Get("Contrast") != 0;
}

bool THueSatForm::HasEffect() {
  const TFilterValues V = Values();
  return V.Get("Hue") != 0 || V.Get("Saturation") != 0;
}

TGammaForm::TGammaForm(QWidget* Parent) : TNeutralFilterForm(GammaFilter, Parent) {
  // This handler takes the track bar's OnChange, so it has to call ParamsChanged itself.
  TBN->OnChange = [this] {
    UpdateLevel();
    ParamsChanged(false);
  };
  UpdateLevel();
}

bool TGammaForm::HasEffect() { return TBN->Position() != 100; }

void TGammaForm::AfterShow() {
  UpdateLevel();
  TNeutralFilterForm::AfterShow();
}

void TGammaForm::ResetParams() {
  TNeutralFilterForm::ResetParams();
  UpdateLevel();
}

void TGammaForm::UpdateLevel() {
  std::string Text;
  // If the label's format cannot be used, the bare number is shown: position 150 reads as 1.5.
  if (!TryFormat(LabelFormat, {TBN->Position() / 100.0}, Text)) Text = FloatToStr(TBN->Position() / 100.0);
  LblN->SetCaption(Text);
}

TSwapRGBForm::TSwapRGBForm(QWidget* Parent) : TDeclaredFilterForm(SwapRGBFilter, Parent) {
  if (QWidget* Group = ParamControl("Mode")) Group->resize(Group->width(), ScaleValue(112));
  LayoutButtons();
}

TDuotoneForm::TDuotoneForm(QWidget* Parent) : TDeclaredFilterForm(DuotoneFilter, Parent) {
  PlaceColorPair("Dark", "Light", 120, 89);
  HasColorEdit = false;
}

TReplaceColorForm::TReplaceColorForm(QWidget* Parent) : TDeclaredFilterForm(ReplaceColorFilter, Parent) {
  PlaceColorPair("Old", "New", 133, 0);
  OldPipette = AddColorSpeedButton(static_cast<TColorEdit*>(ParamControl("Old")), true);
  NewPipette = AddColorSpeedButton(static_cast<TColorEdit*>(ParamControl("New")), false);
}

void TReplaceColorForm::PipetteColor(TColor Color) {
  // Only the first button is tested, so the colour goes to "New" whenever that button is up.
  const char* Id = OldPipette->Down() ? "Old" : "New";
  if (auto* Edit = static_cast<TColorEdit*>(ParamControl(Id))) Edit->SetColor(Color);
}

TColoredLayerForm::TColoredLayerForm(QWidget* Parent) : TDeclaredFilterForm(ColoredLayerFilter, Parent) {
  BorrowCaption("Invert", "MenuSelInverser");
}

// ---- commands ------------------------------------------------------------------

namespace {

constexpr TFilterDialogCommand DialogCommands[] = {
    DialogCommand<TLumCtrForm, LumCtrFilter>(),
    DialogCommand<THueSatForm, HueSatFilter>(),
    DialogCommand<TGammaForm, GammaFilter>(),
    DialogCommand<TSwapRGBForm, SwapRGBFilter>(),
    DialogCommand<TDuotoneForm, DuotoneFilter>(),
    DialogCommand<TPosterizeForm, PosterizeFilter>(),
    DialogCommand<TReplaceColorForm, ReplaceColorFilter>(),
    DialogCommand<TColoredLayerForm, ColoredLayerFilter>(),
};

const TCommand Rows[] = {
    DialogRow<TLumCtrForm, LumCtrFilter>(),
    DialogRow<THueSatForm, HueSatFilter>(),
    DialogRow<TGammaForm, GammaFilter>(),
    DialogRow<TSwapRGBForm, SwapRGBFilter>(),
    DialogRow<TDuotoneForm, DuotoneFilter>(),
    DialogRow<TPosterizeForm, PosterizeFilter>(),
    DialogRow<TReplaceColorForm, ReplaceColorFilter>(),
    DialogRow<TColoredLayerForm, ColoredLayerFilter>(),
};

}  // namespace

std::span<const TFilterDialogCommand> AdjustDialogCommands() { return DialogCommands; }

void InstallAdjustDialogCommands() {
  AddCommands(Rows);
  InstallColorDialogCommands();
}
