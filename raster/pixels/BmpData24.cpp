/*
 * Converts a TColor to a blue, green, red pixel, reads one pixel from a picture of any format, and
 * blends four packed pixels by bilinear weights.
 */
#include "raster/pixels/BmpData24.h"

TPixel24 ColorToPixel24(TColor Color) {
  const TColor C = ColorToRGB(Color);
  return {uint8_t(GetBValue(C)), uint8_t(GetGValue(C)), uint8_t(GetRValue(C))};
}

TPixel24 GetPixel24(const TBitmap& Bitmap, int X, int Y) {
  if (X < 0 || Y < 0 || X >= Bitmap.Width() || Y >= Bitmap.Height()) return {};
  if (Bitmap.PixelFormat() == pf24bit) return ReadPixel24(Bitmap.ScanLine(Y), X);
  return ColorToPixel24(Bitmap.GetPixel(X, Y));
}

// The weights sum to 1. With FracX 0.5 and FracY 0 the bottom pair weighs nothing, so 100 and 201
// mix to 150.5, stored as 150.
uint32_t BilinearMix24(uint32_t TL, uint32_t TR, uint32_t BL, uint32_t BR, double FracX, double FracY) {
  const double wTL = (1 - FracX) * (1 - FracY), wTR = FracX * (1 - FracY);
  const double wBL = (1 - FracX) * FracY, wBR = FracX * FracY;
  auto channel = [&](int shift) {
    const auto c = [shift](uint32_t v) { return double((v >> shift) & 0xFF); };
    return uint32_t(ClampToByte(c(TL) * wTL + c(TR) * wTR + c(BL) * wBL + c(BR) * wBR)) << shift;
  };
  return channel(16) | channel(8) | channel(0);
}
