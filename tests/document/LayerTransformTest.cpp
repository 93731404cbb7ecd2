// The transformations a free-transformation quadrilateral or the transform
// dialogs' four values give, checked on their corners.
#include <gtest/gtest.h>

#include <array>

#include "document/LayerTransform.h"

namespace {

// Collects the four corners into an array so that one comparison covers them all. They come in the
// order of the quadrilaterals passed in: top left, top right, bottom right, bottom left.
std::array<TPoint, 4> CornersOf(const TTransformation& T) {
  TPoint P[4];
  T.GetTransformedCorners(P);
  return {P[0], P[1], P[2], P[3]};
}

}  // namespace

TEST(QuadTransformation, AnUntouchedRectangleKeepsSizeAndPlace) {
  const std::array<TPoint, 4> Q = {TPoint(10, 20), TPoint(210, 20), TPoint(210, 120), TPoint(10, 120)};
  // The quadrilateral is as large as the 200 x 100 picture (210 - 10 by 120 - 20), so both modes
  // must come down to the same plain move.
  for (bool Distortion : {false, true}) {
    const auto T = QuadTransformation(Q, Distortion, 200, 100);
    ASSERT_NE(T, nullptr) << Distortion;
    TRect B;
    T->GetTransformedBounds(B);
    EXPECT_EQ(B, TRect(10, 20, 210, 120)) << Distortion;
    EXPECT_TRUE(T->IsTranslation()) << Distortion;
  }
}

TEST(QuadTransformation, ScaleModeFollowsTheTopLeftAndBottomRightCorners) {
  // Width doubles (200 to 400) while height halves (100 to 50), so exchanged axes or a single
  // common factor would show.
  const std::array<TPoint, 4> Q = {TPoint(5, 6), TPoint(405, 6), TPoint(405, 56), TPoint(5, 56)};
  const auto T = QuadTransformation(Q, false, 200, 100);
  ASSERT_NE(T, nullptr);
  EXPECT_EQ(CornersOf(*T), Q);
}

TEST(QuadTransformation, DistortionPutsThePictureOnTheFourCorners) {
  // Opposite sides are not parallel, and an affine map turns a rectangle into a parallelogram
  // only; four exact corners therefore need a true perspective map.
  const std::array<TPoint, 4> Q = {TPoint(0, 0), TPoint(300, 40), TPoint(260, 200), TPoint(20, 150)};
  const auto T = QuadTransformation(Q, true, 200, 100);
  ASSERT_NE(T, nullptr);
  EXPECT_EQ(CornersOf(*T), Q);
}

// Each quadrilateral that gives no transformation, one per case.
TEST(QuadTransformation, DegenerateQuadrilateralsAreRefused) {
  struct TCase {
    const char* What;
    bool Distortion;
    std::array<TPoint, 4> Q;
  };
  const TCase Cases[] = {
      {"zero width in scale mode", false, {TPoint(10, 10), TPoint(10, 10), TPoint(10, 90), TPoint(10, 90)}},
      {"zero height in scale mode", false, {TPoint(10, 10), TPoint(90, 10), TPoint(90, 10), TPoint(10, 10)}},
      {"three corners on one line", true, {TPoint(0, 0), TPoint(100, 0), TPoint(200, 0), TPoint(0, 100)}},
      {"crossed sides", true, {TPoint(0, 0), TPoint(100, 0), TPoint(0, 100), TPoint(100, 100)}},
      {"not convex", true, {TPoint(0, 0), TPoint(100, 0), TPoint(30, 30), TPoint(0, 100)}},
      {"all corners on one point", true, {TPoint(5, 5), TPoint(5, 5), TPoint(5, 5), TPoint(5, 5)}},
  };
  for (const TCase& C : Cases) EXPECT_EQ(QuadTransformation(C.Q, C.Distortion, 200, 100), nullptr) << C.What;
  // The quadrilateral itself is a sound unit square; the refusal comes from the source width of 0,
  // which leaves nothing to scale from.
  EXPECT_EQ(QuadTransformation({TPoint(0, 0), TPoint(1, 0), TPoint(1, 1), TPoint(0, 1)}, false, 0, 10), nullptr);
}

TEST(ComposeLayerTransform, DefaultsLeaveTheLayerWhereItIs) {
  TAffineTransformation T;
  ComposeLayerTransform(T, 200, 100, TPoint(30, 40), TTransformValues{});
  TRect B;
  T.GetTransformedBounds(B);
  EXPECT_EQ(B, TRect(30, 40, 230, 140));
  EXPECT_TRUE(T.IsTranslation());
}

TEST(ComposeLayerTransform, AQuarterTurnStandsTheLayerOnItsCentre) {
  TAffineTransformation T;
  // Angles are in tenths of a degree and scales in percent, so 900 and 100 mean a quarter turn at
  // full size.
  ComposeLayerTransform(T, 200, 100, TPoint(30, 40), TTransformValues{900, 100, 0, 0});
  TRect B;
  T.GetTransformedBounds(B);
  // 100 x 200 about the layer's centre (130, 90).
  EXPECT_EQ(B, TRect(80, -10, 180, 190));
  // The bounds are the same for a turn either way; only the corners tell the direction.
  const auto C = CornersOf(T);
  // Turned clockwise as seen: the top-left corner goes to the top right.
  EXPECT_EQ(C[0], TPoint(180, -10));
  EXPECT_EQ(C[1], TPoint(180, 190));
  EXPECT_EQ(C[2], TPoint(80, 190));
  EXPECT_EQ(C[3], TPoint(80, -10));
}

TEST(ComposeLayerTransform, ScaleAndSkewComeBeforeTheMove) {
  TAffineTransformation T;
  // The bottom-left corner goes from (0, 100) to (0, 50), then to (-10, 50), then to (0, 60).
  // Moving before the skew would give x = 10 - 0.2 * 60 = -2 instead.
  ComposeLayerTransform(T, 200, 100, TPoint(10, 10), TTransformValues{0, 50, 20, 0});
  const auto C = CornersOf(T);
  // Scaled to 100 x 50, then x' = x - 0.2 y, then moved.
  EXPECT_EQ(C[0], TPoint(10, 10));
  EXPECT_EQ(C[1], TPoint(110, 10));
  EXPECT_EQ(C[2], TPoint(100, 60));
  EXPECT_EQ(C[3], TPoint(0, 60));
}

TEST(ComposePathTransform, AScaledPathStaysCentredOnItsBounds) {
  const TRect Bounds(100, 50, 300, 150);
  for (const TTransformValues V : {TTransformValues{0, 30, 0, 0}, TTransformValues{450, 230, 0, 0},
                                   TTransformValues{-300, 70, 25, -40}}) {
    TAffineTransformation T;
    ComposePathTransform(T, Bounds, V);
    TRect B;
    T.GetTransformedBounds(B);
    // Left + Right is twice the centre, here 400, which avoids halving integers. A difference of 1
    // is half a pixel, left for the rounding of turned bounds.
    EXPECT_LE(std::abs((B.Left + B.Right) - (Bounds.Left + Bounds.Right)), 1) << V.AngleTenths;
    EXPECT_LE(std::abs((B.Top + B.Bottom) - (Bounds.Top + Bounds.Bottom)), 1) << V.AngleTenths;
  }
  TAffineTransformation T;
  // Without a turn the size is exact: 30 % of 200 x 100.
  ComposePathTransform(T, Bounds, TTransformValues{0, 30, 0, 0});
  TRect B;
  T.GetTransformedBounds(B);
  EXPECT_EQ(B.Width(), 60);
  EXPECT_EQ(B.Height(), 30);
}
