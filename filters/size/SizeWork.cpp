/*
 * Carries out the size commands: resampling to new sides, changing the canvas around the picture,
 * fitting within limits and opening a new image. The editing routines share one course: find the
 * background, settle the new sides, open an undo item, change the pixels under UnderItem, then
 * sync the document and reset the window. Upper layers are scaled on request, or shifted with the
 * canvas. Values are read by the names given in the parameter records, so a name has to change in
 * both places.
 */
#include "filters/size/SizeWork.h"

#include <algorithm>
#include <cmath>

#include "document/Calque.h"
#include "document/CommandHost.h"
#include "document/EditContext.h"
#include "document/LayerList.h"
#include "document/MyImageLayered.h"
#include "document/NewImageWindow.h"
#include "document/PatternFiles.h"
#include "document/UndoItems.h"
#include "document/UndoList.h"
#include "document/UndoRoad.h"
#include "filters/size/SizeUnits.h"
#include "platform/Numerics.h"
#include "raster/pixels/BitmapUtils.h"
#include "raster/pixels/ColorCount.h"
#include "raster/pixels/FilterEvent.h"
#include "raster/pixels/Geometry.h"
#include "raster/resample/Resample24.h"
#include "raster/resample/Resize24.h"
#include "widgets/LangEntries.h"

namespace {

constexpr int TrueColorCount = 16777216;

// Resolution is held in hundredths of a dot per inch: 1000 to 2000000 means 10 to 20000 dpi, and
// the default 7200 is 72. ResampleFilterIndex decodes Filter by position, so reordering its
// entries changes which filter runs.
TFilterParams MakeImageSizeParams() {
  TFilterParams P;
  P.Params = {SpinParam("Width", MinImageSide, MaxImageSide, 800, 0),
              SpinParam("Height", MinImageSide, MaxImageSide, 600, 0),
              SpinParam("Resolution", 1000, 2000000, 7200, 0),
              CheckBoxParam("Resample", "Rééchantillonnage :", true, 0),
              ComboParam("Filter",
                         {"<Automatique>", "Au plus proche", "Bilinéaire", "Hermite", "Bell", "B-Spline", "Lanczos",
                          "Mitchell"},
                         0, 0),
              CheckBoxParam("AllLayers", "Tous les calques", true, 0)};
  return P;
}

TFilterParams MakeCanvasSizeParams() {
  TFilterParams P;
  P.Params = {SpinParam("Width", MinImageSide, MaxImageSide, 800, 0),
              SpinParam("Height", MinImageSide, MaxImageSide, 600, 0), SpinParam("Anchor", 0, 8, 4, 0),
              ColorParam("Color", clWhite, 0), CheckBoxParam("Pattern", "Motif de fond :", false, 0)};
  return P;
}

TFilterParams MakeNewImageParams() {
  TFilterParams P;
  P.Params = {SpinParam("Width", MinImageSide, MaxImageSide, 800, 0),
              SpinParam("Height", MinImageSide, MaxImageSide, 600, 0),
              SpinParam("Resolution", 1000, 2000000, 7200, 0),
              ColorParam("Color", clWhite, 0),
              CheckBoxParam("Pattern", "Motif de fond :", false, 0),
              CheckBoxParam("Transparent", "Transparence automatique", false, 0)};
  return P;
}

TFilterParams MakeFitImageParams() {
  TFilterParams P;
  P.Params = {SpinParam("Width", 10, 10000, 800, 0), SpinParam("Height", 10, 10000, 600, 0),
              CheckBoxParam("Optimize", "Optimiser", true, 0),
              CheckBoxParam("Deform", "Autoriser la déformation", false, 0),
              CheckBoxParam("AllLayers", "Tous les calques", true, 0)};
  return P;
}

// Null for a document without layers. The editing routines look the background up again once the
// undo item is open, instead of carrying the earlier pointer across BeginUndoableAction.
TLayerItem* Background(TEditContext& Ctx) {
  return Ctx.Document.Layers.GetCount() > 0 ? &Ctx.Document.Layers.GetItem(0) : nullptr;
}

// The background to W x H from its old picture, which the undo item (opened
// with the pixels later) then keeps without a copy, whether the work ends or
// throws: nearest neighbour, or the filtered Resample with the mask bilinear
// and the picture brought back to the document's colour count. The key colour
// stays the picture's.
template <class TResample>
void ResizeBackground(TEditContext& Ctx, const TUndoBmpItem* Previous, TLayerItem& B, int W, int H, bool Nearest,
                      TResample Resample) {
  TUndoBmpItem* Item = Ctx.History.GetCurrentItem();
  // An unchanged current item belongs to an earlier command and must not receive this picture.
  if (Item == Previous) Item = nullptr;
  // From here the layer has no picture until one is built from Old. A failure must hand Old to the
  // item or back to the layer; on success without an item it is simply released.
  TBitmap Old = std::move(B.Image);
  try {
    const bool Keyed = Old.Transparent();
    const TColor Key = Keyed ? Old.TransparentColor() : clNone;
    TProgressPasses Passes(B.Mask.Empty() ? 1 : 2);
    if (!B.Mask.Empty()) ResizeBitmap(W, H, Nearest ? 0 : 1, B.Mask);
    if (Nearest) {
      ResizeBitmapTo(W, H, 0, B.Image, Old);
    } else {
      Resample(B.Image, Old);
      const int Colors = Ctx.Document.ColorCount;
      // Filtering blends neighbours into colours the picture did not have, so a document of 1 to
      // 256 colours is reduced again. Nearest neighbour only copies existing pixels and skips
      // this.
      if (Colors > 0 && Colors <= 256) {
        if (Ctx.Window) Ctx.Window->BeginBusy(UiTextTable.GetTrStaPreparingColor, false);
        ReduceBitmapColors(B.Image, Colors, 1, {});
        if (Ctx.Window) Ctx.Window->BeginBusy("", false);
      }
    }
    // Both callers force nearest neighbour for a keyed picture: blending with the key colour would
    // leave edge pixels that no longer match it.
    if (Keyed) {
      B.Image.SetTransparentColor(Key);
      B.Image.SetTransparent(true);
    }
  } catch (...) {
    // The item's cancel puts the old picture back from its snapshot.
    if (Item) Item->AdoptImage(std::move(Old));
    else B.Image = std::move(Old);
    throw;
  }
  if (Item) Item->AdoptImage(std::move(Old));
}

// After BeginUndoableAction of kind 1 (Previous: the history's item before
// it): every upper layer's snapshot joins the item as the layer is scaled.
void ScaleUpperLayers(TEditContext& Ctx, const TUndoBmpItem* Previous, int OldW, int OldH, int W, int H) {
  TUndoBmpItem* Current = Ctx.History.GetCurrentItem();
  // Null when no new item was opened or it is of another type; ScaleAllLayers is called either
  // way.
  auto* Item = Current != Previous ? dynamic_cast<TUndoAllLayers*>(Current) : nullptr;
  KeepProgressStartTime(true);
  // The casts matter: 800 to 400 must give 0.5, where integer division would give 0. Each axis has
  // its own factor, so layers stretch as the background does.
  ScaleAllLayers(Ctx, double(W) / OldW, double(H) / OldH, Item);
  KeepProgressStartTime(false);
}

// The work after the undo item opened: when it throws (no memory for the new
// picture), the snapshot comes back and the item goes before the error passes on.
template <class TWork>
void UnderItem(TEditContext& Ctx, TWork Work) {
  try {
    Work();
  } catch (...) {
    // The cancel comes first, so that the size sync and the window reset work from the restored
    // picture.
    CancelCommand(Ctx, true);
    Ctx.Document.SyncPictureSize();
    if (Ctx.Window) Ctx.Window->ResetAfterImageChange();
    throw;
  }
}

void CanvasChanged(TEditContext& Ctx) {
  Ctx.Document.SyncPictureSize();
  if (Ctx.Window) Ctx.Window->ResetAfterImageChange();
}

}  // namespace

const TFilterParams& ImageSizeParams() {
  static const TFilterParams P = MakeImageSizeParams();
  return P;
}
const TFilterParams& CanvasSizeParams() {
  static const TFilterParams P = MakeCanvasSizeParams();
  return P;
}
const TFilterParams& NewImageParams() {
  static const TFilterParams P = MakeNewImageParams();
  return P;
}
const TFilterParams& FitImageParams() {
  static const TFilterParams P = MakeFitImageParams();
  return P;
}

// Clamping before the multiplication keeps the result within the records' 1000 to 2000000. The
// rounding also absorbs unit conversion: 118.11 per cm is 299.9994 dpi, stored as 30000 and read
// back as 300.
int ResolutionValue(double Dpi) {
  return int(Round(std::clamp(Dpi, MinDotsPerInch, MaxDotsPerInch) * 100));
}
double ValueResolution(int Value) { return Value / 100.0; }

// Old sides must not be zero; ResizeImage has already turned away an empty picture. Enlarging a
// side beyond twice its length selects B-Spline: 800 x 600 to 1600 x 1200 stays with Lanczos,
// while 1700 x 600 has a width ratio of 2.125 and does not. The constants use
// ResampleFilterIndex's numbering, one below the list position.
int AutoResampleFilter(int OldWidth, int OldHeight, int NewWidth, int NewHeight) {
  constexpr int Lanczos3 = 5, BSpline = 4;
  if (NewWidth < OldWidth && NewHeight < OldHeight) return Lanczos3;
  const bool Within = double(NewWidth) / OldWidth <= 2 && double(NewHeight) / OldHeight <= 2;
  return Within ? Lanczos3 : BSpline;
}

// -1 stands for nearest neighbour, which ResizeImage tests as a negative filter. Entry 0 and
// values outside the list get the automatic choice.
int ResampleFilterIndex(int Entry, int OldWidth, int OldHeight, int NewWidth, int NewHeight) {
  if (Entry == 1) return -1;
  if (Entry >= 2 && Entry <= 7) return Entry - 1;
  return AutoResampleFilter(OldWidth, OldHeight, NewWidth, NewHeight);
}

void ResizeImage(TEditContext& Ctx, const TFilterValues& Values, const std::string& Name) {
  TLayerItem* B = Background(Ctx);
  if (!B || B->Image.Empty()) return;
  TMyImageLayered& Doc = Ctx.Document;
  const int OldW = B->Image.Width(), OldH = B->Image.Height();
  const int W = ClampImageSide(Values.Get("Width")), H = ClampImageSide(Values.Get("Height"));
  TBusy Busy(Ctx.Window);
  // Without resampling, the requested sides are ignored and only the resolution changes, under an
  // undo item of its own kind.
  if (!Values.Flag("Resample") || (W == OldW && H == OldH)) {
    BeginUndoableAction(Ctx, ukResolution, Name);
  } else {
    // Read before the action opens, so that a new item can be told from an older one.
    const TUndoBmpItem* Previous = Ctx.History.GetCurrentItem();
    BeginUndoableAction(Ctx, ukAllLayers, Name, true);
    UnderItem(Ctx, [&] {
      const bool All = Values.Flag("AllLayers") && Doc.Layers.GetCount() > 1;
      TLayerItem& Back = *Background(Ctx);
      const int Filter = ResampleFilterIndex(Values.Get("Filter"), OldW, OldH, W, H);
      // A keyed picture, or a side of one pixel before or after, overrides the chosen filter.
      const bool Nearest = Filter < 0 || Back.Image.Transparent() || W <= 1 || H <= 1 || OldW == 1 || OldH == 1;
      // First: until the item holds the background's picture, it cannot cancel.
      ResizeBackground(Ctx, Previous, Back, W, H, Nearest,
                       [&](TBitmap& Dest, TBitmap& Source) { ResampleBitmap(W, H, Filter, Dest, Source); });
      // The background already has its new size here, hence the old sides saved at the start.
      if (All) ScaleUpperLayers(Ctx, Previous, OldW, OldH, W, H);
    });
    CanvasChanged(Ctx);
  }
  // Reached on both paths, but not after a throw, so a failed resize does not apply the new
  // resolution.
  Doc.ResolutionX = Doc.ResolutionY = ValueResolution(Values.Get("Resolution"));
  if (Ctx.Window) Ctx.Window->InvalidateImage();
}

bool ResizeCanvas(TEditContext& Ctx, const TFilterValues& Values, const std::string& PatternFile,
                  const std::string& Name) {
  TLayerItem* B = Background(Ctx);
  if (!B || B->Image.Empty()) return false;
  const int W = ClampImageSide(Values.Get("Width")), H = ClampImageSide(Values.Get("Height"));
  // Leaves before an undo item opens, so an unchanged size adds no step even if a colour or
  // pattern was chosen.
  if (W == B->Image.Width() && H == B->Image.Height()) return false;
  // Loaded before the item opens: a file gone since it was chosen gives the colour fill.
  TBitmap Pattern, PatternMask;
  const bool Tiled = Values.Flag("Pattern") && !PatternFile.empty() &&
                     LoadPatternBitmaps(PatternFile, Pattern, PatternMask) && !Pattern.Empty();
  TBusy Busy(Ctx.Window);
  BeginUndoableAction(Ctx, ukAllLayers, Name);
  const TColor Fill = TColor(Values.Color("Color"));
  const auto Anchor = TAnchorCode(Values.Get("Anchor"));
  // Filled by whichever placement runs below; its corner goes into the undo item and shifts the
  // upper layers by the same amount.
  TRect Placed;
  UnderItem(Ctx, [&] {
    TLayerItem& Back = *Background(Ctx);
    if (Tiled) {
      TBitmap Canvas;
      // Drawn from the before picture into a separate bitmap, which replaces the layer's only once
      // it is complete.
      PlaceOnNewCanvas24(Ctx.BeforeImage(), Canvas, W, H, Fill, Anchor, &Pattern,
                         PatternMask.Empty() ? nullptr : &PatternMask, Placed);
      Back.Image = std::move(Canvas);
    } else {
      EnlargeCanvasInPlace(Back.Image, W, H, Fill, Anchor, Placed);
    }
    if (!Back.Mask.Empty()) {
      TRect MaskPlaced;
      // Same sides and anchor as the picture, to stay aligned with it. The added area is white
      // whatever Fill is, and the separate rectangle leaves Placed untouched.
      EnlargeCanvasInPlace(Back.Mask, W, H, clWhite, Anchor, MaskPlaced);
    }
  });
  if (TUndoBmpItem* Item = Ctx.History.GetCurrentItem()) {
    Item->SetParam(uvOffsetX, Placed.Left);
    Item->SetParam(uvOffsetY, Placed.Top);
  }
  Ctx.Document.SyncPictureSize();
  // The window is reset last, when both the background and the layers are in place.
  OffsetAllLayers(Ctx, Placed.Left, Placed.Top, true);
  if (Ctx.Window) Ctx.Window->ResetAfterImageChange();
  return true;
}

// With Deform the limits become the size: 1600 x 400 with limits 800 x 600 gives 800 x 600.
// Otherwise FitSizeInBox adjusts the old sides in place, starting from their proportions.
void FittedSize(int OldWidth, int OldHeight, const TFilterValues& Values, int& Width, int& Height) {
  Width = Values.Get("Width");
  Height = Values.Get("Height");
  if (Values.Flag("Deform")) return;
  int W = OldWidth, H = OldHeight;
  FitSizeInBox(W, H, Width, Height);
  Width = W;
  Height = H;
}

bool FitImage(TEditContext& Ctx, const TFilterValues& Values, const std::string& Name) {
  TLayerItem* B = Background(Ctx);
  if (!B || B->Image.Empty()) return false;
  const int OldW = B->Image.Width(), OldH = B->Image.Height();
  int W, H;
  FittedSize(OldW, OldH, Values, W, H);
  // A picture that already has the fitted size gets no undo item.
  if (W == OldW && H == OldH) return false;
  TBusy Busy(Ctx.Window);
  const TUndoBmpItem* Previous = Ctx.History.GetCurrentItem();
  BeginUndoableAction(Ctx, ukAllLayers, Name, true);
  UnderItem(Ctx, [&] {
    const bool All = Values.Flag("AllLayers") && Ctx.Document.Layers.GetCount() > 1;
    TLayerItem& Back = *Background(Ctx);
    const bool Nearest = !Values.Flag("Optimize") || Back.Image.Transparent();
    constexpr TResizeQuality Filtered = 3;
    // First: until the item holds the background's picture, it cannot cancel.
    ResizeBackground(Ctx, Previous, Back, W, H, Nearest,
                     [&](TBitmap& Dest, TBitmap& Source) { ResizeBitmapTo(W, H, Filtered, Dest, Source); });
    if (All) ScaleUpperLayers(Ctx, Previous, OldW, OldH, W, H);
  });
  CanvasChanged(Ctx);
  return true;
}

TMyImageLayered* NewImage(const TFilterValues& Values, const std::string& PatternFile) {
  TNewImageWindowHost* Host = CurrentNewImageWindowHost();
  // Checked before the picture is allocated; null also comes back when the host opens no document.
  if (!Host) return nullptr;
  const int W = ClampImageSide(Values.Get("Width")), H = ClampImageSide(Values.Get("Height"));
  const bool Transparent = Values.Flag("Transparent");
  TBitmap Picture(W, H, pf24bit);
  // Transparent wins over both colour and pattern: the picture is plain white and the pattern is
  // skipped.
  Picture.FillColor(Transparent ? clWhite : TColor(Values.Color("Color")));
  if (!Transparent && Values.Flag("Pattern") && !PatternFile.empty())
    FillWithPatternFile(PatternFile, Picture, TRect(0, 0, W, H));
  TMyImageLayered* Doc = Host->NewImageWindow(Picture, TrueColorCount, 1, "");
  if (!Doc) return nullptr;
  // The mask has to wait for the document, since its layer exists only after the host has made it.
  // The window is already up by then, so its commands and status are refreshed.
  if (Transparent && Doc->Layers.GetCount() > 0) {
    Doc->Layers.GetItem(0).EnsureMask(true);
    if (TCommandHost* Window = CurrentCommandHost()) {
      Window->UpdateCommandStates();
      Window->UpdateStatusInfo();
    }
  }
  Doc->ResolutionX = Doc->ResolutionY = ValueResolution(Values.Get("Resolution"));
  return Doc;
}
