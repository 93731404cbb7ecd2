/*
 * Builds the one modeless colour dialog and carries out the insertion of a plain layer beneath the
 * others. Confirming closes the dialog, looks up the image active at that moment and hands the
 * chosen colour and the menu's caption to InsertBackground, which can also be called without the
 * dialog. InsertBackground changes the layer list first, then opens the undo step and completes
 * the item found there, and refreshes the window last, if the context has one.
 */
#include "tools/NewBkgForm.h"

#include <QAction>
#include <QPointer>

#include "document/Calque.h"
#include "document/CommandHost.h"
#include "document/EditContext.h"
#include "document/MyImageLayered.h"
#include "document/UndoItems.h"
#include "document/UndoList.h"
#include "document/UndoRoad.h"
#include "platform/Text.h"
#include "platform/qt/Controls.h"
#include "platform/qt/Forms.h"
#include "raster/pixels/Paste24.h"
#include "shell/ActiveEditContext.h"
#include "widgets/ColorEdit.h"
#include "widgets/DialogHost.h"
#include "widgets/LangEntries.h"
#include "shell/LangLoader.h"

namespace {

// A QPointer turns null by itself when Qt destroys the form, for instance along with its parent,
// so ShowNewBkgForm can test it and build another.
QPointer<TNewBkgForm> TheForm;

// "Insérer un nouveau fond" as the menu shows it now, cleaned.
std::string MenuName() {
  TDialogHost* Dialogs = CurrentDialogHost();
  QWidget* Main = Dialogs ? Dialogs->MainWindow() : nullptr;
  const QAction* Item = Main ? Main->findChild<QAction*>("MenuCalqueFond") : nullptr;
  return CleanMenuCaption(Item ? StdStr(Item->text()) : std::string("Insérer un nouveau fond"));
}

}  // namespace

TNewBkgForm::TNewBkgForm(QWidget* Parent) : TPipetteForm(Parent) {
  setObjectName("NewBkgForm");
  setWindowTitle("Insérer un nouveau fond");
  SetClientSize(201, 89);
  LblCouleur = new TLabel(this, "LblCouleur");
  SetBounds(LblCouleur, 16, 20, 46, 13);
  LblCouleur->SetCaption("Couleur :");
  ColorEdit = new TColorEdit(this, "ColorEdit");
  SetBounds(ColorEdit, 72, 16, 113, 21);
  ColorEdit->SetColor(clWhite);
  BOk = new TButton(this, "BOk");
  SetBounds(BOk, 16, 52, 75, 25);
  BOk->SetCaption("Ok");
  BAnnuler = new TButton(this, "BAnnuler");
  SetBounds(BAnnuler, 110, 52, 75, 25);
  BAnnuler->SetCaption("Annuler");
  if (LanguageLoaded) {
    // The title follows the translated menu item, so this dialog and the undo step named in
    // BOkClick read alike.
    setWindowTitle(QStr(MenuName()));
    if (!UiTextTable.GetTrLblColor.empty()) LblCouleur->SetCaption(UiTextTable.GetTrLblColor);
  }
  if (!UiTextTable.GetTrBtnOk.empty()) BOk->SetCaption(UiTextTable.GetTrBtnOk);
  if (!UiTextTable.GetTrBtnCancel.empty()) BAnnuler->SetCaption(UiTextTable.GetTrBtnCancel);
  BOk->Default = true;
  BAnnuler->Cancel = true;
  OkButton = BOk;
  CancelButton = BAnnuler;
  // Attached: a click on the image picks its colour into the dialog.
  DialogMode = 3;
  BOk->OnClick = [this] { BOkClick(); };
}

void TNewBkgForm::PipetteColor(TColor Color) { ColorEdit->SetColor(Color); }

void TNewBkgForm::BOkClick() {
  CloseOk();
  if (std::unique_ptr<TEditContext> Ctx = ActiveEditContext()) InsertBackground(*Ctx, ColorEdit->Color(), MenuName());
}

void InsertBackground(TEditContext& Ctx, TColor Colour, const std::string& Name) {
  if (Ctx.Document.Layers.GetCount() == 0) return;
  TBusy Busy(Ctx.Window);
  // Old refers into the layer list, so the mask flag and the size are read before
  // InsertNewBackground changes that list. Afterwards index 0 is the new picture.
  const TLayerItem& Old = Ctx.Document.Layers.GetItem(0);
  const bool HadMask = !Old.Mask.Empty();
  TBitmap Plain;
  NewBitmap24(Plain, Old.Image.Width(), Old.Image.Height(), Colour);
  InsertNewBackground(Ctx, Plain, false);
  BeginUndoableAction(Ctx, ukInsertBackground, Name);
  if (auto* Item = dynamic_cast<TUndoInsertBakground*>(Ctx.History.GetCurrentItem())) {
    // After the insertion the former background stands at index 1, one place above the new layer.
    Item->OldBackgroundName = Ctx.Document.Layers.GetItem(1).Name;
    Item->HadMask = HadMask;
    Item->TransparentMask = 0;
  }
  if (Ctx.Window) {
    Ctx.Window->InvalidateImage();
    Ctx.Window->AfterCommandRefresh();
    Ctx.Window->UpdateCommandStates();
    Ctx.Window->UpdateStatusInfo();
  }
}

TNewBkgForm& ShowNewBkgForm() {
  if (!TheForm) {
    TDialogHost* Dialogs = CurrentDialogHost();
    TheForm = new TNewBkgForm(Dialogs ? Dialogs->MainWindow() : nullptr);
  }
  TheForm->show();
  return *TheForm;
}

TNewBkgForm* NewBkgForm() { return TheForm; }
