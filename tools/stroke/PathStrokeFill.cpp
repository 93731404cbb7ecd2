#include "tools/stroke/PathStrokeFill.h"

#include "document/Calque.h"
#include "document/EditContext.h"
#include "document/LayerList.h"
#include "document/MyImageLayered.h"
#include "document/PathControl.h"
#include "document/PatternFiles.h"
#include "document/UndoList.h"
#include "raster/pixels/RectUtils.h"

namespace {

bool TrueColour(const TEditContext& Ctx) { return Ctx.Document.ColorCount > 256; }

// The pixels outside the path's interior come back from the undo item, in
// proportion on the antialiased edge.
void RestoreOutsidePath(TEditContext& Ctx, const TPathControl& Path, const TRect& Bounds) {
  TLayerItem* L = Ctx.Layer();
  TUndoBmpItem* Item = Ctx.History.GetCurrentItem();
  if (!L || !Item) return;
  TBitmap Inside(L->Image.Width(), L->Image.Height(), pf24bit);
  Inside.FillColor(clBlack);
  Path.RenderPath(Inside, Bounds.Left, Bounds.Top, clNone, 0, clWhite, TrueColour(Ctx), 100, UnboundedRect);
  Item->RestoreMasked(&Inside);
}

void FillPath(TEditContext& Ctx, const TPathControl& Path, const TStrokeFillSettings& S, const TRect& B) {
  TLayerItem& L = *Ctx.Layer();
  const TFilterValues& V = S.Values;
  const bool Alpha = Ctx.IsAlphaDrawActive();
  const TColor Colour = TColor(V.Color("Couleur2"));
  if (V.Flag("Motif") && !S.FillPatternFile.empty()) {
    if (Alpha)
      FillLayerWithPatternFile(S.FillPatternFile, L.Image, &L.Mask, B);
    else
      FillWithPatternFile(S.FillPatternFile, L.Image, B);
    RestoreOutsidePath(Ctx, Path, B);
  } else if (BrushStyleOfIndex(V.Get("Style")) != 0) {
    // The canvas leaves a clear pen's right column and bottom row unpainted.
    const TRect Grown(B.Left, B.Top, B.Right + 1, B.Bottom + 1);
    PaintHatchedRect(L.Image, Grown, Colour, V.Get("Style"));
    if (Alpha) PaintHatchedRect(L.Mask, Grown, clBlack, 0);
    RestoreOutsidePath(Ctx, Path, B);
  } else {
    const bool AA = TrueColour(Ctx);
    Path.RenderPath(L.Image, B.Left, B.Top, clNone, 0, Colour, AA, 100, UnboundedRect);
    if (Alpha) Path.RenderPath(L.Mask, B.Left, B.Top, clNone, 0, clBlack, AA, 100, UnboundedRect);
  }
}

}  // namespace

TRect PathLayerBounds(const TEditContext& Ctx, const TPathControl& Path) {
  TRect R;
  Path.GetPathBounds(2, R);
  return Ctx.Document.ImageToLayerRect(R);
}

TRect PathUndoRegion(const TEditContext& Ctx, const TPathControl& Path, bool Stroke, int Width) {
  TRect R = PathLayerBounds(Ctx, Path);
  const int Grow = (Stroke ? (Width + 1) / 2 : 0) + 1;
  InflateRect(R, Grow, Grow);
  if (Stroke && Width > 1) {
    TRect Outline;
    Path.GetStrokeBounds(Width, Outline);
    Outline = Ctx.Document.ImageToLayerRect(Outline);
    InflateRect(Outline, 1, 1);
    UnionRect(R, R, Outline);
  }
  return R;
}

void SetPathUndoRegion(TEditContext& Ctx, const TRect& R) {
  TLayerItem* L = Ctx.Layer();
  TUndoBmpItem* Item = Ctx.History.GetCurrentItem();
  if (!L || !Item) return;
  const bool HasMask = !Ctx.BeforeMask().Empty() && !L->Mask.Empty();
  // The item keeps the before-copies of its region: the same region again
  // needs no new copy (a live preview asks for it at every change).
  TRect Clipped = R;
  ClipRectToGraphic(Clipped, Item->Target == 2 ? Ctx.BeforeMask() : Ctx.BeforeImage());
  if (Item->IsRegion && Item->Rect == Clipped && !Clipped.IsEmpty()) return;
  Item->StoreRect(&Ctx.BeforeImage(), HasMask ? &Ctx.BeforeMask() : nullptr, R);
}

bool PathFillable(const TPathControl& Path) { return Path.GetVertexCount() > 2; }

void DrawPathStrokeFill(TEditContext& Ctx, const TPathControl& Path, const TStrokeFillSettings& S) {
  TLayerItem* L = Ctx.Layer();
  if (!L || Path.GetVertexCount() < 2) return;
  const TFilterValues& V = S.Values;
  const bool Stroke = V.Flag("Contour");
  const int Width = V.Get("Largeur");
  // Set before drawing: the fill puts the outside back from the region, and
  // a path moved since the last drawing may lie outside the old one.
  SetPathUndoRegion(Ctx, PathUndoRegion(Ctx, Path, Stroke, Width));
  const TRect B = PathLayerBounds(Ctx, Path);
  if (V.Flag("Remplir") && PathFillable(Path)) FillPath(Ctx, Path, S, B);
  if (Stroke) {
    const bool AA = TrueColour(Ctx);
    Path.RenderPath(L->Image, B.Left, B.Top, TColor(V.Color("Couleur1")), Width, clNone, AA, 100, UnboundedRect);
    if (Ctx.IsAlphaDrawActive())
      Path.RenderPath(L->Mask, B.Left, B.Top, clBlack, Width, clNone, AA, 100, UnboundedRect);
  }
  const int Opacity = V.Get("Opacite");
  if (Opacity < 100)
    if (TUndoBmpItem* Item = Ctx.History.GetCurrentItem()) Item->RestorePercent(100 - Opacity);
}
