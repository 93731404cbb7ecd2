/*
 * Shows a scrolling image widget on screen, feeds it scroll bar, wheel, mouse and zoom input, and
 * checks that the widget and the view inside it agree on positions, client size, cursor and
 * pixels. A picture from TransparentView goes into a TImageViewWidget, which is sized and shown
 * through Settle before View() hands out the inner view for checking. Results are read from the
 * view's own numbers and from grabs of the viewport. Paints are queued, so processEvents has to
 * run between an input and the grab that should show it.
 */
#include "document/ui/ImageViewWidget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "QtTestSupport.h"

namespace {

// A transparent picture (white is the key) with opaque blue bars, so the grab
// shows both the checkerboard and the picture.
std::unique_ptr<TMyCustomImage> TransparentView(int w, int h) {
  auto v = std::make_unique<TMyCustomImage>();
  v->Picture = TBitmap(w, h, pf24bit);
  v->Picture.FillColor(clWhite);
  TCanvas& c = v->Picture.Canvas();
  c.Brush.Color = clBlue;
  // The bars cover columns 40 to 59, 120 to 139 and so on, since the right edge of a filled TRect
  // is exclusive. The scroll test finds them again with px % 80.
  for (int x = 40; x < w; x += 80) c.FillRect(TRect(x, 0, x + 20, h));
  v->Picture.SetTransparentColor(clWhite);
  v->Picture.SetTransparent(true);
  v->PictureChanged();
  return v;
}

TColor Rgb(const QImage& image, int x, int y) {
  const QColor c = image.pixelColor(x, y);
  return RGB(c.red(), c.green(), c.blue());
}

void Settle(QWidget& w) {
  w.show();
  // ASSERT_TRUE returns from the function it stands in, which therefore has to return void.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QApplication::processEvents();
}

}  // namespace

TEST(ImageViewWidget, CheckerboardStaysOnThePictureCornerWhileScrolled) {
  TImageViewWidget w(TransparentView(600, 400));
  w.resize(320, 240);
  Settle(w);
  TMyCustomImage& v = w.View();
  // The scroll bars mirror the content.
  EXPECT_EQ(w.horizontalScrollBar()->maximum(), v.HorzMax());
  EXPECT_EQ(w.verticalScrollBar()->maximum(), v.VertMax());
  // The 600 pixel picture plus a margin of 8 on both sides.
  EXPECT_EQ(v.HorzRange(), 616);
  EXPECT_EQ(v.ClientWidth(), w.viewport()->width());
  w.horizontalScrollBar()->setValue(13);
  w.verticalScrollBar()->setValue(7);
  QApplication::processEvents();
  EXPECT_EQ(v.HorzPosition(), 13);
  EXPECT_EQ(v.VertPosition(), 7);
  const QImage grab = w.viewport()->grab().toImage();
  SaveScreen(&w, "image-view-checker-scrolled");
  const TRect I = v.GetImageScreenRect();
  // The margin minus the scroll position gives the corner: 8 - 13 = -5 and 8 - 7 = 1. The size
  // stays 600 x 400.
  EXPECT_EQ(I, TRect(-5, 1, 595, 401));
  const TRect vis = v.GetVisibleImageRect();
  int checked = 0;
  for (int y = vis.Top; y < vis.Bottom; ++y)
    for (int x = vis.Left; x < vis.Right; ++x) {
      const int px = x - I.Left;
      if (px % 80 >= 40 && px % 80 < 60) {
        ASSERT_EQ(Rgb(grab, x, y), clBlue) << x << "," << y;
        continue;
      }
      // Squares are 4 pixels wide and grey where both halves agree. Picture pixel (0, 0) is grey,
      // while (5, 0) is white because 5 % 8 is in the second half and 0 is in the first.
      const bool grey = ((px % 8) < 4) == (((y - I.Top) % 8) < 4);
      ASSERT_EQ(Rgb(grab, x, y), grey ? 0xC3C3C3 : clWhite) << x << "," << y;
      ++checked;
    }
  // Keeps the loop from passing on an empty visible rectangle, where nothing would be compared.
  EXPECT_GT(checked, 10000);
  // Above the picture, the margin in the background colour.
  EXPECT_EQ(Rgb(grab, 100, 0), ColorToRGB(clBtnFace));
}

TEST(ImageViewWidget, ScreenShowsTheBufferAfterScrollsAndWheel) {
  TImageViewWidget w(TransparentView(900, 700));
  w.resize(300, 220);
  Settle(w);
  TMyCustomImage& v = w.View();
  int scrolls = 0;
  // Counts finished scrolls only; other stages add 0.
  v.OnScroll = [&](TMyCustomImage&, TImageScrollStage s) { scrolls += s == isEnd; };
  QPoint centre = w.viewport()->rect().center();
  // An angle delta of -120 is one wheel notch towards the user, which scrolls down.
  QWheelEvent wheel(centre, w.viewport()->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(w.viewport(), &wheel);
  QApplication::processEvents();
  EXPECT_GT(v.VertPosition(), 0);
  EXPECT_EQ(v.VertPosition(), w.verticalScrollBar()->value());
  EXPECT_EQ(scrolls, 1);
  v.ScrollBy(37, 11);
  EXPECT_EQ(w.horizontalScrollBar()->value(), 37);
  EXPECT_EQ(scrolls, 2);
  QApplication::processEvents();
  // What the screen shows is the buffer, which equals a fresh drawing.
  const QImage grab = w.viewport()->grab().toImage();
  // The reference view gets its client size before the scroll, because the reachable positions
  // depend on that size. It then draws everything anew at the same position.
  TMyCustomImage fresh;
  fresh.Picture = v.Picture;
  fresh.PictureChanged();
  fresh.SetClientSize(v.ClientWidth(), v.ClientHeight());
  fresh.PaintPending();
  fresh.UserScroll(v.HorzPosition(), v.VertPosition());
  fresh.Repaint();
  for (int y = 0; y < v.ClientHeight(); y += 3)
    for (int x = 0; x < v.ClientWidth(); x += 3)
      ASSERT_EQ(Rgb(grab, x, y), fresh.ScreenBuffer().GetPixel(x, y)) << x << "," << y;
}

TEST(ImageViewWidget, MouseReachesTheViewAndPicksTheCursor) {
  TImageViewWidget w(TransparentView(100, 80));
  w.resize(300, 220);
  Settle(w);
  TMyCustomImage& v = w.View();
  // The 100 x 80 picture covers viewport columns 8 to 107 and rows 8 to 87, so (20, 20) lies on it
  // and (200, 150) beside it.
  v.SetImgCursor(crCross);
  v.SetDefaultCursor(crSizeAll);
  std::vector<TPoint> downs;
  v.OnMouseDown = [&](TMyCustomImage&, TMouseButton b, TShiftState s, int x, int y) {
    if (b == mbLeft && s.Contains(ssCtrl)) downs.push_back(TPoint(x, y));
  };
  QTest::mouseMove(w.viewport(), QPoint(20, 20));
  EXPECT_EQ(w.viewport()->cursor().shape(), Qt::CrossCursor);
  QTest::mouseMove(w.viewport(), QPoint(200, 150));
  EXPECT_EQ(w.viewport()->cursor().shape(), Qt::SizeAllCursor);
  QTest::mouseClick(w.viewport(), Qt::LeftButton, Qt::ControlModifier, QPoint(30, 40));
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0], TPoint(30, 40));
  EXPECT_EQ(v.ScreenToImagePoint(downs[0]), TPoint(22, 32));
}

TEST(ImageViewWidget, FitToWindowDropsTheScrollBars) {
  TImageViewWidget w(TransparentView(900, 600));
  w.resize(320, 240);
  Settle(w);
  TMyCustomImage& v = w.View();
  EXPECT_TRUE(w.horizontalScrollBar()->isVisible());
  v.FitToWindow();
  QApplication::processEvents();
  EXPECT_FALSE(w.horizontalScrollBar()->isVisible());
  EXPECT_FALSE(w.verticalScrollBar()->isVisible());
  EXPECT_EQ(v.ClientWidth(), w.viewport()->width());
  // The width is the tighter limit: 900 x 600 scaled to the window's width needs less height than
  // is available. The 16 are the two side margins.
  EXPECT_EQ(v.ZoomEngine().ZoomedWidth(), v.ClientWidth() - 16);
  EXPECT_LE(v.HorzRange(), v.ClientWidth());
  EXPECT_LE(v.VertRange(), v.ClientHeight());
  SaveScreen(&w, "image-view-fitted");
}
