/*
 * Declares the stroke and fill settings and applies them to the active layer. ApplyStrokeFill
 * fills first, so that the outline lies on top, and mixes the undo copy back last, so that the
 * opacity acts on both.
 */
#include "tools/stroke/StrokeFill.h"

#include <algorithm>

#include "document/EditContext.h"
#include "document/LayerList.h"
#include "document/PatternFiles.h"
#include "document/SelMask.h"
#include "document/UndoList.h"
#include "platform/Canvas.h"

const TFilterParams& StrokeFillParams() {
  // Built once, at the first call. The names are the keys that ApplyStrokeFill looks values up by,
  // so a renamed entry must change there too.
  static const TFilterParams P{{
      CheckBoxParam("Contour", "Contour", true, 0),
      ColorParam("Couleur1", clBlack, 0),
      SpinParam("Largeur", 1, 50, 1, 0),
      CheckBoxParam("Lisser", "Lisser", true, 0),
      CheckBoxParam("Motif2", "Motif :", false, 0),
      CheckBoxParam("Remplir", "Remplir", false, 0),
      ColorParam("Couleur2", clWhite, 0),
      ComboParam("Style", {"0", "1", "2", "3", "4", "5", "6"}, 0, 0),
      CheckBoxParam("Motif", "Motif de remplissage :", false, 0),
      TrackBarParam("Opacite", 10, 100, 100, 0),
      CheckBoxParam("Apercu", "Aperçu direct", false, 0),
  }};
  return P;
}

// The codes skip 1: index 1 gives 2 and index 6 gives 7. An index outside the list gives 0.
int BrushStyleOfIndex(int Index) {
  static constexpr int Codes[] = {0, 2, 3, 4, 5, 6, 7};
  return Index >= 0 && Index < 7 ? Codes[Index] : 0;
}

void PaintHatchedRect(TBitmap& Picture, TRect R, TColor Color, int Style) {
  if (Picture.Empty()) return;
  TCanvas& C = Picture.Canvas();
  C.SetBrushOrigin(TPoint(0, 0));
  C.Pen.Style = psClear;
  C.Brush.Bitmap = nullptr;
  C.Brush.Color = Color;
  C.Brush.Style = TBrushStyle(BrushStyleOfIndex(Style));
  C.Rectangle(R);
  // Pen and brush style go back to solid, so the hatch does not carry over to later drawing on
  // this canvas.
  C.Pen.Style = psSolid;
  C.Brush.Style = bsSolid;
}

void FillWorkArea(TEditContext& Ctx, TColor Color, int Style, const std::string& PatternFile) {
  TLayerItem* L = Ctx.Layer();
  if (!L) return;
  const TRect R = Ctx.WorkRect();
  const bool Alpha = Ctx.IsAlphaDrawActive();
  if (!PatternFile.empty()) {
    if (Alpha)
      FillLayerWithPatternFile(PatternFile, L->Image, &L->Mask, R);
    else
      FillWithPatternFile(PatternFile, L->Image, R);
  } else {
    // The canvas leaves a clear pen's right column and bottom row unpainted.
    const TRect Grown(R.Left, R.Top, R.Right + 1, R.Bottom + 1);
    PaintHatchedRect(L->Image, Grown, Color, Style);
    if (Alpha) PaintHatchedRect(L->Mask, Grown, clBlack, 0);
  }
  // Both ways of filling cover the whole work rectangle, so the selection's shape is applied only
  // here and this must stay last.
  RestoreOutsideSelection(Ctx, 1);
}

void ApplyStrokeFill(TEditContext& Ctx, const TStrokeFillSettings& S, bool Smooth) {
  const TFilterValues& V = S.Values;
  if (V.Flag("Remplir"))
    FillWorkArea(Ctx, TColor(V.Color("Couleur2")), V.Get("Style"), V.Flag("Motif") ? S.FillPatternFile : std::string());
  if (V.Flag("Contour"))
    StrokeSelection(Ctx, TColor(V.Color("Couleur1")), V.Get("Largeur"), Smooth,
                    V.Flag("Motif2") ? S.StrokePatternFile : std::string());
  const int Opacity = V.Get("Opacite");
  // An opacity of 70 brings back 30 percent of the earlier pixels; at 100 there is nothing to mix.
  if (Opacity < 100)
    if (TUndoBmpItem* Item = Ctx.History.GetCurrentItem()) Item->RestorePercent(100 - Opacity);
}
