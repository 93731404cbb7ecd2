// The live selection in the view's window: real timers, presses, moves and keys.
#include <gtest/gtest.h>

#include <QScrollBar>

#include "../ViewFixtures.h"
#include "QtTestSupport.h"
#include "ViewInput.h"
#include "document/MyImageLayered.h"

namespace {

// Drives a selection control through real input and checks its rectangle, reported stages, cursors
// and painted pixels. PictureView builds a two-coloured picture, which TSelectionWindow puts in a
// shown widget with the control on top. Presses and moves enter through TViewInput at viewport
// positions, while SelectionRect answers in image coordinates, 8 less on both axes at zoom 1
// without scrolling. Stage numbers collect in Stages, so a test that checks them must clear out
// what its own setup adds. The last test builds its own window, because it needs a layered
// document big enough to scroll.
std::unique_ptr<TMyImage> PictureView() {
  auto V = std::make_unique<TMyImage>();
  V->Picture = TBitmap(300, 200, pf24bit);
  V->Picture.FillColor(0xB0B0B0);
  V->Picture.Canvas().Brush.Color = 0x3060C0;
  V->Picture.Canvas().FillRect(TRect(0, 100, 300, 200));
  V->PictureChanged();
  V->SelectionMode = smShape;
  return V;
}

// A 300 x 200 picture (image at viewport (8, 8)) with a selection at
// (50, 50, 150, 110) in image coordinates, shown; keys go to the selection.
struct TSelectionWindow {
  // Declaration order matters: V, Sel, In and Keys are all built from W, so W must come first, and
  // it is destroyed last.
  TImageViewWidget W{PictureView()};
  TMyImage& V = static_cast<TMyImage&>(W.View());
  TSelectionControl Sel{V};
  TViewInput In{W};
  TSelectionKeys Keys{W, Sel};
  std::vector<int> Stages;

  // The handler captures this, so the fixture must not be copied or moved. The exposure check is
  // an EXPECT because the ASSERT macros return from the function, which a constructor does not
  // allow. Clearing Stages last keeps setup notifications out of the tests' counts.
  TSelectionWindow() {
    Sel.OnSelectionChange = [this](TSelectionControl&, int Stage) { Stages.push_back(Stage); };
    Sel.SetSelectionRect(TRect(50, 50, 150, 110));
    W.resize(360, 260);
    W.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&W));
    Sel.SetVisible(true);
    Stages.clear();
    QApplication::processEvents();
  }
  Qt::CursorShape Cursor() const { return W.viewport()->cursor().shape(); }
  // Results depend on the whole distance from From to To; the one-pixel first move takes nothing
  // off it. From (100, 90) to (130, 100) shifts a selection by exactly (30, 10).
  void Drag(QPoint From, QPoint To, Qt::KeyboardModifiers M = {}) {
    In.Press(From.x(), From.y(), M);
    In.Move(From.x() + 1, From.y() + 1, M);
    In.Move(To.x(), To.y(), M);
    In.Release(To.x(), To.y(), M);
  }
};

// Neighbouring points always differ, since x steps by one or wraps from 96 to 0. The remainders
// keep x in 0..96 and y in 0..60, which is why Bounds can be fixed whatever Count is.
TPointsDataEx Ring(int Count) {
  TPointsDataEx D;
  for (int i = 0; i < Count; ++i) D.Points.emplace_back(i % 97, (i * 7) % 61);
  D.Bounds = TRect(0, 0, 96, 60);
  return D;
}

}  // namespace

TEST(SelectionWindow, TheAntsMarchOnTheTimerAtTheSpeedOfTheirSize) {
  TSelectionWindow S;
  SaveScreen(&S.W, "selection-ants");
  // 737 and 738 points sit on either side of a speed threshold: one more point doubles the
  // interval from 112 to 224 ms and raises the step from 2 to 3.
  struct Case {
    int points, interval, step;
  } Cases[] = {{737, 112, 2}, {738, 224, 3}, {40000, 560, 4}};
  S.Sel.SetShape(ssPolygon);
  for (const Case& c : Cases) {
    S.Sel.Outline.LoadFromPointsData(Ring(c.points));
    // Loading new points is followed by an explicit UpdateTimer, which picks interval and step for
    // the new outline size.
    S.Sel.UpdateTimer();
    EXPECT_EQ(S.Sel.AntTimer().Interval, c.interval);
    EXPECT_EQ(AntPhaseStep, c.step);
    const int Phase = S.Sel.Outline.AntPhase;
    // Waiting up to five intervals tolerates a late tick on a busy machine, 2800 ms in the slowest
    // case.
    QTRY_VERIFY_WITH_TIMEOUT(S.Sel.Outline.AntPhase != Phase, 5 * c.interval);
  }
  // Locked while a shape is drawn, the phase stays.
  S.Sel.LockAnimation(true);
  QApplication::processEvents();
  const int Phase = S.Sel.Outline.AntPhase;
  QTest::qWait(250);
  EXPECT_EQ(S.Sel.Outline.AntPhase, Phase);
  S.Sel.LockAnimation(false);
  // AntPhaseStep is global and outlives this window, so the 4 left by the largest ring would
  // otherwise carry over into later tests.
  AntPhaseStep = 2;
}

TEST(SelectionWindow, GripZonesShowTheirCursors) {
  TSelectionWindow S;
  // Right and bottom are exclusive, so 157 and 117 are the last column and row inside the control.
  // Corners, edges, the interior and a point outside are each probed.
  struct Case {
    QPoint at;  // viewport; the control covers (58, 58)-(158, 118)
    Qt::CursorShape cursor;
  } Cases[] = {{{58, 58}, Qt::SizeFDiagCursor}, {{100, 59}, Qt::SizeVerCursor},  {{157, 60}, Qt::SizeBDiagCursor},
               {{156, 90}, Qt::SizeHorCursor},  {{157, 117}, Qt::SizeFDiagCursor}, {{100, 116}, Qt::SizeVerCursor},
               {{59, 116}, Qt::SizeBDiagCursor}, {{60, 90}, Qt::SizeHorCursor},   {{100, 90}, Qt::SizeAllCursor},
               {{30, 30}, Qt::ArrowCursor}};
  for (const Case& c : Cases) {
    S.In.Move(c.at.x(), c.at.y());
    EXPECT_EQ(S.Cursor(), c.cursor) << c.at.x() << "," << c.at.y();
  }
}

// The pointer travels (142, 92), which would put the top-left corner at (192, 142), beyond the
// fixed corner (150, 110). Instead it stops at (142, 102), leaving 8 x 8, and the rectangle never
// flips over.
TEST(SelectionWindow, AGripDraggedPastTheOppositeCornerStopsAtTheMinimumSize) {
  TSelectionWindow S;
  S.In.Press(58, 58);
  S.In.Move(59, 59);
  S.In.Move(200, 150);
  SaveScreen(&S.W, "selection-dragging");
  S.In.Release(200, 150);
  EXPECT_EQ(S.Sel.SelectionRect(), TRect(142, 102, 150, 110));
  EXPECT_EQ(S.Stages.front(), 0);
  EXPECT_EQ(S.Stages.back(), 2);
  QApplication::processEvents();
  SaveScreen(&S.W, "selection-minimum");
}

// The bottom-right grip moves by (20, 40) each time. Free, 100 x 60 becomes 120 x 100; with the
// ratio locked, the width leads and the height is 120 * 60 / 100 = 72, so the bottom is 122. Shift
// inverts KeepAspect, whichever way it is set.
TEST(SelectionWindow, KeepAspectAndShift) {
  TSelectionWindow S;
  S.Sel.KeepAspect = true;
  S.Drag({157, 117}, {177, 157});
  EXPECT_EQ(S.Sel.SelectionRect(), TRect(50, 50, 170, 122));
  S.Sel.SetSelectionRect(TRect(50, 50, 150, 110));
  QApplication::processEvents();
  S.Drag({157, 117}, {177, 157}, Qt::ShiftModifier);
  EXPECT_EQ(S.Sel.SelectionRect(), TRect(50, 50, 170, 150));
  // Shift pressed during the drag locks the ratio again at once.
  S.Sel.KeepAspect = false;
  S.Sel.SetSelectionRect(TRect(50, 50, 150, 110));
  QApplication::processEvents();
  S.In.Press(157, 117);
  S.In.Move(158, 118);
  S.In.Move(177, 157);
  EXPECT_EQ(S.Sel.SelectionRect(), TRect(50, 50, 170, 150));
  // No mouse move follows the key, so the control must recompute the rectangle from the last
  // pointer position by itself.
  QTest::keyPress(S.W.viewport(), Qt::Key_Shift, Qt::ShiftModifier);
  EXPECT_EQ(S.Sel.SelectionRect(), TRect(50, 50, 170, 122));
  QTest::keyRelease(S.W.viewport(), Qt::Key_Shift);
  S.In.Release(177, 157);
  // Shift is up again at the release, so the free size returns.
  EXPECT_EQ(S.Sel.SelectionRect(), TRect(50, 50, 170, 150));
}

// The drag by (40, 30) is undone to the starting rectangle. The button is still down at Escape, so
// the later release must neither move the selection nor report a second stage 2.
TEST(SelectionWindow, EscapeDuringADragReportsStageTwoOnly) {
  TSelectionWindow S;
  const QImage Before = S.W.viewport()->grab().toImage();
  S.In.Press(100, 90);
  S.In.Move(101, 91);
  S.In.Move(140, 120);
  EXPECT_EQ(S.Sel.SelectionRect(), TRect(90, 80, 190, 140));
  S.In.Key(Qt::Key_Escape);
  EXPECT_EQ(S.Sel.SelectionRect(), TRect(50, 50, 150, 110));
  S.In.Release(140, 120);
  EXPECT_EQ(S.Stages, (std::vector<int>{0, 1, 1, 2}));
  QApplication::processEvents();
  EXPECT_EQ(S.W.viewport()->grab().toImage(), Before);
}

// A plain arrow moves by 1 pixel and Shift makes it 8, so the top goes from 50 to 58. Alt moves
// the right edge instead: 11 becomes 12, but going left would leave a width of 0, so that key
// changes and reports nothing.
TEST(SelectionWindow, ArrowKeysNudgeAndAltLeftOnAOnePixelSelectionIsIgnored) {
  TSelectionWindow S;
  S.In.Key(Qt::Key_Right);
  S.In.Key(Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(S.Sel.SelectionRect(), TRect(51, 58, 151, 118));
  S.Sel.SetSelectionRect(TRect(10, 10, 11, 60));
  S.Stages.clear();
  S.In.Key(Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(S.Sel.SelectionRect(), TRect(10, 10, 11, 60));
  EXPECT_TRUE(S.Stages.empty());
  S.In.Key(Qt::Key_Right, Qt::AltModifier);
  EXPECT_EQ(S.Sel.SelectionRect(), TRect(10, 10, 12, 60));
}

// The turn swaps width and height and keeps the top-left corner at (40, 30), so the right edge
// drops from 140 to 80 and the bottom grows from 70 to 130.
TEST(SelectionWindow, AQuarterTurnMakes100By40Into40By100) {
  TSelectionWindow S;
  S.Sel.SetSelectionRect(TRect(40, 30, 140, 70));
  S.Sel.SetShape(ssTriangle1);
  S.Sel.SetShowFrame(true);
  QApplication::processEvents();
  SaveScreen(&S.W, "selection-before-turn");
  S.Sel.TransformShape(2);
  EXPECT_EQ(S.Sel.SelectionRect(), TRect(40, 30, 80, 130));
  EXPECT_EQ(S.Sel.Shape(), ssTriangle2);
  QApplication::processEvents();
  SaveScreen(&S.W, "selection-after-turn");
  // The old place shows the picture again.
  EXPECT_EQ(GrabRgb(S.W.viewport()->grab().toImage(), 8 + 120, 8 + 30), 0xB0B0B0);
}

// Both drags start inside the selection; Passive alone decides who gets them. OnSelection reports
// viewport coordinates, hence (100, 90, 130, 110) exactly as dragged, while the selection stays
// where the first drag left it.
TEST(SelectionWindow, WithPassivePressesReachTheView) {
  TSelectionWindow S;
  std::vector<TSelStep> Steps;
  S.V.OnSelection = [&](TMyImage&, const TRect& R, TSelOption O) { Steps.push_back({R, O}); };
  S.Drag({100, 90}, {130, 100});
  EXPECT_TRUE(Steps.empty());
  EXPECT_EQ(S.Sel.SelectionRect(), TRect(80, 60, 180, 120));
  S.Sel.SetPassive(true);
  S.Drag({100, 90}, {130, 110});
  ASSERT_FALSE(Steps.empty());
  EXPECT_EQ(Steps.back(), (TSelStep{TRect(100, 90, 130, 110), TSelOption::soEnd}));
  EXPECT_EQ(S.Sel.SelectionRect(), TRect(80, 60, 180, 120));
}

TEST(SelectionWindow, OverALayeredDocumentTheAntsFollowDragsAndScrolls) {
  constexpr TColor Paper = 0x70A0D0;
  auto Made = std::make_unique<TMyImageLayered>();
  // At 600 x 400 the document exceeds the 360 x 260 window, which gives the horizontal scroll bar
  // a range to move in.
  TBitmap Background(600, 400, pf24bit);
  Background.FillColor(Paper);
  Made->NewFromBitmap(Background, nullptr, "fond");
  Made->SelectionMode = smShape;
  TImageViewWidget W(std::move(Made));
  auto& Doc = static_cast<TMyImageLayered&>(W.View());
  TSelectionControl Sel(Doc);
  TViewInput In(W);
  W.resize(360, 260);
  W.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&W));
  ASSERT_TRUE(Sel.BufferedOutline());
  Sel.SetSelectionRect(TRect(40, 30, 140, 90));
  Sel.SetVisible(true);
  QApplication::processEvents();
  // Counts pixels in the half-open span X0..X1 that differ from the paper. A full edge gives 100
  // at any phase, because both ant colours differ from it.
  auto AntsOnRow = [&](int Y, int X0, int X1) {
    const QImage G = W.viewport()->grab().toImage();
    int N = 0;
    for (int x = X0; x < X1; ++x) N += GrabRgb(G, x, Y) != Paper;
    return N;
  };
  EXPECT_EQ(AntsOnRow(38, 48, 148), 100);
  const int Phase = Sel.Outline.AntPhase;
  QTRY_VERIFY_WITH_TIMEOUT(Sel.Outline.AntPhase != Phase, 1000);

  In.Press(100, 60);
  In.Move(101, 61);
  In.Move(130, 80);
  In.Release(130, 80);
  EXPECT_EQ(Sel.SelectionRect(), TRect(70, 50, 170, 110));
  QApplication::processEvents();
  // Row 38 was the top edge before the drag by (30, 20), so a single remaining ant would be
  // counted.
  EXPECT_EQ(AntsOnRow(38, 48, 148), 0);
  EXPECT_EQ(AntsOnRow(58, 78, 178), 100);

  W.horizontalScrollBar()->setValue(30);
  QApplication::processEvents();
  // Scrolling by 30 moves the control from x = 78 to 48 in the viewport, while the selection keeps
  // its place in the image.
  EXPECT_EQ(Sel.BoundsRect(), TRect(48, 58, 148, 118));
  EXPECT_EQ(AntsOnRow(58, 48, 148), 100);
  // Before the scroll the top edge reached x = 178, so this span catches ants left behind at
  // 148..177.
  EXPECT_EQ(AntsOnRow(58, 148, 300), 0);
  SaveScreen(&W, "selection-layered-scrolled");
}
