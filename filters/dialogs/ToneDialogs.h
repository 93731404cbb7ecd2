#pragma once
// The levels dialog: two tone ranges, each a threshold and an intensity,
// previewed on the document on the colour dialogs' cycle.
#include "filters/dialogs/ColorDialogs.h"
#include "filters/dialogs/ToneFilters.h"

class QGroupBox;

class TNiveauxForm : public TColorCycleForm {
  Q_OBJECT
 public:
  explicit TNiveauxForm(QWidget* Parent = nullptr);
  QGroupBox* GroupBox1;
  QGroupBox* GroupBox2;
  TTrackBar* TBSeuil1;
  TTrackBar* TBInt1;
  TTrackBar* TBSeuil2;
  TTrackBar* TBInt2;
  TLabel* LblSeuil1;
  TLabel* LblInt1;
  TLabel* LblSeuil2;
  TLabel* LblInt2;
  TButton* BReset;

  TFilterValues Values() const override;
  // An intensity is not 0.
  bool AnyChange() const;
  void BApercuClick();
  void BOkClick() override;
  void BResetClick();
  void RepeatLevels();
  void AfterShow() override;

 protected:
  void DoShow() override;
  void Released() override;

 private:
  void UpdateLabels();
};

class TDirectionEdit;

// A two- or one-colour gradient with an opacity ramp over the work
// rectangle, colours picked on the image for the colour whose button is down.
class TGradientForm : public TColorCycleForm {
  Q_OBJECT
 public:
  explicit TGradientForm(QWidget* Parent = nullptr);
  QGroupBox* GroupBox1;
  QGroupBox* GroupBox2;
  QGroupBox* RGDirection;
  TColorEdit* ColorEdit1;
  TColorEdit* ColorEdit2;
  TSpeedButton* SB1;
  TSpeedButton* SB2;
  TTrackBar* TBAlpha1;
  TTrackBar* TBAlpha2;
  TLabel* LblAlpha1;
  TLabel* LblAlpha2;
  TDirectionEdit* DirectionEdit;
  TRadioButton* RBBichrom;
  TRadioButton* RBMonochrom;
  TTrackBar* TBNoise;
  TLabel* LblNoise;
  TCheckBox* CBRealTime;
  TButton* BApercu;

  TFilterValues Values() const override;
  void PipetteColor(TColor Color) override;
  void BApercuClick();
  void BOkClick() override;
  void CBRealTimeClick();
  void RepeatGradient();
  void AfterShow() override;

 protected:
  void DoShow() override;
  void Released() override;
  void Work(TEditContext& Ctx, TRect R) override;

 private:
  void UpdateLabels();
  void StyleChanged();
  void PreviewIfLive();
};

// Blends the result of the last operation back toward the picture before
// it. It adjusts a fade item that is already the last one in place.
class TAttenuerForm : public TColorCycleForm {
  Q_OBJECT
 public:
  explicit TAttenuerForm(QWidget* Parent = nullptr);
  TTrackBar* TBN;
  TLabel* LblN;

  // The Edit menu's command: the fade item reused or opened, the dialog shown.
  static TAttenuerForm* Open();
  TFilterValues Values() const override;
  // The operation's result, then partly back by 100 - Opacity percent.
  void FadeTo(int Opacity);
  void BOkClick() override;
  void AfterShow() override;
  // The last fade item was there before the dialog.
  bool Reused() const { return FReused; }

 protected:
  void DoShow() override;
  void DoHide() override;
  void Released() override;

 private:
  void UpdateLabel();
  bool FReused = false;
  int FStored = 100;
};

// Makes the background's pixels near a colour picked on the image its
// transparent colour, or switches the transparency off.
class TCouleurTransForm : public TColorCycleForm {
  Q_OBJECT
 public:
  explicit TCouleurTransForm(QWidget* Parent = nullptr);
  TTrackBar* TBN;
  TLabel* LblN;
  TLabel* LblColor;
  TColorEdit* ColorEdit;
  TRadioButton* RBCombiner;
  TRadioButton* RBRemplacer;
  TCheckBox* CBAnnulerTransp;
  TButton* BApercu;

  TFilterValues Values() const override;
  void PipetteColor(TColor Color) override;
  void BApercuClick();
  void BOkClick() override;
  // The document's transparent colour when the dialog showed; clNone without one.
  TColor CurrentKey() const { return FKey; }

 protected:
  void DoShow() override;
  void DoHide() override;
  void AfterShow() override;

 private:
  TColor FKey = clNone;
};

// The registry rows of the dialogs above; InstallFilterCommands calls it.
void InstallToneDialogCommands();
