/*
 * Turns the selection into mask bitmaps and mask bitmaps back into a selection. The painting
 * functions draw the selected area or its outline, and the mask builders use them on bitmaps the
 * size of a layer, the canvas or a rectangle. RestoreOutsideSelection and StrokeSelection combine
 * such painting with the current undo item. The functions that change the selection paint on a
 * mask where the selected part is black, then trace it. White means selected in the masks of
 * SelectionMask, so the two kinds must not be mixed.
 */
#include "document/SelMask.h"

#include <algorithm>

#include "document/EditContext.h"
#include "document/MyImageLayered.h"
#include "document/PatternFiles.h"
#include "document/SelectionControl.h"
#include "document/UndoList.h"
#include "raster/effects/GreyMasks24.h"
#include "raster/kernels/Filtres24.h"
#include "raster/kernels/GBlur.h"
#include "raster/pixels/BitmapUtils.h"
#include "raster/pixels/Paste24.h"
#include "raster/pixels/RectUtils.h"
#include "raster/rasterise/Outlines24.h"
#include "raster/rasterise/Polygon24.h"

namespace {

// Run limit of the staircase softening of pixel outlines.
constexpr int PixelOutlineRunLimit = 3377;
// Margin of the progressive contour, and its blur.
constexpr int FeatherMargin = 8;
constexpr int FeatherSigma = 4;

// The context's parts a selection routine reads.
struct TSelParts {
  TMyImageLayered* Doc;
  TSelectionControl* Sel;
  TLayerItem* Layer;
  explicit TSelParts(const TEditContext& Ctx) : Doc(&Ctx.Document), Sel(Ctx.Selection()), Layer(Ctx.Layer()) {}
  // False without a selection control or a target layer.
  bool Ready() const { return Sel && Layer; }
};

TRect WholeRect(const TBitmap& B) { return TRect(0, 0, B.Width(), B.Height()); }

TRect Inflated(TRect R, int D) {
  InflateRect(R, D, D);
  return R;
}

TRect Offset(TRect R, int DX, int DY) {
  OffsetRect(R, DX, DY);
  return R;
}

// 256 colours or fewer.
bool IsTrueColour(const TMyImageLayered& Doc) { return !(Doc.ColorCount >= 1 && Doc.ColorCount <= 256); }

std::unique_ptr<TBitmap> NewFilled(int W, int H, TColor Colour) {
  auto B = std::make_unique<TBitmap>();
  NewBitmap24(*B, W, H, Colour);
  return B;
}

void SetSolid(TCanvas& C, TColor Colour) {
  C.Brush.Style = bsSolid;
  C.Brush.Bitmap = nullptr;
  C.Brush.Color = Colour;
  C.Pen.Style = psSolid;
  C.Pen.Mode = pmCopy;
  C.Pen.Width = 1;
  C.Pen.Color = Colour;
}

// The shape of Kind at R as the contour of an antialiased polygon.
void AddShape(TPolygon24& P, TShapeManager& Outline, TMyShape Kind, const TRect& R) {
  if (Kind == ssEllipse) {
    P.AddEllipse(R);
  } else if (Kind == ssRoundRect) {
    P.AddRoundRect(R);
  } else {
    int Count = 0;
    const TPoint* Pts = nullptr;
    Outline.GetShapePolygon(R, Kind, Count, Pts);
    if (Count > 0 && Pts) P.AddIntegerPoints(Pts, Count);
  }
}

// The selection's outline is replaced only when the trace finds something,
// so an empty result leaves the selection as it was.
bool TraceIntoSelection(TSelectionControl& Sel, const TBitmap& Mask, uint8_t Threshold, TRect& R) {
  TShapeManager Traced;
  Traced.OutlineFromMask(&Mask, Threshold, R);
  if (R.IsEmpty()) return false;
  Sel.Outline.Assign(Traced);
  return true;
}

// The traced outline already marks the selected part itself, so a leftover inversion would select
// the opposite.
void BecomeBitmapSelection(TSelectionControl& Sel, const TRect& R) {
  Sel.SetShape(ssBitmap);
  Sel.SetSelectionRect(R);
  Sel.SetInverted(false);
}

}  // namespace

bool IsSelectionActive(const TEditContext& Ctx, bool Force) {
  TSelectionControl* Sel = Ctx.Selection();
  if (!Sel || !Sel->Visible()) return false;
  return Sel->Shape() != ssRect || Sel->Inverted() || Force;
}

std::unique_ptr<TBitmap> NewMaskBitmap(const TEditContext& Ctx, bool White) {
  TSelParts A(Ctx);
  if (!A.Ready()) return nullptr;
  return NewFilled(A.Layer->Image.Width(), A.Layer->Image.Height(), White ? clWhite : clBlack);
}

void FillSelectionShape(const TEditContext& Ctx, TBitmap& Target, TRect R, TColor Color, bool Antialias) {
  TSelectionControl* Sel = Ctx.Selection();
  if (!Sel) return;
  const TMyShape Kind = Sel->Shape();
  // Rectangles and pixel outlines are drawn plainly even when smoothing is asked for;
  // PaintSelectionArea and PaintSelectionOutline soften ssBitmap themselves.
  if (!Antialias || Kind == ssRect || Kind == ssBitmap) {
    SetSolid(Target.Canvas(), Color);
    Sel->Outline.Draw(Target, R, Kind, 0);
    return;
  }
  TPolygon24 P;
  AddShape(P, Sel->Outline, Kind, R);
  P.Draw(Target, Color, Color);
}

void StrokeSelectionShape(const TEditContext& Ctx, TBitmap& Target, TRect R, TColor Color, bool Antialias, int Width) {
  TSelectionControl* Sel = Ctx.Selection();
  if (!Sel) return;
  const int W = std::max(Width, 1);
  const TMyShape Kind = Sel->Shape();
  if (!Antialias || Kind == ssRect || Kind == ssBitmap) {
    TCanvas& C = Target.Canvas();
    SetSolid(C, Color);
    C.Brush.Style = bsClear;
    C.Pen.Width = W;
    Sel->Outline.Draw(Target, R, Kind, 0);
    return;
  }
  if (W == 1 && Kind == ssEllipse) {
    DrawEllipseOutlineAA(Target, R, Color, UnboundedRect);
    return;
  }
  if (W == 1 && Kind == ssRoundRect) {
    DrawRoundRectOutlineAA(Target, R, Color, UnboundedRect);
    return;
  }
  TPolygon24 P;
  AddShape(P, Sel->Outline, Kind, R);
  if (W == 1)
    P.Draw(Target, Color, clNone);
  else
    P.GetStrokePolygon(W).Draw(Target, Color, Color);
}

void PaintSelectionArea(const TEditContext& Ctx, TBitmap& Target, TRect R, TColor Color, bool Antialias) {
  TSelectionControl* Sel = Ctx.Selection();
  if (!Sel) return;
  if (Sel->Shape() != ssBitmap || !Antialias) {
    FillSelectionShape(Ctx, Target, R, Color, Antialias);
    return;
  }
  // A pixel outline is painted black on white with a margin of one pixel, softened, and used as
  // the mask for Color. With R.Left = 40 the shape starts at x = 1 in Temp, and Temp is placed at
  // 39, so the shape lands on 40 again. The clip to R keeps the softened margin off the target.
  auto Temp = NewFilled(RectWidth(R) + 2, RectHeight(R) + 2, clWhite);
  FillSelectionShape(Ctx, *Temp, Offset(R, 1 - R.Left, 1 - R.Top), clBlack, false);
  AntialiasMask(*Temp, WholeRect(*Temp), PixelOutlineRunLimit);
  FillThroughMask24(*Temp, WholeRect(*Temp), Target, R.Left - 1, R.Top - 1, R, Color, 100);
}

void PaintSelectionOutline(const TEditContext& Ctx, TBitmap& Target, TRect R, TColor Color, bool Antialias, int Width) {
  TSelectionControl* Sel = Ctx.Selection();
  if (!Sel) return;
  if (Sel->Shape() != ssBitmap || !Antialias) {
    StrokeSelectionShape(Ctx, Target, R, Color, Antialias, Width);
    return;
  }
  // Half the pen lies outside R, and one more pixel is for the softening: Width 5 gives 3 + 1 = 4.
  // The shape is shifted in by c and the result placed c pixels up and left of R. Unlike the area,
  // the outline is not clipped to R.
  const int c = (Width + 1) / 2 + 1;
  auto Temp = NewFilled(RectWidth(R) + 2 * c, RectHeight(R) + 2 * c, clWhite);
  StrokeSelectionShape(Ctx, *Temp, Offset(R, c - R.Left, c - R.Top), clBlack, false, Width);
  AntialiasMask(*Temp, WholeRect(*Temp), PixelOutlineRunLimit);
  FillThroughMask24(*Temp, WholeRect(*Temp), Target, R.Left - c, R.Top - c, UnboundedRect, Color, 100);
}

std::unique_ptr<TBitmap> SelectionMaskForRect(const TEditContext& Ctx, TRect R, bool White, bool Antialias) {
  TSelParts A(Ctx);
  if (!A.Ready()) return nullptr;
  ClipRectToGraphic(R, A.Layer->Image);
  if (R.IsEmpty()) return nullptr;
  auto Mask = NewFilled(RectWidth(R), RectHeight(R), White ? clBlack : clWhite);
  // Without a visible selection the layer's bounds take the place of the selection rectangle.
  // Inversion is not looked at here: White alone decides whether the shape is white on black or
  // black on white.
  const TRect Shape = A.Sel->Visible() ? A.Doc->ImageToLayerRect(A.Sel->SelectionRect())
                                       : A.Doc->ImageToLayerRect(A.Layer->GetBounds());
  PaintSelectionArea(Ctx, *Mask, Offset(Shape, -R.Left, -R.Top), White ? clWhite : clBlack, Antialias);
  return Mask;
}

std::unique_ptr<TBitmap> LayerSelectionMask(const TEditContext& Ctx, bool White, bool Antialias) {
  TSelParts A(Ctx);
  if (!A.Ready()) return nullptr;
  return SelectionMaskForRect(Ctx, WholeRect(A.Layer->Image), White, Antialias);
}

std::unique_ptr<TBitmap> CanvasSelectionMaskForRect(const TEditContext& Ctx, TRect R, bool White, bool Antialias) {
  TSelParts A(Ctx);
  if (!A.Ready()) return nullptr;
  // Works in image coordinates and clips to the picture, so the selection rectangle needs no
  // conversion to the layer. The rectangle is used whether or not the selection is visible.
  ClipRectToGraphic(R, A.Doc->Picture);
  if (R.IsEmpty()) return nullptr;
  auto Mask = NewFilled(RectWidth(R), RectHeight(R), White ? clBlack : clWhite);
  PaintSelectionArea(Ctx, *Mask, Offset(A.Sel->SelectionRect(), -R.Left, -R.Top), White ? clWhite : clBlack, Antialias);
  return Mask;
}

std::unique_ptr<TBitmap> CanvasSelectionMask(const TEditContext& Ctx, bool White, bool Antialias) {
  TSelParts A(Ctx);
  if (!A.Ready()) return nullptr;
  return CanvasSelectionMaskForRect(Ctx, WholeRect(A.Doc->Picture), White, Antialias);
}

namespace {

// The selection mask painted into Mask (the parts ready); a buffer of the
// layer's size already is filled again rather than taken anew.
void PaintSelectionMask(const TEditContext& Ctx, const TSelParts& A, TSelectionMaskMode Mode, TBitmap& Mask) {
  const bool I = A.Sel->Inverted();
  // White ends up as the selected part in both cases: inverted, the shape is painted black on
  // white.
  const TColor Back = I ? clWhite : clBlack, Fore = I ? clBlack : clWhite;
  const int W = A.Layer->Image.Width(), H = A.Layer->Image.Height();
  if (Mask.PixelFormat() == pf24bit && !Mask.Transparent() && Mask.Width() == W && Mask.Height() == H && W > 0 && H > 0)
    Mask.FillColor(Back);
  else
    NewBitmap24(Mask, W, H, Back);
  const TRect SR = A.Doc->ImageToLayerRect(A.Sel->SelectionRect());
  const TMyShape Kind = A.Sel->Shape();
  if (Mode != smmFeathered) {
    PaintSelectionArea(Ctx, Mask, SR, Fore, Mode == smmAntialiased);
  } else if (Kind == ssPolygon || Kind == ssBitmap) {
    // Widening the dark part moves the soft edge inside the selected area.
    PaintSelectionArea(Ctx, Mask, SR, Fore, false);
    // Inverted, the dark shape itself grows 8 pixels outward and the blur needs 8 more, so the
    // work area extends 16. Upright, the dark surroundings grow into the shape and 8 is enough.
    // For SR from 100 to 200 that is 84 to 216 against 92 to 208.
    const TRect Work = Inflated(SR, I ? 2 * FeatherMargin : FeatherMargin);
    GrowShrinkMask(Mask, FeatherMargin, Work);
    GaussianBlurMask(Mask, FeatherSigma, Work);
  } else {
    // These shapes are redrawn at another size instead of widening the mask. Upright, SR from 100
    // to 200 paints 108 to 192, and the blur area, grown by 8, is SR again, so the soft edge stays
    // within it. Inverted, the black shape grows outward instead.
    const TRect Inner = Inflated(SR, I ? FeatherMargin : -FeatherMargin);
    PaintSelectionArea(Ctx, Mask, Inner, Fore, true);
    GaussianBlurMask(Mask, FeatherSigma, Inflated(Inner, FeatherMargin));
  }
}

}  // namespace

std::unique_ptr<TBitmap> SelectionMask(const TEditContext& Ctx, TSelectionMaskMode Mode) {
  TSelParts A(Ctx);
  if (!A.Ready()) return nullptr;
  auto Mask = std::make_unique<TBitmap>();
  PaintSelectionMask(Ctx, A, Mode, *Mask);
  return Mask;
}

void RestoreOutsideSelection(TEditContext& Ctx, int Mode) {
  TSelParts A(Ctx);
  if (!A.Ready()) return;
  const int Smoothing = Ctx.Smoothing;
  // The order of these three lines counts, as one step down can lead to the next. Feathered with
  // Smoothing 1 on a rectangle becomes antialiased, then plain; an upright rectangle then fails
  // the test below and nothing is restored.
  if (!IsTrueColour(*A.Doc) || Smoothing == 0) Mode = smmPlain;
  if (Mode == smmFeathered && Smoothing != 2) Mode = smmAntialiased;
  if (Mode == smmAntialiased && A.Sel->Shape() == ssRect) Mode = smmPlain;
  // A visible plain rectangle limits nothing the command did not already
  // keep to; only the progressive contour needs a mask for it.
  if (!IsSelectionActive(Ctx, Mode == smmFeathered)) return;
  TUndoList* List = &Ctx.History;
  TUndoBmpItem* Item = List ? List->GetCurrentItem() : nullptr;
  if (!Item) return;
  PaintSelectionMask(Ctx, A, Mode, Ctx.SelectionMaskScratch);
  Item->RestoreMasked(&Ctx.SelectionMaskScratch);
}

void StrokeLayerFrameWithPattern(TBitmap& Target, TRect R, int Width, const std::string& PatternFile) {
  TPattern32 Pattern;
  if (!LoadPatternFromFile(Pattern, PatternFile)) return;
  FillPatternFrame24(Target, R, Width, Pattern.PatternColour, Pattern.MaskIsEmpty() ? nullptr : &Pattern.PatternMask);
}

void StrokeSelectionWithPattern(const TEditContext& Ctx, TBitmap& Target, TRect R, int Width, const std::string& PatternFile,
                                bool Antialias) {
  TPattern32 Pattern;
  if (!LoadPatternFromFile(Pattern, PatternFile)) return;
  auto Mask = NewFilled(Target.Width(), Target.Height(), clWhite);
  PaintSelectionOutline(Ctx, *Mask, R, clBlack, Antialias, Width);
  TRect G = Inflated(R, Width + 2);
  ClipRectToGraphic(G, *Mask);
  if (G.IsEmpty()) return;
  // The lighter value wins, so where the pattern's mask is white the stroke mask turns white and
  // nothing is painted.
  if (!Pattern.MaskIsEmpty()) MaxMaskTiled24(Pattern.PatternMask, *Mask, G.Left, G.Top, G);
  FillPatternThroughMask24(*Mask, G, Target, G.Left, G.Top, G, Pattern.PatternColour, 100);
}

void StrokeSelection(TEditContext& Ctx, TColor Color, int Width, bool Antialias, const std::string& PatternFile) {
  TSelParts A(Ctx);
  if (!A.Ready()) return;
  if (!IsTrueColour(*A.Doc)) Antialias = false;
  TBitmap& Image = A.Layer->Image;
  TBitmap& LayerMask = A.Layer->Mask;
  const bool HasMask = !Ctx.BeforeMask().Empty() && !LayerMask.Empty();
  const bool Visible = A.Sel->Visible(), Inverted = A.Sel->Inverted();
  // A hidden selection means the whole layer, so the layer's frame is stroked. An inverted one
  // borders both the layer's edge and the shape, so it gets the frame and goes on to the outline
  // below.
  if (!Visible || Inverted) {
    const TRect Frame = WholeRect(Image);
    if (!PatternFile.empty())
      StrokeLayerFrameWithPattern(Image, Frame, Width, PatternFile);
    else
      FillRectFrame(Image.Canvas(), Frame, Color, Width);
    // Black in the layer mask is opaque, so the stroke shows even where the layer was transparent.
    if (HasMask) FillRectFrame(LayerMask.Canvas(), Frame, clBlack, Width);
    if (!Visible) return;
  }
  TRect R = A.Doc->ImageToLayerRect(A.Sel->SelectionRect());
  if (!PatternFile.empty())
    StrokeSelectionWithPattern(Ctx, Image, R, Width, PatternFile, Antialias);
  else
    PaintSelectionOutline(Ctx, Image, R, Color, Antialias, Width);
  if (HasMask) PaintSelectionOutline(Ctx, LayerMask, R, clBlack, Antialias, Width);
  if (Inverted || (!Antialias && Width <= 1)) return;
  TUndoList* List = &Ctx.History;
  TUndoBmpItem* Item = List ? List->GetCurrentItem() : nullptr;
  if (!Item) return;
  // The outline reaches beyond the selection rectangle, so the undo item is given the earlier
  // pixels of a larger one: R from 50 to 80 with Width 3 becomes 45 to 85.
  InflateRect(R, Width + 2, Width + 2);
  Item->StoreRect(&Ctx.BeforeImage(), HasMask ? &Ctx.BeforeMask() : nullptr, R);
}

void SelectionFromMaskBitmap(TEditContext& Ctx, const TBitmap& Mask, int Mode, TRect& R) {
  // An empty R on return tells the caller that the selection was left unchanged.
  R = TRect(0, 0, -1, -1);
  TSelParts A(Ctx);
  if (!A.Ready()) return;
  // Mode 0 replaces the selection. The mask is in layer coordinates, so the traced rectangle is
  // moved to the image.
  if (Mode == 0) {
    if (!TraceIntoSelection(*A.Sel, Mask, 254, R)) return;
    R = A.Doc->LayerToImageRect(R);
  } else {
    // The selected part is black whichever way the selection is turned.
    std::unique_ptr<TBitmap> Canvas = CanvasSelectionMask(Ctx, A.Sel->Inverted(), false);
    if (!Canvas) return;
    // The mask's dark part is painted at the layer's position, black to add it for mode 1, white
    // to remove it for the other modes. The canvas is in image coordinates, so R needs no
    // conversion.
    FillThroughMask24(Mask, WholeRect(Mask), *Canvas, A.Layer->Position.X, A.Layer->Position.Y, WholeRect(*Canvas),
                      Mode == 1 ? clBlack : clWhite, 100);
    if (!TraceIntoSelection(*A.Sel, *Canvas, 254, R)) return;
  }
  BecomeBitmapSelection(*A.Sel, R);
}

void CombineSelectionWithShape(TEditContext& Ctx, TRect ShapeRect, bool Subtract, TRect& R) {
  R = TRect(0, 0, -1, -1);
  TSelParts A(Ctx);
  if (!A.Ready()) return;
  std::unique_ptr<TBitmap> Canvas = CanvasSelectionMask(Ctx, A.Sel->Inverted(), false);
  if (!Canvas) return;
  // Selected is black on this canvas, so black joins the shape to the selection and white cuts it
  // out. If nothing is left, the trace fails and the old selection stays.
  SetSolid(Canvas->Canvas(), Subtract ? clWhite : clBlack);
  A.Doc->Outline.Draw(*Canvas, ShapeRect, A.Doc->CurrentShape(), 0);
  if (TraceIntoSelection(*A.Sel, *Canvas, 128, R)) BecomeBitmapSelection(*A.Sel, R);
}

void InvertBitmapSelection(TEditContext& Ctx, TRect& R) {
  R = TRect(0, 0, -1, -1);
  TSelParts A(Ctx);
  if (!A.Ready()) return;
  std::unique_ptr<TBitmap> Canvas = CanvasSelectionMask(Ctx, false, false);
  if (!Canvas) return;
  Invert24(*Canvas, WholeRect(*Canvas));
  // The inversion goes into the outline itself. Only the rectangle is set: the shape kind and the
  // Inverted flag stay as they are, so the selection must already be ssBitmap for the traced
  // outline to be used.
  if (TraceIntoSelection(*A.Sel, *Canvas, 128, R)) A.Sel->SetSelectionRect(R);
}

void SelectionBorder(TEditContext& Ctx, int Width, TRect& R) {
  R = TRect(0, 0, -1, -1);
  TSelParts A(Ctx);
  if (!A.Ready()) return;
  const TBitmap& Background = A.Doc->Layers.GetItem(0).Image;
  auto Band = NewFilled(Background.Width(), Background.Height(), clWhite);
  if (Band->Empty()) return;
  // An inverted selection also ends at the image's edge, so the border there becomes part of the
  // band.
  if (A.Sel->Inverted()) FillRectFrame(Band->Canvas(), WholeRect(*Band), clBlack, Width);
  PaintSelectionOutline(Ctx, *Band, A.Sel->SelectionRect(), clBlack, true, Width);
  if (TraceIntoSelection(*A.Sel, *Band, 128, R)) BecomeBitmapSelection(*A.Sel, R);
}

void UseSelectionAsPattern(TEditContext& Ctx) {
  TSelParts A(Ctx);
  if (!A.Ready()) return;
  TRect R = Ctx.WorkRect();
  ClipRectToGraphic(R, A.Layer->Image);
  CropBitmap(A.Layer->Image, CurrentPattern.PatternColour, R);
  const TBitmap& LayerMask = A.Layer->Mask;
  if (IsSelectionActive(Ctx, false)) {
    // Inverted, the shape is the unselected part: it turns white (transparent).
    std::unique_ptr<TBitmap> Mask = SelectionMaskForRect(Ctx, R, A.Sel->Inverted(), false);
    if (!Mask) {
      CurrentPattern.PatternMask.SetSize(0, 0);
      return;
    }
    // The lighter value wins, so a pixel transparent in the layer or outside the selection is
    // transparent in the pattern. The offset moves layer coordinates to the crop: with R.Left =
    // 30, column 35 of the layer mask meets column 5.
    if (!LayerMask.Empty()) MaxMask24(LayerMask, *Mask, -R.Left, -R.Top, WholeRect(*Mask));
    CurrentPattern.PatternMask = std::move(*Mask);
  } else if (!LayerMask.Empty()) {
    CropBitmap(LayerMask, CurrentPattern.PatternMask, R);
  } else {
    // An old mask left here would be applied to the new colours.
    CurrentPattern.PatternMask.SetSize(0, 0);
  }
}
