/*
 * Tests how TImageZoom works out factor, zoomed size and position from picture, view rectangle,
 * mode and anchor, and how DrawZoomed paints a picture at a given position and factor. The first
 * tests read back the numbers after each setter, since a setter may also change the mode, the
 * anchor or the position. The drawing tests start from a target of known colour, so they can tell
 * picture, filled background and untouched pixels apart. They also check the returned rectangle,
 * which covers the visible picture and not the background.
 */
#include "raster/resample/ImgZoom.h"

#include <gtest/gtest.h>

#include "RasterTestUtil.h"

using namespace rastertest;

namespace {
// A canvas target with every pixel one colour.
TBitmap Target(int w, int h, TColor c = clBlack, TPixelFormat f = pf24bit) {
  TBitmap b(w, h, f);
  b.FillColor(c);
  return b;
}
}  // namespace

TEST(ImageZoom, ModesChooseZoomSizeAndPlace) {
  struct Case {
    int pw, ph;
    TImageZoomMode mode;
    TAnchorCode anchor;
    double zoom;
    int zw, zh, left, top;
  };
  // The view is 200 x 200. Fitting the picture takes the smaller ratio: 400 x 200 gives min(0.5,
  // 1) = 0.5, so 200 x 100, and anchor 4 centres it at top (200 - 100) / 2 = 50. Anchor 8 lines up
  // the right edges, 200 - 400 = -200.
  const Case cases[] = {
      {400, 200, zmFitPicture, 4, 0.5, 200, 100, 0, 50},
      {400, 200, zmFitWidth, 0, 0.5, 200, 100, 0, 0},
      {400, 200, zmFitHeight, 8, 1.0, 400, 200, -200, 0},
      {100, 50, zmFitPicture, 4, 2.0, 200, 100, 0, 50},
      {400, 200, zmActualSize, 4, 1.0, 400, 200, -100, 0},
      {3, 3, zmFitWidth, 0, 200.0 / 3, 200, 200, 0, 0},
      // Halves round to even: 5 x 0.5 = 2.5 -> 2.
      {5, 400, zmFitHeight, 0, 0.5, 2, 200, 0, 0},
  };
  for (const Case& c : cases) {
    const TBitmap picture = Filled(c.pw, c.ph, clRed);
    TImageZoom z;
    z.SetViewRect(TRect(0, 0, 200, 200));
    z.SetAnchor(c.anchor);
    z.SetZoomMode(c.mode);
    // The picture comes last, so setting it has to work out factor and place from the view, anchor
    // and mode given before.
    z.SetBitmap(&picture);
    SCOPED_TRACE(::testing::Message() << c.pw << "x" << c.ph << " mode " << int(c.mode));
    EXPECT_DOUBLE_EQ(z.Zoom(), c.zoom);
    EXPECT_EQ(z.ZoomedWidth(), c.zw);
    EXPECT_EQ(z.ZoomedHeight(), c.zh);
    EXPECT_EQ(z.Left(), c.left);
    EXPECT_EQ(z.Top(), c.top);
    EXPECT_EQ(z.GetImageRect(), TRect(c.left, c.top, c.left + c.zw, c.top + c.zh));
  }
}

TEST(ImageZoom, ExplicitPositionSurvivesNewViewAnchorsFollow) {
  const TBitmap picture = Filled(100, 100, clRed);
  TImageZoom z;
  z.SetBitmap(&picture);
  z.SetViewRect(TRect(0, 0, 300, 300));
  z.SetAnchor(4);
  EXPECT_EQ(z.Left(), 100);
  z.SetViewRect(TRect(0, 0, 500, 300));
  EXPECT_EQ(z.Left(), 200);  // re-centred
  // Setting the coordinates by hand switches the anchor to the explicit position, so a later view
  // no longer moves the picture.
  z.SetLeft(7);
  z.SetTop(-3);
  EXPECT_EQ(z.Anchor(), acExplicitPosition);
  z.SetViewRect(TRect(0, 0, 50, 50));
  EXPECT_EQ(z.Left(), 7);
  EXPECT_EQ(z.Top(), -3);
  z.SetAnchor(12);  // above 11 behaves the same
  z.SetViewRect(TRect(0, 0, 60, 60));
  EXPECT_EQ(z.Left(), 7);
  // Anchor 9 moves only left, 10 only top.
  z.SetAnchor(9);
  // Centring 100 pixels in a view of 60 gives (60 - 100) / 2 = -20; the top keeps its -3 until
  // anchor 10 is set.
  EXPECT_EQ(z.Left(), -20);
  EXPECT_EQ(z.Top(), -3);
  z.SetAnchor(10);
  EXPECT_EQ(z.Top(), -20);
}

TEST(ImageZoom, ZoomNotAboveZeroIsActualSizeExplicit) {
  const TBitmap picture = Filled(10, 10, clRed);
  for (double bad : {0.0, -2.0}) {
    TImageZoom z;
    z.SetBitmap(&picture);
    z.SetZoom(3);
    z.SetZoomMode(zmFitWidth);
    // Neither the factor of 3 nor the fit mode may survive: a factor of zero or less becomes 1 and
    // the mode becomes explicit.
    z.SetZoom(bad);
    EXPECT_DOUBLE_EQ(z.Zoom(), 1.0);
    EXPECT_EQ(z.ZoomMode(), zmExplicit);
    EXPECT_EQ(z.ZoomedWidth(), 10);
  }
  TImageZoom fresh;
  EXPECT_EQ(fresh.ZoomMode(), zmActualSize);
  EXPECT_EQ(fresh.Anchor(), 0);
  EXPECT_DOUBLE_EQ(fresh.Zoom(), 1.0);
  fresh.SetZoom(0);  // same value, but the mode still becomes explicit
  EXPECT_EQ(fresh.ZoomMode(), zmExplicit);
}

TEST(ImageZoom, ZoomedSizeSetsZoom) {
  const TBitmap picture = Filled(300, 200, clRed);
  TImageZoom z;
  z.SetViewRect(TRect(0, 0, 100, 100));
  z.SetAnchor(4);
  z.SetBitmap(&picture);
  // The factor is 150 / 300 = 0.5, which also gives the height, 200 x 0.5 = 100. Anchor 4 still
  // applies, so left becomes (100 - 150) / 2 = -25.
  z.SetZoomedWidth(150);
  EXPECT_DOUBLE_EQ(z.Zoom(), 0.5);
  EXPECT_EQ(z.ZoomedHeight(), 100);
  EXPECT_EQ(z.ZoomMode(), zmExplicit);
  EXPECT_EQ(z.Left(), -25);  // placed again
  z.SetZoomedHeight(50);
  EXPECT_DOUBLE_EQ(z.Zoom(), 0.25);
  EXPECT_EQ(z.ZoomedWidth(), 75);
  // Sizes of zero or less are ignored and the factor of 0.25 stays.
  z.SetZoomedWidth(0);
  z.SetZoomedHeight(-4);
  EXPECT_DOUBLE_EQ(z.Zoom(), 0.25);
  // Without a picture there is no size to divide by, so the zoomed width stays 0 and the factor 1.
  TImageZoom none;
  none.SetZoomedWidth(40);
  EXPECT_EQ(none.ZoomedWidth(), 0);
  EXPECT_DOUBLE_EQ(none.Zoom(), 1.0);
  // An empty picture has no factor to derive.
  const TBitmap empty;
  none.SetBitmap(&empty);
  none.SetZoomedWidth(40);
  EXPECT_DOUBLE_EQ(none.Zoom(), 1.0);
}

TEST(ImageZoom, DrawWithoutPictureOrCanvasPaintsNothing) {
  TBitmap target = Target(20, 20, clBlue);
  const TBitmap picture = Filled(5, 5, clRed);
  TImageZoom noCanvas;
  noCanvas.SetBitmap(&picture);
  // Starts out non-empty so that the check shows Draw clearing it even when it paints nothing.
  TRect drawn(1, 2, 3, 4);
  noCanvas.Draw(true, drawn);
  EXPECT_EQ(drawn, TRect());
  TImageZoom noPicture;
  noPicture.SetCanvas(&target.Canvas());
  EXPECT_EQ(noPicture.ViewRect(), TRect(0, 0, 20, 20));  // the canvas's clip rectangle
  drawn = TRect(1, 2, 3, 4);
  noPicture.Draw(true, drawn);
  EXPECT_EQ(drawn, TRect());
  EXPECT_TRUE(SamePixels(target, Target(20, 20, clBlue)));
}

TEST(ImageZoom, PictureOutsideViewFillsBackgroundOnly) {
  TBitmap target = Target(20, 20, clBlue);
  const TBitmap picture = Filled(5, 5, clRed);
  target.Canvas().Brush.Color = clLime;
  TRect drawn;
  // The picture at (30, 30) lies wholly beyond the view, which ends at 12. The first flag after
  // the factor asks for the uncovered part of the view to be filled with the brush, the second for
  // half-tone.
  DrawZoomed(picture, target.Canvas(), TRect(2, 2, 12, 12), 30, 30, 1.0, false, false, false, drawn);
  EXPECT_TRUE(drawn.IsEmpty());
  EXPECT_TRUE(SamePixels(target, Target(20, 20, clBlue)));
  DrawZoomed(picture, target.Canvas(), TRect(2, 2, 12, 12), 30, 30, 1.0, true, false, false, drawn);
  EXPECT_TRUE(drawn.IsEmpty());
  EXPECT_EQ(target.GetPixel(2, 2), clLime);
  // The right and bottom of the view are exclusive: 11 is the last filled column and row, and 12
  // stays blue.
  EXPECT_EQ(target.GetPixel(11, 11), clLime);
  EXPECT_EQ(target.GetPixel(12, 12), clBlue);
  EXPECT_EQ(target.GetPixel(1, 1), clBlue);
}

TEST(ImageZoom, ActualSizeCopiesAndFillsAround) {
  const TBitmap picture = Numbered(6, 4);
  TBitmap target = Target(20, 12, clBlue);
  target.Canvas().Brush.Color = clLime;
  TRect drawn;
  DrawZoomed(picture, target.Canvas(), TRect(1, 1, 19, 11), 3, 2, 1.0, true, false, true, drawn);
  // Only the picture's own area is reported, 3 + 6 = 9 and 2 + 4 = 6, although the bands around it
  // are painted as well.
  EXPECT_EQ(drawn, TRect(3, 2, 9, 6));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) ASSERT_EQ(target.GetPixel(3 + x, 2 + y), picture.GetPixel(x, y));
  EXPECT_EQ(target.GetPixel(1, 1), clLime);   // band above
  EXPECT_EQ(target.GetPixel(2, 3), clLime);   // band left
  EXPECT_EQ(target.GetPixel(9, 5), clLime);   // band right
  EXPECT_EQ(target.GetPixel(18, 10), clLime);  // band below
  EXPECT_EQ(target.GetPixel(0, 0), clBlue);   // outside the view
}

TEST(ImageZoom, WholeBlocksFromAViewStartingInsideAPixel) {
  // At zoom 3 with the picture at x = -4, screen columns 0..1 are the last two
  // thirds of pixel 1 and 2..4 the whole of pixel 2.
  const TBitmap picture = Numbered(5, 5);
  TBitmap target = Target(9, 9);
  TRect drawn;
  DrawZoomed(picture, target.Canvas(), TRect(0, 0, 9, 9), -4, -4, 3.0, false, false, true, drawn);
  EXPECT_EQ(drawn, TRect(0, 0, 9, 9));
  // Screen column x shows picture column (x + 4) div 3: column 0 gives 1, column 2 gives 2 and
  // column 8 gives 4. Starting the blocks at the view's edge instead would show three columns of
  // pixel 1.
  const int expected[9] = {1, 1, 2, 2, 2, 3, 3, 3, 4};
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) ASSERT_EQ(target.GetPixel(x, y), picture.GetPixel(expected[x], expected[y])) << x << "," << y;
}

TEST(ImageZoom, PartsDrawnAloneMatchTheWholeDrawing) {
  // Scrolling redraws strips only: each strip must agree with a full drawing.
  const TBitmap picture = Noisy(41, 37, 7);
  // The factors cover shrinking, actual size, and enlarging by whole and by broken steps, each of
  // which may round block borders differently.
  for (double zoom : {0.33, 0.5, 1.0, 2.5, 3.0, 16.0}) {
    for (bool halftone : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "zoom " << zoom << " halftone " << halftone);
      const TRect view(0, 0, 64, 48);
      TBitmap whole = Target(64, 48, clBlack, pf32bit);
      TRect drawn;
      DrawZoomed(picture, whole.Canvas(), view, -5, 3, zoom, true, halftone, true, drawn);
      TBitmap strips = Target(64, 48, clBlack, pf32bit);
      // The four parts cover the 64 x 48 view without gaps or overlaps, so together they must give
      // the full drawing.
      for (const TRect& part : {TRect(0, 0, 7, 48), TRect(7, 0, 64, 13), TRect(7, 13, 31, 48), TRect(31, 13, 64, 48)}) {
        // Only the clip changes while view and position stay the same, so the sampling has to
        // follow the picture's position and not the corner of the clip.
        strips.Canvas().SetClipRect(part);
        DrawZoomed(picture, strips.Canvas(), view, -5, 3, zoom, true, halftone, true, drawn);
      }
      EXPECT_TRUE(SamePixels(whole, strips)) << FirstDifference(whole, strips);
    }
  }
}

TEST(ImageZoom, HalftoneAveragesTheCoveredArea) {
  TBitmap picture(4, 2, pf24bit);
  const TColor row0[4] = {RGB(0, 0, 0), RGB(100, 0, 0), RGB(40, 40, 40), RGB(40, 40, 40)};
  const TColor row1[4] = {RGB(0, 200, 0), RGB(100, 200, 0), RGB(40, 40, 40), RGB(40, 40, 40)};
  for (int x = 0; x < 4; ++x) {
    picture.SetPixel(x, 0, row0[x]);
    picture.SetPixel(x, 1, row1[x]);
  }
  TBitmap target = Target(2, 1);
  TRect drawn;
  DrawZoomed(picture, target.Canvas(), TRect(0, 0, 2, 1), 0, 0, 0.5, false, true, false, drawn);
  // At factor 0.5 each target pixel covers 2 x 2 picture pixels: red is (0 + 100 + 0 + 100) / 4 =
  // 50 and green (0 + 0 + 200 + 200) / 4 = 100.
  EXPECT_EQ(target.GetPixel(0, 0), RGB(50, 100, 0));
  EXPECT_EQ(target.GetPixel(1, 0), RGB(40, 40, 40));
  EXPECT_EQ(target.Canvas().StretchBltMode(), smHalftone);
  // Without half-tone the pixel under each centre.
  DrawZoomed(picture, target.Canvas(), TRect(0, 0, 2, 1), 0, 0, 0.5, false, false, false, drawn);
  // The centre of target pixel 0 lies at 0.5 / 0.5 = 1 in the picture, so pixel (1, 1) is taken.
  EXPECT_EQ(target.GetPixel(0, 0), RGB(100, 200, 0));
  EXPECT_EQ(target.Canvas().StretchBltMode(), smColorOnColor);
}

TEST(ImageZoom, TransparentPictureLeavesKeyColourOut) {
  TBitmap picture = Filled(4, 4, clRed);
  picture.SetPixel(1, 1, clWhite);
  picture.SetTransparentColor(clWhite);
  picture.SetTransparent(true);
  for (TPixelFormat f : {pf24bit, pf32bit}) {
    TBitmap target = Target(8, 8, clBlue, f);
    TRect drawn;
    // Half-tone is not used on a transparent picture.
    DrawZoomed(picture, target.Canvas(), TRect(0, 0, 8, 8), 0, 0, 2.0, false, true, true, drawn);
    EXPECT_EQ(target.Canvas().StretchBltMode(), smColorOnColor);
    // At factor 2 the key-coloured pixel (1, 1) covers 2..3 in both directions, where the blue
    // target must show through; (4, 4) already belongs to pixel (2, 2).
    EXPECT_EQ(target.GetPixel(2, 2), clBlue);
    EXPECT_EQ(target.GetPixel(3, 3), clBlue);
    EXPECT_EQ(target.GetPixel(4, 4), clRed);
    EXPECT_EQ(target.GetPixel(0, 0), clRed);
    // With the background filled, the key colour shows the brush.
    target.Canvas().Brush.Color = clLime;
    DrawZoomed(picture, target.Canvas(), TRect(0, 0, 8, 8), 0, 0, 2.0, true, false, true, drawn);
    EXPECT_EQ(target.GetPixel(2, 2), clLime);
    EXPECT_EQ(target.GetPixel(5, 5), clRed);
  }
}

TEST(ImageZoom, ScreenBufferPixelsStayOpaque) {
  const TBitmap picture = Numbered(3, 3);
  TBitmap target(6, 6, pf32bit);
  // The fourth byte of each pixel starts at 0 too, so the 255 checked below can only come from the
  // drawing.
  std::fill(target.Bits(), target.Bits() + target.RowBytes() * 6, uint8_t(0));
  TRect drawn;
  DrawZoomed(picture, target.Canvas(), TRect(0, 0, 6, 6), 0, 0, 2.0, false, false, true, drawn);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) ASSERT_EQ(target.ScanLine(y)[4 * x + 3], 255);
  EXPECT_EQ(target.GetPixel(5, 5), picture.GetPixel(2, 2));
}
