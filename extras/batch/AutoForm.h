#pragma once
// The batch dialog: source folder and files, export folder, format and
// naming, the optional steps, a summary of the settings and the run with its
// report. Shown modeless; while shown it holds the main window.
#include <QPointer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "extras/batch/BatchRun.h"
#include "widgets/DlgMain.h"

class QListWidget;
class TAnchorBar;
class TButton;
class TCheckBox;
class TColorEdit;
class TComboBox;
class TEdit;
class TFloatSpinEdit;
class TLabel;
class TMemo;
class TPageControl;
class TRadioButton;
class TSpecialEdit;
class TSpeedButton;
class TSpinEdit2;
class TTrackBar;

// What the dialog asks of the window that shows the batch; the main
// window's adapter implements it (MainWindowBatch.cpp).
class TBatchWindow {
 public:
  virtual ~TBatchWindow() = default;
  // The dialog is shown (the main window held) or hidden (released).
  virtual void BatchDialogShown(QWidget* Dialog) = 0;
  virtual void BatchDialogHidden() = 0;
  virtual void SetBatchRunning(bool Running) = 0;
  // The main window's settings the run reads.
  virtual void ReadSettings(TBatchSettings& S) = 0;
  // The events of one run: caption, stop requests, the batch image window.
  virtual void ConnectRun(TBatchEvents& E) = 0;
  // The next run starts without a window (the dialog was shown again).
  virtual void ForgetBatchWindow() = 0;
};

class TAutoForm : public TMainDialogForm {
  Q_OBJECT
 public:
  explicit TAutoForm(QWidget* Parent = nullptr);
  ~TAutoForm() override;

  enum TPage { pgFichiers, pgImage, pgReglages, pgFiltres, pgTransform, pgTube, pgCopyright, pgActions };

  TBatchWindow* Window = nullptr;

  TPageControl* PageControl;
  std::vector<QWidget*> Pages;
  // "Fichier"
  TLabel *Label6, *LblDirSrc, *LblFormatSrc, *LblDirExport, *LblFormatExport, *LblExemple, *LblQual1, *LblQual2,
      *LblCompress, *LblNbCouleurs;
  QListWidget* FileListBox;
  TSpecialEdit *EdiDirSrc, *EdiDossierExport;
  TSpeedButton *SBSrc, *SBFiltre, *SBExport;
  TComboBox *CmbFilter, *CmbFormatExport, *CmbNbCouleurs;
  TCheckBox *CBSelPerso, *ChkSequence;
  TEdit* EdiSequence;
  TTrackBar* TrbCompress;
  // "Image"
  TCheckBox *ChkRedim, *ChkRedimProportions, *ChkRedimOptimiser, *ChkCadre, *ChkExterieur, *ChkZoneTravail, *ChkOmbre,
      *ChkDpi;
  TLabel *LblLargeurImage, *LblHauteurImage, *LblUniteImage, *LblCouleurCadre, *LblLargeurCadre, *LblLargeurZone,
      *LblHauteurZone, *LblCouleurFond, *LblMotif, *LblPosition;
  TFloatSpinEdit *SELargeurImage, *SEHauteurImage, *SEDpi;
  TComboBox* CmbUnite;
  TColorEdit *ColorEditCadre, *ColorEditFond, *ColorEditFiltre;
  TSpinEdit2 *SELargeurCadre, *SELargeurZone, *SEHauteurZone, *SELargeurOmbre;
  TSpecialEdit* EdiMotif;
  TSpeedButton *SBMotif, *SBMotif2;
  TAnchorBar* ToolBar;
  // "Réglage"
  TLabel *LblLuminosite, *LblContraste, *LblSaturation, *LblGamma;
  TTrackBar *TrbLuminosite, *TrbContraste, *TrbSaturation, *TrbGamma;
  TComboBox *CmbCoucheLum, *CmbCoucheCtr, *CmbCoucheSat, *CmbCoucheGam;
  // "Filtre"
  TCheckBox *ChkAdoucir, *ChkFlouInt, *ChkFlou, *ChkContoursNet, *ChkDurcir, *ChkNegatif, *ChkBruit, *ChkRelief,
      *ChkScanlines, *ChkAutoLevels, *ChkAutoCtr, *ChkSepia, *ChkFiltre, *ChkInverser;
  TLabel* LblOpaciteFiltre;
  TTrackBar* TrbOpaciteFiltre;
  // "Transformation"
  TCheckBox *ChkRotation, *ChkSymetrie;
  TRadioButton *RdbRotation1, *RdbRotation2, *RdbRotation3, *RdbSymetrie1, *RdbSymetrie2;
  // The hidden pages.
  TCheckBox *ChkTube, *ChkCopyright;
  // "Action"
  TMemo* MemRapport;
  TButton *BtnParams, *BtnAction, *BtnFermer;

  // Run state.
  int AnchorCode = 4;
  int NextIndex = 0;
  bool FolderWarningShown = false;
  double RememberedWidth = 800, RememberedHeight = 600;
  bool Running = false;

  bool IsBatchRunning() const { return Running; }
  int CountBatchFiles() const;
  std::string NextBatchFile();
  // The file list's folder, with a trailing "/" as the user chose it.
  const std::string& SourceFolder() const { return FSourceFolder; }
  // A folder chosen for the source or the export (what the folder buttons do).
  void ChooseSourceFolder(const std::string& Folder);
  void ChooseExportFolder(const std::string& Folder);
  // Custom: asks for a mask; an empty answer restores the standard list.
  void SetSourceFilter(bool Custom);
  std::string CustomMask() const { return FCustomMask; }
  void BuildBatchSummary();
  // The settings of the controls as the run reads them (the file list's run order included).
  TBatchSettings Settings();
  void BtnActionClick();
  void BtnParamsClick();
  // The page change from the current page to To, as a click on its tab asks it.
  bool ChangePage(int To);

  void AfterShow() override;
  void IncludeControl(QWidget* Control, bool& Include) override;
  void GetExtraParam(int Index, std::string& Value) override;
  void SetExtraParam(int Index, const std::string& Value) override;

 protected:
  void DoShow() override;
  void DoHide() override;

 private:
  void ReadFileList();
  void FormatExportChange();
  void SequenceChange();
  void SelPersoClick();
  void UnitChange();
  void SizeValueChange(bool WidthChanged);
  void UpdateEnabled();
  void TrackBarLabels();
  void AnchorClick();
  void PageChanged(int Index);
  void PageShown(int Index);
  void BrowseSource();
  void BrowseExport();
  bool PageChangeAllowed();

  std::string FSourceFolder;
  std::string FCustomMask;
  int FCurrentPage = 0;
  bool FChangingPage = false;
  std::unique_ptr<TBatchRun> FRun;
  TBatchLoadSaveHook FHook;
  std::optional<TScopedLoadSaveHook> FHookInstalled;
};

// The dialog, made once and kept.
TAutoForm* BatchDialog();
// Null until the menu item first showed it.
TAutoForm* ExistingBatchDialog();
// The menu item's work: hides the selection, shows the dialog modeless.
void ShowBatchDialog(TBatchWindow* Window);
