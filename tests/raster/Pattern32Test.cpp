#include "raster/effects/Pattern32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// The hub and the tool palette as the pattern store sees them.
struct TFakePatternHost : TPatternHost {
  int OpenImageFile(std::string& FileName, TBitmap& Target, const std::string& InitialDir) override {
    Opened.push_back(FileName + "@" + InitialDir);
    if (Answer > 0) Target = Picture;
    return Answer;
  }
  std::string PatternsFolder() override { return "/data/Patterns"; }
  void DisablePatternOptions() override { ++Disabled; }
  void SuppressNextFileError() override {}

  int Answer = 1;
  TBitmap Picture;
  std::vector<std::string> Opened;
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

TEST(Pattern32, LoadingSplitsColourAndMaskOrKeepsThePreviousPattern) {
  TFakePatternHost Host;
  // A 32-bit picture: alpha becomes the mask (255 - alpha).
  Host.Picture = TBitmap(2, 1, pf32bit);
  uint8_t* Row = Host.Picture.ScanLine(0);
  const uint8_t Px[8] = {1, 2, 3, 255, 4, 5, 6, 64};
  std::copy(Px, Px + 8, Row);
  TPattern32 P;
  ASSERT_TRUE(P.LoadFromFile("a.png"));
  EXPECT_EQ(Host.Opened, std::vector<std::string>{"a.png@/data/Patterns"});
  EXPECT_EQ(P.PatternColour.PixelFormat(), pf24bit);
  EXPECT_EQ(P.PatternColour.GetPixel(1, 0), RGB(6, 5, 4));
  EXPECT_EQ(P.PatternMask.GetPixel(0, 0) & 0xFF, 0u);
  EXPECT_EQ(P.PatternMask.GetPixel(1, 0) & 0xFF, 191u);
  // A key colour picture.
  Host.Picture = Filled(2, 2, clLime);
  Host.Picture.SetPixel(0, 0, clRed);
  Host.Picture.SetTransparent(true);
  Host.Picture.SetTransparentColor(clLime);
  ASSERT_TRUE(LoadCurrentPattern("b.gif"));
  EXPECT_EQ(CurrentPattern.PatternMask.GetPixel(0, 0) & 0xFF, 0u);
  EXPECT_EQ(CurrentPattern.PatternMask.GetPixel(1, 1) & 0xFF, 255u);
  // A failed or refused load keeps what was there.
  for (int Answer : {-1, 0}) {
    Host.Answer = Answer;
    EXPECT_FALSE(LoadCurrentPattern("bad.png"));
    EXPECT_EQ(CurrentPattern.PatternColour.Width(), 2);
    EXPECT_EQ(CurrentPattern.PatternColour.GetPixel(0, 0), clRed);
    EXPECT_FALSE(CurrentPattern.MaskIsEmpty());
  }
  CurrentPattern.Clear();
  // A plain picture: no mask.
  Host.Answer = 1;
  Host.Picture = Filled(3, 3, clRed);
  EXPECT_TRUE(P.LoadFromFile("c.bmp"));
  EXPECT_TRUE(P.MaskIsEmpty());
}

TEST(Pattern32, WithoutAHostNothingLoads) {
  TScopedPatternHost None(nullptr);
  TBitmap C = Filled(1, 1, clRed), M;
  EXPECT_FALSE(LoadPatternBitmaps("x.png", C, M));
  EXPECT_EQ(C.GetPixel(0, 0), clRed);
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

TEST(Pattern32, TemporaryPatternsFromFiles) {
  TFakePatternHost Host;
  Host.Picture = Filled(2, 2, clRed);
  TBitmap D = Filled(4, 4, clBlue);
  FillWithPatternFile("p.png", D, TRect(1, 1, 3, 3));
  EXPECT_EQ(D.GetPixel(1, 1), clRed);
  EXPECT_EQ(D.GetPixel(0, 0), clBlue);
  TBitmap M = Grey(4, 4, 255);
  FillLayerWithPatternFile("p.png", D, &M, TRect(0, 0, 1, 1));
  EXPECT_EQ(D.GetPixel(0, 0), clRed);
  EXPECT_EQ(M.GetPixel(0, 0) & 0xFF, 0u);
  Host.Answer = -1;
  FillWithPatternFile("bad.png", D, TRect(0, 0, 4, 4));
  EXPECT_EQ(D.GetPixel(3, 3), clBlue);
  EXPECT_TRUE(CurrentPattern.IsEmpty());  // temporary patterns leave the current one alone
}
