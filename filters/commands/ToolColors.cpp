/*
 * Holds one pointer to the installed tool colours, without owning it, and answers white while it
 * is null.
 */
#include "filters/commands/ToolColors.h"

namespace {
TToolColors*& Installed() {
  static TToolColors* Colors = nullptr;
  return Colors;
}
}  // namespace

void InstallToolColors(TToolColors* Colors) { Installed() = Colors; }
TToolColors* CurrentToolColors() { return Installed(); }
TColor ToolBackgroundColor() { return Installed() ? Installed()->BackgroundColor() : TColor(0xFFFFFF); }
