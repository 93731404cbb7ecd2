#pragma once
// The active image window the layer helpers work on, for their suites.
#include "UndoFixtures.h"
#include "ViewFixtures.h"
#include "document/SelectionControl.h"

namespace undo_test {

inline int At(const TBitmap& B, int X, int Y) { return int(B.GetPixel(X, Y) & 0xFF); }

// An active window shown at zoom 1 in a 300 x 200 client area, with a live
// selection and a 100 x 80 background.
struct TCalqueWindow : TUndoWindow {
  TFakeHost Host;
  TSelectionControl Sel{Doc};
  explicit TCalqueWindow(int W = 100, int H = 80) {
    Doc.SetHost(&Host);
    Doc.SetClientSize(300, 200);
    Navigator.NewFromBitmap(Gradient(W, H, 1), nullptr, "#0");
    Doc.ColorCount = 16777216;
    WorkRect = TRect(0, 0, W, H);
  }
  ~TCalqueWindow() { Doc.SetHost(nullptr); }
  TLayerItem& Layer(int I) { return Doc.Layers.GetItem(I); }
  int Count() { return Doc.Layers.GetCount(); }
  void Select(TMyShape Shape, TRect R, bool Inverted = false) {
    Sel.SetShape(Shape);
    Sel.SetSelectionRect(R);
    Sel.SetInverted(Inverted);
    Sel.SetVisible(true);
  }
  void AddLayer(const std::string& Name, TPoint P, int W = 10, int H = 10) {
    Navigator.AddBitmapLayer(Gradient(W, H, 2), nullptr, Name, 100, P);
  }
};

}  // namespace undo_test
