#pragma once
// The image properties dialog: the information text of a picture, the EXIF
// tags and IPTC datasets of its file in two grids, its comment (editable for
// the open image), and the export of all of it as a text file.
#include <QPointer>
#include <string>
#include <vector>

#include "widgets/DlgMain.h"

class QTableWidget;
class QWidget;
class TImage;
class TLabel;
class TMemo;
class TEdit;
class TButton;
class TPageControl;
class TMainForm;
class TNewImgForm;

// Each line (lines end at CR LF or CR) with every character below 32 made a
// blank, then trimmed; the lines joined by LF.
std::string CleanCommentText(const std::string& Text);
// An EXIF value as the grid shows it: one pair of surrounding double quotes
// dropped, control characters made blanks, trimmed, "Unknown" when nothing is left.
std::string ExifGridValue(const std::string& TagName, const std::string& DisplayText, const std::string& RawBytes);

class TPropForm : public TMainDialogForm {
  Q_OBJECT
 public:
  explicit TPropForm(QWidget* Parent = nullptr);

  TPageControl* PageControl;
  QWidget* TshInfos;
  QWidget* TshExif;
  QWidget* TshIPTC;
  QWidget* TshComment;
  TImage* ResIcon;
  TLabel* LblImage;
  QTableWidget* ExifGrid;
  TLabel* Label1;
  TMemo* MemoExif;
  QTableWidget* IptcGrid;
  TEdit* EdtName;
  TMemo* MemData;
  TMemo* MemComment;
  TButton* BSave;
  TButton* BOk;
  TButton* BExport;

  // The image window whose document's comment an editable call shows and
  // "Valider" writes; set by the caller before an editable call.
  QPointer<TNewImgForm> Window;
  QPointer<TMainForm> Main;
  std::string ShownFileName;

  void ShowImageProperties(const std::string& InfoText, const std::string& FileName, bool Editable,
                           bool ReadComment, bool ReadMetadata);
  bool PageVisible(QWidget* Page) const;
  // The export text, one entry a line.
  std::vector<std::string> ExportLines() const;
  // Writes ExportLines with CR LF line ends; raises the file's errors.
  void ExportToFile(const std::string& FileName) const;
  void BSaveClick();
  void BExportClick();

 protected:
  void DoHide() override;

 private:
  void SetPageVisible(QWidget* Page, bool Visible);
  void SetCommentText(const std::string& Text);
  void FillExifGrid(class TimgData& Data);
  void FillIptcGrid(class TimgData& Data);
  void IptcGridSelectCell(int Row);
  std::string FInfoText;
  bool FFirstShow = true;
};
