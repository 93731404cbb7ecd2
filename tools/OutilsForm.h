#pragma once
// The tool palette: the one small window that holds the current tool, the
// two painting colours, the swatch palettes, the options of every tool and
// the active layer's page. It floats or docks at an edge of the main window,
// takes the image windows' mouse input for the tools (TToolPaletteHost,
// installed while it exists) and hands it to each tool's registered handler.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/PaletteColors.h"
#include "document/ToolPaletteHost.h"
#include "platform/Bitmap.h"
#include "shell/ToolPaletteWindow.h"
#include "widgets/DlgMain.h"

class QAction;
class QActionGroup;
class QMenu;
class QScrollArea;
class QStackedWidget;
class QPainter;
class QTimer;
class QToolBar;
class TBrushList;
class TBrushPage;
struct TAirbrushOptions;
struct TBrushToolOptions;
class TCheckBox;
class TEdit;
class TLabel;
class TMyBevel;
class TPanel;
class TRadioButton;
class TSpecialEdit;
class TSpeedButton;
class TSpinEdit2;
class TTrackBar;
class TComboBox;
class TPixelToolSet;

// A swatch picture: a 24-bit bitmap of the control's size; a press picks
// (left: foreground, right: background) and a drag keeps picking inside.
class TSwatchPicture : public QWidget {
 public:
  TSwatchPicture(QWidget* Parent, const char* Name, int W, int H);
  TBitmap Bitmap;
  std::function<void(int X, int Y, bool Background)> OnPick;

 protected:
  void paintEvent(QPaintEvent* E) override;
  void mousePressEvent(QMouseEvent* E) override;
  void mouseMoveEvent(QMouseEvent* E) override;

 private:
  void Pick(QPoint P, bool Background);
};

class TOutilsForm : public TMainDialogForm,
                    public TToolPaletteHost,
                    public TToolPaletteWindow,
                    public TPaletteColorSource {
  Q_OBJECT
 public:
  // ScreenHeight 0: the primary screen's (designed pixels).
  explicit TOutilsForm(QWidget* Parent = nullptr, int ScreenHeight = 0);
  ~TOutilsForm() override;

  // --- tools ---
  QToolBar* TlbBtn = nullptr;
  QAction *BtnSel = nullptr, *BtnLayer = nullptr, *BtnScroll = nullptr, *BtnPipette = nullptr, *BtnMagic = nullptr,
          *BtnLigne = nullptr, *BtnRemplir = nullptr, *BtnAero = nullptr, *BtnGomme = nullptr,
          *BtnPinceau1 = nullptr, *BtnPinceau2 = nullptr, *BtnTampon = nullptr, *BtnGoutte = nullptr,
          *BtnDoigt = nullptr, *BtnArt = nullptr, *BtnRetouche = nullptr, *BtnDeform = nullptr,
          *BtnNozzle = nullptr;
  QStackedWidget* NbkOptions = nullptr;
  std::vector<QWidget*> Pages;  // the notebook's 17 pages in order
  QTimer* AutoRepeat = nullptr;

  // --- pages ---
  QToolBar* TlbSel = nullptr;
  QAction *TB0 = nullptr, *TB1 = nullptr, *TB2 = nullptr, *TB3 = nullptr, *TB4 = nullptr, *TB5 = nullptr,
          *TB6 = nullptr, *TB7 = nullptr, *TB8 = nullptr, *TB9 = nullptr, *TB10 = nullptr, *TB11 = nullptr;
  TCheckBox *CBContour = nullptr, *CBRemplir = nullptr;
  TLabel *LblR = nullptr, *LblV = nullptr, *LblB = nullptr;
  TEdit* EdiHTML = nullptr;
  TSpinEdit2 *SELineWidth = nullptr, *SELineOpacite = nullptr;
  TCheckBox *CBLisserLigne = nullptr, *CBLineDuotone = nullptr, *CBFleche2 = nullptr, *CBFleche1 = nullptr;
  TSpinEdit2 *SEFillTolerance = nullptr, *SEFillOpacite = nullptr;
  TCheckBox* CBMotifRemplir = nullptr;
  QToolBar* TlbDessin = nullptr;
  TSpinEdit2* SERBrush = nullptr;
  TTrackBar* TBDessin = nullptr;
  TLabel* LblDessin = nullptr;
  TSpecialEdit* EdiDessinMode = nullptr;
  TCheckBox* CBInvertGomme = nullptr;
  TComboBox* CBBrush = nullptr;
  TSpeedButton *TBSymHorz = nullptr, *TBSymVert = nullptr, *TBBrushOpen = nullptr;
  TSpinEdit2* SEBrushTaille = nullptr;
  TTrackBar *TBDessin2 = nullptr, *TBBrushStep = nullptr;
  TLabel* LblDessin2 = nullptr;
  TCheckBox* CBFade = nullptr;
  TSpinEdit2* SERGoutte = nullptr;
  TTrackBar* TBGoutte = nullptr;
  TRadioButton *RBScrollFluide = nullptr, *RBScrollMoyen = nullptr, *RBScrollSacade = nullptr;
  TTrackBar *TBPressionAero = nullptr, *TBDispersionAero = nullptr;
  TSpinEdit2* SERAero = nullptr;
  TCheckBox* CBAeroGrad = nullptr;
  TTrackBar* TBTampon = nullptr;
  TCheckBox *CBTamponFixe = nullptr, *CBTamponMotif = nullptr, *CBTamponPrecis = nullptr;
  TSpinEdit2* SERTampon = nullptr;
  TSpinEdit2* EdiMagicTolerance = nullptr;
  TCheckBox* CBMagicCouleur = nullptr;
  TSpinEdit2* SERDoigt = nullptr;
  TTrackBar* TBDoigt = nullptr;
  TLabel* LblNomCalque = nullptr;
  TCheckBox *CBLocked = nullptr, *CBVisible = nullptr;
  TLabel *LblLayerMode = nullptr, *LblLayerAlpha = nullptr;
  TSpecialEdit* EdiLayerMode = nullptr;
  TSpinEdit2* SELayerAlpha = nullptr;
  TSpecialEdit* EdiArtMode = nullptr;
  TSpinEdit2* SERArt = nullptr;
  TTrackBar* TBArt = nullptr;
  QMenu *PopRadius = nullptr, *PopAlpha = nullptr, *PopTolerance = nullptr, *PopTaille = nullptr,
        *PopDessin = nullptr, *PopArt = nullptr, *PopLayerMode = nullptr;

  // --- colours ---
  TPanel *PnlCouleur = nullptr, *PnlFond = nullptr;
  TSpeedButton *ImgSwap = nullptr, *ImgNB = nullptr, *BtnPrevGrad = nullptr, *BtnNextGrad = nullptr;
  TSwatchPicture *ImgGrad = nullptr, *ImgGrad2 = nullptr;
  TMyBevel* BvlOutils = nullptr;

  // --- operations ---
  void SelectTool(int Number) override;
  void ToolBtnClick(QAction* Button);
  void SetPaletteColor(TColor Color, bool Background) override;
  TColor GetPaletteColor(bool Background) const { return Background ? FBackColor : FForeColor; }
  // The document commands that paint read the same two colours.
  TColor GetPaletteColor(bool Background) override { return std::as_const(*this).GetPaletteColor(Background); }
  void UpdateToolAvailability() override;
  // The advanced display's look of the tool and shape buttons, else the system's.
  void SetAdvancedDisplay(bool On);
  void DockPalette(int State) override;
  int GetDockState() const override { return FDockState; }
  bool HasFocusedInputControl(bool IncludeTrackBars) override {
    return GetFocusedInputControl(IncludeTrackBars) != nullptr;
  }
  QWidget* GetFocusedInputControl(bool IncludeTrackBars);
  bool CommitPendingEdits() override;
  void ReturnFocus();
  void ValidateEdiHTML();
  void ShowLayerOptions();
  // The swatch palette index, -1 until the remembered values were read.
  int SwatchIndex() const { return FSwatchIndex; }
  void SetSwatchIndex(int Index);
  // The colour-picking handler of both swatch pictures.
  void SwatchPick(TSwatchPicture& Picture, int X, int Y, bool Background);
  // The client width the palette takes (designed pixels).
  int ClientWidthFor(int State) const;
  // The current tool button.
  QAction* DownButton() const;
  // The height the floating palette scrolls over (designed pixels), 0 when it fits.
  int VertScrollRange() const;
  // One tick of the airbrush's auto-repeat timer.
  void AutoRepeatTick();
  // 3 "Précis", 8 "Moyen", 16 "Saccadé".
  int ScrollStepSize() const;

  // --- brushes (BrushPage.cpp) ---
  QMenu* PopFileBrush = nullptr;
  std::string BrushesFolder;  // the program's "Brushes" folder
  TBrushList& BrushList();
  void AddBuiltinBrushes();
  // Nothing changes when the set's file does not exist.
  void LoadBrushSet(const std::string& Name, bool Clear);
  // Empty name: the default set, else the built-in tips.
  void ResetBrushes(const std::string& Name = "");
  void CBBrushChange();
  void CBBrushDrawItem(QPainter& P, const QRect& R, int Index, bool Selected, bool Focused);
  // Fills and drops the brush-set menu under TBBrushOpen.
  void ShowBrushSetMenu();
  void FlipBrush(bool Horizontal);
  // The loaded set's name, "" for the built-in tips.
  const std::string& LoadedBrushSet() const { return FBrushSet; }
  // Publishes the active tool's brush outline.
  void SetupBrushParameters();
  TBrushToolOptions BrushToolOptions();
  TAirbrushOptions AirbrushOptions();

  // --- TToolPaletteWindow ---
  QWidget* PaletteWidget() override { return this; }
  void ShowDocked(int State) override;
  void ClosePalette() override;
  void SetSkinColours(TColor Panel, TColor Bevel) override;
  void DrawLine(const TRect& R) override;
  void StrokeFillShape() override;
  // Selection > "Inverser" on a bitmap selection.
  void InvertWandSelection();
  // Where a floating palette goes when shown: the top right of the main
  // window's client area, below its tool panel (screen pixels).
  QPoint FloatingPlace() const;

  // --- predicates ---
  bool IsSelectToolActive();
  bool IsMagicWandActive();
  bool IsSelectOrWandActive() { return IsSelectToolActive() || IsMagicWandActive(); }
  bool IsPipetteActive();
  bool IsScrollToolActive();
  bool IsLineToolActive() override;
  bool IsFillToolActive();
  bool IsBlurToolActive();
  bool IsAirbrushToolActive();
  bool IsFingerToolActive();
  bool IsArtBrushActive();
  bool IsBrushToolActive();
  bool IsCloneToolActive();
  bool IsPatternCloneActive();
  bool IsCloneOriginPick();
  bool IsPaintingToolActive();
  bool IsShapeStrokeActive() override;

  // --- TToolPaletteHost ---
  bool IsToolPaletteAvailable() override;
  bool IsPaintStrokeActive() override;
  bool IsLayerToolActive() override;
  bool IsToolActive(TToolNumber Tool) override;
  void ToolMouseDown(TToolNumber Tool, TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void ToolMouseMove(TToolNumber Tool, TShiftState Shift, int X, int Y) override;
  void ToolMouseUp(TToolNumber Tool, TShiftState Shift) override;

  // --- remembered values ---
  void AfterShow() override;
  void IncludeControl(QWidget* Control, bool& Include) override;
  void GetExtraParam(int Index, std::string& Value) override;
  void SetExtraParam(int Index, const std::string& Value) override;

 protected:
  void DoShow() override;
  void DoHide() override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void BuildToolBar();
  void BuildSwatches();
  void BuildPages();
  void ShapeButtonClick(QAction* Button);
  void LayerOptionChanged(int What);
  void BuildBrushPage();
  void RefillBrushList(int Selected);
  bool NoToolDialog();
  bool ButtonDown(QAction* Button) const;
  bool CtrlHeld() const;

  QScrollArea* FScroll = nullptr;
  QWidget* FContent = nullptr;
  QActionGroup* FToolGroup = nullptr;
  TColor FForeColor = clBlack, FBackColor = clWhite;
  int FSwatchIndex = -1;
  int FDockState = 0;
  int FScreenHeight = 0;
  bool FUpdatingLayer = false;
  bool FSpaceHeld = false;
  int FRepeatCalls = 0;
  bool FShown = false;
  bool FClosing = false;
  TToolNumber FRepeatTool = ToolAero;
  TShiftState FRepeatShift;
  std::unique_ptr<TScopedToolPaletteHost> FInstall;
  std::unique_ptr<TScopedToolPaletteWindow> FInstallWindow;
  std::unique_ptr<TScopedPaletteColorSource> FInstallColors;
  struct TBrushPageDeleter {
    void operator()(TBrushPage* Page) const;
  };
  std::unique_ptr<TBrushPage, TBrushPageDeleter> FBrushPage;
  std::string FBrushSet;
  bool FFillingBrushes = false;
  std::unique_ptr<TPixelToolSet> FPixelTools;
};

// The one palette; null before it is created.
TOutilsForm* OutilsForm();
// The floating palette's client height on a screen of that height (designed pixels).
int FloatingClientHeight(int ScreenHeight);
