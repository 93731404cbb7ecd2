/*
 * Draws puzzles, tiles, grids, cross stitch, triangle cells and dots on small bitmaps and reads
 * the pixels back, so geometry, argument limits and the treatment of the target are pinned down by
 * numbers. Targets start blank, which means white, or as a pattern, and the checks then use single
 * pixels, the changed pixels or their bounding box. Drawers that need a source get it first and
 * the target second; the grid, the puzzle and the in-place dots work on the target alone. The last
 * test also listens to the progress notifications of a run that has nothing to draw from.
 */
#include "raster/effects/CanvasTextures.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ProgressTestUtil.h"
#include "RasteriseTestUtil.h"
#include "platform/Canvas.h"

namespace {

// A picture whose every pixel differs from its neighbours.
TBitmap Pattern(int w, int h) {
  // Red is x * 7 and green is y * 5, both modulo 256. As 7 and 5 are odd, no two pixels of a
  // picture up to 256 x 256 share a colour, so a tile shifted by even one pixel shows up in a
  // comparison.
  TBitmap b(w, h, pf24bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, RGB(x * 7 % 256, y * 5 % 256, (x + y) % 256));
  return b;
}

}  // namespace

TEST(CanvasTextures, ParametersOutsideTheLimitsDrawNothing) {
  // The half-size rows depend on the rectangle: a cell of 51 is more than half of 100, and in the
  // grid row a cell of 10 is more than half of the width 19.
  const TRect all(0, 0, 100, 100);
  using TCall = std::function<void(TBitmap& src, TBitmap& dst)>;
  // The common signature lets drawers with and without a source share the table; those without one
  // ignore the first bitmap.
  const std::pair<const char*, TCall> cases[] = {
      {"puzzle cell 4", [&](TBitmap&, TBitmap& d) { DrawPuzzle(d, 4, clBlack, 1, all); }},
      {"puzzle cell 501", [&](TBitmap&, TBitmap& d) { DrawPuzzle(d, 501, clBlack, 1, all); }},
      {"puzzle pen 0", [&](TBitmap&, TBitmap& d) { DrawPuzzle(d, 20, clBlack, 0, all); }},
      {"puzzle pen 11", [&](TBitmap&, TBitmap& d) { DrawPuzzle(d, 20, clBlack, 11, all); }},
      {"puzzle cell over half", [&](TBitmap&, TBitmap& d) { DrawPuzzle(d, 51, clBlack, 1, all); }},
      {"puzzle empty rect", [&](TBitmap&, TBitmap& d) { DrawPuzzle(d, 20, clBlack, 1, TRect(5, 5, 5, 90)); }},
      {"tiles size 1", [&](TBitmap& s, TBitmap& d) { DrawTiles(s, d, 1, 0, clBlack, true, all); }},
      {"tiles size 201", [&](TBitmap& s, TBitmap& d) { DrawTiles(s, d, 201, 0, clBlack, true, all); }},
      {"tiles offset -1", [&](TBitmap& s, TBitmap& d) { DrawTiles(s, d, 10, -1, clBlack, true, all); }},
      {"tiles offset 31", [&](TBitmap& s, TBitmap& d) { DrawTiles(s, d, 10, 31, clBlack, true, all); }},
      {"grid cell 0", [&](TBitmap&, TBitmap& d) { DrawGridLines(d, 0, clBlack, 1, true, true, true, false, all); }},
      {"grid bar 0", [&](TBitmap&, TBitmap& d) { DrawGridLines(d, 10, clBlack, 0, true, true, true, false, all); }},
      {"grid over half",
       [&](TBitmap&, TBitmap& d) { DrawGridLines(d, 10, clBlack, 1, true, true, true, false, TRect(0, 0, 19, 100)); }},
      {"stitch cell 2", [&](TBitmap& s, TBitmap& d) { DrawCrossStitch(s, d, clBlack, 2, 1, true, true, all); }},
      {"stitch cell 51", [&](TBitmap& s, TBitmap& d) { DrawCrossStitch(s, d, clBlack, 51, 1, true, true, all); }},
      {"stitch pen 6", [&](TBitmap& s, TBitmap& d) { DrawCrossStitch(s, d, clBlack, 10, 6, true, true, all); }},
      {"triangles cell 2", [&](TBitmap& s, TBitmap& d) { DrawTriangleCells(s, d, clBlack, 2, true, true, all); }},
      {"triangles cell 51", [&](TBitmap& s, TBitmap& d) { DrawTriangleCells(s, d, clBlack, 51, true, true, all); }},
      {"dots size 2", [&](TBitmap&, TBitmap& d) { DrawPointillism(d, 2, 5, clBlack, all); }},
      {"dots size 51", [&](TBitmap&, TBitmap& d) { DrawPointillism(d, 51, 5, clBlack, all); }},
      {"dots step 0", [&](TBitmap&, TBitmap& d) { DrawPointillism(d, 5, 0, clBlack, all); }},
      {"dots outside", [&](TBitmap&, TBitmap& d) { DrawPointillism(d, 5, 5, clBlack, TRect(200, 0, 300, 50)); }},
  };
  for (const auto& [name, call] : cases) {
    // Both bitmaps are made anew for each case, so pixels drawn by one call cannot be blamed on
    // the next.
    TBitmap src = Pattern(100, 100), dst = Blank(100, 100);
    call(src, dst);
    EXPECT_TRUE(ChangedPixels(dst).empty()) << name;
  }
}

TEST(CanvasTextures, FittedGridOfThirtyInAHundredHasThreeColumns) {
  TBitmap b = Blank(100, 100);
  // The four flags are frame, vertical bars, horizontal bars and fitting. Fitting rounds 100 / 30
  // down to 3 columns, so the bars fall at 33.3 and 66.7, drawn at 33 and 67, with none on the
  // outer edges.
  DrawGridLines(b, 30, clBlack, 1, false, true, false, true, TRect(0, 0, 100, 100));
  std::vector<int> columns;
  for (int x = 0; x < 100; ++x)
    if (b.GetPixel(x, 50) == clBlack) columns.push_back(x);
  EXPECT_EQ(columns, (std::vector<int>{33, 67}));  // bars between three columns of 33.3
  // The scan above sees row 50 only; this extends the check to the whole picture.
  for (const TPoint& p : ChangedPixels(b)) EXPECT_TRUE(p.X == 33 || p.X == 67);
  // Unfitted, the bars fall every 30 pixels.
  TBitmap u = Blank(100, 100);
  // Without fitting the cell stays 30, which leaves a last column narrower than the others after
  // the bar at 90.
  DrawGridLines(u, 30, clBlack, 1, false, true, false, false, TRect(0, 0, 100, 100));
  columns.clear();
  for (int x = 0; x < 100; ++x)
    if (u.GetPixel(x, 50) == clBlack) columns.push_back(x);
  EXPECT_EQ(columns, (std::vector<int>{30, 60, 90}));
}

TEST(CanvasTextures, GridWithoutBarsDrawsOnlyTheFrame) {
  TBitmap b = Blank(40, 40);
  DrawGridLines(b, 10, clBlack, 2, true, false, false, false, TRect(5, 5, 35, 35));
  // A frame of width 2 grows inwards from the rectangle: columns 5 and 6 are black and 7 is free.
  // Right and bottom are exclusive, so 34 is the last painted column and row.
  EXPECT_EQ(b.GetPixel(5, 20), clBlack);
  EXPECT_EQ(b.GetPixel(6, 20), clBlack);
  EXPECT_EQ(b.GetPixel(7, 20), clWhite);
  EXPECT_EQ(b.GetPixel(34, 34), clBlack);
  EXPECT_EQ(ChangedBounds(b), TRect(5, 5, 35, 35));
  TBitmap n = Blank(40, 40);
  // Valid sizes alone draw nothing when the frame and both bar directions are off.
  DrawGridLines(n, 10, clBlack, 2, false, false, false, false, TRect(5, 5, 35, 35));
  EXPECT_TRUE(ChangedPixels(n).empty());
  // Horizontal bars of width 3 centred on the cell lines: p = 10 - 1.
  TBitmap h = Blank(40, 40);
  DrawGridLines(h, 10, clBlack, 3, false, false, true, false, TRect(0, 0, 40, 40));
  std::string rows;
  for (int y = 0; y < 40; ++y) rows += h.GetPixel(20, y) == clBlack ? '#' : '.';
  // A bar starts 3 / 2 = 1 pixel before its cell line, so the line at 10 covers rows 9 to 11. Row
  // 39 stays white because the line at 40 is the edge and gets no bar.
  EXPECT_EQ(rows, ".........###.......###.......###........");
}

TEST(CanvasTextures, TilesWithoutOffsetChangeOnlyTheOutlines) {
  TBitmap src = Pattern(60, 50);
  TBitmap plain = Blank(60, 50);
  // With offset 0 each tile lands on its own place, so the result must be an exact copy of the
  // source.
  DrawTiles(src, plain, 10, 0, clRed, false, TRect(0, 0, 60, 50));
  EXPECT_TRUE(SamePixels(plain, src));
  TBitmap outlined = Blank(60, 50);
  DrawTiles(src, outlined, 10, 0, clRed, true, TRect(0, 0, 60, 50));
  int changed = 0;
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 60; ++x)
      if (outlined.GetPixel(x, y) != src.GetPixel(x, y)) {
        ++changed;
        // Any difference from the source must be outline: red, and in the first or last row or
        // column of a 10 pixel tile.
        EXPECT_EQ(outlined.GetPixel(x, y), clRed);
        EXPECT_TRUE(x % 10 == 0 || x % 10 == 9 || y % 10 == 0 || y % 10 == 9) << x << "," << y;
      }
  // Without this the loop would also pass if no outline had been drawn.
  EXPECT_GT(changed, 0);
}

TEST(CanvasTextures, TilesTakeTheSourceSizeAndShowTheColourInGaps) {
  TBitmap src = Pattern(64, 48);
  // Rect is cut to the target before the target takes the source's size.
  TBitmap small = Blank(10, 10);
  DrawTiles(src, small, 8, 30, clBlue, false, TRect(0, 0, 64, 48));
  EXPECT_EQ(small.Width(), 64);
  EXPECT_EQ(small.Height(), 48);
  // The area gained by the resize stays white, since the rectangle had already been cut to 10 x
  // 10.
  EXPECT_EQ(ChangedBounds(small), TRect(0, 0, 10, 10));
  TBitmap dst = Blank(64, 48);
  DrawTiles(src, dst, 8, 30, clBlue, false, TRect(0, 0, 64, 48));
  // Tiles moved by up to 15 pixels: every pixel is the gap colour or a source
  // pixel from nearby.
  EXPECT_FALSE(SamePixels(dst, src));
  // One sample can cost 31 x 31 = 961 source reads, so every fifth pixel each way is tried, 13 x
  // 10 = 130 samples.
  for (int y = 0; y < 48; y += 5)
    for (int x = 0; x < 64; x += 5) {
      const TColor c = dst.GetPixel(x, y);
      bool found = c == clBlue;
      for (int dy = -15; dy <= 15 && !found; ++dy)
        for (int dx = -15; dx <= 15 && !found; ++dx) found = src.GetPixel(x + dx, y + dy) == c;
      EXPECT_TRUE(found) << x << "," << y;
    }
}

TEST(CanvasTextures, PuzzleDrawsInsideTheRectAndNotItsBorder) {
  TBitmap b = Blank(120, 120);
  const TRect r(10, 10, 110, 110);
  DrawPuzzle(b, 20, clBlack, 1, r);
  const TRect bounds = ChangedBounds(b);
  EXPECT_FALSE(bounds.IsEmpty());
  EXPECT_GE(bounds.Left, r.Left);
  EXPECT_GE(bounds.Top, r.Top);
  EXPECT_LE(bounds.Right, r.Right);
  EXPECT_LE(bounds.Bottom, r.Bottom);
  // The top row of Rect is touched only where the inner vertical edges begin.
  for (int x = r.Left; x < r.Right; ++x)
    if (b.GetPixel(x, r.Top) == clBlack) {
      // The expression is the signed distance to the nearest multiple of 20 from the left edge: an
      // offset of 19 gives -1, 20 gives 0 and 21 gives 1, while 10 gives -10 and fails.
      EXPECT_LE(std::abs((x - r.Left + 10) % 20 - 10), 1) << x;
    }
  // The canvas is left as it was.
  EXPECT_EQ(b.Canvas().ClipRect(), TRect(0, 0, 120, 120));
  EXPECT_EQ(b.Canvas().Pen.Width, 1);
}

TEST(CanvasTextures, CrossStitchAndTrianglesTakeEachCellsColour) {
  TBitmap src = Blank(40, 40);
  // The red area is exactly the second cell of the first row, so a drawer that samples the wrong
  // cell is noticed.
  src.Canvas().Brush.Color = clRed;
  src.Canvas().FillRect(TRect(10, 0, 20, 10));
  // Neither diagonal: Rect filled with the background.
  TBitmap none = Blank(40, 40);
  DrawCrossStitch(src, none, clGreen, 10, 1, false, false, TRect(0, 0, 40, 40));
  // Here the comparison colour is green, so the count is of pixels the background did not cover.
  EXPECT_EQ(ChangedPixels(none, clGreen).size(), 0u);
  TBitmap stitch = Blank(40, 40);
  DrawCrossStitch(src, stitch, clGreen, 10, 1, true, false, TRect(0, 0, 40, 40));
  EXPECT_EQ(stitch.GetPixel(13, 3), clRed);    // on the diagonal of the red cell
  EXPECT_EQ(stitch.GetPixel(3, 3), clWhite);   // of a white cell
  // Within its cell this is (3, 6), where the mirrored diagonal would run; it stays background
  // because the second flag is off.
  EXPECT_EQ(stitch.GetPixel(13, 6), clGreen);  // off the diagonal
  TBitmap tri = Blank(40, 40);
  // The first flag colours the lower left half. In cell coordinates (2, 7) lies below the diagonal
  // and (7, 2) above it.
  DrawTriangleCells(src, tri, clGreen, 10, true, false, TRect(0, 0, 40, 40));
  EXPECT_EQ(tri.GetPixel(12, 7), clRed);    // lower left half
  EXPECT_EQ(tri.GetPixel(17, 2), clGreen);  // upper right half
  EXPECT_EQ(tri.GetPixel(10, 5), clGreen);  // the cell's one-pixel margin
}

TEST(CanvasTextures, PointillismWithoutBackgroundKeepsThePictureBetweenDots) {
  const TBitmap original = Pattern(60, 60);
  TBitmap b = original;
  DrawPointillism(b, 3, 20, clNone, TRect(0, 0, 60, 60));
  // Dots of 3 around points 20 apart: the middles between them stay.
  for (int y : {8, 10, 12, 30, 50})
    for (int x : {8, 10, 12, 30, 50}) EXPECT_EQ(b.GetPixel(x, y), original.GetPixel(x, y)) << x << "," << y;
  // Some dots must have been drawn, or the loop above would pass on an untouched picture.
  EXPECT_FALSE(SamePixels(b, original));
  TBitmap g = original;
  DrawPointillism(g, 3, 20, clGreen, TRect(0, 0, 60, 60));
  // With a real colour the gaps between the dots are painted over, where clNone had left the
  // picture showing.
  EXPECT_EQ(g.GetPixel(10, 10), clGreen);
}

TEST(CanvasTextures, ARunWithoutAUsableSourceStillEndsItsProgress) {
  const TRect all(0, 0, 40, 40);
  using TCall = std::function<void(TBitmap& src, TBitmap& dst)>;
  const std::pair<const char*, TCall> cases[] = {
      {"cross stitch", [&](TBitmap& s, TBitmap& d) { DrawCrossStitch(s, d, clWhite, 8, 1, true, true, all); }},
      {"triangles", [&](TBitmap& s, TBitmap& d) { DrawTriangleCells(s, d, clWhite, 8, true, false, all); }},
      {"pointillism", [&](TBitmap& s, TBitmap& d) { DrawPointillismTo(s, d, 6, 4, clWhite, all); }},
  };
  for (const auto& [name, call] : cases) {
    SCOPED_TRACE(name);
    // The recorder has to exist before the call to hear its first stage, and a new one per case
    // starts with an empty list.
    rastertest::TProgressRecorder rec;
    TBitmap source;  // empty: nothing to draw from
    TBitmap target = Pattern(40, 40);
    const TBitmap before = target;
    call(source, target);
    // Exactly these two stages are expected, with no step between them. A begin without its end
    // would leave the progress marked as running for whatever comes next.
    EXPECT_EQ(rec.Stages, (std::vector<int>{fpsBegin, fpsEnd}));
    EXPECT_FALSE(IsProgressRunning());
    // Not even the background colour may reach the target when the source is empty.
    EXPECT_TRUE(SamePixels(target, before));
  }
}
