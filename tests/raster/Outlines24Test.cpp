/*
 * Draws dashed lines, outlines, arcs, curves and arrows on small white pictures and compares them
 * with character rows, single pixels or the picture of a simpler routine. StyledDotPhase is shared
 * by the styled lines and carries the dash position from one call to the next, so the tests that
 * depend on it set it before they draw. RoundCornerDivisor is shared state of the same kind and is
 * set before the rounded rectangles. Rectangles leave out their right and bottom edges, and
 * UnboundedRect stands where no clipping is wanted.
 */
#include "raster/rasterise/Outlines24.h"

#include <gtest/gtest.h>

#include <numbers>

#include "RasteriseTestUtil.h"
#include "raster/rasterise/Polygon24.h"

namespace {

// Only exact black gives '#' and exact white '.'; a blended pixel shows as '+', so a line drawn at
// part strength cannot pass for a full one.
std::string Row(const TBitmap& b, int y) {
  std::string s;
  for (int x = 0; x < b.Width(); ++x) s += b.GetPixel(x, y) == clBlack ? '#' : b.GetPixel(x, y) == clWhite ? '.' : '+';
  return s;
}

}  // namespace

TEST(Outlines24, DashPatternRunsOnFromOneLineToTheNext) {
  StyledDotPhase = 0;
  TBitmap b = Blank(8, 5);
  DrawStyledLineAA(b, clBlack, 100, 0, 1, 5, 1, psDash, UnboundedRect);  // dots 0..5: four on, two off
  EXPECT_EQ(Row(b, 1), "####....");
  EXPECT_EQ(StyledDotPhase, 6);
  DrawStyledLineAA(b, clBlack, 100, 0, 3, 3, 3, psDash, UnboundedRect);  // phases 6, 7, 0, 1
  // The pattern is four dots on and four off. Phases 6 and 7 fall in the gap and 0 and 1 start the
  // next dash, even though x begins again at 0; then (6 + 4) mod 8 leaves 2.
  EXPECT_EQ(Row(b, 3), "..##....");
  EXPECT_EQ(StyledDotPhase, 2);
}

TEST(Outlines24, StyledLineStyles) {
  struct Case {
    TPenStyle style;
    const char* row;
  };
  // The two dash-dot styles come out as solid lines, and psClear draws nothing.
  const Case cases[] = {{psSolid, "########"},      {psDash, "####...."},  {psDot, "#.#.#.#."},
                        {psDashDot, "########"},    {psDashDotDot, "########"}, {psClear, "........"},
                        {psInsideFrame, "########"}};
  for (const Case& c : cases) {
    StyledDotPhase = 0;
    TBitmap b = Blank(8, 3);
    DrawStyledLineAA(b, clBlack, 100, 0, 1, 7, 1, c.style, UnboundedRect);
    EXPECT_EQ(Row(b, 1), c.row) << c.style;
    EXPECT_EQ(StyledDotPhase, 0) << c.style;  // eight dots, drawn or not
  }
}

TEST(Outlines24, StyledLineLengths) {
  StyledDotPhase = 3;
  TBitmap b = Blank(8, 3);
  DrawStyledLineAA(b, clBlack, 100, 1, 1, 4, 1, psSolid, UnboundedRect);  // length 3: both ends, 4 dots
  EXPECT_EQ(Row(b, 1), ".####...");
  EXPECT_EQ(StyledDotPhase, 7);
  TBitmap c = Blank(8, 3);
  // A length of 0.3 is too short for even the start point, and the phase stays at the 7 reached
  // above (3 + 4 dots).
  DrawStyledLineAA(c, clBlack, 100, 1, 1, 1.3, 1, psSolid, UnboundedRect);
  EXPECT_TRUE(ChangedPixels(c).empty());
  EXPECT_EQ(StyledDotPhase, 7);
}

TEST(Outlines24, DotsOutsideThePictureStillAdvanceThePhase) {
  StyledDotPhase = 0;
  TBitmap b = Blank(10, 5);
  DrawStyledLineAA(b, clBlack, 100, -100, 2, 100, 2, psDash, UnboundedRect);
  std::string expected;
  // The line starts at x = -100, so pixel 0 is its dot 100, and 100 mod 8 = 4 lies in a gap: the
  // row begins with four blanks. Skipping the hidden dots would begin it with a dash.
  for (int x = 0; x < 10; ++x) expected += (x + 100) % 8 < 4 ? '#' : '.';
  EXPECT_EQ(Row(b, 2), expected);
  // From -100 to 100 with both ends there are 201 dots, which leaves phase 1.
  EXPECT_EQ(StyledDotPhase, 201 % 8);
}

TEST(Outlines24, RectOutline) {
  TBitmap b = Blank(8, 7);
  DrawRectOutline24(b, TRect(1, 1, 6, 5), clBlack, UnboundedRect);
  EXPECT_EQ(Picture(b), std::string("........|.#####..|.#...#..|.#...#..|.#####..|........|........"));
  TBitmap c = Blank(8, 7);
  DrawRectOutline24(c, TRect(1, 1, 6, 5), clBlack, TRect(0, 0, 3, 7));
  // The clip cuts the border at column 3 without moving it: columns 1 and 2 remain over the full
  // height, and no new right edge appears at the cut.
  EXPECT_EQ(ChangedBounds(c), TRect(1, 1, 3, 5));
}

TEST(Outlines24, EllipseOutline) {
  // Two pixels high: the rectangle's border.
  TBitmap a = Blank(12, 6), b = Blank(12, 6);
  DrawEllipseOutlineAA(a, TRect(1, 1, 10, 3), clBlack, UnboundedRect);
  DrawRectOutline24(b, TRect(1, 1, 10, 3), clBlack, UnboundedRect);
  EXPECT_TRUE(SamePixels(a, b));
  TBitmap e = Blank(24, 14);
  DrawEllipseOutlineAA(e, TRect(0, 0, 21, 11), clBlack, UnboundedRect);
  EXPECT_EQ(e.GetPixel(20, 5), clBlack);  // the start point is drawn at full strength
  // The other three extremes may be blended, so they only have to differ from white; the centre
  // must stay untouched.
  EXPECT_NE(e.GetPixel(0, 5), clWhite);
  EXPECT_NE(e.GetPixel(10, 0), clWhite);
  EXPECT_NE(e.GetPixel(10, 10), clWhite);
  EXPECT_EQ(e.GetPixel(10, 5), clWhite);
  const TRect bounds = ChangedBounds(e);
  EXPECT_GE(bounds.Left, 0);
  // The rectangle ends at 21 and 11, and smoothing may spill one pixel beyond it.
  EXPECT_LE(bounds.Right, 22);
  EXPECT_LE(bounds.Bottom, 12);
}

TEST(Outlines24, RoundRectOutlineFollowsTheRadius) {
  // Set here so that the sizes below do not depend on what an earlier test left behind.
  RoundCornerDivisor = 4;
  struct Case {
    int size;
    bool arcs;
  };
  // With a divisor of 4 the change lies between 5 and 6: a square of 5 keeps its plain corners and
  // equals the rectangle outline, while 6 already gets arcs.
  for (const Case c : {Case{6, true}, Case{5, false}, Case{20, true}}) {
    TBitmap a = Blank(24, 24), b = Blank(24, 24);
    DrawRoundRectOutlineAA(a, TRect(1, 1, 1 + c.size, 1 + c.size), clBlack, UnboundedRect);
    DrawRectOutline24(b, TRect(1, 1, 1 + c.size, 1 + c.size), clBlack, UnboundedRect);
    EXPECT_EQ(!SamePixels(a, b), c.arcs) << c.size;
    if (c.arcs) {
      EXPECT_EQ(a.GetPixel(1, 1), clWhite) << c.size;  // the corner is cut
    }
  }
}

TEST(Outlines24, ArcOutline) {
  TBitmap b = Blank(16, 16);
  // The centre is (2, 12) and the radius 10, so the quarter runs from (12, 12) at angle 0 up to
  // (2, 2) at a right angle; positive angles turn upwards on the picture.
  DrawArcOutlineAA(b, 2, 12, 10, 0, std::numbers::pi / 2, clBlack, UnboundedRect);
  EXPECT_EQ(b.GetPixel(12, 12), clBlack);  // the start at angle 0
  EXPECT_EQ(b.GetPixel(2, 2), clWhite);    // segments leave their ends out
  const TRect bounds = ChangedBounds(b);
  EXPECT_GE(bounds.Left, 2);
  EXPECT_LE(bounds.Bottom, 13);
  TBitmap c = Blank(16, 16);
  // A radius of 0 draws nothing, not even the centre.
  DrawArcOutlineAA(c, 8, 8, 0, 0, 6, clBlack, UnboundedRect);
  EXPECT_TRUE(ChangedPixels(c).empty());
}

TEST(Outlines24, BezierPath) {
  TBitmap a = Blank(16, 5), b = Blank(16, 5), c = Blank(16, 5);
  DrawBezierPathAA(a, {{0, 2}, {4, 2}, {8, 2}, {12, 2}}, clBlack, 50, UnboundedRect);
  EXPECT_EQ(Row(a, 2), "++++++++++++....");  // one segment, its end left out
  // Black at 50 percent over white: half of 255 is 127.5, and 128 is what remains.
  EXPECT_EQ(a.GetPixel(3, 2), RGB(128, 128, 128));
  // Points after the last full segment are ignored.
  DrawBezierPathAA(b, {{0, 2}, {4, 2}, {8, 2}, {12, 2}, {15, 4}, {1, 1}}, clBlack, 50, UnboundedRect);
  // Four of the six points make up the one full segment; the other two are too few for a second.
  EXPECT_TRUE(SamePixels(a, b));
  DrawBezierPathAA(c, {}, clBlack, 100, UnboundedRect);
  DrawBezierPathAA(c, {{3, 3}}, clBlack, 100, UnboundedRect);
  // Neither an empty path nor a single point makes a segment.
  EXPECT_TRUE(ChangedPixels(c).empty());
}

TEST(Outlines24, ArrowLineHeadAtTheEndWhicheverFlag) {
  TBitmap a = Blank(48, 40), b = Blank(48, 40);
  // The line is 35 long and the head 8, so the head begins at 35 - 8 = 27 along it, at x = 32. One
  // flag alone puts the head at the end, whether it is the first or the second.
  DrawArrowLine(a, 5, 20, 40, 20, clBlack, clBlack, 3, 4, 8, true, false, false, UnboundedRect);
  DrawArrowLine(b, 5, 20, 40, 20, clBlack, clBlack, 3, 4, 8, false, true, false, UnboundedRect);
  EXPECT_TRUE(SamePixels(a, b));
  EXPECT_EQ(a.GetPixel(33, 16), clBlack);  // the head's wide end, 27 from the start
  EXPECT_EQ(a.GetPixel(8, 16), clWhite);   // the shaft at the start
  EXPECT_EQ(a.GetPixel(8, 20), clBlack);
  EXPECT_EQ(a.GetPixel(40, 20), clBlack);  // the tip
  // Two heads: the start widens too.
  TBitmap d = Blank(48, 40);
  DrawArrowLine(d, 5, 20, 40, 20, clBlack, clBlack, 3, 4, 8, true, true, false, UnboundedRect);
  // The head at the start reaches to x = 5 + 8 = 13, so column 12 is still near its wide end.
  EXPECT_EQ(d.GetPixel(12, 16), clBlack);
  EXPECT_EQ(d.GetPixel(33, 16), clBlack);
}

TEST(Outlines24, ArrowHeadsTooLongGiveAThickLine) {
  struct Case {
    bool both, one;
    int length;
  };
  // The line is 35 long. One head of 35 leaves no shaft and two of 18 need 36, so both fall back
  // to the thick line; two of 17 need 34 and still fit. Without flags the length does not matter.
  const Case cases[] = {{true, false, 35}, {true, false, 50}, {true, true, 18}, {true, true, 17}, {false, false, 4}};
  for (const Case& c : cases) {
    TBitmap a = Blank(48, 40), thick = Blank(48, 40);
    DrawArrowLine(a, 5, 20, 40, 20, clBlack, clBlack, 3, 4, c.length, c.both, c.one, true, UnboundedRect);
    DrawThickLine(thick, 5, 20, 40, 20, clBlack, clBlack, 3, 4, c.length, true, UnboundedRect);
    // Only two heads of 17 fit in 35 pixels.
    const bool plain = !(c.both && c.one && c.length == 17) && !(c.both != c.one && c.length < 35);
    EXPECT_EQ(SamePixels(a, thick), plain) << c.both << c.one << c.length;
  }
}

TEST(Outlines24, ThickLineWidths) {
  for (bool aa : {false, true}) {
    TBitmap a = Blank(20, 12), ref = Blank(20, 12);
    // At width 1 the arrow routine must match the one-pixel line of the same smoothing, and the
    // first colour, red, must not appear at all.
    DrawArrowLine(a, 2, 3, 15, 9, clRed, clBlack, 1, 4, 8, false, false, aa, UnboundedRect);
    if (aa)
      DrawLineAA(ref, clBlack, true, 2, 3, 15, 9, 100, UnboundedRect);
    else
      DrawLine24(ref, 2, 3, 15, 9, clBlack, true, 100, UnboundedRect);
    EXPECT_TRUE(SamePixels(a, ref)) << aa;  // in the fill colour, end included
    EXPECT_NE(a.GetPixel(15, 9), clWhite) << aa;
    TBitmap z = Blank(20, 12);
    // Width 0 draws nothing.
    DrawArrowLine(z, 2, 3, 15, 9, clRed, clBlack, 0, 4, 8, false, false, aa, UnboundedRect);
    EXPECT_TRUE(ChangedPixels(z).empty()) << aa;
  }
}

TEST(Outlines24, TwoColourLineIsFilledWithTheSecondAndOutlinedWithTheFirst) {
  TBitmap b = Blank(40, 40);
  DrawArrowLine(b, 5, 20, 35, 20, clBlack, clYellow, 5, 0, 0, false, false, false, UnboundedRect);
  // Width 5: two above the line, three below.
  EXPECT_EQ(b.GetPixel(20, 18), clBlack);
  // The outline lies on rows 20 - 2 = 18 and 20 + 3 = 23 and encloses the fill; rows 17 and 24
  // just beyond it stay white.
  EXPECT_EQ(b.GetPixel(20, 20), clYellow);
  EXPECT_EQ(b.GetPixel(20, 22), clYellow);
  EXPECT_EQ(b.GetPixel(20, 23), clBlack);
  EXPECT_EQ(b.GetPixel(20, 24), clWhite);
  EXPECT_EQ(b.GetPixel(20, 17), clWhite);
}
