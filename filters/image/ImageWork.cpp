/*
 * Carries out the Image menu's operations on the document of an edit context. They share one path:
 * refuse early, take the busy state, open an undo item, change the background or the active layer,
 * bring the rest of the document into line, then refresh the window if there is one. Refusals come
 * before the undo item so that they leave none behind, and the item is opened before the first
 * change so that it can hold the earlier state. A flip code or an offset is added to the current
 * item through SetSlot.
 */
#include "filters/image/ImageWork.h"

#include "document/Calque.h"
#include "document/CommandHost.h"
#include "document/DocumentChecks.h"
#include "document/EditContext.h"
#include "document/LayerList.h"
#include "document/MyImageLayered.h"
#include "document/SelMask.h"
#include "document/UndoItems.h"
#include "document/UndoList.h"
#include "document/UndoRoad.h"
#include "raster/effects/GreyMasks24.h"
#include "raster/kernels/Filtres24.h"
#include "raster/pixels/BitmapUtils.h"
#include "raster/pixels/Paste24.h"

namespace {

TRect Whole(const TBitmap& B) { return TRect(0, 0, B.Width(), B.Height()); }

TLayerItem& Background(TEditContext& Ctx) { return Ctx.Document.Layers.GetItem(0); }

// After a change of the background's properties: states, status, view, thumbnail.
void RefreshAfterMode(TEditContext& Ctx) {
  if (TCommandHost* W = Ctx.Window) {
    W->UpdateCommandStates();
    W->UpdateStatusInfo();
    W->InvalidateImage();
    W->AfterCommandRefresh();
  }
}

void SetSlot(TEditContext& Ctx, TUndoItemValue Slot, int Value) {
  // Without a current undo item the value is dropped, so callers need no test.
  if (TUndoBmpItem* Item = Ctx.History.GetCurrentItem()) Item->SetParam(Slot, Value);
}

}  // namespace

void SetRGBMode(TEditContext& Ctx, const std::string& Name) {
  if (Ctx.Document.Layers.GetCount() == 0) return;
  TBusy Busy(Ctx.Window);
  BeginUndoableAction(Ctx, ukAllLayers, Name);
  TLayerItem& B = Background(Ctx);
  // The mask, the opacity and the visible flag are the three things that make a background count
  // as transparent, so all are reset. Raising the colour count then makes an indexed image true
  // colour without touching its pixels.
  B.Mask.Clear();
  B.Opacity = 100;
  B.Visible = true;
  Ctx.Document.ColorCount = TrueColorCount;
  RefreshAfterMode(Ctx);
}

void SetRGBAMode(TEditContext& Ctx, const std::string& Name) {
  if (Ctx.Document.Layers.GetCount() == 0) return;
  TBusy Busy(Ctx.Window);
  BeginUndoableAction(Ctx, ukAllLayers, Name);
  TLayerItem& B = Background(Ctx);
  // The mask must exist before the key colour can be cut out of it.
  B.EnsureMask(false);
  if (B.Image.Transparent()) {
    // The key is masked to its three colour bytes. Its flag is cleared only afterwards, since it
    // decides whether this step runs; from then on the mask alone holds the transparency.
    ExcludeColorFromMask(B.Image, B.Mask, B.Image.TransparentColor() & 0xFFFFFF, 0, Whole(B.Image));
    B.Image.SetTransparent(false);
  }
  Ctx.Document.ColorCount = TrueColorCount;
  RefreshAfterMode(Ctx);
}

bool FlipOrTurn(TEditContext& Ctx, TFlipCode Code, bool AllLayers, const std::string& Name) {
  if (Ctx.Document.Layers.GetCount() == 0) return false;
  // Text layers matter only when all layers turn; the background alone can be flipped beneath
  // them.
  if (AllLayers && WarnIfTextLayers(Ctx.Document)) return false;
  TBusy Busy(Ctx.Window);
  BeginUndoableAction(Ctx, ukAllLayers, Name);
  TLayerItem& B = Background(Ctx);
  switch (Code) {
    case fcFlipTopBottom: B.FlipTopBottom(); break;
    case fcMirrorLeftRight: B.MirrorLeftRight(); break;
    case fcTurnClockwise: B.Rotate90Clockwise(); break;
    case fcTurnAnticlockwise: B.Rotate90Anticlockwise(); break;
    case fcHalfTurn: B.Rotate180(); break;
  }
  // A quarter turn swaps the sides, 640 x 480 becoming 480 x 640, so the document's size is
  // updated before the other layers are placed on the new canvas.
  Ctx.Document.SyncPictureSize();
  if (AllLayers) {
    SetSlot(Ctx, uvFlipRotate, Code);
    FlipRotateAllLayers(Ctx, Code);
  }
  if (TCommandHost* W = Ctx.Window) {
    // Quarter turns can change the canvas size and need the full reset; flips and the half turn
    // keep it, so a repaint is enough.
    if (Code == fcTurnClockwise || Code == fcTurnAnticlockwise) {
      W->ResetAfterImageChange();
    } else {
      W->InvalidateImage();
      W->AfterCommandRefresh();
    }
  }
  return true;
}

void CropImage(TEditContext& Ctx, const std::string& Name) {
  if (Ctx.Document.Layers.GetCount() == 0) return;
  TBusy Busy(Ctx.Window);
  BeginUndoableAction(Ctx, ukAllLayers, Name);
  CropToSelection(Ctx);
  if (Ctx.Window) Ctx.Window->ResetAfterImageChange();
}

bool CropLayer(TEditContext& Ctx, const std::string& Name) {
  // WarnIfNoPixels shows its own message, so the false returned here needs no further one.
  if (!Ctx.Layer() || Ctx.WarnIfNoPixels()) return false;
  TBusy Busy(Ctx.Window);
  BeginUndoableAction(Ctx, ukLayerWhole, Name);
  CropLayerToSelection(Ctx);
  if (TCommandHost* W = Ctx.Window) {
    // Hidden only after the cut, which still needs the selection.
    W->HideSelection();
    W->InvalidateImage();
    W->AfterCommandRefresh();
  }
  return true;
}

TRect AutoCropRect(const TMyImageLayered& Doc) {
  if (Doc.Layers.GetCount() == 0) return TRect();
  const TLayerItem& B = Doc.Layers.GetItem(0);
  TRect T;
  // A mask takes precedence: its transparent border is trimmed and the picture's colours are not
  // examined.
  if (!B.Mask.Empty())
    FindTrimRect(B.Mask, 0, clWhite, T);
  else
    FindTrimRect(B.Image, 33, clNone, T);
  // A rectangle as large as the picture means no border, so it is turned into the empty one and
  // callers have a single case to test.
  if (T.IsEmpty() || T == Whole(B.Image)) return TRect();
  return T;
}

void AutoCrop(TEditContext& Ctx, TRect R, const std::string& Name) {
  if (Ctx.Document.Layers.GetCount() == 0 || R.IsEmpty()) return;
  TBusy Busy(Ctx.Window);
  BeginUndoableAction(Ctx, ukAllLayers, Name);
  TLayerItem& B = Background(Ctx);
  CropBitmapInPlace(B.Image, R);
  // The mask is cut with the same rectangle, to keep it the size of the picture.
  if (!B.Mask.Empty()) CropBitmapInPlace(B.Mask, R);
  Ctx.Document.SyncPictureSize();
  // The slots record the same shift that is applied to the layers. With R starting at (10, 20) it
  // is (-10, -20), and a layer at (15, 25) moves to (5, 5).
  SetSlot(Ctx, uvOffsetX, -R.Left);
  SetSlot(Ctx, uvOffsetY, -R.Top);
  OffsetAllLayers(Ctx, -R.Left, -R.Top, true);
  if (Ctx.Window) Ctx.Window->ResetAfterImageChange();
}

TColor NudgedKeyColor(TColor Key) {
  const int Green = (Key >> 8) & 0xFF;
  // Moving towards the middle keeps green within a byte: 127 becomes 130 and 128 becomes 125. Red
  // and blue are kept.
  const int Moved = Green < 128 ? Green + 3 : Green - 3;
  return (Key & 0xFF00FF) | TColor(Moved << 8);
}

bool AutoTransparency(TEditContext& Ctx, bool Inside, const std::string& Name) {
  if (Ctx.Document.Layers.GetCount() == 0 || !Ctx.SelectionShown()) return false;
  std::unique_ptr<TBitmap> M = SelectionMask(Ctx, smmPlain);
  if (!M) return false;
  TBusy Busy(Ctx.Window);
  BeginUndoableAction(Ctx, ukAllLayers, Name);
  TBitmap& Picture = Background(Ctx).Image;
  const TRect All = Whole(Picture);
  TColor Key;
  if (Picture.Transparent()) {
    Key = Picture.TransparentColor() & 0xFFFFFF;
  } else {
    Key = DefaultTransparentColor;
    // Pixels that happen to have the new key colour are moved off it before the painting, or they
    // would turn transparent too: 0xDCEDCE becomes 0xDCEACE.
    ReplaceColor24(Picture, Key, NudgedKeyColor(Key), 0, All);
  }
  // With the plain mask the fill lands outside the selection; inverting the mask first makes it
  // land inside.
  if (Inside) Invert24(*M, Whole(*M));
  FillThroughMask24(*M, Whole(*M), Picture, 0, 0, All, Key, 100);
  Picture.SetTransparentColor(Key);
  Picture.SetTransparent(true);
  if (TCommandHost* W = Ctx.Window) {
    W->InvalidateImage();
    W->UpdateCommandStates();
    W->UpdateStatusInfo();
    W->AfterCommandRefresh();
  }
  return true;
}
