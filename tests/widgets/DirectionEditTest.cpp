/*
 * Checks a control that shows directions as dots on a circle: where the dots lie, how keys and
 * clicks move the chosen one, which values the setters refuse and how the dots are painted. At a
 * size of 49 by 49 the centre is (24, 24), the circle radius 18 and the dot radius 6; the pixel
 * positions used here follow from these.
 */
#include "widgets/DirectionEdit.h"

#include <gtest/gtest.h>

#include "ControlsTestUtil.h"
#include "QtTestSupport.h"
#include "raster/pixels/ColorUtils.h"

using namespace controls_test;

TEST(DirectionEdit, GeometryOfTheDots) {
  auto host = ShownHost();
  auto* d = new TDirectionEdit(host.get(), "Dir");
  EXPECT_EQ(d->size(), QSize(54, 54));
  EXPECT_EQ(d->ItemCount(), 8);
  d->resize(49, 49);
  EXPECT_EQ(d->CircleRadius(), 18);
  EXPECT_EQ(d->Centre(), QPoint(24, 24));
  // A dot's rectangle is its centre plus and minus 6, with an exclusive far edge: dot 0 has its
  // centre at (24, 24 - 18) = (24, 6), which gives 18 to 31 across and 0 to 13 down.
  EXPECT_EQ(d->DotRect(0), TRect(18, 0, 31, 13));   // the top
  EXPECT_EQ(d->DotRect(2), TRect(36, 18, 49, 31));  // the right
  EXPECT_EQ(d->DotRect(4), TRect(18, 36, 31, 49));  // the bottom
  d->SetDirection(2);
  // Direction 2 of 8 is 2 * 360 / 8 = 90 degrees, counted clockwise from the top.
  EXPECT_DOUBLE_EQ(d->AngleDegree(), 90);
  EXPECT_DOUBLE_EQ(d->AngleRadian(), M_PI / 2);
  d->resize(80, 49);  // a wide control keeps the circle in its left square
  EXPECT_EQ(d->Centre(), QPoint(24, 24));
}

TEST(DirectionEdit, KeysWrapAround) {
  auto host = ShownHost();
  auto* d = new TDirectionEdit(host.get(), "Dir");
  d->show();
  d->setFocus();
  int changes = 0;
  d->OnChange = [&] { ++changes; };
  for (int count : {8, 12}) {
    d->SetItemCount(count);
    d->SetDirection(count - 1);
    QTest::keyClick(d, Qt::Key_Right);
    EXPECT_EQ(d->Direction(), 0);
    QTest::keyClick(d, Qt::Key_Left);
    EXPECT_EQ(d->Direction(), count - 1);
    QTest::keyClick(d, Qt::Key_Down);
    EXPECT_EQ(d->Direction(), 0);
    QTest::keyClick(d, Qt::Key_Up);
    EXPECT_EQ(d->Direction(), count - 1);
  }
  EXPECT_GT(changes, 0);
}

TEST(DirectionEdit, SettersIgnoreBadValues) {
  auto host = ShownHost();
  auto* d = new TDirectionEdit(host.get(), "Dir");
  int changes = 0;
  d->OnChange = [&] { ++changes; };
  d->SetDirection(8);
  d->SetDirection(-1);
  EXPECT_EQ(d->Direction(), 0);
  EXPECT_EQ(changes, 0);
  d->SetItemCount(6);
  d->SetSymmetry(true);
  EXPECT_FALSE(d->Symmetry());
  d->SetItemCount(8);
  d->SetSymmetry(true);
  d->SetDirection(1);
  // With symmetry the opposite dot is active too: 1 + 8 / 2 = 5.
  EXPECT_TRUE(d->DotActive(1));
  EXPECT_TRUE(d->DotActive(5));
  EXPECT_FALSE(d->DotActive(0));
  for (int bad : {2, 34}) {
    d->SetItemCount(bad);
    EXPECT_EQ(d->ItemCount(), 8);
  }
  changes = 0;
  // The new count sets the direction back to 0 and drops symmetry, and together this is reported
  // as one change.
  d->SetItemCount(12);
  EXPECT_EQ(d->Direction(), 0);
  EXPECT_FALSE(d->Symmetry());
  EXPECT_EQ(changes, 1);
  // 2 and 21 are refused and leave the radius at 6; 20 is still accepted.
  d->SetItemRadius(2);
  d->SetItemRadius(21);
  EXPECT_EQ(d->ItemRadius(), 6);
  d->SetItemRadius(20);
  EXPECT_EQ(d->ItemRadius(), 20);
  d->RestoreRememberedText("3", true);
  EXPECT_EQ(d->Direction(), 3);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(d->RememberedText(), "3");
}

TEST(DirectionEdit, ClicksAndPaintedDots) {
  auto host = ShownHost();
  auto* d = new TDirectionEdit(host.get(), "Dir");
  d->resize(49, 49);
  d->SetActiveColor(39423);
  d->SetSymmetry(true);
  d->show();
  // (42, 24) is the centre of dot 2, 18 pixels right of the middle; with symmetry dot 6 at (6, 24)
  // lights up as well.
  QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(42, 24));
  EXPECT_EQ(d->Direction(), 2);
  EXPECT_TRUE(d->hasFocus());
  QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(24, 24));  // between the dots
  EXPECT_EQ(d->Direction(), 2);
  const QImage img = d->grab().toImage();
  // The active dots carry the highlight at their centre; the others are plain.
  const QColor centre = img.pixelColor(42, 24), opposite = img.pixelColor(6, 24), idle = img.pixelColor(24, 6);
  const TColor hi = MixColors(39423, clWhite, 77);
  EXPECT_EQ(centre, QColor(GetRValue(hi), GetGValue(hi), GetBValue(hi)));
  EXPECT_EQ(opposite, centre);
  EXPECT_EQ(idle, QColor(255, 255, 255));
  EXPECT_EQ(img.pixelColor(42, 21).red(), 255);  // orange around the highlight
  EXPECT_LT(img.pixelColor(42, 21).blue(), 200);
  SaveScreen(d, "controls_direction");
  d->setEnabled(false);
  const QImage off = d->grab().toImage();
  EXPECT_EQ(off.pixelColor(42, 24), off.pixelColor(1, 1));  // only outlines when disabled
  SaveScreen(d, "controls_direction_disabled");
}
