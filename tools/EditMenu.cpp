/*
 * Provides the commands of the edit menu: cut, copy, the kinds of paste, erase, stroke and fill,
 * pattern use and the purges. A table row ties a menu item to a rule, which reads the edit context
 * to decide whether the command is offered, and to the function that does the work. A work
 * function gives up by setting Work.Stop, and several open their own undo step because its kind or
 * moment depends on what they find. The clipboard, the current pattern and the main window are
 * shared state behind them. The commands exist only once InstallEditCommands has registered the
 * table.
 */
#include "tools/EditMenu.h"

#include <QAction>

#include "document/Calque.h"
#include "document/ClipboardData.h"
#include "document/CommandHost.h"
#include "document/Commands.h"
#include "document/DocumentChecks.h"
#include "document/EditContext.h"
#include "document/LayerList.h"
#include "document/MyImageLayered.h"
#include "document/SelMask.h"
#include "document/SelectionControl.h"
#include "document/ToolPaletteHost.h"
#include "document/UndoList.h"
#include "document/UndoRoad.h"
#include "document/ui/NewImgForm.h"
#include "platform/Clipboard.h"
#include "platform/Text.h"
#include "raster/effects/Pattern32.h"
#include "raster/pixels/RectUtils.h"
#include "shell/MainForm.h"
#include "tools/dialogs/CRForm.h"
#include "tools/dialogs/DetourForm.h"
#include "tools/dialogs/HistoForm.h"
#include "widgets/DlgEx.h"

namespace {

// The main window the commands act on: the one dialogs belong to now.
TMainForm* MainForm() { return qobject_cast<TMainForm*>(DialogOwnerWindow()); }

// --- what the rules read ---

bool TrueColour(const TEditContext& Ctx) { return Ctx.Document.ColorCount > 256; }
// The bottom layer decides for the whole document; the count is tested first because an empty
// document has no item 0.
bool Keyed(const TEditContext& Ctx) {
  return Ctx.Document.Layers.GetCount() > 0 && Ctx.Document.Layers.GetItem(0).Image.Transparent();
}
bool Picture(const TEditContext& Ctx) { return Ctx.Layer() && !IsActiveLayerNonBitmap(Ctx); }
// The rules build on one another, so a change here also reaches Pixels, Cuttable, PastableInto,
// Strokable and the rules made from those.
bool Editable(const TEditContext& Ctx) { return Picture(Ctx) && !IsActiveLayerHiddenOrLocked(Ctx); }
bool Pixels(const TEditContext& Ctx) { return TrueColour(Ctx) && Editable(Ctx); }
bool ClipImage(const TEditContext& Ctx) { return TrueColour(Ctx) && ClipboardHasPicture(); }

bool Cuttable(const TEditContext& Ctx) { return Pixels(Ctx) && Ctx.SelectionShown(); }
// Copying changes no pixels, so neither true colour nor an unlocked layer is asked for, only a
// visible one.
bool Copyable(const TEditContext& Ctx) { return Picture(Ctx) && IsActiveLayerVisible(Ctx); }
bool Mergeable(const TEditContext& Ctx) { return Ctx.Layer() && Ctx.Document.Layers.GetCount() > 1; }
bool Pastable(const TEditContext& Ctx) { return Ctx.Layer() && ClipImage(Ctx) && !Keyed(Ctx); }
// The toolbar's paste runs on a stale state too, to say why nothing comes.
bool PastableLater(const TEditContext& Ctx) { return Ctx.Layer() && TrueColour(Ctx) && !Keyed(Ctx); }
// Offered only with an image on the clipboard, as its parent sub-menu.
bool PastableInto(const TEditContext& Ctx) { return Pastable(Ctx) && Editable(Ctx) && Ctx.SelectionShown(); }
bool Strokable(const TEditContext& Ctx) { return Editable(Ctx) && !Keyed(Ctx); }
bool CutOutAvailable(const TEditContext& Ctx) { return Cuttable(Ctx) && !Keyed(Ctx); }
bool PatternFillable(const TEditContext& Ctx) { return !CurrentPattern.IsEmpty() && Pixels(Ctx) && !Keyed(Ctx); }
bool HistoryShown(const TEditContext& Ctx) { return Ctx.History.GetCount() > 0; }

// --- helpers ---

void Repaint(TEditContext& Ctx) {
  // A context may have no window, and then there is nothing to refresh.
  if (!Ctx.Window) return;
  Ctx.Window->InvalidateImage();
  Ctx.Window->AfterCommandRefresh();
}

void HideSelection(TEditContext& Ctx) {
  if (Ctx.Window && Ctx.SelectionShown()) Ctx.Window->HideSelection();
}

void SelectTool(TToolNumber Tool) {
  if (TToolPaletteHost* Tools = CurrentToolPaletteHost()) Tools->SelectTool(Tool);
}

// The toolbar's buttons check the clipboard first; the items are off without an image.
bool ClickedOnToolbar() {
  // Toolbar buttons are told from menu items by the "Btn" prefix of their object name. No known
  // sender counts as not the toolbar.
  const TMainForm* Main = MainForm();
  const QAction* Sender = Main ? Main->CommandSender() : nullptr;
  return Sender && Sender->objectName().startsWith("Btn");
}

// The bottom layer's image gives the canvas size, so the document must have at least one layer.
TRect CanvasOf(const TMyImageLayered& Doc) {
  const TBitmap& B = Doc.Layers.GetItem(0).Image;
  return TRect(0, 0, B.Width(), B.Height());
}

// Where "Coller" puts the copy back: the copied area's top-left on the canvas.
void RememberCopiedArea(TEditContext& Ctx, bool Merged) {
  const TRect Canvas = CanvasOf(Ctx.Document);
  TRect R;
  if (Merged) {
    const TSelectionControl* S = Ctx.Selection();
    // A hidden or inverted selection has no useful rectangle, so the whole canvas stands in for
    // it.
    R = S && S->Visible() && !S->Inverted() ? S->SelectionRect() : Canvas;
  } else {
    const TLayerItem& L = *Ctx.Layer();
    // The work rectangle is in layer coordinates. If it misses the layer, nothing is recorded.
    if (!IntersectRect(R, Ctx.WorkRect(), TRect(0, 0, L.Image.Width(), L.Image.Height()))) return;
    // Moves the area from layer to canvas: (10, 10, 50, 40) on a layer at (-20, 5) becomes (-10,
    // 15, 30, 45). Clipping to the canvas then makes the remembered point (0, 15).
    R = TRect(R.Left + L.Position.X, R.Top + L.Position.Y, R.Right + L.Position.X, R.Bottom + L.Position.Y);
  }
  if (!IntersectRect(R, R, Canvas)) return;
  RememberPasteBack(Ctx, TPoint(R.Left, R.Top));
}

// Erase: undo kind 8 on a masked layer (its mask turns transparent), else 7.
void ClearArea(TEditContext& Ctx, const std::string& Name) {
  const TLayerItem* L = Ctx.Layer();
  // The undo step is opened before the pixels are cleared, so that it can keep the state to return
  // to.
  BeginUndoableAction(Ctx, L && !L->Mask.Empty() ? ukMask : ukImage, Name);
  if (TMainForm* Main = MainForm()) Main->ClearWorkArea();
}

// --- the works ---

template <bool Merged, bool Cut>
void Copy(TCommandWork& Work) {
  TEditContext& Ctx = Work.Ctx;
  // A merged copy does not depend on the active layer's pixels, so only the layer copy is checked.
  if (!Merged && Ctx.WarnIfNoPixels()) {
    Work.Stop = true;
    return;
  }
  if (Merged)
    ClipboardData().CopyMerged(Ctx);
  else
    ClipboardData().CopyLayer(Ctx);
  // Before the cut hides the selection, which would widen the work rectangle.
  RememberCopiedArea(Ctx, Merged);
  // The area is cleared while the selection still limits it; hiding the selection first would
  // widen what gets erased.
  if (Cut) {
    ClearArea(Ctx, Work.Name);
    HideSelection(Ctx);
    Repaint(Ctx);
  }
}

// Unlike a cut, this leaves the selection shown and the clipboard untouched.
void Erase(TCommandWork& Work) {
  TEditContext& Ctx = Work.Ctx;
  if (Ctx.WarnIfNoPixels()) {
    Work.Stop = true;
    return;
  }
  ClearArea(Ctx, Work.Name);
  Repaint(Ctx);
}

// 0 the plain paste, 1 the mask, 2 image and mask side by side.
template <int Kind>
void PasteLayer(TCommandWork& Work) {
  TEditContext& Ctx = Work.Ctx;
  if (!ClipboardHasPicture()) {
    // Only the toolbar's plain paste explains why nothing comes; the other ways in stop silently.
    if (Kind == 0 && ClickedOnToolbar()) CheckClipboardImage();
    Work.Stop = true;
    return;
  }
  HideSelection(Ctx);
  if (Ctx.Window) Ctx.Window->UpdateImageViews();
  // The layer count is the test of success: if it has not changed after the paste, the command
  // stops before an undo step is opened.
  const int Before = Ctx.Document.Layers.GetCount();
  const std::string Name = NewLayerName(Ctx);
  if (Kind == 0) PasteAsNewLayer(Ctx, Name);
  else if (Kind == 1) PasteAsMaskLayer(Ctx, Name);
  else PasteImageAndMaskAsNewLayer(Ctx, Name);
  if (Ctx.Document.Layers.GetCount() == Before) {
    Work.Stop = true;
    return;
  }
  SelectTool(ToolLayer);
  // The create item records the new layer, so it opens once the layer exists.
  BeginUndoableAction(Ctx, ukCreateLayer, Work.Name);
  Repaint(Ctx);
}

// Makes a new image instead of changing the current one, so it gets no TCommandWork and has to run
// the command and clipboard checks itself.
void PasteImage() {
  TMainForm* Main = MainForm();
  if (!Main || !Main->CheckCommandAllowed()) return;
  if (ClickedOnToolbar() && !CheckClipboardImage()) return;
  // Lasts until the function returns, and starts only after the checks that may refuse the
  // command.
  TBusy Busy(CurrentCommandHost());
  SelectTool(ToolSelection);
  Main->UpdateImageViews();
  PasteAsNewImage();
}

template <bool Fit>
void PasteInto(TCommandWork& Work) {
  TEditContext& Ctx = Work.Ctx;
  // No empty step: the clipboard is checked before the item opens.
  if (!CheckClipboardImage()) {
    Work.Stop = true;
    return;
  }
  BeginUndoableAction(Ctx, ukImage, Work.Name);
  PasteIntoSelection(Ctx, Fit);
  Repaint(Ctx);
}

void StrokeAndFill(TCommandWork& Work) {
  if (Work.Ctx.WarnIfNoPixels()) {
    Work.Stop = true;
    return;
  }
  // The pixels are not changed here; the form receives the command's name and takes over.
  OpenCRForm(Work.Name);
}

void UseAsPattern(TCommandWork& Work) {
  if (Work.Ctx.WarnIfNoPixels()) {
    Work.Stop = true;
    return;
  }
  UseSelectionAsPattern(Work.Ctx);
}

void FillWithPattern(TCommandWork& Work) {
  TLayerItem& L = Work.Layer;
  // While alpha drawing is active the layer's mask is tiled along with its image; otherwise the
  // mask is left alone. Unlike the works above that change pixels, this one neither opens an undo
  // step nor repaints by itself.
  if (Work.Ctx.IsAlphaDrawActive())
    CurrentPattern.TileOntoLayer(L.Image, &L.Mask, Work.R);
  else
    CurrentPattern.Tile(L.Image, Work.R);
}

// The histories are cleared even without a main window; only the refresh of the status and undo
// commands needs one.
void PurgeHistories() {
  ClearAllUndoHistories();
  TMainForm* Main = MainForm();
  if (!Main) return;
  Main->UpdateStatusInfo();
  Main->UpdateUndoCommands();
}

void PurgeClipboard() {
  ClipboardData().Clear();
  if (TMainForm* Main = MainForm()) Main->UpdateClipboardButtons();
}

// PatternFillable tests for an empty pattern, so filling is not offered again until a new pattern
// is set.
void PurgePattern() { CurrentPattern.Clear(); }

void Histories(TCommandWork&) { OpenHistoForm(); }

constexpr TCommandRoad D = TCommandRoad::Dialog;
constexpr TCommandRoad L = TCommandRoad::Layers;
constexpr TCommandRoad P = TCommandRoad::Pixels;
constexpr TCommandNaming I = TCommandNaming::Item;
// Used for the rows that have a parent caption, such as "Centrer" under "Coller dedans", whose own
// caption says little by itself.
constexpr TCommandNaming Up = TCommandNaming::Parent;

// The toolbar's clipboard buttons keep the shell's rules and run their items' rows.
// Name, caption, parent caption, naming, button, guard, undo kind, work, rule, road, record, Repeat.
const TCommand EditRows[] = {
    {"MenuEditionCouper", "Couper", nullptr, I, nullptr, true, ukImage, Copy<false, true>, Cuttable, L, nullptr, -1},
    {"MenuEditionCopier", "Copier", nullptr, I, nullptr, true, ukImage, Copy<false, false>, Copyable, L, nullptr,
     -1},
    {"MenuEditionCopierFusion", "Copier avec fusion", nullptr, I, nullptr, true, ukImage, Copy<true, false>,
     Mergeable, L, nullptr, -1},
    {"MenuEditionCollerSel", "Coller", nullptr, I, nullptr, true, ukCreateLayer, PasteLayer<0>, PastableLater, L,
     nullptr, -1},
    {"MenuEditionEffacer", "Effacer", nullptr, I, nullptr, true, ukImage, Erase, Cuttable, L, nullptr, -1},
    {"MenuEditionCollerImg", "Coller en tant qu'image", nullptr, I, nullptr, true, ukImage, nullptr, nullptr,
     D, nullptr, -1, nullptr, PasteImage},
    {"MenuEditionCollerIn1", "Centrer", "Coller dedans", Up, nullptr, true, ukImage, PasteInto<false>, PastableInto,
     L, nullptr, -1},
    {"MenuEditionCollerIn2", "Ajuster la taille", "Coller dedans", Up, nullptr, true, ukImage, PasteInto<true>,
     PastableInto, L, nullptr, -1},
    {"MenuEditionCollageMasque2", "Masque", "Collage spécial", Up, nullptr, true, ukCreateLayer, PasteLayer<1>,
     Pastable, L, nullptr, -1},
    {"MenuEditionCollageMasque", "Image et masque associés", "Collage spécial", Up, nullptr, true, ukCreateLayer,
     PasteLayer<2>, Pastable, L, nullptr, -1},
    {"MenuEditionContourRempl", "Contour et remplissage...", nullptr, I, nullptr, true, ukImageMaskPaint,
     StrokeAndFill, Strokable, D, StrokeFillParams, -1},
    {"MenuEditionDetourage", "Détourage optimisé...", nullptr, I, nullptr, true, ukImage, OpenDetourForm,
     CutOutAvailable, D, DetourParams, -1},
    {"MenuEditionMotif", "Utiliser comme motif", nullptr, I, nullptr, true, ukImage, UseAsPattern, Copyable, L,
     nullptr, -1},
    {"MenuEditionRemplirMotif", "Remplir avec le motif", nullptr, I, nullptr, true, ukImageMaskPaint,
     FillWithPattern, PatternFillable, P, nullptr, rkPattern},
    {"MenuPurgerHistorique", "Historiques", nullptr, I, nullptr, false, ukImage, nullptr, nullptr, D, nullptr, -1,
     nullptr, PurgeHistories},
    {"MenuPurgerClipboard", "Presse-papiers", nullptr, I, nullptr, false, ukImage, nullptr, nullptr, D, nullptr, -1,
     nullptr, PurgeClipboard},
    {"MenuPurgerMotif", "Motif", nullptr, I, nullptr, false, ukImage, nullptr, nullptr, D, nullptr, -1, nullptr,
     PurgePattern},
    {"MenuEditionHistoriques", "Historiques...", nullptr, I, nullptr, true, ukImage, Histories, HistoryShown, D,
     nullptr, -1},
};

}  // namespace

// The table is private to this file, so this call is the only way its rows reach the program.
void InstallEditCommands() { AddCommands(EditRows); }
