#pragma once
// The artistic, blur, sharpen and noise dialogs: each a declaration over the
// filter dialog base, from its record in DialogFilters.h; a few add the
// behaviour of a control or move one. The Filter menu opens them through
// FilterDialogCommands.
#include <QPointer>
#include <span>
#include <string>

#include "document/Commands.h"
#include "filters/commands/FilterCommands.h"
#include "filters/dialogs/DialogFilters.h"
#include "document/ShapeManager.h"
#include "filters/dialogs/FilterNForm.h"

class TSelectionControl;

// The item's text as the menu shows it now; BuiltIn without a main window.
std::string MenuItemText(const char* ItemName, const std::string& BuiltIn);
// The caption the main window's item shows now (translated or not), cleaned
// as commands are named; BuiltIn cleaned when there is no such item.
std::string MenuItemCaption(const char* ItemName, const std::string& BuiltIn);

class TDeclaredFilterForm : public TFilterNForm {
 public:
  TDeclaredFilterForm(const TDialogFilter& Filter, QWidget* Parent);
  const TDialogFilter& Filter() const { return FFilter; }
  void ApplyFilter() override;

 protected:
  // A declared check box or radio button captioned like a menu item follows the menu.
  void BorrowCaption(const std::string& Id, const char* ItemName);
  // The nearest label above a control and over it.
  TLabel* LabelAbove(const QWidget* Control) const;
  // Two declared colour edits side by side: the second and its label at
  // Left (scaled) level with the first and its label, both Width wide
  // (scaled; 0 keeps them); then the buttons.
  void PlaceColorPair(const std::string& First, const std::string& Second, int Left, int Width);
  // The declared direction control at the top left, the main track bar and
  // its label beside it.
  void MainTrackBarBesideDirection();

 private:
  const TDialogFilter& FFilter;
};

// The selection's shape is the rectangle from here to the end of the scope
// when no selection is shown (its hidden shape is then painted over the
// layer's rectangle); the hidden selection keeps its own shape for later.
class TRectShapeForApplication {
 public:
  explicit TRectShapeForApplication(const TEditContext* Ctx);
  ~TRectShapeForApplication();
  TRectShapeForApplication(const TRectShapeForApplication&) = delete;
  TRectShapeForApplication& operator=(const TRectShapeForApplication&) = delete;

 private:
  TSelectionControl* FSel = nullptr;
  TMyShape FShape = ssRect;
};

#define QD_PLAIN_FILTER_FORM(Class, Filter)                                              \
  class Class : public TDeclaredFilterForm {                                             \
   public:                                                                               \
    explicit Class(QWidget* Parent = nullptr) : TDeclaredFilterForm(Filter, Parent) {}   \
  };
#define QD_FILTER_FORM(Class)                 \
  class Class : public TDeclaredFilterForm {  \
   public:                                    \
    explicit Class(QWidget* Parent = nullptr); \
  };

QD_PLAIN_FILTER_FORM(TAeroForm, AeroFilter)
QD_PLAIN_FILTER_FORM(TCrystalForm, CrystalFilter)
QD_FILTER_FORM(TAquaForm)
QD_PLAIN_FILTER_FORM(TOilForm, OilFilter)
QD_PLAIN_FILTER_FORM(TKnifForm, KnifFilter)
QD_PLAIN_FILTER_FORM(TSmudgeForm, SmudgeFilter)
QD_PLAIN_FILTER_FORM(TIndiaInkForm, IndiaInkFilter)
QD_PLAIN_FILTER_FORM(TPointForm, PointFilter)
QD_FILTER_FORM(TBlackPencilForm)
QD_FILTER_FORM(TPastelsForm)
QD_FILTER_FORM(TComicsForm)
QD_PLAIN_FILTER_FORM(TColorPencilForm, ColorPencilFilter)

QD_PLAIN_FILTER_FORM(TNoizeForm, NoizeFilter)
QD_PLAIN_FILTER_FORM(TMinForm, MinFilter)
QD_PLAIN_FILTER_FORM(TMaxForm, MaxFilter)
QD_PLAIN_FILTER_FORM(TSharpMoreForm, SharpMoreFilter)
QD_PLAIN_FILTER_FORM(TBoxBlurForm, BoxBlurFilter)
QD_PLAIN_FILTER_FORM(TGaussBlurForm, GaussBlurFilter)
QD_FILTER_FORM(TEstampForm)
QD_PLAIN_FILTER_FORM(TRadialBlurForm, RadialBlurFilter)
QD_PLAIN_FILTER_FORM(TCircularBlurForm, CircularBlurFilter)
QD_FILTER_FORM(TDirectionBlurForm)
#undef QD_PLAIN_FILTER_FORM
#undef QD_FILTER_FORM

// "Fusain / Sanguine": the light tones count only with the white chalk.
class TCharcoalForm : public TDeclaredFilterForm {
 public:
  explicit TCharcoalForm(QWidget* Parent = nullptr);
  void AfterShow() override;

 private:
  void UpdateLightTones();
};

class TUnsharpMaskForm : public TDeclaredFilterForm {
 public:
  explicit TUnsharpMaskForm(QWidget* Parent = nullptr) : TUnsharpMaskForm(UnsharpMaskFilter, Parent) {}

 protected:
  TUnsharpMaskForm(const TDialogFilter& Filter, QWidget* Parent);
};

// The unsharp mask's dialog without its check box, choosing between the
// luminosity and the colour channels.
class TDeNoiseForm : public TUnsharpMaskForm {
 public:
  explicit TDeNoiseForm(QWidget* Parent = nullptr) : TUnsharpMaskForm(DeNoiseFilter, Parent) {}
};

// A Filter menu item that opens one of these dialogs: the dialog command
// road (guard where the item has one, an undo item of kind 7 named after the
// item, the dialog made once and shown). Open answers the shown dialog,
// null when the guard refused.
struct TFilterDialogCommand {
  const TDialogFilter* Filter;
  TFilterNForm* (*Open)();
};
// The undo kind of most dialogs' commands.
inline TUndoKind ImageUndoKind(const TDialogFilter&) { return ukImage; }

// The road of a dialog's item: the guard where the filter has one, the
// dialog made once (the main window deletes its dialogs when it closes) and
// shown on its preview cycle over an undo item of Kind (none when negative)
// named after the item. Null when the guard refused.
template <class TForm>
TForm* OpenDeclaredDialog(const TDialogFilter& Filter, int Kind) {
  static QPointer<TForm> Kept;
  if (Filter.Guard && !CommandAllowed()) return nullptr;
  TForm* Dialog = Kept.data();
  CreateDialogOnce(Dialog);
  Kept = Dialog;
  OpenDialogOnCycle(Dialog->Cycle, Dialog, Kind, MenuItemText(Filter.ItemName, Filter.MenuCaption));
  return Dialog;
}

template <class TForm, const TDialogFilter& Filter, TUndoKind (*Kind)(const TDialogFilter&) = ImageUndoKind>
constexpr TFilterDialogCommand DialogCommand() {
  return {&Filter, []() -> TFilterNForm* { return OpenDeclaredDialog<TForm>(Filter, Kind(Filter)); }};
}

// The item's registry row: the dialog road, the pixel commands' rule and the dialog's record.
template <class TForm, const TDialogFilter& Filter, TUndoKind (*Kind)(const TDialogFilter&) = ImageUndoKind>
TCommand DialogRow() {
  return {Filter.ItemName, Filter.MenuCaption, nullptr, TCommandNaming::Item, nullptr, false, Kind(Filter),
          [](TCommandWork&) { OpenDeclaredDialog<TForm>(Filter, Kind(Filter)); }, PixelCommandsAvailable,
          TCommandRoad::Dialog, Filter.Params};
}

std::span<const TFilterDialogCommand> FilterDialogCommands();
const TFilterDialogCommand* FindFilterDialogCommand(const std::string& ItemName);
// Adds a registry row per dialog item (the dialog road, undo kind 7, the
// dialog's parameter record); InstallFilterCommands calls it.
void InstallFilterDialogCommands();
