// The hatches of the stroke and fill command: each style's pixels on a
// 16 x 16 rectangle, the pixels between the lines left byte for byte.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "../document/LayeredFixtures.h"
#include "tools/stroke/StrokeFill.h"

using layered_test::Gradient;

TEST(StrokeFill, EachStyleDrawsItsEightPixelHatchFromTheLayersOrigin) {
  struct TCase {
    int Style;
    std::function<bool(int, int)> Line;
  } Cases[] = {
      {0, [](int, int) { return true; }},
      {1, [](int, int y) { return y % 8 == 0; }},
      {2, [](int x, int) { return x % 8 == 0; }},
      {3, [](int x, int y) { return x % 8 == 7 - y % 8; }},
      {4, [](int x, int y) { return x % 8 == y % 8; }},
      {5, [](int x, int y) { return x % 8 == 0 || y % 8 == 0; }},
      {6, [](int x, int y) { return x % 8 == y % 8 || x % 8 == 7 - y % 8; }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Style);
    const TBitmap Before = Gradient(16, 16, 2);
    TBitmap B = Before;
    // Grown by one right and down, as the command paints it.
    PaintHatchedRect(B, TRect(0, 0, 17, 17), clBlack, C.Style);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        ASSERT_EQ(B.GetPixel(x, y), C.Line(x, y) ? clBlack : Before.GetPixel(x, y)) << x << "," << y;
  }
}

TEST(StrokeFill, BrushCodesOfTheComboAndOutOfRange) {
  const int Expected[] = {0, 2, 3, 4, 5, 6, 7};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(BrushStyleOfIndex(i), Expected[i]);
  EXPECT_EQ(BrushStyleOfIndex(-1), 0);
  EXPECT_EQ(BrushStyleOfIndex(7), 0);
}
