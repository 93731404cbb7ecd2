/*
 * Answers questions about the layers of an edit context and carries out the commands on them, from
 * naming and selection to whole-image transforms and crops. Creation, deletion and duplication go
 * through the context's navigator, while transforms and crops change the layer items directly.
 * Layer 0 is the background, so the transforms start at index 1 and leave it to the caller; flips
 * and rotations read the canvas size and need it already turned. Only the text conversion begins
 * undo steps itself: scaling fills an item it is handed, and the canvas crop writes its offsets
 * into the current one.
 */
#include "document/Calque.h"

#include <algorithm>
#include <climits>

#include "document/CalqueInternal.h"
#include "document/LossyStepQuestion.h"
#include "document/PaletteColors.h"
#include "document/SelMask.h"
#include "document/SelectionControl.h"
#include "document/TextData.h"
#include "document/UndoItems.h"
#include "document/UndoList.h"
#include "document/UndoRoad.h"
#include "platform/Numerics.h"
#include "platform/Text.h"
#include "raster/composite/LayerGeometry24.h"
#include "raster/effects/GreyMasks24.h"
#include "raster/pixels/BitmapUtils.h"
#include "raster/pixels/Paste24.h"
#include "raster/pixels/RectUtils.h"
#include "raster/resample/Rotation24.h"

using namespace calque;

namespace {

// Every layer, or those above the background.
template <class F>
void ForLayers(TMyImageLayered& Doc, int From, F Each) {
  for (int i = From; i < Doc.Layers.GetCount(); ++i) Each(Doc.Layers.GetItem(i));
}

// Stops at the first match. A document without layers gives false, which makes HasOnlyPixelLayers
// true for it.
template <class P>
bool AnyLayer(const TEditContext& Ctx, P Predicate) {
  for (int i = 0; i < Ctx.Document.Layers.GetCount(); ++i)
    if (Predicate(Ctx.Document.Layers.GetItem(i))) return true;
  return false;
}

TRect Moved(TRect R, TPoint To) { return TRect(To.X, To.Y, To.X + R.Width(), To.Y + R.Height()); }

}  // namespace

// --- queries ---

bool IsTextLayerActive(const TEditContext& Ctx) {
  // The kind alone is not enough: the layer data must really be a TTextData, and null data fails
  // the cast as well.
  return Ctx.Layer() && Ctx.Layer()->Kind == lkText && dynamic_cast<TTextData*>(Ctx.Layer()->LayerData.get());
}

bool IsBackgroundActive(const TEditContext& Ctx) {
  // Looks at the index only and does not check that a layer exists there.
  return Ctx.Document.ActiveIndex == 0;
}

// Without an active layer this is false, as are the other active-layer queries below, so false
// does not prove that there is a layer to work on.
bool IsActiveLayerHiddenOrLocked(const TEditContext& Ctx) {
  return Ctx.Layer() && (Ctx.Layer()->Locked || !Ctx.Layer()->Visible);
}

bool IsActiveLayerLocked(const TEditContext& Ctx) {
  return Ctx.Layer() && Ctx.Layer()->Locked;
}

bool IsActiveLayerVisible(const TEditContext& Ctx) {
  return Ctx.Layer() && Ctx.Layer()->Visible;
}

bool IsActiveLayerNonBitmap(const TEditContext& Ctx) {
  return Ctx.Layer() && Ctx.Layer()->Kind != lkBitmap;
}

bool IsActiveLayerMovable(const TEditContext& Ctx) {
  // The background at index 0 stays put, and so does an adjustment layer, whatever its visibility
  // or lock.
  return Ctx.Layer() && Ctx.Document.ActiveIndex >= 1 && Ctx.Layer()->Visible && !Ctx.Layer()->Locked &&
         Ctx.Layer()->Kind != lkAdjustment;
}

bool AnyLayerVisible(const TEditContext& Ctx) {
  return AnyLayer(Ctx, [](const TLayerItem& L) { return L.Visible; });
}

bool HasTextLayer(const TEditContext& Ctx) {
  return AnyLayer(Ctx, [](const TLayerItem& L) { return L.Kind == lkText; });
}

bool IsLayerVisibilityMixed(const TEditContext& Ctx) {
  return AnyLayer(Ctx, [](const TLayerItem& L) { return L.Visible; }) &&
         AnyLayer(Ctx, [](const TLayerItem& L) { return !L.Visible; });
}

// Relies on the order of the kind values: those up to and including lkText pass, so a text layer
// does not make this false.
bool HasOnlyPixelLayers(const TEditContext& Ctx) {
  return !AnyLayer(Ctx, [](const TLayerItem& L) { return L.Kind > lkText; });
}

// --- names, placement, selection ---

std::string NewLayerName(const TEditContext& Ctx) {
  // The whole number counts, so numbering goes on past #999.
  int64_t Highest = 0;
  bool Any = false;
    ForLayers(Ctx.Document, 0, [&](const TLayerItem& L) {
      if (L.Name.empty() || L.Name[0] != '#') return;
      // A name such as #sky counts as 0, because the rest is not a number.
      const int64_t N = StrToIntDef(L.Name.substr(1), 0);
      Highest = Any ? std::max(Highest, N) : N;
      Any = true;
    });
  // Layers named #0, Fond and #7 give #8: gaps are not refilled. With no name starting with # the
  // result is #1.
  return "#" + IntToStr(Any ? Highest + 1 : 1);
}

TRect CenterRectInVisibleArea(const TEditContext& Ctx, const TRect& R) {
  TRect D = R;
  // The visible area is turned into image coordinates first, because R and the canvas are in
  // those. The canvas limit is applied last, so it wins over the alignment.
  AlignRect(D, Ctx.Document.ScreenToImageRect(Ctx.Document.GetVisibleImageRect()), 4);
  KeepRectInside(D, CanvasRect(Ctx.Document), false);
  return D;
}

TRect PlaceRectAtSelection(const TEditContext& Ctx, const TRect& R, bool KeepInside) {
  const TSelectionControl* Sel = Ctx.Document.SelectionControl;
  // Without a selection control the rectangle goes to the image's origin. Its size is kept in
  // either case.
  TRect D = Moved(R, Sel ? Sel->SelectionRect().TopLeft() : TPoint());
  if (KeepInside) KeepRectInside(D, CanvasRect(Ctx.Document), false);
  return D;
}

void SelectLayer(TEditContext& Ctx, int Index) {
  // The navigator calls below are given no index, so the document's active index has to be set
  // before them.
  Ctx.Document.SetActiveIndex(Index);
  {
    Ctx.Navigator.SyncActiveLayer();
    Ctx.Navigator.ScrollToActive();
  }
}

void SelectNextLayer(TEditContext& Ctx) {
  if (Ctx.Document.Layers.GetCount() == 0) return;
  const int Next = Ctx.Document.ActiveIndex + 1;
  // Wraps round: with three layers, 2 is followed by 0.
  SelectLayer(Ctx, Next >= Ctx.Document.Layers.GetCount() ? 0 : Next);
}

void SelectPreviousLayer(TEditContext& Ctx) {
  if (Ctx.Document.Layers.GetCount() == 0) return;
  const int Previous = Ctx.Document.ActiveIndex - 1;
  // Wraps the other way: with three layers, 0 is followed by 2.
  SelectLayer(Ctx, Previous < 0 ? Ctx.Document.Layers.GetCount() - 1 : Previous);
}

// --- creation and deletion ---

void InitBackgroundLayer(TLayerNavigator& Navigator, const TBitmap& Bitmap) {
  if (Bitmap.PixelFormat() == pf32bit) Navigator.NewFromRGBA(Bitmap, "#0");
  else Navigator.NewFromBitmap(Bitmap, nullptr, "#0");
}

void InsertNewBackground(TEditContext& Ctx, const TBitmap& Bitmap, bool TransparentMask) {
  if (Ctx.Document.Layers.GetCount() == 0) return;
  // The old background gives up its name before the new one comes in as #0. With #0 and #1 present
  // it becomes #2.
  Ctx.Document.Layers.GetItem(0).Name = NewLayerName(Ctx);
  Ctx.Navigator.InsertBackground(Bitmap, nullptr, "#0", TransparentMask);
}

void AddLayerFromBitmap(TEditContext& Ctx, const std::string& Name, const TBitmap& Image, const TBitmap* Mask, int X, int Y) {
  // A null mask selects the RGBA road, where no separate mask is passed; Name and position are
  // handed on in both cases.
  if (Mask) Ctx.Navigator.AddBitmapLayer(Image, Mask, Name, 100, TPoint(X, Y));
  else Ctx.Navigator.AddRGBALayer(Image, TPoint(X, Y), Name, 100);
}

void AddColorFillLayer(TEditContext& Ctx, const std::string& Name, TColor Color, int Opacity, bool Invert) {
  Ctx.Navigator.AddColorLayer(Color, Opacity, Name, Invert);
}

void AddAdjustmentLayer(TEditContext& Ctx, const std::string& Name, const TAdjustParams& Params, int Opacity) {
  Ctx.Navigator.AddAdjustLayer(Params, Opacity, Name);
}

void DeleteActiveLayer(TEditContext& Ctx) {
  Ctx.Navigator.DeleteLayer(Ctx.Document.ActiveIndex);
}

void DuplicateActiveLayer(TEditContext& Ctx) {
  Ctx.Navigator.DuplicateLayer(Ctx.Document.ActiveIndex, NewLayerName(Ctx));
}

// --- whole-image helpers ---

void SetAllLayersVisible(TEditContext& Ctx, bool Visible) {
  // Showing includes the background, hiding starts above it, so hiding all layers leaves layer 0
  // as it was.
  ForLayers(Ctx.Document, Visible ? 0 : 1, [&](TLayerItem& L) { L.Visible = Visible; });
  RefreshPalette(Ctx.Navigator);
}

void OffsetAllLayers(TEditContext& Ctx, int DX, int DY, bool Refresh) {
  if ((DX == 0 && DY == 0)) return;
  ForLayers(Ctx.Document, 1, [&](TLayerItem& L) { L.Position = TPoint(L.Position.X + DX, L.Position.Y + DY); });
  if (Refresh) RefreshPalette(Ctx.Navigator);
}

void FlipRotateAllLayers(TEditContext& Ctx, int Code) {
  if (Code == 0 || Ctx.Document.Layers.GetCount() == 0) return;
  // A negated code undoes its own: the turns swap, the flips are their own inverse.
  if (Code == -3) Code = 4;
  else if (Code == -4) Code = 3;
  else if (Code < 0) Code = -Code;
  // Negative codes are folded by now, so what passes is 1 to 5: flip, mirror, clockwise,
  // anticlockwise, half turn.
  if (Code > 5) return;
  // This must be the canvas after its own turn: the positions below are worked out from the new
  // width and height.
  const TRect Canvas = CanvasRect(Ctx.Document);
  const int CW = Canvas.Width(), CH = Canvas.Height();
  ForLayers(Ctx.Document, 1, [&](TLayerItem& L) {
    const int X = L.Position.X, Y = L.Position.Y;
    switch (Code) {
      case 1: L.FlipTopBottom(); break;
      case 2: L.MirrorLeftRight(); break;
      case 3: L.Rotate90Clockwise(); break;
      case 4: L.Rotate90Anticlockwise(); break;
      case 5: L.Rotate180(); break;
    }
    // Read after the turn, so for codes 3 and 4 W is the layer's former height and H its former
    // width.
    const int W = L.Image.Width(), H = L.Image.Height();
    switch (Code) {
      case 1: L.Position = TPoint(X, CH - Y - H); break;
      case 2: L.Position = TPoint(CW - X - W, Y); break;
      // A 100 x 80 canvas is now 80 x 100. A 30 x 20 layer at (10, 5) is now 20 x 30 and goes to
      // (80 - 5 - 20, 10), which is (55, 10).
      case 3: L.Position = TPoint(CW - Y - W, X); break;
      // With the same canvas and layer turned the other way, the position is (5, 100 - 10 - 30),
      // which is (5, 60).
      case 4: L.Position = TPoint(Y, CH - X - H); break;
      case 5: L.Position = TPoint(CW - X - W, CH - Y - H); break;
    }
  });
  RefreshPalette(Ctx.Navigator);
}

// OldWidth and OldHeight are the canvas size before the turn; the document must already have the
// new size, which is read here.
void RotateAllLayers(TEditContext& Ctx, int OldWidth, int OldHeight, double Angle) {
  if (Angle == 0) return;
  const TRect Canvas = CanvasRect(Ctx.Document);
  ForLayers(Ctx.Document, 1, [&](TLayerItem& L) {
    // Other kinds of layer keep both their content and their position.
    if (L.Kind != lkBitmap) return;
    TPoint P1, P2;
    RotatePoint(L.Position, OldWidth, OldHeight, Angle, Canvas.Width(), Canvas.Height(), P1);
    // Kept from before the turn, since Rotate replaces the picture and the second RotatePoint
    // needs the old size and the new one.
    const int W = L.Image.Width(), H = L.Image.Height();
    L.Rotate(-Angle);
    // The layer's former top-left pixel lands where the canvas turn puts it.
    RotatePoint(TPoint(0, 0), W, H, Angle, L.Image.Width(), L.Image.Height(), P2);
    // If that pixel belongs at (120, 40) on the canvas and sits at (15, 0) in the turned picture,
    // the layer starts at (105, 40).
    L.Position = TPoint(P1.X - P2.X, P1.Y - P2.Y);
  });
  RefreshPalette(Ctx.Navigator);
}

// Undo may be null, and then nothing is kept. Otherwise each layer above the background gets one
// snapshot, in index order, whether or not it is scaled.
void ScaleAllLayers(TEditContext& Ctx, double ScaleX, double ScaleY, TUndoAllLayers* Undo) {
  const bool Same = ScaleX == 1 && ScaleY == 1;
  TLayerList& Layers = Ctx.Document.Layers;
  for (int i = 1; i < Layers.GetCount(); ++i) {
    TLayerItem& L = Layers.GetItem(i);
    const bool Scaled = !Same && L.Kind == lkBitmap;
    // Never below one pixel: a width of 3 at a scale of 0.1 rounds to 0 and becomes 1.
    const int W = std::max(1, int(Round(ScaleX * L.Image.Width())));
    const int H = std::max(1, int(Round(ScaleY * L.Image.Height())));
    const bool Resized = Scaled && (W != L.Image.Width() || H != L.Image.Height());
    // The old picture is kept as it is only when nothing is lost by moving it.
    const bool Adopted =
        Undo && Resized && !L.Image.Empty() && L.Image.PixelFormat() == pf24bit && L.Image.Palette().empty();
    // Has to come before the resize and the move below, which overwrite what the snapshot records.
    if (Undo && !Adopted) Undo->AddLayerSnapshot(i, false);
    if (Adopted) {
      // A 24-bit mask moves into the item as the picture does.
      const bool MaskAdopted = !L.Mask.Empty() && L.Mask.PixelFormat() == pf24bit;
      TUndoLayerItem& Kept = Undo->AddLayerSnapshot(i, true, MaskAdopted);
      // From here until Keep runs, these locals hold the only copy of the old pixels.
      TBitmap Old = std::move(L.Image), OldMask;
      if (MaskAdopted) OldMask = std::move(L.Mask);
      auto Keep = [&] {
        Kept.AdoptImage(std::move(Old));
        if (MaskAdopted) Kept.AdoptMask(std::move(OldMask));
      };
      try {
        if (MaskAdopted) ResizeLayerBitmapsFrom(W, H, Old, L.Image, OldMask, L.Mask);
        else ResizeLayerBitmapsFrom(W, H, Old, L.Image, &L.Mask);
      } catch (...) {
        // A failed resize still hands the old picture to the undo item; otherwise it would be lost
        // with the local variable.
        Keep();
        throw;
      }
      // Only now, because the resize reads its source from Old and Keep empties it. Keep runs once
      // on either path.
      Keep();
    } else if (Resized) {
      L.Resize(W, H);
    }
    // Tests Scaled, not Resized: a layer 1 pixel wide at a scale of 1.2 keeps its width, yet its X
    // of 100 must become 120.
    if (Scaled) L.Position = TPoint(int(Round(ScaleX * L.Position.X)), int(Round(ScaleY * L.Position.Y)));
  }
}

void SkewAllLayers(TEditContext& Ctx, int OldWidth, int OldHeight, double SkewX, double SkewY) {
  ForLayers(Ctx.Document, 1, [&](TLayerItem& L) {
    if (L.Kind != lkBitmap) return;
    L.Skew(SkewX, SkewY);
    const int X = L.Position.X, Y = L.Position.Y, W = L.Image.Width(), H = L.Image.Height();
    // With SkewX 0.5, a layer at Y 40 moves 20 pixels to the right.
    const int64_t DX = SkewX >= 0 ? Round(SkewX * Y) : -Round(SkewX * H) - Round(SkewX * (OldHeight - Y - H));
    const int64_t DY = SkewY >= 0 ? Round(SkewY * X) : -Round(SkewY * W) - Round(SkewY * (OldWidth - X - W));
    L.Position = TPoint(int(X + DX), int(Y + DY));
  });
}

// True also when there was no text to convert; false means only that the question was declined,
// and nothing has been changed then.
bool ConvertTextLayersToPictures(TEditContext& Ctx, const std::string& UndoName) {
  if (!HasTextLayer(Ctx)) return true;
  // With no question installed the conversion goes ahead without asking.
  if (TLossyStepQuestion* Question = CurrentLossyStepQuestion(); Question && !Question->ConfirmTextLayersToPictures())
    return false;
  // The loop selects each text layer in turn, so the person's own choice is remembered and
  // restored at the end.
  const int Active = Ctx.Document.ActiveIndex;
  for (int i = 0; i < Ctx.Document.Layers.GetCount(); ++i) {
    TLayerItem& L = Ctx.Document.Layers.GetItem(i);
    if (L.Kind != lkText) continue;
    // A text never drawn yet is drawn now, so the picture keeps it.
    if (L.LayerData && L.Image.Empty()) L.LayerData->Render(L);
    SelectLayer(Ctx, i);
    // Begun after the layer is selected and before its kind changes, so the step starts from a
    // text layer. Each text layer has its own call.
    BeginUndoableAction(Ctx, ukTextToPicture, UndoName);
    L.Kind = lkBitmap;
  }
  SelectLayer(Ctx, Active);
  RefreshPalette(Ctx.Navigator);
  return true;
}

// --- crops ---

void CropToSelection(TEditContext& Ctx) {
  if (Ctx.Document.Layers.GetCount() == 0 || !Ctx.Document.SelectionControl) return;
  const TSelectionControl& Sel = *Ctx.Document.SelectionControl;
  TLayerItem& Background = Ctx.Document.Layers.GetItem(0);
  TRect R = Sel.SelectionRect();
  ClipRectToGraphic(R, Background.Image);
  // A selection wholly outside the background picture leaves the document untouched.
  if (R.IsEmpty()) return;
  const bool Shaped = Sel.Shape() != ssRect;
  if (!Background.Mask.Empty()) {
    // The mask is cropped before the shape is merged, because the shape's mask covers only R and
    // is laid at (0, 0).
    CropBitmapInPlace(Background.Mask, R);
    if (Shaped)
      if (auto M = CanvasSelectionMaskForRect(Ctx, R, false, true)) MaxMask24(*M, Background.Mask, 0, 0, UnboundedRect);
  } else if (Shaped) {
    // Without a mask the shape is painted into the picture with a palette colour. The picture is
    // not cropped yet, so the fill is placed at R's corner.
    if (auto M = CanvasSelectionMaskForRect(Ctx, R, true, true))
      FillThroughMask24(*M, WholeRect(*M), Background.Image, R.Left, R.Top, UnboundedRect, GetPaletteColor(true),
                        100);
  }
  CropBitmapInPlace(Background.Image, R);
  Ctx.Document.SyncPictureSize();
  if (TUndoList* History = &Ctx.History)
    if (TUndoBmpItem* Item = History->GetCurrentItem()) {
      // The same offsets the layers are moved by below, stored in the current undo item if there
      // is one.
      Item->SetParam(uvOffsetX, -R.Left);
      Item->SetParam(uvOffsetY, -R.Top);
    }
  // Cropping at (40, 30) takes a layer from (100, 50) to (60, 20), so it stays over the same part
  // of the picture.
  OffsetAllLayers(Ctx, -R.Left, -R.Top, true);
}

void CropLayerToSelection(TEditContext& Ctx) {
  if (!Ctx.Layer() || !Ctx.Document.SelectionControl) return;
  const TSelectionControl& Sel = *Ctx.Document.SelectionControl;
  TLayerItem& L = *Ctx.Layer();
  // The selection is in image coordinates, while the layer's bitmaps are cropped in the layer's
  // own.
  TRect R = Ctx.Document.ImageToLayerRect(Sel.SelectionRect());
  ClipRectToGraphic(R, L.Image);
  // Leaves before a mask is created, so a selection that misses the layer changes nothing.
  if (R.IsEmpty()) return;
  // The shape's outside needs a mask to become transparent in.
  L.EnsureMask(false);
  CropBitmapInPlace(L.Mask, R);
  if (Sel.Shape() != ssRect && !L.Mask.Empty())
    if (auto M = SelectionMaskForRect(Ctx, R, false, true)) MaxMask24(*M, L.Mask, 0, 0, UnboundedRect);
  CropBitmapInPlace(L.Image, R);
  // A layer at X 20 cropped from its own column 30 now starts at X 50, so the pixels kept do not
  // shift on the canvas.
  L.Position = TPoint(L.Position.X + R.Left, L.Position.Y + R.Top);
}
