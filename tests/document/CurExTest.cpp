// The brush outline on a grey picture: what it toggles on the screen buffer,
// its ticks and centre cross, and the forced and unforced hides.
#include <gtest/gtest.h>

#include "ViewFixtures.h"
#include "document/CurEx.h"

namespace {

constexpr TColor Grey = 0x808080;
constexpr TColor Toggled = Grey ^ 0xFFD8CE;

struct TBrushCase {
  uint8_t Shape;
  int W, H;
};

// Sets the brush the tool palette would describe, and restores "none".
struct TBrushScope {
  explicit TBrushScope(TBrushCase B) {
    BrushOutlineShape = B.Shape;
    BrushOutlineWidth = B.W;
    BrushOutlineHeight = B.H;
  }
  ~TBrushScope() {
    BrushOutlineShape = 0;
    BrushOutlineWidth = BrushOutlineHeight = 0;
  }
};

struct TOutlineFixture : ::testing::Test {
  TMyImage V;
  TFakeHost Host;
  void SetUp() override { ShowGrey(V, Host, 100, 100, 200, 200); }
  TColor At(int X, int Y) { return V.ScreenBuffer().GetPixel(X, Y) & 0xFFFFFF; }
  int CountToggled() {
    int N = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 200; ++x) N += At(x, y) != Grey && At(x, y) != ColorToRGB(V.Color()) ? 1 : 0;
    return N;
  }
  // Shown at the client point (X, Y) through the forced show.
  void ShowAt(TCursorEx& C, int X, int Y) {
    Host.Mouse = TPoint(X, Y);
    C.ShowOutline(true);
  }
};

}  // namespace

TEST_F(TOutlineFixture, CreatedHiddenAndNothingShown) {
  TCursorEx C(V);
  EXPECT_TRUE(C.Hidden);
  EXPECT_FALSE(C.Shown);
  EXPECT_EQ(C.LastX, -1);
  EXPECT_EQ(C.LastY, -1);
  C.MoveOutline(50, 50);
  EXPECT_EQ(C.LastX, -1);
}

TEST_F(TOutlineFixture, ZeroSizeDrawsNothingButCountsAsShown) {
  for (TBrushCase B : {TBrushCase{0, 0, 5}, TBrushCase{1, 5, 0}}) {
    TBrushScope S(B);
    const auto Before = Pixels(V);
    TCursorEx C(V);
    ShowAt(C, 50, 50);
    EXPECT_TRUE(C.Shown);
    EXPECT_EQ(Pixels(V), Before);
    C.HideOutline(true);
  }
}

TEST_F(TOutlineFixture, WidthOneTogglesOnePixelAndMovingBackRestoresIt) {
  TBrushScope S({0, 1, 1});
  const auto Before = Pixels(V);
  TCursorEx C(V);
  ShowAt(C, 50, 50);
  EXPECT_EQ(At(50, 50), Toggled);
  // The ticks of a small brush go round it: from 6 pixels out to the corners of (49, 49, 51, 51).
  EXPECT_EQ(At(43, 43), Toggled);
  EXPECT_EQ(At(48, 48), Toggled);
  EXPECT_EQ(At(49, 49), Grey);
  C.MoveOutline(60, 60);
  EXPECT_EQ(At(50, 50), Grey);
  EXPECT_EQ(At(60, 60), Toggled);
  C.MoveOutline(50, 50);
  EXPECT_EQ(At(50, 50), Toggled);
  C.HideOutline(false);
  EXPECT_EQ(Pixels(V), Before);
}

TEST_F(TOutlineFixture, RoundFiveAtZoomOneHasItsEllipseAndTicks) {
  TBrushScope S({0, 5, 5});
  TCursorEx C(V);
  // Client (58, 58) is image (50, 50): the brush's top-left is image (48, 48), client (56, 56).
  ShowAt(C, 58, 58);
  EXPECT_EQ(At(58, 56), Toggled);  // top of the ellipse in (56, 56, 61, 61)
  EXPECT_EQ(At(58, 60), Toggled);
  EXPECT_EQ(At(56, 58), Toggled);
  EXPECT_EQ(At(60, 58), Toggled);
  EXPECT_EQ(At(58, 58), Grey);     // the inside stays
  EXPECT_EQ(At(58, 61), Grey);
  // R' = (55, 55, 61, 61) grown by 6 - 2 = 4: ticks from (51, 51) to (55, 55), (65, 51) to (61, 55)...
  EXPECT_EQ(At(51, 51), Toggled);
  EXPECT_EQ(At(54, 54), Toggled);
  EXPECT_EQ(At(50, 50), Grey);
  EXPECT_EQ(At(65, 51), Toggled);
  EXPECT_EQ(At(62, 54), Toggled);
  EXPECT_EQ(At(65, 65), Toggled);
  EXPECT_EQ(At(51, 65), Toggled);
}

TEST_F(TOutlineFixture, RoundFiveAtZoomTwoCoversTenPixelsWithoutTicks) {
  V.SetZoom(2);
  V.PaintPending();
  TBrushScope S({1, 5, 5});
  TCursorEx C(V);
  const auto Before = Pixels(V);
  const TRect Screen = V.GetImageScreenRect();
  // Image (20, 20) at zoom 2: the square brush's top-left is image (18, 18).
  const int X = Screen.Left + 40, Y = Screen.Top + 40;
  ShowAt(C, X, Y);
  const int L = Screen.Left + 36, T = Screen.Top + 36;
  EXPECT_EQ(At(L, T), Toggled);
  EXPECT_EQ(At(L + 9, T + 9), Toggled);
  EXPECT_EQ(At(L + 10, T + 10), Grey);
  EXPECT_EQ(At(L - 3, T - 3), Grey);  // no ticks
  EXPECT_EQ(CountToggled(), 36);      // the rectangle's outline of 10 x 10
  C.HideOutline(false);
  EXPECT_EQ(Pixels(V), Before);
}

TEST_F(TOutlineFixture, CentreCrossForLargeSquaresNotForCalligraphy) {
  V.SetZoom(2);
  V.PaintPending();
  const TRect Screen = V.GetImageScreenRect();
  const int X = Screen.Left + 100, Y = Screen.Top + 100;  // image (50, 50): brush from (36, 36)
  const int L = Screen.Left + 72, T = Screen.Top + 72;
  struct TCase {
    uint8_t Shape;
    bool Cross;
  };
  for (TCase K : {TCase{1, true}, TCase{2, false}}) {
    TBrushScope S({K.Shape, 30, 30});
    TCursorEx C(V);
    ShowAt(C, X, Y);
    ASSERT_TRUE(C.Shown);
    // The two strokes cross at the centre, which they toggle twice.
    EXPECT_EQ(At(L + 30, T + 30), Grey);
    EXPECT_EQ(At(L + 30 - 7, T + 30) == Toggled, K.Cross) << int(K.Shape);
    EXPECT_EQ(At(L + 30 + 7, T + 30) == Toggled, K.Cross) << int(K.Shape);
    EXPECT_EQ(At(L + 30, T + 30 + 7) == Toggled, K.Cross) << int(K.Shape);
    EXPECT_EQ(At(L + 30 + 8, T + 30), Grey);
    C.HideOutline(true);
  }
}

TEST_F(TOutlineFixture, CalligraphicNibSlantsUpToTheRight) {
  TBrushScope S({2, 21, 21});
  TCursorEx C(V);
  ShowAt(C, 58, 58);  // image (50, 50): R = (40, 40, 61, 61) on the client... at left 8: (48, 48, 69, 69)
  // t = 20 div 2 div 10 + 2 = 3 -> 2 -> 2 div 2 + 2 + 2 = 5 -> Trunc(5 / 1.414) = 3.
  EXPECT_EQ(At(48, 68), Toggled);       // (R.Left, R.Bottom - 1)
  EXPECT_EQ(At(48, 65), Toggled);       // (R.Left, R.Bottom - t - 1)
  EXPECT_EQ(At(68, 48), Toggled);       // (R.Right - 1, R.Top)
  EXPECT_EQ(At(68, 51), Toggled);       // (R.Right - 1, R.Top + t)
  EXPECT_EQ(At(56, 57), Toggled);       // on the band's upper edge
  EXPECT_EQ(At(48, 48), Grey);          // the top-left corner stays out
  EXPECT_EQ(At(68, 68), Grey);
}

TEST_F(TOutlineFixture, ForcedHideHoldsUntilAForcedShow) {
  TBrushScope S({0, 9, 9});
  TCursorEx C(V);
  ShowAt(C, 58, 58);
  ASSERT_TRUE(C.Shown);
  const auto Shown = Pixels(V);
  C.HideOutline(true);
  EXPECT_FALSE(C.Shown);
  EXPECT_EQ(C.LastX, -1);
  C.ShowOutline(false);
  EXPECT_FALSE(C.Shown);
  C.HideOutline(false);  // nothing while forced
  C.ShowOutline(true);
  EXPECT_TRUE(C.Shown);
  EXPECT_EQ(Pixels(V), Shown);
}

TEST_F(TOutlineFixture, MovingToTheSamePointDrawsOnce) {
  TBrushScope S({1, 9, 9});
  TCursorEx C(V);
  ShowAt(C, 58, 58);
  const auto Once = Pixels(V);
  const size_t Updates = Host.Updates.size();
  C.MoveOutline(58, 58);
  EXPECT_EQ(Pixels(V), Once);
  EXPECT_EQ(Host.Updates.size(), Updates);
}

TEST_F(TOutlineFixture, OutsideTheViewNothingIsDrawnAndThePlaceStays) {
  TBrushScope S({1, 9, 9});
  TCursorEx C(V);
  const auto Before = Pixels(V);
  ShowAt(C, 58, 58);
  C.MoveOutline(300, 50);
  EXPECT_EQ(Pixels(V), Before);
  EXPECT_EQ(C.LastX, 58);
  // The mouse outside: a forced show finds nothing to show.
  C.HideOutline(true);
  Host.Mouse = TPoint(-5, 10);
  C.ShowOutline(true);
  EXPECT_FALSE(C.Shown);
  EXPECT_FALSE(C.Hidden);
}
