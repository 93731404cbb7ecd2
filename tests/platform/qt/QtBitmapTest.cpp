/*
 * Checks the bridge between TBitmap and QImage. BitmapImageView lays an image over the bitmap's
 * own rows, so a write on either side shows on the other and the bitmap must outlive the view.
 * BitmapToImage and ImageToBitmap convert instead, and the pixel format may change on the way.
 */
#include <gtest/gtest.h>

#include "platform/Exceptions.h"
#include "platform/qt/QtBitmap.h"

TEST(QtBitmap, ViewSharesTheRows) {
  TBitmap b(5, 3);
  b.FillColor(clWhite);
  QImage view = BitmapImageView(b);
  EXPECT_EQ(view.format(), QImage::Format_BGR888);
  EXPECT_EQ(view.constBits(), b.Bits());
  view.setPixelColor(2, 1, QColor(10, 20, 30));
  EXPECT_EQ(b.GetPixel(2, 1), RGB(10, 20, 30));
  b.SetPixel(4, 2, clRed);
  EXPECT_EQ(view.pixelColor(4, 2), QColor(255, 0, 0));
}

TEST(QtBitmap, ThirtyTwoBitViewIsArgb) {
  TBitmap b(2, 2, pf32bit);
  b.ScanLine(0)[0] = 1;    // blue
  b.ScanLine(0)[1] = 2;    // green
  b.ScanLine(0)[2] = 3;    // red
  b.ScanLine(0)[3] = 200;  // alpha
  const QImage view = BitmapImageView(static_cast<const TBitmap&>(b));
  EXPECT_EQ(view.format(), QImage::Format_ARGB32);
  EXPECT_EQ(view.pixel(0, 0), qRgba(3, 2, 1, 200));
}

TEST(QtBitmap, CopiesBothWays) {
  TBitmap b(3, 2, pf8bit);
  b.SetPixel(1, 1, clBlue);
  const QImage image = BitmapToImage(b);
  EXPECT_EQ(image.pixelColor(1, 1), QColor(0, 0, 255));
  const TBitmap back = ImageToBitmap(image);
  // The 8-bit picture comes back with 24 bits: the colours survive the round trip, the palette
  // format does not.
  EXPECT_EQ(back.PixelFormat(), pf24bit);
  EXPECT_EQ(back.GetPixel(1, 1), clBlue);

  QImage alpha(2, 1, QImage::Format_ARGB32);
  alpha.fill(qRgba(9, 8, 7, 100));
  const TBitmap b32 = ImageToBitmap(alpha);
  EXPECT_EQ(b32.PixelFormat(), pf32bit);
  EXPECT_EQ(b32.GetPixel(1, 0), RGB(9, 8, 7));
  // An image with alpha becomes a 32-bit bitmap, and the fourth byte of each pixel keeps the alpha
  // value.
  EXPECT_EQ(b32.ScanLine(0)[3], 100);
  EXPECT_TRUE(ImageToBitmap(QImage()).Empty());
}

TEST(QtBitmap, ViewOfAnIndexedPictureIsRefused) {
  TBitmap b(2, 2, pf8bit);
  EXPECT_THROW(BitmapImageView(b), EInvalidGraphicOperation);
}
