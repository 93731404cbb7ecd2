#pragma once
// Layer > "Options..." on a layer that is not text, and the finishing step of
// Layer > "Nouveau" > "Couleur..." / "Réglage...": the opacity and, by kind,
// the drop shadow, the adjustment values or the fill colour of the active
// layer, applied live. Its remembered values are also the new layers'
// defaults, read without showing it.
#include <memory>
#include <string>

#include "platform/Types.h"
#include "raster/composite/LayerParams.h"
#include "widgets/DlgMain.h"

class QWidget;
class TActiveLayerEdit;
class TButton;
class TCheckBox;
class TColorEdit;
class TLabel;
class TLayerItem;
class TRadioGroup;
class TSpinEdit2;
class TTrackBar;

struct TBitmapLayerDefaults {
  int Opacity = 100;
  TShadowParams Shadow;  // Blur 0, 6 or 4; Noise 1 for the diffuse style
};
struct TColorLayerDefaults {
  int Opacity = 50;
  TColor Color = clWhite;
  bool Invert = false;
};
struct TAdjustmentLayerDefaults {
  int Opacity = 100;
  TAdjustParams Params;
};

class TOpCalqueForm : public TMainDialogForm {
  Q_OBJECT
 public:
  explicit TOpCalqueForm(QWidget* Parent = nullptr);
  ~TOpCalqueForm() override;

  TTrackBar* TBOpacite;
  TLabel* LblOpacite;
  QWidget* Pages;
  QWidget* TshStd;
  TCheckBox* CBOmbre;
  TLabel* LblDX;
  TSpinEdit2* EdiDX;
  TLabel* LblDY;
  TSpinEdit2* EdiDY;
  TLabel* LblCouleurOmbre;
  TColorEdit* ColorEditOmbre;
  TLabel* LblOpaciteShadow;
  TTrackBar* TBOpaciteShadow;
  TRadioGroup* RGStyle;
  QWidget* TshAdjust;
  TLabel* LblLuminosite;
  TTrackBar* TBLuminosite;
  TLabel* LblContraste;
  TTrackBar* TBContraste;
  TLabel* LblSaturation;
  TTrackBar* TBSaturation;
  TLabel* LblHue;
  TTrackBar* TBHue;
  TLabel* LblGamma;
  TTrackBar* TBGamma;
  QWidget* TshColor;
  TLabel* LblCouleur;
  TColorEdit* ColorEdit;
  TCheckBox* CBInverser;
  TButton* BOk;
  TButton* BAnnuler;
  TButton* BReset;

  // Set by the new colour and new adjustment commands, cleared by "Options...".
  bool NewLayer = false;
  // Remembered opacity of picture (0), colour (1) and adjustment (2) layers.
  int RememberedOpacity[3] = {100, 50, 100};

  // The dialog's values read from the dialog memory without showing it.
  void LoadRemembered();
  TBitmapLayerDefaults GetNewBitmapLayerDefaults();
  TColorLayerDefaults GetNewColorLayerDefaults();
  TAdjustmentLayerDefaults GetNewAdjustmentLayerDefaults();

  // The controls' values into the active layer, then a repaint.
  void ApplyToLayer();
  void BOkClick();
  void BResetClick();

  void IncludeControl(QWidget* Control, bool& Include) override;
  void GetExtraParam(int Index, std::string& Value) override;
  void SetExtraParam(int Index, const std::string& Value) override;

 protected:
  void DoShow() override;
  void DoHide() override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void LoadFromLayer();
  void ShadowInterlock();
  void UpdateLabels();
  void Changed();

  bool FLoading = false;
  // The active layer's properties from before this use of the dialog.
  std::unique_ptr<TLayerItem> FCopy;
  // This use opened the options undo item (not reusing an earlier one).
  bool FOpenedUndo = false;
  // Only the active layer changes while the dialog shows: the view keeps the
  // layers below it composed.
  std::unique_ptr<TActiveLayerEdit> FEdit;
};

// The one dialog, made on first use.
TOpCalqueForm& OpCalqueForm();
// The dialog when it was made; null otherwise.
TOpCalqueForm* OpCalqueFormMade();
// Opens it for the active layer; New: a new colour or adjustment layer.
void ShowOpCalqueForm(bool New);
