/*
 * Builds transformations from a dragged quadrilateral or from dialog values. Each step is applied
 * on top of the earlier ones, so the order of the calls is part of the result. The quadrilateral
 * version answers null for shapes it cannot use, while the two Compose functions fill in an object
 * the caller owns.
 */
#include "document/LayerTransform.h"

#include "platform/Numerics.h"

std::unique_ptr<TTransformation> QuadTransformation(const std::array<TPoint, 4>& Corners, bool Distortion, int W,
                                                    int H) {
  if (W <= 0 || H <= 0) return nullptr;
  const TRect Source(0, 0, W, H);
  if (Distortion) {
    auto P = std::make_unique<TProjectiveTransformation>();
    P->SetSourceRect(Source);
    P->SetTopLeft(Corners[0]);
    P->SetTopRight(Corners[1]);
    P->SetBottomRight(Corners[2]);
    P->SetBottomLeft(Corners[3]);
    P->Prepare();
    // Preparing replaces a quadrilateral it cannot map by its bounds: that
    // one is refused rather than shown as something the user did not draw.
    for (int I = 0; I < 4; ++I)
      if (P->CornerX[I] != Corners[size_t(I)].X || P->CornerY[I] != Corners[size_t(I)].Y) return nullptr;
    if (P->Singular()) return nullptr;
    return P;
  }
  // Scale mode reads just corners 0 and 2. A 200 x 100 picture with those at (10, 20) and (110,
  // 220) is scaled by 0.5 and 2, then moved to (10, 20). A negative difference mirrors the
  // picture.
  const int DX = Corners[2].X - Corners[0].X, DY = Corners[2].Y - Corners[0].Y;
  if (DX == 0 || DY == 0) return nullptr;
  auto A = std::make_unique<TAffineTransformation>();
  A->SetSourceRect(Source);
  A->Scale(double(DX) / W, double(DY) / H);
  A->Translate(Corners[0].X, Corners[0].Y);
  A->Prepare();
  if (A->Singular()) return nullptr;
  return A;
}

void ComposeLayerTransform(TAffineTransformation& T, int W, int H, TPoint Position, const TTransformValues& V) {
  const double S = V.ScalePercent / 100.0;
  T.Clear();
  T.SetSourceRect(TRect(0, 0, W, H));
  T.Scale(S, S);
  if (V.SkewX != 0 || V.SkewY != 0) T.Skew(-V.SkewX / 100.0, -V.SkewY / 100.0);
  if (V.AngleTenths != 0)
    T.Rotate(double(Round(W * S / 2)), double(Round(H * S / 2)), -V.AngleTenths / 10.0);
  // The move comes last, because the rotation centre above is measured from the picture's own
  // corner, not from the canvas.
  T.Translate(Position.X, Position.Y);
}

void ComposePathTransform(TAffineTransformation& T, const TRect& Bounds, const TTransformValues& V) {
  T.Clear();
  T.SetSourceRect(Bounds);
  if (V.SkewX != 0 || V.SkewY != 0) T.Skew(-V.SkewX / 100.0, -V.SkewY / 100.0);
  if (V.AngleTenths != 0)
    T.Rotate((Bounds.Left + Bounds.Right) / 2.0, (Bounds.Top + Bounds.Bottom) / 2.0, -V.AngleTenths / 10.0);
  if (V.ScalePercent != 100) T.Scale(V.ScalePercent / 100.0, V.ScalePercent / 100.0);
  TRect After;
  T.GetTransformedBounds(After);
  // Recentres the result: bounds from 10 to 110 that became -20 to 130 move by -25 + 10 + 20 = 5
  // to -15 to 135, and the centre is 60 again.
  T.Translate((Bounds.Width() - After.Width()) / 2 + Bounds.Left - After.Left,
              (Bounds.Height() - After.Height()) / 2 + Bounds.Top - After.Top);
}
