/*
 * Drives a selection control attached to an image view by feeding mouse events into the view's
 * host entry points, so the routing between view and control is exercised together with the
 * control's own reaction. Keys and property changes go straight to the control. Results are read
 * back as the selection rectangle in image coordinates, the control's bounds in client
 * coordinates, the list of reported stages, and the pixels of the screen buffer. The picture must
 * be shown before a rectangle is placed, and the control must be visible and painted before pixels
 * or hits mean anything. The last test swaps in a view that composes through its own buffer.
 */
#include "document/SelectionControl.h"

#include <gtest/gtest.h>

#include "ViewFixtures.h"
#include "raster/pixels/RectUtils.h"

namespace {

// A 200 x 150 grey picture in a 300 x 200 client area (image at (8, 8)), a
// selection at (50, 50, 150, 110) in image coordinates, its stages written down.
struct TSelFixture {
  // Declaration order matters: Sel binds to V in its initializer and detaches from it when
  // destroyed, so V has to be constructed before it and outlive it.
  TFakeHost Host;
  TMyImage V;
  TSelectionControl Sel{V};
  std::vector<int> Stages;

  TSelFixture() {
    ShowGrey(V, Host, 200, 150, 300, 200);
    V.SelectionMode = smShape;
    // The rectangle is set before the handler is attached, so its stage 3 is not recorded and
    // Stages starts empty.
    Sel.SetSelectionRect(TRect(50, 50, 150, 110));
    // The handler captures this, so a fixture must stay where it was built; a copy would still
    // write into the first one's Stages.
    Sel.OnSelectionChange = [this](TSelectionControl&, int Stage) { Stages.push_back(Stage); };
  }
  void Show() {
    // Becoming visible leaves painting to be done; running it here gives the tests a settled
    // screen to compare with.
    Sel.SetVisible(true);
    V.PaintPending();
  }
  // X and Y are client coordinates. At zoom 1 they are the image coordinates plus 8, so a press at
  // (100, 80) hits image point (92, 72).
  void Press(int X, int Y, TShiftState S = TShiftState()) { V.HostMouseDown(mbLeft, S, X, Y); }
  void Move(int X, int Y, bool Shift = false) { V.HostMouseMove(Shifted(Shift), X, Y); }
  void Release(int X, int Y) { V.HostMouseUp(mbLeft, TShiftState(), X, Y); }
  void Key(uint16_t K, TShiftState S = TShiftState()) { Sel.ProcessKeyDown(K, S); }
};

// Builds an outline with an exact number of points, laid out in rows of 100. For 738 points the
// last one is (37, 7) and Bounds.Bottom is 737 / 100 = 7. A count of 0 also works, since -1 / 100
// truncates to 0.
TPointsDataEx PointList(int Count) {
  TPointsDataEx D;
  for (int i = 0; i < Count; ++i) D.Points.emplace_back(i % 100, i / 100);
  D.Bounds = TRect(0, 0, 99, (Count - 1) / 100);
  return D;
}

}  // namespace

TEST(SelectionControl, DefaultsAndAttachment) {
  TFakeHost Host;
  TMyImage V;
  {
    // The inner scope ends the control's life before the view's, so the last check can see that
    // its destructor cleared the view's pointer.
    TSelectionControl Sel(V);
    EXPECT_EQ(V.SelectionControl, &Sel);
    EXPECT_FALSE(Sel.Visible());
    EXPECT_EQ(Sel.Shape(), ssRect);
    EXPECT_TRUE(Sel.SelectionRect().IsEmpty());
    EXPECT_TRUE(Sel.Resizable);
    EXPECT_TRUE(Sel.Movable);
    EXPECT_FALSE(Sel.Inverted());
    EXPECT_FALSE(Sel.ShowFrame());
    EXPECT_TRUE(Sel.ShowSelection());
    EXPECT_FALSE(Sel.Passive());
    EXPECT_TRUE(Sel.Animated());
    EXPECT_FALSE(Sel.KeepAspect);
    EXPECT_FALSE(Sel.ForwardMouseMoves);
    EXPECT_FALSE(Sel.BufferedOutline());
    EXPECT_EQ(Sel.GripSize, 4);
    EXPECT_EQ(Sel.GripZone(), -1);
    EXPECT_EQ(Sel.DragState(), 0);
    EXPECT_EQ(Sel.AntColorA, 0xFFFFFF);
    EXPECT_EQ(Sel.AntColorB, 0);
    EXPECT_EQ(Sel.MoveCursor, crSizeAll);
    EXPECT_EQ(Sel.AnimationLock(), 0);
    EXPECT_FALSE(Sel.AntTimer().Enabled);
  }
  EXPECT_EQ(V.SelectionControl, nullptr);
}

TEST(SelectionControl, SettingTheRectangleAndTheShape) {
  TSelFixture F;
  EXPECT_EQ(F.Sel.BoundsRect(), TRect(58, 58, 158, 118));
  // Zero width makes this rectangle empty although its height is 30; the old rectangle must
  // survive and no stage may be reported.
  F.Sel.SetSelectionRect(TRect(10, 10, 10, 40));  // empty: ignored
  EXPECT_EQ(F.Sel.SelectionRect(), TRect(50, 50, 150, 110));
  F.Sel.SetSelectionRect(TRect(0, 0, 20, 30));
  EXPECT_EQ(F.Stages, std::vector<int>{3});
  // A selection needs an area, so the line shapes are refused and the rectangle shape stays.
  for (TMyShape S : {ssLine, ssLineWidth, ssPolyline}) {
    F.Sel.SetShape(S);
    EXPECT_EQ(F.Sel.Shape(), ssRect);
  }
  EXPECT_EQ(F.Stages, std::vector<int>{3});  // no change, no event
  F.Sel.SetShape(ssEllipse);
  EXPECT_EQ(F.Stages, (std::vector<int>{3, 3}));
  // After a zoom the control goes back over its rectangle without an event.
  F.V.SetZoom(2);
  // Bounds are recomputed from the image rectangle: 8 + 20 * 2 = 48 on the right and 8 + 30 * 2 =
  // 68 at the bottom.
  F.Sel.UpdateBounds();
  EXPECT_EQ(F.Sel.BoundsRect(), TRect(8, 8, 48, 68));
  EXPECT_EQ(F.Stages.size(), 2u);
}

TEST(SelectionControl, TheAntTimerSlowsDownForLargeOutlines) {
  struct Case {
    // The cases sit in pairs on both sides of each threshold, such as 737 and 738 points. The
    // interval grows by 112 per level, while the step stops growing at 4, so the last level slows
    // down by interval alone.
    int points, interval, step;
  } Cases[] = {{0, 112, 2},      {737, 112, 2},    {738, 224, 3},    {3737, 224, 3},   {3738, 336, 3},
               {7373, 336, 3},   {7374, 448, 4},   {37373, 448, 4},  {37374, 560, 4},  {40000, 560, 4}};
  TSelFixture F;
  F.Sel.SetShape(ssPolygon);
  F.Show();
  ASSERT_EQ(F.Host.Timers.size(), 1u);
  for (const Case& c : Cases) {
    F.Sel.Outline.LoadFromPointsData(PointList(c.points));
    // Interval and step follow from the outline's current point count, so they are worked out
    // again after each load. The interval has to reach the host's timer too, not just the
    // control's own record.
    F.Sel.UpdateTimer();
    EXPECT_EQ(F.Sel.AntTimer().Interval, c.interval) << c.points;
    EXPECT_EQ(F.Host.Timers[0]->Interval, c.interval) << c.points;
    EXPECT_TRUE(F.Host.Timers[0]->Enabled);
    EXPECT_EQ(AntPhaseStep, c.step) << c.points;
  }
  // AntPhaseStep is shared by all controls, and other tests count on a step of 2, so the value
  // left by the last case must not leak out.
  AntPhaseStep = 2;
}

TEST(SelectionControl, TheTimerRunsOnlyWhenShownAnimatedAndUnlocked) {
  TSelFixture F;
  EXPECT_FALSE(F.Sel.AntTimer().Enabled);
  F.Show();
  EXPECT_TRUE(F.Sel.AntTimer().Enabled);
  F.Sel.SetAnimated(false);
  EXPECT_FALSE(F.Sel.AntTimer().Enabled);
  F.Sel.SetAnimated(true);
  F.Sel.SetShowSelection(false);
  EXPECT_FALSE(F.Sel.AntTimer().Enabled);
  F.Sel.SetShowSelection(true);
  // Locks are counted: after two locks a single unlock must leave the timer stopped, and the
  // second one starts it again.
  F.Sel.LockAnimation(true);
  F.Sel.LockAnimation(true);
  F.Sel.LockAnimation(false);
  EXPECT_FALSE(F.Sel.AntTimer().Enabled);
  F.Sel.LockAnimation(false);
  EXPECT_TRUE(F.Sel.AntTimer().Enabled);
  F.Press(100, 80);
  // The drag begins with this move, not with the press, and the ants stand still until the button
  // is released.
  F.Move(110, 85);
  EXPECT_TRUE(F.Sel.IsDragging());
  EXPECT_FALSE(F.Sel.AntTimer().Enabled);
  EXPECT_FALSE(F.Host.Timers[0]->Enabled);
  F.Release(110, 85);
  EXPECT_TRUE(F.Host.Timers[0]->Enabled);
  // The same interval is not given again (that would restart the count).
  EXPECT_EQ(F.Host.Timers[0]->IntervalSets, 1);
  F.Sel.SetVisible(false);
  EXPECT_FALSE(F.Host.Timers[0]->Enabled);
}

TEST(SelectionControl, EachTickMarchesTheAnts) {
  TSelFixture F;
  F.Show();
  TBitmap& S = F.V.ScreenBuffer();
  // Plain ants: white and black dashes of four along the top edge.
  int White = 0, Black = 0;
  // The control's top edge lies on client row 58, and its 100 columns run from 58 to 157 because
  // the right bound is exclusive.
  for (int x = 58; x < 158; ++x) {
    White += S.GetPixel(x, 58) == clWhite;
    Black += S.GetPixel(x, 58) == clBlack;
  }
  EXPECT_EQ(White + Black, 100);
  // The dash pattern repeats every 8 pixels, so 100 pixels hold 12 whole periods and 4 more
  // pixels. Depending on the phase, white gets 48 to 52 of them.
  EXPECT_NEAR(White, 50, 4);
  const int Phase = F.Sel.Outline.AntPhase;
  const auto Before = Pixels(F.V);
  F.Host.Timers[0]->Tick();
  // The phase wraps at 8, the length of one white and one black dash.
  EXPECT_EQ(F.Sel.Outline.AntPhase, (Phase + AntPhaseStep) % 8);
  // No paint is run between the tick and this check, so the tick itself has to draw the new ants
  // into the screen buffer.
  EXPECT_NE(Pixels(F.V), Before);
  F.Host.Timers[0]->Tick();
  F.Host.Timers[0]->Tick();
  F.Host.Timers[0]->Tick();
  EXPECT_EQ(F.Sel.Outline.AntPhase, Phase);  // four steps of two: a whole period
  EXPECT_EQ(Pixels(F.V), Before);
  // Hidden, the ants go with the next paint.
  F.Sel.SetVisible(false);
  F.V.PaintPending();
  // This point was on the top edge; grey here means the picture shows again where the ants were.
  EXPECT_EQ(S.GetPixel(60, 58), 0x808080);
}

TEST(SelectionControl, AnInvertedSelectionAlsoMarchesAroundTheImage) {
  TSelFixture F;
  F.Show();
  EXPECT_EQ(F.V.ScreenBuffer().GetPixel(100, 8), 0x808080);
  F.Sel.SetInverted(true);
  int Ants = 0;
  // Counts the pixels of the image's top row that are no longer picture grey. The image is 200
  // wide and starts at 8, so a full row of ants gives 200. No paint has run since the inversion,
  // so the border must be drawn at once.
  for (int x = 8; x < 208; ++x) Ants += F.V.ScreenBuffer().GetPixel(x, 8) != 0x808080;
  EXPECT_EQ(Ants, 200);
  // A repaint inside the image leaves the border alone.
  F.V.RepaintScreenRect(TRect(0, 0, 300, 200));
  Ants = 0;
  for (int x = 8; x < 208; ++x) Ants += F.V.ScreenBuffer().GetPixel(x, 8) != 0x808080;
  EXPECT_EQ(Ants, 200);
  F.Sel.SetInverted(false);
  // Unlike drawing the border, taking it away is checked only after the pending paint has run.
  F.V.PaintPending();
  EXPECT_EQ(F.V.ScreenBuffer().GetPixel(100, 8), 0x808080);
}

TEST(SelectionControl, GripZonesAndTheirCursors) {
  // Zones run clockwise from 0 at the top-left corner to 7 at the left edge; 8 is the body, which
  // moves the selection. With a grip size of 4, offsets 0 to 4 from an edge still count as grip:
  // (4, 4) is the corner and (5, 5) the body, and on the far side 95 is grip and 94 is not.
  struct Case {
    TPoint p;  // control coordinates of a 100 x 60 control
    TGripZone zone;
    TCursor cursor;
  } Cases[] = {{{0, 0}, 0, crSizeNWSE},   {{4, 4}, 0, crSizeNWSE},   {{50, 0}, 1, crSizeNS},
               {{99, 0}, 2, crSizeNESW},  {{95, 30}, 3, crSizeWE},   {{99, 59}, 4, crSizeNWSE},
               {{50, 55}, 5, crSizeNS},   {{0, 59}, 6, crSizeNESW},  {{0, 30}, 7, crSizeWE},
               {{50, 30}, 8, crSizeAll},  {{5, 5}, 8, crSizeAll},    {{94, 54}, 8, crSizeAll}};
  TSelFixture F;
  F.Show();
  for (const Case& c : Cases) {
    F.Move(58 + c.p.X, 58 + c.p.Y);
    EXPECT_EQ(F.Sel.GripZone(), c.zone) << c.p.X << "," << c.p.Y;
    EXPECT_EQ(F.Host.Shown, c.cursor) << c.p.X << "," << c.p.Y;
  }
  // With moving switched off, the body offers nothing to drag, so the zone becomes -1 and the
  // default cursor returns.
  F.Sel.Movable = false;
  F.Move(108, 88);
  EXPECT_EQ(F.Sel.GripZone(), -1);
  EXPECT_EQ(F.Host.Shown, crDefault);
  F.Sel.Movable = true;
  // Without resizing, a corner is no longer a grip but still belongs to the body, so it moves the
  // selection.
  F.Sel.Resizable = false;
  F.Move(58, 58);
  EXPECT_EQ(F.Sel.GripZone(), 8);
  // Other shapes have grips only with their frame.
  F.Sel.Resizable = true;
  F.Sel.SetShape(ssEllipse);
  // The middle of the top side is where the ellipse touches its box, so the point hits the shape
  // and counts as body although it lies in the grip strip.
  F.Move(58 + 50, 58);
  EXPECT_EQ(F.Sel.GripZone(), 8);
  F.Sel.SetShowFrame(true);
  F.Move(58 + 50, 58 + 1);
  EXPECT_EQ(F.Sel.GripZone(), 1);
  // Beside the control the view's cursor shows.
  F.V.SetImgCursor(crCross);
  F.Move(30, 30);
  EXPECT_EQ(F.Host.Shown, crCross);
}

TEST(SelectionControl, MovingTheSelectionReportsTheDragStages) {
  TSelFixture F;
  F.Show();
  F.Press(100, 80);
  EXPECT_EQ(F.Sel.DragState(), 1);
  EXPECT_EQ(F.Sel.PressPoint(), TPoint(100, 80));
  F.Move(130, 90);
  // The offset is measured from the press point: (130, 90) minus (100, 80) moves the original
  // rectangle by (30, 10).
  EXPECT_EQ(F.Sel.SelectionRect(), TRect(80, 60, 180, 120));
  // Shift keeps the move on the dominant axis, pressed and released during the drag.
  F.Move(140, 100, true);
  // The offset is now (40, 20). With Shift the larger part, 40, is kept and the vertical part
  // drops to 0, which also undoes the 10 of the previous move.
  EXPECT_EQ(F.Sel.SelectionRect(), TRect(90, 50, 190, 110));
  uint16_t K = VK_SHIFT;
  // Key changes recompute the drag from the last mouse position without a new mouse move, so the
  // vertical 20 comes back at once.
  F.Sel.ProcessKeyUp(K, TShiftState());
  EXPECT_EQ(F.Sel.SelectionRect(), TRect(90, 70, 190, 130));
  F.Sel.ProcessKeyDown(K, TShiftState{ssShift});
  EXPECT_EQ(F.Sel.SelectionRect(), TRect(90, 50, 190, 110));
  F.Release(140, 100);
  // Stage 0 starts the drag, the four 1s are the two moves and the two Shift changes, 3 reports
  // the changed selection and 2 ends the drag.
  EXPECT_EQ(F.Stages, (std::vector<int>{0, 1, 1, 1, 1, 3, 2}));
  EXPECT_EQ(F.Sel.BoundsRect(), TRect(98, 58, 198, 118));
  // No stray pixel of the drag outline: a full repaint changes nothing.
  F.V.PaintPending();
  // The snapshot is compared with a complete repaint, so any leftover of the outline drawn during
  // the drag would show up as a difference.
  const auto Shown = Pixels(F.V);
  F.V.Repaint();
  EXPECT_EQ(Pixels(F.V), Shown);
}

TEST(SelectionControl, APressAndReleaseWithoutMovingChangesNothing) {
  TSelFixture F;
  F.Show();
  F.Press(100, 80);
  F.Release(100, 80);
  // Stage 0 waits for the first real move, so a plain click reports neither a start nor an end.
  EXPECT_TRUE(F.Stages.empty());
  EXPECT_EQ(F.Sel.DragState(), 0);
}

TEST(SelectionControl, AGripDraggedPastTheOppositeCornerStopsAtTheMinimumSize) {
  // The minimum is 8 screen pixels but at least one whole image pixel: 8 image pixels at zoom 1, 4
  // at zoom 2, and 1 at zoom 16, where a single pixel already covers 16 on the screen. The
  // bottom-right corner stays fixed.
  struct Case {
    double zoom;
    TRect selection, expected;  // image coordinates
  } Cases[] = {{1, TRect(50, 50, 150, 110), TRect(142, 102, 150, 110)},
               {2, TRect(50, 50, 150, 110), TRect(146, 106, 150, 110)},
               {16, TRect(2, 2, 10, 8), TRect(9, 7, 10, 8)}};
  for (const Case& c : Cases) {
    TSelFixture F;
    F.V.SetZoom(c.zoom);
    F.Sel.SetSelectionRect(c.selection);
    F.Show();
    // The grip is taken from the control's bounds, since zooming changes where the corner lies in
    // the client area.
    const TRect B = F.Sel.BoundsRect();
    F.Press(B.Left, B.Top);
    ASSERT_EQ(F.Sel.GripZone(), 0);
    F.Move(B.Left + 1, B.Top + 1);
    F.Move(B.Right + 40, B.Bottom + 30);
    F.Release(B.Right + 40, B.Bottom + 30);
    EXPECT_EQ(F.Sel.SelectionRect(), c.expected) << c.zoom;
  }
}

TEST(SelectionControl, KeepAspectAndShift) {
  struct Case {
    bool keep, shift;
    TRect expected;
  } Cases[] = {
      {true, false, TRect(50, 50, 170, 122)},   // 100 x 60 kept: 120 x 72
      {true, true, TRect(50, 50, 170, 150)},    // Shift frees the ratio
      {false, true, TRect(50, 50, 170, 122)},   // Shift locks it
      {false, false, TRect(50, 50, 170, 150)},
  };
  for (const Case& c : Cases) {
    TSelFixture F;
    F.Sel.KeepAspect = c.keep;
    F.Show();
    // Bounds are exclusive at the right and bottom, so (157, 117) is the last pixel of the control
    // and belongs to the bottom-right grip.
    F.Press(157, 117);
    ASSERT_EQ(F.Sel.GripZone(), 4);
    // The mouse moves by (20, 40). When the ratio is locked, the width decides: 100 + 20 = 120
    // gives a height of 120 * 60 / 100 = 72, and the vertical 40 is ignored.
    F.Move(177, 157, c.shift);
    F.Release(177, 157);
    EXPECT_EQ(F.Sel.SelectionRect(), c.expected) << c.keep << c.shift;
  }
  // An edge grip takes the other side from the ratio; the top-left corner keeps the bottom-right one.
  TSelFixture F;
  F.Sel.KeepAspect = true;
  F.Show();
  F.Press(100, 58);
  ASSERT_EQ(F.Sel.GripZone(), 1);
  // Moving the top edge up by 30 makes the height 90, so the width becomes 90 * 100 / 60 = 150,
  // added on the right while the left edge stays at 50.
  F.Move(100, 28);
  F.Release(100, 28);
  EXPECT_EQ(F.Sel.SelectionRect(), TRect(50, 20, 200, 110));
  // The previous drag moved the top edge, so the rectangle is put back to have its corner at
  // client (58, 58) again.
  F.Sel.SetSelectionRect(TRect(50, 50, 150, 110));
  F.Press(58, 58);
  // The width grows to 120 and the height to 72. With the bottom fixed at 110, the top lands on
  // 110 - 72 = 38 rather than on the mouse's 30.
  F.Move(38, 38);
  F.Release(38, 38);
  EXPECT_EQ(F.Sel.SelectionRect(), TRect(30, 38, 150, 110));
}

TEST(SelectionControl, GridAlignSnapsTheMovingEdges) {
  TSelFixture F;
  F.V.GridAlign = true;
  F.Show();
  F.Press(100, 80);
  // The raw move would put the corner at (75, 63). It snaps down to (64, 48), which fits steps of
  // 16, and the size of 100 x 60 is kept, so the far edges need not lie on the grid.
  F.Move(125, 93);
  F.Release(125, 93);
  EXPECT_EQ(F.Sel.SelectionRect(), TRect(64, 48, 164, 108));
  F.Press(170, 80);  // the right edge
  ASSERT_EQ(F.Sel.GripZone(), 3);
  // The control now spans 72 to 172, so 170 was on its right grip. Moving by 27 gives 164 + 27 =
  // 191, which snaps down to 176; only the dragged edge is aligned.
  F.Move(197, 80);
  F.Release(197, 80);
  EXPECT_EQ(F.Sel.SelectionRect(), TRect(64, 48, 176, 108));
}

TEST(SelectionControl, EscapeDuringADragRestoresAndReportsStageTwoOnly) {
  TSelFixture F;
  F.Show();
  const auto Before = Pixels(F.V);
  F.Press(100, 80);
  F.Move(130, 100);
  ASSERT_EQ(F.Sel.SelectionRect(), TRect(80, 70, 180, 130));
  F.Key(VK_ESCAPE);
  // A cancelled drag ends with 2 but without 3, so a listener that acts on stage 3 sees no change.
  EXPECT_EQ(F.Stages, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(F.Sel.SelectionRect(), TRect(50, 50, 150, 110));
  EXPECT_EQ(F.Sel.BoundsRect(), TRect(58, 58, 158, 118));
  EXPECT_FALSE(F.Sel.IsDragging());
  // Escape has already ended the drag, so the later button release must not report a second end.
  F.Release(130, 100);
  EXPECT_EQ(F.Stages.size(), 3u);
  F.V.PaintPending();
  EXPECT_EQ(Pixels(F.V), Before);
}

TEST(SelectionControl, ArrowKeysNudgeAndResize) {
  TSelFixture F;
  F.Show();
  // A plain arrow moves by 1 pixel and Shift makes it 8. With Alt the top-left corner stays and
  // the right or bottom edge moves instead: Alt + Left takes the right edge from 151 to 150.
  F.Key(VK_RIGHT);
  EXPECT_EQ(F.Sel.SelectionRect(), TRect(51, 50, 151, 110));
  F.Key(VK_DOWN, TShiftState{ssShift});
  EXPECT_EQ(F.Sel.SelectionRect(), TRect(51, 58, 151, 118));
  F.Key(VK_LEFT, TShiftState{ssAlt});
  EXPECT_EQ(F.Sel.SelectionRect(), TRect(51, 58, 150, 118));
  F.Key(VK_UP, TShiftState{ssAlt, ssShift});
  EXPECT_EQ(F.Sel.SelectionRect(), TRect(51, 58, 150, 110));
  EXPECT_EQ(F.Stages, (std::vector<int>{3, 3, 3, 3}));
  // Alt + Left on a selection one pixel wide would leave nothing: ignored.
  F.Sel.SetSelectionRect(TRect(10, 10, 11, 30));
  // Setting the rectangle reported a stage 3 of its own, which would hide whether the ignored key
  // reported anything.
  F.Stages.clear();
  F.Key(VK_LEFT, TShiftState{ssAlt});
  EXPECT_EQ(F.Sel.SelectionRect(), TRect(10, 10, 11, 30));
  EXPECT_TRUE(F.Stages.empty());
  // Without Resizable, Alt moves; without Movable nothing moves.
  F.Sel.Resizable = false;
  F.Key(VK_LEFT, TShiftState{ssAlt});
  EXPECT_EQ(F.Sel.SelectionRect(), TRect(9, 10, 10, 30));
  F.Sel.Movable = false;
  F.Key(VK_LEFT);
  EXPECT_EQ(F.Sel.SelectionRect(), TRect(9, 10, 10, 30));
}

TEST(SelectionControl, AQuarterTurnSwapsTheSidesAtTheSameCorner) {
  TSelFixture F;
  F.Sel.SetSelectionRect(TRect(20, 30, 120, 70));
  F.Stages.clear();
  // Codes 2 and 3 swap width and height, 100 x 40 becoming 40 x 100, with the top-left corner kept
  // at (20, 30).
  F.Sel.TransformShape(2);
  EXPECT_EQ(F.Sel.SelectionRect(), TRect(20, 30, 60, 130));
  F.Sel.TransformShape(3);
  EXPECT_EQ(F.Sel.SelectionRect(), TRect(20, 30, 120, 70));
  // Codes 0 and 4 leave the rectangle as it is, yet they report stage 3 like the others, because
  // the shape inside may have changed.
  F.Sel.TransformShape(0);
  F.Sel.TransformShape(4);
  EXPECT_EQ(F.Sel.SelectionRect(), TRect(20, 30, 120, 70));
  EXPECT_EQ(F.Stages, (std::vector<int>{3, 3, 3, 3}));
}

TEST(SelectionControl, TrianglesTurnAndFlipByRenumbering) {
  const TMyShape T[4] = {ssTriangle1, ssTriangle2, ssTriangle3, ssTriangle4};
  // Row: code; column: triangle 1..4; value: the resulting triangle 1..4.
  const int Expected[5][4] = {{3, 2, 1, 4}, {1, 4, 3, 2}, {2, 3, 4, 1}, {4, 1, 2, 3}, {3, 4, 1, 2}};
  TSelFixture F;
  for (int code = 0; code < 5; ++code)
    for (int t = 0; t < 4; ++t) {
      // The shape is set anew for each case, because the previous transformation replaced it.
      F.Sel.SetShape(T[t]);
      F.Sel.TransformShape(TFlipRotateCode(code));
      // The table counts triangles from 1 while T is indexed from 0, hence the minus 1.
      EXPECT_EQ(F.Sel.Shape(), T[Expected[code][t] - 1]) << code << " " << t;
    }
  // A point list turns point by point.
  F.Sel.SetShape(ssPolygon);
  TPointsDataEx D;
  D.Points = {{0, 0}, {9, 0}, {9, 4}};
  D.Bounds = TRect(0, 0, 9, 4);
  F.Sel.Outline.LoadFromPointsData(D);
  // Code 2 maps (x, y) to (Bounds.Bottom - y, x), so with a bottom of 4 the point (9, 0) goes to
  // (4, 9). The order of the points is kept.
  F.Sel.TransformShape(2);
  EXPECT_EQ(F.Sel.Outline.Points, (TShapePointArray{{4, 0}, {4, 9}, {0, 9}}));
}

TEST(SelectionControl, WithPassivePressesReachTheView) {
  TSelFixture F;
  F.Show();
  int ViewPresses = 0;
  F.V.OnMouseDown = [&](TMyCustomImage&, TMouseButton, TShiftState, int, int) { ++ViewPresses; };
  int OwnPresses = 0;
  F.Sel.OnMouseDown = [&](TSelectionControl&, TMouseButton, TShiftState, int, int) { ++OwnPresses; };
  F.Press(100, 80);
  F.Release(100, 80);
  EXPECT_EQ(OwnPresses, 1);
  EXPECT_EQ(ViewPresses, 0);
  F.Sel.SetPassive(true);
  // The same point now goes past the control: the view counts the press and enters its drawing
  // state, and the control's own handler stays at 1.
  F.Press(100, 80);
  EXPECT_EQ(ViewPresses, 1);
  EXPECT_EQ(F.V.DrawState, 1);
  F.Release(100, 80);
  EXPECT_EQ(OwnPresses, 1);
}

TEST(SelectionControl, AShapeDrawnFromBesideAnEllipseEndsOverIt) {
  TSelFixture F;
  F.Sel.SetShape(ssEllipse);
  F.Show();
  F.Stages.clear();
  std::vector<TSelStep> Steps;
  F.V.OnSelection = [&](TMyImage&, const TRect& R, TSelOption O) { Steps.push_back({R, O}); };
  // The bounding box's corner is not on the ellipse: the press goes to the view.
  F.Press(60, 60);
  EXPECT_EQ(F.Sel.DragState(), 0);
  F.Move(90, 70);
  F.Move(110, 90);  // over the ellipse
  F.Release(110, 90);
  ASSERT_FALSE(Steps.empty());
  // Whoever got the press keeps the whole gesture, so the view also receives the end over the
  // ellipse. The rectangle is in client coordinates.
  EXPECT_EQ(Steps.back(), (TSelStep{TRect(60, 60, 110, 90), TSelOption::soEnd}));
  EXPECT_EQ(F.V.DrawState, 0);
  EXPECT_TRUE(F.Stages.empty());
}

TEST(SelectionControl, TheDrawingViewTakesTheNewShape) {
  TSelFixture F;
  F.V.SetSelShape(ssPolygon);
  // The old selection is hidden once drawing starts. At the end the shape is taken before its
  // rectangle is set and the control shown. R comes in client coordinates and is normalized before
  // its conversion, as a shape may be drawn in any direction.
  F.V.OnSelection = [&](TMyImage& V, const TRect& R, TSelOption O) {
    if (O == TSelOption::soStart) F.Sel.SetVisible(false);
    if (O != TSelOption::soEnd) return;
    F.Sel.TakeShapeFromImage();
    F.Sel.SetSelectionRect(V.ScreenToImageRect(NormalizeRect(R)));
    F.Sel.SetVisible(true);
  };
  F.Show();
  F.Press(40, 40);
  EXPECT_EQ(F.Sel.AnimationLock(), 0);
  F.Move(80, 40);
  // The animation lock comes with the first move of the drawing, not with the press, and the
  // release has to give it back or the timer would stay off.
  EXPECT_EQ(F.Sel.AnimationLock(), 1);
  F.Move(80, 80);
  F.Move(40, 80);
  F.Release(40, 80);
  EXPECT_EQ(F.Sel.AnimationLock(), 0);
  EXPECT_EQ(F.Sel.Shape(), ssPolygon);
  // Outline points are relative to the shape's own top-left corner, so client (40, 40) becomes (0,
  // 0).
  EXPECT_EQ(F.Sel.Outline.Points, (TShapePointArray{{0, 0}, {40, 0}, {40, 40}, {0, 40}}));
  // Client 40 is image 32. The last point at client 80 is image 72, and the exclusive edge lies
  // one further, at 73.
  EXPECT_EQ(F.Sel.SelectionRect(), TRect(32, 32, 73, 73));
  EXPECT_TRUE(F.Sel.AntTimer().Enabled);
  // The polygon's inside takes a press; its empty corner passes it on.
  F.V.PaintPending();
  F.Press(60, 60);
  EXPECT_EQ(F.Sel.DragState(), 1);
  F.Release(60, 60);
  F.Sel.SetShape(ssTriangle1);
  F.Press(42, 42);
  EXPECT_EQ(F.V.DrawState, 1);
  F.Release(42, 42);
}

TEST(SelectionControl, DoubleClicksAndForwardedMoves) {
  TSelFixture F;
  F.Show();
  int Own = 0, OfView = 0, ViewMoves = 0;
  F.Sel.OnDblClick = [&](TSelectionControl&) { ++Own; };
  F.V.OnDblClick = [&](TMyCustomImage&) { ++OfView; };
  F.V.OnMouseMove = [&](TMyCustomImage&, TShiftState, int, int) { ++ViewMoves; };
  F.V.HostDblClick(mbLeft, TShiftState(), 100, 80);
  F.Release(100, 80);
  EXPECT_EQ(Own, 1);
  EXPECT_EQ(F.Sel.DragState(), 0);  // a double click does not start a drag
  F.V.HostDblClick(mbLeft, TShiftState(), 30, 30);
  F.Release(30, 30);
  EXPECT_EQ(OfView, 1);
  // Starts the count afresh, so that only the moves over the control are measured.
  ViewMoves = 0;
  F.Move(100, 80);
  EXPECT_EQ(ViewMoves, 0);
  F.Sel.ForwardMouseMoves = true;
  F.Move(101, 80);
  EXPECT_EQ(ViewMoves, 1);
}

TEST(SelectionControl, HidingTheSelectionDuringAPressHandsTheMouseToTheView) {
  TSelFixture F;
  F.Show();
  int ViewReleases = 0;
  F.V.OnMouseUp = [&](TMyCustomImage&, TMouseButton, TShiftState, int, int) { ++ViewReleases; };
  F.Press(100, 80);
  EXPECT_EQ(F.V.MouseCapture(), &F.Sel);
  // Hiding has to give up the mouse capture, otherwise the release would still go to a control
  // that is no longer shown.
  F.Sel.SetVisible(false);
  EXPECT_EQ(F.V.MouseCapture(), nullptr);
  F.Release(100, 80);
  EXPECT_EQ(ViewReleases, 1);
}

TEST(SelectionControl, ScrollingCarriesTheSelectionAlong) {
  TFakeHost Host;
  TMyImage V;
  ShowGrey(V, Host, 600, 400, 200, 150);
  TSelectionControl Sel(V);
  Sel.SetSelectionRect(TRect(50, 50, 100, 90));
  Sel.SetVisible(true);
  V.PaintPending();
  V.ScrollBy(20, 10);
  // Client position is image position plus 8 minus the scroll: 50 + 8 - 20 = 38 and 50 + 8 - 10 =
  // 48.
  EXPECT_EQ(Sel.BoundsRect(), TRect(38, 48, 88, 88));
  const auto Shown = Pixels(V);
  V.Repaint();
  EXPECT_EQ(Pixels(V), Shown);
}

namespace {

// A view composing through a 24-bit buffer of its visible image rectangle, the
// way the layered document does, with a plain blue picture.
class TBufferedView : public TMyImage {
 public:
  TBitmap Buffer{0, 0, pf24bit};
  int Composed = 0, Blitted = 0;

  // Offering a buffer makes the control start with its buffered outline on, whereas with a plain
  // TMyImage it is off.
  TBitmap* CompositionBuffer() override { return &Buffer; }
  // Gives the client position of buffer pixel (0, 0). It is (8, 8) for an image with a margin and
  // is clamped to 0 when the image begins left of or above the client area, because the buffer
  // holds just the visible part.
  TPoint GetBufferOrigin() override {
    const TRect I = GetImageScreenRect();
    return TPoint(std::max(I.Left, 0), std::max(I.Top, 0));
  }
  void PrepareBuffer() override {
    const TRect V = GetVisibleImageRect();
    if (Buffer.Width() != V.Width() || Buffer.Height() != V.Height()) Buffer.SetSize(V.Width(), V.Height());
  }
  // R arrives in client coordinates and is clipped to the visible image before the shift, which
  // keeps SetPixel inside the buffer. The call is counted even when nothing is left to fill.
  // Filling with blue also wipes any outline in that area.
  void ComposeRect(TRect R) override {
    ++Composed;
    if (!IntersectRect(R, R, GetVisibleImageRect())) return;
    const TPoint O = GetBufferOrigin();
    OffsetRect(R, -O.X, -O.Y);
    for (int y = R.Top; y < R.Bottom; ++y)
      for (int x = R.Left; x < R.Right; ++x) Buffer.SetPixel(x, y, clBlue);
  }
  void BlitBuffer(TRect R) override {
    ++Blitted;
    const TPoint O = GetBufferOrigin();
    // The source rectangle is the target shifted by the origin, so client (58, 58) is read from
    // buffer (50, 50).
    Canvas().CopyRect(R, Buffer.Canvas(), TRect(R.Left - O.X, R.Top - O.Y, R.Right - O.X, R.Bottom - O.Y));
  }
  void DrawImage(bool WithFrame) override {
    if (WithFrame) DrawFrame(Canvas());
    // The area is composed before it is copied; the other way round the screen would show the
    // buffer's previous content.
    ComposeRect(Canvas().ClipRect());
    BlitBuffer(Canvas().ClipRect());
  }
};

}  // namespace

TEST(SelectionControl, BufferedOutlineGoesIntoTheCompositionBuffer) {
  TFakeHost Host;
  TBufferedView V;
  ShowGrey(V, Host, 200, 150, 300, 200);
  TSelectionControl Sel(V);
  EXPECT_TRUE(Sel.BufferedOutline());
  Sel.SetShape(ssPolygon);
  TPointsDataEx D;
  D.Points = {{0, 0}, {99, 0}, {0, 59}};
  D.Bounds = TRect(0, 0, 99, 59);
  Sel.Outline.LoadFromPointsData(D);
  Sel.SetSelectionRect(TRect(50, 50, 150, 110));
  Sel.SetVisible(true);
  V.PaintPending();
  // The ants are in the buffer (buffer coordinates: client minus (8, 8)) and on the screen.
  int InBuffer = 0, OnScreen = 0;
  for (int x = 50; x < 149; ++x) {
    // The picture is plain blue and the ants are not, so each pixel of the triangle's top edge
    // that differs from blue belongs to the outline.
    InBuffer += V.Buffer.GetPixel(x, 50) != clBlue;
    OnScreen += V.ScreenBuffer().GetPixel(x + 8, 58) != clBlue;
  }
  EXPECT_EQ(InBuffer, 99);
  EXPECT_EQ(OnScreen, 99);
  // The hit test works where the outline was placed, in buffer coordinates.
  EXPECT_TRUE(Sel.HitTest(TPoint(10, 5)));
  // The point is inside the bounding box but beyond the slanted side: 90 / 99 + 50 / 59 is more
  // than 1, whereas (10, 5) stays well below it.
  EXPECT_FALSE(Sel.HitTest(TPoint(90, 50)));
  // Erasing composes the area again.
  const int Composed = V.Composed;
  // Both flags are given, so the outline has to vanish from the buffer and from the screen, as the
  // two pixel checks below confirm.
  Sel.EraseOutline(opShape | opScreen);
  EXPECT_GT(V.Composed, Composed);
  EXPECT_EQ(V.Buffer.GetPixel(60, 50), clBlue);
  EXPECT_EQ(V.ScreenBuffer().GetPixel(68, 58), clBlue);
  // The buffer's content follows a scroll without wrapping.
  Sel.DrawOutline(opShape);
  // A single red pixel marks the buffer's corner, so the shift by (3, 2) can be followed exactly.
  V.Buffer.SetPixel(0, 0, clRed);
  Sel.ScrollBuffer(3, 2);
  EXPECT_EQ(V.Buffer.GetPixel(3, 2), clRed);
  // A new buffer gets the outline back.
  V.Buffer.FillColor(clBlue);
  // The fill wiped the outline from the buffer, so the control has to draw it again from its own
  // points.
  Sel.RedrawBufferedOutline();
  EXPECT_NE(V.Buffer.GetPixel(60, 50), clBlue);
}
