#pragma once
// What a filter dialog asks of the image window for a quick preview: the
// part of the active layer its view shows. The main window installs it;
// without it a preview covers the whole work rectangle.
#include "platform/ScopedInstall.h"
#include "platform/Types.h"

class TVisibleArea {
 public:
  virtual ~TVisibleArea() = default;
  // In active-layer coordinates; empty when unknown.
  virtual TRect VisibleLayerRect() = 0;
};

void InstallVisibleArea(TVisibleArea* Area);
TVisibleArea* CurrentVisibleArea();
using TScopedVisibleArea = TScopedInstall<TVisibleArea, InstallVisibleArea, CurrentVisibleArea>;
