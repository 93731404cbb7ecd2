/*
 * Implements a document's layers: the item with its pictures, the owning list, and the binary
 * record that stores both. Saving goes from the list through SaveItemRecord, loading through
 * LoadItemRecord, and the two must keep the same field order and widths. Geometry edits either
 * change the pixels directly or set a pending transformation that ApplyTransformation consumes.
 * The list also resets or clamps the document's active index when layers are removed or replaced,
 * and each stored item accounts for two progress passes.
 */
#include "document/LayerList.h"

#include <algorithm>
#include <cmath>

#include "document/InvalidData.h"
#include "document/MyImageLayered.h"
#include "document/StoredStrings.h"
#include "document/TextData.h"
#include "platform/Exceptions.h"
#include "raster/composite/LayerGeometry24.h"
#include "raster/pixels/FilterEvent.h"
#include "raster/pixels/LayerRecords.h"
#include "raster/pixels/Paste24.h"

namespace {

TLayerNameHook* InstalledNameHook = nullptr;

// The smallest item record: every fixed field with no picture and no data.
constexpr int64_t kMinItemRecordBytes = 4 + 1 + 1 + 4 + 12 + 1 + 4 + 4 + 8 + 1 + 1 + 1 + 1 + 24 + 32 + 1;

void WriteReserved(TStream& S, const uint8_t* P, int N) { S.WriteBuffer(P, N); }
void ReadReserved(TStream& S, uint8_t* P, int N) { S.ReadBuffer(P, N); }

// Writes exactly 24 bytes: four 16-bit values, the reserved gaps and an 8-byte gamma.
// ReadAdjustParams and the 24 in kMinItemRecordBytes depend on that size.
void WriteAdjustParams(TStream& S, const TAdjustParams& A) {
  WriteI16LE(S, A.Brightness);
  WriteReserved(S, A.Reserved1, 2);
  WriteI16LE(S, A.Contrast);
  WriteReserved(S, A.Reserved2, 2);
  WriteI16LE(S, A.Saturation);
  WriteI16LE(S, A.Hue);
  WriteReserved(S, A.Reserved3, 4);
  WriteF64LE(S, A.Gamma);
}

int16_t ClampI16(int16_t V, int Lo, int Hi) { return int16_t(std::clamp<int>(V, Lo, Hi)); }

TAdjustParams ReadAdjustParams(TStream& S) {
  TAdjustParams A;
  A.Brightness = ClampI16(ReadI16LE(S), -100, 100);
  ReadReserved(S, A.Reserved1, 2);
  A.Contrast = ClampI16(ReadI16LE(S), -100, 100);
  ReadReserved(S, A.Reserved2, 2);
  A.Saturation = ClampI16(ReadI16LE(S), -100, 100);
  A.Hue = ClampI16(ReadI16LE(S), -180, 180);
  ReadReserved(S, A.Reserved3, 4);
  const double G = ReadF64LE(S);
  // NaN would pass through clamp, because its comparisons are all false, so non-finite values
  // become the neutral 1.0 first. A stored 250.0 becomes 100.0.
  A.Gamma = std::isfinite(G) ? std::clamp(G, 0.01, 100.0) : 1.0;
  return A;
}

// 32 bytes: flag and gap 4, five 32-bit values 20, noise and gap 8. The reserved bytes are written
// back as read, so a load and save keeps them.
void WriteShadowParams(TStream& S, const TShadowParams& P) {
  WriteU8(S, P.Enabled);
  WriteReserved(S, P.Reserved1, 3);
  WriteI32LE(S, P.Color);
  WriteI32LE(S, P.DX);
  WriteI32LE(S, P.DY);
  WriteI32LE(S, P.Opacity);
  WriteI32LE(S, P.Blur);
  WriteU8(S, P.Noise);
  WriteReserved(S, P.Reserved2, 7);
}

// Out-of-range offsets, opacity and blur are pulled to the nearest limit; a bad layer position or
// opacity in the item record is refused instead.
TShadowParams ReadShadowParams(TStream& S) {
  TShadowParams P;
  P.Enabled = ReadU8(S);
  ReadReserved(S, P.Reserved1, 3);
  P.Color = ReadI32LE(S);
  P.DX = std::clamp(ReadI32LE(S), -MaxLayerPosition, MaxLayerPosition);
  P.DY = std::clamp(ReadI32LE(S), -MaxLayerPosition, MaxLayerPosition);
  P.Opacity = std::clamp(ReadI32LE(S), 0, 100);
  P.Blur = std::clamp(ReadI32LE(S), 0, MaxShadowBlur);
  P.Noise = ReadU8(S);
  ReadReserved(S, P.Reserved2, 7);
  return P;
}

[[noreturn]] void BadRecord(const char* What) { throw EReadError(std::string("Invalid layer record: ") + What); }

// A presence byte: 0 or 1, and 1 only where Allowed.
bool ReadPresence(TStream& S, bool Allowed, const char* What) {
  const uint8_t B = ReadU8(S);
  if (B > 1 || (B == 1 && !Allowed)) BadRecord(What);
  return B == 1;
}

}  // namespace

void InstallLayerNameHook(TLayerNameHook* Hook) { InstalledNameHook = Hook; }

TLayerNameHook* CurrentLayerNameHook() { return InstalledNameHook; }

// ---------------------------------------------------------------- TLayerItem

namespace {
uint64_t LastLayerSerial = 0;
}

// Numbering starts at 1, so no layer carries 0. Temporary items, such as cropped copies made while
// saving, use up numbers too.
TLayerItem::TLayerItem() : Serial(++LastLayerSerial) {}
TLayerItem::~TLayerItem() = default;

void TLayerItem::AssignProperties(const TLayerItem& Source) {
  if (&Source == this) return;
  Name = Source.Name;
  Visible = Source.Visible;
  Locked = Source.Locked;
  BlendMode = Source.BlendMode;
  std::copy(std::begin(Source.Reserved), std::end(Source.Reserved), Reserved);
  Kind = Source.Kind;
  FillColor = Source.FillColor;
  FillInvert = Source.FillInvert;
  Position = Source.Position;
  Opacity = Source.Opacity;
  AdjustParams = Source.AdjustParams;
  ShadowParams = Source.ShadowParams;
}

void TLayerItem::Assign(const TLayerItem& Source) {
  if (&Source == this) return;
  AssignProperties(Source);
  // Kind already holds the source's value here, because AssignProperties ran first. Existing data
  // is handed a null source when the source text layer has none, which TLayerData::Assign must
  // accept.
  if (Kind == lkText) {
    if (Source.LayerData && !LayerData) LayerData = std::make_unique<TTextData>();
    if (LayerData) LayerData->Assign(Source.LayerData.get());
  }
  Image.Assign(Source.Image);
  Mask.Assign(Source.Mask);
  SpareBitmap.Assign(Source.SpareBitmap);
}

namespace {
// The item's record with these pictures standing for its own, so that saving a
// picture held elsewhere, or one that needs no trimming, copies nothing.
void SaveItemRecord(const TLayerItem& Item, const TBitmap& Image, const TBitmap& Mask, const TBitmap& SpareBitmap,
                    TStream& S) {
  WriteStoredString(S, Item.Name);
  WriteU8(S, Item.Visible ? 1 : 0);
  WriteU8(S, Item.Locked ? 1 : 0);
  WriteI32LE(S, Item.BlendMode);
  for (int32_t R : Item.Reserved) WriteI32LE(S, R);
  WriteU8(S, Item.Kind);
  WriteI32LE(S, Item.FillColor);
  WriteI32LE(S, Item.FillInvert);
  WriteI32LE(S, Item.Position.X);
  WriteI32LE(S, Item.Position.Y);
  WriteU8(S, Item.Opacity);
  // Pictures are stored for bitmap layers only. Other kinds write zero presence bytes even if they
  // hold an Image, and LoadItemRecord refuses a 1 there.
  const bool Pixels = Item.Kind == lkBitmap;
  // Every item costs two progress passes, stored pictures or not.
  if (Pixels && !Image.Empty()) {
    WriteU8(S, 1);
    WriteLayerBitmap(Image, S);
  } else {
    WriteU8(S, 0);
    SkipProgressPass();
  }
  if (Pixels && !Mask.Empty()) {
    WriteU8(S, 1);
    WriteLayerMask(Mask, S);
  } else {
    WriteU8(S, 0);
    SkipProgressPass();
  }
  // An absent spare picture skips no progress pass, since the total counts just the image and the
  // mask.
  if (Pixels && !SpareBitmap.Empty()) {
    WriteU8(S, 1);
    WriteLayerMask(SpareBitmap, S);
  } else {
    WriteU8(S, 0);
  }
  WriteAdjustParams(S, Item.AdjustParams);
  WriteShadowParams(S, Item.ShadowParams);
  if (Item.Kind == lkText && Item.LayerData) {
    WriteU8(S, 1);
    Item.LayerData->SaveToStream(S);
  } else {
    WriteU8(S, 0);
  }
}
}  // namespace

void TLayerItem::SaveToStream(TStream& S) const { SaveItemRecord(*this, Image, Mask, SpareBitmap, S); }

namespace {
// One record into Item; without WithPixels its picture and mask records are
// checked and passed over (the file's preview item, which is dropped).
void LoadItemRecord(TLayerItem& Item, TStream& S, bool WithPixels) {
  // Everything is read and checked before the item changes.
  const std::string NewName = ReadStoredString(S);
  // Any non-zero byte counts as true here, whereas presence bytes must be exactly 0 or 1.
  const bool NewVisible = ReadU8(S) != 0;
  const bool NewLocked = ReadU8(S) != 0;
  const int32_t NewBlendMode = ReadI32LE(S);
  if (NewBlendMode < 0 || NewBlendMode > MaxBlendMode) BadRecord("blend mode");
  int32_t NewReserved[3];
  for (int32_t& R : NewReserved) R = ReadI32LE(S);
  const uint8_t NewKind = ReadU8(S);
  if (NewKind > lkColorFill) BadRecord("kind");
  const int32_t NewFillColor = ReadI32LE(S);
  const int32_t NewFillInvert = ReadI32LE(S);
  TPoint NewPosition;
  NewPosition.X = ReadI32LE(S);
  NewPosition.Y = ReadI32LE(S);
  // Widened to 64 bits before abs, because the absolute value of the smallest 32-bit integer does
  // not fit in 32 bits.
  if (std::abs(int64_t(NewPosition.X)) > MaxLayerPosition || std::abs(int64_t(NewPosition.Y)) > MaxLayerPosition)
    BadRecord("position");
  const uint8_t NewOpacity = ReadU8(S);
  if (NewOpacity > 100) BadRecord("opacity");

  const bool Pixels = NewKind == lkBitmap;
  TBitmap NewImage, NewMask;
  if (!WithPixels) {
    TRecordSize ImageSize;
    if (ReadPresence(S, Pixels, "image presence")) ImageSize = SkipLayerBitmap(S);
    else SkipProgressPass();
    // ImageSize stays empty when no picture was stored, so a mask without a picture is refused, as
    // in the full read below.
    if (ReadPresence(S, Pixels && !ImageSize.Empty(), "mask presence")) {
      if (!(SkipLayerMask(S) == ImageSize)) BadRecord("mask size");
    } else {
      SkipProgressPass();
    }
    if (ReadPresence(S, Pixels, "spare presence")) SkipLayerMask(S);
  } else {
    if (ReadPresence(S, Pixels, "image presence")) ReadLayerBitmap(NewImage, S);
    else SkipProgressPass();
    if (ReadPresence(S, Pixels && !NewImage.Empty(), "mask presence")) {
      ReadLayerMask(NewMask, S);
      if (NewMask.Width() != NewImage.Width() || NewMask.Height() != NewImage.Height()) BadRecord("mask size");
    } else {
      SkipProgressPass();
    }
    // The spare picture has to be consumed although it is thrown away; otherwise the adjustment
    // values would be read from the wrong offset.
    if (ReadPresence(S, Pixels, "spare presence")) {
      TBitmap Discarded;
      ReadLayerMask(Discarded, S);
    }
  }
  const TAdjustParams NewAdjust = ReadAdjustParams(S);
  const TShadowParams NewShadow = ReadShadowParams(S);
  const bool HasData = ReadPresence(S, NewKind == lkText, "layer data presence");

  // From here on the item changes. The pictures are moved in, not copied, and whatever the item
  // held before is replaced.
  Item.Name = NewName;
  Item.Visible = NewVisible;
  Item.Locked = NewLocked;
  Item.BlendMode = NewBlendMode;
  std::copy(std::begin(NewReserved), std::end(NewReserved), Item.Reserved);
  Item.Kind = TLayerKind(NewKind);
  Item.FillColor = NewFillColor;
  Item.FillInvert = NewFillInvert;
  Item.Position = NewPosition;
  Item.Opacity = NewOpacity;
  Item.Image = std::move(NewImage);
  Item.Mask = std::move(NewMask);
  Item.SpareBitmap.Clear();
  Item.AdjustParams = NewAdjust;
  Item.ShadowParams = NewShadow;
  if (HasData) {
    if (!Item.LayerData) Item.LayerData = std::make_unique<TTextData>();
    // Text data comes last in the record and is read straight into the item's own object.
    // TLayerList drops an item whose load throws here.
    Item.LayerData->LoadFromStream(S);
  }
}
}  // namespace

void TLayerItem::LoadFromStream(TStream& S) { LoadItemRecord(*this, S, true); }

// White is mask value 255, fully transparent; black is 0, opaque. Adjustment and colour-fill
// layers are left without a mask.
void TLayerItem::EnsureMask(bool Transparent) {
  if (!Mask.Empty() || (Kind != lkBitmap && Kind != lkText)) return;
  NewLayerBitmap(Mask, Image.Width(), Image.Height(), Transparent ? clWhite : clBlack);
}

// Discards the pending transformation without applying it: pixels and Position are untouched, and
// GetBounds falls back to the plain rectangle.
void TLayerItem::FreeTransformation() { Transformation.reset(); }

// Picks the cheapest way that fits: a pure shift changes only Position, an upright scaling
// resizes, and anything else, mirrors included, is warped.
void TLayerItem::ApplyTransformation() {
  if (!Transformation) return;
  // Taken out of the member first, so the transformation is gone whether the work below succeeds
  // or throws.
  const std::unique_ptr<TTransformation> T = std::move(Transformation);
  TRect B;
  T->GetTransformedBounds(B);
  // A mirror or half turn is axis-aligned too, but only the warp turns the pixels.
  const bool InOrder = KeepsCornerOrder(*T);
  if (!(InOrder && T->IsTranslation())) {
    // Worked on copies: a failure leaves the pictures and the position as they were.
    TBitmap NewImage(Image), NewMask(Mask);
    if (InOrder && T->IsAxisAligned()) {
      // A side squeezed to nothing still gets one pixel.
      ResizeLayerBitmaps(std::max(1, B.Width()), std::max(1, B.Height()), NewImage, &NewMask);
    } else {
      // A turned picture leaves corners of its bounding box uncovered, which a mask can mark as
      // transparent; a layer without one therefore starts from a fully opaque mask.
      if (NewMask.Empty() && (Kind == lkBitmap || Kind == lkText))
        NewLayerBitmap(NewMask, NewImage.Width(), NewImage.Height(), clBlack);
      TransformLayerBitmaps(NewImage, NewMask, *T);
    }
    // Reached only after both copies were transformed, so picture and mask change together.
    Image = std::move(NewImage);
    Mask = std::move(NewMask);
  }
  Position = B.TopLeft();
}

// In this and the next four methods the mask gets the same operation code as the picture, which
// keeps the two aligned pixel for pixel.
void TLayerItem::FlipTopBottom() {
  FlipRotateBitmap(&Mask, 0);
  FlipRotateBitmap(&Image, 0);
}
void TLayerItem::MirrorLeftRight() {
  FlipRotateBitmap(&Mask, 1);
  FlipRotateBitmap(&Image, 1);
}
// Position is not adjusted, so the top-left corner stays put: a 30 x 10 layer becomes 10 x 30 from
// the same point.
void TLayerItem::Rotate90Clockwise() {
  FlipRotateBitmap(&Mask, 2);
  FlipRotateBitmap(&Image, 2);
}
void TLayerItem::Rotate90Anticlockwise() {
  FlipRotateBitmap(&Mask, 3);
  FlipRotateBitmap(&Image, 3);
}
void TLayerItem::Rotate180() {
  FlipRotateBitmap(&Mask, 4);
  FlipRotateBitmap(&Image, 4);
}

// Turns about the centre in layer coordinates, then shifts to the canvas position so that the
// resulting bounds are canvas bounds. A 100 x 50 picture at (20, 30) turned by 90 degrees has its
// centre at (70, 55) and ends near (45, 5). A transformation still pending is replaced, not
// combined.
void TLayerItem::Rotate(double Angle) {
  auto T = std::make_unique<TAffineTransformation>();
  T->SetSourceRect(TRect(0, 0, Image.Width(), Image.Height()));
  T->Rotate(Image.Width() / 2.0, Image.Height() / 2.0, Angle);
  T->Translate(Position.X, Position.Y);
  Transformation = std::move(T);
  ApplyTransformation();
}

// Skews at the layer's own origin before shifting, so the slant does not depend on where the layer
// sits on the canvas.
void TLayerItem::Skew(double SX, double SY) {
  auto T = std::make_unique<TAffineTransformation>();
  T->SetSourceRect(TRect(0, 0, Image.Width(), Image.Height()));
  T->Skew(SX, SY);
  T->Translate(Position.X, Position.Y);
  Transformation = std::move(T);
  ApplyTransformation();
}

// Position stays, so the layer grows or shrinks from its top-left corner. An unchanged size
// returns early and avoids resampling.
void TLayerItem::Resize(int W, int H) {
  W = std::max(W, 1);
  H = std::max(H, 1);
  if (Image.Width() == W && Image.Height() == H) return;
  ResizeLayerBitmaps(W, H, Image, &Mask);
}

// Points outside the picture count as transparent; the test also keeps the mask lookup within
// range.
bool TLayerItem::IsTransparentAt(TPoint P) const {
  if (P.X < 0 || P.Y < 0 || P.X >= Image.Width() || P.Y >= Image.Height()) return true;
  return IsMaskPixelTransparent(Mask, P.X, P.Y);
}

// The result tells about the origin only: cropping just the right or bottom edge returns false
// although the picture got smaller.
bool TLayerItem::Trim() {
  TPoint Origin = Position;
  TrimLayerToMask(Image, Mask, Origin);
  const bool Moved = !(Origin == Position);
  Position = Origin;
  return Moved;
}

// While a transformation is pending, the bounds are those the layer will have once it is applied.
TRect TLayerItem::GetBounds() const {
  if (Transformation) {
    TRect R;
    Transformation->GetTransformedBounds(R);
    return R;
  }
  return Bounds(Position.X, Position.Y, Image.Width(), Image.Height());
}

// The hook edits a copy, so the stored Name is never altered by what is shown.
std::string TLayerItem::GetDisplayName() const {
  std::string Shown = Name;
  if (InstalledNameHook) InstalledNameHook->RewriteName(*this, Shown);
  return Shown;
}

// ---------------------------------------------------------------- TLayerList

TLayerList::TLayerList(TMyImageLayered* Document) : FDocument(Document) {}

// Frees the layers one by one from the background up, which fixes the order; a vector's own
// destructor leaves it open.
TLayerList::~TLayerList() {
  while (!FItems.empty()) FItems.erase(FItems.begin());
}

void TLayerList::Repaint() {
  if (FDocument) FDocument->Invalidate();
}

TLayerItem& TLayerList::GetItem(int Index) const {
  if (Index < 0 || Index >= GetCount()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return *FItems[size_t(Index)];
}

int TLayerList::Add(std::unique_ptr<TLayerItem> Item) {
  FItems.push_back(std::move(Item));
  Repaint();
  return GetCount() - 1;
}

// Does not repaint. An active index of -1 means no layer.
void TLayerList::Clear() {
  while (!FItems.empty()) FItems.erase(FItems.begin());
  if (FDocument) FDocument->ActiveIndex = -1;
}

void TLayerList::Delete(int Index) {
  // Called only for its range check, which raises before anything is erased.
  GetItem(Index);
  FItems.erase(FItems.begin() + Index);
  // With three layers and the last one active, deleting it moves the index from 2 to 1; deleting
  // the sole layer gives -1.
  if (FDocument && FDocument->ActiveIndex > GetCount() - 1) FDocument->ActiveIndex = GetCount() - 1;
  Repaint();
}

int TLayerList::IndexOf(const TLayerItem* Item) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].get() == Item) return int(i);
  return -1;
}

// NewIndex is the layer's place in the finished list. For A, B, C, D, Move(0, 2) leaves B, C, D
// after the erase and inserts A at 2: B, C, A, D. ActiveIndex is left as it is.
void TLayerList::Move(int CurIndex, int NewIndex) {
  GetItem(CurIndex);
  GetItem(NewIndex);
  if (CurIndex == NewIndex) return;
  std::unique_ptr<TLayerItem> Item = std::move(FItems[size_t(CurIndex)]);
  FItems.erase(FItems.begin() + CurIndex);
  FItems.insert(FItems.begin() + NewIndex, std::move(Item));
  Repaint();
}

// Makes deep copies with serials of their own. Pushing them directly instead of through Add avoids
// a repaint for each layer.
void TLayerList::Assign(const TLayerList& Source) {
  if (&Source == this) return;
  Clear();
  for (const auto& Item : Source.FItems) {
    auto Copy = std::make_unique<TLayerItem>();
    Copy->Assign(*Item);
    FItems.push_back(std::move(Copy));
  }
  if (FDocument && !FItems.empty()) FDocument->ActiveIndex = 0;
}

// Only ownership moves: the items keep their addresses and serials, and no pixels are copied.
void TLayerList::TakeItems(TLayerList& Source) {
  if (&Source == this) return;
  Clear();
  FItems = std::move(Source.FItems);
  Source.FItems.clear();
  if (Source.FDocument) Source.FDocument->ActiveIndex = -1;
  if (FDocument && !FItems.empty()) FDocument->ActiveIndex = 0;
  Repaint();
}

void TLayerList::SaveToStream(TStream& S, const TBitmap* Preview) const {
  const int Count = GetCount();
  // The reader expects a preview item only with two layers or more.
  const bool WithPreview = Preview && Count >= 2;
  // The count leaves out the preview item, so the reader must learn of it through HasPreview.
  WriteI32LE(S, Count);
  TProgressPasses Passes(WithPreview ? 2 * (Count + 1) : 2 * Count);
  if (WithPreview) {
    TLayerItem PreviewItem;
    PreviewItem.Name = "Preview";
    PreviewItem.Opacity = 100;
    // A 24-bit preview is written straight from the caller's bitmap; other formats are converted
    // into the temporary item first.
    if (Preview->PixelFormat() == pf24bit) {
      SaveItemRecord(PreviewItem, *Preview, PreviewItem.Mask, PreviewItem.SpareBitmap, S);
    } else {
      CopyBitmap24(*Preview, PreviewItem.Image);
      PreviewItem.SaveToStream(S);
    }
  }
  for (int i = 0; i < Count; ++i) {
    const TLayerItem& Item = *FItems[size_t(i)];
    TRect Kept;
    // The background is stored whole. For other bitmap layers LayerTrimRect only decides whether
    // to crop; Trim then works on a copy, so saving leaves the open document unchanged, and the
    // stored position follows the crop.
    if (i > 0 && Item.Kind == lkBitmap && LayerTrimRect(Item.Mask, Kept)) {
      TLayerItem Cropped;
      Cropped.Assign(Item);
      Cropped.Trim();
      Cropped.SaveToStream(S);
    } else {
      Item.SaveToStream(S);
    }
  }
}

bool TLayerList::LoadFromStream(TStream& S, bool HasPreview) {
  Clear();
  const int32_t Count = ReadI32LE(S);
  const bool WithPreview = HasPreview && Count >= 2;
  // Rejects an impossible count before the loop starts. A record takes at least 100 bytes, so 950
  // remaining bytes allow nine: nine layers pass, nine plus a preview do not. The 64-bit sum
  // cannot overflow at the largest count.
  if (Count < 0 || Count + int64_t(WithPreview) > S.Remaining() / kMinItemRecordBytes)
    throw EReadError(InvalidDataMessage);
  TProgressPasses Passes(2 * Count + (WithPreview ? 2 : 0));
  // The preview is dropped, so its pixels are passed over by their stored
  // length. Should the rest of its record or the first layer then fail, the
  // preview is read whole and the layers again from where its data really
  // ends: a file whose length field is off reads as before, and so do errors.
  const int64_t PreviewAt = S.Position();
  // Starts true when there is no preview, which rules out the second attempt below.
  bool PreviewRead = !WithPreview;
  auto ReadPreviewWhole = [&] {
    // Set before the attempt, so the whole read happens at most once and the layer loop cannot
    // retry endlessly.
    PreviewRead = true;
    try {
      S.SetPosition(PreviewAt);
      TLayerItem PreviewItem;
      PreviewItem.LoadFromStream(S);
    } catch (const std::exception&) {
      throw EReadError(InvalidDataMessage);
    }
  };
  if (WithPreview) {
    try {
      TLayerItem PreviewItem;
      LoadItemRecord(PreviewItem, S, false);
    } catch (const std::exception&) {
      ReadPreviewWhole();
    }
  }
  for (int32_t i = 0; i < Count; ++i) {
    auto Item = std::make_unique<TLayerItem>();
    try {
      Item->LoadFromStream(S);
    } catch (const std::exception&) {
      if (FItems.empty() && !PreviewRead) {
        ReadPreviewWhole();
        // Cancels the loop's increment, so the first layer is read again from the new stream
        // position.
        --i;
        continue;
      }
      // With no layer read there is nothing to keep, so the load fails outright. If the third of
      // five layers fails, the first two stay, the background becomes active and the result is
      // false.
      if (FItems.empty()) throw EReadError(InvalidDataMessage);
      ShowInvalidDataFileError();
      if (FDocument) FDocument->ActiveIndex = 0;
      return false;
    }
    Add(std::move(Item));
  }
  // A count of zero also returns true, with an empty list and the active index still at -1 from
  // Clear.
  if (FDocument && !FItems.empty()) FDocument->ActiveIndex = 0;
  return true;
}
