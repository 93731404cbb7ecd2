/*
 * Draws one image of a list onto a 24-bit bitmap. After checking index, size and format it clips
 * the image to the destination, then copies or blends it row by row. Unusable input returns before
 * a pixel is written.
 */
#include "raster/pixels/ImageList.h"

#include <algorithm>
#include <cstdint>

#include "raster/pixels/BmpData24.h"
#include "raster/internal/PixelMix24.h"

void DrawImageListImage(const TImageList& List, int Index, TBitmap& Dest, int X, int Y) {
  if (Index < 0 || size_t(Index) >= List.Images.size() || !pixmix::Is24(Dest)) return;
  const TBitmap& image = List.Images[size_t(Index)];
  const TPixelFormat f = image.PixelFormat();
  if (image.Width() != List.Width || image.Height() != List.Height || (f != pf24bit && f != pf32bit)) return;
  // The ranges are in image coordinates. At X = -3, a 16-pixel-wide image on a 10-pixel-wide Dest
  // shows columns 3 to 12.
  const int x0 = std::max(0, -X), x1 = std::min(image.Width(), Dest.Width() - X);
  const int y0 = std::max(0, -Y), y1 = std::min(image.Height(), Dest.Height() - Y);
  if (x0 >= x1 || y0 >= y1) return;
  const bool keyed = f == pf24bit && List.KeyColour != clNone;
  const TPixel24 key = keyed ? ColorToPixel24(ColorToRGB(List.KeyColour)) : TPixel24{};
  for (int y = y0; y < y1; ++y) {
    const uint8_t* s = pixmix::Row(image, y);
    uint8_t* d = pixmix::Row(Dest, Y + y) + 3 * size_t(X + x0);
    if (f == pf32bit) {
      for (int x = x0; x < x1; ++x, d += 3) {
        const uint8_t* p = s + 4 * size_t(x);
        pixmix::MixPixelAlphaOpacity24(d, 100, p[3], p);
      }
    } else {
      for (int x = x0; x < x1; ++x, d += 3) {
        const uint8_t* p = s + 3 * size_t(x);
        // Only an exact match on all three channels is skipped; a near shade of the key is copied.
        if (!keyed || p[0] != key.B || p[1] != key.G || p[2] != key.R) pixmix::Copy(d, p);
      }
    }
  }
}
