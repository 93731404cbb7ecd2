// Distortions, mask operations, the zoomed view and colour mapping split their
// rows over the cores: on random pictures of odd sizes, the same bytes on one
// thread as on many.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ThreadsTestUtil.h"
#include "platform/Clock.h"
#include "platform/Canvas.h"
#include "raster/effects/ArtisticFilters24.h"
#include "raster/effects/Distortions24.h"
#include "raster/effects/GreyMasks24.h"
#include "raster/kernels/Filtres24.h"
#include "raster/pixels/ColorLookup.h"
#include "raster/pixels/ColorReduction.h"
#include "raster/pixels/Dither.h"
#include "raster/pixels/Paste24.h"
#include "raster/pixels/RectUtils.h"
#include "raster/resample/ImgZoom.h"

using namespace rastertest;

namespace {

// Name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores. Make is run again for each thread count, so it has to build its picture from the
// same start every time and leave nothing behind.
struct TCoreCase {
  std::string Name;
  std::function<TBitmap()> Make;
};

// GoogleTest finds this by argument lookup when it prints a parameter; without it, a failure would
// show the raw bytes of the struct.
void PrintTo(const TCoreCase& c, std::ostream* os) { *os << c.Name; }

// The clock-seeded generator starts from the same seed while it lives.
struct FixedClock : TClock {
  explicit FixedClock(uint64_t t) : T(t) {}
  uint64_t Milliseconds() override { return T; }
  uint64_t T;
  // Declared after T on purpose. Members are built in order and destroyed in reverse, so the clock
  // is installed once T has its value and removed before T goes away.
  TScopedClock Install{this};
};

// Built on first use and then shared by the cases, so a case that changes the picture works on a
// copy. Its 257 rows do not divide evenly over 2, 4 or 8 threads, which makes the bands unequal.
const TBitmap& Photo() {
  static const TBitmap p = Noisy(331, 257, 21);
  return p;
}

// Random grey levels with wide areas of 0 and of 255 between them.
TBitmap GreyMask(int W, int H, uint32_t Seed) {
  TBitmap m = Noisy(W, H, Seed);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      uint8_t* p = m.ScanLine(y) + 3 * x;
      // The test for 0 comes first, so it wins where both patterns apply. In row 0, x = 0 gives 0;
      // x = 15 gives 15 / 9 = 1 and then 15 / 5 = 3, hence 255; x = 9 fails both tests and keeps
      // its random level. The three channels then get the same value.
      const int v = (x / 9 + y / 7) % 3 == 0 ? 0 : (x / 5 + y / 11) % 3 == 0 ? 255 : p[0];
      p[0] = p[1] = p[2] = uint8_t(v);
    }
  return m;
}

const TBitmap& Mask() {
  static const TBitmap m = GreyMask(331, 257, 22);
  return m;
}

// Source and target distinct, the target noisy, so that kept pixels and the
// target-following background show.
TBitmap Distorted(const std::function<void(const TBitmap&, TBitmap&)>& Fn) {
  TBitmap d = Noisy(331, 257, 23);
  Fn(Photo(), d);
  return d;
}

// Works on a copy, since Mask() hands out the one shared picture and a change there would leak
// into the cases that follow.
TBitmap MaskAfter(const std::function<void(TBitmap&)>& Fn) {
  TBitmap m = Mask();
  Fn(m);
  return m;
}

TBitmap Zoomed(double Z, bool Halftone) {
  // The screen starts as noise and the drawing rectangle leaves a border of it free, so a stray
  // write outside the rectangle can show up in the comparison as well.
  TBitmap screen = Noisy(263, 187, 24);
  TRect drawn;
  DrawZoomed(Photo(), screen.Canvas(), TRect(3, 2, 260, 181), -17, -9, Z, true, Halftone, false, drawn);
  return screen;
}

// The indices of an 8-bit picture as grey levels of a 24-bit one.
TBitmap IndicesAsGrey(const TBitmap& Indexed) {
  // Expects one byte per pixel in the source. Comparing indices is stricter than comparing
  // colours: two palette entries of the same colour still count as different answers.
  TBitmap g(Indexed.Width(), Indexed.Height(), pf24bit);
  for (int y = 0; y < g.Height(); ++y)
    for (int x = 0; x < g.Width(); ++x) {
      const uint8_t v = Indexed.ScanLine(y)[x];
      g.SetPixel(x, y, RGB(v, v, v));
    }
  return g;
}

// A palette of random colours: colours that share a cache key then differ in
// their nearest entry, so the answer kept for a key depends on which comes first.
TPaletteEntries RandomPalette(int Count) {
  // One row of noise supplies three bytes per entry. The seed is fixed, so each call with the same
  // count gives the same palette, and separate runs can be compared.
  const TBitmap n = Noisy(Count, 1, 25);
  TPaletteEntries p(static_cast<size_t>(Count));
  for (int i = 0; i < Count; ++i) {
    const uint8_t* q = n.ScanLine(0) + 3 * i;
    p[size_t(i)] = TRGBQuad{q[0], q[1], q[2], 0};
  }
  return p;
}

// Quantises a fresh copy to a given palette of 200 entries, so what is compared is the mapping
// alone and not the building of a palette.
TBitmap Mapped(int Method) {
  TBitmap copy = Photo();
  return IndicesAsGrey(QuantizeBitmap(copy, Method, 0, RandomPalette(200), 8));
}

// The palette as a row of pixels.
TBitmap PaletteRow(const TPaletteEntries& Palette) {
  // An empty palette still gives a picture one pixel wide. Otherwise the width is the number of
  // entries and the position is the index, so a different count or order fails the comparison too.
  TBitmap row(std::max<int>(1, int(Palette.size())), 1, pf24bit);
  for (size_t i = 0; i < Palette.size(); ++i) {
    uint8_t* p = row.ScanLine(0) + 3 * i;
    p[0] = Palette[i].rgbBlue;
    p[1] = Palette[i].rgbGreen;
    p[2] = Palette[i].rgbRed;
  }
  return row;
}

// Channels cut to their top Bits bits: colours recur all over the picture.
TBitmap Posterised(int Bits) {
  TBitmap b = Photo();
  // With 4 bits the mask is 0xF0, with 2 bits 0xC0; the cast drops what the shift pushed above the
  // low byte. Two bits leave 4 levels per channel, so at most 64 colours, fewer than the 256 that
  // one octree case asks for.
  const uint8_t keep = uint8_t(0xFF << (8 - Bits));
  // Stops after 3 bytes per pixel, so padding at the end of a row is never touched.
  for (int y = 0; y < b.Height(); ++y)
    for (uint8_t *p = b.ScanLine(y), *end = p + 3 * b.Width(); p < end; ++p) *p &= keep;
  return b;
}

// Takes the picture by value, so the palette builder gets a copy of its own and the shared photo
// stays as it is.
TBitmap OptimisedPalette(TBitmap Picture, int Colors, int ColorBits, bool KeepSystemColors) {
  return PaletteRow(BuildOptimizedPalette(Picture, Colors, ColorBits, KeepSystemColors));
}

std::vector<TCoreCase> Cases() {
  // Its distance from each edge is different (3, 5, 13 and 7), so a kernel that mixes up its sides
  // or ignores the rectangle writes other pixels. The lambdas capture it by value because they run
  // after this function has returned.
  const TRect inner(3, 5, 318, 250);
  // Cases that pass one bitmap as both source and target are the most sensitive to threading: a
  // row one thread reads may be a row another has already written, so the result must not depend
  // on the order of the bands. Others aim at the limits of the split, such as mosaic cells of 300
  // pixels over a rectangle of only 237 rows.
  return {
      {"TrapezeFollow", [=] { return Distorted([=](const TBitmap& s, TBitmap& d) { TransformTrapeze(s, d, clNone, 0.6, 1.3, 1.1, 0.4, inner, 2); }); }},
      {"TrapezeBackground", [] { return Distorted([](const TBitmap& s, TBitmap& d) { TransformTrapeze(s, d, clTeal, 1.4, 0.5, 0.7, 1, UnboundedRect, 1); }); }},
      {"Skew", [] { TBitmap d; TransformSkewTo(Photo(), d, clMaroon, 0.3, -0.2, 4); return d; }},
      {"EllipseFollow", [=] { return Distorted([=](const TBitmap& s, TBitmap& d) { TransformEllipse(s, d, clNone, inner, 2); }); }},
      {"Twirl", [] { return Distorted([](const TBitmap& s, TBitmap& d) { TransformTwirl(s, d, clYellow, 3, UnboundedRect, 1); }); }},
      {"LensKeep", [=] { return Distorted([=](const TBitmap& s, TBitmap& d) { TransformLens(s, d, clNone, 0.45, inner, 3); }); }},
      {"LensBackground", [] { return Distorted([](const TBitmap& s, TBitmap& d) { TransformLens(s, d, clBlue, 0.3, UnboundedRect, 0); }); }},
      {"RippleVertical", [] { return Distorted([](const TBitmap& s, TBitmap& d) { TransformRippleTo(s, d, 13, 5, true, UnboundedRect); }); }},
      {"RippleInPlace", [=] { TBitmap b = Photo(); TransformRipple(b, 9, 7, false, inner); return b; }},
      {"Reflection", [] { return Distorted([](const TBitmap& s, TBitmap& d) { TransformReflection(s, d, 2, 7, clGreen, TRect(0, 40, 331, 257)); }); }},
      {"GrowByOne", [] { return MaskAfter([](TBitmap& m) { GrowShrinkMask(m, 1, UnboundedRect); }); }},
      {"ShrinkByOneRect", [=] { return MaskAfter([=](TBitmap& m) { GrowShrinkMask(m, -1, inner); }); }},
      {"GrowBy7", [] { return MaskAfter([](TBitmap& m) { GrowShrinkMask(m, 7, UnboundedRect); }); }},
      {"ShrinkBy4Rect", [=] { return MaskAfter([=](TBitmap& m) { GrowShrinkMask(m, -4, inner); }); }},
      {"GrowBy60", [] { return MaskAfter([](TBitmap& m) { GrowShrinkMask(m, 60, UnboundedRect); }); }},
      {"StrokeEdge5", [] { TBitmap d = Noisy(331, 257, 32); StrokeMaskEdge24(Mask(), d, clLime, 5, 100, UnboundedRect); return d; }},
      {"StrokeEdge2Rect", [=] { TBitmap d = Noisy(331, 257, 33); StrokeMaskEdge24(Mask(), d, clRed, 2, 30, inner); return d; }},
      {"StrokeEdgeOnItself", [] { return MaskAfter([](TBitmap& m) { StrokeMaskEdge24(m, m, clWhite, 3, 60, UnboundedRect); }); }},
      {"MaxMask", [=] { TBitmap d = Noisy(331, 257, 40); MaxMask24(Mask(), d, -7, 11, inner); return d; }},
      {"MaxMaskOnItselfShifted", [] { return MaskAfter([](TBitmap& m) { MaxMask24(m, m, 3, 5, UnboundedRect); }); }},
      {"MaxMaskTiled", [=] { TBitmap d = Noisy(331, 257, 41); MaxMaskTiled24(GreyMask(37, 23, 42), d, 5, -9, inner); return d; }},
      {"AntialiasUnlimited", [] { return MaskAfter([](TBitmap& m) { AntialiasMask(m, UnboundedRect, -1); }); }},
      {"Antialias33Rect", [=] { return MaskAfter([=](TBitmap& m) { AntialiasMask(m, inner, 33); }); }},
      {"ZoomNearestDown", [] { return Zoomed(0.37, false); }},
      {"ZoomNearestUp", [] { return Zoomed(2.6, false); }},
      {"ZoomHalftoneDown", [] { return Zoomed(0.37, true); }},
      {"ZoomHalftoneSlight", [] { return Zoomed(0.93, true); }},
      {"MapFastLookup", [] { return Mapped(9); }},
      {"OctreeEveryColourDistinct", [] { return OptimisedPalette(Photo(), 256, 8, false); }},
      {"OctreeRecurringColours", [] { return OptimisedPalette(Posterised(4), 256, 8, false); }},
      {"OctreeFewColoursLeft", [] { return OptimisedPalette(Posterised(2), 256, 8, false); }},
      {"OctreeSystemColoursFiveBits", [] { return OptimisedPalette(Posterised(5), 100, 5, true); }},
      {"OctreeTwoColours", [] { return OptimisedPalette(Photo(), 2, 8, false); }},
      {"QuantizeOctreeFloydSteinberg", [] { TBitmap b = Posterised(6); return IndicesAsGrey(QuantizeBitmap(b, 7, 1, {}, 8)); }},
      {"MapColourCube", [] { return Mapped(6); }},
      {"MapGrey", [] { return Mapped(5); }},
      {"PasteOpacity", [] { TBitmap d = Noisy(331, 257, 26); PasteRegionOpacity24(Photo(), UnboundedRect, d, 4, -3, UnboundedRect, 37); return d; }},
      {"PasteOpacityOverlapping", [] { TBitmap b = Photo(); PasteRegionOpacity24(b, UnboundedRect, b, -5, 7, UnboundedRect, 61); return b; }},
      {"PasteMaskedOpacity", [=] { TBitmap d = Noisy(331, 257, 27); PasteRegionMaskedOpacity24(Photo(), UnboundedRect, d, 0, 0, inner, 80, &Mask()); return d; }},
      {"FillThroughMask", [] { TBitmap d = Noisy(331, 257, 28); FillThroughMask24(Mask(), UnboundedRect, d, 2, 1, UnboundedRect, clFuchsia, 70); return d; }},
      {"FillPatternMasked", [] { TBitmap d = Noisy(331, 257, 29); const TBitmap pat = Noisy(37, 23, 30); FillPatternMaskedOpacity24(pat, d, 5, 9, UnboundedRect, 66, &Mask()); return d; }},
      {"PasteCopy", [] { TBitmap d = Noisy(331, 257, 31); PasteRegion24(Photo(), TRect(3, 3, 320, 250), d, -2, 6, UnboundedRect); return d; }},
      {"Clouds", [=] {
         // Has to stand before FillClouds and live until it returns. Made inside the lambda, it is
         // installed anew for each run, so no run inherits a clock from the one before.
         FixedClock seed(91);  // the same map on both runs
         TBitmap b = Photo();
         FillClouds(b, clNavy, clYellow, inner);
         return b;
       }},
      {"Mosaic7Rect", [=] { TBitmap b = Photo(); Mosaic24(b, 7, inner); return b; }},
      {"Mosaic1", [] { TBitmap b = Photo(); Mosaic24(b, 1, UnboundedRect); return b; }},
      {"MosaicTallerThanPicture", [] { TBitmap b = Photo(); Mosaic24(b, 300, TRect(10, 20, 331, 257)); return b; }},
      {"TintLines", [=] { TBitmap b = Photo(); TintHorizontalLines24(b, 2, 3, clWhite, 33, inner); return b; }},
      {"TintLinesOverlapping", [=] { TBitmap b = Photo(); TintHorizontalLines24(b, 3, -1, clRed, 40, inner); return b; }},
      {"ContoursNet", [] { TBitmap b = Photo(); FiltreContoursNet(b, Photo(), UnboundedRect); return b; }},
      {"ContoursCouleurs", [=] { TBitmap b = Photo(); FiltreContoursCouleurs(b, Photo(), inner); return b; }},
      {"Verre", [] { TBitmap b = Photo(); FiltreVerre(b, Photo(), 6, UnboundedRect); return b; }},
  };
}

// Adds nothing of its own; TEST_P needs a fixture class that carries the parameter type.
class EveryCoreEffects : public testing::TestWithParam<TCoreCase> {};

}  // namespace

// Hands over the function and not a finished picture, because the kernel itself has to run under
// each thread count.
TEST_P(EveryCoreEffects, SameBytesOnOneThreadAndOnMany) { ExpectSameOnEveryCore(GetParam().Make); }

// The prefix puts these tests in the suite Kernels/EveryCoreEffects, apart from the plain TEST
// below that uses the same suite name. The lambda names each test after its case, so a failure
// points to the kernel and not to a number.
INSTANTIATE_TEST_SUITE_P(Kernels, EveryCoreEffects, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<TCoreCase>& i) { return i.param.Name; });

// Mapping to the nearest colour answers what a walk of the rows in their
// serpentine order answers, where the first colour met for a cache key decides
// that key: on many cores as on one.
TEST(EveryCoreEffects, NearestColourMappingMatchesTheWalkInOrder) {
  const TPaletteEntries palette = RandomPalette(200);
  TBitmap walked(Photo().Width(), Photo().Height(), pf8bit);
  {
    // The lookup carries the cache whose first answers are being tested, so the walk gets one of
    // its own. It is declared before the ditherer made from it and therefore outlives it.
    TFastColorLookup lookup(palette);
    const std::unique_ptr<TDitherEngine> nearest = CreateDitherer(0, Photo().Width(), lookup);
    for (int y = 0; y < Photo().Height(); ++y) {
      // DitherRow and StartNextRow have to alternate, one pair per row from top to bottom. The
      // order in which colours are met decides the cached answers, so another order could give
      // other indices.
      nearest->DitherRow(Photo().ScanLine(y), walked.ScanLine(y));
      nearest->StartNextRow();
    }
  }
  for (int threads : {1, ManyThreads()}) {
    // Holds for one pass of the loop only, so the next pass sets its own thread count from a
    // restored state.
    TScopedPixelThreads t(threads);
    TBitmap copy = Photo();
    // Ditherer 0 and the same palette as in the walk above; method 9 is the one the MapFastLookup
    // case uses.
    const TBitmap mapped = QuantizeBitmap(copy, 9, 0, palette, 8);
    EXPECT_TRUE(SamePixels(IndicesAsGrey(mapped), IndicesAsGrey(walked)))
        << threads << " threads: " << FirstDifference(IndicesAsGrey(mapped), IndicesAsGrey(walked));
  }
}
