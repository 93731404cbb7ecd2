/*
 * Draws onto small 24-bit bitmaps and reads single pixels back, which pins the rules for
 * gradients, separators, grips, tiles and bevels to exact coordinates. Rectangles exclude their
 * right and bottom edges. Bitmaps are filled with white before a drawing, so white afterwards
 * mostly means an untouched pixel. The last test puts real bevel widgets on a window and samples
 * what they paint.
 */
#include "widgets/Decorations.h"

#include <gtest/gtest.h>

#include <QVBoxLayout>

#include "ControlsTestUtil.h"
#include "QtTestSupport.h"
#include "platform/qt/Controls.h"
#include "raster/pixels/ColorUtils.h"
#include "raster/pixels/Paste24.h"
#include "widgets/MyBevel.h"

using namespace controls_test;

namespace {
// Turns a system colour value such as clBtnShadow into the plain RGB that a pixel holds, so the
// two can be compared.
TColor Rgb(TColor c) { return ColorToRGB(c); }
TColor Pixel(QWidget* w, int x, int y) {
  const QColor c = PixelOf(w, x, y);
  return RGB(c.red(), c.green(), c.blue());
}
}  // namespace

TEST(Decorations, GradientBarSteps) {
  TBitmap b;
  NewBitmap24(b, 10, 4, clWhite);
  DrawGradientBar(b.Canvas(), TRect(0, 0, 0, 4), clBlack, clRed, true);  // width 0: nothing
  EXPECT_EQ(b.GetPixel(0, 0), clWhite);
  DrawGradientBar(b.Canvas(), TRect(2, 0, 3, 4), RGB(10, 20, 30), clWhite, true);  // width 1: the start colour
  EXPECT_EQ(b.GetPixel(2, 3), RGB(10, 20, 30));
  EXPECT_EQ(b.GetPixel(3, 0), clWhite);
  NewBitmap24(b, 256, 1, clWhite);
  DrawGradientBar(b.Canvas(), TRect(0, 0, 256, 1), clBlack, clWhite, true);
  // A pixel is start + (end - start) * x / width, rounded down: 255 * 128 / 256 = 127.5 gives 127,
  // and 255 * 255 / 256 gives 254. The vertical bar below gives 100 * 2 / 4 = 50 in row 2.
  EXPECT_EQ(b.GetPixel(128, 0), RGB(127, 127, 127));
  EXPECT_EQ(b.GetPixel(255, 0), RGB(254, 254, 254));  // the end colour is never reached
  NewBitmap24(b, 2, 4, clWhite);
  DrawGradientBar(b.Canvas(), TRect(0, 0, 2, 4), RGB(0, 0, 0), RGB(0, 0, 100), false);
  EXPECT_EQ(b.GetPixel(1, 2), RGB(0, 0, 50));
}

TEST(Decorations, SeparatorLine) {
  // A global flag, so it is saved here and put back at the end; the EXPECT checks in between do
  // not leave the test early when they fail.
  const bool saved = ColouredSeparators;
  TBitmap b;
  for (bool coloured : {true, false}) {
    ColouredSeparators = coloured;
    NewBitmap24(b, 8, 4, clWhite);
    DrawSeparatorLine(b.Canvas(), clNone, 1, 5);
    EXPECT_EQ(b.GetPixel(0, 1), Rgb(clBtnShadow));
    EXPECT_EQ(b.GetPixel(4, 2), Rgb(clBtnHighlight));
    EXPECT_EQ(b.GetPixel(5, 1), clWhite);
  }
  ColouredSeparators = true;
  NewBitmap24(b, 8, 4, clWhite);
  DrawSeparatorLine(b.Canvas(), clRed, 1, 8);
  EXPECT_EQ(b.GetPixel(7, 1), clRed);
  EXPECT_EQ(b.GetPixel(7, 2), clWhite);
  ColouredSeparators = false;  // the etched line whatever the colour
  NewBitmap24(b, 8, 4, clWhite);
  DrawSeparatorLine(b.Canvas(), clRed, 1, 8);
  EXPECT_EQ(b.GetPixel(7, 1), Rgb(clBtnShadow));
  ColouredSeparators = saved;
}

TEST(Decorations, GripDotAndColumn) {
  TBitmap b;
  NewBitmap24(b, 6, 14, clWhite);
  const TColor base = RGB(100, 120, 140);
  DrawGripDots(b.Canvas(), base, 1, 1, 11);
  const TColor soft = MixColors(base, clBlack, 12), dark = MixColors(base, clBlack, 37),
               light = MixColors(base, clWhite, 69);
  for (int y : {1, 5}) {  // while y + 3 < 12: dots at 1 and 5, not at 9
    EXPECT_EQ(b.GetPixel(1, y), soft);
    EXPECT_EQ(b.GetPixel(2, y + 1), soft);
    EXPECT_EQ(b.GetPixel(2, y), dark);
    EXPECT_EQ(b.GetPixel(1, y + 1), dark);
    // The light pixels are a 2 by 2 square moved one pixel right and down, whose first pixel is
    // covered by the dot's own corner.
    EXPECT_EQ(b.GetPixel(3, y + 1), light);
    EXPECT_EQ(b.GetPixel(3, y + 2), light);
    EXPECT_EQ(b.GetPixel(2, y + 2), light);
    EXPECT_EQ(b.GetPixel(1, y + 2), clWhite);
  }
  EXPECT_EQ(b.GetPixel(1, 9), clWhite);
}

TEST(Decorations, PanelGradientCycle) {
  TBitmap b;
  NewBitmap24(b, 2, 10, clWhite);
  const TColor base = RGB(200, 100, 50);
  DrawPanelGradient(b.Canvas(), base, TRect(0, 0, 2, 10), 0, 4);
  const TColor dark = MixColors(base, clBlack, 7);
  EXPECT_EQ(b.GetPixel(0, 0), dark);
  EXPECT_EQ(b.GetPixel(0, 4), dark);  // a new period starts dark
  EXPECT_EQ(b.GetPixel(1, 8), dark);
  EXPECT_NE(b.GetPixel(0, 3), dark);
  // Rows cut off by the clip keep their place in the cycle.
  NewBitmap24(b, 2, 10, clWhite);
  b.Canvas().SetClipRect(TRect(0, 2, 2, 10));
  // Counted from the top of the clip, the dark rows would be 2 and 6; counted from the top of the
  // rectangle, row 4 is dark, as checked below.
  DrawPanelGradient(b.Canvas(), base, TRect(0, 0, 2, 10), 0, 4);
  EXPECT_EQ(b.GetPixel(0, 1), clWhite);
  EXPECT_EQ(b.GetPixel(0, 4), dark);
}

TEST(Decorations, GlossPanelTwoBands) {
  TBitmap b;
  NewBitmap24(b, 4, 40, clWhite);
  const TColor base = RGB(60, 120, 180);
  DrawGlossPanel(b.Canvas(), base, TRect(0, 0, 4, 40), 20);
  // Two periods of 20 rows fill the 40; in both the second half starts dark, at rows 10 and 30.
  for (int top : {0, 20}) {
    EXPECT_EQ(b.GetPixel(0, top), MixColors(base, clWhite, 67));
    EXPECT_EQ(b.GetPixel(0, top + 10), MixColors(base, clBlack, 33));
  }
}

TEST(Decorations, TileBitmapCutsAtEdges) {
  TBitmap tile;
  NewBitmap24(tile, 3, 2, clRed);
  tile.SetPixel(0, 0, clBlue);
  TBitmap b;
  NewBitmap24(b, 10, 10, clWhite);
  TileBitmap(b.Canvas(), TRect(1, 1, 8, 6), tile);
  EXPECT_EQ(b.GetPixel(1, 1), clBlue);
  // The tiling starts at the rectangle's corner (1, 1), so blue falls on x = 1, 4, 7 and y = 1, 3,
  // 5. The tile at (7, 5) is cut to a single pixel by the limits 8 and 6.
  EXPECT_EQ(b.GetPixel(4, 3), clBlue);
  EXPECT_EQ(b.GetPixel(7, 5), clBlue);
  EXPECT_EQ(b.GetPixel(6, 4), clRed);
  EXPECT_EQ(b.GetPixel(8, 5), clWhite);
  EXPECT_EQ(b.GetPixel(7, 6), clWhite);
}

TEST(Decorations, DoubleGradientAndShadowBox) {
  TBitmap b;
  NewBitmap24(b, 90, 4, clWhite);
  DrawMyBevel(b.Canvas(), TRect(0, 0, 90, 4), bsDoubleGradient, true, 1, clBlack, RGB(0, 0, 255));
  EXPECT_EQ(b.GetPixel(0, 0), clBlack);
  EXPECT_NE(b.GetPixel(29, 0), RGB(0, 0, 255));
  // The width splits into thirds of 30: a ramp up to x = 29, plain blue from 30 to 59, then a ramp
  // down whose first pixel, 60, is still the blue start colour.
  for (int x : {30, 45, 59, 60}) EXPECT_EQ(b.GetPixel(x, 1), RGB(0, 0, 255)) << x;
  EXPECT_NE(b.GetPixel(61, 0), RGB(0, 0, 255));
  EXPECT_NE(b.GetPixel(89, 0), clBlack);  // the end colour is never reached

  NewBitmap24(b, 40, 30, clWhite);
  DrawMyBevel(b.Canvas(), TRect(0, 0, 40, 30), bsShadowBox, true, 5, clWhite, clBtnShadow);
  // The shadow lies right of and below (0, 0, 35, 25) shifted by 5; strongest near the box.
  EXPECT_EQ(b.GetPixel(10, 10), clWhite);
  EXPECT_EQ(b.GetPixel(35, 15), MixColors(clWhite, clBlack, 80));
  EXPECT_EQ(b.GetPixel(20, 25), MixColors(clWhite, clBlack, 80));
  EXPECT_EQ(b.GetPixel(2, 25), clWhite);
}

TEST(Decorations, BevelLooksOnScreen) {
  auto host = ShownHost(260, 120);
  QPalette pal = host->palette();
  // The third row of a separator shows the window behind it, so that background is made white for
  // the comparison.
  pal.setColor(QPalette::Window, Qt::white);
  host->setPalette(pal);
  auto* h = new TMyBevel(host.get(), "H");
  auto* v = new TMyBevel(host.get(), "V");
  EXPECT_EQ(h->Style(), bsSeparator);
  EXPECT_EQ(h->size(), QSize(50, 3));
  h->move(10, 10);
  v->setGeometry(70, 10, 3, 50);
  h->show();
  v->show();
  EXPECT_EQ(Pixel(h, 10, 0), Rgb(clBtnShadow));
  EXPECT_EQ(Pixel(h, 10, 1), Rgb(clBtnHighlight));
  EXPECT_EQ(Pixel(h, 10, 2), clWhite);
  EXPECT_EQ(Pixel(v, 0, 20), Rgb(clBtnShadow));
  EXPECT_EQ(Pixel(v, 1, 20), Rgb(clBtnHighlight));

  const struct {
    TMyBevelStyle Style;
    int X, Y;
    TColor Expected;
  } looks[] = {
      {bsFill, 5, 5, clYellow},           {bsLine, 5, 0, clRed},
      {bsBox, 39, 10, clRed},              {bsFrame, 0, 0, Rgb(clBtnShadow)},
      {bsFrame, 1, 1, Rgb(clBtnHighlight)}, {bsGradientH, 0, 5, clRed},
      {bsGradientV, 20, 0, clRed},         {bsLowered, 0, 0, Rgb(clBtnShadow)},
      {bsLowered, 39, 19, Rgb(clBtnHighlight)}, {bsRaised, 0, 0, Rgb(clBtnHighlight)},
  };
  int i = 0;
  for (const auto& l : looks) {
    auto* b = new TMyBevel(host.get(), "");
    // Four to a row, 42 by 24 pixels apart for bevels of 40 by 20, so they do not overlap and the
    // ten fit the 260 by 120 window.
    b->setGeometry(90 + (i % 4) * 42, 10 + (i / 4) * 24, 40, 20);
    b->SetColor(clYellow);
    b->SetDrawColor(clRed);
    b->SetStyle(l.Style);
    b->show();
    EXPECT_EQ(Pixel(b, l.X, l.Y), l.Expected) << l.Style;
    ++i;
  }
  SaveScreen(host.get(), "controls_bevels");
}
