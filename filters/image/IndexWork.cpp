/*
 * Turns the indexed colours values into a reduction of the picture and into the colour count to
 * record, with the page value choosing between the optimised and the system palette in both.
 */
#include "filters/image/IndexWork.h"

#include "raster/effects/IndexedColours24.h"

namespace {

bool SystemPage(const TFilterValues& V) { return V.Get("PageControl") == 1; }

}  // namespace

const TFilterParams& IndexParams() {
  static const TFilterParams P = [] {
    TFilterParams R;
    // The radio indexes are handed unchanged to the palette functions, so the order of the
    // captions fixes what a stored value means.
    R.Params = {
        ComboParam("PageControl", {"Optimisé", "Système"}, 0, 0),
        RadioGroupParam("RGManuel", "Palette optimisée",
                        {"8 couleurs", "16 couleurs", "32 couleurs", "64 couleurs", "128 couleurs", "256 couleurs"}, 5,
                        0),
        CheckBoxParam("CBDiffusion", "Diffusion", true, 0),
        RadioGroupParam("RGAuto", "Palette système",
                        {"Monochrome", "Monochrome tramé", "Gris 4 couleurs", "Gris 16 couleurs", "Gris 256 couleurs",
                         "Windows 20 couleurs", "Web 216 couleurs"},
                        6, 0),
    };
    return R;
  }();
  return P;
}

int IndexedColorCount(const TFilterValues& V) {
  return SystemPage(V) ? SystemPaletteColorCount(V.Get("RGAuto")) : OptimizedPaletteSize(V.Get("RGManuel"));
}

bool ReduceToIndexedColours(TBitmap& Picture, const TFilterValues& V, int ImageColorCount) {
  const bool System = SystemPage(V);
  const int N = OptimizedPaletteSize(V.Get("RGManuel"));
  // N is read from the optimised page even when the system page is active. A false here leaves
  // Picture untouched.
  if (!NeedsReduction(System, ImageColorCount, N)) return false;
  if (System)
    ReduceSystem24(Picture, V.Get("RGAuto"));
  else
    ReduceOptimized24(Picture, N, V.Flag("CBDiffusion"));
  return true;
}
