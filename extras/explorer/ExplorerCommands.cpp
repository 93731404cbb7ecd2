/*
 * Registers two menu commands and carries them out: one toggles the image explorer, the other
 * fills the properties dialog for the active image and waits on it. InstallExplorerCommands stores
 * the main form and then adds the rows. The row callbacks reach the form through a guarded
 * pointer, so they do nothing once it has been destroyed.
 */
#include "extras/explorer/ExplorerCommands.h"

#include <QMdiArea>
#include <QPointer>

#include "document/Commands.h"
#include "document/UndoList.h"
#include "document/ui/NewImgForm.h"
#include "extras/explorer/ExplorForm.h"
#include "extras/properties/PropForm.h"
#include "platform/Files.h"
#include "shell/FileOperations.h"
#include "shell/MainForm.h"
#include "widgets/LibLang.h"

namespace {

QPointer<TMainForm> Main;
QPointer<TPropForm> InfoDialog;

void Explore() {
  if (Main && Main->CheckCommandAllowed()) MenuExploreClick(*Main);
}

void Infos(TCommandWork&) {
  if (!Main) return;
  if (TNewImgForm* W = Main->GetActiveImageWindow()) MenuFichierInfosClick(*Main, *W);
}

constexpr TCommand Rows[] = {
    {"MenuExplore", "Explorateur d'images", nullptr, TCommandNaming::Item, "BtnExplore", true, ukImage, nullptr,
     nullptr, TCommandRoad::Dialog, nullptr, -1, nullptr, Explore},
    {"MenuFichierInfos", "Propriétés de l'image", nullptr, TCommandNaming::Item, nullptr, false, ukImage, Infos,
     nullptr, TCommandRoad::Dialog, nullptr, -1},
};

}  // namespace

TPropForm* ImagePropertiesDialog() { return InfoDialog.data(); }

void InstallExplorerCommands(TMainForm& Form) {
  Main = &Form;
  AddCommands(Rows);
}

void MenuExploreClick(TMainForm& M) {
  TExplorForm* E = CreateExplorer(M);
  // The scan is tested before visibility, so a click during a scan stops it without hiding the
  // explorer; hiding takes a further click.
  if (E->IsExplorerScanning()) {
    E->StopScan();
    return;
  }
  if (E->isVisible()) {
    E->HideExplorer();
    return;
  }
  E->show();
  M.RefitImageWindows();
}

void MenuFichierInfosClick(TMainForm& M, TNewImgForm& W) {
  M.BeginBusy("", true);
  TPropForm* Dialog = InfoDialog.data();
  CreateDialogOnce(Dialog);
  InfoDialog = Dialog;
  InfoDialog->Main = &M;
  InfoDialog->Window = &W;
  InfoDialog->DialogMode = 1;
  // A name without a folder does not count as a file: "/tmp/a.png" gives true, "a.png" gives
  // false.
  const bool HasFile = !ExtractFileDir(W.FileName).empty();
  InfoDialog->ShowImageProperties(
      ImageInfoText(W.Image(), W.UndoList().MemorySize(), W.FileName, HasFile, M.MainSettings().PrintUnit),
      W.FileName, true, true, W.HasMetadata);
  // Busy ends before ShowAndWait, which returns only when the dialog closes.
  M.EndBusy();
  InfoDialog->ShowAndWait();
}
