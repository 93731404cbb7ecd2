/*
 * Checks the classes that give clipped access to the rows of a 24-bit picture: plain row pointers,
 * a rolling buffer of row copies, packed pixel writes, and sampling or plotting at fractional
 * positions. Rectangles go in half-open and come back as inclusive bounds cut to the picture. The
 * filters are tested against a second computation, either an out-of-place version or the kernel
 * formula written out over single pixels. Pictures come from a seeded generator, so a failure
 * repeats exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "RasterTestUtil.h"
#include "platform/Exceptions.h"
#include "platform/Numerics.h"
#include "raster/pixels/RectUtils.h"
#include "raster/pixels/ScanMan.h"

namespace {

// Arguments come in the byte order of a row, blue first, while RGB takes red first: Px(128, 4, 2)
// is the colour RGB(2, 4, 128). Values are cut to 8 bits.
TPixel24 Px(int b, int g, int r) { return {uint8_t(b), uint8_t(g), uint8_t(r)}; }

TBitmap RandomPicture(int w, int h, uint32_t seed) {
  TBitmap bmp(w, h);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = bmp.ScanLine(y);
    for (int i = 0; i < w * 3; ++i) {
      // A linear congruential step that relies on unsigned wraparound. Its low bits repeat after
      // short periods, so the pixel takes the top byte.
      seed = seed * 134775813u + 1;
      row[i] = uint8_t(seed >> 24);
    }
  }
  return bmp;
}

using rastertest::SamePixels;

}  // namespace

TEST(ScanMan, RequiresA24BitPicture) {
  // At 8 bits a row of 4 pixels has 4 bytes, while access at 3 bytes a pixel would reach for 12,
  // so both constructors have to refuse.
  TBitmap bmp(4, 4, pf8bit);
  EXPECT_THROW(TScanLinesManager(bmp, UnboundedRect), EInvalidGraphicOperation);
  EXPECT_THROW(TDiBitmap(bmp, UnboundedRect), EInvalidGraphicOperation);
}

TEST(ScanMan, RectangleOutsideThePictureIsEmpty) {
  TBitmap bmp(10, 10);
  bmp.FillColor(clBlack);
  TScanLinesManagerEx m(bmp, {20, 20, 30, 30});
  EXPECT_TRUE(m.Empty());
  EXPECT_EQ(m.RowBufferSize(), 0);
  // With nothing left after clipping there is no edge pixel to clamp to, so the Background is
  // returned even with ClampEdges set.
  m.ClampEdges = true;
  EXPECT_EQ(m.GetPixelClipped(0, 0), m.Background);
  EXPECT_FALSE(m.InSamplingRange(2, 0, 0));
  m.MixPixel(0, 0, Px(9, 9, 9));
  // A null row is accepted here because the row size is 0 and there is nothing to copy.
  m.AllocRowBuffers(nullptr, 3);
  m.PushRow(nullptr);
  TDiBitmap d(bmp, {20, 20, 30, 30});
  EXPECT_TRUE(d.ClipRect().IsEmpty());
  d.SetPixel(25, 25, 0xFFFFFF);
  // (0, 0) lies in the picture but not in the rectangle, so the black pixel read below shows that
  // the clip decides, not the picture size.
  d.XorPixel(0, 0, 0xFFFFFF);
  EXPECT_EQ(bmp.GetPixel(0, 0), clBlack);
}

TEST(ScanMan, ClipsToThePictureAndKeepsInclusiveBounds) {
  TBitmap bmp(10, 8);
  // Half-open 6 becomes inclusive 5 on the right, and 20 is cut to the height 8, giving 7 at the
  // bottom. Row takes picture coordinates, not offsets from Top.
  TScanLinesManager m(bmp, {-3, 2, 6, 20});
  EXPECT_EQ(m.Left(), 0);
  EXPECT_EQ(m.Top(), 2);
  EXPECT_EQ(m.Right(), 5);
  EXPECT_EQ(m.Bottom(), 7);
  EXPECT_EQ(m.RowBufferSize(), 18);  // from column 0 to the right edge
  EXPECT_EQ(m.Row(5), bmp.ScanLine(5));
}

TEST(ScanMan, DiBitmapOnAOneRowPicture) {
  TBitmap bmp(5, 1);
  bmp.FillColor(clBlack);
  TDiBitmap d(bmp, {1, 0, 4, 1});
  // With a single row there is no second row pointer to subtract, so the stride has to come out
  // right without one.
  EXPECT_EQ(d.Stride, ptrdiff_t(bmp.RowBytes()));
  d.SetPixel(2, 0, 0x00112233);  // packed: red 0x11, green 0x22, blue 0x33
  d.SetPixel(0, 0, 0x00FFFFFF);  // outside the clip
  d.SetPixel(2, 1, 0x00FFFFFF);
  EXPECT_EQ(bmp.GetPixel(2, 0), RGB(0x11, 0x22, 0x33));
  EXPECT_EQ(bmp.GetPixel(0, 0), clBlack);
  d.XorPixel(2, 0, 0x00FFD8CE);
  EXPECT_EQ(bmp.GetPixel(2, 0), RGB(0x11 ^ 0xFF, 0x22 ^ 0xD8, 0x33 ^ 0xCE));
  d.XorPixel(2, 0, 0x00FFD8CE);  // a second time undoes it
  EXPECT_EQ(bmp.GetPixel(2, 0), RGB(0x11, 0x22, 0x33));
}

TEST(ScanMan, RowBuffersRollOldestFirst) {
  TBitmap bmp = RandomPicture(6, 5, 7);
  TScanLinesManager m(bmp, {1, 0, 4, 5});
  // Copies start at column 0 although Left is 1: inclusive Right is 3, so n is 4 x 3 = 12 bytes
  // and can be compared with the start of a scan line.
  const size_t n = size_t(m.RowBufferSize());
  m.AllocRowBuffers(m.Row(0), 3);
  EXPECT_EQ(m.BufferCount(), 3);
  for (int i = 1; i < 3; ++i) EXPECT_EQ(std::memcmp(m.BufferRow(i), bmp.ScanLine(0), n), 0);
  // Each push drops slot 0 and puts the new row into the highest slot. After rows 0, 1 and 2 the
  // slot number equals the row number.
  m.PushRow(m.Row(0));
  m.PushRow(m.Row(1));
  m.PushRow(m.Row(2));
  for (int k = 0; k < 3; ++k) EXPECT_EQ(std::memcmp(m.BufferRow(2 - k), bmp.ScanLine(2 - k), n), 0) << k;
}

// A 3 x 3 box mean written in place through the rolling buffer must equal the
// same filter written to a separate picture.
TEST(ScanMan, RollingBufferInPlaceEqualsOutOfPlace) {
  const TBitmap original = RandomPicture(23, 17, 42);
  // Columns 3 to 19 and rows 2 to 14 of a 23 x 17 picture, so a border remains on each side to
  // show writes outside the rectangle.
  const TRect work(3, 2, 20, 15);
  // Columns clamp here to l..r, while the caller clamps the rows. The sum is at most 9 x 255 =
  // 2295, so the quotient fits a byte.
  auto mean = [](const uint8_t* up, const uint8_t* mid, const uint8_t* down, int x, int c, int l, int r) {
    int s = 0;
    for (const uint8_t* row : {up, mid, down})
      for (int dx = -1; dx <= 1; ++dx) s += row[3 * std::clamp(x + dx, l, r) + c];
    return uint8_t(s / 9);
  };

  TBitmap expected = original;
  {
    TBitmap src = original;
    TScanLinesManager s(src, work), d(expected, work);
    for (int y = s.Top(); y <= s.Bottom(); ++y)
      for (int x = s.Left(); x <= s.Right(); ++x)
        for (int c = 0; c < 3; ++c)
          d.Row(y)[3 * x + c] = mean(s.Row(std::max(y - 1, s.Top())), s.Row(y), s.Row(std::min(y + 1, s.Bottom())),
                                     x, c, s.Left(), s.Right());
  }

  TBitmap inPlace = original;
  {
    TScanLinesManager m(inPlace, work);
    const int N = 1;
    // Two slots hold the row above and the current one. Filling them with the top row makes the
    // row above the first one a copy of the first, which is the clamping the reference does with
    // std::max.
    m.AllocRowBuffers(m.Row(m.Top()), N + 1);
    for (int y = m.Top(); y <= m.Bottom(); ++y) {
      // The push must come before row y is written. Then slot 0 holds the unfiltered row y - 1 and
      // slot 1 the unfiltered row y, while row y + 1 is still untouched in the picture.
      m.PushRow(m.Row(y));
      const uint8_t* up = m.BufferRow(N - 1);
      const uint8_t* mid = m.BufferRow(N);
      // On the last row the row below clamps to the row being written: read its copy.
      const uint8_t* down = y < m.Bottom() ? m.Row(y + 1) : mid;
      for (int x = m.Left(); x <= m.Right(); ++x)
        for (int c = 0; c < 3; ++c) m.Row(y)[3 * x + c] = mean(up, mid, down, x, c, m.Left(), m.Right());
    }
  }
  EXPECT_TRUE(SamePixels(inPlace, expected));
  // Without this a filter that does nothing in both versions would pass.
  EXPECT_FALSE(SamePixels(inPlace, original));
}

TEST(ScanMan, GetPixelClippedOutside) {
  TBitmap bmp = RandomPicture(4, 3, 1);
  TScanLinesManagerEx m(bmp, UnboundedRect);
  // White is the Background until one is set.
  EXPECT_EQ(m.GetPixelClipped(-1, 0), Px(255, 255, 255));
  m.Background = Px(1, 2, 3);
  EXPECT_EQ(m.GetPixelClipped(4, 1), Px(1, 2, 3));
  m.ClampEdges = true;
  EXPECT_EQ(m.GetPixelClipped(-1, 0), m.GetPixel(0, 0));
  // Each axis clamps on its own: column 9 becomes 3 and row -9 becomes 0.
  EXPECT_EQ(m.GetPixelClipped(9, -9), m.GetPixel(3, 0));
  EXPECT_EQ(m.GetPixelClipped(2, 7), m.GetPixel(2, 2));
}

TEST(ScanMan, BilinearSample) {
  TBitmap bmp = RandomPicture(8, 8, 3);
  TScanLinesManagerEx m(bmp, UnboundedRect);
  m.SetSamplingMode(1);
  EXPECT_EQ(m.Sample(2.0, 3.0), m.GetPixel(2, 3));
  const TPixel24 a = m.GetPixel(2, 3), b = m.GetPixel(3, 3), s = m.Sample(2.5, 3.0);
  EXPECT_EQ(s.B, Round((a.B + b.B) / 2.0));
  EXPECT_EQ(s.G, Round((a.G + b.G) / 2.0));
  EXPECT_EQ(s.R, Round((a.R + b.R) / 2.0));
  m.SetSamplingMode(9);  // above 4 reads as bilinear
  EXPECT_EQ(m.Sample(2.5, 3.0), s);

  // Halfway between 1 and 2 gives 2 and between 3 and 4 gives 4 (halves to even).
  TBitmap two(2, 1);
  two.SetPixel(0, 0, RGB(1, 3, 0));
  two.SetPixel(1, 0, RGB(2, 4, 255));
  TScanLinesManagerEx t(two, UnboundedRect);
  t.SetSamplingMode(1);
  t.ClampEdges = true;
  // Blue lies between 0 and 255: 127.5 goes to the even 128.
  EXPECT_EQ(t.Sample(0.5, 0), Px(128, 4, 2));
}

TEST(ScanMan, CubicSamplesAtIntegerPositions) {
  TBitmap bmp = RandomPicture(9, 9, 11);
  TScanLinesManagerEx m(bmp, UnboundedRect);
  // In modes 2 and 4 the kernel is 1 at distance 0 and 0 at distances 1 and 2, so neighbours drop
  // out, even the Background beyond the border. Mode 3 is left out because its centre weight is
  // 8/9.
  for (TSamplingMode mode : {0, 2, 4}) {
    m.SetSamplingMode(mode);
    for (int y = 0; y < 9; y += 2)
      for (int x = 0; x < 9; x += 2) EXPECT_EQ(m.Sample(x, y), m.GetPixel(x, y)) << int(mode) << " " << x << "," << y;
  }
}

TEST(ScanMan, MitchellBlendsNeighboursWithItsWeights) {
  // One bright pixel on black: K(0) = 8/9 and K(1) = 1/18 show directly.
  TBitmap bmp(7, 7);
  bmp.FillColor(clBlack);
  bmp.SetPixel(3, 3, RGB(180, 180, 180));
  TScanLinesManagerEx m(bmp, UnboundedRect);
  m.SetSamplingMode(3);
  EXPECT_EQ(m.Sample(3, 3).G, 142);  // 180 x 64/81 = 142.2
  EXPECT_EQ(m.Sample(4, 3).G, 9);    // 180 x 8/9 x 1/18 = 8.9
  EXPECT_EQ(m.Sample(4, 4).G, 1);    // 180 / 324 = 0.56
  EXPECT_EQ(m.Sample(5, 3).G, 0);    // K(2) = 0
  // The weights sum to one: a flat picture stays flat between pixels.
  bmp.FillColor(RGB(77, 77, 77));
  for (TSamplingMode mode : {1, 2, 3, 4}) {
    m.SetSamplingMode(mode);
    // The 4 x 4 window around this point covers columns 1 to 4 and rows 2 to 5, all inside, so no
    // Background mixes in.
    EXPECT_EQ(m.Sample(2.3, 3.7), Px(77, 77, 77)) << int(mode);
  }
}

// The sampling formula written plainly over GetPixelClipped, at points inside,
// on and beyond the edges, for every filtering mode.
TEST(ScanMan, CubicSamplesMatchTheFormulaEverywhere) {
  TBitmap bmp = RandomPicture(12, 10, 5);
  TScanLinesManagerEx m(bmp, {1, 1, 11, 9});
  m.Background = Px(10, 200, 30);
  // Kernels for modes 2, 3 and 4 by distance, one piece below 1 and one up to 2. Halfway between
  // pixels the first gives 0.625 at 0.5 and -0.125 at 1.5, and twice their sum is 1.
  const std::function<double(double)> kernels[] = {
      [](double d) { return d < 1 ? d * d * d - 2 * d * d + 1 : -(d - 1) * (d - 2) * (d - 2); },
      [](double d) {
        return d < 1 ? 7 * d * d * d / 6 - 2 * d * d + 8.0 / 9 : 2 * d * d - 10 * d / 3 - 7 * d * d * d / 18 + 16.0 / 9;
      },
      [](double d) { return d < 1 ? 0.5 * (d - 2) * (d + 1) * (d - 1) : -(d - 3) * (d - 2) * (d - 1) / 6; },
  };
  for (bool clamp : {false, true}) {
    m.ClampEdges = clamp;
    for (int k = 0; k < 3; ++k) {
      m.SetSamplingMode(TSamplingMode(2 + k));
      for (double y = -1.5; y < 11; y += 0.7)
        for (double x = -1.5; x < 13; x += 0.55) {
          // floor and not a plain cast, since -1.5 must give -2; truncation would give -1 and
          // shift the window.
          const int ix = int(std::floor(x)), iy = int(std::floor(y));
          double s[3] = {0, 0, 0};
          for (int j = iy - 1; j <= iy + 2; ++j)
            for (int i = ix - 1; i <= ix + 2; ++i) {
              const TPixel24 p = m.GetPixelClipped(i, j);
              const double w = kernels[k](std::fabs(x - i)) * kernels[k](std::fabs(y - j));
              s[0] += p.B * w;
              s[1] += p.G * w;
              s[2] += p.R * w;
            }
          const TPixel24 got = m.Sample(x, y);
          // Anything above 254 is 255. The factored and expanded kernel forms
          // may differ in the last bit, so a sum at the edge may fall either way.
          auto near = [](int g, double v) {
            // Negative kernel lobes can push a sum below 0 or above 255, hence the clamp.
            auto ref = [](double r) { return r > 254 ? 255.0 : std::clamp(r, 0.0, 255.0); };
            return std::fabs(g - ref(v - 1e-9)) <= 0.5001 || std::fabs(g - ref(v + 1e-9)) <= 0.5001;
          };
          EXPECT_TRUE(near(got.B, s[0])) << k << " " << x << "," << y << ": " << int(got.B) << " " << s[0];
          EXPECT_TRUE(near(got.G, s[1])) << k << " " << x << "," << y << ": " << int(got.G) << " " << s[1];
          EXPECT_TRUE(near(got.R, s[2])) << k << " " << x << "," << y << ": " << int(got.R) << " " << s[2];
        }
    }
  }
}

TEST(ScanMan, NonFiniteAndFarCoordinatesReadTheBackground) {
  TBitmap bmp = RandomPicture(4, 4, 9);
  TScanLinesManagerEx m(bmp, UnboundedRect);
  for (TSamplingMode mode : {0, 1, 2, 3, 4}) {
    m.SetSamplingMode(mode);
    // Converting NaN or 1e300 to int is undefined in C++, so these coordinates need an answer
    // before any such conversion.
    EXPECT_EQ(m.Sample(NAN, 1), m.Background);
    EXPECT_EQ(m.Sample(1e300, -1e300), m.Background);
    EXPECT_EQ(m.Sample(-INFINITY, 2), m.Background);
    m.Plot(NAN, 0, Px(0, 0, 0));
    m.Plot(1e300, 1e300, Px(0, 0, 0));
  }
  m.ClampEdges = true;
  m.SetSamplingMode(0);
  EXPECT_EQ(m.Sample(1e300, -1e300), m.GetPixel(3, 0));
}

TEST(ScanMan, InSamplingRange) {
  TBitmap bmp(10, 10);
  TScanLinesManagerEx m(bmp, {2, 2, 6, 6});  // inclusive 2..5
  // The accepted range widens with the reach of the filter: 2..5 for mode 0, 1..6 for mode 1 and
  // 0..7 for modes 2 and 4, because positions just outside still blend in pixels of the rectangle.
  const struct {
    int mode;
    double x, y;
    bool in;
  } cases[] = {
      {0, 2, 2, true},     {0, 5, 5, true},      {0, 5.01, 5, false}, {0, 1.99, 3, false},
      {1, 1, 6, true},     {1, 0.99, 3, false},  {1, 6, 6.01, false}, {2, 0, 7, true},
      {2, -0.01, 3, false}, {4, 7, 7, true},     {9, 7.5, 3, false},
  };
  for (const auto& c : cases) EXPECT_EQ(m.InSamplingRange(TSamplingMode(c.mode), c.x, c.y), c.in) << c.mode << " " << c.x << "," << c.y;
}

TEST(ScanMan, PlottingMixesWithOpacity) {
  TBitmap bmp(6, 6);
  bmp.FillColor(clBlack);
  TScanLinesManagerEx m(bmp, {0, 0, 5, 5});
  const TPixel24 white = Px(255, 255, 255);
  m.SetSamplingMode(0);
  // Halves go to the even number: 1.5 becomes 2 here, and 0.5 becomes 0 further down.
  m.Plot(1.5, 1.4, white);  // rounds to (2, 1)
  EXPECT_EQ(m.GetPixel(2, 1), white);
  m.Opacity = 50;
  m.Plot(0.5, 0, white);  // rounds to (0, 0)
  // Half of 255 is 127.5, and the mix truncates to 127.
  EXPECT_EQ(m.GetPixel(0, 0), Px(127, 127, 127));
  m.Plot(5, 5, white);  // outside the rectangle
  EXPECT_EQ(bmp.GetPixel(5, 5), clBlack);

  m.Opacity = 100;
  m.SetSamplingMode(1);
  m.Plot(2.5, 3, white);  // half to each of two pixels
  EXPECT_EQ(m.GetPixel(2, 3), Px(127, 127, 127));
  EXPECT_EQ(m.GetPixel(3, 3), Px(127, 127, 127));
  EXPECT_EQ(m.GetPixel(2, 4), Px(0, 0, 0));
  // The weight 0.75 x 0.75 = 0.5625 is cut to 56 percent, and 255 x 56 / 100 = 142.8 is cut to
  // 142.
  m.Plot(4.25, 4.25, white);  // 56 % on (4, 4); the other three fall outside
  EXPECT_EQ(m.GetPixel(4, 4), Px(142, 142, 142));
}
