/*
 * Draws single images of a list onto white bitmaps and checks which pixels change. The cases cover
 * a key colour that is left out, a whole copy clipped at the edges, mixing by the alpha byte of
 * 32-bit images, and indices or image sizes that must draw nothing.
 */
#include "raster/pixels/ImageList.h"

#include <gtest/gtest.h>

#include "RasterTestUtil.h"

using namespace rastertest;

namespace {

TBitmap Pixels32(int w, int h, uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
  TBitmap p(w, h, pf32bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* q = p.ScanLine(y) + 4 * x;
      q[0] = b, q[1] = g, q[2] = r, q[3] = a;
    }
  return p;
}

}  // namespace

TEST(DrawImageListImage, KeyColourPixelsAreLeftOut) {
  TImageList list{3, 2, clFuchsia, {}};
  TBitmap image = Filled(3, 2, clFuchsia);
  image.SetPixel(1, 0, clRed);
  image.SetPixel(2, 1, clBlue);
  list.Images.push_back(image);

  TBitmap dest = Filled(6, 5, clWhite);
  DrawImageListImage(list, 0, dest, 2, 1);
  TBitmap want = Filled(6, 5, clWhite);
  want.SetPixel(3, 1, clRed);
  want.SetPixel(4, 2, clBlue);
  EXPECT_TRUE(SamePixels(dest, want)) << FirstDifference(dest, want);

  // Without a key colour the image is copied whole, clipped at the edges.
  list.KeyColour = clNone;
  TBitmap corner = Filled(4, 4, clWhite);
  // At x = -1 image column 0 falls off the left edge and column 1 lands on column 0; at y = 3 only
  // the first image row fits.
  DrawImageListImage(list, 0, corner, -1, 3);
  EXPECT_EQ(corner.GetPixel(0, 3), clRed);
  EXPECT_EQ(corner.GetPixel(1, 3), clFuchsia);
  EXPECT_EQ(corner.GetPixel(2, 3), clWhite);
  EXPECT_EQ(corner.GetPixel(0, 2), clWhite);
}

TEST(DrawImageListImage, AlphaMixesAndBadIndicesDrawNothing) {
  TImageList list{2, 1, clNone, {}};
  TBitmap image = Pixels32(2, 1, 0, 0, 0, 255);
  image.ScanLine(0)[4 + 3] = 0;  // second pixel fully transparent
  list.Images.push_back(image);
  list.Images.push_back(Pixels32(2, 1, 0, 0, 0, 128));
  list.Images.push_back(Pixels32(3, 1, 0, 0, 0, 255));  // wrong size

  TBitmap dest = Filled(2, 1, clWhite);
  DrawImageListImage(list, 0, dest, 0, 0);
  EXPECT_EQ(dest.GetPixel(0, 0), clBlack);
  EXPECT_EQ(dest.GetPixel(1, 0), clWhite);

  TBitmap half = Filled(2, 1, clWhite);
  DrawImageListImage(list, 1, half, 0, 0);
  const int v = GetRValue(half.GetPixel(0, 0));
  // Black at alpha 128 over white leaves 255 x 127 / 255 = 127, and one step either way is allowed
  // for rounding.
  EXPECT_GE(v, 126);
  EXPECT_LE(v, 128);

  // The list holds entries 0 to 2, so -1 and 3 lie outside it, while 2 exists but is three pixels
  // wide in a list of width two.
  for (int i : {-1, 2, 3}) {
    TBitmap same = Filled(2, 1, clWhite);
    DrawImageListImage(list, i, same, 0, 0);
    EXPECT_TRUE(SamePixels(same, Filled(2, 1, clWhite))) << i;
  }
}
