/*
 * Checks the blend modes from the single pixel up to the picture kernels. The pixel rules are
 * pinned first, against a table and the integer HSV conversion; the region, stretch and transform
 * kernels are then compared with those rules or with one another. Mode 1 draws from the global
 * random seed, so it has a test of its own and is left out of the table and the wide-row
 * comparison. In the masked operations a mask byte of 0 lets the blend through and 255 blocks it.
 */
#include "raster/composite/BlendModes24.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "RasterTestUtil.h"
#include "platform/Numerics.h"
#include "raster/pixels/ColorUtils.h"
#include "raster/pixels/RectUtils.h"
#include "raster/resample/Transformations.h"

using namespace rastertest;

namespace {

// Takes blue first, the reverse of RGB(), and cuts each value to a byte, so 256 would become 0.
TPixel24 Px(int b, int g, int r) { return {uint8_t(b), uint8_t(g), uint8_t(r)}; }

// Spells the channels out as numbers for failure messages, in the order Px takes them; a byte sent
// straight to a stream would print as a character.
std::string Str(TPixel24 p) {
  return "(" + std::to_string(p.B) + "," + std::to_string(p.G) + "," + std::to_string(p.R) + ")";
}

// Source and destination pairs (B, G, R) of the mode table.
const TPixel24 Sources[] = {Px(255, 255, 255), Px(40, 120, 200), Px(0, 0, 0),
                            Px(255, 0, 128),   Px(128, 128, 128), Px(20, 60, 220)};
// Entry i is blended only with source i, so both arrays and each row of expected values must keep
// the same length and order.
const TPixel24 Dests[] = {Px(255, 255, 255), Px(180, 90, 30),  Px(128, 200, 60),
                          Px(128, 255, 0),   Px(20, 60, 220),  Px(128, 128, 128)};

struct TModeRow {
  TBlendMode Mode;
  TPixel24 Expected[6];
};

// Blue of pair 1, 40 over 180, shows the simple modes: 2 takes the smaller, 40; 3 the larger, 180;
// 5 the distance, 140; 6 the product 40 * 180 / 256 = 28; 4 the sum less that product, 220 - 28 =
// 192. Dividing by 256 instead of 255 is what turns white on white into 254.
const TModeRow ModeTable[] = {
    {0, {Px(255, 255, 255), Px(40, 120, 200), Px(0, 0, 0), Px(255, 0, 128), Px(128, 128, 128), Px(20, 60, 220)}},
    {2, {Px(255, 255, 255), Px(40, 90, 30), Px(0, 0, 0), Px(128, 0, 0), Px(20, 60, 128), Px(20, 60, 128)}},
    {3, {Px(255, 255, 255), Px(180, 120, 200), Px(128, 200, 60), Px(255, 255, 128), Px(128, 128, 220),
         Px(128, 128, 220)}},
    // Black leaves the destination; white gives white.
    {4, {Px(255, 255, 255), Px(192, 168, 207), Px(128, 200, 60), Px(255, 255, 128), Px(138, 158, 238),
         Px(138, 158, 238)}},
    {5, {Px(0, 0, 0), Px(140, 30, 170), Px(128, 200, 60), Px(127, 255, 128), Px(108, 68, 92), Px(108, 68, 92)}},
    // White on white gives 254; anything on black 0.
    {6, {Px(254, 254, 254), Px(28, 42, 23), Px(0, 0, 0), Px(127, 0, 0), Px(10, 30, 110), Px(10, 30, 110)}},
    // 255 over 128 gives 191, 0 over 255 gives 254, over 0 gives 0.
    {7, {Px(255, 255, 255), Px(154, 73, 26), Px(64, 156, 14), Px(191, 254, 0), Px(11, 44, 255), Px(74, 94, 174)}},
    // A grey source turns a coloured destination red-hued; a grey destination stays grey.
    {8, {Px(255, 255, 255), Px(31, 106, 180), Px(61, 61, 200), Px(255, 0, 128), Px(21, 21, 220),
         Px(128, 128, 128)}},
    {9, {Px(255, 255, 255), Px(180, 94, 36), Px(200, 200, 200), Px(128, 255, 0), Px(220, 220, 220),
         Px(13, 13, 128)}},
    // A black source gives black.
    {10, {Px(255, 255, 255), Px(200, 101, 34), Px(0, 0, 0), Px(128, 255, 0), Px(13, 36, 128), Px(220, 220, 220)}},
    {11, {Px(255, 255, 255), Px(36, 108, 180), Px(200, 200, 200), Px(255, 0, 128), Px(220, 220, 220),
          Px(13, 36, 128)}},
};

// Reorders the channels for RGB(), so a picture filled from a Px value reads back as the same
// value through At.
TBitmap Solid(int w, int h, TPixel24 p) { return Filled(w, h, RGB(p.R, p.G, p.B)); }

// Reads three-byte pixels, so it fits 24-bit pictures only.
TPixel24 At(const TBitmap& b, int x, int y) { return ReadPixel24(b.ScanLine(y), x); }

}  // namespace

TEST(BlendModes24, ModeTableOnePixelAndRegion) {
  for (const TModeRow& row : ModeTable) {
    for (size_t i = 0; i < std::size(Sources); ++i) {
      TPixel24 p = Dests[i];
      // The destination pixel is also the result, hence the fresh copy for each pair.
      BlendPixel24(p, Sources[i], row.Mode);
      EXPECT_EQ(p, row.Expected[i]) << "mode " << int(row.Mode) << " pair " << i << ": " << Str(p);
      // The picture kernel gives the same at full opacity without a mask.
      TBitmap dst = Solid(3, 2, Dests[i]);
      // The check reads (2, 1), the last pixel of the last row, so a loop that stops short is
      // caught.
      BlendRegion24(Solid(3, 2, Sources[i]), UnboundedRect, dst, 0, 0, UnboundedRect, 100, nullptr, row.Mode);
      EXPECT_EQ(At(dst, 2, 1), row.Expected[i]) << "mode " << int(row.Mode) << " pair " << i;
    }
  }
}

// Codes past 11 must give the plain source, as mode 0 does, instead of leaving the pixel alone or
// failing.
TEST(BlendModes24, UnknownCodesActAsNormal) {
  for (int mode : {12, 200, 255}) {
    TPixel24 p = Dests[1];
    BlendPixel24(p, Sources[1], TBlendMode(mode));
    EXPECT_EQ(p, Sources[1]) << mode;
  }
}

TEST(BlendModes24, HsvModesFollowTheIntegerHsvModel) {
  // Seven levels give 343 colours and 117649 pairs for each mode. Both ends of the range are there
  // with their neighbours, where rounding goes wrong first, and equal levels supply the greys,
  // which have no hue.
  const int levels[] = {0, 1, 37, 128, 200, 254, 255};
  std::vector<TPixel24> colours;
  for (int b : levels)
    for (int g : levels)
      for (int r : levels) colours.push_back(Px(b, g, r));
  for (TBlendMode mode = 8; mode <= 11; ++mode) {
    for (TPixel24 s : colours) {
      int sh, ss, sv;
      RGBToHSV(s.R, s.G, s.B, sh, ss, sv);
      for (TPixel24 d : colours) {
        int dh, ds, dv;
        RGBToHSV(d.R, d.G, d.B, dh, ds, dv);
        int r, g, b;
        // The source supplies the hue in mode 8, saturation in 9, value in 10, and hue with
        // saturation in 11; the destination supplies the rest. A grey source has saturation 0, so
        // mode 9 over (20, 60, 220) gives 220 in each channel. Exactly one of these lines runs per
        // mode, so r, g and b are set.
        if (mode == 8) HSVToRGB(sh, ds, dv, r, g, b);
        if (mode == 9) HSVToRGB(dh, ss, dv, r, g, b);
        if (mode == 10) HSVToRGB(dh, ds, sv, r, g, b);
        if (mode == 11) HSVToRGB(sh, ss, dv, r, g, b);
        TPixel24 p = d;
        BlendPixel24(p, s, mode);
        ASSERT_EQ(p, Px(b, g, r)) << "mode " << int(mode) << " s " << Str(s) << " d " << Str(d);
      }
    }
  }
}

TEST(BlendModes24, DissolveDrawsOncePerPixelWithoutReseeding) {
  const TBitmap src = Numbered(7, 5, 40);
  const TBitmap orig = Numbered(7, 5, 100);
  // Records the 35 draws a 7 x 5 picture needs, along with the seed they leave behind, before the
  // kernel starts from the same seed.
  RandSeed = 987654321u;
  std::vector<int> draws;
  for (int i = 0; i < 35; ++i) draws.push_back(Random(2));
  const uint32_t after = RandSeed;
  // Both outcomes must occur, or the comparison below could not tell a working mode from a plain
  // copy.
  ASSERT_NE(std::count(draws.begin(), draws.end(), 0), 0);
  ASSERT_NE(std::count(draws.begin(), draws.end(), 1), 0);

  RandSeed = 987654321u;
  TBitmap dst = orig;
  BlendRegion24(src, UnboundedRect, dst, 0, 0, UnboundedRect, 100, nullptr, 1);
  // An equal seed afterwards shows that the kernel made one draw per pixel and did not reseed. An
  // extra or missing draw would also shift the random numbers of later callers.
  EXPECT_EQ(RandSeed, after);
  // Draw y * 7 + x belongs to pixel (x, y), and 0 takes the source. The kernel therefore has to
  // visit pixels row by row, left to right; splitting the rows among threads would break this
  // order.
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x)
      EXPECT_EQ(dst.GetPixel(x, y), (draws[size_t(y * 7 + x)] == 0 ? src : orig).GetPixel(x, y)) << x << "," << y;

  // One pixel: one draw.
  RandSeed = 987654321u;
  TPixel24 p = Dests[1];
  BlendPixel24(p, Sources[1], 1);
  EXPECT_EQ(p, draws[0] == 0 ? Sources[1] : Dests[1]);
}

TEST(BlendModes24, WeightedPixelOperations) {
  // Multiply of 100 over 200 gives r = 78 in every channel.
  const TPixel24 d = Px(200, 200, 200), c = Px(100, 100, 100);
  struct TCase {
    const char* Name;
    std::function<void(TPixel24&)> Op;
    int Expected;
  };
  // Each result is d plus the weighted change r - d = -122, with the fraction cut toward zero.
  // Opacity 50 gives 200 - 61 = 139. Mask 128 leaves a weight of 127 / 255, so 200 - 60 = 140.
  // Alpha 64 gives 200 - 30 = 170. A negative weight moves away from r: alpha -20 gives 200 + 9 =
  // 209, and -100 percent would be 322, held at 255.
  const TCase cases[] = {
      {"plain", [&](TPixel24& p) { BlendPixel24(p, c, 6); }, 78},
      {"opacity 50", [&](TPixel24& p) { BlendPixelOpacity24(p, 50, c, 6); }, 139},
      {"opacity 150", [&](TPixel24& p) { BlendPixelOpacity24(p, 150, c, 6); }, 78},
      {"masked 0", [&](TPixel24& p) { BlendPixelMasked24(p, 0, c, 6); }, 78},
      {"masked 128", [&](TPixel24& p) { BlendPixelMasked24(p, 128, c, 6); }, 140},
      {"masked 255", [&](TPixel24& p) { BlendPixelMasked24(p, 255, c, 6); }, 200},
      {"masked opacity 50, 128", [&](TPixel24& p) { BlendPixelMaskedOpacity24(p, 50, 128, c, 6); }, 170},
      {"masked opacity 100, 0", [&](TPixel24& p) { BlendPixelMaskedOpacity24(p, 100, 0, c, 6); }, 78},
      {"alpha 64", [&](TPixel24& p) { BlendPixelAlpha24(p, 64, c, 6); }, 170},
      {"alpha 255", [&](TPixel24& p) { BlendPixelAlpha24(p, 255, c, 6); }, 78},
      {"percent -100", [&](TPixel24& p) { BlendPixelPercentClamped24(p, c, -100, 6); }, 255},
      {"percent 50", [&](TPixel24& p) { BlendPixelPercentClamped24(p, c, 50, 6); }, 139},
      {"alpha -128", [&](TPixel24& p) { BlendPixelAlphaClamped24(p, c, -128, 6); }, 255},
      {"alpha -20", [&](TPixel24& p) { BlendPixelAlphaClamped24(p, c, -20, 6); }, 209},
      // Normal mode at -100: 2d - c, clamped.
      {"normal percent -100", [&](TPixel24& p) { BlendPixelPercentClamped24(p, Px(200, 50, 150), -100, 0); }, -1},
  };
  for (const TCase& k : cases) {
    // An expected value of -1 marks the one case whose channels differ. It starts from 100, and 2
    // * 100 less 200, 50 and 150 gives 0, 150 and 50.
    TPixel24 p = k.Expected >= 0 ? d : Px(100, 100, 100);
    k.Op(p);
    const TPixel24 want = k.Expected >= 0 ? Px(k.Expected, k.Expected, k.Expected) : Px(0, 150, 50);
    EXPECT_EQ(p, want) << k.Name << ": " << Str(p);
  }
}

TEST(BlendModes24, OpacityAndMaskCombinations) {
  // Difference of 30 over 200: r = 170.
  struct TCase {
    int Opacity;
    int MaskByte;  // -1: no mask
    int Expected;
  };
  // The full change is 30. Opacity 1 makes it 0.3, which is cut to nothing, and opacities at or
  // below 0 draw nothing. Mask 128 leaves 30 * 127 / 255 = 14, so 186; with opacity 50 as well, 7
  // remains, so 193.
  const TCase cases[] = {
      {100, -1, 170}, {150, -1, 170}, {50, -1, 185}, {1, -1, 200},  {0, -1, 200},  {-5, -1, 200},
      {100, 0, 170},  {100, 255, 200}, {100, 128, 186}, {50, 0, 186}, {50, 255, 200}, {50, 128, 193},
      {150, 128, 186}, {0, 0, 200},
  };
  for (const TCase& k : cases) {
    TBitmap dst = Grey(4, 3, 200);
    const TBitmap src = Grey(4, 3, 30);
    // The mask is built even when it goes unused, so -1 is raised to 0 here and the kernel
    // receives a null pointer instead.
    const TBitmap mask = Grey(4, 3, std::max(k.MaskByte, 0));
    BlendRegion24(src, UnboundedRect, dst, 0, 0, UnboundedRect, k.Opacity, k.MaskByte < 0 ? nullptr : &mask, 5);
    EXPECT_EQ(At(dst, 3, 2), Px(k.Expected, k.Expected, k.Expected))
        << "opacity " << k.Opacity << " mask " << k.MaskByte << ": " << Str(At(dst, 3, 2));
    // The stretched and transformed kernels pick the same pixel rule.
    TBitmap st = Grey(8, 6, 200);
    // At exactly twice the size, target pixel (7, 5) samples source pixel (3, 2), so the two
    // results can be compared directly.
    StretchBlendRegion24(src, UnboundedRect, st, Rect(0, 0, 8, 6), UnboundedRect, k.Opacity,
                         k.MaskByte < 0 ? nullptr : &mask, 5);
    EXPECT_EQ(At(st, 7, 5), At(dst, 3, 2)) << "stretch, opacity " << k.Opacity << " mask " << k.MaskByte;
  }
}

TEST(BlendModes24, RegionPlacementClippingAndMaskAlignment) {
  const TBitmap src = Numbered(6, 5, 20);
  // The mask is addressed by source coordinates, not from the corner of SourceRect or by the
  // target position.
  TBitmap mask = Grey(6, 5, 0);
  mask.SetPixel(2, 1, RGB(255, 255, 255));  // source pixel (2, 1) is masked out
  TBitmap dst = Filled(5, 4, clBlack);
  // SourceRect (1, 1)-(6, 5) at (-1, 0): source (x + 2, y + 1) lands on (x, y); ClipRect keeps rows 0..2.
  BlendRegion24(src, Rect(1, 1, 6, 5), dst, -1, 0, Rect(-10, -10, 10, 3), 100, &mask, 3);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) {
      TColor want = clBlack;
      // Column 4 would need source column 6, beyond the right edge, and row 3 lies below the clip,
      // so both stay black. The blocked source pixel lands on (0, 0). Mode 3 keeps the larger
      // channel, so over black it yields the source itself.
      if (y < 3 && x + 2 < 6 && !(x + 2 == 2 && y + 1 == 1)) want = src.GetPixel(x + 2, y + 1);
      EXPECT_EQ(dst.GetPixel(x, y), want) << x << "," << y;
    }
}

// Source pixels beyond the 3 x 2 mask count as blocked, not as unmasked, in both kernels. This
// also means that no mask row or column is read past its end.
TEST(BlendModes24, MaskSmallerThanTheSourceSkipsWhatItDoesNotReach) {
  const TBitmap src = Grey(5, 4, 10);
  const TBitmap mask = Grey(3, 2, 0);
  TBitmap a = Grey(5, 4, 200), b = Grey(10, 8, 200);
  BlendRegion24(src, UnboundedRect, a, 0, 0, UnboundedRect, 100, &mask, 0);
  StretchBlendRegion24(src, UnboundedRect, b, Rect(0, 0, 10, 8), UnboundedRect, 100, &mask, 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) {
      const int want = x < 3 && y < 2 ? 10 : 200;
      EXPECT_EQ(At(a, x, y).G, want) << x << "," << y;
      // Each source pixel covers a 2 x 2 block here; this reads its lower right pixel, the one
      // nearest the next block.
      EXPECT_EQ(At(b, 2 * x + 1, 2 * y + 1).G, want) << x << "," << y;
    }
}

TEST(BlendModes24, SelfBlendReadsTheSourceAsItWas) {
  const TBitmap orig = Numbered(8, 6, 5);
  TBitmap self = orig, copy = orig;
  // Source and target overlap, shifted by one pixel: the result for source (0, 0) is written onto
  // (1, 1), which is itself a source pixel still to be read. Without a saved copy of the source,
  // the blend would feed on its own output.
  BlendRegion24(self, Rect(0, 0, 6, 4), self, 1, 1, UnboundedRect, 70, nullptr, 4);
  BlendRegion24(orig, Rect(0, 0, 6, 4), copy, 1, 1, UnboundedRect, 70, nullptr, 4);
  EXPECT_TRUE(SamePixels(self, copy)) << FirstDifference(self, copy);
}

TEST(BlendModes24, StretchWithEqualSizesIsTheSameSizeKernel) {
  const TBitmap src = Numbered(9, 7, 3);
  TBitmap mask(9, 7);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) mask.SetPixel(x, y, RGB(x * 30, x * 30, x * 30));
  // Both rectangles are 6 x 4, which makes the scale exactly 1. The clip drops column 8 and row 4
  // of the target rectangle, so the clipped edges have to agree as well.
  const TRect sr(1, 2, 7, 6), dr(3, 1, 9, 5), clip(0, 0, 8, 4);
  for (TBlendMode mode : {0, 4, 6, 9})
    for (int opacity : {100, 35})
      for (const TBitmap* m : {static_cast<const TBitmap*>(nullptr), static_cast<const TBitmap*>(&mask)}) {
        TBitmap a = Numbered(10, 8, 90), b = a;
        StretchBlendRegion24(src, sr, a, dr, clip, opacity, m, mode);
        BlendRegion24(src, sr, b, dr.Left, dr.Top, clip, opacity, m, mode);
        EXPECT_TRUE(SamePixels(a, b)) << "mode " << int(mode) << " opacity " << opacity << ": "
                                      << FirstDifference(a, b);
      }
}

TEST(BlendModes24, StretchSamplesByTruncation) {
  // One column wide from ten: the left column.
  const TBitmap src = Numbered(10, 4, 7);
  TBitmap dst = Filled(3, 4, clBlack);
  // Ten columns shrink to one, and truncation picks column 0, not the middle one. The neighbouring
  // columns 0 and 2 must stay black.
  StretchBlendRegion24(src, UnboundedRect, dst, Rect(1, 0, 2, 4), UnboundedRect, 100, nullptr, 3);
  for (int y = 0; y < 4; ++y) EXPECT_EQ(dst.GetPixel(1, y), src.GetPixel(0, y)) << y;
  EXPECT_EQ(dst.GetPixel(0, 0), clBlack);
  EXPECT_EQ(dst.GetPixel(2, 0), clBlack);

  // 2 x 2 onto 4 x 4 in multiply mode: blocks of the blended pixels.
  const TBitmap small = Numbered(2, 2, 150);
  TBitmap big = Grey(4, 4, 180);
  StretchBlendRegion24(small, UnboundedRect, big, Rect(0, 0, 4, 4), UnboundedRect, 100, nullptr, 6);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      TPixel24 want = Px(180, 180, 180);
      // Target columns 0 and 1 take source column 0, and 2 and 3 take column 1; rows go the same
      // way. The pixel rule is applied after sampling, so a block holds one blended colour.
      BlendPixel24(want, At(small, x / 2, y / 2), 6);
      EXPECT_EQ(At(big, x, y), want) << x << "," << y;
    }
}

namespace {

// The source placed by a transformation, then drawn; Rect is the bounds.
TBitmap Transformed(const TBitmap& src, TTransformation& t, TBitmap dst, int opacity, const TBitmap* mask,
                    TBlendMode mode) {
  // Using the transformed bounds as the target rectangle draws at zoom 1. The picture arrives by
  // value, so the caller's base stays clean for the next case.
  TRect b;
  t.GetTransformedBounds(b);
  TransformBlendRegion24(src, dst, b, UnboundedRect, t, opacity, mask, mode);
  return dst;
}

}  // namespace

TEST(BlendModes24, TransformTurnsAndMirrorsTakeTheSamplingPath) {
  const int W = 7, H = 5;
  const TBitmap src = Numbered(W, H, 30);
  TBitmap mask(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) mask.SetPixel(x, y, (x + y) % 3 == 0 ? RGB(255, 255, 255) : RGB(60, 60, 60));
  const TBitmap base = Grey(W, H, 160);
  struct TCase {
    const char* Name;
    std::function<void(TAffineTransformation&)> Place;
    std::function<TPoint(int, int)> SourceOf;  // destination pixel -> source pixel
  };
  // SourceOf states the inverse mapping by hand, apart from the transformation's own arithmetic.
  // Scaling by -1 sends the picture to columns -7 to 0, so the translation by W brings it back,
  // and source column 0 ends in column 6.
  const TCase cases[] = {
      {"half turn", [&](TAffineTransformation& t) { t.Rotate(W / 2.0, H / 2.0, 180); },
       [&](int x, int y) { return TPoint(W - 1 - x, H - 1 - y); }},
      {"mirror", [&](TAffineTransformation& t) { t.Scale(-1, 1); t.TranslateF(W, 0); },
       [&](int x, int y) { return TPoint(W - 1 - x, y); }},
      {"flip", [&](TAffineTransformation& t) { t.Scale(1, -1); t.TranslateF(0, H); },
       [&](int x, int y) { return TPoint(x, H - 1 - y); }},
  };
  for (const TCase& k : cases)
    for (TBlendMode mode : {0, 6})
      for (const TBitmap* m : {static_cast<const TBitmap*>(nullptr), static_cast<const TBitmap*>(&mask)}) {
        TAffineTransformation t;
        t.SetSourceRect(Rect(0, 0, W, H));
        k.Place(t);
        // Confirms that the case is the intended one: the sides stay parallel to the axes but the
        // corners trade places, so a plain stretch would draw the picture unmirrored.
        ASSERT_TRUE(t.IsAxisAligned()) << k.Name;  // by its corners, yet out of their order
        ASSERT_FALSE(KeepsCornerOrder(t)) << k.Name;
        const TBitmap out = Transformed(src, t, base, 60, m, mode);
        for (int y = 0; y < H; ++y)
          for (int x = 0; x < W; ++x) {
            const TPoint s = k.SourceOf(x, y);
            TPixel24 want = At(base, x, y);
            // Without a mask, byte 0 stands in, since it leaves the opacity unreduced. The mask is
            // looked up at the source position, so it turns along with the picture.
            const int mb = m ? At(*m, s.X, s.Y).B : 0;
            BlendPixelMaskedOpacity24(want, 60, mb, At(src, s.X, s.Y), mode);
            ASSERT_EQ(At(out, x, y), want) << k.Name << " mode " << int(mode) << " at " << x << "," << y;
          }
      }
}

TEST(BlendModes24, TransformQuarterTurnAndTranslation) {
  const TBitmap src = Numbered(6, 4, 10);
  // A quarter turn clockwise as seen: source (x, y) lands on (H - 1 - y, x).
  TAffineTransformation q;
  // The turn about the origin leaves part of the picture at negative coordinates; MoveToOrigin
  // brings its bounds back to (0, 0). Source (0, 0) then lands on (3, 0), and (5, 3) on (0, 5).
  q.SetSourceRect(Rect(0, 0, 6, 4));
  q.Rotate(0, 0, -90);
  q.MoveToOrigin();
  const TBitmap turned = Transformed(src, q, Filled(4, 6, clBlack), 100, nullptr, 0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(turned.GetPixel(3 - y, x), src.GetPixel(x, y)) << x << "," << y;

  // A translation is the same-size kernel at the moved corner.
  TAffineTransformation t;
  // The source rectangle's own corner counts: (1, 0) moved by (2, 1) gives the (3, 1) passed to
  // the region kernel below.
  t.SetSourceRect(Rect(1, 0, 5, 3));
  t.TranslateF(2, 1);
  const TBitmap moved = Transformed(src, t, Grey(9, 7, 90), 45, nullptr, 7);
  TBitmap want = Grey(9, 7, 90);
  BlendRegion24(src, Rect(1, 0, 5, 3), want, 3, 1, UnboundedRect, 45, nullptr, 7);
  EXPECT_TRUE(SamePixels(moved, want)) << FirstDifference(moved, want);

  // Axis-aligned scaling onto a zoomed Rect is the stretch kernel.
  TAffineTransformation s;
  // Doubling 6 x 4 gives 12 x 8, the size of the target rectangle, which only moves the result to
  // (2, 1).
  s.SetSourceRect(Rect(0, 0, 6, 4));
  s.Scale(2, 2);
  TBitmap a = Grey(20, 12, 90), b = a;
  TransformBlendRegion24(src, a, Rect(2, 1, 14, 9), UnboundedRect, s, 100, nullptr, 5);
  StretchBlendRegion24(src, Rect(0, 0, 6, 4), b, Rect(2, 1, 14, 9), UnboundedRect, 100, nullptr, 5);
  EXPECT_TRUE(SamePixels(a, b)) << FirstDifference(a, b);
}

TEST(BlendModes24, TransformZoomedHalfTurnAndDegenerateCases) {
  const TBitmap src = Numbered(4, 3, 60);
  TAffineTransformation t;
  t.SetSourceRect(Rect(0, 0, 4, 3));
  t.Rotate(2, 1.5, 180);
  // Drawn at zoom 2 onto (10, 10)-(18, 16): each source pixel becomes a 2 x 2 block.
  TBitmap dst = Filled(20, 20, clBlack);
  TransformBlendRegion24(src, dst, Rect(10, 10, 18, 16), UnboundedRect, t, 100, nullptr, 0);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(dst.GetPixel(10 + x, 10 + y), src.GetPixel(3 - x / 2, 2 - y / 2)) << x << "," << y;
  // One pixel left of the rectangle and one on its excluded right edge: sampling must not spill
  // over either side.
  EXPECT_EQ(dst.GetPixel(9, 10), clBlack);
  EXPECT_EQ(dst.GetPixel(18, 15), clBlack);

  const TBitmap before = Grey(8, 8, 77);
  // Draws on a fresh copy each time, so a case that wrongly paints cannot hide a later one.
  auto unchanged = [&](TTransformation& tr, TRect r, TRect clip, int opacity) {
    TBitmap d = before;
    TransformBlendRegion24(src, d, r, clip, tr, opacity, nullptr, 0);
    return SamePixels(d, before);
  };
  // With all heights scaled to 0 the mapping cannot be inverted, so no source position exists for
  // a target pixel. The rotation then tilts the remaining line off the axes.
  TAffineTransformation flat;  // collapses the plane
  flat.SetSourceRect(Rect(0, 0, 4, 3));
  flat.Scale(1, 0);
  flat.Rotate(0, 0, 30);
  EXPECT_TRUE(unchanged(flat, Rect(0, 0, 8, 8), UnboundedRect, 100));
  // A valid rotation, so only the arguments can stop the drawing: zero opacity, a target rectangle
  // without width, and a clip that misses it.
  TAffineTransformation rot;
  rot.SetSourceRect(Rect(0, 0, 4, 3));
  rot.Rotate(0, 0, 30);
  EXPECT_TRUE(unchanged(rot, Rect(0, 0, 8, 8), UnboundedRect, 0));
  EXPECT_TRUE(unchanged(rot, Rect(0, 0, 0, 8), UnboundedRect, 100));
  EXPECT_TRUE(unchanged(rot, Rect(0, 0, 8, 8), Rect(20, 20, 30, 30), 100));
  // Left equals Right, so the source rectangle holds no pixels to sample.
  TAffineTransformation none;
  none.SetSourceRect(Rect(2, 2, 2, 5));
  EXPECT_TRUE(unchanged(none, Rect(0, 0, 8, 8), UnboundedRect, 100));
}

TEST(BlendModes24, ProjectiveTransformStaysInsideItsQuad) {
  const TBitmap src = Grey(10, 10, 0);
  TProjectiveTransformation t;
  t.SetSourceRect(Rect(0, 0, 10, 10));
  // The left edge runs from x = 4 at the top to 0 at the bottom, so at row 11 it lies near 4 - 11
  // / 3 = 0.3. Pixel (1, 11) is therefore inside, while (0, 0) and (19, 0) fall beside the
  // narrower top.
  t.SetTopLeft({4, 0});
  t.SetTopRight({16, 0});
  t.SetBottomRight({20, 12});
  t.SetBottomLeft({0, 12});
  TBitmap dst = Grey(20, 12, 200);
  TransformBlendRegion24(src, dst, Rect(0, 0, 20, 12), UnboundedRect, t, 100, nullptr, 0);
  EXPECT_EQ(At(dst, 10, 6).G, 0);   // centre
  EXPECT_EQ(At(dst, 0, 0).G, 200);  // outside the trapezoid
  EXPECT_EQ(At(dst, 19, 0).G, 200);
  EXPECT_EQ(At(dst, 1, 11).G, 0);
}

TEST(BlendModes24, ColorRect) {
  struct TCase {
    int Opacity;
    TBlendMode Mode;
    int Expected;  // on a destination of 100 with the colour 200
  };
  // Unlike in the region kernel, a negative opacity draws here, pushing away from the blend: mode
  // 6 gives 200 * 100 / 256 = 78, a change of -22, so -100 yields 122 and 50 yields 89. An opacity
  // of 150 acts as 100.
  const TCase cases[] = {
      {100, 0, 200}, {150, 0, 200}, {50, 0, 150}, {0, 0, 100}, {-100, 0, 0}, {-150, 0, 0},
      {-50, 0, 50},  {100, 6, 78},  {50, 6, 89},  {-100, 6, 122}, {100, 2, 100},
  };
  for (const TCase& k : cases) {
    TBitmap dst = Grey(5, 4, 100);
    // The rectangle reaches past the right edge and is cut there. Pixel (4, 2) is the last one
    // painted; column 0 and row 3 lie outside, as the bottom edge is excluded.
    BlendColorRect24(RGB(200, 200, 200), k.Opacity, dst, k.Mode, Rect(1, 1, 9, 3));
    EXPECT_EQ(At(dst, 4, 2), Px(k.Expected, k.Expected, k.Expected))
        << "opacity " << k.Opacity << " mode " << int(k.Mode) << ": " << Str(At(dst, 4, 2));
    EXPECT_EQ(At(dst, 0, 1).G, 100);
    EXPECT_EQ(At(dst, 1, 3).G, 100);
  }
  // Channels apart: the colour is an Overview colour (0x00BBGGRR).
  TBitmap dst = Grey(2, 2, 100);
  BlendColorRect24(RGB(10, 20, 30), 100, dst, 0, UnboundedRect);
  EXPECT_EQ(At(dst, 1, 1), Px(30, 20, 10));
}

TEST(BlendModes24, KernelsAgreeWithThePixelOperationsOnWideRows) {
  const int W = 37, H = 4;
  const TBitmap src = Numbered(W, H, 11);
  TBitmap mask(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      // The steps 53 and 97 spread the mask over the byte range, and no value repeats within a
      // row, so a mask read one column off is likely to change the result.
      const int v = (x * 53 + y * 97) % 256;
      mask.SetPixel(x, y, RGB(v, v, v));
    }
  const TBitmap base = Numbered(W, H, 170), stretchedBase = Numbered(2 * W, H, 170);
  for (TBlendMode mode = 0; mode <= 11; ++mode) {
    // Mode 1 would consume different random draws in the kernel and in the pixel function, so the
    // two could not be compared.
    if (mode == 1) continue;  // random
    for (int opacity : {100, 63, 1})
      for (const TBitmap* m : {static_cast<const TBitmap*>(nullptr), static_cast<const TBitmap*>(&mask)}) {
        TBitmap region = base, stretched = stretchedBase;
        BlendRegion24(src, UnboundedRect, region, 0, 0, UnboundedRect, opacity, m, mode);
        StretchBlendRegion24(src, UnboundedRect, stretched, Rect(0, 0, 2 * W, H), UnboundedRect, opacity, m, mode);
        for (int y = 0; y < H; ++y)
          for (int x = 0; x < W; ++x) {
            TPixel24 want = At(base, x, y);
            const TPixel24 s = At(src, x, y);
            // Picks the pixel operation that matches the arguments: opacity alone, mask alone at
            // full opacity, or both. The kernels must give exactly the same rounding as these, in
            // each of the tested combinations.
            if (m == nullptr) BlendPixelOpacity24(want, opacity, s, mode);
            else if (opacity == 100) BlendPixelMasked24(want, At(mask, x, y).B, s, mode);
            else BlendPixelMaskedOpacity24(want, opacity, At(mask, x, y).B, s, mode);
            ASSERT_EQ(At(region, x, y), want) << "mode " << int(mode) << " opacity " << opacity << " at " << x;
            // Only the width is doubled, so columns 2 * x and 2 * x + 1 both sample source column
            // x. The right one of the pair is checked, over the wide base's own pixel there.
            TPixel24 under = At(stretchedBase, 2 * x + 1, y);
            if (m == nullptr) BlendPixelOpacity24(under, opacity, s, mode);
            else if (opacity == 100) BlendPixelMasked24(under, At(mask, x, y).B, s, mode);
            else BlendPixelMaskedOpacity24(under, opacity, At(mask, x, y).B, s, mode);
            ASSERT_EQ(At(stretched, 2 * x + 1, y), under) << "stretch mode " << int(mode) << " at " << x;
          }
      }
  }
}
