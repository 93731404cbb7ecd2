/*
 * Holds the commands of the layer menu and its pop-up as one table, in which a row ties an item to
 * the work it runs and, for nearly all rows, to the rule that enables it. InstallLayerCommands
 * registers the table. A work receives the edit context, the active layer and the undo name, opens
 * an undo item, changes the document and refreshes the window. The order matters: works that add a
 * layer or change the stacking order record afterwards, the other undoable ones before the change.
 * Several works set Stop when nothing was changed.
 */
#include "tools/LayerMenu.h"

#include <QAction>
#include <QWidget>

#include "document/Calque.h"
#include "document/CommandHost.h"
#include "document/Commands.h"
#include "document/EditContext.h"
#include "document/LayerNavigator.h"
#include "document/MyImageLayered.h"
#include "document/ToolPaletteHost.h"
#include "document/UndoItems.h"
#include "document/UndoList.h"
#include "document/UndoRoad.h"
#include "formats/hub/BmpOE2.h"
#include "platform/Clipboard.h"
#include "platform/Text.h"
#include "platform/qt/Controls.h"
#include "raster/composite/LayerGeometry24.h"
#include "raster/pixels/BitmapUtils.h"
#include "raster/pixels/Paste24.h"
#include "raster/pixels/RectUtils.h"
#include "shell/MainForm.h"
#include "tools/NewBkgForm.h"
#include "tools/OutilsForm.h"
#include "tools/dialogs/LayerDialogs.h"
#include "widgets/DialogHost.h"
#include "widgets/LangEntries.h"
#include "widgets/MyMsgDlg.h"

namespace {

// --- what the rules read (the abbreviations of the rules' comments) ---

const TLayerItem* Active(const TEditContext& Ctx) { return Ctx.Layer(); }
// Includes the background, which is item 0.
int Count(const TEditContext& Ctx) { return Ctx.Document.Layers.GetCount(); }
bool TrueColour(const TEditContext& Ctx) { return Ctx.Document.ColorCount > 256; }
// Tr: the background picture carries a transparent colour.
bool KeyedBackground(const TEditContext& Ctx) {
  // The count is tested first because item 0 exists only in a document with layers.
  return Count(Ctx) > 0 && Ctx.Document.Layers.GetItem(0).Image.Transparent();
}
bool Masked(const TEditContext& Ctx) { return Active(Ctx) && !Active(Ctx)->Mask.Empty(); }
// Below: the layer under the active one is a visible, unlocked picture layer.
bool PictureBelow(const TEditContext& Ctx) {
  // Index 0 is the background with nothing under it, and a negative index means no active layer;
  // both are refused before GetItem.
  const int I = Ctx.Document.ActiveIndex;
  if (I < 1 || I >= Count(Ctx)) return false;
  const TLayerItem& B = Ctx.Document.Layers.GetItem(I - 1);
  return B.Kind == lkBitmap && B.Visible && !B.Locked;
}

// --- the rules; each needs an active layer ---

// Items the menu enables with itself.
bool MenuOn(const TEditContext& Ctx) { return Active(Ctx) && TrueColour(Ctx) && !KeyedBackground(Ctx); }
bool AnyLayer(const TEditContext& Ctx) { return Active(Ctx) != nullptr; }
// Active is tested here as well, so rules built on this one may use the active layer without a
// further null test.
bool NotBackground(const TEditContext& Ctx) { return Active(Ctx) && !IsBackgroundActive(Ctx); }
bool Deletable(const TEditContext& Ctx) { return NotBackground(Ctx) && !IsActiveLayerLocked(Ctx); }
bool TextToPicture(const TEditContext& Ctx) { return !IsActiveLayerHiddenOrLocked(Ctx) && IsTextLayerActive(Ctx); }
// The "Transformation" sub-menu.
bool Transformable(const TEditContext& Ctx) {
  return NotBackground(Ctx) && !IsActiveLayerHiddenOrLocked(Ctx) && !IsActiveLayerNonBitmap(Ctx);
}
// The "Transparence" sub-menu, and the pop-up's "Editer la couche Alpha".
bool MaskEditable(const TEditContext& Ctx) {
  // The layer needs a mask of its own; one without a mask has no alpha to edit, crop or reset.
  return Masked(Ctx) && !IsActiveLayerHiddenOrLocked(Ctx) && !IsActiveLayerNonBitmap(Ctx);
}
// Does not ask for an existing mask, so the menu can give a layer its first one. The pop-up's copy
// below is stricter and requires an editable mask.
bool MaskPastable(const TEditContext& Ctx) { return AnyLayer(Ctx) && TrueColour(Ctx) && ClipboardHasPicture(); }
bool PopupMaskPastable(const TEditContext& Ctx) { return MaskEditable(Ctx) && MaskPastable(Ctx); }
// The "Centrer le calque" sub-menu.
bool Centrable(const TEditContext& Ctx) { return NotBackground(Ctx) && !IsActiveLayerHiddenOrLocked(Ctx); }
// Transformable fails without an active layer, so the pointer is valid when ShadowParams is read.
bool ShadowMergeable(const TEditContext& Ctx) { return Transformable(Ctx) && Active(Ctx)->ShadowParams.Enabled; }
bool MergeableDown(const TEditContext& Ctx) {
  return NotBackground(Ctx) && !IsActiveLayerHiddenOrLocked(Ctx) && PictureBelow(Ctx);
}
bool SeveralLayers(const TEditContext& Ctx) { return AnyLayer(Ctx) && Count(Ctx) > 1; }
// With all layers visible, merging the visible ones would equal merging all, so the item is on
// only for a mixture.
bool VisibilityMixed(const TEditContext& Ctx) { return SeveralLayers(Ctx) && IsLayerVisibilityMixed(Ctx); }
// The "Ordre" sub-menu, then its items.
bool Orderable(const TEditContext& Ctx) { return NotBackground(Ctx) && Count(Ctx) > 2; }
// The background keeps index 0, so at least two other layers are needed. With 4 layers, indexes 1
// and 2 can rise while 2 and 3 can go down.
bool Raisable(const TEditContext& Ctx) { return Orderable(Ctx) && Ctx.Document.ActiveIndex < Count(Ctx) - 1; }
bool Lowerable(const TEditContext& Ctx) { return Orderable(Ctx) && Ctx.Document.ActiveIndex > 1; }
// This and LayerLocked are no enabling rules: they supply the tick of the pop-up's Visible and
// Verrou items.
bool LayerVisible(const TEditContext& Ctx) { return IsActiveLayerVisible(Ctx); }
bool LayerLocked(const TEditContext& Ctx) { return IsActiveLayerLocked(Ctx); }

// --- helpers of the works ---

void Repaint(TEditContext& Ctx) {
  // Without a window the document is still changed; there is just nothing to redraw.
  if (!Ctx.Window) return;
  Ctx.Window->InvalidateImage();
  Ctx.Window->AfterCommandRefresh();
}

void HideSelection(TEditContext& Ctx) {
  if (Ctx.Window && Ctx.SelectionShown()) Ctx.Window->HideSelection();
}

void SelectLayerTool() {
  if (TToolPaletteHost* Tools = CurrentToolPaletteHost()) Tools->SelectTool(ToolLayer);
}

// The main window's item of that name, when there is a main window.
QAction* MainItem(const char* Name) {
  // Searches the main window's children by object name. Null is a normal result, so callers keep a
  // fallback caption.
  TDialogHost* Dialogs = CurrentDialogHost();
  QWidget* Main = Dialogs ? Dialogs->MainWindow() : nullptr;
  return Main ? Main->findChild<QAction*>(Name) : nullptr;
}

TRect Canvas(const TEditContext& Ctx) {
  // The background's picture sets the canvas size, so the document must have at least one layer.
  const TBitmap& B = Ctx.Document.Layers.GetItem(0).Image;
  return TRect(0, 0, B.Width(), B.Height());
}

// --- the works ---

void Duplicate(TCommandWork& Work) {
  TEditContext& Ctx = Work.Ctx;
  // The layer count shows whether a copy was made. If it is unchanged, the work stops before an
  // undo item is opened.
  const int Before = Count(Ctx);
  DuplicateActiveLayer(Ctx);
  if (Count(Ctx) == Before) {
    Work.Stop = true;
    return;
  }
  SelectLayerTool();
  // The create item records the new layer, so it opens once the layer exists.
  BeginUndoableAction(Ctx, ukCreateLayer, Work.Name);
  Repaint(Ctx);
}

void Delete(TCommandWork& Work) {
  TEditContext& Ctx = Work.Ctx;
  // Opened while the layer still exists, so that the item can keep what undo has to bring back.
  BeginUndoableAction(Ctx, ukDeleteLayer, Work.Name);
  DeleteActiveLayer(Ctx);
  Repaint(Ctx);
}

void TextToPictureLayer(TCommandWork& Work) {
  BeginUndoableAction(Work.Ctx, ukTextToPicture, Work.Name);
  // Just the kind changes; the layer keeps its picture, mask and position.
  Work.Layer.Kind = lkBitmap;
  Repaint(Work.Ctx);
}

void NewBackgroundDialog(TCommandWork&) { ShowNewBkgForm(); }

void TransparentBackground(TCommandWork& Work) {
  TEditContext& Ctx = Work.Ctx;
  // Read before the insertion: afterwards item 0 is the new background and the old one has moved
  // to index 1, where its name is fetched below.
  const bool HadMask = !Ctx.Document.Layers.GetItem(0).Mask.Empty();
  const TRect C = Canvas(Ctx);
  TBitmap White;
  NewBitmap24(White, C.Width(), C.Height(), clWhite);
  // Transparent through a fully transparent mask, not a key colour.
  InsertNewBackground(Ctx, White, true);
  BeginUndoableAction(Ctx, ukInsertBackground, Work.Name);
  // The extra fields exist on this item type alone; if another item or none is current, they are
  // skipped.
  if (auto* Item = dynamic_cast<TUndoInsertBakground*>(Ctx.History.GetCurrentItem())) {
    Item->OldBackgroundName = Ctx.Document.Layers.GetItem(1).Name;
    Item->HadMask = HadMask;
    Item->TransparentMask = 1;
  }
  Repaint(Ctx);
  if (Ctx.Window) Ctx.Window->UpdateStatusInfo();
}

// Tag 1 to 5 of the "Transformation" items.
template <int Tag>
void FlipOrTurn(TCommandWork& Work) {
  // The whole layer is recorded, since a quarter turn changes its dimensions and not just its
  // pixels.
  BeginUndoableAction(Work.Ctx, ukLayerWhole, Work.Name);
  TLayerItem& L = Work.Layer;
  if constexpr (Tag == 1) L.FlipTopBottom();
  else if constexpr (Tag == 2) L.MirrorLeftRight();
  else if constexpr (Tag == 3) L.Rotate90Clockwise();
  else if constexpr (Tag == 4) L.Rotate90Anticlockwise();
  else L.Rotate180();
  // A quarter turn swaps width and height, 200 x 100 becoming 100 x 200, so the document's picture
  // size has to follow.
  Work.Ctx.Document.SyncPictureSize();
  Repaint(Work.Ctx);
}

void CropTransparentBorders(TCommandWork& Work) {
  TEditContext& Ctx = Work.Ctx;
  HideSelection(Ctx);
  if (Ctx.Window) Ctx.Window->UpdateImageViews();
  TLayerItem& L = Work.Layer;
  TRect R;
  // White in the mask is fully transparent, so R becomes the rectangle around everything else.
  FindTrimRect(L.Mask, 0, clWhite, R);
  // Empty means the layer is wholly transparent, the full rectangle that no border can go. Both
  // end with a message and no undo item.
  if (R.IsEmpty() || R == TRect(0, 0, L.Mask.Width(), L.Mask.Height())) {
    if (Ctx.Interactive) ShowMessageBox(UiTextTable.GetTrDlgMain3, mtInformation, mbOK);
    Work.Stop = true;
    return;
  }
  BeginUndoableAction(Ctx, ukLayerWhole, Work.Name);
  // R served for the test only; Trim finds the borders itself.
  L.Trim();
  Repaint(Ctx);
  if (Ctx.Window) Ctx.Window->UpdateStatusInfo();
}

void MaskOpaque(TCommandWork& Work) {
  BeginUndoableAction(Work.Ctx, ukMaskWhole, Work.Name);
  TBitmap& M = Work.Layer.Mask;
  // The mask is not removed but refilled with black, which is opaque. The layer therefore still
  // counts as masked for the rules above.
  NewLayerBitmap(M, M.Width(), M.Height(), clBlack);
  Repaint(Work.Ctx);
}

void EditMask(TCommandWork& Work) { OpenLayerMaskAsImage(Work.Ctx); }

void PasteMask(TCommandWork& Work) {
  BeginUndoableAction(Work.Ctx, ukLayerWhole, Work.Name);
  PasteAsLayerMask(Work.Ctx);
  Repaint(Work.Ctx);
}

void Rename(TCommandWork& Work) {
  TEditContext& Ctx = Work.Ctx;
  std::string Name = Work.Layer.GetDisplayName();
  // The box starts with the displayed name, which need not be the stored one. Cancelling leaves
  // the layer and the history untouched.
  if (!ShowInputBox(Work.Name, UiTextTable.GetTrLblName, Name)) {
    Work.Stop = true;
    return;
  }
  // Must come before the assignment, or the old name would be lost to undo.
  AddLayerRenameUndo(Ctx, Work.Name);
  // Stored as typed, an empty name too.
  Work.Layer.Name = Name;
  Ctx.Navigator.RefreshLayers(false);
  if (Ctx.Window) Ctx.Window->UpdateCommandStates();
}

// Anchor 4 centre, 9 horizontal centre only, 10 vertical centre only.
template <int Anchor>
void Centre(TCommandWork& Work) {
  TEditContext& Ctx = Work.Ctx;
  TRect R = Work.Layer.GetBounds();
  // On an 800 x 600 canvas a 200 x 100 layer goes to 300, 250 with anchor 4. Anchor 9 changes the
  // left edge only and anchor 10 the top only.
  AlignRect(R, Canvas(Ctx), TAnchorCode(Anchor));
  // Takes the old position, so it has to run before the next line overwrites it.
  AddLayerMoveUndo(Ctx, Work.Layer.Position, UiTextTable.GetTrLblMoveLayer);
  Work.Layer.Position = TPoint(R.Left, R.Top);
  Repaint(Ctx);
  if (Ctx.Window) Ctx.Window->UpdateStatusInfo();
}

// 1 to the top, 2 up, 3 down, 4 just above the background.
template <int Order>
void Reorder(TCommandWork& Work) {
  TEditContext& Ctx = Work.Ctx;
  const int From = Ctx.Document.ActiveIndex;
  // With 5 layers and the active one at index 2, orders 1 to 4 give 4, 3, 1 and 1.
  const int To = Order == 1 ? Count(Ctx) - 1 : Order == 2 ? From + 1 : Order == 3 ? From - 1 : 1;
  // Index 0 belongs to the background and is never a target. A move to the same place stops here
  // and leaves no undo item.
  if (To == From || To < 1 || To >= Count(Ctx)) {
    Work.Stop = true;
    return;
  }
  Ctx.Navigator.MoveLayer(From, To, false);
  // Called after the move, with the index the layer came from.
  AddLayerIndexUndo(Ctx, From, UiTextTable.GetTrLblMoveLayer);
  Repaint(Ctx);
}

template <bool Show>
void ShowOrHideAll(TCommandWork& Work) {
  TEditContext& Ctx = Work.Ctx;
  BeginUndoableAction(Ctx, ukShowHideAll, Work.Name);
  // The layers' states must be collected before SetAllLayersVisible overwrites them.
  if (auto* Item = dynamic_cast<TUndoShowHideAll*>(Ctx.History.GetCurrentItem())) Item->AddLayerInfos();
  SetAllLayersVisible(Ctx, Show);
  Repaint(Ctx);
}

void MergeShadow(TCommandWork& Work) {
  BeginUndoableAction(Work.Ctx, ukLayerWhole, Work.Name);
  // The shadow becomes part of the layer's own pixels, which is why the whole layer was recorded
  // first.
  Work.Ctx.Document.FlattenShadowInto(Work.Layer);
  Repaint(Work.Ctx);
}

void MergeDown(TCommandWork& Work) {
  TEditContext& Ctx = Work.Ctx;
  HideSelection(Ctx);
  BeginUndoableAction(Ctx, ukMergeDown, Work.Name);
  // Takes the index of the upper layer. The row's rule has already made sure that a visible,
  // unlocked picture layer lies below.
  Ctx.Navigator.MergeDown(Ctx.Document.ActiveIndex);
  Repaint(Ctx);
}

// Both merges are named after "Fusionner tous les calques" as the menu shows it.
template <bool KeepHidden>
void MergeAll(TCommandWork& Work) {
  TEditContext& Ctx = Work.Ctx;
  HideSelection(Ctx);
  // Used when the menu item can't be found, for instance without a main window.
  std::string Name = "Fusionner tous les calques";
  if (const QAction* All = MainItem("MenuCalqueFusionAll")) Name = StdStr(All->text());
  TLayerItem& Background = Ctx.Document.Layers.GetItem(0);
  // Saved before the merge, which may change the background, and handed to the undo item.
  const bool BackgroundVisible = Background.Visible;
  BeginUndoableAction(Ctx, ukMergeAll, CleanMenuCaption(Name));
  if (auto* Item = dynamic_cast<TUndoMergeAll*>(Ctx.History.GetCurrentItem())) {
    Item->BackgroundVisible = BackgroundVisible;
    // Has to run while the layers still exist. The argument is true when hidden layers are merged
    // away as well, false when they are kept.
    Item->AddLayerDeletions(!KeepHidden);
  }
  Ctx.Document.MergeAll(KeepHidden);
  // The merge changed the number of layers, so the navigator's list is rebuilt before the active
  // layer is matched to it.
  Ctx.Navigator.RefreshLayers(true);
  Ctx.Navigator.SyncActiveLayer();
  Repaint(Ctx);
}

template <bool Locked>
void ToggleFlag(TCommandWork& Work) {
  TEditContext& Ctx = Work.Ctx;
  // Records the options before either flag is flipped.
  AddLayerOptionsUndo(Ctx, Work.Name);
  if constexpr (Locked) {
    Work.Layer.Locked = !Work.Layer.Locked;
  } else {
    Work.Layer.Visible = !Work.Layer.Visible;
    if (Ctx.Window) {
      // Only visibility alters the image. A change of the lock needs no redraw and just refreshes
      // the navigator below.
      Ctx.Window->InvalidateImage();
      Ctx.Window->UpdateStatusInfo();
    }
  }
  Ctx.Navigator.UpdateThumbnail(Ctx.Document.ActiveIndex);
  Ctx.Navigator.RefreshLayers(false);
}

void OpenAsLayer(TCommandWork& Work) {
  std::string Folder;
  // The folder comes from the main window's settings and stays empty when there is no main window
  // of that type.
  if (TDialogHost* Dialogs = CurrentDialogHost())
    if (auto* Main = qobject_cast<TMainForm*>(Dialogs->MainWindow())) Folder = Main->MainSettings().OpenDir;
  if (!OpenImageAsLayer(Work.Ctx, "", Folder)) Work.Stop = true;
}

// The pop-up opens on the layer tool.
void PopupOpening(TCommandWork&) { SelectLayerTool(); }

constexpr TCommandRoad L = TCommandRoad::Layers;
constexpr TCommandNaming I = TCommandNaming::Item;

// Name, caption, -, naming, button, guard, undo kind, work, rule, road, record, Repeat, check.
const TCommand LayerCommands[] = {
    {"MenuCalqueOuvrir", "Ouvrir en tant que calque...", nullptr, I, nullptr, false, ukCreateLayer, OpenAsLayer,
     MenuOn, TCommandRoad::Dialog, nullptr, -1},
    {"MenuCalqueDupliquer", "Dupliquer", nullptr, I, nullptr, false, ukCreateLayer, Duplicate, MenuOn, L, nullptr, -1},
    {"MenuCalqueSupprimer", "Supprimer", nullptr, I, nullptr, false, ukDeleteLayer, Delete, Deletable, L, nullptr, -1},
    {"MenuCalqueTxtToCalque", "Convertir le texte en calque image", nullptr, I, nullptr, false, ukTextToPicture,
     TextToPictureLayer, TextToPicture, L, nullptr, -1},
    {"MenuCalqueFond1", "Vierge...", nullptr, I, nullptr, false, ukInsertBackground, NewBackgroundDialog, MenuOn,
     TCommandRoad::Dialog, nullptr, -1},
    // Named after its sub-menu.
    {"MenuCalqueFond2", "Transparence automatique", "Insérer un nouveau fond", TCommandNaming::Parent, nullptr,
     false, ukInsertBackground,
     TransparentBackground, MenuOn, L, nullptr, -1},
    {"MenuCalqueSymHoriz", "Symétrie verticale", nullptr, I, nullptr, false, ukLayerWhole, FlipOrTurn<1>,
     Transformable, L, nullptr, -1},
    {"MenuCalqueSymVert", "Symétrie horizontale", nullptr, I, nullptr, false, ukLayerWhole, FlipOrTurn<2>,
     Transformable, L, nullptr, -1},
    {"MenuCalque90h", "Rotation 90° horaire", nullptr, I, nullptr, false, ukLayerWhole, FlipOrTurn<3>, Transformable,
     L, nullptr, -1},
    {"MenuCalque90a", "Rotation 90° antihoraire", nullptr, I, nullptr, false, ukLayerWhole, FlipOrTurn<4>,
     Transformable, L, nullptr, -1},
    {"MenuCalque180", "Rotation 180°", nullptr, I, nullptr, false, ukLayerWhole, FlipOrTurn<5>, Transformable, L,
     nullptr, -1},
    {"MenuCalqueCropTrans", "Rogner les bords transparents", nullptr, I, nullptr, false, ukLayerWhole,
     CropTransparentBorders, MaskEditable, L, nullptr, -1},
    {"MenuCalqueDelTrans", "Désactiver la transparence Alpha", nullptr, I, nullptr, false, ukMaskWhole, MaskOpaque,
     MaskEditable, L, nullptr, -1},
    {"MenuCalqueEditAlpha", "Editer la couche Alpha", nullptr, I, nullptr, false, ukLayerWhole, EditMask,
     MaskEditable, TCommandRoad::Dialog, nullptr, -1},
    {"MenuEditionCollageAlpha", "Coller en tant que couche Alpha", nullptr, I, nullptr, false, ukLayerWhole,
     PasteMask, MaskPastable, L, nullptr, -1},
    {"PopEditionCollageAlpha", "Coller en tant que couche Alpha", nullptr, I, nullptr, false, ukLayerWhole,
     PasteMask, PopupMaskPastable, L, nullptr, -1},
    {"MenuCalqueRenommer", "Renommer le calque...", nullptr, I, nullptr, false, ukLayerRename, Rename,
     NotBackground, TCommandRoad::Dialog, nullptr, -1},
    {"MenuCalqueCentre1", "Dans l'image", nullptr, I, nullptr, false, ukLayerMove, Centre<4>, Centrable, L, nullptr,
     -1},
    {"MenuCalqueCentre2", "Horizontalement", nullptr, I, nullptr, false, ukLayerMove, Centre<9>, Centrable, L,
     nullptr, -1},
    {"MenuCalqueCentre3", "Verticalement", nullptr, I, nullptr, false, ukLayerMove, Centre<10>, Centrable, L, nullptr,
     -1},
    {"MenuCalqueOrdre1", "Mettre en premier plan", nullptr, I, nullptr, false, ukLayerIndex, Reorder<1>, Raisable, L,
     nullptr, -1},
    {"MenuCalqueOrdre2", "Monter", nullptr, I, nullptr, false, ukLayerIndex, Reorder<2>, Raisable, L, nullptr, -1},
    {"MenuCalqueOrdre3", "Descendre", nullptr, I, nullptr, false, ukLayerIndex, Reorder<3>, Lowerable, L, nullptr,
     -1},
    {"MenuCalqueOrdre4", "Mettre en arrière plan", nullptr, I, nullptr, false, ukLayerIndex, Reorder<4>, Lowerable,
     L, nullptr, -1},
    {"MenuCalqueMasquerTout", "Masquer tous les calques", nullptr, I, nullptr, false, ukShowHideAll,
     ShowOrHideAll<false>, SeveralLayers, L, nullptr, -1},
    {"MenuCalqueAfficherTout", "Afficher tous les calques", nullptr, I, nullptr, false, ukShowHideAll,
     ShowOrHideAll<true>, SeveralLayers, L, nullptr, -1},
    {"MenuCalqueFusionOmbre", "Fusionner l'ombre", nullptr, I, nullptr, false, ukLayerWhole, MergeShadow,
     ShadowMergeable, L, nullptr, -1},
    {"MenuCalqueFusionPrev", "Fusionner avec le calque inférieur", nullptr, I, nullptr, false, ukMergeDown,
     MergeDown, MergeableDown, L, nullptr, -1},
    {"MenuCalqueFusionAllVisible", "Fusionner tous les calques visibles", nullptr, I, nullptr, false, ukMergeAll,
     MergeAll<true>, VisibilityMixed, L, nullptr, -1},
    {"MenuCalqueFusionAll", "Fusionner tous les calques", nullptr, I, nullptr, false, ukMergeAll, MergeAll<false>,
     SeveralLayers, L, nullptr, -1},
    {"PopCalqueVisible", "Visible", nullptr, I, nullptr, false, ukLayerOptions, ToggleFlag<false>, AnyLayer, L,
     nullptr, -1, LayerVisible},
    {"PopCalqueVerrou", "Verrou", nullptr, I, nullptr, false, ukLayerOptions, ToggleFlag<true>, AnyLayer, L, nullptr,
     -1, LayerLocked},
    // Runs each time the pop-up opens.
    {"PopCalque", "", nullptr, I, nullptr, false, ukLayerOptions, PopupOpening, nullptr, TCommandRoad::Dialog,
     nullptr, -1},
};

}  // namespace

// Also callable without the menu row. It returns false with no layer added when the document has
// no background or no picture could be opened.
bool OpenImageAsLayer(TEditContext& Ctx, const std::string& FileName, const std::string& InitialDir) {
  if (Count(Ctx) == 0) return false;
  HideSelection(Ctx);
  TBitmap Picture;
  std::string Name = FileName;
  {
    // The destructor ends the busy state on every way out of the block, including the early return
    // after a failed opening. The block closes before the layer is added, so the busy state covers
    // the opening alone.
    struct TOpening {
      TCommandHost* Host;
      explicit TOpening(TCommandHost* H) : Host(H) {
        if (Host) Host->BeginBusy(UiTextTable.GetTrStaOpening, true);
      }
      ~TOpening() {
        if (Host) Host->EndBusy();
      }
    } Busy(Ctx.Window);
    if (OpenImageFile(Name, Picture, InitialDir) <= 0 || Picture.Empty()) return false;
  }
  // The picture keeps its size and is only positioned, centred in the part of the image the user
  // sees.
  const TRect Placed = CenterRectInVisibleArea(Ctx, TRect(0, 0, Picture.Width(), Picture.Height()));
  // The layer is added before the undo item is opened further down, because a create item records
  // an existing layer, as in Duplicate.
  AddLayerFromBitmap(Ctx, NewLayerName(Ctx), Picture, nullptr, Placed.Left, Placed.Top);
  SelectLayerTool();
  // The undo entry carries the menu's current caption if the item is found, else this text.
  std::string UndoName = "Ouvrir en tant que calque";
  if (const QAction* Item = MainItem("MenuCalqueOuvrir")) UndoName = CleanMenuCaption(StdStr(Item->text()));
  BeginUndoableAction(Ctx, ukCreateLayer, UndoName);
  Repaint(Ctx);
  if (Ctx.Window) Ctx.Window->UpdateCommandStates();
  return true;
}

void InstallLayerCommands() {
  // Registers this table first, then the commands of the layer dialogs, which are kept apart from
  // it.
  AddCommands(LayerCommands);
  InstallLayerDialogCommands();
}
