/*
 * Keeps a bounded, linear undo history and implements the pixel snapshot items stored in it. Items
 * and their names sit in two parallel vectors split by FCurrent: entries up to it are applied,
 * later ones can be redone. Add parks what it discards in FPending, and the other changes to the
 * list confirm first, so DeleteLast can reverse an Add only while nothing has happened since. Undo
 * and Redo of an item run the same pixel exchange and then its nested list, so steps have to
 * alternate in strict order.
 */
#include "document/UndoList.h"

#include <algorithm>

#include "raster/pixels/RectUtils.h"

namespace {

// Incremented before use, so the first item constructed takes serial 1 and LastUndoSerial returns
// 0 until then.
int32_t SerialCounter = 0;

}  // namespace

// ---------------------------------------------------------------- TUndoList

TUndoList::TUndoList(int32_t Capacity) : FCapacity(Capacity) {}

// Defined here because destroying the unique_ptr elements needs TUndoBmpItem complete, and the
// header declares the list before that class.
TUndoList::~TUndoList() = default;

// Assigning a fresh TPending destroys the parked items and nulls the Item pointer, which sends a
// later DeleteLast down its plain path.
void TUndoList::Confirm() { FPending = TPending(); }

// Keeps both vectors in step. It neither checks Index nor adjusts FCurrent; callers do both.
void TUndoList::Free(int Index) {
  FItems.erase(FItems.begin() + Index);
  FNames.erase(FNames.begin() + Index);
}

void TUndoList::Add(std::unique_ptr<TUndoBmpItem> Item) {
  if (!Item) return;
  Confirm();
  // Current and Dropped are recorded before the code below alters them, so a cancel can put back
  // the exact values.
  FPending.Current = FCurrent;
  FPending.Dropped = Dropped;
  // The redo tail and the oldest item are put aside, in case the command is cancelled.
  for (int i = FCurrent + 1; i < GetCount(); ++i) {
    // The moves leave null pointers behind, which the resize below cuts off. With 5 items and
    // FCurrent 2, items 3 and 4 are parked and 3 remain.
    FPending.RedoTail.push_back(std::move(FItems[size_t(i)]));
    FPending.RedoNames.push_back(std::move(FNames[size_t(i)]));
  }
  FItems.resize(size_t(FCurrent + 1));
  FNames.resize(size_t(FCurrent + 1));
  if (GetCount() >= FCapacity && GetCount() > 0) {
    FPending.Oldest = std::move(FItems.front());
    FPending.OldestName = std::move(FNames.front());
    Free(0);
    Dropped = true;
  }
  // The address and the name have to be read before the move empties Item.
  FPending.Item = Item.get();
  FNames.push_back(Item->Name);
  FItems.push_back(std::move(Item));
  FCurrent = GetCount() - 1;
}

void TUndoList::Delete(int Index) {
  if (Index < 0 || Index >= GetCount()) return;
  Confirm();
  Free(Index);
  // Deleting entry 1 while FCurrent is 3 gives 2, still the same item. Deleting the current item
  // makes the one before it current, or -1 at the front.
  if (Index <= FCurrent) --FCurrent;
}

void TUndoList::DeleteLast() {
  if (GetCount() == 0) return;
  // Undo, Redo, Delete and the rest reset FPending, so a match by address means the list is still
  // exactly as Add left it.
  if (FPending.Item != nullptr && FPending.Item == FItems.back().get()) {
    Free(GetCount() - 1);
    if (FPending.Oldest) {
      FItems.insert(FItems.begin(), std::move(FPending.Oldest));
      FNames.insert(FNames.begin(), std::move(FPending.OldestName));
    }
    for (size_t i = 0; i < FPending.RedoTail.size(); ++i) {
      FItems.push_back(std::move(FPending.RedoTail[i]));
      FNames.push_back(std::move(FPending.RedoNames[i]));
    }
    // The saved index is valid again only once the oldest item is back in front. With capacity 3
    // and A, B, C current at 2, adding D leaves B, C, D; cancelling gives A, B, C with index 2.
    FCurrent = FPending.Current;
    Dropped = FPending.Dropped;
    Confirm();
    return;
  }
  Confirm();
  Free(GetCount() - 1);
  FCurrent = GetCount() - 1;
}

void TUndoList::DeleteRedoItems() {
  Confirm();
  // Runs backwards so that each removal leaves the indexes still to be visited unchanged.
  for (int i = GetCount() - 1; i > FCurrent; --i) Free(i);
}

void TUndoList::Clear() {
  Confirm();
  for (int i = GetCount() - 1; i >= 0; --i) Free(i);
  FCurrent = -1;
  Dropped = false;
}

TUndoBmpItem* TUndoList::GetItem(int Index) const {
  if (Index < 0 || Index >= GetCount()) return nullptr;
  return FItems[size_t(Index)].get();
}

TUndoBmpItem* TUndoList::GetCurrentItem() const { return GetItem(FCurrent); }

TUndoBmpItem* TUndoList::GetNextItem() const { return FCurrent < GetCount() - 1 ? GetItem(FCurrent + 1) : nullptr; }

TUndoBmpItem* TUndoList::GetPreviousItem() const { return FCurrent < 1 ? nullptr : GetItem(FCurrent - 1); }

void TUndoList::Undo() {
  if (FCurrent < 0) return;
  Confirm();
  FItems[size_t(FCurrent)]->Undo();
  // Moved only after the item has run, so the undone item is then what GetNextItem returns.
  --FCurrent;
}

void TUndoList::Redo() {
  if (FCurrent >= GetCount() - 1) return;
  Confirm();
  ++FCurrent;
  FItems[size_t(FCurrent)]->Redo();
}

void TUndoList::UndoAll() {
  if (GetCount() == 0) return;
  Confirm();
  // Starts at the last item whatever FCurrent was, and the loop itself ends with FCurrent at -1.
  for (FCurrent = GetCount() - 1; FCurrent >= 0; --FCurrent) FItems[size_t(FCurrent)]->Undo();
}

void TUndoList::RedoAll() {
  if (GetCount() == 0) return;
  Confirm();
  for (FCurrent = 0; FCurrent < GetCount(); ++FCurrent) FItems[size_t(FCurrent)]->Redo();
  // The loop leaves FCurrent one past the end; this brings it back to the last item.
  FCurrent = GetCount() - 1;
}

int64_t TUndoList::MemorySize() const {
  int64_t Size = 0;
  for (const auto& Item : FItems) Size += Item->MemorySize();
  return Size;
}

std::string TUndoList::GetNamesText() const {
  std::string Text;
  for (const std::string& Name : FNames) Text += Name + "\n";
  return Text;
}

// ---------------------------------------------------------------- TUndoItem

TUndoItem::TUndoItem() : Serial(++SerialCounter) {}

TUndoItem::~TUndoItem() = default;

void TUndoItem::SetParam(int Index, int32_t Value) {
  // Values start at 0, so an item that was never given an offset or a turn reads 0 for it.
  if (Index >= 1 && Index <= 10) FValues[Index - 1] = Value;
}

int32_t TUndoItem::GetParam(int Index) const { return Index >= 1 && Index <= 10 ? FValues[Index - 1] : 0; }

int32_t LastUndoSerial() { return SerialCounter; }

// ---------------------------------------------------------------- TUndoBmpItem

namespace {

// Two null bitmaps also give 1, so Target alone does not prove that Image is set; the restoring
// code tests the pointer too.
uint8_t TargetOf(const TBitmap* Image, const TBitmap* Mask) {
  if (Image && Mask) return 0;
  return Mask ? 2 : 1;
}

TRect WholeRect(const TBitmap* B) { return B ? TRect(0, 0, B->Width(), B->Height()) : TRect(); }

}  // namespace

TUndoBmpItem::TUndoBmpItem(TBitmap* Image, TBitmap* Mask) { StoreWhole(Image, Mask); }

TUndoBmpItem::TUndoBmpItem(TBitmap* Image, TRect Rect, TBitmap* Mask) { StoreRegion(Image, Rect, Mask); }

void TUndoBmpItem::StoreWhole(TBitmap* AImage, TBitmap* AMask, bool ImageLater, bool MaskLater) {
  Image = AImage;
  Mask = AMask;
  Target = TargetOf(Image, Mask);
  IsRegion = false;
  Rect = WholeRect(Target == 2 ? Mask : Image);
  // Target 0 passes both tests, 1 only the first and 2 only the second. The same pair of tests
  // recurs throughout the class.
  if (Target < 2 && !ImageLater) SavedImage.StoreAll(Image);
  if (Target != 1 && !MaskLater) SavedMask.StoreAll(Mask);
}

void TUndoBmpItem::StoreRegion(TBitmap* AImage, TRect ARect, TBitmap* AMask) {
  Image = AImage;
  Mask = AMask;
  Target = TargetOf(Image, Mask);
  IsRegion = true;
  const TBitmap* Clip = Target == 2 ? Mask : Image;
  // For image and mask together the image's bounds decide, and one rectangle cuts both snapshots
  // so that they stay aligned.
  if (Clip) ClipRectToGraphic(ARect, *Clip);
  else ARect = TRect();
  Rect = ARect;
  if (Target < 2) SavedImage.Store(Image, Rect);
  if (Target != 1) SavedMask.Store(Mask, Rect);
}

void TUndoBmpItem::StoreRect(const TBitmap* AImage, const TBitmap* AMask, TRect ARect) {
  const TBitmap* Clip = Target == 2 ? AMask : AImage;
  if (Clip) ClipRectToGraphic(ARect, *Clip);
  else ARect = TRect();
  // A rectangle of the size held already (a live preview storing the same
  // rectangle at each change) is copied over the saved pixels: nothing to
  // allocate, nothing that can fail half-way.
  const bool InPlace = (Target == 2 || SavedImage.CanStoreInPlace(AImage, ARect)) &&
                       (Target == 1 || SavedMask.CanStoreInPlace(AMask, ARect));
  // A bitmap outside the target passes its test outright, so every snapshot in use must fit before
  // any is overwritten.
  if (InPlace) {
    if (Target < 2) SavedImage.StoreInPlace(AImage, ARect);
    if (Target != 1) SavedMask.StoreInPlace(AMask, ARect);
    Rect = ARect;
    return;
  }
  // Both stores first, so that a failure leaves the item as it was.
  TBmp24 NewImage;
  TBmp8 NewMask;
  if (Target < 2) NewImage.Store(AImage, ARect);
  if (Target != 1) NewMask.Store(AMask, ARect);
  SavedImage = std::move(NewImage);
  SavedMask = std::move(NewMask);
  Rect = ARect;
}

void TUndoBmpItem::AdoptImage(TBitmap&& Before) {
  // The size is read before the move gives the buffer away. An item opened with an empty rectangle
  // covers the whole picture from here on.
  Rect = TRect(0, 0, Before.Width(), Before.Height());
  SavedImage.Adopt(std::move(Before));
}

void TUndoBmpItem::AdoptMask(TBitmap&& Before) { SavedMask.Adopt(std::move(Before)); }

bool TUndoBmpItem::SizesMatch() const {
  const bool ImageMatches = Image && Image->Width() == SavedImage.Width() && Image->Height() == SavedImage.Height();
  const bool MaskMatches = Mask && Mask->Width() == SavedMask.Width() && Mask->Height() == SavedMask.Height();
  switch (Target) {
    case 1: return ImageMatches;
    case 2: return MaskMatches;
    default: return ImageMatches && MaskMatches;
  }
}

// A region's snapshot has the size of its rectangle, not of the bitmap, so comparing sizes would
// mean nothing for it.
bool TUndoBmpItem::SameSize() { return IsRegion || SizesMatch(); }

void TUndoBmpItem::Restore() {
  // Comes first because the size check and the writes below go through Image and Mask.
  Rebind();
  if (SameSize()) {
    if (Target < 2 && Image) SavedImage.Restore(*Image, Rect);
    if (Target != 1 && Mask) SavedMask.Restore(*Mask, Rect);
    return;
  }
  if (Target < 2 && Image) SavedImage.RestoreAll(*Image);
  if (Target != 1 && Mask) SavedMask.RestoreAll(*Mask);
}

void TUndoBmpItem::RestorePercent(int Percent) {
  if (!IsRegion || Percent <= 0) return;
  if (Percent >= 100) return Restore();
  Rebind();
  if (Target == 0 && Image)
    SavedImage.RestorePercentMasked(*Image, Rect, Percent,
                                    std::span<const uint8_t>(SavedMask.Data(), SavedMask.DataSize()));
  else if (Target == 1 && Image) SavedImage.RestorePercent(*Image, Rect, Percent);
  if (Target != 1 && Mask) SavedMask.RestorePercent(*Mask, Rect, Percent);
}

void TUndoBmpItem::RestoreMasked(const TBitmap* MaskBitmap) {
  if (!IsRegion) return;
  Rebind();
  if (Target < 2 && Image) SavedImage.RestoreMasked(*Image, Rect, MaskBitmap);
  if (Target != 1 && Mask) SavedMask.RestoreMasked(*Mask, Rect, MaskBitmap);
}

// Unlike Restore, this does not call Rebind: Image and Mask must already point at the live
// bitmaps.
void TUndoBmpItem::UndoSwap() {
  if (IsRegion || SameSize()) {
    const TRect R = IsRegion ? Rect : WholeRect(Target == 2 ? Mask : Image);
    if (Target < 2 && Image) SavedImage.Swap(*Image, R);
    if (Target != 1 && Mask) SavedMask.Swap(*Mask, R);
    return;
  }
  if (Target < 2 && Image) SavedImage.SwapAll(*Image);
  if (Target != 1 && Mask) SavedMask.SwapAll(*Mask);
}

void TUndoBmpItem::Undo() {
  UndoSwap();
  UndoNested();
}

// The same swap serves both directions, since after Undo the snapshot holds the newer pixels.
// Nested items then run first to last, the reverse of Undo.
void TUndoBmpItem::Redo() {
  UndoSwap();
  RedoNested();
}

int64_t TUndoBmpItem::MemorySize() const {
  // Three bytes a pixel: 1000 by 800 counts 2,400,000. The cast on the first factor makes the
  // whole product 64-bit, as 30000 by 30000 would overflow 32 bits.
  return NestedMemorySize() + int64_t(SavedImage.Width()) * SavedImage.Height() * 3 +
         int64_t(SavedMask.HeldBytes());
}
