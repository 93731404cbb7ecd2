// Fill, magic wand, line and the stroke or fill of a drawn shape.
#include <QAction>
#include <algorithm>

#include "document/CommandHost.h"
#include "document/DocumentChecks.h"
#include "document/EditContext.h"
#include "document/InvalidData.h"
#include "document/MyImageLayered.h"
#include "document/SelMask.h"
#include "document/SelectionControl.h"
#include "document/UndoItems.h"
#include "document/UndoList.h"
#include "document/UndoRoad.h"
#include "platform/qt/Controls.h"
#include "raster/effects/FloodFill24.h"
#include "raster/effects/GreyMasks24.h"
#include "raster/effects/Pattern32.h"
#include "raster/pixels/Paste24.h"
#include "raster/rasterise/Outlines24.h"
#include "shell/OutilsHost.h"
#include "tools/OutilsForm.h"
#include "tools/PixelTools.h"
#include "tools/PixelToolsInternal.h"
#include "widgets/MyMsgDlg.h"
#include "widgets/SpinEdits.h"

// Shown by FillMouseDown when BucketFill returns 1. What was filled so far is kept and can be
// undone, and a new click fills more.
const char* const PartialFillMessage =
    "Le remplissage est partiel car la surface est trop vaste.\rRecommencez l'opération pour les zones non remplies.";

namespace {

// In layer coordinates, so the origin is 0,0 wherever the layer sits on the canvas.
TRect LayerRect(const TLayerItem& L) { return TRect(0, 0, L.Image.Width(), L.Image.Height()); }

// The work rectangle within the layer's picture.
TRect ClippedWorkRect(const TEditContext& Ctx, const TLayerItem& L) {
  // Without an overlap an empty rectangle is returned explicitly, so callers don't depend on what
  // IntersectRect left in R.
  TRect R;
  if (!IntersectRect(R, Ctx.WorkRect(), LayerRect(L))) return TRect();
  return R;
}

// A layer without a mask holds an empty bitmap; it is handed on as null, not as a bitmap without
// pixels.
const TBitmap* MaskOrNull(const TBitmap& Mask) { return Mask.Empty() ? nullptr : &Mask; }

// Masks are grey 24-bit pictures, so the first of a pixel's three bytes is enough. 0 is opaque and
// 255 transparent, hence 0 for a layer without a mask. P must lie within the mask.
int MaskAt(const TBitmap& Mask, TPoint P) { return Mask.Empty() ? 0 : Mask.ScanLine(P.Y)[3 * P.X]; }

// Pixels are stored blue, green, red, while TColor has red in its low byte. Stored bytes 0x10,
// 0x20, 0x30 give 0x102030. P must lie within the picture.
TColor PixelAt(const TBitmap& Image, TPoint P) {
  const uint8_t* Px = Image.ScanLine(P.Y) + 3 * P.X;
  return TColor(Px[2] | (Px[1] << 8) | (Px[0] << 16));
}

// The undo item keeps Region of the before-copies; the command is done.
void StoreAndConfirm(TEditContext& Ctx, TRect Region, bool WithMask) {
  // Without a current item nothing is stored or confirmed. The region has to be stored before
  // Confirm closes the command.
  TUndoBmpItem* Item = Ctx.History.GetCurrentItem();
  if (!Item) return;
  Item->StoreRect(&Ctx.BeforeImage(), WithMask ? &Ctx.BeforeMask() : nullptr, Region);
  Ctx.History.Confirm();
}

// R lies within the picture.
void FillSolid(TBitmap& B, TRect R, TColor C) {
  // The reverse of PixelAt: blue is taken from the high byte and written first. Right and Bottom
  // are exclusive, so an empty rectangle writes nothing.
  const uint8_t Bytes[3] = {uint8_t(C >> 16), uint8_t(C >> 8), uint8_t(C)};
  for (int Y = R.Top; Y < R.Bottom; ++Y) {
    uint8_t* Px = B.ScanLine(Y) + 3 * R.Left;
    for (int X = R.Left; X < R.Right; ++X, Px += 3) std::copy(Bytes, Bytes + 3, Px);
  }
}

void Repaint(TEditContext& Ctx, TRect R) {
  Ctx.Document.InvalidateLayerRect(R);
  if (Ctx.Window) Ctx.Window->AfterCommandRefresh();
}

}  // namespace

// Refusals come before BeginUndoableAction and leave no history; after it, a failure must go
// through CancelCommand. A plain fill paints straight into the picture, while alpha drawing and
// patterns first collect the region in a mask and then paint through it.
void FillMouseDown(TOutilsForm& F, TEditContext& Ctx, TMouseButton Button, int X, int Y) {
  TMyImageLayered& Doc = Ctx.Document;
  TLayerItem* L = Ctx.Layer();
  const TPoint Client(X, Y);
  if (!L || !Doc.PtInVisibleImage(Client)) return;
  const bool Alpha = Ctx.IsAlphaDrawActive();
  // Alpha drawing can fill where the layer is transparent, so it skips this test and the
  // transparency test below.
  if (!Alpha && !Doc.PtInActiveLayer(Client)) {
    ShowWarning(GetTrDlgGlb5);
    return;
  }
  TPoint P = Doc.ScreenToLayerPoint(Client);
  // A click outside the selection's rectangle is ignored without a message.
  if (Ctx.SelectionShown() && !PtInRect(Ctx.WorkRect(), P)) return;
  if (!Alpha && L->IsTransparentAt(P)) {
    ShowWarning(GetTrDlgGlb5);
    return;
  }
  TBusy Busy(Ctx.Window);
  BeginUndoableAction(Ctx, ukImageMaskGrown, ToolHint(F.BtnRemplir));
  // The snapshot may have grown the layer to the canvas.
  L = Ctx.Layer();
  // If the layer grew, its origin may have moved and the earlier P would point at another pixel.
  P = Doc.ScreenToLayerPoint(Client);
  // On alpha a point beside a layer that did not grow has no region to fill.
  if (!PtInRect(LayerRect(*L), P)) {
    CancelCommand(Ctx, true);
    return;
  }
  const TColor Colour = F.GetPaletteColor(Button != mbLeft);
  const int Tolerance = std::clamp(F.SEFillTolerance->Value(), 0, 100);
  const int Opacity = std::clamp(F.SEFillOpacite->Value(), 10, 100);
  const TRect R = ClippedWorkRect(Ctx, *L);
  const bool Pattern = F.CBMotifRemplir->Checked();
  const bool HavePattern = !CurrentPattern.IsEmpty();
  const TRect Whole = LayerRect(*L);
  // -1 means failure and 1 a partial fill. It stays -1 when no region mask can be allocated, so
  // that case is cancelled below too.
  int Result = -1;
  if (Alpha || Pattern) {
    std::unique_ptr<TBitmap> Found = NewMaskBitmap(Ctx, true);
    if (Found) {
      // On alpha, a click on a mostly transparent pixel grows the region over the mask, whatever
      // colours lie hidden there. From an opaque pixel, or without alpha, the picture's colours
      // decide.
      if (Alpha && MaskAt(L->Mask, P) >= 128)
        Result = BucketFill(L->Mask, nullptr, P.X, P.Y, clBlack, Tolerance, 100, R, Found.get());
      else
        Result = BucketFill(L->Image, MaskOrNull(L->Mask), P.X, P.Y, clBlack, Tolerance, 100, R, Found.get());
    }
    if (Result != -1) {
      if (Pattern) {
        // No pattern defined: nothing to paint, and no failure either.
        if (HavePattern) {
          // The pattern's own transparent pixels stay out of the region.
          if (!CurrentPattern.MaskIsEmpty()) MaxMaskTiled24(CurrentPattern.PatternMask, *Found, R.Left, R.Top, R);
          FillPatternThroughMask24(*Found, Whole, L->Image, 0, 0, R, CurrentPattern.PatternColour, Opacity);
          // The mask gets black through the same region and opacity, otherwise the painted pattern
          // would stay invisible where the layer was transparent.
          if (Alpha) FillThroughMask24(*Found, Whole, L->Mask, 0, 0, R, clBlack, Opacity);
        }
      } else {
        FillThroughMask24(*Found, Whole, L->Image, 0, 0, R, Colour, Opacity);
        FillThroughMask24(*Found, Whole, L->Mask, 0, 0, R, clBlack, Opacity);
      }
    }
  } else {
    // No region mask here: BucketFill changes the picture itself and leaves the layer's mask
    // alone.
    Result = BucketFill(L->Image, MaskOrNull(L->Mask), P.X, P.Y, Colour, Tolerance, Opacity, R, nullptr);
  }
  if (Result == -1) {
    CancelCommand(Ctx, true);
    return;
  }
  // The mask is kept for undo on alpha only, the one case in which the paths above change it.
  StoreAndConfirm(Ctx, R, Alpha);
  // R is just a rectangle; the selection's real shape is applied here, after the fill.
  RestoreOutsideSelection(Ctx, smmFeathered);
  Repaint(Ctx, R);
  if (Result == 1) ShowMessageBox(PartialFillMessage, mtWarning, mbOK);
}

void MagicWandMouseDown(TOutilsForm& F, TEditContext& Ctx, TMouseButton Button, int X, int Y) {
  if (Button != mbLeft) return;
  TMyImageLayered& Doc = Ctx.Document;
  TLayerItem* L = Ctx.Layer();
  const TPoint Client(X, Y);
  // P is a dummy without a layer; the test below checks L first and so never uses it.
  const TPoint P = L ? Doc.ScreenToLayerPoint(Client) : TPoint();
  if (!L || !Doc.PtInActiveLayer(Client) || L->IsTransparentAt(P)) {
    ShowWarning(GetTrDlgGlb5);
    return;
  }
  TBusy Busy(Ctx.Window);
  TOutilsHost* Host = CurrentOutilsHost();
  // Read before HideSelection, because the modifier counts only while a selection is shown.
  // Otherwise the mode is 0.
  const int Mode = Host && Ctx.SelectionShown() ? Host->SelectionModifier() : 0;
  const int Tolerance = std::clamp(F.EdiMagicTolerance->Value(), 0, 100);
  const TRect Whole = LayerRect(*L);
  std::unique_ptr<TBitmap> Mask = NewMaskBitmap(Ctx, true);
  int Result = -1;
  if (Mask) {
    if (F.CBMagicCouleur->Checked()) {
      // Colour mode takes matching pixels from the whole layer, connected to the click or not. The
      // layer's mask is then merged by maximum, so transparent pixels stay unselected. Result 2
      // merely means not failed.
      ColorSelectionMask(L->Image, *Mask, PixelAt(L->Image, P), Tolerance, true, Whole);
      if (!L->Mask.Empty()) MaxMask24(L->Mask, *Mask, 0, 0, Whole);
      Result = 2;
    } else {
      Result = BucketFill(L->Image, MaskOrNull(L->Mask), P.X, P.Y, clBlack, Tolerance, 100, Whole, Mask.get());
    }
  }
  if (Ctx.Window) Ctx.Window->HideSelection();
  if (Result != -1) {
    TRect R;
    SelectionFromMaskBitmap(Ctx, *Mask, Mode, R);
    if (!R.IsEmpty()) {
      if (Ctx.Window) Ctx.Window->ShowSelection();
      F.SelectTool(ToolMagic);
    }
  }
  // Once a click has got this far the modifier is used up, even if nothing was selected.
  if (Host) Host->ClearSelectionModifier();
}

void InvertWandSelection(TOutilsForm& F, TEditContext& Ctx) {
  TSelectionControl* Sel = Ctx.Selection();
  if (!Sel) return;
  // Read before the selection is hidden and rebuilt, to return to the wand afterwards.
  const bool Wand = F.IsMagicWandActive();
  if (Ctx.Window) Ctx.Window->HideSelection();
  TRect R;
  InvertBitmapSelection(Ctx, R);
  if (R.IsEmpty()) return;
  // The bitmap itself is now inverted; leaving the flag set would invert it a second time.
  Sel->SetInverted(false);
  if (Ctx.Window) Ctx.Window->ShowSelection();
  if (Wand) F.SelectTool(ToolMagic);
}

// R carries two end points, not a normalised rectangle: Left, Top is the start and Right, Bottom
// the end, which may lie to the left or above. Both are converted after the snapshot, which may
// have grown the layer.
void DrawLine(TOutilsForm& F, TEditContext& Ctx, const TRect& R) {
  TMyImageLayered& Doc = Ctx.Document;
  if (!Ctx.Layer()) return;
  BeginUndoableAction(Ctx, ukImageMaskGrown, ToolHint(F.BtnLigne));
  TLayerItem& L = *Ctx.Layer();
  const TPoint A = Doc.ScreenToLayerPoint(TPoint(R.Left, R.Top));
  const TPoint B = Doc.ScreenToLayerPoint(TPoint(R.Right, R.Bottom));
  const bool Alpha = Ctx.IsAlphaDrawActive();
  const int W = std::max(1, F.SELineWidth->Value());
  // A line one pixel wide has no inside for a second colour.
  const bool Duotone = F.CBLineDuotone->Checked() && W > 1;
  const TColor Fore = F.GetPaletteColor(false);
  const TColor Fill = Duotone ? F.GetPaletteColor(true) : Fore;
  const bool Both = F.CBFleche1->Checked(), One = F.CBFleche2->Checked();
  // A width of 5 gives a head length of 17 and a head width of 5; a width of 1 gives 9 and 3.
  const int HeadLength = 2 * W + 7, HeadWidth = W / 2 + 3;
  const bool Smooth = F.CBLisserLigne->Checked();
  const TRect Clip = ClippedWorkRect(Ctx, L);
  auto Draw = [&](TBitmap& Target, TColor Outline, TColor Inside) {
    if (Both)
      DrawDoubleArrowLine(Target, A.X, A.Y, B.X, B.Y, Outline, Inside, W, HeadWidth, HeadLength, Smooth, Clip);
    else if (One)
      DrawSingleArrowLine(Target, A.X, A.Y, B.X, B.Y, Outline, Inside, W, HeadWidth, HeadLength, Smooth, Clip);
    else
      DrawThickLine(Target, A.X, A.Y, B.X, B.Y, Outline, Inside, W, HeadWidth, HeadLength, Smooth, Clip);
  };
  Draw(L.Image, Fore, Fill);
  if (Alpha) Draw(L.Mask, clBlack, clBlack);
  // The margin around the end points for undo and repaint. A width of 5 gives 6 without arrows and
  // 5 + 6 + 1 = 12 with them.
  const int Grow = W + (Both || One ? W / 2 + 4 : 0) + 1;
  TRect Region(std::min(A.X, B.X) - Grow, std::min(A.Y, B.Y) - Grow, std::max(A.X, B.X) + Grow,
               std::max(A.Y, B.Y) + Grow);
  if (!IntersectRect(Region, Region, Clip)) Region = TRect();
  StoreAndConfirm(Ctx, Region, Alpha);
  RestoreOutsideSelection(Ctx, smmAntialiased);
  const int Opacity = std::clamp(F.SELineOpacite->Value(), 10, 100);
  // The line is drawn at full strength, then part of the old picture is mixed back: opacity 70
  // restores 30 percent. This needs the region stored above.
  if (Opacity < 100)
    if (TUndoBmpItem* Item = Ctx.History.GetCurrentItem()) Item->RestorePercent(100 - Opacity);
  Repaint(Ctx, Region);
}

void StrokeFillShape(TOutilsForm& F, TEditContext& Ctx) {
  TLayerItem* L = Ctx.Layer();
  if (!L) return;
  TBusy Busy(Ctx.Window);
  // A box that is ticked but disabled counts as off; the same goes for the fill.
  const bool Stroke = F.CBContour->Checked() && F.CBContour->isEnabled();
  const bool Fill = F.CBRemplir->Checked() && F.CBRemplir->isEnabled();
  const std::string StrokeName = F.CBContour->text().toStdString(), FillName = F.CBRemplir->text().toStdString();
  const std::string Name = Stroke && Fill ? StrokeName + "/" + FillName : Stroke ? StrokeName : FillName;
  const bool Alpha = Ctx.IsAlphaDrawActive();
  BeginUndoableAction(Ctx, Alpha ? ukImageMaskPaint : ukImage, Name);
  L = Ctx.Layer();
  const TRect R = ClippedWorkRect(Ctx, *L);
  if (Fill) {
    // Without a defined pattern the shape gets the solid colour, whereas FillMouseDown paints
    // nothing in that case.
    if (!F.CBMotifRemplir->Checked() || CurrentPattern.IsEmpty()) {
      FillSolid(L->Image, R, F.GetPaletteColor(true));
      if (Alpha) FillSolid(L->Mask, R, clBlack);
    } else {
      CurrentPattern.TileOntoLayer(L->Image, Alpha ? &L->Mask : nullptr, R);
    }
    // The fill covered the whole rectangle and is now cut to the selection, with a plain edge if a
    // stroke follows and a feathered one if not. It must precede the stroke, which would otherwise
    // be cut too.
    RestoreOutsideSelection(Ctx, Stroke ? smmPlain : smmFeathered);
  }
  if (Stroke) StrokeSelection(Ctx, F.GetPaletteColor(false), F.SELineWidth->Value(), Ctx.Smoothing != 0, "");
  Ctx.History.Confirm();
  TRect Shown = R;
  // The stroke can reach beyond the work rectangle, so a width of 4 repaints 6 more pixels on each
  // side.
  InflateRect(Shown, F.SELineWidth->Value() + 2, F.SELineWidth->Value() + 2);
  Repaint(Ctx, Shown);
}
