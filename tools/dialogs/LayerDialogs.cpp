/*
 * Connects the Layer menu's dialog rows to their work and rules, and builds undo names from the
 * current menu captions. The new-layer commands first give way to a dialog that is already open,
 * then hide the selection, add the layer with the dialog's defaults and show the dialog on it. The
 * text command passes a placement rectangle to its form instead, and Options picks the dialog that
 * suits the active layer.
 */
#include "tools/dialogs/LayerDialogs.h"

#include <QAction>
#include <QWidget>

#include "document/Calque.h"
#include "document/CommandHost.h"
#include "document/Commands.h"
#include "document/EditContext.h"
#include "document/MyImageLayered.h"
#include "document/SelectionControl.h"
#include "platform/Text.h"
#include "platform/qt/Controls.h"
#include "tools/dialogs/OpCalqueForm.h"
#include "tools/dialogs/TextForm.h"
#include "widgets/DialogHost.h"

QWidget* DialogParent() {
  TDialogHost* Dialogs = CurrentDialogHost();
  return Dialogs ? Dialogs->MainWindow() : nullptr;
}

// The fallback also serves when the window has no action of that name. Either text goes through
// CleanMenuCaption, so the result has the same form in both cases.
std::string LayerMenuCaption(const char* Item, const char* Fallback) {
  QWidget* Main = DialogParent();
  const QAction* A = Main ? Main->findChild<QAction*>(Item) : nullptr;
  return CleanMenuCaption(A ? StdStr(A->text()) : std::string(Fallback));
}

std::string NewLayerUndoName(const char* Item, const char* Fallback) {
  return LayerMenuCaption("MenuCalqueNouveau", "Nouveau") + " > " + LayerMenuCaption(Item, Fallback);
}

std::string LayerOptionsUndoName() {
  return LayerMenuCaption("MenuCalque", "Calque") + " > " + LayerMenuCaption("MenuCalqueOptions", "Options...");
}

std::string TextOptionsUndoName() {
  return LayerMenuCaption("MenuTexte", "Texte...") + " > " + LayerMenuCaption("MenuCalqueOptions", "Options...");
}

namespace {

const TLayerItem* Active(const TEditContext& Ctx) { return Ctx.Layer(); }
bool TrueColour(const TEditContext& Ctx) { return Ctx.Document.ColorCount > 256; }
bool KeyedBackground(const TEditContext& Ctx) {
  return Ctx.Document.Layers.GetCount() > 0 && Ctx.Document.Layers.GetItem(0).Image.Transparent();
}
// The Layer menu as a whole.
bool MenuOn(const TEditContext& Ctx) { return Active(Ctx) && TrueColour(Ctx) && !KeyedBackground(Ctx); }
// The background alone has options only through its mask.
bool HasOptions(const TEditContext& Ctx) {
  return MenuOn(Ctx) && !IsActiveLayerHiddenOrLocked(Ctx) &&
         (!IsBackgroundActive(Ctx) || !Active(Ctx)->Mask.Empty());
}
// Looser than MenuOn: text stays available over a background with a transparent colour.
bool TextAllowed(const TEditContext& Ctx) { return Active(Ctx) && TrueColour(Ctx); }

// A dialog already serving a use keeps it: it comes to the front and the
// command does nothing else.
bool Busy(QWidget* Form, TCommandWork& Work) {
  // Form may be null, which counts as not busy, so callers can pass a dialog that has not been
  // made yet.
  if (!Form || !Form->isVisible()) return false;
  Form->raise();
  Work.Stop = true;
  return true;
}

void HideSelection(TEditContext& Ctx) {
  if (Ctx.Window && Ctx.SelectionShown()) Ctx.Window->HideSelection();
}

void NewColorLayer(TCommandWork& Work) {
  // This check precedes any change to the document, so a second call while the dialog is open adds
  // no layer.
  if (Busy(OpCalqueFormMade(), Work)) return;
  TEditContext& Ctx = Work.Ctx;
  HideSelection(Ctx);
  const TColorLayerDefaults D = OpCalqueForm().GetNewColorLayerDefaults();
  // The layer exists before the dialog opens, and the command states are refreshed in between so
  // that they already reflect it.
  AddColorFillLayer(Ctx, NewLayerName(Ctx), D.Color, D.Opacity, D.Invert);
  if (Ctx.Window) Ctx.Window->UpdateCommandStates();
  ShowOpCalqueForm(true);
}

void NewAdjustmentLayer(TCommandWork& Work) {
  if (Busy(OpCalqueFormMade(), Work)) return;
  TEditContext& Ctx = Work.Ctx;
  HideSelection(Ctx);
  const TAdjustmentLayerDefaults D = OpCalqueForm().GetNewAdjustmentLayerDefaults();
  AddAdjustmentLayer(Ctx, NewLayerName(Ctx), D.Params, D.Opacity);
  if (Ctx.Window) Ctx.Window->UpdateCommandStates();
  ShowOpCalqueForm(true);
}

void NewText(TCommandWork& Work) {
  TEditContext& Ctx = Work.Ctx;
  TTextForm& F = TextForm();
  if (Busy(&F, Work)) return;
  const TBitmap& B = Ctx.Document.Layers.GetItem(0).Image;
  // The selection rectangle must be read before HideSelection below, because it counts here just
  // while the selection is shown. Without one, the text gets the whole background area.
  F.PlaceRect = Ctx.SelectionShown() && Ctx.Selection() ? Ctx.Selection()->SelectionRect() : TRect(0, 0, B.Width(), B.Height());
  HideSelection(Ctx);
  ShowTextForm(true, false);
}

void Options(TCommandWork& Work) {
  // The text form is tested first; if it is visible, the second test doesn't run and just that
  // form comes to the front.
  if (Busy(TextFormMade(), Work) || Busy(OpCalqueFormMade(), Work)) return;
  if (IsTextLayerActive(Work.Ctx))
    ShowTextForm(false, Work.Sender == nullptr);
  else
    ShowOpCalqueForm(false);
}

constexpr TCommandNaming I = TCommandNaming::Item;
constexpr TCommandRoad D = TCommandRoad::Dialog;

// Name, caption, -, naming, button, guard, undo kind, work, rule, road, record, Repeat.
const TCommand Rows[] = {
    {"MenuCalqueCouleur", "Couleur...", nullptr, I, nullptr, false, ukCreateLayer, NewColorLayer, MenuOn, D,
     nullptr, -1},
    {"MenuCalqueReglage", "Réglage...", nullptr, I, nullptr, false, ukCreateLayer, NewAdjustmentLayer, MenuOn, D,
     nullptr, -1},
    {"MenuTexte", "Texte...", nullptr, I, "BtnText", true, ukCreateLayer, NewText, TextAllowed, D, nullptr, -1},
    {"MenuCalqueOptions", "Options...", nullptr, I, nullptr, false, ukLayerOptions, Options, HasOptions, D, nullptr,
     -1},
};

}  // namespace

void InstallLayerDialogCommands() { AddCommands(Rows); }
