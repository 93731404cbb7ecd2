#pragma once
// The colour balance, the replacement of a colour range and the hue
// variation: designed forms on the preview cycle, their pixel work in the
// records of AdjustFilters.h.
#include <QPointer>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "document/PreviewCycle.h"
#include "filters/dialogs/AdjustFilters.h"
#include "filters/dialogs/FilterDialogs.h"
#include "platform/Bitmap.h"
#include "platform/qt/Controls.h"
#include "widgets/DlgMain.h"

class QTimer;
class TColorEdit;
void ReportCommandException();  // shell/MainForm.h
class THueStrip;

// What the three share: the cycle, the values of their record as the
// controls hold them, and one application of the record's work.
class TColorCycleForm : public TPipetteForm {
  Q_OBJECT
 public:
  TColorCycleForm(const TDialogFilter& Filter, QWidget* Parent);
  ~TColorCycleForm() override;
  const TDialogFilter& Filter() const { return FFilter; }
  TPreviewCycle Cycle;
  bool& Dirty = Cycle.Dirty;
  bool& PreviewApplied = Cycle.Applied;
  TButton* BOk = nullptr;
  TButton* BAnnuler = nullptr;

  virtual TFilterValues Values() const = 0;
  virtual void BOkClick() = 0;
  void PipetteColor(TColor) override {}
  // The undo item's and Repeat's name: the menu item's caption, cleaned.
  std::string CommandName() const;

 protected:
  // Busy; the last preview taken back (the snapshot every time with
  // RestoreAlways); the record's work on the work rectangle; the pixels
  // outside the selection back; repaint. An exception cancels the command,
  // so the picture comes back, and passes on.
  void Apply(bool RestoreAlways);
  // The record's work on the command's layer within R.
  virtual void Work(TEditContext& Ctx, TRect R);
  // The same road for Repeat: nothing without a layer (false); otherwise a
  // new undo item of Kind on the window shown now, then Apply.
  bool RepeatOnActive(bool RestoreAlways, int Kind = ukImage);
  // Runs a step from an event; an exception is reported in the message box.
  template <class F>
  void Guarded(F Step) {
    try {
      Step();
    } catch (...) {
      ReportCommandException();
    }
  }
  // The Repeat handler that runs Step on this dialog.
  TRepeatHandler RepeatHandler(std::function<void()> Step);
  TButton* AddButton(const char* Name, const std::string& Caption, int X, int Y, int W);
  // A track bar whose mouse or key release (and wheel turn, with
  // WheelReleases) calls Released once the event loop has taken it.
  TTrackBar* AddTrackBar(const char* Name, const TFilterParam& Param, int X, int Y, int W);
  virtual void Released() {}
  bool WheelReleases = false;
  void StopReleaseTimer();
  // BOk and BAnnuler at the foot; BOk runs BOkClick.
  void SetOkCancel(int Y);
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void DoHide() override;
  TLabel* AddLabel(const std::string& Caption, int X, int Y);

 private:
  const TDialogFilter& FFilter;
  QTimer* FReleaseTimer;
};

class TRVBForm : public TColorCycleForm {
  Q_OBJECT
 public:
  explicit TRVBForm(QWidget* Parent = nullptr);
  TTrackBar* TBRouge;
  TTrackBar* TBVert;
  TTrackBar* TBBleu;
  TLabel* LblR;
  TLabel* LblV;
  TLabel* LblB;
  TButton* BReset;

  TFilterValues Values() const override;
  bool AnyChange() const;
  void BApercuClick();
  void BOkClick() override;
  void BResetClick();
  void RepeatColorBalance();
  void AfterShow() override;

 protected:
  void DoShow() override;
  void Released() override;
};

class TChgCouleur2Form : public TColorCycleForm {
  Q_OBJECT
 public:
  explicit TChgCouleur2Form(QWidget* Parent = nullptr);
  TLabel* Label1;
  TColorEdit* ColorEdit1;
  TLabel* LblN2;
  TTrackBar* TBN2;
  TLabel* Label2;
  TPanel* PnlCouleur;
  TPanel* Panel2;
  THueStrip* ImgDegrade;
  TLabel* LblN;
  TTrackBar* TBN;
  TCheckBox* CBPreview;
  TButton* BApercu;

  TFilterValues Values() const override;
  void PipetteColor(TColor Color) override;
  void BApercuClick();
  void BOkClick() override;
  void CBPreviewClick();
  void RepeatReplaceRange();
  void AfterShow() override;

 protected:
  void DoShow() override;
  void Released() override;

 private:
  void TBNChange();
  void PreviewIfLive();
};

class TVarianteForm : public TColorCycleForm {
  Q_OBJECT
 public:
  explicit TVarianteForm(QWidget* Parent = nullptr);
  ~TVarianteForm() override;
  TLabel* Label1;
  TPanel* PnlCouleur;
  TPanel* Panel2;
  THueStrip* ImgDegrade;
  TLabel* LblN;
  TTrackBar* TBN;
  TImage* ImgApercu;
  TRadioButton* RB1;
  TRadioButton* RB2;

  TFilterValues Values() const override;
  TColor SwatchColor() const;
  // The thumbnail of the active layer, its mask and the selection, at the preview's size.
  void BuildPreview();
  // The thumbnail shown with the variation in Colour.
  void UpdatePreview(TColor Colour);
  // OK: one undo step with the variation on the work rectangle, remembered for Repeat.
  void ApplyHueVariation();
  void BOkClick() override;
  void AfterShow() override;
  // The picture the preview shows now (empty before BuildPreview).
  const TBitmap& Preview() const { return FShown; }
  // Where the layer lies in it.
  TRect PreviewRect() const { return FTR; }

 protected:
  void DoShow() override;
  void DoHide() override;
  void Released() override { UpdatePreview(SwatchColor()); }

 private:
  void TBNChange();
  void ShowPreview();
  TBitmap FShown;  // the framed thumbnail ImgApercu shows
  TBitmap FT0;     // the layer's pixels inside it
  std::unique_ptr<TBitmap> FTM, FTS;
  TRect FTR;
};

// The registry rows of the three dialogs' items: the dialog road, under an
// undo item of kind 7 for the first two; the hue variation opens its own at OK.
void InstallColorDialogCommands();
