#pragma once
// The options of one file format, asked just before it is written: JPEG
// quality, progressive coding, grey levels and metadata with a file size
// test; PNG interlacing and row filters; GIF interlacing and palette; Targa
// and native file compression; TIFF compression and its JPEG quality.
#include <functional>
#include <string>
#include <vector>

#include "formats/hub/SaveChoices.h"
#include "widgets/DlgMain.h"

class TButton;
class TCheckBox;
class TComboBox;
class TLabel;
class TMyImageLayered;
class TPageControl;
class TRadioButton;
class TRadioGroup;
class TTrackBar;

// What the dialog reads of the image being saved.
struct TSaveOpImage {
  TMyImageLayered* Document = nullptr;  // null: no size test
  std::string FileName;                 // the picture's file
  bool HasMetadata = false;             // its window holds EXIF or IPTC
  bool KeepMetadataSetting = false;     // "Conserver les informations EXIF/IPTC"
  bool Transparent = false;             // the background is transparent
  bool TrueColor = true;
  int ColorCount = 16777216;
  std::function<void()> Repaint;        // the image window shows the document again
};

struct TTiffEntry {
  std::string Caption;
  int Code;
};
// The compression methods a TIFF of that image can take, the first one proposed.
std::vector<TTiffEntry> TiffCompressionEntries(bool Transparent, bool TrueColor, int ColorCount);
// The PNG filter bits of the filter group's index (5: all five, the coder chooses).
int PngFilterSetOf(int Index);

class TSaveOpForm : public TMainDialogForm {
  Q_OBJECT
 public:
  explicit TSaveOpForm(QWidget* Parent = nullptr);

  TPageControl* PageControl;
  QWidget* TshJpeg;
  TLabel* LblN;
  TTrackBar* TBN;
  TLabel* Label1;
  TLabel* Label2;
  TRadioButton* RBStandard;
  TRadioButton* RBProgressif;
  TCheckBox* CBExif;
  TCheckBox* CBGrayscale;
  TLabel* LblStatut;
  QWidget* TshPng;
  TCheckBox* CBEntrelacer;
  TRadioGroup* RBFiltres;
  QWidget* TshGIF;
  TCheckBox* CBEntrelacer2;
  TCheckBox* CBPalette;
  QWidget* TshTarga;
  TCheckBox* CBTargaRLE;
  QWidget* TshTIFF;
  TCheckBox* CBCompressTiff;
  TComboBox* CmbTiffList;
  TLabel* LblN2;
  TTrackBar* TBN2;
  TLabel* Label4;
  TLabel* Label5;
  QWidget* TshQDI;
  TCheckBox* CBCompressQDI;
  TButton* BOk;
  TButton* BAnnuler;
  TButton* BApercu;

  // Set by the caller before each showing.
  TSaveOpImage Image;
  // The choices the GIF and Targa pages start from.
  TSaveChoices Shown;

  // Prepares and shows page 0..5 and waits; true when confirmed.
  bool ExecuteForFormat(int Page);
  bool IsInterlaced() const;
  int GetPngFilters() const;
  int GetTiffCompression() const;
  // The choices of the page shown last.
  void ReadChoices(TSaveChoices& Choices) const;
  // The JPEG size test: the flattened image coded as the page says, the
  // document showing the decoded result until the dialog hides.
  void BApercuClick();

 protected:
  void AfterShow() override;
  void DoHide() override;

 private:
  void TBNChange();
  void TBN2Change();
  void CBCompressTiffClick();
  void CmbTiffListChange();
  void FitHeight(QWidget* LastControl);

  std::vector<TTiffEntry> FTiffEntries;
  bool FFirstShowing = true;
};

// The dialog, made on first use.
TSaveOpForm& SaveOpForm();
