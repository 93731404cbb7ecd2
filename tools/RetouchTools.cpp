// Blur, finger and artistic brush over the stroke engine.
#include <QAction>
#include <algorithm>

#include "document/EditContext.h"
#include "document/MyImageLayered.h"
#include "platform/qt/Controls.h"
#include "raster/effects/BrushDabs24.h"
#include "tools/OutilsForm.h"
#include "tools/PixelTools.h"
#include "tools/PixelToolsInternal.h"
#include "tools/stroke/Stroke.h"
#include "widgets/SpecialEdit.h"
#include "widgets/SpinEdits.h"

namespace {

// A reference, not a copy: values set here are the ones the stroke engine reads.
TStrokeState& S = StrokeState;

// Filled from the palette at the press and read by each dab, so moving a slider during a stroke
// changes nothing until the next press.
struct TRetouch {
  int Radius = 10, Strength = 60, Effect = 0;
  TColor Background = clWhite, Foreground = clBlack;
} Blur, Finger, Art;

// Right and bottom lie one past the last pixel: radius 3 at X = 10 gives 7 to 14, seven pixels
// wide.
TRect DabSquare(TPoint P, int R) { return TRect(P.X - R, P.Y - R, P.X + R + 1, P.Y + R + 1); }

class TBlurDab : public TStrokeTool {
 public:
  TRect Dab(TPoint P) override {
    BlurDab(*S.Target, P.X, P.Y, Blur.Radius, Blur.Strength, S.Clip);
    return DabSquare(P, Blur.Radius);
  }
} BlurTool;

class TFingerDab : public TStrokeTool {
 public:
  TRect Dab(TPoint P) override { return SmudgeDabAt(P); }
} FingerTool;

class TArtDab : public TStrokeTool {
 public:
  TRect Dab(TPoint P) override {
    ArtisticBrushDab(*S.Target, *S.Before, P.X, P.Y, Art.Radius, Art.Strength, Art.Effect, S.Clip, Art.Background,
                     Art.Foreground);
    return DabSquare(P, Art.Radius);
  }
} ArtTool;

void MoveTo(TStrokeTool& Tool, TMyImageLayered& Doc, int X, int Y) {
  // Pointer moves without a press, or after a refused one, end here.
  if (!S.Stroke) return;
  StrokeTo(Tool, Doc.ScreenToLayerPoint(TPoint(X, Y)));
}

}  // namespace

// --- shared with the clone stamp ---

bool BeginToolStroke(TEditContext& Ctx, const TStrokeSpec& Spec, int X, int Y, TPoint& P) {
  // A second press must not disturb a running stroke, and without a layer there is nothing to
  // paint on.
  if (IsPaintStrokeRunning() || !Ctx.Layer()) return false;
  S.AxisLock = 0;
  if (!BeginStroke(Ctx, Spec, Ctx.Document.ScreenToLayerPoint(TPoint(X, Y)))) return false;
  // The snapshot may have grown the layer to the canvas: the point moved with it.
  P = Ctx.Document.ScreenToLayerPoint(TPoint(X, Y));
  // Both start at the press, so the finger's first dab on a move measures its pull from there.
  S.LastPoint = S.LastDab = P;
  // Empty at first, with left equal to right.
  S.Bounds = TRect(P.X, P.Y, P.X, P.Y);
  return true;
}

void StampFirstDab(TStrokeTool& Tool, TPoint P) {
  const TRect R = Tool.Dab(P);
  ++S.DabCount;
  FinishDab(R);
  RepaintDabs();
}

std::string ToolHint(const QAction* Button) { return Button ? Button->toolTip().toStdString() : std::string(); }

// --- blur ---

void BlurMouseDown(TOutilsForm& F, TEditContext& Ctx, TMouseButton, int X, int Y) {
  // Keeps the radius between 3 and 100 whatever the edit field holds.
  Blur.Radius = std::clamp(F.SERGoutte->Value(), 3, 100);
  // Slider steps become tens: position 6 gives strength 60.
  Blur.Strength = F.TBGoutte->Position() * 10;
  TStrokeSpec Spec;
  Spec.Kind = ukImageGrown;
  Spec.Name = ToolHint(F.BtnGoutte);
  // One pixel more than the dab's reach.
  Spec.Margin = Blur.Radius + 1;
  Spec.Walk = false;
  TPoint P;
  if (!BeginToolStroke(Ctx, Spec, X, Y, P)) return;
  S.Spacing = 0;
  StampFirstDab(BlurTool, P);
}

void BlurMouseMove(TMyImageLayered& Doc, int X, int Y) { MoveTo(BlurTool, Doc, X, Y); }

// A selection's edge stays hard: no smoothing.
void BlurMouseUp() {
  if (S.Stroke) ReleaseStroke(false);
}

// --- finger ---

TRect SmudgeDabAt(TPoint P) {
  // The offset points back to the last dab: from (10, 10) to P (14, 10) it is (-4, 0). LastDab
  // must therefore still hold the previous point here.
  SmudgeDab(*S.Target, S.TargetMask, P.X, P.Y, Finger.Radius, Finger.Strength, S.LastDab.X - P.X,
            S.LastDab.Y - P.Y, S.Clip);
  return DabSquare(P, Finger.Radius);
}

void FingerMouseDown(TOutilsForm& F, TEditContext& Ctx, TMouseButton, int X, int Y) {
  Finger.Radius = std::clamp(F.SERDoigt->Value(), 3, 100);
  Finger.Strength = F.TBDoigt->Position() * 10;
  TStrokeSpec Spec;
  Spec.Kind = ukImageMaskGrown;
  Spec.Name = ToolHint(F.BtnDoigt);
  Spec.Margin = Finger.Radius + 1;
  Spec.Spaced = false;
  TPoint P;
  // When refused, no stroke is open, and the move and release handlers do nothing.
  if (!BeginToolStroke(Ctx, Spec, X, Y, P)) return;
  S.Spacing = 0;
  // No dab at the press: the first one's direction comes from the next point.
}

void FingerMouseMove(TMyImageLayered& Doc, int X, int Y) { MoveTo(FingerTool, Doc, X, Y); }

void FingerMouseUp() {
  if (S.Stroke) ReleaseStroke(true);
}

// --- artistic brush ---

void ArtBrushMouseDown(TOutilsForm& F, TEditContext& Ctx, TMouseButton, int X, int Y) {
  // The index is -1 when no entry is chosen; effect 0 is used then.
  Art.Effect = std::max(0, F.EdiArtMode->ItemIndex());
  Art.Radius = std::clamp(F.SERArt->Value(), 3, 400);
  Art.Strength = F.TBArt->Position() * 10;
  Art.Background = F.GetPaletteColor(true);
  Art.Foreground = F.GetPaletteColor(false);
  TStrokeSpec Spec;
  Spec.Kind = ukImageGrown;
  Spec.Name = ToolHint(F.BtnArt);
  Spec.Margin = Art.Radius + 1;
  Spec.Walk = false;
  TPoint P;
  if (!BeginToolStroke(Ctx, Spec, X, Y, P)) return;
  // "Teinte" stamps at every new point.
  S.Spacing = Art.Effect == 8 ? 0 : 3 * DabSpacing(Art.Radius);
  StampFirstDab(ArtTool, P);
}

void ArtBrushMouseMove(TMyImageLayered& Doc, int X, int Y) { MoveTo(ArtTool, Doc, X, Y); }

void ArtBrushMouseUp() {
  if (S.Stroke) ReleaseStroke(true);
}
