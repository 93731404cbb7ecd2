/*
 * Drives a deform quadrilateral with mouse events sent through its document and with keys sent
 * straight to the control, then checks corners, handles and the kinds reported to OnChange. The
 * fixture takes points in image pixels and converts them to screen coordinates before each event,
 * so expected values can be read as picture positions. A drag is one press, one move and one
 * release, and Kinds keeps the reports in the order they came. In these runs 0 comes with the
 * press, 1 with a step, 3 with a lasting change and 2 with the end.
 */
#include "document/DeformControl.h"

#include <gtest/gtest.h>

#include <vector>

#include "ViewFixtures.h"
#include "document/MyImageLayered.h"

namespace {

// A 400 x 300 picture at zoom 1 in a 500 x 400 client area, the quadrilateral
// on (20, 30, 220, 130), visible. Points are image pixels.
struct TDeform {
  TFakeHost Host;
  TMyImageLayered Doc;
  // Holds on to Doc, so it must be declared after it: members are destroyed in reverse order and
  // the control goes first.
  TDeformControl Quad{Doc};
  std::vector<int> Kinds;

  explicit TDeform(bool Free = false) {
    ShowGrey(Doc, Host, 400, 300, 500, 400);
    Quad.UpdateBounds();
    Quad.FreeMode = Free;
    Quad.SetQuadFromRect(TRect(20, 30, 220, 130), true);
    Quad.SetVisible(true);
    // Set after the setup calls, so their reports stay out of Kinds and a test starts with an
    // empty list.
    Quad.OnChange = [this](TDeformControl&, int Kind) { Kinds.push_back(Kind); };
  }
  ~TDeform() { Doc.SetHost(nullptr); }
  TPoint Screen(TPoint P) { return Doc.ImageToScreenPoint(P); }
  void Press(TPoint P, TMouseButton B = mbLeft) {
    const TPoint V = Screen(P);
    Doc.HostMouseDown(B, TShiftState(), V.X, V.Y);
  }
  void Move(TPoint P, bool Shift = false) {
    const TPoint V = Screen(P);
    Doc.HostMouseMove(Shifted(Shift), V.X, V.Y);
  }
  void Release(TPoint P, TMouseButton B = mbLeft) {
    const TPoint V = Screen(P);
    Doc.HostMouseUp(B, TShiftState(), V.X, V.Y);
  }
  void Drag(TPoint From, TPoint To, bool Shift = false) {
    Press(From);
    Move(To, Shift);
    Release(To);
  }
  TRect Bounds() {
    TRect R;
    Quad.GetBounds(R);
    return R;
  }
  std::array<TPoint, 4> Corners() {
    std::array<TPoint, 4> C;
    Quad.GetCorners(C);
    return C;
  }
};

}  // namespace

TEST(DeformControl, QuadFromRectAndMidpoints) {
  TDeform D;
  EXPECT_DOUBLE_EQ(D.Quad.AspectRatio, 2.0);
  // Handles 4 to 7 are the edge midpoints, clockwise from the top: (20 + 220) / 2 = 120 on the
  // edge y = 30.
  EXPECT_EQ(D.Quad.HandlePoints[4], TPoint(120, 30));
  EXPECT_EQ(D.Quad.HandlePoints[5], TPoint(220, 80));
  EXPECT_EQ(D.Quad.HandlePoints[6], TPoint(120, 130));
  EXPECT_EQ(D.Quad.HandlePoints[7], TPoint(20, 80));
  EXPECT_EQ(D.Bounds(), TRect(20, 30, 220, 130));
}

TEST(DeformControl, ScaleModeKeepsTheRatioUnlessShiftIsHeld) {
  TDeform D;
  // The pointer asks for 300 x 100, but at ratio 2 a height of 100 allows a width of 200, so the
  // rectangle stays.
  D.Drag(TPoint(220, 130), TPoint(320, 130));
  EXPECT_EQ(D.Bounds(), TRect(20, 30, 220, 130));
  // The step ran (kind 1), but the corner ended where it began: no kind 3.
  EXPECT_EQ(D.Kinds, (std::vector<int>{0, 1, 2}));

  TDeform S;
  S.Drag(TPoint(220, 130), TPoint(320, 130), true);
  EXPECT_EQ(S.Bounds(), TRect(20, 30, 320, 130));
  EXPECT_EQ(S.Kinds, (std::vector<int>{0, 1, 3, 2}));

  // Shift pressed during the drag switches the rule at once.
  TDeform K;
  K.Press(TPoint(220, 130));
  K.Move(TPoint(320, 130));
  EXPECT_EQ(K.Bounds(), TRect(20, 30, 220, 130));
  TShiftState Shift;
  Shift.Include(ssShift);
  uint16_t Key = VK_SHIFT;
  // No further mouse move is sent, so the key itself has to run the step again with the last
  // pointer position.
  K.Quad.ProcessKeyDown(Key, Shift);
  EXPECT_EQ(K.Bounds(), TRect(20, 30, 320, 130));
}

TEST(DeformControl, ScaleModeEdgesAndCornersPastTheOpposite) {
  TDeform D;
  D.Quad.KeepRatio = false;
  // The top handle ignores horizontal motion.
  D.Drag(TPoint(120, 30), TPoint(170, 10));
  // The pointer moved by (50, -20); only the -20 counts, taking the top from 30 to 10.
  EXPECT_EQ(D.Bounds(), TRect(20, 10, 220, 130));
  EXPECT_EQ(D.Corners()[0], TPoint(20, 10));
  // A corner dragged past the opposite one: normalised.
  D.Drag(TPoint(20, 10), TPoint(260, 150));
  // The opposite corner (220, 130) stays put and becomes the top left of the new rectangle.
  EXPECT_EQ(D.Bounds(), TRect(220, 130, 260, 150));
  EXPECT_EQ(D.Corners()[0], TPoint(220, 130));
}

TEST(DeformControl, FreeModeEdgeHandleMovesTwoCorners) {
  TDeform D(true);
  D.Drag(TPoint(220, 80), TPoint(240, 95));
  auto C = D.Corners();
  // Both right corners take the whole shift of (20, 15), vertical part included, unlike an edge in
  // scale mode.
  EXPECT_EQ(C[1], TPoint(240, 45));
  EXPECT_EQ(C[2], TPoint(240, 145));
  EXPECT_EQ(C[0], TPoint(20, 30));
  EXPECT_EQ(C[3], TPoint(20, 130));
  EXPECT_EQ(D.Quad.HandlePoints[5], TPoint(240, 95));
  D.Drag(TPoint(240, 95), TPoint(200, 95));
  C = D.Corners();
  EXPECT_EQ(C[1], TPoint(200, 45));
  EXPECT_EQ(C[2], TPoint(200, 145));
  // A corner on its own.
  D.Drag(TPoint(20, 30), TPoint(5, 2));
  EXPECT_EQ(D.Corners()[0], TPoint(5, 2));
  EXPECT_EQ(D.Corners()[3], TPoint(20, 130));
}

TEST(DeformControl, InsideDragsRightButtonEscapeAndArrows) {
  TDeform D;
  D.Press(TPoint(100, 100), mbRight);
  EXPECT_FALSE(D.Quad.IsDragging());
  D.Release(TPoint(100, 100), mbRight);

  const auto Before = D.Quad.HandlePoints;
  D.Press(TPoint(100, 100));
  // -2 stands for a drag of the whole shape: the press was inside it and on no handle.
  EXPECT_EQ(D.Quad.DragIndex(), -2);
  D.Move(TPoint(130, 90));
  EXPECT_EQ(D.Corners()[0], TPoint(50, 20));
  uint16_t Key = VK_RIGHT;
  D.Quad.ProcessKeyDown(Key, TShiftState());
  // An arrow key does nothing while the mouse is dragging.
  EXPECT_EQ(D.Corners()[0], TPoint(50, 20));
  D.Kinds.clear();
  Key = VK_ESCAPE;
  D.Quad.ProcessKeyDown(Key, TShiftState());
  EXPECT_EQ(D.Quad.HandlePoints, Before);
  EXPECT_FALSE(D.Quad.IsDragging());
  // Escape reports the step back and the end, but no 3, since nothing has changed for good.
  EXPECT_EQ(D.Kinds, (std::vector<int>{1, 2}));

  D.Kinds.clear();
  Key = VK_DOWN;
  D.Quad.ProcessKeyDown(Key, TShiftState());
  EXPECT_EQ(D.Corners()[0], TPoint(20, 31));
  // The arrow moves the shape by one pixel, while SavedPoints still holds the position before it.
  EXPECT_EQ(D.Quad.SavedPoints, Before);
  EXPECT_EQ(D.Kinds, std::vector<int>{3});
}

TEST(DeformControl, TheFrameIsDrawnOverTheView) {
  TDeform D;
  D.Quad.SetVisible(false);
  D.Doc.PaintPending();
  const std::vector<uint8_t> Plain = Pixels(D.Doc);
  D.Quad.SetVisible(true);
  D.Doc.PaintPending();
  const TPoint S = D.Screen(TPoint(120, 30));
  // Ten pixels beside the handle's centre the sample falls on the edge line; the mask drops the
  // top byte of the colour.
  EXPECT_EQ(D.Doc.ScreenBuffer().GetPixel(S.X + 10, S.Y) & 0xFFFFFF, TColor(0x7F584E));
  D.Quad.SetVisible(false);
  D.Doc.PaintPending();
  EXPECT_EQ(Pixels(D.Doc), Plain);
}
