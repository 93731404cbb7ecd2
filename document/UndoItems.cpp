/*
 * Steps layer edits back and forth by exchanging saved state with the live layer, or by deleting
 * and recreating the layer through the navigator. A constructor takes the snapshot, the creator
 * then sets LayerIndex and Navigator, and only after that can an item reach its layer; without
 * them most steps do nothing. Property, pixel and text swaps leave the replaced state in the item,
 * so the same swap serves undo and redo. Items that cover several layers hold nested items in
 * ascending index order, which the merge steps depend on.
 */
#include "document/UndoItems.h"

#include <utility>

#include "document/LayerNavigator.h"
#include "document/MyImageLayered.h"
#include "document/TextData.h"
#include "raster/composite/LayerGeometry24.h"
#include "raster/pixels/RectUtils.h"

namespace {

// Null when the layer has no data or data of another kind.
TTextData* TextDataOf(TLayerItem& Layer) { return dynamic_cast<TTextData*>(Layer.LayerData.get()); }

std::unique_ptr<TTextData> CopyTextData(TLayerItem& Layer) {
  const TTextData* Source = TextDataOf(Layer);
  if (!Source) return nullptr;
  auto Copy = std::make_unique<TTextData>();
  Copy->Assign(Source);
  return Copy;
}

// A null answer leaves that bitmap out of the snapshot: target 1 gives the image and no mask,
// target 2 the mask and no image, target 0 both.
TBitmap* ImageFor(TLayerItem& Layer, uint8_t Target) { return Target == 2 ? nullptr : &Layer.Image; }
TBitmap* MaskFor(TLayerItem& Layer, uint8_t Target) { return Target == 1 ? nullptr : &Layer.Mask; }

}  // namespace

// ---------------------------------------------------------------- TUndoLayerItem

TUndoLayerItem::TUndoLayerItem(TLayerItem& Layer, uint8_t Target) { Snapshot(Layer, Target, nullptr); }

TUndoLayerItem::TUndoLayerItem(TLayerItem& Layer, uint8_t Target, TRect Rect) { Snapshot(Layer, Target, &Rect); }

TUndoLayerItem::TUndoLayerItem(TLayerItem& Layer, uint8_t Target, bool ImageLater, bool MaskLater) {
  Snapshot(Layer, Target, nullptr, ImageLater, MaskLater);
}

// Properties are saved whatever the target. A null ARect means whole bitmaps, while an empty
// rectangle is still a region, which is how the property-only items avoid storing a picture. The
// later flags count only for whole snapshots.
void TUndoLayerItem::Snapshot(TLayerItem& Layer, uint8_t ATarget, const TRect* ARect, bool ImageLater,
                              bool MaskLater) {
  SavedLayer.AssignProperties(Layer);
  if (ARect) StoreRegion(ImageFor(Layer, ATarget), *ARect, MaskFor(Layer, ATarget));
  else StoreWhole(ImageFor(Layer, ATarget), MaskFor(Layer, ATarget), ImageLater, MaskLater);
}

TMyImageLayered* TUndoLayerItem::Document() const { return Navigator ? &Navigator->Document : nullptr; }

TLayerItem* TUndoLayerItem::GetLayer() const {
  TMyImageLayered* Doc = Document();
  if (!Doc || LayerIndex < 0 || LayerIndex >= Doc->Layers.GetCount()) return nullptr;
  return &Doc->Layers.GetItem(LayerIndex);
}

// Looks the bitmaps up afresh, since deleting and recreating a layer leaves earlier pointers
// dangling. With no layer at the index both become null.
void TUndoLayerItem::Rebind() {
  TLayerItem* Layer = GetLayer();
  Image = Layer ? ImageFor(*Layer, Target) : nullptr;
  Mask = Layer ? MaskFor(*Layer, Target) : nullptr;
}

// A three-way exchange through Live: afterwards SavedLayer holds what the layer had, so a second
// call puts everything back.
void TUndoLayerItem::SwapProperties() {
  TLayerItem* Layer = GetLayer();
  if (!Layer) return;
  TLayerItem Live;
  Live.AssignProperties(*Layer);
  Layer->AssignProperties(SavedLayer);
  SavedLayer.AssignProperties(Live);
}

// The position the layer gets at the next property swap, in place of the one it had at the
// snapshot.
void TUndoLayerItem::SetSavedPosition(TPoint Position) { SavedLayer.Position = Position; }

void TUndoLayerItem::RefreshThumbnail(int Index) const {
  if (Navigator) Navigator->UpdateThumbnail(Index);
}

// Only layer 0 sets the picture size; other layers can change theirs without touching the canvas.
void TUndoLayerItem::SyncCanvas() const {
  if (LayerIndex == 0 && Document()) Document()->SyncPictureSize();
}

// The comparison must see the bitmaps the layer has now, not those it had at the snapshot.
bool TUndoLayerItem::SameSize() {
  Rebind();
  return TUndoBmpItem::SameSize();
}

// The pointers are renewed before the pixels move, and the canvas and thumbnail follow last so
// that they show the restored picture.
void TUndoLayerItem::Undo() {
  SwapProperties();
  Rebind();
  TUndoBmpItem::Undo();
  SyncCanvas();
  RefreshThumbnail(LayerIndex);
}

void TUndoLayerItem::Redo() {
  SwapProperties();
  Rebind();
  TUndoBmpItem::Redo();
  SyncCanvas();
  RefreshThumbnail(LayerIndex);
}

// ---------------------------------------------------------------- properties and order

TUndoLayerInfos::TUndoLayerInfos(TLayerItem& Layer) : TUndoLayerItem(Layer, 1, TRect()) {}

// No pixels change here, so the bitmaps need no rebinding.
void TUndoLayerInfos::Undo() {
  SwapProperties();
  RefreshThumbnail(LayerIndex);
}

void TUndoLayerInfos::Redo() { Undo(); }

TUndoLayerIndex::TUndoLayerIndex(TLayerItem& Layer) : TUndoLayerItem(Layer, 1, TRect()) {}

// LayerIndex follows the layer to where it now stands. With LayerIndex 3 and OtherIndex 1, undo
// moves 3 to 1 and leaves 1 and 3, so redo moves 1 to 3 with the same call.
void TUndoLayerIndex::SwapIndexes() {
  if (OtherIndex == LayerIndex) return;
  if (Navigator) Navigator->MoveLayer(LayerIndex, OtherIndex, false);
  std::swap(LayerIndex, OtherIndex);
}

void TUndoLayerIndex::Undo() { SwapIndexes(); }

void TUndoLayerIndex::Redo() { SwapIndexes(); }

// ---------------------------------------------------------------- creating and deleting

TUndoCreateDeleteLayer::TUndoCreateDeleteLayer(TLayerItem& Layer) { Retake(Layer); }

// Text is redrawn from its data, and adjustment and colour layers from their properties, so only a
// picture layer needs its pixels.
void TUndoCreateDeleteLayer::Retake(TLayerItem& Layer) {
  if (Layer.Kind == lkBitmap) Snapshot(Layer, 0, nullptr);
  else {
    const TRect None;
    Snapshot(Layer, 1, &None);
  }
  if (Layer.Kind == lkText) TextData = CopyTextData(Layer);
}

// Defined here because the header only declares TTextData, and unique_ptr needs the complete type
// to delete it.
TUndoCreateDeleteLayer::~TUndoCreateDeleteLayer() = default;

void TUndoCreateDeleteLayer::Recreate() {
  TMyImageLayered* Doc = Document();
  // Index 0 is refused, as the background has no layer below it to add above. An index equal to
  // the count is allowed: with layers 0 to 2, LayerIndex 3 activates layer 2 and the layer comes
  // back on top.
  if (!Doc || LayerIndex < 1 || LayerIndex > Doc->Layers.GetCount()) return;
  // The palette adds above the active layer: this puts the layer back at LayerIndex.
  Doc->SetActiveIndex(LayerIndex - 1);
  Navigator->SyncActiveLayer();
  const TLayerItem& S = SavedLayer;
  int Index = -1;
  switch (S.Kind) {
    case lkBitmap: {
      TBitmap NewImage, NewMask;
      SavedImage.RestoreAll(NewImage);
      SavedMask.RestoreAll(NewMask);
      Index = Navigator->AddBitmapLayer(NewImage, &NewMask, S.Name, S.Opacity, S.Position);
      // The palette gives a layer without a mask an opaque one; this one had none.
      if (Index >= 0 && NewMask.Empty()) Doc->Layers.GetItem(Index).Mask.Clear();
      break;
    }
    case lkText: {
      auto Data = std::make_unique<TTextData>();
      if (TextData) Data->Assign(TextData.get());
      Index = Navigator->AddTextLayer(std::move(Data), S.Name);
      if (Index >= 0) {
        TLayerItem& Layer = Doc->Layers.GetItem(Index);
        Layer.Position = S.Position;
        // No text pixels were saved; this draws them from the data unless the picture is already
        // filled.
        Layer.LayerData->Render(Layer);
      }
      break;
    }
    case lkAdjustment: Index = Navigator->AddAdjustLayer(S.AdjustParams, S.Opacity, S.Name); break;
    case lkColorFill: Index = Navigator->AddColorLayer(S.FillColor, S.Opacity, S.Name, S.FillInvert != 0); break;
  }
  // Nothing was added, so there is no layer to give the properties to.
  if (Index < 0) return;
  // Every saved property, not only those the palette's add operations take:
  // an adjustment or colour layer also keeps the place that crops and turns gave it.
  Doc->Layers.GetItem(Index).AssignProperties(S);
  RefreshThumbnail(Index);
}

// The item keeps its own copy of the layer, from which Redo rebuilds it after this deletion.
void TUndoCreateLayer::Undo() {
  if (Navigator) Navigator->DeleteLayer(LayerIndex);
}

void TUndoCreateLayer::Redo() { Recreate(); }

void TUndoDeleteLayer::Undo() { Recreate(); }

void TUndoDeleteLayer::Redo() {
  if (Navigator) Navigator->DeleteLayer(LayerIndex);
}

// ---------------------------------------------------------------- a new background

TUndoInsertBakground::TUndoInsertBakground(TLayerItem& Layer) : TUndoLayerItem(Layer, 1) {}

// With fewer than two layers there is no former background to return to. Once the inserted one is
// gone, the former background is layer 0 again and takes back the background name, which
// SavedLayer holds from the inserted layer.
void TUndoInsertBakground::Undo() {
  if (!Navigator || Navigator->Document.Layers.GetCount() < 2) return;
  Navigator->RemoveBackground(HadMask == 0);
  Navigator->Document.Layers.GetItem(0).Name = SavedLayer.Name;
  RefreshThumbnail(0);
}

void TUndoInsertBakground::Redo() {
  if (!Navigator || Navigator->Document.Layers.GetCount() == 0) return;
  TBitmap Background;
  SavedImage.RestoreAll(Background);
  Navigator->InsertBackground(Background, nullptr, SavedLayer.Name, TransparentMask != 0);
  // The insertion pushed the former background up to index 1, where it takes the name recorded for
  // it there.
  if (Navigator->Document.Layers.GetCount() > 1) Navigator->Document.Layers.GetItem(1).Name = OldBackgroundName;
  RefreshThumbnail(1);
}

// ---------------------------------------------------------------- merging

TUndoMergeLayers::TUndoMergeLayers(TLayerItem& Upper, bool UpperIsFirst, TLayerItem& Lower) {
  // A lower layer other than the background, or an upper layer without pixels, gets a whole
  // snapshot.
  if (!UpperIsFirst || Upper.Image.Empty()) {
    Snapshot(Lower, 0, nullptr);
  } else {
    // Only the part of the background that the upper layer, and its shadow, covers.
    TRect R;
    IntersectRect(R, Upper.GetBounds(), GraphicRect(Lower.Image));
    if (Upper.ShadowParams.Enabled) {
      // The shadow's reach is the layer's bounds moved by the offset and grown by the blur on each
      // side. Bounds from 10 to 50 across, DX 5 and Blur 3 give 12 to 58; joined with the layer's
      // own part, 10 to 58 is saved.
      TRect Shadow = Upper.GetBounds();
      OffsetRect(Shadow, Upper.ShadowParams.DX, Upper.ShadowParams.DY);
      InflateRect(Shadow, Upper.ShadowParams.Blur, Upper.ShadowParams.Blur);
      UnionRect(R, R, Shadow);
    }
    // A background without a mask has only its image saved.
    Snapshot(Lower, Lower.Mask.Empty() ? 1 : 0, &R);
  }
  // This copies the upper layer, so the item must be built before the merge removes it.
  DeleteItem = std::make_unique<TUndoDeleteLayer>(Upper);
}

TUndoMergeLayers::~TUndoMergeLayers() = default;

// Hands on this item's Navigator, which must therefore be set before this call.
void TUndoMergeLayers::SetDeleteIndex(int Index) {
  DeleteItem->LayerIndex = Index;
  DeleteItem->Navigator = Navigator;
}

// The lower layer gets its old pixels back before the upper one is recreated.
void TUndoMergeLayers::Undo() {
  TUndoLayerItem::Undo();
  DeleteItem->Undo();
}

void TUndoMergeLayers::Redo() {
  TUndoLayerItem::Redo();
  DeleteItem->Redo();
}

// The deleted layer's copy counts too, as it lives in DeleteItem and not in this item's own
// bitmaps.
int64_t TUndoMergeLayers::MemorySize() const { return TUndoLayerItem::MemorySize() + DeleteItem->MemorySize(); }

// ---------------------------------------------------------------- every layer

namespace {

// Fills a nested list; on a failure it empties it again before the error passes on.
// What the list dropped to make room is freed at once: no command cancels a nested item.
template <class F>
void FillNested(TUndoList& Nested, F Fill) {
  try {
    Fill();
    Nested.Confirm();
  } catch (...) {
    Nested.Clear();
    throw;
  }
}

}  // namespace

TUndoAllLayers::TUndoAllLayers(TLayerItem& Layer, bool BackgroundLater) { Snapshot(Layer, 0, nullptr, BackgroundLater); }

void TUndoAllLayers::AddLayerSnapshots() {
  TMyImageLayered* Doc = Document();
  if (!Doc) return;
  FillNested(Nested, [&] {
    // Starts at 1: the background is held by this item itself.
    for (int i = 1; i < Doc->Layers.GetCount(); ++i) AddLayerSnapshot(i, false);
  });
}

// Needs Navigator set and a valid Index, as neither is checked here. The nested list owns the
// item; the answer is a reference for handing over later pixels.
TUndoLayerItem& TUndoAllLayers::AddLayerSnapshot(int Index, bool ImageLater, bool MaskLater) {
  auto Item = std::make_unique<TUndoLayerItem>(Document()->Layers.GetItem(Index), 0, ImageLater, MaskLater);
  Item->LayerIndex = Index;
  Item->Navigator = Navigator;
  TUndoLayerItem& Added = *Item;
  Nested.Add(std::move(Item));
  Nested.Confirm();
  return Added;
}

TUndoMergeAll::TUndoMergeAll(TLayerItem& Layer) : TUndoLayerItem(Layer, 0) {}

// Must run while the layers still exist, since it copies them and records their indexes before the
// merge. Hidden layers are passed over unless All is set.
void TUndoMergeAll::AddLayerDeletions(bool All) {
  TMyImageLayered* Doc = Document();
  if (!Doc) return;
  FillNested(Nested, [&] {
    for (int i = 1; i < Doc->Layers.GetCount(); ++i) {
      TLayerItem& Layer = Doc->Layers.GetItem(i);
      if (!Layer.Visible && !All) continue;
      auto Item = std::make_unique<TUndoDeleteLayer>(Layer);
      Item->LayerIndex = i;
      Item->Navigator = Navigator;
      Nested.Add(std::move(Item));
    }
  });
}

// Swaps only the background's bitmaps and sets its visibility, leaving its other properties alone.
// The nested order matters: if layers 1 and 3 of 0 to 3 were deleted, two remain; returning 3
// first would exceed the count and Recreate would refuse it, while 1 then 3 both fit.
void TUndoMergeAll::Undo() {
  Rebind();
  UndoSwap();
  SyncCanvas();
  if (TLayerItem* Background = GetLayer()) Background->Visible = BackgroundVisible != 0;
  RefreshThumbnail(0);
  // Lowest layer first, so that each comes back at its own index.
  for (int i = 0; i < Nested.GetCount(); ++i) Nested.GetItem(i)->Undo();
}

void TUndoMergeAll::Redo() {
  Rebind();
  UndoSwap();
  SyncCanvas();
  if (TLayerItem* Background = GetLayer()) Background->Visible = true;
  RefreshThumbnail(0);
  // Highest first, so that a deletion does not shift the indexes still to come: removing 1 before
  // 3 would turn layer 3 into layer 2.
  for (int i = Nested.GetCount() - 1; i >= 0; --i) Nested.GetItem(i)->Redo();
}

TUndoShowHideAll::TUndoShowHideAll(TLayerItem& Layer) : TUndoLayerItem(Layer, 1, TRect()) {}

void TUndoShowHideAll::AddLayerInfos() {
  TMyImageLayered* Doc = Document();
  if (!Doc) return;
  FillNested(Nested, [&] {
    for (int i = 1; i < Doc->Layers.GetCount(); ++i) {
      auto Item = std::make_unique<TUndoLayerInfos>(Doc->Layers.GetItem(i));
      Item->LayerIndex = i;
      Item->Navigator = Navigator;
      Nested.Add(std::move(Item));
    }
  });
}

// The background's properties are swapped here, those of the upper layers by the nested items,
// then the palette is refreshed once for all.
void TUndoShowHideAll::Undo() {
  SwapProperties();
  UndoNested();
  if (Navigator) Navigator->RefreshLayers(false);
}

void TUndoShowHideAll::Redo() {
  SwapProperties();
  RedoNested();
  if (Navigator) Navigator->RefreshLayers(false);
}

// ---------------------------------------------------------------- text

TUndoTextData::TUndoTextData(TLayerItem& Layer) : TUndoLayerItem(Layer, 1, TRect()), TextData(CopyTextData(Layer)) {}

TUndoTextData::~TUndoTextData() = default;

// Exchanges the live text with the saved one through Aside. Nothing is touched, not even the
// picture, when the layer is gone, is not text or had no text data to save.
void TUndoTextData::SwapTextData() {
  TLayerItem* Layer = GetLayer();
  TTextData* Live = Layer ? TextDataOf(*Layer) : nullptr;
  if (!Live || !TextData) return;
  // Emptied, so that rendering draws them anew.
  Layer->Image.Clear();
  Layer->Mask.Clear();
  TTextData Aside;
  Aside.Assign(Live);
  Live->Assign(TextData.get());
  TextData->Assign(&Aside);
  // Comes after the exchange, so that the picture is drawn from the restored text.
  Live->Render(*Layer);
}

void TUndoTextData::Undo() {
  SwapTextData();
  RefreshThumbnail(LayerIndex);
}

void TUndoTextData::Redo() { Undo(); }

// ---------------------------------------------------------------- growing a layer to the canvas

TUndoExpandLayer::TUndoExpandLayer(TLayerItem& Layer, TMyImageLayered& Doc, TRect LimitRect, TRect ARect) {
  // The old bounds must be read before the growth, as the layer's position and size change with
  // it.
  OldBounds = Layer.GetBounds();
  Expanded = Doc.ExpandLayerToCanvas(Layer, LimitRect) ? 1 : 0;
  NewBounds = Layer.GetBounds();
  // Where the old bitmap's corner lies inside the grown one: a left edge going from 20 to 0 gives
  // OffsetX 20, and a rectangle from 3 to 8 in the old bitmap becomes 23 to 28.
  OffsetX = OldBounds.Left - NewBounds.Left;
  OffsetY = OldBounds.Top - NewBounds.Top;
  if (Expanded) OffsetRect(ARect, OffsetX, OffsetY);
  try {
    Snapshot(Layer, 0, &ARect);
  } catch (...) {
    if (Expanded) {
      // Shrink would do nothing here: it finds the layer through Navigator, which is not set until
      // construction is over.
      ExpandLayerBitmap(&Layer.Image, OldBounds.Width(), OldBounds.Height(), -OffsetX, -OffsetY);
      ExpandLayerBitmap(&Layer.Mask, OldBounds.Width(), OldBounds.Height(), -OffsetX, -OffsetY);
      Layer.Position = OldBounds.TopLeft();
    }
    throw;
  }
}

// The negative offsets cut the old area back out. A 100 by 80 layer grown with offsets 20 and 10
// returns to that size with its content moved by -20 and -10.
void TUndoExpandLayer::Shrink() {
  TLayerItem* Layer = GetLayer();
  if (!Expanded || !Layer) return;
  ExpandLayerBitmap(&Layer->Image, OldBounds.Width(), OldBounds.Height(), -OffsetX, -OffsetY);
  ExpandLayerBitmap(&Layer->Mask, OldBounds.Width(), OldBounds.Height(), -OffsetX, -OffsetY);
  Layer->Position = OldBounds.TopLeft();
}

// Lays the old bitmap at its offset inside one of the new size, the reverse of Shrink.
void TUndoExpandLayer::Grow() {
  TLayerItem* Layer = GetLayer();
  if (!Expanded || !Layer) return;
  ExpandLayerBitmap(&Layer->Image, NewBounds.Width(), NewBounds.Height(), OffsetX, OffsetY);
  ExpandLayerBitmap(&Layer->Mask, NewBounds.Width(), NewBounds.Height(), OffsetX, OffsetY);
  Layer->Position = NewBounds.TopLeft();
}

namespace {
TLayerExpansionListener* ExpansionListener = nullptr;
}

void InstallLayerExpansionListener(TLayerExpansionListener* Listener) { ExpansionListener = Listener; }
TLayerExpansionListener* CurrentLayerExpansionListener() { return ExpansionListener; }

// The saved region is in the grown bitmap's coordinates, so the pixels go back before the layer
// shrinks. The property swap also writes the grown position, which Shrink then replaces with the
// old one.
void TUndoExpandLayer::Undo() {
  TUndoLayerItem::Undo();
  Shrink();
  if (Expanded && ExpansionListener) ExpansionListener->LayerExpansionStepped(*this, false);
}

// The layer must have its grown size again before the region's pixels can be put into it.
void TUndoExpandLayer::Redo() {
  Grow();
  TUndoLayerItem::Redo();
  if (Expanded && ExpansionListener) ExpansionListener->LayerExpansionStepped(*this, true);
}
