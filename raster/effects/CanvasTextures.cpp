/*
 * Draws patterns through a bitmap's canvas: jigsaw seams, shifted tiles, bars, stitches, triangles
 * and dots. The drawing functions first cut the rectangle to the target and check their
 * parameters, returning without drawing when a value is out of range. Seams and bars go over the
 * bitmap's existing picture, while the other patterns take their pixels or colours from a source
 * and paint a target of the same size. TCanvasState is created before any pen, brush or clip
 * change and undoes them on every way out. Longer runs report row by row through TProgressRun and
 * can stop early.
 */
#include "raster/effects/CanvasTextures.h"

#include <array>

#include "platform/Canvas.h"
#include "platform/Numerics.h"
#include "raster/pixels/BitmapUtils.h"
#include "raster/pixels/FilterEvent.h"
#include "raster/pixels/RectUtils.h"

namespace {

// Pen, brush, pen position and clip of a canvas, put back when drawing ends.
class TCanvasState {
 public:
  explicit TCanvasState(TCanvas& c)
      : FCanvas(c), FPen(c.Pen), FBrush(c.Brush), FPos(c.PenPos()), FClip(c.ClipRect()),
        FWhole(FClip == TRect(0, 0, c.Bitmap().Width(), c.Bitmap().Height())) {}
  ~TCanvasState() {
    FCanvas.Pen = FPen;
    FCanvas.Brush = FBrush;
    FCanvas.SetPenPos(FPos);
    // A clip that covered the whole bitmap is reset rather than set again as an explicit
    // rectangle.
    if (FWhole)
      FCanvas.ResetClipRect();
    else
      FCanvas.SetClipRect(FClip);
  }
  TCanvasState(const TCanvasState&) = delete;
  TCanvasState& operator=(const TCanvasState&) = delete;

 private:
  TCanvas& FCanvas;
  TPen FPen;
  TBrush FBrush;
  TPoint FPos;
  TRect FClip;
  // Must stay declared after FClip, since members are initialised in declaration order and this
  // one is computed from FClip.
  bool FWhole;
};

void SolidPen(TCanvas& c, TColor colour, int width) { c.Pen = TPen{colour, width, psSolid, pmCopy}; }
void SolidBrush(TCanvas& c, TColor colour) { c.Brush = TBrush{colour, bsSolid, nullptr}; }

// Cells of about size s across n pixels: one more when the rest is over two
// thirds of a cell; the cell size is then a real.
int FittedCount(int n, int s) { return n / s + (n % s > (2 * s) / 3 ? 1 : 0); }
double FittedCell(int n, int s) { return double(n) / FittedCount(n, s); }

// The colour of the source pixel at (x, y); black outside the source.
TColor CellColour(const TBitmap& source, int x, int y) {
  const TColor c = source.GetPixel(x, y);
  return c < 0 ? clBlack : c;
}

// Rect cut to the target; false when nothing is left.
bool Prepare(TRect& rect, const TBitmap& target) {
  // Only 24-bit targets are accepted.
  if (target.Empty() || target.PixelFormat() != pf24bit) return false;
  ClipRectToGraphic(rect, target);
  return !rect.IsEmpty();
}

bool PrepareTarget(const TBitmap& source, TBitmap& target) {
  if (source.Empty() || source.PixelFormat() != pf24bit) return false;
  // A target that is the source itself is never resized. Callers fetch the canvas and save its
  // state only after this step, so the saved clip belongs to the final size.
  if (&source != &target && (target.Width() != source.Width() || target.Height() != source.Height()))
    target.SetSize(source.Width(), source.Height());
  return true;
}

using TEdgeTable = std::array<TPoint, 10>;
// Jigsaw edges in fifteenths of a cell, by edge and by the parity of row + column.
constexpr TEdgeTable TopEven = {{{0, 0}, {1, -2}, {6, 2}, {6, 0}, {4, -6}, {11, -4}, {9, 0}, {9, 1}, {15, -1}, {15, 0}}};
// Ten points make three joined Bezier curves: points 0, 3, 6 and 9 lie on the edge, and the rest
// are control points. The middle curve is the knob, upward in TopEven and downward here.
constexpr TEdgeTable TopOdd = {{{0, 0}, {0, 1}, {6, -2}, {6, 0}, {3, 6}, {10, 5}, {9, 0}, {9, -2}, {15, 0}, {15, 0}}};
// The knob points right for even cells and left for odd ones. As neighbours differ in parity, even
// pieces have tabs above and below and sockets at both sides, and odd pieces the reverse, so each
// seam is drawn once and fits both.
constexpr TEdgeTable LeftEven = {{{0, 0}, {0, 2}, {0, 4}, {0, 6}, {6, 4}, {5, 11}, {0, 9}, {0, 12}, {0, 13}, {0, 15}}};
constexpr TEdgeTable LeftOdd = {
    {{0, 0}, {0, 2}, {0, 3}, {0, 6}, {-6, 4}, {-5, 11}, {0, 9}, {0, 10}, {0, 13}, {0, 15}}};

}  // namespace

void DrawPuzzle(TBitmap& Bitmap, int CellSize, TColor Colour, int PenWidth, TRect Rect) {
  if (!Prepare(Rect, Bitmap)) return;
  const int w = Rect.Width(), h = Rect.Height();
  if (CellSize < 5 || CellSize > 500 || PenWidth < 1 || PenWidth > 10 || w / 2 < CellSize || h / 2 < CellSize)
    return;
  TCanvas& c = Bitmap.Canvas();
  TCanvasState keep(c);
  SolidPen(c, Colour, PenWidth);
  c.IntersectClipRect(Rect);
  const double cw = FittedCell(w, CellSize), ch = FittedCell(h, CellSize);
  const int columns = FittedCount(w, CellSize), rows = FittedCount(h, CellSize);
  std::array<TPoint, 10> pts;
  // Row i and column j give the cell's corner, and table units are scaled by a fifteenth of the
  // cell. With cw = 30 and j = 1, table X 6 lands 30 + 12 = 42 right of Rect.Left.
  auto edge = [&](const TEdgeTable& table, int i, int j) {
    for (size_t k = 0; k < table.size(); ++k)
      pts[k] = TPoint(int(Round(j * cw + table[k].X * cw / 15 + Rect.Left)),
                      int(Round(i * ch + table[k].Y * ch / 15 + Rect.Top)));
    c.PolyBezier(pts);
  };
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < columns; ++j) {
      const bool even = (i + j) % 2 == 0;
      // Only inner seams are drawn; the first row and column skip the edges lying on Rect's
      // border.
      if (i > 0) edge(even ? TopEven : TopOdd, i, j);
      if (j > 0) edge(even ? LeftEven : LeftOdd, i, j);
    }
}

void DrawTiles(TBitmap& Source, TBitmap& Target, int TileSize, int MaxOffset, TColor Colour, bool Outline,
               TRect Rect) {
  if (!Prepare(Rect, Target)) return;
  if (TileSize < 2 || TileSize > 200 || MaxOffset < 0 || MaxOffset > 30) return;
  if (!PrepareTarget(Source, Target)) return;
  TCanvas& c = Target.Canvas();
  TCanvasState keep(c);
  SolidBrush(c, Colour);
  // The fill shows through wherever shifted tiles leave gaps.
  c.FillRect(Rect);
  // A clear brush makes Rectangle draw just the outline; a solid one would cover the tile copied
  // before it.
  c.Brush.Style = bsClear;
  SolidPen(c, Colour, 1);
  Randomize();
  const int d = MaxOffset / 2;
  // A tile starts only where at least two pixels remain in each direction.
  for (int top = Rect.Top; top < Rect.Bottom - 1; top += TileSize)
    for (int left = Rect.Left; left < Rect.Right - 1; left += TileSize) {
      TRect src(left, top, left + TileSize, top + TileSize);
      // With MaxOffset 10, d is 5 and the shift runs from -4 to 5.
      const int dy = d - Random(MaxOffset);
      const int dx = d - Random(MaxOffset);
      TRect dst(src.Left + dx, src.Top + dy, src.Right + dx, src.Bottom + dy);
      // An edge leaving Rect is pulled back and the source edge with it.
      if (dst.Left < Rect.Left) src.Left += Rect.Left - dst.Left, dst.Left = Rect.Left;
      // Source and destination edges move by the same amount, so the copy keeps its scale. A
      // 20-pixel tile shifted 4 above Rect loses its first 4 source rows and is copied 16 high.
      if (dst.Top < Rect.Top) src.Top += Rect.Top - dst.Top, dst.Top = Rect.Top;
      if (dst.Right > Rect.Right) src.Right -= dst.Right - Rect.Right, dst.Right = Rect.Right;
      if (dst.Bottom > Rect.Bottom) src.Bottom -= dst.Bottom - Rect.Bottom, dst.Bottom = Rect.Bottom;
      // A narrow last tile can be pushed wholly past the edge: starting 2 pixels before Rect.Right
      // and shifted by 5, it has nothing left to copy.
      if (dst.IsEmpty()) continue;
      c.CopyRect(dst, Source.Canvas(), src);
      if (Outline) c.Rectangle(dst);
    }
}

void DrawGridLines(TBitmap& Bitmap, int CellSize, TColor Colour, int BarWidth, bool Frame, bool Vertical,
                   bool Horizontal, bool Fit, TRect Rect) {
  if (!Prepare(Rect, Bitmap)) return;
  const int w = Rect.Width(), h = Rect.Height();
  if (CellSize < 1 || BarWidth < 1 || w / 2 < CellSize || h / 2 < CellSize) return;
  TCanvas& c = Bitmap.Canvas();
  TCanvasState keep(c);
  if (Frame) FillRectFrame(c, Rect, Colour, BarWidth);
  SolidBrush(c, Colour);
  // Without Fit the cells keep CellSize exactly, and any rest stays at the right and bottom.
  const double cw = Fit ? FittedCell(w, CellSize) : CellSize, ch = Fit ? FittedCell(h, CellSize) : CellSize;
  if (Horizontal)
    for (double p = ch - BarWidth / 2; p < h - BarWidth; p += ch) {
      const int y = Rect.Top + int(Round(p));
      c.FillRect(TRect(Rect.Left, y, Rect.Right, y + BarWidth));
    }
  if (Vertical)
    for (double p = cw - BarWidth / 2; p < w - BarWidth; p += cw) {
      const int x = Rect.Left + int(Round(p));
      c.FillRect(TRect(x, Rect.Top, x + BarWidth, Rect.Bottom));
    }
}

void DrawCrossStitch(TBitmap& Source, TBitmap& Target, TColor Background, int Cell, int PenWidth, bool Backslash,
                     bool Slash, TRect Rect) {
  if (!Prepare(Rect, Target)) return;
  if (Cell < 3 || Cell > 50 || PenWidth < 1 || PenWidth > 5) return;
  TProgressRun run(Rect.Height());
  // Go is asked before PrepareTarget, so a run that does not start leaves Target's size and pixels
  // as they were.
  if (!run.Go() || !PrepareTarget(Source, Target)) return;
  TCanvas& c = Target.Canvas();
  TCanvasState keep(c);
  SolidBrush(c, Background);
  c.FillRect(Rect);
  // Cells at the right and bottom may reach past Rect; the clip cuts them.
  c.IntersectClipRect(Rect);
  // The line ends are drawn in by half the pen width to allow for its thickness: with Cell 10 and
  // PenWidth 3, a stitch runs from 1 to 9.
  const int d = PenWidth / 2;
  for (int y = Rect.Top; y < Rect.Bottom; y += Cell) {
    for (int x = Rect.Left; x < Rect.Right; x += Cell) {
      // One source pixel, the cell's top-left corner, colours the whole stitch; nothing is
      // averaged.
      SolidPen(c, CellColour(Source, x, y), PenWidth);
      if (Backslash) {
        c.MoveTo(x + d, y + d);
        c.LineTo(x + Cell - d, y + Cell - d);
      }
      if (Slash) {
        c.MoveTo(x + Cell - d, y + d);
        c.LineTo(x + d, y + Cell - d);
      }
    }
    // Stopping here leaves the rows below in plain Background, since the whole of Rect was filled
    // beforehand.
    if (!run.Step(y - Rect.Top)) break;
  }
}

void DrawTriangleCells(TBitmap& Source, TBitmap& Target, TColor Background, int Cell, bool LowerLeft,
                       bool LowerRight, TRect Rect) {
  if (!Prepare(Rect, Target)) return;
  if (Cell < 3 || Cell > 50) return;
  TProgressRun run(Rect.Height());
  if (!run.Go() || !PrepareTarget(Source, Target)) return;
  TCanvas& c = Target.Canvas();
  TCanvasState keep(c);
  SolidBrush(c, Background);
  c.FillRect(Rect);
  c.IntersectClipRect(Rect);
  for (int y = Rect.Top; y < Rect.Bottom; y += Cell) {
    for (int x = Rect.Left; x < Rect.Right; x += Cell) {
      const TColor colour = CellColour(Source, x, y);
      SolidPen(c, colour, 1);
      SolidBrush(c, colour);
      // The one-pixel inset leaves Background visible between neighbouring cells.
      const int a = 1, b = Cell - 1;
      if (LowerLeft) {
        const TPoint t[3] = {{x + a, y + a}, {x + b, y + b}, {x + a, y + b}};
        c.Polygon(t);
      }
      // Both triangles share one colour, so their overlap at the bottom does not show. Together
      // they leave just the top wedge of the cell open.
      if (LowerRight) {
        const TPoint t[3] = {{x + b, y + a}, {x + a, y + b}, {x + b, y + b}};
        c.Polygon(t);
      }
    }
    if (!run.Step(y - Rect.Top)) break;
  }
}

void DrawPointillismTo(TBitmap& Source, TBitmap& Target, int DotSize, int Step, TColor Background, TRect Rect) {
  if (!Prepare(Rect, Target)) return;
  // A step below 1 would never move on.
  if (DotSize < 3 || DotSize > 50 || Step < 1) return;
  TProgressRun run(Rect.Height());
  if (!run.Go() || !PrepareTarget(Source, Target)) return;
  TCanvas& c = Target.Canvas();
  TCanvasState keep(c);
  // With clNone nothing is filled, so Target's present picture stays visible between the dots.
  if (Background != clNone) {
    SolidBrush(c, Background);
    SolidPen(c, Background, 1);
    c.FillRect(Rect);
  }
  Randomize();
  c.IntersectClipRect(Rect);
  for (int y = Rect.Top; y < Rect.Bottom; y += Step) {
    for (int x = Rect.Left; x < Rect.Right; x += Step) {
      const TColor colour = CellColour(Source, x, y);
      SolidPen(c, colour, 1);
      SolidBrush(c, colour);
      const int r1 = Random(DotSize);
      const int r2 = Random(DotSize);
      // The random shift keeps (x, y) inside the dot's box: with DotSize 10 and r1 = 3 it spans x
      // - 3 to x + 7. Later dots cover earlier ones where they overlap.
      c.Ellipse(x - r1, y - r2, x - r1 + DotSize, y - r2 + DotSize);
    }
    if (!run.Step(y - Rect.Top)) break;
  }
}

void DrawPointillism(TBitmap& Bitmap, int DotSize, int Step, TColor Background, TRect Rect) {
  // Colours must come from a copy, because dots already painted would otherwise be sampled for the
  // cells that follow.
  TBitmap source(Bitmap);
  DrawPointillismTo(source, Bitmap, DotSize, Step, Background, Rect);
}
