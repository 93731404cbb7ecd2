/*
 * Turns four slider thumbs into one tilt angle and straightens the picture by it. A thumb move is
 * clamped by Limit, then Couple places the other three thumbs so that the two guide lines stay
 * perpendicular, ComputeAngle derives FAngle, the label and the grid, and Redraw shows the result.
 * UpdateResult builds the straightened preview and Apply runs the same correction on the real
 * picture under an undo item. LayoutThumbs has to set the midpoints, limits and aspect first,
 * since Limit, Couple and ComputeAngle all measure from them.
 */
#include "tools/dialogs/HorizonForm.h"

#include <QFont>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "platform/Numerics.h"
#include "platform/qt/Controls.h"
#include "platform/qt/Forms.h"
#include "raster/rasterise/Outlines24.h"
#include "raster/rasterise/Polygon24.h"
#include "raster/resample/Corrections24.h"
#include "widgets/ColorEdit.h"
#include "widgets/LangEntries.h"
#include "widgets/MultiThumbSlider.h"

namespace {

double Degrees(double Radians) { return Radians * 180 / std::numbers::pi; }

}  // namespace

THorizonForm::THorizonForm(QWidget* Parent)
    : TCorrectionForm(Parent, "HorizonForm", "Correction de ligne d'horizon") {
  LblAngle = new TLabel(PnlOptions, "LblAngle");
  LblAngle->move(Scaled(this, 14), Scaled(this, 208));
  CBCrop = new TCheckBox(PnlOptions, "CBCrop");
  CBCrop->setText(QStr(UiTextTable.GetTrMnuAutoCrop.empty() ? "Recadrage automatique" : UiTextTable.GetTrMnuAutoCrop));
  CBCrop->SetChecked(true);
  SetBounds(CBCrop, 14, 256, 186, 17);
  CBCrop->OnClick = [this] { UpdateResult(); };
  const TColor Grey55 = RGB(55, 55, 55), Silver = RGB(192, 192, 192);
  for (TMySlider* S : {SliderTop, SliderBottom, SliderLeft, SliderRight}) {
    S->AddThumb(0, Grey55, Silver);
    S->OnBeforeChange = [this, S](int, int& Value) { Limit(S, Value); };
    S->OnChange = [this, S](int, TChangeMode) {
      // Despite its name, Updating is true while thumb moves are to be handled. Couple clears it
      // around its own moves, so placing the other three thumbs doesn't start another round of
      // coupling.
      if (!Updating) return;
      Couple(S, S->GetThumbPosition(0));
      ComputeAngle();
      Redraw();
    };
  }
}

// The shorter side sets the reach, and the other limit follows from the aspect so that a coupled
// thumb stays within its own limit. For 400 x 300, FLimL is 1500 and FLimT 1500 / 1.333 = 1125; a
// top thumb moved by 1125 then moves the left one by 1125 x 1.333 = 1500.
void THorizonForm::LayoutThumbs() {
  for (TMySlider* S : {SliderTop, SliderBottom}) S->SetMax(10 * W - 1);
  for (TMySlider* S : {SliderLeft, SliderRight}) S->SetMax(10 * H - 1);
  FMidT = SliderTop->Max() / 2;
  FMidL = SliderLeft->Max() / 2;
  FAspect = double(W) / H;
  if (W < H) {
    FLimT = 5 * W;
    FLimL = int(Round(5 * W * FAspect));
  } else {
    FLimL = 5 * H;
    FLimT = int(Round(5 * H / FAspect));
  }
  // The limits hold the thumbs while they are centred.
  const int Saved[2] = {FLimT, FLimL};
  // With limits this wide, Limit leaves the centre positions alone, and adding a midpoint to 1 <<
  // 30 still fits an int.
  FLimT = FLimL = 1 << 30;
  for (TMySlider* S : {SliderTop, SliderBottom}) S->SetThumbPosition(0, FMidT);
  for (TMySlider* S : {SliderLeft, SliderRight}) S->SetThumbPosition(0, FMidL);
  FLimT = Saved[0];
  FLimL = Saved[1];
}

void THorizonForm::Limit(TMySlider* Slider, int& Value) const {
  const bool Across = Slider == SliderTop || Slider == SliderBottom;
  const int Mid = Across ? FMidT : FMidL, Lim = Across ? FLimT : FLimL;
  Value = std::clamp(Value, Mid - Lim, Mid + Lim);
}

// The opposite thumb mirrors the moved one about the midpoint, and the other pair moves by the
// same distance scaled by the aspect, which keeps the lines perpendicular. At 400 x 300, a top
// thumb 300 above its midpoint puts the bottom one 300 below, the left one 400 below and the right
// one 400 above.
void THorizonForm::Couple(TMySlider* Moved, int C) {
  Updating = false;
  if (Moved == SliderTop || Moved == SliderBottom) {
    const int D = int(Round((FMidT - C) * FAspect));
    const int Sign = Moved == SliderTop ? 1 : -1;
    (Moved == SliderTop ? SliderBottom : SliderTop)->SetThumbPosition(0, 2 * FMidT - C);
    SliderLeft->SetThumbPosition(0, FMidL + Sign * D);
    SliderRight->SetThumbPosition(0, FMidL - Sign * D);
  } else {
    const int D = int(Round((FMidL - C) / FAspect));
    const int Sign = Moved == SliderLeft ? 1 : -1;
    (Moved == SliderLeft ? SliderRight : SliderLeft)->SetThumbPosition(0, 2 * FMidL - C);
    SliderTop->SetThumbPosition(0, FMidT + Sign * D);
    SliderBottom->SetThumbPosition(0, FMidT - Sign * D);
  }
  Updating = true;
}

void THorizonForm::ComputeAngle() {
  if (W <= 0 || H <= 0) return;
  const int T = SliderTop->GetThumbPosition(0) - FMidT, L = SliderLeft->GetThumbPosition(0) - FMidL;
  const double A1 = Degrees(std::atan2(5.0 * H, double(T))) - 90;
  const double A2 = Degrees(std::atan2(double(L), 5.0 * W));
  // Both lines give the same tilt apart from the rounding to whole thumb units, which the average
  // evens out. At 400 x 300 with T = 300 and L = -400, A1 and A2 are both about -11.31 degrees.
  FAngle = (A1 + A2) / 2;
  FGrid.Clear();
  FGrid.Rotate(W / 2.0, H / 2.0, FAngle);
  FGrid.SetSourceRect(TRect(0, 0, W, H));
  char Text[32];
  // Adding 0.0 turns a negative zero into a plain one, so a level cross doesn't read "-0.00°".
  std::snprintf(Text, sizeof Text, "%.2f°", -FAngle + 0.0);
  LblAngle->SetCaption(Text);
  LblAngle->adjustSize();
}

void THorizonForm::DrawGuides(TBitmap& Target) {
  const TColor C = ColorToRGB(ColorEdit->Color());
  const TRect All(0, 0, W, H);
  DrawStyledLineAA(Target, C, 100, 0, SliderLeft->GetThumbPosition(0) / 10.0, W - 1,
                   SliderRight->GetThumbPosition(0) / 10.0, psDash, All);
  DrawStyledLineAA(Target, C, 100, SliderTop->GetThumbPosition(0) / 10.0, 0, SliderBottom->GetThumbPosition(0) / 10.0,
                   H - 1, psDash, All);
  if (!CBGrille->Checked()) return;
  auto Line = [&](int X0, int Y0, int X1, int Y1) {
    double A, B, C2, D;
    FGrid.TransformPoint(X0, Y0, A, B);
    FGrid.TransformPoint(X1, Y1, C2, D);
    DrawLineAA(Target, C, true, A, B, C2, D, 100, All);
  };
  if (const int M = GridCount(W); M > 0)
    for (int i = 0; i <= M; ++i) {
      const int X = int(Round(double(i) * (W - 1) / M));
      Line(X, 0, X, H - 1);
    }
  if (const int R = GridCount(H); R > 0)
    for (int j = 0; j <= R; ++j) {
      const int Y = int(Round(double(j) * (H - 1) / R));
      Line(0, Y, W - 1, Y);
    }
}

void THorizonForm::UpdateResult() {
  if (P.Empty()) return;
  TBitmap Result;
  StraightenPicture(P, Result, FAngle, CBCrop->Checked(), 1);
  ShowResult(std::move(Result));
}

void THorizonForm::Restored() {
  QFont F = LblAngle->font();
  F.setBold(true);
  LblAngle->setFont(F);
  // This comes after the bold font, so that the label is sized for the bold text.
  ComputeAngle();
}

void THorizonForm::Apply() {
  // A tilt below a hundredth of a degree closes the dialog without creating an undo item.
  if (std::abs(FAngle) < 0.01) {
    close();
    return;
  }
  CloseOk();
  const double A = FAngle;
  const bool Crop = CBCrop->Checked();
  ApplyUnderItem([A, Crop](TBitmap& Picture, const TBitmap& Before, TRect& Kept) {
    Kept = StraightenPicture(Before, Picture, A, Crop, 2);
  });
}
