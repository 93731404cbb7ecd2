#pragma once
// The layers palette as the door to the layer stack: the program adds,
// removes and moves layers through it so that the palette's thumbnails keep
// in step, and every added layer lands directly above the active one and
// becomes active. The palette's widget draws the rows and thumbnails and
// attaches itself as the view; without one, only the document changes.
#include <functional>
#include <memory>
#include <string>

#include "document/MyImageLayered.h"

class TLayerNavigator;
class TTextData;

// The drawing side of the palette: its thumbnail list follows the stack.
class TLayerNavigatorView {
 public:
  virtual ~TLayerNavigatorView() = default;
  virtual void ClearThumbnails() = 0;
  // A thumbnail for the layer now at Index (drawn from its layer).
  virtual void InsertThumbnail(int Index) = 0;
  virtual void DeleteThumbnail(int Index) = 0;
  virtual void MoveThumbnail(int From, int To) = 0;
  virtual void UpdateThumbnail(int Index) = 0;
  // Every thumbnail is to be drawn anew: at the next paint, or at once.
  virtual void RefreshLayers(bool Now) = 0;
  virtual void Repaint() = 0;
  virtual void ScrollToActive() = 0;
  // The row count changed.
  virtual void LayoutButtons() = 0;
};

using TNavigatorNotifyEvent = std::function<void(TLayerNavigator& Sender)>;
using TChangeLayerIndexEvent = std::function<void(TLayerNavigator& Sender, int OldIndex, int NewIndex)>;

class TLayerNavigator {
 public:
  explicit TLayerNavigator(TMyImageLayered& Document) : Document(Document) {}
  TLayerNavigator(const TLayerNavigator&) = delete;
  TLayerNavigator& operator=(const TLayerNavigator&) = delete;

  TMyImageLayered& Document;
  // The layer shown as active; -1 until the palette first follows the document.
  int ActiveIndex = -1;
  // Not owned; may be null.
  TLayerNavigatorView* View = nullptr;
  TNavigatorNotifyEvent OnSelectLayer;
  // After a drag moved a layer.
  TChangeLayerIndexEvent OnChangeLayerIndex;

  // --- layer operations ---
  void NewFromBitmap(const TBitmap& Bitmap, const TBitmap* Mask, const std::string& Name);
  // Image and mask split from a 32-bit picture's colour and alpha.
  void NewFromRGBA(const TBitmap& Bitmap, const std::string& Name);
  // The current background first gets an opaque mask when it has none; with
  // no Mask and TransparentMask, the new background is fully transparent.
  void InsertBackground(const TBitmap& Bitmap, const TBitmap* Mask, const std::string& Name, bool TransparentMask);
  // The add operations answer the new active index. Picture layers get an
  // opaque mask when they have none.
  int AddBitmapLayer(const TBitmap& Image, const TBitmap* Mask, const std::string& Name, int Opacity,
                     TPoint Position);
  int AddRGBALayer(const TBitmap& Bitmap, TPoint Position, const std::string& Name, int Opacity);
  int AddColorLayer(TColor Color, int Opacity, const std::string& Name, bool Invert);
  int AddAdjustLayer(const TAdjustParams& Params, int Opacity, const std::string& Name);
  int AddTextLayer(std::unique_ptr<TTextData> TextData, const std::string& Name);
  // -1 for an index outside the stack.
  int DuplicateLayer(int Index, const std::string& Name);
  // Ignored outside the stack.
  void DeleteLayer(int Index);
  // Layer 1 becomes the background; ClearMask empties its mask (opaque).
  void RemoveBackground(bool ClearMask);
  // The layer at Index (made active first) merges into the one below; ignored
  // for the background, outside the stack, or when the document refuses.
  void MergeDown(int Index);
  // Ignored when From is the background or outside the stack; To becomes active.
  void MoveLayer(int From, int To, bool FireEvent);

  // --- view ---
  void UpdateThumbnail(int Index);
  void RefreshLayers(bool Now);
  bool Frozen() const { return FFrozen; }
  void SetFrozen(bool Value);
  // Takes the document's active index when it differs, and tells OnSelectLayer.
  void SyncActiveLayer();
  void ScrollToActive();

 private:
  // The document appended a layer on top (Append answers its index): it
  // moves above the layer that was active.
  template <class F>
  int AddAboveActive(F Append);
  void Follow();

  bool FFrozen = false;
};
