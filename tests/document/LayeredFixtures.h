#pragma once
// Small documents and a window stand-in for the layered document's tests.
#include <memory>
#include <string>
#include <vector>

#include "document/MyImageLayered.h"
#include "document/TextData.h"
#include "raster/composite/LayerGeometry24.h"

namespace layered_test {

// A window that records what the view asks of it.
class TRecordingHost : public TImageViewHost {
 public:
  void UpdateScreen(const TRect& R) override { Updates.push_back(R); }
  void ScrollBarsChanged() override {}
  void ShowCursor(TCursor Cursor) override { Shown = Cursor; }
  bool MousePosition(TPoint& P) override {
    P = Mouse;
    return true;
  }
  bool IsShowing() override { return true; }

  std::vector<TRect> Updates;
  TCursor Shown = crDefault;
  TPoint Mouse{-1, -1};
};

// Draws a text layer as a fixed block: colour (60, 120, 200), opaque in the
// left half of its 12 x 6 picture, transparent in the right half.
class TBlockTextUpdater : public TTextLayerUpdater {
 public:
  void UpdateTextLayer(TLayerItem& Layer) override {
    ++Calls;
    NewLayerBitmap(Layer.Image, 12, 6, RGB(60, 120, 200));
    NewLayerBitmap(Layer.Mask, 12, 6, clWhite);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 6; ++x) Layer.Mask.SetPixel(x, y, clBlack);
  }
  int Calls = 0;
  TScopedTextLayerUpdater Install{this};
};

// Pixels that change along both axes, so that misplacements show.
inline TBitmap Gradient(int W, int H, int Seed) {
  TBitmap B(W, H, pf24bit);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) B.SetPixel(x, y, RGB((x * 13 + Seed * 31) & 255, (y * 17 + Seed * 7) & 255, (x * y + Seed) & 255));
  return B;
}

inline TBitmap Solid(int W, int H, TColor C) {
  TBitmap B(W, H, pf24bit);
  B.FillColor(C);
  return B;
}

// A grey mask whose values run from 0 to 255 across its width, with one fully
// transparent and one fully opaque column.
inline TBitmap RampMask(int W, int H) {
  TBitmap M(W, H, pf24bit);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const int v = x == 0 ? 255 : x == 1 ? 0 : (x * 255 / std::max(W - 1, 1) + y * 9) & 255;
      M.SetPixel(x, y, RGB(v, v, v));
    }
  return M;
}

// A document shown in a host, zoom 1, everything visible.
struct TShownDocument {
  TRecordingHost Host;
  TMyImageLayered Doc;
  explicit TShownDocument(int ClientW = 200, int ClientH = 160) {
    Doc.SetHost(&Host);
    Doc.SetClientSize(ClientW, ClientH);
  }
  ~TShownDocument() { Doc.SetHost(nullptr); }
  void Paint() {
    Doc.Invalidate();
    Doc.PaintPending();
  }
  // The composed pixel of image point (X, Y) at zoom 1.
  TColor Composed(int X, int Y) {
    const TPoint O = Doc.GetBufferOrigin();
    const TRect I = Doc.GetImageScreenRect();
    return Doc.Buffer.GetPixel(I.Left - O.X + X, I.Top - O.Y + Y);
  }
};

inline std::vector<TColor> PixelsOf(const TBitmap& B) {
  std::vector<TColor> P;
  for (int y = 0; y < B.Height(); ++y)
    for (int x = 0; x < B.Width(); ++x) P.push_back(B.GetPixel(x, y));
  return P;
}

}  // namespace layered_test
