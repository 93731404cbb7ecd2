#include <gtest/gtest.h>

#include <set>
#include <string>

#include "raster/effects/BuiltInTextures.h"
#include "raster/effects/BuiltInTips.h"
#include "raster/kernels/Filtres24.h"
#include "raster/pixels/BitmapUtils.h"

namespace {

// Percent of darkness over the picture: 100 all black, 0 all white.
double BlackShare(const TBitmap& B) {
  double Sum = 0;
  for (int Y = 0; Y < B.Height(); ++Y)
    for (int X = 0; X < B.Width(); ++X) Sum += 255 - B.ScanLine(Y)[3 * X];
  return 100 * Sum / (255.0 * B.Width() * B.Height());
}

TRect Trimmed(const TBitmap& B) {
  TRect R;
  FindTrimRect(B, 0, clWhite, R);
  return R;
}

}  // namespace

// The fixed tips trimmed of their white border have the sizes the brush
// page promises; hard tips are pure black and white.
TEST(BuiltInTips, TheNineFixedTipsHaveTheirSizes) {
  struct TCase {
    int Side;
    bool Hard;
  };
  const TCase Cases[TipGlyphCount] = {{1, true},  {3, false},  {7, false}, {7, false}, {11, false},
                                      {15, false}, {3, true}, {5, true},   {9, true}};
  for (int I = 0; I < TipGlyphCount; ++I) {
    TBitmap G;
    DrawTipGlyph(I, G);
    ASSERT_EQ(G.Width(), TipGlyphSize);
    ASSERT_EQ(G.Height(), TipGlyphSize);
    const TRect R = Trimmed(G);
    EXPECT_EQ(R.Width(), Cases[I].Side) << I;
    EXPECT_EQ(R.Height(), Cases[I].Side) << I;
    // Centred on the middle pixel, which paints fully.
    EXPECT_EQ(R.Left + R.Right, TipGlyphSize) << I;
    EXPECT_EQ(G.ScanLine(10)[30], 0) << I;
    if (Cases[I].Hard) {
      for (int Y = 0; Y < TipGlyphSize; ++Y)
        for (int X = 0; X < TipGlyphSize; ++X) {
          const uint8_t V = G.ScanLine(Y)[3 * X];
          EXPECT_TRUE(V == 0 || V == 255) << I;
        }
    }
  }
  TBitmap None;
  DrawTipGlyph(TipGlyphCount, None);
  EXPECT_TRUE(Trimmed(None).IsEmpty());
}

TEST(BuiltInTips, TheSixBuiltInBrushesAreDistinctGreyShapes) {
  std::set<std::string> Seen;
  for (int I = 0; I < BuiltInBrushCount; ++I) {
    TBitmap B;
    DrawBuiltInBrush(I, B);
    ASSERT_EQ(B.Width(), TipGlyphSize);
    const TRect R = Trimmed(B);
    // Larger than the smallest tip the list takes, within the picture.
    EXPECT_GE(R.Width(), 10) << I;
    EXPECT_GE(R.Height(), 10) << I;
    const double Share = BlackShare(B);
    EXPECT_GT(Share, 10) << I;
    EXPECT_LT(Share, 75) << I;
    std::string Bytes;
    for (int Y = 0; Y < B.Height(); ++Y) {
      const uint8_t* Row = B.ScanLine(Y);
      for (int X = 0; X < B.Width(); ++X) {
        EXPECT_TRUE(Row[3 * X] == Row[3 * X + 1] && Row[3 * X] == Row[3 * X + 2]);
        Bytes.push_back(char(Row[3 * X]));
      }
    }
    Seen.insert(Bytes);
  }
  EXPECT_EQ(Seen.size(), size_t(BuiltInBrushCount));
}

// The grain pictures of the "Fusain" and "Pastel" brushes: about 37 % and
// 61 % black; "Fusain" moves 22 % toward black.
TEST(BuiltInTips, TheGrainTexturesHaveTheirBlackShares) {
  TBitmap T1, T2;
  ASSERT_TRUE(LoadBuiltInTexture("TXT1", T1));
  ASSERT_TRUE(LoadBuiltInTexture("TXT2", T2));
  EXPECT_NEAR(BlackShare(T1), 37, 2);
  EXPECT_NEAR(BlackShare(T2), 61, 2);
  TintToColor24(T1, clBlack, 22, TRect(0, 0, T1.Width(), T1.Height()));
  EXPECT_NEAR(BlackShare(T1), 37 + 0.22 * 63, 2);
}
