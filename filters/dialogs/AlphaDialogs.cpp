/*
 * Changes the transparency mask of the active layer from a set of dialogs and builds the menu
 * commands that open them. A command first hides the selection or checks that there are pixels to
 * work on, then opens its dialog with the mask undo kind. On each apply a dialog reads its
 * controls again and hands them to a work function that writes the mask in place. The mask is
 * looked up afresh each time through LayerMask, and an apply that finds none changes nothing; the
 * two contour dialogs pass the edit context on instead.
 */
#include "filters/dialogs/AlphaDialogs.h"

#include <vector>

#include "document/CommandHost.h"
#include "document/Calque.h"
#include "document/Commands.h"
#include "document/EditContext.h"
#include "document/LastFilter.h"
#include "document/MyImageLayered.h"
#include "filters/commands/FilterCommands.h"
#include "platform/qt/Controls.h"
#include "raster/pixels/Paste24.h"
#include "widgets/DialogHost.h"
#include "widgets/LangEntries.h"

TMaskFilterForm::TMaskFilterForm(const TDialogFilter& Filter, QWidget* Parent) : TDeclaredFilterForm(Filter, Parent) {
  // The command rows below state the same pair, rkLayerMask and ukMask, so a change here has to be
  // made there too.
  RepeatKind = rkLayerMask;
  RepeatUndoKind = ukMask;
}

TBitmap* TMaskFilterForm::LayerMask() const {
  // No context, no layer and an empty mask all end as null, so callers have one pointer to test.
  TEditContext* Ctx = Context();
  TLayerItem* Layer = Ctx ? Ctx->Layer() : nullptr;
  return Layer && !Layer->Mask.Empty() ? &Layer->Mask : nullptr;
}

void TAlphaOpacity::ApplyFilter() {
  if (TBitmap* Mask = LayerMask()) AlphaOpacity(*Mask, WorkRect(), TBN->Position(), Values().Flag("Reset"));
}

void TAlphaProgContour::ApplyFilter() {
  // Takes the context rather than LayerMask, so a layer with an empty mask is not turned away
  // here; its menu rule does not ask for a mask either.
  if (TEditContext* Ctx = Context()) ProgressiveMaskEdge(*Ctx, TBN->Position());
}

void TAlphaDispContour::ApplyFilter() {
  if (TEditContext* Ctx = Context()) DispersedMaskEdge(*Ctx, TBN->Position());
}

TAlphaGradientForm::TAlphaGradientForm(QWidget* Parent) : TMaskFilterForm(AlphaGradientFilter, Parent) {
  setWindowTitle(QStr(MenuItemCaption("MenuCalqueDegrade", "Dégradé transparent")));
  MainTrackBarBesideDirection();
}

void TAlphaGradientForm::ApplyFilter() {
  TBitmap* Mask = LayerMask();
  if (!Mask) return;
  // The preview cycle has put the mask back as the command found it.
  TBitmap Before;
  // AlphaGradient overwrites the mask and then compares it with the old values, so these must be
  // copied out first.
  CopyBitmap24(*Mask, Before);
  const TFilterValues V = Values();
  AlphaGradient(*Mask, Before, WorkRect(), V.Get("Direction"), V.Get("Level"));
}

// The colour edit and its label stand where the main track bar and its
// label were; the track bar goes under them, then the opacity.
TAlphaColorForm::TAlphaColorForm(QWidget* Parent) : TMaskFilterForm(AlphaColorFilter, Parent) {
  Repeatable = false;
  QWidget* Colour = ParamControl("Colour");
  QWidget* Opacity = ParamControl("Opacity");
  TLabel* OpacityLabel = ParamLabel("Opacity");
  TLabel* ColourLabel = AddLabel(UiTextTable.GetTrLblColor, 0);
  // The order counts: the colour label and edit take the places of LblN and TBN before those two
  // move down.
  ColourLabel->move(LblN->pos());
  Colour->move(TBN->x(), TBN->y());
  LblN->move(LblN->x(), Colour->y() + Colour->height() + ScaleValue(16));
  TBN->move(TBN->x(), LblN->y() + LblN->height() + ScaleValue(4));
  if (OpacityLabel) OpacityLabel->move(LblN->x(), TBN->y() + TBN->height() + ScaleValue(8));
  // Without an opacity label the control goes straight under the track bar, so no empty row is
  // left.
  const int Top = OpacityLabel ? OpacityLabel->y() + OpacityLabel->height() : TBN->y() + TBN->height();
  Opacity->move(TBN->x(), Top + ScaleValue(4));
  LayoutButtons();
}

void TAlphaColorForm::ApplyFilter() {
  TBitmap* Mask = LayerMask();
  TBitmap* Picture = ActiveLayerBitmap();
  // The picture is read to find the colour and the mask is written, so both must be there.
  if (!Mask || !Picture) return;
  const TFilterValues V = Values();
  AlphaColor(*Picture, *Mask, TColor(V.Color("Colour")), V.Get("Tolerance"), V.Get("Opacity"));
}

// ---- commands ----------------------------------------------------------------

bool LayerMenuAvailable(const TEditContext& Ctx) {
  if (TDialogHost* Dialogs = CurrentDialogHost(); Dialogs && Dialogs->ActiveToolDialog()) return false;
  const TMyImageLayered& Doc = Ctx.Document;
  // The count is tested first because GetItem(0) needs a layer to exist. An image of 256 colours
  // or fewer is refused.
  return Doc.Layers.GetCount() > 0 && Doc.ColorCount > 256 && !Doc.Layers.GetItem(0).Image.Transparent();
}

bool LayerTransparencyAvailable(const TEditContext& Ctx) {
  const TLayerItem* Layer = Ctx.Layer();
  return PixelCommandsAvailable(Ctx) && Layer && !Layer->Mask.Empty();
}

namespace {

// Acts on the whole layer: the selection goes first.
template <class TForm, const TDialogFilter& Filter>
void OpenOnWholeLayer(TCommandWork& Work) {
  if (Work.Ctx.Window) Work.Ctx.Window->HideSelection();
  OpenDeclaredDialog<TForm>(Filter, ukMask);
}

// Acts on the work rectangle: nothing when it misses the layer.
template <class TForm, const TDialogFilter& Filter>
void OpenOnWorkRect(TCommandWork& Work) {
  if (Work.Ctx.WarnIfNoPixels()) {
    Work.Stop = true;
    return;
  }
  OpenDeclaredDialog<TForm>(Filter, ukMask);
}

// The filter is a template argument, so the menu item name, caption and parameters come from the
// same record the dialog is opened with.
template <const TDialogFilter& Filter>
constexpr TCommand Row(TCommandRun Run, TCommandRule Rule) {
  return {Filter.ItemName, Filter.MenuCaption, nullptr, TCommandNaming::Item, nullptr, false, ukMask, Run, Rule,
          TCommandRoad::Dialog, Filter.Params, rkLayerMask};
}

// The first three commands need a mask that already exists; the contour commands do not. The
// colour work covers the whole mask, which is why it is opened without a selection.
const TCommand Rows[] = {
    Row<AlphaColorFilter>(OpenOnWholeLayer<TAlphaColorForm, AlphaColorFilter>, LayerTransparencyAvailable),
    Row<AlphaOpacityFilter>(OpenOnWorkRect<TAlphaOpacity, AlphaOpacityFilter>, LayerTransparencyAvailable),
    Row<AlphaGradientFilter>(OpenOnWorkRect<TAlphaGradientForm, AlphaGradientFilter>, LayerTransparencyAvailable),
    Row<AlphaProgContourFilter>(OpenOnWholeLayer<TAlphaProgContour, AlphaProgContourFilter>, LayerMenuAvailable),
    Row<AlphaDispContourFilter>(OpenOnWholeLayer<TAlphaDispContour, AlphaDispContourFilter>, LayerMenuAvailable),
};

}  // namespace

void InstallAlphaDialogCommands() { AddCommands(Rows); }
