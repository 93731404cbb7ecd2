#pragma once
// The About box, which is also the start-up splash: the banner and a status
// line while the main window is made; with the release date, the author, the
// product's page and an OK button from the Help menu.
#include <QPoint>
#include <string>

#include "widgets/DlgEx.h"

class TButton;
class TImage;
class TLabel;
class TMyBevel;
class TPanel;

class TAProposForm : public TDialogFormEx {
  Q_OBJECT
 public:
  explicit TAProposForm(QWidget* Parent = nullptr);

  TPanel* PnlFond;
  TPanel* PnlImg;
  TImage* Image;
  TLabel* LblCaption;
  TLabel* LblDate;
  TLabel* LblAuthor;
  TLabel* LblSite;
  TMyBevel* Separator;
  TButton* BOk;

  // Above 0 the About box; 0 or below the splash, cut below the status line.
  void SetDisplayMode(int Mode);
  int DisplayMode() const { return FMode; }
  // The status line: Text cleaned as a menu caption, first letter in upper
  // case, "..." appended; painted at once.
  void ShowStartupStatus(const std::string& Text);
  // As a splash: shown without modality and painted at once.
  void ShowNow();
  // At a density other than 96 dots per inch the banner's panel fills the
  // width between its margins and the banner is resampled to it.
  void FitImageToDpi();
  void LblSiteClick();

  static const char* const SiteAddress;

 protected:
  void showEvent(QShowEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void FormCreate();
  void FormShow();
  int FMode = 1;
  bool FDragging = false;
  bool FSitePressed = false;
  QPoint FDragOffset;
};

// The Help menu's "A propos de ..." row; the program installs it with the
// other libraries' rows.
void InstallShellCommands();
