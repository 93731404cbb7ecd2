/*
 * Builds drawing, painting and photo effects by chaining simpler filters over one rectangle of a
 * 24-bit picture, mostly in place. Many effects first derive a mask with dark edges from the
 * picture, alter the picture, and then lay a colour or the pixels of Before through that mask. The
 * mask therefore has to be taken before the step that destroys the detail it records. Pencil and
 * charcoal effects add random strokes, whose look depends on the order of the random draws.
 * Progress pass counts are announced up front and vary with the options that add filters.
 */
#include "raster/effects/ArtisticFilters24.h"

#include <algorithm>

#include "raster/effects/CanvasTextures.h"
#include "raster/effects/Distortions24.h"
#include "raster/effects/GreyMasks24.h"
#include "raster/effects/RankFilters24.h"
#include "raster/kernels/Blur24.h"
#include "raster/kernels/Convolution.h"
#include "raster/kernels/Filtres24.h"
#include "raster/kernels/GBlur.h"
#include "raster/kernels/MatrixConst.h"
#include "raster/pixels/FilterEvent.h"
#include "raster/pixels/Paste24.h"
#include "raster/internal/PixelMix24.h"
#include "raster/pixels/RectUtils.h"
#include "raster/rasterise/Polygon24.h"
#include "platform/Numerics.h"

namespace {

// Only cell (2, 2) depends on Level: level 7 sets it to -26 and level 8 to -25. The range of Level
// is not limited here.
TFilterMatrix EdgeMatrix(int Level) {
  TFilterMatrix m = MatrixFromKernel5x5(KernelEdges5x5);
  m.SetValue(2, 2, Level - 33);
  return m;
}

// Colour at Opacity into Bitmap through the mask lying on Bitmap's origin.
void FillThroughEdges(const TBitmap& Mask, TBitmap& Bitmap, TColor Colour, int Opacity, TRect Rect) {
  FillThroughMask24(Mask, GraphicRect(Mask), Bitmap, 0, 0, Rect, Colour, Opacity);
}

// Before returns at full opacity where the mask is black and not at all where it is white, so an
// effect chooses between edges and flat areas by inverting the mask.
void PasteThroughEdges(const TBitmap& Before, const TBitmap& Mask, TBitmap& Bitmap, TRect Rect) {
  PasteRegionMaskedOpacity24(Before, GraphicRect(Before), Bitmap, 0, 0, Rect, 100, &Mask);
}

// Random(n), 0 when n <= 0.
inline int Draw(int n) { return n > 0 ? Random(n) : 0; }

// The four jitters, drawn in this order, and the stroke they give.
void Stroke(TBitmap& Target, int x, int y, int len, int Jitter, int Direction, TColor Colour, TRect Rect) {
  // Separate declarators are evaluated from left to right, which fixes the order of the draws; as
  // arguments of one call their order would be unspecified. With Jitter 0 or less the generator is
  // not touched.
  const int r1 = Draw(Jitter), r2 = Draw(Jitter), r3 = Draw(Jitter), r4 = Draw(Jitter);
  double x0 = x - len - r1, x1 = x + len + r3, y0, y1;
  // Rows count downwards, so rising means a larger y at the left end. For x = 50, y = 20, len = 10
  // and no jitter, direction 0 runs from (40, 30) to (60, 10), direction 1 from (40, 10) to (60,
  // 30), and other values from (40, 20) to (60, 20).
  if (Direction == 0) {  // rising
    y0 = y + len + r2;
    y1 = y - len - r4;
  } else if (Direction == 1) {  // falling
    y0 = y - len + r2;
    y1 = y + len - r4;
  } else {
    y0 = y - r2;
    y1 = y + r4;
  }
  DrawLineAA(Target, Colour, true, x0, y0, x1, y1, 100, Rect);
}

}  // namespace

void DrawRandomStrokes(TBitmap& Bitmap, int Length, int Chance, int Jitter, int MinGrey, int MaxGrey, TColor Colour,
                       bool Horizontal, TRect Rect) {
  if (!pixmix::Is24(Bitmap)) return;
  ClipRectToGraphic(Rect, Bitmap);
  if (Rect.IsEmpty()) return;
  TProgressRun run(Rect.Height());
  if (!run.Go()) return;
  for (int y = Rect.Top; y < Rect.Bottom; ++y) {
    // Strokes change later rows, so each row is read when its turn comes; the
    // jitters are drawn from the process-wide generator in this order: one thread.
    const uint8_t* row = pixmix::Row(Bitmap, y);
    for (int x = Rect.Left; x < Rect.Right; ++x) {
      const uint8_t* p = row + 3 * x;
      const int g = (p[0] + p[1] + p[2]) / 3;
      // About one in Chance of the pixels within the grey range starts a stroke; a Chance of 1 or
      // less takes them all. The range is tested first, so pixels outside it use up no random
      // number, and swapping the tests would change the whole pattern.
      if (g < MinGrey || g > MaxGrey || Draw(Chance) != 0) continue;
      // Length 12 gives 7 to 12. The stroke extends this far to each side of the pixel, so it is
      // about twice as long.
      const int len = Length - Draw(Length / 2);
      Stroke(Bitmap, x, y, len, Jitter, Horizontal ? 2 : 0, Colour, Rect);
    }
    if (!run.Step(y - Rect.Top)) break;
  }
}

void DrawToneStrokes(const TBitmap& Source, TBitmap& Target, int Length, int Jitter, int GreyStep, int Density,
                     bool Coloured, int Direction, TRect Rect) {
  if (!pixmix::Is24(Source) || !pixmix::Is24(Target)) return;
  ClipRectToGraphic(Rect, Source);
  if (Rect.IsEmpty()) return;
  // A step below 1 would divide by zero.
  GreyStep = std::max(GreyStep, 1);
  // Density is turned round: 0 gives the factor 10 and 9 gives 1, and a smaller factor means more
  // strokes.
  const int d = 10 - std::clamp(Density, 0, 9);
  TProgressRun run(Rect.Height());
  if (!run.Go()) return;
  // The chances and jitters are drawn from the process-wide generator pixel
  // by pixel, and strokes overlap: one thread, in this order.
  for (int y = Rect.Top; y < Rect.Bottom; ++y) {
    const uint8_t* row = pixmix::Row(Source, y);
    for (int x = Rect.Left; x < Rect.Right; ++x) {
      const uint8_t* p = row + 3 * x;
      const int e = (p[0] + p[1] + p[2]) / 3 / GreyStep;
      // Dark tones get more strokes. With GreyStep 33 and Density 7, d is 3: black has e = 0 and a
      // chance of one in 33, while grey 100 has e = 3 and a chance of one in 132.
      if (Draw(GreyStep * (e + 1) * d / 3) != 0) continue;
      TColor colour;
      if (Coloured) {
        auto level = [&](int v) { return std::min(GreyStep * (v / GreyStep), 255); };
        colour = RGB(level(p[2]), level(p[1]), level(p[0]));
      } else {
        const int v = std::min(255, GreyStep * e);
        colour = RGB(v, v, v);
      }
      const int len = Length - Draw(Length / 2);
      Stroke(Target, x, y, len, Jitter, Direction, colour, Rect);
    }
    if (!run.Step(y - Rect.Top)) break;
  }
}

void BuildEdgeMask(const TBitmap& Source, TBitmap& Dest, int Level, bool Threshold, TRect Rect) {
  Level = Level < 0 ? 0 : Level > 9 ? 9 : Level;
  // The whole picture is copied but only Rect is turned into a mask, so callers have to use the
  // mask with the same Rect.
  CopyBitmap24(Source, Dest);
  ApplyFilterMatrix(Dest, EdgeMatrix(Level), 100, 0, Rect);
  // The matrix leaves edges bright on a dark ground. Inverting makes them dark, which is the
  // full-weight end of a mask.
  Invert24(Dest, Rect);
  // The threshold gives hard lines of full strength; the grey version keeps weak edges weak.
  if (Threshold) Threshold24(Dest, 222, clBlack, clWhite, Rect);
  else Grayscale24(Dest, Rect);
}

void FiltreContoursNet(TBitmap& Bitmap, const TBitmap& Before, TRect Rect) {
  TProgressPasses passes(3);
  TBitmap edges;
  BuildEdgeMask(Bitmap, edges, 7, false, Rect);
  BoxBlur3x3(edges, Rect);
  // After this flat areas are dark and edges light, the opposite of what FiltreFlouInt uses.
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
  // Both branches produce the same picture; only the progress accounting differs. Effects that
  // announce their own passes call with TwoPasses false.
  if (TwoPasses && PreBlur) {
    TProgressPasses passes(2);
    run();
  } else {
    run();
  }
}

void FiltreFragmenter(TBitmap& Bitmap, const TBitmap& Before, TRect Rect) {
  PasteRegionOpacity24(Before, GraphicRect(Before), Bitmap, -4, -4, Rect, 33);
  // The second copy also covers the first, so apart from rounding the shares are about 45 percent
  // of the picture, 22 percent of the first copy and 33 percent of the second.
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
  // The edges are taken from the full tones; after the threshold below only the borders between
  // black and white would be found.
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
  // Adding 1 keeps the cell size at 1 or more for small strengths; strength 6 gives 4.
  Mosaic24(Bitmap, Strength / 2 + 1, Rect);
  Diffuse24(Bitmap, Strength, 0, Rect);
  MinimumFilter24(Bitmap, 1, Rect);
  Diffuse24(Bitmap, 1, 4, Rect);
  AddMonoNoise24(Bitmap, 24, Rect);
  MaximumFilter24(Bitmap, 1, Rect);
  ApplyKernel3x3(Bitmap, KernelEmboss, 77, Rect);
  ApplyKernel3x3(Bitmap, KernelSharpenStrong, 40, Rect);
}

void FiltreContours(TBitmap& Bitmap, int Level, TRect Rect, bool TwoPasses) {
  auto run = [&] {
    ApplyFilterMatrix(Bitmap, EdgeMatrix(Level), 100, 0, Rect);
    Invert24(Bitmap, Rect);
    Grayscale24(Bitmap, Rect);
    AntialiasMask(Bitmap, Rect, 33);
  };
  if (TwoPasses) {
    TProgressPasses passes(2);
    run();
  } else {
    run();
  }
}

void FiltreCraie(TBitmap& Bitmap, TRect Rect) {
  TProgressPasses passes(3);
  FiltreContours(Bitmap, 7, Rect, false);
  // The dark lines are thickened while they are still dark; the inversion at the end turns them
  // into light lines on a dark ground.
  MinimumFilter24(Bitmap, 1, Rect);
  Diffuse24(Bitmap, 1, 0, Rect);
  Invert24(Bitmap, Rect);
}

void FiltreContoursCouleurs(TBitmap& Bitmap, const TBitmap& Before, TRect Rect) {
  TProgressPasses passes(2);
  TBitmap edges;
  BuildEdgeMask(Bitmap, edges, 7, true, Rect);
  AntialiasMask(edges, Rect, 33);
  // The picture is wiped to white once the mask is ready, so the colours that Before brings back
  // appear only along the edges.
  TintToColor24(Bitmap, clWhite, 100, Rect);
  PasteThroughEdges(Before, edges, Bitmap, Rect);
  Saturation24(Bitmap, 77, Rect);
}

void FiltreBrume(TBitmap& Bitmap, TColor Colour, int Opacity, TRect Rect) {
  TBitmap clouds;
  NewBitmap24(clouds, Bitmap.Width(), Bitmap.Height(), clWhite);
  FillClouds(clouds, clBlack, clWhite, Rect);
  GaussianBlurMask(clouds, 3, Rect);
  FillThroughEdges(clouds, Bitmap, Colour, Opacity, Rect);
}

void FiltrePhotoAncienne(TBitmap& Bitmap, TRect Rect) {
  TProgressPasses passes(2);
  Gamma24(Bitmap, 1.3, Rect);
  Contrast24(Bitmap, 37, Rect);
  Grayscale24(Bitmap, Rect);
  ContrastInRange24(Bitmap, 17, 0, 112, 112, Rect);
  FiltreBrume(Bitmap, clWhite, 7, Rect);
  AddMonoNoise24(Bitmap, 17, Rect);
  ApplyKernel3x3(Bitmap, KernelEmbossSoft, 100, Rect);
  // Lowering blue alone turns the grey picture yellowish. It has to follow Grayscale24, which
  // would remove the tint.
  BrightnessRGB24(Bitmap, 0, 0, -33, Rect);
  Contrast24(Bitmap, -12, Rect);
}

void FiltreAqua(TBitmap& Bitmap, int Strength, bool Wide, bool Edges, TRect Rect) {
  TProgressPasses passes(Edges ? 8 : 6);
  FiltreUnsharpMask(Bitmap, 1, 333, 0, true, Rect, false);
  MinimumFilter24(Bitmap, Wide ? 2 : 1, Rect);
  Diffuse24(Bitmap, Strength, 0, Rect);
  MaximumFilter24(Bitmap, 1, Rect);
  if (Edges) {
    TBitmap edges;
    // The outlines come from the flattened and scattered picture, so they follow the blotches and
    // not the original detail.
    BuildEdgeMask(Bitmap, edges, 8, true, Rect);
    AntialiasMask(edges, Rect, 33);
    FillThroughEdges(edges, Bitmap, clBlack, 77, Rect);
  }
  AddMonoNoise24(Bitmap, 24, Rect);
  MaximumFilter24(Bitmap, 1, Rect);
  Diffuse24(Bitmap, 1, 4, Rect);
  Smooth24(Bitmap, 100, Rect);
}

void FiltreIndiaInk(TBitmap& Bitmap, int Level, int Threshold, TRect Rect) {
  TProgressPasses passes(5);
  TBitmap edges;
  BuildEdgeMask(Bitmap, edges, Level, false, Rect);
  MinimumFilter24(edges, 1, Rect);
  Threshold24(Bitmap, Threshold, clBlack, clWhite, Rect);
  FiltreBrume(Bitmap, clWhite, 12, Rect);
  TintHorizontalLines24(Bitmap, 1, 2, clWhite, 7, Rect);
  Diffuse24(Bitmap, 1, 0, Rect);
  BoxBlur3x3(Bitmap, Rect);
  // The lines were recorded before the threshold and are laid on only after the blur, so just the
  // last two steps soften them.
  FillThroughEdges(edges, Bitmap, clBlack, 100, Rect);
  Diffuse24(Bitmap, 1, 4, Rect);
  Smooth24(Bitmap, 100, Rect);
}

void FiltreCharcoal(TBitmap& Bitmap, int Threshold, int HighlightThreshold, bool Sanguine, bool Highlights,
                    TRect Rect) {
  TProgressPasses passes(4);
  TBitmap lights;
  // The highlights are recorded before the picture is reduced to black and white. The colours are
  // swapped against the other thresholds: bright pixels become black in this mask and so receive
  // the white at the end.
  if (Highlights) {
    CopyBitmap24(Bitmap, lights);
    Threshold24(lights, HighlightThreshold, clWhite, clBlack, Rect);
    TintHorizontalLines24(lights, 2, 3, clWhite, 33, Rect);
  }
  TBitmap edges;
  BuildEdgeMask(Bitmap, edges, 7, false, Rect);
  MinimumFilter24(edges, 2, Rect);
  Threshold24(Bitmap, Threshold, clBlack, clWhite, Rect);
  // After the threshold the range 200 to 255 finds only the white parts, so the stray strokes,
  // about one per 333 pixels, begin on blank paper.
  DrawRandomStrokes(Bitmap, 12, 333, 7, 200, 255, clBlack, false, Rect);
  TintHorizontalLines24(Bitmap, 2, 3, clWhite, 12, Rect);
  // The edge mask gathers the dark marks of Bitmap.
  FillThroughMask24(Bitmap, GraphicRect(Bitmap), edges, 0, 0, Rect, clBlack, 100);
  const TColor paper = Sanguine ? RGB(238, 238, 170) : RGB(204, 204, 204);
  const TColor chalk = Sanguine ? RGB(119, 34, 0) : clBlack;
  // The paper colour covers everything at full opacity, which is why the dark marks had to be
  // gathered into the edge mask first.
  TintToColor24(Bitmap, paper, 100, Rect);
  TintHorizontalLines24(Bitmap, 2, 3, clWhite, 33, Rect);
  FillThroughEdges(edges, Bitmap, chalk, 100, Rect);
  if (Highlights) FillThroughEdges(lights, Bitmap, clWhite, 100, Rect);
  Diffuse24(Bitmap, 1, 0, Rect);
  Smooth24(Bitmap, 100, Rect);
}

void FiltreBlackPencil(TBitmap& Bitmap, const TBitmap& Before, int StrokeLength, int Density, bool Outline,
                       TRect Rect) {
  TProgressPasses passes(Outline ? 5 : 3);
  TBitmap edges;
  if (Outline) {
    BuildEdgeMask(Before, edges, 7, true, Rect);
    AntialiasMask(edges, Rect, 33);
  }
  TintToColor24(Bitmap, clWhite, 100, Rect);
  // The finer step also raises the chances. For black, density 8 gives one stroke in 33 * 2 / 3 =
  // 22 pixels, density 9 one in 12 * 1 / 3 = 4.
  const int step = Density < 9 ? 33 : 12;
  DrawToneStrokes(Before, Bitmap, StrokeLength, 4, step, Density, false, 0, Rect);
  DrawToneStrokes(Before, Bitmap, StrokeLength, 4, step, Density, false, 1, Rect);
  // The horizontal layer is meant to be sparser at high densities: density 8 becomes 5 here, one
  // stroke in 55 black pixels against one in 22 for the slanted layers.
  DrawToneStrokes(Before, Bitmap, StrokeLength, 4, step, Density / 2 + 1, false, 2, Rect);
  if (Outline) FillThroughEdges(edges, Bitmap, clBlack, 77, Rect);
}

void FiltreColorPencil(TBitmap& Bitmap, const TBitmap& Before, int Strength, TRect Rect) {
  TProgressPasses passes(6);
  Strength = std::clamp(Strength, 1, 20);
  // The share of the original laid back at the end falls from 57 percent at strength 1 to 0 at
  // strength 20.
  const int back = 60 - 3 * Strength;
  // The stroke length grows with the smaller side: 800 pixels give 8, and anything below 400 gives
  // the minimum of 3.
  const int len = std::max(3, std::min(Bitmap.Width() / 100, Bitmap.Height() / 100));
  TBitmap edges;
  BuildEdgeMask(Bitmap, edges, 7, true, Rect);
  AntialiasMask(edges, Rect, 33);
  TintToColor24(Bitmap, clWhite, 33, Rect);
  DrawGridLines(Bitmap, 5, clWhite, 1, false, true, true, false, Rect);
  Diffuse24(Bitmap, 1, 4, Rect);
  ApplyKernel3x3(Bitmap, KernelSoften, 100, Rect);
  DrawToneStrokes(Before, Bitmap, len, 4, 12, 7, true, 0, Rect);
  DrawToneStrokes(Before, Bitmap, len, 4, 12, 7, true, 1, Rect);
  DrawToneStrokes(Before, Bitmap, len, 4, 12, 3, true, 2, Rect);
  FillThroughEdges(edges, Bitmap, RGB(0, 0, 51), 37, Rect);
  Saturation24(Bitmap, 77, Rect);
  PasteRegionOpacity24(Before, GraphicRect(Before), Bitmap, 0, 0, Rect, back);
}

void FiltrePastels(TBitmap& Bitmap, int Strength, bool Texture, bool Lines, TRect Rect) {
  TProgressPasses passes((Texture ? 5 : 3) + (Lines ? 1 : 0));
  if (Texture) {
    const int c = Strength / 2;
    // Black strokes start only in the darkest tones and white ones only in the lightest, so the
    // texture strengthens the contrast that is already there. Without jitter they all keep the
    // same slant.
    DrawRandomStrokes(Bitmap, c, 33, 0, 0, 33, clBlack, false, Rect);
    DrawRandomStrokes(Bitmap, c, 33, 0, 220, 255, clWhite, false, Rect);
  }
  Diffuse24(Bitmap, Strength, 3, Rect);
  MaximumFilter24(Bitmap, 1, Rect);
  Diffuse24(Bitmap, std::min(Strength, 3), 3, Rect);
  ApplyKernel3x3(Bitmap, KernelSoften, 77, Rect);
  ApplyKernel3x3(Bitmap, KernelEmboss, 40, Rect);
  if (Lines) {
    TintHorizontalLines24(Bitmap, 3, 2, clWhite, 8, Rect);
    Diffuse24(Bitmap, 1, 4, Rect);
    ApplyKernel3x3(Bitmap, KernelSoften, 77, Rect);
  }
}

void FiltreComics(TBitmap& Bitmap, int Level, int Level2, bool Posterize, bool Hatching, TRect Rect) {
  // The count runs from 6 with neither option to 9 with both; a filter added to a branch has to be
  // reflected here.
  TProgressPasses passes(8 + (Posterize ? 1 : 0) - (Hatching ? 0 : 2));
  // The horizontal hatching reaches at least as far up the greys as the slanted one, so tones up
  // to Level can receive both directions and cross.
  const int m = std::max(Level2, Level);
  Gamma24(Bitmap, 1.33, Rect);
  Saturation24(Bitmap, 77, Rect);
  MedianFilter24(Bitmap, 1, Rect);
  if (Posterize) {
    Posterize24(Bitmap, 12, Rect);
    MaximumFilter24(Bitmap, 1, Rect);
  }
  AddMonoNoise24(Bitmap, 24, Rect);
  MaximumFilter24(Bitmap, 1, Rect);
  FiltreUnsharpMask(Bitmap, 1, 333, 0, true, Rect, false);
  TBitmap edges;
  BuildEdgeMask(Bitmap, edges, 7, true, Rect);
  AntialiasMask(edges, Rect, 33);
  FillThroughEdges(edges, Bitmap, clBlack, 77, Rect);
  if (Hatching) {
    DrawRandomStrokes(Bitmap, 4, 77, 3, 0, m, clBlack, true, Rect);
    DrawRandomStrokes(Bitmap, 4, 33, 2, 0, Level, clBlack, false, Rect);
  }
}
