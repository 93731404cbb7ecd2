#pragma once
// What the Calque units share: the active window's parts. Not for other units.
#include "document/ActiveDocumentHost.h"
#include "document/CommandHost.h"
#include "document/LayerNavigator.h"
#include "document/MyImageLayered.h"
#include "platform/Types.h"

namespace calque {

// The active window's parts; Doc null when there is none.
struct TActive {
  TActiveDocumentHost* Host = CurrentActiveDocumentHost();
  TMyImageLayered* Doc = Host ? Host->GetActiveImage() : nullptr;
  TLayerNavigator* Navigator = Doc ? Host->GetLayerNavigator() : nullptr;
  TLayerItem* Layer = Doc ? Doc->GetActiveLayer() : nullptr;
};

// The background's rectangle, which is the canvas.
inline TRect CanvasRect(const TMyImageLayered& Doc) {
  if (Doc.Layers.GetCount() == 0) return TRect(0, 0, Doc.Picture.Width(), Doc.Picture.Height());
  const TBitmap& B = Doc.Layers.GetItem(0).Image;
  return TRect(0, 0, B.Width(), B.Height());
}

inline TRect WholeRect(const TBitmap& B) { return TRect(0, 0, B.Width(), B.Height()); }

inline void RefreshPalette(TLayerNavigator* Navigator) {
  if (Navigator) Navigator->RefreshLayers(false);
}

}  // namespace calque
