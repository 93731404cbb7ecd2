#pragma once
// Layer > "Nouveau" > "Texte..." and "Options..." on a text layer: the text
// and its effects, written into the layer only at OK. The typed text can
// also become the selection instead.
#include <memory>
#include <string>
#include <vector>

#include "platform/Types.h"
#include "widgets/DlgMain.h"

class QMenu;
class QWidget;
class TButton;
class TCheckBox;
class TColorEdit;
class TComboBox;
class TEdit;
class TLabel;
class TMemo;
class TPageControl;
class TRadioButton;
class TSpeedButton;
class TSpinEdit2;
class TTextData;
class TTrackBar;

class TTextForm : public TPipetteForm {
  Q_OBJECT
 public:
  explicit TTextForm(QWidget* Parent = nullptr);
  ~TTextForm() override;

  TPageControl* Pages;
  QWidget* TshTexte;
  QWidget* TshEffets;
  TLabel* LblSaisie;
  TMemo* Memo;
  TLabel* LblPolice;
  TComboBox* CmbPolices;
  TLabel* LblTaille;
  TSpinEdit2* SETaille;
  TCheckBox* CBGras;
  TCheckBox* CBItalique;
  TCheckBox* CBSouligne;
  TCheckBox* CBBarre;
  TLabel* LblCouleur;
  TColorEdit* ColorText;
  TLabel* LblAlignement;
  TSpeedButton* SBGauche;
  TSpeedButton* SBCentre;
  TSpeedButton* SBDroite;
  TLabel* LblAngle;
  TSpinEdit2* SEAngle;
  TCheckBox* CBLisser;
  TLabel* LblApercu;
  TLabel* PnlApercu;
  TLabel* LblOpacite;
  TTrackBar* TBOpacite;
  TLabel* LblSpacingX;
  TSpinEdit2* SESpacingX;
  TLabel* LblSpacingY;
  TSpinEdit2* SESpacingY;
  TCheckBox* CBOmbre;
  TLabel* LblDX;
  TSpinEdit2* SEDX;
  TLabel* LblDY;
  TSpinEdit2* SEDY;
  TLabel* LblCouleurOmbre;
  TColorEdit* ColorOmbre;
  TSpeedButton* SB1;
  TLabel* LblAlphaShadow;
  TSpinEdit2* SEAlphaShadow;
  TLabel* LblStyle;
  TComboBox* CmbStyle;
  TCheckBox* CBContour;
  TLabel* LblCouleurContour;
  TColorEdit* ColorContour;
  TSpeedButton* SB2;
  TCheckBox* CBFlou;
  TRadioButton* RBFlouLeger;
  TRadioButton* RBFlouFort;
  TCheckBox* CB3D;
  TCheckBox* CBInverser;
  TCheckBox* CBMotif;
  TEdit* EdiMotif;
  TSpeedButton* SBMotif;
  TButton* BOk;
  TButton* BAnnuler;
  TButton* BReset;
  TButton* BSel;
  TButton* BCharmap;

  // Set by the new-text command, cleared by "Options..." on a text layer.
  bool NewText = false;
  // Where a new text goes: the selection's rectangle, or the canvas.
  TRect PlaceRect;
  // The next picked colour only focuses the memo.
  bool IgnoreFirstColor = false;
  // The last new text confirmed, shown again for the next new text.
  std::vector<std::string> RememberedLines;

  // Controls from a record and back, with the encodings of the layer data.
  void ReadData(const TTextData& Data);
  void WriteData(TTextData& Data) const;

  void PipetteColor(TColor Color) override;
  void BOkClick();
  void BSelClick();
  void BResetClick();
  void BCharmapClick();
  // The pattern file dialog; false when cancelled.
  bool ChoosePattern();

  void IncludeControl(QWidget* Control, bool& Include) override;
  void AfterShow() override;

  // The desktop's character map program: its caption and command, when found.
  static bool FindCharmap(std::string& Caption, std::string& Command);

 protected:
  void DoShow() override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void FontChanged();
  void PreviewChanged();
  // Enabling follows the boxes; Checks: the user's change also unchecks.
  void NegativeInterlock(bool Checks);
  void BevelInterlock(bool Checks);
  void ShadowInterlock();
  void OutlineInterlock();
  void BlurInterlock();
  void PatternInterlock();
  void RunInterlocks();
  void Ok(bool ToSelection);

  bool FRestoring = false;
  QMenu* SizeMenu = nullptr;  // the size's drop-down
  std::string FCharmapCommand;
};

// The one dialog, made on first use.
TTextForm& TextForm();
// The dialog when it was made; null otherwise.
TTextForm* TextFormMade();
// New: a new text (the placement rectangle set before); else the active text
// layer. FromImage: opened without a menu item (the first picked colour is ignored).
void ShowTextForm(bool New, bool FromImage);
