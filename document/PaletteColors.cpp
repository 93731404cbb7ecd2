/*
 * Routes colour queries to one global, unowned source; the null check lets callers ask before a
 * source is installed.
 */
#include "document/PaletteColors.h"

namespace {
TPaletteColorSource* Installed = nullptr;
}  // namespace

void InstallPaletteColorSource(TPaletteColorSource* Value) { Installed = Value; }

TPaletteColorSource* CurrentPaletteColorSource() { return Installed; }

TColor GetPaletteColor(bool Background) {
  if (Installed) return Installed->GetPaletteColor(Background);
  return Background ? clWhite : clBlack;
}
