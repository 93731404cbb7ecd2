/*
 * Runs the tile, grid, puzzle, cross stitch, frame, ripple and radial mask filters from dialogs
 * and lists the menu commands for part of them. CanPreview, where a dialog overrides it, compares
 * the work rectangle with the chosen sizes and warns when it is too small. ApplyFilter then either
 * goes through the base class or calls a work function directly, when that function needs the edit
 * context or the layer's mask. A dialog that turns ClipToSelection off takes over the pixels
 * outside the selection: it restores them itself or leaves the result on the whole rectangle. The
 * constructors rearrange controls that the filter records list one under the other.
 */
#include "filters/dialogs/CellDialogs.h"

#include <QPointer>
#include <algorithm>
#include <functional>

#include "document/Commands.h"
#include "document/EditContext.h"
#include "document/LastFilter.h"
#include "document/MyImageLayered.h"
#include "document/SelMask.h"
#include "document/SelectionControl.h"
#include "document/UndoList.h"
#include "filters/commands/FilterCommands.h"
#include "platform/qt/Controls.h"
#include "raster/pixels/Paste24.h"
#include "widgets/ColorEdit.h"
#include "widgets/LangEntries.h"
#include "widgets/MyMsgDlg.h"
#include "widgets/SpinEdits.h"

// ---- shared ------------------------------------------------------------------

bool TCellFilterForm::Warn(bool Fits) const {
  // The test result is handed back unchanged, so CanPreview can return this call directly.
  if (!Fits) ShowMessageBox(UiTextTable.GetTrDldGlb2, mtWarning, mbOK);
  return Fits;
}

// Fits only dialogs whose main track bar is the cell size, since the raw position is compared with
// half the rectangle.
bool TCellFilterForm::HalfSizeTest() const { return Warn(CellsFitHalf(WorkRect(), TBN->Position())); }

void TCellFilterForm::RestoreOutside() const {
  if (TEditContext* Ctx = Context()) RestoreOutsideSelection(*Ctx, 0);
}

void TCellFilterForm::ClipAndOutline(TColor Colour, int Width) const {
  TEditContext* Ctx = Context();
  if (!Ctx) return;
  // Restoring must come before the stroke; the other way round, the part of the outline lying
  // outside the selection would be wiped out.
  RestoreOutsideSelection(*Ctx, 0);
  StrokeSelection(*Ctx, Colour, Width, Ctx->Smoothing != 0, "");
}

TBitmap* TCellFilterForm::AlphaDrawMask() const {
  TEditContext* Ctx = Context();
  // Null also covers a layer with an empty mask. The work functions take null to mean that the
  // picture alone is drawn on.
  if (!Ctx || !Ctx->IsAlphaDrawActive()) return nullptr;
  TLayerItem* Layer = Ctx->Layer();
  return Layer && !Layer->Mask.Empty() ? &Layer->Mask : nullptr;
}

void TCellFilterForm::SetBeside(const std::string& Id, const std::string& Anchor, int Gap, bool ToRightMargin) {
  QWidget* Control = ParamControl(Id);
  QWidget* Left = ParamControl(Anchor);
  if (!Control || !Left) return;
  // Both labels are fetched before the move, while the control still stands under its own label.
  TLabel* Label = LabelAbove(Control);
  TLabel* LeftLabel = LabelAbove(Left);
  Control->move(Left->x() + Left->width() + ScaleValue(Gap), Left->y());
  // The width is kept at 20 or more, even when the control starts close to the right margin.
  if (ToRightMargin) Control->resize(std::max(20, width() - Control->x() - Margin()), Control->height());
  if (Label && LeftLabel) Label->move(Control->x(), LeftLabel->y());
}

// Bottom runs down the list as each control is placed. At scale 1, with Above ending at 100, gaps
// 8 and 2 and controls 20 high, the first stands at 108 and the second at 130. An unknown id is
// skipped and leaves no hole.
void TCellFilterForm::Restack(const QWidget* Above, std::initializer_list<std::pair<std::string, int>> Controls) {
  int Bottom = Above->y() + Above->height();
  for (const auto& [Id, Gap] : Controls) {
    QWidget* W = ParamControl(Id);
    if (!W) continue;
    W->move(Margin(), Bottom + ScaleValue(Gap));
    Bottom = W->y() + W->height();
  }
  LayoutButtons();
}

namespace {

TColor ColourOf(const TFilterValues& V, const char* Id) { return TColor(V.Color(Id)); }

// A check box captioned after a menu item whose click also runs Then.
void OnBoxClick(QWidget* Box, std::function<void()> Then) {
  // The cast gives null for a missing control or one of another type, and then nothing is
  // connected.
  if (auto* B = qobject_cast<TCheckBox*>(Box)) B->OnClick = std::move(Then);
}

}  // namespace

// ---- cells and tiles ----------------------------------------------------------

void TTilesForm::ApplyFilter() {
  ClipToSelection = false;
  TDeclaredFilterForm::ApplyFilter();
  ClipAndOutline(ColourOf(Values(), "Colour"), 1);
}

TMosaicForm::TMosaicForm(QWidget* Parent) : TCellFilterForm(MosaicFilter, Parent) {
  OnBoxClick(ParamControl("Contours"), [this] { ContoursClick(); });
}

void TMosaicForm::ContoursClick() {
  if (QWidget* Colour = ParamControl("Colour")) Colour->setEnabled(Values().Flag("Contours"));
  ParamsChanged(true);
}

void TMosaicForm::ApplyFilter() {
  // The values are read once so that both tests agree: when the base does not clip, ClipAndOutline
  // must follow to bring back the pixels outside the selection.
  const TFilterValues V = Values();
  if (V.Flag("Contours")) ClipToSelection = false;
  TDeclaredFilterForm::ApplyFilter();
  if (V.Flag("Contours")) ClipAndOutline(ColourOf(V, "Colour"), 1);
}

TPuzzleForm::TPuzzleForm(QWidget* Parent) : TCellFilterForm(PuzzleFilter, Parent) {
  BorrowCaption("Relief", "MenuFiltreRelief");
  // The order counts: Colour is placed from where Thickness has just been put, and Relief then
  // moves up into the rows the two have left.
  SetBeside("Thickness", "Opacity", 10);
  SetBeside("Colour", "Thickness", 10, true);
  Restack(ParamControl("Opacity"), {{"Relief", 8}});
  OnBoxClick(ParamControl("Relief"), [this] { ReliefClick(); });
}

// The colour is used for flat lines alone. With Relief on, neither the raised pieces nor the black
// outline read it, so the control is greyed.
void TPuzzleForm::UpdateColour() {
  const bool Drawn = !Values().Flag("Relief");
  if (QWidget* Colour = ParamControl("Colour")) {
    Colour->setEnabled(Drawn);
    if (TLabel* Label = LabelAbove(Colour)) Label->setEnabled(Drawn);
  }
}

// Relief is on by default, so the colour has to be greyed before the first click.
void TPuzzleForm::AfterShow() { UpdateColour(); }

void TPuzzleForm::ReliefClick() {
  UpdateColour();
  ParamsChanged(true);
}

// Does not go through the base: the filter's own pixel function passes no edit context to
// PuzzleWork, and the relief needs it to raise the selection's outline along with the pieces.
void TPuzzleForm::ApplyFilter() {
  TBitmap* Picture = ActiveLayerBitmap();
  if (!Picture) return;
  ClipToSelection = false;
  const TFilterValues V = Values();
  {
    // The block keeps this object alive for both the drawing and the outline, and ends it before
    // the opacity blend.
    TRectShapeForApplication Rect(Context());
    PuzzleWork(Context(), *Picture, V, WorkRect());
    if (V.Flag("Relief")) ClipAndOutline(clBlack, 1);
    else ClipAndOutline(ColourOf(V, "Colour"), V.Get("Thickness"));
  }
  const int Opacity = V.Get("Opacity");
  if (Opacity >= 100) return;
  // Back toward the state before the command, the outline included.
  TEditContext* Ctx = Context();
  TUndoBmpItem* Item = Ctx ? Ctx->History.GetCurrentItem() : nullptr;
  TRect R(0, 0, Picture->Width(), Picture->Height());
  // When the current undo item covers just a region, the blend stays inside that rectangle.
  if (Item && Item->IsRegion) IntersectRect(R, R, Item->Rect);
  // The old picture is laid over the new one with the remaining weight: Opacity 70 pastes it at 30
  // percent.
  PasteRegionOpacity24(BeforeImage(), R, *Picture, R.Left, R.Top, R, 100 - Opacity);
}

TGridForm::TGridForm(QWidget* Parent) : TCellFilterForm(GridFilter, Parent) {
  // The grid can draw on the mask as well as the picture, so a repeat needs the undo kind that
  // covers both.
  RepeatUndoKind = CellDialogUndoKind(GridFilter);
  BorrowCaption("Relief", "MenuFiltreRelief");
  SetBeside("Thickness", "Colour", 8);
  // Thickness has left its row for the one of Colour, so the check boxes are stacked again from
  // there.
  Restack(ParamControl("Colour"),
          {{"Contours", 8}, {"Vertical", 2}, {"Horizontal", 2}, {"Fit", 8}, {"Relief", 2}});
}

void TGridForm::ApplyFilter() {
  TBitmap* Picture = ActiveLayerBitmap();
  if (!Picture) return;
  ClipToSelection = false;
  const TFilterValues V = Values();
  // Called directly because the filter's pixel function passes a null mask, and the lines would
  // then be missing from the mask under alpha-draw.
  GridWork(*Picture, AlphaDrawMask(), V, WorkRect());
  if (V.Flag("Contours")) ClipAndOutline(ColourOf(V, "Colour"), V.Get("Thickness"));
  else RestoreOutside();
}

TCrossPointForm::TCrossPointForm(QWidget* Parent) : TCellFilterForm(CrossPointFilter, Parent) {
  BorrowCaption("Grid", "MenuTextureGrille");
  // Background is narrowed first because Style is placed from its right edge.
  if (QWidget* Background = ParamControl("Background")) Background->resize(ScaleValue(74), Background->height());
  SetBeside("Style", "Background", 8);
  SetBeside("Thickness", "Style", 8, true);
  Restack(ParamControl("Background"), {{"Grid", 8}});
  if (auto* Style = qobject_cast<TComboBox*>(ParamControl("Style"))) Style->OnChange = [this] { StyleChange(); };
}

void TCrossPointForm::UpdateThickness() {
  // Style 3, the fourth entry, draws triangles, which have no thread thickness, so the control and
  // its label are hidden.
  const bool Shown = Values().Get("Style") != 3;
  if (QWidget* Thickness = ParamControl("Thickness")) {
    if (TLabel* Label = LabelAbove(Thickness)) {
      Label->setVisible(Shown);
      Label->update();
    }
    Thickness->setVisible(Shown);
    Thickness->update();
  }
}

void TCrossPointForm::AfterShow() { UpdateThickness(); }

void TCrossPointForm::StyleChange() {
  if (InProgress()) return;
  UpdateThickness();
  ParamsChanged(true);
}

void TCrossPointForm::ApplyFilter() {
  const bool Grid = Values().Flag("Grid");
  if (Grid) ClipToSelection = false;
  TDeclaredFilterForm::ApplyFilter();
  if (Grid) ClipAndOutline(clBlack, 1);
}

// ---- frames, ripple, radial mask ----------------------------------------------

TFrameForm::TFrameForm(const TDialogFilter& Filter, QWidget* Parent) : TCellFilterForm(Filter, Parent) {
  RepeatKind = rkNoSelectionOrRect;
  RepeatUndoKind = CellDialogUndoKind(Filter);
  SetBeside("Thickness", "Colour", 12);
  // Nothing is left to stack under Colour; the empty list serves to move the buttons up.
  Restack(ParamControl("Colour"), {});
}

bool TFrameForm::CanPreview() { return Warn(FitsMinimum(WorkRect(), FrameMinimum(Values().Get("Thickness")))); }

void TFrameForm::ApplyFilter() {
  TBitmap* Picture = ActiveLayerBitmap();
  if (!Picture) return;
  // No restore follows, so the frame stays on the whole work rectangle, whatever the selection's
  // shape.
  ClipToSelection = false;
  FrameWork(*Picture, AlphaDrawMask(), Values(), WorkRect());
}

TSlideForm::TSlideForm(QWidget* Parent) : TFrameForm(SlideFilter, Parent) {
  if (auto* Blur = qobject_cast<TRadioGroup*>(ParamControl("Blur")))
    Blur->setTitle(QStr(MenuItemCaption("MenuFiltreFlou", StdStr(Blur->title()))));
  // The base constructor has already put Thickness beside Colour; the two groups that only this
  // dialog has are placed below. The size test is inherited, since the opening also loses
  // Thickness on every side.
  Restack(ParamControl("Colour"), {{"Blur", 8}, {"Rounding", 8}});
}

void TSlideForm::ApplyFilter() {
  TBitmap* Picture = ActiveLayerBitmap();
  if (!Picture) return;
  ClipToSelection = false;
  SlideWork(*Picture, AlphaDrawMask(), Values(), WorkRect());
}

TButton3DForm::TButton3DForm(QWidget* Parent) : TCellFilterForm(Button3DFilter, Parent) {
  RepeatKind = rkNoSelectionOrRect;
}

bool TButton3DForm::CanPreview() {
  const TFilterValues V = Values();
  // Thickness 10 asks for at least 21 pixels each way with a single bevel and 42 with a double
  // one.
  return Warn(FitsMinimum(WorkRect(), Button3DMinimum(V.Get("Thickness"), V.Flag("Double"))));
}

void TButton3DForm::ApplyFilter() {
  ClipToSelection = false;
  TDeclaredFilterForm::ApplyFilter();
}

TFrame3DForm::TFrame3DForm(QWidget* Parent) : TCellFilterForm(Frame3DFilter, Parent) {
  RepeatKind = rkNoSelectionOrRect;
  BorrowCaption("Smooth", "MenuFiltreLisser");
}

bool TFrame3DForm::CanPreview() { return Warn(FitsMinimum(WorkRect(), Frame3DMinimum(TBN->Position()))); }

void TFrame3DForm::ApplyFilter() {
  ClipToSelection = false;
  TDeclaredFilterForm::ApplyFilter();
}

TRadialMaskForm::TRadialMaskForm(QWidget* Parent) : TCellFilterForm(RadialMaskFilter, Parent) {
  HasColorEdit = false;
  PlaceColorPair("Colour1", "Colour2", 120, 89);
}

// ---- commands ----------------------------------------------------------------

TUndoKind CellDialogUndoKind(const TDialogFilter& Filter) {
  // Filters are recognised by address, so a copy of a record would get ukImage. The three named
  // here are those whose dialogs pass the alpha-draw mask to their work.
  return &Filter == &GridFilter || &Filter == &FrameFilter || &Filter == &SlideFilter ? ukImageMaskPaint : ukImage;
}

namespace {

// This table and Rows hold the same seven dialogs; a dialog added to one belongs in the other.
constexpr TFilterDialogCommand DialogCommands[] = {
    DialogCommand<TTilesForm, TilesFilter, CellDialogUndoKind>(),
    DialogCommand<TMosaicForm, MosaicFilter, CellDialogUndoKind>(),
    DialogCommand<TPuzzleForm, PuzzleFilter, CellDialogUndoKind>(),
    DialogCommand<TGridForm, GridFilter, CellDialogUndoKind>(),
    DialogCommand<TCrossPointForm, CrossPointFilter, CellDialogUndoKind>(),
    DialogCommand<TRippleForm, RippleFilter, CellDialogUndoKind>(),
    DialogCommand<TRadialMaskForm, RadialMaskFilter, CellDialogUndoKind>(),
};

const TCommand Rows[] = {
    DialogRow<TTilesForm, TilesFilter, CellDialogUndoKind>(),
    DialogRow<TMosaicForm, MosaicFilter, CellDialogUndoKind>(),
    DialogRow<TPuzzleForm, PuzzleFilter, CellDialogUndoKind>(),
    DialogRow<TGridForm, GridFilter, CellDialogUndoKind>(),
    DialogRow<TCrossPointForm, CrossPointFilter, CellDialogUndoKind>(),
    DialogRow<TRippleForm, RippleFilter, CellDialogUndoKind>(),
    DialogRow<TRadialMaskForm, RadialMaskFilter, CellDialogUndoKind>(),
};

}  // namespace

std::span<const TFilterDialogCommand> CellDialogCommands() { return DialogCommands; }

void InstallCellDialogCommands() { AddCommands(Rows); }
