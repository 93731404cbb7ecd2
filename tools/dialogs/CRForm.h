#pragma once
// Edit > "Contour et remplissage...": strokes the selection's outline (a frame
// inside the layer when none is shown) and fills the work rectangle, with a
// colour, a hatch or a pattern file, at an opacity; previews on the image
// over the command's undo item, on demand or live, and runs again from
// Repeat with its last settings. The settings are the record of
// tools/stroke/StrokeFill.h.
#include <QPointer>
#include <string>

#include "document/PreviewCycle.h"
#include "platform/qt/Controls.h"
#include "tools/stroke/StrokeFill.h"
#include "widgets/DlgMain.h"

class QGroupBox;
class TColorEdit;
class TSpinEdit2;

class TCRForm : public TPipetteForm {
  Q_OBJECT
 public:
  explicit TCRForm(QWidget* Parent = nullptr);
  ~TCRForm() override;

  QGroupBox* GroupBox1;
  TCheckBox* CBContour;
  TLabel* LblCouleur1;
  TColorEdit* ColorEdit1;
  TSpeedButton* SB1;
  TLabel* LblLargeur;
  TSpinEdit2* SELargeur;
  TCheckBox* CBLisser;
  TCheckBox* CBMotif2;
  TEdit* EdiMotif2;
  TSpeedButton* SBMotif2;
  QGroupBox* GroupBox2;
  TCheckBox* CBRempl;
  TLabel* LblCouleur2;
  TColorEdit* ColorEdit2;
  TSpeedButton* SB2;
  TLabel* LblStyle;
  TComboBox* CmbStyle;
  TCheckBox* CBMotif;
  TEdit* EdiMotif;
  TSpeedButton* SBMotif;
  TLabel* LblOpacite;
  TTrackBar* TBOpacite;
  TCheckBox* CBPreview;
  TButton* BOk;
  TButton* BAnnuler;
  TButton* BApercu;

  TPreviewCycle Cycle;
  bool RepeatMode = false;
  // The name of the command's undo item and Repeat entry.
  std::string CommandName = "Contour et remplissage";

  // The record as the controls hold it (a disabled style combo is solid,
  // a pattern counts when its box is enabled and checked).
  TStrokeFillSettings Settings() const;
  void UpdateControls();
  // The stroke and the fill on the layer, over the snapshot put back.
  void ApplyPreview();
  void FillWorkArea();
  void RepeatCommand();
  void BOkClick();
  void PipetteColor(TColor Color) override;
  void GetExtraParam(int Index, std::string& Value) override;
  void SetExtraParam(int Index, const std::string& Value) override;
  void IncludeControl(QWidget* Control, bool& Include) override;

 protected:
  void DoShow() override;
  void DoHide() override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  // The twin dialogs' differences: the drawing, what showing prepares
  // before the kept values come back, and what OK records.
  virtual void Draw(TEditContext& Ctx, const TStrokeFillSettings& S);
  virtual void PrepareShow();
  virtual void ConfirmCommand();
  // "Remplir" counts only while enabled.
  bool FillChecked() const;
  bool TrueColour() const;

 private:
  void Changed(bool Enabling);
  void PatternBoxClick(TCheckBox* Box, TEdit* Edit);
  void ChoosePattern(TEdit* Edit);
  void LiveClick();
  void UpdateOpacityLabel();
  bool WidthEmpty() const;
  template <class F>
  void Guarded(F Step);
  bool FLoading = false;
};

// The command's dialog: made once, shown over a new undo item of kind 10 named Name.
TCRForm* OpenCRForm(const std::string& Name);
