/*
 * Keeps the current area, unowned, in a function-local static that is read and written by
 * reference.
 */
#include "shell/VisibleArea.h"

namespace {
TVisibleArea*& Installed() {
  static TVisibleArea* Area = nullptr;
  return Area;
}
}  // namespace

void InstallVisibleArea(TVisibleArea* Area) { Installed() = Area; }
TVisibleArea* CurrentVisibleArea() { return Installed(); }
