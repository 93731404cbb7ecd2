/*
 * Exercises a slider whose thumbs keep their order: each one moves only between its neighbours,
 * and the outer ones stop at the minimum and maximum. Positions change through SetThumbPosition,
 * the mouse or the keyboard, and OnChange reports the thumb with a mode naming which of these it
 * was. Most pixel tests use a width of 117, where one pixel equals one value. The choice between
 * coinciding thumbs depends on SliderHitFromFirst, which all sliders share, so tests set it before
 * a press that relies on it.
 */
#include "widgets/MultiThumbSlider.h"

#include <gtest/gtest.h>

#include "ControlsTestUtil.h"
#include "QtTestSupport.h"

using namespace controls_test;

namespace {
struct TRecord {
  std::vector<std::pair<int, TChangeMode>> Events;
};
}  // namespace

TEST(MySlider, NeighboursAndBounds) {
  auto host = ShownHost();
  auto* s = new TMySlider(host.get(), "Slider");
  EXPECT_EQ(s->size(), QSize(150, 12));
  s->AddThumb(10, clBlack, clBlack);
  s->AddThumb(50, clBlack, clGray);
  s->AddThumb(90, clBlack, clWhite);
  // Adding a thumb makes it the current one.
  EXPECT_EQ(s->CurrentThumb(), 2);
  TRecord rec;
  s->OnChange = [&](int i, TChangeMode m) { rec.Events.push_back({i, m}); };
  // The cases build on each other, starting from 10, 50 and 90. Thumb 1 stops at 90, then at 10;
  // thumb 2 goes to the maximum 100 and thumb 0 to the minimum 0, which leaves thumb 1 free to
  // take 60.
  const struct {
    int Index, Value, Expected;
  } cases[] = {{1, 95, 90}, {1, 5, 10}, {2, 150, 100}, {0, -20, 0}, {1, 60, 60}};
  for (const auto& c : cases) {
    s->SetThumbPosition(c.Index, c.Value);
    EXPECT_EQ(s->GetThumbPosition(c.Index), c.Expected) << c.Index << " " << c.Value;
  }
  const size_t n = rec.Events.size();
  s->SetThumbPosition(1, 60);  // its own position: no event
  EXPECT_EQ(rec.Events.size(), n);
  EXPECT_EQ(s->GetThumbPosition(-1), 0);
  EXPECT_EQ(s->GetThumbPosition(3), 0);
  s->SetThumbPosition(7, 3);  // out of range: nothing
  // The hook changes the value through its reference before the limits are applied, so it cannot
  // push a thumb past its neighbour.
  s->OnBeforeChange = [](int, int& v) { v = v * 10; };
  s->SetThumbPosition(1, 50);  // 500, still stopped by the next thumb
  EXPECT_EQ(s->GetThumbPosition(1), 100);
}

TEST(MySlider, MinMaxAndCursorSize) {
  auto host = ShownHost();
  auto* s = new TMySlider(host.get(), "Slider");
  s->AddThumb(80, clBlack, clWhite);
  int events = 0;
  s->OnChange = [&](int, TChangeMode) { ++events; };
  s->SetMin(100);
  // A minimum equal to or above the maximum of 100 is ignored, not clamped.
  s->SetMin(200);
  EXPECT_EQ(s->Min(), 0);
  // Lowering the maximum pulls the thumb from 80 to 50 but raises no event. The -5 below lies
  // under the minimum and is ignored.
  s->SetMax(50);
  EXPECT_EQ(s->GetThumbPosition(0), 50);
  EXPECT_EQ(events, 0);
  s->SetMax(-5);
  EXPECT_EQ(s->Max(), 50);
  s->SetCursorSize(2);
  EXPECT_EQ(s->CursorSize(), 4);
  s->SetCursorSize(30);
  EXPECT_EQ(s->CursorSize(), 20);
  s->SetOrientation(soVertical);
  // The cursor size is held between 4 and 20. The thickness is 3 + size + 1, so 24 here, and 12
  // for the default size of 8.
  EXPECT_EQ(s->size(), QSize(3 + 20 + 1, 150));
}

TEST(MySlider, PixelsAndValues) {
  auto host = ShownHost();
  auto* s = new TMySlider(host.get(), "Slider");
  // The ends take 2 * 8 + 1 = 17 pixels, which leaves 100 for the values 0 to 100. Value 37 thus
  // lies at x = 8 + 37 = 45.
  s->resize(2 * 8 + 1 + 100, 12);  // one pixel per value
  EXPECT_EQ(s->ValueToPoint(0), QPoint(8, 3));
  EXPECT_EQ(s->ValueToPoint(37), QPoint(45, 3));
  EXPECT_EQ(s->PointToValue(45, 0), 37);
  s->SetBarPosition(bpBottomRight);
  EXPECT_EQ(s->ValueToPoint(37), QPoint(45, 0));
  // A track too short: everything sits at the minimum, no division by zero.
  for (int w : {17, 10, 0}) {
    // A width of 17 leaves a track of length 0, and the smaller ones a negative length.
    s->resize(w, 12);
    EXPECT_EQ(s->PointToValue(5, 0), 0) << w;
    EXPECT_EQ(s->ValueToPoint(100).x(), 8) << w;
  }
}

TEST(MySlider, ModesOfTheEvents) {
  auto host = ShownHost();
  auto* s = new TMySlider(host.get(), "Slider");
  s->resize(117, 12);
  s->show();
  s->AddThumb(20, clBlack, clRed);
  s->AddThumb(60, clBlack, clBlue);
  TRecord rec;
  bool nested = true;
  s->OnChange = [&](int i, TChangeMode m) {
    rec.Events.push_back({i, m});
    if (m == cmMouse && nested) {
      nested = false;
      // Moves another thumb from inside the handler during a drag. That event must carry
      // cmProperty although the outer one is cmMouse; the flag keeps this to a single time.
      s->SetThumbPosition(1, 70);
    }
  };
  SliderHitFromFirst = false;
  // Drag thumb 0 (its rectangle lies below the track point).
  QTest::mousePress(s, Qt::LeftButton, {}, QPoint(8 + 20, 6));
  EXPECT_TRUE(s->hasFocus());
  // Ten pixels to the right are ten values, so thumb 0 goes from 20 to 30.
  QTest::mouseMove(s, QPoint(8 + 30, 6));
  QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(8 + 30, 6));
  EXPECT_EQ(s->GetThumbPosition(0), 30);
  ASSERT_EQ(rec.Events.size(), 2u);
  EXPECT_EQ(rec.Events[0], std::make_pair(0, cmMouse));
  EXPECT_EQ(rec.Events[1], std::make_pair(1, cmProperty));  // set from inside the handler
  EXPECT_EQ(s->CurrentThumb(), 1);
  rec.Events.clear();
  // Each key starts from the previous result, beginning at 70. Arrows step by 1 and pages by 8,
  // with Up lowering the value but PageUp raising it. Home stops at 30, where thumb 0 stands, not
  // at 0.
  const struct {
    Qt::Key Key;
    int Expected;
  } keys[] = {{Qt::Key_Right, 71}, {Qt::Key_Up, 70}, {Qt::Key_PageUp, 78}, {Qt::Key_PageDown, 70},
              {Qt::Key_End, 100}, {Qt::Key_Home, 30}, {Qt::Key_Down, 31}};
  for (const auto& k : keys) {
    QTest::keyClick(s, k.Key);
    EXPECT_EQ(s->GetThumbPosition(1), k.Expected) << k.Key;
    EXPECT_EQ(rec.Events.back().second, cmKey);
  }
  s->SetThumbPosition(1, 50);
  EXPECT_EQ(rec.Events.back().second, cmProperty);
  SaveScreen(s, "controls_slider");
}

TEST(MySlider, CoincidingThumbsAlternate) {
  auto host = ShownHost();
  auto* a = new TMySlider(host.get(), "A");
  auto* b = new TMySlider(host.get(), "B");
  b->move(0, 30);
  a->resize(117, 12);
  a->show();
  b->show();
  a->AddThumb(40, clBlack, clRed);
  a->AddThumb(40, clBlack, clBlue);
  b->AddThumb(40, clBlack, clRed);
  SliderHitFromFirst = false;
  EXPECT_EQ(a->ThumbAt(48, 6), 0);  // the first press after start-up picks the lower
  EXPECT_EQ(a->ThumbAt(48, 6), 1);
  EXPECT_EQ(a->ThumbAt(48, 6), 0);
  // After the 0 above, slider a would return 1 next; this call flips the shared direction once
  // more, so it returns 0 again.
  b->ThumbAt(0, 0);  // another slider turns the shared direction too
  EXPECT_EQ(a->ThumbAt(48, 6), 0);
  EXPECT_EQ(a->ThumbAt(300, 6), -1);
  // A press on a thumb alone does not make it current.
  a->SetCurrentThumb(1);
  SliderHitFromFirst = false;
  QTest::mouseClick(a, Qt::LeftButton, {}, QPoint(48, 6));
  EXPECT_EQ(a->CurrentThumb(), 1);
  // Dragging the lower of two coinciding thumbs upward stops at the other.
  SliderHitFromFirst = false;
  // The press picks thumb 0. Its target of 80 - 8 = 72 lies beyond thumb 1, which also stands at
  // 40, so it cannot move.
  QTest::mousePress(a, Qt::LeftButton, {}, QPoint(48, 6));
  QTest::mouseMove(a, QPoint(80, 6));
  QTest::mouseRelease(a, Qt::LeftButton, {}, QPoint(80, 6));
  EXPECT_EQ(a->GetThumbPosition(0), 40);
}
