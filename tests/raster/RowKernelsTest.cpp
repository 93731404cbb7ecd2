// The paste, blend and stretch kernels that mix whole rows at once, against
// the one-pixel rules applied pixel by pixel: random pictures, odd sizes,
// placements that clip, masks of 0, 255 and partial runs.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "RasterTestUtil.h"
#include "raster/composite/BlendModes24.h"
#include "raster/composite/LayerDraw24.h"
#include "raster/pixels/BmpData24.h"
#include "raster/pixels/Paste24.h"
#include "raster/pixels/RectUtils.h"
#include "raster/resample/ScaledPaste24.h"

using namespace rastertest;

namespace {

// Neither At nor Put checks its position; the callers clip or clamp the coordinates first.
TPixel24 At(const TBitmap& b, int x, int y) { return ReadPixel24(b.ScanLine(y), x); }
void Put(TBitmap& b, int x, int y, TPixel24 p) { WritePixel24(b.ScanLine(y), x, p); }

// Widths around the block and chunk sizes of the row kernels.
const int Widths[] = {1, 2, 5, 15, 16, 17, 31, 32, 33, 47, 63, 64, 65, 100, 129, 200, 257};
// 100 is a case of its own: the masked kernels and rules then switch to the variants that take no
// opacity.
const int Opacities[] = {100, 99, 63, 50, 1};
const TBlendMode Modes[] = {0, 2, 3, 4, 5, 6, 7, 8};

// The source's pixel (sx, sy) mixed into the destination's (x, y) by the rule.
using TRule = std::function<void(TPixel24& d, TPixel24 s, const TBitmap* mask, int sx, int sy)>;

// A masked rule leaves the pixels the mask does not reach alone.
TRule Masked(std::function<void(TPixel24&, TPixel24, int)> f) {
  return [f](TPixel24& d, TPixel24 s, const TBitmap* m, int sx, int sy) {
    // A mask may be smaller than the source. Source pixels beyond its right or bottom edge count
    // as not reached, and this test has to come before the mask's row is read.
    if (sx >= m->Width() || sy >= m->Height()) return;
    // The first byte of the mask's pixel decides. The scale is inverted: 0 lets the source through
    // and 255 keeps the destination.
    const int mb = m->ScanLine(sy)[3 * sx];
    if (mb != 255) f(d, s, mb);
  };
}

// The source whole with its top-left corner on (X, Y), pixel by pixel.
TBitmap PastedByPixels(const TBitmap& dst, const TBitmap& src, const TBitmap* mask, int X, int Y, const TRule& rule) {
  TBitmap out = dst;
  for (int y = 0; y < src.Height(); ++y)
    for (int x = 0; x < src.Width(); ++x) {
      const int dx = X + x, dy = Y + y;
      // Clipping is done by skipping, so a picture placed wholly outside leaves the copy as it
      // was.
      if (dx < 0 || dy < 0 || dx >= dst.Width() || dy >= dst.Height()) continue;
      // Reading from the copy equals reading from dst, since no destination pixel is visited
      // twice.
      TPixel24 p = At(out, dx, dy);
      rule(p, At(src, x, y), mask, x, y);
      Put(out, dx, dy, p);
    }
  return out;
}

// The source whole onto DestRect by the nearest-neighbour rule of the stretch
// kernels: source column trunc((x - Left) / scale), at most the last one.
TBitmap StretchedByPixels(const TBitmap& dst, const TBitmap& src, const TBitmap* mask, TRect DR, const TRule& rule) {
  TBitmap out = dst;
  // The scale comes from the whole of DR, before clipping. Cutting the rectangle at the
  // destination's edge therefore doesn't shift which source pixel a given x samples. Source and DR
  // must not be empty, as the scale is a divisor below.
  const double sx = double(DR.Width()) / src.Width(), sy = double(DR.Height()) / src.Height();
  for (int y = std::max(DR.Top, 0); y < std::min(DR.Bottom, dst.Height()); ++y)
    for (int x = std::max(DR.Left, 0); x < std::min(DR.Right, dst.Width()); ++x) {
      // The loop starts at DR.Left or later, so the quotient isn't negative and truncation rounds
      // down. With 17 columns onto 39 the scale is 2.294, and x - Left = 38 gives 16.56, column
      // 16. Multiplying by an inverse scale instead could truncate to another column where the
      // quotient is close to a whole number.
      const int c = std::min(int((x - DR.Left) / sx), src.Width() - 1);
      const int r = std::min(int((y - DR.Top) / sy), src.Height() - 1);
      TPixel24 p = At(out, x, y);
      rule(p, At(src, c, r), mask, c, r);
      Put(out, x, y, p);
    }
  return out;
}

// One kernel at one setting. Paste and Stretch call the row kernels, while Rule is the one-pixel
// counterpart that the reference functions apply. UsesMask tells the tests whether to hand over a
// mask and whether to repeat the case with the small one.
struct TKernelCase {
  std::string Name;
  bool UsesMask;
  std::function<void(const TBitmap& src, const TBitmap* mask, TBitmap& dst, int X, int Y)> Paste;
  std::function<void(const TBitmap& src, const TBitmap* mask, TBitmap& dst, TRect DR)> Stretch;
  TRule Rule;
};

// Builds 18 cases for each opacity: plain and masked mixing, then each of the 8 modes without and
// with a mask, 90 in all. The lambdas capture op and mode by value because they are called after
// the loops have ended.
std::vector<TKernelCase> KernelCases() {
  std::vector<TKernelCase> cases;
  for (int op : Opacities) {
    const std::string o = " opacity " + std::to_string(op);
    cases.push_back({"opacity" + o, false,
                     [op](const TBitmap& s, const TBitmap*, TBitmap& d, int X, int Y) {
                       PasteRegionOpacity24(s, UnboundedRect, d, X, Y, UnboundedRect, op);
                     },
                     [op](const TBitmap& s, const TBitmap*, TBitmap& d, TRect DR) {
                       StretchRegionOpacity24(s, UnboundedRect, d, DR, UnboundedRect, op);
                     },
                     [op](TPixel24& d, TPixel24 s, const TBitmap*, int, int) { MixPixel24(d, op, s); }});
    cases.push_back({"masked" + o, true,
                     [op](const TBitmap& s, const TBitmap* m, TBitmap& d, int X, int Y) {
                       // Kernel and rule must branch alike here: at 100 both sides use the form
                       // without an opacity, below it the form with one.
                       if (op == 100) PasteRegionMasked24(s, UnboundedRect, d, X, Y, UnboundedRect, m);
                       else PasteRegionMaskedOpacity24(s, UnboundedRect, d, X, Y, UnboundedRect, op, m);
                     },
                     [op](const TBitmap& s, const TBitmap* m, TBitmap& d, TRect DR) {
                       if (op == 100) StretchRegionMasked24(s, UnboundedRect, d, DR, UnboundedRect, m);
                       else StretchRegionMaskedOpacity24(s, UnboundedRect, d, DR, UnboundedRect, op, m);
                     },
                     Masked([op](TPixel24& d, TPixel24 s, int mb) {
                       if (op == 100) MixPixelMask24(d, mb, s);
                       else MixPixelMaskOpacity24(d, op, mb, s);
                     })});
    for (TBlendMode mode : Modes) {
      const std::string n = "blend " + std::to_string(mode) + o;
      cases.push_back({n, false,
                       [op, mode](const TBitmap& s, const TBitmap*, TBitmap& d, int X, int Y) {
                         BlendRegion24(s, UnboundedRect, d, X, Y, UnboundedRect, op, nullptr, mode);
                       },
                       [op, mode](const TBitmap& s, const TBitmap*, TBitmap& d, TRect DR) {
                         StretchBlendRegion24(s, GraphicRect(s), d, DR, UnboundedRect, op, nullptr, mode);
                       },
                       [op, mode](TPixel24& d, TPixel24 s, const TBitmap*, int, int) {
                         // Without a mask the rule has no separate form for 100; the opacity is
                         // passed through at each setting.
                         BlendPixelOpacity24(d, op, s, mode);
                       }});
      cases.push_back({"masked " + n, true,
                       [op, mode](const TBitmap& s, const TBitmap* m, TBitmap& d, int X, int Y) {
                         BlendRegion24(s, UnboundedRect, d, X, Y, UnboundedRect, op, m, mode);
                       },
                       [op, mode](const TBitmap& s, const TBitmap* m, TBitmap& d, TRect DR) {
                         StretchBlendRegion24(s, GraphicRect(s), d, DR, UnboundedRect, op, m, mode);
                       },
                       Masked([op, mode](TPixel24& d, TPixel24 s, int mb) {
                         if (op == 100) BlendPixelMasked24(d, mb, s, mode);
                         else BlendPixelMaskedOpacity24(d, op, mb, s, mode);
                       })});
    }
  }
  return cases;
}

}  // namespace

TEST(RowKernels, PastesEqualThePixelRules) {
  const std::vector<TKernelCase> cases = KernelCases();
  // The fixed start makes each run use the same pictures, and stepping the seed gives each picture
  // noise of its own.
  uint32_t seed = 7;
  for (int w : Widths) {
    const int h = 3;
    const TBitmap src = Noisy(w, h, seed++), dst = Noisy(w + 3, h + 1, seed++);
    const TBitmap mask = RunMask(w, h, seed++);
    // A mask narrower and shorter than the source limits the paste.
    const TBitmap small = RunMask(std::max(w - 3, 1), h - 1, seed++);
    // The destination is w + 3 by 4. The first place fits whole, the second loses three columns on
    // the left, and the third loses the top row and one column on the right. For widths 1 and 2
    // the second place misses the destination altogether, so nothing may be drawn.
    const struct {
      int X, Y;
    } places[] = {{0, 0}, {-3, 1}, {4, -1}};
    for (const TKernelCase& c : cases)
      for (const auto& at : places)
        for (const TBitmap* m : {&mask, &small}) {
          // An unmasked kernel would only repeat itself with the second mask.
          if (!c.UsesMask && m == &small) continue;
          TBitmap got = dst;
          c.Paste(src, c.UsesMask ? m : nullptr, got, at.X, at.Y);
          // The reference gets m even for unmasked cases, whose rules ignore it.
          const TBitmap want = PastedByPixels(dst, src, m, at.X, at.Y, c.Rule);
          ASSERT_TRUE(SamePixels(got, want)) << c.Name << ", width " << w << " at " << at.X << "," << at.Y
                                             << (m == &small ? ", small mask" : "") << ": "
                                             << FirstDifference(got, want);
        }
  }
}

TEST(RowKernels, StretchesEqualThePixelRules) {
  const std::vector<TKernelCase> cases = KernelCases();
  uint32_t seed = 99;
  for (int w : {17, 64, 65, 129, 257}) {
    const int h = 9;
    const TBitmap src = Noisy(w, h, seed++), mask = RunMask(w, h, seed++);
    // The five rightmost columns and two bottom rows of the source lie outside this mask, so
    // target pixels that sample them must keep their value.
    const TBitmap small = RunMask(w - 5, h - 2, seed++);
    // Reduced, enlarged, and reduced past the destination's left and right edges.
    const TRect rects[] = {TRect(1, 0, 1 + w * 3 / 8, h / 2), TRect(0, 1, 2 * w + 5, 2 * h),
                           TRect(-w / 5, 0, w - 7, h)};
    for (const TKernelCase& c : cases)
      for (const TRect& r : rects)
        for (const TBitmap* m : {&mask, &small}) {
          if (!c.UsesMask && m == &small) continue;
          // The destination ends three columns short of the rectangle, so the right edge cuts each
          // stretch. For w = 64 the third rectangle runs from -12 to 57 over 54 columns: 12 are
          // lost on the left and 3 on the right. The seed stays put here, so the kernels all meet
          // the same noise for a given rectangle.
          const TBitmap dst = Noisy(std::max(r.Right - 3, 1), r.Bottom, seed);
          TBitmap got = dst;
          c.Stretch(src, c.UsesMask ? m : nullptr, got, r);
          const TBitmap want = StretchedByPixels(dst, src, m, r, c.Rule);
          ASSERT_TRUE(SamePixels(got, want)) << c.Name << ", width " << w << " onto " << r.Left << "," << r.Top
                                             << "-" << r.Right << "," << r.Bottom
                                             << (m == &small ? ", small mask" : "") << ": "
                                             << FirstDifference(got, want);
        }
  }
}

// The shadow drawn through its mask: the colour at Percent x w div 255
// percent, w = 255 - shadow byte, times layer byte div 255 under the layer
// (no layer mask: opaque), at the view's scale or reduced.
TEST(RowKernels, ShadowMaskEqualsThePixelRule) {
  uint32_t seed = 5;
  for (int w : {9, 64, 65, 150}) {
    const int h = 7;
    const TBitmap shadow = RunMask(w + 6, h + 6, seed++), layerMask = RunMask(w, h, seed++);
    for (const bool reduced : {false, true})
      for (const TBitmap* lm : {&layerMask, static_cast<const TBitmap*>(nullptr)})
        for (int percent : {1, 37, 80, 100, 170, 255}) {
          // The product wraps as unsigned arithmetic and the low 24 bits are kept; the seed moves
          // on with each pass, and the colour with it.
          const TColor colour = TColor(seed * 2654435761u) & 0xFFFFFF;
          const TBitmap dst = Noisy(w + 12, h + 12, seed++);
          // The shadow's rectangle and the layer's within the view, then an
          // update that cuts both.
          const int sw = reduced ? (w + 6) / 2 : w + 6, sh = reduced ? (h + 6) / 2 : h + 6;
          const TRect shadowView = Bounds(2, 3, sw, sh);
          const TRect layerView = Bounds(1, 1, reduced ? w / 2 : w, reduced ? h / 2 : h);
          // At full size this takes one column off the shadow on the left, one on the right and
          // one row at the bottom.
          const TRect update(3, 2, w + 7, h + 8);
          TBitmap got = dst;
          // An empty picture in place of the layer's mask stands for an opaque layer.
          DrawShadowMask(lm ? *lm : TBitmap(), shadow, got, layerView, shadowView, update, colour, percent);
          TBitmap want = dst;
          const double ssx = double(sw) / shadow.Width(), ssy = double(sh) / shadow.Height();
          // The size of layerMask serves both runs; without a mask the scale is computed but has
          // no effect on the weight.
          const double lsx = double(layerView.Width()) / layerMask.Width(),
                       lsy = double(layerView.Height()) / layerMask.Height();
          TRect area;
          IntersectRect(area, update, shadowView);
          for (int y = area.Top; y < area.Bottom; ++y)
            for (int x = area.Left; x < area.Right; ++x) {
              const int c = std::min(int((x - shadowView.Left) / ssx), shadow.Width() - 1);
              const int r = std::min(int((y - shadowView.Top) / ssy), shadow.Height() - 1);
              const int sv = shadow.ScanLine(r)[3 * c];
              if (sv == 255) continue;
              int weight = 255 - sv;
              if (PtInRect(layerView, Point(x, y))) {
                const int lc = std::min(int((x - layerView.Left) / lsx), layerMask.Width() - 1);
                const int lr = std::min(int((y - layerView.Top) / lsy), layerMask.Height() - 1);
                // The layer's byte is inverted too: 0 is opaque and hides the shadow, 255 lets all
                // of it through. Outside layerView the weight stays whole.
                weight = weight * (lm ? lm->ScanLine(lr)[3 * lc] : 0) / 255;
              }
              TPixel24 p = At(want, x, y);
              // Both divisions truncate, one after the other. Shadow byte 55 gives weight 200,
              // layer byte 100 makes it 200 * 100 / 255 = 78, and at 80 percent the opacity is 80
              // * 78 / 255 = 24. Percents 170 and 255 can take it above 100, and the kernel has to
              // agree with the rule there as well.
              MixPixel24(p, percent * weight / 255, ColorToPixel24(colour));
              Put(want, x, y, p);
            }
          ASSERT_TRUE(SamePixels(got, want)) << "width " << w << (reduced ? " reduced" : "")
                                             << (lm ? "" : " no layer mask") << " percent " << percent << ": "
                                             << FirstDifference(got, want);
        }
  }
}
