/*
 * Declares the form behind the preferences dialog, the two constants that number its pages, and
 * the function that opens it. The form keeps a reference to the main window, public pointers to
 * its controls grouped by page, and two flags telling callers which measurement unit changed.
 * Loading and saving are separate methods, and the plug-in buttons have their own read, tick and
 * write steps, with the settings file passed in for the read and the write. The form is kept
 * between openings, so its control pointers, page list and flags outlive a single showing.
 */
#pragma once
// The preferences: one modal dialog whose pages are chosen from a drop-down
// list. OK changes the running main window where it can, writes the settings
// file and throws away the dialogs drawn in a changed measurement unit; the
// options that act only at the next start are shown from the settings file.
#include <string>
#include <vector>

#include "widgets/DlgEx.h"

// Forward declarations are enough here because these types appear only as pointers, references or
// vector elements of pointer type. Code that calls their members must include the full headers.
class QGroupBox;
class QListWidget;
class TButton;
class TCheckBox;
class TColorEdit;
class TComboBox;
class TEdit;
class TIniFile;
class TLabel;
class TMainForm;
class TPageControl;
class TPanel;
class TPrevNextButton;
class TRadioButton;
class TRadioGroup;
class TSpeedButton;
class TSpinEdit2;
class TTrackBar;

// Pages are numbered from 0, so 12 pages give indexes 0 to 11, matching the numbered control
// groups in the class.
constexpr int PrefPageCount = 12;
// A zero-based index: 7 is the eighth page. Moving or inserting a page ahead of it means changing
// this value and the group numbers together.
constexpr int PrefPage8bf = 7;

class TPrefForm : public TDialogFormEx {
  Q_OBJECT
 public:
  explicit TPrefForm(TMainForm& Main, QWidget* Parent = nullptr);

  // Every control pointer starts null and must not be used before its control is built. The class
  // declares no destructor, so deleting the controls is left to Qt parent ownership.
  TButton *BOk = nullptr, *BAnnuler = nullptr;
  TComboBox* CmbPrefs = nullptr;
  TPrevNextButton *BtnPrev = nullptr, *BtnNext = nullptr;
  TPageControl* PageControl = nullptr;
  // 0 TshDir
  TLabel *LblOuvrir = nullptr, *LblEnregistrer = nullptr;
  TEdit *EdiDirOuvrir = nullptr, *EdiDirEnregistrer = nullptr;
  TSpeedButton *SBOuvrir = nullptr, *SBEnregistrer = nullptr;
  TCheckBox *CBVerrouiller = nullptr, *CBUnDossier = nullptr;
  // 1 TshOuvrir
  TCheckBox *CBRotExif = nullptr, *CB16M = nullptr, *CBCameraWB = nullptr;
  // 2 TshEnreg
  TCheckBox *CBDateFichier = nullptr, *CBExif = nullptr, *CBFormatDefaut = nullptr;
  TComboBox* LstFormatDefaut = nullptr;
  // 3 TshHisto
  TLabel *LblHisto = nullptr, *Label8 = nullptr, *Label10 = nullptr;
  TTrackBar* TBHisto = nullptr;
  // 4 TshOutils
  TRadioGroup* RGPosOutils = nullptr;
  QGroupBox* GroupBox3 = nullptr;
  TLabel *Label2 = nullptr, *Label5 = nullptr, *Label15 = nullptr;
  TSpinEdit2* SETailleGrille = nullptr;
  TColorEdit* ColorEditGrid = nullptr;
  TComboBox* LstUnitGrid = nullptr;
  // 5 TshDefaut
  QGroupBox *GBUnites = nullptr, *GBDialogBox = nullptr;
  TLabel *Label6 = nullptr, *Label1 = nullptr;
  TComboBox *LstUnit = nullptr, *LstUnitPrn = nullptr;
  TCheckBox* CBMemDialogParams = nullptr;
  TButton* BResetDialog = nullptr;
  // 6 TshPlugins
  TLabel *Label7 = nullptr, *Label11 = nullptr;
  QListWidget* LstPlgPerso = nullptr;
  // 7 Tsh8bf
  TLabel *Label12 = nullptr, *Label14 = nullptr, *Label13 = nullptr;
  TEdit* Edi8bfDir = nullptr;
  TSpeedButton* SB8bfDir = nullptr;
  TRadioButton *RB8bfRGB = nullptr, *RB8bfRGBA = nullptr;
  // 8 TshJpeg
  TRadioButton *RBDialogJpeg = nullptr, *RBForcer = nullptr;
  TLabel* LblTaux = nullptr;
  TTrackBar* TBCompress = nullptr;
  // 9 TshDemarrage
  TCheckBox *CBAffichageAvance = nullptr, *CBAffichageFond = nullptr, *CBPlugins = nullptr, *CBViderListe = nullptr,
            *CBMenuXP = nullptr, *CBSplashScreen = nullptr, *CBRunMulti = nullptr, *CBAlphaBlend = nullptr;
  TLabel* Label9 = nullptr;
  // 10 tshOther
  TCheckBox *CBCursorBig = nullptr, *CBLayerBounds = nullptr, *CBZoomMolette = nullptr, *CBDessinAlpha = nullptr,
            *CBAutoSelLayer = nullptr, *CBNumCalque = nullptr, *CBExpandLayer = nullptr;
  // 11 TshVista
  TLabel *LblVistaBkg = nullptr, *LblVistaColor1 = nullptr, *LblVistaColor2 = nullptr, *Label16 = nullptr;
  TColorEdit *VistaColorEdit1 = nullptr, *VistaColorEdit2 = nullptr, *VistaColorEdit3 = nullptr;
  TButton *BtnVistaColors = nullptr, *BtnSystemColors = nullptr;
  TCheckBox *CBOldOpenDialog = nullptr, *CBOldSkin = nullptr;

  bool ImageUnitChanged() const { return FImageUnitChanged; }
  bool PrintUnitChanged() const { return FPrintUnitChanged; }
  // The page of each selector entry.
  QWidget* Page(int Index) const;

  void ReadStoredOptions();
  void SaveOptions();
  void FillPluginList();
  void ReadPluginButtons(const TIniFile& Ini);
  void TickPluginButtons();
  void WritePluginButtons(TIniFile& Ini);
  void ApplyVistaColors();
  // Static, so it has no access to the controls or flags of a form and can be called without one.
  static std::string MemoryRuleText(const std::string& Entry);

  // The handlers from here on are ordinary methods, not declared slots, so connect them by member
  // pointer or lambda; a string-based SLOT() connection would not find them.
  void CmbPrefsChange();
  void BtnPrevClick();
  void BtnNextClick();
  void CBUnDossierClick();
  void SBOuvrirClick();
  void SBEnregistrerClick();
  void SB8bfDirClick();
  void TBHistoChange();
  void TBCompressChange();
  void RBClick();
  void CBFormatDefautClick();
  void LstUnitChange();
  void LstUnitPrnChange();
  void LstUnitGridChange();
  void CBMemDialogParamsClick();
  void BResetDialogClick();
  void CBOldSkinClick();
  void BtnVistaColorsClick();
  void BtnSystemColorsClick();
  void BOkClick();

 protected:
  void DoShow() override;
  // Qt calls this only for objects on which the form was installed as a filter; returning true
  // stops the event from reaching its target.
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void FormCreate();
  void FormShow();
  void BuildPages();
  void Translate();
  bool VistaPageOffered() const;

  // Bound once at construction and never rebound, so the main window must outlive the form.
  TMainForm& FMain;
  // Holds plain pointers: clearing the vector does not delete the pages.
  std::vector<QWidget*> FPages;
  // The initializers run only at construction. As the form is reused, a true value stays through
  // later openings until code resets it.
  bool FImageUnitChanged = false;
  bool FPrintUnitChanged = false;
};

// The Preferences command: the dialog is created on first use and kept.
void ShowPreferences(TMainForm& Main);
