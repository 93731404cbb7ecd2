/*
 * Reduces a whole 24-bit picture to a chosen set of colours and gives the colour count that goes
 * with each choice. The two count functions clamp their item into range, whereas ReduceSystem24
 * leaves the picture unchanged for an unknown item. ReduceBitmapColors does the quantizing,
 * steered by flag bits combined here.
 */
#include "raster/effects/IndexedColours24.h"

#include <algorithm>

#include "raster/kernels/Filtres24.h"
#include "raster/pixels/ColorCount.h"

namespace {

constexpr uint8_t Diffuse = 1, SystemColours = 8, WindowsGreys = 16, ColourCube = 32, KeepTwoFree = 64;

TRect Whole(const TBitmap& Picture) { return TRect(0, 0, Picture.Width(), Picture.Height()); }

}  // namespace

// Item 3 gives 8 << 3 = 64; item 9 is clamped to 5 and gives 256.
int OptimizedPaletteSize(int Item) { return 8 << std::clamp(Item, 0, OptimizedPaletteItems - 1); }

int SystemPaletteColorCount(int Item) {
  constexpr int Counts[SystemPaletteItems] = {2, 2, 4, 16, 256, 20, 256};
  return Counts[std::clamp(Item, 0, SystemPaletteItems - 1)];
}

bool NeedsReduction(bool SystemPage, int ImageColorCount, int N) { return SystemPage || ImageColorCount > N; }

void ReduceOptimized24(TBitmap& Picture, int N, bool Diffusion) {
  const uint8_t Flags = uint8_t((Diffusion ? Diffuse : 0) | (N == 256 ? KeepTwoFree : 0));
  ReduceBitmapColors(Picture, N, Flags, {});
}

void ReduceSystem24(TBitmap& Picture, int Item) {
  if (Picture.Empty()) return;
  const TRect R = Whole(Picture);
  switch (Item) {
    case 1:
      // Diffusion has to run before the shared threshold, which would otherwise leave no greys to
      // spread.
      DitherMonochrome24(Picture, R);
      [[fallthrough]];
    case 0:
      Threshold24(Picture, 128, clBlack, clWhite, R);
      break;
    case 2:
      ReduceBitmapColors(Picture, 4, Diffuse | WindowsGreys, {});
      break;
    case 3:
      Grayscale24(Picture, R);
      ReduceBitmapColors(Picture, 16, Diffuse, {});
      break;
    case 4:
      Grayscale24(Picture, R);
      // Merging two greys into their neighbours leaves at most 256 - 2 = 254 distinct values.
      ReplaceColor24(Picture, 0x020202, 0x030303, 0, R);
      ReplaceColor24(Picture, 0xFCFCFC, 0xFDFDFD, 0, R);
      break;
    case 5:
      ReduceBitmapColors(Picture, 20, Diffuse | SystemColours, {});
      break;
    case 6:
      ReduceBitmapColors(Picture, 256, Diffuse | ColourCube | KeepTwoFree, {});
      break;
    default:
      break;
  }
}
