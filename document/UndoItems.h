#pragma once
// The history's items for layers: a layer's pixels and properties, and the
// structural actions (create, delete, merge, reorder, insert a background)
// with what rebuilds or removes their layers. Items find their layer again
// by index through the layers palette at each undo and redo, since a layer's
// bitmaps, or the layer itself, may have been replaced since the snapshot.
#include <cstdint>
#include <memory>
#include <string>

#include "document/LayerList.h"
#include "document/UndoList.h"
#include "platform/ScopedInstall.h"

class TLayerNavigator;
class TMyImageLayered;
class TTextData;

class TUndoLayerItem : public TUndoBmpItem {
 public:
  // Whole / region snapshot of the layer's bitmaps by Target (0 image and
  // mask, 1 image, 2 mask; Rect in the layer's bitmap coordinates), and a
  // copy of its properties.
  TUndoLayerItem(TLayerItem& Layer, uint8_t Target);
  TUndoLayerItem(TLayerItem& Layer, uint8_t Target, TRect Rect);
  // Whole, the image's pixels later (AdoptImage) with ImageLater, the mask's
  // (AdoptMask) with MaskLater.
  TUndoLayerItem(TLayerItem& Layer, uint8_t Target, bool ImageLater, bool MaskLater = false);

  // Set by the creator right after construction.
  int32_t LayerIndex = 0;
  TLayerNavigator* Navigator = nullptr;
  // Name, flags, blend mode, kind, fill, position, opacity, adjustment and
  // shadow; no bitmaps, no layer data.
  TLayerItem SavedLayer;

  // The live layer at LayerIndex; null when there is none.
  TLayerItem* GetLayer() const;
  void SwapProperties();
  void SetSavedPosition(TPoint Position);

  void Undo() override;
  void Redo() override;
  bool SameSize() override;

 protected:
  // For descendants that take their snapshot themselves (Snapshot).
  TUndoLayerItem() = default;
  // Properties, and pixels by Target: whole without Rect, else over it.
  // ImageLater, MaskLater (whole): the image's, the mask's pixels come later (AdoptImage, AdoptMask).
  void Snapshot(TLayerItem& Layer, uint8_t Target, const TRect* Rect, bool ImageLater = false,
                bool MaskLater = false);
  TMyImageLayered* Document() const;
  void Rebind() override;
  void RefreshThumbnail(int Index) const;
  // The background may have changed size: the canvas follows it.
  void SyncCanvas() const;
};

// Properties only: layer moved, options, rename, text turned into a picture.
class TUndoLayerInfos : public TUndoLayerItem {
 public:
  explicit TUndoLayerInfos(TLayerItem& Layer);
  void Undo() override;
  void Redo() override;
};

class TUndoLayerIndex : public TUndoLayerItem {
 public:
  explicit TUndoLayerIndex(TLayerItem& Layer);
  // The layer's other position; set by the caller.
  int32_t OtherIndex = 0;
  void Undo() override;
  void Redo() override;

 private:
  void SwapIndexes();
};

class TUndoCreateDeleteLayer : public TUndoLayerItem {
 public:
  // A picture layer's full image and mask; other kinds keep no pixels.
  explicit TUndoCreateDeleteLayer(TLayerItem& Layer);
  ~TUndoCreateDeleteLayer() override;
  // Of a text layer.
  std::unique_ptr<TTextData> TextData;
  // The layer's pixels, mask and properties taken anew (a floating layer
  // transformed after it was made comes back transformed on redo).
  void Retake(TLayerItem& Layer);

 protected:
  // Puts the layer back at LayerIndex as it was.
  void Recreate();
};

class TUndoCreateLayer : public TUndoCreateDeleteLayer {
 public:
  using TUndoCreateDeleteLayer::TUndoCreateDeleteLayer;
  void Undo() override;
  void Redo() override;
};

class TUndoDeleteLayer : public TUndoCreateDeleteLayer {
 public:
  using TUndoCreateDeleteLayer::TUndoCreateDeleteLayer;
  void Undo() override;
  void Redo() override;
};

class TUndoInsertBakground : public TUndoLayerItem {
 public:
  // Of the new background, image only.
  explicit TUndoInsertBakground(TLayerItem& Layer);
  // Set by the caller: the former background's name after the insertion
  // renamed it, whether it had a mask, whether the new one got a transparent mask.
  std::string OldBackgroundName;
  uint8_t HadMask = 0;
  uint8_t TransparentMask = 0;
  void Undo() override;
  void Redo() override;
};

class TUndoMergeLayers : public TUndoLayerItem {
 public:
  // Of Lower, whole; of the touched rectangle of the background when Upper
  // (layer 1, UpperIsFirst) with its pixels is merged into it.
  TUndoMergeLayers(TLayerItem& Upper, bool UpperIsFirst, TLayerItem& Lower);
  ~TUndoMergeLayers() override;
  std::unique_ptr<TUndoDeleteLayer> DeleteItem;
  void SetDeleteIndex(int Index);
  void Undo() override;
  void Redo() override;
  int64_t MemorySize() const override;
};

class TUndoAllLayers : public TUndoLayerItem {
 public:
  // Of the background, whole; its picture later (AdoptImage) with BackgroundLater.
  explicit TUndoAllLayers(TLayerItem& Layer, bool BackgroundLater = false);
  // Nested whole snapshots of every layer above the background. On a failure
  // the nested list is emptied and the error passes on.
  void AddLayerSnapshots();
  // One upper layer's nested whole snapshot, its image's pixels later
  // (AdoptImage on the answer) with ImageLater, its mask's (AdoptMask) with
  // MaskLater; on a failure none is added.
  TUndoLayerItem& AddLayerSnapshot(int Index, bool ImageLater, bool MaskLater = false);
};

class TUndoMergeAll : public TUndoLayerItem {
 public:
  // Of the background, whole.
  explicit TUndoMergeAll(TLayerItem& Layer);
  uint8_t BackgroundVisible = 1;  // set by the caller
  // Nested deletions of the visible layers above the background, or of all.
  void AddLayerDeletions(bool All);
  void Undo() override;
  void Redo() override;
};

class TUndoShowHideAll : public TUndoLayerItem {
 public:
  explicit TUndoShowHideAll(TLayerItem& Layer);
  // Nested properties of every layer above the background.
  void AddLayerInfos();
  void Undo() override;
  void Redo() override;
};

class TUndoTextData : public TUndoLayerItem {
 public:
  explicit TUndoTextData(TLayerItem& Layer);
  ~TUndoTextData() override;
  std::unique_ptr<TTextData> TextData;
  void Undo() override;
  void Redo() override;

 private:
  void SwapTextData();
};

class TUndoExpandLayer;

// Told when a layer enlargement is undone or redone (the clone stamp keeps
// its origin on the same picture point); the tools install it.
class TLayerExpansionListener {
 public:
  virtual ~TLayerExpansionListener() = default;
  // After the layer shrank back (Redo false) or grew again (Redo true).
  virtual void LayerExpansionStepped(const TUndoExpandLayer& Item, bool Redo) = 0;
};
void InstallLayerExpansionListener(TLayerExpansionListener* Listener);
TLayerExpansionListener* CurrentLayerExpansionListener();
using TScopedLayerExpansionListener =
    TScopedInstall<TLayerExpansionListener, InstallLayerExpansionListener, CurrentLayerExpansionListener>;

class TUndoExpandLayer : public TUndoLayerItem {
 public:
  // Grows the layer to the canvas within LimitRect first (Rect follows into
  // the grown bitmap), then a region snapshot of image and mask over Rect.
  // When the snapshot fails the layer shrinks back before the error passes on.
  TUndoExpandLayer(TLayerItem& Layer, TMyImageLayered& Document, TRect LimitRect, TRect Rect);
  TRect OldBounds, NewBounds;  // canvas coordinates
  uint8_t Expanded = 0;
  int32_t OffsetX = 0, OffsetY = 0;
  TPoint GetOffset() const { return TPoint(OffsetX, OffsetY); }
  // Back to the old bounds / out to the new ones; only when expanded.
  void Shrink();
  void Grow();
  void Undo() override;
  void Redo() override;
};
