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

const TBitmap* MaskOrNull(const TBitmap& Mask) { return Mask.Empty() ? nullptr : &Mask; }

TPoint CentredPosition(const TBitmap& Picture) { return CenterRectInVisibleArea(WholeRect(Picture)).TopLeft(); }

void AddCentred(const std::string& Name, const TBitmap& Image, const TBitmap& Mask) {
  if (Image.Empty()) return;
  const TPoint P = CentredPosition(Image);
  AddLayerFromBitmap(Name, Image, MaskOrNull(Mask), P.X, P.Y);
}

}  // namespace

void RememberPasteBack(TPoint TopLeft) {
  TActive A;
  if (!A.Doc) return;
  const TRect Canvas = CanvasRect(*A.Doc);
  PasteBack = {A.Doc->Serial, TopLeft, Canvas.Width(), Canvas.Height()};
}

void ForgetPasteBack() { PasteBack = {}; }

void PasteAsNewLayer(const std::string& Name) {
  TActive A;
  TClipboardPasteSource* Source = CurrentClipboardPasteSource();
  if (!A.Doc || !Source) return;
  TBitmap Picture, Mask;
  Source->PasteWithMask(Picture, Mask);
  if (Picture.Empty()) return;
  const TRect Canvas = CanvasRect(*A.Doc);
  TPoint P;
  if (PasteBack.DocumentSerial == A.Doc->Serial && PasteBack.CanvasWidth == Canvas.Width() &&
      PasteBack.CanvasHeight == Canvas.Height()) {
    P = PasteBack.TopLeft;
    // Once only: a second paste is centred.
    PasteBack.DocumentSerial = 0;
  } else {
    P = CentredPosition(Picture);
  }
  AddLayerFromBitmap(Name, Picture, MaskOrNull(Mask), P.X, P.Y);
}

void PasteImageAndMaskAsNewLayer(const std::string& Name) {
  TClipboardPasteSource* Source = CurrentClipboardPasteSource();
  if (!TActive().Doc || !Source) return;
  TBitmap Image, Mask;
  Source->PasteImageAndMask(Image, Mask);
  AddCentred(Name, Image, Mask);
}

void PasteAsMaskLayer(const std::string& Name) {
  TClipboardPasteSource* Source = CurrentClipboardPasteSource();
  if (!TActive().Doc || !Source) return;
  TBitmap Image, Mask;
  Source->PasteAsMask(Image, Mask);
  AddCentred(Name, Image, Mask);
}

void PasteAsNewImage() {
  TClipboardPasteSource* Source = CurrentClipboardPasteSource();
  TNewImageWindowHost* Windows = CurrentNewImageWindowHost();
  if (!Source || !Windows) return;
  TBitmap Picture, Mask;
  Source->PasteWithMask(Picture, Mask);
  if (Picture.Empty()) return;
  if (Picture.Transparent() && !Mask.Empty()) {
    // A keyed picture keeps its key for what the mask hides (nearly) fully.
    FillColorInMaskRange24(Mask, WholeRect(Mask), Picture, 0, 0, UnboundedRect, Picture.TransparentColor(), 12,
                           255);
    Mask.Clear();
  }
  const double Resolution = Source->CopyResolution();
  TMyImageLayered* Doc = Windows->NewImageWindow(Picture, 16777216, 3, "");
  if (!Doc) return;
  if (!Mask.Empty() && Doc->Layers.GetCount() > 0) {
    CopyBitmap24(Mask, Doc->Layers.GetItem(0).Mask);
    if (TCommandHost* Commands = CurrentCommandHost()) {
      Commands->UpdateStatusInfo();
      Commands->UpdateCommandStates();
    }
  }
  if (Resolution > 0) {
    Doc->ResolutionX = Resolution;
    Doc->ResolutionY = Resolution;
  }
}

void PasteAsLayerMask() {
  TActive A;
  TClipboardPasteSource* Source = CurrentClipboardPasteSource();
  if (!A.Layer || !Source) return;
  TBitmap Picture, Mask;
  Source->PasteWithMask(Picture, Mask);
  if (Picture.Empty()) return;
  // White becomes opaque (0), black transparent (255).
  Grayscale24(Picture, UnboundedRect);
  Invert24(Picture, UnboundedRect);
  if (!Mask.Empty()) MaxMask24(Mask, Picture, 0, 0, UnboundedRect);
  TLayerItem& L = *A.Layer;
  L.EnsureMask(false);
  if (L.Mask.Empty()) return;
  if (L.Mask.Width() != Picture.Width() || L.Mask.Height() != Picture.Height()) {
    TBitmap Resized;
    ResizeBitmapTo(L.Mask.Width(), L.Mask.Height(), 1, Resized, Picture);
    Picture = std::move(Resized);
  }
  PasteBitmap24(Picture, L.Mask, 0, 0);
}

void OpenLayerMaskAsImage() {
  TActive A;
  TNewImageWindowHost* Windows = CurrentNewImageWindowHost();
  if (!A.Layer || !Windows) return;
  const TLayerItem& L = *A.Layer;
  TBitmap Image;
  // An empty mask is opaque everywhere: white once inverted.
  if (L.Mask.Empty()) NewBitmap24(Image, L.Image.Width(), L.Image.Height(), clBlack);
  else CopyBitmap24(L.Mask, Image);
  if (Image.Empty()) return;
  Image.SetTransparent(false);
  Invert24(Image, UnboundedRect);
  Windows->NewImageWindow(Image, 16777216, 1, Format("%s (%s)", {L.GetDisplayName(), "Masque"}));
}

void NewLayerFromSelection(const std::string& Name, int Code) {
  TActive A;
  if (!A.Layer) return;
  TLayerItem& L = *A.Layer;
  TRect R = A.Host->GetWorkRect();
  ClipRectToGraphic(R, L.Image);
  TBitmap C;
  if (!R.IsEmpty()) CropBitmap(L.Image, C, R);
  if (C.Empty()) return;
  std::unique_ptr<TBitmap> M;
  const bool Shaped = IsSelectionActive(false);
  if (Shaped || !L.Mask.Empty()) {
    const bool Inverted = A.Doc->SelectionControl && A.Doc->SelectionControl->Inverted();
    if (Shaped) M = SelectionMaskForRect(R, Inverted, true);
    // No shaped selection: the whole rectangle is taken, only the layer's mask cuts.
    if (!M) {
      M = std::make_unique<TBitmap>();
      NewBitmap24(*M, C.Width(), C.Height(), clBlack);
    }
    if (!L.Mask.Empty()) MaxMask24(L.Mask, *M, -R.Left, -R.Top, UnboundedRect);
  }
  if (Code >= 1 && Code <= 5) {
    FlipRotateBitmap(&C, TFlipRotateCode(Code - 1));
    if (M) FlipRotateBitmap(M.get(), TFlipRotateCode(Code - 1));
  }
  if (TCommandHost* Commands = CurrentCommandHost()) Commands->HideSelection();
  R = A.Doc->LayerToImageRect(R);
  AddLayerFromBitmap(Name, C, M.get(), R.Left, R.Top);
}
