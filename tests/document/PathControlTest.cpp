/*
 * Checks the path editor by editing a small path over a shown picture and comparing its vertices,
 * handles and notifications. Mouse events enter through the document view, which hands them on to
 * the editor, while keys go straight to the editor. Tests fill Vertices directly, choose an
 * EditMode and then play the gesture. In the modes used here 1 adds, 2 deletes, 3 modifies and 5
 * moves the whole path. Positions are image pixels and are converted to view coordinates just
 * before each mouse event.
 */
#include "document/PathControl.h"

#include <gtest/gtest.h>

#include <vector>

#include "ViewFixtures.h"
#include "document/MyImageLayered.h"

namespace {

// A vertex with a position only; both handles stay inactive.
TPathVertexData Vx(int X, int Y) {
  TPathVertexData V;
  V.Point = TPoint(X, Y);
  return V;
}

std::vector<TPoint> Points(const TPathControl& P) {
  std::vector<TPoint> R;
  for (const TPathVertexData& V : P.Vertices) R.push_back(V.Point);
  return R;
}

// A 200 x 150 picture shown at zoom 1 in a 300 x 200 client area, the editor
// over it, visible, its notifications written down. Points are image pixels.
struct TEditor {
  TFakeHost Host;
  TMyImageLayered Doc;
  // Built on Doc and declared after it, so the editor is destroyed before the document it refers
  // to.
  TPathControl Path{Doc};
  std::vector<int> Kinds;

  TEditor() {
    ShowGrey(Doc, Host, 200, 150, 300, 200);
    // The editor was constructed before the picture was shown, so its bounds have to be brought up
    // to date first.
    Path.UpdateBounds();
    Path.SetVisible(true);
    // Connected last, so that nothing sent during the set-up ends up in Kinds.
    Path.OnChange = [this](TPathControl&, int Kind) { Kinds.push_back(Kind); };
  }
  // Runs before the members are destroyed, so the document lets go of the host while both still
  // exist.
  ~TEditor() { Doc.SetHost(nullptr); }
  TPoint Screen(TPoint P) { return Doc.ImageToScreenPoint(P); }
  void Press(TPoint P, TShiftState S = TShiftState()) {
    const TPoint V = Screen(P);
    Doc.HostMouseDown(mbLeft, S, V.X, V.Y);
  }
  // A move with the left button reported as held, as in a drag.
  void Move(TPoint P) {
    const TPoint V = Screen(P);
    TShiftState S;
    S.Include(ssLeft);
    Doc.HostMouseMove(S, V.X, V.Y);
  }
  void Release(TPoint P) {
    const TPoint V = Screen(P);
    Doc.HostMouseUp(mbLeft, TShiftState(), V.X, V.Y);
  }
  void Click(TPoint P) {
    Press(P);
    Release(P);
  }
  // Skips the document's key handling. The state S is empty unless given, so the editor has to
  // follow Ctrl and Shift from their own key events.
  void Key(uint16_t K, TShiftState S = TShiftState()) { Path.ProcessKeyDown(K, S); }
  void KeyUp(uint16_t K) { Path.ProcessKeyUp(K, TShiftState()); }
};

}  // namespace

TEST(PathControl, AddInsertAndNearAVertex) {
  struct TCase {
    const char* Name;
    TPoint Click;
    std::vector<TPoint> Expected;
  } Cases[] = {
      {"append", {100, 100}, {{20, 20}, {80, 20}, {100, 100}}},
      {"within 12 of the last vertex", {91, 31}, {{20, 20}, {80, 20}}},
      {"on the segment: inserted", {50, 22}, {{20, 20}, {50, 22}, {80, 20}}},
      {"on the segment near its first vertex", {31, 20}, {{20, 20}, {80, 20}}},
      {"on the segment near its next vertex", {70, 21}, {{20, 20}, {80, 20}}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TEditor E;
    // A click near the line between two vertices inserts between them, at the clicked point and
    // not at its projection: (50, 22) keeps its 22 although the segment lies at 20. The ends of
    // the segment take precedence, so clicks 11 or 10 pixels from a vertex insert nothing.
    E.Path.EditMode = 1;
    E.Path.Vertices = {Vx(20, 20), Vx(80, 20)};
    E.Click(C.Click);
    EXPECT_EQ(Points(E.Path), C.Expected);
    const bool Added = C.Expected.size() == 3;
    EXPECT_EQ(E.Path.Modified, Added);
    // An added vertex sends exactly one notification, kind 3, and a click that adds nothing sends
    // none.
    EXPECT_EQ(E.Kinds, Added ? std::vector<int>{3} : std::vector<int>{});
  }
}

TEST(PathControl, InsertingOnACurveSmoothsTheNewVertex) {
  TEditor E;
  E.Path.EditMode = 1;
  E.Path.BezierMode = true;
  E.Path.Vertices = {Vx(20, 50), Vx(120, 50)};
  E.Path.Vertices[0].HandleOut = TPoint(20, 10);
  E.Path.Vertices[0].HandleOutActive = true;
  E.Path.Vertices[1].HandleIn = TPoint(120, 10);
  E.Path.Vertices[1].HandleInActive = true;
  // The curve's top lies at y = 20.
  E.Click(TPoint(70, 20));
  ASSERT_EQ(E.Path.GetVertexCount(), 3);
  EXPECT_TRUE(E.Path.Vertices[1].HandleInActive);
  EXPECT_TRUE(E.Path.Vertices[1].HandleOutActive);
  // On a straight segment no handles.
  TEditor S;
  S.Path.EditMode = 1;
  S.Path.BezierMode = true;
  S.Path.Vertices = {Vx(20, 50), Vx(120, 50)};
  S.Click(TPoint(70, 50));
  ASSERT_EQ(S.Path.GetVertexCount(), 3);
  EXPECT_FALSE(S.Path.Vertices[1].HandleInActive);
}

TEST(PathControl, CtrlAndShiftSwitchTheEffectiveMode) {
  TEditor E;
  E.Path.Vertices = {Vx(20, 20), Vx(80, 20), Vx(80, 80)};
  // Ctrl gives mode 3, or mode 1 when 3 is already set, and wins while both keys are held. Shift
  // alone gives mode 2. EditMode is never changed by the keys, so releasing both brings back the
  // chosen mode.
  for (int Mode : {1, 2, 3, 4, 5}) {
    E.Path.EditMode = Mode;
    E.Key(VK_CONTROL);
    EXPECT_EQ(E.Path.GetEffectiveMode(), Mode == 3 ? 1 : 3) << Mode;
    E.Key(VK_SHIFT);
    EXPECT_EQ(E.Path.GetEffectiveMode(), Mode == 3 ? 1 : 3) << Mode;
    E.KeyUp(VK_CONTROL);
    EXPECT_EQ(E.Path.GetEffectiveMode(), 2) << Mode;
    E.KeyUp(VK_SHIFT);
    EXPECT_EQ(E.Path.GetEffectiveMode(), Mode);
  }
  // Shift in add mode deletes the vertex under the mouse.
  E.Path.EditMode = 1;
  E.Key(VK_SHIFT);
  // One pixel off on each axis is near enough to hit the vertex at (80, 20).
  E.Click(TPoint(81, 19));
  EXPECT_EQ(Points(E.Path), (std::vector<TPoint>{{20, 20}, {80, 80}}));
}

TEST(PathControl, DraggingAnInactiveHandleMirrorsTheOther) {
  TEditor E;
  E.Path.EditMode = 3;
  E.Path.BezierMode = true;
  E.Path.Vertices = {Vx(20, 20), Vx(80, 20), Vx(140, 20)};
  // Selects vertex 1 before its handle is pressed.
  E.Click(TPoint(80, 20));
  EXPECT_EQ(E.Path.SelectedIndex, 1);
  // HandleOut starts at its one-third point (100, 20).
  E.Kinds.clear();
  // An inactive handle sits a third of the way to the neighbour: 80 + (140 - 80) / 3 = 100. It can
  // be grabbed there although it has never been set.
  E.Press(TPoint(100, 20));
  EXPECT_EQ(E.Path.DragIndex(), 1);
  EXPECT_EQ(E.Path.DragPart(), 2);
  E.Move(TPoint(100, 40));
  E.Release(TPoint(100, 40));
  const TPathVertexData& V = E.Path.Vertices[1];
  EXPECT_TRUE(V.HandleOutActive);
  EXPECT_EQ(V.HandleOut, TPoint(100, 40));
  EXPECT_TRUE(V.HandleInActive);
  // The dragged handle is (20, 20) away from the vertex (80, 20), so the other one goes to the
  // opposite side: (80 - 20, 20 - 20) = (60, 0). Both become active.
  EXPECT_EQ(V.HandleIn, TPoint(60, 0));
  EXPECT_TRUE(E.Path.Modified);
  EXPECT_EQ(E.Kinds, (std::vector<int>{0, 1, 3, 2}));
}

TEST(PathControl, DraggingVerticesAndTheWholePath) {
  TEditor E;
  E.Path.EditMode = 3;
  E.Path.Vertices = {Vx(20, 20), Vx(80, 20)};
  // A vertex stops at the picture's border.
  E.Press(TPoint(80, 20));
  // The picture is 200 pixels wide, so x stops at its last pixel, 199, and y at 0.
  E.Move(TPoint(260, -40));
  E.Release(TPoint(260, -40));
  EXPECT_EQ(Points(E.Path), (std::vector<TPoint>{{20, 20}, {199, 0}}));
  // The whole path does not, and is not marked modified.
  E.Path.Modified = false;
  E.Path.EditMode = 5;
  // In this mode a press on an empty spot takes hold of the path. The mouse moves by (-40, -30),
  // and both vertices follow by the same amount, even to negative coordinates.
  E.Press(TPoint(100, 100));
  E.Move(TPoint(60, 70));
  E.Release(TPoint(60, 70));
  EXPECT_EQ(Points(E.Path), (std::vector<TPoint>{{-20, -10}, {159, -30}}));
  EXPECT_FALSE(E.Path.Modified);
}

TEST(PathControl, EscapeRestoresTheDraggedVertexExactly) {
  TEditor E;
  E.Path.EditMode = 3;
  E.Path.BezierMode = true;
  E.Path.Vertices = {Vx(20, 20), Vx(80, 20), Vx(140, 20)};
  E.Path.Vertices[1].HandleIn = TPoint(70, 10);
  E.Path.Vertices[1].HandleInActive = true;
  // A copy of all vertices, so the comparisons below also cover the handles and their flags.
  const std::vector<TPathVertexData> Before = E.Path.Vertices;
  E.Press(TPoint(80, 20));
  E.Move(TPoint(90, 50));
  // A vertex takes its active handle along: the move by (10, 30) carries it from (70, 10) to (80,
  // 40).
  EXPECT_EQ(E.Path.Vertices[1].HandleIn, TPoint(80, 40));
  E.Kinds.clear();
  E.Key(VK_ESCAPE);
  EXPECT_EQ(E.Path.Vertices, Before);
  EXPECT_EQ(E.Path.DragIndex(), -1);
  EXPECT_EQ(E.Kinds, (std::vector<int>{1, 2}));
  // Without a drag nothing happens.
  E.Kinds.clear();
  E.Key(VK_ESCAPE);
  EXPECT_TRUE(E.Kinds.empty());
  // A whole-path drag comes back too.
  E.Path.EditMode = 5;
  // The button has not been released since the first press; Escape ended that drag, so this press
  // starts a new one.
  E.Press(TPoint(100, 100));
  E.Move(TPoint(130, 90));
  E.Key(VK_ESCAPE);
  EXPECT_EQ(E.Path.Vertices, Before);
}

TEST(PathControl, ArrowKeysMoveThePathInMoveMode) {
  TEditor E;
  E.Path.Vertices = {Vx(20, 20), Vx(80, 20)};
  E.Path.EditMode = 3;
  E.Key(VK_RIGHT);
  EXPECT_EQ(E.Path.Vertices[0].Point, TPoint(20, 20));
  E.Path.EditMode = 5;
  E.Key(VK_RIGHT);
  TShiftState Shift;
  Shift.Include(ssShift);
  // The expected step for Shift holds only with Caps Lock off: 8 pixels down, after the plain
  // key's 1 pixel to the right.
  if (!IsCapsLockOn()) {
    E.Key(VK_DOWN, Shift);
    EXPECT_EQ(Points(E.Path), (std::vector<TPoint>{{21, 28}, {81, 28}}));
  }
  // As with dragging the whole path, moving it by keys does not mark it modified, yet a
  // notification of kind 3 is sent.
  EXPECT_FALSE(E.Path.Modified);
  EXPECT_EQ(E.Kinds.back(), 3);
  E.Doc.GridAlign = true;
  const TPoint Before = E.Path.Vertices[0].Point;
  E.Key(VK_LEFT);
  // With grid alignment on, an arrow key moves by one grid step instead of one pixel.
  EXPECT_EQ(E.Path.Vertices[0].Point.X, Before.X - int(E.Doc.GridStep()));
}

// Each call works on the result of the one before. Code 2 is a quarter turn clockwise, here x' =
// 50 - y and y' = x, so (10, 20) becomes (30, 10). Code 0 mirrors left to right within the bounds
// 20 to 30, so 30 becomes 20. Code 4 is a half turn, so (20, 10) becomes (30, 40).
TEST(PathControl, FlipRotate) {
  TEditor E;
  E.Path.Vertices = {Vx(10, 20), Vx(40, 25), Vx(25, 30)};
  E.Path.FlipRotate(2);
  EXPECT_EQ(Points(E.Path), (std::vector<TPoint>{{30, 10}, {25, 40}, {20, 25}}));
  EXPECT_TRUE(E.Path.Modified);
  E.Path.FlipRotate(0);
  EXPECT_EQ(Points(E.Path), (std::vector<TPoint>{{20, 10}, {25, 40}, {30, 25}}));
  E.Path.FlipRotate(4);
  EXPECT_EQ(Points(E.Path), (std::vector<TPoint>{{30, 40}, {25, 10}, {20, 25}}));
}

TEST(PathControl, APendingTransformationIsReadUntilApplied) {
  TEditor E;
  E.Path.Vertices = {Vx(10, 20), Vx(40, 20)};
  TAffineTransformation T;
  T.TranslateF(5, 7);
  E.Path.SetPreviewTransformation(&T);
  // VertexPoint gives the position with the pending shift of (5, 7) already in it, while Vertices
  // keeps the old values until ApplyTransformation writes them and drops the transformation.
  EXPECT_EQ(E.Path.VertexPoint(0), TPoint(15, 27));
  EXPECT_EQ(E.Path.Vertices[0].Point, TPoint(10, 20));
  // The mouse does not edit meanwhile.
  E.Path.EditMode = 1;
  E.Click(TPoint(100, 100));
  EXPECT_EQ(E.Path.GetVertexCount(), 2);
  E.Path.ApplyTransformation();
  EXPECT_EQ(Points(E.Path), (std::vector<TPoint>{{15, 27}, {45, 27}}));
  EXPECT_EQ(E.Path.PendingTransform(), nullptr);
}

TEST(PathControl, NeighboursAndTheClosingSegment) {
  TEditor E;
  E.Path.LoopClosed = true;
  E.Path.Vertices = {Vx(10, 20), Vx(40, 20)};
  // Two vertices have no closing segment.
  EXPECT_EQ(E.Path.NextIndex(1), -1);
  EXPECT_EQ(E.Path.PrevIndex(0), -1);
  E.Path.Vertices.push_back(Vx(25, 50));
  EXPECT_EQ(E.Path.NextIndex(2), 0);
  EXPECT_EQ(E.Path.PrevIndex(0), 2);
  // An index past the last vertex has no neighbour and must not wrap.
  EXPECT_EQ(E.Path.NextIndex(3), -1);
}

TEST(PathControl, ThePathIsDrawnOverTheViewAndGoesWithIt) {
  TEditor E;
  E.Path.SetVisible(false);
  E.Doc.PaintPending();
  // Taken with the editor hidden, as the picture that has to come back once it is hidden again.
  const std::vector<uint8_t> Plain = Pixels(E.Doc);
  E.Path.BezierMode = true;
  E.Path.EditMode = 3;
  E.Path.SelectedIndex = 1;
  E.Path.Vertices = {Vx(20, 20), Vx(80, 20), Vx(140, 90)};
  E.Path.Vertices[1].HandleOut = TPoint(100, 60);
  E.Path.Vertices[1].HandleOutActive = true;
  E.Path.SetVisible(true);
  E.Doc.PaintPending();
  EXPECT_NE(Pixels(E.Doc), Plain);
  // Exclusive-or over grey 808080 with FFD8CE.
  const TPoint S = E.Screen(TPoint(20, 20));
  TBitmap& B = E.Doc.ScreenBuffer();
  // The pixel 3 up and left of a vertex belongs to its marker. Byte by byte, 80 xor FF is 7F, 80
  // xor D8 is 58 and 80 xor CE is 4E. The mask leaves out the top byte of the pixel.
  EXPECT_EQ(B.GetPixel(S.X - 3, S.Y - 3) & 0xFFFFFF, TColor(0x7F584E));
  E.Path.SetVisible(false);
  E.Doc.PaintPending();
  EXPECT_EQ(Pixels(E.Doc), Plain);
}

TEST(PathControl, DoubleClickTogglesAVertexsHandlesInModifyMode) {
  TEditor E;
  E.Path.EditMode = 3;
  E.Path.BezierMode = true;
  E.Path.Vertices = {Vx(20, 80), Vx(80, 20), Vx(140, 80)};
  const TPoint S = E.Screen(TPoint(80, 20));
  int Dbl = 0;
  E.Path.OnDblClick = [&Dbl](TPathControl&) { ++Dbl; };
  // A double click arrives as press, release, double click, release, so the editor sees an
  // ordinary click on the vertex first and must not lose the toggle through it.
  E.Doc.HostMouseDown(mbLeft, TShiftState(), S.X, S.Y);
  E.Doc.HostMouseUp(mbLeft, TShiftState(), S.X, S.Y);
  E.Doc.HostDblClick(mbLeft, TShiftState(), S.X, S.Y);
  E.Doc.HostMouseUp(mbLeft, TShiftState(), S.X, S.Y);
  // Smoothed: handles on the horizontal through the vertex, a third of the way out.
  const TPathVertexData& V = E.Path.Vertices[1];
  ASSERT_TRUE(V.HandleInActive && V.HandleOutActive);
  EXPECT_EQ(V.HandleIn.Y, 20);
  EXPECT_EQ(V.HandleOut.Y, 20);
  // The two x values add up to twice the vertex's 80, so the handles lie equally far on either
  // side of it.
  EXPECT_EQ(V.HandleIn.X + V.HandleOut.X, 160);
  EXPECT_EQ(Dbl, 1);
  E.Doc.HostMouseDown(mbLeft, TShiftState(), S.X, S.Y);
  E.Doc.HostMouseUp(mbLeft, TShiftState(), S.X, S.Y);
  // The second double click finds active handles and switches both off again.
  E.Doc.HostDblClick(mbLeft, TShiftState(), S.X, S.Y);
  EXPECT_FALSE(E.Path.Vertices[1].HandleInActive || E.Path.Vertices[1].HandleOutActive);
}
