/*
 * Checks the merging of 24-bit layers, from single pixels up to regions, fills, brushes and
 * patterns. In a mask 255 is transparent and 0 opaque, so coverage is 255 minus the mask byte. The
 * expected numbers follow one rule: alpha a over coverage c gives coverage a + c - a x c / 255,
 * and the colour moves by the weight a x 255 div that sum. Tables of cases run through the pixel
 * routines first; the region tests then work out which source pixel lands on which target pixel.
 */
#include "raster/composite/LayerMerge24.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "RasterTestUtil.h"
#include "raster/pixels/RectUtils.h"

using namespace rastertest;

namespace {

// Takes ints and casts them, since narrowing inside braces does not compile. Blue comes first, the
// reverse of RGB().
TPixel24 Px(int b, int g, int r) { return {uint8_t(b), uint8_t(g), uint8_t(r)}; }
TPixel24 Gr(int v) { return Px(v, v, v); }
TPixel24 At(const TBitmap& b, int x, int y) { return ReadPixel24(b.ScanLine(y), x); }
int MaskAt(const TBitmap& m, int x, int y) { return At(m, x, y).B; }

std::string Str(TPixel24 p) {
  return "(" + std::to_string(p.B) + "," + std::to_string(p.G) + "," + std::to_string(p.R) + ")";
}

}  // namespace

TEST(LayerMerge24, OverOnePixel) {
  struct TCase {
    const char* Name;
    int Alpha, Mask;  // mask before
    int Pixel, Colour;
    int WantPixel, WantMask;
  };
  // In the first row coverage becomes 128, so the weight is 128 x 255 div 128 = 255 and the colour
  // is taken whole. Over an opaque pixel the weight is alpha itself: 0 + 128 x 255 / 255 = 128.
  // The last three rows pin the range: above 255 counts as 255, zero or less changes nothing.
  const TCase cases[] = {
      {"128 into transparent", 128, 255, 40, 200, 200, 127},
      // Coverage 128 + 128 - 64 = 192; weight (128 x 255) div 192 = 170.
      {"128 over coverage 128", 128, 127, 0, 255, 170, 63},
      {"255 over partial", 255, 100, 40, 200, 200, 0},
      {"128 over opaque", 128, 0, 0, 255, 128, 0},
      {"300 as 255", 300, 127, 40, 200, 200, 0},
      {"0 leaves all", 0, 127, 40, 200, 40, 127},
      {"-5 leaves all", -5, 255, 40, 200, 40, 255},
  };
  for (const TCase& k : cases) {
    TPixel24 p = Gr(k.Pixel), m = Gr(k.Mask);
    MergeLayerPixel(p, m, k.Alpha, Gr(k.Colour));
    EXPECT_EQ(p, Gr(k.WantPixel)) << k.Name << ": " << Str(p);
    EXPECT_EQ(m, Gr(k.WantMask)) << k.Name << ": " << Str(m);
  }
}

TEST(LayerMerge24, BlendedOverCopiesOntoTransparentAndBlendsOntoCovered) {
  // Multiply of 100 over 200: 78.
  TPixel24 p = Gr(200), m = Gr(255);
  // The colour is copied whole, but alpha still decides the mask: 255 - 128 = 127.
  MergeLayerPixelBlend(p, m, 128, Gr(100), 6);
  EXPECT_EQ(p, Gr(100));  // nothing lies under a transparent pixel
  EXPECT_EQ(m, Gr(127));

  p = Gr(200), m = Gr(0);
  MergeLayerPixelBlend(p, m, 255, Gr(100), 6);
  EXPECT_EQ(p, Gr(78));
  EXPECT_EQ(m, Gr(0));

  // Coverage 128 with alpha 128: weight 170 toward 78.
  p = Gr(200), m = Gr(127);
  MergeLayerPixelBlend(p, m, 128, Gr(100), 6);
  // 170 x -122 / 255 truncates toward zero to -81, so 119 is wanted; rounding down would give 118.
  EXPECT_EQ(p, Gr(200 + 170 * (78 - 200) / 255));
  EXPECT_EQ(m, Gr(63));

  // Mode 0 is the plain over.
  TPixel24 a = Gr(30), am = Gr(90), b = Gr(30), bm = Gr(90);
  // Both pairs start at coverage 165, so weights and masks are compared and not just a copied
  // colour.
  MergeLayerPixelBlend(a, am, 77, Gr(220), 0);
  MergeLayerPixel(b, bm, 77, Gr(220));
  EXPECT_EQ(a, b);
  EXPECT_EQ(am, bm);
}

TEST(LayerMerge24, InvertedOver) {
  struct TCase {
    const char* Name;
    int Alpha, Mask, Pixel, Colour, WantPixel, WantMask;
  };
  // Negative alpha pushes the pixel away from the colour. At -51 it moves a fifth of the distance:
  // 100 - 51 x 100 / 255 = 80. In the last row the weight gives 100 - 170 x 30 / 255 = 80.
  const TCase cases[] = {
      {"transparent stays", -200, 255, 40, 200, 40, 255},
      {"positive alpha does nothing", 100, 0, 100, 200, 100, 0},
      // Opaque at -255 in mode 0: 2d - c clamped.
      {"opaque -255", -255, 0, 100, 200, 0, 0},
      {"opaque -255 clamps high", -255, 0, 200, 100, 255, 0},
      {"-300 as -255", -300, 0, 100, 160, 40, 0},
      {"opaque -51", -51, 0, 100, 200, 80, 0},
      {"partial -255 becomes opaque", -255, 127, 100, 160, 40, 0},
      // Coverage grows with |alpha|: 128 + 128 - 64 = 192; weight -170.
      {"partial -128", -128, 127, 100, 130, 80, 63},
  };
  for (const TCase& k : cases) {
    TPixel24 p = Gr(k.Pixel), m = Gr(k.Mask);
    MergeLayerPixelInverted(p, m, k.Alpha, Gr(k.Colour), 0);
    EXPECT_EQ(p, Gr(k.WantPixel)) << k.Name << ": " << Str(p);
    EXPECT_EQ(m, Gr(k.WantMask)) << k.Name << ": " << Str(m);
  }
  // No jump in coverage between -254 and -255.
  TPixel24 p = Gr(100), m = Gr(127);
  MergeLayerPixelInverted(p, m, -254, Gr(160), 0);
  // Coverage is 128 + 254 less about 127.5, so it is 254 or 255 by rounding.
  EXPECT_LE(m.B, 1);
}

TEST(LayerMerge24, RegionCoverageAndPlacement) {
  const TBitmap src = Numbered(4, 3, 50);
  TBitmap srcMask = Grey(4, 3, 0);
  srcMask.SetPixel(1, 0, RGB(255, 255, 255));  // absent
  srcMask.SetPixel(2, 0, RGB(127, 127, 127));  // half
  TBitmap dst = Grey(6, 5, 10), dstMask = Grey(6, 5, 255);
  // The other target pixels start transparent, so (4, 1) alone tests merging onto existing
  // coverage.
  dstMask.SetPixel(4, 1, RGB(127, 127, 127));
  // Source (1, 0)-(4, 3) on (2, 1): source (x - 1, y - 1) for x in 2..4, y in 1..3.
  MergeLayerRegion(src, &srcMask, Rect(1, 0, 4, 3), dst, &dstMask, 2, 1, UnboundedRect, 100);
  // (2, 1) from source (1, 0): masked out.
  EXPECT_EQ(At(dst, 2, 1), Gr(10));
  EXPECT_EQ(MaskAt(dstMask, 2, 1), 255);
  // (3, 1) from source (2, 0) at weight 128 into a transparent pixel.
  EXPECT_EQ(At(dst, 3, 1), At(src, 2, 0));
  // The source mask 127 gives weight 255 - 127 = 128 at opacity 100, and the target's mask drops
  // to 255 - 128.
  EXPECT_EQ(MaskAt(dstMask, 3, 1), 127);
  // (4, 1) from source (3, 0) at 255 over coverage 128: opaque.
  EXPECT_EQ(At(dst, 4, 1), At(src, 3, 0));
  EXPECT_EQ(MaskAt(dstMask, 4, 1), 0);
  EXPECT_EQ(At(dst, 3, 3), At(src, 2, 2));
  EXPECT_EQ(MaskAt(dstMask, 3, 3), 0);
  // Outside the placed rectangle.
  EXPECT_EQ(MaskAt(dstMask, 1, 1), 255);
  // Right and bottom are exclusive: x = 5 and y = 4 are the first column and row past the placed
  // ones.
  EXPECT_EQ(MaskAt(dstMask, 5, 1), 255);
  EXPECT_EQ(MaskAt(dstMask, 3, 4), 255);
  EXPECT_EQ(MaskAt(dstMask, 3, 0), 255);
}

TEST(LayerMerge24, OpacityZeroAndFullyMaskedSourceLeaveTheTarget) {
  const TBitmap src = Grey(4, 4, 200), full = Grey(4, 4, 255);
  for (int opacity : {0, -10})
    for (const TBitmap* m : {static_cast<const TBitmap*>(nullptr), &full}) {
      TBitmap dst = Grey(4, 4, 20), dm = Grey(4, 4, 100);
      // The round with opacity 0 and the full mask runs at 100 instead, so that there the source
      // mask alone has to stop the merge.
      MergeLayerRegion(src, m, UnboundedRect, dst, &dm, 0, 0, UnboundedRect, opacity == 0 && m ? 100 : opacity);
      EXPECT_EQ(At(dst, 2, 2), Gr(20));
      EXPECT_EQ(MaskAt(dm, 2, 2), 100);
    }
}

TEST(LayerMerge24, BlendRegionInModeZeroIsThePlainMerge) {
  const TBitmap src = Numbered(5, 4, 30), sm = Numbered(5, 4, 90);
  TBitmap a = Numbered(5, 4, 120), am = Numbered(5, 4, 200), b = a, bm = am;
  // The offset of 1 pushes the source's last column past the right edge, so clipping is compared
  // too.
  MergeLayerRegion(src, &sm, UnboundedRect, a, &am, 1, 0, UnboundedRect, 80);
  MergeLayerRegionBlend(src, &sm, UnboundedRect, 0, b, &bm, 1, 0, UnboundedRect, 80);
  EXPECT_TRUE(SamePixels(a, b)) << FirstDifference(a, b);
  EXPECT_TRUE(SamePixels(am, bm)) << FirstDifference(am, bm);

  // Multiply into an opaque masked layer and into a layer without a mask.
  TBitmap c = Grey(5, 4, 200), cm = Grey(5, 4, 0), d = Grey(5, 4, 200);
  MergeLayerRegionBlend(Grey(5, 4, 100), nullptr, UnboundedRect, 6, c, &cm, 0, 0, UnboundedRect, 100);
  MergeLayerRegionBlend(Grey(5, 4, 100), nullptr, UnboundedRect, 6, d, nullptr, 0, 0, UnboundedRect, 100);
  EXPECT_EQ(At(c, 4, 3), Gr(78));
  EXPECT_EQ(At(d, 4, 3), Gr(78));
  EXPECT_EQ(MaskAt(cm, 4, 3), 0);
}

TEST(LayerMerge24, ATargetWithoutMaskActsAsOpaqueInEveryRoutine) {
  const TBitmap src = Numbered(6, 5, 17), srcMask = Numbered(6, 5, 140), brush = Numbered(6, 5, 60);
  const TBitmap pattern = Numbered(3, 2, 80), patternMask = Grey(3, 2, 90), texture = Numbered(4, 3, 200);
  using TRoutine = std::function<void(TBitmap&, TBitmap*)>;
  // One signature hides each routine's own arguments, so the loop can vary the target mask alone.
  // The offset -1 puts a source column outside the target, and the negative opacities take the
  // inverted paths.
  const std::pair<const char*, TRoutine> routines[] = {
      {"region", [&](TBitmap& c, TBitmap* m) { MergeLayerRegion(src, &srcMask, UnboundedRect, c, m, 1, 1, UnboundedRect, 70); }},
      {"region blend", [&](TBitmap& c, TBitmap* m) {
         MergeLayerRegionBlend(src, &srcMask, UnboundedRect, 4, c, m, -1, 0, UnboundedRect, 90);
       }},
      {"colour through mask", [&](TBitmap& c, TBitmap* m) {
         MergeColorThroughMask(brush, RGB(200, 30, 90), UnboundedRect, c, m, 0, 1, UnboundedRect, 80, &texture);
       }},
      {"fill", [&](TBitmap& c, TBitmap* m) { FillLayerColor(RGB(10, 220, 130), c, m, Rect(1, 1, 5, 4), 60); }},
      {"fill inverted", [&](TBitmap& c, TBitmap* m) { FillLayerColor(RGB(10, 220, 130), c, m, Rect(1, 1, 5, 4), -60); }},
      {"fill blend", [&](TBitmap& c, TBitmap* m) {
         FillLayerColorBlend(RGB(10, 220, 130), 8, c, m, Rect(0, 1, 5, 4), 45);
       }},
      {"fill blend inverted", [&](TBitmap& c, TBitmap* m) {
         FillLayerColorBlend(RGB(10, 220, 130), 6, c, m, Rect(0, 1, 5, 4), -100);
       }},
      {"pattern", [&](TBitmap& c, TBitmap* m) {
         FillLayerPattern(pattern, &patternMask, c, m, 1, 2, UnboundedRect, 75, &texture);
       }},
  };
  for (const auto& [name, routine] : routines) {
    TBitmap a = Numbered(7, 6, 33), b = a, mask = Grey(7, 6, 0);
    routine(a, nullptr);
    routine(b, &mask);
    EXPECT_TRUE(SamePixels(a, b)) << name << ": " << FirstDifference(a, b);
    // Full coverage cannot grow, so the mask has to stay zero throughout.
    EXPECT_TRUE(SamePixels(mask, Grey(7, 6, 0))) << name;
    // An empty mask is no mask.
    TBitmap c = Numbered(7, 6, 33), empty;
    routine(c, &empty);
    EXPECT_TRUE(SamePixels(a, c)) << name;
  }
}

TEST(LayerMerge24, ColourThroughBrushWithTexture) {
  TBitmap brush = Grey(3, 3, 0);
  brush.SetPixel(0, 0, RGB(255, 255, 255));
  brush.SetPixel(1, 0, RGB(128, 128, 128));
  struct TCase {
    const TBitmap* Texture;
    int X, Y;          // layer pixel
    int WantMask;
  };
  const TBitmap tex = Grey(1, 1, 128);
  // A brush byte acts as a mask: 0 is full weight, 255 none. With the brush at (2, 1), its pixel
  // (1, 0) falls on layer (3, 1) with weight 255 - 128 = 127 and leaves the mask at 128. With the
  // texture that weight drops to 63, and the mask ends at 192.
  const TCase cases[] = {
      {nullptr, 2, 1, 255},  // brush (0, 0): none
      {nullptr, 3, 1, 128},  // brush (1, 0): weight 127
      {nullptr, 4, 2, 0},    // full weight
      // A 1 x 1 texture of 128 lowers every weight by 127/255.
      {&tex, 4, 2, 128},
      {&tex, 3, 1, 192},  // 127 x 127 div 255 = 63
  };
  for (const TCase& k : cases) {
    TBitmap layer = Grey(6, 5, 0), mask = Grey(6, 5, 255);
    MergeColorThroughMask(brush, RGB(0, 0, 250), UnboundedRect, layer, &mask, 2, 1, UnboundedRect, 100, k.Texture);
    EXPECT_EQ(MaskAt(mask, k.X, k.Y), k.WantMask) << k.X << "," << k.Y << (k.Texture ? " textured" : "");
    // A transparent pixel takes the colour whole at any weight above zero, so the partial cases
    // expect the same blue.
    if (k.WantMask != 255) {
      EXPECT_EQ(At(layer, k.X, k.Y), Px(250, 0, 0));
    }
  }
  // The texture is tiled from the layer's origin, not the brush's.
  TBitmap stripes(2, 1);
  stripes.SetPixel(0, 0, RGB(0, 0, 0));
  stripes.SetPixel(1, 0, RGB(255, 255, 255));
  TBitmap layer = Grey(6, 5, 0), mask = Grey(6, 5, 255);
  MergeColorThroughMask(Grey(3, 3, 0), clWhite, UnboundedRect, layer, &mask, 1, 1, UnboundedRect, 100, &stripes);
  // Texture column 0 has full weight and column 1 none. The brush starts at x = 1, so tiling from
  // its own corner would paint the odd columns instead of x = 2.
  for (int x = 1; x < 4; ++x) EXPECT_EQ(MaskAt(mask, x, 2), x % 2 == 0 ? 0 : 255) << x;
}

TEST(LayerMerge24, FillsPlainAndInverted) {
  TBitmap layer = Grey(4, 3, 100), mask = Grey(4, 3, 0);
  mask.SetPixel(0, 0, RGB(255, 255, 255));
  mask.SetPixel(1, 0, RGB(127, 127, 127));
  // At -100 in mode 0: 2d - c where opaque, untouched where transparent.
  FillLayerColor(RGB(200, 200, 200), layer, &mask, UnboundedRect, -100);
  EXPECT_EQ(At(layer, 0, 0), Gr(100));
  EXPECT_EQ(MaskAt(mask, 0, 0), 255);
  EXPECT_EQ(At(layer, 2, 2), Gr(0));
  EXPECT_EQ(MaskAt(mask, 2, 2), 0);
  EXPECT_EQ(At(layer, 1, 0), Gr(0));  // alpha -255: pushed fully and made opaque
  EXPECT_EQ(MaskAt(mask, 1, 0), 0);

  // Positive fills: 50 % gives alpha 127.
  TBitmap l2 = Grey(4, 3, 100), m2 = Grey(4, 3, 255);
  // 255 x 50 / 100 rounds down to 127, which leaves the mask at 255 - 127 = 128.
  FillLayerColor(RGB(200, 200, 200), l2, &m2, Rect(1, 1, 3, 2), 50);
  EXPECT_EQ(At(l2, 1, 1), Gr(200));
  EXPECT_EQ(MaskAt(m2, 1, 1), 128);
  EXPECT_EQ(MaskAt(m2, 0, 1), 255);
  EXPECT_EQ(MaskAt(m2, 3, 1), 255);
  EXPECT_EQ(MaskAt(m2, 1, 2), 255);
  // Opacity 0: nothing.
  FillLayerColor(clBlack, l2, &m2, UnboundedRect, 0);
  FillLayerColorBlend(clBlack, 6, l2, &m2, UnboundedRect, 0);
  EXPECT_EQ(At(l2, 1, 1), Gr(200));
  EXPECT_EQ(MaskAt(m2, 0, 0), 255);

  // Inverted multiply at -100 on an opaque pixel: 2d - r (r = 78 for 100 over 200).
  TBitmap l3 = Grey(2, 2, 200);
  // 2 x 200 - 78 = 322, clamped to 255.
  FillLayerColorBlend(RGB(100, 100, 100), 6, l3, nullptr, UnboundedRect, -100);
  EXPECT_EQ(At(l3, 1, 1), Gr(255));
  TBitmap l4 = Grey(2, 2, 100);
  // -150 counts as -100: 200 over 100 also multiplies to 78, and 2 x 100 - 78 = 122. Unclamped,
  // the push would reach 133.
  FillLayerColorBlend(RGB(200, 200, 200), 6, l4, nullptr, UnboundedRect, -150);
  EXPECT_EQ(At(l4, 1, 1), Gr(122));
}

TEST(LayerMerge24, PatternPhaseAndMasks) {
  const TBitmap pattern = Numbered(4, 3, 70);
  auto fill = [&](int ox, int oy, const TBitmap* pm) {
    TBitmap layer = Grey(11, 9, 0), mask = Grey(11, 9, 255);
    FillLayerPattern(pattern, pm, layer, &mask, ox, oy, Rect(2, 1, 10, 8), 100, nullptr);
    return std::make_pair(layer, mask);
  };
  const auto [inside, insideMask] = fill(3, 2, nullptr);
  for (int y = 1; y < 8; ++y)
    for (int x = 2; x < 10; ++x) {
      // In C++ % keeps the sign of the dividend, hence the second step: at x = 2, (2 - 3) % 4 is
      // -1, and adding 4 gives column 3.
      const int px = ((x - 3) % 4 + 4) % 4, py = ((y - 2) % 3 + 3) % 3;
      EXPECT_EQ(inside.GetPixel(x, y), pattern.GetPixel(px, py)) << x << "," << y;
      EXPECT_EQ(MaskAt(insideMask, x, y), 0);
    }
  EXPECT_EQ(MaskAt(insideMask, 1, 1), 255);
  EXPECT_EQ(MaskAt(insideMask, 10, 1), 255);
  // Origins left of or above Rect, a whole number of tiles away, tile alike.
  for (auto [ox, oy] : {std::pair{-1, -1}, std::pair{-5, 2}, std::pair{3, -7}, std::pair{11, 14}}) {
    // Each origin differs from (3, 2) by multiples of 4 in x and of 3 in y: -5 = 3 - 8, -7 = 2 -
    // 9, 14 = 2 + 12. The phase is thus the same.
    const auto [layer, mask] = fill(ox, oy, nullptr);
    EXPECT_TRUE(SamePixels(layer, inside)) << ox << "," << oy << ": " << FirstDifference(layer, inside);
  }
  // The pattern mask is aligned with the pattern.
  TBitmap pm = Grey(4, 3, 0);
  pm.SetPixel(1, 1, RGB(255, 255, 255));
  const auto [layer, mask] = fill(3, 2, &pm);
  EXPECT_EQ(MaskAt(mask, 4, 3), 255);  // pattern (1, 1)
  // (8 - 3) % 4 = 1 and (6 - 2) % 3 = 1.
  EXPECT_EQ(MaskAt(mask, 8, 6), 255);  // pattern (1, 1) again
  EXPECT_EQ(MaskAt(mask, 5, 3), 0);
}

TEST(LayerMerge24, TargetMaskSmallerThanTheLayerLimitsTheWork) {
  TBitmap layer = Grey(6, 4, 10), mask = Grey(3, 2, 255);
  FillLayerColor(clWhite, layer, &mask, UnboundedRect, 100);
  MergeLayerRegion(Grey(6, 4, 90), nullptr, UnboundedRect, layer, &mask, 0, 0, UnboundedRect, 100);
  FillLayerPattern(Grey(2, 2, 90), nullptr, layer, &mask, 0, 0, UnboundedRect, 100, nullptr);
  MergeColorThroughMask(Grey(6, 4, 0), clWhite, UnboundedRect, layer, &mask, 0, 0, UnboundedRect, 100, nullptr);
  // Within the mask's 3 x 2 pixels the last call leaves white over the 90 of the two before it.
  // The pixels just past the mask's right and bottom edges keep 10 through all four calls.
  EXPECT_EQ(At(layer, 2, 1), Gr(255));
  EXPECT_EQ(MaskAt(mask, 2, 1), 0);
  EXPECT_EQ(At(layer, 3, 1), Gr(10));
  EXPECT_EQ(At(layer, 0, 2), Gr(10));
}
