#include "raster/resample/Corrections24.h"

#include <gtest/gtest.h>

#include "RasterTestUtil.h"

using namespace rastertest;

namespace {

TEST(Straighten, TheCropKeepsWhatTheTurnLeavesCovered) {
  struct TCase {
    int W, H;
    double Angle;
    TRect Kept;
  } Cases[] = {
      // 1000 x 800 at 5°: the turned extent is 1065.9 x 884.1, so 32 and 42 come off each side.
      {1000, 800, 5, TRect(32, 42, 968, 758)},
      {1000, 800, -5, TRect(32, 42, 968, 758)},
      {400, 300, 0, TRect(0, 0, 400, 300)},
      {300, 300, 45, TRect(62, 62, 238, 238)},
  };
  for (const TCase& C : Cases) EXPECT_EQ(StraightenCropRect(C.W, C.H, C.Angle), C.Kept) << C.Angle;
}

TEST(Straighten, NoTurnGivesThePictureBackAndATurnLeavesWhiteCornersUnlessCropped) {
  const TBitmap Source = Numbered(60, 40);
  TBitmap Same;
  EXPECT_EQ(StraightenPicture(Source, Same, 0, true, 2), TRect(0, 0, 60, 40));
  EXPECT_TRUE(SamePixels(Same, Source)) << FirstDifference(Same, Source);

  const TBitmap Grey150 = Grey(200, 100, 150);
  TBitmap Turned;
  EXPECT_EQ(StraightenPicture(Grey150, Turned, 8, false, 1), TRect(0, 0, 200, 100));
  EXPECT_EQ(Turned.Width(), 200);
  EXPECT_EQ(Turned.GetPixel(0, 0), clWhite);
  EXPECT_EQ(Turned.GetPixel(199, 99), clWhite);
  EXPECT_EQ(Turned.GetPixel(100, 50), RGB(150, 150, 150));

  TBitmap Cropped;
  const TRect Kept = StraightenPicture(Grey150, Cropped, 8, true, 2);
  EXPECT_EQ(Kept, StraightenCropRect(200, 100, 8));
  EXPECT_EQ(Cropped.Width(), Kept.Width());
  EXPECT_EQ(Cropped.Height(), Kept.Height());
  for (TPoint P : {TPoint(0, 0), TPoint(Kept.Width() - 1, Kept.Height() - 1)})
    EXPECT_NE(Cropped.GetPixel(P.X, P.Y), clWhite);
}

TEST(Straighten, APositiveAngleIsTurnedBackClockwise) {
  // A dot right of the centre goes up when the picture turns anticlockwise
  // (as seen), so the correction of a positive angle brings it down.
  TBitmap Source = Grey(101, 101, 255);
  for (int y = 49; y <= 51; ++y)
    for (int x = 88; x <= 92; ++x) Source.SetPixel(x, y, clBlack);
  TBitmap Turned;
  StraightenPicture(Source, Turned, 20, false, 0);
  EXPECT_EQ(Turned.GetPixel(90, 50), clWhite);
  EXPECT_EQ(Turned.GetPixel(int(50 + 40 * 0.9397), int(50 + 40 * 0.342)), clBlack);
}

TEST(Perspective, TheScaledCorrectionWidensOutwardToWholePixels) {
  TProjectiveTransformation C;
  const TPoint Quad[4] = {{3, 1}, {10, 2}, {9, 8}, {1, 7}};
  SetPerspectiveCorrection(C, Quad);
  EXPECT_TRUE(C.Reversed());
  EXPECT_EQ(C.SourceRect(), TRect(1, 1, 10, 8));
  ScalePerspectiveCorrection(C, 1.5);
  EXPECT_EQ(C.GetTopLeft(), TPoint(4, 1));       // 4.5, 1.5 down
  EXPECT_EQ(C.GetTopRight(), TPoint(15, 3));     // 15, 3
  EXPECT_EQ(C.GetBottomRight(), TPoint(14, 12)); // 13.5, 12 up
  EXPECT_EQ(C.GetBottomLeft(), TPoint(1, 11));   // 1.5 down, 10.5 up
  EXPECT_EQ(C.SourceRect(), TRect(1, 1, 15, 12));
}

TEST(Perspective, ATrapezoidIsStretchedOverItsBoundingRectangle) {
  // Columns coloured by x: after the correction the top rows, which began 20
  // pixels in, start with about column 20's colour, the bottom rows with
  // column 0's. (The outermost row samples past the source and blends with
  // the white it was filled with.)
  TBitmap Source(100, 60, pf24bit);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 100; ++x) Source.SetPixel(x, y, RGB(x * 2, 0, 0));
  TProjectiveTransformation C;
  const TPoint Quad[4] = {{20, 0}, {79, 0}, {99, 59}, {0, 59}};
  SetPerspectiveCorrection(C, Quad);
  TBitmap Out;
  const TRect R = CorrectPerspective(Source, Out, C, true, 1);
  EXPECT_EQ(R, TRect(0, 0, 99, 59));
  EXPECT_EQ(Out.Width(), 99);
  EXPECT_EQ(Out.Height(), 59);
  EXPECT_NEAR(GetRValue(Out.GetPixel(0, 3)), 37, 5);
  EXPECT_NEAR(GetRValue(Out.GetPixel(0, 55)), 3, 4);
  EXPECT_NEAR(GetRValue(Out.GetPixel(98, 3)), 158, 5);
  EXPECT_NEAR(GetRValue(Out.GetPixel(98, 55)), 196, 5);
}

TEST(Perspective, TwoEqualCornersCorrectNothing) {
  TProjectiveTransformation C;
  const TPoint Quad[4] = {{0, 0}, {0, 0}, {0, 50}, {0, 50}};
  SetPerspectiveCorrection(C, Quad);
  EXPECT_TRUE(PerspectiveDegenerate(C));
  TBitmap Out;
  CorrectPerspective(Grey(1, 51, 10), Out, C, false, 1);
  EXPECT_EQ(Out.GetPixel(0, 20), clWhite);
  const TPoint Fine[4] = {{0, 0}, {9, 0}, {9, 9}, {0, 9}};
  SetPerspectiveCorrection(C, Fine);
  EXPECT_FALSE(PerspectiveDegenerate(C));
}

}  // namespace
