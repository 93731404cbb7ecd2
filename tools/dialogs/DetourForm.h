#pragma once
// Edit > "Détourage optimisé...": removes the background around an object by
// flooding, from the borders of the work rectangle, the regions close to the
// colours met there; previews the cut over a checkerboard in its own view and
// hands the pixels with their mask to the clipboard or to a new image
// window. The image itself never changes and no undo item is made.
#include <memory>
#include <string>
#include <vector>

#include "document/FilterParams.h"
#include "document/PreviewCycle.h"
#include "platform/Bitmap.h"
#include "platform/qt/Controls.h"
#include "raster/effects/Detourage24.h"
#include "widgets/DlgMain.h"

class QGroupBox;
class TImageViewWidget;
struct TCommandWork;

// The dialog's settings: "Tolerance" 0..100 (12), "Direction" (0 both, 1 rows,
// 2 columns), "Optimised", "Effect" (TMaskEdgeEffect, 1) and "Result"
// (0 the clipboard, 1 a new image).
const TFilterParams& DetourParams();
TDetourageParams DetourageParamsFrom(const TFilterValues& Values);

// The " Effet " group that the cut-out and the colour mask share: its items
// in TMaskEdgeEffect order, and its title and items in the loaded language.
const std::vector<std::string>& EdgeEffectItems();
void TranslateEdgeEffects(TRadioGroup* Group);

class TDetourForm : public TMainDialogForm {
  Q_OBJECT
 public:
  explicit TDetourForm(QWidget* Parent = nullptr);
  ~TDetourForm() override;

  TPanel* PnlImage;
  TButton* BApercu;
  QWidget* PnlOptions;
  QGroupBox* GBAuto;
  TLabel* LblN;
  TTrackBar* TBN;
  TRadioButton* RBAll;
  TRadioButton* RBHorz;
  TRadioButton* RBVert;
  TCheckBox* CBOptimised;
  TRadioGroup* RGEffet;
  TRadioGroup* RGResultat;
  TButton* BOk;
  TButton* BAnnuler;

  // Holds the command's context; no undo item is opened and none is cancelled.
  TPreviewCycle Cycle;
  bool& Changed = Cycle.Dirty;

  // Shows the dialog over the work rectangle of Ctx's layer.
  void Open(std::unique_ptr<TEditContext> Ctx);
  TFilterValues Values() const;
  // The view's picture (the work rectangle composed over the checkerboard),
  // null while hidden; the mask the last computation gave.
  TImageViewWidget* View() const { return FView; }
  const TBitmap& ResultMask() const { return FResult; }
  const TBitmap& InitialMask() const { return FInitial; }

  void BApercuClick();
  void BOkClick();
  void Compute();

 protected:
  void DoShow() override;
  void DoHide() override;

 private:
  void Place();
  void Prepare();
  void Compose();
  void Translate();
  void UpdateToleranceLabel();
  void FreeWork();
  TRect WorkRect() const;
  template <class F>
  void Guarded(F Step);

  TImageViewWidget* FView = nullptr;
  TBitmap FChecker, FInitial, FResult;
};

// Edit > "Détourage optimisé..." joins the Edit menu's rows (EditMenu.cpp).
void OpenDetourForm(TCommandWork& Work);
