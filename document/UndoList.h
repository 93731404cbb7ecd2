#pragma once
// The history of undoable actions: a bounded list of items, each of which
// holds what puts the document back. Pixels are kept as swap-based
// snapshots: undo and redo exchange the saved and the live pixels, so after
// an undo the item holds what its redo needs.
//
// The last item added stays pending until its command goes through: what
// Add discarded to make room (the redo tail, the oldest item) is only put
// aside, and DeleteLast, which drops a cancelled command's item, puts it back.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Types.h"
#include "raster/pixels/Snapshots.h"

class TUndoBmpItem;

class TUndoList {
 public:
  // Capacity: the most items kept; the oldest goes to make room.
  explicit TUndoList(int32_t Capacity);
  ~TUndoList();
  TUndoList(const TUndoList&) = delete;
  TUndoList& operator=(const TUndoList&) = delete;

  int32_t Capacity() const { return FCapacity; }
  // The item Undo would take back; -1 when none.
  int Current() const { return FCurrent; }
  // The oldest item was discarded to make room; the window clears it at a save.
  bool Dropped = false;
  // The document changed without a new item (a layer step folded into the
  // last one); the window clears it at a save.
  bool ChangedInPlace = false;
  // The items' names in list order, as they were when added.
  const std::vector<std::string>& Names() const { return FNames; }

  // Discards the redo tail, and the oldest item when full; takes ownership
  // and makes the item current.
  void Add(std::unique_ptr<TUndoBmpItem> Item);
  // Ignored outside 0..Count-1; Current keeps pointing at a valid item or -1.
  void Delete(int Index);
  // Drops the last item. When it is the pending item of a cancelled command,
  // what its Add discarded comes back: the redo tail, the oldest item,
  // Current and Dropped.
  void DeleteLast();
  void DeleteRedoItems();
  void Clear();
  // The pending item's command went through: what Add put aside is freed.
  void Confirm();

  // Null outside 0..Count-1.
  TUndoBmpItem* GetItem(int Index) const;
  int GetCount() const { return int(FItems.size()); }
  TUndoBmpItem* GetCurrentItem() const;
  // The redo candidate; after an undo, the item just undone.
  TUndoBmpItem* GetNextItem() const;
  TUndoBmpItem* GetPreviousItem() const;

  void Undo();
  void Redo();
  // Every item, last first / first first.
  void UndoAll();
  void RedoAll();
  int64_t MemorySize() const;
  // One name a line.
  std::string GetNamesText() const;

 private:
  void Free(int Index);

  int32_t FCapacity;
  int FCurrent = -1;
  std::vector<std::unique_ptr<TUndoBmpItem>> FItems;
  std::vector<std::string> FNames;

  // What the last Add put aside, until it is confirmed or cancelled.
  struct TPending {
    const TUndoBmpItem* Item = nullptr;
    std::vector<std::unique_ptr<TUndoBmpItem>> RedoTail;
    std::vector<std::string> RedoNames;
    std::unique_ptr<TUndoBmpItem> Oldest;
    std::string OldestName;
    int Current = -1;
    bool Dropped = false;
  };
  TPending FPending;
};

// Nested lists (the layers of an all-layer item) keep at most this many items.
constexpr int32_t NestedUndoCapacity = 77;

// Indexes of TUndoItem values.
enum TUndoItemValue : int {
  uvColorCount = 1,  // exchanged with the document's at each undo and redo
  uvKind = 2,
  uvFadePercent = 3,
  uvResolution = 4,  // horizontal, thousandths of a dot per inch
  uvOffsetX = 5,     // moved every layer above the background
  uvOffsetY = 6,
  uvFlipRotate = 7,  // code applied to every layer above the background
  uvNoFade = 8,
};

// The base of every item.
class TUndoItem {
 public:
  // Takes the next program-wide serial.
  TUndoItem();
  virtual ~TUndoItem();
  TUndoItem(const TUndoItem&) = delete;
  TUndoItem& operator=(const TUndoItem&) = delete;

  int32_t Serial;
  std::string Name;
  // Sub-items undone and redone with the item.
  TUndoList Nested{NestedUndoCapacity};

  // Index 1..10; outside it, ignored and 0.
  void SetParam(int Index, int32_t Value);
  int32_t GetParam(int Index) const;

 protected:
  void UndoNested() { Nested.UndoAll(); }
  void RedoNested() { Nested.RedoAll(); }
  int64_t NestedMemorySize() const { return Nested.MemorySize(); }

 private:
  int32_t FValues[10] = {};
};

// The serial the next item will take, minus one.
int32_t LastUndoSerial();

// A snapshot of a 24-bit picture and its 24-bit grey mask, whole or over a
// rectangle. Target: 0 image and mask, 1 image only, 2 mask only.
class TUndoBmpItem : public TUndoItem {
 public:
  // Whole snapshot.
  TUndoBmpItem(TBitmap* Image, TBitmap* Mask);
  // Region snapshot; an empty rectangle stores nothing.
  TUndoBmpItem(TBitmap* Image, TRect Rect, TBitmap* Mask);

  TRect Rect;
  bool IsRegion = false;
  uint8_t Target = 1;
  TBitmap* Image = nullptr;  // not owned
  TBitmap* Mask = nullptr;   // not owned
  TBmp24 SavedImage;
  TBmp8 SavedMask;

  // The saved pixels become the clipped Rect of these bitmaps (a painting
  // tool's copies from before its strokes), and Rect the item's.
  void StoreRect(const TBitmap* Image, const TBitmap* Mask, TRect Rect);
  // An image item, or an every-layer one, opened without the image's pixels
  // takes the whole picture as it was before the command (the layer has the
  // new one): its buffer, no copy.
  void AdoptImage(TBitmap&& Before);
  // The same for the mask: the snapshot keeps the whole 24-bit mask as it was.
  void AdoptMask(TBitmap&& Before);
  // Writes the saved pixels back and keeps them.
  void Restore();
  // Region items: Percent of the way back; 100 or more is Restore.
  void RestorePercent(int Percent);
  // Region items: the saved pixels come back where MaskBitmap is dark.
  void RestoreMasked(const TBitmap* MaskBitmap);

  virtual void Undo();
  virtual void Redo();
  virtual int64_t MemorySize() const;
  // A region item, or a whole one whose bitmaps still have the saved size.
  virtual bool SameSize();

 protected:
  // For items whose snapshot depends on what they hold (see the layer items).
  TUndoBmpItem() = default;
  // ImageLater: the image's pixels come later (AdoptImage); MaskLater: the
  // mask's (AdoptMask).
  void StoreWhole(TBitmap* Image, TBitmap* Mask, bool ImageLater = false, bool MaskLater = false);
  void StoreRegion(TBitmap* Image, TRect Rect, TBitmap* Mask);
  // Points Image and Mask at the live bitmaps again.
  virtual void Rebind() {}
  // Exchanges the saved and the live pixels.
  void UndoSwap();

 private:
  bool SizesMatch() const;
};
