/*
 * Translates the palette's settings into strokes for the brush, eraser and airbrush. ReadOptions
 * fills the shared stroke state S and returns a TStrokeSpec; Dab then paints from that state at
 * one point and returns the rectangle touched. The mouse methods pass presses, moves and releases
 * on to the stroke functions, adding the checks each tool needs. The outline functions at the end
 * are independent of any stroke and describe the cursor's shape.
 */
#include "tools/stroke/BrushTools.h"

#include <algorithm>
#include <cmath>

#include "document/CurEx.h"
#include "document/EditContext.h"
#include "document/MyImageLayered.h"
#include "platform/Numerics.h"
#include "platform/Text.h"
#include "raster/effects/BrushDabs24.h"
#include "raster/effects/BuiltInTextures.h"
#include "raster/effects/BuiltInTips.h"
#include "raster/kernels/Filtres24.h"
#include "raster/pixels/BitmapUtils.h"
#include "raster/pixels/Paste24.h"
#include "raster/resample/Resize24.h"
#include "tools/stroke/BrushList.h"

namespace {

// One state shared by the tools, so each ReadOptions must set or clear every field it depends on,
// or values of the previous tool's stroke would remain.
TStrokeState& S = StrokeState;

// The fixed tips' outlines: kind * 100 + size.
constexpr int TipTags[TipGlyphCount] = {101, 103, 7, 7, 11, 15, 103, 105, 109};

// A glyph trimmed of its white border.
void TrimmedGlyph(int Index, TBitmap& Tip) {
  TBitmap Glyph;
  DrawTipGlyph(Index, Glyph);
  TRect R;
  FindTrimRect(Glyph, 0, clWhite, R);
  // A blank glyph still yields a 1 x 1 tip, so later code has a bitmap to measure.
  if (R.Right <= R.Left || R.Bottom <= R.Top) R = TRect(0, 0, 1, 1);
  Tip = TBitmap(R.Width(), R.Height(), pf24bit);
  PasteBitmap24(Glyph, Tip, -R.Left, -R.Top);
}

// The grain textures: scattered by one pixel and smoothed by the 2 x 2 mean.
void GrainTexture(const char* Name, int Darken, TBitmap& Texture) {
  TBitmap T;
  // On failure Texture stays as it was passed in; PrepareBrushTexture has cleared it, so the dabs
  // are painted without grain.
  if (!LoadBuiltInTexture(Name, T)) return;
  CopyBitmap24(T, Texture);
  const TRect All(0, 0, Texture.Width(), Texture.Height());
  if (Darken) TintToColor24(Texture, clBlack, Darken, All);
  Diffuse24(Texture, 1, 0, All);
  Smooth24(Texture, 100, All);
}

bool KeyedBackground(const TEditContext& Ctx) {
  return Ctx.Document.Layers.GetCount() > 0 && Ctx.Document.Layers.GetItem(0).Image.Transparent();
}

}  // namespace

// --- brush, advanced brush, eraser ---

void TBrushTool::SetupAdvancedBrushTip() {
  const TBrushToolOptions& O = Options;
  if (!O.Brush) return;
  // Restores from a copy, since the selected list item is const here.
  TBmp8 Copy = O.Brush->Tip;
  Copy.RestoreAll(S.Tip);
  if (O.Scale != 100) {
    const int W = std::max<int>(1, int(Round(S.Tip.Width() * O.Scale / 100.0)));
    const int H = std::max<int>(1, int(Round(S.Tip.Height() * O.Scale / 100.0)));
    ResizeBitmap(W, H, 1, S.Tip);
  }
  // The lower bound of 1 also protects the division by Position below.
  const int Position = std::clamp(O.PressurePosition, 1, 10);
  S.Pressure = PressureTable(Position);
  if (O.Mode == BrushMode3D) {
    S.Spacing = 0;
    S.Fade = O.Fade ? 1 : 0;
  } else {
    // Measured on the scaled tip, so this must follow the resize. A 40-pixel tip with Step 5 gives
    // a spacing of 20; with Fade at position 10 the loss is 20 * 7.77 / 10, rounded to 16. The
    // minimum of 1 keeps rounding from switching the fade off.
    S.Spacing = int(Round(std::max(S.Tip.Width(), S.Tip.Height()) * O.Step / 10.0));
    S.Fade = O.Fade ? std::max<int>(int(Round(S.Spacing * 7.77 / Position)), 1) : 0;
  }
}

void TBrushTool::SetupBrushTip(bool Keyed) {
  const TBrushToolOptions& O = Options;
  if (O.Advanced) {
    SetupAdvancedBrushTip();
  } else {
    const int R = std::clamp(O.Radius, 0, 400);
    // Starts as the chosen radius; a fixed glyph replaces it with half its own width, so that the
    // spacing follows the tip really used.
    int Radius = R;
    switch (O.TipButton) {
      case TipSquare: MakeBrushTip(S.Tip, 0, R); break;
      case TipDiagonal: MakeBrushTip(S.Tip, 2, R); break;
      case TipRound: MakeBrushTip(S.Tip, !O.Eraser && O.Mode == BrushMode3D ? 3 : 1, R); break;
      default:
        TrimmedGlyph(std::clamp(O.TipButton, 0, TipGlyphCount - 1), S.Tip);
        Radius = S.Tip.Width() / 2;
    }
    S.Pressure = PressureTable(O.PressurePosition);
    S.Fade = 0;
    // The diagonal tip uses an integer division: radius 100 gives 2, and anything below 37 gives
    // 0.
    if (!O.Eraser && O.Mode == BrushMode3D)
      S.Spacing = 0;
    else
      S.Spacing = O.TipButton == TipDiagonal ? Radius / 37 : DabSpacing(Radius);
  }
  // Comes last so that it covers both kinds of tip, after any scaling. It leaves no grey edge to
  // blend with the keyed background.
  if (Keyed) Threshold24(S.Tip, 128, clBlack, clWhite, TRect(0, 0, S.Tip.Width(), S.Tip.Height()));
}

// Needs S.Tip in place, because the 3D texture takes its size from it. For a tip of two pixels or
// less across, the texture stays empty and ReadOptions falls back to plain colour dabs.
void TBrushTool::PrepareBrushTexture(TColor ButtonColour) {
  S.Texture.Clear();
  switch (Options.Mode) {
    case BrushModePastel: GrainTexture("TXT2", 0, S.Texture); break;
    case BrushModeCharcoal: GrainTexture("TXT1", 22, S.Texture); break;
    case BrushMode3D:
      if (S.Tip.Width() > 2 && S.Tip.Height() > 2) {
        S.Texture = TBitmap(S.Tip.Width(), S.Tip.Height(), pf24bit);
        MakeBevelBrushTip(S.Texture, ButtonColour);
      }
      break;
    default: break;
  }
}

// The steps depend on each other: the tip first, then the texture made to its size, then the half
// sizes and F3D, which are read from both.
TStrokeSpec TBrushTool::ReadOptions(TMouseButton Button) {
  const TBrushToolOptions& O = Options;
  TStrokeSpec Spec;
  Spec.Name = O.Name;
  const TLayerItem* L = FContext ? FContext->Layer() : nullptr;
  SetupBrushTip(FContext && KeyedBackground(*FContext));
  const TColor ButtonColour = Button == mbRight ? O.Back : O.Fore;
  F3D = false;
  if (O.Eraser) {
    S.Texture.Clear();
    // On a layer with a mask the eraser paints white into the mask and leaves the image alone.
    if (L && !L->Mask.Empty()) {
      Spec.Kind = ukMaskGrown;
      Spec.MaskTarget = true;
      FColour = clWhite;
    } else {
      Spec.Kind = ukImageGrown;
      // A keyed image is erased by painting its transparent colour. Full pressure without fade
      // keeps the pixels exactly that colour; a partial blend would no longer match the key.
      if (L && L->Image.Transparent()) {
        FColour = L->Image.TransparentColor() & 0xFFFFFF;
        S.Pressure = 100;
        S.Fade = 0;
      } else {
        FColour = O.Back;
      }
    }
  } else {
    PrepareBrushTexture(ButtonColour);
    Spec.Kind = ukImageMaskGrown;
    // clNone: the dab takes the next hue.
    FColour = Button == mbRight ? O.Back : O.Mode == BrushModeRainbow ? clNone : O.Fore;
  }
  S.HalfWidth = (S.Tip.Width() - 1) / 2;
  S.HalfHeight = (S.Tip.Height() - 1) / 2;
  F3D = !O.Eraser && O.Mode == BrushMode3D && S.HalfWidth > 0 && S.HalfHeight > 0 && !S.Texture.Empty();
  // Covers the rectangle BrushDabAt returns, which reaches half a tip plus 2 beyond the point. A
  // tip 21 wide has half width 10 and margin 12.
  Spec.Margin = std::max(S.HalfWidth, S.HalfHeight) + 2;
  return Spec;
}

// With Fade set, every third dab lowers the pressure for the following ones: from 100 with a fade
// of 16, the fourth dab is painted at 84. The rectangle is returned even when there is no target
// to paint on.
TRect TBrushTool::BrushDabAt(TPoint P) {
  const int X = P.X - S.HalfWidth, Y = P.Y - S.HalfHeight;
  if (S.Target) {
    if (F3D)
      PaintBitmapDab(S.Texture, &S.Tip, *S.Target, S.TargetMask, X, Y, S.Clip, S.Pressure);
    else
      PaintColorDab(S.Tip, FColour, *S.Target, S.TargetMask, X, Y, S.Pressure, S.Clip,
                    S.Texture.Empty() ? nullptr : &S.Texture);
  }
  // The engine counts this dab once it is done.
  if (S.Fade > 0 && (S.DabCount + 1) % 3 == 0) S.Pressure -= S.Fade;
  // Right and bottom are exclusive. A tip 20 wide has half width 9 and covers P.X - 9 to P.X + 10,
  // which is why 2 is added.
  return TRect(X, Y, P.X + S.HalfWidth + 2, P.Y + S.HalfHeight + 2);
}

void TBrushTool::BrushMouseDown(TEditContext& Ctx, TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Options.Advanced && !Options.Brush) return;
  // A second press during a stroke would overwrite the state that stroke is using.
  if (IsPaintStrokeRunning()) return;
  // Set just for the duration of the press, so that ReadOptions can see the layer, and cleared
  // afterwards so that no pointer to the context is kept.
  FContext = &Ctx;
  StrokeMouseDown(Ctx, Button, Shift, X, Y);
  FContext = nullptr;
}

void TBrushTool::BrushMouseMove(TMyImageLayered& Doc, TShiftState Shift, int X, int Y) {
  // Once the fade has used up the pressure, moves paint nothing more; the release is still handled
  // by BrushMouseUp.
  if (!S.Stroke || S.Pressure <= 0) return;
  StrokeMouseMove(Doc, Shift, X, Y);
}

void TBrushTool::BrushMouseUp() { StrokeMouseUp(); }

// --- airbrush ---

TStrokeSpec TAirbrushTool::ReadOptions(TMouseButton Button) {
  const TAirbrushOptions& O = Options;
  S.Tip.Clear();
  S.Texture.Clear();
  // The airbrush has no tip bitmap, so the half sizes carry its radius to Dab.
  S.HalfWidth = S.HalfHeight = std::clamp(O.Radius, 1, 400);
  // Position 6 becomes a pressure of 60, and position 0 gives 0.
  S.Pressure = std::clamp(O.PressurePosition, 0, 10) * 10;
  S.Spacing = 0;
  S.Fade = 0;
  FDensity = std::max(O.DispersionPosition, 0) * 2;
  // Rainbow takes precedence over the button here, whereas the brush's right button paints the
  // back colour even in rainbow mode.
  FColour = O.Rainbow ? clNone : Button == mbRight ? O.Back : O.Fore;
  TStrokeSpec Spec;
  Spec.Name = O.Name;
  Spec.Kind = ukImageMaskGrown;
  Spec.Margin = S.HalfWidth + 1;
  Spec.Walk = false;
  Spec.Spaced = false;
  return Spec;
}

TRect TAirbrushTool::Dab(TPoint P) {
  const int R = S.HalfWidth;
  if (S.Target) {
    // Each spray draws its own pattern.
    Randomize();
    SprayDab(*S.Target, S.TargetMask, P.X, P.Y, R, S.Pressure, FColour, FDensity, S.Clip);
  }
  // One spare pixel on each side of the radius, which matches the margin in ReadOptions.
  return TRect(P.X - R - 1, P.Y - R - 1, P.X + R + 2, P.Y + R + 2);
}

void TAirbrushTool::AirbrushMouseDown(TEditContext& Ctx, TMouseButton Button, TShiftState Shift, int X, int Y) {
  StrokeMouseDown(Ctx, Button, Shift, X, Y);
}

void TAirbrushTool::AirbrushMouseMove(TMyImageLayered& Doc, TShiftState Shift, int X, int Y) {
  if (!S.Stroke) return;
  const TPoint P = ApplyAxisLock(Doc.ScreenToLayerPoint(TPoint(X, Y)), Shift.Contains(ssShift));
  // Compared in layer coordinates, after the axis lock. An unmoved point gets a single dab and its
  // own repaint; a new one goes through StrokeTo.
  if (P == S.LastPoint) {
    DabStep(*this, P);
    RepaintDabs();
  } else {
    StrokeTo(*this, P);
  }
}

void TAirbrushTool::AirbrushMouseUp() { StrokeMouseUp(); }

// --- the outline cursor ---

TBrushOutline TipOutline(int TipButton, int Radius) {
  // The centre pixel plus the radius on both sides: radius 10 gives 21.
  const int Sized = 2 * Radius + 1;
  switch (TipButton) {
    case TipSquare: return {1, Sized, Sized};
    case TipRound: return {0, Sized, Sized};
    case TipDiagonal: return {2, Sized, Sized};
    default: {
      // Splits the tag into kind and size: 105 is kind 1 with side 5, and 7 is kind 0 with side 7.
      const int Tag = TipTags[std::clamp(TipButton, 0, TipGlyphCount - 1)];
      return {Tag / 100, Tag % 100, Tag % 100};
    }
  }
}

TBrushOutline AdvancedBrushOutline(const std::string& ItemText, int Scale) {
  const int Size = StrToIntDef(ItemText, 3);
  // Rounded up, so a tip of 25 at 50 % gets an outline of 13.
  const int Side = int(Ceil(Size * double(Scale) / 100));
  return {1, Side, Side};
}

// Two pixels narrower than TipOutline for the same radius: 20 gives 39 here and 41 there.
TBrushOutline RadiusOutline(int Radius) { return {0, 2 * Radius - 1, 2 * Radius - 1}; }

// Copies the outline into three globals, which must be set together to describe one shape.
void PublishBrushOutline(const TBrushOutline& Outline) {
  BrushOutlineShape = uint8_t(Outline.Kind);
  BrushOutlineWidth = Outline.Width;
  BrushOutlineHeight = Outline.Height;
}
