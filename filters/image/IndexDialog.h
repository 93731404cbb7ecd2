#pragma once
// The indexed colours dialog: the picture reduced to an optimised palette of
// 8 to 256 colours or to a fixed system palette, previewed on the image
// against the command's snapshot; OK records the image's new colour count.
#include "filters/dialogs/ColorDialogs.h"

class TPageControl;

// Its record (IndexWork.h), on the Image > Mode item.
extern const TDialogFilter IndexFilter;

class TIndexForm : public TColorCycleForm {
  Q_OBJECT
 public:
  explicit TIndexForm(QWidget* Parent = nullptr);
  TPageControl* PageControl;
  QWidget* TshMan;
  QWidget* TshAuto;
  TRadioGroup* RGManuel;
  TCheckBox* CBDiffusion;
  TRadioGroup* RGAuto;
  TCheckBox* CBPreview;
  TButton* BApercu;

  TFilterValues Values() const override;
  void BApercuClick();
  void BOkClick() override;
  void AfterShow() override;
  // The active page is remembered with the values.
  void IncludeControl(QWidget* Control, bool& Include) override;
  // The opener cleared the background's transparent flag: a cancel sets it again.
  void SetKeyCleared(bool Cleared) { FKeyCleared = Cleared; }

 protected:
  void DoShow() override;
  void DoHide() override;

 private:
  void Changed();
  void PreviewClick();
  bool FKeyCleared = false;
};

// Image > Mode > "Couleurs indexées..." (also the toolbar's button): one
// layer required, the transparency given up after a confirmation, an undo
// item of kind 1, then the dialog. Null when refused.
TIndexForm* OpenIndexDialog(const std::string& Name);
