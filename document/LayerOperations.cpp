// The operations of the layered document that change its stack, and moving
// the active layer with the mouse and the keys.
#include <algorithm>
#include <cstdlib>

#include "document/MyImageLayered.h"
#include "document/TextData.h"
#include "platform/Numerics.h"
#include "raster/composite/LayerDraw24.h"
#include "raster/composite/LayerGeometry24.h"
#include "raster/pixels/Paste24.h"
#include "raster/pixels/RectUtils.h"

namespace {

// Clamps before narrowing: 300 gives 100, where a bare cast to eight bits would give 44.
uint8_t PercentOf(int Opacity) { return uint8_t(std::clamp(Opacity, 0, 100)); }

// The rectangle is in the layer's own coordinates, so points must have the layer's Position taken
// off before they are tested against it.
TRect ImageRectOf(const TLayerItem& Item) { return TRect(0, 0, Item.Image.Width(), Item.Image.Height()); }

// Rounds toward zero to a multiple of Step, which must not be zero. With a step of 5, 13 gives 10
// and -7 gives -5; with a step of 2.5, 9 gives 7.5 and then 7.
int32_t SnapToStep(int32_t V, double Step) { return int32_t(Trunc(double(Trunc(V / Step)) * Step)); }

}  // namespace

// --- creating layers ---

int TMyImageLayered::AppendLayer(std::unique_ptr<TLayerItem> Item) {
  // The list takes ownership of the item, and the new layer becomes active at once. Callers that
  // need the earlier active index must read it beforehand.
  const int Index = Layers.Add(std::move(Item));
  SetActiveIndex(Index);
  return Index;
}

void TMyImageLayered::NewFromBitmap(const TBitmap& Bitmap, const TBitmap* Mask, const std::string& Name) {
  // Emptying the stack first makes the added layer the background, from which SyncPictureSize then
  // takes the canvas size.
  Layers.Clear();
  AddBitmapLayer(Bitmap, Mask, Name, 100, TPoint(0, 0));
  SyncPictureSize();
}

void TMyImageLayered::NewFromImage(const TBitmap& Bitmap, const std::string& Name) {
  Layers.Clear();
  AddLayerFromImage(Bitmap, TPoint(0, 0), Name, 100);
  SyncPictureSize();
}

int TMyImageLayered::AddBitmapLayer(const TBitmap& Bitmap, const TBitmap* Mask, const std::string& Name, int Opacity,
                                    TPoint Position) {
  auto Item = std::make_unique<TLayerItem>();
  Item->Name = Name;
  CopyBitmap24(Bitmap, Item->Image);
  // Without a usable mask the layer's mask stays empty, which the merging code treats as fully
  // opaque.
  if (Mask && !Mask->Empty()) CopyBitmap24(*Mask, Item->Mask);
  Item->Position = Position;
  Item->Opacity = PercentOf(Opacity);
  return AppendLayer(std::move(Item));
}

int TMyImageLayered::AddLayerFromImage(const TBitmap& Bitmap, TPoint Position, const std::string& Name, int Opacity) {
  auto Item = std::make_unique<TLayerItem>();
  Item->Name = Name;
  SplitBitmapToLayer(Bitmap, Item->Image, Item->Mask);
  Item->Position = Position;
  Item->Opacity = PercentOf(Opacity);
  return AppendLayer(std::move(Item));
}

int TMyImageLayered::AddColorLayer(TColor Color, int Opacity, const std::string& Name, bool Invert) {
  auto Item = std::make_unique<TLayerItem>();
  Item->Name = Name;
  // A fill layer gets no image, mask or position; picking by mouse therefore skips this kind, as
  // it does adjustments.
  Item->Kind = lkColorFill;
  Item->FillColor = Color;
  Item->FillInvert = Invert ? 1 : 0;
  Item->Opacity = PercentOf(Opacity);
  return AppendLayer(std::move(Item));
}

int TMyImageLayered::AddAdjustLayer(const TAdjustParams& Params, int Opacity, const std::string& Name) {
  auto Item = std::make_unique<TLayerItem>();
  Item->Name = Name;
  Item->Kind = lkAdjustment;
  Item->AdjustParams = Params;
  Item->Opacity = PercentOf(Opacity);
  return AppendLayer(std::move(Item));
}

int TMyImageLayered::AddTextLayer(std::unique_ptr<TTextData> TextData, const std::string& Name) {
  auto Item = std::make_unique<TLayerItem>();
  Item->Name = Name;
  Item->Kind = lkText;
  // The layer takes over the text data. Opacity is not a parameter here and keeps the item's
  // default.
  Item->LayerData = std::move(TextData);
  return AppendLayer(std::move(Item));
}

int TMyImageLayered::DuplicateLayer(int Index, const std::string& Name) {
  if (Index < 0 || Index >= Layers.GetCount()) return -1;
  auto Item = std::make_unique<TLayerItem>();
  // Assign comes first so that the name, visibility and lock set below win over the copied ones: a
  // copy of a hidden or locked layer is visible and can be edited.
  Item->Assign(Layers.GetItem(Index));
  Item->Name = Name;
  Item->Visible = true;
  Item->Locked = false;
  return AppendLayer(std::move(Item));
}

void TMyImageLayered::InsertBackground(const TBitmap& Bitmap, const TBitmap* Mask, const std::string& Name) {
  if (Layers.GetCount() == 0) return;
  // Adding puts the layer on top, so it is then moved to 0. The canvas is synchronised last,
  // because its size follows whichever layer is the background.
  const int Index = AddBitmapLayer(Bitmap, Mask, Name, 100, TPoint(0, 0));
  Layers.Move(Index, 0);
  SetActiveIndex(0);
  SyncPictureSize();
}

bool TMyImageLayered::PrepareNewBackground(TLayerItem& Item) {
  // Only a picture can carry the canvas, and the canvas is its size at (0, 0).
  if (Item.Kind != lkBitmap) return false;
  // Brings the canvas size up to date before it is read as the size the new background must have.
  SyncPictureSize();
  const int W = Picture.Width(), H = Picture.Height();
  Item.FreeTransformation();
  // A layer without pixels becomes a white picture under a white mask. White in a mask stands for
  // transparent, so nothing of it shows.
  if (Item.Image.Empty()) {
    NewLayerBitmap(Item.Image, W, H, clWhite);
    NewLayerBitmap(Item.Mask, W, H, clWhite);
  } else if (Item.Position != TPoint(0, 0) || Item.Image.Width() != W || Item.Image.Height() != H) {
    // A 50 x 40 layer at (10, 5) on a 200 x 100 canvas becomes 200 x 100 with its pixels still at
    // (10, 5). Position is zeroed after both calls because they need the old offset.
    ExpandLayerBitmap(&Item.Image, W, H, Item.Position.X, Item.Position.Y);
    ExpandLayerBitmap(&Item.Mask, W, H, Item.Position.X, Item.Position.Y);
  }
  Item.Position = TPoint(0, 0);
  return true;
}

void TMyImageLayered::DeleteBackground() {
  if (Layers.GetCount() < 2) return;
  // Layer 1 is fitted while the old background still defines the canvas size. If it is refused,
  // nothing has been deleted.
  if (!PrepareNewBackground(Layers.GetItem(1))) return;
  Layers.Delete(0);
  SetActiveIndex(0);
  SyncPictureSize();
}

bool TMyImageLayered::MoveLayer(int CurIndex, int NewIndex) {
  const int Count = Layers.GetCount();
  if (CurIndex < 0 || CurIndex >= Count || NewIndex < 0 || NewIndex >= Count) return false;
  if (CurIndex == NewIndex) return true;
  if (CurIndex == 0 || NewIndex == 0) {
    // Picks the layer that will end up at the bottom. Moving 2 to 0 makes layer 2 the background;
    // moving 0 to 3 lets layer 1 slide down to 0. It is prepared before the move, so a refusal
    // leaves the order unchanged.
    TLayerItem& Next = Layers.GetItem(NewIndex == 0 ? CurIndex : 1);
    if (!PrepareNewBackground(Next)) return false;
  }
  Layers.Move(CurIndex, NewIndex);
  SyncPictureSize();
  return true;
}

// --- merging and shaping ---

void TMyImageLayered::MergeLayerInto(TLayerItem& Source, TLayerItem& Target, bool Trim, bool IntoSource) {
  // The background is recognised by address. It is merged in place because its size is the canvas,
  // whereas other picture layers may grow to hold both. IntoSource rules this path out, since the
  // result then belongs to Source.
  const bool IntoBackground = Layers.GetCount() > 0 && &Target == &Layers.GetItem(0) && !IntoSource;
  if (IntoBackground && Target.Mask.Empty()) {
    // An opaque background needs no mask work, so the source of whatever kind is drawn straight
    // onto it. The negated Position turns canvas coordinates into coordinates of the target image.
    DrawLayerToBitmap(Source, Target.Image, -Target.Position.X, -Target.Position.Y, GraphicRect(Target.Image), false);
    return;
  }
  // An adjustment has no pixels of its own: it alters the target's colours and leaves the target's
  // mask and size alone.
  if (Source.Kind == lkAdjustment) {
    DrawAdjustmentLayer(Target.Image, Source.AdjustParams, Source.Opacity, UnboundedRect);
    return;
  }
  if (Source.Kind == lkColorFill) {
    MergeColorLayerIntoLayer(Source.FillColor, TBlendMode(Source.BlendMode), Target.Image, &Target.Mask,
                             Source.FillInvert != 0, UnboundedRect, Source.Opacity);
    return;
  }
  if (IntoBackground) {
    MergeLayerToTarget(Source, Target.Image, Target.Mask, -Target.Position.X, -Target.Position.Y);
    return;
  }
  // Both layers are drawn into new bitmaps the size of their union. For a source of
  // (10,10)-(60,60) and a target of (0,20)-(40,80), the union is (0,10)-(60,80); the target lands
  // at (0,10) in it and the source at (10,0).
  const TRect SB = Source.GetBounds(), TB = Target.GetBounds();
  TRect U;
  UnionRect(U, SB, TB);
  Source.EnsureMask(false);
  Target.EnsureMask(false);
  TBitmap Colour, Mask;
  NewLayerBitmap(Colour, U.Width(), U.Height(), clWhite);
  // The white mask starts the result as fully transparent, so parts of the union that neither
  // layer covers stay that way.
  NewLayerBitmap(Mask, U.Width(), U.Height(), clWhite);
  // The target goes in first as the lower layer, then the source over it with its own blend mode.
  // Swapping the two calls would change the picture.
  MergeLayerIntoLayer(Target.Image, &Target.Mask, 0, Colour, &Mask, TB.Left - U.Left, TB.Top - U.Top, UnboundedRect,
                      Target.Opacity);
  MergeLayerIntoLayer(Source.Image, &Source.Mask, TBlendMode(Source.BlendMode), Colour, &Mask, SB.Left - U.Left,
                      SB.Top - U.Top, UnboundedRect, Source.Opacity);
  // IntoSource decides which object survives, not which is on top. FlattenShadowInto uses it to
  // put the shadow beneath while the layer keeps its identity.
  TLayerItem& Result = IntoSource ? Source : Target;
  // The result is plain pixels: text data and a pending transformation no longer describe it, and
  // both opacities are already worked into the mask, so keeping one would apply it twice.
  Result.Kind = lkBitmap;
  Result.LayerData.reset();
  Result.FreeTransformation();
  Result.Image = std::move(Colour);
  Result.Mask = std::move(Mask);
  Result.Position = U.TopLeft();
  Result.Opacity = 100;
  if (Trim) Result.Trim();
}

void TMyImageLayered::MergeDown(bool Trim) {
  if (ActiveIndex <= 0 || ActiveIndex >= Layers.GetCount()) return;
  const int Below = ActiveIndex - 1;
  TLayerItem& Active = Layers.GetItem(ActiveIndex);
  TLayerItem& Lower = Layers.GetItem(Below);
  if (Lower.Kind != lkBitmap) return;
  // The shadow is baked into the layer before merging into an ordinary picture; a merge into the
  // background goes without this step.
  if (Active.ShadowParams.Enabled && Below != 0) FlattenShadowInto(Active);
  MergeLayerInto(Active, Lower, Trim, false);
  // Deleted after the merge, which still reads Active. Below is the lower index and is not shifted
  // by the deletion.
  Layers.Delete(ActiveIndex);
  SetActiveIndex(Below);
}

void TMyImageLayered::FlattenShadowInto(TLayerItem& Item) {
  if (Item.Kind != lkBitmap || !Item.ShadowParams.Enabled) return;
  // Switched off first, so the layer ends with its shadow as ordinary pixels and a second call
  // returns at the check above.
  Item.ShadowParams.Enabled = 0;
  const std::unique_ptr<TLayerItem> Shadow = MakeShadowLayer(Item);
  // The layer's own opacity stays a property of the layer, not of its pixels.
  struct TRestoreOpacity {
    TLayerItem& Item;
    uint8_t Opacity;
    ~TRestoreOpacity() { Item.Opacity = Opacity; }
  } Restore{Item, Item.Opacity};
  // A layer at 60 percent is merged at 100 and then set back to 60, so later drawing applies the
  // 60 once. The destructor also restores it when the merge throws.
  Item.Opacity = 100;
  MergeLayerInto(Item, *Shadow, false, true);
}

void TMyImageLayered::MergeAll(bool KeepHidden) {
  if (Layers.GetCount() < 2) return;
  TLayerItem& Background = Layers.GetItem(0);
  // A hidden background must not show in the result, so its mask is made fully transparent before
  // the visible layers are laid on it.
  if (!Background.Visible)
    NewLayerBitmap(Background.Mask, Background.Image.Width(), Background.Image.Height(), clWhite);
  const int DX = -Background.Position.X, DY = -Background.Position.Y;
  int i = 1;
  // Works from the bottom up, so each visible layer lands on those below it. A deletion brings the
  // next layer to i, hence i advances just past a kept hidden layer. With layers 0 to 3 and 2
  // hidden and kept, 1 and 3 merge and two layers remain.
  while (i < Layers.GetCount()) {
    TLayerItem& Item = Layers.GetItem(i);
    if (Item.Visible) {
      if (Background.Mask.Empty())
        DrawLayerToBitmap(Item, Background.Image, DX, DY, GraphicRect(Background.Image), false);
      else MergeLayerToTarget(Item, Background.Image, Background.Mask, DX, DY);
      Layers.Delete(i);
    } else if (KeepHidden) {
      ++i;
    } else {
      Layers.Delete(i);
    }
  }
  Background.Visible = true;
  SetActiveIndex(0);
  Repaint();
}

bool TMyImageLayered::ExpandLayerToCanvas(TLayerItem& Item, TRect R) {
  // The background already defines the canvas and is never grown here.
  if (Layers.GetCount() > 0 && &Item == &Layers.GetItem(0)) return false;
  if (!IntersectRect(R, R, GraphicRect(Picture))) R = TRect();
  const TRect Old = Item.GetBounds();
  UnionRect(R, R, Old);
  // The union with the old bounds means the layer can grow but not shrink. Equal bounds mean there
  // was nothing to add, and the answer is false.
  if (R == Old) return false;
  // The old pixels keep their place on the canvas. A 40 x 40 layer at (20, 30) asked to cover
  // (0,0)-(50,50) becomes 60 x 70 at (0, 0), with its pixels at (20, 30) inside.
  const int X = Item.Position.X - R.Left, Y = Item.Position.Y - R.Top;
  ExpandLayerBitmap(&Item.Image, R.Width(), R.Height(), X, Y);
  ExpandLayerBitmap(&Item.Mask, R.Width(), R.Height(), X, Y);
  Item.Position = R.TopLeft();
  if (FShowLayerFrame && &Item == GetActiveLayer()) Repaint();
  return true;
}

// --- picking and moving ---

TLayerItem* TMyImageLayered::LayerAtPoint(int X, int Y) {
  if (!PtInVisibleImage(TPoint(X, Y))) return nullptr;
  const TPoint C = ScreenToImagePoint(TPoint(X, Y));
  // Searches from the top down, so the uppermost match wins. The answer points into the stack and
  // holds only while that layer exists.
  for (int i = Layers.GetCount() - 1; i >= 0; --i) {
    TLayerItem& L = Layers.GetItem(i);
    if (L.Kind == lkAdjustment || L.Kind == lkColorFill || !L.Visible) continue;
    const TPoint P(C.X - L.Position.X, C.Y - L.Position.Y);
    if (!PtInRect(ImageRectOf(L), P)) continue;
    // With PickOpaqueOnly, a click on a transparent pixel falls through to the layers beneath.
    if (PickOpaqueOnly && IsMaskPixelTransparent(L.Mask, P.X, P.Y)) continue;
    return &L;
  }
  return nullptr;
}

void TMyImageLayered::PickLayerAt(int X, int Y) {
  TLayerItem* L = LayerAtPoint(X, Y);
  // A click that hits no layer keeps the current one active.
  if (!L) return;
  SetActiveIndex(Layers.IndexOf(L));
  if (OnLayerPicked) OnLayerPicked(*this, L);
}

bool TMyImageLayered::CanMoveLayerAt(int X, int Y, bool CheckPoint) {
  if (SelectionMode != smMoveLayer || ActiveIndex <= 0) return false;
  const TLayerItem* L = GetActiveLayer();
  if (!L || !L->Visible || L->Locked || (L->Kind != lkBitmap && L->Kind != lkText)) return false;
  // Without CheckPoint, X and Y are ignored; the key handlers use this, as they have no point to
  // test.
  if (!CheckPoint) return true;
  const TPoint P = ScreenToLayerPoint(TPoint(X, Y));
  if (!PtInRect(ImageRectOf(*L), P)) return false;
  return !(AutoSelectLayer && PickOpaqueOnly && IsMaskPixelTransparent(L->Mask, P.X, P.Y));
}

void TMyImageLayered::MoveActiveLayerTo(int X, int Y, bool Notify) {
  TLayerItem* L = GetActiveLayer();
  if (!L) return;
  const TRect Before = L->GetBounds();
  L->Position = TPoint(X, Y);
  TRect Both;
  // The area covers both the old and the new place, so what the layer uncovers is redrawn too.
  UnionRect(Both, Before, L->GetBounds());
  InvalidateLayerRect(ImageToLayerRect(Both));
  // Stage 1 reports a step within a drag, 3 a move outside one, such as an arrow key. Stage 0
  // opens a drag and 2 closes it.
  if (Notify) DoLayerMove(LayerMoveState == 2 ? 1 : 3);
}

void TMyImageLayered::DragLayerToMouse(bool ShiftDown) {
  FShiftState = ShiftDown;
  const TLayerItem* L = GetActiveLayer();
  if (!L) return;
  TPoint P = ScreenToImagePoint(FMousePoint);
  if (ShiftDown) {
    const int DX = P.X - FPressPoint.X, DY = P.Y - FPressPoint.Y;
    // Shift holds the move to the axis with the larger distance: 30 across and -12 down keeps it
    // horizontal. On a tie the move is vertical.
    if (std::abs(DY) < std::abs(DX)) P.Y = FPressPoint.Y;
    else P.X = FPressPoint.X;
  }
  // Counted from the press point and starting position, not from the last step, so rounding never
  // builds up and releasing Shift restores the free position. Start (100, 50), press (20, 20) and
  // mouse (27, 31) give (107, 61), or (100, 60) on a grid of 10.
  TPoint N(FStartPosition.X + P.X - FPressPoint.X, FStartPosition.Y + P.Y - FPressPoint.Y);
  const double Step = GridStep();
  // A step without length has no lines to snap to.
  if (GridAlign && Step > 0) N = TPoint(SnapToStep(N.X, Step), SnapToStep(N.Y, Step));
  MoveActiveLayerTo(N.X, N.Y, true);
}

void TMyImageLayered::DoLayerMove(uint8_t Stage) {
  if (OnLayerMove) OnLayerMove(*this, Stage);
  if (Stage != 2 || LayerMoveState != 2) return;
  const TLayerItem* L = GetActiveLayer();
  if (L && L->ShadowParams.Enabled) {
    // The shadow was left out while dragging.
    LayerMoveState = 0;
    InvalidateLayerRect(ImageRectOf(*L));
  }
}

void TMyImageLayered::UpdateCursorAt(int X, int Y) {
  // AutoSelectLayer doubles as the point check: without it, the active layer can be dragged from
  // anywhere in the view.
  if (CanMoveLayerAt(X, Y, AutoSelectLayer)) ShowCursorNow(MoveCursor);
  else TMyImage::UpdateCursorAt(X, Y);
}

void TMyImageLayered::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  FMousePoint = TPoint(X, Y);
  // A button pressed during a drag ends that drag, so listeners still get the closing stage.
  if (LayerMoveState == 2) DoLayerMove(2);
  // Picking comes before the test below, so the same press can select a layer and start dragging
  // it.
  if (AutoSelectLayer && SelectionMode == smMoveLayer) PickLayerAt(X, Y);
  if (Button != mbLeft || Shift.Contains(ssDouble) || !CanMoveLayerAt(X, Y, AutoSelectLayer)) {
    LayerMoveState = 0;
  } else {
    // State 1 means pressed but not yet moved, 2 means dragging.
    LayerMoveState = 1;
    FPressPoint = ScreenToImagePoint(TPoint(X, Y));
    FStartPosition = GetActiveLayer()->Position;
  }
  TMyImage::MouseDown(Button, Shift, X, Y);
}

void TMyImageLayered::MouseMove(TShiftState Shift, int X, int Y) {
  FMousePoint = TPoint(X, Y);
  if (LayerMoveState == 1) {
    // Compared in image pixels, so mouse movement within one enlarged pixel does not start a drag.
    // This first move merely opens the drag; the layer follows from the next one, with no distance
    // lost.
    if (ScreenToImagePoint(FMousePoint) != FPressPoint) {
      LayerMoveState = 2;
      DoLayerMove(0);
    }
  } else if (LayerMoveState == 2) {
    DragLayerToMouse(Shift.Contains(ssShift));
  }
  TMyImage::MouseMove(Shift, X, Y);
}

void TMyImageLayered::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  FMousePoint = TPoint(X, Y);
  if (LayerMoveState == 2) {
    const TLayerItem* L = GetActiveLayer();
    // Stage 3 is sent just when the layer ended somewhere else. The state is reset afterwards
    // because the closing stage acts only while it is 2.
    if (L && L->Position != FStartPosition) DoLayerMove(3);
    DoLayerMove(2);
  }
  LayerMoveState = 0;
  TMyImage::MouseUp(Button, Shift, X, Y);
}

void TMyImageLayered::KeyShiftChanged(TShiftState Shift) {
  const bool Down = Shift.Contains(ssShift);
  // Repeated key events without a change of Shift stop here; a real change during a drag reapplies
  // the axis lock at the last mouse point.
  if (Down == FShiftState) return;
  FShiftState = Down;
  if (LayerMoveState == 2) DragLayerToMouse(Down);
}

void TMyImageLayered::KeyDown(uint16_t& Key, TShiftState Shift) {
  TMyImage::KeyDown(Key, Shift);
  if (!CanMoveLayerAt(0, 0, false)) return;
  KeyShiftChanged(Shift);
  if (Key == VK_ESCAPE) {
    if (LayerMoveState != 2) return;
    // Escape puts the layer back where the drag began. With the state then at 0, the later release
    // of the button reports no move.
    MoveActiveLayerTo(FStartPosition.X, FStartPosition.Y, true);
    DoLayerMove(2);
    LayerMoveState = 0;
    return;
  }
  int DX = 0, DY = 0;
  switch (Key) {
    case VK_LEFT: DX = -1; break;
    case VK_RIGHT: DX = 1; break;
    case VK_UP: DY = -1; break;
    case VK_DOWN: DY = 1; break;
    default: return;
  }
  const int Step = Shift.Contains(ssShift) || IsCapsLockOn() ? 8 : 1;
  const TPoint P = GetActiveLayer()->Position;
  MoveActiveLayerTo(P.X + DX * Step, P.Y + DY * Step, true);
  UpdateCursor();
}

void TMyImageLayered::KeyUp(uint16_t& Key, TShiftState Shift) {
  TMyImage::KeyUp(Key, Shift);
  if (CanMoveLayerAt(0, 0, false)) KeyShiftChanged(Shift);
}
