#pragma once
// What the Calque units share. Not for other units.
#include "document/CommandHost.h"
#include "document/EditContext.h"
#include "document/LayerNavigator.h"
#include "document/MyImageLayered.h"
#include "platform/Types.h"

namespace calque {

// The background's rectangle, which is the canvas.
inline TRect CanvasRect(const TMyImageLayered& Doc) {
  if (Doc.Layers.GetCount() == 0) return TRect(0, 0, Doc.Picture.Width(), Doc.Picture.Height());
  const TBitmap& B = Doc.Layers.GetItem(0).Image;
  return TRect(0, 0, B.Width(), B.Height());
}

inline TRect WholeRect(const TBitmap& B) { return TRect(0, 0, B.Width(), B.Height()); }

inline void RefreshPalette(TLayerNavigator& Navigator) { Navigator.RefreshLayers(false); }

}  // namespace calque
