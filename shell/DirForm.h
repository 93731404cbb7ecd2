#pragma once
// The destination folder of a copy or move: a small modal dialog that
// proposes the last destination ("CopyTo" in the settings file) and keeps
// the confirmed one.
#include <string>

#include "widgets/DlgEx.h"

class TButton;
class TImage;
class TLabel;
class TPanel;
class TSpecialEdit;
class TSpeedButton;

class TDirForm : public TDialogFormEx {
  Q_OBJECT
 public:
  explicit TDirForm(QWidget* Parent = nullptr);

  TLabel *LblCaption = nullptr, *LblMsg = nullptr;
  TImage* ResIcon = nullptr;
  TSpecialEdit* EdiDir = nullptr;
  TSpeedButton* SBDir = nullptr;
  TPanel *PnlSep = nullptr, *PnlButtons = nullptr, *PnlSepButtons = nullptr;
  TButton *BOk = nullptr, *BAnnuler = nullptr;

  void SBDirClick();
  // "CopyTo" when stored and still there, else the save folder, else the open folder.
  void LoadCopyFolder(const std::string& SettingsPath, const std::string& SaveDir, const std::string& OpenDir);
  void SaveCopyFolder(const std::string& SettingsPath);

 protected:
  void DoShow() override;

 private:
  void FormCreate();
};

// Folder is the chosen folder, empty when cancelled; true on OK.
bool SelectCopyFolder(const std::string& Caption, const std::string& Message, std::string& Folder);
