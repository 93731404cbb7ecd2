// The reduced copies the transformation dialogs preview on, and the canvas
// sizes a turn or a skew makes.
#include <gtest/gtest.h>

#include "RasterTestUtil.h"
#include "raster/effects/Distortions24.h"
#include "raster/effects/Thumbnails24.h"
#include "raster/resample/Rotation24.h"

using namespace rastertest;

// The longer side is scaled to the box and the other follows in proportion: 6000 x 4000 in 314
// gives 4000 x 314 / 6000 = 209. A picture already inside the box keeps its size, and a side that
// would scale to zero, as for 1 x 60000, is held at one pixel.
TEST(PreviewSource24, FitsTheBoxButNeverGrows) {
  struct {
    int W, H, BoxW, BoxH, WantW, WantH;
  } Cases[] = {{6000, 4000, 314, 314, 314, 209}, {4000, 6000, 338, 338, 225, 338},
               {100, 50, 314, 314, 100, 50},     {1, 60000, 314, 314, 1, 314}};
  for (const auto& C : Cases) {
    TBitmap Picture(C.W, C.H, pf24bit);
    TBitmap T;
    MakePreviewSource(Picture, nullptr, C.BoxW, C.BoxH, T);
    EXPECT_EQ(T.Width(), C.WantW) << C.W << "x" << C.H;
    EXPECT_EQ(T.Height(), C.WantH) << C.W << "x" << C.H;
  }
}

TEST(PreviewSource24, SamplesNearestAndLeavesMaskedPixelsWhite) {
  const TBitmap Picture = Numbered(8, 4);
  TBitmap Mask(8, 4, pf24bit);
  Mask.FillColor(clBlack);
  Mask.SetPixel(2, 0, clWhite);  // transparent, and sampled for (1, 0)
  TBitmap T;
  // 8 x 4 fits the 4 x 4 box as 4 x 2, so both axes are halved and target (x, y) takes source (2x,
  // 2y).
  MakePreviewSource(Picture, &Mask, 4, 4, T);
  ASSERT_EQ(T.Width(), 4);
  ASSERT_EQ(T.Height(), 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(T.GetPixel(x, y), x == 1 && y == 0 ? clWhite : Picture.GetPixel(2 * x, 2 * y)) << x << "," << y;
}

TEST(PreviewSource24, TheWorkRectangleScalesWithRoundedSides) {
  TBitmap T(157, 100, pf24bit);
  EXPECT_EQ(ScaleRectToPreview(TRect(0, 0, 314, 200), 314, 200, T), TRect(0, 0, 157, 100));
  // Each edge is halved and ties go to the even number: 1.5 and 2.5 give 2, 50.5 gives 50, 99.5
  // gives 100.
  EXPECT_EQ(ScaleRectToPreview(TRect(3, 5, 101, 199), 314, 200, T), TRect(2, 2, 50, 100));
  // A source side of zero leaves no scale to divide by, so the result is the empty rectangle.
  EXPECT_EQ(ScaleRectToPreview(TRect(3, 5, 101, 199), 0, 200, T), TRect());
}

TEST(PreviewSource24, AMaskIsResampledToTheSourceSize) {
  TBitmap Mask(10, 10, pf24bit);
  Mask.FillColor(clBlack);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) Mask.SetPixel(x, y, clWhite);
  TBitmap T;
  // The white quarter covers the left two of the four target columns and the upper of the two
  // rows.
  StretchMaskNearest(Mask, 4, 2, T);
  ASSERT_EQ(T.Width(), 4);
  ASSERT_EQ(T.Height(), 2);
  EXPECT_EQ(T.GetPixel(0, 0), clWhite);
  EXPECT_EQ(T.GetPixel(1, 0), clWhite);
  EXPECT_EQ(T.GetPixel(2, 0), clBlack);
  EXPECT_EQ(T.GetPixel(0, 1), clBlack);
}

TEST(PreviewSource24, TurnedAndSkewedCanvasSizes) {
  int W = 0, H = 0;
  RotatedSize(100, 50, 90, W, H);
  EXPECT_EQ(W, 50);
  EXPECT_EQ(H, 100);
  RotatedSize(100, 50, 180, W, H);
  EXPECT_EQ(W, 100);
  EXPECT_EQ(H, 50);
  TBitmap Turned;
  // The size computed on its own must agree with the canvas the rotation really makes, here at an
  // angle that is no multiple of 90.
  RotateBitmapTo(Numbered(30, 20, 0), Turned, true, 17, clWhite, 1);
  RotatedSize(30, 20, 17, W, H);
  EXPECT_EQ(Turned.Width(), W);
  EXPECT_EQ(Turned.Height(), H);
  // The skew adds its factor times the other side, whatever the sign: 200 + 0.2 x 100 = 220, and
  // below 100 + 0.5 x 200 = 200.
  ASSERT_TRUE(SkewedSize(200, 100, -0.2, 0, W, H));
  EXPECT_EQ(W, 220);
  EXPECT_EQ(H, 100);
  ASSERT_TRUE(SkewedSize(200, 100, 0, 0.5, W, H));
  EXPECT_EQ(W, 200);
  EXPECT_EQ(H, 200);
  // A width far beyond the int range is reported by the return value.
  EXPECT_FALSE(SkewedSize(200, 100, 1e300, 0, W, H));
}
