#include "document/Calque.h"

#include "document/ActiveDocumentHost.h"
#include "document/LayerNavigator.h"
#include "document/MyImageLayered.h"

namespace {

TMyImageLayered* ActiveImage() {
  TActiveDocumentHost* Host = CurrentActiveDocumentHost();
  return Host ? Host->GetActiveImage() : nullptr;
}

void RefreshPalette() {
  if (TLayerNavigator* Navigator = CurrentActiveDocumentHost()->GetLayerNavigator()) Navigator->RefreshLayers(false);
}

}  // namespace

void SelectLayer(int Index) {
  TMyImageLayered* Doc = ActiveImage();
  if (!Doc) return;
  Doc->SetActiveIndex(Index);
  if (TLayerNavigator* Navigator = CurrentActiveDocumentHost()->GetLayerNavigator()) {
    Navigator->SyncActiveLayer();
    Navigator->ScrollToActive();
  }
}

void OffsetAllLayers(int DX, int DY, bool Refresh) {
  TMyImageLayered* Doc = ActiveImage();
  if (!Doc || (DX == 0 && DY == 0)) return;
  for (int i = 1; i < Doc->Layers.GetCount(); ++i) {
    TPoint& P = Doc->Layers.GetItem(i).Position;
    P = TPoint(P.X + DX, P.Y + DY);
  }
  if (Refresh) RefreshPalette();
}

void FlipRotateAllLayers(int Code) {
  TMyImageLayered* Doc = ActiveImage();
  if (!Doc || Code == 0 || Doc->Layers.GetCount() == 0) return;
  // A negated code undoes its own: the turns swap, the flips are their own inverse.
  if (Code == -3) Code = 4;
  else if (Code == -4) Code = 3;
  else if (Code < 0) Code = -Code;
  if (Code > 5) return;
  const TBitmap& Canvas = Doc->Layers.GetItem(0).Image;
  const int CW = Canvas.Width(), CH = Canvas.Height();
  for (int i = 1; i < Doc->Layers.GetCount(); ++i) {
    TLayerItem& L = Doc->Layers.GetItem(i);
    const int X = L.Position.X, Y = L.Position.Y;
    switch (Code) {
      case 1: L.FlipTopBottom(); break;
      case 2: L.MirrorLeftRight(); break;
      case 3: L.Rotate90Clockwise(); break;
      case 4: L.Rotate90Anticlockwise(); break;
      case 5: L.Rotate180(); break;
    }
    const int W = L.Image.Width(), H = L.Image.Height();
    switch (Code) {
      case 1: L.Position = TPoint(X, CH - Y - H); break;
      case 2: L.Position = TPoint(CW - X - W, Y); break;
      case 3: L.Position = TPoint(CW - Y - W, X); break;
      case 4: L.Position = TPoint(Y, CH - X - H); break;
      case 5: L.Position = TPoint(CW - X - W, CH - Y - H); break;
    }
  }
  RefreshPalette();
}
