/*
 * Builds the layered benchmark document out of the shared photograph and its grey mask. The whole
 * photograph becomes the background, then each row of a fixed table is cut out and added as a
 * layer in table order, nine on top of one. Each cut goes back to the place it came from, so the
 * layers differ by mask, opacity, blend mode and shadow rather than by content.
 */
#include "BenchDocument.h"

#include "BenchPhoto.h"
#include "raster/pixels/Paste24.h"

namespace {

// The target gets the size of R first, then R's pixels land at its origin: {500, 400, 4500, 3400}
// gives a 4000 x 3000 bitmap.
TBitmap Crop(const TBitmap& Source, TRect R) {
  TBitmap B;
  NewBitmap24(B, R.Width(), R.Height(), clWhite);
  PasteRegion24(Source, R, B, 0, 0, TRect(0, 0, R.Width(), R.Height()));
  return B;
}

struct TLayerSpec {
  TRect Place;  // on the canvas; the pixels come from the same place of the photograph
  bool Masked;
  int Opacity;
  int BlendMode;  // 0 normal, 6 multiply
  bool Shadow;
};

const TLayerSpec Specs[] = {
    {{500, 400, 4500, 3400}, true, 80, 0, false},   {{2500, 1500, 5500, 3500}, false, 60, 6, false},
    {{200, 200, 5200, 3700}, true, 100, 0, false},  {{1000, 1000, 3000, 3000}, true, 70, 0, true},
    {{0, 0, 6000, 4000}, true, 50, 6, false},       {{1800, 800, 5300, 3300}, false, 40, 0, false},
    {{2700, 1400, 4200, 2400}, true, 90, 6, false}, {{700, 600, 5200, 3600}, true, 30, 0, false},
    {{2200, 1200, 4700, 3000}, true, 100, 6, false},
};

}  // namespace

void BuildBenchDocument(TMyImageLayered& Doc) {
  const TBitmap& Photo = BenchPhoto();
  const TBitmap& Mask = BenchMask();
  Doc.NewFromBitmap(Photo, nullptr, "fond");
  for (const TLayerSpec& S : Specs) {
    const TBitmap Image = Crop(Photo, S.Place);
    const TBitmap M = S.Masked ? Crop(Mask, S.Place) : TBitmap();
    const int i = Doc.AddBitmapLayer(Image, S.Masked ? &M : nullptr, "calque", S.Opacity, S.Place.TopLeft());
    // Blend mode and shadow are not arguments of AddBitmapLayer, so they are set on the new layer
    // through the index it returned.
    TLayerItem& L = Doc.Layers.GetItem(i);
    L.BlendMode = S.BlendMode;
    L.ShadowParams.Enabled = S.Shadow ? 1 : 0;
  }
}

