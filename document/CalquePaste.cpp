// The paste and copy commands of the layer helpers.
#include <cstdint>

#include "document/Calque.h"
#include "document/CalqueInternal.h"
#include "document/ClipboardPaste.h"
#include "document/NewImageWindow.h"
#include "document/SelMask.h"
#include "document/SelectionControl.h"
#include "platform/Text.h"
#include "raster/composite/LayerGeometry24.h"
#include "raster/effects/GreyMasks24.h"
#include "raster/kernels/Filtres24.h"
#include "raster/pixels/BitmapUtils.h"
#include "raster/pixels/Paste24.h"
#include "raster/pixels/RectUtils.h"
#include "raster/resample/Resize24.h"

using namespace calque;

namespace {

// The document is told by its serial number: an address may be reused by a
// later document.
struct TPasteBackMemory {
  uint64_t DocumentSerial = 0;  // 0: none
  TPoint TopLeft;
  int CanvasWidth = 0, CanvasHeight = 0;
};
TPasteBackMemory PasteBack;

// A null mask makes AddLayerFromBitmap take the transparency from the picture itself, which an
// empty bitmap passed by address would not say.
const TBitmap* MaskOrNull(const TBitmap& Mask) { return Mask.Empty() ? nullptr : &Mask; }

TPoint CentredPosition(TEditContext& Ctx, const TBitmap& Picture) { return CenterRectInVisibleArea(Ctx, WholeRect(Picture)).TopLeft(); }

// Shared end of the two pastes that ignore the remembered place. An empty image adds no layer.
void AddCentred(TEditContext& Ctx, const std::string& Name, const TBitmap& Image, const TBitmap& Mask) {
  if (Image.Empty()) return;
  const TPoint P = CentredPosition(Ctx, Image);
  AddLayerFromBitmap(Ctx, Name, Image, MaskOrNull(Mask), P.X, P.Y);
}

}  // namespace

// The canvas size is stored with the place because TopLeft is in canvas coordinates: after a crop
// or resize the same numbers would point elsewhere, and PasteAsNewLayer then falls back to
// centring.
void RememberPasteBack(TEditContext& Ctx, TPoint TopLeft) {
  const TRect Canvas = CanvasRect(Ctx.Document);
  PasteBack = {Ctx.Document.Serial, TopLeft, Canvas.Width(), Canvas.Height()};
}

void ForgetPasteBack() { PasteBack = {}; }

void PasteAsNewLayer(TEditContext& Ctx, const std::string& Name) {
  TClipboardPasteSource* Source = CurrentClipboardPasteSource();
  if (!Source) return;
  TBitmap Picture, Mask;
  Source->PasteWithMask(Picture, Mask);
  if (Picture.Empty()) return;
  const TRect Canvas = CanvasRect(Ctx.Document);
  TPoint P;
  // Serial and both canvas sides must agree. With a copy at (40, 30) on an 800 by 600 canvas, the
  // paste lands at (40, 30) as long as that document is still 800 by 600.
  if (PasteBack.DocumentSerial == Ctx.Document.Serial && PasteBack.CanvasWidth == Canvas.Width() &&
      PasteBack.CanvasHeight == Canvas.Height()) {
    P = PasteBack.TopLeft;
    // Once only: a second paste is centred.
    PasteBack.DocumentSerial = 0;
  } else {
    P = CentredPosition(Ctx, Picture);
  }
  AddLayerFromBitmap(Ctx, Name, Picture, MaskOrNull(Mask), P.X, P.Y);
}

void PasteImageAndMaskAsNewLayer(TEditContext& Ctx, const std::string& Name) {
  TClipboardPasteSource* Source = CurrentClipboardPasteSource();
  if (!Source) return;
  TBitmap Image, Mask;
  Source->PasteImageAndMask(Image, Mask);
  AddCentred(Ctx, Name, Image, Mask);
}

void PasteAsMaskLayer(TEditContext& Ctx, const std::string& Name) {
  TClipboardPasteSource* Source = CurrentClipboardPasteSource();
  if (!Source) return;
  TBitmap Image, Mask;
  Source->PasteAsMask(Image, Mask);
  AddCentred(Ctx, Name, Image, Mask);
}

void PasteAsNewImage() {
  TClipboardPasteSource* Source = CurrentClipboardPasteSource();
  TNewImageWindowHost* Windows = CurrentNewImageWindowHost();
  if (!Source || !Windows) return;
  TBitmap Picture, Mask;
  Source->PasteWithMask(Picture, Mask);
  if (Picture.Empty()) return;
  // A picture with a key colour has no half tones, so the mask is folded into the key: values 12
  // to 255 take the key colour, 0 to 11 keep the picture's pixel. The mask is then spent and
  // cleared, so that it is not applied a second time below.
  if (Picture.Transparent() && !Mask.Empty()) {
    // A keyed picture keeps its key for what the mask hides (nearly) fully.
    FillColorInMaskRange24(Mask, WholeRect(Mask), Picture, 0, 0, UnboundedRect, Picture.TransparentColor(), 12,
                           255);
    Mask.Clear();
  }
  const double Resolution = Source->CopyResolution();
  TMyImageLayered* Doc = Windows->NewImageWindow(Picture, 16777216, 3, "");
  if (!Doc) return;
  // The mask can only be set once the window has made its document, so the status and the command
  // states are refreshed again after it.
  if (!Mask.Empty() && Doc->Layers.GetCount() > 0) {
    CopyBitmap24(Mask, Doc->Layers.GetItem(0).Mask);
    if (TCommandHost* Commands = CurrentCommandHost()) {
      Commands->UpdateStatusInfo();
      Commands->UpdateCommandStates();
    }
  }
  // Without a known resolution the new document keeps the one it was opened with.
  if (Resolution > 0) {
    Doc->ResolutionX = Resolution;
    Doc->ResolutionY = Resolution;
  }
}

// Turns the pasted picture into mask values, then fits it to the layer. It mirrors
// OpenLayerMaskAsImage, which inverts the other way, so a mask opened as an image and pasted back
// keeps its meaning.
void PasteAsLayerMask(TEditContext& Ctx) {
  TClipboardPasteSource* Source = CurrentClipboardPasteSource();
  if (!Ctx.Layer() || !Source) return;
  TBitmap Picture, Mask;
  Source->PasteWithMask(Picture, Mask);
  if (Picture.Empty()) return;
  // White becomes opaque (0), black transparent (255).
  Grayscale24(Picture, UnboundedRect);
  Invert24(Picture, UnboundedRect);
  // Joined after the inversion, when both sides count 255 as transparent: what the copied mask hid
  // becomes transparent whatever its colour. Before the inversion the same step would make it
  // opaque.
  if (!Mask.Empty()) MaxMask24(Mask, Picture, 0, 0, UnboundedRect);
  TLayerItem& L = *Ctx.Layer();
  // The layer may still have no mask after this call, hence the test that follows.
  L.EnsureMask(false);
  if (L.Mask.Empty()) return;
  // The picture is stretched to the mask's exact size without keeping its proportions: 200 by 100
  // pasted on a 400 by 400 mask doubles in width and quadruples in height.
  if (L.Mask.Width() != Picture.Width() || L.Mask.Height() != Picture.Height()) {
    TBitmap Resized;
    ResizeBitmapTo(L.Mask.Width(), L.Mask.Height(), 1, Resized, Picture);
    Picture = std::move(Resized);
  }
  PasteBitmap24(Picture, L.Mask, 0, 0);
}

void OpenLayerMaskAsImage(TEditContext& Ctx) {
  TNewImageWindowHost* Windows = CurrentNewImageWindowHost();
  if (!Ctx.Layer() || !Windows) return;
  const TLayerItem& L = *Ctx.Layer();
  TBitmap Image;
  // An empty mask is opaque everywhere: white once inverted.
  if (L.Mask.Empty()) NewBitmap24(Image, L.Image.Width(), L.Image.Height(), clBlack);
  else CopyBitmap24(L.Mask, Image);
  if (Image.Empty()) return;
  // The picture is to show as plain grey levels, so no key colour may come along from the mask.
  Image.SetTransparent(false);
  Invert24(Image, UnboundedRect);
  Windows->NewImageWindow(Image, 16777216, 1, Format("%s (%s)", {L.GetDisplayName(), "Masque"}));
}

void NewLayerFromSelection(TEditContext& Ctx, const std::string& Name, int Code) {
  if (!Ctx.Layer()) return;
  TLayerItem& L = *Ctx.Layer();
  TRect R = Ctx.WorkRect();
  // R is in the layer's own coordinates until the end, as both the image and its mask are cut with
  // it. A work rectangle wholly off the layer leaves C empty and adds nothing.
  ClipRectToGraphic(R, L.Image);
  TBitmap C;
  if (!R.IsEmpty()) CropBitmap(L.Image, C, R);
  if (C.Empty()) return;
  std::unique_ptr<TBitmap> M;
  const bool Shaped = IsSelectionActive(Ctx, false);
  // With neither a shape nor a layer mask, M stays null and the picture's own transparency
  // decides.
  if (Shaped || !L.Mask.Empty()) {
    const bool Inverted = Ctx.Document.SelectionControl && Ctx.Document.SelectionControl->Inverted();
    if (Shaped) M = SelectionMaskForRect(Ctx, R, Inverted, true);
    // No shaped selection: the whole rectangle is taken, only the layer's mask cuts.
    if (!M) {
      M = std::make_unique<TBitmap>();
      NewBitmap24(*M, C.Width(), C.Height(), clBlack);
    }
    // The shift brings the layer mask's pixel at (R.Left, R.Top) to (0, 0) of M; with R.Left 40
    // the offset is -40. The more transparent of the two values is kept.
    if (!L.Mask.Empty()) MaxMask24(L.Mask, *M, -R.Left, -R.Top, UnboundedRect);
  }
  if (Code >= 1 && Code <= 5) {
    // The flip codes start at 0 while Code 0 means no change, hence the minus 1. Image and mask
    // must get the same turn to stay aligned.
    FlipRotateBitmap(&C, TFlipRotateCode(Code - 1));
    if (M) FlipRotateBitmap(M.get(), TFlipRotateCode(Code - 1));
  }
  // Hidden only now, as M was built from the selection above.
  if (TCommandHost* Commands = Ctx.Window) Commands->HideSelection();
  // The new layer is placed in canvas coordinates. Its top-left is that of the uncut source area,
  // even after a quarter turn that swaps width and height.
  R = Ctx.Document.LayerToImageRect(R);
  AddLayerFromBitmap(Ctx, Name, C, M.get(), R.Left, R.Top);
}
