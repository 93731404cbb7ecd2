/*
 * Connects the export dialogs and the save-options dialog to the main form. The three command
 * functions follow one path: give up if the main form is gone, hide the selection and refresh the
 * views, fill the dialog's fields, then show it and wait. The dialogs are shared between runs, so
 * their fields are filled anew before each showing. The asker passes the current choices to its
 * dialog and copies them back only when the dialog is accepted.
 */
#include "extras/export/ExportCommands.h"

#include <QPointer>
#include <QUrl>

#include "document/Calque.h"
#include "document/Commands.h"
#include "document/DocumentChecks.h"
#include "document/EditContext.h"
#include "document/LayerList.h"
#include "document/MyImageLayered.h"
#include "document/ui/NewImgForm.h"
#include "extras/export/ExportLayerForm.h"
#include "extras/export/GifAnimForm.h"
#include "extras/export/IconForm.h"
#include "extras/export/SaveOpForm.h"
#include "platform/Text.h"
#include "shell/LangLoader.h"
#include "shell/MainForm.h"
#include "shell/SaveOptions.h"
#include "widgets/LangEntries.h"

namespace {

QPointer<TMainForm> Main;

std::string SaveFolder() { return Main ? Main->MainSettings().SaveDir : std::string(); }

// Hides the selection and brings the image views up to date before a dialog.
void Prepare() {
  if (!Main) return;
  Main->HideSelection();
  Main->UpdateImageViewsIfAlphaBlend();
}

// The menu item's cleaned caption in the loaded language, else the French one.
void TitleFrom(QWidget& Form, const std::string& Translated, const char* French) {
  // The French text is used as it stands; only a translation goes through CleanMenuCaption. A
  // loaded language with an empty entry also falls back to French.
  const std::string T = LanguageLoaded && !Translated.empty() ? CleanMenuCaption(Translated) : French;
  Form.setWindowTitle(QString::fromStdString(T));
}

void ExportIconRun(TCommandWork& Work) {
  if (!Main) return;
  Prepare();
  TIconForm& F = IconForm();
  TitleFrom(F, UiTextTable.GetTrMnuExportIcon, "Exportation en icône");
  F.Document = &Work.Ctx.Document;
  F.FileName = Main->GetActiveFileName();
  F.SaveFolder = SaveFolder();
  F.DialogMode = 1;
  F.ShowAndWait();
}

void ExportLayerRun(TCommandWork& Work) {
  if (!Main) return;
  Prepare();
  TExportLayerForm& F = ExportLayerForm();
  TitleFrom(F, UiTextTable.GetTrMnuLayerExport, "Exporter le calque");
  F.Layer = &Work.Layer;
  F.SaveFolder = SaveFolder();
  // The callbacks capture nothing and test Main again when they run, because the dialog keeps them
  // after this function returns and the main form may be gone by then.
  F.BeginBusy = [] {
    if (Main) Main->BeginBusy("", true);
  };
  F.EndBusy = [] {
    if (Main) Main->EndBusy();
  };
  F.DialogMode = 1;
  F.ShowAndWait();
}

void GifAnimRun(TCommandWork& Work) {
  if (!Main) return;
  // Tested before Prepare, so a refused document keeps its selection shown.
  if (!CheckSeveralLayers(Work.Ctx.Document)) return;
  Prepare();
  TGifAnimForm& F = GifAnimForm();
  TitleFrom(F, UiTextTable.GetTrMnuAnimatedGif, "Gif animé");
  F.ExportStatus = LanguageLoaded && !UiTextTable.GetTrMnuExport.empty() ? CleanMenuCaption(UiTextTable.GetTrMnuExport)
                                                                         : "Exportation";
  // Ctx is borrowed from this run of the command, while the form lives on; it is reset below once
  // the dialog is done.
  F.Ctx = &Work.Ctx;
  F.FileName = Main->GetActiveFileName();
  F.SaveFolder = SaveFolder();
  F.BeginBusy = [](const std::string& Text) {
    if (Main) Main->BeginBusy(Text, true);
  };
  F.EndBusy = [] {
    if (Main) Main->EndBusy();
  };
  F.OpenPage = [](const std::string& Path) {
    return Main && Main->OpenWithDesktop(QUrl::fromLocalFile(QString::fromStdString(Path)).toString());
  };
  F.DialogMode = 1;
  F.ShowAndWait();
  F.Ctx = nullptr;
}

// A visible picture layer with a mask.
bool LayerExportable(const TEditContext& Ctx) {
  const TLayerItem* L = Ctx.Layer();
  return L && L->Kind == lkBitmap && !L->Mask.Empty() && L->Visible;
}

constexpr TCommand Rows[] = {
    {"MenuExportIcone", "Exportation en icône...", nullptr, TCommandNaming::Item, nullptr, true, ukImage,
     ExportIconRun, nullptr, TCommandRoad::Dialog, nullptr, -1},
    {"MenuGifAnim", "Gif animé...", nullptr, TCommandNaming::Item, nullptr, true, ukImage, GifAnimRun, nullptr,
     TCommandRoad::Dialog, nullptr, -1},
    {"MenuCalqueExporter", "Exporter le calque...", nullptr, TCommandNaming::Item, nullptr, true, ukImage,
     ExportLayerRun, LayerExportable, TCommandRoad::Dialog, nullptr, -1},
};

// The dialog over the image being saved: the active window's.
class TMainWindowAsker : public TSaveOptionsAsker {
 public:
  bool AskSaveOptions(TSaveOptionsPage Page, TSaveChoices& Choices) override {
    // True lets the save go on. Without a main form there is no dialog to show, and Choices stays
    // as the caller filled it.
    if (!Main) return true;
    TSaveOpForm& F = SaveOpForm();
    TSaveOpImage I;
    if (TNewImgForm* W = Main->GetActiveImageWindow()) {
      I.Document = &W->Image();
      I.FileName = W->FileName;
      I.HasMetadata = W->HasMetadata;
    }
    I.KeepMetadataSetting = Main->MainSettings().PreserveExif;
    I.Transparent = Main->IsBackgroundTransparent(true);
    I.TrueColor = Main->IsTrueColor();
    I.ColorCount = Main->GetColorCount();
    I.Repaint = [] {
      if (Main) Main->InvalidateImage();
    };
    F.Image = I;
    F.Shown = Choices;
    // A cancelled dialog returns before ReadChoices, so the caller's choices are unchanged.
    if (!F.ExecuteForFormat(int(Page))) return false;
    F.ReadChoices(Choices);
    return true;
  }
};

// Static storage, because InstallExportCommands hands out its address.
TMainWindowAsker Asker;

}  // namespace

void InstallExportCommands(TMainForm& Form) {
  Main = &Form;
  AddCommands(Rows);
  InstallSaveOptionsAsker(&Asker);
}
