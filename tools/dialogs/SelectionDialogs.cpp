/*
 * Holds three dialogs that act on the selection or on layers: growing or shrinking, fringe, and
 * manual position and size. Each is made by its Show function on first use and kept; the mode is
 * set before show() because showing loads the controls from it. An OK handler closes the dialog
 * first, then does the work inside Report, which catches what the command throws. The manual
 * dialog keeps sizes in a chosen unit and converts to pixels on reading, and its Mode decides
 * whether the selection, the active layer or a new layer gets the rectangle.
 */
#include "tools/dialogs/SelectionDialogs.h"

#include <QAction>
#include <QGroupBox>
#include <QIntValidator>
#include <QListView>
#include <QPointer>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "document/Calque.h"
#include "document/CommandHost.h"
#include "document/EditContext.h"
#include "document/LayerList.h"
#include "document/LayerNavigator.h"
#include "document/MyImageLayered.h"
#include "document/SelectionControl.h"
#include "document/SelectionEdit.h"
#include "document/ToolPaletteHost.h"
#include "document/UndoRoad.h"
#include "platform/Exceptions.h"
#include "platform/Numerics.h"
#include "platform/Text.h"
#include "platform/qt/Controls.h"
#include "platform/qt/Forms.h"
#include "raster/composite/LayerGeometry24.h"
#include "raster/pixels/Paste24.h"
#include "raster/pixels/RectUtils.h"
#include "shell/ActiveEditContext.h"
#include "shell/LangLoader.h"
#include "shell/MainForm.h"
#include "tools/OutilsForm.h"
#include "tools/dialogs/LayerDialogs.h"
#include "tools/dialogs/OpCalqueForm.h"
#include "widgets/AnchorBar.h"
#include "widgets/ColorEdit.h"
#include "widgets/LangEntries.h"
#include "widgets/MyMsgDlg.h"
#include "widgets/SpinEdits.h"

namespace {

// These go null when the parent window destroys its dialogs, so the Show functions can tell that a
// new one is needed.
QPointer<TOptionSelForm> TheOptionSel;
QPointer<TFrangeForm> TheFrange;
QPointer<TSelParamsForm> TheSelParams;

// Largest side that TargetRect lets through, in pixels.
constexpr int MaxSide = 60000;

// Null when the dialogs' parent is not a main form; callers test for it.
TMainForm* Main() { return qobject_cast<TMainForm*>(DialogParent()); }

TTrackBar* Track(QWidget* Parent, const char* Name, int Left, int Top, int Width, int Min, int Max, int Position) {
  auto* T = new TTrackBar(Parent, Name);
  T->setOrientation(Qt::Horizontal);
  T->setRange(Min, Max);
  T->SetPosition(Position);
  SetBounds(T, Left, Top, Width, 24);
  return T;
}

TLabel* Label(QWidget* Parent, const char* Name, int Left, int Top, const std::string& Caption) {
  auto* L = new TLabel(Parent, Name);
  SetBounds(L, Left, Top, 60, 13);
  L->SetCaption(Caption);
  return L;
}

TButton* Button(QWidget* Parent, const char* Name, int Left, int Top, const std::string& Caption) {
  auto* B = new TButton(Parent, Name);
  SetBounds(B, Left, Top, 75, 25);
  B->SetCaption(Caption);
  return B;
}

// A missing translation leaves the caption given at creation. The form is told which buttons are
// OK and Cancel.
void OkCancel(TMainDialogForm& Form, TButton* Ok, TButton* Cancel) {
  if (!UiTextTable.GetTrBtnOk.empty()) Ok->SetCaption(UiTextTable.GetTrBtnOk);
  if (!UiTextTable.GetTrBtnCancel.empty()) Cancel->SetCaption(UiTextTable.GetTrBtnCancel);
  Ok->Default = true;
  Cancel->Cancel = true;
  Form.OkButton = Ok;
  Form.CancelButton = Cancel;
}

// "Largeur : %d" in the language's format; a broken format falls back to the built-in one.
std::string WidthText(int Width) {
  char Text[64];
  const std::string& Fmt = UiTextTable.GetTrFmtWidth;
  // The translation is used as a printf format with one int, so it must hold a single percent
  // sign, that of "%d". "Largeur : %d %%" has three and falls back, though it would print well; a
  // stray "%s" would read an argument that was not passed.
  const bool Usable = Fmt.find("%d") != std::string::npos && std::count(Fmt.begin(), Fmt.end(), '%') == 1;
  std::snprintf(Text, sizeof Text, Usable ? Fmt.c_str() : "Largeur : %d", Width);
  return Text;
}

// Keeps exceptions, such as the EOutOfMemory from NeedPictureMemory, from escaping into the Qt
// event loop that called the button handler.
void Report(std::function<void()> Work) {
  try {
    Work();
  } catch (...) {
    ReportCommandException();
  }
}

// The memory the system says it can give without swapping ("MemAvailable"),
// else its free pages; unknown counts as enough.
bool SystemMemoryFor(uint64_t Bytes) {
  if (FILE* F = std::fopen("/proc/meminfo", "r")) {
    char Line[128];
    unsigned long long KiB = 0;
    bool Found = false;
    while (!Found && std::fgets(Line, sizeof Line, F)) Found = std::sscanf(Line, "MemAvailable: %llu kB", &KiB) == 1;
    std::fclose(F);
    // The kernel gives this figure in units of 1024 bytes: 2048 kB allows up to 2097152 bytes.
    if (Found) return Bytes <= uint64_t(KiB) * 1024u;
  }
  const long Pages = sysconf(_SC_AVPHYS_PAGES), Size = sysconf(_SC_PAGESIZE);
  if (Pages <= 0 || Size <= 0) return true;
  return Bytes <= uint64_t(Pages) * uint64_t(Size);
}

// Meant to be called before a picture is made, so that a refusal changes nothing. It counts 3
// bytes a pixel: two pictures of 1000 x 1000 need 6000000. The sides are widened first, as 60000 x
// 60000 x 3 does not fit 32 bits. An empty PictureMemoryAvailable counts as a refusal.
void NeedPictureMemory(int W, int H, int Pictures) {
  const uint64_t Bytes = uint64_t(W) * uint64_t(H) * 3u * uint64_t(Pictures);
  if (!PictureMemoryAvailable || !PictureMemoryAvailable(Bytes)) throw EOutOfMemory("Out of memory");
}

const char* const ShapeItems[] = {"Rectangle",
                                  "Ellipse",
                                  "Coins arrondis",
                                  "Losange",
                                  "Triangle base en bas",
                                  "Triangle base à gauche",
                                  "Triangle base en haut",
                                  "Triangle bas à droite",
                                  "Polygone",
                                  "Bitmap"};
// Runs parallel to ShapeItems: the same index gives the caption and the shape.
constexpr int ShapeOfItems[] = {ssRect,      ssEllipse,   ssRoundRect, ssLosange, ssTriangle1,
                                ssTriangle2, ssTriangle3, ssTriangle4, ssPolygon, ssBitmap};
// Positions in the two tables above; they must move along with the entries.
constexpr int PolygonItem = 8, BitmapItem = 9;

}  // namespace

// A variable and not a plain function, so the check can be replaced by another.
std::function<bool(uint64_t)> PictureMemoryAvailable = SystemMemoryFor;

// --- grow and shrink ---

TOptionSelForm::TOptionSelForm(QWidget* Parent) : TMainDialogForm(Parent) {
  setObjectName("OptionSelForm");
  setWindowTitle("Sélection");
  SetClientSize(265, 137);
  LblEpaisseur = Label(this, "LblEpaisseur", 16, 12, WidthText(10));
  TBN = Track(this, "TBN", 10, 30, 245, 1, 51, 10);
  Label1 = Label(this, "Label1", 16, 64, "Nouvelle position :");
  LblInfos = Label(this, "LblInfos", 16, 80, "?");
  BOk = Button(this, "BOk", 50, 104, "Ok");
  BAnnuler = Button(this, "BAnnuler", 140, 104, "Annuler");
  OkCancel(*this, BOk, BAnnuler);
  DialogMode = 2;
  // One remembered width for growing and one for shrinking.
  ExtraParamCount = 2;
  TBN->OnChange = [this] { ComputeRect(); };
  BOk->OnClick = [this] { BOkClick(); };
}

void TOptionSelForm::IncludeControl(QWidget* Control, bool& Include) {
  // The widths are the extra values, one per mode.
  if (Control == TBN) Include = false;
}

// The mask keeps any index inside the two widths.
void TOptionSelForm::GetExtraParam(int Index, std::string& Value) { Value = IntToStr(Widths[Index & 1]); }

// Text that is no number gives 10; numbers are held to the track bar's range, so "80" becomes 51.
void TOptionSelForm::SetExtraParam(int Index, const std::string& Value) {
  Widths[Index & 1] = std::clamp(StrToIntDef(Value, 10), 1, 51);
}

// Shows what the current width would do, without touching the selection, and stores the width
// under the current mode for the dialog memory. Without a selection the rectangle is empty.
TRect TOptionSelForm::ComputeRect() {
  const int Width = TBN->Position();
  LblEpaisseur->SetCaption(WidthText(Width));
  Widths[Mode & 1] = Width;
  const std::unique_ptr<TEditContext> Ctx = ActiveEditContext();
  const TSelectionControl* S = Ctx ? Ctx->Selection() : nullptr;
  const TRect R = S ? GrowShrinkRect(S->SelectionRect(), Width, Mode == 1) : TRect();
  LblInfos->SetCaption(GrowShrinkInfo(R));
  return R;
}

void TOptionSelForm::AfterShow() {
  // Copied before the track bar moves, because its OnChange runs ComputeRect, which writes to
  // Widths.
  const int Width = Widths[Mode & 1];
  TBN->SetPosition(Width);
  // Needed even when the position stays the same and no OnChange comes: the mode or the selection
  // may have changed since the last show.
  ComputeRect();
}

// Mode 1 shrinks and mode 0 grows. The context is fetched anew inside Report, and with no active
// image nothing happens.
void TOptionSelForm::BOkClick() {
  CloseOk();
  ComputeRect();
  const int Width = TBN->Position();
  Report([&] {
    if (std::unique_ptr<TEditContext> Ctx = ActiveEditContext()) GrowShrinkSelection(*Ctx, Width, Mode == 1);
  });
}

// --- fringe ---

TFrangeForm::TFrangeForm(QWidget* Parent) : TMainDialogForm(Parent) {
  setObjectName("FrangeForm");
  setWindowTitle("Frange");
  SetClientSize(265, 97);
  LblEpaisseur = Label(this, "LblEpaisseur", 16, 12, WidthText(5));
  TBN = Track(this, "TBN", 10, 30, 245, 1, 41, 5);
  BOk = Button(this, "BOk", 50, 64, "Ok");
  BAnnuler = Button(this, "BAnnuler", 140, 64, "Annuler");
  OkCancel(*this, BOk, BAnnuler);
  if (LanguageLoaded) setWindowTitle(QStr(LayerMenuCaption("MenuSelFrange", "Frange...")));
  DialogMode = 2;
  // Only the caption follows the bar; the selection is left alone until OK.
  TBN->OnChange = [this] { LblEpaisseur->SetCaption(WidthText(TBN->Position())); };
  BOk->OnClick = [this] { BOkClick(); };
}

void TFrangeForm::BOkClick() {
  CloseOk();
  // Still readable after closing, since the dialog object is kept for the next use.
  const int Width = TBN->Position();
  Report([&] {
    if (std::unique_ptr<TEditContext> Ctx = ActiveEditContext()) FringeSelection(*Ctx, Width);
  });
}

// --- manual parameters ---

int SelUnitToPixels(double Value, int Unit, int Reference, double Dpi) {
  // At 72 dpi, 2.54 cm gives 72 pixels; 50 percent of a Reference of 800 gives 400. A unit not
  // listed counts as pixels.
  switch (Unit) {
    case suPercentUnit: return int(Round(Value * Reference / 100));
    case suCmUnit: return int(Round(Value * Dpi / 2.54));
    case suInchUnit: return int(Round(Value * Dpi));
    default: return int(Round(Value));
  }
}

// The reverse of SelUnitToPixels, unrounded. A Reference or Dpi of zero gives 0 instead of a
// division by zero.
double SelPixelsToUnit(int Pixels, int Unit, int Reference, double Dpi) {
  switch (Unit) {
    case suPercentUnit: return Reference > 0 ? Pixels * 100.0 / Reference : 0;
    case suCmUnit: return Dpi > 0 ? Pixels / Dpi * 2.54 : 0;
    case suInchUnit: return Dpi > 0 ? Pixels / Dpi : 0;
    default: return Pixels;
  }
}

// -1 means the shape is not in the list; LoadSelectionValues then leaves the combo box as it is.
int ShapeItemOf(int Shape) {
  for (int I = 0; I < 10; ++I)
    if (ShapeOfItems[I] == Shape) return I;
  return -1;
}

// An index outside the list, such as the -1 of a combo box without a choice, gives the rectangle.
int ShapeOfItem(int Item) { return Item >= 0 && Item < 10 ? ShapeOfItems[Item] : ssRect; }

namespace {

QGroupBox* Group(QWidget* Parent, const char* Name, const char* Caption, int Top, int Height) {
  auto* G = new QGroupBox(QStr(Caption), Parent);
  G->setObjectName(Name);
  SetBounds(G, 8, Top, 273, Height);
  return G;
}

TFloatSpinEdit* SizeEdit(QWidget* Parent, const char* Name, int Left, int Top) {
  auto* E = new TFloatSpinEdit(Parent, Name);
  E->MinValue = 0;
  E->MaxValue = 10000;
  E->Increment = 1;
  E->SetFormat("0");
  SetBounds(E, Left, Top, 80, 21);
  return E;
}

// 72 stands in when there is no image or it has no resolution, so the conversions get a positive
// value.
double Resolution() {
  const std::unique_ptr<TEditContext> Ctx = ActiveEditContext();
  return Ctx && Ctx->Document.ResolutionX > 0 ? Ctx->Document.ResolutionX : 72.0;
}

}  // namespace

// Builds the groups for the three modes at once; FormShow hides those the mode does not use and
// Arrange closes the gaps. The handlers come last, after the starting values.
TSelParamsForm::TSelParamsForm(QWidget* Parent) : TPipetteForm(Parent) {
  setObjectName("SelParamsForm");
  setWindowTitle("Paramétrage manuel");
  SetClientSize(289, 420);

  GroupBox1 = Group(this, "GroupBox1", " Position ", 8, 104);
  RBPos1 = new TRadioButton(GroupBox1, "RBPos1");
  SetBounds(RBPos1, 12, 20, 90, 17);
  RBPos1->setText("Manuelle");
  RBPos2 = new TRadioButton(GroupBox1, "RBPos2");
  SetBounds(RBPos2, 150, 20, 100, 17);
  RBPos2->setText("Automatique");
  LblX = Label(GroupBox1, "LblX", 16, 50, "X : ");
  EdiX = new TEdit(GroupBox1, "EdiX");
  SetBounds(EdiX, 40, 46, 60, 21);
  LblY = Label(GroupBox1, "LblY", 16, 76, "Y : ");
  EdiY = new TEdit(GroupBox1, "EdiY");
  SetBounds(EdiY, 40, 72, 60, 21);
  for (TEdit* E : {EdiX, EdiY}) {
    // Five characters are enough for both ends of the validator, -9999 and 99999. The edit is the
    // validator's parent and deletes it.
    E->setMaxLength(5);
    E->setValidator(new QIntValidator(-9999, 99999, E));
  }
  ToolBar = new TAnchorBar(GroupBox1, "ToolBar");
  ToolBar->move(150, 40);
  ToolBar->SetAnchor(4);

  GroupBox2 = Group(this, "GroupBox2", " Taille ", 120, 104);
  LblL = Label(GroupBox2, "LblL", 12, 24, "Largeur :");
  EdiL = SizeEdit(GroupBox2, "EdiL", 80, 20);
  LblH = Label(GroupBox2, "LblH", 12, 52, "Hauteur :");
  EdiH = SizeEdit(GroupBox2, "EdiH", 80, 48);
  CmbUnit = new TComboBox(GroupBox2, "CmbUnit");
  // The order must match the unit constants, because UnitChange takes the item index as the unit.
  CmbUnit->SetItems({"pixels", "% / image", "cm", "pouces"});
  CmbUnit->SetItemIndex(0);
  SetBounds(CmbUnit, 172, 34, 90, 21);
  CBProportions = new TCheckBox(GroupBox2, "CBProportions");
  CBProportions->setText("Conserver les proportions");
  SetBounds(CBProportions, 12, 78, 240, 17);

  GroupBox3 = Group(this, "GroupBox3", " Forme ", 232, 56);
  EdiForme = new TComboBox(GroupBox3, "EdiForme");
  std::vector<std::string> Shapes(std::begin(ShapeItems), std::end(ShapeItems));
  EdiForme->SetItems(Shapes);
  EdiForme->SetItemIndex(0);
  SetBounds(EdiForme, 12, 22, 160, 21);
  CBInverser = new TCheckBox(GroupBox3, "CBInverser");
  CBInverser->setText("Inverser");
  SetBounds(CBInverser, 184, 24, 80, 17);

  // Tall enough for its last box under a title taller than the designed one.
  GroupBox4 = Group(this, "GroupBox4", " Calque ", 296, 90);
  Label3 = Label(GroupBox4, "Label3", 12, 24, "Couleur :");
  ColorEdit = new TColorEdit(GroupBox4, "ColorEdit");
  SetBounds(ColorEdit, 80, 20, 113, 21);
  ColorEdit->SetColor(clWhite);
  CBTransp = new TCheckBox(GroupBox4, "CBTransp");
  CBTransp->setText("Transparence automatique");
  SetBounds(CBTransp, 12, 48, 250, 17);
  if (TMainForm* M = Main()) CBTransp->SetChecked(M->MainSettings().AlphaDraw);
  CBOptions = new TCheckBox(GroupBox4, "CBOptions");
  CBOptions->setText("Appliquer les options de calque");
  CBOptions->SetChecked(true);
  SetBounds(CBOptions, 12, 66, 250, 17);

  BOk = Button(this, "BOk", 56, 384, "Ok");
  BAnnuler = Button(this, "BAnnuler", 158, 384, "Annuler");
  OkCancel(*this, BOk, BAnnuler);

  RBPos1->OnClick = [this] { PositionClick(); };
  RBPos2->OnClick = [this] { PositionClick(); };
  CmbUnit->OnChange = [this] { UnitChange(); };
  EdiL->OnChange = [this] { WidthChange(); };
  EdiH->OnChange = [this] { HeightChange(); };
  CBTransp->OnClick = [this] { TranspClick(); };
  BOk->OnClick = [this] { BOkClick(); };
}

// Remembers only the controls placed directly in the layer group, and only for a new layer.
// Position, size and shape are loaded from the image at each show.
void TSelParamsForm::IncludeControl(QWidget* Control, bool& Include) {
  Include = Include && Mode == 2 && Control->parentWidget() == GroupBox4;
}

// The number in the field means nothing without FUnit and the reference size, so pixel sizes
// should be read through these two methods.
int TSelParamsForm::GetWidthPixels() const { return SelUnitToPixels(EdiL->Value(), FUnit, FRefWidth, Resolution()); }
int TSelParamsForm::GetHeightPixels() const { return SelUnitToPixels(EdiH->Value(), FUnit, FRefHeight, Resolution()); }

void TSelParamsForm::SetWidthPixels(int Pixels) {
  EdiL->SetValueQuiet(SelPixelsToUnit(Pixels, FUnit, FRefWidth, Resolution()));
}
void TSelParamsForm::SetHeightPixels(int Pixels) {
  EdiH->SetValueQuiet(SelPixelsToUnit(Pixels, FUnit, FRefHeight, Resolution()));
}

void TSelParamsForm::UnitChange() {
  // Read while FUnit is still the old unit, then written back in the new one: 72 pixels at 72 dpi
  // turn into 2.54 cm.
  const int W = GetWidthPixels(), H = GetHeightPixels();
  // No chosen item gives -1, which is treated as pixels.
  FUnit = std::max(CmbUnit->ItemIndex(), 0);
  EdiL->SetFormat(FUnit == suPixelsUnit ? "0" : "0.00");
  EdiH->SetFormat(FUnit == suPixelsUnit ? "0" : "0.00");
  SetWidthPixels(W);
  SetHeightPixels(H);
}

// Keeps the height in proportion: with a ratio of 800 / 600, a width of 400 sets 300. FChanging
// stops the two fields from answering each other, and an empty field is left alone while the user
// types. The ratio is the divisor here, so zero must be kept out.
void TSelParamsForm::WidthChange() {
  if (FChanging || !CBProportions->Checked() || EdiL->IsTextEmpty() || FRatio <= 0) return;
  FChanging = true;
  SetHeightPixels(int(Round(GetWidthPixels() / FRatio)));
  FChanging = false;
}

void TSelParamsForm::HeightChange() {
  if (FChanging || !CBProportions->Checked() || EdiH->IsTextEmpty()) return;
  FChanging = true;
  SetWidthPixels(int(Round(GetHeightPixels() * FRatio)));
  FChanging = false;
}

// Typed coordinates and the anchor exclude each other, so one side is disabled; TargetRect makes
// the same choice.
void TSelParamsForm::PositionClick() {
  const bool Manual = RBPos1->Checked();
  for (QWidget* W : {static_cast<QWidget*>(EdiX), static_cast<QWidget*>(EdiY), static_cast<QWidget*>(LblX),
                     static_cast<QWidget*>(LblY)})
    W->setEnabled(Manual);
  ToolBar->setEnabled(!Manual);
}

// A transparent layer takes no colour, so its controls are disabled. The layer options are offered
// only for a plain layer and while dialog values are being kept; without kept values the box is
// also cleared.
void TSelParamsForm::TranspClick() {
  const bool Plain = !CBTransp->Checked();
  ColorEdit->setEnabled(Plain);
  Label3->setEnabled(Plain);
  const bool Kept = UseDialogParams && DialogParamsOn;
  CBOptions->setEnabled(Kept && Plain);
  if (!Kept) CBOptions->SetChecked(false);
}

void TSelParamsForm::PipetteColor(TColor Color) { ColorEdit->SetColor(Color); }

void TSelParamsForm::LoadRect(const TRect& R) {
  EdiX->SetText(IntToStr(R.Left));
  EdiY->SetText(IntToStr(R.Top));
  // Kept in pixels, so that ApplyLayerParams can tell a mere move from a resize.
  FInitWidth = R.Width();
  FInitHeight = R.Height();
  // A height of zero would break the division, so the ratio is then 1.
  FRatio = FInitHeight > 0 ? double(FInitWidth) / FInitHeight : 1;
  SetWidthPixels(FInitWidth);
  SetHeightPixels(FInitHeight);
}

void TSelParamsForm::LoadSelectionValues() {
  const std::unique_ptr<TEditContext> Ctx = ActiveEditContext();
  TMainForm* M = Main();
  const TSelectionControl* S = Ctx ? Ctx->Selection() : nullptr;
  if (!S) return;
  const bool Shown = S->Visible();
  // A hidden selection offers the main form's default rectangle, or its own last one when there is
  // no main form.
  LoadRect(Shown ? S->SelectionRect() : (M ? M->GetDefaultSelectionRect() : S->SelectionRect()));
  CBInverser->SetChecked(S->Inverted());
  const bool Points = !S->Outline.Points.empty();
  const bool ShownBitmap = Shown && S->Shape() == ssBitmap;
  int Item = ShapeItemOf(S->Shape());
  // A polygon without points and a bitmap outline that is not shown cannot be offered, so both
  // fall back to the rectangle, item 0.
  if (Item == PolygonItem && !Points) Item = 0;
  if (Item == BitmapItem && !ShownBitmap) Item = 0;
  if (Item >= 0) EdiForme->SetItemIndex(Item);
  // Compared on OK: the shape is changed only if the user picked another item.
  FShapeItemAtShow = EdiForme->ItemIndex();
  // Combo box entries are not widgets, so the polygon is disabled through the model and the bitmap
  // row hidden through the view. The casts skip this step if either has another type.
  if (auto* Model = qobject_cast<QStandardItemModel*>(EdiForme->model()))
    if (QStandardItem* P = Model->item(PolygonItem)) P->setEnabled(Points && S->Shape() != ssBitmap);
  if (auto* View = qobject_cast<QListView*>(EdiForme->view())) View->setRowHidden(BitmapItem, !ShownBitmap);
}

void TSelParamsForm::LoadLayerValues() {
  const std::unique_ptr<TEditContext> Ctx = ActiveEditContext();
  if (const TLayerItem* L = Ctx ? Ctx->Layer() : nullptr) LoadRect(L->GetBounds());
}

void TSelParamsForm::LoadNewLayerValues() {
  const std::unique_ptr<TEditContext> Ctx = ActiveEditContext();
  if (!Ctx || Ctx->Document.Layers.GetCount() == 0) return;
  const TBitmap& B = Ctx->Document.Layers.GetItem(0).Image;
  const TSelectionControl* S = Ctx->Selection();
  // A visible selection gives the new layer its place and size; otherwise it covers the whole
  // bottom layer.
  LoadRect(S && S->Visible() ? S->SelectionRect() : TRect(0, 0, B.Width(), B.Height()));
}

void TSelParamsForm::DoShow() {
  TPipetteForm::DoShow();
  FormShow();
}

void TSelParamsForm::FormShow() {
  const std::unique_ptr<TEditContext> Ctx = ActiveEditContext();
  if (!Ctx || Ctx->Document.Layers.GetCount() == 0) return;
  setWindowTitle(QStr(Mode == 2 ? LayerMenuCaption("MenuCalqueNouveau", "Nouveau")
                                : LayerMenuCaption("MenuSelParams", "Paramétrage manuel...")));
  const TBitmap& B = Ctx->Document.Layers.GetItem(0).Image;
  // Set before the loads further down, which convert pixels into percentages of these sizes.
  FRefWidth = B.Width();
  FRefHeight = B.Height();
  // The unit comes from the settings at the first show only; later shows keep the user's choice.
  if (!FUnitSet) {
    FUnitSet = true;
    const int Setting = Main() ? Main()->MainSettings().ImageUnit : 0;
    // Without the blocker, UnitChange would run and convert fields that are not loaded yet. The
    // formats it would have set are therefore set here.
    QSignalBlocker Quiet(CmbUnit);
    CmbUnit->SetItemIndex(Setting == 1 ? suCmUnit : Setting == 2 ? suInchUnit : suPixelsUnit);
    FUnit = CmbUnit->ItemIndex();
    EdiL->SetFormat(FUnit == suPixelsUnit ? "0" : "0.00");
    EdiH->SetFormat(FUnit == suPixelsUnit ? "0" : "0.00");
  }
  const bool Shown = Ctx->SelectionShown();
  RBPos1->SetChecked(Shown);
  RBPos2->SetChecked(!Shown);
  PositionClick();
  // A text layer can be moved from here but not resized.
  GroupBox2->setEnabled(Mode != 1 || !IsTextLayerActive(*Ctx));
  // On for a shown selection and for an existing layer, off for a new layer.
  CBProportions->SetChecked(Mode == 0 ? Shown : Mode == 1);
  GroupBox3->setVisible(Mode == 0);
  GroupBox4->setVisible(Mode == 2);
  if (Mode == 0)
    LoadSelectionValues();
  else if (Mode == 1)
    LoadLayerValues();
  else
    LoadNewLayerValues();
  // After the loads and after the remembered values are in, since it derives the enabled states
  // from CBTransp.
  TranspClick();
  Arrange();
}

void TSelParamsForm::Arrange() {
  // The visible groups one under the other, then the buttons.
  QWidget* Last = GroupBox2;
  // isHidden() tells whether the group itself was hidden; isVisible() would also be false while
  // the window is not up yet.
  for (QWidget* G : {static_cast<QWidget*>(GroupBox3), static_cast<QWidget*>(GroupBox4)})
    if (!G->isHidden()) {
      G->move(G->x(), Last->y() + Last->height() + 8);
      Last = G;
    }
  // For an existing layer GroupBox2 is the last group: 120 + 104 + 12 puts the buttons at 236, and
  // the client height is 236 + 25 + 16 = 277.
  const int Top = Last->y() + Last->height() + 12;
  BOk->move(BOk->x(), Top);
  BAnnuler->move(BAnnuler->x(), Top);
  SetClientSize(289, Top + BOk->height() + 16);
}

// Turns the fields into pixels, with each side at least 1. Typed coordinates are used as they are,
// so the rectangle may start outside the image; in automatic mode the anchor places it against the
// bottom layer.
TRect TSelParamsForm::TargetRect() const {
  const int W = std::clamp(GetWidthPixels(), 1, MaxSide), H = std::clamp(GetHeightPixels(), 1, MaxSide);
  if (RBPos1->Checked()) {
    const int X = StrToIntDef(EdiX->Text(), 0), Y = StrToIntDef(EdiY->Text(), 0);
    return TRect(X, Y, X + W, Y + H);
  }
  TRect R(0, 0, W, H);
  const std::unique_ptr<TEditContext> Ctx = ActiveEditContext();
  if (Ctx && Ctx->Document.Layers.GetCount() > 0) {
    const TBitmap& B = Ctx->Document.Layers.GetItem(0).Image;
    AlignRect(R, TRect(0, 0, B.Width(), B.Height()), TAnchorCode(ToolBar->Anchor()));
  }
  return R;
}

void TSelParamsForm::BOkClick() {
  // An empty field keeps the dialog open with a message, before anything is read or changed.
  if (EdiX->Text().empty() || EdiY->Text().empty() || EdiL->IsTextEmpty() || EdiH->IsTextEmpty()) {
    ShowMessageBox(UiTextTable.GetTrDldGlb1, mtWarning, mbOK);
    return;
  }
  // Worked out before CloseOk, so the commands below get a finished rectangle.
  const TRect R = TargetRect();
  CloseOk();
  Report([&] {
    if (Mode == 0)
      ApplySelection(R);
    else if (Mode == 1)
      ApplyLayerParams(R);
    else
      CreateBlankLayer(R);
  });
}

void TSelParamsForm::ApplySelection(const TRect& R) {
  const std::unique_ptr<TEditContext> Ctx = ActiveEditContext();
  TSelectionControl* S = Ctx ? Ctx->Selection() : nullptr;
  TMainForm* M = Main();
  if (!S) return;
  // Hidden while rectangle, outline and shape change, and shown again at the end.
  if (Ctx->Window) Ctx->Window->HideSelection();
  S->SetSelectionRect(R);
  const int Item = EdiForme->ItemIndex();
  if (Item == BitmapItem && S->Shape() == ssBitmap) {
    TRect Resized;
    // A bitmap outline has a size of its own, which must follow the new rectangle.
    S->Outline.ResizeBitmapOutline(R.Width(), R.Height(), Resized);
  }
  // Acts on a difference only, so OK with an unchanged box does not flip the selection. A bitmap
  // selection is inverted by the tool palette, other shapes by their flag.
  if (CBInverser->Checked() != S->Inverted()) {
    if (S->Shape() == ssBitmap) {
      if (TOutilsForm* Tools = OutilsForm()) Tools->InvertWandSelection();
    } else {
      S->SetInverted(!S->Inverted());
    }
  }
  // Comes after the new rectangle is set, and is skipped when there is no main form.
  if (Item != FShapeItemAtShow && M) M->SetSelectionShape(TMyShape(ShapeOfItem(Item)), false, 1);
  if (Ctx->Window) Ctx->Window->ShowSelection();
}

void TSelParamsForm::ApplyLayerParams(const TRect& R) {
  const std::unique_ptr<TEditContext> Ctx = ActiveEditContext();
  TLayerItem* L = Ctx ? Ctx->Layer() : nullptr;
  if (!L) return;
  TBusy Busy(Ctx->Window);
  const std::string Name = LayerMenuCaption("MenuCalqueParams", "Paramétrage manuel...");
  // An unchanged size needs no new pictures: the move item gets the old position and only Position
  // changes.
  if (R.Width() == FInitWidth && R.Height() == FInitHeight) {
    AddLayerMoveUndo(*Ctx, L->Position, Name);
  } else {
    // The new pictures first: one that cannot be had leaves everything as it was.
    NeedPictureMemory(R.Width(), R.Height(), L->Mask.Empty() ? 1 : 2);
    // The copies are resized while the layer still holds the old pictures, and moved in only after
    // the undo item is begun. If resizing throws, the layer and the history are as before.
    TBitmap Image = L->Image, Mask = L->Mask;
    ResizeLayerBitmaps(R.Width(), R.Height(), Image, Mask.Empty() ? nullptr : &Mask);
    BeginUndoableAction(*Ctx, ukLayerWhole, Name);
    L->Image = std::move(Image);
    L->Mask = std::move(Mask);
  }
  // Common to both paths, and after either undo item, so the item is begun with the old position
  // still in the layer.
  L->Position = R.TopLeft();
  Ctx->Document.SyncPictureSize();
  Ctx->Navigator.UpdateThumbnail(Ctx->Document.ActiveIndex);
  if (Ctx->Window) {
    Ctx->Window->InvalidateImage();
    Ctx->Window->AfterCommandRefresh();
  }
  if (TMainForm* M = Main()) M->ShowLayerBoundsStatus();
}

void TSelParamsForm::CreateBlankLayer(const TRect& R) {
  const std::unique_ptr<TEditContext> Ctx = ActiveEditContext();
  if (!Ctx || Ctx->Document.Layers.GetCount() == 0) return;
  const bool Transparent = CBTransp->Checked();
  // Two pictures when transparent: the image and its mask.
  NeedPictureMemory(R.Width(), R.Height(), Transparent ? 2 : 1);
  TBitmap Image, Mask;
  NewBitmap24(Image, R.Width(), R.Height(), Transparent ? clWhite : ColorEdit->Color());
  if (Transparent) NewLayerBitmap(Mask, R.Width(), R.Height(), clWhite);
  AddLayerFromBitmap(*Ctx, NewLayerName(*Ctx), Image, Transparent ? &Mask : nullptr, R.Left, R.Top);
  TLayerItem* L = Ctx->Layer();
  if (L) L->Opacity = 100;
  // The enabled state counts too: a ticked box that TranspClick has disabled must not apply the
  // options.
  if (L && CBOptions->isEnabled() && CBOptions->Checked()) {
    // Makes the layer options form if there is none yet and reads its remembered values without
    // showing it.
    const TBitmapLayerDefaults D = OpCalqueForm().GetNewBitmapLayerDefaults();
    L->Opacity = uint8_t(D.Opacity);
    L->ShadowParams = D.Shadow;
    Ctx->Navigator.UpdateThumbnail(Ctx->Document.ActiveIndex);
  }
  if (TToolPaletteHost* Tools = CurrentToolPaletteHost()) Tools->SelectTool(ToolLayer);
  // Begun after opacity and shadow are set, so the new layer is complete by then.
  BeginUndoableAction(*Ctx, ukCreateLayer, NewLayerUndoName("MenuCalqueVierge", "Vierge..."));
  if (Ctx->Window) {
    Ctx->Window->InvalidateImage();
    Ctx->Window->AfterCommandRefresh();
    Ctx->Window->UpdateCommandStates();
  }
}

// --- the dialogs ---

TOptionSelForm& ShowGrowShrinkDialog(bool Shrink, const std::string& Caption) {
  if (!TheOptionSel) TheOptionSel = new TOptionSelForm(DialogParent());
  // Set before show(): it selects which remembered width AfterShow loads.
  TheOptionSel->Mode = Shrink ? 1 : 0;
  TheOptionSel->setWindowTitle(QStr(Caption));
  TheOptionSel->show();
  return *TheOptionSel;
}

TFrangeForm& ShowFringeDialog() {
  if (!TheFrange) TheFrange = new TFrangeForm(DialogParent());
  TheFrange->show();
  return *TheFrange;
}

TSelParamsForm& ShowSelParamsForm(int Mode) {
  if (!TheSelParams) TheSelParams = new TSelParamsForm(DialogParent());
  // FormShow reads it to choose the visible groups and the values to load.
  TheSelParams->Mode = Mode;
  // Mode 2 picks colours on the image.
  TheSelParams->DialogMode = Mode == 2 ? 3 : 2;
  TheSelParams->show();
  return *TheSelParams;
}

// These three return null until the dialog has been made, and do not make it themselves.
TOptionSelForm* OptionSelForm() { return TheOptionSel; }
TFrangeForm* FrangeForm() { return TheFrange; }
TSelParamsForm* SelParamsForm() { return TheSelParams; }
