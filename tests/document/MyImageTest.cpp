/*
 * Plays mouse and key gestures on a TMyImage and checks what the drawing code reports and what it
 * leaves on the screen. TDrawFixture shows a grey picture and records the OnSelection calls, so a
 * test runs a gesture and then compares steps, outline points and pixels with values worked out by
 * hand. Rectangles and lines take one drag, as does a polygon while MultiLine is off; with
 * MultiLine on, its vertices are placed by separate clicks. The two line widths are globals, so a
 * test that changes them has to put them back.
 */
#include "document/MyImage.h"

#include <gtest/gtest.h>

#include "ViewFixtures.h"
#include "document/SelectionControl.h"

namespace {

// A 200 x 150 grey picture in a 300 x 200 client area (image at (8, 8)-(208, 158)),
// drawing shapes, every OnSelection call written down.
struct TDrawFixture {
  // Declared before V, so it is destroyed after the view that was set up with it.
  TFakeHost Host;
  TMyImage V;
  std::vector<TSelStep> Steps;
  std::vector<TShapePointArray> Taken;  // the outline at each soEnd

  explicit TDrawFixture(int W = 200, int H = 150, int CW = 300, int CH = 200) {
    ShowGrey(V, Host, W, H, CW, CH);
    V.SelectionMode = smShape;
    V.OnSelection = [this](TMyImage& Sender, const TRect& R, TSelOption Option) {
      Steps.push_back({R, Option});
      // The outline is copied during the callback. Its points are image pixels counted from the
      // top left corner of the reported rectangle, unlike Outline.Placed, which holds view
      // coordinates.
      if (Option == TSelOption::soEnd) Taken.push_back(Sender.Outline.Points);
    };
  }
  // With nothing recorded this gives an empty rectangle with soChanged, a step no test here
  // expects, so a missing notification fails the comparison instead of reading the back of an
  // empty vector.
  TSelStep Last() const { return Steps.empty() ? TSelStep{TRect(), TSelOption::soChanged} : Steps.back(); }
  // Press and release at one point with no move between them. After the first vertex the polygon
  // tests call Hover first, which brings the floating vertex to the place of the click.
  void Click(int X, int Y, TMouseButton B = mbLeft) {
    V.HostMouseDown(B, TShiftState(), X, Y);
    V.HostMouseUp(B, TShiftState(), X, Y);
  }
  void Hover(int X, int Y, bool Shift = false) { V.HostMouseMove(Shifted(Shift, false), X, Y); }
  void Key(uint16_t K, TShiftState S = TShiftState()) { V.KeyDown(K, S); }
};

// Both corners at the same point: the rectangle that comes with soStart, and also with a shape
// that has shrunk to nothing.
TRect PointRect(int X, int Y) { return TRect(X, Y, X, Y); }

}  // namespace

TEST(MyImage, Defaults) {
  TMyImage V;
  EXPECT_EQ(V.SelectionMode, smNone);
  EXPECT_EQ(V.SelShape(), ssRect);
  EXPECT_EQ(V.LineShape(), ssLineWidth);
  EXPECT_FALSE(V.MultiLine);
  EXPECT_EQ(V.MinShapeSize, 8);
  EXPECT_EQ(V.DrawState, 0);
  EXPECT_EQ(V.SelectionControl, nullptr);
  EXPECT_EQ(V.CompositionBuffer(), nullptr);
  // This is a global and not a member of V, so the check also depends on other tests restoring the
  // value 1.
  EXPECT_EQ(SelectionLineWidth, 1);
}

TEST(MyImage, ShapeSettersRefuseLineKindsAndChangesWhileDrawing) {
  TDrawFixture F;
  // A refused value is ignored and the earlier shape stays: SetSelShape takes no line kinds, and
  // SetLineShape takes nothing but line kinds.
  F.V.SetSelShape(ssLine);
  F.V.SetSelShape(ssLineWidth);
  EXPECT_EQ(F.V.SelShape(), ssRect);
  F.V.SetLineShape(ssEllipse);
  EXPECT_EQ(F.V.LineShape(), ssLineWidth);
  F.V.SetLineShape(ssLine);
  EXPECT_EQ(F.V.LineShape(), ssLine);
  F.V.HostMouseDown(mbLeft, TShiftState(), 30, 30);
  F.V.HostMouseMove(Shifted(false), 60, 60);
  ASSERT_TRUE(F.V.IsDrawing());
  // Both values would be accepted when idle. They are refused here because a shape is being drawn,
  // and changing its kind halfway would leave the band on the screen and the final outline in
  // disagreement.
  F.V.SetSelShape(ssEllipse);
  F.V.SetLineShape(ssLineWidth);
  EXPECT_EQ(F.V.SelShape(), ssRect);
  EXPECT_EQ(F.V.LineShape(), ssLine);
}

// A press alone does not start a shape; the first move away from the press point does. A move to
// that very point has to count as no move, or a plain click would send soStart.
TEST(MyImage, AClickWithoutMovingSendsNothingAndDrawsNothing) {
  TDrawFixture F;
  const auto Before = Pixels(F.V);
  F.Click(50, 50);
  F.V.HostMouseDown(mbLeft, TShiftState(), 60, 60);
  F.V.HostMouseMove(Shifted(false), 60, 60);  // a move to the press point itself
  F.V.HostMouseUp(mbLeft, TShiftState(), 60, 60);
  EXPECT_TRUE(F.Steps.empty());
  EXPECT_EQ(F.V.DrawState, 0);
  EXPECT_EQ(Pixels(F.V), Before);
}

TEST(MyImage, ARectangleReportsEveryStepAndLeavesNoBandBehind) {
  TDrawFixture F;
  const auto Before = Pixels(F.V);
  F.V.HostMouseDown(mbLeft, TShiftState(), 20, 30);
  F.V.HostMouseMove(Shifted(false), 60, 70);
  F.V.HostMouseMove(Shifted(false), 100, 90);
  EXPECT_TRUE(F.V.IsDrawing());
  // The band is on the screen: some pixel of its top edge changed.
  int Changed = 0;
  // Counts the columns of the top edge that are no longer the picture's grey. Asking for more than
  // 20 of the 80 leaves room for a band that does not change every pixel.
  for (int x = 20; x < 100; ++x) Changed += F.V.ScreenBuffer().GetPixel(x, 30) != 0x808080;
  EXPECT_GT(Changed, 20);
  // A repaint across the band while drawing puts the band back over the picture.
  F.V.InvalidateRect(TRect(10, 25, 200, 40));
  F.V.PaintPending();
  F.V.HostMouseUp(mbLeft, TShiftState(), 100, 90);
  // The first move sends two steps, soStart with the empty rectangle at the press point and then
  // soChanging; the release sends soEnd with the rectangle of the last move.
  const std::vector<TSelStep> Expected = {{PointRect(20, 30), TSelOption::soStart},
                                          {TRect(20, 30, 60, 70), TSelOption::soChanging},
                                          {TRect(20, 30, 100, 90), TSelOption::soChanging},
                                          {TRect(20, 30, 100, 90), TSelOption::soEnd}};
  EXPECT_EQ(F.Steps, Expected);
  EXPECT_EQ(F.V.DrawState, 0);
  EXPECT_EQ(Pixels(F.V), Before);
}

TEST(MyImage, ARectangleIsKeptOnTheImage) {
  TDrawFixture F;
  // The mouse goes past the picture in both directions, so the corner stops at the image's right
  // and bottom edges, 208 and 158.
  Drag(F.V, {150, 100}, {{290, 190}});
  EXPECT_EQ(F.Last(), (TSelStep{TRect(150, 100, 208, 158), TSelOption::soEnd}));
}

// The side of the square is the shorter of the two distances. From (100, 100) to (160, 120) they
// are 60 and 20, so the side is 20; to (40, 70) they are 60 and 30, and the square grows up and
// left from the start to (70, 70).
TEST(MyImage, ShiftMakesTheLargestSquareWithItsCornerAtTheStart) {
  struct Case {
    TPoint to;
    TRect square;
  } Cases[] = {
      {{160, 120}, TRect(100, 100, 120, 120)},  // wider: the left edge stays
      {{40, 70}, TRect(70, 70, 100, 100)},      // up and left: the right and bottom edges stay
      {{110, 150}, TRect(100, 100, 110, 110)},  // taller: the top edge stays
      {{60, 140}, TRect(60, 100, 100, 140)},
  };
  for (const Case& c : Cases) {
    TDrawFixture F;
    Drag(F.V, {100, 100}, {c.to}, true);
    EXPECT_EQ(F.Last(), (TSelStep{c.square, TSelOption::soEnd})) << c.to.X << "," << c.to.Y;
  }
}

TEST(MyImage, ShiftKeepsALineHorizontalVerticalOrDiagonal) {
  struct Case {
    TPoint from, to;
    bool shift;
    // A line's rectangle runs from its start to its end and is not sorted, so right may be smaller
    // than left; that is how the direction is kept.
    TRect line;
  } Cases[] = {
      {{50, 50}, {150, 110}, true, TRect(50, 50, 150, 50)},    // 100 x 60: ratio 1.67, horizontal
      {{50, 50}, {150, 140}, true, TRect(50, 50, 140, 140)},   // 100 x 90: ratio 1.11, a diagonal of 90
      {{120, 120}, {30, 30}, true, TRect(120, 120, 30, 30)},   // up and left, the direction kept
      {{120, 120}, {60, 20}, true, TRect(120, 120, 120, 20)},  // 60 x 100: vertical
      {{10, 10}, {143, 110}, true, TRect(10, 10, 143, 10)},    // ratio 1.33 exactly: horizontal
      {{10, 10}, {87, 110}, true, TRect(10, 10, 10, 110)},     // ratio 0.77 exactly: vertical
      {{10, 10}, {88, 110}, true, TRect(10, 10, 88, 88)},      // ratio 0.78: a diagonal of 78
      {{50, 50}, {150, 110}, false, TRect(50, 50, 150, 110)},
  };
  for (const Case& c : Cases) {
    TDrawFixture F;
    F.V.SelectionMode = smLine;
    F.V.SetLineShape(ssLine);
    Drag(F.V, c.from, {c.to}, c.shift);
    EXPECT_EQ(F.Last(), (TSelStep{c.line, TSelOption::soEnd})) << c.to.X << "," << c.to.Y;
  }
}

TEST(MyImage, AThickLineTakesItsScreenWidthFromTheZoom) {
  TDrawFixture F;
  F.V.SetZoom(2);
  F.V.SelectionMode = smLine;
  SelectionLineWidth = 3;
  // Taken after the zoom has been set, since the zoom itself changes the pixels.
  const auto Before = Pixels(F.V);
  Drag(F.V, {40, 40}, {{90, 60}, {120, 100}});
  // Put back before the checks, so the global is 1 again whatever they find.
  SelectionLineWidth = 1;
  // 3 image pixels at zoom 2 make 6 screen pixels. The moves with the thick band must also leave
  // the picture as it was.
  EXPECT_EQ(ShapeLineWidth, 6);
  EXPECT_EQ(F.Last(), (TSelStep{TRect(40, 40, 120, 100), TSelOption::soEnd}));
  EXPECT_EQ(Pixels(F.V), Before);
  ShapeLineWidth = 1;
}

TEST(MyImage, AtZoom16AShapeNeeds16ScreenPixels) {
  // At zoom 16 one image pixel covers 16 x 16 screen pixels, and the corners of a shape snap to
  // that grid.
  TDrawFixture F(20, 15, 400, 300);
  F.V.SetZoom(16);
  // 15 pixels snap to one image pixel less: nothing to draw, and too small.
  Drag(F.V, {40, 40}, {{55, 55}});
  EXPECT_EQ(F.Last(), (TSelStep{PointRect(40, 40), TSelOption::soNoValid}));
  F.Steps.clear();
  // The drag ends 16 pixels from its start, exactly one image pixel, which is the smallest shape
  // accepted here.
  Drag(F.V, {40, 40}, {{71, 71}, {56, 56}});
  EXPECT_EQ(F.Last(), (TSelStep{TRect(40, 40, 56, 56), TSelOption::soEnd}));
}

// A click near the first vertex closes the polygon and adds no vertex of its own, so the three
// placed points make the whole outline.
TEST(MyImage, APolygonClosesNearItsFirstVertex) {
  TDrawFixture F;
  F.V.SetSelShape(ssPolygon);
  F.V.MultiLine = true;
  const auto Before = Pixels(F.V);
  F.Click(20, 20);
  F.Hover(60, 20);
  EXPECT_EQ(F.Steps.front(), (TSelStep{PointRect(20, 20), TSelOption::soStart}));
  // The bounds of a polygon include its last pixel, so right and bottom are one more than the
  // largest coordinates: the points (20, 20) and (60, 20) give 61 and 21.
  EXPECT_EQ(F.Last(), (TSelStep{TRect(20, 20, 61, 21), TSelOption::soChanging}));
  F.Click(60, 20);
  F.Hover(60, 80);
  F.Click(60, 80);
  F.Hover(22, 23);  // snaps shut
  // The mouse is 2 and 3 pixels away from the first vertex, close enough for the floating vertex
  // to jump onto it.
  EXPECT_EQ(F.V.FloatingPoint, TPoint(20, 20));
  F.Click(22, 23);
  EXPECT_EQ(F.Last(), (TSelStep{TRect(20, 20, 61, 81), TSelOption::soEnd}));
  ASSERT_EQ(F.Taken.size(), 1u);
  EXPECT_EQ(F.Taken[0], (TShapePointArray{{0, 0}, {40, 0}, {40, 60}}));
  EXPECT_EQ(F.V.DrawState, 0);
  EXPECT_EQ(Pixels(F.V), Before);
}

// Closing near the first vertex ends the drawing here too, but two vertices enclose no area, so
// the result is soNoValid and not soEnd.
TEST(MyImage, APolygonOfTwoVerticesIsNotValid) {
  TDrawFixture F;
  F.V.SetSelShape(ssPolygon);
  F.V.MultiLine = true;
  F.Click(20, 20);
  F.Hover(60, 20);
  F.Click(60, 20);
  F.Hover(24, 24);
  F.Click(24, 24);
  EXPECT_EQ(F.Last().Option, TSelOption::soNoValid);
  EXPECT_EQ(F.V.DrawState, 0);
}

TEST(MyImage, PolygonKeysEnterDeleteAndEscape) {
  TDrawFixture F;
  F.V.SetSelShape(ssPolygon);
  F.V.MultiLine = true;
  const auto Before = Pixels(F.V);
  // Leaves a drawing in progress with two placed vertices, (20, 20) and (60, 20), and a floating
  // one at (60, 80). The logs are cleared first so each key is judged on its own steps.
  auto Begin = [&] {
    F.Steps.clear();
    F.Taken.clear();
    F.Click(20, 20);
    F.Hover(60, 20);
    F.Click(60, 20);
    F.Hover(60, 80);
  };
  // Enter takes the floating vertex as the last one.
  Begin();
  F.Key(VK_RETURN);
  EXPECT_EQ(F.Last().Option, TSelOption::soEnd);
  ASSERT_EQ(F.Taken.size(), 1u);
  EXPECT_EQ(F.Taken[0], (TShapePointArray{{0, 0}, {40, 0}, {40, 60}}));
  EXPECT_EQ(Pixels(F.V), Before);

  // Delete drops the last vertex; the floating segment follows the mouse from the one before.
  Begin();
  F.Click(60, 80);
  F.Hover(100, 80);
  F.Key(VK_DELETE);
  // The third vertex (60, 80) is gone, while the floating vertex stays where the mouse is, at
  // (100, 80).
  EXPECT_EQ(F.V.Outline.Placed, (TShapePointArray{{20, 20}, {60, 20}}));
  EXPECT_EQ(F.V.ShapeRect, TRect(20, 20, 60, 20));
  EXPECT_EQ(F.V.FloatingPoint, TPoint(100, 80));
  EXPECT_TRUE(F.V.IsDrawing());
  // Escape gives up and takes the drawing off the screen.
  F.Key(VK_ESCAPE);
  // The rectangle still counts the floating vertex: its (100, 80) gives the right and bottom edges
  // 101 and 81.
  EXPECT_EQ(F.Last(), (TSelStep{TRect(20, 20, 101, 81), TSelOption::soNoValid}));
  EXPECT_EQ(F.V.DrawState, 0);
  EXPECT_EQ(Pixels(F.V), Before);

  // Delete with a single vertex ends the drawing with an empty rectangle.
  TSelectionControl Sel(F.V);
  F.Steps.clear();
  F.Click(20, 20);
  F.Hover(60, 20);
  // The drawing holds one lock on the animation of the selection. Each way out has to release it,
  // including this one, where Delete removes the last remaining vertex.
  EXPECT_EQ(Sel.AnimationLock(), 1);
  F.Key(VK_DELETE);
  EXPECT_EQ(F.Last(), (TSelStep{TRect(), TSelOption::soNoValid}));
  EXPECT_EQ(F.V.DrawState, 0);
  EXPECT_EQ(Sel.AnimationLock(), 0);
  EXPECT_EQ(Pixels(F.V), Before);
}

TEST(MyImage, ARightClickEndsAPolygonAndKeepsOnlyTheNextContextMenuClosed) {
  TDrawFixture F;
  F.V.SetSelShape(ssPolygon);
  F.V.MultiLine = true;
  int Menus = 0;
  F.V.OnContextPopup = [&](TMyCustomImage&, TPoint, bool&) { ++Menus; };
  F.Click(20, 20);
  F.Hover(60, 20);
  F.Click(60, 20);
  F.Hover(60, 80);
  // The right press takes the floating vertex as the last one, as Enter does, which gives three
  // points.
  F.Click(60, 80, mbRight);
  EXPECT_EQ(F.Last().Option, TSelOption::soEnd);
  EXPECT_EQ(F.Taken.back().size(), 3u);
  // True means the request was handled and no menu opens. The suppression is used up by this one
  // call, so the second request reaches OnContextPopup.
  EXPECT_TRUE(F.V.DoContextPopup(TPoint(60, 80)));
  EXPECT_EQ(Menus, 0);
  EXPECT_FALSE(F.V.DoContextPopup(TPoint(60, 80)));
  EXPECT_EQ(Menus, 1);
  // The middle button ends one too, without touching the menu.
  F.Click(20, 20);
  F.Hover(60, 20);
  F.Click(60, 20);
  F.Hover(60, 80);
  F.Click(60, 80, mbMiddle);
  EXPECT_EQ(F.Last().Option, TSelOption::soEnd);
  EXPECT_FALSE(F.V.SuppressContextMenu);
  // A right press while dragging a rectangle cancels it.
  F.V.SetSelShape(ssRect);
  F.V.HostMouseDown(mbLeft, TShiftState(), 30, 30);
  F.V.HostMouseMove(Shifted(false), 80, 80);
  F.V.HostMouseDown(mbRight, Shifted(false), 80, 80);
  EXPECT_EQ(F.Last().Option, TSelOption::soNoValid);
  // Cancelling with the right button keeps the next menu closed as well, though the shape was not
  // completed.
  EXPECT_TRUE(F.V.DoContextPopup(TPoint(80, 80)));
}

// With MultiLine off a polygon follows the mouse as a lasso. Each point is measured from the last
// one kept: (22, 20) is 2 away from (20, 20) and is dropped, (23, 20) is 3 away and is kept, and
// then (24, 22) is too close to (23, 20).
TEST(MyImage, TheLassoDropsPointsCloserThanThreePixels) {
  TDrawFixture F;
  F.V.SetSelShape(ssPolygon);
  const auto Before = Pixels(F.V);
  F.V.HostMouseDown(mbLeft, TShiftState(), 20, 20);
  for (TPoint P : {TPoint(21, 21), TPoint(22, 20), TPoint(23, 20), TPoint(24, 22), TPoint(40, 20), TPoint(40, 40),
                   TPoint(20, 40), TPoint(21, 39)})
    F.V.HostMouseMove(Shifted(false), P.X, P.Y);
  EXPECT_EQ(F.V.Outline.Placed, (TShapePointArray{{20, 20}, {23, 20}, {40, 20}, {40, 40}, {20, 40}}));
  // A point beside the image is taken on its edge.
  F.V.HostMouseMove(Shifted(false), 2, 60);
  EXPECT_EQ(F.V.Outline.Placed.back(), TPoint(8, 60));
  F.V.HostMouseUp(mbLeft, TShiftState(), 2, 60);
  EXPECT_EQ(F.Last(), (TSelStep{TRect(8, 20, 41, 61), TSelOption::soEnd}));
  // The point on the edge moved the left bound to 8, so the outline counts from (8, 20) and the
  // first vertex (20, 20) becomes (12, 0). The release at the same place adds no point.
  EXPECT_EQ(F.Taken.back(), (TShapePointArray{{12, 0}, {15, 0}, {32, 0}, {32, 20}, {12, 20}, {0, 40}}));
  EXPECT_EQ(Pixels(F.V), Before);
}

TEST(MyImage, ALassoAtZoomTwoEndsInImagePixels) {
  TDrawFixture F;
  F.V.SetZoom(2);
  F.V.SetSelShape(ssPolygon);
  Drag(F.V, {20, 20}, {{60, 20}, {60, 60}, {20, 60}});
  // The sides are 40 screen pixels long, which is 20 image pixels at zoom 2.
  EXPECT_EQ(F.Taken.back(), (TShapePointArray{{0, 0}, {20, 0}, {20, 20}, {0, 20}}));
}

TEST(MyImage, ScrollingWhileClickingAPolygonKeepsItOnItsPixels) {
  TDrawFixture F(400, 300, 200, 150);
  F.V.SetSelShape(ssPolygon);
  F.V.MultiLine = true;
  F.Click(20, 20);
  F.Hover(60, 20);
  F.Click(60, 20);
  F.Hover(60, 70);
  // Scrolling right by 10 and down by 5 moves the picture the other way on the screen. Placed
  // vertices, floating vertex and start point all have to move by (-10, -5), or the outline would
  // slide off the pixels it was drawn on.
  F.V.ScrollBy(10, 5);
  EXPECT_EQ(F.V.Outline.Placed, (TShapePointArray{{10, 15}, {50, 15}}));
  EXPECT_EQ(F.V.FloatingPoint, TPoint(50, 65));
  EXPECT_EQ(F.V.StartPoint, TPoint(10, 15));
}

TEST(MyImage, ShiftPressedDuringADragRedrawsAtOnce) {
  TDrawFixture F;
  F.V.HostMouseDown(mbLeft, TShiftState(), 100, 100);
  F.V.HostMouseMove(Shifted(false), 160, 120);
  uint16_t Key = VK_SHIFT;
  F.V.KeyDown(Key, TShiftState{ssShift});
  // No mouse move follows the key, so the square is worked out from the last mouse position;
  // releasing Shift restores the free rectangle in the same way.
  EXPECT_EQ(F.Last(), (TSelStep{TRect(100, 100, 120, 120), TSelOption::soChanging}));
  F.V.KeyUp(Key, TShiftState());
  EXPECT_EQ(F.Last(), (TSelStep{TRect(100, 100, 160, 120), TSelOption::soChanging}));
  F.V.HostMouseUp(mbLeft, TShiftState(), 160, 120);
  EXPECT_EQ(F.Last(), (TSelStep{TRect(100, 100, 160, 120), TSelOption::soEnd}));
}

TEST(MyImage, EscapeCancelsARectangle) {
  TDrawFixture F;
  const auto Before = Pixels(F.V);
  F.V.HostMouseDown(mbLeft, TShiftState(), 30, 30);
  F.V.HostMouseMove(Shifted(false), 90, 70);
  F.Key(VK_ESCAPE);
  EXPECT_EQ(F.Last(), (TSelStep{TRect(30, 30, 90, 70), TSelOption::soNoValid}));
  F.V.HostMouseUp(mbLeft, TShiftState(), 90, 70);
  // soStart, soChanging and soNoValid. The release after Escape adds nothing because the drawing
  // is already over.
  EXPECT_EQ(F.Steps.size(), 3u);
  EXPECT_EQ(Pixels(F.V), Before);
}

TEST(MyImage, ArrowKeysScrollUnlessASelectionIsShown) {
  TDrawFixture F(600, 400, 200, 150);
  F.Key(VK_RIGHT);
  // A plain arrow scrolls by 3 pixels and one with Shift by 24. The picture is larger than the
  // client area, so there is room to scroll.
  EXPECT_EQ(F.V.HorzPosition(), 3);
  F.Key(VK_DOWN, TShiftState{ssShift});
  EXPECT_EQ(F.V.VertPosition(), 24);
  F.Key(VK_LEFT);
  EXPECT_EQ(F.V.HorzPosition(), 0);
  TSelectionControl Sel(F.V);
  Sel.SetSelectionRect(TRect(10, 10, 50, 50));
  Sel.SetVisible(true);
  F.Key(VK_RIGHT);
  EXPECT_EQ(F.V.HorzPosition(), 0);
  // Hidden again so that KeyScroll alone is what stops the next key from scrolling.
  Sel.SetVisible(false);
  F.V.KeyScroll = false;
  F.Key(VK_RIGHT);
  EXPECT_EQ(F.V.HorzPosition(), 0);
}

TEST(MyImage, NoDrawingWithoutAModeOrAPicture) {
  TDrawFixture F;
  F.V.SelectionMode = smMoveLayer;
  Drag(F.V, {20, 20}, {{80, 80}});
  EXPECT_TRUE(F.Steps.empty());
  F.V.SelectionMode = smShape;
  Drag(F.V, {20, 20}, {{80, 80}}, false);
  // A drag with one move gives soStart, soChanging and soEnd. This shows that the same gesture
  // does draw in shape mode, so the empty logs around it come from the mode and from the empty
  // picture.
  EXPECT_EQ(F.Steps.size(), 3u);
  F.Steps.clear();
  F.V.Picture = TBitmap(0, 0, pf24bit);
  Drag(F.V, {20, 20}, {{80, 80}});
  EXPECT_TRUE(F.Steps.empty());
}

TEST(MyImage, ABitmapShapeDrawsAsARectangle) {
  TDrawFixture F;
  F.V.SetSelShape(ssBitmap);
  Drag(F.V, {20, 20}, {{80, 80}});
  // After the drag the setting itself reads ssRect, so the bitmap kind does not outlast the
  // drawing.
  EXPECT_EQ(F.V.SelShape(), ssRect);
  EXPECT_EQ(F.Last().Option, TSelOption::soEnd);
}
