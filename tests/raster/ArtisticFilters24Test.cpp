#include "raster/effects/ArtisticFilters24.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "RasterTestUtil.h"
#include "platform/Clock.h"
#include "platform/Numerics.h"
#include "raster/effects/Distortions24.h"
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
struct FixedClock {
  explicit FixedClock(uint64_t t) {
    SetClockForTests([t] { return t; });
  }
  ~FixedClock() { SetClockForTests(nullptr); }
};

TFilterMatrix EdgeMatrix(int centre) {
  TFilterMatrix m = MatrixFromKernel5x5(KernelEdges5x5);
  m.SetValue(2, 2, centre);
  return m;
}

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

struct ChainCase {
  std::string name;
  Recipe recipe;
  Recipe byHand;
};

const TRect kInner{5, 4, 40, 35};

std::vector<ChainCase> Chains() {
  return {
      {"ContoursNet", [](TBitmap& b, const TBitmap& bf, TRect r) { FiltreContoursNet(b, bf, r); },
       [](TBitmap& b, const TBitmap& bf, TRect r) {
         TBitmap e = EdgeMaskByHand(b, 7, false, r);
         BoxBlur3x3(e, r);
         Invert24(e, r);
         SharpenLevel24(b, 33, 112, r);
         PasteRegionMaskedOpacity24(bf, GraphicRect(bf), b, 0, 0, r, 100, &e);
       }},
      {"FlouInt", [](TBitmap& b, const TBitmap& bf, TRect r) { FiltreFlouInt(b, bf, r); },
       [](TBitmap& b, const TBitmap& bf, TRect r) {
         TBitmap e = EdgeMaskByHand(b, 7, false, r);
         ApplyKernel3x3(e, KernelSoften, 100, r);
         ApplyKernel3x3(b, KernelGaussian3x3, 100, r);
         PasteRegionMaskedOpacity24(bf, GraphicRect(bf), b, 0, 0, r, 100, &e);
       }},
      {"UnsharpMaskPreBlur", [](TBitmap& b, const TBitmap&, TRect r) { FiltreUnsharpMask(b, 2, 150, 3, true, r, true); },
       [](TBitmap& b, const TBitmap&, TRect r) {
         ApplyFilterMatrix(b, MatrixFromKernel3x3(KernelGaussian3x3), 100, 0, r);
         ApplyFilterMatrix(b, RadialSharpenMatrix(2, 1.77, 1.33), 150, 3, r);
       }},
      {"UnsharpMask", [](TBitmap& b, const TBitmap&, TRect r) { FiltreUnsharpMask(b, 1, 333, 0, false, r, false); },
       [](TBitmap& b, const TBitmap&, TRect r) {
         ApplyFilterMatrix(b, RadialSharpenMatrix(1, 1.77, 1.33), 333, 0, r);
       }},
      {"ContoursEncres", [](TBitmap& b, const TBitmap&, TRect r) { FiltreContoursEncres(b, r); },
       [](TBitmap& b, const TBitmap&, TRect r) {
         TBitmap e = EdgeMaskByHand(b, 8, true, r);
         FillThroughMask24(e, GraphicRect(e), b, 0, 0, r, clBlack, 88);
       }},
      {"Photocopie", [](TBitmap& b, const TBitmap&, TRect r) { FiltrePhotocopie(b, r); },
       [](TBitmap& b, const TBitmap&, TRect r) {
         TBitmap e = EdgeMaskByHand(b, 7, true, r);
         Threshold24(b, 77, clBlack, clWhite, r);
         FillThroughMask24(e, GraphicRect(e), b, 0, 0, r, clBlack, 77);
       }},
      {"Fragmenter", [](TBitmap& b, const TBitmap& bf, TRect r) { FiltreFragmenter(b, bf, r); },
       [](TBitmap& b, const TBitmap& bf, TRect r) {
         PasteRegionOpacity24(bf, GraphicRect(bf), b, -4, -4, r, 33);
         PasteRegionOpacity24(bf, GraphicRect(bf), b, -8, -8, r, 33);
       }},
      {"Verre", [](TBitmap& b, const TBitmap& bf, TRect r) { FiltreVerre(b, bf, 6, r); },
       [](TBitmap& b, const TBitmap& bf, TRect r) {
         TransformRippleTo(bf, b, 6, 6, true, r);
         TransformRipple(b, 6, 6, false, r);
       }},
  };
}

}  // namespace

TEST(ArtisticFilters, DeterministicRecipesEqualTheirChains) {
  for (const ChainCase& c : Chains()) {
    for (TRect r : {UnboundedRect, kInner}) {
      const TBitmap before = Scene();
      TBitmap viaRecipe = before, byHand = before;
      c.recipe(viaRecipe, before, r);
      c.byHand(byHand, before, r);
      EXPECT_TRUE(SamePixels(viaRecipe, byHand)) << c.name << ": " << FirstDifference(viaRecipe, byHand);
      EXPECT_FALSE(SamePixels(viaRecipe, before)) << c.name << " changed nothing";
      // The progress bar is whole again for the next command.
      EXPECT_TRUE(IsFirstProgressPass() && IsLastProgressPass()) << c.name;
    }
  }
}

TEST(ArtisticFilters, UnsharpMaskWithoutRadiusOrAmountChangesNothing) {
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
  const TBitmap before = Numbered(30, 30);
  TBitmap b = before;
  FiltreFragmenter(b, before, UnboundedRect);
  for (int y = 0; y < 30; ++y)
    for (int x = 26; x < 30; ++x) ASSERT_EQ(b.GetPixel(x, y), before.GetPixel(x, y)) << x << "," << y;
  // Column 23, row 5: only the copy shifted by 4 reaches it.
  TPixel24 expect = GetPixel24(before, 23, 5);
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
  EXPECT_TRUE(SamePixels(e9, e15));
  BuildEdgeMask(scene, e7, 7, false, UnboundedRect);
  EXPECT_EQ(e7.GetPixel(10, 8) & 0xFF, 0);            // corner of the dark square
  EXPECT_EQ(e7.GetPixel(40, 15), TColor(0xFFFFFF));  // inside the smooth gradient
  for (int y = 0; y < e7.Height(); ++y)
    for (int x = 0; x < e7.Width(); ++x) {
      const TColor c = e7.GetPixel(x, y);
      ASSERT_TRUE(GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c));
    }
}

namespace {

struct RandomCase {
  std::string name;
  std::function<void(TBitmap&, TRect)> run;
};

std::vector<RandomCase> RandomRecipes() {
  return {
      {"Papier", [](TBitmap& b, TRect r) { FiltrePapier(b, r); }},
      {"Smudge", [](TBitmap& b, TRect r) { FiltreSmudge(b, 4, r); }},
      {"Crystal", [](TBitmap& b, TRect r) { FiltreCrystal(b, 5, r); }},
      {"Knife", [](TBitmap& b, TRect r) { FiltreKnife(b, 4, r); }},
      {"Oil", [](TBitmap& b, TRect r) { FiltreOil(b, 4, r); }},
  };
}

TBitmap RunSeeded(const RandomCase& c, uint64_t seed, TRect r) {
  FixedClock clock(seed);
  RandSeed = uint32_t(seed);
  TBitmap b = Scene();
  c.run(b, r);
  return b;
}

}  // namespace

TEST(ArtisticFilters, RandomRecipesRepeatFromTheSameSeedAndStayInTheirRectangle) {
  for (const RandomCase& c : RandomRecipes()) {
    const TBitmap a = RunSeeded(c, 1234, kInner), b = RunSeeded(c, 1234, kInner);
    EXPECT_TRUE(SamePixels(a, b)) << c.name << ": " << FirstDifference(a, b);
    EXPECT_FALSE(SamePixels(a, RunSeeded(c, 98765, kInner))) << c.name << " ignores the seed";
    const TBitmap scene = Scene();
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
    TBitmap b = Filled(25, 21, RGB(10, 200, 99));
    run(b);
    EXPECT_TRUE(SamePixels(b, Filled(25, 21, RGB(10, 200, 99))));
  }
}
