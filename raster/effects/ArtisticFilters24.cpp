#include "raster/effects/ArtisticFilters24.h"

#include "raster/effects/Distortions24.h"
#include "raster/effects/RankFilters24.h"
#include "raster/kernels/Blur24.h"
#include "raster/kernels/Convolution.h"
#include "raster/kernels/Filtres24.h"
#include "raster/kernels/MatrixConst.h"
#include "raster/pixels/FilterEvent.h"
#include "raster/pixels/Paste24.h"
#include "raster/pixels/RectUtils.h"

namespace {

// Splits the progress bar for the chain and gives it back whole, also on an exception.
class TProgressPasses {
 public:
  explicit TProgressPasses(int Count) { SetProgressPasses(Count); }
  TProgressPasses(const TProgressPasses&) = delete;
  TProgressPasses& operator=(const TProgressPasses&) = delete;
  ~TProgressPasses() { SetProgressPasses(1); }
};

TFilterMatrix EdgeMatrix(int Level) {
  TFilterMatrix m = MatrixFromKernel5x5(KernelEdges5x5);
  m.SetValue(2, 2, Level - 33);
  return m;
}

// Colour at Opacity into Bitmap through the mask lying on Bitmap's origin.
void FillThroughEdges(const TBitmap& Mask, TBitmap& Bitmap, TColor Colour, int Opacity, TRect Rect) {
  FillThroughMask24(Mask, GraphicRect(Mask), Bitmap, 0, 0, Rect, Colour, Opacity);
}

void PasteThroughEdges(const TBitmap& Before, const TBitmap& Mask, TBitmap& Bitmap, TRect Rect) {
  PasteRegionMaskedOpacity24(Before, GraphicRect(Before), Bitmap, 0, 0, Rect, 100, &Mask);
}

}  // namespace

void BuildEdgeMask(const TBitmap& Source, TBitmap& Dest, int Level, bool Threshold, TRect Rect) {
  Level = Level < 0 ? 0 : Level > 9 ? 9 : Level;
  CopyBitmap24(Source, Dest);
  ApplyFilterMatrix(Dest, EdgeMatrix(Level), 100, 0, Rect);
  Invert24(Dest, Rect);
  if (Threshold) Threshold24(Dest, 222, clBlack, clWhite, Rect);
  else Grayscale24(Dest, Rect);
}

void FiltreContoursNet(TBitmap& Bitmap, const TBitmap& Before, TRect Rect) {
  TProgressPasses passes(3);
  TBitmap edges;
  BuildEdgeMask(Bitmap, edges, 7, false, Rect);
  BoxBlur3x3(edges, Rect);
  Invert24(edges, Rect);
  SharpenLevel24(Bitmap, 33, 112, Rect);
  // Flat areas get Before back, edges keep the sharpening.
  PasteThroughEdges(Before, edges, Bitmap, Rect);
}

void FiltreFlouInt(TBitmap& Bitmap, const TBitmap& Before, TRect Rect) {
  TProgressPasses passes(3);
  TBitmap edges;
  BuildEdgeMask(Bitmap, edges, 7, false, Rect);
  ApplyKernel3x3(edges, KernelSoften, 100, Rect);
  ApplyKernel3x3(Bitmap, KernelGaussian3x3, 100, Rect);
  // Edges stay sharp.
  PasteThroughEdges(Before, edges, Bitmap, Rect);
}

void FiltreUnsharpMask(TBitmap& Bitmap, int Radius, int Amount, int Threshold, bool PreBlur, TRect Rect,
                       bool TwoPasses) {
  if (Radius <= 0 || Amount <= 0) return;
  auto run = [&] {
    if (PreBlur) ApplyFilterMatrix(Bitmap, MatrixFromKernel3x3(KernelGaussian3x3), 100, 0, Rect);
    ApplyFilterMatrix(Bitmap, RadialSharpenMatrix(Radius, 1.77, 1.33), Amount, Threshold, Rect);
  };
  if (TwoPasses && PreBlur) {
    TProgressPasses passes(2);
    run();
  } else {
    run();
  }
}

void FiltreFragmenter(TBitmap& Bitmap, const TBitmap& Before, TRect Rect) {
  PasteRegionOpacity24(Before, GraphicRect(Before), Bitmap, -4, -4, Rect, 33);
  PasteRegionOpacity24(Before, GraphicRect(Before), Bitmap, -8, -8, Rect, 33);
}

void FiltreVerre(TBitmap& Bitmap, const TBitmap& Before, int Strength, TRect Rect) {
  TProgressPasses passes(2);
  TransformRippleTo(Before, Bitmap, Strength, Strength, true, Rect);
  TransformRipple(Bitmap, Strength, Strength, false, Rect);
}

void FiltreContoursEncres(TBitmap& Bitmap, TRect Rect) {
  TBitmap edges;
  BuildEdgeMask(Bitmap, edges, 8, true, Rect);
  FillThroughEdges(edges, Bitmap, clBlack, 88, Rect);
}

void FiltrePhotocopie(TBitmap& Bitmap, TRect Rect) {
  TBitmap edges;
  BuildEdgeMask(Bitmap, edges, 7, true, Rect);
  Threshold24(Bitmap, 77, clBlack, clWhite, Rect);
  FillThroughEdges(edges, Bitmap, clBlack, 77, Rect);
}

void FiltrePapier(TBitmap& Bitmap, TRect Rect) {
  TProgressPasses passes(2);
  Grayscale24(Bitmap, Rect);
  Posterize24(Bitmap, 77, Rect);
  TintToColor24(Bitmap, RGB(192, 192, 192), 50, Rect);
  MedianFilter24(Bitmap, 1, Rect);
  AddNoise24(Bitmap, 10, Rect);
  ApplyKernel3x3(Bitmap, KernelEmbossMore, 100, Rect);
}

void FiltreSmudge(TBitmap& Bitmap, int Strength, TRect Rect) {
  TProgressPasses passes(2);
  Diffuse24(Bitmap, Strength, 1, Rect);
  MaximumFilter24(Bitmap, 1, Rect);
  Diffuse24(Bitmap, 3, 5, Rect);
  MinimumFilter24(Bitmap, 1, Rect);
  Diffuse24(Bitmap, 1, 5, Rect);
}

void FiltreCrystal(TBitmap& Bitmap, int CellSize, TRect Rect) {
  Mosaic24(Bitmap, CellSize, Rect);
  Diffuse24(Bitmap, CellSize, 0, Rect);
  MaximumFilter24(Bitmap, 1, Rect);
}

void FiltreKnife(TBitmap& Bitmap, int Strength, TRect Rect) {
  TProgressPasses passes(4);
  Mosaic24(Bitmap, Strength, Rect);
  Diffuse24(Bitmap, Strength, 2, Rect);
  MinimumFilter24(Bitmap, 1, Rect);
  Diffuse24(Bitmap, 3, 1, Rect);
  AddMonoNoise24(Bitmap, 37, Rect);
  MaximumFilter24(Bitmap, 2, Rect);
  ApplyKernel3x3(Bitmap, KernelEmboss, 77, Rect);
  ApplyKernel3x3(Bitmap, KernelSharpenStrong, 40, Rect);
}

void FiltreOil(TBitmap& Bitmap, int Strength, TRect Rect) {
  TProgressPasses passes(4);
  Mosaic24(Bitmap, Strength / 2 + 1, Rect);
  Diffuse24(Bitmap, Strength, 0, Rect);
  MinimumFilter24(Bitmap, 1, Rect);
  Diffuse24(Bitmap, 1, 4, Rect);
  AddMonoNoise24(Bitmap, 24, Rect);
  MaximumFilter24(Bitmap, 1, Rect);
  ApplyKernel3x3(Bitmap, KernelEmboss, 77, Rect);
  ApplyKernel3x3(Bitmap, KernelSharpenStrong, 40, Rect);
}
