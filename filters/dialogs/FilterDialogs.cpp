/*
 * Builds the filter dialogs from their records and ties them to the menu. The common form declares
 * a record's controls and, on each application, passes the current values, the before-image and
 * the work rectangle to the record's work function. The special forms' constructors run after
 * that, find controls by id and change captions, positions or enabled states. Two tables at the
 * foot pair every form class with its record: one is searched by menu item, the other goes to the
 * command registry.
 */
#include "filters/dialogs/FilterDialogs.h"

#include <QAbstractButton>
#include <QAction>
#include <QPointer>
#include <cstring>

#include "document/Commands.h"
#include "document/EditContext.h"
#include "document/SelectionControl.h"
#include "filters/commands/FilterCommands.h"
#include "platform/qt/Controls.h"
#include "shell/MainForm.h"
#include "widgets/DirectionEdit.h"
#include "widgets/DlgEx.h"
#include "widgets/LangEntries.h"

// The cast gives null when the owner is missing or is no main form, and the built-in text then
// serves, as it does for an item the menu lacks.
std::string MenuItemText(const char* ItemName, const std::string& BuiltIn) {
  auto* Main = qobject_cast<TMainForm*>(DialogOwnerWindow());
  const QAction* Item = Main ? Main->MenuItem(ItemName) : nullptr;
  return Item ? StdStr(Item->text()) : BuiltIn;
}

// The built-in text takes the same cleaning as the menu's, so it may be given with its dots, as in
// "Pastels...".
std::string MenuItemCaption(const char* ItemName, const std::string& BuiltIn) {
  return TFilterNForm::GetMenuCaption(MenuItemText(ItemName, BuiltIn));
}

TDeclaredFilterForm::TDeclaredFilterForm(const TDialogFilter& Filter, QWidget* Parent)
    : TFilterNForm(Parent), FFilter(Filter) {
  setObjectName(Filter.FormName);
  setWindowTitle(QStr(MenuItemCaption(Filter.ItemName, Filter.MenuCaption)));
  // Comes before the body of any derived constructor, which relies on the controls being there.
  Declare(Filter.Params());
}

void TDeclaredFilterForm::ApplyFilter() {
  // Without an active layer nothing happens; a record without a work function is passed over too.
  TBitmap* Picture = ActiveLayerBitmap();
  if (Picture && FFilter.Work) FFilter.Work(*Picture, BeforeImage(), Values(), WorkRect());
}

// An id that is missing or belongs to something other than a button is ignored. The button's
// present text is the fallback, so it keeps its caption when the menu has no such item.
void TDeclaredFilterForm::BorrowCaption(const std::string& Id, const char* ItemName) {
  auto* Button = qobject_cast<QAbstractButton*>(ParamControl(Id));
  if (!Button) return;
  Button->setText(QStr(MenuItemCaption(ItemName, StdStr(Button->text()))));
}

// Returns the nearest label that ends at or above the control's top and overlaps it sideways, or
// null. For a control at y = 100, labels ending at 80 and 95 yield the second. LblN is left out,
// as it belongs to the main track bar.
TLabel* TDeclaredFilterForm::LabelAbove(const QWidget* Control) const {
  TLabel* Best = nullptr;
  for (TLabel* L : findChildren<TLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
    const int Bottom = L->y() + L->height();
    const bool Over = L->x() < Control->x() + Control->width() && Control->x() < L->x() + L->width();
    if (L == LblN || Bottom > Control->y() || !Over) continue;
    if (!Best || Bottom > Best->y() + Best->height()) Best = L;
  }
  return Best;
}

void TDeclaredFilterForm::PlaceColorPair(const std::string& First, const std::string& Second, int Left, int Width) {
  QWidget* A = ParamControl(First);
  QWidget* B = ParamControl(Second);
  if (!A || !B) return;
  if (Width > 0) {
    A->resize(ScaleValue(Width), A->height());
    B->resize(ScaleValue(Width), B->height());
  }
  // Both labels are looked up before B moves, because the search goes by position: afterwards it
  // could find A's label or none for B.
  TLabel* LabelA = LabelAbove(A);
  TLabel* LabelB = LabelAbove(B);
  B->move(ScaleValue(Left), A->y());
  if (LabelA && LabelB) LabelB->move(ScaleValue(Left), LabelA->y());
  LayoutButtons();
}

// Sets a selection that is not visible to the rectangle shape for this object's lifetime. A null
// FSel records that there is nothing to put back, whether there was no selection or a visible one.
TRectShapeForApplication::TRectShapeForApplication(const TEditContext* Ctx) {
  FSel = Ctx ? Ctx->Selection() : nullptr;
  if (!FSel || FSel->Visible()) {
    FSel = nullptr;
    return;
  }
  FShape = FSel->Shape();
  FSel->SetShape(ssRect);
}

// Being a destructor, this restores the shape also when the work in between throws.
TRectShapeForApplication::~TRectShapeForApplication() {
  if (FSel) FSel->SetShape(FShape);
}

void TDeclaredFilterForm::MainTrackBarBesideDirection() {
  QWidget* Direction = ParamControl("Direction");
  if (!Direction || !TBN) return;
  Direction->move(Margin(), ScaleValue(16));
  LblN->move(ScaleValue(77), ScaleValue(17));
  TBN->move(LblN->x() - 6, ScaleValue(33));
  // Uses the bar's x after the move above, so the order counts. The bar ends 6 pixels beyond the
  // right margin, just as it starts 6 left of its label.
  TBN->resize(width() - TBN->x() - Margin() + 6, TBN->height());
  LayoutButtons();
}

TAquaForm::TAquaForm(QWidget* Parent) : TDeclaredFilterForm(AquaFilter, Parent) { BorrowCaption("Edges", "MenuTrace"); }

TBlackPencilForm::TBlackPencilForm(QWidget* Parent) : TDeclaredFilterForm(BlackPencilFilter, Parent) {
  BorrowCaption("Edges", "MenuTrace");
}

TPastelsForm::TPastelsForm(QWidget* Parent) : TDeclaredFilterForm(PastelsFilter, Parent) {
  BorrowCaption("PaperGrain", "MenuTexturePapier");
  BorrowCaption("Sharpen", "MenuFiltreRenforcement");
}

TComicsForm::TComicsForm(QWidget* Parent) : TDeclaredFilterForm(ComicsFilter, Parent) {
  BorrowCaption("Posterize", "MenuReglagePosteriser");
  BorrowCaption("BlackPencil", "MenuFiltreCrayonNoir");
}

TCharcoalForm::TCharcoalForm(QWidget* Parent) : TDeclaredFilterForm(CharcoalFilter, Parent) {
  BorrowCaption("Chalk", "MenuFiltreCraie");
  // The assignment replaces any earlier handler, so the new one has to report the change itself
  // through ControlChanged.
  if (auto* Chalk = static_cast<TCheckBox*>(ParamControl("Chalk")))
    Chalk->OnClick = [this] {
      UpdateLightTones();
      ControlChanged();
    };
}

// Values read back at show come without change events.
void TCharcoalForm::AfterShow() { UpdateLightTones(); }

// The light tones can be set only while the chalk is ticked; a missing chalk box counts as
// unticked.
void TCharcoalForm::UpdateLightTones() {
  auto* Chalk = static_cast<TCheckBox*>(ParamControl("Chalk"));
  const bool On = Chalk && Chalk->Checked();
  if (QWidget* Light = ParamControl("Light")) Light->setEnabled(On);
  if (TLabel* Label = ParamLabel("Light")) Label->setEnabled(On);
}

// The record is a parameter, so another one can use this form; if it has no "Soften" button, the
// caption call does nothing.
TUnsharpMaskForm::TUnsharpMaskForm(const TDialogFilter& Filter, QWidget* Parent)
    : TDeclaredFilterForm(Filter, Parent) {
  BorrowCaption("Soften", "MenuFiltreAdoucir");
}

// The thickness stands right of the direction control, its label above it.
TEstampForm::TEstampForm(QWidget* Parent) : TDeclaredFilterForm(EstampFilter, Parent) {
  // Neither pointer is tested: EstampParams declares both ids, and dropping one there would break
  // this constructor. The label is placed from the direction control and the spin box from the
  // label, in that order.
  QWidget* Direction = ParamControl("Direction");
  QWidget* Distance = ParamControl("Distance");
  TLabel* Label = AddLabel(UiTextTable.GetTrLblWidth, 0);
  Label->move(Direction->x() + Direction->width() + 16, ScaleValue(21));
  Distance->move(Label->x(), Label->y() + Label->height() + 4);
  LayoutButtons();
}

// The direction control at the top left, the level beside it.
TDirectionBlurForm::TDirectionBlurForm(QWidget* Parent) : TDeclaredFilterForm(DirectionBlurFilter, Parent) {
  // The unchecked cast holds because the record makes "Direction" with DirectionParam.
  static_cast<TDirectionEdit*>(ParamControl("Direction"))->SetSymmetry(true);
  MainTrackBarBesideDirection();
}

// ---- commands --------------------------------------------------------------------

namespace {

// Each entry fixes its form class and record at compile time. A new dialog needs a line here and
// one in Rows; nothing checks that the two tables agree.
constexpr TFilterDialogCommand DialogCommands[] = {
    DialogCommand<TAeroForm, AeroFilter>(),
    DialogCommand<TCrystalForm, CrystalFilter>(),
    DialogCommand<TAquaForm, AquaFilter>(),
    DialogCommand<TOilForm, OilFilter>(),
    DialogCommand<TKnifForm, KnifFilter>(),
    DialogCommand<TSmudgeForm, SmudgeFilter>(),
    DialogCommand<TIndiaInkForm, IndiaInkFilter>(),
    DialogCommand<TPointForm, PointFilter>(),
    DialogCommand<TCharcoalForm, CharcoalFilter>(),
    DialogCommand<TBlackPencilForm, BlackPencilFilter>(),
    DialogCommand<TPastelsForm, PastelsFilter>(),
    DialogCommand<TComicsForm, ComicsFilter>(),
    DialogCommand<TColorPencilForm, ColorPencilFilter>(),
    DialogCommand<TNoizeForm, NoizeFilter>(),
    DialogCommand<TMinForm, MinFilter>(),
    DialogCommand<TMaxForm, MaxFilter>(),
    DialogCommand<TSharpMoreForm, SharpMoreFilter>(),
    DialogCommand<TUnsharpMaskForm, UnsharpMaskFilter>(),
    DialogCommand<TDeNoiseForm, DeNoiseFilter>(),
    DialogCommand<TBoxBlurForm, BoxBlurFilter>(),
    DialogCommand<TGaussBlurForm, GaussBlurFilter>(),
    DialogCommand<TEstampForm, EstampFilter>(),
    DialogCommand<TRadialBlurForm, RadialBlurFilter>(),
    DialogCommand<TCircularBlurForm, CircularBlurFilter>(),
    DialogCommand<TDirectionBlurForm, DirectionBlurFilter>(),
};

const TCommand Rows[] = {
    DialogRow<TAeroForm, AeroFilter>(),
    DialogRow<TCrystalForm, CrystalFilter>(),
    DialogRow<TAquaForm, AquaFilter>(),
    DialogRow<TOilForm, OilFilter>(),
    DialogRow<TKnifForm, KnifFilter>(),
    DialogRow<TSmudgeForm, SmudgeFilter>(),
    DialogRow<TIndiaInkForm, IndiaInkFilter>(),
    DialogRow<TPointForm, PointFilter>(),
    DialogRow<TCharcoalForm, CharcoalFilter>(),
    DialogRow<TBlackPencilForm, BlackPencilFilter>(),
    DialogRow<TPastelsForm, PastelsFilter>(),
    DialogRow<TComicsForm, ComicsFilter>(),
    DialogRow<TColorPencilForm, ColorPencilFilter>(),
    DialogRow<TNoizeForm, NoizeFilter>(),
    DialogRow<TMinForm, MinFilter>(),
    DialogRow<TMaxForm, MaxFilter>(),
    DialogRow<TSharpMoreForm, SharpMoreFilter>(),
    DialogRow<TUnsharpMaskForm, UnsharpMaskFilter>(),
    DialogRow<TDeNoiseForm, DeNoiseFilter>(),
    DialogRow<TBoxBlurForm, BoxBlurFilter>(),
    DialogRow<TGaussBlurForm, GaussBlurFilter>(),
    DialogRow<TEstampForm, EstampFilter>(),
    DialogRow<TRadialBlurForm, RadialBlurFilter>(),
    DialogRow<TCircularBlurForm, CircularBlurFilter>(),
    DialogRow<TDirectionBlurForm, DirectionBlurFilter>(),
};

}  // namespace

std::span<const TFilterDialogCommand> FilterDialogCommands() { return DialogCommands; }

// To be called once the program is running, not from another source's static initialiser, where
// Rows might not be filled yet.
void InstallFilterDialogCommands() { AddCommands(Rows); }

// Compares the text, not the pointers, and wants an exact match including case; an unknown name
// gives null.
const TFilterDialogCommand* FindFilterDialogCommand(const std::string& ItemName) {
  for (const TFilterDialogCommand& C : DialogCommands)
    if (ItemName == C.Filter->ItemName) return &C;
  return nullptr;
}
