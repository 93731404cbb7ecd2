#pragma once
// Image > "Copyright...": one line of text, built from free text and macros,
// stamped in a band on the background layer (TextStamp24.h does the pixels).
// The dialog is made once and kept; OK stamps and records Repeat, which
// stamps again with the values the dialog holds then.
#include <QPointer>
#include <memory>
#include <string>

#include "platform/qt/Controls.h"
#include "raster/effects/TextStamp24.h"
#include "widgets/DlgMain.h"

class QMenu;
class QAction;
class TColorEdit;
class TEditContext;
class TSpinEdit2;

class TCopyrightForm : public TMainDialogForm {
  Q_OBJECT
 public:
  explicit TCopyrightForm(QWidget* Parent = nullptr);

  TLabel* LblTxtSize;
  TSpinEdit2* SETxtSize;
  QMenu* PopSize;
  TLabel* LblTxtCol;
  TColorEdit* EdiTxtColor;
  TLabel* LblFont;
  TComboBox* CmbPolices;
  TCheckBox* CBGras;
  TCheckBox* CBItalique;
  TCheckBox* CBSouligne;
  TRadioButton* RBTop;
  TRadioButton* RBCenter;
  TRadioButton* RBBottom;
  TPanel* PnlTxtFond;
  TLabel* PnlTxt;
  TLabel* LblTextAlign;
  TSpeedButton* SBGauche;
  TSpeedButton* SBCentre;
  TSpeedButton* SBDroite;
  TCheckBox* CBTxtFond;
  TColorEdit* EdiTxtFondColor;
  TLabel* LblOpacite;
  TSpinEdit2* SEOpacite;
  TCheckBox* CBTxtExt;
  TLabel* LblText;
  TSpeedButton* BtnMenu;
  TEdit* EdiCopyright;
  QMenu* PopMenu;
  TButton* BOk;
  TButton* BAnnuler;

  // Rows the last stamp added above the picture; 0 when none.
  int TopBandHeight = 0;

  void BtnMenuClick();
  // Appends the item's text to the edit (a blank first when it is not empty).
  void PopupClick(QAction* Item);
  void UpdateStampPreview();
  void CBTxtFondClick();
  void CBTxtExtClick();
  void RBPosClick();
  void BOkClick();

  // The options as the controls hold them now.
  TStampOptions StampOptions() const;
  // The text with its macros replaced for a picture of that size.
  std::string ExpandCopyrightMacros(int Width, int Height, const std::string& FileName) const;
  // Stamps the background of the context's document and records Repeat. An
  // error cancels the command (picture and layers as they were) and passes on.
  void ApplyCopyright(TEditContext& Ctx, const void* Sender);

  // The command the menu opened: OK stamps on Ctx and Repeat remembers Sender.
  void Prepare(std::unique_ptr<TEditContext> Ctx, const void* Sender);

  void AfterShow() override;
  void IncludeControl(QWidget* Control, bool& Include) override;

 protected:
  void DoHide() override;

 private:
  std::unique_ptr<TEditContext> FCtx;
  const void* FSender = nullptr;
};

// The menu command: the kept dialog shown over the active image (its
// selection hidden); null without an image.
TCopyrightForm* OpenCopyrightDialog(const void* Sender = nullptr);
// The date the "<#d>" macro gives for FileName: the locale's short date of
// the file's modification time when the program keeps file dates and the
// file exists, else today's.
std::string CopyrightDate(const std::string& FileName, bool KeepFileDate);
