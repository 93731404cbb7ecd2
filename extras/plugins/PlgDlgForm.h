#pragma once
// The host's own About box of a plug-in that shows none itself: name and
// version, file date, author, the menu it lives in, file name and size and
// its description, over a banner with film holes. Borderless; dragged by any
// of its surfaces.
#include <string>

#include "widgets/DlgEx.h"

class QFrame;
class TButton;
class TImage;
class TLabel;
class TMainForm;
class TPanel;
struct TPluginItem;

class TPlgDlgForm : public TDialogFormEx {
  Q_OBJECT
 public:
  // Dpi 0: the screen's density.
  explicit TPlgDlgForm(QWidget* Parent = nullptr, int Dpi = 0);

  TPanel *PnlFond = nullptr, *PnlImg = nullptr;
  TImage* Image = nullptr;
  TLabel *LblCaption = nullptr, *LblVersion = nullptr, *LblAuthor = nullptr, *LblType = nullptr,
         *LblFile = nullptr, *LblComment = nullptr;
  QFrame* Bevel1 = nullptr;
  TButton* BOk = nullptr;
  std::string Group, Item;

  // MenuPath: the cleaned captions of the main menu and the plug-in
  // sub-menu of the item's kind, joined by "/".
  void ShowPlugin(const TPluginItem& Plugin, const std::string& MenuPath);

 protected:
  void DoShow() override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void CutFilmHoles();
  void FitImageToDpi();
};

// The main window's menu path of a plug-in kind ("Filtre/Module externe").
std::string PluginMenuPath(TMainForm& Main, int Kind);
// Made on first use and kept; filled and shown modally.
void ShowHostPluginAbout(TMainForm& Main, const TPluginItem& Plugin);

// "Copyright © " and the text without its first "(c)", "©" and "copyright".
std::string FormatPluginAuthor(const std::string& Text);
// From the first digit to the next blank ("Version 1.2 beta": "1.2"); empty without a digit.
std::string ExtractVersionNumber(const std::string& Text);
// The file's modification date in the date part of the file-date format.
std::string FormatFileDate(const std::string& FileName);
// The file's size as a byte count, unrounded; that of -1 when it cannot be read.
std::string FormatFileSize(const std::string& FileName);
