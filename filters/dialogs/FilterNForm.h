#pragma once
// The base of the small parameter dialogs of the Filter and Adjust menus: one
// main track bar with its label, the live-preview box, the Preview, Ok and
// Cancel buttons, builders that stack further controls under them, and the
// preview cycle against the undo snapshot the menu command opened (restore,
// apply, clip to the selection), OK, Cancel, Reset and Edit > Repeat. A
// dialog declares its parameters (Declare, FilterParams.h) or builds its
// controls one by one, and overrides ApplyFilter; it holds no preview logic.
#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "document/PreviewCycle.h"
#include "document/UndoRoad.h"
#include "document/FilterParams.h"
#include "platform/Bitmap.h"
#include "platform/qt/Controls.h"
#include "widgets/DlgMain.h"

class QButtonGroup;
class TEditContext;
class QTimer;
class TColorEdit;
class TDirectionEdit;
class TMyBevel;
class TSpinEdit2;

// A label sized to its caption and a flat, not latching button, placed in a
// designed form's panel.
TLabel* PanelLabel(QWidget* Panel, const char* Name, const std::string& Caption, int X, int Y);
TSpeedButton* PanelButton(QWidget* Panel, const char* Name, int X, int Y, int W, int H);
// The picture panel's quarter-turn button ("90°", the Image menu's caption as its tip).
TSpeedButton* PanelRotationButton(QWidget* Panel);

class TFilterNForm : public TPipetteForm {
  Q_OBJECT
 public:
  explicit TFilterNForm(QWidget* parent = nullptr);
  ~TFilterNForm() override;

  TLabel* LblN;
  TTrackBar* TBN;
  TCheckBox* CBRealTime;
  TButton* BApercu;
  TButton* BOk;
  TButton* BAnnuler;

  std::string LabelFormat = "%d";
  double ScaleFactor = 1;
  int TabCount = 0;
  int NameCount = 0;
  // The command's context and the cycle's flags (PreviewCycle.h).
  TPreviewCycle Cycle;
  bool& Dirty = Cycle.Dirty;
  bool& PreviewApplied = Cycle.Applied;
  bool AlwaysLive = false;
  bool ClipToSelection = true;  // an ApplyFilter that keeps to the selection itself clears it
  bool HasColorEdit = false;
  TColorEdit* ColorEdit = nullptr;  // receives the colours picked on the image
  bool Repeatable = true;
  // Previews cover only the part of the work rectangle the view shows
  // (VisibleArea.h); OK and Repeat then apply to the whole of it. For
  // dialogs whose result at a pixel depends only on the pixels near it.
  bool PreviewVisiblePart = false;
  int RepeatKind = 0;           // TRepeatKind
  TUndoKind RepeatUndoKind = ukImage;

  // What a dialog overrides.
  virtual bool HasEffect() { return true; }
  virtual bool CanPreview() { return true; }
  virtual void ApplyFilter() {}
  virtual void ResetParams() {}
  void PipetteColor(TColor color) override;
  void IncludeControl(QWidget* control, bool& include) override;

  // The cycle. Each is also what its button, box or key runs.
  void BApercuClick();
  void BOkClick();
  void CBRealTimeClick();
  void ResetClick();
  // Edit > Repeat while the dialog is hidden: a new undo item, one application.
  virtual void RepeatFilter();
  void ParamsChanged(bool Preview);
  void ControlChanged() { ParamsChanged(true); }
  void TrackBarMouseUp();
  void TrackBarKeyUp();
  void TBNChange();
  // Whether a live preview asked by a control change waits for the event loop.
  bool LivePreviewPending() const;
  // The image shows a preview over the visible part only.
  bool PartialPreview() const { return FPartial; }

  // Helpers for dialogs.
  int ScaleValue(int V) const;
  // The menu caption cleaned as the main window names commands.
  static std::string GetMenuCaption(const std::string& MenuCaption);
  void SetMainTrackBar(int Min, int Max, const std::string& Format, int Position, int PageSize, int Frequency);
  void RemoveMainTrackBar();
  int ControlsBottom(const QWidget* Except) const;
  void LayoutButtons();
  void SetAlwaysLivePreview();
  void NameControl(QWidget* Control, const std::string& Kind);
  void ArrangeTabOrder(QWidget* Control);
  int Margin() const;

  // Builders: each control lands at the margin, Gap (scaled) under the lowest control.
  TLabel* AddLabel(const std::string& Caption, int Gap);
  TCheckBox* AddCheckBox(const std::string& Caption, bool Checked, int Gap);
  TRadioButton* AddRadioButton(const std::string& Caption, bool Checked, int Gap);
  TTrackBar* AddTrackBar(int Min, int Max, int Gap, int Position, int PageSize, int Frequency);
  TColorEdit* AddColorEdit(TColor Color, int Gap);
  TSpinEdit2* AddSpinEdit(int Min, int Max, int Gap, int Value);
  TComboBox* AddComboBox(TComboBoxStyle Style, int Gap);
  TRadioGroup* AddRadioGroup(const std::string& Caption, int Gap);
  TMyBevel* AddBevel(int Gap);
  TSpeedButton* AddColorSpeedButton(TColorEdit* Edit, bool Down);
  TDirectionEdit* AddDirectionEdit(int Direction, int Gap);
  TButton* AddButton(const std::string& Caption);
  TButton* AddResetButton();
  // A track bar in a designed form's panel, at (8, Y) and 193 x 25, previewed
  // when released; the form sets its change handler.
  TTrackBar* AddPanelTrackBar(QWidget* Panel, const char* Name, int Y, int Min, int Max, int Position, int Step);

  // Declared parameters: builds the controls of the record in its order
  // (the main track bar entry sets TBN), then lays out the buttons. The
  // record must outlive the dialog (a dialog's records are static).
  void Declare(const TFilterParams& Params);
  const TFilterParams* Declared() const { return FParams; }
  // The declared values as the controls hold them now (an empty spin edit
  // counts as its last value).
  TFilterValues Values() const;
  // Puts the values in the controls without change events.
  void SetValues(const TFilterValues& Values);
  // The controls back at the declared defaults (for ResetParams).
  void SetDefaultValues();
  QWidget* ParamControl(const std::string& Id) const;
  // The label above a declared track bar; null when it has none.
  TLabel* ParamLabel(const std::string& Id) const;

  // For ApplyFilter: the active layer's picture (null without one), the work
  // rectangle (its visible part during a partial preview) and the picture's
  // copy from before the command.
  TBitmap* ActiveLayerBitmap() const;
  TRect WorkRect() const;
  const TBitmap& BeforeImage() const;
  // The context the dialog's command runs on: the one it was opened on,
  // else the active window's; null when there is none.
  TEditContext* Context() const;

 protected:
  void DoShow() override;
  void DoHide() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool InProgress() const { return InDoShow() || FResetting; }

 private:
  void WatchTrackBar(TTrackBar* TrackBar);
  void Place(QWidget* Control, int Gap);
  // Placed, named after Kind and put in the tab order, then shown.
  void Adopt(QWidget* Control, int Gap, const char* Kind);
  template <class TChoice>
  TChoice* AddChoice(const std::string& Caption, bool Checked, int Gap, const char* Kind);
  void RequestLivePreview();
  // Runs a step of the cycle from an event; an exception of the filter is
  // reported in the program's message box.
  template <class F>
  void Guarded(F Step);
  void ApplicationFailed();
  void UpdateTabChain();

  TRect PreviewRect(const TRect& Whole) const;

  bool FResetting = false;
  bool FApplying = false;
  TRect FApplyRect;
  bool FPartial = false;
  bool FWhole = false;  // OK and Repeat apply to the whole work rectangle
  bool FHiding = false;
  const TFilterParams* FParams = nullptr;
  std::vector<QPointer<QWidget>> FParamControls;   // one per declared entry
  std::vector<QPointer<TLabel>> FTrackLabels;      // a declared track bar's label, else null
  std::vector<QPointer<QWidget>> FTabChain;
  std::vector<QPointer<QWidget>> FExtraButtons;    // AddButton's, before BOk in the tab order
  QTimer* FLiveTimer;
  QButtonGroup* FColorButtons = nullptr;
  QButtonGroup* FRadioButtons = nullptr;
};

// The guard of the commands that have one (true without a main window).
bool CommandAllowed();

// The command runs on the active window's context, under an undo item of
// UndoKind (none when negative) named after the cleaned caption; then the
// dialog shows. Without an item, translucent dialogs first let the image
// views repaint.
void OpenDialogOnCycle(TPreviewCycle& Cycle, QWidget* Dialog, int UndoKind, const std::string& MenuCaption);
// The dialog command road: the guard for the commands that have one, an undo
// item of UndoKind (none when negative) named after the item's cleaned
// caption, and the dialog shown modeless. Answers false when the guard refused.
bool OpenFilterDialog(TFilterNForm* Dialog, int UndoKind, const std::string& MenuCaption, bool Guard);
// The same with the dialog created on first use and kept.
template <class TForm>
bool OpenFilterDialog(TForm*& Dialog, int UndoKind, const std::string& MenuCaption, bool Guard) {
  if (Guard && !CommandAllowed()) return false;
  return OpenFilterDialog(CreateDialogOnce(Dialog), UndoKind, MenuCaption, false);
}
