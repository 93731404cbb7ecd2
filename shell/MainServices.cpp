// The main window's services: what dialogs, tools, documents and plug-ins
// ask of it about the active image window, the command guard, busy and
// status texts, the modal state, dialog registration, the toolbar states and
// the tool cursors.
#include <QAction>
#include <QHash>
#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

#include "document/ActiveDocumentHost.h"
#include "document/DocumentChecks.h"
#include "document/EditContext.h"
#include "document/Calque.h"
#include "document/Commands.h"
#include "document/LastFilter.h"
#include "document/MyImageLayered.h"
#include "document/SelMask.h"
#include "document/SelectionControl.h"
#include "document/ToolPaletteHost.h"
#include "document/UndoItems.h"
#include "document/UndoList.h"
#include "document/UndoRoad.h"
#include "document/PathControl.h"
#include "document/PaletteColors.h"
#include "document/ui/ImageViewWidget.h"
#include "document/ui/LayerNavigatorWidget.h"
#include "document/ui/NewImgForm.h"
#include "formats/hub/BmpOE2.h"
#include "platform/Clipboard.h"
#include "platform/Text.h"
#include "platform/qt/Controls.h"
#include "platform/qt/QtCursors.h"
#include "raster/pixels/FilterEvent.h"
#include "shell/ExplorerLink.h"
#include "shell/MainForm.h"
#include "shell/SlideShow.h"
#include "shell/ToolPaletteWindow.h"

#include "shell/PluginHostLink.h"
#include "shell/ActiveEditContext.h"
#include "shell/MainRules.h"
#include "widgets/LibLang.h"
#include "widgets/DlgEx.h"
#include "widgets/DlgMain.h"
#include "widgets/FoncUtils.h"
#include "widgets/LangEntries.h"
#include "widgets/MyMsgDlg.h"
#include "widgets/SpecialEdit.h"

namespace {

// TColor keeps red in its low byte and blue in bits 16 to 23, while the rows hold blue, green,
// red, so the bytes are swapped once here: 0x0000FF (red) is written as 00, 00, FF. Right and
// Bottom are exclusive. Nothing is clipped, so the rectangle must lie inside a bitmap of three
// bytes per pixel.
void FillRect24(TBitmap& b, const TRect& r, TColor c) {
  const uint8_t bgr[3] = {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
  for (int y = r.Top; y < r.Bottom; ++y) {
    uint8_t* p = b.ScanLine(y) + 3 * r.Left;
    for (int x = r.Left; x < r.Right; ++x, p += 3) std::copy(bgr, bgr + 3, p);
  }
}

// Recognises the buttons by object name, so renaming one in the form takes it out of the zoom rule
// of CheckCommandAllowed. A null sender counts as an ordinary command.
bool IsZoomButton(const QObject* sender) {
  if (!sender) return false;
  const QString n = sender->objectName();
  return n == "BtnZoomPlus" || n == "BtnZoomMoins" || n == "BtnZoom100" || n == "BtnZoomAuto";
}

}  // namespace

// --- accessors ---

TNewImgForm* TMainForm::GetActiveImageWindow() const { return FMdiArea ? CurrentImageWindow() : nullptr; }

// The pointer leads into the active window's own document, so it is valid only as long as that
// window lives. Null means that no image window is active.
TMyImageLayered* TMainForm::GetActiveImage() {
  TNewImgForm* w = GetActiveImageWindow();
  return w ? &w->Image() : nullptr;
}

TBitmap* TMainForm::GetActiveLayerBitmap() {
  TMyImageLayered* d = GetActiveImage();
  TLayerItem* l = d ? d->GetActiveLayer() : nullptr;
  return l ? &l->Image : nullptr;
}

// A layer without a mask still gives a non-null pointer, to an empty bitmap. Callers must test
// Empty() as well, as ActiveLayerHasMask does.
TBitmap* TMainForm::GetActiveLayerMask() {
  TMyImageLayered* d = GetActiveImage();
  TLayerItem* l = d ? d->GetActiveLayer() : nullptr;
  return l ? &l->Mask : nullptr;
}

// The background is layer 0. The count is tested first because a document may have no layers yet.
TBitmap* TMainForm::GetBackgroundBitmap() {
  TMyImageLayered* d = GetActiveImage();
  return d && d->Layers.GetCount() > 0 ? &d->Layers.GetItem(0).Image : nullptr;
}

TLayerNavigator* TMainForm::GetLayerNavigator() {
  TNewImgForm* w = GetActiveImageWindow();
  return w ? &w->Navigator() : nullptr;
}

TSelectionControl* TMainForm::GetSelectionControl() {
  TNewImgForm* w = GetActiveImageWindow();
  return w ? &w->Selection() : nullptr;
}

TUndoList* TMainForm::GetUndoList() {
  TNewImgForm* w = GetActiveImageWindow();
  return w ? &w->UndoList() : nullptr;
}

// The limit is exclusive: a ColorCount of 256 is still a palette image, and 257 or more counts as
// true colour.
bool TMainForm::IsTrueColor() {
  TMyImageLayered* d = GetActiveImage();
  return d && d->ColorCount > 256;
}

// With false, only the presence of a mask on layer 0 counts. With true, the answer comes from the
// document-level function of the same name, which the leading :: selects over this method.
bool TMainForm::IsBackgroundTransparent(bool includeHiddenOrFaded) {
  TMyImageLayered* d = GetActiveImage();
  if (!d || d->Layers.GetCount() == 0) return false;
  return includeHiddenOrFaded ? ::IsBackgroundTransparent(*d) : !d->Layers.GetItem(0).Mask.Empty();
}

bool TMainForm::ActiveLayerHasMask() {
  const TBitmap* m = GetActiveLayerMask();
  return m && !m->Empty();
}

bool TMainForm::IsAlphaDrawActive() { return FSettings.AlphaDraw && ActiveLayerHasMask(); }

std::string TMainForm::GetActiveFileName() {
  TNewImgForm* w = GetActiveImageWindow();
  return w ? w->FileName : std::string();
}

bool TMainForm::GetHasSelection() {
  TNewImgForm* w = GetActiveImageWindow();
  return w && w->HasSelection;
}

// The flag belongs to the window, so it is dropped when none is active. The button is refreshed
// either way, because its rule also depends on there being an image.
void TMainForm::SetHasSelection(bool flag) {
  if (TNewImgForm* w = GetActiveImageWindow()) w->HasSelection = flag;
  RefreshButton("BtnSelection");
}

int TMainForm::GetColorCount() {
  TMyImageLayered* d = GetActiveImage();
  return d ? d->ColorCount : 0;
}

// Only the stored count changes; no pixel is converted here. IsTrueColor reads this count, so it
// must agree with the bitmaps.
void TMainForm::SetColorCount(int count) {
  if (TMyImageLayered* d = GetActiveImage()) d->ColorCount = count;
}

bool TMainForm::SelectionShown() {
  TSelectionControl* s = GetSelectionControl();
  return s && s->Visible();
}

// Without a visible selection the whole image is the work area, which is a plain rectangle. Past
// that test the selection control is known to exist, so it is used without a null check.
bool TMainForm::IsPlainRectTrueColor() {
  if (!IsTrueColor()) return false;
  if (!SelectionShown()) return true;
  const TSelectionControl* s = GetSelectionControl();
  return !s->Inverted() && s->Shape() == ssRect;
}

bool TMainForm::ClipboardHasImage(bool requireTrueColorImage) {
  return ClipboardHasPicture() && (!requireTrueColorImage || IsTrueColor());
}

// --- commands on the active document ---

void TMainForm::ClipResultToSelection(int smoothMode) {
  if (auto ctx = ::ActiveEditContext()) RestoreOutsideSelection(*ctx, smoothMode);
}

void TMainForm::RestoreFromSnapshot() {
  if (auto ctx = ::ActiveEditContext()) ::RestoreFromSnapshot(*ctx);
}

// The view and the undo commands are refreshed even when there was no context to cancel, so menus
// and buttons are brought up to date in that case too.
void TMainForm::CancelCommand(bool restore) {
  if (auto ctx = ::ActiveEditContext()) ::CancelCommand(*ctx, restore);
  InvalidateImage();
  UpdateUndoCommands();
}

// Ends a command. The two before-copies released here are shared with the contexts that
// EditContext hands out, so anything that still needs the earlier pixels, such as a restore, has
// to run first.
void TMainForm::AfterCommandRefresh() {
  SetProgressPasses(1);
  if (TNewImgForm* w = GetActiveImageWindow()) w->Navigator().UpdateThumbnail(w->Image().ActiveIndex);
  FBeforeImage = TBitmap();
  FBeforeMask = TBitmap();
}

void TMainForm::InvalidateImage() {
  if (TMyImageLayered* d = GetActiveImage()) d->Invalidate();
}

// Clears in one of two ways: a layer without a mask has its pixels painted over, a layer with a
// mask keeps its pixels and has the mask whitened instead.
void TMainForm::ClearWorkArea() {
  TMyImageLayered* d = GetActiveImage();
  TLayerItem* layer = d ? d->GetActiveLayer() : nullptr;
  if (!layer) return;
  TRect r;
  // The fills and row loops below do no clipping, so the work rectangle is cut to the layer first.
  // When the two do not meet there is nothing to clear.
  if (!IntersectRect(r, GetWorkRect(), TRect{0, 0, layer->Image.Width(), layer->Image.Height()})) return;
  const TBitmap& background = d->Layers.GetItem(0).Image;
  const bool keyed = background.Transparent();
  if (layer->Mask.Empty()) {
    const TColor fill = keyed ? background.TransparentColor() : GetPaletteColor(true);
    // The whole rectangle is filled whatever the selection's shape; ClipResultToSelection then
    // brings back what lies outside the selection. The fill therefore has to come first.
    FillRect24(layer->Image, r, fill);
    ClipResultToSelection(keyed ? 0 : 2);
    return;
  }
  const TSelectionControl* s = GetSelectionControl();
  // A plain rectangular selection needs no coverage mask, since the work rectangle describes it
  // fully. Only an inverted or non-rectangular one takes the slower blend.
  const bool shaped = s && s->Visible() && (s->Inverted() || s->Shape() != ssRect);
  if (shaped) {
    // White is mixed into the mask where the (smoothed) selection covers.
    const bool smooth = SelectionSmoothing() != 0;
    // The selection mask covers just r, so its row 0 belongs to layer row r.Top and its first byte
    // to column r.Left. The context cannot be null here, because an active layer was found above.
    std::unique_ptr<TBitmap> sel = SelectionMaskForRect(*ActiveEditContext(), r, true, smooth);
    if (!sel) return;
    for (int y = r.Top; y < r.Bottom; ++y) {
      uint8_t* m = layer->Mask.ScanLine(y) + 3 * r.Left;
      const uint8_t* k = sel->ScanLine(y - r.Top);
      // Moves the mask byte towards 255 in proportion to the coverage; the 127 rounds to nearest.
      // A mask byte of 100 stays 100 at coverage 0, becomes 178 at 128 (155 * 128 / 255 is about
      // 78) and 255 at full coverage, so the sum cannot overflow.
      for (int x = 0; x < 3 * (r.Right - r.Left); ++x) m[x] = uint8_t(m[x] + ((255 - m[x]) * k[x] + 127) / 255);
    }
  } else {
    FillRect24(layer->Mask, r, clWhite);
  }
}

// The caller's colour is replaced only when the dialog is accepted; after a cancel it keeps its
// value.
bool TMainForm::ExecuteColorDialog(TColor& color) {
  QColorDialog dialog(ToQColor(color), this);
  dialog.setObjectName("GlobalColorDialog");
  if (!ShowModalDialog(&dialog)) return false;
  const QColor q = dialog.currentColor();
  // Packs red into the low byte, the order FillRect24 expects: red 0x12, green 0x34, blue 0x56
  // give 0x563412.
  color = TColor(q.red() | (q.green() << 8) | (q.blue() << 16));
  return true;
}

// Runs the dialog between BeginModalState and EndModalState. Meanwhile the modal depth is above
// zero, so AcceptsShortcuts refuses and UpdateToolCursor treats the window as blocked.
bool TMainForm::ShowModalDialog(QDialog* dialog) {
  if (DialogAlphaBlend) UpdateImageViews();
  BeginModalState();
  // The program's own forms run their own modal loop and answer a modal result.
  auto* form = qobject_cast<TForm*>(dialog);
  const bool ok = form ? form->ShowModal() == mrOk : dialog->exec() == QDialog::Accepted;
  EndModalState();
  return ok;
}

// True means that closing is under way, not that the window is gone: deleteLater destroys it once
// control is back in the event loop. False means that a plug-in is loaded or that the save
// question was not passed.
bool TMainForm::CloseImageWindow(TNewImgForm& window, bool noPrompt) {
  // A plug-in's run holds a context over its document.
  if (PluginLoaded()) return false;
  if (!noPrompt && !window.AskSaveChanges()) return false;
  window.SubWindow()->deleteLater();
  // The window leaves the program-wide list when it is destroyed.
  QObject* context = new QObject(this);
  // This helper object carries the connection below. As a child of the main window it takes the
  // connection with it if the main window goes first, and the name lets it be found among the
  // children.
  context->setObjectName(CloseWatchName);
  connect(window.SubWindow(), &QObject::destroyed, context, [this, context] {
    context->deleteLater();
    // Commands and status are refreshed here only after the last image window has gone.
    if (!FDestroyed && ImageWindows().empty()) {
      UpdateCommandStates();
      UpdateStatusInfo();
    }
  });
  return true;
}

void TMainForm::ResetAfterImageChange() {
  TNewImgForm* w = GetActiveImageWindow();
  if (!w) return;
  // The selection is hidden before its shape is set back to a rectangle further down.
  if (w->Selection().Visible()) HideSelection();
  SetZoomFromBox(true, true);
  UpdateStatusInfo();
  // Written directly instead of through SetHasSelection, which is why BtnSelection is refreshed by
  // hand two lines below.
  w->HasSelection = false;
  w->Selection().SetShape(ssRect);
  RefreshButton("BtnSelection");
  ClearMousePositionStatus();
  // The background becomes the active layer before the navigator rebuilds its list, so that the
  // rebuild sees the new index.
  w->Image().SetActiveIndex(0);
  w->Navigator().RefreshLayers(true);
  FreeRememberedPath();
}

// --- status, busy and modal state ---

void TMainForm::SetStatusText(const std::string& text) {
  std::string t = text;
  // The ready text and texts ending in "%", such as "45%", are shown as they are. Other texts may
  // come from a menu item and are turned into a caption. The empty test has to stand before
  // back(), which is undefined on an empty string.
  if (t != UiTextTable.GetTrStaReady && !t.empty() && t.back() != '%') t = MenuTextToCaption(t, 1);
  FStatusPanels[0]->setText(QStr(t));
  // repaint draws at once, whereas a queued update would wait for the event loop, which a long
  // command does not return to until it is done.
  FStatusPanels[0]->repaint();
}

void TMainForm::BeginBusy(const std::string& text, bool hourglass) {
  SetStatusText(text.empty() ? UiTextTable.GetTrStaProcessing : text);
  // A slide show keeps its own pointer (hidden while idle).
  if (!hourglass || SlideShowRunning()) return;
  HideBrushOutline();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Tells EndBusy that an override cursor was set and has to be taken off Qt's cursor stack again.
  FBusyCursor = true;
}

// Puts back what a long command may have left behind: a running progress is ended first, then the
// pass count, kept start time and progress data are reset. It can also run when BeginBusy set no
// hourglass.
void TMainForm::EndBusy() {
  if (IsProgressRunning()) FilterProgress(fpsEnd, 0);
  SetProgressPasses(1);
  KeepProgressStartTime(false);
  SetProgressData(nullptr);
  TExplorerLink* explorer = CurrentExplorerLink();
  // An explorer scan may outlast the command, so its text is shown in place of the ready text
  // while it runs.
  const bool exploring = explorer && explorer->IsExplorerScanning();
  FStatusPanels[0]->setText(QStr(exploring ? UiTextTable.GetTrStaExploring : UiTextTable.GetTrStaReady));
  FStatusPanels[0]->repaint();
  // Restoring only when the flag is set keeps this from removing an override cursor that BeginBusy
  // did not set.
  if (FBusyCursor) {
    FBusyCursor = false;
    QApplication::restoreOverrideCursor();
  }
  // BeginBusy hid the brush outline; refreshing the tool cursor brings it back where the tool
  // wants one.
  if (!SlideShowRunning()) RefreshToolCursor();
}

void TMainForm::ShowMousePosition(TPoint imagePoint) {
  // The status panels must not be touched once the window is being torn down.
  if (FDestroyed) return;
  FStatusPanels[2]->setText(QStr(Format("X:Y = %d:%d", {imagePoint.X, imagePoint.Y})));
  FStatusPanels[2]->repaint();
}

void TMainForm::ClearMousePositionStatus() {
  if (!FDestroyed) FStatusPanels[2]->clear();
}

void TMainForm::UpdateStatusInfo() {
  TMyImageLayered* d = GetActiveImage();
  if (!d || d->Layers.GetCount() == 0) {
    FStatusPanels[0]->setText(QStr(UiTextTable.GetTrStaReady));
    for (int i = 1; i <= 3; ++i) FStatusPanels[size_t(i)]->clear();
    // Entry 0 is the automatic fit, which is what the box shows when there is no image.
    if (FEdiZoom) FEdiZoom->SetItemIndex(0);
    return;
  }
  // The size shown is that of the background layer, whichever layer is active.
  const TBitmap& b = d->Layers.GetItem(0).Image;
  FStatusPanels[1]->setText(QStr(SizeStatusText(b.Width(), b.Height(), IsBackgroundTransparent(true),
                                                IsTrueColor(), d->ColorCount)));
  TSelectionControl* s = GetSelectionControl();
  // Panel 3 has one text for several sources, taken in this order: the visible selection, the path
  // or transformation being edited, the bounds of the active layer under the layer tool, and last
  // the file name.
  if (s && s->Visible())
    ShowRectStatus(s->SelectionRect());
  else if (FOverlayEditMode != 0 && FOverlayRect)
    ShowRectStatus(FOverlayRect());
  else if (CurrentToolPaletteHost() && CurrentToolPaletteHost()->IsLayerToolActive())
    ShowLayerBoundsStatus();
  else
    FStatusPanels[3]->setText(QStr(GetActiveFileName()));
  if (FEdiZoom) FEdiZoom->update();
}

void TMainForm::ShowRectStatus(TRect rect) {
  TMyImageLayered* d = GetActiveImage();
  const bool shown = SelectionShown();
  const bool drawing = d && d->IsDrawing();
  // A rectangle is shown only while something on screen stands for it: a selection, an overlay
  // edit or a drawing in progress. Other calls leave the panel alone.
  if (!shown && FOverlayEditMode == 0 && !drawing) return;
  int mode = 0;
  if (FOverlayEditMode == 1) mode = 1;
  // A path without vertices has no bounds.
  if (FOverlayEditMode == 2) mode = rect.IsEmpty() ? 2 : 1;
  FStatusPanels[3]->setText(QStr(RectStatusText(rect, mode)));
  FStatusPanels[3]->repaint();
}

void TMainForm::ShowLayerBoundsStatus() {
  TMyImageLayered* d = GetActiveImage();
  const TLayerItem* l = d ? d->GetActiveLayer() : nullptr;
  if (!l) return;
  // The tool is tested again because ShowLayerBoundsFlag alone is also enough to show the bounds,
  // without the layer tool.
  const bool layerTool = CurrentToolPaletteHost() && CurrentToolPaletteHost()->IsLayerToolActive();
  if (!layerTool && !ShowLayerBoundsFlag) return;
  // For adjustment and colour fill layers the file name is shown in place of any bounds.
  if (l->Kind == lkAdjustment || l->Kind == lkColorFill) {
    FStatusPanels[3]->setText(QStr(GetActiveFileName()));
    return;
  }
  const TRect b = l->GetBounds();
  FStatusPanels[3]->setText(QStr(RectStatusText(b, 1)));
}

std::string TMainForm::GetCommandCaption(const QAction* item) const {
  return item ? CleanMenuCaption(StdStr(item->text())) : std::string();
}

// Modal states nest, so they are counted. The count goes up before the cursor is refreshed,
// because UpdateToolCursor reads it to decide whether the tool is blocked.
void TMainForm::BeginModalState() {
  ++FModalDepth;
  ClearMousePositionStatus();
  RefreshToolCursor();
}

void TMainForm::EndModalState() {
  // The count stops at zero, so a surplus call cannot leave it negative and hide a later modal
  // state.
  if (FModalDepth > 0) --FModalDepth;
  RefreshToolCursor();
}

void TMainForm::HideBrushOutline() {
  if (TNewImgForm* w = GetActiveImageWindow()) w->BrushCursor().HideOutline(false);
}

// Gathers the state of the window and palette into a TCursorContext, lets ToolCursorFor decide and
// applies the answer. The brush outline is hidden first and comes back only if the choice asks for
// it.
void TMainForm::UpdateToolCursor(TNewImgForm& window) {
  window.BrushCursor().HideOutline(false);
  TCursorContext c;
  c.ActiveWindow = &window == GetActiveImageWindow();
  c.AttachedDialog = FAttachedDialog != nullptr;
  c.Blocked = FActiveToolDialog != nullptr || FModalDepth > 0 || !FForeground;
  TMyImageLayered& d = window.Image();
  c.LineMode = d.SelectionMode == smLine;
  c.CursorEx = FSettings.CursorEx;
  c.PolygonShape = d.SelShape() == ssPolygon;
  c.MultiLine = d.MultiLine;
  if (TToolPaletteHost* t = CurrentToolPaletteHost()) {
    // The cursor asks fill before the wand, unlike a press.
    constexpr TToolNumber order[] = {ToolRemplir, ToolMagic, ToolCloneOriginPick, ToolPinceau1, ToolGoutte,
                                     ToolDoigt, ToolRetouche, ToolAero, ToolTampon, ToolPatternClone,
                                     ToolDeform, ToolArt, ToolNozzle};
    // The first match wins: pipette, scroll, layer tool, then the tools in the order above. When
    // none matches, or there is no palette, the context keeps its default, the selection tool.
    if (t->IsToolActive(ToolPipette)) {
      c.Tool = ToolPipette;
    } else if (t->IsToolActive(ToolScroll)) {
      c.Tool = ToolScroll;
    } else if (t->IsLayerToolActive()) {
      c.Tool = ToolLayer;
    } else {
      for (TToolNumber tool : order)
        if (t->IsToolActive(tool)) {
          c.Tool = tool;
          break;
        }
    }
  }
  const TCursorChoice choice = ToolCursorFor(c);
  // Only the active window's choice is remembered; other windows get their cursors without
  // changing the record.
  if (c.ActiveWindow) FToolCursors = {choice.Image, choice.Default};
  d.SetImgCursor(TCursor(choice.Image));
  d.SetDefaultCursor(TCursor(choice.Default));
  if (choice.ShowOutline) window.BrushCursor().ShowOutline(false);
}

// Derives from the palette what a mouse press on the image does and whether the selection control
// reacts. It has to run again whenever the tool, the tool dialog or the selection modifier
// changes.
void TMainForm::UpdateImageToolMode() {
  TMyImageLayered* d = GetActiveImage();
  if (!d) return;
  TToolPaletteHost* t = CurrentToolPaletteHost();
  const bool layerTool = t && t->IsLayerToolActive();
  const bool wand = t && t->IsToolActive(ToolMagic);
  // Without a palette the selection tool is the one in use.
  bool otherTool = false;
  if (t)
    for (TToolNumber tool : MouseTools)
      if (tool != ToolMagic && t->IsToolActive(tool)) otherTool = true;
  TToolPaletteWindow* palette = CurrentToolPaletteWindow();
  const bool lineMode = palette && palette->IsLineToolActive();
  // The selection tool has no test of its own: it is in use when no layer tool, wand, other mouse
  // tool or line tool is.
  const bool selectionTool = !layerTool && !wand && !otherTool && !lineMode;
  const bool modifier = FSelectionModifier != 0;
  // The selection control is passive while a modifier is at work, a tool dialog is open, or the
  // tool is none of layer, selection and wand. With a brush, for example, it is passive and the
  // mode below becomes smNone.
  const bool passive = modifier || FActiveToolDialog != nullptr || !(layerTool || selectionTool || wand);
  if (lineMode) {
    d->SelectionMode = smLine;
  } else if (layerTool) {
    d->SelectionMode = smMoveLayer;
  } else if (wand) {
    d->SelectionMode = smNone;
  } else {
    // A modifier keeps the shape mode although the control is passive. A tool dialog over the
    // selection tool, without a modifier, gives smNone.
    d->SelectionMode = !passive || modifier ? smShape : smNone;
  }
  // Depends on the tool alone, so opening a tool dialog does not change it.
  d->KeyScroll = selectionTool || (t && t->IsToolActive(ToolScroll));
  if (TSelectionControl* s = GetSelectionControl()) s->SetPassive(passive);
}

// --- dialog registration ---

void TMainForm::EnableOthers(bool enabled, bool includeMain) {
  if (includeMain) setEnabled(enabled);
  // The palette and the explorer are looked up by object name among the children; one that does
  // not exist is passed over.
  for (const char* name : {"OutilsForm", "ExploreForm"})
    if (QWidget* w = findChild<QWidget*>(name)) w->setEnabled(enabled);
}

void TMainForm::SetActiveToolDialog(QWidget* dialog) {
  // Setting the same dialog again does nothing. In particular, clearing when none is open does not
  // pull the focus to the main window.
  if (dialog == FActiveToolDialog) return;
  // Stored before the calls below, because UpdateImageToolMode and RefreshToolCursor both read it.
  FActiveToolDialog = dialog;
  UpdateImageToolMode();
  if (dialog) ClearMousePositionStatus();
  RefreshToolCursor();
  if (dialog) {
    // The active image window stays usable, so the dialog's tool can work on it; only the others
    // are disabled.
    if (TNewImgForm* w = GetActiveImageWindow()) w->DisableOtherWindows();
  } else {
    EnableAllImageWindows();
  }
  EnableOthers(dialog == nullptr, false);
  if (!dialog) activateWindow();
}

void TMainForm::SetAttachedDialog(QWidget* dialog) {
  if (dialog == FAttachedDialog) return;
  // Stored first, since the cursor refresh inside SetActiveToolDialog also asks whether a dialog
  // is attached. Null clears both pointers.
  FAttachedDialog = dialog;
  SetActiveToolDialog(dialog);
}

// A non-null call raises the modal depth by one and a null call lowers it, so setting and clearing
// must come in pairs. Unlike SetActiveToolDialog, it also disables the menu bar.
void TMainForm::SetModalLikeDialog(QWidget* dialog) {
  FModalLikeDialog = dialog;
  menuBar()->setEnabled(dialog == nullptr);
  EnterDialogState(dialog != nullptr);
}

void TMainForm::EnterDialogState(bool entering) {
  EnableOthers(!entering, false);
  if (entering) {
    BeginModalState();
  } else {
    EndModalState();
    activateWindow();
  }
}

void TMainForm::SetBatchDialog(QWidget* dialog) {
  if (dialog == FActiveToolDialog && dialog == FBatchDialog) return;
  FBatchDialog = dialog;
  // Set directly and not through SetActiveToolDialog, which would leave the active image window
  // enabled. Here the loop below disables all of them together with their navigators.
  FActiveToolDialog = dialog;
  for (TNewImgForm* w : ImageWindows()) {
    w->SubWindow()->setEnabled(dialog == nullptr);
    w->NavigatorWidget().setEnabled(dialog == nullptr);
  }
  // A read-only zoom box also makes CheckCommandAllowed refuse the zoom buttons, which an ordinary
  // tool dialog leaves usable.
  if (FEdiZoom) FEdiZoom->SetReadOnly(dialog != nullptr);
  EnterDialogState(dialog != nullptr);
}

// --- command states, guard and recent files ---

void TMainForm::UpdateUndoCommands() {
  TUndoList* u = GetUndoList();
  // Without a window both items are null: undo and redo are disabled and their captions shrink to
  // the bare word, with no command name after it.
  const TUndoBmpItem* current = u ? u->GetCurrentItem() : nullptr;
  const TUndoBmpItem* next = u ? u->GetNextItem() : nullptr;
  auto caption = [](const std::string& word, const TUndoBmpItem* item) {
    return item ? word + " " + item->Name : word;
  };
  QAction* undo = MenuItem("MenuEditionUndo");
  QAction* redo = MenuItem("MenuEditionRedo");
  const std::string undoText = caption(UiTextTable.GetTrMnuUndo, current);
  const std::string redoText = caption(UiTextTable.GetTrMnuRedo, next);
  if (undo) {
    undo->setEnabled(current != nullptr && HasCommand(undo));
    undo->setText(QStr(undoText));
  }
  if (redo) {
    redo->setEnabled(next != nullptr && HasCommand(redo));
    redo->setText(QStr(redoText));
  }
  RefreshButton("BtnUndo");
  SetButtonHint("BtnUndo", undoText, undo);
  RefreshButton("BtnRedo");
  SetButtonHint("BtnRedo", redoText, redo);
  // The history is worth opening when there is a step in either direction.
  if (QAction* h = MenuItem("MenuEditionHistoriques")) h->setEnabled(HasCommand(h) && (current || next));
  // The save button depends on whether the image is modified, and that can change with an undo
  // step.
  RefreshButton("BtnEnregistrer");
}

// An action and a widget may carry the same object name, so both kinds are searched. The shortcut
// is appended after setToolTip, which replaces the whole text.
void TMainForm::SetButtonHint(const char* name, const std::string& text, const QAction* item) {
  for (QAction* a : findChildren<QAction*>(name)) {
    a->setToolTip(QStr(text));
    AppendShortcutToHint(a, item, "");
  }
  for (QWidget* w : findChildren<QWidget*>(name)) {
    w->setToolTip(QStr(text));
    AppendShortcutToHint(w, item, "");
  }
}

void TMainForm::UpdateCommandStates() {
  UpdateUndoCommands();
  UpdateToolbarStates();
  if (TPluginHostLink* plugins = CurrentPluginHostLink()) plugins->EnableButtons();
}

// Without an image only the printer flag is filled in, and the remaining fields keep their
// defaults, which the toolbar rules read as nothing available.
TToolbarContext TMainForm::ToolbarContext() {
  TToolbarContext c;
  TMyImageLayered* d = GetActiveImage();
  const TLayerItem* l = d ? d->GetActiveLayer() : nullptr;
  c.Image = d && l && d->Layers.GetCount() > 0;
  if (c.Image) {
    const TLayerItem& b = d->Layers.GetItem(0);
    c.TrueColor = IsTrueColor();
    c.LayerEditable = !l->Locked && l->Visible;
    c.PictureLayer = l->Kind == lkBitmap;
    c.NoTransparentColor = !b.Image.Transparent();
    c.BackgroundUnlocked = !b.Locked;
    c.BackgroundTransparent = IsBackgroundTransparent(true);
    c.HasSelectionFlag = GetHasSelection();
    c.ActiveLayerHasMask = !l->Mask.Empty();
    c.LayerCount = d->Layers.GetCount();
    // Directions 0 and 2 merely ask whether a larger or smaller step exists; -1 means that the end
    // of the zoom range is reached.
    c.ZoomIn = ZoomStepTarget(d->GetZoom(), 0) >= 0;
    c.ZoomOut = ZoomStepTarget(d->GetZoom(), 2) >= 0;
    c.ZoomBoxIndex = FEdiZoom ? FEdiZoom->ItemIndex() : 0;
  }
  c.PrinterInstalled = FPrintingPossible;
  return c;
}

// Answers for a single button. A command row is tried first, by button and then by name; after
// that come the buttons with rules of their own, and last the table from ToolbarStates. An unknown
// name gives false, so such a button is disabled.
bool TMainForm::ButtonRule(const std::string& name) {
  // A row keyed by its button has the button's name.
  const TCommand* row = FindCommandByButton(name);
  if (!row) row = FindCommand(name);
  if (row) {
    const std::unique_ptr<TEditContext> edit = ActiveEditContext();
    return CommandRunnable(*row, edit.get());
  }
  TMyImageLayered* d = GetActiveImage();
  const TLayerItem* l = d ? d->GetActiveLayer() : nullptr;
  if (name == "BtnUndo" || name == "BtnRedo") {
    const TUndoList* u = GetUndoList();
    return u && (name == "BtnUndo" ? u->GetCurrentItem() : u->GetNextItem()) != nullptr;
  }
  if (name == "BtnEnregistrer") {
    const TNewImgForm* w = GetActiveImageWindow();
    return w && w->IsImageModified();
  }
  if (name == "BtnCopier") return l && l->Kind == lkBitmap && l->Visible;
  if (name == "BtnCollerSel") {
    // Pasting as a selection needs a true-colour image whose background has no transparent colour;
    // pasting as a new image asks only for a picture in the clipboard.
    const bool keyed = d && d->Layers.GetCount() > 0 && d->Layers.GetItem(0).Image.Transparent();
    return ClipboardHasImage(true) && !keyed;
  }
  if (name == "BtnCollerImg") return ClipboardHasImage(false);
  for (const TNamedState& s : ToolbarStates(ToolbarContext()))
    if (name == s.Name) return s.Enabled;
  return false;
}

void TMainForm::SetButtonEnabled(const std::string& name, bool rule) {
  const QString n = QStr(name);
  // A button runs nothing until it or its menu item has a command.
  for (QAction* a : findChildren<QAction*>(n)) a->setEnabled(rule && (HasCommand(a) || HasCommand(CommandOwner(a))));
  // Plain widgets follow the rule alone; the command test above applies to actions only.
  for (QWidget* w : findChildren<QWidget*>(n)) w->setEnabled(rule);
}

// Collects the rules first and applies them afterwards. Where a name occurs more than once, the
// later entry wins, so the command rows override the table from ToolbarStates.
void TMainForm::UpdateToolbarStates() {
  std::vector<std::pair<QString, bool>> states;
  for (const TNamedState& s : ToolbarStates(ToolbarContext())) states.emplace_back(QString(s.Name), s.Enabled);
  // One context serves all rows below, instead of a new one for each button as in ButtonRule.
  const std::unique_ptr<TEditContext> edit = ActiveEditContext();
  for (const TCommand* row : Commands())
    if (row->Button) states.emplace_back(QString(row->Button), CommandRunnable(*row, edit.get()));
  for (const TCommand* row : FButtonRows) states.emplace_back(QString(row->Name), CommandRunnable(*row, edit.get()));
  // As SetButtonEnabled for each, in order, with one walk over the form's
  // objects instead of two for every button (this runs at each window change).
  QHash<QString, std::vector<QAction*>> actions;
  QHash<QString, std::vector<QWidget*>> widgets;
  for (QObject* o : findChildren<QObject*>()) {
    if (o->objectName().isEmpty()) continue;
    if (auto* a = qobject_cast<QAction*>(o)) actions[o->objectName()].push_back(a);
    else if (auto* w = qobject_cast<QWidget*>(o)) widgets[o->objectName()].push_back(w);
  }
  for (const auto& [name, rule] : states) {
    if (auto it = actions.constFind(name); it != actions.cend())
      for (QAction* a : *it) a->setEnabled(rule && (HasCommand(a) || HasCommand(CommandOwner(a))));
    if (auto it = widgets.constFind(name); it != widgets.cend())
      for (QWidget* w : *it) w->setEnabled(rule);
  }
  // Runs after the loop, so that for these three buttons the answer of ButtonRule, which looks at
  // the clipboard, is the last one applied.
  UpdateClipboardButtons();
  if (TExplorerLink* explorer = CurrentExplorerLink(); explorer && explorer->IsExplorerVisible())
    explorer->UpdateFolderButtons(false);
}

void TMainForm::UpdateClipboardButtons() {
  for (const char* name : {"BtnCopier", "BtnCollerSel", "BtnCollerImg"}) RefreshButton(name);
}

void TMainForm::EnableSelectionButton() {
  RefreshButton("BtnSelection");
  if (TPluginHostLink* plugins = CurrentPluginHostLink()) plugins->EnableButtons();
}

// Guards a command before it runs. A drawing in progress refuses everything, zoom buttons pass
// unless the zoom box is read-only, and other commands need that no tool dialog is open. A refusal
// is explained for a transformation or path edit and otherwise just beeps.
bool TMainForm::CheckCommandAllowed(const QObject* sender) {
  TMyImageLayered* d = GetActiveImage();
  bool allowed;
  if (d && d->IsDrawing())
    allowed = false;
  else if (IsZoomButton(sender))
    allowed = !(FEdiZoom && FEdiZoom->ReadOnly());
  else
    allowed = FActiveToolDialog == nullptr;
  if (allowed) return true;
  if (FOverlayEditMode == 1)
    ShowMessageBox(UiTextTable.GetTrDlgGlb6, mtWarning, mbOK);
  else if (FOverlayEditMode == 2)
    ShowMessageBox(UiTextTable.GetTrDlgPath1, mtWarning, mbOK);
  else
    QApplication::beep();
  return false;
}

// --- the interfaces served to the lower layers ---

std::unique_ptr<TEditContext> TMainForm::EditContext(TNewImgForm& window) {
  // The context works on the window's own navigator and undo list, so it must not outlive the
  // window.
  auto ctx = std::make_unique<TEditContext>(window.Navigator(), window.UndoList());
  ctx->Window = this;
  ctx->Interactive = true;
  ctx->AlphaDraw = FSettings.AlphaDraw;
  ctx->AutoExpandLayer = FSettings.AutoExpandLayer;
  ctx->Smoothing = SelectionSmoothing();
  // One pair for every window: a command, its preview and the fade read the same copies.
  ctx->ShareBeforeCopies(FBeforeImage, FBeforeMask);
  return ctx;
}

std::unique_ptr<TEditContext> TMainForm::ActiveEditContext() {
  TNewImgForm* w = GetActiveImageWindow();
  return w ? EditContext(*w) : nullptr;
}

// To be called only from inside a catch block: the bare throw raises the current exception again
// to learn its type, and without one the program would terminate. Exceptions not derived from
// std::exception get the general error text.
void ReportCommandException() {
  try {
    throw;
  } catch (const std::exception& e) {
    ShowMessageBox(e.what(), mtError, mbOK);
  } catch (...) {
    ShowMessageBox(GetDlgError, mtError, mbOK);
  }
}

// Reaches the context through the installed host, so code without access to the main window can
// use it. Null means no host or no active image window, and callers have to test for it.
std::unique_ptr<TEditContext> ActiveEditContext() {
  TActiveDocumentHost* host = CurrentActiveDocumentHost();
  return host ? host->ActiveEditContext() : nullptr;
}

// The main window registers itself in several roles at once. Those registrations are plain
// pointers to it, so UninstallServices has to run before it goes away, and a role added here needs
// its counterpart there.
void TMainForm::InstallServices() {
  InstallActiveDocumentHost(this);
  InstallCommandHost(this);
  InstallLossyStepQuestion(this);
  InstallPatternHost(this);
  InstallPatternFileHost(this);
  InstallLayerNameHook(this);
  InstallOutilsHost(this);
  InstallVisibleArea(this);
  InstallErrorMessageBox(this);
  InstallPreferencesTargets(this);
}

void TMainForm::UninstallServices() {
  // A role is cleared only if this window still holds it; one that another object has taken over
  // in the meantime stays installed.
  if (CurrentActiveDocumentHost() == this) InstallActiveDocumentHost(nullptr);
  if (CurrentCommandHost() == this) InstallCommandHost(nullptr);
  if (CurrentLossyStepQuestion() == this) InstallLossyStepQuestion(nullptr);
  if (CurrentPatternHost() == this) InstallPatternHost(nullptr);
  if (CurrentPatternFileHost() == this) InstallPatternFileHost(nullptr);
  if (CurrentLayerNameHook() == this) InstallLayerNameHook(nullptr);
  if (CurrentOutilsHost() == this) InstallOutilsHost(nullptr);
  if (CurrentVisibleArea() == this) InstallVisibleArea(nullptr);
  if (CurrentErrorMessageBox() == this) InstallErrorMessageBox(nullptr);
  if (CurrentPreferencesTargets() == this) InstallPreferencesTargets(nullptr);
}

bool TMainForm::ConfirmTextLayersToPictures() {
  return ShowMessageBox(GetTrDlgLayer2, mtConfirmation, mbYes | mbNo) == 6;
}

int TMainForm::OpenImageFile(std::string& fileName, TBitmap& target, const std::string& initialDir) {
  TReadRequest request;
  // The suppression holds for one call: the flag is read and cleared together, whether or not the
  // file can then be read.
  request.SkipErrorMessage = std::exchange(FSkipNextFileError, false);
  TPictureFacts facts;
  return ReadImageFile(fileName, target, facts, request, initialDir);
}

void TMainForm::SuppressNextFileError() { FSkipNextFileError = true; }

void TMainForm::RewriteName(const TLayerItem&, std::string& name) { name = LayerDisplayName(name); }

void TMainForm::FocusMainWindow() {
  if (TNewImgForm* w = GetActiveImageWindow())
    w->ViewWidget().setFocus();
  else
    setFocus();
}

// Shortcuts wait while a tool dialog is open, a modal state is counted or the window itself is
// disabled.
bool TMainForm::AcceptsShortcuts() { return FActiveToolDialog == nullptr && FModalDepth == 0 && isEnabled(); }

// The mode has to be set before the cursor, because UpdateToolCursor derives its line mode from
// the SelectionMode written by UpdateImageToolMode.
void TMainForm::RefreshForTool() {
  UpdateImageToolMode();
  RefreshToolCursor();
  UpdateStatusInfo();
}

std::string TMainForm::LayerOptionsName() {
  const QAction* layer = MenuItem("MenuCalque");
  const QAction* options = MenuItem("MenuCalqueOptions");
  // Without the menu item a fixed text stands in, so callers still get a usable name.
  if (!options) return "Calque > Options...";
  return GetCommandCaption(layer) + " > " + CleanMenuCaption(StdStr(options->text())) + "...";
}

TRect TMainForm::VisibleLayerRect() {
  TMyImageLayered* d = GetActiveImage();
  if (!d || !d->GetActiveLayer()) return TRect{};
  // Converts in two steps, from the visible screen area to image coordinates and then to those of
  // the active layer, which may be offset from the image. Without a layer the result is an empty
  // rectangle.
  return d->ImageToLayerRect(d->ScreenToImageRect(d->GetVisibleImageRect()));
}

// --- the rest of the image window's host ---


bool TMainForm::PipetteDialogOpen() {
  // A running plug-in that takes picked colours registers the main window itself.
  if (PluginLoaded() && FAttachedDialog == this) return true;
  return qobject_cast<TPipetteForm*>(FAttachedDialog.data()) != nullptr;
}

void TMainForm::PipetteColor(TColor color) {
  // The colour is dropped when the attached dialog is missing or is not a pipette form.
  if (auto* p = qobject_cast<TPipetteForm*>(FAttachedDialog.data())) p->PipetteColor(color);
}

TColor TMainForm::GetColorAtWindowPoint(int x, int y, bool merged) {
  TMyImageLayered* d = GetActiveImage();
  // clNone stands for no image, so callers must not treat the result as a colour without testing
  // it.
  if (!d) return clNone;
  const TPoint p = d->ScreenToImagePoint(TPoint(x, y));
  return d->GetColorAt(p.X, p.Y, merged);
}

void TMainForm::CloseToolDialog() {
  // The main window can itself be registered as the tool dialog, as during a plug-in's run, and
  // closing it then would close the program's main window.
  if (FActiveToolDialog && FActiveToolDialog != this) FActiveToolDialog->close();
}
