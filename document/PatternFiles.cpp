/*
 * Loads pattern pictures through an installed host and tiles them. Each loader ends in
 * LoadPatternBitmaps, which has the host open the picture and splits it into colour and mask. The
 * two fill functions load into a pattern of their own and leave CurrentPattern alone. Until a host
 * is installed, loading returns false and the fills paint nothing.
 */
#include "document/PatternFiles.h"

#include <utility>

#include "raster/pixels/AlphaSplit.h"

namespace {
TPatternFileHost* Installed = nullptr;
}  // namespace

void InstallPatternFileHost(TPatternFileHost* Host) { Installed = Host; }
TPatternFileHost* CurrentPatternFileHost() { return Installed; }

bool LoadPatternBitmaps(const std::string& FileName, TBitmap& Colour, TBitmap& Mask) {
  if (!Installed) return false;
  // The host takes the name by reference and may change it, so it gets a copy.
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

bool LoadPatternFromFile(TPattern32& Pattern, const std::string& FileName) {
  return LoadPatternBitmaps(FileName, Pattern.PatternColour, Pattern.PatternMask);
}

bool LoadCurrentPattern(const std::string& FileName) { return LoadPatternFromFile(CurrentPattern, FileName); }

void FillWithPatternFile(const std::string& FileName, TBitmap& Graphic, TRect Rect) {
  TPattern32 Pattern;
  if (LoadPatternFromFile(Pattern, FileName)) Pattern.Tile(Graphic, Rect);
}

void FillLayerWithPatternFile(const std::string& FileName, TBitmap& LayerColour, TBitmap* LayerMask, TRect Rect) {
  TPattern32 Pattern;
  if (LoadPatternFromFile(Pattern, FileName)) Pattern.TileOntoLayer(LayerColour, LayerMask, Rect);
}
