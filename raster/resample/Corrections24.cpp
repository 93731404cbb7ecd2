/*
 * Turns a tilted picture upright, or stretches a quadrilateral of it over its bounding rectangle,
 * in both cases on a white canvas of the source's size that may then be cut. A perspective
 * correction is first set up from four corners, may be scaled from a preview to a larger picture,
 * and is then applied by CorrectPerspective.
 */
#include "raster/resample/Corrections24.h"

#include <cmath>
#include <numbers>

#include "platform/Numerics.h"
#include "raster/pixels/BitmapUtils.h"
#include "raster/pixels/RectUtils.h"

namespace {

void WhiteCanvasOf(const TBitmap& Source, TBitmap& Picture) {
  Picture = TBitmap(Source.Width(), Source.Height(), pf24bit);
  Picture.FillColor(clWhite);
}

}  // namespace

TRect StraightenCropRect(int W, int H, double Angle) {
  const double T = Angle * std::numbers::pi / 180;
  const double C = std::abs(std::cos(T)), S = std::abs(std::sin(T));
  const double X = W * C + H * S, Y = H * C + W * S;
  TRect R(0, 0, W, H);
  // A turned extent larger than the picture makes DX or DY negative, which shrinks the rectangle.
  // For 400 x 300 at 10 degrees X is about 446.0 and Y about 364.9, so DX = -23, DY = -32 and the
  // result is (23, 32, 377, 268).
  const int DX = int(Trunc((W - X) / 2)), DY = int(Trunc((H - Y) / 2));
  R.Left -= DX;
  R.Right += DX;
  R.Top -= DY;
  R.Bottom += DY;
  return R;
}

TRect StraightenPicture(const TBitmap& Source, TBitmap& Picture, double Angle, bool Crop, TSamplingMode Sampling) {
  const int W = Source.Width(), H = Source.Height();
  // Source may be Picture's own former content: sample from a copy then.
  const TBitmap* From = &Source;
  TBitmap Copy;
  if (&Source == &Picture) {
    Copy = Source;
    From = &Copy;
  }
  // This replaces Picture's content, so the copy has to be taken before it.
  WhiteCanvasOf(*From, Picture);
  TAffineTransformation T;
  T.Rotate(W / 2.0, H / 2.0, -Angle);
  T.SetSourceRect(TRect(0, 0, W, H));
  TransformBitmap(*From, Picture, T, Sampling);
  TRect R(0, 0, W, H);
  if (!Crop) return R;
  TRect Kept = StraightenCropRect(W, H, Angle);
  // Near a quarter turn one side of the rectangle can grow past the picture, hence the clipping.
  // If nothing is left, the picture stays uncut.
  ClipRectToGraphic(Kept, Picture);
  if (Kept.IsEmpty()) return R;
  if (!(Kept == R)) CropBitmapInPlace(Picture, Kept);
  return Kept;
}

void SetPerspectiveCorrection(TProjectiveTransformation& C, const TPoint (&Corners)[4]) {
  C.SetTopLeft(Corners[0]);
  C.SetTopRight(Corners[1]);
  C.SetBottomRight(Corners[2]);
  C.SetBottomLeft(Corners[3]);
  C.SetReversed(true);
  TRect Bounds;
  C.GetTransformedBounds(Bounds);
  C.SetSourceRect(Bounds);
}

void ScalePerspectiveCorrection(TProjectiveTransformation& C, double S) {
  // Left and top edges round down, right and bottom edges up: at S = 2.5 a coordinate of 3 becomes
  // 7 or 8.
  auto Low = [S](int V) { return int(Trunc(V * S)); };
  auto High = [S](int V) { return int(std::ceil(V * S)); };
  const TPoint TL = C.GetTopLeft(), TR = C.GetTopRight(), BR = C.GetBottomRight(), BL = C.GetBottomLeft();
  C.SetTopLeft({Low(TL.X), Low(TL.Y)});
  C.SetTopRight({High(TR.X), Low(TR.Y)});
  C.SetBottomRight({High(BR.X), High(BR.Y)});
  C.SetBottomLeft({Low(BL.X), High(BL.Y)});
  const TRect R = C.SourceRect();
  C.SetSourceRect(TRect(Low(R.Left), Low(R.Top), High(R.Right), High(R.Bottom)));
}

bool PerspectiveDegenerate(const TProjectiveTransformation& C) {
  TPoint P[4];
  C.GetTransformedCorners(P);
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j)
      if (P[i] == P[j]) return true;
  return false;
}

TRect CorrectPerspective(const TBitmap& Source, TBitmap& Picture, TProjectiveTransformation& C, bool Crop,
                         TSamplingMode Sampling) {
  TRect R;
  C.GetTransformedBounds(R);
  ClipRectToGraphic(R, Source);
  const TBitmap* From = &Source;
  TBitmap Copy;
  if (&Source == &Picture) {
    Copy = Source;
    From = &Copy;
  }
  WhiteCanvasOf(*From, Picture);
  // With coinciding corners the canvas stays white, but it is still cut to R when Crop is set.
  if (!PerspectiveDegenerate(C)) TransformBitmap(*From, Picture, C, Sampling);
  if (Crop && !R.IsEmpty()) CropBitmapInPlace(Picture, R);
  return R;
}
