// The layered document in its window: real presses, moves and keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "QtTestSupport.h"
#include "document/MyImageLayered.h"
#include "document/ui/ImageViewWidget.h"

namespace {

TBitmap Solid(int W, int H, TColor C) {
  TBitmap B(W, H, pf24bit);
  B.FillColor(C);
  return B;
}

TColor Rgb(const QImage& image, int x, int y) {
  const QColor c = image.pixelColor(x, y);
  return RGB(c.red(), c.green(), c.blue());
}

// A 300 x 200 white canvas with a half-transparent background corner, a blue
// 60 x 40 layer at (50, 40) with a shadow, in layer-move mode.
std::unique_ptr<TMyImageLayered> Document() {
  auto Doc = std::make_unique<TMyImageLayered>();
  TBitmap Mask = Solid(300, 200, clBlack);
  for (int y = 0; y < 60; ++y)
    for (int x = 200; x < 300; ++x) Mask.SetPixel(x, y, clWhite);
  Doc->NewFromBitmap(Solid(300, 200, clWhite), &Mask, "fond");
  Doc->AddBitmapLayer(Solid(60, 40, clBlue), nullptr, "calque", 100, TPoint(50, 40));
  TShadowParams& S = Doc->GetActiveLayer()->ShadowParams;
  S.Enabled = 1;
  S.DX = 6;
  S.DY = 6;
  S.Blur = 3;
  Doc->SelectionMode = smMoveLayer;
  return Doc;
}

}  // namespace

TEST(LayeredView, DraggingALayerWithTheMouseAndEscape) {
  TImageViewWidget w(Document());
  auto& Doc = static_cast<TMyImageLayered&>(w.View());
  std::vector<int> Stages;
  Doc.OnLayerMove = [&](TMyImageLayered&, uint8_t Stage) { Stages.push_back(Stage); };
  w.resize(360, 260);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  QApplication::processEvents();
  QWidget* vp = w.viewport();
  // The image starts at the margin: canvas (x, y) is viewport (x + 8, y + 8).
  EXPECT_EQ(Rgb(vp->grab().toImage(), 8 + 60, 8 + 50), clBlue);
  const QImage Before = vp->grab().toImage();
  EXPECT_EQ(Rgb(Before, 8 + 296, 8 + 10), TColor(0xC3C3C3));  // the checkerboard shows in the corner

  QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, QPoint(8 + 60, 8 + 50));
  QTest::mouseMove(vp, QPoint(8 + 61, 8 + 50));
  QTest::mouseMove(vp, QPoint(8 + 100, 8 + 80));
  QApplication::processEvents();
  EXPECT_EQ(Doc.GetActiveLayer()->Position, TPoint(90, 70));
  const QImage Dragged = vp->grab().toImage();
  SaveScreen(&w, "layered-view-dragging");
  EXPECT_EQ(Rgb(Dragged, 8 + 95, 8 + 75), clBlue);
  EXPECT_EQ(Rgb(Dragged, 8 + 60, 8 + 50), clWhite);
  // Shift held: the larger distance wins.
  QTest::keyPress(vp, Qt::Key_Shift, Qt::ShiftModifier);
  EXPECT_EQ(Doc.GetActiveLayer()->Position, TPoint(90, 40));
  QTest::keyRelease(vp, Qt::Key_Shift, Qt::NoModifier);
  EXPECT_EQ(Doc.GetActiveLayer()->Position, TPoint(90, 70));
  QTest::keyClick(vp, Qt::Key_Escape);
  EXPECT_EQ(Doc.GetActiveLayer()->Position, TPoint(50, 40));
  QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, QPoint(8 + 100, 8 + 80));
  EXPECT_EQ(Stages, (std::vector<int>{0, 1, 1, 1, 1, 2}));
  QApplication::processEvents();
  EXPECT_EQ(Rgb(vp->grab().toImage(), 8 + 60, 8 + 50), clBlue);

  // A real drag to the end, then a nudge with the keyboard.
  Stages.clear();
  QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, QPoint(8 + 60, 8 + 50));
  QTest::mouseMove(vp, QPoint(8 + 62, 8 + 50));
  QTest::mouseMove(vp, QPoint(8 + 80, 8 + 60));
  QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, QPoint(8 + 80, 8 + 60));
  EXPECT_EQ(Doc.GetActiveLayer()->Position, TPoint(70, 50));
  EXPECT_EQ(Stages, (std::vector<int>{0, 1, 3, 2}));
  Doc.KeyScroll = false;
  QTest::keyClick(vp, Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(Doc.GetActiveLayer()->Position, TPoint(78, 50));
  QApplication::processEvents();
  const QImage After = vp->grab().toImage();
  SaveScreen(&w, "layered-view-moved");
  EXPECT_EQ(Rgb(After, 8 + 80, 8 + 55), clBlue);
  // The shadow is back once the drag is over: darker right of and below the layer.
  EXPECT_NE(Rgb(After, 8 + 78 + 62, 8 + 50 + 42), clWhite);
}

TEST(LayeredView, ArrowKeysScrollTheView) {
  TImageViewWidget w(Document());
  w.resize(200, 150);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  TMyImageLayered& Doc = static_cast<TMyImageLayered&>(w.View());
  Doc.SelectionMode = smShape;
  QTest::keyClick(w.viewport(), Qt::Key_Right);
  EXPECT_EQ(Doc.HorzPosition(), 3);
  QTest::keyClick(w.viewport(), Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(Doc.VertPosition(), 24);
}
