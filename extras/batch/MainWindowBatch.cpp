/*
 * Joins the batch dialog and its runs to the main window. The menu command passes one long-lived
 * adapter to the dialog; the adapter fills a run's settings from the main window and its events
 * with callbacks. Through Show and Named those callbacks copy the run's picture into a single
 * image window, opened on the first picture. InstallBatchCommands must come first, as it sets the
 * main window and the adapter that the command uses.
 */
#include "extras/batch/MainWindowBatch.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QPointer>

#include "document/Commands.h"
#include "document/LayerList.h"
#include "document/MyImageLayered.h"
#include "document/NewImageWindow.h"
#include "document/ui/NewImgForm.h"
#include "extras/batch/AutoForm.h"
#include "platform/qt/Controls.h"
#include "shell/MainForm.h"
#include "widgets/LangEntries.h"

namespace {

class TMainWindowBatch : public TBatchWindow {
 public:
  explicit TMainWindowBatch(TMainForm& Main) : M(Main) {}

  void BatchDialogShown(QWidget* Dialog) override {
    M.BeginBusy(UiTextTable.GetTrStaAutomation, false);
    M.SetBatchDialog(Dialog);
  }
  void BatchDialogHidden() override {
    M.SetBatchDialog(nullptr);
    M.EndBusy();
    M.UpdateCommandStates();
  }
  void SetBatchRunning(bool Running) override { M.SetBatchRunning(Running); }
  void ReadSettings(TBatchSettings& S) override {
    S.ExifRotation = M.MainSettings().ExifRotation;
    S.KeepMetadata = M.MainSettings().PreserveExif;
    S.KeepFileDate = M.MainSettings().PreserveFileDate;
  }
  void ConnectRun(TBatchEvents& E) override {
    // The caption is read here, when the run is connected, so an empty progress text can bring it
    // back. The callbacks hold this, so the adapter must outlive the run.
    const QString Plain = M.windowTitle();
    E.Caption = [this, Plain](const std::string& Text) { M.setWindowTitle(Text.empty() ? Plain : QStr(Text)); };
    E.StopRequested = [this] {
      // Pending messages go first, so a stop clicked just now is already counted when the request
      // is taken.
      QApplication::processEvents();
      return M.TakeBatchStopRequest();
    };
    E.Show = [this](TMyImageLayered& Doc, TBatchRedraw Redraw) { Show(Doc, Redraw); };
    E.Named = [this](TMyImageLayered& Doc, const std::string& Name, bool HasMetadata, int Orientation) {
      Named(Doc, Name, HasMetadata, Orientation);
    };
  }
  void ForgetBatchWindow() override { FWindow = nullptr; }

 private:
  // The batch's window shows a copy of the run's document; the first file opens it.
  void Show(TMyImageLayered& Doc, TBatchRedraw Redraw) {
    if (Doc.Layers.GetCount() == 0) return;
    const TBitmap& Picture = Doc.Layers.GetItem(0).Image;
    if (!FWindow) {
      TNewImageWindowHost* Host = CurrentNewImageWindowHost();
      // Named stores the name before it calls Show, so a window opened from there already carries
      // it.
      if (!Host || !Host->NewImageWindow(Picture, 16777216, 0, FPendingName)) return;
      FWindow = M.GetActiveImageWindow();
      // Disabled, so that user input does not reach the window while the run keeps replacing its
      // pixels.
      if (FWindow) FWindow->SubWindow()->setEnabled(false);
      return;
    }
    // Tested after the opening above, so even a step with no redraw opens a missing window.
    if (Redraw == TBatchRedraw::None) return;
    TMyImageLayered& Shown = FWindow->Image();
    if (Shown.Layers.GetCount() == 0) return;
    Shown.Layers.GetItem(0).Image.Assign(Picture);
    Shown.ResolutionX = Doc.ResolutionX;
    Shown.ResolutionY = Doc.ResolutionY;
    Shown.Comment = Doc.Comment;
    // Assign may have changed the picture's size, so this comes before the view is reset.
    Shown.SyncPictureSize();
    // Only the batch's own window follows; a window the user activated is left alone.
    if (M.GetActiveImageWindow() == FWindow && Redraw == TBatchRedraw::Reset) M.ResetAfterImageChange();
    else if (M.GetActiveImageWindow() == FWindow) M.InvalidateImage();
    Shown.Invalidate();
  }

  void Named(TMyImageLayered& Doc, const std::string& Name, bool HasMetadata, int Orientation) {
    FPendingName = Name;
    if (!FWindow) {
      // A failed file with no window yet has nothing to rename, so none is opened.
      if (Name.empty()) return;
      Show(Doc, TBatchRedraw::Reset);
      if (!FWindow) return;
    }
    FWindow->HasMetadata = HasMetadata;
    FWindow->ExifOrientation = Orientation;
    if (Name.empty()) {
      // Half-processed pixels: a later Save must not reach the source.
      Show(Doc, TBatchRedraw::Reset);
      M.SetWindowFileName(*FWindow, NextUntitledName());
      FWindow->Unsaved = true;
      FWindow->KeptModified = true;
      return;
    }
    M.SetWindowFileName(*FWindow, Name);
    FWindow->Unsaved = false;
    FWindow->SetSavedState();
    M.UpdateStatusInfo();
  }

  TMainForm& M;
  // Becomes null by itself when the form is destroyed; the next Show then opens a new one.
  QPointer<TNewImgForm> FWindow;
  std::string FPendingName;
};

TMainForm* Main = nullptr;
std::unique_ptr<TMainWindowBatch> Adapter;

void MenuAutomatisationClick() {
  if (!Main || !Main->CheckCommandAllowed(nullptr)) return;
  Main->HideSelection();
  Main->UpdateImageViewsIfAlphaBlend();
  ShowBatchDialog(Adapter.get());
}

constexpr TCommand Rows[] = {
    {"MenuAutomatisation", "Automatisation...", nullptr, TCommandNaming::Item, "BtnAuto", true, ukImage, nullptr,
     nullptr, TCommandRoad::Dialog, nullptr, -1, nullptr, MenuAutomatisationClick},
};

}  // namespace

void InstallBatchCommands(TMainForm& Form) {
  Main = &Form;
  Adapter = std::make_unique<TMainWindowBatch>(Form);
  AddCommands(Rows);
}

bool IsBatchRunning() {
  const TAutoForm* D = ExistingBatchDialog();
  return D && D->IsBatchRunning();
}
