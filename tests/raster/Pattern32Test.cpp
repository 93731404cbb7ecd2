#include "raster/effects/Pattern32.h"

#include <gtest/gtest.h>

namespace {

TBitmap Filled(int W, int H, TColor C) {
  TBitmap B(W, H, pf24bit);
  B.FillColor(C);
  return B;
}

// A 3 x 4 pattern whose every pixel has its own colour.
TBitmap Numbered() {
  TBitmap B(3, 4, pf24bit);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 3; ++x) B.SetPixel(x, y, RGB(10 + 20 * x, 100 + 30 * y, 7));
  return B;
}

TBitmap Grey(int W, int H, uint8_t V) { return Filled(W, H, RGB(V, V, V)); }

// The tool palette as the pattern store sees it.
struct TFakePatternHost : TPatternHost {
  void DisablePatternOptions() override { ++Disabled; }

  int Disabled = 0;
  TScopedPatternHost Install{this};
};

}  // namespace

TEST(Pattern32, TilingIsAnchoredAtTheOrigin) {
  TPattern32 P;
  P.PatternColour = Numbered();
  TBitmap D = Filled(20, 20, clBlack);
  P.Tile(D, TRect(5, 7, 12, 15));
  // The corner takes pattern pixel (5 mod 3, 7 mod 4), not (0, 0).
  EXPECT_EQ(D.GetPixel(5, 7), P.PatternColour.GetPixel(2, 3));
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      const bool In = x >= 5 && x < 12 && y >= 7 && y < 15;
      EXPECT_EQ(D.GetPixel(x, y), In ? P.PatternColour.GetPixel(x % 3, y % 4) : clBlack) << x << "," << y;
    }
  // Clipped to the picture.
  TBitmap Small = Filled(4, 4, clBlack);
  P.Tile(Small, TRect(-10, -10, 100, 100));
  EXPECT_EQ(Small.GetPixel(3, 3), P.PatternColour.GetPixel(0, 3));
}

TEST(Pattern32, TheOwnMaskIsTiledToo) {
  TPattern32 P;
  P.PatternColour = Filled(2, 2, clRed);
  P.PatternMask = Grey(2, 2, 0);
  P.PatternMask.SetPixel(1, 0, RGB(255, 255, 255));
  TBitmap D = Filled(6, 4, clBlue);
  P.Tile(D, TRect(0, 0, 6, 4));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(D.GetPixel(x, y), (x % 2 == 1 && y % 2 == 0) ? clBlue : clRed);
}

TEST(Pattern32, AnEmptyPatternDrawsNothing) {
  TPattern32 P;
  EXPECT_TRUE(P.IsEmpty());
  EXPECT_TRUE(P.MaskIsEmpty());
  TBitmap D = Filled(5, 5, clBlue);
  TBitmap M = Grey(5, 5, 255);
  P.Tile(D, TRect(0, 0, 5, 5));
  P.TileOntoLayer(D, &M, TRect(0, 0, 5, 5));
  EXPECT_EQ(D.GetPixel(2, 2), clBlue);
  EXPECT_EQ(M.GetPixel(2, 2), RGB(255, 255, 255));
}

TEST(Pattern32, TileOntoLayer) {
  TPattern32 P;
  P.PatternColour = Filled(2, 1, clRed);
  P.PatternMask = Grey(2, 1, 0);
  P.PatternMask.SetPixel(1, 0, RGB(255, 255, 255));  // odd columns transparent
  // Without a layer mask (none or empty): only the pattern's own mask counts.
  for (bool NoMask : {true, false}) {
    TBitmap C = Filled(4, 3, clBlue);
    TBitmap Empty;
    P.TileOntoLayer(C, NoMask ? nullptr : &Empty, TRect(0, 0, 4, 3));
    EXPECT_EQ(C.GetPixel(0, 1), clRed);
    EXPECT_EQ(C.GetPixel(1, 1), clBlue);
  }
  // With one, the covered part becomes visible in the layer's mask.
  TBitmap C = Filled(4, 3, clBlue);
  TBitmap M = Grey(4, 3, 255);
  P.TileOntoLayer(C, &M, TRect(0, 0, 4, 3));
  EXPECT_EQ(C.GetPixel(2, 0), clRed);
  EXPECT_EQ(M.GetPixel(2, 0) & 0xFF, 0u);
  EXPECT_EQ(M.GetPixel(3, 0) & 0xFF, 255u);
}

TEST(Pattern32, ClearDisablesTheCheckBoxesEvenWhenEmpty) {
  TFakePatternHost Host;
  TPattern32 P;
  P.Clear();
  EXPECT_EQ(Host.Disabled, 1);
  P.PatternColour = Numbered();
  P.PatternMask = Grey(3, 4, 0);
  P.Clear();
  EXPECT_TRUE(P.IsEmpty());
  EXPECT_TRUE(P.MaskIsEmpty());
  EXPECT_EQ(Host.Disabled, 2);
}
