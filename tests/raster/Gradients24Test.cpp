/*
 * Checks the linear, diagonal, radial and layer gradients, the hue spectrum and the bevel frames
 * by painting small pictures and comparing them with exact integer results or with another call
 * that must give the same picture. Kinds 0..5 are tested as linear fills and 6..9 as diagonal
 * ones, while FillGradient and FillLayerGradient are given both sorts. In a layer mask 0 means
 * opaque and 255 transparent, so painting lowers the mask. Backgrounds such as fuchsia or lime are
 * colours the gradients do not produce, which makes an untouched pixel recognisable.
 */
#include "raster/effects/Gradients24.h"

#include <gtest/gtest.h>

#include "RasterTestUtil.h"
#include "raster/pixels/ColorUtils.h"
#include "raster/pixels/RectUtils.h"

using namespace rastertest;

namespace {

int Red(const TBitmap& b, int x, int y) { return GetRValue(b.GetPixel(x, y)); }

}  // namespace

TEST(FillLinearGradient, EndsOneStepShortOfTheEndColour) {
  TBitmap b = Filled(256, 3, clRed);
  FillLinearGradient(b, clBlack, 100, clWhite, 100, 0, UnboundedRect);
  // The step is divided by the width, not by the width less one: x = 128 gives 32640 div 256 =
  // 127, and the last column gives 254, never 255.
  for (int x : {0, 1, 128, 255}) EXPECT_EQ(b.GetPixel(x, 1), RGB(x * 255 / 256, x * 255 / 256, x * 255 / 256)) << x;
  EXPECT_EQ(Red(b, 255, 2), 254);
}

TEST(FillLinearGradient, OpacityRampTintsTowardTheLineColour) {
  // Opacity 0 .. 100 over 4 rows of white toward black: row o at o x 100 div 4 percent.
  TBitmap b = Filled(2, 4, clWhite);
  FillLinearGradient(b, clBlack, 0, clBlack, 100, 1, UnboundedRect);
  // Rows come out as 255, 192, 128 and 64: the product is divided before it is subtracted, so 25
  // percent takes off 6375 div 100 = 63.
  for (int y = 0; y < 4; ++y) EXPECT_EQ(Red(b, 1, y), 255 - 255 * (y * 25) / 100) << y;
}

TEST(FillLinearGradient, KindsAndOpacityLimits) {
  const TBitmap base = Numbered(13, 9);
  auto fill = [&](TColor c1, int o1, TColor c2, int o2, TGradientKind k, TRect r = TRect(1, 2, 12, 8)) {
    // Works on a copy, so each call starts from the same base. The default rectangle leaves a
    // margin on all sides, where a stray write would show.
    TBitmap b(base);
    FillLinearGradient(b, c1, o1, c2, o2, k, r);
    return b;
  };
  const TColor a = RGB(10, 200, 40), z = RGB(250, 0, 90);
  struct {
    const char* what;
    TBitmap got, want;
  } cases[] = {
      {"kind 4 is kind 0 with the ends swapped", fill(a, 30, z, 90, 4), fill(z, 90, a, 30, 0)},
      {"kind 5 is kind 1 with the ends swapped", fill(a, 30, z, 90, 5), fill(z, 90, a, 30, 1)},
      {"kind 2 as 0", fill(a, 30, z, 90, 2), fill(a, 30, z, 90, 0)},
      {"kind 3 as 1", fill(a, 30, z, 90, 3), fill(a, 30, z, 90, 1)},
      {"kind 42 as 0", fill(a, 30, z, 90, 42), fill(a, 30, z, 90, 0)},
      {"150 and -20 act as 100 and 0", fill(a, 150, z, -20, 1), fill(a, 100, z, 0, 1)},
      {"both opacities 0 do nothing", fill(a, 0, z, -5, 0), base},
      {"empty rect does nothing", fill(a, 100, z, 100, 0, TRect(4, 4, 4, 8)), base},
      {"rect clipped to the picture", fill(a, 100, z, 100, 1, TRect(-3, -3, 50, 50)),
       fill(a, 100, z, 100, 1, TRect(0, 0, 13, 9))},
  };
  for (auto& c : cases) EXPECT_TRUE(SamePixels(c.got, c.want)) << c.what << ": " << FirstDifference(c.got, c.want);
  // Kind 4 runs right to left: the last column has Colour1 exactly at Opacity1 100.
  const TBitmap k4 = fill(a, 100, z, 100, 4);
  // Column 1 is the first of the rectangle and holds the second colour exactly; column 11 is the
  // last and stops a step short of the first colour. Column 0 lies outside.
  EXPECT_EQ(k4.GetPixel(1, 3), z);
  EXPECT_NE(k4.GetPixel(11, 3), a);
  EXPECT_EQ(k4.GetPixel(0, 3), base.GetPixel(0, 3));
}

TEST(FillDiagonalGradient, OnePixelRectangle) {
  TBitmap b = Filled(3, 3, clGreen);
  // Both corners are the same pixel here. The full fill leaves it in the end colour, while the
  // half fill below, which stops midway, leaves it in the start colour.
  FillDiagonalGradient(b, clRed, clBlue, 6, false, TRect(1, 1, 2, 2));
  EXPECT_EQ(b.GetPixel(1, 1), clBlue);
  EXPECT_EQ(b.GetPixel(0, 0), clGreen);
  FillDiagonalGradient(b, clRed, clBlue, 8, true, TRect(1, 1, 2, 2));
  EXPECT_EQ(b.GetPixel(1, 1), clRed);
}

TEST(FillDiagonalGradient, CoversTheRectangleFromCornerToCorner) {
  const TRect r(3, 2, 43, 32);
  // Start corners of kinds 6 to 9 in order, on the last pixels inside the exclusive edges. Two
  // places further round is the opposite corner: kind 7 starts at (3, 31) and ends at (42, 2).
  const TPoint corners[4] = {{3, 2}, {3, 31}, {42, 31}, {42, 2}};
  for (TGradientKind k = 6; k <= 9; ++k) {
    TBitmap b = Filled(46, 35, clFuchsia);
    FillDiagonalGradient(b, clBlack, clWhite, k, false, r);
    // Black to white passes through greys only, so fuchsia inside the rectangle is a gap and any
    // other colour outside it is a spill.
    int gaps = 0, outside = 0;
    for (int y = 0; y < 35; ++y)
      for (int x = 0; x < 46; ++x) {
        const bool in = PtInRect(r, {x, y});
        if (in && b.GetPixel(x, y) == clFuchsia) ++gaps;
        if (!in && b.GetPixel(x, y) != clFuchsia) ++outside;
      }
    EXPECT_EQ(gaps, 0) << int(k);
    EXPECT_EQ(outside, 0) << int(k);
    const TPoint s = corners[k - 6], e = corners[(k - 6 + 2) % 4];
    // The first 2-pixel line may cover the start corner set before it.
    EXPECT_LT(Red(b, s.X, s.Y), 16) << int(k);
    EXPECT_EQ(b.GetPixel(e.X, e.Y), clWhite) << int(k);
    // Compares the points a quarter and three quarters of the way along the diagonal; for kind 6
    // these are (12, 9) and (32, 23).
    EXPECT_LT(Red(b, (s.X * 3 + e.X) / 4, (s.Y * 3 + e.Y) / 4), Red(b, (s.X + e.X * 3) / 4, (s.Y + e.Y * 3) / 4));

    TBitmap h = Filled(46, 35, clFuchsia);
    FillDiagonalGradient(h, clBlack, clWhite, k, true, r);
    EXPECT_LT(Red(h, s.X, s.Y), 32);
    EXPECT_EQ(h.GetPixel(e.X, e.Y), clFuchsia) << "the far half stays";
    // Two fifths of the way along, (18, 13) for kind 6, is still short of the middle and so must
    // be painted.
    EXPECT_NE(h.GetPixel((s.X * 3 + e.X * 2) / 5, (s.Y * 3 + e.Y * 2) / 5), clFuchsia);
  }
  TBitmap n = Filled(5, 5, clFuchsia);
  FillDiagonalGradient(n, clBlack, clWhite, 5, false, UnboundedRect);
  EXPECT_TRUE(SamePixels(n, Filled(5, 5, clFuchsia))) << "kinds outside 6..9 draw nothing";
}

TEST(FillDiagonalGradient, OpacityRampThroughAMask) {
  const TRect r(0, 0, 30, 20);
  TBitmap full = Filled(30, 20, clWhite), direct = Filled(30, 20, clWhite);
  FillDiagonalGradientOpacity(full, clBlack, 100, clRed, 100, 7, r);
  FillDiagonalGradient(direct, clBlack, clRed, 7, false, r);
  EXPECT_TRUE(SamePixels(full, direct));

  TBitmap ramp = Filled(30, 20, clWhite);
  // Black fading out over white: the start corner is nearly black, the far corner keeps its white,
  // and the centre should be near half, about 127, with room for the rounding of the diagonal
  // lines.
  FillGradient(ramp, clBlack, 100, clBlack, 0, 6, r);
  EXPECT_LT(Red(ramp, 0, 0), 16);
  EXPECT_EQ(ramp.GetPixel(29, 19), clWhite);
  const int mid = Red(ramp, 15, 10);
  EXPECT_GT(mid, 90);
  EXPECT_LT(mid, 165);

  TBitmap none = Filled(30, 20, clWhite);
  FillDiagonalGradientOpacity(none, clBlack, 0, clBlack, 0, 6, r);
  EXPECT_TRUE(SamePixels(none, Filled(30, 20, clWhite)));
}

TEST(FillLayerGradient, FullOpacityReplacesPixelsAndCoversTheMask) {
  const TRect r(2, 1, 12, 8);
  for (TGradientKind k : {0, 5, 7}) {
    TBitmap picture = Numbered(14, 10), mask = Grey(14, 10, 255);
    TBitmap want = Numbered(14, 10);
    // The opacity of 150 acts as 100, so both ends are full and the picture must match the plain
    // fill, whatever it held before.
    FillLayerGradient(picture, &mask, clRed, 100, clBlue, 150, k, r);
    if (k == 7) FillDiagonalGradient(want, clRed, clBlue, k, false, r);
    else FillLinearGradient(want, clRed, 100, clBlue, 100, k, r);
    EXPECT_TRUE(SamePixels(picture, want)) << int(k) << ": " << FirstDifference(picture, want);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 14; ++x)
        ASSERT_EQ(mask.GetPixel(x, y), PtInRect(r, {x, y}) ? clBlack : clWhite) << int(k) << " " << x << "," << y;
  }
}

TEST(FillLayerGradient, OpacityRampGoesIntoTheCoverage) {
  // Vertical, red at 100 % to blue at 0 % over 4 rows of a transparent layer:
  // row o takes the colour step exactly and the grey step as its mask.
  TBitmap picture = Filled(3, 6, clLime), mask = Grey(3, 6, 255);
  FillLayerGradient(picture, &mask, clRed, 100, clBlue, 0, 1, TRect(0, 1, 2, 5));
  for (int o = 0; o < 4; ++o) {
    // Steps are 0, 63, 127 and 191. Row o = 2 therefore gets RGB(128, 0, 127) with mask 127: on a
    // transparent layer the lime below is not mixed in, and the fading opacity goes to the mask
    // alone.
    const int step = o * 255 / 4;
    EXPECT_EQ(picture.GetPixel(1, 1 + o), RGB(255 - step, 0, step)) << o;
    EXPECT_EQ(mask.GetPixel(1, 1 + o), RGB(step, step, step)) << o;
  }
  for (int y : {0, 5}) {
    EXPECT_EQ(picture.GetPixel(1, y), clLime) << y;
    EXPECT_EQ(mask.GetPixel(1, y), clWhite) << y;
  }
  // Column 2 is the first one outside the exclusive right edge.
  EXPECT_EQ(picture.GetPixel(2, 2), clLime);
  EXPECT_EQ(mask.GetPixel(2, 2), clWhite);

  // An opaque layer stays opaque and mixes toward the colour by the ramp.
  TBitmap opaque = Filled(3, 6, clBlack), full = Grey(3, 6, 0);
  FillLayerGradient(opaque, &full, clWhite, 100, clWhite, 0, 1, TRect(0, 1, 2, 5));
  EXPECT_EQ(opaque.GetPixel(0, 1), clWhite);
  for (int o = 1; o < 4; ++o) {
    // Each row must be strictly darker than the one above it, as ever less white is laid over the
    // black.
    EXPECT_LT(Red(opaque, 0, 1 + o), Red(opaque, 0, o)) << o;
    EXPECT_EQ(full.GetPixel(0, 1 + o), clBlack) << o;
  }

  // Diagonal: nearly covered at the start corner (the 2-pixel lines of the
  // first steps reach it), untouched at the far one.
  TBitmap diag = Filled(20, 12, clLime), dmask = Grey(20, 12, 255);
  FillLayerGradient(diag, &dmask, clRed, 100, clRed, 0, 6, TRect(0, 0, 20, 12));
  EXPECT_LT(Red(dmask, 0, 0), 32);
  // The colour is red without any lime in it although the mask may be slightly above 0 there:
  // partial cover is kept in the mask, not in the colour.
  EXPECT_EQ(diag.GetPixel(0, 0), clRed);
  EXPECT_EQ(dmask.GetPixel(19, 11), clWhite);
  EXPECT_LT(Red(dmask, 3, 2), Red(dmask, 15, 9));
}

TEST(FillLayerGradient, WithoutAMaskAndBadArguments) {
  const TRect r(1, 1, 9, 7);
  for (TGradientKind k : {4, 8}) {
    TBitmap got = Numbered(10, 8), want = Numbered(10, 8), empty;
    FillLayerGradient(got, nullptr, clRed, 30, clBlue, 80, k, r);
    FillGradient(want, clRed, 30, clBlue, 80, k, r);
    EXPECT_TRUE(SamePixels(got, want)) << int(k) << ": " << FirstDifference(got, want);
    TBitmap viaEmpty = Numbered(10, 8);
    // A mask without pixels counts as no mask, so the call must give the same picture as
    // FillGradient.
    FillLayerGradient(viaEmpty, &empty, clRed, 30, clBlue, 80, k, r);
    EXPECT_TRUE(SamePixels(viaEmpty, want)) << int(k);
  }
  const TBitmap base = Numbered(10, 8);
  TBitmap picture(base), mask = Grey(10, 8, 200);
  // Three calls in a row share one picture and mask, as each has to leave both alone: no opacity
  // after clamping, a rectangle of zero width, and one wholly to the right of the picture.
  FillLayerGradient(picture, &mask, clRed, 0, clBlue, -20, 1, r);
  FillLayerGradient(picture, &mask, clRed, 100, clBlue, 100, 1, TRect(3, 3, 3, 7));
  FillLayerGradient(picture, &mask, clRed, 100, clBlue, 100, 1, TRect(20, 0, 30, 8));
  EXPECT_TRUE(SamePixels(picture, base));
  EXPECT_TRUE(SamePixels(mask, Grey(10, 8, 200)));
}

TEST(FillRadialGradient, HardnessExamples) {
  TBitmap hard = Filled(21, 21, clWhite);
  // At hardness 100 there is no soft rim: every pixel nearer than the radius gets the full colour.
  FillRadialGradient(hard, clBlack, 10, 10, 6, 100, UnboundedRect);
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 21; ++x) {
      const int dx = x - 10, dy = y - 10;
      // IntDistance rounds down: within 5 means dx² + dy² < 36.
      EXPECT_EQ(hard.GetPixel(x, y), dx * dx + dy * dy < 36 ? clBlack : clWhite) << x << "," << y;
    }

  TBitmap soft = Filled(21, 21, clWhite);
  // At hardness 0 the opacity falls evenly from the centre, here by 10 percent per pixel of
  // distance: distance 9 gives 255 - 25 = 230, distance 5 gives 255 - 127 = 128.
  FillRadialGradient(soft, clBlack, 10, 10, 10, 0, UnboundedRect);
  EXPECT_EQ(soft.GetPixel(10, 10), clBlack);
  EXPECT_EQ(Red(soft, 19, 10), 255 - 255 * (100 / 10) / 100);  // distance 9: 10 %
  EXPECT_EQ(Red(soft, 15, 10), 255 - 255 * 50 / 100);          // distance 5: 50 %
  EXPECT_EQ(Red(soft, 20, 10), 255);                           // distance 10 stays

  TBitmap clipped = Filled(21, 21, clWhite);
  // The centre at x = 10 is itself just outside the rectangle, yet the part of the disc to its
  // left is still drawn.
  FillRadialGradient(clipped, clBlack, 10, 10, 6, 100, TRect(0, 0, 10, 21));
  EXPECT_EQ(clipped.GetPixel(9, 10), clBlack);
  EXPECT_EQ(clipped.GetPixel(10, 10), clWhite);

  TBitmap nothing = Filled(5, 5, clWhite);
  FillRadialGradient(nothing, clBlack, 2, 2, 0, 50, UnboundedRect);
  // With the largest int as radius the rectangle limits the fill to (0, 0), so the pixel checked
  // below stays white whatever is drawn there.
  FillRadialGradient(nothing, clBlack, 2, 2, 2147483647, 50, TRect(0, 0, 1, 1));
  EXPECT_EQ(nothing.GetPixel(1, 1), clWhite);
}

TEST(DrawHueSpectrum, HueOfEachLine) {
  TBitmap b(360, 4, pf24bit);
  DrawHueSpectrum(b, 0);
  // The picture is 360 wide, so each column is exactly one degree. The bitmap is not filled
  // beforehand; the spectrum has to set the pixels itself.
  for (int x = 0; x < 360; ++x) ASSERT_EQ(b.GetPixel(x, 3), HSVToColor(x, 255, 255)) << x;
  int h, s, v;
  ColorToHSV(b.GetPixel(359, 0), h, s, v);
  EXPECT_EQ(h, 359);

  TBitmap c(3, 720, pf24bit);
  DrawHueSpectrum(c, 1);
  // Over 720 rows each hue takes two: 719 x 360 div 720 = 359 and 240 x 360 div 720 = 120. The
  // last row stays at 359 and does not wrap round to red.
  EXPECT_EQ(c.GetPixel(1, 719), HSVToColor(359, 255, 255));
  EXPECT_EQ(c.GetPixel(2, 240), HSVToColor(120, 255, 255));

  TBitmap d = Filled(4, 4, clGray);
  DrawHueSpectrum(d, 2);
  EXPECT_TRUE(SamePixels(d, Filled(4, 4, clGray)));
}

TEST(DrawBevel3D, TwoFramesOutsideTheRectangle) {
  TBitmap b = Filled(16, 16, clFuchsia);
  // The rectangle holds pixels 5..9, so the two frames lie on 4 and 10, then on 3 and 11. At the
  // corners the left side wins over top and bottom, and top and bottom win over the right side:
  // (4, 4) is light, (10, 4) white and (10, 10) black.
  DrawBevel3D(b, TRect(5, 5, 10, 10), 2, 100, false);
  const TColor light = RGB(204, 204, 204), dark = RGB(34, 34, 34);
  struct {
    int x, y;
    TColor c;
  } expect[] = {
      {5, 4, clWhite},  {10, 4, clWhite}, {4, 4, light},   {4, 10, light},  {10, 5, dark},
      {10, 9, dark},    {10, 10, clBlack}, {5, 10, clBlack}, {3, 3, light},  {11, 11, clBlack},
      {11, 3, clWhite}, {7, 7, clFuchsia}, {9, 9, clFuchsia}, {2, 2, clFuchsia}, {12, 12, clFuchsia},
  };
  for (auto& e : expect) EXPECT_EQ(b.GetPixel(e.x, e.y), e.c) << e.x << "," << e.y;

  TBitmap p = Filled(16, 16, clFuchsia);
  // The last argument turns the bevel inward: the top edge takes the black of the bottom edge and
  // the bottom edge the white of the top.
  DrawBevel3D(p, TRect(5, 5, 10, 10), 1, 100, true);
  EXPECT_EQ(p.GetPixel(5, 4), clBlack);
  EXPECT_EQ(p.GetPixel(5, 10), clWhite);

  TBitmap half = Filled(16, 16, clBlack);
  // All four sides are white, so only the opacity matters: 255 x 50 div 100 = 127 over black.
  DrawBevelFrames(half, TRect(5, 5, 10, 10), clWhite, clWhite, clWhite, clWhite, 1, 50);
  EXPECT_EQ(half.GetPixel(7, 4), RGB(127, 127, 127));

  TBitmap none = Filled(8, 8, clFuchsia);
  // A rectangle without width draws nothing, and neither does a bevel of thickness 0.
  DrawBevel3D(none, TRect(3, 3, 3, 6), 2, 100, false);
  DrawBevel3D(none, TRect(3, 3, 5, 5), 0, 100, false);
  EXPECT_TRUE(SamePixels(none, Filled(8, 8, clFuchsia)));
}
