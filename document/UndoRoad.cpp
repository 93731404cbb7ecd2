/*
 * Opens an undo item before a command changes the document, steps through the history and rolls
 * cancelled commands back. BeginUndoableAction settles the kind and the layer, builds the item,
 * adds it to the history and then takes the before-copies, withdrawing the item if a copy throws.
 * UndoStep and RedoStep surround the history's pixel swap with the values kept in the item's
 * parameters, then refresh the window. The layer-change functions share AddLayerUndo, which folds
 * into the current item or opens a new one. State is shared through TEditContext, whose Window may
 * be null.
 */
#include "document/UndoRoad.h"

#include <memory>

#include "document/Calque.h"
#include "document/CommandHost.h"
#include "document/EditContext.h"
#include "document/LastFilter.h"
#include "document/LayerNavigator.h"
#include "document/MyImageLayered.h"
#include "document/SelectionControl.h"
#include "document/UndoItems.h"
#include "platform/Numerics.h"
#include "raster/pixels/Paste24.h"
#include "raster/pixels/RectUtils.h"

namespace {

bool Ready(const TEditContext& Ctx) { return Ctx.Document.Layers.GetCount() > 0; }

bool ActiveLayerHasMask(const TEditContext& Ctx) {
  const TLayerItem* L = Ctx.Layer();
  return L && !L->Mask.Empty();
}

// Relies on the enum's order: kinds 4 to 10, plus 23. A kind inserted among them is treated as a
// region.
bool IsRegionKind(TUndoKind Kind) { return (Kind >= ukImageGrown && Kind <= ukImageMaskPaint) || Kind == ukFade; }

uint8_t TargetCode(TUndoKind Kind, const TUndoBmpItem* Current) {
  switch (Kind) {
    case ukLayerWhole: case ukImageMaskGrown: case ukImageMask: case ukImageMaskPaint: return 0;
    case ukMaskWhole: case ukMaskGrown: case ukMask: return 2;
    // A fade covers the same bitmaps as the action it fades, so it copies that item's target.
    case ukFade: return Current ? Current->Target : 1;
    default: return 1;
  }
}

std::unique_ptr<TUndoLayerItem> CreateItem(TEditContext& Ctx, TUndoKind Kind, int Index, uint8_t Target,
                                           const TUndoBmpItem* Current, bool PixelsLater) {
  TMyImageLayered& Doc = Ctx.Document;
  TLayerItem& Layer = Doc.Layers.GetItem(Index);
  if (IsRegionKind(Kind)) {
    // Stays empty for the grown kinds 4 to 6 and when the pixels come later. Kind 8 takes the work
    // rectangle, and so does kind 7 unless PixelsLater is set.
    TRect R;
    if (Kind == ukFade) R = Current->Rect;
    else if (Kind >= ukImage && !PixelsLater) R = Ctx.WorkRect();
    if (Ctx.NeedsLayerExpansion(Kind)) return std::make_unique<TUndoExpandLayer>(Layer, Doc, UnboundedRect, R);
    return std::make_unique<TUndoLayerItem>(Layer, Target, R);
  }
  switch (Kind) {
    case ukAllLayers: return std::make_unique<TUndoAllLayers>(Layer, PixelsLater);
    case ukLayerWhole: case ukMaskWhole: return std::make_unique<TUndoLayerItem>(Layer, Target);
    case ukLayerIndex: return std::make_unique<TUndoLayerIndex>(Layer);
    case ukTextOptions: return std::make_unique<TUndoTextData>(Layer);
    case ukCreateLayer: return std::make_unique<TUndoCreateLayer>(Layer);
    case ukDeleteLayer: return std::make_unique<TUndoDeleteLayer>(Layer);
    case ukInsertBackground: return std::make_unique<TUndoInsertBakground>(Layer);
    // The caller has made sure that Index is at least 1, so the layer below exists. The flag is
    // true when that layer is the background.
    case ukMergeDown: return std::make_unique<TUndoMergeLayers>(Layer, Index == 1, Doc.Layers.GetItem(Index - 1));
    case ukMergeAll: return std::make_unique<TUndoMergeAll>(Layer);
    case ukShowHideAll: return std::make_unique<TUndoShowHideAll>(Layer);
    default: return std::make_unique<TUndoLayerInfos>(Layer);  // 0, 11, 13, 14, 15
  }
}

// The copies previews, painting tools and the fade dialog read: the image,
// or the mask for the mask-only kinds; the mask too for image-and-mask kinds.
void TakeBeforeCopies(TEditContext& Ctx, TUndoKind Kind, const TLayerItem& Layer) {
  // Kinds not listed, ukFade among them, leave whatever copies the context already holds.
  switch (Kind) {
    case ukAllLayers: case ukImageGrown: case ukImage: CopyBitmap24(Layer.Image, Ctx.BeforeImage()); break;
    case ukMaskWhole: case ukMaskGrown: case ukMask: CopyBitmap24(Layer.Mask, Ctx.BeforeImage()); break;
    case ukImageMaskGrown: case ukImageMask: case ukImageMaskPaint:
      CopyBitmap24(Layer.Image, Ctx.BeforeImage());
      CopyBitmap24(Layer.Mask, Ctx.BeforeMask());
      break;
    default: break;
  }
}

// After an undo or redo: a repaint, or the window's reset when the canvas changed size.
void AfterStep(TEditContext& Ctx, TUndoBmpItem& Item, int ActiveBefore, bool Undoing) {
  TCommandHost* Window = Ctx.Window;
  auto* LayerItem = dynamic_cast<TUndoLayerItem*>(&Item);
  const int LayerIndex = LayerItem ? LayerItem->LayerIndex : 0;
  // Only an item on layer 0 whose size no longer matches leads to the window's reset. An item that
  // is not a layer item counts as layer 0.
  if (LayerIndex != 0 || Item.SameSize()) {
    if (Window) Window->InvalidateImage();
    if (Window && dynamic_cast<TUndoExpandLayer*>(&Item)) Window->AfterCommandRefresh();
    // An undone merge brought its upper layer back.
    const bool Merge = Undoing && dynamic_cast<TUndoMergeLayers*>(&Item);
    // A merge item stores the lower layer's index. Merging layer 3 down stores 2, so undo selects
    // 3 and redo selects 2.
    SelectLayer(Ctx, Merge ? LayerIndex + 1 : LayerIndex);
    if (Window && Ctx.Document.ActiveIndex != ActiveBefore) Window->HideSelection();
  } else if (Window) {
    Window->ResetAfterImageChange();
  }
  if (!Window) return;
  Window->UpdateCommandStates();
  Window->UpdateStatusInfo();
}

// The guard, then busy state around a step, left on every path.
template <class F>
void BusyStep(TEditContext& Ctx, bool SenderIsToolButton, F Step) {
  TCommandHost* Window = Ctx.Window;
  // Tested before the busy state begins, so a refused command never enters it. Without a window
  // the step runs unguarded.
  if (Window && !Window->CheckCommandAllowed()) return;
  TBusy Busy(Window);
  if (Window && !SenderIsToolButton) Window->UpdateImageViews();
  Step(Ctx);
}

// Every layer of an all-layer item comes back, not only the background.
void RestoreItem(TUndoBmpItem& Item) {
  // Restore leaves the nested list alone, unlike Undo, so the other layers need the loop below.
  Item.Restore();
  if (dynamic_cast<TUndoAllLayers*>(&Item))
    for (int i = 0; i < Item.Nested.GetCount(); ++i) Item.Nested.GetItem(i)->Restore();
}

template <class F>
void AddLayerUndo(TEditContext& Ctx, TUndoKind Kind, const std::string& Name, F Store) {
  TMyImageLayered& Doc = Ctx.Document;
  if (!Ctx.Layer()) return;
  const auto* Last = dynamic_cast<const TUndoLayerItem*>(Ctx.History.GetCurrentItem());
  if (Last && Last->GetParam(uvKind) == Kind && Last->LayerIndex == Doc.ActiveIndex) {
    // Returning without calling Store keeps the oldest value. For a layer dragged from x 10 to 12
    // and then to 20, the item still holds 10, and one undo goes back there.
    Ctx.History.ChangedInPlace = true;
    if (Ctx.Window) Ctx.Window->UpdateUndoCommands();
    return;
  }
  const TUndoBmpItem* Before = Ctx.History.GetCurrentItem();
  BeginUndoableAction(Ctx, Kind, Name);
  TUndoBmpItem* Item = Ctx.History.GetCurrentItem();
  // BeginUndoableAction can return without opening anything, and an unchanged current item reveals
  // it. Without this test Store would overwrite an unrelated item.
  if (Item == Before || !Item) return;
  Store(*Item);
  // Frees what Add parked; from here on DeleteLast would drop this item without bringing the redo
  // tail back.
  Ctx.History.Confirm();
}

}  // namespace

std::string CleanUndoName(const std::string& Name) {
  if (Name.empty() || Name.back() != ']') return Name;
  const size_t Bracket = Name.find('[');
  if (Bracket == std::string::npos) return Name;
  size_t Characters = 0;
  // Counts characters rather than bytes by skipping UTF-8 continuation bytes, whose top two bits
  // are 10.
  for (size_t i = 0; i < Bracket; ++i)
    if ((uint8_t(Name[i]) & 0xC0) != 0x80) ++Characters;
  // Also guarantees that Bracket is at least 2, so the subtraction below cannot wrap around.
  if (Characters < 2) return Name;
  // The character in front of the bracket goes with it, whole.
  size_t Cut = Bracket - 1;
  while (Cut > 0 && (uint8_t(Name[Cut]) & 0xC0) == 0x80) --Cut;
  // For "Blur [5]" the bracket is at 5 and Cut at 4, which gives "Blur". "A[1]" has one character
  // in front and was returned whole above.
  return Name.substr(0, Cut);
}

void BeginUndoableAction(TEditContext& Ctx, TUndoKind Kind, const std::string& Name, bool PixelsLater) {
  if (!Ready(Ctx) || Kind > ukFade) return;
  TMyImageLayered& Doc = Ctx.Document;
  TCommandHost* Window = Ctx.Window;
  if (Window) Window->UpdateImageViews();
  if (Window && Kind >= ukAllLayers && Kind <= ukMaskWhole && Ctx.SelectionShown()) Window->HideSelection();
  // Kinds are lowered before the target, the item and the before-copies are chosen, since all of
  // them go by Kind. The item's uvKind also records the lowered kind.
  if (Kind == ukImageMaskGrown && !Ctx.IsAlphaDrawActive()) Kind = ukImageGrown;
  if (Kind == ukImageMaskPaint && !Ctx.IsAlphaDrawActive()) Kind = ukImage;
  if (Kind == ukImageMask && !ActiveLayerHasMask(Ctx)) Kind = ukImage;
  const std::string Cleaned = CleanUndoName(Name);

  const TUndoBmpItem* Current = Ctx.History.GetCurrentItem();
  int Index;
  if (Kind == ukFade) {
    const auto* Last = dynamic_cast<const TUndoLayerItem*>(Current);
    // CreateItem reads the current item's rectangle for a fade without testing it, so a fade with
    // no layer item must stop here.
    if (!Last) return;
    Index = Last->LayerIndex;
  } else if (Kind == ukResolution || Kind == ukAllLayers || Kind == ukInsertBackground || Kind == ukMergeAll ||
             Kind == ukShowHideAll) {
    Index = 0;
    SelectLayer(Ctx, 0);
  } else {
    Index = Doc.ActiveIndex;
  }
  // Covers an active index outside the list and a merge from the background, which has no layer
  // below.
  if (Index < 0 || Index >= Doc.Layers.GetCount() || (Kind == ukMergeDown && Index < 1)) return;

  // The flag is dropped for other kinds, which then store their pixels and copies at once.
  PixelsLater = PixelsLater && (Kind == ukImage || Kind == ukAllLayers);
  // Built before the history is touched: if a snapshot throws here, the redo tail and the oldest
  // item are still in place.
  std::unique_ptr<TUndoLayerItem> Item = CreateItem(Ctx, Kind, Index, TargetCode(Kind, Current), Current, PixelsLater);
  // The raw pointer outlives the move into the history and stays good until the item is deleted.
  TUndoLayerItem* Added = Item.get();
  Item->Name = Cleaned;
  Item->Navigator = &Ctx.Navigator;
  Item->LayerIndex = Index;
  if (auto* Merge = dynamic_cast<TUndoMergeLayers*>(Added)) {
    // The item belongs to the layer that receives the merge, and the upper one is the layer to
    // delete. With layer 3 active these are 2 and 3.
    Merge->LayerIndex = Index - 1;
    Merge->SetDeleteIndex(Index);
  }
  Ctx.History.Add(std::move(Item));
  try {
    if (PixelsLater) Ctx.ReleaseBeforeCopies();
    else TakeBeforeCopies(Ctx, Kind, Doc.Layers.GetItem(Index));
  } catch (...) {
    // Shrinking has to precede DeleteLast, which destroys the item. Nothing has confirmed the Add
    // yet, so DeleteLast also brings back what it parked.
    if (auto* Expand = dynamic_cast<TUndoExpandLayer*>(Added)) Expand->Shrink();
    Ctx.History.DeleteLast();
    Ctx.ReleaseBeforeCopies();
    throw;
  }
  // These are the values from before the command; the first undo exchanges them with the
  // document's.
  Added->SetParam(uvColorCount, Doc.ColorCount);
  Added->SetParam(uvKind, Kind);
  // Kept as whole thousandths: 300.5 is stored as 300500, and finer fractions are rounded away.
  Added->SetParam(uvResolution, int32_t(Round(Doc.ResolutionX * 1000)));
  if (Window) Window->UpdateUndoCommands();
}

void SwapColorCountAndResolution(TEditContext& Ctx) {
  if (!Ready(Ctx)) return;
  TMyImageLayered& Doc = Ctx.Document;
  // Works on the current item only, so it has to run while the stepped item is current: before
  // History.Undo and after History.Redo.
  TUndoBmpItem* Item = Ctx.History.GetCurrentItem();
  if (!Item) return;
  const int Count = Doc.ColorCount;
  Doc.ColorCount = Item->GetParam(uvColorCount);
  Item->SetParam(uvColorCount, Count);
  const double Resolution = Doc.ResolutionX;
  Doc.ResolutionX = Item->GetParam(uvResolution) / 1000.0;
  Item->SetParam(uvResolution, int32_t(Round(Resolution * 1000)));
}

void UndoStep(TEditContext& Ctx) {
  if (!Ready(Ctx) || !Ctx.History.GetCurrentItem()) return;
  const int ActiveBefore = Ctx.Document.ActiveIndex;
  SwapColorCountAndResolution(Ctx);
  Ctx.History.Undo();
  // The undo moved Current back by one, so the item just undone is now the next one.
  TUndoBmpItem* Item = Ctx.History.GetNextItem();
  // Negated here and applied with their own sign in RedoStep. Items that never set these values
  // pass 0.
  OffsetAllLayers(Ctx, -Item->GetParam(uvOffsetX), -Item->GetParam(uvOffsetY), true);
  FlipRotateAllLayers(Ctx, -Item->GetParam(uvFlipRotate));
  AfterStep(Ctx, *Item, ActiveBefore, true);
}

void RedoStep(TEditContext& Ctx) {
  if (!Ready(Ctx) || !Ctx.History.GetNextItem()) return;
  const int ActiveBefore = Ctx.Document.ActiveIndex;
  // Makes the item current first, so that the exchange below and GetCurrentItem both reach it.
  Ctx.History.Redo();
  SwapColorCountAndResolution(Ctx);
  TUndoBmpItem* Item = Ctx.History.GetCurrentItem();
  OffsetAllLayers(Ctx, Item->GetParam(uvOffsetX), Item->GetParam(uvOffsetY), true);
  FlipRotateAllLayers(Ctx, Item->GetParam(uvFlipRotate));
  AfterStep(Ctx, *Item, ActiveBefore, false);
}

void MenuEditionUndoClick(TEditContext& Ctx, bool SenderIsToolButton) { BusyStep(Ctx, SenderIsToolButton, UndoStep); }

void MenuEditionRedoClick(TEditContext& Ctx, bool SenderIsToolButton) { BusyStep(Ctx, SenderIsToolButton, RedoStep); }

void CancelCommand(TEditContext& Ctx, bool Restore) {
  // Done before the layer check, so the last command is forgotten even when the document has no
  // layers.
  ForgetLastCommand();
  if (!Ready(Ctx)) return;
  // A grown layer shrinks back whether or not its pixels come back.
  if (TUndoBmpItem* Item = Ctx.History.GetCurrentItem()) {
    if (Restore) {
      // Writes the snapshot back without swapping, because the item is deleted below and needs no
      // redo pixels.
      RestoreItem(*Item);
      // Layers the command moved or turned go back too.
      OffsetAllLayers(Ctx, -Item->GetParam(uvOffsetX), -Item->GetParam(uvOffsetY), true);
      FlipRotateAllLayers(Ctx, -Item->GetParam(uvFlipRotate));
    }
    auto* Expand = dynamic_cast<TUndoExpandLayer*>(Item);
    if (Expand) Expand->Shrink();
    // Comes after both the pixels and the shrinking, as either can change the layer's size.
    if (Restore || Expand) Ctx.Document.SyncPictureSize();
  }
  if (Ctx.Window) Ctx.Window->InvalidateImage();
  // Item and Expand dangle after this call, so everything that needs them is done above.
  Ctx.History.DeleteLast();
  Ctx.ReleaseBeforeCopies();
  if (Ctx.Window) Ctx.Window->UpdateUndoCommands();
}

void RestoreFromSnapshot(TEditContext& Ctx) {
  if (!Ready(Ctx)) return;
  // The snapshot keeps its pixels, so this can be repeated before each preview.
  if (TUndoBmpItem* Item = Ctx.History.GetCurrentItem()) RestoreItem(*Item);
}

void AddLayerMoveUndo(TEditContext& Ctx, TPoint OldPosition, const std::string& Name) {
  // The lambda ignores its argument because SetUndoLayerPosition looks up the current item, which
  // is the one just added.
  AddLayerUndo(Ctx, ukLayerMove, Name, [&](TUndoBmpItem&) { SetUndoLayerPosition(Ctx, OldPosition); });
}

void AddLayerIndexUndo(TEditContext& Ctx, int OldIndex, const std::string& Name) {
  AddLayerUndo(Ctx, ukLayerIndex, Name, [&](TUndoBmpItem& Item) {
    // OldIndex is passed in because the item would otherwise know only what the layer holds when
    // it is opened.
    if (auto* L = dynamic_cast<TUndoLayerIndex*>(&Item)) L->OtherIndex = OldIndex;
  });
}

void AddLayerOptionsUndo(TEditContext& Ctx, const std::string& Name) {
  // Nothing is added after opening: the item keeps what its constructor took from the layer. The
  // text and rename versions work the same way.
  AddLayerUndo(Ctx, ukLayerOptions, Name, [](TUndoBmpItem&) {});
}

void AddTextOptionsUndo(TEditContext& Ctx, const std::string& Name) {
  AddLayerUndo(Ctx, ukTextOptions, Name, [](TUndoBmpItem&) {});
}

void AddLayerRenameUndo(TEditContext& Ctx, const std::string& Name) {
  AddLayerUndo(Ctx, ukLayerRename, Name, [](TUndoBmpItem&) {});
}

void SetUndoLayerPosition(TEditContext& Ctx, TPoint Position) {
  // Does nothing when the history has no current item or that item is not a layer item.
  if (auto* L = dynamic_cast<TUndoLayerItem*>(Ctx.History.GetCurrentItem())) L->SetSavedPosition(Position);
}
