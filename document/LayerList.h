#pragma once
// The layers of a document: one layer item, the owning ordered list (index 0
// is the background), the per-layer extra data, the name hook the main window
// installs, and the stream record of one item.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/ScopedInstall.h"
#include "platform/Streams.h"
#include "platform/Types.h"
#include "raster/composite/LayerDraw24.h"
#include "raster/composite/LayerParams.h"
#include "raster/resample/Transformations.h"

enum TLayerKind : uint8_t { lkBitmap = 0, lkText = 1, lkAdjustment = 2, lkColorFill = 3 };

class TLayerItem;
class TMyImageLayered;

// Extra data of a layer; the text layer's TTextData is the one kind.
class TLayerData {
 public:
  virtual ~TLayerData() = default;
  virtual void Assign(const TLayerData* Source) = 0;  // Source may be null
  virtual void SaveToStream(TStream& Stream) const = 0;
  virtual void LoadFromStream(TStream& Stream) = 0;
  // (Re)draws the item's Image and Mask from the data, when needed.
  virtual void Render(TLayerItem& Item) = 0;
};

// Rewrites the name a layer shows; the main window installs it.
class TLayerNameHook {
 public:
  virtual ~TLayerNameHook() = default;
  virtual void RewriteName(const TLayerItem& Item, std::string& Name) = 0;
};
void InstallLayerNameHook(TLayerNameHook* Hook);
TLayerNameHook* CurrentLayerNameHook();
using TScopedLayerNameHook = TScopedInstall<TLayerNameHook, InstallLayerNameHook, CurrentLayerNameHook>;

// Bounds a stored record must keep.
constexpr int MaxBlendMode = 11;
constexpr int32_t MaxLayerPosition = 1 << 24;
constexpr int32_t MaxShadowBlur = 255;

class TLayerItem {
 public:
  TLayerItem();
  ~TLayerItem();
  TLayerItem(const TLayerItem&) = delete;
  TLayerItem& operator=(const TLayerItem&) = delete;

  // Tells layers apart in memories that may outlive one (the clone source);
  // survives reordering, never reused, not copied by Assign.
  const uint64_t Serial;
  std::string Name;  // stored; what is shown goes through GetDisplayName
  bool Visible = true;
  bool Locked = false;
  int32_t BlendMode = 0;
  int32_t Reserved[3] = {};  // copied and stored, never interpreted
  TLayerKind Kind = lkBitmap;
  TColor FillColor = clWhite;  // of a colour-fill layer
  int32_t FillInvert = 0;      // non-zero: away from FillColor
  TPoint Position;             // canvas position of Image's top-left pixel
  uint8_t Opacity = 0;         // percent; every creator sets it
  TBitmap Image;
  TBitmap Mask;  // grey, Image's size; 0 opaque, 255 transparent; empty = opaque
  TBitmap SpareBitmap;  // always empty; stored as a presence byte
  TAdjustParams AdjustParams;
  TShadowParams ShadowParams;
  std::unique_ptr<TLayerData> LayerData;
  std::unique_ptr<TTransformation> Transformation;  // pending free transformation
  // The drop shadow's last blurred part, for repaints over an unchanged mask.
  TLayerShadowCache ShadowCache;

  // Everything but the pictures, the layer data and the transformation.
  void AssignProperties(const TLayerItem& Source);
  // Properties, layer data (a text item gets a TTextData when it has none) and
  // pictures; not the transformation.
  void Assign(const TLayerItem& Source);
  void SaveToStream(TStream& Stream) const;
  // One record; a record out of its limits raises EReadError.
  void LoadFromStream(TStream& Stream);

  // A mask of Image's size, 255 (Transparent) or 0, for a picture or text
  // layer that has none.
  void EnsureMask(bool Transparent);
  void FreeTransformation();
  // Bakes the pending transformation into the pixels and moves the layer to
  // its bounds. When the warp fails the layer stays as it was, the
  // transformation is dropped and the error passes on.
  void ApplyTransformation();
  void FlipTopBottom();
  void MirrorLeftRight();
  void Rotate90Clockwise();
  void Rotate90Anticlockwise();
  void Rotate180();
  // Degrees about the picture's centre, baked into the pixels.
  void Rotate(double Angle);
  void Skew(double SX, double SY);
  // Sides below 1 become 1.
  void Resize(int W, int H);
  // P in layer coordinates.
  bool IsTransparentAt(TPoint P) const;
  // Crops to the mask's visible pixels; true when Position moved.
  bool Trim();
  TRect GetBounds() const;
  std::string GetDisplayName() const;
};

class TLayerList {
 public:
  // The document whose active index the list keeps valid and which it asks
  // to repaint; may be null.
  explicit TLayerList(TMyImageLayered* Document = nullptr);
  ~TLayerList();
  TLayerList(const TLayerList&) = delete;
  TLayerList& operator=(const TLayerList&) = delete;

  // Raises EListError outside 0..Count-1.
  TLayerItem& GetItem(int Index) const;
  int GetCount() const { return int(FItems.size()); }
  // Takes ownership; returns the new index.
  int Add(std::unique_ptr<TLayerItem> Item);
  void Clear();
  void Delete(int Index);
  int IndexOf(const TLayerItem* Item) const;
  void Move(int CurIndex, int NewIndex);
  void Assign(const TLayerList& Source);
  // This list's items are freed and replaced by Source's, which ends empty.
  void TakeItems(TLayerList& Source);
  // Count, a preview item when Preview is given, then the items; bitmap layers
  // above the background are stored cropped to their mask.
  void SaveToStream(TStream& Stream, const TBitmap* Preview) const;
  // A failure in the first item raises EReadError with InvalidDataMessage; in
  // a later one the message box shows it, the items read so far stay and the
  // result is false.
  bool LoadFromStream(TStream& Stream, bool HasPreview);

 private:
  void Repaint();

  TMyImageLayered* FDocument;
  std::vector<std::unique_ptr<TLayerItem>> FItems;
};
