/*
 * Layer operations change the document first, then the matching thumbnail, and then bring this
 * object's ActiveIndex in line with the document's. The order matters because a thumbnail is drawn
 * from the layer already standing at its index. The add operations share AddAboveActive, which
 * lets the document append on top and then moves the newcomer down through MoveLayer. A null View
 * skips the drawing steps and nothing else.
 */
#include "document/LayerNavigator.h"

#include "document/TextData.h"

template <class F>
int TLayerNavigator::AddAboveActive(F Append) {
  // Read before Append runs, because appending makes the new layer the document's active one and
  // the old index would be lost.
  const int Active = Document.ActiveIndex;
  const int Index = Append();
  if (View) View->InsertThumbnail(Index);
  // With four layers and layer 1 active, the new layer arrives at 4 and moves to 2. FireEvent is
  // false, so adding a layer is not reported as a reordering.
  if (Active >= 0) MoveLayer(Index, Active + 1, false);
  Follow();
  return ActiveIndex;
}

void TLayerNavigator::Follow() {
  // OnSelectLayer fires here just when the index differs, while scrolling and button layout run
  // regardless, since the row count may have changed under the same index.
  SyncActiveLayer();
  if (View) {
    View->ScrollToActive();
    View->LayoutButtons();
  }
}

// --- layer operations ---

void TLayerNavigator::NewFromBitmap(const TBitmap& Bitmap, const TBitmap* Mask, const std::string& Name) {
  Document.NewFromBitmap(Bitmap, Mask, Name);
  if (View) {
    View->ClearThumbnails();
    View->InsertThumbnail(0);
  }
  Follow();
}

void TLayerNavigator::NewFromRGBA(const TBitmap& Bitmap, const std::string& Name) {
  Document.NewFromImage(Bitmap, Name);
  if (View) {
    View->ClearThumbnails();
    View->InsertThumbnail(0);
  }
  Follow();
}

void TLayerNavigator::InsertBackground(const TBitmap& Bitmap, const TBitmap* Mask, const std::string& Name,
                                       bool TransparentMask) {
  if (Document.Layers.GetCount() == 0) return;
  // Done while the old background is still at 0; after the insertion that index belongs to the new
  // one.
  Document.Layers.GetItem(0).EnsureMask(false);
  Document.InsertBackground(Bitmap, Mask, Name);
  if ((Mask == nullptr || Mask->Empty()) && TransparentMask) Document.Layers.GetItem(0).EnsureMask(true);
  if (View) View->InsertThumbnail(0);
  UpdateThumbnail(0);
  Follow();
}

int TLayerNavigator::AddBitmapLayer(const TBitmap& Image, const TBitmap* Mask, const std::string& Name, int Opacity,
                                    TPoint Position) {
  return AddAboveActive([&] {
    const int Index = Document.AddBitmapLayer(Image, Mask, Name, Opacity, Position);
    Document.Layers.GetItem(Index).EnsureMask(false);
    return Index;
  });
}

int TLayerNavigator::AddRGBALayer(const TBitmap& Bitmap, TPoint Position, const std::string& Name, int Opacity) {
  return AddAboveActive([&] {
    const int Index = Document.AddLayerFromImage(Bitmap, Position, Name, Opacity);
    Document.Layers.GetItem(Index).EnsureMask(false);
    return Index;
  });
}

int TLayerNavigator::AddColorLayer(TColor Color, int Opacity, const std::string& Name, bool Invert) {
  return AddAboveActive([&] { return Document.AddColorLayer(Color, Opacity, Name, Invert); });
}

int TLayerNavigator::AddAdjustLayer(const TAdjustParams& Params, int Opacity, const std::string& Name) {
  return AddAboveActive([&] { return Document.AddAdjustLayer(Params, Opacity, Name); });
}

int TLayerNavigator::AddTextLayer(std::unique_ptr<TTextData> TextData, const std::string& Name) {
  return AddAboveActive([&] { return Document.AddTextLayer(std::move(TextData), Name); });
}

int TLayerNavigator::DuplicateLayer(int Index, const std::string& Name) {
  if (Index < 0 || Index >= Document.Layers.GetCount()) return -1;
  return AddAboveActive([&] {
    const int New = Document.DuplicateLayer(Index, Name);
    Document.Layers.GetItem(New).EnsureMask(false);
    return New;
  });
}

void TLayerNavigator::DeleteLayer(int Index) {
  if (Index < 0 || Index >= Document.Layers.GetCount()) return;
  Document.Layers.Delete(Index);
  if (View) View->DeleteThumbnail(Index);
  Follow();
}

void TLayerNavigator::RemoveBackground(bool ClearMask) {
  if (Document.Layers.GetCount() < 2) return;
  Document.Layers.Delete(0);
  // Index 0 is now the former layer 1, so the mask must be cleared after the deletion, not before.
  if (ClearMask) Document.Layers.GetItem(0).Mask.Clear();
  Document.SyncPictureSize();
  if (View) View->DeleteThumbnail(0);
  Follow();
}

void TLayerNavigator::MergeDown(int Index) {
  const int Count = Document.Layers.GetCount();
  if (Index <= 0 || Index >= Count) return;
  Document.SetActiveIndex(Index);
  Document.MergeDown(false);
  // The document's MergeDown returns nothing, so an unchanged count is the sign of a refusal, for
  // instance when the layer below is not a picture. Follow still runs, as the active index was
  // already changed.
  if (Document.Layers.GetCount() == Count) {
    Follow();
    return;
  }
  if (View) View->DeleteThumbnail(Index);
  UpdateThumbnail(Index - 1);
  Follow();
}

void TLayerNavigator::MoveLayer(int From, int To, bool FireEvent) {
  const int Count = Document.Layers.GetCount();
  if (From <= 0 || From > Count - 1) return;
  Document.Layers.Move(From, To);
  if (View) View->MoveThumbnail(From, To);
  Document.SetActiveIndex(To);
  SyncActiveLayer();
  // SyncActiveLayer repaints just when the index changed; this covers a move that leaves the
  // active index the same.
  if (View) View->Repaint();
  if (FireEvent && OnChangeLayerIndex) OnChangeLayerIndex(*this, From, To);
}

// --- view ---

void TLayerNavigator::UpdateThumbnail(int Index) {
  // Updates dropped while frozen are made up for by SetFrozen(false), which has the whole list
  // redrawn.
  if (FFrozen || !View) return;
  View->UpdateThumbnail(Index);
}

void TLayerNavigator::RefreshLayers(bool Now) {
  if (View) View->RefreshLayers(Now);
}

void TLayerNavigator::SetFrozen(bool Value) {
  if (Value == FFrozen) return;
  FFrozen = Value;
  if (!FFrozen) RefreshLayers(false);
}

void TLayerNavigator::SyncActiveLayer() {
  if (Document.ActiveIndex == ActiveIndex) return;
  // Stored before the event, so a handler sees the new index and a nested call returns at once.
  ActiveIndex = Document.ActiveIndex;
  if (View) View->Repaint();
  if (OnSelectLayer) OnSelectLayer(*this);
}

void TLayerNavigator::ScrollToActive() {
  if (View) View->ScrollToActive();
}
