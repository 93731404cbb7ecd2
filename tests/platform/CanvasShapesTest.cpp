/*
 * Draws lines, figures, fills and text calls on small bitmaps and checks the outcome pixel by
 * pixel. A typical test starts from a white or noisy bitmap, sets pen, brush, mode or clip on the
 * canvas that belongs to it, draws, and reads the bitmap back through GetPixel, a set of changed
 * pixels or a byte comparison. Canvas settings persist from call to call, so the order of setting
 * and drawing matters within a test. Right and bottom edges and the ends of lines are exclusive,
 * which is where many expected numbers come from.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "platform/Canvas.h"
#include "platform/LineDDA.h"
#include "platform/TextRenderer.h"

namespace {
using Pixel = std::pair<int, int>;

// White is also the default background of Changed, so a test that uses both sees exactly the
// pixels that drawing turned to another colour.
TBitmap White(int w, int h, TPixelFormat f = pf24bit) {
  TBitmap b(w, h, f);
  b.FillColor(clWhite);
  return b;
}

// Compares by colour, not by whether a pixel was written: white painted on white does not appear
// in the set. Tests that collect a figure's area therefore give it a coloured brush.
std::set<Pixel> Changed(const TBitmap& b, TColor background = clWhite) {
  std::set<Pixel> s;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (b.GetPixel(x, y) != background) s.insert({x, y});
  return s;
}

// Fills the picture from a fixed seed, so a failure repeats with the same bytes. Varied bytes also
// show damage that a flat background could hide.
TBitmap Noise(int w, int h) {
  TBitmap b(w, h);
  uint32_t seed = 12345;
  for (int y = 0; y < h; ++y) {
    uint8_t* row = b.ScanLine(y);
    // The unsigned product wraps modulo 2^32, which is well defined, and the shift by 16 takes the
    // byte from the upper half of the state. 3 * w bytes are written per row, three for each
    // pixel.
    for (int x = 0; x < 3 * w; ++x) row[x] = uint8_t((seed = seed * 1103515245 + 12345) >> 16);
  }
  return b;
}

// Takes height and row size from the first bitmap alone, so both must have the same size and
// format.
bool SameBits(const TBitmap& a, const TBitmap& b) {
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.ScanLine(y), b.ScanLine(y), a.RowBytes()) != 0) return false;
  return true;
}

}  // namespace

TEST(CanvasLine, AllEightOctantsLeaveOutTheEndPoint) {
  // One end point for each octant around (10, 10), at offsets of 7 and 2 with either sign and
  // either axis leading.
  const TPoint ends[] = {{17, 12}, {12, 17}, {8, 17}, {3, 12}, {3, 8}, {8, 3}, {12, 3}, {17, 8}};
  for (TPoint e : ends) {
    TBitmap b = White(21, 21);
    TCanvas& c = b.Canvas();
    c.Pen.Color = clBlack;
    c.MoveTo(10, 10);
    c.LineTo(e.X, e.Y);
    const std::set<Pixel> px = Changed(b);
    SCOPED_TRACE(testing::Message() << "to " << e.X << "," << e.Y);
    // A line has as many pixels as its longer distance: to (17, 12) that is max(7, 2) = 7, columns
    // 10 to 16. An end point painted by mistake would make it 8.
    EXPECT_EQ(int(px.size()), std::max(std::abs(e.X - 10), std::abs(e.Y - 10)));
    EXPECT_TRUE(px.count({10, 10}));
    EXPECT_FALSE(px.count({e.X, e.Y}));
    // The pen still moves to the unpainted end, so a following LineTo starts there and paints it.
    EXPECT_EQ(c.PenPos(), e);
    // The same pixels as the enumerator, every step to a neighbour.
    std::vector<Pixel> dda;
    LineDDA(10, 10, e.X, e.Y, [&](int x, int y) { dda.push_back({x, y}); });
    EXPECT_EQ(px, std::set<Pixel>(dda.begin(), dda.end()));
    // A set cannot show the order of steps, so neighbourhood is checked on the vector as LineDDA
    // delivered it.
    for (size_t i = 1; i < dda.size(); ++i) {
      EXPECT_LE(std::abs(dda[i].first - dda[i - 1].first), 1);
      EXPECT_LE(std::abs(dda[i].second - dda[i - 1].second), 1);
    }
  }
}

TEST(CanvasFigures, RectangleCoversExclusiveBounds) {
  TBitmap b = White(10, 10);
  TCanvas& c = b.Canvas();
  c.Pen.Color = clBlack;
  c.Brush.Color = clRed;
  // Right 6 and bottom 5 are exclusive: columns 2 to 5 and rows 2 to 4 are covered, twelve pixels.
  // The black frame leaves just (3, 3) and (4, 3) for the red brush.
  c.Rectangle(2, 2, 6, 5);
  std::set<Pixel> expected;
  for (int y = 2; y <= 4; ++y)
    for (int x = 2; x <= 5; ++x) expected.insert({x, y});
  EXPECT_EQ(Changed(b), expected);
  EXPECT_EQ(b.GetPixel(3, 3), clRed);
  EXPECT_EQ(b.GetPixel(4, 3), clRed);
  EXPECT_EQ(b.GetPixel(2, 3), clBlack);
  EXPECT_EQ(b.GetPixel(5, 4), clBlack);
}

TEST(CanvasFigures, EllipsesAreSymmetricAndInside) {
  struct Case {
    TRect r;
    int penWidth;
    TPenStyle style;
  };
  // The sizes mix odd and even widths and heights, since an even one has its centre between two
  // pixels. The last case is just 2 x 1 pixels, and the wide pens use psInsideFrame so that they
  // too must stay within the rectangle.
  const Case cases[] = {{{2, 3, 19, 12}, 1, psSolid}, {{1, 1, 21, 21}, 1, psSolid}, {{4, 2, 9, 20}, 1, psSolid},
                        {{5, 5, 18, 16}, 3, psInsideFrame}, {{5, 5, 19, 17}, 4, psInsideFrame},
                        {{3, 3, 5, 4}, 1, psSolid}};
  for (const Case& k : cases) {
    TBitmap b = White(24, 24);
    TCanvas& c = b.Canvas();
    c.Pen.Width = k.penWidth;
    c.Pen.Style = k.style;
    c.Pen.Color = clBlack;
    c.Brush.Color = clBlue;
    c.Ellipse(k.r);
    const std::set<Pixel> px = Changed(b);
    SCOPED_TRACE(testing::Message() << k.r.Left << "," << k.r.Top << "," << k.r.Right << "," << k.r.Bottom);
    ASSERT_FALSE(px.empty());
    for (auto [x, y] : px) {
      EXPECT_TRUE(PtInRect(k.r, TPoint(x, y)));
      // Mirrors within exclusive bounds, hence the - 1: with Left 2 and Right 19, column 2 pairs
      // with 2 + 19 - 1 - 2 = 18, the last one inside. Comparing colours rather than membership
      // also checks that frame and fill are symmetric.
      const int mx = k.r.Left + k.r.Right - 1 - x, my = k.r.Top + k.r.Bottom - 1 - y;
      EXPECT_EQ(b.GetPixel(mx, y), b.GetPixel(x, y));
      EXPECT_EQ(b.GetPixel(x, my), b.GetPixel(x, y));
    }
    // Touches all four sides of its rectangle.
    int minX = 99, maxX = -1, minY = 99, maxY = -1;
    for (auto [x, y] : px) {
      minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    // The largest coordinates found are inclusive while the rectangle's are not, so one is added
    // to each.
    EXPECT_EQ(TRect(minX, minY, maxX + 1, maxY + 1), k.r);
  }
}

TEST(CanvasFigures, RoundRectCutsItsCorners) {
  TBitmap b = White(30, 20);
  TCanvas& c = b.Canvas();
  c.Pen.Color = clBlack;
  c.Brush.Color = clLime;
  c.RoundRect(2, 2, 22, 16, 8, 6);
  for (auto [x, y] : Changed(b)) EXPECT_TRUE(PtInRect(TRect(2, 2, 22, 16), TPoint(x, y)));
  // The corner pixels are the inclusive ones, 22 - 1 = 21 and 16 - 1 = 15, and must keep the
  // background because the curve passes inside them.
  for (TPoint corner : {TPoint(2, 2), TPoint(21, 2), TPoint(2, 15), TPoint(21, 15)})
    EXPECT_EQ(b.GetPixel(corner.X, corner.Y), clWhite);
  EXPECT_EQ(b.GetPixel(12, 2), clBlack);   // top edge
  EXPECT_EQ(b.GetPixel(2, 9), clBlack);    // left edge
  EXPECT_EQ(b.GetPixel(12, 9), clLime);    // interior
}

TEST(CanvasFigures, WindingAndAlternateDifferOnAStar) {
  // The points are joined in this order and the last to the first, giving a five-pointed star
  // whose edges cross around a central pentagon.
  const TPoint star[] = {{20, 2}, {31, 37}, {2, 15}, {38, 15}, {9, 37}};
  for (TPolyFillMode mode : {pfmAlternate, pfmWinding}) {
    TBitmap b = White(40, 40);
    TCanvas& c = b.Canvas();
    // Without an outline, the brush and the fill mode alone decide which pixels turn black.
    c.Pen.Style = psClear;
    c.Brush.Color = clBlack;
    c.SetPolyFillMode(mode);
    c.Polygon(star);
    // A ray to the right from (20, 20) crosses two edges, both running downwards. Two is even, so
    // the alternate rule leaves the centre empty; the winding count is 2, not zero, so the winding
    // rule fills it. At (20, 8) the count is 1 and both rules fill.
    EXPECT_EQ(b.GetPixel(20, 20), mode == pfmWinding ? clBlack : clWhite);
    EXPECT_EQ(b.GetPixel(20, 8), clBlack);  // a point of the star
  }
}

TEST(CanvasFigures, PolygonOutlineIncludesEveryVertex) {
  TBitmap b = White(10, 10);
  TCanvas& c = b.Canvas();
  c.Brush.Style = bsClear;
  const TPoint square[] = {{1, 1}, {6, 1}, {6, 6}, {1, 6}};
  c.Polygon(square);
  for (TPoint p : square) EXPECT_EQ(b.GetPixel(p.X, p.Y), clBlack);
  // The closing edge from (1, 6) back to (1, 1) is drawn as well. Each of the four sides gives 5
  // pixels without its end point, and 4 * 5 = 20. Unlike Rectangle, the polygon does paint its
  // largest coordinates, here 6.
  EXPECT_EQ(Changed(b).size(), 20u);
}

TEST(CanvasBrush, HatchKeepsItsPhaseWithTheOrigin) {
  struct Case {
    TBrushStyle style;
    std::function<bool(int, int)> on;  // phase (px, py) on the 8 x 8 grid
  };
  const Case cases[] = {
      {bsHorizontal, [](int, int py) { return py == 0; }},
      {bsVertical, [](int px, int) { return px == 0; }},
      {bsFDiagonal, [](int px, int py) { return px + py == 7; }},
      {bsBDiagonal, [](int px, int py) { return px == py; }},
      {bsCross, [](int px, int py) { return px == 0 || py == 0; }},
      {bsDiagCross, [](int px, int py) { return px == py || px + py == 7; }},
  };
  for (const Case& k : cases) {
    // A shifted and a partly negative origin show that the pattern hangs on the brush origin
    // rather than on the bitmap or the filled rectangle.
    for (TPoint origin : {TPoint(0, 0), TPoint(3, 5), TPoint(-2, 11)}) {
      TBitmap b = White(20, 20);
      TCanvas& c = b.Canvas();
      c.Brush.Style = k.style;
      c.Brush.Color = clBlack;
      c.SetBrushOrigin(origin);
      // Two fills side by side continue one pattern.
      c.FillRect(TRect(1, 1, 9, 19));
      c.FillRect(TRect(9, 1, 19, 19));
      // The phase is the distance from the origin modulo 8, and & 7 keeps it in 0 to 7 for
      // negative distances too: at x = 1 with origin 3, -2 & 7 is 6. The seam at x = 9 lies inside
      // this loop, so a pattern restarting at the second fill would fail.
      for (int y = 1; y < 19; ++y)
        for (int x = 1; x < 19; ++x)
          ASSERT_EQ(b.GetPixel(x, y) == clBlack, k.on((x - origin.X) & 7, (y - origin.Y) & 7))
              << "style " << k.style << " at " << x << "," << y;
      EXPECT_EQ(b.GetPixel(0, 0), clWhite);
    }
  }
}

TEST(CanvasBrush, PatternBitmapTilesFromTheOrigin) {
  TBitmap pattern(2, 2);
  pattern.SetPixel(0, 0, clRed);
  pattern.SetPixel(1, 0, clLime);
  pattern.SetPixel(0, 1, clBlue);
  pattern.SetPixel(1, 1, clBlack);
  TBitmap b = White(6, 6);
  TCanvas& c = b.Canvas();
  c.Brush.Bitmap = &pattern;
  // With the origin at x = 1, column 1 shows pattern column 0, and column 0 lies one step before
  // it and wraps to pattern column 1, which is lime. Likewise (4, 5) is 3 and 5 steps away, both
  // odd, and shows the black pixel (1, 1).
  c.SetBrushOrigin({1, 0});
  c.FillRect(TRect(0, 0, 6, 6));
  EXPECT_EQ(b.GetPixel(1, 0), clRed);
  EXPECT_EQ(b.GetPixel(2, 0), clLime);
  EXPECT_EQ(b.GetPixel(0, 0), clLime);
  EXPECT_EQ(b.GetPixel(3, 1), clBlue);
  EXPECT_EQ(b.GetPixel(4, 5), clBlack);
}

TEST(CanvasPen, InsideFrameKeepsWidePensInside) {
  // The bitmap leaves a margin of 6 pixels on each side of this rectangle, so whatever a pen of
  // width 5 paints beyond the edge is visible to the check.
  const TRect r(6, 6, 20, 18);
  for (TPenStyle style : {psInsideFrame, psSolid}) {
    for (int figure = 0; figure < 3; ++figure) {
      TBitmap b = White(26, 24);
      TCanvas& c = b.Canvas();
      c.Pen.Width = 5;
      c.Pen.Style = style;
      c.Brush.Style = bsClear;
      if (figure == 0) c.Rectangle(r);
      if (figure == 1) c.Ellipse(r);
      if (figure == 2) c.RoundRect(r.Left, r.Top, r.Right, r.Bottom, 6, 6);
      bool outside = false;
      for (auto [x, y] : Changed(b)) outside |= !PtInRect(r, TPoint(x, y));
      // The solid pen is the counter-check: it has to cross the rectangle, otherwise the
      // inside-frame result would prove nothing.
      EXPECT_EQ(outside, style == psSolid) << "figure " << figure;
    }
  }
}

TEST(CanvasPen, WideLineHasItsWidth) {
  for (int width : {2, 3, 4, 7}) {
    TBitmap b = White(40, 20);
    TCanvas& c = b.Canvas();
    c.Pen.Width = width;
    c.MoveTo(10, 10);
    c.LineTo(30, 10);
    int rows = 0;
    // Column 20 is halfway between the ends at 10 and 30, so the shape of the line's ends does not
    // affect the count.
    for (int y = 0; y < 20; ++y) rows += b.GetPixel(20, y) == clBlack;
    EXPECT_EQ(rows, width);
  }
}

TEST(CanvasPen, DottedPenLeavesGaps) {
  for (bool clearBrush : {true, false}) {
    TBitmap b = White(30, 3);
    TCanvas& c = b.Canvas();
    c.Pen.Style = psDot;
    c.Brush.Color = clRed;
    c.Brush.Style = clearBrush ? bsClear : bsSolid;
    c.MoveTo(0, 1);
    c.LineTo(12, 1);
    // The dot pattern is three pixels on and three off from the line's start: 0 to 2 are black, 3
    // to 5 a gap. A solid brush paints the gaps in its own colour, a clear one leaves the
    // background.
    for (int x = 0; x < 12; ++x)
      EXPECT_EQ(b.GetPixel(x, 1), (x / 3) % 2 == 0 ? clBlack : (clearBrush ? clWhite : clRed)) << x;
  }
}

TEST(CanvasPen, XorAndNotTwiceRestore) {
  const std::vector<std::function<void(TCanvas&)>> draws = {
      [](TCanvas& c) { c.Rectangle(3, 4, 30, 25); },
      [](TCanvas& c) { c.Ellipse(2, 2, 33, 21); },
      [](TCanvas& c) { c.RoundRect(1, 1, 30, 30, 9, 7); },
      [](TCanvas& c) {
        // The edges of this polygon cross each other, so the fill has two separate parts as well
        // as the outline.
        const TPoint pts[] = {{5, 5}, {30, 8}, {4, 30}, {28, 28}};
        c.Polygon(pts);
      },
      [](TCanvas& c) {
        const TPoint pts[] = {{5, 5}, {30, 8}, {4, 30}, {28, 28}};
        c.Polyline(pts);
      },
      [](TCanvas& c) {
        // The start is set again on each call because LineTo leaves the pen at its end; without
        // this the second line would not retrace the first.
        c.MoveTo(1, 30);
        c.LineTo(31, 2);
      },
      [](TCanvas& c) {
        // Two control points lie outside the 34 x 34 picture, so clipped parts of the curve have
        // to cancel as well.
        const TPoint pts[] = {{2, 2}, {40, 5}, {-5, 30}, {30, 30}};
        c.PolyBezier(pts);
      },
  };
  for (TPenMode mode : {pmXor, pmNot})
    for (int width : {1, 4})
      for (size_t i = 0; i < draws.size(); ++i) {
        TBitmap b = Noise(34, 34);
        // Must be a separate copy taken before drawing, as it is the reference for both
        // comparisons.
        const TBitmap before = b;
        TCanvas& c = b.Canvas();
        c.Pen.Mode = mode;
        c.Pen.Width = width;
        c.Pen.Color = 0x3C77E1;
        // The fill has to obey the pen mode too: a brush simply copied over the noise could not be
        // undone by the second call.
        c.Brush.Color = 0x12A0F0;
        draws[i](c);
        // Guards the second comparison, which a call that draws nothing would also pass.
        EXPECT_FALSE(SameBits(b, before));
        draws[i](c);
        EXPECT_TRUE(SameBits(b, before)) << "draw " << i << " mode " << mode << " width " << width;
      }
}

TEST(CanvasClip, EveryCallStaysInsideTheClipRectangle) {
  TBitmap source = Noise(12, 12);
  const std::vector<std::pair<const char*, std::function<void(TCanvas&)>>> draws = {
      {"FillRect", [](TCanvas& c) { c.FillRect(TRect(-5, -5, 50, 50)); }},
      {"FrameRect", [](TCanvas& c) { c.FrameRect(TRect(8, 9, 30, 30)); }},
      {"Rectangle", [](TCanvas& c) { c.Rectangle(1, 1, 29, 29); }},
      {"Ellipse", [](TCanvas& c) { c.Ellipse(-3, -3, 33, 33); }},
      {"RoundRect", [](TCanvas& c) { c.RoundRect(0, 0, 30, 30, 10, 10); }},
      {"Polygon", [](TCanvas& c) {
         const TPoint p[] = {{0, 0}, {29, 3}, {15, 29}};
         c.Polygon(p);
       }},
      {"Polyline", [](TCanvas& c) {
         c.Pen.Width = 6;
         const TPoint p[] = {{0, 0}, {29, 29}, {0, 29}};
         c.Polyline(p);
       }},
      {"LineTo", [](TCanvas& c) {
         c.MoveTo(0, 29);
         c.LineTo(29, 0);
       }},
      {"PolyBezier", [](TCanvas& c) {
         const TPoint p[] = {{0, 15}, {10, -20}, {20, 50}, {29, 15}};
         c.PolyBezier(p);
       }},
      {"FloodFill", [](TCanvas& c) { c.FloodFill(10, 10, clWhite, fsSurface); }},
      {"Pixels", [](TCanvas& c) {
         for (int i = 0; i < 30; ++i) c.Pixels(i, i) = clBlack;
       }},
      {"Draw", [&](TCanvas& c) { c.Draw(0, 0, source); }},
      {"StretchDraw", [&](TCanvas& c) { c.StretchDraw(TRect(0, 0, 30, 30), source); }},
      {"StretchDraw half-tone", [&](TCanvas& c) {
         c.SetStretchBltMode(smHalftone);
         // Left 29 is greater than right 0, so this also runs a mirrored stretch against the clip.
         c.StretchDraw(TRect(29, 0, 0, 30), source);
       }},
      {"CopyRect", [](TCanvas& c) { c.CopyRect(TRect(0, 0, 30, 30), c, TRect(3, 3, 9, 9)); }},
  };
  // Smaller than the picture and away from its borders on all four sides, so spilling over in any
  // direction reaches a pixel that is compared.
  const TRect clip(6, 7, 17, 15);
  for (const auto& [name, draw] : draws) {
    TBitmap b = White(30, 30);
    // Only (15, 14) and (16, 13) of this diagonal fall inside the clip. The source area of
    // CopyRect is plain white, so those two pixels turning white are what proves that it copied.
    for (int i = 0; i < 30; ++i) b.SetPixel(i, 29 - i, clGray);  // gives copies something to move
    const TBitmap before = b;
    TCanvas& c = b.Canvas();
    c.Pen.Color = clBlack;
    c.Brush.Color = clRed;
    c.SetClipRect(clip);
    EXPECT_EQ(c.ClipRect(), clip);
    draw(c);
    // Staying outside untouched is not enough, as a call that does nothing would manage that; at
    // least one pixel inside has to change.
    bool changedInside = false;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 30; ++x) {
        if (PtInRect(clip, TPoint(x, y)))
          changedInside |= b.GetPixel(x, y) != before.GetPixel(x, y);
        else
          ASSERT_EQ(b.GetPixel(x, y), before.GetPixel(x, y)) << name << " at " << x << "," << y;
      }
    EXPECT_TRUE(changedInside) << name;
  }
}

TEST(CanvasClip, IntersectAndReset) {
  TBitmap b = White(20, 10);
  TCanvas& c = b.Canvas();
  EXPECT_EQ(c.ClipRect(), TRect(0, 0, 20, 10));
  c.SetClipRect(TRect(-5, 2, 12, 40));
  // The clip is cut to the 20 x 10 picture: -5 becomes 0 and 40 becomes 10.
  EXPECT_EQ(c.ClipRect(), TRect(0, 2, 12, 10));
  // This narrows the present clip instead of replacing it: left is max(0, 4) = 4, top max(2, 0) =
  // 2, right min(12, 30) = 12 and bottom min(10, 5) = 5.
  c.IntersectClipRect(TRect(4, 0, 30, 5));
  EXPECT_EQ(c.ClipRect(), TRect(4, 2, 12, 5));
  // Outside the clip, reading a pixel gives -1 and writing one is dropped, even though (1, 1) lies
  // within the picture.
  EXPECT_EQ(TColor(c.Pixels(1, 1)), -1);
  c.Pixels(1, 1) = clBlack;
  EXPECT_EQ(b.GetPixel(1, 1), clWhite);
  c.ResetClipRect();
  EXPECT_EQ(c.ClipRect(), TRect(0, 0, 20, 10));
  c.Pixels(1, 1) = clBlack;
  EXPECT_EQ(TColor(c.Pixels(1, 1)), clBlack);
  // The clip follows the picture when it shrinks.
  b.SetSize(3, 3);
  EXPECT_EQ(c.ClipRect(), TRect(0, 0, 3, 3));
}

TEST(CanvasFloodFill, StopsAtTheBorderColour) {
  TBitmap b = White(20, 20);
  TCanvas& c = b.Canvas();
  // A clear brush leaves just the black frame, with the interior at columns 4 to 13 and rows 4 to
  // 10. The brush must be solid again before the flood fill, which paints with it.
  c.Brush.Style = bsClear;
  c.Rectangle(3, 3, 15, 12);
  c.Pixels(8, 7) = clBlue;  // an island of another colour inside
  c.Brush.Style = bsSolid;
  c.Brush.Color = clRed;
  c.FloodFill(5, 5, clBlack, fsBorder);
  EXPECT_EQ(b.GetPixel(4, 4), clRed);
  EXPECT_EQ(b.GetPixel(13, 10), clRed);
  EXPECT_EQ(b.GetPixel(8, 7), clRed);  // not the border colour: filled too
  EXPECT_EQ(b.GetPixel(3, 3), clBlack);
  EXPECT_EQ(b.GetPixel(2, 2), clWhite);
  EXPECT_EQ(b.GetPixel(16, 16), clWhite);
}

TEST(CanvasFloodFill, SurfaceFillsOnlyTheConnectedColour) {
  TBitmap b = White(20, 20);
  TCanvas& c = b.Canvas();
  c.Pen.Color = clBlue;
  c.MoveTo(10, 0);
  // The line ends one row below the picture because the end point is not drawn; stopping at 19
  // would leave a gap through which the fill could leak.
  c.LineTo(10, 20);
  c.Brush.Color = clWhite;  // same as the surface: must still end
  c.FloodFill(2, 2, clWhite, fsSurface);
  c.Brush.Color = clRed;
  c.FloodFill(2, 2, clWhite, fsSurface);
  EXPECT_EQ(b.GetPixel(0, 19), clRed);
  EXPECT_EQ(b.GetPixel(9, 0), clRed);
  EXPECT_EQ(b.GetPixel(10, 5), clBlue);
  EXPECT_EQ(b.GetPixel(11, 5), clWhite);
  c.FloodFill(11, 5, clRed, fsSurface);  // not the colour there: nothing
  EXPECT_EQ(b.GetPixel(11, 5), clWhite);
}

TEST(CanvasFormats, IndexedAnd32BitTargets) {
  TBitmap b8 = White(8, 8, pf8bit);
  b8.Canvas().Brush.Color = clRed;
  b8.Canvas().FillRect(TRect(2, 2, 5, 5));
  // Reading back exact red needs the 8-bit picture to hold that colour in its table.
  EXPECT_EQ(b8.GetPixel(3, 3), clRed);
  EXPECT_EQ(b8.GetPixel(1, 1), clWhite);

  TBitmap b32 = White(8, 8, pf32bit);
  TCanvas& c = b32.Canvas();
  // White combined with white by exclusive or gives 0, so the line appears black on the white
  // picture.
  c.Pen.Mode = pmXor;
  c.Pen.Color = clWhite;
  c.MoveTo(0, 4);
  c.LineTo(8, 4);
  EXPECT_EQ(b32.GetPixel(5, 4), clBlack);
  EXPECT_EQ(b32.GetPixel(5, 3), clWhite);

  TBitmap b1 = White(16, 4, pf1bit);
  b1.Canvas().Pen.Color = clBlack;
  b1.Canvas().Rectangle(0, 0, 10, 4);
  EXPECT_EQ(b1.GetPixel(0, 0), clBlack);
  EXPECT_EQ(b1.GetPixel(3, 2), clWhite);  // white brush inside
  EXPECT_EQ(b1.GetPixel(12, 2), clWhite);
}

TEST(CanvasText, NothingWithoutARenderer) {
  // The renderer is set by a free function and not per canvas, so it is cleared before the first
  // text call. Measuring then yields 0 and drawing leaves the picture as it was.
  InstallTextRenderer(nullptr);
  TBitmap b = White(20, 20);
  TCanvas& c = b.Canvas();
  c.TextOut(2, 2, "Écran");
  c.TextRect(TRect(0, 0, 10, 10), "abc", tfCenter | tfSingleLine);
  EXPECT_EQ(c.TextWidth("Écran"), 0);
  EXPECT_EQ(c.TextHeight("Écran"), 0);
  EXPECT_TRUE(Changed(b).empty());
}

TEST(CanvasFont, SizeAndHeightAreTwins) {
  TFont f;
  f.SetSize(20);
  // Both pairs follow 4 pixels to 3 points: 20 * 4 / 3 is 26.67, rounded to 27, and 16 * 3 / 4 is
  // 12. The height carries a minus sign, and turning 27 back gives 20.25, read as 20.
  EXPECT_EQ(f.Height(), -27);
  EXPECT_EQ(f.Size(), 20);
  f.SetHeight(-16);
  EXPECT_EQ(f.Size(), 12);
  TFontStyles s{fsBold, fsUnderline};
  EXPECT_TRUE(s.Contains(fsBold));
  EXPECT_FALSE(s.Contains(fsItalic));
  s.Exclude(fsBold);
  EXPECT_FALSE(s.Contains(fsBold));
}

TEST(CanvasFigures, FarCoordinatesStayBounded) {
  TBitmap b = White(8, 8);
  TCanvas& c = b.Canvas();
  // Each coordinate fits a 32-bit int, but the distance of 4000000000 between them does not. The
  // line still has to cross the picture at row 4.
  c.MoveTo(-2000000000, 4);
  c.LineTo(2000000000, 4);
  EXPECT_EQ(b.GetPixel(3, 4), clBlack);
  // From here on there is nothing to compare: the calls have to return, in reasonable time, with
  // extreme widths, bounds and corner sizes.
  c.Pen.Width = 2000000000;
  c.Ellipse(-2000000000, -2000000000, 2000000000, 2000000000);
  c.Rectangle(-2000000000, -2000000000, 2000000000, 2000000000);
  c.RoundRect(-2000000000, -2000000000, 2000000000, 2000000000, 2000000000, 2000000000);
  c.Pen.Width = 1;
  const TPoint far[] = {{-2000000000, -2000000000}, {2000000000, 0}, {0, 2000000000}, {5, 5}};
  c.Polygon(far);
  c.PolyBezier(far);
}
