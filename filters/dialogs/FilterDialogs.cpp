#include "filters/dialogs/FilterDialogs.h"

#include <QAbstractButton>
#include <QAction>
#include <QPointer>
#include <cstring>

#include "document/Commands.h"
#include "filters/commands/FilterCommands.h"
#include "platform/qt/Controls.h"
#include "shell/MainForm.h"
#include "widgets/DirectionEdit.h"
#include "widgets/DlgEx.h"
#include "widgets/LangEntries.h"

namespace {

// The item's text as the menu shows it now; BuiltIn without a main window.
std::string MenuItemText(const char* ItemName, const std::string& BuiltIn) {
  auto* Main = qobject_cast<TMainForm*>(DialogOwnerWindow());
  const QAction* Item = Main ? Main->MenuItem(ItemName) : nullptr;
  return Item ? StdStr(Item->text()) : BuiltIn;
}

}  // namespace

std::string MenuItemCaption(const char* ItemName, const std::string& BuiltIn) {
  return TFilterNForm::GetMenuCaption(MenuItemText(ItemName, BuiltIn));
}

TDeclaredFilterForm::TDeclaredFilterForm(const TDialogFilter& Filter, QWidget* Parent)
    : TFilterNForm(Parent), FFilter(Filter) {
  setObjectName(Filter.FormName);
  setWindowTitle(QStr(MenuItemCaption(Filter.ItemName, Filter.MenuCaption)));
  Declare(Filter.Params());
}

void TDeclaredFilterForm::ApplyFilter() {
  if (TBitmap* Picture = ActiveLayerBitmap()) FFilter.Work(*Picture, BeforeImage(), Values(), WorkRect());
}

void TDeclaredFilterForm::BorrowCaption(const std::string& Id, const char* ItemName) {
  auto* Button = qobject_cast<QAbstractButton*>(ParamControl(Id));
  if (!Button) return;
  Button->setText(QStr(MenuItemCaption(ItemName, StdStr(Button->text()))));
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
  if (auto* Chalk = static_cast<TCheckBox*>(ParamControl("Chalk")))
    Chalk->OnClick = [this] {
      UpdateLightTones();
      ControlChanged();
    };
}

// Values read back at show come without change events.
void TCharcoalForm::AfterShow() { UpdateLightTones(); }

void TCharcoalForm::UpdateLightTones() {
  auto* Chalk = static_cast<TCheckBox*>(ParamControl("Chalk"));
  const bool On = Chalk && Chalk->Checked();
  if (QWidget* Light = ParamControl("Light")) Light->setEnabled(On);
  if (TLabel* Label = ParamLabel("Light")) Label->setEnabled(On);
}

TUnsharpMaskForm::TUnsharpMaskForm(const TDialogFilter& Filter, QWidget* Parent)
    : TDeclaredFilterForm(Filter, Parent) {
  BorrowCaption("Soften", "MenuFiltreAdoucir");
}

// The thickness stands right of the direction control, its label above it.
TEstampForm::TEstampForm(QWidget* Parent) : TDeclaredFilterForm(EstampFilter, Parent) {
  QWidget* Direction = ParamControl("Direction");
  QWidget* Distance = ParamControl("Distance");
  TLabel* Label = AddLabel(UiTextTable.GetTrLblWidth, 0);
  Label->move(Direction->x() + Direction->width() + 16, ScaleValue(21));
  Distance->move(Label->x(), Label->y() + Label->height() + 4);
  LayoutButtons();
}

// The direction control at the top left, the level beside it.
TDirectionBlurForm::TDirectionBlurForm(QWidget* Parent) : TDeclaredFilterForm(DirectionBlurFilter, Parent) {
  auto* Direction = static_cast<TDirectionEdit*>(ParamControl("Direction"));
  Direction->SetSymmetry(true);
  Direction->move(Margin(), ScaleValue(16));
  LblN->move(ScaleValue(77), ScaleValue(17));
  TBN->move(LblN->x() - 6, ScaleValue(33));
  TBN->resize(width() - TBN->x() - Margin() + 6, TBN->height());
  LayoutButtons();
}

// ---- commands --------------------------------------------------------------------

namespace {

template <class TForm>
TFilterNForm* Open(const TDialogFilter& Filter) {
  // The main window deletes its dialogs when it closes.
  static QPointer<TForm> Kept;
  if (Filter.Guard && !CommandAllowed()) return nullptr;
  TForm* Dialog = Kept.data();
  CreateDialogOnce(Dialog);
  Kept = Dialog;
  OpenFilterDialog(static_cast<TFilterNForm*>(Dialog), 7, MenuItemText(Filter.ItemName, Filter.MenuCaption), false);
  return Dialog;
}

template <class TForm, const TDialogFilter& Filter>
constexpr TFilterDialogCommand Command() {
  return {&Filter, [] { return Open<TForm>(Filter); }};
}

constexpr TFilterDialogCommand DialogCommands[] = {
    Command<TAeroForm, AeroFilter>(),
    Command<TCrystalForm, CrystalFilter>(),
    Command<TAquaForm, AquaFilter>(),
    Command<TOilForm, OilFilter>(),
    Command<TKnifForm, KnifFilter>(),
    Command<TSmudgeForm, SmudgeFilter>(),
    Command<TIndiaInkForm, IndiaInkFilter>(),
    Command<TPointForm, PointFilter>(),
    Command<TCharcoalForm, CharcoalFilter>(),
    Command<TBlackPencilForm, BlackPencilFilter>(),
    Command<TPastelsForm, PastelsFilter>(),
    Command<TComicsForm, ComicsFilter>(),
    Command<TColorPencilForm, ColorPencilFilter>(),
    Command<TNoizeForm, NoizeFilter>(),
    Command<TMinForm, MinFilter>(),
    Command<TMaxForm, MaxFilter>(),
    Command<TSharpMoreForm, SharpMoreFilter>(),
    Command<TUnsharpMaskForm, UnsharpMaskFilter>(),
    Command<TDeNoiseForm, DeNoiseFilter>(),
    Command<TBoxBlurForm, BoxBlurFilter>(),
    Command<TGaussBlurForm, GaussBlurFilter>(),
    Command<TEstampForm, EstampFilter>(),
    Command<TRadialBlurForm, RadialBlurFilter>(),
    Command<TCircularBlurForm, CircularBlurFilter>(),
    Command<TDirectionBlurForm, DirectionBlurFilter>(),
};

template <class TForm, const TDialogFilter& Filter>
TCommand Row() {
  return {Filter.ItemName, Filter.MenuCaption, nullptr, TCommandNaming::Item, nullptr, false, ukImage,
          [](TCommandWork&) { Open<TForm>(Filter); }, PixelCommandsAvailable, TCommandRoad::Dialog, Filter.Params};
}

const TCommand Rows[] = {
    Row<TAeroForm, AeroFilter>(),
    Row<TCrystalForm, CrystalFilter>(),
    Row<TAquaForm, AquaFilter>(),
    Row<TOilForm, OilFilter>(),
    Row<TKnifForm, KnifFilter>(),
    Row<TSmudgeForm, SmudgeFilter>(),
    Row<TIndiaInkForm, IndiaInkFilter>(),
    Row<TPointForm, PointFilter>(),
    Row<TCharcoalForm, CharcoalFilter>(),
    Row<TBlackPencilForm, BlackPencilFilter>(),
    Row<TPastelsForm, PastelsFilter>(),
    Row<TComicsForm, ComicsFilter>(),
    Row<TColorPencilForm, ColorPencilFilter>(),
    Row<TNoizeForm, NoizeFilter>(),
    Row<TMinForm, MinFilter>(),
    Row<TMaxForm, MaxFilter>(),
    Row<TSharpMoreForm, SharpMoreFilter>(),
    Row<TUnsharpMaskForm, UnsharpMaskFilter>(),
    Row<TDeNoiseForm, DeNoiseFilter>(),
    Row<TBoxBlurForm, BoxBlurFilter>(),
    Row<TGaussBlurForm, GaussBlurFilter>(),
    Row<TEstampForm, EstampFilter>(),
    Row<TRadialBlurForm, RadialBlurFilter>(),
    Row<TCircularBlurForm, CircularBlurFilter>(),
    Row<TDirectionBlurForm, DirectionBlurFilter>(),
};

}  // namespace

std::span<const TFilterDialogCommand> FilterDialogCommands() { return DialogCommands; }

void InstallFilterDialogCommands() { AddCommands(Rows); }

const TFilterDialogCommand* FindFilterDialogCommand(const std::string& ItemName) {
  for (const TFilterDialogCommand& C : DialogCommands)
    if (ItemName == C.Filter->ItemName) return &C;
  return nullptr;
}
