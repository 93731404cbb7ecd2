#pragma once
// The base of the tool, filter and settings dialogs: registration with the
// main window while shown, Enter and Escape, and the dialog memory (every
// eligible control's value and the position, written when the dialog is
// confirmed and put back when it is shown again).
#include <QPointer>
#include <cstdint>
#include <string>

#include "platform/Types.h"
#include "widgets/DlgEx.h"

class QToolBar;
class QAction;
class TButton;
class TRadioGroup;

extern bool DialogParamsOn;
void SetDialogValuesFile(const std::string& path);
const std::string& DialogValuesFile();

using TDialogFlags = uint8_t;
constexpr TDialogFlags dfPosition = 1;        // centre at creation, remember "$Left" and "$Top"
constexpr TDialogFlags dfValues = 2;          // remember control and extra values
constexpr TDialogFlags dfQuiet = 32;          // put values back without change events
constexpr TDialogFlags dfQuietTrackBars = 64; // the same for track bars

// Moves the window to (left, top), then inside the screen with a margin of 4 pixels.
void KeepOnScreen(QWidget* window, int left, int top);

class TMainDialogForm : public TDialogFormEx {
  Q_OBJECT
 public:
  explicit TMainDialogForm(QWidget* parent = nullptr);
  ~TMainDialogForm() override;

  int DialogMode = 0;  // 0 none, 1 modal-like, 2 tool dialog, 3 attached dialog
  bool UseDialogParams = true;
  TDialogFlags DialogFlags = dfPosition | dfValues | dfQuiet;
  bool AutoSaveOnHide = true;
  bool SaveOnHide = false;
  std::string ParamsFileName;  // in the dialog-values file's folder instead of it
  bool HandleKeys = false;
  TButton* OkButton = nullptr;
  TButton* CancelButton = nullptr;
  QWidget* DefaultControl = nullptr;
  bool Confirmed = false;
  int ExtraParamCount = 0;
  bool SuspendShowHide = false;
  bool InDoShow() const { return FInDoShow; }

  void CloseOk();
  // Shows without modality and handles events until the dialog is hidden.
  void ShowAndWait();
  bool HasEmptySpinEdit() const;
  void SaveDialogParams();
  void LoadDialogParams();
  void CenterOnMainForm();

  virtual void AfterShow() {}
  virtual void IncludeControl(QWidget* /*control*/, bool& /*include*/) {}
  virtual void GetExtraParam(int /*index*/, std::string& value) { value.clear(); }
  virtual void SetExtraParam(int /*index*/, const std::string& /*value*/) {}

 protected:
  void DoShow() override;
  void DoHide() override;
  bool PreviewKeyPress(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void FirstShow();
  bool Remembered(QWidget* control);
  std::string ParamsPath() const;
  void SettleSpinEdits(bool quiet);

  bool FFirstShowPending = true;
  bool FCentrePending = true;
  bool FHasSpinEdits = false;
  bool FValuesRestored = false;
  bool FInDoShow = false;
  QPointer<QWidget> FPreviousDialog;
  bool FPreviousWasAttached = false;
};

class TPipetteForm : public TMainDialogForm {
  Q_OBJECT
 public:
  using TMainDialogForm::TMainDialogForm;
  // A colour clicked on the image, handed to the attached dialog.
  virtual void PipetteColor(TColor color) = 0;
};

void SetRadioGroupIndexQuiet(TRadioGroup* radioGroup, int index);
void UpdateActiveImageNow();
// Tool bar buttons are its actions: down = checked, tag = Tag(action),
// image index = the "ImageIndex" property. The last match wins.
QAction* FindDownToolButton(QToolBar* toolBar, QAction* def);
QAction* FindToolButtonByTag(QToolBar* toolBar, int tag, QAction* def);
QAction* FindToolButtonByImage(QToolBar* toolBar, int imageIndex, QAction* def);
