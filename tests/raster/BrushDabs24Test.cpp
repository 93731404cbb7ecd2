/*
 * Tests the brush dabs, the rainbow colour they can draw with and the brush tip makers. Most tests
 * paint one dab on a small bitmap and check three zones: the core, where the effect applies at
 * full strength, the pixels outside the disc, which must not change, and sometimes a companion
 * mask. Expected pictures are built by hand from the lower-level filters, deformations and
 * gradients, or computed pixel by pixel. RainbowHue, RandSeed and DeformSamplingCounter are shared
 * state that dabs read and advance, so a test sets them just before the calls whose result depends
 * on them.
 */
#include "raster/effects/BrushDabs24.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "RasterTestUtil.h"
#include "platform/Numerics.h"
#include "raster/effects/Distortions24.h"
#include "raster/effects/Gradients24.h"
#include "raster/kernels/GBlur.h"
#include "raster/kernels/Filtres24.h"
#include "raster/pixels/BmpData24.h"
#include "raster/pixels/ColorUtils.h"
#include "raster/pixels/Geometry.h"
#include "raster/pixels/Paste24.h"
#include "raster/pixels/RectUtils.h"

using namespace rastertest;

namespace {

// The comparison is strict: a pixel whose distance equals r is outside. The tests rely on this to
// tell which pixels a dab may touch.
bool InDisc(int x, int y, int X, int Y, int r) { return IntDistance(x, y, X, Y) < r; }

// Walks the size of a, so b must be at least as large.
int CountChanged(const TBitmap& a, const TBitmap& b) {
  int n = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) n += a.GetPixel(x, y) != b.GetPixel(x, y);
  return n;
}

}  // namespace

TEST(NextRainbowColor, WalksTheHueCircleOneDegreeAtATime) {
  // The hue is stepped before it is used, so starting at 0 the first colour has hue 1. Past 359 it
  // wraps to 0, not 360.
  RainbowHue = 0;
  EXPECT_EQ(NextRainbowColor(), HSVToColor(1, 255, 255));
  EXPECT_EQ(NextRainbowColor(), HSVToColor(2, 255, 255));
  RainbowHue = 358;
  EXPECT_EQ(NextRainbowColor(), HSVToColor(359, 255, 255));
  EXPECT_EQ(NextRainbowColor(), HSVToColor(0, 255, 255));
  EXPECT_EQ(NextRainbowColor(), HSVToColor(1, 255, 255));
}

TEST(PaintColorDab, TwoNoColourDabsAreOneHueDegreeApart) {
  RainbowHue = 100;
  const TBitmap tip = Filled(3, 3, clBlack);
  TBitmap a = Filled(10, 10, clWhite), b = Filled(10, 10, clWhite);
  // With clNone the dab takes its colour from the rainbow. Starting at 100, the first dab gets hue
  // 101 and the second 102, although both paint the same place on separate bitmaps.
  PaintColorDab(tip, clNone, a, nullptr, 2, 2, 100, UnboundedRect, nullptr);
  PaintColorDab(tip, clNone, b, nullptr, 2, 2, 100, UnboundedRect, nullptr);
  int h1, s1, v1, h2, s2, v2;
  ColorToHSV(a.GetPixel(3, 3), h1, s1, v1);
  ColorToHSV(b.GetPixel(3, 3), h2, s2, v2);
  EXPECT_EQ(a.GetPixel(3, 3), HSVToColor(101, 255, 255));
  EXPECT_EQ(h2 - h1, 1);
  EXPECT_EQ(a.GetPixel(0, 0), clWhite);
}

TEST(SprayDab, DensityOneOrZeroFillsTheWholeDiscAndNothingElse) {
  for (int density : {0, 1}) {
    TBitmap b = Filled(31, 31, clWhite);
    SprayDab(b, nullptr, 15, 15, 9, 100, clBlack, density, UnboundedRect);
    // A pixel counts as painted as soon as it is not pure white, so the softer rim passes too.
    // Density 0 has to behave like 1.
    for (int y = 0; y < 31; ++y)
      for (int x = 0; x < 31; ++x)
        ASSERT_EQ(b.GetPixel(x, y) != clWhite, InDisc(x, y, 15, 15, 9)) << density << " " << x << "," << y;
    EXPECT_EQ(b.GetPixel(15, 15), clBlack);  // full weight in the core
  }
}

TEST(SprayDab, SparseSprayRepeatsFromTheSameSeedAndVariesFromDabToDab) {
  auto spray = [](TBitmap& b) { SprayDab(b, nullptr, 30, 30, 25, 100, clBlack, 10, UnboundedRect); };
  const TBitmap white = Filled(61, 61, clWhite);
  TBitmap a = white, a2 = white, c = white;
  // Setting the seed again makes the second spray repeat the first. The third runs on from where
  // the second left the generator, so its pattern differs.
  RandSeed = 77;
  spray(a);
  RandSeed = 77;
  spray(a2);
  spray(c);  // the generator goes on
  EXPECT_TRUE(SamePixels(a, a2));
  EXPECT_FALSE(SamePixels(a, c));
  // The bounds lie well to either side of the expected 190 or so, because the exact number depends
  // on the random sequence.
  const int painted = CountChanged(a, white);
  EXPECT_GT(painted, 120);  // about 1900 / 10 pixels of the disc
  EXPECT_LT(painted, 280);
}

TEST(SprayDab, NegativeDensityOrNoOpacityDoesNothingAndNoColourIsOneRainbowColourPerDab) {
  const TBitmap white = Filled(21, 21, clWhite);
  TBitmap b = white;
  SprayDab(b, nullptr, 10, 10, 6, 100, clBlack, -1, UnboundedRect);
  SprayDab(b, nullptr, 10, 10, 6, 0, clBlack, 1, UnboundedRect);
  EXPECT_TRUE(SamePixels(b, white));
  RainbowHue = 10;
  SprayDab(b, nullptr, 10, 10, 6, 100, clNone, 1, UnboundedRect);
  EXPECT_EQ(b.GetPixel(10, 10), HSVToColor(11, 255, 255));
  EXPECT_EQ(b.GetPixel(11, 10), HSVToColor(11, 255, 255));
  // The hue moves once for the whole dab and not once per pixel. That is why the two neighbouring
  // pixels above share hue 11.
  EXPECT_EQ(RainbowHue, 11);
}

TEST(CloneDab, CopiesTheSourceAndSkipsPixelsWhoseSourceIsOutside) {
  const TBitmap source = Numbered(20, 20, 5);
  TBitmap layer = Filled(20, 20, clWhite);
  // Source = target + (6, 0): columns 14 and beyond have no source.
  CloneDab(source, nullptr, layer, nullptr, 12, 10, 5, 6, 0, 100, UnboundedRect, true);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      // The disc around x = 12 spans columns 8 to 16. Column 13 still reads source column 19,
      // while 14 to 16 would read 20 to 22 and stay white. Painted pixels must equal the source
      // exactly, right out to the rim.
      const bool painted = InDisc(x, y, 12, 10, 5) && x + 6 < 20;
      ASSERT_EQ(layer.GetPixel(x, y), painted ? source.GetPixel(x + 6, y) : clWhite) << x << "," << y;
    }
}

TEST(CloneDab, SourceMaskAndKeyColourHoldBackTheirPixels) {
  TBitmap source = Filled(20, 20, clRed);
  source.SetPixel(11, 10, clBlue);
  source.SetTransparent(true);
  source.SetTransparentColor(clRed);
  TBitmap layer = Filled(20, 20, clWhite);
  // With an offset of 1 the layer pixel (9, 10) reads source pixel (10, 10), which is red, the key
  // colour, and so stays white.
  CloneDab(source, nullptr, layer, nullptr, 10, 10, 4, 1, 0, 100, UnboundedRect, true);
  EXPECT_EQ(layer.GetPixel(10, 10), clBlue);  // from (11, 10)
  EXPECT_EQ(layer.GetPixel(9, 10), clWhite);  // the key colour is skipped
  // A mask takes the key colour's place: 255 holds back, 0 lets through.
  TBitmap mask = Grey(20, 20, 0);
  mask.SetPixel(12, 10, clWhite);
  TBitmap layer2 = Filled(20, 20, clWhite);
  // Red is still set as the key colour, yet (9, 10) now receives it because the mask alone
  // decides. The masked source pixel (12, 10) lands at (11, 10), again one column to the left.
  CloneDab(source, &mask, layer2, nullptr, 10, 10, 4, 1, 0, 100, UnboundedRect, true);
  EXPECT_EQ(layer2.GetPixel(9, 10), clRed);
  EXPECT_EQ(layer2.GetPixel(11, 10), clWhite);
}

TEST(CloneDab, PaintsIntoAMaskedLayerAndMakesItOpaque) {
  const TBitmap source = Filled(20, 20, clGreen);
  TBitmap layer = Filled(20, 20, clWhite), mask = Grey(20, 20, 255);
  // In the layer's mask 255 is transparent and 0 opaque, the same sense as in the source mask.
  // Painting must lower the mask inside the disc, or the new pixels would stay hidden, and must
  // leave it at 255 elsewhere.
  CloneDab(source, nullptr, layer, &mask, 10, 10, 4, 0, 0, 100, UnboundedRect, true);
  EXPECT_EQ(layer.GetPixel(10, 10), clGreen);
  EXPECT_EQ(mask.GetPixel(10, 10) & 0xFF, 0);
  EXPECT_EQ(mask.GetPixel(0, 0) & 0xFF, 255);
}

TEST(PatternDab, TilesThePatternFromTheLayerOrigin) {
  const TBitmap pattern = Numbered(3, 4, 40);
  TBitmap layer = Filled(20, 20, clWhite);
  PatternDab(pattern, nullptr, layer, nullptr, 9, 9, 6, 100, UnboundedRect, true);
  // The tile position comes from the layer coordinates, x % 3 and y % 4, and not from the dab's
  // centre. Overlapping dabs along a stroke therefore continue one pattern without seams.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x)
      ASSERT_EQ(layer.GetPixel(x, y), InDisc(x, y, 9, 9, 6) ? pattern.GetPixel(x % 3, y % 4) : clWhite);
}

TEST(SmudgeDab, NoMovementChangesNothing) {
  const TBitmap before = Numbered(30, 30);
  const TBitmap maskBefore = Numbered(30, 30, 9);
  TBitmap b = before, m = maskBefore;
  // Strength is full here, so only the zero movement can be what keeps both the layer and its
  // companion unchanged.
  SmudgeDab(b, &m, 15, 15, 8, 100, 0, 0, UnboundedRect);
  EXPECT_TRUE(SamePixels(b, before));
  EXPECT_TRUE(SamePixels(m, maskBefore));
}

TEST(SmudgeDab, MovementPullsPixelsAlongItsSignAndSmudgesTheCompanion) {
  const TBitmap before = Numbered(30, 30);
  TBitmap b = before, m = Numbered(30, 30, 9);
  // Only the sign of the movement counts, not its length: with 7 the centre takes column 17, which
  // is 15 + 1 + 1, and not column 22. Row 2 lies 13 pixels above the centre, outside radius 9, and
  // must stay as it was.
  SmudgeDab(b, &m, 15, 15, 9, 100, 7, 0, UnboundedRect);
  // In the core at full strength the pixel takes the copy's pixel one step
  // along the movement from its own place in the copy, which starts one step over.
  EXPECT_EQ(b.GetPixel(15, 15), before.GetPixel(17, 15));
  EXPECT_EQ(m.GetPixel(15, 15), Numbered(30, 30, 9).GetPixel(17, 15));
  EXPECT_EQ(b.GetPixel(15, 2), before.GetPixel(15, 2));
}

TEST(BlurDab, MeansThePixelsAsTheyWereInsideTheDisc) {
  const TBitmap before = Numbered(30, 30);
  TBitmap b = before;
  BlurDab(b, 15, 15, 8, 100, UnboundedRect);
  // Only the nine pixels around the centre are compared with the plain mean, since further out the
  // blurred value may be mixed with the old one.
  for (int y = 14; y <= 16; ++y)
    for (int x = 14; x <= 16; ++x) {
      int sum[3] = {};
      for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
          // The neighbours are read from the untouched copy. If the dab averaged pixels it had
          // already written, the values would drift from this sum along the scan.
          const TPixel24 p = GetPixel24(before, x + i, y + j);
          sum[0] += p.B, sum[1] += p.G, sum[2] += p.R;
        }
      const TPixel24 expect{uint8_t(sum[0] / 9), uint8_t(sum[1] / 9), uint8_t(sum[2] / 9)};
      EXPECT_EQ(GetPixel24(b, x, y), expect) << x << "," << y;
    }
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x)
      if (!InDisc(x, y, 15, 15, 8)) {
        ASSERT_EQ(b.GetPixel(x, y), before.GetPixel(x, y));
      }
  TBitmap flat = Filled(20, 20, RGB(1, 2, 3));
  // Centred on the corner, most of the dab square lies off the picture. If black were read there,
  // the small channel values would drop at the edge, as 6 x 1 / 9 truncates to 0.
  BlurDab(flat, 0, 0, 10, 100, UnboundedRect);  // the dab square's edges repeat
  EXPECT_TRUE(SamePixels(flat, Filled(20, 20, RGB(1, 2, 3))));
}

TEST(NozzleDab, FramesWrapAndScaleOneIsUnscaled) {
  // Three 5 x 5 frames: red, green, blue; opaque except the corner pixel.
  TBitmap strip(15, 5, pf32bit);
  // Bytes are stored blue, green, red, so the first entry is red and the last one blue.
  const uint8_t colours[3][3] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}};
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 15; ++x) {
      uint8_t* p = strip.ScanLine(y) + 4 * x;
      p[0] = colours[x / 5][0], p[1] = colours[x / 5][1], p[2] = colours[x / 5][2];
      p[3] = (x % 5 == 0 && y == 0) ? 0 : 255;
    }
  // With three frames, 1, 4 and -2 all select frame 1, the green one. In C++ -2 % 3 is -2, so
  // negative indexes need the frame count added to land in range.
  for (int index : {1, 4, -2}) {
    TBitmap layer = Filled(20, 20, clWhite);
    NozzleDab(strip, index, layer, nullptr, 10, 10, 100, 1.0, UnboundedRect);
    // d = 2: the frame covers (8, 8)..(12, 12).
    EXPECT_EQ(layer.GetPixel(9, 9), clLime) << index;
    EXPECT_EQ(layer.GetPixel(12, 12), clLime);
    EXPECT_EQ(layer.GetPixel(8, 8), clWhite);  // transparent corner
    EXPECT_EQ(layer.GetPixel(13, 10), clWhite);
    EXPECT_EQ(layer.GetPixel(7, 10), clWhite);
  }
  TBitmap layer = Filled(20, 20, clWhite);
  // The doubled frame ends at 6 + 10 - 1 = 15, so (15, 15) is its last pixel and (16, 16) is
  // already outside. Index 2 picks the blue frame.
  NozzleDab(strip, 2, layer, nullptr, 10, 10, 100, 2.0, UnboundedRect);
  // d = 4, the frame doubled to 10 x 10 from (6, 6).
  EXPECT_EQ(layer.GetPixel(15, 15), clBlue);
  EXPECT_EQ(layer.GetPixel(16, 16), clWhite);
  TBitmap notAStrip = Filled(15, 5, clRed), untouched = Filled(20, 20, clWhite);
  NozzleDab(notAStrip, 0, untouched, nullptr, 10, 10, 100, 1.0, UnboundedRect);
  EXPECT_TRUE(SamePixels(untouched, Filled(20, 20, clWhite)));
}

TEST(RetouchDab, RedEyeLeavesPixelsThatAreNotRedEnough) {
  // The first three cases share red 200 and differ only in green and blue, so it is red in
  // relation to the others that decides. A neutral grey must stay as it is.
  struct {
    int r, g, b;
    bool changes;
  } cases[] = {{200, 160, 150, false}, {200, 140, 149, true}, {200, 50, 40, true}, {60, 60, 60, false}};
  for (auto c : cases) {
    const TBitmap before = Filled(15, 15, RGB(c.r, c.g, c.b));
    TBitmap b = before;
    RetouchDab(b, before, 7, 7, 6, 100, 6, UnboundedRect);
    EXPECT_EQ(!SamePixels(b, before), c.changes) << c.r << "," << c.g << "," << c.b;
    if (c.changes) {
      // The weights add up to 255 but the shift divides by 256, so the brightness comes out
      // slightly low. For (200, 50, 40) the sum is 24020, the brightness 93 and the new red
      // Round(64.17) = 64. Green and blue are kept.
      const int lum = (28 * c.b + 150 * c.g + 77 * c.r) >> 8;
      EXPECT_EQ(b.GetPixel(7, 7), RGB(int(Round(lum * 0.69)), c.g, c.b));
    }
  }
}

TEST(RetouchDab, ToneAndColourKinds) {
  const TColor colour = RGB(180, 100, 60);
  const TBitmap before = Filled(15, 15, colour);
  // Each kind starts from a fresh copy, so the effects do not pile up from one call to the next.
  auto centre = [&](int kind) {
    TBitmap b = before;
    RetouchDab(b, before, 7, 7, 6, 100, kind, UnboundedRect);
    return b.GetPixel(7, 7);
  };
  // Kind 0 raises each channel to a power above 1, which darkens the middle tones: 180 becomes
  // 172. The cast truncates, so the expected values must not be rounded.
  EXPECT_EQ(centre(0), RGB(int(255 * std::pow(180 / 255.0, 1.13)), int(255 * std::pow(100 / 255.0, 1.13)),
                           int(255 * std::pow(60 / 255.0, 1.13))));
  EXPECT_GT(GetRValue(centre(1)), 180);
  // The brightness is 30540 >> 8 = 119. Kind 2 moves each channel a fifth of the way towards it,
  // giving (167, 103, 71), and kind 3 a tenth away from it, giving (186, 98, 54).
  const int lum = (28 * 60 + 150 * 100 + 77 * 180) >> 8;
  EXPECT_EQ(centre(2), RGB(int(180 + (180 - lum) * -0.2), int(100 + (100 - lum) * -0.2), int(60 + (60 - lum) * -0.2)));
  EXPECT_EQ(centre(3), RGB(int(180 + (180 - lum) * 0.1), int(100 + (100 - lum) * 0.1), int(60 + (60 - lum) * 0.1)));
  // A kind without an effect of its own must leave the colour alone instead of falling into
  // another one.
  EXPECT_EQ(centre(13), colour);
  TBitmap b = before;
  RetouchDab(b, before, 7, 7, 6, 0, 0, UnboundedRect);
  EXPECT_TRUE(SamePixels(b, before));
}

TEST(DeformDab, IsTheLocalDeformationOfTheDabSquareAndTurnsByTheButton) {
  const TBitmap before = Numbered(40, 40);
  const TRect square{10, 12, 31, 33};  // radius 10 at (20, 22)
  // Repeats the dab from its parts: copy the square into a bitmap of its own, deform the whole of
  // that, paste it back. The side is 21 because radius 10 takes in the centre pixel, and the right
  // and bottom edges are exclusive.
  auto byHand = [&](auto deform) {
    DeformSamplingCounter = 0;
    TBitmap c, b = before;
    NewBitmap24(c, 21, 21, clBlack);
    PasteBitmap24(before, c, -square.Left, -square.Top);
    deform(c, GraphicRect(c));
    PasteBitmap24(c, b, square.Left, square.Top);
    return b;
  };
  // Each deformation steps the sampling mode: every run starts from the same count.
  auto dab = [&](int strength, int kind, bool leftButton) {
    DeformSamplingCounter = 0;
    TBitmap b = before;
    DeformDab(b, 20, 22, 10, strength, kind, UnboundedRect, leftButton);
    return b;
  };
  // Strength is a percentage with a ceiling: 80 matches an amount of 0.8, while 150 matches 1.0.
  // The other button reverses the twirl, and kind 7 changes nothing.
  const TBitmap left = dab(80, 0, true), right = dab(80, 0, false), bulge = dab(150, 1, true), none = dab(80, 7, true);
  EXPECT_TRUE(SamePixels(left, byHand([](TBitmap& c, TRect r) { TwirlRect(c, true, r, 0.8); })));
  EXPECT_TRUE(SamePixels(right, byHand([](TBitmap& c, TRect r) { TwirlRect(c, false, r, 0.8); })));
  EXPECT_TRUE(SamePixels(bulge, byHand([](TBitmap& c, TRect r) { BulgeRect(c, r, 1.0); })));
  EXPECT_FALSE(SamePixels(left, right));
  EXPECT_TRUE(SamePixels(none, before));
}

TEST(ScatterDab, RepeatsFromTheSameSeedAndKeepsAUniformPictureUniform) {
  for (int mode = 0; mode < 3; ++mode) {
    const TBitmap before = Numbered(40, 40);
    TBitmap a = before, b = before;
    // The scatter draws random numbers, so the seed is set before both runs; without the second
    // setting the two results could not be expected to match.
    RandSeed = 5;
    ScatterDab(a, 20, 20, 9, 100, mode, UnboundedRect);
    RandSeed = 5;
    ScatterDab(b, 20, 20, 9, 100, mode, UnboundedRect);
    EXPECT_TRUE(SamePixels(a, b)) << mode;
    EXPECT_FALSE(SamePixels(a, before)) << mode;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x)
        if (!InDisc(x, y, 20, 20, 9)) {
          ASSERT_EQ(a.GetPixel(x, y), before.GetPixel(x, y));
        }
    // Moving or averaging pixels of one colour must give that colour back, so a rounding loss or a
    // sample from outside the picture would show here.
    TBitmap flat = Filled(30, 30, RGB(7, 8, 9));
    ScatterDab(flat, 15, 15, 9, 100, mode, UnboundedRect);
    ScatterAverageDab(flat, 15, 15, 9, 100, mode, UnboundedRect);
    EXPECT_TRUE(SamePixels(flat, Filled(30, 30, RGB(7, 8, 9)))) << mode;
  }
}

TEST(ScatterDab, MirrorModesSampleAcrossTheCentreLine) {
  // Left half black, right half white: mode 1 pulls pixels near the vertical
  // line from its other side or from r further out.
  TBitmap b(41, 41, pf24bit);
  for (int y = 0; y < 41; ++y)
    for (int x = 0; x < 41; ++x) b.SetPixel(x, y, x < 20 ? clBlack : clWhite);
  // The first dab goes to a copy, so the second one still starts from the clean black and white
  // edge.
  TBitmap avg = b;
  ScatterAverageDab(avg, 20, 20, 10, 100, 1, UnboundedRect);
  // Pixel (19, 20): candidates 2X - x... columns 19 - 10 = 9 (black) and 2·20 + 10 - 19 = 31 (white).
  EXPECT_NE(avg.GetPixel(19, 20), clBlack);
  ScatterAverageDab(b, 20, 20, 10, 100, 2, UnboundedRect);
  // Mode 2 keeps the column: each pixel samples its own column, which is uniform.
  for (int x = 0; x < 41; ++x) ASSERT_EQ(b.GetPixel(x, 20), x < 20 ? clBlack : clWhite);
}

TEST(ArtisticBrushDab, FiltersACopyOfTheSourceAndMixesItIn) {
  const TBitmap before = Numbered(30, 30, 60);
  TBitmap grey = before;
  ArtisticBrushDab(grey, before, 15, 15, 9, 100, 9, UnboundedRect, clNone, clNone);
  TBitmap expect = before;
  // The rectangle is the dab square, 15 - 9 to 15 + 9 + 1. Only the centre is compared, since
  // there the filtered copy replaces the old pixel completely.
  Grayscale24(expect, TRect{6, 6, 25, 25});
  EXPECT_EQ(grey.GetPixel(15, 15), expect.GetPixel(15, 15));
  EXPECT_EQ(grey.GetPixel(0, 0), before.GetPixel(0, 0));
  // Two colours: the darker below 128, the lighter above.
  TBitmap two = before;
  // The lighter colour is passed first and the darker second, yet both must end up on their proper
  // side of the threshold, so the order of the arguments does not matter.
  ArtisticBrushDab(two, before, 15, 15, 9, 100, 11, UnboundedRect, RGB(255, 255, 0), RGB(0, 0, 128));
  for (int y = 12; y <= 18; ++y)
    for (int x = 12; x <= 18; ++x) {
      // Further out the two colours are blended with the old picture, so a pixel there need not
      // equal either of them.
      if (IntDistance(x, y, 15, 15) > 3) continue;  // the core, at full strength
      const TColor c = two.GetPixel(x, y);
      ASSERT_TRUE(c == RGB(0, 0, 128) || c == RGB(255, 255, 0)) << x << "," << y;
    }
}

TEST(MakeBevelBrushTip, LightTopLeftDarkBottomRight) {
  TBitmap tip(21, 21, pf24bit);
  MakeBevelBrushTip(tip, RGB(128, 128, 128));
  // Only the order of brightness is checked: the corner pixels one step inside the edge against
  // the plain centre.
  EXPECT_GT(GetRValue(tip.GetPixel(1, 1)), GetRValue(tip.GetPixel(10, 10)));
  EXPECT_LT(GetRValue(tip.GetPixel(19, 19)), GetRValue(tip.GetPixel(10, 10)));
}

TEST(Dabs, NoStrengthOrOpacityDoesNothing) {
  const TBitmap before = Numbered(20, 20);
  const TBitmap source = Numbered(20, 20, 30);
  // Each entry switches off its dab in one way and leaves the other arguments usable. The smudge
  // has a movement of (3, 3), so only its strength of -1 stops it, and one blur runs at full
  // strength with a clip that misses the 20 x 20 picture.
  std::vector<std::pair<std::string, std::function<void(TBitmap&)>>> dabs = {
      {"blur", [](TBitmap& b) { BlurDab(b, 10, 10, 5, 0, UnboundedRect); }},
      {"smudge", [](TBitmap& b) { SmudgeDab(b, nullptr, 10, 10, 5, -1, 3, 3, UnboundedRect); }},
      {"clone", [&](TBitmap& b) { CloneDab(source, nullptr, b, nullptr, 10, 10, 5, 1, 1, 0, UnboundedRect, true); }},
      {"pattern", [&](TBitmap& b) { PatternDab(source, nullptr, b, nullptr, 10, 10, 5, 0, UnboundedRect, true); }},
      {"deform", [](TBitmap& b) { DeformDab(b, 10, 10, 5, 0, 1, UnboundedRect, true); }},
      {"artistic", [&](TBitmap& b) { ArtisticBrushDab(b, source, 10, 10, 5, 0, 9, UnboundedRect, 0, 0); }},
      {"scatter", [](TBitmap& b) { ScatterDab(b, 10, 10, 5, 0, 0, UnboundedRect); }},
      {"clip outside", [&](TBitmap& b) { BlurDab(b, 10, 10, 5, 100, TRect{30, 30, 40, 40}); }},
      {"radius 0", [&](TBitmap& b) { SprayDab(b, nullptr, 10, 10, 0, 100, clRed, 1, UnboundedRect); }},
  };
  for (auto& [name, dab] : dabs) {
    TBitmap b = before;
    dab(b);
    EXPECT_TRUE(SamePixels(b, before)) << name;
  }
}

TEST(MakeBrushTip, RadiusTwentyIsHardAndTwentyOneSoft) {
  TBitmap hard, soft;
  // The side is 2 x radius + 1: 41 for radius 20 and 43 for 21. Up to 20 the round tip is a filled
  // ellipse with a light blur, from 21 on a radial gradient with a stronger one, so one step in
  // radius changes the method.
  MakeBrushTip(hard, 1, 20);
  MakeBrushTip(soft, 1, 21);
  TBitmap hardByHand, softByHand;
  NewBitmap24(hardByHand, 41, 41, clWhite);
  FillEllipseTip(hardByHand, TRect{1, 1, 40, 40});
  GaussianBlurMask(hardByHand, 1, UnboundedRect);
  NewBitmap24(softByHand, 43, 43, clWhite);
  FillRadialGradient(softByHand, clBlack, 21, 21, 17, 57, UnboundedRect);
  GaussianBlurMask(softByHand, 3, UnboundedRect);
  EXPECT_TRUE(SamePixels(hard, hardByHand)) << FirstDifference(hard, hardByHand);
  EXPECT_TRUE(SamePixels(soft, softByHand)) << FirstDifference(soft, softByHand);
  // The hard edge turns from black to white within a few pixels, the soft one over many.
  auto ramp = [](const TBitmap& t) {
    int n = 0;
    for (int x = 0; x < t.Width(); ++x) {
      // Counts the grey pixels of the middle row, which crosses the edge twice. The limit of 6 for
      // the hard tip therefore allows about 3 on each side.
      const int v = GetRValue(t.GetPixel(x, t.Height() / 2));
      n += v > 30 && v < 225;
    }
    return n;
  };
  EXPECT_LE(ramp(hard), 6);
  EXPECT_GE(ramp(soft), 10);
  EXPECT_EQ(hard.GetPixel(20, 20) & 0xFF, 0);
  TBitmap three;
  MakeBrushTip(three, 3, 30);
  EXPECT_EQ(three.Width(), 61);
  EXPECT_EQ(three.GetPixel(0, 0), clWhite);
  EXPECT_EQ(three.GetPixel(30, 30) & 0xFF, 0);
}

TEST(MakeBrushTip, SquareAndDiagonal) {
  TBitmap square(5, 5, pf8bit);
  // The bitmap goes in as 5 x 5 and comes out as 7 x 7, so the tip maker sets the size itself and
  // what the caller had in it is lost.
  MakeBrushTip(square, 0, 3);
  EXPECT_TRUE(SamePixels(square, Filled(7, 7, clBlack)));
  TBitmap diagonal;
  MakeBrushTip(diagonal, 2, 15);  // k = 1, a 2-pixel line from (1, 29) to (29, 1)
  EXPECT_EQ(diagonal.Width(), 31);
  EXPECT_EQ(diagonal.GetPixel(0, 0), clWhite);
  EXPECT_EQ(diagonal.GetPixel(30, 30), clWhite);
  // Points on the line satisfy x + y = 30, as (15, 15) and (5, 25) do. The blank corners (0, 0)
  // and (30, 30) lie furthest from it. A limit of 128 is used since the line need not be fully
  // black.
  EXPECT_LT(GetRValue(diagonal.GetPixel(15, 15)), 128);
  EXPECT_LT(GetRValue(diagonal.GetPixel(5, 25)), 128);
}

TEST(ArtisticBrushDab, EveryEffectStaysInsideTheDisc) {
  const TBitmap before = Numbered(40, 40, 30);
  for (int effect : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 100, 101, 55}) {
    TBitmap b = before;
    // Reset for each effect, so one that draws random numbers gives the same picture whichever
    // effects ran before it.
    RandSeed = 1;
    ArtisticBrushDab(b, before, 20, 20, 12, 100, effect, UnboundedRect, clRed, clYellow);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x)
        if (!InDisc(x, y, 20, 20, 12)) {
          ASSERT_EQ(b.GetPixel(x, y), before.GetPixel(x, y)) << effect << " at " << x << "," << y;
        }
    // For 55 only the area outside the disc is checked, while the other numbers must also change
    // something.
    if (effect != 55) {
      EXPECT_FALSE(SamePixels(b, before)) << effect;
    }
  }
}
