/*
 * Enlarges or shifts the background picture of a document: a wrap-around offset, a border, a
 * shadow behind the picture, or a second picture joined to one side. The commands that change the
 * canvas share one path: reject empty pictures, check the new size, get pattern or picture ready,
 * open the undo item, build the new bitmaps inside UnderItem, then let CanvasDone record the layer
 * offset and move the upper layers. WrapBackground stands apart: the canvas keeps its size and no
 * undo item is opened there.
 */
#include "filters/size/FrameWork.h"

#include <algorithm>

#include "document/Calque.h"
#include "document/CommandHost.h"
#include "document/EditContext.h"
#include "document/LayerList.h"
#include "document/MyImageLayered.h"
#include "document/PatternFiles.h"
#include "document/UndoList.h"
#include "document/UndoRoad.h"
#include "filters/size/SizeUnits.h"
#include "platform/Canvas.h"
#include "platform/Exceptions.h"
#include "raster/kernels/GBlur.h"
#include "raster/pixels/BitmapUtils.h"
#include "raster/pixels/Paste24.h"

namespace {

// The codes number a 3 x 3 grid row by row, so 0 is the top left, 2 the top right, 4 the centre
// and 6 the bottom left.
constexpr TAnchorCode TopLeft = 0, TopRight = 2, Centre = 4, BottomLeft = 6;
constexpr int SoftBorder = 6;
constexpr int SoftStrength = 3;

// The distances stay between 0 and 1000 and the direction sits in separate flags; OffsetOf joins
// the two into signed numbers.
TFilterParams MakeOffsetParams() {
  TFilterParams P;
  P.Params = {SpinParam("DX", 0, 1000, 0, 0), RadioButtonParam("Left", "Gauche", false, 0),
              SpinParam("DY", 0, 1000, 0, 0), RadioButtonParam("Up", "Haut", false, 0)};
  return P;
}

TFilterParams MakeOuterFrameParams() {
  TFilterParams P;
  P.Params = {SpinParam("Width", 1, 500, 20, 0), ColorParam("Color", clWhite, 0),
              CheckBoxParam("Pattern", "Motif de fond :", false, 0)};
  return P;
}

TFilterParams MakeOuterShadowParams() {
  TFilterParams P;
  P.Params = {SpinParam("Offset", 3, 50, 12, 0),
              SpinParam("Opacity", 10, 100, 80, 0),
              SpinParam("Margin", 0, 500, 0, 0),
              ColorParam("Background", clWhite, 0),
              ColorParam("Color", clBlack, 0),
              RadioGroupParam("Position", " Position ",
                              {"Haut / Gauche", "Bas / Gauche", "Haut / Droite", "Bas / Droite"}, 3, 0),
              RadioGroupParam("Style", " Style ", {"Plat", "Contour progressif"}, 1, 0),
              CheckBoxParam("Pattern", "Motif de fond :", false, 0)};
  return P;
}

TFilterParams MakeAssembleParams() {
  TFilterParams P;
  P.Params = {RadioGroupParam("Side", " Coller le contenu du presse-papiers à ", {"Droite", "Bas", "Gauche", "Haut"},
                              0, 0)};
  return P;
}

// Layer 0 is the background, and a document without layers gives null. The pointer leads into the
// layer list, so ask again once the undo item is open, as the commands below do.
TLayerItem* Background(TEditContext& Ctx) {
  return Ctx.Document.Layers.GetCount() > 0 ? &Ctx.Document.Layers.GetItem(0) : nullptr;
}

// The work after the undo item opened: when it throws, the snapshot comes
// back and the item goes before the error passes on.
template <class TWork>
void UnderItem(TEditContext& Ctx, TWork Work) {
  try {
    Work();
  } catch (...) {
    // The snapshot may differ in size from what the failed work left, so the document size and the
    // window are refreshed after it is back and before the error goes on.
    CancelCommand(Ctx, true);
    Ctx.Document.SyncPictureSize();
    if (Ctx.Window) Ctx.Window->ResetAfterImageChange();
    throw;
  }
}

// The new canvas stands: the layer offset goes into the undo item so that
// undo moves the upper layers back, and the layers move.
void CanvasDone(TEditContext& Ctx, TPoint LayerOffset) {
  if (TUndoBmpItem* Item = Ctx.History.GetCurrentItem()) {
    Item->SetParam(uvOffsetX, LayerOffset.X);
    Item->SetParam(uvOffsetY, LayerOffset.Y);
  }
  Ctx.Document.SyncPictureSize();
  // A zero offset, as when a picture is joined at the right or bottom, leaves the upper layers
  // where they are.
  if (LayerOffset.X != 0 || LayerOffset.Y != 0) OffsetAllLayers(Ctx, LayerOffset.X, LayerOffset.Y, true);
  if (Ctx.Window) Ctx.Window->ResetAfterImageChange();
}

// A W x H 24-bit canvas of Colour, the pattern tiled over it when asked and it loads.
TBitmap NewCanvas(int W, int H, TColor Colour, const TBitmap* Pattern, const TBitmap* PatternMask) {
  TBitmap Canvas(W, H, pf24bit);
  // The colour goes down first so that it remains wherever the masked pattern does not cover it.
  Canvas.FillColor(Colour);
  if (Pattern) FillPatternMaskedOpacity24(*Pattern, Canvas, 0, 0, TRect(0, 0, W, H), 100, PatternMask);
  return Canvas;
}

// Both pointers lead into this object, so it has to outlive the drawing call that takes them. A
// null picture means plain colour, a null mask a pattern without one.
struct TLoadedPattern {
  TBitmap Picture, Mask;
  bool Used = false;
  const TBitmap* PicturePtr() const { return Used ? &Picture : nullptr; }
  const TBitmap* MaskPtr() const { return Used && !Mask.Empty() ? &Mask : nullptr; }
};
// Loaded before the item opens: a file gone since it was chosen gives the colour fill.
TLoadedPattern LoadPattern(bool Wanted, const std::string& File) {
  TLoadedPattern P;
  // The tests run left to right, so the disk is not touched unless a pattern is wanted and named.
  // After a failed load Used stays false and PicturePtr hides whatever was read.
  P.Used = Wanted && !File.empty() && LoadPatternBitmaps(File, P.Picture, P.Mask) && !P.Picture.Empty();
  return P;
}

}  // namespace

// The record is built at the first call and shared afterwards, so references to it stay valid
// while the program runs. The three functions below work alike.
const TFilterParams& OffsetParams() {
  static const TFilterParams P = MakeOffsetParams();
  return P;
}
const TFilterParams& OuterFrameParams() {
  static const TFilterParams P = MakeOuterFrameParams();
  return P;
}
const TFilterParams& OuterShadowParams() {
  static const TFilterParams P = MakeOuterShadowParams();
  return P;
}
const TFilterParams& AssembleParams() {
  static const TFilterParams P = MakeAssembleParams();
  return P;
}

// DX 30 with "Left" set and DY 10 without "Up" gives (-30, 10).
TPoint OffsetOf(const TFilterValues& Values) {
  const int DX = Values.Get("DX"), DY = Values.Get("DY");
  return {Values.Flag("Left") ? -DX : DX, Values.Flag("Up") ? -DY : DY};
}

// No undo item is opened here, so a caller that wants the shift undoable opens one first. Picture
// and mask get the same shifts, otherwise the mask would slide off its pixels.
void WrapBackground(TEditContext& Ctx, int DX, int DY) {
  TLayerItem* B = Background(Ctx);
  if (!B) return;
  if (DX != 0) {
    OffsetBitmapWrapHorizontal(B->Image, DX);
    if (!B->Mask.Empty()) OffsetBitmapWrapHorizontal(B->Mask, DX);
  }
  if (DY != 0) {
    OffsetBitmapWrapVertical(B->Image, DY);
    if (!B->Mask.Empty()) OffsetBitmapWrapVertical(B->Mask, DY);
  }
}

// The sides come in as 64-bit numbers so that a sum is compared before it is narrowed to int. A
// side equal to the limit passes.
void CheckCanvasSize(int64_t Width, int64_t Height) {
  if (Width > MaxImageSide || Height > MaxImageSide) throw EOutOfMemory("Out of memory");
}

bool AddOuterFrame(TEditContext& Ctx, const TFilterValues& Values, const std::string& PatternFile, bool Patterned,
                   const std::string& Name) {
  TLayerItem* B = Background(Ctx);
  if (!B || B->Image.Empty()) return false;
  const int Width = std::clamp(Values.Get("Width"), 1, 500);
  // A 100 x 80 picture with a frame of 20 gives 140 x 120.
  const int64_t W = int64_t(B->Image.Width()) + 2 * Width, H = int64_t(B->Image.Height()) + 2 * Width;
  CheckCanvasSize(W, H);
  const TLoadedPattern Pattern = LoadPattern(Patterned && Values.Flag("Pattern"), PatternFile);
  TBusy Busy(Ctx.Window);
  BeginUndoableAction(Ctx, ukAllLayers, Name);
  UnderItem(Ctx, [&] {
    TLayerItem& Back = *Background(Ctx);
    TRect Placed;
    TBitmap Canvas;
    PlaceOnNewCanvas24(Ctx.BeforeImage(), Canvas, int(W), int(H), TColor(Values.Color("Color")), Centre,
                       Pattern.PicturePtr(), Pattern.MaskPtr(), Placed);
    Back.Image = std::move(Canvas);
    // The mask grows to the same size with the same anchor as the picture, so its old pixels stay
    // over theirs; the added area is white.
    if (!Back.Mask.Empty()) EnlargeCanvasInPlace(Back.Mask, int(W), int(H), clWhite, Centre, Placed);
  });
  // Centring on a canvas wider and higher by twice Width puts the old origin at (Width, Width).
  CanvasDone(Ctx, {Width, Width});
  return true;
}

void OuterShadowMask(TBitmap& Mask, int Width, int Height, bool Soft) {
  Mask = TBitmap(Width, Height, pf24bit);
  Mask.FillColor(clBlack);
  if (!Soft) return;
  TCanvas& C = Mask.Canvas();
  FillRectFrame(C, TRect(0, 0, Width, Height), clWhite, SoftBorder);
  // The blur has to follow the white frame: it turns the hard step between white and black into a
  // ramp.
  GaussianBlurMask(Mask, SoftStrength, TRect(0, 0, Width, Height));
}

// Odd positions cast the shadow down, positions 2 and 3 cast it right; on each axis the offset
// goes to either the shadow or the picture. With Offset 12 and Margin 5, position 3 gives shadow
// (17, 17) and picture (5, 5), and position 0 swaps them.
void OuterShadowPlaces(const TFilterValues& Values, TPoint& Shadow, TPoint& Picture) {
  const int S = Values.Get("Offset"), M = Values.Get("Margin");
  const int Position = std::clamp(Values.Get("Position"), 0, 3);
  const bool Down = Position == 1 || Position == 3, Right = Position >= 2;
  Shadow = {(Right ? S : 0) + M, (Down ? S : 0) + M};
  Picture = {(Right ? 0 : S) + M, (Down ? 0 : S) + M};
}

bool AddOuterShadow(TEditContext& Ctx, const TFilterValues& Values, const std::string& PatternFile, bool Patterned,
                    const std::string& Name) {
  TLayerItem* B = Background(Ctx);
  if (!B || B->Image.Empty()) return false;
  const int OldW = B->Image.Width(), OldH = B->Image.Height();
  const int S = Values.Get("Offset"), M = Values.Get("Margin");
  // A 100 x 80 picture with Offset 12 and Margin 5 gives 122 x 102: the farther of shadow and
  // picture starts at 17, ends at 117 and leaves the margin of 5.
  const int64_t W = int64_t(OldW) + S + 2 * int64_t(M), H = int64_t(OldH) + S + 2 * int64_t(M);
  CheckCanvasSize(W, H);
  const TLoadedPattern Pattern = LoadPattern(Patterned && Values.Flag("Pattern"), PatternFile);
  TPoint ShadowAt, PictureAt;
  OuterShadowPlaces(Values, ShadowAt, PictureAt);
  TBusy Busy(Ctx.Window);
  BeginUndoableAction(Ctx, ukAllLayers, Name);
  UnderItem(Ctx, [&] {
    TLayerItem& Back = *Background(Ctx);
    TBitmap Canvas =
        NewCanvas(int(W), int(H), TColor(Values.Color("Background")), Pattern.PicturePtr(), Pattern.MaskPtr());
    TBitmap Mask;
    OuterShadowMask(Mask, OldW, OldH, Values.Get("Style") == 1);
    const TRect All(0, 0, int(W), int(H));
    // The shadow goes down before the picture, which then covers the part beneath it.
    FillThroughMask24(Mask, TRect(0, 0, OldW, OldH), Canvas, ShadowAt.X, ShadowAt.Y, All,
                      TColor(Values.Color("Color")), Values.Get("Opacity"));
    TBitmap Before = Ctx.BeforeImage();
    if (Before.PixelFormat() != pf24bit) Before.SetPixelFormat(pf24bit);
    PasteRegion24(Before, TRect(0, 0, OldW, OldH), Canvas, PictureAt.X, PictureAt.Y, All);
    Back.Image = std::move(Canvas);
    if (!Back.Mask.Empty()) {
      // No anchor code describes a picture shifted by offset and margin, so the new mask is pasted
      // by hand at the place the picture took.
      TBitmap NewMask(int(W), int(H), pf24bit);
      NewMask.FillColor(clWhite);
      PasteRegion24(Back.Mask, TRect(0, 0, OldW, OldH), NewMask, PictureAt.X, PictureAt.Y, All);
      Back.Mask = std::move(NewMask);
    }
  });
  CanvasDone(Ctx, PictureAt);
  return true;
}

// Side has to be 0 to 3, which Assemble ensures by clamping. Joining 40 x 120 to a 100 x 80
// picture gives 140 x 120 on side 0, pasted at (100, 0). Side 2 gives the same canvas, but the old
// picture is anchored at the right and the upper layers move by 40.
TAssembleLayout AssembleLayout(int Side, int Width, int Height, int PictureWidth, int PictureHeight) {
  TAssembleLayout L;
  const bool Across = Side == 0 || Side == 2;
  L.Width = Across ? Width + PictureWidth : std::max(Width, PictureWidth);
  L.Height = Across ? std::max(Height, PictureHeight) : Height + PictureHeight;
  switch (Side) {
    case 1: L.Paste = {0, Height}; break;
    case 2:
      L.Anchor = TopRight;
      L.LayerOffset = {PictureWidth, 0};
      break;
    case 3:
      L.Anchor = BottomLeft;
      L.LayerOffset = {0, PictureHeight};
      break;
    default: L.Paste = {Width, 0}; break;
  }
  return L;
}

bool Assemble(TEditContext& Ctx, int Side, TBitmap Picture, TBitmap Mask, TColor Fill, const std::string& Name) {
  TLayerItem* B = Background(Ctx);
  if (!B || B->Image.Empty() || Picture.Empty()) return false;
  const int OldW = B->Image.Width(), OldH = B->Image.Height();
  const int PW = Picture.Width(), PH = Picture.Height();
  const TAssembleLayout L = AssembleLayout(std::clamp(Side, 0, 3), OldW, OldH, PW, PH);
  CheckCanvasSize(L.Width, L.Height);
  if (Picture.PixelFormat() != pf24bit) Picture.SetPixelFormat(pf24bit);
  const bool Masked = !B->Mask.Empty();
  // A masked background needs a mask for the added part too; a picture without one is opaque
  // throughout, written as solid black.
  if (Masked && Mask.Empty()) {
    Mask = TBitmap(PW, PH, pf24bit);
    Mask.FillColor(clBlack);
  } else if (!Masked && !Mask.Empty()) {
    // The result has no mask to keep the transparency in, so Fill is painted into the transparent
    // parts and the mask is dropped.
    FillThroughAlpha24(Mask, TRect(0, 0, PW, PH), Picture, 0, 0, TRect(0, 0, PW, PH), Fill, 100);
    Mask = TBitmap();
  }
  TBusy Busy(Ctx.Window);
  // The conversions above come before the undo item opens, so a failure in them leaves nothing to
  // roll back.
  BeginUndoableAction(Ctx, ukAllLayers, Name);
  UnderItem(Ctx, [&] {
    TLayerItem& Back = *Background(Ctx);
    TRect Placed;
    TBitmap Canvas;
    PlaceOnNewCanvas24(Ctx.BeforeImage(), Canvas, L.Width, L.Height, Fill, L.Anchor, nullptr, nullptr, Placed);
    const TRect All(0, 0, L.Width, L.Height);
    PasteRegion24(Picture, TRect(0, 0, PW, PH), Canvas, L.Paste.X, L.Paste.Y, All);
    Back.Image = std::move(Canvas);
    if (Masked) {
      EnlargeCanvasInPlace(Back.Mask, L.Width, L.Height, clWhite, L.Anchor, Placed);
      if (Mask.PixelFormat() != pf24bit) Mask.SetPixelFormat(pf24bit);
      PasteRegion24(Mask, TRect(0, 0, PW, PH), Back.Mask, L.Paste.X, L.Paste.Y, All);
    }
  });
  CanvasDone(Ctx, L.LayerOffset);
  return true;
}
