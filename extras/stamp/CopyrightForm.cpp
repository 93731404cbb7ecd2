/*
 * Shows the dialog for stamping a line of text on or beside the picture, and applies the stamp as
 * one undoable command. OpenCopyrightDialog checks that there is a picture, makes or reuses the
 * kept form, hands it an edit context through Prepare and shows it without waiting. BOkClick
 * closes the form, takes the context back and calls ApplyCopyright. The control handlers keep the
 * preview and the options that depend on each other in step. ApplyCopyright reads the controls on
 * each run, so a repeated command stamps with what the hidden form holds then.
 */
#include "extras/stamp/CopyrightForm.h"

#include <QAction>
#include <QButtonGroup>
#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>
#include <algorithm>

#include "document/Calque.h"
#include "document/CommandHost.h"
#include "document/EditContext.h"
#include "document/LastFilter.h"
#include "document/LayerList.h"
#include "document/MyImageLayered.h"
#include "document/UndoList.h"
#include "document/UndoRoad.h"
#include "filters/dialogs/FilterDialogs.h"
#include "platform/qt/Forms.h"
#include "raster/pixels/Paste24.h"
#include "shell/ActiveEditContext.h"
#include "shell/MainForm.h"
#include "widgets/ColorEdit.h"
#include "widgets/FontCombo.h"
#include "widgets/LangEntries.h"
#include "widgets/MyMsgDlg.h"
#include "widgets/SpinEdits.h"

namespace {

constexpr const char* CopyrightItem = "MenuImageCopyright";
constexpr const char* CopyrightCaption = "Copyright...";
// The dialog memory keeps a font list by its font's name.
constexpr int RememberByName = -771;

TLabel* Label(QWidget* Parent, const char* Name, int X, int Y, const char* Caption) {
  auto* L = new TLabel(Parent, Name);
  L->SetCaption(Caption);
  L->move(X, Y);
  // The size follows the caption, so this comes after the text is set.
  L->adjustSize();
  return L;
}

TSpinEdit2* Spin(QWidget* Parent, const char* Name, int X, int Y, int Min, int Max, int Value) {
  auto* S = new TSpinEdit2(Parent, Name);
  S->MinValue = Min;
  S->MaxValue = Max;
  S->SetValueQuiet(Value);
  S->setGeometry(X, Y, 57, 21);
  return S;
}

template <class T>
T* Choice(QWidget* Parent, const char* Name, int X, int Y, const char* Caption, bool On) {
  auto* C = new T(Parent, Name);
  C->setText(QString::fromUtf8(Caption));
  C->move(X, Y);
  C->adjustSize();
  C->SetChecked(On);
  return C;
}

// Four lines of text set left, centred or right (Across: 0, 1, 2).
QIcon AlignmentGlyph(int Across) {
  QPixmap Glyph(16, 16);
  Glyph.fill(Qt::transparent);
  QPainter Painter(&Glyph);
  Painter.setPen(Qt::black);
  for (int Line = 0; Line < 4; ++Line) {
    const int Length = Line % 2 ? 8 : 12;
    // For the 8 pixel lines Left is 2, 4 or 6. Set right, such a line runs from 6 to 13; the -1
    // below is there because both end points are drawn.
    const int Left = Across == 0 ? 2 : Across == 1 ? 8 - Length / 2 : 14 - Length;
    Painter.drawLine(Left, 3 + 3 * Line, Left + Length - 1, 3 + 3 * Line);
  }
  return QIcon(Glyph);
}

TSpeedButton* AlignButton(QWidget* Parent, const char* Name, int X, int Y, int Across) {
  auto* B = new TSpeedButton(Parent, Name);
  B->setGeometry(X, Y, 23, 22);
  B->setIcon(AlignmentGlyph(Across));
  return B;
}

TColorEdit* Colour(QWidget* Parent, const char* Name, int X, int Y, TColor C) {
  auto* E = new TColorEdit(Parent, Name);
  E->setGeometry(X, Y, 100, 21);
  E->SetColor(C);
  return E;
}

// Null when the dialog owner is not a TMainForm, so callers test it.
TMainForm* MainWindow() { return qobject_cast<TMainForm*>(DialogOwnerWindow()); }

// Becomes null when the form is destroyed, and OpenCopyrightDialog then makes a new one.
QPointer<TCopyrightForm> Kept;

}  // namespace

std::string CopyrightDate(const std::string& FileName, bool KeepFileDate) {
  // Today is used when the file date is not wanted, when the picture has no file name, or when the
  // file does not exist.
  QDate Day = QDate::currentDate();
  if (KeepFileDate && !FileName.empty()) {
    const QFileInfo Info(QStr(FileName));
    if (Info.exists()) Day = Info.lastModified().date();
  }
  // The system's short date format is used, so the same day can read differently on another
  // machine.
  return StdStr(QLocale::system().toString(Day, QLocale::ShortFormat));
}

TCopyrightForm::TCopyrightForm(QWidget* Parent) : TMainDialogForm(Parent) {
  setObjectName("CopyrightForm");
  setWindowTitle("Copyright");
  DialogMode = 1;
  SetClientSize(400, 292);
  QWidget* P = this;

  LblText = Label(P, "LblText", 8, 12, "Saisie :");
  EdiCopyright = new TEdit(P, "EdiCopyright");
  EdiCopyright->setGeometry(80, 8, 280, 21);
  BtnMenu = new TSpeedButton(P, "BtnMenu");
  BtnMenu->setCheckable(false);
  BtnMenu->setGeometry(364, 8, 23, 21);
  BtnMenu->setArrowType(Qt::DownArrow);
  PopMenu = new QMenu(this);
  PopMenu->setObjectName("PopMenu");
  const struct {
    const char* Name;
    const char* Caption;
    const char* Text;
  } Items[] = {{"MenuItem7", "Copyright", "Copyright ©"},
               {"MenuItem1", "Nom du fichier", "<#n>"},
               {"MenuItem2", "Nom fichier + Extension", "<#ne>"},
               {"MenuItem3", "Date", "<#d>"},
               {"MenuItem4", "Largeur x Hauteur", "<#w> x <#h>"},
               {"MenuItem5", "Largeur", "<#w>"},
               {"MenuItem6", "Hauteur", "<#h>"}};
  for (const auto& I : Items) {
    QAction* A = PopMenu->addAction(QString::fromUtf8(I.Caption));
    A->setObjectName(I.Name);
    // Each entry carries its own text, so PopupClick serves the whole menu without knowing which
    // item was picked.
    A->setData(QString::fromUtf8(I.Text));
  }

  LblFont = Label(P, "LblFont", 8, 40, "Police :");
  CmbPolices = new TComboBox(P, "CmbPolices");
  CmbPolices->setGeometry(80, 36, 180, 21);
  SetTag(CmbPolices, RememberByName);
  FillFontCombo(CmbPolices);
  CBGras = Choice<TCheckBox>(P, "CBGras", 280, 38, "Gras", false);
  CBItalique = Choice<TCheckBox>(P, "CBItalique", 280, 58, "Italique", false);
  CBSouligne = Choice<TCheckBox>(P, "CBSouligne", 280, 78, "Souligné", false);

  LblTxtSize = Label(P, "LblTxtSize", 8, 68, "Taille :");
  SETxtSize = Spin(P, "SETxtSize", 80, 64, 6, 50, 12);
  PopSize = new QMenu(this);
  // The offered sizes lie within the 6 to 50 that the box accepts.
  for (int Size : {8, 10, 12, 14, 18, 24, 30, 36, 48}) PopSize->addAction(QString::number(Size));
  SETxtSize->DropDownMenu = PopSize;
  SETxtSize->SetShowDropButton(true);
  LblTxtCol = Label(P, "LblTxtCol", 8, 96, "Couleur :");
  EdiTxtColor = Colour(P, "EdiTxtColor", 80, 92, clWhite);
  LblTextAlign = Label(P, "LblTextAlign", 8, 124, "Alignement :");
  SBGauche = AlignButton(P, "SBGauche", 88, 120, 0);
  SBCentre = AlignButton(P, "SBCentre", 112, 120, 1);
  SBDroite = AlignButton(P, "SBDroite", 136, 120, 2);
  auto* Align = new QButtonGroup(this);
  // One alignment is down at a time, which lets StampOptions test left and right and take centre
  // for the rest.
  Align->setExclusive(true);
  for (TSpeedButton* B : {SBGauche, SBCentre, SBDroite}) Align->addButton(B);
  SBCentre->SetDown(true);

  RBTop = Choice<TRadioButton>(P, "RBTop", 280, 108, "Haut", false);
  RBCenter = Choice<TRadioButton>(P, "RBCenter", 280, 128, "Centrer", false);
  RBBottom = Choice<TRadioButton>(P, "RBBottom", 280, 148, "Bas", true);

  // The starting choices already agree with the rules the handlers keep: Outside is on, so the
  // background is on and the position is not centred.
  CBTxtFond = Choice<TCheckBox>(P, "CBTxtFond", 8, 154, "Fond", true);
  EdiTxtFondColor = Colour(P, "EdiTxtFondColor", 80, 152, clBlack);
  CBTxtExt = Choice<TCheckBox>(P, "CBTxtExt", 8, 182, "Extérieur", true);
  LblOpacite = Label(P, "LblOpacite", 150, 184, "Opacité :");
  SEOpacite = Spin(P, "SEOpacite", 210, 180, 10, 100, 100);

  PnlTxtFond = new TPanel(P, "PnlTxtFond");
  PnlTxtFond->setGeometry(8, 210, 384, 40);
  PnlTxtFond->setFrameShape(QFrame::Panel);
  PnlTxtFond->setFrameShadow(QFrame::Sunken);
  // The preview has two parts: the panel behind carries the background colour, the label inside it
  // the font and text colour.
  PnlTxt = new TLabel(PnlTxtFond, "PnlTxt");
  // A label that shrank to its text would leave no room for the alignment to show.
  PnlTxt->AutoSize = false;
  PnlTxt->setGeometry(2, 2, 380, 36);
  PnlTxt->setText("AbZ");

  BOk = new TButton(P, "BOk");
  BOk->SetCaption(UiTextTable.GetTrBtnOk.empty() ? "Ok" : UiTextTable.GetTrBtnOk);
  BOk->setGeometry(236, 258, 75, 25);
  BAnnuler = new TButton(P, "BAnnuler");
  BAnnuler->SetCaption(UiTextTable.GetTrBtnCancel.empty() ? "Annuler" : UiTextTable.GetTrBtnCancel);
  BAnnuler->setGeometry(316, 258, 75, 25);
  OkButton = BOk;
  CancelButton = BAnnuler;

  BtnMenu->OnClick = [this] { BtnMenuClick(); };
  connect(PopMenu, &QMenu::triggered, this, [this](QAction* A) { PopupClick(A); });
  // Shared by the controls that change the look of the sample. SEOpacite gets no handler, as the
  // preview does not use it.
  const auto Changed = [this] { UpdateStampPreview(); };
  CmbPolices->OnChange = Changed;
  SETxtSize->OnChange = Changed;
  EdiTxtColor->OnChange = Changed;
  EdiTxtFondColor->OnChange = Changed;
  for (TCheckBox* C : {CBGras, CBItalique, CBSouligne}) C->OnClick = Changed;
  for (TSpeedButton* B : {SBGauche, SBCentre, SBDroite}) B->OnClick = Changed;
  CBTxtFond->OnClick = [this] { CBTxtFondClick(); };
  CBTxtExt->OnClick = [this] { CBTxtExtClick(); };
  for (TRadioButton* R : {RBTop, RBCenter, RBBottom}) R->OnClick = [this] { RBPosClick(); };
  BOk->OnClick = [this] { BOkClick(); };
  BAnnuler->OnClick = [this] { close(); };
  // Comes last because it reads the controls made above. It also sets their first enabled states,
  // such as opacity being disabled while Outside is checked.
  UpdateStampPreview();
}

void TCopyrightForm::BtnMenuClick() { PopMenu->popup(BtnMenu->mapToGlobal(QPoint(0, BtnMenu->height()))); }

void TCopyrightForm::PopupClick(QAction* Item) {
  if (!Item) return;
  std::string Text = EdiCopyright->Text();
  if (!Text.empty()) Text += ' ';
  EdiCopyright->SetText(Text + StdStr(Item->data().toString()));
  EdiCopyright->setFocus();
  EdiCopyright->setCursorPosition(int(EdiCopyright->text().size()));
}

void TCopyrightForm::UpdateStampPreview() {
  QFont F(CmbPolices->currentText());
  // The same limits as in StampOptions, so the sample and the stamp agree on the size.
  F.setPointSize(std::clamp(SETxtSize->Value(), 6, 50));
  F.setBold(CBGras->Checked());
  F.setItalic(CBItalique->Checked());
  F.setUnderline(CBSouligne->Checked());
  PnlTxt->setFont(F);
  QPalette Text = PnlTxt->palette();
  Text.setColor(QPalette::WindowText, ToQColor(EdiTxtColor->Color()));
  PnlTxt->setPalette(Text);
  PnlTxtFond->SetColor(CBTxtFond->Checked() ? EdiTxtFondColor->Color() : clNone);
  const Qt::Alignment Across = SBGauche->Down() ? Qt::AlignLeft : SBDroite->Down() ? Qt::AlignRight : Qt::AlignHCenter;
  PnlTxt->setAlignment(Across | Qt::AlignVCenter);
  // Both handlers run on each update, so enabled states follow changes made from code as well as
  // clicks. The order matters: the first may check the background for an outside band, the second
  // clears Outside for a centred position.
  CBTxtExtClick();
  RBPosClick();
}

void TCopyrightForm::CBTxtFondClick() {
  const bool On = CBTxtFond->Checked();
  EdiTxtFondColor->setEnabled(On);
  CBTxtExt->setEnabled(On);
  // Outside needs a background. Left checked, it would make CBTxtExtClick, reached through the
  // update below, check the background again.
  if (!On) CBTxtExt->SetChecked(false);
  UpdateStampPreview();
}

void TCopyrightForm::CBTxtExtClick() {
  const bool Outside = CBTxtExt->Checked();
  // Opacity has no part in an outside band; StampOptions gives 100 while the box is disabled.
  LblOpacite->setEnabled(!Outside);
  SEOpacite->setEnabled(!Outside);
  if (Outside) {
    // The other half of the rule in CBTxtFondClick: choosing Outside brings the background with
    // it.
    CBTxtFond->SetChecked(true);
    EdiTxtFondColor->setEnabled(true);
  }
}

void TCopyrightForm::RBPosClick() {
  const bool Centred = RBCenter->Checked();
  // A centred stamp lies within the picture, so it cannot have a band outside it.
  CBTxtExt->setEnabled(!Centred);
  if (Centred) CBTxtExt->SetChecked(false);
}

void TCopyrightForm::AfterShow() {
  // The font choice is settled before the preview, which takes its font name from the list.
  EnsureFontSelected(CmbPolices);
  UpdateStampPreview();
}

void TCopyrightForm::IncludeControl(QWidget* Control, bool& Include) {
  // The three alignment buttons are added; for other controls the caller's value of Include is
  // kept.
  if (Control == SBGauche || Control == SBCentre || Control == SBDroite) Include = true;
}

TStampOptions TCopyrightForm::StampOptions() const {
  TStampOptions O;
  O.Text = EdiCopyright->Text();
  O.Font.Name = CmbPolices->Text();
  O.Font.SetSize(std::clamp(SETxtSize->Value(), 6, 50));
  O.Font.Color = EdiTxtColor->Color();
  if (CBGras->Checked()) O.Font.Style.Include(fsBold);
  if (CBItalique->Checked()) O.Font.Style.Include(fsItalic);
  if (CBSouligne->Checked()) O.Font.Style.Include(fsUnderline);
  // Bottom is the answer when neither of the other two is checked, just as centre is for the
  // alignment.
  O.Position = RBTop->Checked() ? spTop : RBCenter->Checked() ? spCenter : spBottom;
  O.Alignment = SBGauche->Down() ? saLeft : SBDroite->Down() ? saRight : saCenter;
  O.Background = CBTxtFond->Checked();
  O.BackgroundColor = EdiTxtFondColor->Color();
  // Both tests count: a disabled box is ignored even if it is still checked.
  O.Outside = CBTxtExt->Checked() && CBTxtExt->isEnabled();
  // A box showing 40 while disabled still gives 100.
  O.Opacity = SEOpacite->isEnabled() ? std::clamp(SEOpacite->Value(), 10, 100) : 100;
  return O;
}

std::string TCopyrightForm::ExpandCopyrightMacros(int Width, int Height, const std::string& FileName) const {
  TMainForm* Main = MainWindow();
  const bool KeepDate = Main && Main->MainSettings().PreserveFileDate;
  // The leading colons reach the free function; without them the member of the same name would
  // hide it. The date follows the same setting as in ApplyCopyright.
  return ::ExpandCopyrightMacros(EdiCopyright->Text(), FileName, CopyrightDate(FileName, KeepDate), Width, Height);
}

void TCopyrightForm::ApplyCopyright(TEditContext& Ctx, const void* Sender) {
  TMyImageLayered& Doc = Ctx.Document;
  // Tested again here because a repeat reaches this method without passing through
  // OpenCopyrightDialog.
  if (Doc.Layers.GetCount() == 0 || Doc.Layers.GetItem(0).Image.Empty()) return;
  TMainForm* Main = MainWindow();
  const std::string FileName = Main ? Main->GetActiveFileName() : std::string();
  const std::string Date = CopyrightDate(FileName, Main && Main->MainSettings().PreserveFileDate);
  const TStampOptions Options = StampOptions();
  const std::string Name = MenuItemCaption(CopyrightItem, CopyrightCaption);
  TBusy Busy(Ctx.Window);
  // Opened before the picture changes, so the catch below has a recorded state to cancel to. It
  // covers all layers because a band on top moves them too.
  BeginUndoableAction(Ctx, ukAllLayers, Name);
  try {
    TLayerItem& Back = Doc.Layers.GetItem(0);
    // Taken before stamping, which may make the picture taller; the mask still has the old height.
    const int OldHeight = Back.Image.Height();
    TopBandHeight = StampCopyright(Back.Image, FileName, Date, Options);
    // A background mask grows with its picture, the band opaque.
    if (!Back.Mask.Empty() && Back.Mask.Height() != Back.Image.Height()) {
      // Take a picture 300 high that gains a band of 20 on top. The new mask is 320 high, the old
      // rows 0 to 299 land at 20 to 319, and rows 0 to 19 stay black, which is opaque. With
      // TopBandHeight 0 the added rows lie at the bottom.
      TBitmap Grown(Back.Image.Width(), Back.Image.Height(), pf24bit);
      Grown.FillColor(clBlack);
      PasteRegion24(Back.Mask, TRect(0, 0, Back.Mask.Width(), OldHeight), Grown, 0, TopBandHeight,
                    TRect(0, 0, Grown.Width(), Grown.Height()));
      Back.Mask = std::move(Grown);
    }
    Doc.SyncPictureSize();
  } catch (...) {
    // The height of a failed run must not linger in the member. The size is synced after the
    // cancel, since that may change the picture back, and the error goes on to the caller.
    TopBandHeight = 0;
    CancelCommand(Ctx, true);
    Doc.SyncPictureSize();
    if (Ctx.Window) Ctx.Window->ResetAfterImageChange();
    throw;
  }
  if (TopBandHeight > 0) {
    // The undo item keeps the height added on top, and the layers move down by the same amount so
    // they stay over the same part of the picture.
    if (TUndoBmpItem* Item = Ctx.History.GetCurrentItem()) Item->SetParam(uvOffsetY, TopBandHeight);
    OffsetAllLayers(Ctx, 0, TopBandHeight, true);
  }
  if (Ctx.Window) {
    // An outside band changes the picture's size, so the window is reset; a stamp within the
    // picture needs just a repaint.
    if (Options.Outside && Options.Position != spCenter) Ctx.Window->ResetAfterImageChange();
    else Ctx.Window->InvalidateImage();
  }
  // The stored command can outlive the form, and then does nothing. While the form lives, a repeat
  // comes back through ApplyCopyright and so registers itself again.
  QPointer<TCopyrightForm> Self(this);
  RememberLastCommand(Ctx, Name, Sender, rkAlways, [Self](TEditContext& Again, const void* From) {
    if (Self) Self->ApplyCopyright(Again, From);
  });
}

void TCopyrightForm::Prepare(std::unique_ptr<TEditContext> Ctx, const void* Sender) {
  // The form owns the context from here until Ok takes it or the dialog is hidden unconfirmed.
  FCtx = std::move(Ctx);
  FSender = Sender;
}

void TCopyrightForm::DoHide() {
  TMainDialogForm::DoHide();
  // A cancelled dialog lets its context go at once. A confirmed one keeps it, because BOkClick
  // still needs it after closing.
  if (!Confirmed) FCtx.reset();
}

void TCopyrightForm::BOkClick() {
  // Tested before closing, so the dialog stays open with its entries. The spin boxes are tested by
  // their text, as an emptied box is not the same as a number out of range.
  if (SETxtSize->IsTextEmpty() || SEOpacite->IsTextEmpty() || EdiCopyright->Text().empty()) {
    ShowMessageBox(UiTextTable.GetTrDldGlb1.empty() ? "Renseignez tous les champs avant de continuer !"
                                                     : UiTextTable.GetTrDldGlb1,
                   mtWarning, mbOK);
    return;
  }
  CloseOk();
  // Moved to a local, so the hidden form holds no context while the stamp is applied.
  std::unique_ptr<TEditContext> Ctx = std::move(FCtx);
  const void* Sender = FSender;
  // Without a context from Prepare, the stamp goes to whatever is active now.
  if (!Ctx) Ctx = ActiveEditContext();
  if (!Ctx) return;
  try {
    ApplyCopyright(*Ctx, Sender);
  } catch (...) {
    // The error ends here with a report, since exceptions must not escape into Qt's event loop.
    ReportCommandException();
  }
}

TCopyrightForm* OpenCopyrightDialog(const void* Sender) {
  auto Ctx = ActiveEditContext();
  if (!Ctx || Ctx->Document.Layers.GetCount() == 0 || Ctx->Document.Layers.GetItem(0).Image.Empty()) return nullptr;
  TCopyrightForm* D = Kept.data();
  CreateDialogOnce(D);
  // D went in as the kept form or null; Kept now follows whichever form came out.
  Kept = D;
  if (Ctx->Window && Ctx->SelectionShown()) Ctx->Window->HideSelection();
  if (TCommandHost* Views = CurrentCommandHost(); Views && DialogAlphaBlend) Views->UpdateImageViews();
  // Ctx is empty after this move, so the selection test that reads it has to stay above.
  D->Prepare(std::move(Ctx), Sender);
  D->show();
  return D;
}
