// Every kernel that splits its rows over the cores gives, on random pictures of
// odd sizes, the same bytes on one thread as on many.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "ThreadsTestUtil.h"
#include "platform/Numerics.h"
#include "raster/kernels/Blur24.h"
#include "raster/composite/BlendModes24.h"
#include "raster/composite/LayerMerge24.h"
#include "raster/effects/GreyMasks24.h"
#include "raster/effects/RankFilters24.h"
#include "raster/kernels/Convolution.h"
#include "raster/kernels/Filtres24.h"
#include "raster/kernels/GBlur.h"
#include "raster/kernels/MatrixConst.h"
#include "raster/resample/Resample24.h"
#include "raster/resample/Rotation24.h"
#include "raster/resample/ScaledPaste24.h"
#include "raster/resample/Transformations.h"
#include "raster/pixels/RectUtils.h"

using namespace rastertest;

namespace {

// Make is a recipe, not a picture. The check runs it for one thread and for many, so each call has
// to build its bitmaps afresh and may not depend on what an earlier call left behind. A case that
// drew random numbers without first resetting the seed would differ between runs for reasons that
// have nothing to do with threads.
struct TCoreCase {
  std::string Name;
  std::function<TBitmap()> Make;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of TCoreCase. A failing case then prints its name instead of the raw bytes of the struct.
void PrintTo(const TCoreCase& c, std::ostream* os) { *os << c.Name; }

// Adapts filters that work in place: the bitmap comes in by value, so Fn changes a copy and the
// shared Photo() or Mask() keeps its pixels for the next run.
TBitmap In(TBitmap b, const std::function<void(TBitmap&)>& Fn) {
  Fn(b);
  return b;
}

const TBitmap& Photo() {  // random bytes, odd sizes
  // Built once, on first use, and const because many cases read it. 331 and 257 are both prime, so
  // no number of threads from 2 to 256 gets equal shares of the rows.
  static const TBitmap p = Noisy(331, 257, 7);
  return p;
}

const TBitmap& Mask() {
  static const TBitmap m = [] {
    TBitmap b = Noisy(331, 257, 8);
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x) {
        uint8_t* p = b.ScanLine(y) + 3 * x;
        // All three channels get one value, as a grey mask. The test for 7 comes first: column 5
        // becomes 0, column 7 becomes 255, and column 35, divisible by both, becomes 255. Other
        // columns keep their noise, so the extremes 0 and 255 appear in each row beside partial
        // values.
        p[1] = p[2] = p[0] = uint8_t(x % 7 == 0 ? 255 : x % 5 == 0 ? 0 : p[0]);
      }
    return b;
  }();
  return m;
}

// Mode is cast to the sampling mode; the cases pass 0, 1 and 2. The target starts as noise from a
// fixed seed, so a pixel the transformation does not write still has the same bytes in each run.
TBitmap Transformed(int Mode) {
  TBitmap d = Noisy(331, 257, 9);
  TAffineTransformation t;
  t.SetSourceRect(TRect(0, 0, 331, 257));
  // The centre is half of 331 by 257, so the picture turns about its own middle.
  t.Rotate(165.5, 128.5, 17);
  TransformBitmap(Photo(), d, t, TSamplingMode(Mode));
  return d;
}

// Only closures are built here. No picture is drawn until a case's Make runs, so listing the tests
// stays cheap.
std::vector<TCoreCase> Cases() {
  // Keeps clear of all four borders, so the cases that use it also show that a kernel splits a
  // part of the picture correctly. The lambdas that need it capture by value, because they outlive
  // this function.
  const TRect inner(3, 5, 318, 250);
  std::vector<TCoreCase> blends;
  // Three cases for each of 12 modes, 36 in all. Each lambda holds its own copy of mode; a
  // reference would dangle once the loop is over.
  for (int mode = 0; mode < 12; ++mode) {
    blends.push_back({"BlendMasked" + std::to_string(mode), [=] {
                        RandSeed = 77;  // the dissolve draws from it
                        TBitmap d = Noisy(331, 257, 10);
                        BlendRegion24(Photo(), UnboundedRect, d, 2, -3, UnboundedRect, 70, &Mask(), TBlendMode(mode));
                        return d;
                      }});
    blends.push_back({"BlendOpacity" + std::to_string(mode), [=] {
                        // Set inside the lambda, so that each run draws the same sequence. Set
                        // once outside, the second run would go on where the first stopped.
                        RandSeed = 77;
                        TBitmap d = Noisy(331, 257, 11);
                        BlendRegion24(Photo(), UnboundedRect, d, 0, 0, UnboundedRect, 40, nullptr, TBlendMode(mode));
                        return d;
                      }});
    blends.push_back({"MergeMasked" + std::to_string(mode), [=] {
                        RandSeed = 77;
                        // The merge writes to the target mask as well, so dm is a copy and the
                        // source mask passed beside it stays as it was.
                        TBitmap d = Noisy(331, 257, 12), dm = Mask();
                        MergeLayerRegionBlend(Photo(), &Mask(), UnboundedRect, TBlendMode(mode), d, &dm, 1, 1,
                                              UnboundedRect, 80);
                        // The colours and the target mask both count.
                        TBitmap both(331, 2 * 257);
                        for (int y = 0; y < 257; ++y) {
                          // 993 bytes are the pixels of one row. The padding behind them is not
                          // copied, so it cannot take part in the comparison.
                          std::memcpy(both.ScanLine(y), d.ScanLine(y), 3 * 331);
                          std::memcpy(both.ScanLine(257 + y), dm.ScanLine(y), 3 * 331);
                        }
                        return both;
                      }});
  }
  // In-place filters go through In; routines with a separate target start from a copy of the
  // photo, from seeded noise, or from an empty bitmap whose size sets the scale, such as 157 by
  // 101 for the reduction. Names hold only letters and digits, since GoogleTest accepts no minus
  // sign or dot in a test name, hence RotateMinus33Bicubic. They also have to be unique.
  std::vector<TCoreCase> all = {
      {"Gaussian5", [] { return In(Photo(), [](TBitmap& b) { GaussianBlur24(b, 5, UnboundedRect); }); }},
      {"Gaussian12Rect", [=] { return In(Photo(), [=](TBitmap& b) { GaussianBlur24(b, 12, inner); }); }},
      {"GaussianMask3", [] { return In(Photo(), [](TBitmap& b) { GaussianBlurMask(b, 3, UnboundedRect); }); }},
      {"Box5", [] { return In(Photo(), [](TBitmap& b) { BoxBlur24(b, 5, 5, UnboundedRect); }); }},
      {"Box1x40Rect", [=] { return In(Photo(), [=](TBitmap& b) { BoxBlur24(b, 1, 40, inner); }); }},
      {"Box7x0", [] { return In(Photo(), [](TBitmap& b) { BoxBlur24(b, 7, 0, UnboundedRect); }); }},
      {"Box0x3Thin", [] { return In(Noisy(5, 97, 3), [](TBitmap& b) { BoxBlur24(b, 0, 3, UnboundedRect); }); }},
      {"Radial", [] { TBitmap d(Photo()); RadialBlur24(Photo(), d, 4, UnboundedRect); return d; }},
      {"Circular", [] { TBitmap d(Photo()); CircularBlur24(Photo(), d, 3, UnboundedRect); return d; }},
      {"Line", [] { TBitmap d(Photo()); LineBlur24(Photo(), d, 6, 0.7, 0.3, UnboundedRect); return d; }},
      {"Sharpen3x3", [] { return In(Photo(), [](TBitmap& b) { ApplyFilterMatrix(b, MatrixFromKernel3x3(KernelSharpen), 100, 0, UnboundedRect); }); }},
      {"RadialSharpenThreshold", [=] { return In(Photo(), [=](TBitmap& b) { ApplyFilterMatrix(b, RadialSharpenMatrix(4, 0.3, 2), 70, 20, inner); }); }},
      {"ConvolveMixed", [] { return In(Photo(), [](TBitmap& b) { ConvolveRectMixed24(b, SharpenLevelMatrix(3), 160, UnboundedRect); }); }},
      {"Median3x3", [] { return In(Photo(), [](TBitmap& b) { MedianFilter24(b, 1, UnboundedRect); }); }},
      {"Median7x7Rect", [=] { return In(Photo(), [=](TBitmap& b) { MedianFilter24(b, 3, inner); }); }},
      {"Minimum", [] { return In(Photo(), [](TBitmap& b) { MinimumFilter24(b, 2, UnboundedRect); }); }},
      {"Maximum", [=] { return In(Photo(), [=](TBitmap& b) { MaximumFilter24(b, 4, inner); }); }},
      {"DenoiseMedian", [] { return In(Photo(), [](TBitmap& b) { DenoiseMedian24(b, 2, 80, 10, UnboundedRect); }); }},
      {"DenoiseMedianRGB", [] { return In(Photo(), [](TBitmap& b) { DenoiseMedianRGB24(b, 2, 120, 5, UnboundedRect); }); }},
      {"ResizeLanczosDown", [] { TBitmap d(157, 101); StretchFiltered(FilterLanczos3, Photo(), d, 3); return d; }},
      {"ResizeMitchellUp", [] { TBitmap d(700, 515); StretchFiltered(FilterMitchell, Photo(), d, 2); return d; }},
      {"Rotate17Bilinear", [] { TBitmap d; RotateBitmapTo(Photo(), d, true, 17, clWhite, 1); return d; }},
      {"RotateMinus33Bicubic", [] { TBitmap d; RotateBitmapTo(Photo(), d, true, -33.3, clNavy, 2); return d; }},
      {"Rotate200Nearest", [] { TBitmap d; RotateBitmapTo(Photo(), d, false, 200, clWhite, 0); return d; }},
      {"Greyscale", [=] { return In(Photo(), [=](TBitmap& b) { Grayscale24(b, inner); }); }},
      {"Saturation", [] { return In(Photo(), [](TBitmap& b) { SaturationRGB24(b, 30, -20, 70, UnboundedRect); }); }},
      {"ShiftHue", [] { return In(Photo(), [](TBitmap& b) { ShiftHue24(b, 100, UnboundedRect); }); }},
      {"Gamma", [] { return In(Photo(), [](TBitmap& b) { GammaRGB24(b, 0.7, 1.3, 2, UnboundedRect); }); }},
      {"StretchBilinear", [] { TBitmap d = Noisy(500, 420, 3); StretchRegionBilinear24(Photo(), TRect(5, 3, 300, 250), d, TRect(-7, 2, 488, 411), UnboundedRect); return d; }},
      {"StretchBicubic", [] { TBitmap d = Noisy(500, 420, 3); StretchRegionBicubic24(Photo(), TRect(5, 3, 300, 250), d, TRect(-7, 2, 488, 411), UnboundedRect); return d; }},
      {"StretchHalftone", [] { TBitmap d = Noisy(150, 120, 3); StretchRegionHalftone24(Photo(), UnboundedRect, d, TRect(1, 1, 149, 101), UnboundedRect); return d; }},
      {"StretchMaskedOpacity", [] { TBitmap d = Noisy(500, 420, 3); StretchRegionMaskedOpacity24(Photo(), UnboundedRect, d, TRect(0, 0, 500, 420), TRect(3, 3, 480, 400), 60, &Mask()); return d; }},
      {"SmoothMask", [] { return In(Mask(), [](TBitmap& b) { SmoothMask24(b, TRect(2, 1, 329, 256)); }); }},
      {"ColorSelectionMask", [] { TBitmap m = Mask(); ColorSelectionMask(Photo(), m, RGB(120, 130, 140), 60, true, UnboundedRect); return m; }},
      {"TransformBilinear", [] { return Transformed(1); }},
      {"TransformBicubic", [] { return Transformed(2); }},
      {"TransformNearest", [] { return Transformed(0); }},
  };
  all.insert(all.end(), blends.begin(), blends.end());
  return all;
}

class EveryCore : public testing::TestWithParam<TCoreCase> {};

}  // namespace

// The function itself is handed over, not its result, so that the kernel runs again under each
// thread setting.
TEST_P(EveryCore, SameBytesOnOneThreadAndOnMany) { ExpectSameOnEveryCore(GetParam().Make); }

// The last argument names each test after its case in place of a running index, so a single kernel
// can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Kernels, EveryCore, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<TCoreCase>& i) { return i.param.Name; });
