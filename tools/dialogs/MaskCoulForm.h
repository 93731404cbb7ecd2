#pragma once
// Image > "Masque de transparence...": the background picture becomes a
// black-and-white mask, white where the colour lies within a tolerance of a
// key colour, with an optional soft edge; previewed on the image over the
// command's undo item (kind 1). On a keyed picture the key is the picture's
// transparent colour and the dialog holds the image as a tool dialog;
// otherwise a colour clicked on the image becomes the key.
#include "document/FilterParams.h"
#include "document/PreviewCycle.h"
#include "platform/qt/Controls.h"
#include "widgets/DlgMain.h"

class TColorEdit;

// "Colour" (the key), "Tolerance" 0..100 (30) and "Effect" (TMaskEdgeEffect, 1).
const TFilterParams& MaskCoulParams();

class TMaskCoulForm : public TPipetteForm {
  Q_OBJECT
 public:
  explicit TMaskCoulForm(QWidget* Parent = nullptr);
  ~TMaskCoulForm() override;

  TLabel* Label2;
  TColorEdit* ColorEdit;
  TLabel* LblN;
  TTrackBar* TBN;
  TRadioGroup* RGEffet;
  TButton* BApercu;
  TButton* BOk;
  TButton* BAnnuler;

  TPreviewCycle Cycle;
  bool& Changed = Cycle.Dirty;
  bool& Applied = Cycle.Applied;

  TFilterValues Values() const;
  // The result on the background, from the picture as it was before the dialog.
  void ApplyMask();
  void BOkClick();
  // A colour clicked on the image. While a result shows, the key is read
  // where the click fell on the picture as it was, not on the mask.
  void PipetteColor(TColor Color) override;

 protected:
  void DoShow() override;
  void DoHide() override;

 private:
  void UpdateToleranceLabel();
  template <class F>
  void Guarded(F Step);
};

// The Image menu's "Masque de transparence..." row.
void InstallMaskTranspCommands();
