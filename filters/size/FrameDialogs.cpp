/*
 * Builds four dialogs over the active image and runs their commands. An opener gets an edit
 * context and moves it into a kept form through Prepare before showing it; the form owns it until
 * OK or hiding. The offset dialog changes the document while it is open, under an undo item opened
 * beforehand, so its preview, OK and cancel have to agree on the offset now applied. The others
 * leave the document alone until OK, which moves the context out, closes the form and only then
 * runs the work. The assemble command also gets a row in the command table.
 */
#include "filters/size/FrameDialogs.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QPointer>
#include <QSignalBlocker>
#include <algorithm>
#include <filesystem>

#include "document/Calque.h"
#include "document/ClipboardData.h"
#include "document/CommandHost.h"
#include "document/Commands.h"
#include "document/DocumentChecks.h"
#include "document/EditContext.h"
#include "document/InvalidData.h"
#include "document/LastFilter.h"
#include "document/LayerList.h"
#include "document/MyImageLayered.h"
#include "document/PaletteColors.h"
#include "document/UndoList.h"
#include "document/UndoRoad.h"
#include "filters/dialogs/FilterDialogs.h"
#include "filters/size/FrameWork.h"
#include "filters/size/PatternChoice.h"
#include "platform/Clipboard.h"
#include "platform/qt/Forms.h"
#include "shell/ActiveEditContext.h"
#include "shell/MainForm.h"
#include "widgets/ColorEdit.h"
#include "widgets/LangEntries.h"
#include "widgets/MyMsgDlg.h"
#include "widgets/SpinEdits.h"

namespace {

// 2 to the power 24, the colour count an image must have exactly for the outer frame's pattern box
// to be enabled.
constexpr int TrueColorCount = 16777216;
constexpr int Margin = 8;
constexpr int RowHeight = 21;
constexpr int LabelWidth = 84;

TLabel* AddLabel(QWidget* Parent, const char* Name, const std::string& Caption, int X, int Y) {
  auto* L = new TLabel(Parent, Name);
  L->SetCaption(Caption);
  // The 3 pixels bring the caption nearer the middle of the 21-pixel field that is given the same
  // Y.
  L->move(X, Y + 3);
  L->adjustSize();
  return L;
}

TSpinEdit2* AddSpin(QWidget* Parent, const char* Name, int X, int Y, int Min, int Max, int Value, int Length) {
  auto* E = new TSpinEdit2(Parent, Name);
  E->setGeometry(X, Y, 60, RowHeight);
  E->MinValue = Min;
  E->MaxValue = Max;
  // Length limits the typed characters to the digits of Max: 4 for 1000, 3 for 500, 2 for 50.
  E->setMaxLength(Length);
  E->SetValueQuiet(Value);
  return E;
}

TRadioButton* AddRadio(QWidget* Parent, const char* Name, const std::string& Caption, int X, int Y, bool On) {
  auto* B = new TRadioButton(Parent, Name);
  B->setText(QStr(Caption));
  B->move(X, Y);
  B->adjustSize();
  B->SetChecked(On);
  return B;
}

TRadioGroup* AddRadioGroup(QWidget* Parent, const char* Name, const std::string& Caption,
                           const std::vector<std::string>& Items, int Index, int Columns, QRect Place) {
  auto* G = new TRadioGroup(Parent, Name);
  G->setTitle(QStr(Caption));
  G->SetColumns(Columns);
  G->SetItems(Items);
  G->setGeometry(Place);
  SetRadioGroupIndexQuiet(G, Index);
  return G;
}

TColorEdit* AddColor(QWidget* Parent, const char* Name, int X, int Y, TColor Colour) {
  auto* C = new TColorEdit(Parent, Name);
  C->setGeometry(X, Y, 100, RowHeight);
  C->SetColor(Colour);
  C->SetCustomText("Autres couleurs...");
  return C;
}

TButton* AddButton(QWidget* Parent, const char* Name, const char* Caption) {
  auto* B = new TButton(Parent, Name);
  B->SetCaption(Caption);
  return B;
}

// Ok and Cancel at the bottom right, under Bottom; the form's height follows.
void PlaceButtons(QWidget* Form, TButton* Ok, TButton* Cancel, int Bottom) {
  const int W = Form->width();
  // In a form 250 wide, Cancel starts at 250 - 8 - 75 = 167 and Ok at 167 - 8 - 75 = 84. The form
  // then ends 53 pixels below Bottom: 12 of gap, 25 of button and 16 of margin.
  Cancel->setGeometry(W - Margin - 75, Bottom + 12, 75, 25);
  Ok->setGeometry(Cancel->x() - 8 - 75, Bottom + 12, 75, 25);
  Form->resize(W, Ok->y() + Ok->height() + 16);
}

// True means the user has been warned and the caller must stop, leaving the dialog open for the
// field to be filled.
bool WarnEmptyField(const TMainDialogForm& Form) {
  if (!Form.HasEmptySpinEdit()) return false;
  ShowMessageBox(UiTextTable.GetTrDldGlb1, mtWarning, mbOK);
  return true;
}

// A failure after OK (a canvas too large) is shown, never thrown through the button's event.
template <class TWork>
void Reported(TWork Work) {
  try {
    Work();
  } catch (...) {
    // Takes no argument, so it has to be called inside the handler, while the exception is still
    // the current one.
    ReportCommandException();
  }
}

// Null without an active context, without layers or with an empty background. The openers return
// null in turn, before they create a form or open an undo item.
std::unique_ptr<TEditContext> ImageContext() {
  auto Ctx = ActiveEditContext();
  if (!Ctx || Ctx->Document.Layers.GetCount() == 0 || Ctx->Document.Layers.GetItem(0).Image.Empty()) return nullptr;
  return Ctx;
}

// Each form type has its own static pointer, hence one kept instance per dialog. QPointer clears
// itself when the widget is destroyed, so CreateDialogOnce then starts from null and not from a
// dangling pointer.
template <class TForm>
TForm* Kept() {
  static QPointer<TForm> P;
  TForm* Dialog = P.data();
  CreateDialogOnce(Dialog);
  P = Dialog;
  return Dialog;
}

}  // namespace

// ---- offset -----------------------------------------------------------------

TDecalerForm::TDecalerForm(QWidget* Parent) : TMainDialogForm(Parent) {
  setObjectName("DecalerForm");
  setWindowTitle(QStr("Décaler"));
  resize(250, 200);
  DialogMode = 2;
  BGHoriz = new QGroupBox(QStr(" Axe horizontal "), this);
  BGHoriz->setObjectName("BGHoriz");
  BGHoriz->setGeometry(Margin, Margin, width() - 2 * Margin, 56);
  AddLabel(BGHoriz, "Label1", "Pixels :", 10, 20);
  SEDX = AddSpin(BGHoriz, "SEDX", 60, 20, 0, 1000, 0, 4);
  RBDroite = AddRadio(BGHoriz, "RBDroite", "Droite", 130, 12, true);
  RBGauche = AddRadio(BGHoriz, "RBGauche", "Gauche", 130, 32, false);
  GBVerti = new QGroupBox(QStr(" Axe vertical "), this);
  GBVerti->setObjectName("GBVerti");
  GBVerti->setGeometry(Margin, BGHoriz->y() + BGHoriz->height() + 6, width() - 2 * Margin, 56);
  AddLabel(GBVerti, "Label2", "Pixels :", 10, 20);
  SEDY = AddSpin(GBVerti, "SEDY", 60, 20, 0, 1000, 0, 4);
  RBBas = AddRadio(GBVerti, "RBBas", "Bas", 130, 12, true);
  RBHaut = AddRadio(GBVerti, "RBHaut", "Haut", 130, 32, false);
  const int Y = GBVerti->y() + GBVerti->height() + 8;
  CBPreview = new TCheckBox(this, "CBPreview");
  CBPreview->setText(QStr("Aperçu direct"));
  CBPreview->move(Margin + 2, Y + 4);
  CBPreview->adjustSize();
  BApercu = AddButton(this, "BApercu", "Aperçu");
  BApercu->setGeometry(width() - Margin - 75, Y, 75, 25);
  BOk = AddButton(this, "BOk", "Ok");
  BAnnuler = AddButton(this, "BAnnuler", "Annuler");
  OkButton = BOk;
  CancelButton = BAnnuler;
  PlaceButtons(this, BOk, BAnnuler, Y + 25);
  // The handlers are connected after the fields have their starting values, so building the form
  // does not run Changed.
  for (TSpinEdit2* E : {SEDX, SEDY}) E->OnChange = [this] { Changed(); };
  for (TRadioButton* B : {RBDroite, RBGauche, RBBas, RBHaut}) B->OnClick = [this] { Changed(); };
  CBPreview->OnClick = [this] { LiveClick(); };
  BApercu->OnClick = [this] { Preview(); };
  BOk->OnClick = [this] { BOkClick(); };
  BAnnuler->OnClick = [this] { close(); };
}

TDecalerForm::~TDecalerForm() = default;

// The form is reused, so the state of its previous run is cleared along with the change of
// document. A zero offset with FApplied false means the layers stand where the command found them;
// FDirty is worked out later, in AfterShow.
void TDecalerForm::Prepare(std::unique_ptr<TEditContext> Ctx) {
  FCtx = std::move(Ctx);
  FDx = FDy = 0;
  FApplied = false;
  FDone = false;
}

// The spin fields hold sizes from 0 to 1000 without a sign. The direction travels apart in Left
// and Up, and OffsetOf combines them into the offset that Preview stores.
TFilterValues TDecalerForm::Values() const {
  TFilterValues V(OffsetParams());
  V.Set("DX", SEDX->Value());
  V.Set("DY", SEDY->Value());
  V.Set("Left", RBGauche->Checked());
  V.Set("Up", RBHaut->Checked());
  return V;
}

void TDecalerForm::AfterShow() {
  // A kept form may show the offset of an earlier opening. Anything but zero on both axes counts
  // as not yet previewed, and the live preview then applies it at once.
  FDirty = SEDX->Value() != 0 || SEDY->Value() != 0;
  BApercu->setEnabled(!CBPreview->Checked());
  if (FDirty && CBPreview->Checked()) Preview();
}

// Relies on FDx and FDy still holding the applied offset, so callers run it before they change
// them: after a preview by 30 and 10, the layers move by -30 and -10.
void TDecalerForm::Unapply() {
  OffsetAllLayers(*FCtx, -FDx, -FDy, false);
  RestoreFromSnapshot(*FCtx);
}

void TDecalerForm::Preview() {
  if (!FCtx) return;
  // With the live preview on, an empty field is usually just being retyped, so the call leaves
  // quietly; only the preview button's use brings the warning.
  if (HasEmptySpinEdit()) {
    if (!CBPreview->Checked()) ShowMessageBox(UiTextTable.GetTrDldGlb1, mtWarning, mbOK);
    return;
  }
  TBusy Busy(FCtx->Window);
  // Each preview starts again from the original picture, so offsets do not add up. Going from 10
  // to 15 moves the layers by -10 and then by 15, which leaves them at 15, not 25.
  if (FApplied) Unapply();
  const TPoint D = OffsetOf(Values());
  FDx = D.X;
  FDy = D.Y;
  WrapBackground(*FCtx, FDx, FDy);
  OffsetAllLayers(*FCtx, FDx, FDy, false);
  if (FCtx->Window) FCtx->Window->InvalidateImage();
  // From here the document matches the fields, and OK can use this preview without computing it
  // again.
  FDirty = false;
  FApplied = true;
}

// The fields no longer match the document. Without the live preview this is only noted, and the
// preview button or OK catches up later.
void TDecalerForm::Changed() {
  FDirty = true;
  if (CBPreview->Checked()) Preview();
}

// Ticking the box previews only when something is pending; unticking takes the applied preview off
// the document.
void TDecalerForm::LiveClick() {
  BApercu->setEnabled(!CBPreview->Checked());
  if (CBPreview->Checked()) {
    if (FDirty) Preview();
  } else if (FApplied && FCtx) {
    // The fields keep their values while the document goes back, so they count as pending again
    // and a later tick or OK applies them.
    FDirty = true;
    FApplied = false;
    Unapply();
    // Cleared only after Unapply, which needs the old offset to move the layers back.
    FDx = FDy = 0;
    if (FCtx->Window) FCtx->Window->InvalidateImage();
  }
}

void TDecalerForm::BOkClick() {
  if (WarnEmptyField(*this) || !FCtx) return;
  // A zero offset changes nothing, so it leaves as a cancel does: FDone stays false, and DoHide
  // takes back a preview still applied and cancels the undo item.
  if (SEDX->Value() == 0 && SEDY->Value() == 0) {
    close();
    return;
  }
  // Brings the document up to date when the fields changed since the last preview or none is
  // applied. After it, FDx and FDy are the offset to record.
  if (FDirty || !FApplied) Preview();
  // The preview moved the layers with a last argument of false. They go back the same way and make
  // the final move with true, which is passed nowhere else here.
  OffsetAllLayers(*FCtx, -FDx, -FDy, false);
  OffsetAllLayers(*FCtx, FDx, FDy, true);
  // The undo item keeps the offset as applied, direction included, not the two field values.
  if (TUndoBmpItem* Item = FCtx->History.GetCurrentItem()) {
    Item->SetParam(uvOffsetX, FDx);
    Item->SetParam(uvOffsetY, FDy);
  }
  if (FCtx->Window) FCtx->Window->AfterCommandRefresh();
  FCtx->ReleaseBeforeCopies();
  // Set before closing, because DoHide treats a context without FDone as a cancelled command.
  FDone = true;
  CloseOk();
}

// Every way out without FDone ends as a cancel here, whether by the button, the window's close or
// OK on a zero offset. The layers are moved back first, while FDx and FDy are still known, and
// CancelCommand is told whether a preview was applied.
void TDecalerForm::DoHide() {
  if (FCtx && !FDone) {
    if (FApplied) OffsetAllLayers(*FCtx, -FDx, -FDy, false);
    CancelCommand(*FCtx, FApplied);
    if (FCtx->Window) FCtx->Window->InvalidateImage();
  }
  FApplied = false;
  FDx = FDy = 0;
  FCtx.reset();
  TMainDialogForm::DoHide();
}

// ---- outer frame and outer shadow ------------------------------------------------

TCanvasFrameForm::TCanvasFrameForm(QWidget* Parent, const char* Name, const std::string& Caption,
                                   const char* ItemName, const char* MenuCaption)
    : TPipetteForm(Parent), FItemName(ItemName), FMenuCaption(MenuCaption) {
  setObjectName(Name);
  setWindowTitle(QStr(Caption));
  DialogMode = 3;
  // The one extra value is the pattern's file name, index 0 in GetExtraParam and SetExtraParam.
  ExtraParamCount = 1;
  // Only created here: the derived constructors place both buttons once they know where the
  // pattern box ends.
  BOk = AddButton(this, "BOk", "Ok");
  BAnnuler = AddButton(this, "BAnnuler", "Annuler");
  OkButton = BOk;
  CancelButton = BAnnuler;
  BOk->OnClick = [this] { BOkClick(); };
  BAnnuler->OnClick = [this] { close(); };
}

TCanvasFrameForm::~TCanvasFrameForm() = default;

// Derived constructors must call this before the form is used, as the pattern accessors, AfterShow
// and OK all go through FPattern without a null test.
void TCanvasFrameForm::AddPattern(int X, int Y, int Width) {
  FPattern = std::make_unique<TPatternChoice>(this, X, Y, Width);
  FPattern->UpdateEnabled();
}

TCheckBox* TCanvasFrameForm::CBMotif() const { return FPattern->CBMotif; }
TEdit* TCanvasFrameForm::EdiMotif() const { return FPattern->EdiMotif; }
TSpeedButton* TCanvasFrameForm::SBMotif() const { return FPattern->SBMotif; }
const std::string& TCanvasFrameForm::PatternFile() const { return FPattern->FileName; }
void TCanvasFrameForm::SetPatternFile(const std::string& Name) { FPattern->SetFile(Name); }

void TCanvasFrameForm::GetExtraParam(int Index, std::string& Value) { Value = Index == 0 ? FPattern->FileName : ""; }

void TCanvasFrameForm::SetExtraParam(int Index, const std::string& Value) {
  // With an error code, a path that cannot be examined gives false and does not throw. A
  // remembered pattern that has since been deleted is thus ignored and the present choice stays.
  std::error_code Error;
  if (Index == 0 && !Value.empty() && std::filesystem::is_regular_file(Value, Error)) FPattern->SetFile(Value);
}

void TCanvasFrameForm::Prepare(std::unique_ptr<TEditContext> Ctx) { FCtx = std::move(Ctx); }

void TCanvasFrameForm::AfterShow() {
  if (FPattern->FileName.empty()) {
    // Without a file there is no pattern to use, so the box is unticked. Its signals are blocked
    // meanwhile, so that this is not taken for a user's click.
    const QSignalBlocker Quiet(FPattern->CBMotif);
    FPattern->CBMotif->SetChecked(false);
  }
  FPattern->UpdateEnabled();
}

// Everything the routine needs is copied out of the form first, since the work runs after the
// dialog has closed.
void TCanvasFrameForm::BOkClick() {
  if (WarnEmptyField(*this) || !FCtx) return;
  const TFilterValues V = Values();
  const std::string Pattern = FPattern->FileName;
  const bool Patterned = FPattern->CBMotif->isEnabled();
  const std::string Name = MenuItemCaption(FItemName, FMenuCaption);
  const TCanvasRoutine Routine = FRoutine;
  // Must come before CloseOk: DoHide resets FCtx, and the routine would be left without its
  // document.
  const auto Ctx = std::move(FCtx);
  CloseOk();
  Reported([&] {
    // A routine that returns false leaves the last remembered command as it was.
    if (!Routine(*Ctx, V, Pattern, Patterned, Name)) return;
    // The captures are copies because the function outlives this call. A repeat works on the
    // context passed to it, with the values and pattern of this OK, even if the dialog has been
    // changed since.
    RememberLastCommand(*Ctx, Name, this, rkAlways, [V, Pattern, Patterned, Name, Routine](TEditContext& C, const void*) {
      Routine(C, V, Pattern, Patterned, Name);
    });
  });
}

void TCanvasFrameForm::DoHide() {
  FCtx.reset();
  TPipetteForm::DoHide();
}

TCadreExtForm::TCadreExtForm(QWidget* Parent)
    : TCanvasFrameForm(Parent, "CadreExtForm", "Encadrement extérieur", "MenuImageEncadrerExt",
                       "Encadrement extérieur...") {
  FRoutine = AddOuterFrame;
  resize(260, 200);
  AddLabel(this, "Label1", "Largeur :", Margin + 2, Margin);
  SELargeur = AddSpin(this, "SELargeur", LabelWidth + Margin, Margin, 1, 500, 20, 3);
  AddLabel(this, "Label2", "Couleur :", Margin + 2, Margin + 30);
  ColorEdit = AddColor(this, "ColorEdit", LabelWidth + Margin, Margin + 30, clWhite);
  AddPattern(Margin + 2, Margin + 60, width() - 2 * Margin - 4);
  PlaceButtons(this, BOk, BAnnuler, FPattern->EdiMotif->y() + FPattern->EdiMotif->height());
}

TFilterValues TCadreExtForm::Values() const {
  TFilterValues V(OuterFrameParams());
  V.Set("Width", SELargeur->Value());
  V.Set("Color", int(ColorEdit->Color()));
  V.Set("Pattern", CBMotif()->Checked());
  return V;
}

void TCadreExtForm::AfterShow() {
  const TMyImageLayered* Doc = FCtx ? &FCtx->Document : nullptr;
  // From 1 to 256 colours the frame takes the background's top left pixel as its colour, and the
  // field is locked to it. At 0 or 257 the field stays free.
  const bool FewColors = Doc && Doc->ColorCount > 0 && Doc->ColorCount <= 256;
  if (FewColors) ColorEdit->SetColor(Doc->Layers.GetItem(0).Image.GetPixel(0, 0));
  ColorEdit->SetReadOnly(FewColors);
  // Set before the base AfterShow, which refreshes the pattern controls. BOkClick later passes
  // this enabled state to the routine.
  CBMotif()->setEnabled(Doc && Doc->ColorCount == TrueColorCount);
  TCanvasFrameForm::AfterShow();
}

// A pick is dropped while the field is locked to the image's own colour.
void TCadreExtForm::PipetteColor(TColor Color) {
  if (!ColorEdit->ReadOnly()) ColorEdit->SetColor(Color);
}

TOmbreExtForm::TOmbreExtForm(QWidget* Parent)
    : TCanvasFrameForm(Parent, "OmbreExtForm", "Ombre extérieure", "MenuImageOmbrageExt", "Ombre extérieure...") {
  FRoutine = AddOuterShadow;
  resize(330, 300);
  const int Col2 = 170;
  AddLabel(this, "Label1", "Largeur :", Margin + 2, Margin);
  SE1 = AddSpin(this, "SE1", 80, Margin, 3, 50, 12, 2);
  AddLabel(this, "Label2", "Opacité :", Margin + 2, Margin + 28);
  SE2 = AddSpin(this, "SE2", 80, Margin + 28, 10, 100, 80, 3);
  AddLabel(this, "Label3", "Marge :", Margin + 2, Margin + 56);
  SE3 = AddSpin(this, "SE3", 80, Margin + 56, 0, 500, 0, 3);
  TLabel* Label4 = AddLabel(this, "Label4", "Fond :", Col2, Margin);
  TLabel* Label5 = AddLabel(this, "Label5", "Couleur :", Col2, Margin + 28);
  // The colours start right of the wider caption; the window widens for them.
  const int ColourX = std::max({Col2 + 50, Label4->x() + Label4->width() + 4, Label5->x() + Label5->width() + 4});
  ColorEdit1 = AddColor(this, "ColorEdit1", ColourX, Margin, clWhite);
  ColorEdit1->resize(80, RowHeight);
  ColorEdit2 = AddColor(this, "ColorEdit2", ColourX, Margin + 28, clBlack);
  ColorEdit2->resize(80, RowHeight);
  // Adds up the 80-pixel field, a gap of 2, the 23-pixel button and the margin. With short
  // captions ColourX is 220, which gives 333 and already exceeds the initial 330. The style group
  // and the pattern box read width() below, so the window must be widened before them.
  resize(std::max(width(), ColourX + 80 + 2 + 23 + Margin), height());
  SB1 = new TSpeedButton(this, "SB1");
  SB2 = new TSpeedButton(this, "SB2");
  // The exclusive group keeps one of the two pick buttons down at a time, which lets PipetteColor
  // test SB1 alone.
  auto* Pair = new QButtonGroup(this);
  Pair->setExclusive(true);
  for (TSpeedButton* B : {SB1, SB2}) {
    B->setCheckable(true);
    B->setText(QStr("..."));
    Pair->addButton(B);
  }
  SB1->setGeometry(ColorEdit1->x() + ColorEdit1->width() + 2, Margin, 23, RowHeight);
  SB2->setGeometry(ColorEdit2->x() + ColorEdit2->width() + 2, Margin + 28, 23, RowHeight);
  const int Top = Margin + 86;
  RGPos = AddRadioGroup(this, "RGPos", " Position ", {"Haut / Gauche", "Bas / Gauche", "Haut / Droite", "Bas / Droite"},
                        3, 1, QRect(Margin, Top, 150, 100));
  RGStyle = AddRadioGroup(this, "RGStyle", " Style ", {"Plat", "Contour progressif"}, 1, 1,
                          QRect(Col2, Top, width() - Col2 - Margin, 60));
  // The position group is 100 high, so 108 leaves 8 pixels under it.
  AddPattern(Margin + 2, Top + 108, width() - 2 * Margin - 4);
  PlaceButtons(this, BOk, BAnnuler, FPattern->EdiMotif->y() + FPattern->EdiMotif->height());
}

TFilterValues TOmbreExtForm::Values() const {
  TFilterValues V(OuterShadowParams());
  // The keys do not follow the captions: the field labelled Largeur is stored as Offset, and the
  // Fond colour as Background.
  V.Set("Offset", SE1->Value());
  V.Set("Opacity", SE2->Value());
  V.Set("Margin", SE3->Value());
  V.Set("Background", int(ColorEdit1->Color()));
  V.Set("Color", int(ColorEdit2->Color()));
  // Position and Style are stored as the index of the chosen button, so the order of the captions
  // in the constructor is part of their meaning.
  V.Set("Position", RGPos->ItemIndex());
  V.Set("Style", RGStyle->ItemIndex());
  V.Set("Pattern", CBMotif()->Checked());
  return V;
}

void TOmbreExtForm::AfterShow() {
  // At each showing the picked colour goes to the shadow first; the exclusive group releases SB1.
  SB2->setChecked(true);
  TCanvasFrameForm::AfterShow();
}

void TOmbreExtForm::PipetteColor(TColor Color) { (SB1->isChecked() ? ColorEdit1 : ColorEdit2)->SetColor(Color); }

// ---- assemble -------------------------------------------------------------------

TAssemblerForm::TAssemblerForm(QWidget* Parent) : TMainDialogForm(Parent) {
  setObjectName("AssemblerForm");
  setWindowTitle(QStr("Assembler"));
  resize(290, 120);
  DialogMode = 1;
  RGPos = AddRadioGroup(this, "RGPos", " Coller le contenu du presse-papiers à ", {"Droite", "Bas", "Gauche", "Haut"},
                        0, 2, QRect(Margin, Margin, width() - 2 * Margin, 70));
  BOk = AddButton(this, "BOk", "Ok");
  BAnnuler = AddButton(this, "BAnnuler", "Annuler");
  OkButton = BOk;
  CancelButton = BAnnuler;
  PlaceButtons(this, BOk, BAnnuler, RGPos->y() + RGPos->height());
  BOk->OnClick = [this] { BOkClick(); };
  BAnnuler->OnClick = [this] { close(); };
}

void TAssemblerForm::Prepare(std::unique_ptr<TEditContext> Ctx, const std::string& Name) {
  FCtx = std::move(Ctx);
  FName = Name;
}

TFilterValues TAssemblerForm::Values() const {
  TFilterValues V(AssembleParams());
  V.Set("Side", RGPos->ItemIndex());
  return V;
}

void TAssemblerForm::BOkClick() {
  if (!FCtx) return;
  // The dialog is not modal: the clipboard may have changed since the menu offered the command.
  if (!CheckClipboardImage()) return;
  TBitmap Picture, Mask;
  ClipboardData().PasteWithMask(Picture, Mask);
  // The clipboard check can pass and the paste still give no picture. FCtx has not been moved yet,
  // so the dialog stays open and usable for another try.
  if (Picture.Empty()) {
    ShowWarning(GetTrDlgGlb7);
    return;
  }
  const int Side = Values().Get("Side");
  // Moved out before CloseOk for the same reason as in the frame dialogs: DoHide empties FCtx.
  const auto Ctx = std::move(FCtx);
  CloseOk();
  // Reported runs the lambda at once and only once, so the references hold and both bitmaps can be
  // moved. FName is still valid because closing does not clear it.
  Reported([&] { Assemble(*Ctx, Side, std::move(Picture), std::move(Mask), GetPaletteColor(true), FName); });
}

void TAssemblerForm::DoHide() {
  FCtx.reset();
  TMainDialogForm::DoHide();
}

// ---- openers and the row ------------------------------------------------------

TDecalerForm* OpenOffsetDialog() {
  auto Ctx = ImageContext();
  if (!Ctx) return nullptr;
  TDecalerForm* D = Kept<TDecalerForm>();
  // Opened before Prepare, which takes the context away, and before the form is shown, since
  // AfterShow may preview at once and change the document.
  BeginUndoableAction(*Ctx, ukAllLayers, MenuItemCaption("MenuImageDecaler", "Décaler..."));
  D->Prepare(std::move(Ctx));
  D->show();
  return D;
}

// Unlike the offset's opener, no undo item is opened here: the document is untouched until OK,
// which passes the item's name to the routine.
TCadreExtForm* OpenOuterFrameDialog() {
  auto Ctx = ImageContext();
  if (!Ctx) return nullptr;
  TCadreExtForm* D = Kept<TCadreExtForm>();
  D->Prepare(std::move(Ctx));
  D->show();
  return D;
}

TOmbreExtForm* OpenOuterShadowDialog() {
  auto Ctx = ImageContext();
  if (!Ctx) return nullptr;
  TOmbreExtForm* D = Kept<TOmbreExtForm>();
  D->Prepare(std::move(Ctx));
  D->show();
  return D;
}

TAssemblerForm* OpenAssembleDialog() {
  auto Ctx = ImageContext();
  if (!Ctx) return nullptr;
  TAssemblerForm* D = Kept<TAssemblerForm>();
  D->Prepare(std::move(Ctx), MenuItemCaption("MenuEditionAssembler", "Assembler le collage..."));
  D->show();
  return D;
}

bool AssembleAvailable(const TEditContext& Ctx) {
  const TMyImageLayered& Doc = Ctx.Document;
  // The layer count is tested first, so that GetItem(0) below has a layer to return. An image of
  // 256 colours is refused, one of 257 passes this test.
  if (Doc.Layers.GetCount() == 0 || Doc.ActiveIndex != 0 || Doc.ColorCount <= 256) return false;
  const TLayerItem& B = Doc.Layers.GetItem(0);
  return !B.Image.Transparent() && B.Visible && !B.Locked && ClipboardHasPicture();
}

namespace {
// Run ignores the work it is given, because OpenAssembleDialog gets its own context from the
// active image.
const TCommand Rows[] = {
    {.Name = "MenuEditionAssembler", .Caption = "Assembler le collage...", .UndoKind = ukAllLayers,
     .Run = [](TCommandWork&) { OpenAssembleDialog(); }, .Available = AssembleAvailable,
     .Road = TCommandRoad::Dialog, .Params = AssembleParams, .RepeatKind = -1},
};
}  // namespace

void InstallFrameDialogCommands() { AddCommands(Rows); }
