/*
 * Carries a file dialog request to a Qt dialog and back: each execute method picks a dialog class
 * from the request's flags, Prepare copies the settings in, Execute runs it, and TakeAnswer writes
 * the choice into the same request. A cancelled dialog leaves the request's name, files and filter
 * index as they were.
 */
#include "formats/ui/FileDialogsUi.h"

#include <QCoreApplication>
#include <QSizeGrip>
#include <QWidget>
#include <memory>

#include "formats/ui/MyDlgs.h"
#include "widgets/DlgEx.h"
#include "widgets/MyMsgDlg.h"

namespace {

// What every request sets alike; the mode and the multiple selection come from the options.
void Prepare(TFileDialogEx& dialog, const TFileDialogRequest& request, bool open) {
  if (!request.Title.empty()) dialog.setWindowTitle(QString::fromStdString(request.Title));
  dialog.SetFilter(request.Filter);
  dialog.SetFilterIndex(request.FilterIndex);
  dialog.SetDefaultExt(request.DefaultExt);
  dialog.SetInitialDir(request.InitialDir);
  dialog.SetFileName(request.FileName);
  if (open)
    dialog.setFileMode(request.Options & fdAllowMultiSelect ? QFileDialog::ExistingFiles
                                                            : QFileDialog::ExistingFile);
  else
    dialog.setFileMode(QFileDialog::AnyFile);
  // The sense is inverted: Qt asks before overwriting unless this option is set.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !(request.Options & fdOverwritePrompt));
  dialog.setSizeGripEnabled(request.Options & fdEnableSizing);
  // The sidebar of places is the places bar.
  if (request.Options & fdNoPlacesBar)
    if (QWidget* sidebar = dialog.findChild<QWidget*>(QStringLiteral("sidebar"))) sidebar->hide();
}

// Files is filled for two or more names; after a single pick it is empty and FileName alone holds
// the answer.
void TakeAnswer(const TFileDialogEx& dialog, TFileDialogRequest& request) {
  request.FileName = dialog.FileName();
  request.Files = dialog.Files().size() > 1 ? dialog.Files() : std::vector<std::string>();
  request.FilterIndex = dialog.FilterIndex();
}

}  // namespace

// The leading :: reaches the free function; without it the method would call itself endlessly.
int TFileDialogsUi::ShowMessageBox(const std::string& text, int kind, int buttons) {
  return ::ShowMessageBox(text, kind, buttons);
}

bool TFileDialogsUi::ExecuteOpenDialog(TFileDialogRequest& request) {
  std::unique_ptr<TFileDialogEx> dialog;
  // Non-owning view of the picture dialog, still valid after the move below, since only ownership
  // changes hands.
  TOpenPictureDialog* picture = nullptr;
  if (request.ShowPreview) {
    auto owned = std::make_unique<TOpenPictureDialog>(DialogOwnerWindow());
    picture = owned.get();
    picture->SetPreview(request.PreviewChecked);
    dialog = std::move(owned);
  } else {
    dialog = std::make_unique<TOpenDialogBlend>(DialogOwnerWindow());
  }
  Prepare(*dialog, request, true);
  const bool confirmed = dialog->Execute();
  // Kept even after a cancel, so the check box state survives.
  if (picture) request.PreviewChecked = picture->Preview();
  if (confirmed) TakeAnswer(*dialog, request);
  return confirmed;
}

bool TFileDialogsUi::ExecuteSaveDialog(TFileDialogRequest& request) {
  std::unique_ptr<TFileDialogEx> dialog;
  // RewriteExtension wins over Translucent; TMySaveDialog derives from TSaveDialogBlend, so it can
  // turn translucent as well.
  if (request.RewriteExtension)
    dialog = std::make_unique<TMySaveDialog>(DialogOwnerWindow());
  else if (request.Translucent)
    dialog = std::make_unique<TSaveDialogBlend>(DialogOwnerWindow());
  else
    dialog = std::make_unique<TSaveDialogEx>(DialogOwnerWindow());
  Prepare(*dialog, request, false);
  const bool confirmed = dialog->Execute();
  if (confirmed) TakeAnswer(*dialog, request);
  return confirmed;
}

void TFileDialogsUi::ProcessMessages() { QCoreApplication::processEvents(); }
