/*
 * Builds a quadrilateral from four sliders and straightens the picture by it. ComputeCorners reads
 * the thumbs and sets two transformations: FForward, which places the grid in DrawGuides, and
 * FCorrection, which UpdateResult uses for the preview result. Apply takes the corners of
 * FCorrection, scales them up to the full image and runs the same correction there. Updating is
 * off while the code moves thumbs itself, so that OnChange does not answer those moves.
 */
#include "tools/dialogs/PerspectiveForm.h"

#include <algorithm>

#include "document/EditContext.h"
#include "document/LayerList.h"
#include "document/MyImageLayered.h"
#include "platform/Numerics.h"
#include "platform/qt/Controls.h"
#include "platform/qt/Forms.h"
#include "raster/rasterise/Outlines24.h"
#include "raster/rasterise/Polygon24.h"
#include "raster/resample/Corrections24.h"
#include "widgets/ColorEdit.h"
#include "widgets/FoncUtils.h"
#include "widgets/LangEntries.h"
#include "widgets/MultiThumbSlider.h"

TPerspectiveForm::TPerspectiveForm(QWidget* Parent) : TCorrectionForm(Parent, "PerspectiveForm", "Correction de perspective") {
  CBSymetrie = new TCheckBox(PnlOptions, "CBSymetrie");
  CBSymetrie->setText(QStr(UiTextTable.GetTrLblSymmetry2.empty() ? "Symétrie" : UiTextTable.GetTrLblSymmetry2));
  CBSymetrie->SetChecked(true);
  SetBounds(CBSymetrie, 14, 208, 186, 17);
  // Switching symmetry on mirrors thumb 1 from thumb 0: with Max 400, thumb 0 at 50 puts thumb 1
  // at 350. Updating is off meanwhile, so the four moves end in a single Redraw.
  CBSymetrie->OnClick = [this] {
    if (!CBSymetrie->Checked()) return;
    Updating = false;
    for (TMySlider* S : {SliderLeft, SliderRight, SliderTop, SliderBottom})
      S->SetThumbPosition(1, S->Max() - S->GetThumbPosition(0));
    Updating = true;
    Redraw();
  };
  for (TMySlider* S : {SliderTop, SliderBottom, SliderLeft, SliderRight}) {
    const bool Across = S == SliderTop || S == SliderBottom;
    const TColor Outline = Across ? RGB(55, 55, 55) : clBlack, Fill = Across ? RGB(192, 192, 192) : RGB(55, 55, 55);
    S->AddThumb(0, Outline, Fill);
    S->AddThumb(0, Outline, Fill);
    // Runs before the change and gets Value by reference, so Limit can correct it.
    S->OnBeforeChange = [this, S](int Index, int& Value) { Limit(S, Index, Value); };
    S->OnChange = [this, S](int Index, TChangeMode) {
      if (!Updating) return;
      if (CBSymetrie->Checked()) Symmetry(S, Index);
      Redraw();
    };
  }
}

// Measured along the longer side, where the preview's rounding to whole pixels weighs least: 4000
// x 3000 shown at 400 x 300 gives 10. Without a preview size the scale is 1.
double TPerspectiveForm::ImageScale() const {
  if (W <= 0 || H <= 0) return 1;
  return W < H ? double(FImageH) / H : double(FImageW) / W;
}

void TPerspectiveForm::LayoutThumbs() {
  for (TMySlider* S : {SliderTop, SliderBottom}) S->SetMax(W - 1);
  for (TMySlider* S : {SliderLeft, SliderRight}) S->SetMax(H - 1);
  for (TMySlider* S : {SliderTop, SliderBottom, SliderLeft, SliderRight}) {
    // Thumbs at both ends put the lines on the preview's edges, the state that AtStart recognises.
    S->SetThumbPosition(1, S->Max());
    S->SetThumbPosition(0, 0);
    S->SetCurrentThumb(0);
  }
}

// Holds each thumb within 37 % of its own end, which keeps the pair in order. With Max 399, Lim is
// 147: thumb 0 stays in 0..147 and thumb 1 in 252..399.
void TPerspectiveForm::Limit(TMySlider* Slider, int Index, int& Value) const {
  const int Max = Slider->Max(), Lim = Max * 37 / 100;
  if (Index == 0 && Value > Lim) Value = Lim;
  if (Index == 1 && Value < Max - Lim) Value = Max - Lim;
}

void TPerspectiveForm::Symmetry(TMySlider* Slider, int Index) {
  Updating = false;
  Slider->SetThumbPosition(1 - Index, Slider->Max() - Slider->GetThumbPosition(Index));
  // Hands the current thumb back to the one being moved, after its partner was set.
  Slider->SetCurrentThumb(Index);
  Updating = true;
}

void TPerspectiveForm::ComputeCorners() {
  FForward.SetSourceRect(TRect(0, 0, W, H));
  auto Cross = [this](int HorizontalThumb, int VerticalThumb) {
    // Within the preview: a slider cannot hold a range of one value.
    auto Across = [this](TMySlider* S, int k) { return double(std::clamp(S->GetThumbPosition(k), 0, W - 1)); };
    auto Down = [this](TMySlider* S, int k) { return double(std::clamp(S->GetThumbPosition(k), 0, H - 1)); };
    const double L = Down(SliderLeft, HorizontalThumb), R = Down(SliderRight, HorizontalThumb);
    const double T = Across(SliderTop, VerticalThumb), B = Across(SliderBottom, VerticalThumb);
    // These start values serve as the corner when the crossing below is skipped.
    double X = T, Y = L;
    // A preview one pixel wide has no horizontal line to cross.
    if (W > 1) LineIntersection(X, Y, 0, L, W - 1, R, T, 0, B, H - 1);
    return TPoint(int(Round(X)), int(Round(Y)));
  };
  // Clockwise from the top left, the order the setters below rely on. The first index picks the
  // upper or lower line, the second the left or right one.
  const TPoint Corners[4] = {Cross(0, 0), Cross(0, 1), Cross(1, 1), Cross(1, 0)};
  FForward.SetTopLeft(Corners[0]);
  FForward.SetTopRight(Corners[1]);
  FForward.SetBottomRight(Corners[2]);
  FForward.SetBottomLeft(Corners[3]);
  SetPerspectiveCorrection(FCorrection, Corners);
}

bool TPerspectiveForm::AtStart() const {
  return FForward.GetTopLeft() == TPoint(0, 0) && FForward.GetTopRight() == TPoint(W - 1, 0) &&
         FForward.GetBottomRight() == TPoint(W - 1, H - 1) && FForward.GetBottomLeft() == TPoint(0, H - 1);
}

void TPerspectiveForm::DrawGuides(TBitmap& Target) {
  const TColor C = ColorToRGB(ColorEdit->Color());
  const TRect All(0, 0, W, H);
  for (int k = 0; k < 2; ++k) {
    DrawStyledLineAA(Target, C, 100, 0, SliderLeft->GetThumbPosition(k), W - 1, SliderRight->GetThumbPosition(k),
                     psDash, All);
    DrawStyledLineAA(Target, C, 100, SliderTop->GetThumbPosition(k), 0, SliderBottom->GetThumbPosition(k), H - 1,
                     psDash, All);
  }
  // After the dashed lines, which need the thumbs alone; the grid below needs a fresh FForward.
  ComputeCorners();
  if (!CBGrille->Checked()) return;
  TProjectiveTransformation F;
  // A copy is prepared, so FForward stays as ComputeCorners left it.
  F.Assign(FForward);
  F.SetSourceRect(FForward.SourceRect());
  F.Prepare();
  if (F.Singular()) return;
  auto Line = [&](int X0, int Y0, int X1, int Y1) {
    double A, B, C2, D;
    F.TransformPoint(X0, Y0, A, B);
    F.TransformPoint(X1, Y1, C2, D);
    DrawLineAA(Target, C, true, A, B, C2, D, 100, All);
  };
  if (const int M = GridCount(W); M > 0)
    for (int i = 0; i <= M; ++i) {
      const int X = int(Round(double(i) * W / M));
      Line(X, 0, X, H);
    }
  if (const int R = GridCount(H); R > 0)
    for (int j = 0; j <= R; ++j) {
      const int Y = int(Round(double(j) * H / R));
      Line(0, Y, W, Y);
    }
}

void TPerspectiveForm::UpdateResult() {
  if (P.Empty()) return;
  ComputeCorners();
  // Such corners allow no correction, so an empty picture replaces the previous result.
  if (PerspectiveDegenerate(FCorrection)) {
    ShowResult(TBitmap());
    return;
  }
  TBitmap Result;
  TProjectiveTransformation C;
  C.Assign(FCorrection);
  C.SetReversed(true);
  C.SetSourceRect(FCorrection.SourceRect());
  CorrectPerspective(P, Result, C, false, 1);
  ShowResult(std::move(Result));
}

void TPerspectiveForm::Restored() {
  if (FCtx && FCtx->Document.Layers.GetCount() > 0) {
    const TBitmap& Back = FCtx->Document.Layers.GetItem(0).Image;
    FImageW = Back.Width();
    FImageH = Back.Height();
  }
  ComputeCorners();
  SliderTop->SetCurrentThumb(0);
}

// Moves the two thumbs that meet at the corner nearest the click. In a 400 x 300 preview A is 150:
// a click at (20, 30) sets thumb 0 of SliderTop to 20 and of SliderLeft to 30. Clicks between the
// corner squares do nothing.
void TPerspectiveForm::PictureClick(int X, int Y) {
  const int A = std::min(W / 2, H / 2);
  auto Set = [](TMySlider* S, int Index, int Value) { S->SetThumbPosition(Index, Value); };
  if (X < A && Y < A) {
    Set(SliderTop, 0, X);
    Set(SliderLeft, 0, Y);
  } else if (X > W - A && Y < A) {
    Set(SliderTop, 1, X);
    Set(SliderRight, 0, Y);
  } else if (X > W - A && Y > H - A) {
    Set(SliderBottom, 1, X);
    Set(SliderRight, 1, Y);
  } else if (X < A && Y > H - A) {
    Set(SliderBottom, 0, X);
    Set(SliderLeft, 1, Y);
  }
}

void TPerspectiveForm::Apply() {
  ComputeCorners();
  // With nothing to correct, or nothing that can be, the dialog closes without going through
  // CloseOk.
  if (AtStart() || PerspectiveDegenerate(FCorrection)) {
    close();
    return;
  }
  TPoint Corners[4];
  FCorrection.GetTransformedCorners(Corners);
  const double S = ImageScale();
  CloseOk();
  // Corners is captured by reference, so this must run before Apply returns. The correction is
  // rebuilt from preview corners and then scaled by S.
  ApplyUnderItem([&Corners, S](TBitmap& Picture, const TBitmap& Before, TRect& Kept) {
    TProjectiveTransformation C;
    SetPerspectiveCorrection(C, Corners);
    ScalePerspectiveCorrection(C, S);
    Kept = CorrectPerspective(Before, Picture, C, true, 2);
  });
}
