#pragma once
// The image size, canvas size, new image and fit within limits dialogs. Each
// gathers its parameter record's values (SizeWork.h) and, on OK, hands them
// to its routine there; the dialogs hold no pixel code. They are made once
// and kept, and freed when the preferences' measurement unit changes.
#include <memory>
#include <string>
#include <vector>

#include "filters/size/SizeUnits.h"
#include "platform/qt/Controls.h"
#include "widgets/DlgMain.h"

class QGroupBox;
class TAnchorBar;
class TColorEdit;
class TEditContext;
class TFloatSpinEdit;
class TSpinEdit2;
class TPatternChoice;
class TFilterValues;

// The part the three unit dialogs share: the pixel boxes, the two size fields
// and the unit list, and the conversions between them.
class TSizeForm : public TPipetteForm {
  Q_OBJECT
 public:
  ~TSizeForm() override;
  QGroupBox* GBOld;
  TEdit* EdiLargeur;
  TEdit* EdiHauteur;
  TEdit* EdiMem;
  TLabel* LblL;
  TLabel* LblH;
  TFloatSpinEdit* EdiL;
  TFloatSpinEdit* EdiH;
  TComboBox* CmbUnit;
  TButton* BOk;
  TButton* BAnnuler;
  int OldWidth = 0, OldHeight = 0;

  // The unit in force (the list's entry before the change being handled).
  TSizeUnit Unit() const;
  // Resolution for the conversions, in dots per inch.
  virtual double Dpi() const = 0;
  // The fields' values as pixels (not clamped).
  int FieldWidth() const;
  int FieldHeight() const;
  void PipetteColor(TColor) override {}

 protected:
  TSizeForm(QWidget* Parent, const char* Name, const std::string& Caption, const std::string& OldCaption,
            std::vector<TSizeUnit> Units);
  // The fields in the unit in force, without change events.
  void WriteWidth(int Pixels);
  void WriteHeight(int Pixels);
  void WriteSize(int Width, int Height);
  // The pixel boxes and the memory text.
  void ShowPixels(int Width, int Height);
  // Formats "0" or "0.00" for the unit in force.
  void SetFormats();
  // The list's entry becomes the unit in force: both fields converted through pixels.
  void TakeUnit();
  void SelectUnit(TSizeUnit Unit);
  void DoHide() override;
  // The command's context and undo name, kept from the opening.
  std::unique_ptr<TEditContext> FCtx;
  std::string FName;
  int FUnit = 0;  // list index in force
  std::vector<TSizeUnit> FUnits;
  int FShownW = 0, FShownH = 0;
};

class TRedimForm : public TSizeForm {
  Q_OBJECT
 public:
  explicit TRedimForm(QWidget* Parent = nullptr);
  QGroupBox* GroupBox1;
  TFloatSpinEdit* EdiRes;
  TComboBox* CmbRes;
  TCheckBox* CBProportions;
  TCheckBox* CBResample;
  TLabel* LblResample;
  TComboBox* CmbFiltres;
  TCheckBox* CBTous;
  double Aspect = 1;

  double Dpi() const override;
  // The document the dialog works on, and the undo item's name.
  void Prepare(std::unique_ptr<TEditContext> Ctx, const std::string& Name);
  // The record's values the fields give now.
  TFilterValues Values() const;
  void BOkClick();

 private:
  void EnablingRules(bool Force);
  void Reset();
  void WidthChange();
  void HeightChange();
  void ResChange();
  void ResUnitChange();
  void UnitChange();
  void ResampleClick();
  double FieldInches(const TFloatSpinEdit* Field) const;
  bool FKeyed = false;
  double FOldDpi = 72;
};

class TRecadrerForm : public TSizeForm {
  Q_OBJECT
 public:
  explicit TRecadrerForm(QWidget* Parent = nullptr);
  ~TRecadrerForm() override;
  QGroupBox* GBNew;
  TAnchorBar* Anchors;
  TColorEdit* ColorEdit;
  TLabel* LblFond;

  double Dpi() const override { return FDpi; }
  TCheckBox* CBMotif() const;
  TEdit* EdiMotif() const;
  TSpeedButton* SBMotif() const;
  const std::string& PatternFile() const;
  void Prepare(std::unique_ptr<TEditContext> Ctx, const std::string& Name);
  TFilterValues Values() const;
  void BOkClick();
  void PipetteColor(TColor Color) override;

 private:
  void SizeChange();
  std::unique_ptr<TPatternChoice> FPattern;
  double FDpi = 72;
};

// The presets of the new image dialog, in list order.
struct TNewImagePreset {
  const char* Caption;
  TSizeUnit Unit;    // suPixels, or suCm for paper and media (inches by the print unit)
  double Resolution;  // dots per inch
  double Width, Height;  // pixels or cm
};
const std::vector<TNewImagePreset>& NewImagePresets();
// "640 x 480 pixels" -> 640, 480; false for a caption without "x" between two numbers.
bool ParsePresetSize(const std::string& Caption, int& Width, int& Height);

class TNewForm : public TSizeForm {
  Q_OBJECT
 public:
  explicit TNewForm(QWidget* Parent = nullptr);
  ~TNewForm() override;
  TFloatSpinEdit* EdiRes;
  TComboBox* CmbRes;
  TComboBox* LstTaille;
  TColorEdit* ColorEdit;
  TLabel* LblFond;
  TCheckBox* CBTransp;

  double Dpi() const override;
  TCheckBox* CBMotif() const;
  TEdit* EdiMotif() const;
  TSpeedButton* SBMotif() const;
  const std::string& PatternFile() const;
  // The print unit of the preferences is inches (the media presets then show inches).
  bool PrintInInches = false;
  TFilterValues Values() const;
  void AfterShow() override;
  void BOkClick();
  void IncludeControl(QWidget* Control, bool& Include) override;
  void GetExtraParam(int Index, std::string& Value) override;
  void SetExtraParam(int Index, const std::string& Value) override;

 private:
  void SizeChange(bool Width);
  void ResChange();
  void ResUnitChange();
  void UnitChange();
  void PresetChange();
  void TranspClick();
  std::unique_ptr<TPatternChoice> FPattern;
};

class TAdapterForm : public TMainDialogForm {
  Q_OBJECT
 public:
  explicit TAdapterForm(QWidget* Parent = nullptr);
  QGroupBox* GBNew;
  TSpinEdit2* EdiL;
  TSpinEdit2* EdiH;
  TComboBox* LstTaille;
  TCheckBox* CBOptimiser;
  TCheckBox* CBDeformer;
  TCheckBox* CBTous;
  TButton* BOk;
  TButton* BAnnuler;

  void Prepare(std::unique_ptr<TEditContext> Ctx, const std::string& Name);
  TFilterValues Values() const;
  void AfterShow() override;
  void BOkClick();

 private:
  void DoHide() override;
  void PresetChange();
  void LimitChange();
  std::unique_ptr<TEditContext> FCtx;
  std::string FName;
};

// The openers: the dialog made once and shown over the active image (the new
// image dialog needs none). Each answers its dialog, null when there is no
// image to work on.
TRedimForm* OpenImageSizeDialog();
TRecadrerForm* OpenCanvasSizeDialog();
TNewForm* OpenNewImageDialog();
TAdapterForm* OpenFitImageDialog();
// Frees the four kept dialogs (the preferences' unit changed).
void FreeImageUnitDialogs();
// The row of File > "Nouveau..." (and its button), and the unit hook of the main window.
void InstallSizeDialogCommands();
