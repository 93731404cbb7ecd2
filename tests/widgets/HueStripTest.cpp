// The hue strip: its columns run through the hues, and a press anywhere on
// it, the last pixel included, gives a hue of the wheel.
#include "widgets/HueStrip.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include "QtTestSupport.h"
#include "platform/qt/Controls.h"

TEST(HueStrip, TheRightEndGivesAtMost359) {
  // 284 designed pixels at 144 dots per inch: 426.
  for (int W : {360, 361, 426, 719}) {
    SCOPED_TRACE(W);
    EXPECT_EQ(THueStrip::HueAt(0, W), 0);
    EXPECT_EQ(THueStrip::HueAt(W - 1, W), 359);
    // Fractional positions of scaled screens, and past the end.
    EXPECT_EQ(THueStrip::HueAt(W - 0.25, W), 359);
    EXPECT_EQ(THueStrip::HueAt(W, W), 359);
    EXPECT_EQ(THueStrip::HueAt(-1, W), 0);
  }
  EXPECT_EQ(THueStrip::HueAt(359, 360), 359);
  EXPECT_EQ(THueStrip::HueAt(180, 360), 180);
  EXPECT_EQ(THueStrip::HueAt(360, 720), 180);
  EXPECT_EQ(THueStrip::HueAt(5, 0), 0);
}

TEST(HueStrip, APressSetsTheHueUnderItAndTheColumnsShowTheHues) {
  QWidget Host;
  Host.resize(380, 40);
  auto* Strip = new THueStrip(&Host, "ImgDegrade");
  Strip->setGeometry(10, 10, 361, 18);
  Host.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Host));
  int Hue = -1;
  Strip->OnHue = [&](int H) { Hue = H; };
  QTest::mousePress(Strip, Qt::LeftButton, {}, QPoint(360, 9));
  EXPECT_EQ(Hue, 359);
  QTest::mousePress(Strip, Qt::LeftButton, {}, QPoint(0, 9));
  EXPECT_EQ(Hue, 0);
  Hue = -1;
  QTest::mousePress(Strip, Qt::RightButton, {}, QPoint(100, 9));
  EXPECT_EQ(Hue, -1);
  const QImage Shot = Strip->grab().toImage();
  EXPECT_EQ(Shot.pixelColor(0, 9), QColor(255, 0, 0));
  EXPECT_EQ(Shot.pixelColor(120, 9).green(), 255);  // hue 119: green fully on
  EXPECT_EQ(Shot.pixelColor(240, 9).blue(), 255);
  SaveScreen(&Host, "HueStrip");
}
