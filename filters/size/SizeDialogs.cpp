/*
 * Runs the dialogs that resize the image, resize the canvas, create an image and fit an image
 * within limits. An opener reuses a kept form and, for work on an existing image, passes it an
 * edit context through Prepare before showing it. Field handlers convert between the chosen unit
 * and pixels and write other fields quietly, so that one change does not set off the next. OK
 * gathers the fields into filter values, takes the context out of the form, closes it and then
 * does the work with errors reported; hiding a form drops a context still held.
 */
#include "filters/size/SizeDialogs.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QPointer>
#include <QSignalBlocker>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "document/Commands.h"
#include "document/DocumentChecks.h"
#include "document/EditContext.h"
#include "document/LayerList.h"
#include "document/MyImageLayered.h"
#include "filters/dialogs/FilterDialogs.h"
#include "filters/size/PatternChoice.h"
#include "filters/size/SizeWork.h"
#include "formats/hub/BmpOE2.h"
#include "platform/Numerics.h"
#include "platform/qt/Forms.h"
#include "shell/ActiveEditContext.h"
#include "shell/MainForm.h"
#include "shell/UnitDialogs.h"
#include "widgets/AnchorBar.h"
#include "widgets/ColorEdit.h"
#include "widgets/FoncUtils.h"
#include "widgets/Glyphs.h"
#include "widgets/LangEntries.h"
#include "widgets/MyMsgDlg.h"
#include "widgets/SpinEdits.h"

namespace {

constexpr int TrueColorCount = 16777216;
constexpr int Margin = 8;
constexpr int RowHeight = 21;
constexpr int LabelWidth = 84;

// The preferences' units: ImageUnit 0 pixels, 1 cm, 2 inches; PrintUnit 1 inches.
const TMainSettings* Preferences() {
  // The cast gives null when the owner window is not the main form; the two functions below then
  // fall back to pixels and to centimetres.
  auto* Main = qobject_cast<TMainForm*>(DialogOwnerWindow());
  return Main ? &Main->MainSettings() : nullptr;
}
int PreferenceImageUnit() {
  const TMainSettings* S = Preferences();
  return S ? S->ImageUnit : 0;
}
bool PrintUnitIsInches() {
  const TMainSettings* S = Preferences();
  return S && S->PrintUnit == 1;
}

std::string IntText(int V) { return std::to_string(V); }

TLabel* AddLabel(QWidget* Parent, const char* Name, const std::string& Caption, int X, int Y) {
  auto* L = new TLabel(Parent, Name);
  L->SetCaption(Caption);
  // The label sits 3 pixels below Y so that its text lines up with a field placed at the same Y.
  L->move(X, Y + 3);
  L->adjustSize();
  return L;
}

TFloatSpinEdit* AddFloatEdit(QWidget* Parent, const char* Name, int X, int Y, double Min, double Max,
                             const std::string& Format, double Value) {
  auto* E = new TFloatSpinEdit(Parent, Name);
  E->setGeometry(X, Y, 81, RowHeight);
  E->MinValue = Min;
  E->MaxValue = Max;
  E->Increment = 1;
  E->setMaxLength(7);
  E->SetFormat(Format);
  E->SetValueQuiet(Value);
  return E;
}

TComboBox* AddList(QWidget* Parent, const char* Name, int X, int Y, int Width, const std::vector<std::string>& Items) {
  auto* C = new TComboBox(Parent, Name);
  C->SetStyle(csDropDownList);
  C->SetItems(Items);
  C->setGeometry(X, Y, Width, RowHeight);
  const QSignalBlocker Quiet(C);
  C->SetItemIndex(0);
  return C;
}

TCheckBox* AddCheck(QWidget* Parent, const char* Name, const std::string& Caption, int X, int Y, bool Checked) {
  auto* B = new TCheckBox(Parent, Name);
  B->setText(QStr(Caption));
  B->move(X, Y);
  B->adjustSize();
  const QSignalBlocker Quiet(B);
  B->SetChecked(Checked);
  return B;
}

void SetChecked(TCheckBox* B, bool On) {
  // Without the blocker, forcing the resample box on in EnablingRules could run ResampleClick,
  // which puts the old size back over what was typed.
  const QSignalBlocker Quiet(B);
  B->SetChecked(On);
}
void SetIndex(TComboBox* C, int Index) {
  // Code that resets a list, such as the handlers of the size fields, must not set off that list's
  // own change handler.
  const QSignalBlocker Quiet(C);
  C->SetItemIndex(Index);
}

// The buttons Gap under Bottom at the right, the client height ending 16 under them.
void PlaceButtons(QWidget* Form, TButton* Ok, TButton* Cancel, int Bottom) {
  // Cancel is placed first because Ok is measured from it: on a form 330 wide, Cancel starts at
  // 247 and Ok at 164. The width is kept, so Prepare may call this again whenever the lowest
  // control changes.
  const int W = Form->width();
  Cancel->setGeometry(W - Margin - 75, Bottom + 12, 75, 25);
  Ok->setGeometry(Cancel->x() - 8 - 75, Bottom + 12, 75, 25);
  Form->resize(W, Ok->y() + Ok->height() + 16);
}

std::pair<TButton*, TButton*> AddButtons(QWidget* Form) {
  auto* Ok = new TButton(Form, "BOk");
  Ok->SetCaption("Ok");
  auto* Cancel = new TButton(Form, "BAnnuler");
  Cancel->SetCaption("Annuler");
  // Cancel merely closes; each dialog gives Ok its own action.
  Cancel->OnClick = [Form] { Form->close(); };
  return {Ok, Cancel};
}

// The warning when a number field is empty; true then.
bool WarnEmptyField(const TMainDialogForm& Form) {
  // The OK handlers ask this before they read their values, so an empty field does not reach the
  // conversions.
  if (!Form.HasEmptySpinEdit()) return false;
  ShowMessageBox(UiTextTable.GetTrDldGlb1, mtWarning, mbOK);
  return true;
}

// The work after OK; a failure (a picture too large for the memory) is shown
// in the message box, never thrown through the button's event.
template <class TWork>
void Reported(TWork Work) {
  try {
    Work();
  } catch (...) {
    // This takes no argument and is called while the exception is still being handled.
    ReportCommandException();
  }
}

std::string UndoName(const char* ItemName, const char* Caption) { return MenuItemCaption(ItemName, Caption); }

}  // namespace

// ---- the shared size part -------------------------------------------------------

TSizeForm::TSizeForm(QWidget* Parent, const char* Name, const std::string& Caption, const std::string& OldCaption,
                     std::vector<TSizeUnit> Units)
    : TPipetteForm(Parent), FUnits(std::move(Units)) {
  setObjectName(Name);
  setWindowTitle(QStr(Caption));
  resize(330, 300);
  DialogMode = 1;
  // The group opens with the old size, but ShowPixels later replaces it with the size the fields
  // stand for.
  GBOld = new QGroupBox(QStr(OldCaption), this);
  GBOld->setObjectName(std::string(Name) == "NewForm" ? "_GBOld" : "GBOld");
  GBOld->setGeometry(Margin, Margin, width() - 2 * Margin, 78);
  GBOld->setEnabled(false);
  AddLabel(GBOld, "Label1", "Largeur :", 10, 18);
  EdiLargeur = new TEdit(GBOld, "EdiLargeur");
  EdiLargeur->setReadOnly(true);
  EdiLargeur->setGeometry(LabelWidth + 10, 18, 70, RowHeight);
  AddLabel(GBOld, "Label2", "Hauteur :", 10, 46);
  EdiHauteur = new TEdit(GBOld, "EdiHauteur");
  EdiHauteur->setReadOnly(true);
  EdiHauteur->setGeometry(LabelWidth + 10, 46, 70, RowHeight);
  EdiMem = new TEdit(GBOld, "EdiMem");
  EdiMem->setReadOnly(true);
  EdiMem->setGeometry(LabelWidth + 90, 32, GBOld->width() - LabelWidth - 100, RowHeight);
  std::vector<std::string> Items;
  // The list entries follow the order of FUnits, so an index in the list is also an index into
  // FUnits.
  for (TSizeUnit U : FUnits)
    Items.push_back(U == suPixels ? "pixels" : U == suPercent ? "%" : U == suCm ? "cm" : "pouces");
  // The new-size group's controls: each dialog places them in its own group.
  LblL = new TLabel(this, "LblL");
  LblL->SetCaption("Largeur :");
  LblH = new TLabel(this, "LblH");
  LblH->SetCaption("Hauteur :");
  EdiL = AddFloatEdit(this, "EdiL", 0, 0, 0, MaxImageSide, "0", 0);
  EdiH = AddFloatEdit(this, "EdiH", 0, 0, 0, MaxImageSide, "0", 0);
  CmbUnit = AddList(this, "CmbUnit", 0, 0, 80, Items);
  std::tie(BOk, BAnnuler) = AddButtons(this);
  OkButton = BOk;
  CancelButton = BAnnuler;
}

TSizeForm::~TSizeForm() = default;

void TSizeForm::DoHide() {
  FCtx.reset();  // the document may close while the dialog is kept
  TPipetteForm::DoHide();
}

// FUnit is the unit the field values are written in, which differs from the list's entry while a
// change is being handled. The index is clamped, so FUnits must hold at least one unit.
TSizeUnit TSizeForm::Unit() const { return FUnits.at(size_t(std::clamp<int>(FUnit, 0, int(FUnits.size()) - 1))); }

// A percentage is taken of the old size and a length goes through Dpi(), so OldWidth, OldHeight
// and the resolution have to be set first. With an old width of 800, 50 % stands for 400 pixels.
int TSizeForm::FieldWidth() const { return SizeToPixels(EdiL->Value(), Unit(), OldWidth, Dpi()); }
int TSizeForm::FieldHeight() const { return SizeToPixels(EdiH->Value(), Unit(), OldHeight, Dpi()); }

// The reverse of FieldWidth, written quietly so that the field's change handler does not answer.
void TSizeForm::WriteWidth(int Pixels) { EdiL->SetValueQuiet(PixelsToSize(Pixels, Unit(), OldWidth, Dpi())); }
void TSizeForm::WriteHeight(int Pixels) { EdiH->SetValueQuiet(PixelsToSize(Pixels, Unit(), OldHeight, Dpi())); }
void TSizeForm::WriteSize(int Width, int Height) {
  WriteWidth(Width);
  WriteHeight(Height);
}

// The size is remembered as well as shown: handlers take FShownW or FShownH for the side that was
// not typed.
void TSizeForm::ShowPixels(int Width, int Height) {
  FShownW = Width;
  FShownH = Height;
  EdiLargeur->setText(QStr(IntText(Width)));
  EdiHauteur->setText(QStr(IntText(Height)));
  EdiMem->setText(QStr(ImageMemorySizeText(Width, Height)));
}

void TSizeForm::SetFormats() {
  // Whole numbers are enough for pixels; percentages and lengths need the decimals.
  const std::string Format = Unit() == suPixels ? "0" : "0.00";
  EdiL->SetFormat(Format);
  EdiH->SetFormat(Format);
}

void TSizeForm::TakeUnit() {
  // The pixels are read while FUnit still names the old unit, then written back in the new one.
  // With an old width of 800, a field of 400 pixels becomes 50 %; read after the change, it would
  // count as 400 %.
  const int W = FieldWidth(), H = FieldHeight();
  FUnit = std::max(0, CmbUnit->ItemIndex());
  SetFormats();
  WriteSize(W, H);
}

// Selects the unit without converting the fields, so the caller writes them afterwards. A unit
// that is not in the list leaves the selection as it was.
void TSizeForm::SelectUnit(TSizeUnit U) {
  for (size_t i = 0; i < FUnits.size(); ++i)
    if (FUnits[i] == U) {
      SetIndex(CmbUnit, int(i));
      FUnit = int(i);
    }
  SetFormats();
}

// ---- image size -------------------------------------------------------------------

TRedimForm::TRedimForm(QWidget* Parent)
    : TSizeForm(Parent, "RedimForm", "Taille de l'image", " Taille en pixels / Mémoire (Fond) ",
                {suPixels, suPercent, suCm, suInches}) {
  DialogFlags = dfPosition;
  GroupBox1 = new QGroupBox(" Nouvelle taille ", this);
  GroupBox1->setObjectName("GroupBox1");
  GroupBox1->setGeometry(Margin, GBOld->y() + GBOld->height() + 8, width() - 2 * Margin, 150);
  // These controls were created on the form; inside the group, the positions below count from the
  // group's corner.
  for (QWidget* W : std::initializer_list<QWidget*>{LblL, LblH, EdiL, EdiH, CmbUnit}) W->setParent(GroupBox1);
  LblL->move(10, 21);
  EdiL->move(LabelWidth + 10, 18);
  LblH->move(10, 49);
  EdiH->move(LabelWidth + 10, 46);
  CmbUnit->move(EdiL->x() + EdiL->width() + 8, 32);
  AddLabel(GroupBox1, "LblRes", "Résolution :", 10, 74);
  EdiRes = AddFloatEdit(GroupBox1, "EdiRes", LabelWidth + 10, 74, MinDotsPerInch, MaxDotsPerInch, "0.00", 72);
  CmbRes = AddList(GroupBox1, "CmbRes", EdiRes->x() + EdiRes->width() + 8, 74, 110,
                   {"pixels/pouces", "pixels/cm"});
  CBProportions = AddCheck(GroupBox1, "CBProportions", "Conserver les proportions", 10, 104, true);
  CBResample = AddCheck(GroupBox1, "CBResample", "", 10, 126, true);
  CBResample->resize(18, CBResample->height());
  LblResample = AddLabel(GroupBox1, "LblResample", "Rééchantillonnage :", 28, 123);
  // The caption is a separate label, so its clicks are passed to the box. click() acts like a
  // click on the box itself and so runs ResampleClick too.
  new TClickFilter(LblResample, [this] { if (CBResample->isEnabled()) CBResample->click(); },
                   QEvent::MouseButtonPress);
  // The list takes the width left over by the label, whatever the font makes of it.
  const int FiltersX = LblResample->x() + LblResample->width() + 6;
  CmbFiltres = AddList(GroupBox1, "CmbFiltres", FiltersX, 123, GroupBox1->width() - FiltersX - 10,
                       {"<Automatique>", "Au plus proche", "Bilinéaire", "Hermite", "Bell", "B-Spline", "Lanczos",
                        "Mitchell"});
  CBTous = AddCheck(this, "CBTous", "Tous les calques", Margin + 2, GroupBox1->y() + GroupBox1->height() + 8, true);
  BOk->OnClick = [this] { BOkClick(); };
  EdiL->OnChange = [this] { WidthChange(); };
  EdiH->OnChange = [this] { HeightChange(); };
  EdiRes->OnChange = [this] { ResChange(); };
  CmbRes->OnChange = [this] { ResUnitChange(); };
  CmbUnit->OnChange = [this] { UnitChange(); };
  CBProportions->OnClick = [this] { EnablingRules(true); };
  CBResample->OnClick = [this] { ResampleClick(); };
  SelectUnit(PreferenceUnit(PreferenceImageUnit()));
  EnablingRules(true);
}

// Entry 1 of the list is pixels per centimetre, so 100 there means 254 dots per inch.
double TRedimForm::Dpi() const { return DotsPerInch(EdiRes->Value(), CmbRes->ItemIndex() == 1); }

// Without resampling the pixel count stays and the print size is traded against the resolution,
// which needs a length unit and kept proportions. The box can be changed in that case alone; Force
// checks it again after a change of unit or proportions, so that it is not left unchecked while
// disabled.
void TRedimForm::EnablingRules(bool Force) {
  const TSizeUnit U = Unit();
  CBResample->setEnabled((U == suCm || U == suInches) && CBProportions->Checked());
  LblResample->setEnabled(CBResample->isEnabled());
  if (Force) SetChecked(CBResample, true);
  // A background with a transparent colour gets no choice of filter, resampled or not.
  CmbFiltres->setEnabled(CBResample->Checked() && !FKeyed);
}

void TRedimForm::Prepare(std::unique_ptr<TEditContext> Ctx, const std::string& Name) {
  FCtx = std::move(Ctx);
  FName = Name;
  const TMyImageLayered& Doc = FCtx->Document;
  // Layer 0 must exist; ImageContext turns down documents without layers before the dialog opens.
  const TLayerItem& B = Doc.Layers.GetItem(0);
  OldWidth = B.Image.Width();
  OldHeight = B.Image.Height();
  // Width over height, 4/3 for 800 x 600. The handlers divide by it to get a height and multiply
  // by it to get a width; a zero height falls back to 1.
  Aspect = OldHeight > 0 ? double(OldWidth) / OldHeight : 1;
  // The form is kept between uses, so the unit chosen last time is still in the list and is taken
  // over.
  FUnit = std::max(0, CmbUnit->ItemIndex());
  FKeyed = B.Image.Transparent();
  // A document without a resolution counts as 72 dots per inch.
  FOldDpi = Doc.ResolutionX > 0 ? Doc.ResolutionX : 72;
  CmbFiltres->setEnabled(!FKeyed);
  SetIndex(CmbFiltres, 0);
  SetChecked(CBProportions, true);
  CBTous->setVisible(Doc.Layers.GetCount() > 1);
  SetChecked(CBTous, Doc.Layers.GetCount() > 1);
  SetChecked(CBResample, true);
  EnablingRules(false);
  Reset();
  // isVisibleTo tells whether the box will show once the form does; isVisible would be false here
  // while the form is still hidden. A hidden box lets the buttons move up.
  const QWidget* Above = CBTous->isVisibleTo(this) ? static_cast<QWidget*>(CBTous) : GroupBox1;
  PlaceButtons(this, BOk, BAnnuler, Above->y() + Above->height());
}

// The old size, the document's resolution and the fields in the unit in force.
void TRedimForm::Reset() {
  ShowPixels(OldWidth, OldHeight);
  // The resolution is written first because WriteSize converts lengths through Dpi(), which reads
  // this field.
  EdiRes->SetValueQuiet(ResolutionField(FOldDpi, CmbRes->ItemIndex() == 1));
  SetFormats();
  WriteSize(OldWidth, OldHeight);
}

// Values that are not in centimetres pass unchanged, so the result is in inches for the two length
// units and has no meaning for pixels or percentages.
double TRedimForm::FieldInches(const TFloatSpinEdit* Field) const {
  return Unit() == suCm ? Field->Value() / 2.54 : Field->Value();
}

// With resampling a new width sets the pixel size, and the height follows when proportions are
// kept: 400 for an 800 x 600 image gives 300. Without it the 800 pixels stay and the width sets
// the resolution: 10 inches means 80 dots per inch and a height of 7.5 inches. An empty field, as
// in the middle of typing, changes nothing.
void TRedimForm::WidthChange() {
  if (EdiL->IsTextEmpty()) return;
  if (!CBResample->Checked()) {
    const double Inches = FieldInches(EdiL);
    // A zero length would divide by zero below.
    if (Inches <= 0) return;
    // The resolution has to be in place before WriteHeight, which converts the old height with it.
    EdiRes->SetValueQuiet(ResolutionField(OldWidth / Inches, CmbRes->ItemIndex() == 1));
    WriteHeight(int(Round(OldWidth / Aspect)));
    return;
  }
  const int W = FieldWidth();
  // Without kept proportions the other side stays as last shown.
  int H = FShownH;
  if (CBProportions->Checked()) {
    H = int(Round(W / Aspect));
    WriteHeight(H);
  }
  ShowPixels(W, H);
}

// The same two cases as WidthChange with the sides exchanged: a height of 300 for an 800 x 600
// image gives a width of 400, and without resampling the typed height sets the resolution.
void TRedimForm::HeightChange() {
  if (EdiH->IsTextEmpty()) return;
  if (!CBResample->Checked()) {
    const double Inches = FieldInches(EdiH);
    if (Inches <= 0) return;
    EdiRes->SetValueQuiet(ResolutionField(OldHeight / Inches, CmbRes->ItemIndex() == 1));
    WriteWidth(int(Round(OldHeight * Aspect)));
    return;
  }
  const int H = FieldHeight();
  int W = FShownW;
  if (CBProportions->Checked()) {
    W = int(Round(H * Aspect));
    WriteWidth(W);
  }
  ShowPixels(W, H);
}

void TRedimForm::ResChange() {
  const TSizeUnit U = Unit();
  // Pixels and percentages do not depend on the resolution, so there is nothing to recompute for
  // them.
  if (EdiRes->IsTextEmpty() || (U != suCm && U != suInches)) return;
  const double Dots = std::clamp(Dpi(), MinDotsPerInch, MaxDotsPerInch);
  if (CBResample->Checked()) {
    // The lengths stay and the pixels follow: 10 inches at 100 dots per inch show 1000 pixels.
    ShowPixels(int(Round(FieldInches(EdiL) * Dots)), int(Round(FieldInches(EdiH) * Dots)));
  } else {
    // The pixels stay and the lengths follow: 800 pixels at 100 dots per inch become 8 inches.
    WriteWidth(OldWidth);
    WriteHeight(int(Round(OldWidth / Aspect)));
  }
}

void TRedimForm::ResUnitChange() {
  const double V = EdiRes->Value();
  // The number is rewritten for the same density, 254 per inch becoming 100 per centimetre, so
  // sizes and pixels need no update. It runs after the list has changed, hence the test for the
  // new entry.
  EdiRes->SetValueQuiet(CmbRes->ItemIndex() == 1 ? V / 2.54 : V * 2.54);
}

void TRedimForm::UnitChange() {
  // The unit is taken first because the rules read Unit(). Moving to pixels or percentages must
  // also bring resampling back, which Force does.
  TakeUnit();
  EnablingRules(true);
}

void TRedimForm::ResampleClick() {
  EnablingRules(false);
  // The two modes tie the fields together differently, so a switch starts again from the old size
  // and resolution.
  Reset();
}

TFilterValues TRedimForm::Values() const {
  TFilterValues V(ImageSizeParams());
  V.Set("Width", ClampImageSide(FieldWidth()));
  V.Set("Height", ClampImageSide(FieldHeight()));
  V.Set("Resolution", ResolutionValue(Dpi()));
  V.Set("Resample", CBResample->Checked());
  V.Set("Filter", CmbFiltres->ItemIndex());
  // The form is kept, so a check on a hidden box must not count for a document with a single
  // layer.
  V.Set("AllLayers", CBTous->isVisibleTo(this) && CBTous->Checked());
  return V;
}

void TRedimForm::BOkClick() {
  if (WarnEmptyField(*this) || !FCtx) return;
  // The warning about text layers leaves the dialog open with its context, so the choice can be
  // changed and OK pressed again.
  if (CBTous->isVisibleTo(this) && CBTous->Checked() && WarnIfTextLayers(FCtx->Document)) return;
  const TFilterValues V = Values();
  // The context is moved out before closing because DoHide resets FCtx; left there, the document
  // access would be gone when the work starts. The values are read earlier, while the conversions
  // still see the open dialog.
  const auto Ctx = std::move(FCtx);
  CloseOk();
  Reported([&] { ResizeImage(*Ctx, V, FName); });
}

// ---- canvas size --------------------------------------------------------------------

TRecadrerForm::TRecadrerForm(QWidget* Parent)
    : TSizeForm(Parent, "RecadrerForm", "Taille de la zone de travail", " Taille en pixels / Mémoire (Fond)  ",
                {suPixels, suPercent, suCm, suInches}) {
  DialogFlags = dfPosition;
  GBNew = new QGroupBox(" Nouvelle taille ", this);
  GBNew->setObjectName("GBNew");
  GBNew->setGeometry(Margin, GBOld->y() + GBOld->height() + 8, width() - 2 * Margin, 78);
  for (QWidget* W : std::initializer_list<QWidget*>{LblL, LblH, EdiL, EdiH, CmbUnit}) W->setParent(GBNew);
  LblL->move(10, 21);
  EdiL->move(LabelWidth + 10, 18);
  LblH->move(10, 49);
  EdiH->move(LabelWidth + 10, 46);
  CmbUnit->move(EdiL->x() + EdiL->width() + 8, 32);
  const int Top = GBNew->y() + GBNew->height() + 10;
  AddLabel(this, "LblPosition", "Position :", Margin + 2, Top);
  Anchors = new TAnchorBar(this, "ToolBar1");
  Anchors->move(LabelWidth + Margin + 2, Top);
  const int Below = Anchors->y() + Anchors->height() + 10;
  LblFond = AddLabel(this, "LblFond", "Fond :", Margin + 2, Below);
  ColorEdit = new TColorEdit(this, "ColorEdit");
  // The position uses the same column as the anchor bar above it.
  ColorEdit->setGeometry(LabelWidth + Margin + 2, Below, 100, RowHeight);
  ColorEdit->SetColor(clWhite);
  ColorEdit->SetCustomText("Autres couleurs...");
  FPattern = std::make_unique<TPatternChoice>(this, Margin + 2, Below + 28, width() - 2 * Margin - 4);
  // The box starts unchecked, so the name and its button start disabled.
  FPattern->UpdateEnabled();
  BOk->OnClick = [this] { BOkClick(); };
  EdiL->OnChange = [this] { SizeChange(); };
  EdiH->OnChange = [this] { SizeChange(); };
  // There is no resampling choice here, so a change of unit needs the conversion and nothing else.
  CmbUnit->OnChange = [this] { TakeUnit(); };
  SelectUnit(PreferenceUnit(PreferenceImageUnit()));
  PlaceButtons(this, BOk, BAnnuler, FPattern->EdiMotif->y() + FPattern->EdiMotif->height());
}

TRecadrerForm::~TRecadrerForm() = default;

TCheckBox* TRecadrerForm::CBMotif() const { return FPattern->CBMotif; }
TEdit* TRecadrerForm::EdiMotif() const { return FPattern->EdiMotif; }
TSpeedButton* TRecadrerForm::SBMotif() const { return FPattern->SBMotif; }
const std::string& TRecadrerForm::PatternFile() const { return FPattern->FileName; }

void TRecadrerForm::Prepare(std::unique_ptr<TEditContext> Ctx, const std::string& Name) {
  FCtx = std::move(Ctx);
  FName = Name;
  const TMyImageLayered& Doc = FCtx->Document;
  const TLayerItem& B = Doc.Layers.GetItem(0);
  OldWidth = B.Image.Width();
  OldHeight = B.Image.Height();
  // As in the image size dialog, 72 stands in for a missing resolution, here for converting
  // lengths.
  FDpi = Doc.ResolutionX > 0 ? Doc.ResolutionX : 72;
  FUnit = std::max(0, CmbUnit->ItemIndex());
  ShowPixels(OldWidth, OldHeight);
  SetFormats();
  WriteSize(OldWidth, OldHeight);
  const bool Keyed = B.Image.Transparent();
  const bool Checker = IsBackgroundTransparent(Doc);
  const bool FewColors = Doc.ColorCount > 0 && Doc.ColorCount <= 256;
  // The first case that fits decides. A transparent colour is reused as the fill, a background
  // shown as transparent gets white, and an image of 1 to 256 colours takes its top left pixel, a
  // colour it already has. Otherwise the colour from the last use stays.
  if (Keyed)
    ColorEdit->SetColor(B.Image.TransparentColor() & 0xFFFFFF);
  else if (Checker)
    ColorEdit->SetColor(clWhite);
  else if (FewColors)
    ColorEdit->SetColor(B.Image.GetPixel(0, 0));
  // The colour is fixed in the keyed and few-colour cases but still shown; with a transparent
  // background the control is disabled altogether.
  ColorEdit->SetReadOnly(Keyed || FewColors);
  ColorEdit->setEnabled(!Checker);
  LblFond->setEnabled(!Checker);
  // A pattern is offered for true-colour images alone, and not where a transparent colour or a
  // transparent background is in play.
  CBMotif()->setEnabled(Doc.ColorCount == TrueColorCount && !Keyed && !Checker);
  // This follows the enabling of the box because the name field and the button take their state
  // from it.
  FPattern->CheckClick();
  DialogMode = ColorEdit->isEnabled() ? 3 : 1;
}

void TRecadrerForm::PipetteColor(TColor Color) {
  if (FCtx && !FCtx->Document.BackgroundNeedsChecker()) ColorEdit->SetColor(Color);
}

// The sides are independent here. While one field is empty the other still updates the display,
// and the missing side keeps its last shown value.
void TRecadrerForm::SizeChange() {
  if (EdiL->IsTextEmpty() || EdiH->IsTextEmpty()) {
    if (!EdiL->IsTextEmpty()) ShowPixels(FieldWidth(), FShownH);
    if (!EdiH->IsTextEmpty()) ShowPixels(FShownW, FieldHeight());
    return;
  }
  ShowPixels(FieldWidth(), FieldHeight());
}

TFilterValues TRecadrerForm::Values() const {
  TFilterValues V(CanvasSizeParams());
  V.Set("Width", ClampImageSide(FieldWidth()));
  V.Set("Height", ClampImageSide(FieldHeight()));
  V.Set("Anchor", Anchors->Anchor());
  V.Set("Color", int(ColorEdit->Color() & 0xFFFFFF));
  // Used() is false for a disabled box, so a check kept from an earlier document does not ask for
  // a pattern.
  V.Set("Pattern", FPattern->Used());
  return V;
}

void TRecadrerForm::BOkClick() {
  if (WarnEmptyField(*this) || !FCtx) return;
  const TFilterValues V = Values();
  // An unchanged size closes the dialog without opening an undo item; the context goes when the
  // form hides.
  if (V.Get("Width") == OldWidth && V.Get("Height") == OldHeight) {
    close();
    return;
  }
  const auto Ctx = std::move(FCtx);
  CloseOk();
  // The form is hidden but kept, so the pattern name and FName can still be read after closing.
  Reported([&] { ResizeCanvas(*Ctx, V, FPattern->FileName, FName); });
}

// ---- new image -----------------------------------------------------------------------

const std::vector<TNewImagePreset>& NewImagePresets() {
  // Sizes are in the entry's own unit and resolutions in dots per inch: A4 is 21 cm at 200, about
  // 1654 pixels. The order matters: PresetChange uses the list index here, entry 0 leaves the size
  // to the user, and entries 1 to 5 get " pixels" added to their caption.
  static const std::vector<TNewImagePreset> P = {
      {"<Personnalisé>", suPixels, 0, 0, 0},
      {"640 x 480", suPixels, 72, 640, 480},
      {"800 x 600", suPixels, 72, 800, 600},
      {"1024 x 768", suPixels, 72, 1024, 768},
      {"1280 x 1024", suPixels, 72, 1280, 1024},
      {"1600 x 1200", suPixels, 72, 1600, 1200},
      {"A4 - Portrait", suCm, 200, 21.0, 29.7},
      {"A4 - Paysage", suCm, 200, 29.7, 21.0},
      {"B5 - Portrait", suCm, 200, 18.2, 25.7},
      {"B5 - Paysage", suCm, 200, 25.7, 18.2},
      {"Photo", suCm, 300, 15.0, 10.0},
      {"Photo numérique", suCm, 300, 15.0, 11.0},
      {"Carte postale", suCm, 300, 14.8, 10.9},
      {"Pochette CD - Face", suCm, 200, 12.0, 12.0},
      {"Pochette CD - Dos", suCm, 200, 13.8, 11.8},
      {"Pochette DVD", suCm, 200, 27.3, 18.3},
      {"DVD - NTSC (720x480)", suPixels, 72, 720, 480},
      {"DVD - PAL/SECAM (720x576)", suPixels, 72, 720, 576},
  };
  return P;
}

bool ParsePresetSize(const std::string& Caption, int& Width, int& Height) {
  int W = 0, H = 0;
  // Reading stops after the second number, so "640 x 480 pixels" gives 640 and 480. A caption that
  // starts with text, such as "DVD - NTSC (720x480)", fails; Width and Height are then left alone,
  // so a caller can put defaults in them first.
  if (std::sscanf(Caption.c_str(), "%d x %d", &W, &H) != 2 && std::sscanf(Caption.c_str(), "%dx%d", &W, &H) != 2)
    return false;
  if (W <= 0 || H <= 0) return false;
  Width = W;
  Height = H;
  return true;
}

TNewForm::TNewForm(QWidget* Parent)
    : TSizeForm(Parent, "NewForm", "Nouveau", " Taille en pixels / Mémoire ", {suPixels, suCm, suInches}) {
  // The one extra value is the full name of the pattern file, handled by GetExtraParam and
  // SetExtraParam.
  ExtraParamCount = 1;
  int Y = GBOld->y() + GBOld->height() + 10;
  LblL->move(Margin + 2, Y + 3);
  EdiL->move(LabelWidth + Margin + 2, Y);
  LblH->move(Margin + 2, Y + 31);
  EdiH->move(LabelWidth + Margin + 2, Y + 28);
  CmbUnit->move(EdiL->x() + EdiL->width() + 8, Y + 14);
  Y += 58;
  AddLabel(this, "LblRes", "Résolution :", Margin + 2, Y);
  EdiRes = AddFloatEdit(this, "EdiRes", LabelWidth + Margin + 2, Y, MinDotsPerInch, MaxDotsPerInch, "0.00", 72);
  CmbRes = AddList(this, "CmbRes", EdiRes->x() + EdiRes->width() + 8, Y, 110, {"pixels/pouces", "pixels/cm"});
  Y += 30;
  TLabel* LblTaille = AddLabel(this, "LblTaille", "Taille prédéfinie :", Margin + 2, Y);
  std::vector<std::string> Captions;
  for (const TNewImagePreset& P : NewImagePresets()) {
    std::string C = P.Caption;
    // The five plain pixel sizes say so.
    if (&P - NewImagePresets().data() >= 1 && &P - NewImagePresets().data() <= 5) C += " pixels";
    Captions.push_back(C);
  }
  // The list starts in the common column unless the label is too long for it.
  const int ListX = std::max(LabelWidth + Margin + 2, LblTaille->x() + LblTaille->width() + 6);
  LstTaille = AddList(this, "LstTaille", ListX, Y, width() - ListX - Margin, Captions);
  Y += 30;
  LblFond = AddLabel(this, "LblFond", "Fond :", Margin + 2, Y);
  ColorEdit = new TColorEdit(this, "ColorEdit");
  ColorEdit->setGeometry(LabelWidth + Margin + 2, Y, 100, RowHeight);
  ColorEdit->SetColor(clWhite);
  ColorEdit->SetCustomText("Autres couleurs...");
  FPattern = std::make_unique<TPatternChoice>(this, Margin + 2, Y + 28, width() - 2 * Margin - 4);
  Y += 28 + 24 + RowHeight + 8;
  CBTransp = AddCheck(this, "CBTransp", "Transparence automatique", Margin + 2, Y, false);
  EdiL->SetValueQuiet(800);
  EdiH->SetValueQuiet(600);
  BOk->OnClick = [this] { BOkClick(); };
  EdiL->OnChange = [this] { SizeChange(true); };
  EdiH->OnChange = [this] { SizeChange(false); };
  EdiRes->OnChange = [this] { ResChange(); };
  CmbRes->OnChange = [this] { ResUnitChange(); };
  CmbUnit->OnChange = [this] { UnitChange(); };
  LstTaille->OnChange = [this] { PresetChange(); };
  CBTransp->OnClick = [this] { TranspClick(); };
  // The designed 800 x 600 pixels, shown in the preference's unit.
  SetIndex(CmbUnit, std::clamp(PreferenceImageUnit(), 0, 2));
  // SetIndex moved the list but not FUnit, so the fields are still read as 800 and 600 pixels and
  // then rewritten in the new unit.
  TakeUnit();
  ShowPixels(800, 600);
  TranspClick();
  PlaceButtons(this, BOk, BAnnuler, CBTransp->y() + CBTransp->height());
  // The buttons were made before this dialog's own rows: Tab reaches them last.
  QWidget::setTabOrder(CBTransp, BOk);
  QWidget::setTabOrder(BOk, BAnnuler);
}

TNewForm::~TNewForm() = default;

TCheckBox* TNewForm::CBMotif() const { return FPattern->CBMotif; }
TEdit* TNewForm::EdiMotif() const { return FPattern->EdiMotif; }
TSpeedButton* TNewForm::SBMotif() const { return FPattern->SBMotif; }
const std::string& TNewForm::PatternFile() const { return FPattern->FileName; }

double TNewForm::Dpi() const { return DotsPerInch(EdiRes->Value(), CmbRes->ItemIndex() == 1); }

void TNewForm::SizeChange(bool Width) {
  TFloatSpinEdit* E = Width ? EdiL : EdiH;
  if (E->IsTextEmpty()) return;
  // A typed size no longer matches a preset, so the list returns to its first entry, quietly.
  SetIndex(LstTaille, 0);
  ShowPixels(Width ? FieldWidth() : FShownW, Width ? FShownH : FieldHeight());
}

// The typed lengths stay and the pixel size shown follows: 10 cm at 254 dots per inch is 1000
// pixels. A size in pixels does not depend on the resolution.
void TNewForm::ResChange() {
  if (EdiRes->IsTextEmpty() || Unit() == suPixels) return;
  const double Dots = std::clamp(Dpi(), MinDotsPerInch, MaxDotsPerInch);
  const double Per = Unit() == suCm ? 2.54 : 1;
  ShowPixels(int(Round(EdiL->Value() / Per * Dots)), int(Round(EdiH->Value() / Per * Dots)));
}

void TNewForm::ResUnitChange() {
  const double V = EdiRes->Value();
  EdiRes->SetValueQuiet(CmbRes->ItemIndex() == 1 ? V / 2.54 : V * 2.54);
}

void TNewForm::UnitChange() { TakeUnit(); }

void TNewForm::PresetChange() {
  const int Index = LstTaille->ItemIndex();
  const auto& Presets = NewImagePresets();
  // The first entry, or no entry, leaves the fields as they are.
  if (Index <= 0 || Index >= int(Presets.size())) return;
  const TNewImagePreset& P = Presets[size_t(Index)];
  // Presets give dots per inch, so the list is set to match before the number is written.
  SetIndex(CmbRes, 0);
  EdiRes->SetValueQuiet(P.Resolution);
  if (P.Unit == suPixels) {
    int W = int(P.Width), H = int(P.Height);
    // The numbers in the caption win when it starts with them; otherwise W and H keep the values
    // from the table.
    ParsePresetSize(LstTaille->Text(), W, H);
    SelectUnit(suPixels);
    EdiL->SetValueQuiet(W);
    EdiH->SetValueQuiet(H);
  } else {
    // Paper sizes are stored in centimetres and shown in the print unit: 21 cm becomes 8.27
    // inches. SelectUnit does not convert, so the fields are written after it.
    const bool Inches = PrintInInches;
    SelectUnit(Inches ? suInches : suCm);
    EdiL->SetValueQuiet(Inches ? P.Width / 2.54 : P.Width);
    EdiH->SetValueQuiet(Inches ? P.Height / 2.54 : P.Height);
  }
  // This comes last because the conversion reads the unit, the resolution and both fields.
  ShowPixels(FieldWidth(), FieldHeight());
}

void TNewForm::TranspClick() {
  // A transparent image takes neither colour nor pattern. Disabling the pattern box also makes
  // Used() false, even if it is still checked.
  const bool Colour = !CBTransp->Checked();
  ColorEdit->setEnabled(Colour);
  LblFond->setEnabled(Colour);
  CBMotif()->setEnabled(Colour);
  FPattern->UpdateEnabled();
}

void TNewForm::IncludeControl(QWidget* Control, bool& Include) {
  // The pattern's name is an extra value, kept whole, not the shortened text.
  if (Control == FPattern->EdiMotif) Include = false;
}

// Carries the whole file name in place of the shortened text that IncludeControl leaves out.
void TNewForm::GetExtraParam(int Index, std::string& Value) { Value = Index == 0 ? FPattern->FileName : ""; }

void TNewForm::SetExtraParam(int Index, const std::string& Value) {
  std::error_code Error;
  // A name whose file is no longer there is ignored and the present one stays. The error_code form
  // reports a failed file test without throwing.
  if (Index == 0 && !Value.empty() && std::filesystem::is_regular_file(Value, Error)) FPattern->SetFile(Value);
}

void TNewForm::AfterShow() {
  // The print unit is read at each showing, since the preference may have changed while the form
  // was kept; PresetChange below then rewrites a chosen paper size in it.
  PrintInInches = PrintUnitIsInches();
  FUnit = std::max(0, CmbUnit->ItemIndex());
  SetFormats();
  if (LstTaille->ItemIndex() <= 0) {
    ShowPixels(FieldWidth(), FieldHeight());
  } else {
    PresetChange();
  }
  // A checked box without a file is unchecked quietly, where CheckClick would open the file
  // chooser. TranspClick comes after it because the name and button follow the box.
  if (FPattern->FileName.empty()) SetChecked(CBMotif(), false);
  TranspClick();
  // The width is what one comes to type.
  EdiL->setFocus();
  EdiL->selectAll();
}

TFilterValues TNewForm::Values() const {
  TFilterValues V(NewImageParams());
  V.Set("Width", ClampImageSide(FieldWidth()));
  V.Set("Height", ClampImageSide(FieldHeight()));
  V.Set("Resolution", ResolutionValue(Dpi()));
  V.Set("Color", int(ColorEdit->Color() & 0xFFFFFF));
  V.Set("Pattern", FPattern->Used());
  V.Set("Transparent", CBTransp->Checked());
  return V;
}

void TNewForm::BOkClick() {
  // No context is needed here, since the dialog does not work on an open document.
  if (WarnEmptyField(*this)) return;
  const TFilterValues V = Values();
  CloseOk();
  Reported([&] { NewImage(V, FPattern->FileName); });
}

// ---- fit within limits -----------------------------------------------------------------

TAdapterForm::TAdapterForm(QWidget* Parent) : TMainDialogForm(Parent) {
  setObjectName("AdapterForm");
  setWindowTitle("Adapter l'image");
  resize(300, 200);
  DialogMode = 1;
  GBNew = new QGroupBox(" Limites (pixels) ", this);
  GBNew->setObjectName("GBNew");
  GBNew->setGeometry(Margin, Margin, width() - 2 * Margin, 78);
  AddLabel(GBNew, "Label1", "Largeur :", 10, 18);
  AddLabel(GBNew, "Label2", "Hauteur :", 10, 46);
  EdiL = new TSpinEdit2(GBNew, "EdiL");
  EdiH = new TSpinEdit2(GBNew, "EdiH");
  for (TSpinEdit2* E : {EdiL, EdiH}) {
    // Both limits stay between 10 and 10000 pixels.
    E->MinValue = 10;
    E->MaxValue = 10000;
    E->setMaxLength(5);
  }
  EdiL->setGeometry(LabelWidth + 10, 18, 70, RowHeight);
  EdiH->setGeometry(LabelWidth + 10, 46, 70, RowHeight);
  EdiL->SetValueQuiet(800);
  EdiH->SetValueQuiet(600);
  int Y = GBNew->y() + GBNew->height() + 10;
  TLabel* LblTaille = AddLabel(this, "LblTaille", "Limites prédéfinies :", Margin + 2, Y);
  const int ListX = LblTaille->x() + LblTaille->width() + 6;
  LstTaille = AddList(this, "LstTaille", ListX, Y, width() - ListX - Margin,
                      {"<Personnalisé>", "100 x 100", "640 x 480", "800 x 600", "1024 x 768", "1280 x 1024",
                       "1600 x 1200"});
  Y += 30;
  CBOptimiser = AddCheck(this, "CBOptimiser", "Optimiser", Margin + 2, Y, true);
  CBDeformer = AddCheck(this, "CBDeformer", "Autoriser la déformation", Margin + 2, Y + 22, false);
  CBTous = AddCheck(this, "CBTous", "Tous les calques", Margin + 2, Y + 44, true);
  std::tie(BOk, BAnnuler) = AddButtons(this);
  OkButton = BOk;
  CancelButton = BAnnuler;
  BOk->OnClick = [this] { BOkClick(); };
  EdiL->OnChange = [this] { LimitChange(); };
  EdiH->OnChange = [this] { LimitChange(); };
  LstTaille->OnChange = [this] { PresetChange(); };
  PlaceButtons(this, BOk, BAnnuler, CBTous->y() + CBTous->height());
}

void TAdapterForm::Prepare(std::unique_ptr<TEditContext> Ctx, const std::string& Name) {
  FCtx = std::move(Ctx);
  FName = Name;
  const TMyImageLayered& Doc = FCtx->Document;
  // Optimising is not offered for a background with a transparent colour, and Values then reports
  // it as off.
  CBOptimiser->setEnabled(!Doc.Layers.GetItem(0).Image.Transparent());
  CBTous->setVisible(Doc.Layers.GetCount() > 1);
  // The buttons go under the layers box, or under the box above it when a single layer hides it.
  const QWidget* Above = CBTous->isVisibleTo(this) ? static_cast<QWidget*>(CBTous) : CBDeformer;
  PlaceButtons(this, BOk, BAnnuler, Above->y() + Above->height());
}

void TAdapterForm::DoHide() {
  // As in TSizeForm, which this form does not derive from: the document may close while the dialog
  // is kept.
  FCtx.reset();
  TMainDialogForm::DoHide();
}

void TAdapterForm::PresetChange() {
  int W, H;
  // W and H have no value until the parse succeeds, so the function leaves before using them when
  // it fails.
  if (LstTaille->ItemIndex() <= 0 || !ParsePresetSize(LstTaille->Text(), W, H)) return;
  EdiL->SetValueQuiet(W);
  EdiH->SetValueQuiet(H);
}

void TAdapterForm::LimitChange() { SetIndex(LstTaille, 0); }

// A preset still selected in the kept form is applied again at each showing.
void TAdapterForm::AfterShow() { PresetChange(); }

TFilterValues TAdapterForm::Values() const {
  TFilterValues V(FitImageParams());
  V.Set("Width", EdiL->Value());
  V.Set("Height", EdiH->Value());
  V.Set("Optimize", CBOptimiser->isEnabled() && CBOptimiser->Checked());
  V.Set("Deform", CBDeformer->Checked());
  V.Set("AllLayers", CBTous->isVisibleTo(this) && CBTous->Checked());
  return V;
}

void TAdapterForm::BOkClick() {
  if (WarnEmptyField(*this) || !FCtx) return;
  if (CBTous->isVisibleTo(this) && CBTous->Checked() && WarnIfTextLayers(FCtx->Document)) return;
  const TFilterValues V = Values();
  const TLayerItem& B = FCtx->Document.Layers.GetItem(0);
  int W, H;
  // The fitted size is worked out before anything is changed; if it equals the present size, the
  // dialog closes without running the command.
  FittedSize(B.Image.Width(), B.Image.Height(), V, W, H);
  if (W == B.Image.Width() && H == B.Image.Height()) {
    close();
    return;
  }
  const auto Ctx = std::move(FCtx);
  CloseOk();
  Reported([&] { FitImage(*Ctx, V, FName); });
}

// ---- openers and the kept dialogs ----------------------------------------------------

namespace {

// These pointers turn null by themselves when their form is destroyed, so a form deleted elsewhere
// is not used again.
QPointer<TRedimForm> KeptRedim;
QPointer<TRecadrerForm> KeptRecadrer;
QPointer<TNewForm> KeptNew;
QPointer<TAdapterForm> KeptAdapter;

template <class TForm>
TForm* Kept(QPointer<TForm>& P) {
  TForm* Dialog = P.data();
  // The result is stored back because the dialog may just have been created.
  CreateDialogOnce(Dialog);
  P = Dialog;
  return Dialog;
}

// A context over an image with a background, else null.
std::unique_ptr<TEditContext> ImageContext() {
  std::unique_ptr<TEditContext> Ctx = ActiveEditContext();
  // The dialogs read layer 0 without a further test, so a document without layers is turned down
  // here.
  if (!Ctx || Ctx->Document.Layers.GetCount() == 0) return nullptr;
  return Ctx;
}

struct THook : TUnitDialogsHook {
  // The leading :: picks the free function; without it the method would call itself.
  void FreeImageUnitDialogs() override { ::FreeImageUnitDialogs(); }
};
THook Hook;

// Drops the form pointer that OpenNewImageDialog returns, leaving a plain function for the command
// row.
void NewImageCommand() { OpenNewImageDialog(); }

const TCommand Rows[] = {
    {.Name = "MenuFichierNouveau", .Caption = "Nouveau...", .Button = "BtnNew", .Params = NewImageParams,
     .RepeatKind = -1, .RunAlone = NewImageCommand},
};

}  // namespace

TRedimForm* OpenImageSizeDialog() {
  auto Ctx = ImageContext();
  // Without an image nothing opens and no form is created. Prepare comes before show so that the
  // fields, visible boxes and button places are right from the start.
  if (!Ctx) return nullptr;
  TRedimForm* D = Kept(KeptRedim);
  D->Prepare(std::move(Ctx), UndoName("MenuImageRedim", "Taille de l'image..."));
  D->show();
  return D;
}

TRecadrerForm* OpenCanvasSizeDialog() {
  auto Ctx = ImageContext();
  if (!Ctx) return nullptr;
  TRecadrerForm* D = Kept(KeptRecadrer);
  D->Prepare(std::move(Ctx), UndoName("MenuImageZone", "Taille de la zone de travail..."));
  D->show();
  return D;
}

TNewForm* OpenNewImageDialog() {
  TNewForm* D = Kept(KeptNew);
  D->show();
  return D;
}

TAdapterForm* OpenFitImageDialog() {
  auto Ctx = ImageContext();
  if (!Ctx) return nullptr;
  TAdapterForm* D = Kept(KeptAdapter);
  D->Prepare(std::move(Ctx), UndoName("MenuImageAdapter", "Adapter l'image..."));
  D->show();
  return D;
}

void FreeImageUnitDialogs() {
  // Deleting a null pointer does nothing, so forms that were not opened need no test. The kept
  // pointers clear themselves, and a later opener can create the form anew.
  delete KeptRedim.data();
  delete KeptRecadrer.data();
  delete KeptNew.data();
  delete KeptAdapter.data();
}

void InstallSizeDialogCommands() {
  AddCommands(Rows);
  // Hook is a static object, so the address handed over stays valid while the program runs.
  InstallUnitDialogsHook(&Hook);
}
