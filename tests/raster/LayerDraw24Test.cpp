/*
 * Tests how layers, adjustment layers, colour layers and layer shadows are drawn onto a 24-bit
 * destination. Most shadow tests draw the same thing two ways and demand equal pixels: whole
 * against banded, cached against fresh, zoomed against drawn directly at the small scale. In layer
 * and shadow masks 0 is opaque or full shadow and 255 is transparent or none, and an empty layer
 * mask stands for an opaque layer. A shadow's rectangle is computed first from the layer's;
 * PrepareLayerShadow then builds a part that DrawLayerShadowPart can draw band by band, while
 * DrawLayerShadow does the whole in one call.
 */
#include "raster/composite/LayerDraw24.h"

#include <gtest/gtest.h>

#include "RasterTestUtil.h"
#include "raster/kernels/Blur24.h"
#include "raster/kernels/Filtres24.h"
#include "raster/kernels/GBlur.h"
#include "raster/pixels/Paste24.h"
#include "raster/pixels/RectUtils.h"

using namespace rastertest;

TEST(LayerDraw24, AdjustmentAtHalfOpacityAppliesHalfTheSettings) {
  const TBitmap src = Numbered(16, 9, 40);
  struct Case {
    const char* what;
    TAdjustParams params;
    void (*expected)(TBitmap&);
  };
  TAdjustParams brightness, gamma, neutral, all;
  brightness.Brightness = 30;
  gamma.Gamma = 2.0;
  all.Contrast = -40;
  all.Saturation = 20;
  all.Hue = 90;
  // Opacity 50 moves each setting halfway to its neutral value. For brightness that is 0, so 30
  // becomes 15; for gamma it is 1, so 2.0 becomes 1.5 and not 1.0.
  const Case cases[] = {
      {"brightness 30 gives 15", brightness, [](TBitmap& b) { Brightness24(b, 15, UnboundedRect); }},
      {"gamma 2.0 gives 1.5", gamma, [](TBitmap& b) { Gamma24(b, 1.5, UnboundedRect); }},
      {"neutral does nothing", neutral, [](TBitmap&) {}},
      {"contrast, saturation, hue in order", all,
       [](TBitmap& b) {
         // The order is part of the expectation: each step rounds and clamps the output of the one
         // before, so another order can give other bytes.
         Contrast24(b, -20, UnboundedRect);
         Saturation24(b, 10, UnboundedRect);
         ShiftHue24(b, 45, UnboundedRect);
       }},
  };
  for (const Case& c : cases) {
    TBitmap got(src), want(src);
    DrawAdjustmentLayer(got, c.params, 50, UnboundedRect);
    c.expected(want);
    EXPECT_TRUE(SamePixels(got, want)) << c.what << ": " << FirstDifference(got, want);
  }
  TBitmap b(src);
  // The rectangle lies wholly outside the 16 x 9 bitmap, so nothing may change.
  DrawAdjustmentLayer(b, brightness, 50, TRect(20, 20, 30, 30));
  EXPECT_TRUE(SamePixels(b, src));
}

TEST(LayerDraw24, KeyColourIsSkippedOnlyInModeZero) {
  // One lime pixel in a red layer, with red as the key: lime shows that the layer was drawn, and
  // blue showing through elsewhere that the key was skipped.
  TBitmap layer = Filled(4, 4, clRed);
  layer.SetPixel(0, 0, clLime);
  layer.SetTransparent(true);
  layer.SetTransparentColor(clRed);
  const TBitmap base = Filled(8, 8, clBlue);
  {
    TBitmap d(base);
    DrawLayer(layer, d, 2, 2, UnboundedRect, 100, nullptr, 0);
    EXPECT_EQ(d.GetPixel(2, 2), clLime);
    EXPECT_EQ(d.GetPixel(3, 3), clBlue);
  }
  {
    TBitmap d(base);
    // Drawn at twice its size, layer pixel (0, 0) covers (0, 0) to (1, 1), so lime reaches (1, 1).
    // Pixel (5, 5) comes from a red one and is skipped.
    DrawLayerScaled(layer, d, TRect(0, 0, 8, 8), UnboundedRect, 100, nullptr, 0);
    EXPECT_EQ(d.GetPixel(1, 1), clLime);
    EXPECT_EQ(d.GetPixel(5, 5), clBlue);
  }
  {
    TBitmap d(base);
    DrawLayer(layer, d, 2, 2, UnboundedRect, 100, nullptr, 3);  // maximum
    // The maximum of red and blue per channel is fuchsia, so the red key pixel did take part.
    EXPECT_EQ(d.GetPixel(3, 3), clFuchsia);
  }
  {
    TBitmap d(base);
    TAffineTransformation t;
    t.SetSourceRect(TRect(0, 0, 4, 4));
    t.Translate(2, 2);
    // The transformed path ignores the key as well, even in mode 0: red lands on the blue base.
    DrawLayerTransformed(layer, d, TRect(2, 2, 6, 6), UnboundedRect, t, 100, nullptr, 0);
    EXPECT_EQ(d.GetPixel(3, 3), clRed);
  }
  {
    TBitmap d(base);
    // A mask of zeros makes the whole layer opaque, the red key pixels included.
    TBitmap mask = Grey(4, 4, 0);
    DrawLayer(layer, d, 2, 2, UnboundedRect, 100, &mask, 0);  // a mask takes over from the key
    EXPECT_EQ(d.GetPixel(3, 3), clRed);
  }
}

TEST(LayerDraw24, InvertedColourLayerTintsAwayFromItsColour) {
  const TBitmap src = Filled(3, 3, RGB(100, 100, 100));
  TBitmap toward(src), away(src);
  // Only red differs between the tint and the grey base, so the red channel alone tells the
  // direction: above 100 toward the colour, below 100 when inverted.
  DrawColorLayer(toward, RGB(200, 100, 100), 50, false, UnboundedRect, 0);
  DrawColorLayer(away, RGB(200, 100, 100), 50, true, UnboundedRect, 0);
  EXPECT_GT(GetRValue(toward.GetPixel(1, 1)), 100);
  EXPECT_LT(GetRValue(away.GetPixel(1, 1)), 100);
}

TEST(LayerDraw24, ShadowBlurOneIsTheMeanAndSixAGaussianOfThree) {
  // White is no shadow; the black 4 x 4 square in the middle gives the blur an edge on all four
  // sides.
  TBitmap m = Grey(12, 12, 255);
  for (int y = 4; y < 8; ++y)
    for (int x = 4; x < 8; ++x) m.SetPixel(x, y, clBlack);
  TBitmap a(m), b(m);
  BlurShadowMask(a, 1, UnboundedRect);
  BoxBlur3x3(b, UnboundedRect);
  EXPECT_TRUE(SamePixels(a, b));
  // Both copies are restored first, since the blurs work in place and the next comparison needs
  // the unblurred mask.
  a = m;
  b = m;
  BlurShadowMask(a, 6, UnboundedRect);
  GaussianBlurMask(b, 3, UnboundedRect);
  EXPECT_TRUE(SamePixels(a, b));
  a = m;
  BlurShadowMask(a, 0, UnboundedRect);
  EXPECT_TRUE(SamePixels(a, m));
}

TEST(LayerDraw24, ShadowRectangleGrowsByTheBlurAndMoves) {
  TShadowParams s;
  TRect r;
  // The default parameters shift by 7 and blur by 6, so the left edge is 10 + 7 - 6 = 11 and the
  // right edge 30 + 7 + 6 = 43.
  GetLayerShadowRect(TRect(10, 20, 30, 40), s, r);
  EXPECT_EQ(r, TRect(11, 21, 43, 53));
}

TEST(LayerDraw24, ShadowShowsUnderTransparentPixelsOnly) {
  TShadowParams s;
  s.Enabled = 1;
  s.DX = 2;
  s.DY = 2;
  s.Blur = 0;
  s.Opacity = 100;
  TBitmap mask = Grey(6, 6, 0);
  mask.SetPixel(5, 5, clWhite);  // a transparent corner of the layer
  TBitmap d = Filled(20, 20, clWhite);
  const TRect layer(4, 4, 10, 10);
  TRect shadow;
  // Without blur the rectangle is the layer's own moved by 2, from (6, 6) to (12, 12). The
  // transparent mask pixel (5, 5) therefore lies at (9, 9) in the layer and at (11, 11) in the
  // shadow.
  GetLayerShadowRect(layer, s, shadow);
  DrawLayerShadow(mask, d, layer, layer, shadow, shadow, UnboundedRect, TRect(0, 0, 20, 20), 100, s);
  EXPECT_EQ(d.GetPixel(6, 6), clWhite);    // under the opaque layer
  EXPECT_EQ(d.GetPixel(9, 9), clBlack);    // under its transparent pixel
  EXPECT_EQ(d.GetPixel(11, 10), clBlack);  // beside it
  EXPECT_EQ(d.GetPixel(11, 11), clWhite);  // the transparent corner casts none
  EXPECT_EQ(d.GetPixel(12, 12), clWhite);  // past the shadow
  EXPECT_EQ(d.GetPixel(5, 11), clWhite);   // shadow mask at 255
}

// At 50 % the shadow of DX 7, DY 7, blur 6 is drawn with offset 3, 3 and blur 3.
TEST(LayerDraw24, ZoomedOutShadowUsesScaledOffsetsAndBlur) {
  TShadowParams s;
  s.Enabled = 1;
  TBitmap mask = Grey(20, 20, 255);
  // Even columns are black and odd ones stay white, so the result reveals which columns the
  // reduction to half size samples.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; x += 2) mask.SetPixel(x, y, clBlack);
  TRect shadow;
  GetLayerShadowRect(TRect(0, 0, 20, 20), s, shadow);
  ASSERT_EQ(shadow, TRect(1, 1, 33, 33));
  TBitmap zoomed = Filled(40, 40, clWhite);
  // The shadow rectangle 1 to 33 halves to 0 to 16 with truncation; placed at 4 in the view it
  // becomes 4 to 20.
  DrawLayerShadow(mask, zoomed, TRect(0, 0, 20, 20), TRect(4, 4, 14, 14), shadow, TRect(4, 4, 20, 20),
                  TRect(0, 0, 40, 40), TRect(0, 0, 40, 40), 100, s);

  TShadowParams half = s;
  // Halving truncates: an offset of 7 becomes 3, and a blur of 6 becomes 3.
  half.DX = 3;
  half.DY = 3;
  half.Blur = 3;
  TBitmap small = Grey(10, 10, 255);
  // Every second pixel is taken, always from a black column, so the small mask is solid black. A
  // reduction that averaged columns or read odd ones would not match it.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) small.SetPixel(x, y, mask.GetPixel(2 * x, 2 * y));
  TRect halfShadow;
  GetLayerShadowRect(TRect(0, 0, 10, 10), half, halfShadow);
  // With offset and blur both 3 the left edge stays at 0 and the right edge is 10 + 3 + 3 = 16.
  ASSERT_EQ(halfShadow, TRect(0, 0, 16, 16));
  TBitmap direct = Filled(40, 40, clWhite);
  DrawLayerShadow(small, direct, TRect(0, 0, 10, 10), TRect(4, 4, 14, 14), halfShadow, TRect(4, 4, 20, 20),
                  TRect(0, 0, 40, 40), TRect(0, 0, 40, 40), 100, half);
  EXPECT_TRUE(SamePixels(zoomed, direct)) << FirstDifference(zoomed, direct);
  // Two blank pictures would also be equal, so one pixel beyond the layer's view, which ends at
  // 14, must be shaded.
  EXPECT_NE(zoomed.GetPixel(17, 17), clWhite);
}

TEST(LayerDraw24, ShadowMaskOfALayerIsClearedUnderTheLayer) {
  TShadowParams s;
  s.DX = 3;
  s.DY = 0;
  s.Blur = 2;
  TBitmap mask = Grey(6, 4, 0);
  TBitmap shadow;
  MakeLayerShadowMask(mask, shadow, 6, 4, s);
  // The blur adds 2 on each side, turning 6 x 4 into 10 x 8. The offset moves the shadow but does
  // not change its size.
  ASSERT_EQ(shadow.Width(), 10);
  ASSERT_EQ(shadow.Height(), 8);
  EXPECT_EQ(shadow.GetPixel(0, 0) & 0xFF, 255);
  // The layer sits at (blur - DX, blur - DY) in the shadow's pixels: cleared there.
  EXPECT_EQ(shadow.GetPixel(1, 3), clWhite);
  // In these pixels the unblurred shadow spans x 2 to 7 and the layer x -1 to 4, so x 6 belongs to
  // the part that sticks out and must keep its darkness.
  EXPECT_LT(shadow.GetPixel(6, 3) & 0xFF, 255);
}

TEST(LayerDraw24, NoiseLeavesTransparentShadowPixelsAlone) {
  TBitmap m = Grey(10, 10, 255);
  // One row of half shadow crosses an otherwise white mask, so the same call shows noise applied
  // and noise withheld.
  for (int x = 0; x < 10; ++x) m.SetPixel(x, 5, RGB(128, 128, 128));
  AddMaskNoise(m, 133, UnboundedRect);
  EXPECT_EQ(m.GetPixel(3, 3), clWhite);
  for (int x = 0; x < 10; ++x) {
    const TColor c = m.GetPixel(x, 5);
    // The noise must shift the three channels alike, or the mask would stop being grey and its
    // bytes would disagree about the shadow's weight.
    EXPECT_EQ(GetRValue(c), GetGValue(c));
    EXPECT_EQ(GetRValue(c), GetBValue(c));
  }
}

namespace {

// The shadow as drawn from a mask of the whole shadow, white but for the part
// the blur of the update reads; for views at the document's scale or larger.
void WholeMaskShadow(const TBitmap& LayerMask, TBitmap& Dest, TRect LayerRect, TRect LayerViewRect,
                     TRect ShadowRect, TRect ShadowViewRect, TRect UpdateRect, TRect UpdateViewRect, int Opacity,
                     const TShadowParams& S) {
  // IntersectRect writes its result into the first argument, so both update rectangles shrink in
  // place to the part the shadow covers. An empty intersection in view or document pixels means
  // there is nothing to draw.
  ClipRectToGraphic(UpdateViewRect, Dest);
  if (!IntersectRect(UpdateViewRect, UpdateViewRect, ShadowViewRect)) return;
  if (!IntersectRect(UpdateRect, UpdateRect, ShadowRect)) return;
  TBitmap M;
  NewBitmap24(M, ShadowRect.Width(), ShadowRect.Height(), clWhite);
  TRect Work = UpdateRect;
  // A blurred pixel reads neighbours up to the blur distance away, so the area to fill is larger
  // than the area to draw. The shift that follows turns document coordinates into the mask's own,
  // with the shadow's corner at 0, 0.
  InflateRect(Work, S.Blur, S.Blur);
  OffsetRect(Work, -ShadowRect.Left, -ShadowRect.Top);
  // The shadow rectangle outgrows the layer by the blur on each side, so the layer starts that
  // many pixels in from the mask's corner.
  const TRect Placed = Bounds(S.Blur, S.Blur, LayerRect.Width(), LayerRect.Height());
  if (!LayerMask.Empty()) {
    StretchDrawNearest(LayerMask, M, Placed, Work);
  } else {
    // An empty layer mask means an opaque layer, so its rectangle is painted black by hand instead
    // of being copied from the mask.
    TRect R;
    if (IntersectRect(R, Placed, Work))
      for (int y = R.Top; y < R.Bottom; ++y)
        for (int x = R.Left; x < R.Right; ++x)
          if (x >= 0 && y >= 0 && x < M.Width() && y < M.Height()) M.SetPixel(x, y, clBlack);
  }
  BlurShadowMask(M, S.Blur, Work);
  // The two opacities multiply as percentages: a layer at 90 with a shadow at 50 is drawn at 45.
  // Only the low byte of the shadow's opacity counts.
  DrawShadowMask(LayerMask, M, Dest, LayerViewRect, ShadowViewRect, UpdateViewRect, S.Color,
                 Opacity * (S.Opacity & 0xFF) / 100);
}

}  // namespace

// The shadow's mask is made only for the part being redrawn and drawn band by
// band; each pixel is the one the whole shadow's mask gives.
TEST(LayerDraw24, ShadowOfThePartRedrawnMatchesTheWholeShadow) {
  TBitmap Ramp(30, 20, pf24bit);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) {
      // The ramp gives neighbouring pixels different bytes, for example 110 at (10, 4), so a mask
      // shifted by one pixel shows up. The first four columns stay white and cast nothing.
      const int v = (x * 9 + y * 5) % 256;
      Ramp.SetPixel(x, y, x < 4 ? clWhite : RGB(v, v, v));
    }
  struct Case {
    const char* What;
    bool Masked;
    int Blur, DX, DY;
    int Zoom;      // view pixels per document pixel
    TRect Update;  // document pixels
  };
  const Case Cases[] = {
      {"whole, masked", true, 4, 5, 3, 1, UnboundedRect},
      {"middle of it", true, 4, 5, 3, 1, TRect(12, 9, 27, 21)},
      {"corner past the layer", true, 6, -7, 7, 1, TRect(-10, 18, 8, 40)},
      {"no mask, blur 1", false, 1, 2, 2, 1, TRect(25, 5, 40, 30)},
      {"no blur", true, 0, 3, -3, 1, TRect(3, 0, 20, 10)},
      {"zoomed in", true, 4, 5, 3, 2, TRect(14, 10, 30, 26)},
      {"zoomed in, no mask", false, 3, -4, 2, 3, TRect(0, 0, 12, 9)},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    TShadowParams S;
    S.Enabled = 1;
    S.Blur = C.Blur;
    S.DX = C.DX;
    S.DY = C.DY;
    S.Color = RGB(40, 10, 120);
    const TBitmap LayerMask = C.Masked ? Ramp : TBitmap();
    // The layer is 30 x 20 like the ramp, so mask pixels and document pixels match one to one.
    const TRect Layer(10, 8, 40, 28);
    TRect Shadow;
    GetLayerShadowRect(Layer, S, Shadow);
    auto View = [&](TRect R) { return TRect(R.Left * C.Zoom, R.Top * C.Zoom, R.Right * C.Zoom, R.Bottom * C.Zoom); };
    // The unbounded rectangle is a special value and is passed on as it is; scaling it by the zoom
    // would turn it into some other rectangle.
    TRect UpdateView = C.Update == UnboundedRect ? UnboundedRect : View(C.Update);
    const TBitmap Base = Numbered(60 * C.Zoom, 50 * C.Zoom, 7);
    TBitmap Want(Base), Got(Base), Banded(Base);
    WholeMaskShadow(LayerMask, Want, Layer, View(Layer), Shadow, View(Shadow), C.Update, UpdateView, 90, S);
    DrawLayerShadow(LayerMask, Got, Layer, View(Layer), Shadow, View(Shadow), C.Update, UpdateView, 90, S);
    EXPECT_TRUE(SamePixels(Want, Got)) << FirstDifference(Want, Got);
    // Without this check, two functions that both drew nothing would pass.
    EXPECT_FALSE(SamePixels(Base, Got));
    TLayerShadowPart Part;
    // The destination and update given here fix what the part covers. The part is then reused for
    // all bands, so the blur is not repeated for each.
    ASSERT_TRUE(PrepareLayerShadow(LayerMask, Banded, Layer, View(Layer), Shadow, View(Shadow), C.Update, UpdateView,
                                   90, S, Part));
    // The bands are 7 rows high and start at -3, and they run to x 999, so clipping at the top,
    // bottom and right is exercised too. They touch without overlapping: the shadow is blended, so
    // a row drawn twice would come out too strong.
    for (int y = -3; y < Banded.Height(); y += 7) DrawLayerShadowPart(LayerMask, Part, Banded, TRect(0, y, 999, y + 7));
    EXPECT_TRUE(SamePixels(Want, Banded)) << FirstDifference(Want, Banded);
  }
}

// Zoomed out, the shadow is made at the view's scale: drawn in bands it is
// still the shadow drawn whole.
TEST(LayerDraw24, ZoomedOutShadowDrawnInBandsIsTheWholeOne) {
  TShadowParams S;
  S.Enabled = 1;
  S.Blur = 6;
  TBitmap Mask = Grey(40, 30, 255);
  // The greys run from 30 to 204 inside a white border, so the shadow varies across the layer and
  // an error in a band's position shows.
  for (int y = 3; y < 27; ++y)
    for (int x = 5; x < 35; ++x) Mask.SetPixel(x, y, RGB(x * 6, x * 6, x * 6));
  TRect Shadow;
  GetLayerShadowRect(TRect(20, 10, 60, 40), S, Shadow);
  // The layer and the update are shown at half size: document rows 16 to 60 of the update are view
  // rows 8 to 30.
  const TRect LayerView(10, 5, 30, 20), ShadowView(7, 5, 40, 32), Update(0, 8, 50, 30);
  const TBitmap Base = Numbered(50, 40, 3);
  TBitmap Whole(Base), Banded(Base);
  DrawLayerShadow(Mask, Whole, TRect(20, 10, 60, 40), LayerView, Shadow, ShadowView, TRect(0, 16, 100, 60), Update,
                  100, S);
  EXPECT_FALSE(SamePixels(Base, Whole));
  TLayerShadowPart Part;
  ASSERT_TRUE(PrepareLayerShadow(Mask, Banded, TRect(20, 10, 60, 40), LayerView, Shadow, ShadowView,
                                 TRect(0, 16, 100, 60), Update, 100, S, Part));
  // Bands of 3 rows cover all 40 rows, so some lie outside the update and must draw nothing, and
  // the last reaches past the bottom edge.
  for (int y = 0; y < 40; y += 3) DrawLayerShadowPart(Mask, Part, Banded, TRect(0, y, 50, y + 3));
  EXPECT_TRUE(SamePixels(Whole, Banded)) << FirstDifference(Whole, Banded);
}
TEST(LayerDraw24, ShadowMaskDrawsOnlyInsideItsRectangleWhateverTheUpdate) {
  // A 4 x 4 full shadow shown at (4, 4); updates that start left of it, above
  // it or run past it leave everything outside it untouched.
  const TBitmap shadow = Grey(4, 4, 0);
  const TRect shadowRect = Rect(4, 4, 8, 8);
  for (const TRect update : {Rect(0, 0, 12, 12), Rect(0, 5, 6, 6), Rect(5, 0, 6, 12), Rect(6, 6, 12, 12)}) {
    TBitmap dest = Grey(12, 12, 200);
    // The empty layer mask with an empty layer rectangle means no layer hides the shadow. Black at
    // 50 percent over 200 gives 100 within the overlap of update and shadow.
    DrawShadowMask(TBitmap(), shadow, dest, TRect(), shadowRect, update, clBlack, 50);
    TRect inside;
    IntersectRect(inside, update, shadowRect);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 12; ++x)
        ASSERT_EQ(GetRValue(dest.GetPixel(x, y)), PtInRect(inside, Point(x, y)) ? 100 : 200)
            << x << "," << y << " update " << update.Left << "," << update.Top;
  }
}

// Each pixel of the shadow mask drawn at the document's scale or twice it,
// worked out one at a time: the colour at Percent x w div 255 percent, w the
// shadow's weight times the layer's byte div 255 under the layer, 0 there for
// a layer without mask. The percents past 257 take wider arithmetic.
TEST(LayerDraw24, ShadowMaskPixelsFollowTheShadowAndLayerBytes) {
  TBitmap ShadowMask(90, 12, pf24bit), LayerMask(40, 8, pf24bit);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 90; ++x) {
      // The multipliers spread the bytes widely, so many weights are tried, and neighbours differ
      // enough to expose an offset error.
      const int v = (x * 37 + y * 11) % 256;
      ShadowMask.SetPixel(x, y, RGB(v, v, v));
    }
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 40; ++x) {
      const int v = (x * 53 + y * 29 + 7) % 256;
      LayerMask.SetPixel(x, y, RGB(v, v, v));
    }
  struct Case {
    const char* What;
    int Zoom, Percent;
    bool LayerMasked;
  };
  const Case Cases[] = {
      {"document scale", 1, 80, true},   {"twice", 2, 80, true},       {"percent 300", 1, 300, true},
      {"percent 650, twice", 2, 650, true}, {"layer without mask", 1, 100, false}, {"percent 257", 1, 257, true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    const int Z = C.Zoom;
    // The layer's view lies wholly inside the shadow's, so each picture has pixels outside the
    // shadow, in the shadow alone and under the layer.
    const TRect ShadowView(3 * Z, 2 * Z, 93 * Z, 14 * Z), LayerView(20 * Z, 4 * Z, 60 * Z, 12 * Z);
    const TBitmap Base = Numbered(100 * Z, 16 * Z, 5);
    const TBitmap Layer = C.LayerMasked ? LayerMask : TBitmap();
    TBitmap Got(Base);
    const TColor Colour = RGB(200, 30, 90);
    DrawShadowMask(Layer, ShadowMask, Got, LayerView, ShadowView, GraphicRect(Got), Colour, C.Percent);
    // Scan lines hold blue, green and red in that order, so the colour is arranged the same way
    // for the byte comparison.
    const int Rgb[3] = {GetBValue(Colour), GetGValue(Colour), GetRValue(Colour)};
    for (int y = 0; y < Got.Height(); ++y)
      for (int x = 0; x < Got.Width(); ++x) {
        const uint8_t* b = Base.ScanLine(y) + 3 * x;
        const uint8_t* g = Got.ScanLine(y) + 3 * x;
        unsigned w = 0;
        if (PtInRect(ShadowView, Point(x, y))) {
          // The mask stores the shadow inverted, so byte 55 is weight 200. Dividing by the zoom
          // finds the source pixel: at zoom 2 two neighbouring view pixels share one mask pixel.
          w = 255u - ShadowMask.ScanLine((y - ShadowView.Top) / Z)[3 * ((x - ShadowView.Left) / Z)];
          if (PtInRect(LayerView, Point(x, y)))
            w = w * (C.LayerMasked ? LayerMask.ScanLine((y - LayerView.Top) / Z)[3 * ((x - LayerView.Left) / Z)] : 0u) /
                255;
        }
        // Each division truncates, so the steps must stay separate to match byte for byte. Weight
        // 200 at 80 percent gives 62; at 300 percent it gives 235, which is capped at 100.
        const int p = std::min(C.Percent * int(w) / 255, 100);
        for (int i = 0; i < 3; ++i) {
          // The distance to the colour is scaled, then added or taken away: from 100 toward 30 at
          // 62 percent, 70 * 62 / 100 = 43 and the result is 57.
          const int d = b[i], r = Rgb[i], q = std::abs(r - d) * p / 100;
          ASSERT_EQ(g[i], r > d ? d + q : d - q) << x << "," << y << " byte " << i;
        }
      }
  }
}

// A layer's shadow cache hands back its blurred part only while the part it
// samples is unchanged: each step draws as a shadow made afresh does.
TEST(LayerDraw24, ShadowCacheFollowsTheMaskTheBlurAndTheUpdate) {
  TBitmap Mask(40, 30, pf24bit);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const int v = (x * 13 + y * 7) % 256;
      Mask.SetPixel(x, y, RGB(v, v, v));
    }
  TShadowParams S;
  S.Enabled = 1;
  S.Blur = 4;
  const TRect Layer(10, 10, 50, 40);
  // One cache lives through all the steps, so each step meets whatever the earlier ones left in
  // it.
  TLayerShadowCache Cache;
  TRect Update(0, 0, 70, 60);
  const TBitmap Base = Numbered(70, 60, 9);
  struct Step {
    const char* What;
    void (*Change)(TBitmap& Mask, TShadowParams& S, TRect& Update);
  };
  // The changes add up: blur 2 stays in force until the last step sets 0, and the smaller update
  // remains to the end. One step alters only the blue byte of pixel (20, 12), another only the
  // green byte of (5, 3), so the check for changes has to look at both.
  const Step Steps[] = {
      {"first", [](TBitmap&, TShadowParams&, TRect&) {}},
      {"again", [](TBitmap&, TShadowParams&, TRect&) {}},
      {"a mask pixel written in place", [](TBitmap& M, TShadowParams&, TRect&) { M.ScanLine(12)[3 * 20] = 0; }},
      {"a byte other than the first", [](TBitmap& M, TShadowParams&, TRect&) { M.ScanLine(3)[3 * 5 + 1] ^= 0x55; }},
      {"blur 2", [](TBitmap&, TShadowParams& P, TRect&) { P.Blur = 2; }},
      {"blur 2 again", [](TBitmap&, TShadowParams&, TRect&) {}},
      {"a smaller update", [](TBitmap&, TShadowParams&, TRect& U) { U = TRect(20, 15, 45, 33); }},
      {"the whole mask refilled", [](TBitmap& M, TShadowParams&, TRect&) { M.FillColor(RGB(60, 60, 60)); }},
      {"no blur", [](TBitmap&, TShadowParams& P, TRect&) { P.Blur = 0; }},
  };
  const uint8_t* Pixels = Mask.ScanLine(0);
  for (const Step& St : Steps) {
    SCOPED_TRACE(St.What);
    St.Change(Mask, S, Update);
    ASSERT_EQ(Mask.ScanLine(0), Pixels);  // the same memory: nothing but the bytes tells
    TRect Shadow;
    // The rectangle depends on the blur, so it must be worked out again after each change.
    GetLayerShadowRect(Layer, S, Shadow);
    TBitmap Fresh(Base), Cached(Base);
    // The first drawing has no cache and is the reference. Both start from the same base, so a
    // difference can only come from the cache.
    DrawLayerShadow(Mask, Fresh, Layer, Layer, Shadow, Shadow, Update, Update, 100, S);
    DrawLayerShadow(Mask, Cached, Layer, Layer, Shadow, Shadow, Update, Update, 100, S, &Cache);
    EXPECT_TRUE(SamePixels(Fresh, Cached)) << FirstDifference(Fresh, Cached);
    EXPECT_FALSE(SamePixels(Base, Cached));
  }
}

// A part handed out keeps its pixels when the cache moves on.
TEST(LayerDraw24, ShadowPartOutlivesTheCacheEntryItCameFrom) {
  const TBitmap Mask = Grey(20, 20, 40);
  TShadowParams S;
  S.Enabled = 1;
  const TRect Layer(5, 5, 25, 25);
  TRect Shadow;
  GetLayerShadowRect(Layer, S, Shadow);
  const TBitmap Base = Numbered(40, 40, 2);
  TLayerShadowCache Cache;
  TLayerShadowPart First;
  ASSERT_TRUE(PrepareLayerShadow(Mask, Base, Layer, Layer, Shadow, Shadow, UnboundedRect, GraphicRect(Base), 100, S,
                                 First, &Cache));
  // This copy records the first part's pixels before the cache is used again.
  const TBitmap Kept = *First.Mask;
  const TBitmap Other = Grey(20, 20, 200);
  TLayerShadowPart Second;
  // The same cache gets a mask of another grey with the geometry unchanged, so only the mask's
  // contents can make it build a new shadow.
  ASSERT_TRUE(PrepareLayerShadow(Other, Base, Layer, Layer, Shadow, Shadow, UnboundedRect, GraphicRect(Base), 100, S,
                                 Second, &Cache));
  EXPECT_TRUE(SamePixels(*First.Mask, Kept));
  EXPECT_FALSE(SamePixels(*Second.Mask, Kept));
  // Clearing must not take the pixels away from a part already handed out; the part has to keep
  // its mask alive by itself.
  Cache.Clear();
  EXPECT_TRUE(SamePixels(*First.Mask, Kept));
}
