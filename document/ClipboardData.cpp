/*
 * Carries pictures between the layered document and the system clipboard, and keeps beside the
 * clipboard a companion record with the mask, key colour and resolution of the last copy. Copies
 * end in SetData, which hands over the picture and takes its fingerprint: the size and three
 * pixels. PasteWithMask fetches the clipboard picture and lends it the companion only when the
 * fingerprint matches; otherwise the companion is dropped, as the picture came from elsewhere.
 * Vector pictures are turned into pixels first. In masks black is opaque and white transparent, so
 * two masks are joined by keeping the larger value.
 */
#include "document/ClipboardData.h"

#include <memory>

#include "document/EditContext.h"
#include "document/CommandHost.h"
#include "document/MyImageLayered.h"
#include "document/PaletteColors.h"
#include "document/SelMask.h"
#include "document/SelectionControl.h"
#include "platform/CanvasTools.h"
#include "platform/Exceptions.h"
#include "platform/Numerics.h"
#include "raster/effects/GreyMasks24.h"
#include "raster/pixels/BitmapUtils.h"
#include "raster/pixels/ColorUtils.h"
#include "raster/pixels/Geometry.h"
#include "raster/pixels/Paste24.h"
#include "raster/pixels/RectUtils.h"
#include "raster/resample/Resize24.h"

// Limits: a vector picture is rasterised to at most MaxMetafilePixels pixels;
// a larger one pastes as nothing.

namespace {

// Allows for small colour changes on the way through the clipboard; an exact comparison would then
// lose the mask.
constexpr int FingerprintTolerance = 12;
constexpr TResizeQuality FilteredQuality = 3;
constexpr TResizeQuality BilinearQuality = 1;
constexpr TAnchorCode Centred = 4;
// 2 to the power 28, for instance 16384 by 16384 pixels.
constexpr int64_t MaxMetafilePixels = int64_t(1) << 28;

// The context's parts a copy or paste reads.
struct TClipParts {
  const TEditContext& Ctx;
  TMyImageLayered* Doc;
  TLayerItem* Layer;
  TSelectionControl* Sel;
  explicit TClipParts(const TEditContext& C) : Ctx(C), Doc(&C.Document), Layer(C.Layer()), Sel(C.Selection()) {}
};

void ClearSystemClipboard() {
  if (TClipboard* C = CurrentClipboard()) C->Clear();
}

// The part the selection covers black (opaque), the rest white: an inverted
// selection covers what lies outside its shape.
bool SelectionMaskWhite(const TClipParts& A) { return A.Sel && A.Sel->Visible() && A.Sel->Inverted(); }

// R is in the active layer's coordinates here and in the canvas's in CanvasMaskForRect. Both may
// return null, which callers take as no selection shape.
std::unique_ptr<TBitmap> LayerMaskForRect(const TClipParts& A, TRect R) {
  return SelectionMaskForRect(A.Ctx, R, SelectionMaskWhite(A), true);
}

std::unique_ptr<TBitmap> CanvasMaskForRect(const TClipParts& A, TRect R) {
  return CanvasSelectionMaskForRect(A.Ctx, R, SelectionMaskWhite(A), true);
}

bool HasMask(const TLayerItem& L) { return !L.Mask.Empty(); }

}  // namespace

TClipboardData& ClipboardData() {
  static TClipboardData Data;
  return Data;
}

TMemSel& MemSel() {
  static TMemSel Sel;
  return Sel;
}

void TClipboardData::SetData(const TBitmap* Bitmap, const TBitmap* MaskIn, double ResolutionIn) {
  if (!Bitmap || Bitmap->Empty()) {
    Clear();
    return;
  }
  if (TClipboard* C = CurrentClipboard()) C->SetBitmap(*Bitmap);
  // The mask is settled before the fingerprint is taken, because TakeFingerprint adds a keyed
  // picture's transparent pixels to it. A mask left from an earlier copy would otherwise be mixed
  // in.
  if (MaskIn)
    Mask = *MaskIn;
  else
    Mask.Clear();
  TakeFingerprint(*Bitmap);
  Resolution = ResolutionIn;
}

void TClipboardData::Clear() {
  ClearSystemClipboard();
  Reset();
}

// Forgets the companion only. PasteWithMask uses it when the clipboard holds another picture,
// which Clear would erase.
void TClipboardData::Reset() {
  Mask.Clear();
  TransparentColor = clNone;
  // Zero sizes are enough to stop Matches, as it refuses empty bitmaps; the probes need no reset.
  Width = Height = 0;
  Resolution = 0;
}

void TClipboardData::TakeFingerprint(const TBitmap& Bitmap) {
  if (Bitmap.Transparent()) {
    TransparentColor = Bitmap.TransparentColor();
    MakeMaskFromKey(Bitmap, Mask);
  } else {
    TransparentColor = clNone;
  }
  Width = Bitmap.Width();
  Height = Bitmap.Height();
  // Two opposite corners and the centre: for 100 by 60 these are (0, 0), (99, 59) and (50, 30).
  Probe1 = Bitmap.GetPixel(0, 0);
  Probe2 = Bitmap.GetPixel(Width - 1, Height - 1);
  Probe3 = Bitmap.GetPixel(Width / 2, Height / 2);
}

bool TClipboardData::Matches(const TBitmap& Bitmap) const {
  if (Bitmap.Empty() || Bitmap.Width() != Width || Bitmap.Height() != Height) return false;
  return ColorsWithinTolerance(Bitmap.GetPixel(0, 0), Probe1, FingerprintTolerance) &&
         ColorsWithinTolerance(Bitmap.GetPixel(Width - 1, Height - 1), Probe2, FingerprintTolerance) &&
         ColorsWithinTolerance(Bitmap.GetPixel(Width / 2, Height / 2), Probe3, FingerprintTolerance);
}

// A raster picture is preferred to a vector one; with neither, Bitmap ends up empty. Fingerprint
// is true only for PasteWithMask, so the other two pastes leave the companion alone.
void TClipboardData::GetPicture(TBitmap& Bitmap, bool Fingerprint) {
  TClipboard* C = CurrentClipboard();
  TBitmap Picture;
  // GetBitmap answers false without a raster picture: no separate question first.
  if (C && C->GetBitmap(Picture)) {
    Picture.SetPixelFormat(pf24bit);
    Bitmap = std::move(Picture);
    return;
  }
  std::unique_ptr<TMyMetaFile> Metafile = C ? C->GetMetafile() : nullptr;
  if (!Metafile) {
    Bitmap.Clear();
    Bitmap.SetPixelFormat(pf24bit);
    Bitmap.SetTransparent(false);
    return;
  }
  RasteriseMetafile(*Metafile, Bitmap, true);
  if (Metafile->Transparent() && Fingerprint) {
    // The companion now describes this picture: an earlier copy's mask must
    // not lend it its shape.
    Mask.Clear();
    TakeFingerprint(Bitmap);
  }
}

void TClipboardData::PasteWithMask(TBitmap& Bitmap, TBitmap& MaskOut) {
  GetPicture(Bitmap, true);
  // On a mismatch the picture is still delivered, but without mask or key, and the old copy's
  // resolution is forgotten too.
  if (!Matches(Bitmap)) {
    Reset();
    return;
  }
  if (!Mask.Empty()) {
    MaskOut = Mask;
    MaskOut.SetPixelFormat(pf24bit);
  }
  // The clipboard picture comes back without its key colour, so it is restored from the companion;
  // clNone switches transparency off.
  Bitmap.SetTransparentColor(TransparentColor);
  Bitmap.SetTransparent(TransparentColor != clNone);
}

void TClipboardData::PasteImageAndMask(TBitmap& Image, TBitmap& MaskOut) {
  TBitmap Picture;
  GetPicture(Picture, false);
  // The left half is the image, the right half its mask. An odd width loses its last column: 201
  // gives columns 0 to 99 and 100 to 199.
  const int Half = Picture.Width() / 2, H = Picture.Height();
  CropBitmap(Picture, Image, TRect(0, 0, Half, H));
  CropBitmap(Picture, MaskOut, TRect(Half, 0, 2 * Half, H));
}

// The clipboard picture itself serves as the mask, over an image of one flat palette colour.
void TClipboardData::PasteAsMask(TBitmap& Image, TBitmap& MaskOut) {
  GetPicture(MaskOut, false);
  NewBitmap24(Image, MaskOut.Width(), MaskOut.Height(), GetPaletteColor(false));
}

void TClipboardData::CopyLayer(TEditContext& Ctx) {
  TClipParts A(Ctx);
  if (!A.Layer) return;
  TLayerItem& L = *A.Layer;
  TRect R = Ctx.WorkRect();
  ClipRectToGraphic(R, L.Image);
  if (R.IsEmpty()) {
    ClearSystemClipboard();
    return;
  }
  const double Res = A.Doc->ResolutionX;
  const bool Shaped = IsSelectionActive(Ctx, false);
  // When the whole layer is taken, its image is passed on directly and no cropped copy is made.
  if (R == GraphicRect(L.Image)) {
    if (!Shaped) {
      SetData(&L.Image, HasMask(L) ? &L.Mask : nullptr, Res);
      return;
    }
    std::unique_ptr<TBitmap> M = LayerMaskForRect(A, R);
    if (M && HasMask(L)) MaxMask24(L.Mask, *M, 0, 0, GraphicRect(*M));
    SetData(&L.Image, M.get(), Res);
    return;
  }
  TBitmap Cropped;
  CropBitmap(L.Image, Cropped, R);
  std::unique_ptr<TBitmap> M;
  if (Shaped) {
    M = LayerMaskForRect(A, R);
    // M starts at R's corner while the layer's mask starts at the layer's, hence the negative
    // shift. A pixel stays opaque only as far as both masks allow.
    if (M && HasMask(L)) MaxMask24(L.Mask, *M, -R.Left, -R.Top, GraphicRect(*M));
  } else if (HasMask(L)) {
    M = std::make_unique<TBitmap>();
    CropBitmap(L.Mask, *M, R);
  }
  SetData(&Cropped, M.get(), Res);
}

void TClipboardData::CopyMerged(TEditContext& Ctx) {
  TClipParts A(Ctx);
  if (!A.Layer) return;
  TMyImageLayered& Doc = *A.Doc;
  const TRect Canvas = GraphicRect(Doc.Picture);
  // An inverted selection covers what lies outside its rectangle, so the whole canvas is copied
  // and the mask cuts the shape.
  TRect R = A.Sel && A.Sel->Visible() && !A.Sel->Inverted() ? A.Sel->SelectionRect() : Canvas;
  ClipRectToGraphic(R, Doc.Picture);
  if (R.IsEmpty()) {
    ClearSystemClipboard();
    return;
  }
  const double Res = Doc.ResolutionX;
  const bool Shaped = IsSelectionActive(Ctx, false);
  // With a transparent background the flattened picture needs its own mask, to which a shaped
  // selection is then added. The branches below need only the selection's mask.
  if (IsBackgroundTransparent(Doc)) {
    TBitmap Picture, M;
    NewBitmap24(Picture, R.Width(), R.Height(), clWhite);
    NewBitmap24(M, R.Width(), R.Height(), clWhite);
    Doc.FlattenRegionWithMask(R.Left, R.Top, M, Picture);
    if (Shaped)
      if (std::unique_ptr<TBitmap> S = CanvasMaskForRect(A, R)) MaxMask24(*S, M, 0, 0, GraphicRect(M));
    SetData(&Picture, &M, Res);
    return;
  }
  if (R != Canvas || Shaped) {
    if (R == Canvas) {
      // Doc.Picture has to be brought up to date before it is handed over as the merged image.
      Doc.FlattenToPicture(false);
      std::unique_ptr<TBitmap> M = CanvasMaskForRect(A, R);
      SetData(&Doc.Picture, M.get(), Res);
      return;
    }
    TBitmap Picture;
    NewBitmap24(Picture, R.Width(), R.Height(), clWhite);
    Doc.FlattenRegion(R.Left, R.Top, Picture);
    std::unique_ptr<TBitmap> M = Shaped ? CanvasMaskForRect(A, R) : nullptr;
    SetData(&Picture, M.get(), Res);
    return;
  }
  Doc.FlattenToPicture(false);
  SetData(&Doc.Picture, nullptr, Res);
}

void PasteIntoSelection(TEditContext& Ctx, bool Fit) {
  TClipParts A(Ctx);
  if (!A.Layer) return;
  TBitmap P, M;
  ClipboardData().PasteWithMask(P, M);
  if (P.Empty()) return;
  const TRect W = Ctx.WorkRect();
  // The picture is scaled in proportion to fit the work rectangle, and its mask gets the same
  // final size so that they still match pixel for pixel.
  if (Fit) {
    int PW = P.Width(), PH = P.Height();
    FitSizeInBox(PW, PH, W.Width(), W.Height());
    ResizeBitmap(PW, PH, FilteredQuality, P);
    if (!M.Empty()) ResizeBitmap(PW, PH, BilinearQuality, M);
  }
  TRect Placed = GraphicRect(P);
  AlignRect(Placed, W, Centred);
  TRect C = Placed;
  ClipRectToGraphic(C, A.Layer->Image);
  // Without a copied mask, start from a fully opaque one, so that the selection has something to
  // cut.
  if (M.Empty()) NewBitmap24(M, P.Width(), P.Height(), clBlack);
  // S covers only the part on the layer while M covers the whole picture. If the picture starts at
  // -20, C starts at 0 and S goes into M at 20.
  if (std::unique_ptr<TBitmap> S = LayerMaskForRect(A, C))
    MaxMask24(*S, M, C.Left - Placed.Left, C.Top - Placed.Top, GraphicRect(M));
  PasteRegionMaskedOpacity24(P, GraphicRect(P), A.Layer->Image, Placed.Left, Placed.Top, W, 100, &M);
  if (TCommandHost* Host = Ctx.Window) {
    Host->InvalidateImage();
    Host->AfterCommandRefresh();
  }
}

void RasteriseMetafile(const TMyMetaFile& Metafile, TBitmap& Bitmap, bool Trim) {
  Bitmap.Clear();
  Bitmap.SetPixelFormat(pf24bit);
  Bitmap.SetTransparent(false);
  const bool Transparent = Metafile.Transparent();
  // The size comes in hundredths of a millimetre, 2540 to the inch: 21000 at 96 pixels per inch
  // gives 794.
  const int64_t W = Round(Metafile.MMWidth() / 2540.0 * ScreenPixelsPerInch);
  const int64_t H = Round(Metafile.MMHeight() / 2540.0 * ScreenPixelsPerInch);
  // The product is taken in 64 bits, so huge sizes cannot overflow past the limit. Bitmap stays
  // empty in these cases.
  if (W <= 0 || H <= 0 || W * H > MaxMetafilePixels) return;
  // A transparent picture is drawn on the key colour, so whatever the drawing leaves uncovered
  // turns transparent below.
  NewBitmap24(Bitmap, int(W), int(H), Transparent ? NeutralKeyColor : clWhite);
  Metafile.Draw(Bitmap, GraphicRect(Bitmap));
  if (Transparent) {
    Bitmap.SetTransparentColor(NeutralKeyColor);
    Bitmap.SetTransparent(true);
  }
  if (!Trim) return;
  const TRect Whole = GraphicRect(Bitmap);
  TRect R;
  FindTrimRect(Bitmap, 0, NeutralKeyColor, R);
  // An empty R means nothing but ground was found, and the picture is then left whole. The second
  // trim compares with the size after this cut.
  if (!R.IsEmpty() && R != Whole) CropBitmapInPlace(Bitmap, R);
  const TRect Cut = GraphicRect(Bitmap);
  FindTrimRect(Bitmap, 0, clNone, R);
  if (!R.IsEmpty() && R != Cut) CropBitmapInPlace(Bitmap, R);
}

// Adds the key-coloured pixels to Mask. A mask already present is kept and extended; an empty one
// is first made fully opaque, and if that fails it stays empty and the picture goes without one.
void MakeMaskFromKey(const TBitmap& Bitmap, TBitmap& Mask) {
  if (Mask.Empty()) {
    try {
      NewBitmap24(Mask, Bitmap.Width(), Bitmap.Height(), clBlack);
    } catch (const Exception&) {
      Mask.Clear();
      return;
    }
  }
  // With tolerance 0 only the exact key colour counts; near shades stay opaque.
  ExcludeColorFromMask(Bitmap, Mask, Bitmap.TransparentColor(), 0, GraphicRect(Bitmap));
}
