// The decoration's pixel work: the placed size rounds halves to even, the
// rectangle is clipped to the picture, the mask keeps transparent parts out
// of the picture and of the thumbnail, and quarter turns compose.
#include "raster/effects/Decoration24.h"

#include <gtest/gtest.h>

#include <vector>

#include "RasterTestUtil.h"

namespace {

// The size is fixed at creation and each pixel gets the same colour, so any later difference comes
// from the call under test.
TBitmap Plain(int W, int H, TColor C) {
  TBitmap B(W, H, pf24bit);
  B.FillColor(C);
  return B;
}

// Where B differs from a plain picture of colour C; empty when nowhere.
TRect Changed(const TBitmap& B, TColor C) {
  // Starts inside out, with Left at the width and Right at 0, so the first differing pixel sets
  // all four sides through min and max. If no pixel differs, Right stays 0 and the last line
  // returns an empty rectangle.
  TRect R(B.Width(), B.Height(), 0, 0);
  for (int y = 0; y < B.Height(); ++y)
    for (int x = 0; x < B.Width(); ++x)
      if (B.GetPixel(x, y) != C)
        R = TRect(std::min(R.Left, x), std::min(R.Top, y), std::max(R.Right, x + 1), std::max(R.Bottom, y + 1));
  return R.Right > R.Left ? R : TRect();
}

// Lists the colours row by row without the dimensions, so two pictures compare equal only by the
// order of their pixels.
std::vector<TColor> PixelsOf(const TBitmap& B) {
  std::vector<TColor> P;
  for (int y = 0; y < B.Height(); ++y)
    for (int x = 0; x < B.Width(); ++x) P.push_back(B.GetPixel(x, y));
  return P;
}

int Count(const TBitmap& B, TColor C) {
  int N = 0;
  for (int y = 0; y < B.Height(); ++y)
    for (int x = 0; x < B.Width(); ++x) N += B.GetPixel(x, y) == C;
  return N;
}

}  // namespace

// The scale counts in tenths: 25 pixels at 3 give 7.5. Anchor 0 is the top left corner, 4 the
// centre and 8 the bottom right, so a 10 x 2 result at anchor 8 starts at 100 - 10 = 90 and 80 - 2
// = 78.
TEST(Decoration24, PlacedSizeRoundsHalvesToEvenAndFollowsTheAnchor) {
  const struct {
    int W, H, Scale;
    TAnchorCode Anchor;
    TRect Covered;
  } Cases[] = {
      {25, 15, 3, 0, TRect(0, 0, 8, 4)},       // 7.5 -> 8, 4.5 -> 4
      {35, 5, 3, 8, TRect(90, 78, 100, 80)},   // 10.5 -> 10, 1.5 -> 2
      {10, 10, 30, 4, TRect(35, 25, 65, 55)},  // three times, centred
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Scale);
    TBitmap Picture = Plain(100, 80, clWhite);
    const TBitmap Colour = Plain(C.W, C.H, clRed), Mask = Plain(C.W, C.H, clBlack);
    TDecorationParams P;
    P.Mode = dmPosition;
    P.Scale = C.Scale;
    P.Anchor = C.Anchor;
    RenderDecoration(Colour, Mask, Picture, nullptr, TRect(0, 0, 100, 80), P);
    EXPECT_EQ(Changed(Picture, clWhite), C.Covered);
  }
}

TEST(Decoration24, RectangleIsClippedToThePictureAndTheMaskKeepsTransparentPartsOut) {
  TBitmap Colour = Plain(8, 8, clRed), Mask = Plain(8, 8, clBlack);
  // The right half is blue under a white mask, so a single blue pixel in the result would show
  // that the mask was ignored.
  for (int y = 0; y < 8; ++y)
    for (int x = 4; x < 8; ++x) {
      Colour.SetPixel(x, y, clBlue);
      Mask.SetPixel(x, y, clWhite);
    }
  TBitmap Picture = Plain(30, 20, clWhite);
  TDecorationParams P;
  P.Mode = dmPattern;
  RenderDecoration(Colour, Mask, Picture, nullptr, TRect(-10, -5, 50, 40), P);
  // Tiled from the clipped rectangle's corner: red columns 0-3, 8-11, ...
  EXPECT_EQ(Count(Picture, clBlue), 0);
  EXPECT_EQ(Picture.GetPixel(0, 0), clRed);
  EXPECT_EQ(Picture.GetPixel(4, 0), clWhite);
  // Tells the two possible tile origins apart. From the clipped corner, column 27 is tile column
  // 3, which is red; counted from -10 it would be 37 % 8 = 5, which is masked.
  EXPECT_EQ(Picture.GetPixel(27, 19), clRed);
  EXPECT_EQ(Picture.GetPixel(29, 19), clWhite);
  EXPECT_EQ(Count(Picture, clRed), 16 * 20);  // columns 0-3, 8-11, 16-19 and 24-27
}

TEST(Decoration24, ThumbnailShowsOnlyWhatTheMaskShows) {
  TBitmap Colour = Plain(400, 300, clRed), Mask = Plain(400, 300, clBlack);
  for (int y = 0; y < 300; ++y)
    for (int x = 200; x < 400; ++x) {
      Colour.SetPixel(x, y, clBlue);
      Mask.SetPixel(x, y, clWhite);
    }
  TBitmap Thumb(180, 164, pf24bit);
  DrawDecorationThumbnail(Colour, Mask, Thumb, RGB(240, 240, 240));
  EXPECT_GT(Count(Thumb, clRed), 0);
  EXPECT_EQ(Count(Thumb, clBlue), 0);
  EXPECT_GT(Count(Thumb, clWhite), 0);
}

TEST(Decoration24, QuarterTurnsCompose) {
  // The two pictures are numbered differently, so a turn that mixed up colour and mask would show.
  const TBitmap C0 = rastertest::Numbered(5, 3), M0 = rastertest::Numbered(5, 3, 7);
  TBitmap C = C0, M = M0;
  for (int i = 0; i < 3; ++i) TurnDecoration(C, M, 90);
  TBitmap C270 = C0, M270 = M0;
  TurnDecoration(C270, M270, 270);
  EXPECT_EQ(PixelsOf(C), PixelsOf(C270));
  EXPECT_EQ(PixelsOf(M), PixelsOf(M270));
  TurnDecoration(C, M, 90);
  EXPECT_EQ(PixelsOf(C), PixelsOf(C0));
  TurnDecoration(C, M, 45);  // not a quarter turn: nothing
  EXPECT_EQ(PixelsOf(C), PixelsOf(C0));
}
