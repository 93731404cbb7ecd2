#pragma once
// The dialogs of the Selection menu and of the Layer menu's manual items:
// grow or shrink the selection (TOptionSelForm), replace it by a band along
// its outline (TFrangeForm), and enter a rectangle by numbers for the
// selection, the active layer or a new blank layer (TSelParamsForm). Each is
// made on first use and kept.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/Types.h"
#include "widgets/DlgMain.h"

class QMenu;
class TAnchorBar;
class TButton;
class TCheckBox;
class TColorEdit;
class TComboBox;
class TEdit;
class TFloatSpinEdit;
class TLabel;
class TRadioButton;
class TTrackBar;
class QGroupBox;

// --- grow and shrink ---
class TOptionSelForm : public TMainDialogForm {
  Q_OBJECT
 public:
  explicit TOptionSelForm(QWidget* Parent = nullptr);

  TTrackBar* TBN;
  TLabel* LblEpaisseur;
  TLabel* Label1;
  TLabel* LblInfos;
  TButton* BOk;
  TButton* BAnnuler;

  // 1 shrink ("Contracter..."), 0 grow ("Dilater...").
  int Mode = 0;
  // The widths of grow (0) and shrink (1), kept as the extra values.
  int Widths[2] = {10, 10};

  // The rectangle the width gives, shown in LblInfos; the width becomes the mode's.
  TRect ComputeRect();
  void BOkClick();
  void GetExtraParam(int Index, std::string& Value) override;
  void SetExtraParam(int Index, const std::string& Value) override;
  void IncludeControl(QWidget* Control, bool& Include) override;
  void AfterShow() override;
};

// --- fringe ---
class TFrangeForm : public TMainDialogForm {
  Q_OBJECT
 public:
  explicit TFrangeForm(QWidget* Parent = nullptr);

  TTrackBar* TBN;
  TLabel* LblEpaisseur;
  TButton* BOk;
  TButton* BAnnuler;

  void BOkClick();
};

// --- manual parameters ---
// Units of CmbUnit.
enum TSelUnit { suPixelsUnit, suPercentUnit, suCmUnit, suInchUnit };
// Value in Unit to pixels (halves to even): percent of Reference, cm and
// inches at Dpi.
int SelUnitToPixels(double Value, int Unit, int Reference, double Dpi);
double SelPixelsToUnit(int Pixels, int Unit, int Reference, double Dpi);
// The shape items of the shape menu and the selection shapes they stand for.
int ShapeItemOf(int Shape);
int ShapeOfItem(int Item);

class TSelParamsForm : public TPipetteForm {
  Q_OBJECT
 public:
  explicit TSelParamsForm(QWidget* Parent = nullptr);

  QGroupBox* GroupBox1;
  TRadioButton* RBPos1;
  TRadioButton* RBPos2;
  TLabel* LblX;
  TLabel* LblY;
  TEdit* EdiX;
  TEdit* EdiY;
  TAnchorBar* ToolBar;
  QGroupBox* GroupBox2;
  TLabel* LblL;
  TLabel* LblH;
  TFloatSpinEdit* EdiL;
  TFloatSpinEdit* EdiH;
  TComboBox* CmbUnit;
  TCheckBox* CBProportions;
  QGroupBox* GroupBox3;
  TComboBox* EdiForme;
  TCheckBox* CBInverser;
  QGroupBox* GroupBox4;
  TLabel* Label3;
  TColorEdit* ColorEdit;
  TCheckBox* CBTransp;
  TCheckBox* CBOptions;
  TButton* BOk;
  TButton* BAnnuler;

  // 0 the selection, 1 the active layer, 2 a new blank layer; set before showing.
  int Mode = 0;

  // Width and height in pixels from the fields in the current unit.
  int GetWidthPixels() const;
  int GetHeightPixels() const;
  void SetWidthPixels(int Pixels);
  void SetHeightPixels(int Pixels);
  void PipetteColor(TColor Color) override;
  void BOkClick();
  void IncludeControl(QWidget* Control, bool& Include) override;

 protected:
  void DoShow() override;

 private:
  void FormShow();
  void LoadSelectionValues();
  void LoadLayerValues();
  void LoadNewLayerValues();
  void LoadRect(const TRect& R);
  void UnitChange();
  void WidthChange();
  void HeightChange();
  void PositionClick();
  void TranspClick();
  void Arrange();
  // The rectangle of the fields, clamped: by X and Y, or placed by the anchor.
  TRect TargetRect() const;
  void ApplySelection(const TRect& R);
  void ApplyLayerParams(const TRect& R);
  void CreateBlankLayer(const TRect& R);

  int FUnit = 0;
  int FRefWidth = 1, FRefHeight = 1;
  double FRatio = 1;
  int FInitWidth = 0, FInitHeight = 0;
  int FShapeItemAtShow = 0;
  bool FUnitSet = false;
  bool FChanging = false;
};

// Whether a picture of that many bytes can be had now; tests replace it to
// make an allocation fail.
extern std::function<bool(uint64_t Bytes)> PictureMemoryAvailable;

// The dialogs, made on first use, shown for the active image.
TOptionSelForm& ShowGrowShrinkDialog(bool Shrink, const std::string& Caption);
TFrangeForm& ShowFringeDialog();
TSelParamsForm& ShowSelParamsForm(int Mode);
// Null when not made yet.
TOptionSelForm* OptionSelForm();
TFrangeForm* FrangeForm();
TSelParamsForm* SelParamsForm();
