#pragma once
// A picture placed at a zoom factor inside a view rectangle of a canvas, and
// the drawing of its visible part, stretched, in one call. The placement holds
// no pixels: it remembers picture, canvas, view, zoom and position and
// recomputes the position whenever one of them changes.
#include <cstdint>

#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "platform/Types.h"
#include "raster/pixels/RectUtils.h"

// How the zoom is chosen.
enum TImageZoomMode : uint8_t {
  zmActualSize = 0,  // 1.0
  zmFitWidth = 1,    // view width / picture width
  zmFitHeight = 2,   // view height / picture height
  zmFitPicture = 3,  // the smaller of the two
  zmExplicit = 4     // kept as set by SetZoom, SetZoomedWidth or SetZoomedHeight
};

// The anchor of an explicit position (SetLeft, SetTop): placement leaves it
// alone, as it does for every code above.
constexpr TAnchorCode acExplicitPosition = 11;

// Width ratio, height ratio or the smaller of the two for the fitting modes,
// 1.0 otherwise. A picture or a view without area gives 1.0.
double ZoomToFit(const TBitmap& Picture, const TRect& View, TImageZoomMode Mode);

// Draws Picture with its top-left at (X, Y) at zoom Z into View, only inside
// the canvas's clip rectangle. Every screen pixel shows the source pixel under
// its centre, so a part drawn alone matches the same part of a whole drawing
// and above 1.0 every source pixel is a whole block. Halftone averages the
// area each screen pixel covers (opaque pictures only); a transparent picture
// leaves its key colour out. FillBackground paints the rest of View with the
// canvas brush. Drawn is the part of View the picture covers, else empty.
void DrawZoomed(const TBitmap& Picture, TCanvas& Canvas, const TRect& View, int X, int Y, double Z,
                bool FillBackground, bool Halftone, bool WholePixels, TRect& Drawn);

class TImageZoom {
 public:
  TImageZoom() = default;

  const TBitmap* Bitmap() const { return FPicture; }
  void SetBitmap(const TBitmap* Picture);
  TCanvas* Canvas() const { return FCanvas; }
  // The view rectangle becomes the canvas's clip rectangle (empty for none).
  void SetCanvas(TCanvas* Canvas);
  const TRect& ViewRect() const { return FViewRect; }
  void SetViewRect(const TRect& R);
  TImageZoomMode ZoomMode() const { return FZoomMode; }
  void SetZoomMode(TImageZoomMode Mode);
  double Zoom() const { return FZoom; }
  // A value not above 0 is 1.0; the mode becomes explicit.
  void SetZoom(double Z);
  TAnchorCode Anchor() const { return FAnchor; }
  void SetAnchor(TAnchorCode Anchor);
  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  // The anchor becomes explicit; nothing is recomputed.
  void SetLeft(int Value);
  void SetTop(int Value);
  int ZoomedWidth() const { return FZoomedWidth; }
  int ZoomedHeight() const { return FZoomedHeight; }
  // The zoom follows from the size; the mode becomes explicit.
  void SetZoomedWidth(int Value);
  void SetZoomedHeight(int Value);

  TRect GetImageRect() const;
  // Drawn is (0, 0, 0, 0) without a picture or a canvas.
  void Draw(bool FillBackground, TRect& Drawn);
  void UpdateZoom();
  void Place();

  bool Halftone = false;
  // Above 1.0 every visible source pixel is an equal block.
  bool WholePixels = false;

 private:
  bool HasPicture() const { return FPicture && !FPicture->Empty(); }

  const TBitmap* FPicture = nullptr;
  TCanvas* FCanvas = nullptr;
  TRect FViewRect;
  int FLeft = 0, FTop = 0;
  double FZoom = 1.0;
  int FZoomedWidth = 0, FZoomedHeight = 0;
  TImageZoomMode FZoomMode = zmActualSize;
  TAnchorCode FAnchor = 0;
};
