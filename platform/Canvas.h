#pragma once
// Software canvas over a TBitmap: the drawing calls pixel code makes, the same
// on every machine. Coordinates follow the platform's conventions: right and
// bottom bounds are exclusive, LineTo leaves out its end point.
#include <span>
#include <string>

#include "platform/Bitmap.h"
#include "platform/CanvasTools.h"

enum TFillStyle { fsSurface, fsBorder };
enum TPolyFillMode { pfmAlternate, pfmWinding };
// Colour-on-colour drops rows and columns (nearest); half-tone averages areas.
enum TStretchMode { smColorOnColor, smHalftone };

// Flags of TextRect's formatted form; left and top are the defaults.
enum TTextFormatFlags : unsigned {
  tfLeft = 0, tfTop = 0, tfCenter = 1, tfRight = 2, tfVerticalCenter = 4, tfBottom = 8,
  tfSingleLine = 16, tfNoClip = 32
};

class TCanvas {
 public:
  // Pixels[x][y] reads and writes through this handle.
  class TPixelRef {
   public:
    operator TColor() const { return FCanvas.GetPixel(FX, FY); }
    TPixelRef& operator=(TColor color) {
      FCanvas.SetPixel(FX, FY, color);
      return *this;
    }

   private:
    friend class TCanvas;
    TPixelRef(TCanvas& canvas, int x, int y) : FCanvas(canvas), FX(x), FY(y) {}
    TCanvas& FCanvas;
    int FX, FY;
  };

  explicit TCanvas(TBitmap& bitmap) : FBitmap(bitmap) {}
  TBitmap& Bitmap() { return FBitmap; }

  TPen Pen;
  TBrush Brush;
  TFont Font;

  // -1 outside the picture or the clip rectangle; writes there are dropped.
  TPixelRef Pixels(int x, int y) { return TPixelRef(*this, x, y); }
  TColor GetPixel(int x, int y) const;
  void SetPixel(int x, int y, TColor color);

  // The clip rectangle, always within the picture.
  TRect ClipRect() const;
  void SetClipRect(const TRect& r);
  void IntersectClipRect(const TRect& r);
  void ResetClipRect();
  // False when the whole picture is open to drawing (no clip set, or reset).
  bool HasClipRect() const { return FClipSet; }

  TPoint PenPos() const { return FPenPos; }
  void SetPenPos(TPoint p) { FPenPos = p; }
  TPoint BrushOrigin() const { return FBrushOrigin; }
  void SetBrushOrigin(TPoint p) { FBrushOrigin = p; }
  TPolyFillMode PolyFillMode() const { return FPolyFillMode; }
  void SetPolyFillMode(TPolyFillMode mode) { FPolyFillMode = mode; }
  TStretchMode StretchBltMode() const { return FStretchMode; }
  void SetStretchBltMode(TStretchMode mode) { FStretchMode = mode; }
  int TextCharacterExtra() const { return FCharExtra; }
  void SetTextCharacterExtra(int extra) { FCharExtra = extra; }

  // Brush only, regardless of the pen mode.
  void FillRect(const TRect& r);
  void FrameRect(const TRect& r);
  // Outline with the pen, interior with the brush.
  void Rectangle(int x1, int y1, int x2, int y2);
  void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
  void RoundRect(int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight);
  void Ellipse(int x1, int y1, int x2, int y2);
  void Ellipse(const TRect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
  void Polygon(std::span<const TPoint> points);
  void Polyline(std::span<const TPoint> points);
  // 3n + 1 points: a start and n cubic segments of two controls and an end.
  void PolyBezier(std::span<const TPoint> points);
  void MoveTo(int x, int y) { FPenPos = {x, y}; }
  void LineTo(int x, int y);
  // fsSurface fills the area of the colour around (x, y); fsBorder the area
  // up to the colour. Fills with the brush.
  void FloodFill(int x, int y, TColor color, TFillStyle style);

  // Copies and stretches; a rectangle with Right < Left or Bottom < Top mirrors.
  void CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect);
  void Draw(int x, int y, const TBitmap& graphic);
  void StretchDraw(const TRect& dest, const TBitmap& graphic);

  // Text through the installed renderer; the background is the brush colour
  // unless the brush is clear.
  void TextOut(int x, int y, const std::string& text);
  void TextRect(const TRect& r, int x, int y, const std::string& text);
  void TextRect(const TRect& r, const std::string& text, unsigned format);
  int TextWidth(const std::string& text);
  int TextHeight(const std::string& text);
  TSize TextExtent(const std::string& text);

 private:
  TBitmap& FBitmap;
  TRect FClip;
  bool FClipSet = false;
  TPoint FPenPos;
  TPoint FBrushOrigin;
  TPolyFillMode FPolyFillMode = pfmAlternate;
  TStretchMode FStretchMode = smColorOnColor;
  int FCharExtra = 0;
};

// Puts a canvas's clip back as it was (set or not) on every way out.
class TCanvasClipKeeper {
 public:
  explicit TCanvasClipKeeper(TCanvas& C) : FCanvas(C), FSet(C.HasClipRect()), FClip(C.ClipRect()) {}
  ~TCanvasClipKeeper() {
    if (FSet)
      FCanvas.SetClipRect(FClip);
    else
      FCanvas.ResetClipRect();
  }
  TCanvasClipKeeper(const TCanvasClipKeeper&) = delete;
  TCanvasClipKeeper& operator=(const TCanvasClipKeeper&) = delete;

 private:
  TCanvas& FCanvas;
  bool FSet;
  TRect FClip;
};

// Used by TBitmap, which owns its canvas but sees only a forward declaration.
