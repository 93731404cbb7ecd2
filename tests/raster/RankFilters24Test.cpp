/*
 * Checks the minimum, maximum, median and denoise filters against slow versions of the same rules
 * that gather every window afresh. A test makes seeded noise, lets Reference apply a PixelRule to
 * the untouched source, runs the real filter on a copy and compares the two pictures exactly.
 * Windows repeat the edge of the working rectangle, and ties are settled by scan order, so the
 * order in which Window lists its pixels is part of the rules. Smaller tests below pin single
 * rules with hand-made pictures, then the calls that must change nothing and the progress reports.
 */
#include "raster/effects/RankFilters24.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "RasterTestUtil.h"
#include "platform/Numerics.h"
#include "raster/pixels/BmpData24.h"
#include "raster/pixels/FilterEvent.h"
#include "raster/pixels/ParallelRows.h"
#include "raster/pixels/RectUtils.h"

using namespace rastertest;

namespace {

// Noise drawn from the shared generator with few levels, so ties are frequent.
TBitmap NoisyLevels(int w, int h, uint32_t seed, int levels = 256) {
  // Reseeding the shared generator here makes a picture depend on its arguments alone, not on the
  // tests that ran before.
  RandSeed = seed;
  TBitmap b(w, h, pf24bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, RGB(Random(levels), Random(levels), Random(levels)));
  return b;
}

// The window pixels of (x, y) in scan order, edges repeated.
std::vector<TPixel24> Window(const TBitmap& b, const TRect& r, int x, int y, int radius) {
  // Coordinates are clamped to r and not to the picture, so pixels just outside the rectangle have
  // no influence on the result. The window has (2 x radius + 1) squared entries, repeats included,
  // and r must not be empty, or the clamp bounds would cross.
  std::vector<TPixel24> w;
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx)
      w.push_back(GetPixel24(b, std::clamp(x + dx, r.Left, r.Right - 1), std::clamp(y + dy, r.Top, r.Bottom - 1)));
  return w;
}

// Brightness is compared as this sum, 0 to 765. Extreme uses it undivided, so it tells apart
// pixels that share a median level: sums 150 and 152 are both level 50.
int Sum(TPixel24 p) { return p.R + p.G + p.B; }

// The rules written out plainly: a level histogram holding the last pixel per level.
TPixel24 MedianOf(const std::vector<TPixel24>& w) {
  int count[256] = {};
  TPixel24 last[256];
  for (TPixel24 p : w) {
    ++count[Sum(p) / 3];
    // Overwriting keeps the latest pixel in scan order, which decides the colour returned when
    // several pixels share the level.
    last[Sum(p) / 3] = p;
  }
  int acc = 0;
  for (int l = 0; l < 256; ++l) {
    acc += count[l];
    // Half the window size is rounded down, so the rank is one below the true middle: the 4th of 9
    // pixels, the 12th of 25.
    if (acc >= int(w.size()) / 2) return last[l];
  }
  // For a window with pixels the running count reaches the full size by level 255, so the loop has
  // returned before this.
  return {};
}

// Channel c counts in the order blue, green, red, the same order in which the denoise rule below
// fills its arrays. Each channel has its own median, so the three values together need not be a
// colour found in the window.
int ChannelMedian(const std::vector<TPixel24>& w, int c) {
  int count[256] = {};
  for (TPixel24 p : w) ++count[c == 0 ? p.B : c == 1 ? p.G : p.R];
  int acc = 0;
  for (int l = 0; l < 256; ++l) {
    acc += count[l];
    if (acc >= int(w.size()) / 2) return l;
  }
  return 255;
}

using PixelRule = std::function<TPixel24(TPixel24 self, const std::vector<TPixel24>& window)>;

// Reads come from src and writes go to out, so a pixel already changed cannot leak into a later
// window. The rectangle must lie within the picture, so callers clip it first.
TBitmap Reference(const TBitmap& src, TRect r, int radius, const PixelRule& rule) {
  TBitmap out(src);
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x) {
      const TPixel24 p = rule(GetPixel24(src, x, y), Window(src, r, x, y, radius));
      out.SetPixel(x, y, RGB(p.R, p.G, p.B));
    }
  return out;
}

TPixel24 Extreme(const std::vector<TPixel24>& w, bool maximum) {
  TPixel24 best = w[0];
  // The strict comparison keeps the first of several pixels with equal sums, the opposite of the
  // median, which takes the last.
  for (TPixel24 p : w)
    if (maximum ? Sum(p) > Sum(best) : Sum(p) < Sum(best)) best = p;
  return best;
}

// Moves v by s percent of the way to m, and the division truncates toward zero in both directions:
// from 10 to 13 at 70 percent the step is 210 / 100 = 2, giving 12, and from 13 to 10 it is -2,
// giving 11. Above 100 percent the value overshoots the median, hence the clamp.
uint8_t Move(int v, int m, int s) { return uint8_t(std::clamp(v + s * (m - v) / 100, 0, 255)); }

}  // namespace

// Each filter against its rules written out plainly, over radii, rectangles
// inside the picture, one pixel wide, and reaching past it; few levels make ties.
TEST(RankFilters24, MatchTheirRulesOverRadiiAndRectangles) {
  // In order: the whole picture, an inner part, one column, one row, a rectangle past all four
  // sides, and one smaller than the larger windows.
  const TRect rects[] = {{0, 0, 23, 17}, {3, 2, 19, 15}, {5, 0, 6, 17}, {0, 8, 23, 9}, {-4, -4, 40, 40}, {2, 3, 6, 5}};
  struct Filter {
    const char* name;
    std::function<void(TBitmap&, int, TRect)> run;
    PixelRule rule;
  };
  const Filter filters[] = {
      {"minimum", MinimumFilter24, [](TPixel24, const auto& w) { return Extreme(w, false); }},
      {"maximum", MaximumFilter24, [](TPixel24, const auto& w) { return Extreme(w, true); }},
      {"median", MedianFilter24, [](TPixel24, const auto& w) { return MedianOf(w); }},
      {"denoise 70/10", [](TBitmap& b, int r, TRect R) { DenoiseMedian24(b, r, 70, 10, R); },
       [](TPixel24 v, const auto& w) {
         const TPixel24 m = MedianOf(w);
         // A threshold of 10 levels is 30 in terms of the sum. A pixel nearer to the median than
         // that stays whole; otherwise all three channels move.
         if (std::abs(Sum(v) - Sum(m)) < 30) return v;
         return TPixel24{Move(v.B, m.B, 70), Move(v.G, m.G, 70), Move(v.R, m.R, 70)};
       }},
      {"denoise 700/0", [](TBitmap& b, int r, TRect R) { DenoiseMedian24(b, r, 700, 0, R); },
       [](TPixel24 v, const auto& w) {
         const TPixel24 m = MedianOf(w);
         // Strength 700 is held to 500. With threshold 0 no difference is below the limit, so
         // nothing is kept back.
         return TPixel24{Move(v.B, m.B, 500), Move(v.G, m.G, 500), Move(v.R, m.R, 500)};
       }},
      {"denoise rgb 60/12", [](TBitmap& b, int r, TRect R) { DenoiseMedianRGB24(b, r, 60, 12, R); },
       [](TPixel24 v, const auto& w) {
         const uint8_t ch[3] = {v.B, v.G, v.R};
         uint8_t o[3];
         for (int c = 0; c < 3; ++c) {
           const int m = ChannelMedian(w, c);
           // Here the threshold is tested for each channel on its own, so one pixel can keep its
           // red and change its blue.
           o[c] = std::abs(ch[c] - m) < 12 ? ch[c] : Move(ch[c], m, 60);
         }
         return TPixel24{o[0], o[1], o[2]};
       }},
  };
  for (const Filter& f : filters)
    for (int radius : {1, 2, 3, 5})
      for (const TRect& r : rects)
        for (int levels : {256, 6}) {
          const TBitmap src = NoisyLevels(23, 17, 1234 + radius + levels, levels);
          TRect clipped;
          // The filter receives r as it stands while the reference gets the clipped one, so the
          // filter has to clip by itself and repeat the edges of the clipped rectangle.
          IntersectRect(clipped, r, TRect(0, 0, 23, 17));
          const TBitmap want = Reference(src, clipped, radius, f.rule);
          TBitmap got(src);
          f.run(got, radius, r);
          ASSERT_TRUE(SamePixels(got, want)) << f.name << " radius " << radius << " rect " << r.Left << ","
                                             << r.Top << "," << r.Right << "," << r.Bottom << " levels " << levels
                                             << ": " << FirstDifference(got, want);
        }
}

// Tall pictures are split into bands of rows on every core; the windows that
// cross a band's edge read their neighbours' rows as they were.
TEST(RankFilters24, BandsOfRowsMatchTheRules) {
  const std::function<void(TBitmap&, int, TRect)> runs[] = {MinimumFilter24, MaximumFilter24, MedianFilter24};
  const PixelRule rules[] = {[](TPixel24, const auto& w) { return Extreme(w, false); },
                             [](TPixel24, const auto& w) { return Extreme(w, true); },
                             [](TPixel24, const auto& w) { return MedianOf(w); }};
  // One thread and eight must give the same bytes. The setting lasts for the scope of t.
  for (int threads : {1, 8}) {
    TScopedPixelThreads t(threads);
    for (int f = 0; f < 3; ++f)
      for (int radius : {1, 3, 9}) {
        const TBitmap src = NoisyLevels(21, 163, 99 + radius, 256);
        // 157 rows leave room for several bands, and radius 9 reaches far across their borders.
        const TRect r(2, 3, 20, 160);
        const TBitmap want = Reference(src, r, radius, rules[f]);
        TBitmap got(src);
        runs[f](got, radius, r);
        ASSERT_TRUE(SamePixels(got, want)) << f << " radius " << radius << ": " << FirstDifference(got, want);
      }
  }
}

TEST(RankFilters24, NonPositiveRadiusOrStrengthDoesNothing) {
  const TBitmap src = NoisyLevels(9, 7, 5);
  // Covers zero and negative radii, zero strength, and last a rectangle of zero width.
  const std::function<void(TBitmap&)> calls[] = {
      [](TBitmap& b) { MinimumFilter24(b, 0, UnboundedRect); },
      [](TBitmap& b) { MaximumFilter24(b, -2, UnboundedRect); },
      [](TBitmap& b) { MedianFilter24(b, 0, UnboundedRect); },
      [](TBitmap& b) { DenoiseMedian24(b, 2, 0, 0, UnboundedRect); },
      [](TBitmap& b) { DenoiseMedianRGB24(b, 0, 50, 0, UnboundedRect); },
      [](TBitmap& b) { MedianFilter24(b, 2, TRect(4, 4, 4, 9)); },
  };
  for (const auto& call : calls) {
    TBitmap b(src);
    call(b);
    EXPECT_TRUE(SamePixels(b, src));
  }
}

// Where all pixels are equal, the extremes, the medians and the moves toward them give back the
// same colour.
TEST(RankFilters24, UniformRectangleStays) {
  const TBitmap src = Filled(12, 10, RGB(10, 200, 77));
  const std::function<void(TBitmap&)> calls[] = {
      [](TBitmap& b) { MinimumFilter24(b, 3, UnboundedRect); },
      [](TBitmap& b) { MaximumFilter24(b, 3, UnboundedRect); },
      [](TBitmap& b) { MedianFilter24(b, 3, UnboundedRect); },
      [](TBitmap& b) { DenoiseMedian24(b, 3, 100, 0, UnboundedRect); },
      [](TBitmap& b) { DenoiseMedianRGB24(b, 3, 100, 0, UnboundedRect); },
  };
  for (const auto& call : calls) {
    TBitmap b(src);
    call(b);
    EXPECT_TRUE(SamePixels(b, src));
  }
}

TEST(RankFilters24, MinimumSpreadsAndMaximumRemovesABlackPixel) {
  TBitmap b = Filled(7, 7, clWhite);
  b.SetPixel(3, 3, clBlack);
  // The copy is taken before the minimum runs, so both filters start from the single black pixel.
  // The minimum grows it to a 3 x 3 block; the maximum finds a white neighbour in every window.
  TBitmap mx(b);
  MinimumFilter24(b, 1, UnboundedRect);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 7; ++x)
      EXPECT_EQ(b.GetPixel(x, y), (std::abs(x - 3) <= 1 && std::abs(y - 3) <= 1) ? clBlack : clWhite) << x << "," << y;
  MaximumFilter24(mx, 1, UnboundedRect);
  EXPECT_TRUE(SamePixels(mx, Filled(7, 7, clWhite)));
}

TEST(RankFilters24, MedianOfNineDistinctLevelsIsTheFourth) {
  // Levels 10, 20 .. 90 scattered over a 3 x 3 picture; the centre's window is all of it.
  const int order[9] = {70, 10, 90, 40, 30, 80, 20, 60, 50};
  TBitmap b(3, 3, pf24bit);
  for (int i = 0; i < 9; ++i) b.SetPixel(i % 3, i / 3, RGB(order[i], order[i], order[i]));
  // 9 / 2 = 4, and the count reaches 4 at level 40.
  MedianFilter24(b, 1, UnboundedRect);
  EXPECT_EQ(b.GetPixel(1, 1), RGB(40, 40, 40));
}

TEST(RankFilters24, MedianTakesTheLastPixelOfTheMedianLevel) {
  // Three pixels share level 50 in different colours; the last in scan order wins.
  TBitmap b = Filled(3, 3, RGB(200, 200, 200));
  b.SetPixel(0, 0, RGB(150, 0, 0));
  b.SetPixel(2, 1, RGB(0, 150, 0));
  b.SetPixel(1, 2, RGB(0, 0, 150));
  // This darker pixel is needed: with it the count at level 50 is 1 + 3 = 4, which meets 9 / 2 =
  // 4. Without it the count would stop at 3 and the median would fall to the 200 background.
  b.SetPixel(2, 2, RGB(10, 10, 10));
  TBitmap m(b);
  MedianFilter24(m, 1, UnboundedRect);
  EXPECT_EQ(m.GetPixel(1, 1), RGB(0, 0, 150));
}

TEST(RankFilters24, OnePixelWideRectangleRepeatsItsColumn) {
  TBitmap b = NoisyLevels(5, 9, 77);
  const TBitmap src(b);
  // The rectangle is column 2 alone, so all five window columns read that column. The expected
  // window therefore holds five copies of each clamped row, and column 1 must stay as it was.
  MedianFilter24(b, 2, TRect(2, 0, 3, 9));
  for (int y = 0; y < 9; ++y) {
    std::vector<TPixel24> w;
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = 0; dx < 5; ++dx) w.push_back(GetPixel24(src, 2, std::clamp(y + dy, 0, 8)));
    const TPixel24 m = MedianOf(w);
    EXPECT_EQ(b.GetPixel(2, y), RGB(m.R, m.G, m.B));
    EXPECT_EQ(b.GetPixel(1, y), src.GetPixel(1, y));
  }
}

TEST(RankFilters24, DenoiseExamples) {
  // Strength 100, threshold 0 is the median filter.
  TBitmap a = NoisyLevels(15, 11, 9), m(a);
  DenoiseMedian24(a, 2, 100, 0, UnboundedRect);
  MedianFilter24(m, 2, UnboundedRect);
  EXPECT_TRUE(SamePixels(a, m)) << FirstDifference(a, m);

  // Strength 50: 100 toward a median of 160 gives 130.
  TBitmap b = Filled(3, 3, RGB(160, 160, 160));
  b.SetPixel(1, 1, RGB(100, 100, 100));
  DenoiseMedian24(b, 1, 50, 0, UnboundedRect);
  EXPECT_EQ(b.GetPixel(1, 1), RGB(130, 130, 130));

  // Per channel with threshold 20: red differs by 19 and stays, blue by 20 and moves.
  TBitmap c = Filled(3, 3, RGB(100, 0, 100));
  c.SetPixel(1, 1, RGB(119, 0, 80));
  DenoiseMedianRGB24(c, 1, 100, 20, UnboundedRect);
  EXPECT_EQ(c.GetPixel(1, 1), RGB(119, 0, 100));
}

namespace {
struct Recorder : TFilterProgressEvent {
  std::vector<int> stages;
  void Progress(TFilterProgressStage s, int, void*) override { stages.push_back(s); }
};
}  // namespace

TEST(RankFilters24, ProgressRunBeginsAndEnds) {
  Recorder rec;
  InstallProgressCallback(&rec);
  // Delay and callback are shared globals. The delay is set to zero so that even this tiny run
  // reports, and both are put back before the checks, which may leave the test early, and before
  // rec is destroyed.
  const int delay = ProgressDelay;
  ProgressDelay = 0;
  TBitmap b = NoisyLevels(8, 8, 3);
  MedianFilter24(b, 1, UnboundedRect);
  MinimumFilter24(b, 0, UnboundedRect);  // no run at all
  InstallProgressCallback(nullptr);
  ProgressDelay = delay;
  // Must be an assertion that stops the test, since front and back need a non-empty list.
  ASSERT_GE(rec.stages.size(), 2u);
  EXPECT_EQ(rec.stages.front(), fpsBegin);
  EXPECT_EQ(rec.stages.back(), fpsEnd);
  // Two filters were called, but the one with radius 0 returns without starting a run, so a single
  // begin is recorded.
  EXPECT_EQ(std::count(rec.stages.begin(), rec.stages.end(), int(fpsBegin)), 1);
}
