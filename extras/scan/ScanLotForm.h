#pragma once
// The batch scan dialog ("Acquisition par lot"): save every picture
// automatically into a folder under a prefix and a format, or open a new
// image window per picture. Made once and kept for the program's run.
#include <string>

#include "platform/qt/Forms.h"

class TButton;
class TComboBox;
class TEdit;
class TLabel;
class TRadioButton;
class TSpeedButton;

class TScanLotForm : public TForm {
  Q_OBJECT
 public:
  // SaveFolder: the first folder shown; DefaultFormat: the save-format row
  // selected first (the first row when out of range).
  TScanLotForm(QWidget* Parent, const std::string& SaveFolder, int DefaultFormat);

  TRadioButton* RBAuto;
  TLabel* LblDir;
  TEdit* EdiDir;
  TSpeedButton* SBOuvrir;
  TLabel* LblSequence;
  TEdit* EdiSequence;
  TLabel* LblFormat;
  TComboBox* CBFormat;
  TRadioButton* RBNew;
  TButton* BOk;
  TButton* BAnnuler;

  // Empty unless RBAuto is checked.
  std::string GetFolder() const;
  std::string GetSequence() const;
  // The chosen format row's first extension, with its dot.
  std::string GetExtension() const;

 private:
  void ChooseFolder();
};
