/*
 * Holds the program's fill pattern and tiles it over a picture, or over a layer together with its
 * mask. Both tiling methods clip the rectangle first and draw nothing when it or the pattern is
 * empty. An empty pattern mask is passed on as null.
 */
#include "raster/effects/Pattern32.h"

#include "raster/composite/LayerMerge24.h"
#include "raster/pixels/Paste24.h"
#include "raster/pixels/RectUtils.h"

namespace {
// Not owned: nothing here deletes the host, so it must be uninstalled before it is destroyed.
TPatternHost* Installed = nullptr;
}  // namespace

void InstallPatternHost(TPatternHost* Host) { Installed = Host; }
TPatternHost* CurrentPatternHost() { return Installed; }

TPattern32 CurrentPattern;

void TPattern32::Clear() {
  PatternColour.SetSize(0, 0);
  PatternMask.SetSize(0, 0);
  if (Installed) Installed->DisablePatternOptions();
}

void TPattern32::Tile(TBitmap& Graphic, TRect Rect) const {
  ClipRectToGraphic(Rect, Graphic);
  if (Rect.IsEmpty() || IsEmpty()) return;
  FillPatternMaskedOpacity24(PatternColour, Graphic, 0, 0, Rect, 100, MaskIsEmpty() ? nullptr : &PatternMask);
}

void TPattern32::TileOntoLayer(TBitmap& LayerColour, TBitmap* LayerMask, TRect Rect) const {
  if (!LayerMask || LayerMask->Empty()) {
    Tile(LayerColour, Rect);
    return;
  }
  ClipRectToGraphic(Rect, LayerColour);
  if (Rect.IsEmpty() || IsEmpty()) return;
  FillLayerPattern(PatternColour, MaskIsEmpty() ? nullptr : &PatternMask, LayerColour, LayerMask, 0, 0, Rect, 100,
                   nullptr);
}
