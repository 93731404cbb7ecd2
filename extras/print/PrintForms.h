#pragma once
// Printing the active image, flattened, on one page: the print dialog with
// its page preview, the small window shown while the page is sent, and the
// File menu's command.
#include <memory>
#include <string>

#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "platform/qt/PrintJob.h"
#include "raster/resample/ImgZoom.h"
#include "widgets/DlgEx.h"

class QGroupBox;
class QPrinter;
class QScrollBar;
class TButton;
class TCheckBox;
class TFloatSpinEdit;
class TLabel;
class TSpinEdit2;

// The printer every print goes to, made on first use and kept for the
// program's life: the orientation, copies and job title set by the last
// print stay set.
QPrinter& SharedPrinter();
// The job on it: TImprForm::PrintImage starts it, TAnnulerForm ends or aborts it.
TPrintJob& SharedPrintJob();

class TImprForm : public TDialogFormEx {
  Q_OBJECT
 public:
  explicit TImprForm(QWidget* Parent = nullptr);
  ~TImprForm() override;

  TCheckBox* CBCentrer;
  TCheckBox* CBAjuster;
  TCheckBox* CBTailleReelle;
  TLabel* LabelZoom;
  QScrollBar* ScrollBarZoom;
  TLabel* LblResolution;
  QGroupBox* GBTaille;
  TLabel* LblLargeur;
  TLabel* LblHauteur;
  TFloatSpinEdit* SEL;
  TFloatSpinEdit* SEH;
  TButton* BOkTaille;
  QGroupBox* GBMarges;
  TLabel* LblGauche;
  TLabel* LblHaut;
  TFloatSpinEdit* SEX;
  TFloatSpinEdit* SEY;
  TButton* BOkMarges;
  TLabel* LCopies;
  TSpinEdit2* SECopies;
  TCheckBox* CBContours;
  TCheckBox* CBTraits;
  TLabel* LblProp;
  TButton* BConfigurer;
  TButton* BImprimer;
  TButton* BAnnuler;

  // What the next showing prints: the picture (the caller keeps it until the
  // print ends), its resolution in dots per inch and the image's file name.
  void Prepare(const TBitmap* Picture, double Dpi, const std::string& FileName);
  // Prints on the shared printer as the dialog was left; the job stays open
  // for TAnnulerForm::FinishPrinting.
  void PrintImage();

  // Inches, else centimetres: the preferences' print unit when the dialog
  // was made; the captions and fields follow it from the next showing.
  bool PrintInInches = false;
  double PixelsToUnits(int Pixels, bool Horizontal) const;
  int UnitsToPixels(bool Horizontal, double Value) const;

  // The printable page in printer pixels and in units.
  int PageWidth() const { return FPW; }
  int PageHeight() const { return FPH; }
  double PageWidthUnits() const { return FPWu; }
  double PageHeightUnits() const { return FPHu; }
  // Printer pixels per image pixel, and the value at which the picture fits the page.
  double Zoom() const { return FZoom; }
  double Fit() const { return FFit; }
  const TRect& PreviewPage() const { return FPreviewPage; }
  double PreviewScale() const { return FPreviewScale; }
  const TImageZoom& PrintPlacement() const { return FPrint; }
  const TImageZoom& PreviewPlacement() const { return FPreview; }
  bool RealSizeAllowed() const { return FRealSizeAllowed; }
  // The fields in printer pixels: where the picture goes on the page.
  TRect GetPrintRect() const;

  void ReadPageSize();
  void ComputePreviewRect();
  void ResetLayout();
  void UpdateScaleBar();
  void UpdatePrintZoom();
  void UpdateRelativeResolution();
  void ApplyPosition();
  // Each shows its message and focuses the field at fault; false then.
  bool CheckFieldsFilled();
  bool CheckRanges();

 protected:
  void DoShow() override;
  void DoHide() override;
  bool PreviewKeyPress(QKeyEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;

 private:
  // Both checks, skipped while the whole page is used.
  bool ChecksPass();
  void ApplySize();
  void ApplyMargins();
  void UpdateEnabling();
  void PrintCropMarks(QPainter& Painter, const TRect& R) const;
  void ScrollBarZoomChange(int Position);
  void CBCentrerClick();
  void CBAjusterClick();
  void CBTailleReelleClick();
  void BConfigurerClick();
  void BImprimerClick();

  const TBitmap* FPicture = nullptr;
  double FDpi = 72;
  std::string FFileName;
  int FW = 1, FH = 1;
  double FAspect = 1;
  int FPW = 1, FPH = 1;
  double FPWu = 1, FPHu = 1;
  TRect FPreviewPage;
  double FPreviewScale = 1;
  double FZoom = 1, FFit = 1;
  TImageZoom FPrint, FPreview;
  // The dialog's preview area, drawn by the software canvas.
  TBitmap FPreviewBuffer;
  std::unique_ptr<TCanvas> FPreviewCanvas;
  bool FLinked = true;
  bool FSizeEdited = false;
  bool FPositionEdited = false;
  bool FRealSizeAllowed = true;
};

class TAnnulerForm : public TDialogFormEx {
  Q_OBJECT
 public:
  explicit TAnnulerForm(QWidget* Parent = nullptr);

  TLabel* LabelTitre;
  TButton* BAnnuler;

  bool Cancelled() const { return FCancelled; }
  // Clears the cancelled flag, shows the window and lets it paint.
  void ShowPrinting();
  // Ends the job unless it was cancelled, and closes the window; true when printed.
  bool FinishPrinting();

 private:
  void BAnnulerClick();
  bool FCancelled = false;
};

// Made on first use and kept; null until then.
TImprForm* KeptPrintDialog();
TAnnulerForm* KeptPrintProgress();
// The dialog is made again in the preferences' new print unit.
void FreePrintDialog();

// File > "Imprimer..." (and its button), and the hook that frees the dialog.
void InstallPrintCommands();
