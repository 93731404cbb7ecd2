/*
 * Draws a picture at a given zoom and position into a view rectangle of a canvas, and keeps the
 * state that decides both. In TImageZoom most changes run through UpdateZoom, which derives the
 * zoom and the zoomed size, and then Place, which aligns the image in the view. Draw hands the
 * result to DrawZoomed, which finds the visible part and the source pixels under it. DrawPixels
 * then settles the pixel formats, and the rows are either averaged by area or sampled from the
 * nearest pixel, in parallel bands.
 */
#include "raster/resample/ImgZoom.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/AreaStretch.h"
#include "platform/Numerics.h"
#include "raster/pixels/ParallelRows.h"

namespace {

int32_t Saturate(int64_t v) {
  return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Sizes from a zoom: absurd factors saturate instead of overflowing.
int32_t RoundSize(double v) {
  // Written as a negated comparison so that NaN gives 0 as well.
  if (!(v > 0)) return 0;
  return Saturate(Round(std::min(v, 2147483647.0)));
}

// Source index under the centre of screen pixel d (picture origin at o): the
// same for a pixel whatever part of the view is being drawn.
inline int SourceAt(int64_t d, int o, double z, int lo, int hi) {
  // With o = 10 and z = 2, pixel 13 has its centre at 3.5 / 2 = 1.75 and so shows source pixel 1.
  // The result is limited to lo..hi - 1 while still a double, so a far-off value is never
  // converted to int. The range must not be empty.
  const double s = std::floor((double(d - o) + 0.5) / z);
  if (s < lo) return lo;
  if (s >= hi) return hi - 1;
  return int(s);
}

// Area weights of each screen pixel over the source pixels its footprint covers.
TAreaWeights AreaWeights(int from, int to, int o, double z, int lo, int hi) {
  // The weights of one screen pixel sum to exactly 65536. First is where its entries begin in Src
  // and W, Count how many there are.
  TAreaWeights t;
  for (int d = from; d < to; ++d) {
    double a = (double(d) - o) / z, b = (double(d) + 1 - o) / z;
    a = std::clamp(a, double(lo), double(hi));
    b = std::clamp(b, double(lo), double(hi));
    t.First.push_back(int(t.Src.size()));
    if (b <= a) {  // the footprint lies outside the source: its nearest pixel
      t.Src.push_back(SourceAt(d, o, z, lo, hi));
      t.W.push_back(65536);
      t.Count.push_back(1);
      continue;
    }
    uint32_t sum = 0;
    size_t biggest = t.W.size();
    for (int k = std::max(lo, int(std::floor(a))); k < hi && k < b; ++k) {
      const double overlap = std::min(b, double(k + 1)) - std::max(a, double(k));
      if (overlap <= 0) continue;
      // Truncation can leave the sum short. At z = 0.4 pixel 0 covers 0..2.5, which gives 26214,
      // 26214 and 13107, or 65535 together; the missing 1 goes to the biggest weight, here the
      // first.
      const uint32_t w = uint32_t(overlap / (b - a) * 65536);
      t.Src.push_back(k);
      t.W.push_back(w);
      sum += w;
      if (w > t.W[biggest]) biggest = t.W.size() - 1;
    }
    // No overlap was counted although b > a: the nearest pixel is entered with weight 0 and
    // receives the full 65536 below.
    if (t.W.size() == size_t(t.First.back())) {
      t.Src.push_back(SourceAt(d, o, z, lo, hi));
      t.W.push_back(0);
    }
    t.W[biggest] += 65536 - sum;
    t.Count.push_back(int(t.Src.size()) - t.First.back());
  }
  return t;
}

// One screen row of Bpp-byte pixels from source offsets; key >= 0 is left out.
template <int SBpp, int DBpp>
void NearestRow(uint8_t* d, const uint8_t* s, const std::vector<int>& xs, int key) {
  if (key < 0) {
    if constexpr (DBpp == 4) {
      for (int off : xs) {
        const uint8_t* p = s + off;
        // Only three source bytes are read, so this works for 24-bit sources too, and the result
        // is made opaque whatever the fourth byte of a 32-bit source holds.
        const uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | 0xFF000000u;
        std::memcpy(d, &v, 4);
        d += 4;
      }
    } else {
      for (int off : xs) {
        d[0] = s[off];
        d[1] = s[off + 1];
        d[2] = s[off + 2];
        d += DBpp;
      }
    }
    return;
  }
  // Pixels are stored blue first while the key has red in its low byte. A pixel equal to the key
  // is skipped, so what the target already shows there remains.
  const uint8_t kb = uint8_t(key >> 16), kg = uint8_t(key >> 8), kr = uint8_t(key);
  for (int off : xs) {
    const uint8_t* p = s + off;
    if (p[0] != kb || p[1] != kg || p[2] != kr) {
      d[0] = p[0];
      d[1] = p[1];
      d[2] = p[2];
      if constexpr (DBpp == 4) d[3] = 0xFF;
    }
    d += DBpp;
  }
}

template <int SBpp, int DBpp>
void DrawNearest(const TBitmap& src, TBitmap& dst, const TRect& area, const TRect& s, int X, int Y, double Z,
                 int key) {
  std::vector<int> xs(size_t(area.Width()));
  // Byte offsets are worked out once and only read by the bands of rows.
  for (int x = area.Left; x < area.Right; ++x)
    xs[size_t(x - area.Left)] = SourceAt(x, X, Z, s.Left, s.Right) * SBpp;
  const size_t bytes = size_t(area.Width()) * DBpp;
  // Each screen row from its source row alone: rows run on every core.
  ParallelRows(area.Top, area.Bottom, 0, [&](int y0, int y1) {
    // Kept per band, so the first row of a band is always sampled and never copied from a row
    // another band may still be writing.
    int lastRow = -1;
    const uint8_t* last = nullptr;
    for (int y = y0; y < y1; ++y) {
      const int sy = SourceAt(y, Y, Z, s.Top, s.Bottom);
      uint8_t* d = dst.ScanLine(y) + size_t(area.Left) * DBpp;
      // Enlarged rows repeat: copy the row above instead of sampling again.
      if (sy == lastRow && key < 0) {
        // Not done with a key: the row above then also holds its own background in the skipped
        // pixels.
        std::memcpy(d, last, bytes);
      } else {
        NearestRow<SBpp, DBpp>(d, src.ScanLine(sy), xs, key);
        lastRow = sy;
      }
      last = d;
    }
  });
}

template <int SBpp, int DBpp>
void DrawArea(const TBitmap& src, TBitmap& dst, const TRect& area, const TRect& s, int X, int Y, double Z,
              int key, bool halftone) {
  // A picture with a key is never averaged, since that would mix the key colour into its
  // neighbours.
  if (halftone && key < 0) {
    // A screen row's weights do not depend on the rows drawn with it: bands of
    // rows run on every core.
    const TAreaWeights across = AreaWeights(area.Left, area.Right, X, Z, s.Left, s.Right);
    ParallelRows(area.Top, area.Bottom, 0, [&](int y0, int y1) {
      AreaStretch(dst, TRect(area.Left, y0, area.Right, y1), src, across, AreaWeights(y0, y1, Y, Z, s.Top, s.Bottom),
                  true);
    });
  } else
    DrawNearest<SBpp, DBpp>(src, dst, area, s, X, Y, Z, key);
}

// The mask keeps a real key at 0 or above, so -1 can stand for no key.
int KeyOf(const TBitmap& picture) {
  if (!picture.Transparent()) return -1;
  const TColor c = picture.TransparentColor();
  return c == clNone ? -1 : (c & 0xFFFFFF);
}

// The screen pixels of area, whatever the formats.
void DrawPixels(const TBitmap& picture, TBitmap& dst, const TRect& area, const TRect& s, int X, int Y, double Z,
                bool halftone) {
  const int key = KeyOf(picture);
  const TBitmap* src = &picture;
  TBitmap converted;
  if (picture.PixelFormat() != pf24bit && picture.PixelFormat() != pf32bit) {
    converted = picture;
    converted.SetPixelFormat(pf24bit);
    src = &converted;
  }
  const TPixelFormat df = dst.PixelFormat();
  if (df != pf24bit && df != pf32bit) {
    // Rare targets go through a 24-bit copy of the area.
    TBitmap part(area.Width(), area.Height(), pf24bit);
    // The present pixels are copied in first, because those under the key colour are not drawn and
    // must come back unchanged.
    for (int y = 0; y < part.Height(); ++y)
      for (int x = 0; x < part.Width(); ++x) part.SetPixel(x, y, dst.GetPixel(area.Left + x, area.Top + y));
    // SourceAt and AreaWeights use only the distance from the origin, so moving area and origin
    // together samples the same pixels. The part is 24-bit, so the recursion goes one level deep.
    DrawPixels(*src, part, TRect(0, 0, part.Width(), part.Height()), s, X - area.Left, Y - area.Top, Z, halftone);
    for (int y = 0; y < part.Height(); ++y)
      for (int x = 0; x < part.Width(); ++x) dst.SetPixel(area.Left + x, area.Top + y, part.GetPixel(x, y));
    return;
  }
  const bool s32 = src->PixelFormat() == pf32bit, d32 = df == pf32bit;
  if (s32 && d32) DrawArea<4, 4>(*src, dst, area, s, X, Y, Z, key, halftone);
  else if (s32) DrawArea<4, 3>(*src, dst, area, s, X, Y, Z, key, halftone);
  else if (d32) DrawArea<3, 4>(*src, dst, area, s, X, Y, Z, key, halftone);
  else DrawArea<3, 3>(*src, dst, area, s, X, Y, Z, key, halftone);
}

// The four bands of View around D.
void FillAround(TCanvas& Canvas, const TRect& View, const TRect& D) {
  // The top and bottom bands take the full width and the side bands only D's height, so none
  // overlap. D has to lie within View.
  Canvas.FillRect(TRect(View.Left, View.Top, View.Right, D.Top));
  Canvas.FillRect(TRect(View.Left, D.Bottom, View.Right, View.Bottom));
  Canvas.FillRect(TRect(View.Left, D.Top, D.Left, D.Bottom));
  Canvas.FillRect(TRect(D.Right, D.Top, View.Right, D.Bottom));
}

}  // namespace

double ZoomToFit(const TBitmap& Picture, const TRect& View, TImageZoomMode Mode) {
  if (Picture.Empty() || View.IsEmpty()) return 1.0;
  // An 800 x 600 picture in a 400 x 400 view gives 0.5 and about 0.67; zmFitPicture takes the
  // smaller, so both sides fit.
  const double wr = double(View.Width()) / Picture.Width(), hr = double(View.Height()) / Picture.Height();
  switch (Mode) {
    case zmFitWidth: return wr;
    case zmFitHeight: return hr;
    case zmFitPicture: return std::min(wr, hr);
    default: return 1.0;
  }
}

void DrawZoomed(const TBitmap& Picture, TCanvas& Canvas, const TRect& View, int X, int Y, double Z,
                bool FillBackground, bool Halftone, bool WholePixels, TRect& Drawn) {
  (void)WholePixels;  // every drawing maps whole source pixels (see the header)
  Drawn = TRect();
  if (!(Z > 0) || !std::isfinite(Z)) Z = 1.0;
  // Added in 64 bits and then saturated, as a large position plus a large size can exceed an int.
  const TRect T(X, Y, Saturate(int64_t(X) + RoundSize(Picture.Width() * Z)),
                Saturate(int64_t(Y) + RoundSize(Picture.Height() * Z)));
  TRect D;
  if (Picture.Empty() || !IntersectRect(D, T, View)) {
    if (FillBackground) Canvas.FillRect(View);
    return;
  }
  // Rounded outward so that partly visible source pixels count: with X = -30, Z = 4 and D from 0
  // to 100, the columns are 7.5..32.5, widened to 7..33. Rounding can pass the picture's edge,
  // hence the intersection that follows.
  TRect S(Saturate(Trunc((double(D.Left) - X) / Z)), Saturate(Trunc((double(D.Top) - Y) / Z)),
          Saturate(Ceil((double(D.Right) - X) / Z)), Saturate(Ceil((double(D.Bottom) - Y) / Z)));
  IntersectRect(S, S, GraphicRect(Picture));
  const bool transparent = KeyOf(Picture) >= 0;
  Canvas.SetStretchBltMode(Halftone && !transparent ? smHalftone : smColorOnColor);
  if (!S.IsEmpty()) {
    // Skipped key pixels show what lies beneath, so the background must be there before the
    // picture. Without a key every pixel is overwritten and this fill is not needed.
    if (transparent && FillBackground) Canvas.FillRect(D);
    TRect area;
    if (IntersectRect(area, D, Canvas.ClipRect()))
      DrawPixels(Picture, Canvas.Bitmap(), area, S, X, Y, Z, Halftone && !transparent);
  }
  if (FillBackground) FillAround(Canvas, View, D);
  Drawn = D;
}

void TImageZoom::SetBitmap(const TBitmap* Picture) {
  if (Picture == FPicture) return;
  // Only the pointer is kept, so the picture must live as long as it is used here.
  FPicture = Picture;
  UpdateZoom();
}

void TImageZoom::SetCanvas(TCanvas* Canvas) {
  if (Canvas == FCanvas) return;
  FCanvas = Canvas;
  // The view is reset to the canvas's clip rectangle, so a different view has to be set after the
  // canvas.
  FViewRect = Canvas ? Canvas->ClipRect() : TRect();
  UpdateZoom();
}

void TImageZoom::SetViewRect(const TRect& R) {
  if (R == FViewRect) return;
  FViewRect = R;
  UpdateZoom();
}

void TImageZoom::SetZoomMode(TImageZoomMode Mode) {
  if (Mode == FZoomMode) return;
  FZoomMode = Mode;
  UpdateZoom();
}

void TImageZoom::SetZoom(double Z) {
  if (!(Z > 0) || !std::isfinite(Z)) Z = 1.0;
  // Set even when the zoom is unchanged, so that a later change of view no longer refits the
  // picture.
  FZoomMode = zmExplicit;
  if (Z == FZoom) return;
  FZoom = Z;
  UpdateZoom();
}

void TImageZoom::SetAnchor(TAnchorCode Anchor) {
  if (Anchor == FAnchor) return;
  FAnchor = Anchor;
  Place();
}

void TImageZoom::SetLeft(int Value) {
  FLeft = Value;
  // From now on Place leaves the position alone until another anchor is set.
  FAnchor = acExplicitPosition;
}

void TImageZoom::SetTop(int Value) {
  FTop = Value;
  FAnchor = acExplicitPosition;
}

void TImageZoom::SetZoomedWidth(int Value) {
  if (!HasPicture() || Value <= 0 || Value == FZoomedWidth) return;
  // The requested width is kept exactly and the height follows: a 300 x 200 picture set to 450
  // gets zoom 1.5 and height 300. Place is called directly because UpdateZoom would derive the
  // width again from the zoom.
  FZoomedWidth = Value;
  FZoom = double(Value) / FPicture->Width();
  FZoomedHeight = RoundSize(FPicture->Height() * FZoom);
  FZoomMode = zmExplicit;
  Place();
}

void TImageZoom::SetZoomedHeight(int Value) {
  if (!HasPicture() || Value <= 0 || Value == FZoomedHeight) return;
  FZoomedHeight = Value;
  FZoom = double(Value) / FPicture->Height();
  FZoomedWidth = RoundSize(FPicture->Width() * FZoom);
  FZoomMode = zmExplicit;
  Place();
}

TRect TImageZoom::GetImageRect() const {
  return TRect(FLeft, FTop, Saturate(int64_t(FLeft) + FZoomedWidth), Saturate(int64_t(FTop) + FZoomedHeight));
}

void TImageZoom::Draw(bool FillBackground, TRect& Drawn) {
  Drawn = TRect();
  if (!FPicture || !FCanvas) return;
  DrawZoomed(*FPicture, *FCanvas, FViewRect, FLeft, FTop, FZoom, FillBackground, Halftone, WholePixels, Drawn);
}

void TImageZoom::UpdateZoom() {
  if (!FPicture) {
    // FZoom is left as it is, so an explicit zoom carries over to the next picture.
    FZoomedWidth = FZoomedHeight = 0;
    return;
  }
  // Without a view there is nothing to fit to: the last zoom stays and only the sizes are renewed.
  if (!FViewRect.IsEmpty()) {
    if (FZoomMode == zmActualSize)
      FZoom = 1.0;
    else if (FZoomMode != zmExplicit)
      FZoom = ZoomToFit(*FPicture, FViewRect, FZoomMode);
  }
  FZoomedWidth = RoundSize(FPicture->Width() * FZoom);
  FZoomedHeight = RoundSize(FPicture->Height() * FZoom);
  Place();
}

void TImageZoom::Place() {
  if (!FPicture || FViewRect.IsEmpty() || FAnchor >= acExplicitPosition) return;
  // Only the position is taken back from the aligned rectangle; the zoomed size stays as computed.
  TRect R = Bounds(FLeft, FTop, FZoomedWidth, FZoomedHeight);
  AlignRect(R, FViewRect, FAnchor);
  FLeft = R.Left;
  FTop = R.Top;
}
