#pragma once
// The layered document, which is also its own view: the layer stack, the
// active layer, the composition of the visible part of the stack into a buffer
// for display at any zoom, the flattening of the stack into bitmaps, the
// operations that change the stack, and moving the active layer with the mouse
// and the keys.
//
// Coordinates: client (the view's), image (the canvas), layer (the canvas
// minus the active layer's position) and buffer (client minus the buffer
// origin, the visible image rectangle's top-left).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "document/LayerList.h"
#include "document/MyImage.h"
#include "platform/Graphic.h"
#include "platform/Streams.h"

class TTextData;
class TMyImageLayered;
class TActiveLayerEdit;

// Stage 0 a drag starts, 1 the layer moved during a drag, 2 the drag ended,
// 3 the position changed outside a drag or at the end of a drag that moved it.
using TLayerMoveEvent = std::function<void(TMyImageLayered& Sender, uint8_t Stage)>;
using TLayerPickedEvent = std::function<void(TMyImageLayered& Sender, TLayerItem* Item)>;

// A TPersistent too: the open/save hub's events carry the document of a native save.
class TMyImageLayered : public TMyImage, public TPersistent {
 public:
  TMyImageLayered();
  ~TMyImageLayered() override;

  // Tells documents apart in memories that may outlive one; never reused.
  const uint64_t Serial;
  TLayerList Layers{this};
  // -1 none; the list keeps it valid, SetActiveIndex changes it.
  int ActiveIndex = -1;
  // The composition of the visible image rectangle, 24-bit.
  TBitmap Buffer;
  // Fills transparent areas when the layers are flattened into a bitmap.
  TColor FlattenBackground = clWhite;
  // Shows Picture alone.
  bool PreviewMode = false;
  bool AutoSelectLayer = false;
  bool PickOpaqueOnly = false;
  TCursor MoveCursor = crSizeAll;
  // 0 idle, 1 pressed on a movable layer, 2 dragging.
  int LayerMoveState = 0;
  TLayerMoveEvent OnLayerMove;
  TLayerPickedEvent OnLayerPicked;

  TLayerItem* GetActiveLayer() const;
  // Ignored outside 0..Count-1.
  void SetActiveIndex(int I);
  bool ShowLayerFrame() const { return FShowLayerFrame; }
  void SetShowLayerFrame(bool B);

  // --- coordinates (the layer ones need an active layer) ---
  TRect ImageToLayerRect(TRect R) const;
  TRect LayerToImageRect(TRect R) const;
  TPoint ImageToLayerPoint(TPoint P) const;
  TPoint LayerToImagePoint(TPoint P) const;
  TRect ScreenToLayerRect(TRect R);
  TPoint ScreenToLayerPoint(TPoint P);
  // P in client coordinates.
  bool PtInActiveLayer(TPoint P);
  TPoint GetBufferOrigin() override;
  TRect ImageToBufferRect(TRect R);
  TRect BufferToImageRect(TRect R);
  TRect ScreenToBufferRect(TRect R);
  TRect BufferToScreenRect(TRect R);

  // The background is keyed, masked, hidden or below 100 %: the checkerboard shows.
  bool BackgroundNeedsChecker() const;
  // While only the active layer changes (a stroke, a preview, the layer's
  // options), the view keeps the layers below it composed and draws only the
  // active layer and those above over that copy; TActiveLayerEdit holds it.
  // A change of the view or of any property of a layer below (or of which
  // layer is active) composes them again.
  bool KeepsLayersBelow() const { return FActiveEdits > 0; }
  // R in active-layer coordinates, grown by the active layer's shadow.
  void InvalidateLayerRect(TRect R);
  // Picture takes the background's size (white) when it differs; call it after
  // changing the background's size outside the operations below.
  void SyncPictureSize();

  // --- flattening ---
  void FlattenToPicture(bool IncludeHidden);
  // Canvas point (X, Y) lands at Target's origin; Target keeps its size.
  void FlattenRegion(int X, int Y, TBitmap& Target);
  void FlattenRegionWithMask(int X, int Y, TBitmap& Mask, TBitmap& Target);
  // 24-bit when the background is visible and unmasked, else 32-bit with alpha.
  void GetFlattened(TBitmap& Target);
  // clNone outside or without layers; without FromFlattened, the active layer's
  // stored colour, its mask not consulted.
  TColor GetColorAt(int X, int Y, bool FromFlattened);
  // Null empties the document.
  void Assign(const TMyImageLayered* Source);
  // R in Target's coordinates; the layers move by (DX, DY).
  void FlattenRect(TBitmap& Target, int DX, int DY, TRect R, bool IncludeHidden);
  void DrawLayerToBitmap(TLayerItem& Item, TBitmap& Target, int DX, int DY, TRect R, bool IncludeHidden);
  // Colour into TargetColour, coverage into TargetMask (0 opaque, 255 transparent).
  void FlattenWithMask(TBitmap& TargetColour, TBitmap& TargetMask, int DX, int DY);
  void MergeLayerToTarget(TLayerItem& Item, TBitmap& TargetColour, TBitmap& TargetMask, int DX, int DY);
  // The item's drop shadow as a layer of its own.
  std::unique_ptr<TLayerItem> MakeShadowLayer(const TLayerItem& Item) const;

  // --- composition for display (R in client, then buffer coordinates) ---
  void ComposeRect(TRect R) override;
  void ComposeLayersDirect(TRect R);
  void ComposeViaPicture(TRect R);
  void DrawPictureOnly(TRect R);
  void DrawCheckerboard(TRect R);
  void DrawLayerToView(int I, TRect R);
  void DrawActiveLayerFrame();
  void BlitBuffer(TRect R) override;

  // --- the native layered file (LayeredFile.cpp) ---
  // Picture holds the flattened image afterwards. SaveToFile writes beside
  // the target and renames over it: a failure leaves the old file whole.
  void SaveToStream(TStream& Stream);
  void SaveToFile(const std::string& FileName);
  // Replaces the layers; a refused file (EReadError, InvalidDataMessage)
  // leaves the document untouched. False when a damaged later layer cut the
  // stack short (the message box has said so): the caller marks the document
  // modified, so that a plain save cannot silently drop layers.
  bool LoadFromStream(TStream& Stream);
  bool LoadFromFile(const std::string& FileName);

  // --- creating layers: appended at the top, made active ---
  void NewFromBitmap(const TBitmap& Bitmap, const TBitmap* Mask, const std::string& Name);
  void NewFromImage(const TBitmap& Bitmap, const std::string& Name);
  int AddBitmapLayer(const TBitmap& Bitmap, const TBitmap* Mask, const std::string& Name, int Opacity,
                     TPoint Position);
  int AddLayerFromImage(const TBitmap& Bitmap, TPoint Position, const std::string& Name, int Opacity);
  int AddColorLayer(TColor Color, int Opacity, const std::string& Name, bool Invert);
  int AddAdjustLayer(const TAdjustParams& Params, int Opacity, const std::string& Name);
  int AddTextLayer(std::unique_ptr<TTextData> TextData, const std::string& Name);
  // -1 for an index outside the stack.
  int DuplicateLayer(int Index, const std::string& Name);
  void InsertBackground(const TBitmap& Bitmap, const TBitmap* Mask, const std::string& Name);
  // Refused unless layer 1 is a picture layer, which takes the canvas at (0, 0).
  void DeleteBackground();
  // A move that gives the stack a new background follows the same rule;
  // false when refused or outside the stack.
  bool MoveLayer(int CurIndex, int NewIndex);

  // --- merging and shaping ---
  void MergeLayerInto(TLayerItem& Source, TLayerItem& Target, bool Trim, bool IntoSource);
  void MergeDown(bool Trim);
  void FlattenShadowInto(TLayerItem& Item);
  void MergeAll(bool KeepHidden);
  bool ExpandLayerToCanvas(TLayerItem& Item, TRect R);

  // --- picking and moving (X, Y client coordinates) ---
  TLayerItem* LayerAtPoint(int X, int Y);
  void PickLayerAt(int X, int Y);
  bool CanMoveLayerAt(int X, int Y, bool CheckPoint);
  void MoveActiveLayerTo(int X, int Y, bool Notify);
  void DragLayerToMouse(bool ShiftDown);
  void DoLayerMove(uint8_t Stage);

  // --- the view's hooks ---
  TBitmap* CompositionBuffer() override { return &Buffer; }
  void PaintImage() override;
  void PrepareBuffer() override;
  void DrawImage(bool WithFrame) override;
  void ImageScrolled(int DX, int DY) override;
  void UpdateCursorAt(int X, int Y) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void KeyUp(uint16_t& Key, TShiftState Shift) override;

 private:
  friend class TActiveLayerEdit;
  struct TBelowCache;
  struct TBelowKey;
  // What the layers below the active one composed into Dest depend on.
  TBelowKey BelowKey(const TBitmap& Dest, bool Checker) const;
  // An edit of the active layer lasts and a layer lies below it.
  bool KeepingBelow() const;
  // Into Dest within R: Kept (made again, over Under, when its key is not
  // Key), then the active layer and those above.
  template <class TUnder, class TToDest, class TToCanvas>
  void ComposeOverBelow(std::unique_ptr<TBelowCache>& Kept, TBelowKey Key, TBitmap& Dest, TRect R, TUnder Under,
                        TToDest ToDest, TToCanvas ToCanvas);
  int AppendLayer(std::unique_ptr<TLayerItem> Item);
  bool Smoothing() const;
  // Item is to become the background: a picture layer only, grown or cut to
  // the canvas at (0, 0).
  bool PrepareNewBackground(TLayerItem& Item);
  void KeyShiftChanged(TShiftState Shift);

  bool FShowLayerFrame = false;
  std::unique_ptr<TBitmap> FChecker;
  TPoint FPressPoint;     // image coordinates of the press
  TPoint FStartPosition;  // the active layer's position at the press
  TPoint FMousePoint;     // client point of the last mouse event
  bool FShiftState = false;
  int FActiveEdits = 0;
  std::unique_ptr<TBelowCache> FBelow;      // for Buffer, at the view's scale
  std::unique_ptr<TBelowCache> FFlatBelow;  // for Picture, flattened
  // Lets a TActiveLayerEdit outlive its document harmlessly.
  std::shared_ptr<int> FLife = std::make_shared<int>(0);
};

// Keeps the layers below the active one composed for the view while it lives
// (see KeepsLayersBelow); nested ones count. May outlive the document.
class TActiveLayerEdit {
 public:
  explicit TActiveLayerEdit(TMyImageLayered& Doc);
  ~TActiveLayerEdit();
  TActiveLayerEdit(const TActiveLayerEdit&) = delete;
  TActiveLayerEdit& operator=(const TActiveLayerEdit&) = delete;

 private:
  TMyImageLayered* FDoc;
  std::weak_ptr<int> FLife;
};

// The background shows through: layer 0 has a mask, is hidden or is below 100 % opacity.
bool IsBackgroundTransparent(const TMyImageLayered& Doc);

