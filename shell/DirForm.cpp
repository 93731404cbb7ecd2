/*
 * Asks for the destination folder of a copy or move. SelectCopyFolder is the entry point: it
 * creates the dialog on first use, sets its texts, lets LoadCopyFolder propose a folder, runs the
 * dialog modally and, on OK, has SaveCopyFolder store the choice before returning it. The main
 * window supplies the settings path and the fallback folders. Without one, nothing is read or
 * stored and the dialog still works.
 */
#include "shell/DirForm.h"

#include <QApplication>
#include <QStyle>
#include <QTimer>

#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/qt/Controls.h"
#include "shell/MainForm.h"
#include "shell/SelDir.h"
#include "widgets/DialogHost.h"
#include "widgets/Glyphs.h"
#include "widgets/LangEntries.h"
#include "widgets/SpecialEdit.h"

namespace {

// The main window's and the copy chooser's missing-value sentinel.
constexpr const char* Absent = "ERR";
constexpr int ClientWidth = 358, ClientHeight = 156;
constexpr int SepMargin = 8;

TMainForm* MainWindowForm() {
  TDialogHost* host = CurrentDialogHost();
  // The cast also gives null when the host's window is not a TMainForm, and SelectCopyFolder
  // treats both cases as having no main window.
  return host ? qobject_cast<TMainForm*>(host->MainWindow()) : nullptr;
}

}  // namespace

TDirForm::TDirForm(QWidget* Parent) : TDialogFormEx(Parent) {
  setObjectName("DirForm");
  SetClientSize(ClientWidth, ClientHeight);
  // A fixed dialog border.
  setFixedSize(size());
  ResIcon = new TImage(this, "ResIcon");
  SetBounds(ResIcon, 12, 12, 32, 32);
  LblCaption = new TLabel(this, "LblCaption");
  QFont bold = LblCaption->font();
  bold.setBold(true);
  LblCaption->setFont(bold);
  SetBounds(LblCaption, 56, 12, 290, 16);
  LblMsg = new TLabel(this, "LblMsg");
  SetBounds(LblMsg, 56, 32, 290, 16);
  EdiDir = new TSpecialEdit(this, "EdiDir");
  EdiDir->SetMinimizeText(true);
  SetBounds(EdiDir, 56, 58, 264, 22);
  SBDir = new TSpeedButton(this, "SBDir");
  SetBounds(SBDir, 323, 58, 23, 22);
  PnlSep = new TPanel(this, "PnlSep");
  PnlSep->setFrameShape(QFrame::HLine);
  PnlSep->setFrameShadow(QFrame::Sunken);
  SetBounds(PnlSep, SepMargin, 96, 100, 2);
  PnlButtons = new TPanel(this, "PnlButtons");
  SetBounds(PnlButtons, 0, ClientHeight - 44, ClientWidth, 44);
  PnlSepButtons = new TPanel(PnlButtons, "PnlSepButtons");
  PnlSepButtons->setFrameShape(QFrame::HLine);
  SetBounds(PnlSepButtons, 0, 0, ClientWidth, 1);
  BOk = new TButton(PnlButtons, "BOk");
  BOk->SetCaption("Ok");
  BOk->Default = true;
  BOk->ModalResult = mrOk;
  SetBounds(BOk, ClientWidth - 170, 10, 75, 25);
  BAnnuler = new TButton(PnlButtons, "BAnnuler");
  BAnnuler->SetCaption("Annuler");
  BAnnuler->Cancel = true;
  BAnnuler->ModalResult = mrCancel;
  SetBounds(BAnnuler, ClientWidth - 87, 10, 75, 25);
  SBDir->OnClick = [this] { SBDirClick(); };
  FormCreate();
}

void TDirForm::FormCreate() {
  setWindowTitle(QApplication::applicationDisplayName());
  // The captions set by the constructor stay in place until a language has been loaded.
  if (LanguageLoaded) {
    BOk->SetCaption(UiTextTable.GetTrBtnOk);
    BAnnuler->SetCaption(UiTextTable.GetTrBtnCancel);
  }
  ResIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(Scaled(this, 32)));
  // SetBounds takes unscaled units while x(), y() and height() return scaled pixels, hence the
  // conversion back. The button takes the edit's actual height so that the two line up.
  SetBounds(SBDir, Unscaled(this, SBDir->x()), Unscaled(this, SBDir->y()), 23, Unscaled(this, EdiDir->height()));
  // Replaces the provisional width of 100 with 358 - 2 * 8 = 342, leaving equal margins left and
  // right.
  SetBounds(PnlSep, SepMargin, 96, ClientWidth - 2 * SepMargin, 2);
  SetFolderGlyph(SBDir);
}

void TDirForm::DoShow() {
  TDialogFormEx::DoShow();
  // No control keeps the keyboard focus, not even once the window is active.
  QTimer::singleShot(0, this, [this] {
    if (QWidget* focused = focusWidget()) focused->clearFocus();
  });
}

void TDirForm::SBDirClick() {
  const std::string folder = BrowseForFolder(LblMsg->Caption(), EdiDir->Text());
  // An empty result means no folder was picked, and the text already in the edit stays.
  if (!folder.empty()) EdiDir->SetText(folder);
}

void TDirForm::LoadCopyFolder(const std::string& SettingsPath, const std::string& SaveDir,
                              const std::string& OpenDir) {
  const TIniFile ini(SettingsPath);
  const std::string stored = ini.ReadString("Params", "CopyTo", Absent);
  // A missing key, an empty value and a folder that no longer exists all fall through. With "/a"
  // stored but deleted and "/pics" as SaveDir, "/pics" is proposed; if SaveDir is empty too,
  // OpenDir is taken unchecked.
  if (stored != Absent && !stored.empty() && DirectoryExists(stored))
    EdiDir->SetText(stored);
  else if (!SaveDir.empty())
    EdiDir->SetText(SaveDir);
  else
    EdiDir->SetText(OpenDir);
}

void TDirForm::SaveCopyFolder(const std::string& SettingsPath) {
  try {
    TIniFile ini(SettingsPath);
    ini.WriteString("Params", "CopyTo", EdiDir->Text());
  } catch (...) {
    // The folder is used all the same; it is only not proposed next time.
  }
}

bool SelectCopyFolder(const std::string& Caption, const std::string& Message, std::string& Folder) {
  // One dialog serves all calls, and the pointer becomes null if the form is destroyed, so the
  // next call creates another.
  static QPointer<TDirForm> Form;
  TMainForm* main = MainWindowForm();
  if (!Form) {
    Form = new TDirForm(DialogOwnerWindow());
    KeepDialog(Form);
  }
  Form->LblCaption->SetCaption(Caption);
  Form->LblMsg->SetCaption(Message);
  // Stays empty without a main window, which also skips the save below; the edit then still holds
  // the text of the previous call.
  const std::string settings = main ? main->SettingsPath() : std::string();
  if (main)
    Form->LoadCopyFolder(settings, main->MainSettings().SaveDir, main->MainSettings().OpenDir);
  const bool ok = Form->ShowModal() == mrOk;
  Folder.clear();
  if (ok) {
    if (!settings.empty()) Form->SaveCopyFolder(settings);
    // OK with an empty edit returns true and an empty Folder, so a caller has to test both.
    Folder = Form->EdiDir->Text();
  }
  // Brings the main window back to the front once the dialog has closed, after OK and after Cancel
  // alike.
  if (main) {
    main->raise();
    main->activateWindow();
  }
  return ok;
}
