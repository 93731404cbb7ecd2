#include "raster/effects/Pattern32.h"

#include "raster/composite/LayerMerge24.h"
#include "raster/pixels/AlphaSplit.h"
#include "raster/pixels/Paste24.h"
#include "raster/pixels/RectUtils.h"

namespace {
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

bool TPattern32::LoadFromFile(const std::string& FileName) {
  return LoadPatternBitmaps(FileName, PatternColour, PatternMask);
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

bool LoadPatternBitmaps(const std::string& FileName, TBitmap& Colour, TBitmap& Mask) {
  if (!Installed) return false;
  std::string Name = FileName;
  TBitmap Picture;
  if (Installed->OpenImageFile(Name, Picture, Installed->PatternsFolder()) <= 0) return false;
  // Split aside first, so that nothing changes if it throws.
  TBitmap NewColour, NewMask;
  SplitColorAndMask(Picture, NewColour, NewMask);
  Colour = std::move(NewColour);
  Mask = std::move(NewMask);
  return true;
}

bool LoadCurrentPattern(const std::string& FileName) { return CurrentPattern.LoadFromFile(FileName); }

void FillWithPatternFile(const std::string& FileName, TBitmap& Graphic, TRect Rect) {
  TPattern32 Pattern;
  if (Pattern.LoadFromFile(FileName)) Pattern.Tile(Graphic, Rect);
}

void FillLayerWithPatternFile(const std::string& FileName, TBitmap& LayerColour, TBitmap* LayerMask, TRect Rect) {
  TPattern32 Pattern;
  if (Pattern.LoadFromFile(FileName)) Pattern.TileOntoLayer(LayerColour, LayerMask, Rect);
}
