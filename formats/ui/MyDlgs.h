#pragma once
// The program's file dialogs: open, save and printer-setup dialogs that turn
// translucent when shown, the picture open dialog with its preview panel and
// the picture's facts, the remembered view mode of the file list, and the save
// dialog that gives the typed name the extension of the chosen file type.
#include <string>

#include "formats/hub/PicturePreview.h"
#include "platform/qt/FileDialogs.h"

class QLineEdit;
class TCheckBox;
class TLabel;
class TPanel;

// Constant alpha of translucent dialogs, 0..255; 255 leaves them opaque.
extern int DialogAlpha;
// Off by default (the dialog keeps its own last mode); kept in the settings file.
extern bool RememberViewMode;
// The remembered file-list command (below).
extern int ViewModeCommand;

// File-list commands of the view modes 0 list, 1 details, 2 thumbnails, 3 large icons, 4 tiles.
constexpr int ViewCommandList = 28715;
constexpr int ViewCommandDetails = 28716;
constexpr int ViewCommandThumbnails = 28717;
constexpr int ViewCommandLargeIcons = 28713;
constexpr int ViewCommandTiles = 28718;
// Any other value gives the list command; any other command gives mode 0.
int ViewModeToShellCommand(int mode);
int ShellCommandToViewMode(int command);

// Nothing for alpha 255 or more, or no window.
void MakeWindowTranslucent(QWidget* window, int alpha);

class TOpenDialogBlend : public TOpenDialogEx {
  Q_OBJECT
 public:
  explicit TOpenDialogBlend(QWidget* owner = nullptr) : TOpenDialogEx(owner) {}

 protected:
  void DoShow() override;
  void DoFileOk() override;
};

class TSaveDialogBlend : public TSaveDialogEx {
  Q_OBJECT
 public:
  explicit TSaveDialogBlend(QWidget* owner = nullptr) : TSaveDialogEx(owner) {}

 protected:
  void DoShow() override;
  void DoFileOk() override;
};

class TPrinterSetupDialogBlend : public TPrinterSetupDialogEx {
  Q_OBJECT
 public:
  explicit TPrinterSetupDialogBlend(QPrinter* printer, QWidget* owner = nullptr)
      : TPrinterSetupDialogEx(printer, owner) {}

 protected:
  void DoShow() override;
};

class TOpenPictureDialog : public TOpenDialogBlend {
  Q_OBJECT
 public:
  explicit TOpenPictureDialog(QWidget* owner = nullptr);
  bool Execute() override;

  // The preview check box.
  bool Preview() const;
  void SetPreview(bool on);
  // The facts shown under the preview, each line ended by "\r"; empty when
  // nothing was previewed.
  const std::string& Facts() const { return FFacts; }
  // What the paint box shows.
  const TBitmap& PreviewPicture() const { return FPreview.Picture; }
  const TPicturePreview& PreviewState() const { return FPreview; }

  TPanel* PicturePanel;
  TLabel* PictureLabel;
  TCheckBox* PreviewCheck;
  QWidget* PaintBox;
  TPanel* SepPanel;
  TLabel* InfoLabel;

 protected:
  void DoShow() override;
  void DoSelectionChange() override;
  void DoClose() override;

 private:
  void LayoutPanel();
  void UpdatePreview();

  TPicturePreview FPreview;
  std::string FFacts;
  bool FShown = false;
};

class TMySaveDialog : public TSaveDialogBlend {
  Q_OBJECT
 public:
  explicit TMySaveDialog(QWidget* owner = nullptr) : TSaveDialogBlend(owner) {}

 protected:
  void DoShow() override;
  void DoTypeChange() override;

 private:
  QLineEdit* FFileNameControl = nullptr;
};

// The facts of a previewed file, lines ended by "\r": stored size, depth or
// kind, transparency, file size, file date (ExifDateFormat), then for JPEG,
// TIFF and camera RAW files a blank line and the camera summary. Empty when
// nothing was previewed.
std::string PictureFactsText(const std::string& fileName, const TPicturePreview& preview);
