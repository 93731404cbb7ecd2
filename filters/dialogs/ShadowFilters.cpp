/*
 * Draws drop shadows, progressive contours and 3-D edges by painting a colour through grey masks
 * made from the selection's shape, black letting the colour through and white blocking it. Shadows
 * and contours share TTarget, which ties together the layer, its mask and the copies taken before
 * the command. Effects outside the shape paint first, then paste the old object back on top and
 * extend the undo item; inner contours instead restore everything outside the selection. The 3-D
 * edge works in a small mask of its own and stays within the work rectangle.
 */
#include "filters/dialogs/ShadowFilters.h"

#include <memory>

#include "document/EditContext.h"
#include "document/MyImageLayered.h"
#include "document/SelMask.h"
#include "document/SelectionControl.h"
#include "document/UndoList.h"
#include "raster/composite/LayerMerge24.h"
#include "raster/effects/ShapeRings24.h"
#include "raster/effects/GreyMasks24.h"
#include "raster/effects/Gradients24.h"
#include "raster/kernels/Filtres24.h"
#include "raster/kernels/GBlur.h"
#include "raster/pixels/FilterEvent.h"
#include "raster/pixels/Paste24.h"
#include "widgets/LangEntries.h"

// ---- records -------------------------------------------------------------------

namespace {

TFilterParams Record(std::vector<TFilterParam> Params) {
  TFilterParams R;
  R.Params = std::move(Params);
  return R;
}

const TFilterParams& ShadowParams() {
  // TShadowForm places the labels by their position in this list, so moving a LabelItem or adding
  // one changes which label lands beside which control.
  static const TFilterParams P = Record({
      LabelItem(UiTextTable.GetTrLblColor, 16),
      ColorParam("Colour", clBlack, 4),
      LabelItem(UiTextTable.GetTrLblOpacity, 0),
      SpinParam("Opacity", 10, 100, 80, 0),
      LabelItem(UiTextTable.GetTrLblDeltaX + " :", 10),
      SpinParam("DX", -100, 100, 7, 4),
      LabelItem(UiTextTable.GetTrLblDeltaY + " :", 0),
      SpinParam("DY", -100, 100, 7, 0),
      RadioGroupParam("Style", UiTextTable.GetTrLblStyle, {UiTextTable.GetTrLblFlat, "Contour progressif"}, 1, 8),
  });
  return P;
}

const TFilterParams& ProgCtrParams() {
  // The index of "Style" reaches StylePass unchanged, so its items must keep the order of the cs
  // constants. "Thickness" starts at 3, above the zero that the contour functions turn away.
  static const TFilterParams P = Record({
      MainTrackBarParam("Opacity", 50, 100, 100, UiTextTable.GetTrFmtOpacity, 2, 2),
      LabelItem(UiTextTable.GetTrLblColor, 8),
      ColorParam("Colour", clBlack, 4),
      LabelItem(UiTextTable.GetTrLblWidth, 0),
      SpinParam("Thickness", 3, 100, 20, 0),
      CheckBoxParam("Outside", UiTextTable.GetTrLblOutside, false, 8),
      RadioGroupParam("Style", UiTextTable.GetTrLblStyle, {UiTextTable.GetTrLblNone, "Flou", "Diffusion"}, 1, 8),
  });
  return P;
}

const TFilterParams& Border3DRecord() {
  // The index of "Position" picks a row of EdgeCorners, so the four corners must keep the same
  // order there.
  static const TFilterParams P = Record({
      CheckBoxParam("Light", UiTextTable.GetTrLblColor1, true, 16),
      ColorParam("LightColour", clWhite, 4),
      CheckBoxParam("Dark", UiTextTable.GetTrLblColor2, true, 0),
      ColorParam("DarkColour", clBlack, 0),
      LabelItem(UiTextTable.GetTrLblWidth, 8),
      SpinParam("Thickness", 1, 40, 7, 4),
      LabelItem(UiTextTable.GetTrLblOpacity, 0),
      SpinParam("Opacity", 10, 100, 80, 0),
      RadioGroupParam("Position", UiTextTable.GetTrLblPosition,
                      {UiTextTable.GetTrLblTopLeft, UiTextTable.GetTrLblBottomLeft, UiTextTable.GetTrLblTopRight,
                       UiTextTable.GetTrLblBottomRight},
                      0, 8),
      CheckBoxParam("Soften", "Adoucir", true, 8),
      CheckBoxParam("Gradient", "Dégradé", false, 2),
  });
  return P;
}

}  // namespace

// The work needs the command's context: the dialogs run it themselves.
const TDialogFilter ShadowFilter{"ShadowForm", "MenuFiltreOmbre", "Ombre portée...", false, ShadowParams, nullptr};
const TDialogFilter ProgCtrFilter{"ProgCtrForm", "MenuFiltreProgressif", "Contour progressif...", false,
                                  ProgCtrParams, nullptr};
const TDialogFilter Border3DFilter{"Border3DForm", "MenuFiltreCtr3D", "Contour 3D...", false, Border3DRecord,
                                   nullptr};

// ---- shared steps ----------------------------------------------------------------

namespace {

TColor Grey(int V) { return RGB(V, V, V); }

TRect Inflated(TRect R, int By) {
  InflateRect(R, By, By);
  return R;
}

TRect Whole(const TBitmap& B) { return TRect(0, 0, B.Width(), B.Height()); }

bool SameSize(const TBitmap& A, const TBitmap& B) {
  // An empty first bitmap never matches, even against another empty one, so a before-copy that was
  // not taken is not used.
  return !A.Empty() && A.Width() == B.Width() && A.Height() == B.Height();
}

// What the recipes draw on: the layer, its mask while alpha-draw is on, and
// the before-copies when they fit the layer.
struct TTarget {
  TEditContext& Ctx;
  TLayerItem* Layer;
  TBitmap* Mask = nullptr;
  const TBitmap* Before = nullptr;
  const TBitmap* BeforeMask = nullptr;
  bool Smooth;

  // Mask stays null unless alpha-draw is on, and that alone tells PaintThrough and PasteBack
  // whether to touch the layer's mask. The before pointers refer to the context's own bitmaps and
  // copy nothing. Callers must test Layer before using any method.
  explicit TTarget(TEditContext& C) : Ctx(C), Layer(C.Layer()), Smooth(C.Smoothing != 0) {
    if (!Layer) return;
    if (C.IsAlphaDrawActive()) Mask = &Layer->Mask;
    if (SameSize(C.BeforeImage(), Layer->Image)) Before = &C.BeforeImage();
    if (Mask && SameSize(C.BeforeMask(), *Mask)) BeforeMask = &C.BeforeMask();
  }
  TBitmap& Picture() const { return Layer->Image; }

  // The colour through M at Opacity within R; under alpha-draw the mask's
  // coverage rises with it.
  void PaintThrough(const TBitmap& M, TColor Colour, int Opacity, TRect R) const {
    if (Mask) MergeColorThroughMask(M, Colour, Whole(M), Picture(), Mask, 0, 0, R, Opacity, nullptr);
    else FillThroughMask24(M, Whole(M), Picture(), 0, 0, R, Colour, Opacity);
  }
  // The object as it was before the command, through M within R.
  void PasteBack(const TBitmap& M, TRect R) const {
    // Without a before-copy of the right size there is nothing to paste, and the effect stays over
    // the object.
    if (Before) PasteRegionMaskedOpacity24(*Before, Whole(*Before), Picture(), 0, 0, R, 100, &M);
    if (Mask && BeforeMask) PasteRegionMaskedOpacity24(*BeforeMask, Whole(*BeforeMask), *Mask, 0, 0, R, 100, &M);
  }
  // M white around W, the shape black at W, and the object pasted back
  // through it: what the effect drew over the object goes.
  void PasteObjectBack(TBitmap& M, TRect W) const {
    // Reuses the effect's mask, so it must come after PaintThrough. Whitening and pasting both
    // keep to W plus one pixel on each side; traces of the effect left in M further out are never
    // read.
    const TRect R2 = Inflated(W, 1);
    TintToColor24(M, clWhite, 100, R2);
    PaintSelectionArea(Ctx, M, W, clBlack, Smooth);
    PasteBack(M, R2);
  }
  // The undo item restores U too from now on: the next preview, Cancel and
  // Undo clear what was drawn outside the work rectangle.
  void GrowUndo(TRect U) const {
    TUndoBmpItem* Item = Ctx.History.GetCurrentItem();
    // Only an item that holds a region can be extended.
    if (!Item || !Item->IsRegion || !Before) return;
    // Tested here and not through BeforeMask, which is null when alpha-draw is off even if the
    // layer has a mask.
    const bool WithMask = !Layer->Mask.Empty() && SameSize(Ctx.BeforeMask(), Layer->Mask);
    // The pixels come from the before-copy and not from the layer, which is why this can run after
    // the drawing.
    Item->StoreRect(Before, WithMask ? &Ctx.BeforeMask() : nullptr, U);
  }
  // After an inner contour: what lies outside the selection comes back.
  void ClipToSelection() const { RestoreOutsideSelection(Ctx, Smooth ? smmAntialiased : smmPlain); }
};

void StylePass(TBitmap& M, int Style, TRect R) {
  // The blur and the diffusion work on the mask, not on the picture; with any other style M stays
  // as drawn.
  if (Style == csBlur) GaussianBlurMask(M, 6, R);
  else if (Style == csDiffuse) Diffuse24(M, 4, 0, R);
}

// One bar over the rings and, with "Flou", the blur's own run.
int ContourPasses(int Style) { return Style == csBlur ? 2 : 1; }

}  // namespace

// ---- shadow ----------------------------------------------------------------------

TRect ShadowUndoRect(TRect W, int DX, int DY, bool Soft) {
  // Covers W and its shifted copy: with W from 10 to 50 across, DX 7 moves the right side to 57
  // and DX -7 the left side to 3. The 6 pixels added for a soft shadow must match those
  // PaintShadow adds, or its rim would survive an undo.
  TRect U = W;
  (DX <= 0 ? U.Left : U.Right) += DX;
  (DY <= 0 ? U.Top : U.Bottom) += DY;
  return Soft ? Inflated(U, 6) : U;
}

void PaintShadow(TEditContext& Ctx, TRect W, TColor Colour, int Opacity, int DX, int DY, bool Soft) {
  const TTarget T(Ctx);
  if (!T.Layer || W.IsEmpty()) return;
  std::unique_ptr<TBitmap> M = NewMaskBitmap(Ctx, true);
  if (!M) return;
  TRect R = W;
  OffsetRect(R, DX, DY);
  PaintSelectionArea(Ctx, *M, R, clBlack, T.Smooth);
  if (Soft) {
    // The blur spreads past the shape, so the rectangle grows before both the blur and the
    // painting.
    R = Inflated(R, 6);
    GaussianBlurMask(*M, 3, R);
  }
  T.PaintThrough(*M, Colour, Opacity, R);
  // The shadow was painted under the whole shifted shape, including the part that overlaps the
  // object, so the object is put back on top.
  T.PasteObjectBack(*M, W);
  // Frees the scratch mask before the undo item stores more pixels.
  M.reset();
  T.GrowUndo(ShadowUndoRect(W, DX, DY, Soft));
}

// ---- progressive contour ------------------------------------------------------------

bool ContourByOutlines(int Kind) { return Kind == ssRect || Kind == ssEllipse || Kind == ssRoundRect || Kind == ssLosange; }

// T pixels on each side and at least one in the middle: a thickness of 20 needs 41 x 41.
bool InnerContourFits(TRect W, int T) { return W.Width() >= 2 * T + 1 && W.Height() >= 2 * T + 1; }

void InnerContourByOutlines(TEditContext& Ctx, TRect W, TColor Colour, int Opacity, int T, int Style) {
  TProgressPasses Passes(ContourPasses(Style));
  const TTarget Target(Ctx);
  // T is a divisor in the ramp below, so zero must not get through.
  if (!Target.Layer || W.IsEmpty() || T <= 0) return;
  std::unique_ptr<TBitmap> M = NewMaskBitmap(Ctx, false);
  if (!M) return;
  {
    // The enclosing braces end this progress run before StylePass may start the blur's own.
    TProgressRun Run(T + 1);
    TRect R = W;
    for (int k = 0; k <= T && !R.IsEmpty(); ++k) {
      // Each outline lies one pixel further in and covers the inside of the one before, which
      // leaves a ramp from black at the edge to white within. With T = 20, k = 0 gives grey 0, k =
      // 10 gives 127 and k = 20 gives 255, so the middle is left unpainted.
      PaintSelectionArea(Ctx, *M, R, Grey(k * 255 / T), true);
      InflateRect(R, -1, -1);
      Run.Step(k);
    }
  }
  StylePass(*M, Style, W);
  Target.PaintThrough(*M, Colour, Opacity, W);
  M.reset();
  // The mask may let colour through in the corners of W outside a round shape; this takes it off
  // again.
  Target.ClipToSelection();
}

void InnerContourByErosion(TEditContext& Ctx, TRect W, TColor Colour, int Opacity, int T, int Style) {
  TProgressPasses Passes(ContourPasses(Style));
  const TTarget Target(Ctx);
  if (!Target.Layer || W.IsEmpty() || T <= 0) return;
  std::unique_ptr<TBitmap> M = NewMaskBitmap(Ctx, true);
  // The grey ramp is laid down in a second scratch, the layer left alone.
  std::unique_ptr<TBitmap> Ramp = NewMaskBitmap(Ctx, false);
  if (!M || !Ramp) return;
  // Drawn without smoothing, so that each pixel is either in the shape or out of it when the rings
  // are eroded.
  PaintSelectionArea(Ctx, *M, W, clBlack, false);
  const TRect R4 = Inflated(W, 4);
  // The T + 1 rings of one-pixel erosions, at once.
  PaintErosionRings24(*M, *Ramp, W, T);
  // This function opens no progress run for the rings, so the pass that ContourPasses counted for
  // them is ticked off here.
  SkipProgressPass();
  // Four pixels more than W are copied so that the blur, which runs over R4, meets the ramp's own
  // surroundings and not the black and white shape.
  PasteRegion24(*Ramp, R4, *M, R4.Left, R4.Top, R4);
  Ramp.reset();
  StylePass(*M, Style, Style == csBlur ? R4 : W);
  Target.PaintThrough(*M, Colour, Opacity, W);
  M.reset();
  Target.ClipToSelection();
}

void OuterContourByOutlines(TEditContext& Ctx, TRect W, TColor Colour, int Opacity, int T, int Style) {
  TProgressPasses Passes(ContourPasses(Style));
  const TTarget Target(Ctx);
  if (!Target.Layer || W.IsEmpty() || T <= 0) return;
  std::unique_ptr<TBitmap> M = NewMaskBitmap(Ctx, true);
  if (!M) return;
  TRect E = Inflated(W, T);
  {
    TProgressRun Run(T);
    TRect R = E;
    for (int k = 0; k < T; ++k) {
      // Starts with the largest outline and works inwards, as each one covers the middle of the
      // last. With T = 20 the greys go from 255 at the rim through 128 at k = 10 to 13 at k = 19,
      // whose outline is still one pixel outside W.
      PaintSelectionArea(Ctx, *M, R, Grey(255 - k * 255 / T), true);
      InflateRect(R, -1, -1);
      Run.Step(k);
    }
  }
  if (Style != csNone) {
    // Leaves room for the blur or the diffusion to spread. E also goes to PaintThrough and
    // GrowUndo, so what spills over is both painted and undone.
    E = Inflated(E, 7);
    StylePass(*M, Style, E);
  }
  Target.PaintThrough(*M, Colour, Opacity, E);
  // The rings are dark all over the object too, so its old pixels must come back.
  Target.PasteObjectBack(*M, W);
  M.reset();
  Target.GrowUndo(E);
}

void OuterContourByDilation(TEditContext& Ctx, TRect W, TColor Colour, int Opacity, int T, int Style) {
  TProgressPasses Passes(ContourPasses(Style));
  const TTarget Target(Ctx);
  if (!Target.Layer || W.IsEmpty() || T <= 0) return;
  std::unique_ptr<TBitmap> M = NewMaskBitmap(Ctx, true);
  // The shape to dilate lives in a second scratch, the layer left alone.
  std::unique_ptr<TBitmap> Shape = NewMaskBitmap(Ctx, true);
  if (!M || !Shape) return;
  // Two pixels wider than the thickness, to hold all T + 2 rings.
  TRect E = Inflated(W, T + 2);
  PaintSelectionArea(Ctx, *Shape, W, clBlack, false);
  // M starts with the shape itself in black, and the rings are then added around it from the copy
  // in Shape.
  PaintSelectionArea(Ctx, *M, W, clBlack, false);
  // The T + 2 rings of one-pixel dilations, at once.
  PaintDilationRings24(*Shape, *M, W, T + 1);
  SkipProgressPass();
  Shape.reset();
  if (Style != csNone) {
    E = Inflated(E, 7);
    StylePass(*M, Style, E);
  }
  Target.PaintThrough(*M, Colour, Opacity, E);
  Target.PasteObjectBack(*M, W);
  M.reset();
  Target.GrowUndo(E);
}

void ApplyContour(TEditContext& Ctx, TRect W, TColor Colour, int Opacity, int T, bool Outer, int Style) {
  const TSelectionControl* Sel = Ctx.Selection();
  // Without a selection control the area counts as a rectangle and takes the outline route.
  const bool Outlines = ContourByOutlines(Sel ? Sel->Shape() : ssRect);
  if (Outer) {
    if (Outlines) OuterContourByOutlines(Ctx, W, Colour, Opacity, T, Style);
    else OuterContourByDilation(Ctx, W, Colour, Opacity, T, Style);
  } else {
    if (Outlines) InnerContourByOutlines(Ctx, W, Colour, Opacity, T, Style);
    else InnerContourByErosion(Ctx, W, Colour, Opacity, T, Style);
  }
}

// ---- 3-D contour ---------------------------------------------------------------------

int Border3DMargin(int Thickness, bool Soften) { return Soften ? Thickness / 2 + 2 : 1; }

namespace {

struct TEdgeCorner {
  int SX, SY;          // the erasing shape's shift, in thicknesses
  TGradientKind Kind;  // the gradient's start corner
};
// Per position: the light edge's, then the dark edge's.
constexpr TEdgeCorner EdgeCorners[4][2] = {
    {{1, 1, 6}, {-1, -1, 8}},
    {{1, -1, 7}, {-1, 1, 9}},
    {{-1, 1, 9}, {1, -1, 7}},
    {{-1, -1, 8}, {1, 1, 6}},
};

// S must be white on entry, since only the shape is drawn and anything dark left around it would
// be painted as well.
void BuildEdgeMask(const TEditContext& Ctx, TBitmap& S, TRect Q, const TBorder3DParams& P, bool Light) {
  // The & 3 keeps the row within the table's four.
  const TEdgeCorner& C = EdgeCorners[P.Position & 3][Light ? 0 : 1];
  const int T = P.Thickness;
  PaintSelectionArea(Ctx, S, Q, clBlack, true);
  TRect Shifted = Q;
  OffsetRect(Shifted, C.SX * T, C.SY * T);
  // White over black leaves a band of the shape T pixels wide on two sides.
  PaintSelectionArea(Ctx, S, Shifted, clWhite, true);
  if (P.Gradient) {
    TBitmap G;
    NewBitmap24(G, S.Width(), S.Height(), clWhite);
    FillDiagonalGradient(G, clBlack, clWhite, C.Kind, true, Whole(G));
    // Keeps the lighter of the two masks at each pixel, so the band fades with the gradient and
    // nothing outside it darkens.
    MaxMask24(G, S, 0, 0, Whole(S));
  }
  GaussianBlurMask(S, Border3DMargin(T, P.Soften), Whole(S));
}

}  // namespace

void BuildLightEdgeMask(const TEditContext& Ctx, TBitmap& S, TRect Q, const TBorder3DParams& P) {
  BuildEdgeMask(Ctx, S, Q, P, true);
}

void BuildDarkEdgeMask(const TEditContext& Ctx, TBitmap& S, TRect Q, const TBorder3DParams& P) {
  BuildEdgeMask(Ctx, S, Q, P, false);
}

void ApplyBorder3D(TEditContext& Ctx, TRect W, const TBorder3DParams& P) {
  TLayerItem* Layer = Ctx.Layer();
  if (!Layer || W.IsEmpty() || (!P.Light && !P.Dark)) return;
  // Each edge has a blur run, and a gradient adds a second one.
  const int Each = P.Gradient ? 2 : 1;
  TProgressPasses Passes((P.Light ? Each : 0) + (P.Dark ? Each : 0));
  const int B = Border3DMargin(P.Thickness, P.Soften);
  TBitmap S;
  NewBitmap24(S, W.Width() + 2 * B, W.Height() + 2 * B, clWhite);
  // The work rectangle's place inside S, B pixels in from each side, so that shape and blur have
  // room around them.
  const TRect Q = Inflated(Whole(S), -B);
  // Lines Q up with W on the layer: with W.Left = 100 and B = 5, S starts at 95. Painting is still
  // clipped to W.
  const int X = W.Left - B, Y = W.Top - B;
  // The dark edge goes first, so the light one lies on top where the two meet.
  if (P.Dark) {
    BuildDarkEdgeMask(Ctx, S, Q, P);
    FillThroughMask24(S, Whole(S), Layer->Image, X, Y, W, P.DarkColour, P.Opacity);
  }
  if (P.Light) {
    // Wipes the dark edge's mask, as both edges share S.
    TintToColor24(S, clWhite, 100, Whole(S));
    BuildLightEdgeMask(Ctx, S, Q, P);
    FillThroughMask24(S, Whole(S), Layer->Image, X, Y, W, P.LightColour, P.Opacity);
  }
}

TBorder3DParams Border3DParams(const TFilterValues& V) {
  // The names must match those in Border3DRecord, since the values are looked up by name.
  TBorder3DParams P;
  P.Light = V.Flag("Light");
  P.LightColour = TColor(V.Color("LightColour"));
  P.Dark = V.Flag("Dark");
  P.DarkColour = TColor(V.Color("DarkColour"));
  P.Thickness = V.Get("Thickness");
  P.Opacity = V.Get("Opacity");
  P.Position = V.Get("Position");
  P.Soften = V.Flag("Soften");
  P.Gradient = V.Flag("Gradient");
  return P;
}
