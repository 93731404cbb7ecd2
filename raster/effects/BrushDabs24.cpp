/*
 * Lays single brush dabs at (X, Y) on 24-bit layers and retouches the pixels under them. Most dabs
 * share one course: refuse a zero strength or a wrong pixel format, cut the dab's square down to
 * the clip and the picture, then weight the pixels inside the disc by their distance from the
 * centre. Paint dabs write through the layer's mask when it has a usable one, while the retouching
 * dabs mix changed pixels straight into the picture. Where a dab would otherwise read its own
 * output, several of the methods first copy the square or the rows they need. The rainbow hue is
 * state shared by all callers, and the random dabs also draw from a shared generator, so the order
 * of dabs affects the result.
 */
#include "raster/effects/BrushDabs24.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/Numerics.h"
#include "raster/composite/LayerMerge24.h"
#include "raster/effects/ArtisticFilters24.h"
#include "raster/effects/CanvasTextures.h"
#include "raster/effects/Distortions24.h"
#include "raster/effects/Gradients24.h"
#include "platform/Canvas.h"
#include "raster/kernels/Blur24.h"
#include "raster/kernels/Filtres24.h"
#include "raster/kernels/GBlur.h"
#include "raster/pixels/BitmapUtils.h"
#include "raster/pixels/BmpData24.h"
#include "raster/pixels/ColorUtils.h"
#include "raster/pixels/Paste24.h"
#include "raster/internal/PixelMix24.h"
#include "raster/pixels/RectUtils.h"
#include "raster/rasterise/Polygon24.h"
#include "raster/resample/Resize24.h"

// Hue of the last rainbow colour handed out. NextRainbowColor steps before it converts, so from 0
// the first colour has hue 1, and after 359 comes 0.
int RainbowHue = 0;

namespace {

using pixmix::Row;

// The null test must stay first, as the other two read through the pointer.
bool Usable24(const TBitmap* b) { return b != nullptr && !b->Empty() && pixmix::Is24(*b); }

// Clip (clipped to the picture) met with the dab square; false when empty.
bool DabSquare(const TBitmap& Picture, int X, int Y, int Radius, TRect Clip, TRect& D) {
  // Clip is a by-value copy, so cutting it to the picture does not reach the caller. D is half
  // open: X = 10 and Radius = 3 give columns 7 to 13, with D.Right = 14. D must not be used after
  // a false result.
  if (Radius <= 0 || Picture.Empty()) return false;
  ClipRectToGraphic(Clip, Picture);
  D.Left = std::max(Clip.Left, X - Radius);
  D.Top = std::max(Clip.Top, Y - Radius);
  D.Right = std::min(Clip.Right, X + Radius + 1);
  D.Bottom = std::min(Clip.Bottom, Y + Radius + 1);
  return D.Left < D.Right && D.Top < D.Bottom;
}

// The integer distance, rounded down; exact for any square below 2^52.
inline int DabDistance(int dx, int dy) { return int(std::sqrt(double(int64_t(dx) * dx + int64_t(dy) * dy))); }

// Full weight W up to the core radius q, then a straight fall to 0 at r: with r = 12, q = 3 and W
// = 100, a distance of 6 gives 100 * 6 / 9 = 66. A hard dab passes q = r, and the division by r -
// q is then avoided only because callers have already skipped n >= r.
inline int Falloff(int n, int r, int q, int W) { return n <= q ? W : W * (r - n) / (r - q); }

// Limits the top end alone; callers turn away zero and negative values before they get here.
inline int ClampPercent(int v) { return v > 100 ? 100 : v; }

// Limits D to a layer mask smaller than its layer; false when nothing is left.
bool FitToMask(const TBitmap* Mask, TRect& D) {
  // Left and Top need no change, since the mask shares the layer's origin and D already starts
  // inside the layer.
  if (Mask == nullptr) return true;
  D.Right = std::min(D.Right, Mask->Width());
  D.Bottom = std::min(D.Bottom, Mask->Height());
  return D.Left < D.Right && D.Top < D.Bottom;
}

// Over the layer pixel, through its mask when there is one.
inline void Composite(uint8_t* p, uint8_t* m, int Alpha, TPixel24 c) {
  // With a mask, colour and mask are merged together and both must be written back, because the
  // merge may change how opaque the layer is at this pixel. Without one the layer counts as opaque
  // and its colour alone is mixed.
  TPixel24 P = ReadPixel24(p, 0);
  if (m != nullptr) {
    TPixel24 M = ReadPixel24(m, 0);
    MergeLayerPixel(P, M, Alpha, c);
    WritePixel24(m, 0, M);
  } else {
    MixPixelAlpha24(P, Alpha, c);
  }
  WritePixel24(p, 0, P);
}

// An empty mask or one of another pixel format is treated as no mask at all, so the dab still
// paints, on the colour alone.
TBitmap* TargetMask(TBitmap* LayerMask) { return Usable24(LayerMask) ? LayerMask : nullptr; }

// A 24-bit copy of Source's pixels in R (which lies inside Source).
void CopyRect(const TBitmap& Source, TRect R, TBitmap& C) {
  // Pasting at minus the corner of R brings that corner to (0, 0) of the copy, and the new
  // bitmap's size cuts off the rest.
  NewBitmap24(C, R.Right - R.Left, R.Bottom - R.Top, clBlack);
  PasteBitmap24(Source, C, -R.Left, -R.Top);
}

// Per-pixel work of the clone and pattern dabs: Sample(x, y, px, t) gives the
// source pixel and lowers t, false skips the pixel.
template <typename TSample>
void CompositeDisc(TBitmap& LayerColour, TBitmap* LayerMask, int X, int Y, int Radius, int Core, int Opacity,
                   TRect Clip, TSample Sample) {
  // Template so that the sampler is called directly for each pixel. The mask is fitted after the
  // square is known, so rows and columns beyond a smaller mask are left alone rather than read
  // past its end.
  if (Opacity <= 0 || !pixmix::Is24(LayerColour)) return;
  TRect D;
  if (!DabSquare(LayerColour, X, Y, Radius, Clip, D)) return;
  TBitmap* mask = TargetMask(LayerMask);
  if (!FitToMask(mask, D)) return;
  // Percent becomes the 0..255 scale of the alpha merge: 50 gives 127, and 100 or more gives 255.
  const int full = ClampPercent(Opacity) * 255 / 100;
  for (int y = D.Top; y < D.Bottom; ++y) {
    uint8_t* row = Row(LayerColour, y);
    uint8_t* mrow = mask ? Row(*mask, y) : nullptr;
    for (int x = D.Left; x < D.Right; ++x) {
      const int n = DabDistance(x - X, y - Y);
      if (n >= Radius) continue;
      int t = Falloff(n, Radius, Core, full);
      TPixel24 px;
      // Sample runs before t is tested because it may lower t to 0 for a source pixel that is
      // fully masked or has the key colour.
      if (!Sample(x, y, px, t) || t <= 0) continue;
      Composite(row + 3 * x, mrow ? mrow + 3 * x : nullptr, t, px);
    }
  }
}

}  // namespace

// Process-wide and stepped per dab: the dabs stay on the calling thread.
TColor NextRainbowColor() {
  // Works out the colour from the stepped hue and then stores that same hue, so what is stored
  // always matches the colour last returned.
  const TColor c = HSVToColor((RainbowHue + 1) % 360, 255, 255);
  RainbowHue = (RainbowHue + 1) % 360;
  return c;
}

// The outline follows the fill in the same black, so the boundary pixels belong to the tip as
// well.
void FillEllipseTip(TBitmap& Bitmap, TRect Rect) {
  TPolygon24 ellipse;
  ellipse.AddEllipse(Rect);
  ellipse.Fill(Bitmap, clBlack);
  ellipse.DrawOutline(Bitmap, clBlack);
}

// Builds a square tip of side 2 * Radius + 1, which has a true centre pixel; a negative Radius
// counts as 0 and gives one pixel. Black is where paint goes through. Shape 0 stays a solid
// square, 1 and 3 are round, 2 is a slanting stroke, and any other value leaves the tip white.
void MakeBrushTip(TBitmap& Bitmap, int Shape, int Radius) {
  Radius = std::max(Radius, 0);
  const int s = 2 * Radius + 1;
  NewBitmap24(Bitmap, s, s, Shape == 0 ? clBlack : clWhite);
  const TRect all = GraphicRect(Bitmap);
  if (Shape == 1 && Radius > 20) {
    FillRadialGradient(Bitmap, clBlack, Radius, Radius, Radius - 4, 57, all);
    GaussianBlurMask(Bitmap, 3, all);
  } else if (Shape == 1 || Shape == 3) {
    // The inset leaves a white margin for the blur and grows by one for every 40 of Radius: Radius
    // 10 gives d = 1 in a tip of side 21, Radius 120 gives d = 4 and a blur of 2.
    const int d = Radius / 40 + 1;
    FillEllipseTip(Bitmap, TRect{d, d, s - d, s - d});
    GaussianBlurMask(Bitmap, std::max(1, d / 2), all);
  } else if (Shape == 2) {
    int k = Radius / 10;
    // k is made odd so that k + 1, the pen width, is even and halves exactly for the blur count.
    // Radius 25 gives k = 3, a pen of 4, a line from (3, 47) to (47, 3) and two blur passes.
    if (k % 2 == 0) ++k;
    TCanvas& canvas = Bitmap.Canvas();
    canvas.Pen.Color = clBlack;
    canvas.Pen.Width = k + 1;
    canvas.MoveTo(k, s - (k + 1));
    canvas.LineTo(s - (k + 1), k);
    BoxBlur3x3Repeat(Bitmap, (k + 1) >> 1, all);
  }
}

void MakeBevelBrushTip(TBitmap& Bitmap, TColor Colour) {
  if (Bitmap.Empty()) return;
  // Converts the caller's own bitmap, which stays 24-bit afterwards.
  Bitmap.SetPixelFormat(pf24bit);
  const TRect all = GraphicRect(Bitmap);
  FillDiagonalGradient(Bitmap, clWhite, Colour, 6, true, all);
  FillDiagonalGradient(Bitmap, clBlack, Colour, 8, true, all);
  GaussianBlur24(Bitmap, 2, all);
}

void PaintColorDab(const TBitmap& Tip, TColor Colour, TBitmap& LayerColour, TBitmap* LayerMask, int X, int Y,
                   int Opacity, TRect Clip, const TBitmap* Texture) {
  // Tested before the colour is chosen, so a dab with no opacity does not step the rainbow. X and
  // Y go on unchanged, without the half-size shift that NozzleDab applies.
  if (Opacity <= 0) return;
  if (Colour == clNone) Colour = NextRainbowColor();
  MergeColorThroughMask(Tip, Colour, GraphicRect(Tip), LayerColour, LayerMask, X, Y, Clip, Opacity, Texture);
}

void PaintBitmapDab(const TBitmap& DabColour, const TBitmap* DabMask, TBitmap& LayerColour, TBitmap* LayerMask,
                    int X, int Y, TRect Clip, int Opacity) {
  // No tests are made here: opacity, formats and clipping are all left to the merge, and the whole
  // of DabColour is offered to it.
  MergeLayerRegion(DabColour, DabMask, GraphicRect(DabColour), LayerColour, LayerMask, X, Y, Clip, Opacity);
}

// Mixes each pixel of the disc with the mean of its 3 x 3 neighbourhood. Rows are changed in
// place, so two saved rows stand in for a copy of the whole square.
void BlurDab(TBitmap& Bitmap, int X, int Y, int Radius, int Strength, TRect Clip) {
  if (Strength <= 0 || !pixmix::Is24(Bitmap)) return;
  TRect D;
  if (!DabSquare(Bitmap, X, Y, Radius, Clip, D)) return;
  Strength = ClampPercent(Strength);
  const int r = Radius, q = r / 4;
  // The saved rows start at column 0, not at D.Left, so one offset serves both them and the
  // picture's rows.
  const size_t bytes = size_t(D.Right) * 3;
  // Rows above and at y as they were before the dab; the row below is not yet written.
  std::vector<uint8_t> store(2 * bytes);
  uint8_t* prev = store.data();
  uint8_t* cur = prev + bytes;
  // The top row acts as its own upper neighbour, so nothing above the dab square is read.
  std::copy_n(Row(Bitmap, D.Top), bytes, prev);
  for (int y = D.Top; y < D.Bottom; ++y) {
    uint8_t* row = Row(Bitmap, y);
    std::copy_n(row, bytes, cur);
    // On the last row the saved copy of y is used as the row below, in place of a row outside the
    // square.
    const uint8_t* next = y + 1 < D.Bottom ? Row(Bitmap, y + 1) : cur;
    for (int x = D.Left; x < D.Right; ++x) {
      const int n = DabDistance(x - X, y - Y);
      if (n >= r) continue;
      const int w = Falloff(n, r, q, Strength);
      // Neighbours are held inside the square in the same way; the pixel in the top left corner
      // therefore counts four times in its own mean.
      const int xl = 3 * std::max(x - 1, D.Left), xc = 3 * x, xr = 3 * std::min(x + 1, D.Right - 1);
      for (int c = 0; c < 3; ++c) {
        const int sum = prev[xl + c] + prev[xc + c] + prev[xr + c] + cur[xl + c] + cur[xc + c] + cur[xr + c] +
                        next[xl + c] + next[xc + c] + next[xr + c];
        const int v = cur[xc + c];
        // Moves the old value w percent of the way to the mean: v = 100, mean 160 and w = 50 give
        // 130. The result lies between the two, so it fits a byte.
        row[xc + c] = uint8_t(v + w * (sum / 9 - v) / 100);
      }
    }
    // The unchanged copy of this row becomes the row above for the next one; the other buffer is
    // then overwritten.
    std::swap(prev, cur);
  }
}

// Drags colour by mixing into each pixel one that lies in the direction (DX, DY). A companion,
// such as the layer's mask, gets the same weights and offsets so that it stays in step with the
// picture.
void SmudgeDab(TBitmap& Bitmap, TBitmap* Companion, int X, int Y, int Radius, int Strength, int DX, int DY,
               TRect Clip) {
  if (Strength <= 0 || !pixmix::Is24(Bitmap)) return;
  TRect D;
  if (!DabSquare(Bitmap, X, Y, Radius, Clip, D)) return;
  Strength = ClampPercent(Strength);
  // Only the signs of the movement count: DX = -7 gives -1, DX = 0 gives 0.
  const int sx = (DX > 0) - (DX < 0), sy = (DY > 0) - (DY < 0);
  TRect D2{D.Left + sx, D.Top + sy, D.Right + sx, D.Bottom + sy};
  TRect clip = Clip;
  ClipRectToGraphic(clip, Bitmap);
  // The area read from is held to the clip too, so colour from outside a selection is not dragged
  // in.
  D2.Left = std::max(D2.Left, clip.Left);
  D2.Top = std::max(D2.Top, clip.Top);
  D2.Right = std::min(D2.Right, clip.Right);
  D2.Bottom = std::min(D2.Bottom, clip.Bottom);
  // Happens with a clip one pixel wide: columns 5..6 shifted right become 6..7, which lies wholly
  // outside it.
  if (D2.Left >= D2.Right || D2.Top >= D2.Bottom) return;
  // A companion of another size than the picture cannot follow it pixel for pixel.
  TBitmap* comp = Usable24(Companion) && Companion->Width() == Bitmap.Width() &&
                          Companion->Height() == Bitmap.Height()
                      ? Companion
                      : nullptr;
  TBitmap C, CC;
  // Copied before the first write, so no pixel picks up a value this dab has already smudged.
  CopyRect(Bitmap, D2, C);
  if (comp) CopyRect(*comp, D2, CC);
  const int r = Radius, q = r / 3, cw = C.Width(), ch = C.Height();
  for (int y = D.Top; y < D.Bottom; ++y) {
    const int cy = std::clamp(y + sy - D.Top, 0, ch - 1);
    uint8_t* row = Row(Bitmap, y);
    const uint8_t* crow = Row(C, cy);
    uint8_t* mrow = comp ? Row(*comp, y) : nullptr;
    const uint8_t* ccrow = comp ? Row(CC, cy) : nullptr;
    for (int x = D.Left; x < D.Right; ++x) {
      const int n = DabDistance(x - X, y - Y);
      if (n >= r) continue;
      const int w = Falloff(n, r, q, Strength);
      const int cx = 3 * std::clamp(x + sx - D.Left, 0, cw - 1);
      pixmix::MixPixel24(row + 3 * x, w, crow + cx);
      if (mrow) pixmix::MixPixel24(mrow + 3 * x, w, ccrow + cx);
    }
  }
}

// Paints the source's pixels shifted by (DX, DY): layer pixel (x, y) takes source pixel (x + DX, y
// + DY). The source is read directly, with no copy taken first, so a source that is the layer
// itself is read as it changes.
void CloneDab(const TBitmap& SourceColour, const TBitmap* SourceMask, TBitmap& LayerColour, TBitmap* LayerMask,
              int X, int Y, int Radius, int DX, int DY, int Opacity, TRect Clip, bool Hard) {
  if (!pixmix::Is24(SourceColour)) return;
  const TBitmap* smask = Usable24(SourceMask) ? SourceMask : nullptr;
  // The transparent colour counts only when there is no usable mask; a mask takes its place
  // entirely.
  const bool keyed = smask == nullptr && SourceColour.Transparent();
  const TPixel24 key = ColorToPixel24(SourceColour.TransparentColor() & 0xFFFFFF);
  const int sw = SourceColour.Width(), sh = SourceColour.Height();
  CompositeDisc(LayerColour, LayerMask, X, Y, Radius, Hard ? Radius : Radius / 3, Opacity, Clip,
                [&](int x, int y, TPixel24& px, int& t) {
                  const int u = x + DX, v = y + DY;
                  // Positions outside the source leave the layer as it was.
                  if (u < 0 || v < 0 || u >= sw || v >= sh) return false;
                  px = ReadPixel24(Row(SourceColour, v), u);
                  if (smask) {
                    if (u >= smask->Width() || v >= smask->Height()) return false;
                    // One channel is enough as the mask is grey. It scales the weight down: t =
                    // 200 under a mask value of 51 gives 200 * 204 / 255 = 160.
                    t = t * (255 - Row(*smask, v)[3 * u]) / 255;
                  } else if (keyed && px == key) {
                    t = 0;
                  }
                  return true;
                });
}

void PatternDab(const TBitmap& PatternColour, const TBitmap* PatternMask, TBitmap& LayerColour, TBitmap* LayerMask,
                int X, int Y, int Radius, int Opacity, TRect Clip, bool Hard) {
  // The empty test also protects the remainders below from a zero width or height.
  if (PatternColour.Empty() || !pixmix::Is24(PatternColour)) return;
  const TBitmap* pmask = Usable24(PatternMask) ? PatternMask : nullptr;
  const int pw = PatternColour.Width(), ph = PatternColour.Height();
  CompositeDisc(LayerColour, LayerMask, X, Y, Radius, Hard ? Radius : Radius / 3, Opacity, Clip,
                [&](int x, int y, TPixel24& px, int& t) {
                  // Tiles are counted from the layer's corner, not from the dab, so overlapping
                  // dabs continue one pattern: with a width of 16, column 37 takes pattern column
                  // 5. x and y are never negative here because the square is cut to the layer.
                  const int u = x % pw, v = y % ph;
                  px = ReadPixel24(Row(PatternColour, v), u);
                  if (pmask) {
                    if (u >= pmask->Width() || v >= pmask->Height()) return false;
                    t = t * (255 - Row(*pmask, v)[3 * u]) / 255;
                  }
                  return true;
                });
}

void SprayDab(TBitmap& LayerColour, TBitmap* LayerMask, int X, int Y, int Radius, int Opacity, TColor Colour,
              int Density, TRect Clip) {
  if (Opacity <= 0 || Density < 0 || !pixmix::Is24(LayerColour)) return;
  TRect D;
  // CompositeDisc finds this square again; it is tested here first so that a dab wholly outside
  // the clip does not step the rainbow.
  if (!DabSquare(LayerColour, X, Y, Radius, Clip, D)) return;
  if (Colour == clNone) Colour = NextRainbowColor();
  const TPixel24 px = ColorToPixel24(Colour);
  CompositeDisc(LayerColour, LayerMask, X, Y, Radius, Radius / 4, Opacity, Clip,
                [&](int, int, TPixel24& p, int&) {
                  p = px;
                  // A separate draw for each pixel in the disc, so Density 5 paints about one in
                  // five. The colour is chosen once and is the same for the whole dab.
                  return Random(Density) == 0;
                });
}

// Splits one square frame, as high as the strip, into a colour picture and a grey mask. Both
// outputs are always replaced; a strip that is not 32-bit leaves black under an all-white mask,
// which paints nothing.
void ExtractStripFrame(const TBitmap& Strip, TBitmap& Colour, TBitmap& Mask, TRect FrameRect) {
  const int h = Strip.Height();
  NewBitmap24(Colour, h, h, clBlack);
  NewBitmap24(Mask, h, h, clWhite);
  if (Strip.PixelFormat() != pf32bit || h == 0) return;
  const int left = FrameRect.Left, right = std::min(Strip.Width(), left + h);
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = Strip.ScanLine(y);
    uint8_t* c = Row(Colour, y);
    uint8_t* m = Row(Mask, y);
    // Columns that fall outside the strip keep the starting black and white, and so stay
    // transparent.
    for (int x = std::max(left, 0); x < right; ++x) {
      const uint8_t* p = s + 4 * x;
      uint8_t* cp = c + 3 * (x - left);
      uint8_t* mp = m + 3 * (x - left);
      cp[0] = p[0];
      cp[1] = p[1];
      cp[2] = p[2];
      // Alpha is turned round to suit the masks, where 0 is opaque: alpha 200 becomes 55.
      mp[0] = mp[1] = mp[2] = uint8_t(255 - p[3]);
    }
  }
}

void ScaleBitmapBy(TBitmap& Bitmap, bool IsMask, double Scale) {
  if (Bitmap.Empty() || !std::isfinite(Scale)) return;
  // Capped before rounding so the value fits an int, and never below 1, so a side of 3 at Scale
  // 0.1 gives one pixel and not an empty bitmap.
  const int w = int(std::max<int64_t>(1, Round(std::min(Bitmap.Width() * Scale, 1e6))));
  const int h = int(std::max<int64_t>(1, Round(std::min(Bitmap.Height() * Scale, 1e6))));
  ResizeBitmap(w, h, IsMask ? 1 : 2, Bitmap);
}

// Stamps one frame of the strip, centred on (X, Y) after scaling.
void NozzleDab(const TBitmap& Strip, int FrameIndex, TBitmap& LayerColour, TBitmap* LayerMask, int X, int Y,
               int Opacity, double Scale, TRect Clip) {
  if (Strip.PixelFormat() != pf32bit || Strip.Empty() || Opacity <= 0 || !std::isfinite(Scale)) return;
  const int h = Strip.Height();
  const int frames = Strip.Width() / h;
  // A strip no wider than high holds one frame.
  int index = 0;
  // Wraps in both directions: with 5 frames, index 7 gives 2 and -1 gives 4. The second remainder
  // is needed because % keeps the sign of a negative index.
  if (frames > 1) index = (FrameIndex % frames + frames) % frames;
  // Distance from the frame's corner to its centre after scaling: h = 64 at Scale 0.5 gives 15, so
  // the 32 scaled columns run from X - 15 to X + 16.
  const int d = int(Trunc((h - 1) * Scale / 2));
  TRect clip = Clip;
  ClipRectToGraphic(clip, LayerColour);
  // Leaves before the costly cutting and scaling when the stamp would miss the clip.
  if (std::max(clip.Left, X - d) >= std::min(clip.Right, X + d + 2) ||
      std::max(clip.Top, Y - d) >= std::min(clip.Bottom, Y + d + 2))
    return;
  TBitmap colour, mask;
  ExtractStripFrame(Strip, colour, mask, TRect{index * h, 0, index * h + h, h});
  // Scales from 1.00 to just under 1.01 skip the resize and keep the frame's pixels exact.
  if (Trunc(Scale * 100) != 100) {
    ScaleBitmapBy(colour, false, Scale);
    ScaleBitmapBy(mask, true, Scale);
  }
  MergeLayerRegion(colour, &mask, GraphicRect(colour), LayerColour, LayerMask, X - d, Y - d, Clip,
                   ClampPercent(Opacity));
}

// Bends the whole clipped square, corners included, with no falloff of its own towards the rim.
// Strength becomes a factor from 0.01 to 1, and LeftButtonDown matters to the twirl alone.
void DeformDab(TBitmap& Bitmap, int X, int Y, int Radius, int Strength, int Kind, TRect Clip, bool LeftButtonDown) {
  if (Strength <= 0 || !pixmix::Is24(Bitmap)) return;
  TRect D;
  if (!DabSquare(Bitmap, X, Y, Radius, Clip, D)) return;
  const double s = ClampPercent(Strength) / 100.0;
  TBitmap C;
  CopyRect(Bitmap, D, C);
  const TRect all = GraphicRect(C);
  switch (Kind) {
    case 0: TwirlRect(C, LeftButtonDown, all, s); break;
    case 1: BulgeRect(C, all, s); break;
    case 2: PinchRect(C, true, all, s); break;
    case 3: PinchRect(C, false, all, s); break;
    default: break;
  }
  PasteBitmap24(C, Bitmap, D.Left, D.Top);
}

// Filters a copy of the square, then mixes it into Bitmap through the soft disc. Since the filter
// starts from Source, repeated dabs draw closer to the filtered Source instead of filtering their
// own result again.
void ArtisticBrushDab(TBitmap& Bitmap, const TBitmap& Source, int X, int Y, int Radius, int Strength, int Effect,
                      TRect Clip, TColor Colour1, TColor Colour2) {
  if (Strength <= 0 || !pixmix::Is24(Bitmap)) return;
  TRect D;
  if (!DabSquare(Bitmap, X, Y, Radius, Clip, D)) return;
  Strength = ClampPercent(Strength);
  TBitmap C;
  // Bitmap first, so a smaller Source leaves its own pixels where it does not reach.
  CopyRect(Bitmap, D, C);
  // Effect 8 is the exception: it works on Bitmap's present pixels, so its hue shift builds up
  // with repeated dabs.
  if (Effect != 8 && pixmix::Is24(Source)) PasteBitmap24(Source, C, -D.Left, -D.Top);
  const TRect all = GraphicRect(C);
  switch (Effect) {
    case 0: DrawPointillism(C, 8, 6, clNone, all); break;
    case 1: Diffuse24(C, 7, 0, all); break;
    case 2: FiltreSmudge(C, 1, all); break;
    case 3: FiltreOil(C, 1, all); break;
    case 4: FiltreKnife(C, 1, all); break;
    case 5: FiltreAqua(C, 1, true, false, all); break;
    case 6: FiltrePastels(C, 5, false, false, all); break;
    case 7:
      TransformRipple(C, 7, 7, false, all);
      TransformRipple(C, 7, 7, true, all);
      break;
    case 8:
      ShiftHue24(C, 33, all);
      Saturation24(C, 7, all);
      break;
    case 9: Grayscale24(C, all); break;
    case 10:
      Grayscale24(C, all);
      GammaRGB24(C, 1.2, 1, 0.5, all);
      break;
    case 11: {
      TColor dark = Colour1, light = Colour2;
      // The two colours may come in either order. Once sorted, a dark one above 128 is mixed with
      // black and a light one below 128 with white, so two similar colours still give a visible
      // contrast.
      if (ColorLuminance(light) < ColorLuminance(dark)) std::swap(dark, light);
      if (ColorLuminance(dark) > 128) dark = MixColors(dark, clBlack, 50);
      if (ColorLuminance(light) < 128) light = MixColors(light, clWhite, 50);
      Threshold24(C, 128, dark, light, all);
      break;
    }
    case 100: KernelBlur3x3(C, 100, true, all); break;
    case 101: SharpenLevel24(C, 33, 77, all); break;
    // An unlisted effect leaves the copy unfiltered, so the dab brings Source's own pixels back.
    default: break;
  }
  const int r = Radius, q = r / 3;
  for (int y = D.Top; y < D.Bottom; ++y) {
    uint8_t* row = Row(Bitmap, y);
    // Shifted back by D.Left so that the same x addresses both the copy and the picture.
    const uint8_t* crow = Row(C, y - D.Top) - 3 * D.Left;
    for (int x = D.Left; x < D.Right; ++x) {
      const int n = DabDistance(x - X, y - Y);
      if (n < r) pixmix::MixPixel24(row + 3 * x, Falloff(n, r, q, Strength), crow + 3 * x);
    }
  }
}

// Kinds 4, 5 and 7 to 12 are passed on to the other dabs; 0 to 3 and 6 are worked out per pixel
// below. Source is used by kinds 4 and 5 alone.
void RetouchDab(TBitmap& Bitmap, const TBitmap& Source, int X, int Y, int Radius, int Strength, int Kind,
                TRect Clip) {
  if (Strength <= 0) return;
  Strength = ClampPercent(Strength);
  switch (Kind) {
    case 4: return ArtisticBrushDab(Bitmap, Source, X, Y, Radius, Strength, 100, Clip, clNone, clNone);
    case 5: return ArtisticBrushDab(Bitmap, Source, X, Y, Radius, Strength, 101, Clip, clNone, clNone);
    case 7:
    case 8:
    case 9: return ScatterDab(Bitmap, X, Y, Radius, Strength, Kind - 7, Clip);
    case 10:
    case 11:
    case 12: return ScatterAverageDab(Bitmap, X, Y, Radius, Strength, Kind - 10, Clip);
    case 0:
    case 1:
    case 2:
    case 3:
    case 6: break;
    default: return;
  }
  if (!pixmix::Is24(Bitmap)) return;
  TRect D;
  if (!DabSquare(Bitmap, X, Y, Radius, Clip, D)) return;
  uint8_t curve[256];
  if (Kind <= 1) {
    const double e = Kind == 0 ? 1.13 : 0.88;
    // An exponent above 1 darkens and one below 1 lightens, with 0 and 255 fixed: 128 becomes 117
    // for kind 0 and 139 for kind 1. The table is filled, and read, for these two kinds only.
    for (int v = 0; v < 256; ++v) curve[v] = uint8_t(Trunc(255 * std::pow(v / 255.0, e)));
  }
  // Share of the distance from grey that is added: a channel of 200 over a grey of 100 goes to 180
  // for kind 2 and to 210 for kind 3.
  const double k = Kind == 2 ? -0.2 : 0.1;
  const int r = Radius, q = r / 2;
  for (int y = D.Top; y < D.Bottom; ++y) {
    uint8_t* row = Row(Bitmap, y);
    for (int x = D.Left; x < D.Right; ++x) {
      const int n = DabDistance(x - X, y - Y);
      if (n >= r) continue;
      const int w = Falloff(n, r, q, Strength);
      uint8_t* p = row + 3 * x;
      // Bytes lie in the order blue, green, red. The weights add up to 255, so white gives 254.
      const int lum = (28 * p[0] + 150 * p[1] + 77 * p[2]) >> 8;
      int f[3];
      if (Kind <= 1) {
        for (int c = 0; c < 3; ++c) f[c] = curve[p[c]];
      } else if (Kind <= 3) {
        for (int c = 0; c < 3; ++c) f[c] = int(Trunc(p[c] + (p[c] - lum) * k));
      } else {
        f[0] = p[0];
        f[1] = p[1];
        const double red = p[2];
        // Touches only pixels whose red clearly outweighs both other channels; the + 1 avoids a
        // division by zero. Blue 50, green 60 and red 200 have a grey of 100, so red drops to 69.
        f[2] = red / (p[0] + 1) >= 1.33 && red / (p[1] + 1) >= 1.33 ? int(Round(lum * 0.69)) : p[2];
      }
      for (int c = 0; c < 3; ++c) {
        // Raising saturation can leave the byte range: 250 over a grey of 100 gives 265, held to
        // 255.
        const int v = p[c], t = std::clamp(f[c], 0, 255);
        p[c] = uint8_t(v + (t - v) * w / 100);
      }
    }
  }
}

namespace {

// The candidates of the scatter dabs for pixel (x, y) at distance n: mode 0
// the four directions, modes 1 and 2 the mirror positions by Random(4) = index.
struct TScatter {
  int X, Y, R, Mode;
  // The clipped dab square, filled by DabSquare after construction; Sample needs it to be
  // non-empty.
  TRect S;
  // Candidate Index (0..3) of pixel (x, y), clamped into S.
  void Sample(int x, int y, int n, double cosT, double sinT, int Index, int& sx, int& sy) const {
    if (Mode == 0) {
      // The step is the pixel's distance plus the radius. With X = 50, R = 10 and a pixel 4 to the
      // right of the centre, it is 14: index 0 reaches 68, held to 60, and index 2 reaches 40, on
      // the opposite rim.
      const double rho = n + R;
      // θ, θ + π/2, θ + π, θ - π/2
      const double c = Index == 0 ? cosT : Index == 1 ? -sinT : Index == 2 ? -cosT : sinT;
      const double s = Index == 0 ? sinT : Index == 1 ? cosT : Index == 2 ? -sinT : -cosT;
      sx = x + int(Round(rho * c));
      // Subtracted because the angle is measured with y pointing up, as dy in Scatter is, while
      // rows count downwards.
      sy = y - int(Round(rho * s));
    } else {
      const bool odd = Index == 1 || Index == 3;
      const int v = Mode == 1 ? x : y, centre = Mode == 1 ? X : Y;
      // Even indices aim at the left or top side, odd ones at the right or bottom. With centre 50
      // and R = 10, v = 46 gives 36 or 64, which the clamp brings to 40 and 60.
      const int m = v < centre ? (odd ? 2 * centre + R - v : v - R) : (odd ? v + R : 2 * centre - v - R);
      sx = Mode == 1 ? m : x;
      sy = Mode == 1 ? y : m;
    }
    sx = std::clamp(sx, S.Left, S.Right - 1);
    sy = std::clamp(sy, S.Top, S.Bottom - 1);
  }
};

template <bool Average>
void Scatter(TBitmap& Bitmap, int X, int Y, int Radius, int Strength, int Mode, TRect Clip) {
  // Shared body of both scatter dabs; Average decides at compile time between one random candidate
  // and a blend of all four. Candidates are read from the picture being changed, so the order in
  // which pixels are visited affects the outcome.
  if (Strength <= 0 || Mode < 0 || Mode > 2 || !pixmix::Is24(Bitmap)) return;
  TScatter sc{X, Y, Radius, Mode, {}};
  if (!DabSquare(Bitmap, X, Y, Radius, Clip, sc.S)) return;
  Strength = ClampPercent(Strength);
  const int r = Radius, q = r / 2;
  const TRect& D = sc.S;
  for (int y = D.Top; y < D.Bottom; ++y) {
    uint8_t* row = Row(Bitmap, y);
    for (int x = D.Left; x < D.Right; ++x) {
      const int dx = x - X, dy = Y - y;
      const int n = DabDistance(dx, dy);
      if (n >= r) continue;
      const int w = Falloff(n, r, q, Strength);
      const double len = std::sqrt(double(dx) * dx + double(dy) * dy);
      // The centre pixel has no direction; it is given angle 0 to avoid dividing by zero.
      const double cosT = len > 0 ? dx / len : 1, sinT = len > 0 ? dy / len : 0;
      int sx, sy;
      if constexpr (Average) {
        // Each of the four candidates is mixed in with about a third of the weight, on top of the
        // mix before it, so later ones count for more. A weight of 100 gives 33, and weights below
        // 4 round down to 0.
        const int part = w * 33 / 100;
        for (int i = 0; i < 4; ++i) {
          sc.Sample(x, y, n, cosT, sinT, i, sx, sy);
          pixmix::MixPixel24(row + 3 * x, part, Row(Bitmap, sy) + 3 * sx);
        }
      } else {
        sc.Sample(x, y, n, cosT, sinT, Random(4), sx, sy);
        pixmix::MixPixel24(row + 3 * x, w, Row(Bitmap, sy) + 3 * sx);
      }
    }
  }
}

}  // namespace

// Takes one random draw for each pixel in the disc, so the same dab repeated gives a different
// result.
void ScatterDab(TBitmap& Bitmap, int X, int Y, int Radius, int Strength, int Mode, TRect Clip) {
  Scatter<false>(Bitmap, X, Y, Radius, Strength, Mode, Clip);
}

// Makes no random draw, so equal pictures and arguments give equal results.
void ScatterAverageDab(TBitmap& Bitmap, int X, int Y, int Radius, int Strength, int Mode, TRect Clip) {
  Scatter<true>(Bitmap, X, Y, Radius, Strength, Mode, Clip);
}
