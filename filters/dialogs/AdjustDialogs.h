#pragma once
// The adjustment dialogs over the filter dialog base: brightness and
// contrast, hue and saturation, gamma, channel swap, duotone, posterisation,
// colour replacement and the colour filter, from their records in
// AdjustFilters.h. The first three know when their values change nothing
// and have a reset button.
#include <span>

#include "filters/dialogs/AdjustFilters.h"
#include "filters/dialogs/FilterDialogs.h"

// A dialog whose neutral values change nothing: it opens without a preview
// then, and OK on them closes it as Cancel does.
class TNeutralFilterForm : public TDeclaredFilterForm {
 public:
  void AfterShow() override { Dirty = HasEffect(); }
  void ResetParams() override;

 protected:
  using TDeclaredFilterForm::TDeclaredFilterForm;
};

class TLumCtrForm : public TNeutralFilterForm {
 public:
  explicit TLumCtrForm(QWidget* Parent = nullptr) : TNeutralFilterForm(LumCtrFilter, Parent) {}
  bool HasEffect() override;
};

class THueSatForm : public TNeutralFilterForm {
 public:
  explicit THueSatForm(QWidget* Parent = nullptr) : TNeutralFilterForm(HueSatFilter, Parent) {}
  bool HasEffect() override;
};

// The level reads as the position / 100.
class TGammaForm : public TNeutralFilterForm {
 public:
  explicit TGammaForm(QWidget* Parent = nullptr);
  bool HasEffect() override;
  void AfterShow() override;
  void ResetParams() override;

 private:
  void UpdateLevel();
};

class TSwapRGBForm : public TDeclaredFilterForm {
 public:
  explicit TSwapRGBForm(QWidget* Parent = nullptr);
};

// A plain tool dialog: it takes no colours picked on the image.
class TDuotoneForm : public TDeclaredFilterForm {
 public:
  explicit TDuotoneForm(QWidget* Parent = nullptr);
};

class TPosterizeForm : public TDeclaredFilterForm {
 public:
  explicit TPosterizeForm(QWidget* Parent = nullptr) : TDeclaredFilterForm(PosterizeFilter, Parent) {}
};

// A colour picked on the image goes to the colour whose pipette button is down.
class TReplaceColorForm : public TDeclaredFilterForm {
 public:
  explicit TReplaceColorForm(QWidget* Parent = nullptr);
  void PipetteColor(TColor Color) override;
  TSpeedButton* OldPipette = nullptr;
  TSpeedButton* NewPipette = nullptr;
};

class TColoredLayerForm : public TDeclaredFilterForm {
 public:
  explicit TColoredLayerForm(QWidget* Parent = nullptr);
};

// The menu items of these dialogs: the dialog command road, undo kind 7.
std::span<const TFilterDialogCommand> AdjustDialogCommands();
// Adds their registry rows and those of the colour balance, the colour range
// replacement and the hue variation; InstallFilterCommands calls it.
void InstallAdjustDialogCommands();
