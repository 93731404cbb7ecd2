/*
 * Builds the modal dialog that decides where the pictures of a batch go, and turns its controls
 * into three strings for the caller. The constructor lays out the controls with French captions,
 * then replaces some of them from the language table. The getters read the controls as they stand,
 * so the caller asks for them after the dialog closes with Ok. With RBAuto unchecked all three
 * strings are empty, and the empty extension is what makes the batch open new windows instead of
 * saving.
 */
#include "extras/scan/ScanLotForm.h"

#include "formats/hub/BmpOE2.h"
#include "platform/Text.h"
#include "platform/qt/Controls.h"
#include "shell/SelDir.h"
#include "widgets/Glyphs.h"
#include "widgets/LangEntries.h"
#include "shell/LangLoader.h"

TScanLotForm::TScanLotForm(QWidget* Parent, const std::string& SaveFolder, int DefaultFormat) : TForm(Parent) {
  setObjectName("ScanLotForm");
  setWindowTitle(QStr("Acquisition par lot"));
  SetClientSize(339, 306);
  RBAuto = new TRadioButton(this, "RBAuto");
  RBAuto->setText(QStr("Enregistrer automatiquement les images "));
  SetBounds(RBAuto, 16, 16, 305, 17);
  LblDir = new TLabel(this, "LblDir");
  LblDir->SetCaption("Dossier d'enregistrement :");
  SetBounds(LblDir, 36, 44, 200, 13);
  EdiDir = new TEdit(this, "EdiDir");
  EdiDir->setReadOnly(true);
  EdiDir->SetText(SaveFolder);
  SetBounds(EdiDir, 36, 62, 254, 21);
  SBOuvrir = new TSpeedButton(this, "SBOuvrir");
  SetFolderGlyph(SBOuvrir);
  SetBounds(SBOuvrir, 296, 61, 23, 23);
  SBOuvrir->OnClick = [this] { ChooseFolder(); };
  LblSequence = new TLabel(this, "LblSequence");
  LblSequence->SetCaption("Séquence :");
  SetBounds(LblSequence, 36, 96, 200, 13);
  EdiSequence = new TEdit(this, "EdiSequence");
  EdiSequence->SetText("TWAIN");
  SetBounds(EdiSequence, 36, 114, 283, 21);
  LblFormat = new TLabel(this, "LblFormat");
  LblFormat->SetCaption("Format :");
  SetBounds(LblFormat, 36, 148, 200, 13);
  CBFormat = new TComboBox(this, "CBFormat");
  std::vector<std::string> Formats;
  for (int I = 0; I < GetSaveFormatCount(); ++I) Formats.push_back(GetSaveFormatText(I, 1));
  CBFormat->SetItems(Formats);
  // An index of -1, passed when there is no main window, or one past the end falls back to row 0.
  CBFormat->SetItemIndex(DefaultFormat >= 0 && DefaultFormat < int(Formats.size()) ? DefaultFormat : 0);
  SetBounds(CBFormat, 36, 166, 283, 21);
  RBNew = new TRadioButton(this, "RBNew");
  RBNew->setText(QStr("Créer une nouvelle image à chaque fois"));
  SetBounds(RBNew, 16, 208, 305, 17);
  RBAuto->SetChecked(true);
  BOk = new TButton(this, "BOk");
  BOk->SetCaption("Ok");
  BOk->Default = true;
  BOk->ModalResult = mrOk;
  SetBounds(BOk, 164, 264, 75, 25);
  BAnnuler = new TButton(this, "BAnnuler");
  BAnnuler->SetCaption("Annuler");
  BAnnuler->Cancel = true;
  BAnnuler->ModalResult = mrCancel;
  SetBounds(BAnnuler, 247, 264, 75, 25);
  if (LanguageLoaded) {
    const TUiTextTable& T = UiTextTable;
    if (!T.GetTrMnuTwainBatch.empty()) setWindowTitle(QStr(CleanMenuCaption(T.GetTrMnuTwainBatch)));
    if (!T.GetTrLblOutputDir.empty()) LblDir->SetCaption(T.GetTrLblOutputDir);
    if (!T.GetTrLblSequence.empty()) LblSequence->SetCaption(T.GetTrLblSequence);
    if (!T.GetTrLblOutputFormat.empty()) LblFormat->SetCaption(T.GetTrLblOutputFormat);
  }
  if (!UiTextTable.GetTrBtnOk.empty()) BOk->SetCaption(UiTextTable.GetTrBtnOk);
  if (!UiTextTable.GetTrBtnCancel.empty()) BAnnuler->SetCaption(UiTextTable.GetTrBtnCancel);
}

void TScanLotForm::ChooseFolder() {
  std::string Folder;
  // EdiDir refuses typing, so this is how the user changes the folder. An empty result keeps the
  // old path.
  BrowseForFolderOwned(this, LblDir->Caption(), EdiDir->Text(), Folder);
  if (!Folder.empty()) EdiDir->SetText(Folder);
}

std::string TScanLotForm::GetFolder() const { return RBAuto->Checked() ? EdiDir->Text() : std::string(); }
std::string TScanLotForm::GetSequence() const { return RBAuto->Checked() ? EdiSequence->Text() : std::string(); }
std::string TScanLotForm::GetExtension() const {
  if (!RBAuto->Checked()) return "";
  const std::string Ext = GetSaveFormatText(CBFormat->ItemIndex(), 2);
  // "jpg" becomes ".jpg" and ".jpg" is kept. An empty extension must stay empty: a lone "." would
  // switch the batch to saving.
  return Ext.empty() || Ext[0] == '.' ? Ext : "." + Ext;
}
