/*
 * Runs the artistic filters on a small synthetic scene and checks them in three ways. Filters
 * without random draws must match, pixel by pixel, the same chain of basic operations written out
 * by hand. Filters that draw random numbers must repeat from one seed, differ from another and
 * stay inside their rectangle. The remaining tests check single properties, such as grey-only
 * output, clamped parameters or the end of a progress run after an exception. Randomness comes
 * from the clock and from the global RandSeed, so the seeding helpers set both before they run a
 * filter.
 */
#include "raster/effects/ArtisticFilters24.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ProgressTestUtil.h"
#include "RasterTestUtil.h"
#include "platform/Clock.h"
#include "platform/Numerics.h"
#include "raster/effects/Distortions24.h"
#include "raster/effects/GreyMasks24.h"
#include "raster/effects/RankFilters24.h"
#include "raster/kernels/Blur24.h"
#include "raster/kernels/Convolution.h"
#include "raster/kernels/Filtres24.h"
#include "raster/kernels/MatrixConst.h"
#include "raster/pixels/FilterEvent.h"
#include "raster/pixels/Paste24.h"
#include "raster/pixels/RectUtils.h"

using namespace rastertest;

namespace {

// A gradient with a dark square and a bright bar: flat areas and sharp edges.
TBitmap Scene(int w = 48, int h = 40) {
  // At the default size red runs from 60 to 201 and green from 80 to 158, so no channel leaves
  // 0..255. Red reaches 255 at column 65, so a scene wider than 66 columns would go past it.
  TBitmap b(w, h, pf24bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      TColor c = RGB(60 + 3 * x, 80 + 2 * y, 140);
      if (x >= 10 && x < 26 && y >= 8 && y < 24) c = RGB(20, 30, 40);
      if (y >= 30 && y < 33) c = RGB(250, 240, 230);
      b.SetPixel(x, y, c);
    }
  return b;
}

// Every clock-seeded draw starts from the same seed while it lives.
struct FixedClock : TClock {
  // T has to be set before the clock is installed. Members are initialised in the order they are
  // declared, so Install comes after T, and it is also destroyed before T.
  explicit FixedClock(uint64_t t) : T(t) {}
  uint64_t Milliseconds() override { return T; }
  uint64_t T;
  TScopedClock Install{this};
};

// Replaces just the middle weight of the 5x5 edge kernel, at (2, 2). Callers pass the level minus
// 33, so level 7 gives a centre of -26 and level 8 gives -25.
TFilterMatrix EdgeMatrix(int centre) {
  TFilterMatrix m = MatrixFromKernel5x5(KernelEdges5x5);
  m.SetValue(2, 2, centre);
  return m;
}

// Works on a copy, so the source keeps its pixels for the later steps of a chain. The matrix
// result is inverted to get dark edges on white, and only then thresholded at 222 or turned to
// grey. Every step after the copy is limited to r, so outside r the mask still holds the source's
// own colours.
TBitmap EdgeMaskByHand(const TBitmap& source, int level, bool threshold, TRect r) {
  TBitmap e;
  CopyBitmap24(source, e);
  ApplyFilterMatrix(e, EdgeMatrix(level - 33), 100, 0, r);
  Invert24(e, r);
  if (threshold) Threshold24(e, 222, clBlack, clWhite, r);
  else Grayscale24(e, r);
  return e;
}

using Recipe = std::function<void(TBitmap& b, const TBitmap& before, TRect r)>;

// Both functions get a scene of their own in b and the same untouched one in before. recipe calls
// the filter under test, byHand the basic operations that it has to equal.
struct ChainCase {
  std::string name;
  Recipe recipe;
  Recipe byHand;
};

// Lies inside the 48 x 40 scene with margins of 5 left, 4 top, 8 right and 5 bottom. The unequal
// margins make swapped sides visible. Right and Bottom are exclusive.
const TRect kInner{5, 4, 40, 35};

std::vector<ChainCase> Chains() {
  return {
      {"ContoursNet", [](TBitmap& b, const TBitmap& bf, TRect r) { FiltreContoursNet(b, bf, r); },
       [](TBitmap& b, const TBitmap& bf, TRect r) {
         // The mask has to come from b before the sharpening, or it would follow the sharpened
         // picture. The second inversion makes edges light and flat areas dark, the reverse of the
         // mask that FlouInt pastes through.
         TBitmap e = EdgeMaskByHand(b, 7, false, r);
         BoxBlur3x3(e, r);
         Invert24(e, r);
         SharpenLevel24(b, 33, 112, r);
         PasteRegionMaskedOpacity24(bf, GraphicRect(bf), b, 0, 0, r, 100, &e);
       }},
      {"FlouInt", [](TBitmap& b, const TBitmap& bf, TRect r) { FiltreFlouInt(b, bf, r); },
       [](TBitmap& b, const TBitmap& bf, TRect r) {
         TBitmap e = EdgeMaskByHand(b, 7, false, r);
         // The mask is softened but not inverted here. b is blurred only after the mask has been
         // taken from it, and the unblurred pixels then come back from bf, since b no longer has
         // them.
         ApplyKernel3x3(e, KernelSoften, 100, r);
         ApplyKernel3x3(b, KernelGaussian3x3, 100, r);
         PasteRegionMaskedOpacity24(bf, GraphicRect(bf), b, 0, 0, r, 100, &e);
       }},
      {"UnsharpMaskPreBlur", [](TBitmap& b, const TBitmap&, TRect r) { FiltreUnsharpMask(b, 2, 150, 3, true, r, true); },
       [](TBitmap& b, const TBitmap&, TRect r) {
         // With both flags true a Gaussian pass goes ahead of the sharpening; the next case has
         // both false and sharpens only. The order matters, as sharpening first and blurring
         // afterwards would give another picture. Radius 2, amount 150 and offset 3 all end up in
         // the second pass.
         ApplyFilterMatrix(b, MatrixFromKernel3x3(KernelGaussian3x3), 100, 0, r);
         ApplyFilterMatrix(b, RadialSharpenMatrix(2, 1.77, 1.33), 150, 3, r);
       }},
      {"UnsharpMask", [](TBitmap& b, const TBitmap&, TRect r) { FiltreUnsharpMask(b, 1, 333, 0, false, r, false); },
       [](TBitmap& b, const TBitmap&, TRect r) {
         ApplyFilterMatrix(b, RadialSharpenMatrix(1, 1.77, 1.33), 333, 0, r);
       }},
      {"ContoursEncres", [](TBitmap& b, const TBitmap&, TRect r) { FiltreContoursEncres(b, r); },
       [](TBitmap& b, const TBitmap&, TRect r) {
         // Level 8 instead of 7, so the centre weight is -25. The mask is a separate bitmap, and b
         // itself changes only through the black fill at 88.
         TBitmap e = EdgeMaskByHand(b, 8, true, r);
         FillThroughMask24(e, GraphicRect(e), b, 0, 0, r, clBlack, 88);
       }},
      {"Photocopie", [](TBitmap& b, const TBitmap&, TRect r) { FiltrePhotocopie(b, r); },
       [](TBitmap& b, const TBitmap&, TRect r) {
         // Taken before b is reduced to black and white. Built afterwards, the mask would trace
         // the borders of the thresholded shapes instead of the edges of the picture. The two
         // thresholds differ: 222 for the mask, 77 for the picture.
         TBitmap e = EdgeMaskByHand(b, 7, true, r);
         Threshold24(b, 77, clBlack, clWhite, r);
         FillThroughMask24(e, GraphicRect(e), b, 0, 0, r, clBlack, 77);
       }},
      {"Contours", [](TBitmap& b, const TBitmap&, TRect r) { FiltreContours(b, 5, r, true); },
       [](TBitmap& b, const TBitmap&, TRect r) {
         // No separate mask here: b itself becomes the edge drawing, so each step reads the result
         // of the one before. Level 5 gives a centre weight of -28.
         ApplyFilterMatrix(b, EdgeMatrix(5 - 33), 100, 0, r);
         Invert24(b, r);
         Grayscale24(b, r);
         AntialiasMask(b, r, 33);
       }},
      {"ContoursCouleurs", [](TBitmap& b, const TBitmap& bf, TRect r) { FiltreContoursCouleurs(b, bf, r); },
       [](TBitmap& b, const TBitmap& bf, TRect r) {
         // The mask is taken while b still holds the picture, because the tint towards white comes
         // next. The colours then return from bf through the mask, and saturation goes last so
         // that it works on the pasted colours as well.
         TBitmap e = EdgeMaskByHand(b, 7, true, r);
         AntialiasMask(e, r, 33);
         TintToColor24(b, clWhite, 100, r);
         PasteRegionMaskedOpacity24(bf, GraphicRect(bf), b, 0, 0, r, 100, &e);
         Saturation24(b, 77, r);
       }},
      {"Fragmenter", [](TBitmap& b, const TBitmap& bf, TRect r) { FiltreFragmenter(b, bf, r); },
       [](TBitmap& b, const TBitmap& bf, TRect r) {
         // Both copies are read from bf, not from b. If the second one read b, it would shift the
         // blend left by the first.
         PasteRegionOpacity24(bf, GraphicRect(bf), b, -4, -4, r, 33);
         PasteRegionOpacity24(bf, GraphicRect(bf), b, -8, -8, r, 33);
       }},
      {"Verre", [](TBitmap& b, const TBitmap& bf, TRect r) { FiltreVerre(b, bf, 6, r); },
       [](TBitmap& b, const TBitmap& bf, TRect r) {
         // The first ripple reads bf and writes b, the second distorts b in place with the flag
         // reversed. The second therefore bends the output of the first, and swapping them would
         // not give the same picture.
         TransformRippleTo(bf, b, 6, 6, true, r);
         TransformRipple(b, 6, 6, false, r);
       }},
  };
}

}  // namespace

TEST(ArtisticFilters, DeterministicRecipesEqualTheirChains) {
  for (const ChainCase& c : Chains()) {
    // The unbounded rectangle covers the whole scene; the inner one checks that filter and chain
    // also agree on where they stop and on what they read near that border.
    for (TRect r : {UnboundedRect, kInner}) {
      const TBitmap before = Scene();
      TBitmap viaRecipe = before, byHand = before;
      c.recipe(viaRecipe, before, r);
      c.byHand(byHand, before, r);
      EXPECT_TRUE(SamePixels(viaRecipe, byHand)) << c.name << ": " << FirstDifference(viaRecipe, byHand);
      // Guards the comparison above, which would also succeed if both sides did nothing.
      EXPECT_FALSE(SamePixels(viaRecipe, before)) << c.name << " changed nothing";
      // The progress bar is whole again for the next command.
      EXPECT_TRUE(IsFirstProgressPass() && IsLastProgressPass()) << c.name;
    }
  }
}

TEST(ArtisticFilters, UnsharpMaskWithoutRadiusOrAmountChangesNothing) {
  // A radius or an amount of zero or less is enough on its own to stop the filter. Both flags are
  // true in the call below, so the test also shows that the blur ahead of the sharpening is
  // skipped in these cases.
  struct {
    int radius, amount;
  } cases[] = {{0, 100}, {-3, 100}, {2, 0}, {2, -50}, {0, 0}};
  for (auto c : cases) {
    const TBitmap before = Scene();
    TBitmap b = before;
    FiltreUnsharpMask(b, c.radius, c.amount, 0, true, UnboundedRect, true);
    EXPECT_TRUE(SamePixels(b, before)) << c.radius << " " << c.amount;
  }
}

TEST(ArtisticFilters, FragmenterLeavesTheLastFourColumnsAndGivesTheFourBeforeOnlyTheFirstCopy) {
  // The copy shifted by 4 takes pixel x from x + 4, which exists up to x = 25, so columns 26 to 29
  // keep their colour. The copy shifted by 8 needs x + 8 and reaches x = 21 at most, which leaves
  // columns 22 to 25 with the first copy alone.
  const TBitmap before = Numbered(30, 30);
  TBitmap b = before;
  FiltreFragmenter(b, before, UnboundedRect);
  for (int y = 0; y < 30; ++y)
    for (int x = 26; x < 30; ++x) ASSERT_EQ(b.GetPixel(x, y), before.GetPixel(x, y)) << x << "," << y;
  // Column 23, row 5: only the copy shifted by 4 reaches it.
  TPixel24 expect = GetPixel24(before, 23, 5);
  // Column 23 of row 5 takes 33 percent from (27, 9). The second copy would need column 31, which
  // a picture 30 wide does not have.
  MixPixel24(expect, 33, GetPixel24(before, 27, 9));
  EXPECT_EQ(GetPixel24(b, 23, 5), expect);
}

TEST(BuildEdgeMask, FlatAreasWhiteEdgesDarkLevelClamped) {
  const TBitmap flat = Filled(20, 20, RGB(90, 120, 200));
  for (bool threshold : {false, true}) {
    TBitmap e;
    BuildEdgeMask(flat, e, 7, threshold, UnboundedRect);
    EXPECT_TRUE(SamePixels(e, Filled(20, 20, clWhite))) << threshold;
  }
  const TBitmap scene = Scene();
  TBitmap e9, e15, e7;
  BuildEdgeMask(scene, e9, 9, true, UnboundedRect);
  BuildEdgeMask(scene, e15, 15, true, UnboundedRect);
  // Equal masks for 9 and 15 show that levels above the upper limit are cut to it.
  EXPECT_TRUE(SamePixels(e9, e15));
  BuildEdgeMask(scene, e7, 7, false, UnboundedRect);
  EXPECT_EQ(e7.GetPixel(10, 8) & 0xFF, 0);            // corner of the dark square
  EXPECT_EQ(e7.GetPixel(40, 15), TColor(0xFFFFFF));  // inside the smooth gradient
  for (int y = 0; y < e7.Height(); ++y)
    for (int x = 0; x < e7.Width(); ++x) {
      const TColor c = e7.GetPixel(x, y);
      // Without the threshold the mask has soft tones, yet the three channels must stay equal.
      // This is also why looking at the low byte alone was enough for the corner.
      ASSERT_TRUE(GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c));
    }
}

namespace {

struct RandomCase {
  std::string name;
  std::function<void(TBitmap&, TRect)> run;
};

// BlackPencil, ColorPencil and ToneStrokes read one picture and draw on another. They get a fresh
// Scene as source, so their strokes do not change what they read.
std::vector<RandomCase> RandomRecipes() {
  return {
      {"Papier", [](TBitmap& b, TRect r) { FiltrePapier(b, r); }},
      {"Smudge", [](TBitmap& b, TRect r) { FiltreSmudge(b, 4, r); }},
      {"Crystal", [](TBitmap& b, TRect r) { FiltreCrystal(b, 5, r); }},
      {"Knife", [](TBitmap& b, TRect r) { FiltreKnife(b, 4, r); }},
      {"Oil", [](TBitmap& b, TRect r) { FiltreOil(b, 4, r); }},
      {"Craie", [](TBitmap& b, TRect r) { FiltreCraie(b, r); }},
      {"Brume", [](TBitmap& b, TRect r) { FiltreBrume(b, clBlue, 60, r); }},
      {"PhotoAncienne", [](TBitmap& b, TRect r) { FiltrePhotoAncienne(b, r); }},
      {"Aqua", [](TBitmap& b, TRect r) { FiltreAqua(b, 3, false, false, r); }},
      {"AquaWideEdges", [](TBitmap& b, TRect r) { FiltreAqua(b, 3, true, true, r); }},
      {"IndiaInk", [](TBitmap& b, TRect r) { FiltreIndiaInk(b, 7, 100, r); }},
      {"Charcoal", [](TBitmap& b, TRect r) { FiltreCharcoal(b, 90, 200, false, false, r); }},
      {"CharcoalSanguine", [](TBitmap& b, TRect r) { FiltreCharcoal(b, 90, 200, true, true, r); }},
      {"BlackPencil", [](TBitmap& b, TRect r) { FiltreBlackPencil(b, Scene(), 5, 6, true, r); }},
      {"ColorPencil", [](TBitmap& b, TRect r) { FiltreColorPencil(b, Scene(), 8, r); }},
      {"Pastels", [](TBitmap& b, TRect r) { FiltrePastels(b, 6, true, true, r); }},
      {"PastelsPlain", [](TBitmap& b, TRect r) { FiltrePastels(b, 6, false, false, r); }},
      {"Comics", [](TBitmap& b, TRect r) { FiltreComics(b, 80, 120, true, true, r); }},
      {"ComicsPlain", [](TBitmap& b, TRect r) { FiltreComics(b, 80, 120, false, false, r); }},
      {"RandomStrokes", [](TBitmap& b, TRect r) { DrawRandomStrokes(b, 6, 20, 3, 0, 255, clRed, false, r); }},
      {"ToneStrokes", [](TBitmap& b, TRect r) { DrawToneStrokes(Scene(), b, 6, 3, 20, 5, true, 1, r); }},
  };
}

TBitmap RunSeeded(const RandomCase& c, uint64_t seed, TRect r) {
  // The clock has to stay installed until the filter returns, so it is a local of this function.
  // RandSeed is global and moves on with the draws, so it is set again for each run; otherwise a
  // second run would go on where the first stopped.
  FixedClock clock(seed);
  RandSeed = uint32_t(seed);
  TBitmap b = Scene();
  c.run(b, r);
  return b;
}

}  // namespace

TEST(ArtisticFilters, RandomRecipesRepeatFromTheSameSeedAndStayInTheirRectangle) {
  for (const RandomCase& c : RandomRecipes()) {
    // Two full runs from the same seed. The run with 98765 below must differ, or a filter that
    // never draws a random number would pass as repeatable.
    const TBitmap a = RunSeeded(c, 1234, kInner), b = RunSeeded(c, 1234, kInner);
    EXPECT_TRUE(SamePixels(a, b)) << c.name << ": " << FirstDifference(a, b);
    EXPECT_FALSE(SamePixels(a, RunSeeded(c, 98765, kInner))) << c.name << " ignores the seed";
    const TBitmap scene = Scene();
    // Pixels outside the rectangle are compared with an untouched scene, so strokes that begin
    // inside and run over the border are caught.
    for (int y = 0; y < scene.Height(); ++y)
      for (int x = 0; x < scene.Width(); ++x)
        if (x < kInner.Left || x >= kInner.Right || y < kInner.Top || y >= kInner.Bottom) {
          ASSERT_EQ(a.GetPixel(x, y), scene.GetPixel(x, y)) << c.name << " at " << x << "," << y;
        }
    EXPECT_TRUE(IsFirstProgressPass() && IsLastProgressPass()) << c.name;
  }
}

TEST(ArtisticFilters, SmudgeAndCrystalKeepAUniformPictureUniform) {
  for (auto run : {std::function<void(TBitmap&)>([](TBitmap& b) { FiltreSmudge(b, 5, UnboundedRect); }),
                   std::function<void(TBitmap&)>([](TBitmap& b) { FiltreCrystal(b, 6, UnboundedRect); })}) {
    // A filter that only moves or averages colours of the picture can produce nothing but this one
    // colour. A pixel read from beyond the border, or left unwritten, would stand out.
    TBitmap b = Filled(25, 21, RGB(10, 200, 99));
    run(b);
    EXPECT_TRUE(SamePixels(b, Filled(25, 21, RGB(10, 200, 99))));
  }
}

TEST(FiltreContours, LevelNineLeavesFlatAreasWhite) {
  TBitmap b = Filled(24, 20, RGB(40, 90, 160));
  for (int y = 5; y < 15; ++y)
    for (int x = 12; x < 24; ++x) b.SetPixel(x, y, RGB(200, 30, 30));
  FiltreContours(b, 9, UnboundedRect, false);
  // The colours meet at column 12. Columns 3 and 18 lie far enough from the block's borders that a
  // 5x5 kernel, which reaches two pixels, sees a single colour; at column 12 it sees both.
  EXPECT_EQ(b.GetPixel(3, 10), clWhite);
  EXPECT_EQ(b.GetPixel(18, 10), clWhite);
  EXPECT_NE(b.GetPixel(12, 10), clWhite);
}

namespace {

bool AllNeutralGrey(const TBitmap& b) {
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const TColor c = b.GetPixel(x, y);
      if (GetRValue(c) != GetGValue(c) || GetGValue(c) != GetBValue(c)) return false;
    }
  return true;
}

// Takes the bitmap by value, so the caller's picture stays as it was and can serve for comparison.
TBitmap Seeded(uint64_t seed, const std::function<void(TBitmap&)>& run, TBitmap b = Scene()) {
  FixedClock clock(seed);
  RandSeed = uint32_t(seed);
  run(b);
  return b;
}

}  // namespace

TEST(FiltreCharcoal, PlainCharcoalIsGreyAndSanguineIsWarm) {
  const TBitmap plain = Seeded(3, [](TBitmap& b) { FiltreCharcoal(b, 90, 200, false, false, UnboundedRect); });
  EXPECT_TRUE(AllNeutralGrey(plain));
  const TBitmap red = Seeded(3, [](TBitmap& b) { FiltreCharcoal(b, 90, 200, true, false, UnboundedRect); });
  for (int y = 0; y < red.Height(); ++y)
    for (int x = 0; x < red.Width(); ++x) {
      const TColor c = red.GetPixel(x, y);
      ASSERT_TRUE(GetRValue(c) >= GetGValue(c) && GetGValue(c) >= GetBValue(c)) << x << "," << y;
    }
}

TEST(FiltreBlackPencil, DrawsInGreysOnly) {
  for (bool outline : {false, true}) {
    const TBitmap b = Seeded(11, [&](TBitmap& p) { FiltreBlackPencil(p, Scene(), 6, 9, outline, UnboundedRect); });
    EXPECT_TRUE(AllNeutralGrey(b)) << outline;
    // A blank white sheet would also count as grey, so something must have been drawn.
    EXPECT_FALSE(SamePixels(b, Filled(b.Width(), b.Height(), clWhite))) << outline;
  }
}

TEST(FiltreColorPencil, StrengthAboveTwentyActsAsTwenty) {
  // Both runs need the same seed, or the strokes would differ whatever the strength. Together with
  // the pair below, where 0 acts as 1, this fixes the usable range at 1 to 20.
  const TBitmap a = Seeded(21, [](TBitmap& b) { FiltreColorPencil(b, Scene(), 25, UnboundedRect); });
  const TBitmap b = Seeded(21, [](TBitmap& p) { FiltreColorPencil(p, Scene(), 20, UnboundedRect); });
  EXPECT_TRUE(SamePixels(a, b));
  const TBitmap c = Seeded(21, [](TBitmap& p) { FiltreColorPencil(p, Scene(), 0, UnboundedRect); });
  const TBitmap d = Seeded(21, [](TBitmap& p) { FiltreColorPencil(p, Scene(), 1, UnboundedRect); });
  EXPECT_TRUE(SamePixels(c, d));
}

TEST(FiltreBrume, NoOpacityChangesNothing) {
  const TBitmap b = Seeded(4, [](TBitmap& p) { FiltreBrume(p, clRed, 0, UnboundedRect); });
  EXPECT_TRUE(SamePixels(b, Scene()));
}

TEST(DrawRandomStrokes, StrokesOnlyWithinTheGreyRangeAndTheRectangle) {
  // Nothing is in range: no stroke at all.
  const TBitmap none = Seeded(6, [](TBitmap& b) { DrawRandomStrokes(b, 5, 1, 2, 256, 300, clRed, true, UnboundedRect); });
  EXPECT_TRUE(SamePixels(none, Scene()));
  const TBitmap white = Filled(40, 40, clWhite);
  const TRect r{10, 10, 30, 30};
  const TBitmap b = Seeded(6, [&](TBitmap& p) { DrawRandomStrokes(p, 5, 10, 2, 0, 255, clBlack, false, r); }, white);
  EXPECT_TRUE(AllNeutralGrey(b));
  int inside = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool in = x >= 10 && x < 30 && y >= 10 && y < 30;
      if (!in) {
        ASSERT_EQ(b.GetPixel(x, y), clWhite) << x << "," << y;
      }
      // The condition adds 1 for each changed pixel inside the rectangle, which has 20 * 20 = 400
      // of them.
      inside += in && b.GetPixel(x, y) != clWhite;
    }
  EXPECT_GT(inside, 20);
}

TEST(DrawToneStrokes, DarkPixelsGetMoreStrokesAndAZeroStepIsSafe) {
  auto strokes = [](TColor sourceColour, int step) {
    const TBitmap source = Filled(60, 60, sourceColour);
    TBitmap target = Filled(60, 60, clWhite);
    // Restarted for each call, so that the results differ through source colour and step, not
    // through where the random sequence stood.
    RandSeed = 9;
    DrawToneStrokes(source, target, 4, 2, step, 8, false, 2, UnboundedRect);
    return target;
  };
  const TBitmap dark = strokes(RGB(20, 20, 20), 33), light = strokes(RGB(200, 200, 200), 33);
  auto darkness = [](const TBitmap& b) {
    long sum = 0;
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x) sum += 255 - GetRValue(b.GetPixel(x, y));
    return sum;
  };
  // The factor of 4 demands a clear gap, not a chance difference between two random drawings. The
  // next check makes sure that the light source still gets some strokes.
  EXPECT_GT(darkness(dark), 4 * darkness(light));
  EXPECT_GT(darkness(light), 0);
  EXPECT_GT(darkness(strokes(RGB(20, 20, 20), 0)), 0);
}

TEST(ArtisticFilters24, AProgressCallbackThatThrowsStillEndsTheRun) {
  using TCall = std::function<void(TBitmap& src, TBitmap& dst)>;
  const std::pair<const char*, TCall> cases[] = {
      {"random strokes", [](TBitmap&, TBitmap& d) { DrawRandomStrokes(d, 6, 3, 2, 0, 255, clBlack, true, UnboundedRect); }},
      {"tone strokes", [](TBitmap& s, TBitmap& d) { DrawToneStrokes(s, d, 6, 2, 32, 5, true, 1, UnboundedRect); }},
  };
  for (const auto& [name, call] : cases) {
    SCOPED_TRACE(name);
    TProgressRecorder rec(true);
    TBitmap source = Scene(), target = Scene();
    EXPECT_THROW(call(source, target), std::runtime_error);
    // The exception reaches the caller, but the run must not stay open, or the next filter would
    // begin inside a run that never finished.
    EXPECT_FALSE(IsProgressRunning());
    EXPECT_EQ(rec.Stages, (std::vector<int>{fpsBegin, fpsStep, fpsStep, fpsEnd}));  // the end reports 100 %
  }
}
