#include "document/MyCustomImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Stands in for the window. It keeps the view's requests in order, and tests steer its answers by
// setting Mouse and Showing before the call that makes the view ask.
class TRecordingHost : public TImageViewHost {
 public:
  void UpdateScreen(const TRect& R) override { Updates.push_back(R); }
  void ScrollBarsChanged() override { ++BarChanges; }
  void ShowCursor(TCursor Cursor) override { Shown.push_back(Cursor); }
  bool MousePosition(TPoint& P) override {
    P = Mouse;
    return true;
  }
  bool IsShowing() override { return Showing; }

  std::vector<TRect> Updates;
  int BarChanges = 0;
  std::vector<TCursor> Shown;
  // Lies outside any client area, so the pointer counts as beside the image until a test moves it.
  TPoint Mouse{-1, -1};
  bool Showing = true;
};

// A view that writes down its notifications.
class TLoggedImage : public TMyCustomImage {
 public:
  // Horizontal and vertical moves are logged as separate entries, so the log also shows how a
  // diagonal scroll is split up.
  void ImageScrolled(int DX, int DY) override { Log += "scrolled " + std::to_string(DX) + "," + std::to_string(DY) + ";"; }
  std::string Log;
};

void NewPicture(TBitmap& b, int w, int h, TColor c) {
  b = TBitmap(w, h, pf24bit);
  b.FillColor(c);
}

// A view of a w x h picture in a client area, painted once.
void ShowPicture(TMyCustomImage& v, int pw, int ph, int cw, int ch, TColor c = clRed) {
  NewPicture(v.Picture, pw, ph, c);
  // Only marks the layout as outdated. The PaintPending below completes it, so ranges and
  // conversions can be relied on once this helper returns.
  v.PictureChanged();
  v.SetClientSize(cw, ch);
  v.PaintPending();
}

// Takes client coordinates: at zoom 1 and unscrolled, picture pixel (x, y) is found at (8 + x, 8 +
// y).
TColor At(TMyCustomImage& v, int x, int y) { return v.ScreenBuffer().GetPixel(x, y); }

// Used to overwrite the view's buffer behind its back, so that any later drawing stands out
// against the fill.
void Fill(TBitmap& b, TColor c) { b.FillColor(c); }

}  // namespace

TEST(MyCustomImage, Defaults) {
  TMyCustomImage v;
  EXPECT_DOUBLE_EQ(v.GetZoom(), 1.0);
  // An unscrolled picture therefore starts at (8, 8), and the scroll ranges are the zoomed size
  // plus 16.
  EXPECT_EQ(v.Marge(), 8);
  EXPECT_EQ(v.BorderColor(), clNone);
  EXPECT_EQ(v.ShadowSize(), 0);
  EXPECT_EQ(v.GridWidth, 16);
  EXPECT_EQ(v.GridColor, 0xC0C0C0);
  EXPECT_DOUBLE_EQ(v.ResolutionX, 72.0);
  EXPECT_TRUE(v.KeyScroll);
  EXPECT_EQ(v.ColorCount, 0);
  // The side of one square, so the checkerboard repeats every 8 pixels.
  EXPECT_EQ(v.CheckerSize, 4);
  EXPECT_EQ(v.OptimizeMode(), omNone);
  EXPECT_EQ(v.ZoomEngine().Anchor(), acExplicitPosition);
  EXPECT_TRUE(v.ZoomEngine().WholePixels);
  // The empty picture's content is the two margins.
  EXPECT_EQ(v.HorzRange(), 16);
  EXPECT_EQ(v.VertRange(), 16);
}

TEST(MyCustomImage, ConversionTable) {
  // 13 x 7 so that rounding of the zoomed size matters at 0.5 (6.5 -> 6).
  struct Case {
    double zoom;
    TRect image;             // the image screen rectangle
    TPoint screen, toImage;  // an inner screen point and its image point
    TPoint imagePt, toScreen;
    TRect screenRect, imageRect;  // inner rectangles, each way
    TRect imageRect2, screenRect2;
  };
  // Sizes and points round halves to even, while screen to image truncates. At 0.5 the 13 x 7
  // picture becomes 6.5 -> 6 by 3.5 -> 4, which ends the rectangle at (14, 12). At 16 the screen
  // edge 60 is (60 - 8) / 16 = 3.25, giving 3.
  const Case cases[] = {
      {0.5, {8, 8, 14, 12}, {10, 9}, {4, 2}, {5, 3}, {10, 10}, {9, 9, 11, 10}, {2, 2, 6, 4}, {1, 1, 5, 3}, {8, 8, 10, 10}},
      {1, {8, 8, 21, 15}, {10, 9}, {2, 1}, {5, 3}, {13, 11}, {9, 9, 11, 10}, {1, 1, 3, 2}, {1, 1, 5, 3}, {9, 9, 13, 11}},
      {3, {8, 8, 47, 29}, {10, 9}, {0, 0}, {5, 3}, {23, 17}, {9, 9, 20, 14}, {0, 0, 4, 2}, {1, 1, 5, 3}, {11, 11, 23, 17}},
      {16, {8, 8, 216, 120}, {30, 25}, {1, 1}, {5, 3}, {88, 56}, {40, 40, 60, 100}, {2, 2, 3, 5}, {1, 1, 5, 3}, {24, 24, 88, 56}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "zoom " << c.zoom);
    TMyCustomImage v;
    ShowPicture(v, 13, 7, 400, 300);
    v.SetZoom(c.zoom);
    const TRect I = v.GetImageScreenRect();
    EXPECT_EQ(I, c.image);
    // The whole picture maps exactly, both ways.
    EXPECT_EQ(v.ScreenToImageRect(I), TRect(0, 0, 13, 7));
    EXPECT_EQ(v.ImageToScreenRect(TRect(0, 0, 13, 7)), I);
    // The last column and row are the picture's last, the first its first.
    EXPECT_EQ(v.ScreenToImagePoint(TPoint(I.Right - 1, I.Bottom - 1)), TPoint(12, 6));
    EXPECT_EQ(v.ScreenToImagePoint(I.TopLeft()), TPoint(0, 0));
    // The last pixel is pinned to the image's edge instead of being multiplied out. At zoom 3, 8 +
    // 12 x 3 would be 44, but the expected column is 46; at 0.5 the product would give 14, already
    // outside the image.
    EXPECT_EQ(v.ImageToScreenPoint(TPoint(12, 6)), TPoint(I.Right - 1, I.Bottom - 1));
    EXPECT_EQ(v.ImageToScreenPoint(TPoint(0, 0)), I.TopLeft());
    EXPECT_EQ(v.ScreenToImagePoint(c.screen), c.toImage);
    EXPECT_EQ(v.ImageToScreenPoint(c.imagePt), c.toScreen);
    EXPECT_EQ(v.ScreenToImageRect(c.screenRect), c.imageRect);
    EXPECT_EQ(v.ImageToScreenRect(c.imageRect2), c.screenRect2);
  }
  // At 0.5 the last screen column is not Trunc((I.Right - 1 - I.Left) / z).
  TMyCustomImage v;
  ShowPicture(v, 13, 7, 400, 300);
  v.SetZoom(0.5);
  EXPECT_EQ(v.ScreenToImagePoint(TPoint(12, 20)).X, 8);
  EXPECT_EQ(v.ScreenToImagePoint(TPoint(13, 20)).X, 12);  // Trunc(5 / 0.5) would be 10
  // Points outside the image are not clamped.
  EXPECT_EQ(v.ScreenToImagePoint(TPoint(30, 4)), TPoint(44, -8));
}

TEST(MyCustomImage, ZoomedValuesRoundBeforeTheImageCornerMovesThem) {
  // Halves round to even on the zoomed value alone: the same image point keeps
  // its screen distance from the corner whatever the corner's parity or sign.
  struct Case {
    double zoom;
    TPoint corner;  // the image screen rectangle's top-left
    TPoint image, screen;
  };
  // In the first case 1 x 0.5 rounds to 0 and lands on the corner, -13. Adding the corner first
  // would round -12.5 to -12 and shift the point by a pixel. In the second, 1.5 and 2.5 both round
  // to 2, giving -12 + 2 and 6 + 2.
  const Case cases[] = {
      {0.5, {-13, 5}, {1, 1}, {-13, 5}},       {0.5, {-12, 6}, {3, 5}, {-10, 8}},
      {0.5, {5, -13}, {5, 3}, {7, -11}},       {0.5, {-12, -12}, {1, 1}, {-12, -12}},
      {0.25, {-13, 6}, {2, 6}, {-13, 8}},      {0.25, {7, -12}, {10, 14}, {9, -8}},
      {0.25, {-13, -13}, {6, 10}, {-11, -11}}, {0.33, {-13, 5}, {50, 150}, {3, 55}},
      {0.33, {6, -12}, {50, 7}, {22, -10}},    {0.33, {-13, -13}, {150, 150}, {37, 37}},
      {2, {-13, 5}, {7, 9}, {1, 23}},          {2, {6, -12}, {3, 3}, {12, -6}},
      {3, {5, -13}, {4, 10}, {17, 17}},        {3, {-12, -13}, {1, 1}, {-9, -10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "zoom " << c.zoom << " corner " << c.corner.X << "," << c.corner.Y
                                      << " point " << c.image.X << "," << c.image.Y);
    TMyCustomImage v;
    // The tiny client area leaves enough scroll range even at 0.25: 200 x 0.25 + 16 - 10 = 56,
    // while the furthest corner needs only 21.
    ShowPicture(v, 200, 200, 10, 10);
    v.SetZoom(c.zoom);
    // With the margin of 8, scrolling puts the corner where the case wants it.
    v.UserScroll(8 - c.corner.X, 8 - c.corner.Y);
    // Stops the case here if the scroll was cut short, since the expected points hold only for
    // this corner.
    ASSERT_EQ(v.GetImageScreenRect().TopLeft(), c.corner);
    EXPECT_EQ(v.ImageToScreenPoint(c.image), c.screen);
    // An empty rectangle at the same point shows that rectangle edges round exactly as points do.
    EXPECT_EQ(v.ImageToScreenRect(TRect(c.image.X, c.image.Y, c.image.X, c.image.Y)),
              TRect(c.screen.X, c.screen.Y, c.screen.X, c.screen.Y));
  }
}

TEST(MyCustomImage, ConversionsFollowScrolling) {
  TMyCustomImage v;
  ShowPicture(v, 13, 7, 100, 80);
  v.SetZoom(16);
  EXPECT_EQ(v.HorzRange(), 13 * 16 + 16);
  EXPECT_EQ(v.VertMax(), 7 * 16 + 16 - 80);
  v.UserScroll(37, 21);
  const TRect I = v.GetImageScreenRect();
  // The corner is the margin less the scroll, 8 - 37 = -29 and 8 - 21 = -13; the zoomed size of
  // 208 x 112 then gives the far edges 179 and 99.
  EXPECT_EQ(I, TRect(-29, -13, 179, 99));
  EXPECT_EQ(v.ScreenToImagePoint(TPoint(0, 0)), TPoint(1, 0));
  EXPECT_EQ(v.ScreenToImageRect(I), TRect(0, 0, 13, 7));
  EXPECT_EQ(v.GetVisibleImageRect(), TRect(0, 0, 100, 80));
  EXPECT_TRUE(v.PtInVisibleImage(TPoint(99, 79)));
  // Right and bottom edges are exclusive, so column 100 of a 100 pixel wide area is already
  // outside.
  EXPECT_FALSE(v.PtInVisibleImage(TPoint(100, 79)));
  // Positions stop at the content's end.
  v.UserScroll(5000, -3);
  EXPECT_EQ(v.HorzPosition(), v.HorzMax());
  EXPECT_EQ(v.VertPosition(), 0);
}

TEST(MyCustomImage, ZoomNotAboveZeroIsActualSizeExplicit) {
  TMyCustomImage v;
  ShowPicture(v, 20, 10, 100, 100);
  v.SetZoom(3);
  // Coming from 3, a zoom of 0 has to reset the factor; merely ignoring the value would leave 3 in
  // place.
  v.SetZoom(0);
  EXPECT_DOUBLE_EQ(v.GetZoom(), 1.0);
  EXPECT_EQ(v.ZoomEngine().ZoomMode(), 4);
  v.SetZoom(-1);
  EXPECT_DOUBLE_EQ(v.GetZoom(), 1.0);
  EXPECT_EQ(v.HorzRange(), 36);
}

TEST(MyCustomImage, FitIntoCases) {
  struct Case {
    int pw, ph, w, h;
    double zoom;
    int zw, zh;
  };
  // The margins come off the given box first, then the smaller of the two ratios wins. For 400 x
  // 100 into 216 x 116 that leaves 200 x 100, with ratios 0.5 and 1, so the zoom is 0.5.
  const Case cases[] = {
      {100, 50, 416, 416, 4.0, 400, 200},   // smaller than the window: enlarged
      {100, 200, 216, 216, 1.0, 100, 200},  // the height limits: height-based factor
      {400, 100, 216, 116, 0.5, 200, 50},
      {300, 300, 216, 116, 1.0 / 3, 100, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.pw << "x" << c.ph << " into " << c.w << "x" << c.h);
    TMyCustomImage v;
    ShowPicture(v, c.pw, c.ph, 500, 500);
    v.FitInto(c.w, c.h);
    EXPECT_DOUBLE_EQ(v.GetZoom(), c.zoom);
    EXPECT_EQ(v.ZoomEngine().ZoomedWidth(), c.zw);
    EXPECT_EQ(v.ZoomEngine().ZoomedHeight(), c.zh);
    EXPECT_EQ(v.HorzRange(), c.zw + 16);
    EXPECT_EQ(v.VertRange(), c.zh + 16);
  }
}

TEST(MyCustomImage, FitToWindowTwiceKeepsScrollRanges) {
  TMyCustomImage v;
  ShowPicture(v, 100, 50, 216, 216);
  v.FitToWindow();
  // The second fit starts from a zoomed view but must still measure the unzoomed picture: the
  // smaller of 200 / 100 and 200 / 50 is 2 again.
  v.FitToWindow();
  EXPECT_DOUBLE_EQ(v.GetZoom(), 2.0);
  EXPECT_EQ(v.HorzRange(), 216);
  // A smaller window can still scroll to the picture's far side.
  v.SetClientSize(100, 100);
  // The range stays at 216 when the window shrinks, so 216 - 100 = 116 pixels remain to scroll.
  EXPECT_EQ(v.HorzMax(), 116);
}

TEST(MyCustomImage, GridStepAndDrawing) {
  TMyCustomImage v;
  v.GridUnit = 1;
  EXPECT_NEAR(v.GridStep(), 28.35, 0.005);
  v.GridUnit = 2;
  EXPECT_DOUBLE_EQ(v.GridStep(), 72.0);
  v.GridUnit = 0;
  v.GridWidth = 10;
  EXPECT_DOUBLE_EQ(v.GridStep(), 10.0);

  // A 1 cm grid at 72 dpi: lines at Trunc(k x 28.35) in picture pixels.
  TMyCustomImage g;
  g.GridUnit = 1;
  g.ShowGrid = true;
  g.GridColor = clBlue;
  ShowPicture(g, 120, 120, 200, 200, clWhite);
  g.Repaint();
  for (int x : {0, 28, 56, 85, 113}) EXPECT_EQ(At(g, 8 + x, 50), clBlue) << x;
  // Column 84 must stay white: each line's place is truncated from the full product, 3 x 28.35 =
  // 85.05 -> 85. Repeating a step already cut to 28 would put the third line at 84.
  for (int x : {1, 27, 29, 57, 84, 86}) EXPECT_EQ(At(g, 8 + x, 50), clWhite) << x;
  EXPECT_EQ(At(g, 50, 8 + 28), clBlue);
  EXPECT_EQ(At(g, 50, 8 + 29), clWhite);

  // At zoom 0.05, Trunc(0.05 x 28.35) = 1 < 2: no grid.
  TMyCustomImage none;
  none.GridUnit = 1;
  none.ShowGrid = true;
  none.GridColor = clBlue;
  ShowPicture(none, 2000, 2000, 200, 200, clWhite);
  none.SetZoom(0.05);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) ASSERT_NE(At(none, x, y), clBlue) << x << "," << y;
  // At 0.1 the step is 2 screen pixels and lines appear.
  none.SetZoom(0.1);
  EXPECT_EQ(At(none, 8, 50), clBlue);
}

TEST(MyCustomImage, SnapToGridAndGrowForZoom) {
  TMyCustomImage v;
  ShowPicture(v, 100, 100, 300, 300);
  v.SetZoom(2);
  v.GridWidth = 10;
  // At zoom 2 these edges are the image pixels 13, 27, 41 and 58, so converting there and back
  // loses nothing.
  TRect r(8 + 2 * 13, 8 + 2 * 27, 8 + 2 * 41, 8 + 2 * 58);
  v.SnapToGrid(r);  // without GridAlign only the round trip
  EXPECT_EQ(r, TRect(34, 62, 90, 124));
  v.GridAlign = true;
  v.SnapToGrid(r);
  // Every edge moves down to a multiple of 10, not to the nearest one: 13 -> 10, 27 -> 20, 41 ->
  // 40 and 58 -> 50.
  EXPECT_EQ(r, TRect(8 + 20, 8 + 40, 8 + 80, 8 + 100));
  v.GridWidth = 0;  // no step: nothing to snap to
  TRect same(30, 30, 50, 50);
  v.SnapToGrid(same);
  EXPECT_EQ(same, TRect(30, 30, 50, 50));

  struct Case {
    double zoom;
    int grow;
  };
  // The margins here equal 1 / zoom rounded up, plus one: 0.3 gives 4 + 1 = 5, and 2.5 gives 1 + 1
  // = 2. Small zooms need more because one screen pixel covers many picture pixels.
  for (const Case& c : {Case{1, 2}, Case{2.5, 2}, Case{0.5, 3}, Case{0.3, 5}, Case{0.05, 21}}) {
    v.SetZoom(c.zoom);
    TRect g(10, 10, 20, 20);
    v.GrowForZoom(g);
    EXPECT_EQ(g, TRect(10 - c.grow, 10 - c.grow, 20 + c.grow, 20 + c.grow)) << c.zoom;
  }
}

TEST(MyCustomImage, ShadowSizeClampsAndDraws) {
  TMyCustomImage v;
  // A size outside 0 to 7 turns the shadow off instead of going to the nearest limit: 8 gives 0,
  // not 7.
  for (auto [in, stored] : {std::pair{-1, 0}, {8, 0}, {0, 0}, {3, 3}, {7, 7}, {100, 0}}) {
    v.SetShadowSize(in);
    EXPECT_EQ(v.ShadowSize(), stored) << in;
  }
  TMyCustomImage s;
  s.SetColor(clWhite);
  ShowPicture(s, 40, 30, 100, 100);
  s.SetShadowSize(5);
  // Right of and below the picture, darker than the background; beyond it the background.
  const TColor right = At(s, 8 + 40 + 1, 30), below = At(s, 30, 8 + 30 + 1);
  EXPECT_LT(GetRValue(right), 255);
  EXPECT_LT(GetGValue(below), 255);
  EXPECT_EQ(At(s, 8 + 40 + 6, 30), clWhite);
  EXPECT_EQ(At(s, 4, 4), clWhite);
}

TEST(MyCustomImage, FrameBorderAndBackground) {
  TMyCustomImage v;
  v.SetColor(clLime);
  ShowPicture(v, 10, 10, 50, 50);
  v.SetBorderColor(clBlue);
  // The picture covers 8 to 17, so the one pixel frame lies at 7 and 18, in the margin, and hides
  // no picture pixel.
  EXPECT_EQ(At(v, 7, 7), clBlue);
  EXPECT_EQ(At(v, 18, 12), clBlue);
  EXPECT_EQ(At(v, 8, 8), clRed);
  EXPECT_EQ(At(v, 17, 17), clRed);
  EXPECT_EQ(At(v, 6, 6), clLime);
  EXPECT_EQ(At(v, 40, 40), clLime);
  // An empty picture: the whole client area in the background colour.
  TMyCustomImage e;
  e.SetColor(clYellow);
  e.SetClientSize(30, 20);
  e.PaintPending();
  EXPECT_EQ(At(e, 0, 0), clYellow);
  EXPECT_EQ(At(e, 29, 19), clYellow);
}

TEST(MyCustomImage, PaintLockBlocksDrawing) {
  TMyCustomImage v;
  ShowPicture(v, 20, 20, 60, 60);
  v.LockPaint(true);
  // Locks are counted: after two of them, a single release must not let drawing through.
  v.LockPaint(true);
  Fill(v.ScreenBuffer(), clBlack);
  v.Invalidate();
  v.PaintPending();
  v.RepaintScreenRect(TRect(0, 0, 60, 60));
  v.InvalidateImageRect(TRect(0, 0, 20, 20));
  v.SetZoom(2);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 60; ++x) ASSERT_EQ(At(v, x, y), clBlack);
  v.LockPaint(false);
  // One lock is still held, so this paint draws nothing, and it must not use up the waiting
  // request either, as the last paint depends on it.
  v.PaintPending();
  EXPECT_EQ(At(v, 10, 10), clBlack);
  v.LockPaint(false);
  // What waited is drawn once the lock is gone.
  v.PaintPending();
  EXPECT_EQ(At(v, 10, 10), clRed);
  // The zoom set under the lock was kept: 20 x 2 = 40 pixels from 8 make 47 the last picture
  // column.
  EXPECT_EQ(At(v, 47, 47), clRed);
}

TEST(MyCustomImage, PartialRepaintsStayInsideTheImage) {
  TMyCustomImage v;
  v.SetColor(clLime);
  ShowPicture(v, 20, 20, 60, 60);
  Fill(v.ScreenBuffer(), clBlack);
  std::vector<TRect> draws;
  v.OnDraw = [&](TMyCustomImage& s, TDrawStage st) {
    // Each drawing pass reports its start once, so the list holds one clip rectangle per pass.
    if (st == dsStart) draws.push_back(s.Canvas().ClipRect());
  };
  v.RepaintScreenRect(TRect(0, 0, 12, 12));
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0], TRect(8, 8, 12, 12));  // clipped to the visible image
  EXPECT_EQ(v.LastPaintRect(), TRect(8, 8, 12, 12));
  EXPECT_EQ(At(v, 9, 9), clRed);
  EXPECT_EQ(At(v, 12, 12), clBlack);
  EXPECT_EQ(At(v, 2, 2), clBlack);  // no frame in a partial repaint
  // An image rectangle grows by the zoom's margin before it is repainted.
  v.InvalidateImageRect(TRect(5, 5, 6, 6));
  // At zoom 1 the margin is 2, so 5 to 6 becomes 3 to 8. The pass has already run here without a
  // PaintPending.
  EXPECT_EQ(draws.back(), TRect(8 + 3, 8 + 3, 8 + 8, 8 + 8));
}

TEST(MyCustomImage, EventsAroundPaintAndScroll) {
  TMyCustomImage v;
  std::string log;
  v.OnDraw = [&](TMyCustomImage&, TDrawStage s) { log += s == dsStart ? "draw{" : "}draw "; };
  v.OnPaint = [&](TMyCustomImage& s, TCanvas& c) {
    log += "paint ";
    EXPECT_EQ(c.ClipRect(), s.LastPaintRect());
  };
  v.OnScroll = [&](TMyCustomImage&, TImageScrollStage s) { log += s == isStart ? "scroll{ " : "}scroll "; };
  ShowPicture(v, 300, 300, 100, 100);
  // A new picture, a new client size and the paint together cost a single pass, and OnPaint comes
  // after the drawing has ended.
  EXPECT_EQ(log, "draw{}draw paint ");
  log.clear();
  v.ScrollBy(0, 0);
  EXPECT_EQ(log, "");
  v.ScrollBy(10, 0);
  // The redraw happens between the two scroll stages, so a handler at the end stage finds the
  // buffer already up to date.
  EXPECT_EQ(log, "scroll{ draw{}draw paint }scroll ");
}

TEST(MyCustomImage, ScrollingShiftsTheBufferAndDrawsOnlyTheStrip) {
  TLoggedImage v;
  TRecordingHost host;
  v.SetHost(&host);
  NewPicture(v.Picture, 300, 200, clWhite);
  // Neighbouring pixels differ, so a buffer shifted by the wrong amount fails the comparison
  // further down.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x) v.Picture.SetPixel(x, y, RGB(x & 0xFF, y, (x * 3 + y) & 0xFF));
  v.PictureChanged();
  v.SetClientSize(120, 90);
  v.PaintPending();
  std::vector<TRect> draws;
  v.OnDraw = [&](TMyCustomImage& s, TDrawStage st) {
    if (st == dsStart) draws.push_back(s.Canvas().ClipRect());
  };
  v.ScrollBy(40, 7);
  EXPECT_EQ(v.Log, "scrolled 40,0;scrolled 0,7;");
  ASSERT_EQ(draws.size(), 2u);
  // The two directions move one after the other, horizontal first. Moving 40 uncovers columns 80
  // to 120, then moving 7 uncovers rows 83 to 90 across the full width.
  EXPECT_EQ(draws[0], TRect(80, 0, 120, 90));
  EXPECT_EQ(draws[1], TRect(0, 83, 120, 90));
  v.UserScroll(v.HorzPosition() - 30, v.VertPosition());
  EXPECT_EQ(draws.back(), TRect(0, 0, 30, 90));
  EXPECT_EQ(v.Log, "scrolled 40,0;scrolled 0,7;scrolled -30,0;");
  // The shifted buffer equals a fresh drawing at the same position.
  TMyCustomImage fresh;
  fresh.Picture = v.Picture;
  fresh.PictureChanged();
  fresh.SetClientSize(120, 90);
  fresh.PaintPending();
  fresh.UserScroll(v.HorzPosition(), v.VertPosition());
  // Forces a complete drawing, so that the reference does not itself depend on a shifted buffer.
  fresh.Repaint();
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 120; ++x) ASSERT_EQ(At(v, x, y), At(fresh, x, y)) << x << "," << y;
  // CenterOnRect scrolls without the notification.
  v.CenterOnRect(TRect(100, 70, 110, 80));
  // The rectangle counts in screen coordinates. Centred in 120 pixels, a width of 10 starts at 55,
  // so the view moves 100 - 55 = 45 on from position 10; vertically it moves 70 - 40 = 30 on from
  // 7.
  EXPECT_EQ(v.HorzPosition(), 10 + 100 - 55);
  EXPECT_EQ(v.VertPosition(), 7 + 70 - 40);
  EXPECT_EQ(v.Log, "scrolled 40,0;scrolled 0,7;scrolled -30,0;");
  EXPECT_FALSE(host.Updates.empty());
  EXPECT_GT(host.BarChanges, 0);
  // The host was declared after the view and is destroyed first, so the view lets go of it while
  // it still exists.
  v.SetHost(nullptr);
}

TEST(MyCustomImage, CheckerboardAnchoredToThePictureCorner) {
  for (auto [sx, sy] : {std::pair{0, 0}, {5, 3}, {13, 11}, {21, 30}}) {
    TMyCustomImage v;
    NewPicture(v.Picture, 200, 200, clWhite);
    // The whole picture is in the transparent colour, so the pattern shows at every visible
    // picture pixel.
    v.Picture.SetTransparentColor(clWhite);
    v.Picture.SetTransparent(true);
    v.PictureChanged();
    v.SetClientSize(64, 48);
    v.PaintPending();
    v.UserScroll(sx, sy);
    const TRect I = v.GetImageScreenRect();
    const TRect vis = v.GetVisibleImageRect();
    // Starting at the visible image keeps x - I.Left and y - I.Top from going negative, which the
    // remainders below rely on.
    for (int y = vis.Top; y < vis.Bottom; ++y)
      for (int x = vis.Left; x < vis.Right; ++x) {
        // Grey where both offsets fall in the same half of the 8 pixel period. Scrolled by 13,
        // screen column 0 has offset 5, the second half, so it is grey only in rows of the second
        // half.
        const bool grey = (((x - I.Left) % 8) < 4) == (((y - I.Top) % 8) < 4);
        ASSERT_EQ(At(v, x, y), grey ? 0xC3C3C3 : clWhite) << sx << "," << sy << " at " << x << "," << y;
      }
  }
  const auto tile = CreateCheckerBitmap(3);
  EXPECT_EQ(tile->Width(), 6);
  EXPECT_EQ(tile->GetPixel(2, 2), 0xC3C3C3);
  EXPECT_EQ(tile->GetPixel(3, 2), clWhite);
  EXPECT_EQ(tile->GetPixel(5, 5), 0xC3C3C3);
  EXPECT_EQ(tile->GetPixel(0, 5), clWhite);
}

TEST(MyCustomImage, CursorsOverAndBesideTheImage) {
  TMyCustomImage v;
  TRecordingHost host;
  v.SetHost(&host);
  ShowPicture(v, 20, 20, 60, 60);
  host.Mouse = TPoint(10, 10);
  v.SetImgCursor(crCross);
  ASSERT_FALSE(host.Shown.empty());
  EXPECT_EQ(host.Shown.back(), crCross);
  host.Mouse = TPoint(50, 50);
  v.SetDefaultCursor(crHandPoint);
  EXPECT_EQ(host.Shown.back(), crHandPoint);
  // The position passed in decides, not host.Mouse, which is still at (50, 50) beside the image.
  v.MouseMove(TShiftState(), 9, 9);
  EXPECT_EQ(v.Cursor(), crCross);
  DispatchMouseMove(v, TShiftState(), 3, 3);
  EXPECT_EQ(v.Cursor(), crHandPoint);
  // Not shown, or the mouse outside: the cursor is left alone.
  host.Showing = false;
  const size_t n = host.Shown.size();
  v.SetImgCursor(crIBeam);
  EXPECT_EQ(host.Shown.size(), n);
  std::string log;
  v.OnMouseDown = [&](TMyCustomImage&, TMouseButton b, TShiftState s, int x, int y) {
    log += std::to_string(int(b)) + (s.Contains(ssShift) ? "S" : "") + std::to_string(x) + "," + std::to_string(y);
  };
  DispatchMouseDown(v, mbRight, TShiftState{ssShift}, 4, 5);
  // Button number 1 for mbRight, S for the shift key, then the position.
  EXPECT_EQ(log, "1S4,5");
  v.SetHost(nullptr);
}

TEST(MyCustomImage, PictureSizeChangeRelaysOutOnNextPaint) {
  TMyCustomImage v;
  ShowPicture(v, 20, 20, 100, 100);
  EXPECT_EQ(v.HorzRange(), 36);
  NewPicture(v.Picture, 50, 40, clBlue);
  v.PictureChanged();
  EXPECT_TRUE(v.LayoutPending());
  // The range still belongs to the old picture, 20 + 16; code that needs the new one has to wait
  // for the paint.
  EXPECT_EQ(v.HorzRange(), 36);
  v.Invalidate();
  v.PaintPending();
  EXPECT_FALSE(v.LayoutPending());
  EXPECT_EQ(v.HorzRange(), 66);
  EXPECT_EQ(v.VertRange(), 56);
  // Outside the old picture, which ended at 27, and inside the new one, so both layout and pixels
  // are new.
  EXPECT_EQ(At(v, 50, 40), clBlue);
}

TEST(MyCustomImage, OptimizeModeChoosesHalftone) {
  TMyCustomImage v;
  ShowPicture(v, 100, 100, 100, 100);
  struct Case {
    TOptimizeMode mode;
    double zoom;
    bool halftone;
  };
  // The first two cases share zoom 0.5, so the flag has to follow the mode even when the factor
  // stays the same.
  for (const Case& c : {Case{omNone, 0.5, false}, Case{omReduction, 0.5, true}, Case{omReduction, 2, false},
                        Case{omAllways, 2, true}}) {
    v.SetOptimizeMode(c.mode);
    v.SetZoom(c.zoom);
    EXPECT_EQ(v.ZoomEngine().Halftone, c.halftone) << int(c.mode) << " " << c.zoom;
  }
}
