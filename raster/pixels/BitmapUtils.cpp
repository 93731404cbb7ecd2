/*
 * Flips, crops, enlarges, frames, shifts, trims and tiles bitmaps. The geometry functions that
 * keep the pixel format share one clipped copy routine, which handles whole-byte pixels with
 * memcpy and smaller ones index by index. Operations that change the size rebuild an empty target
 * in the source's format and palette, copy the pixels and then the transparency settings; their
 * in-place forms do the same into a temporary and move it back. The pattern functions and the trim
 * search work on 24-bit pixels instead.
 */
#include "raster/pixels/BitmapUtils.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "raster/pixels/BmpData24.h"
#include "raster/pixels/Paste24.h"

namespace {

bool Indexed(TPixelFormat F) { return F == pf1bit || F == pf4bit || F == pf8bit; }

// Sub-byte formats hold pixels high bits first.
unsigned GetIndex(const uint8_t* Row, int X, int Bpp) {
  // Pixel 10 of a 1-bit row is bit 5 of byte 1; pixel 3 of a 4-bit row is the low half of byte 1.
  // Any Bpp other than 1 is read as 4.
  if (Bpp == 1) return (Row[X >> 3] >> (7 - (X & 7))) & 1u;
  return X & 1 ? Row[X >> 1] & 15u : Row[X >> 1] >> 4;
}
// Changes only the pixel's own bits, since its neighbours share the byte. At 1 bit any nonzero V
// sets the pixel; at 4 bits V is cut to its low four bits.
void SetIndex(uint8_t* Row, int X, int Bpp, unsigned V) {
  if (Bpp == 1) {
    const uint8_t bit = uint8_t(0x80 >> (X & 7));
    Row[X >> 3] = uint8_t(V ? Row[X >> 3] | bit : Row[X >> 3] & ~bit);
  } else if (X & 1) {
    Row[X >> 1] = uint8_t((Row[X >> 1] & 0xF0) | (V & 15));
  } else {
    Row[X >> 1] = uint8_t((Row[X >> 1] & 0x0F) | ((V & 15) << 4));
  }
}

// Copies W x H pixels unchanged between two pictures of one format, clipped to both.
void CopyPixels(const TBitmap& Src, int SX, int SY, TBitmap& Dst, int DX, int DY, int W, int H) {
  // Within one picture the copy could read pixels it has already overwritten, so it reads from a
  // snapshot. The snapshot is a different object, so this recurses only once.
  if (&Src == &Dst) {
    const TBitmap copy(Src);
    CopyPixels(copy, SX, SY, Dst, DX, DY, W, H);
    return;
  }
  // Columns and rows to skip where either origin is negative. With SX 0, DX -3, W 10, a wide
  // enough source and a target 8 wide, cutL is 3 and w is min(10, 8 + 3) - 3 = 7: source columns
  // 3..9 land on 0..6. The 64-bit sums keep extreme offsets from overflowing.
  const int64_t cutL = std::max<int64_t>({0, -int64_t(SX), -int64_t(DX)});
  const int64_t cutT = std::max<int64_t>({0, -int64_t(SY), -int64_t(DY)});
  int64_t w = std::min<int64_t>({int64_t(W), int64_t(Src.Width()) - SX, int64_t(Dst.Width()) - DX}) - cutL;
  int64_t h = std::min<int64_t>({int64_t(H), int64_t(Src.Height()) - SY, int64_t(Dst.Height()) - DY}) - cutT;
  if (w <= 0 || h <= 0) return;
  const int sx = int(SX + cutL), sy = int(SY + cutT), dx = int(DX + cutL), dy = int(DY + cutT);
  const int bpp = Src.BitsPerPixel();
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = Src.ScanLine(sy + y);
    uint8_t* d = Dst.ScanLine(dy + y);
    if (bpp >= 8) {
      const size_t px = size_t(bpp / 8);
      std::memcpy(d + dx * px, s + sx * px, size_t(w) * px);
    } else {
      // Source and target pixels may begin at different places within a byte, so sub-byte formats
      // cannot be copied as bytes.
      for (int x = 0; x < w; ++x) SetIndex(d, dx + x, bpp, GetIndex(s, sx + x, bpp));
    }
  }
}

// Emptied, then given Source's format and palette and the new size.
void Rebuild(TBitmap& Target, const TBitmap& Source, int W, int H) {
  Target.Clear();
  Target.SetPixelFormat(Source.PixelFormat());
  if (Indexed(Source.PixelFormat())) Target.SetPalette(Source.Palette());
  Target.SetSize(W, H);
}

void CopyTransparency(const TBitmap& Source, TBitmap& Target) {
  Target.SetTransparentColor(Source.TransparentColor());
  Target.SetTransparent(Source.Transparent());
}

// Whole-byte pixels are swapped as units from both ends, which keeps their channel order and
// leaves an odd middle pixel in place. Smaller pixels are first unpacked into Scratch, which the
// caller reuses from row to row.
void MirrorRow(uint8_t* Row, int W, int Bpp, std::vector<unsigned>& Scratch) {
  if (Bpp >= 8) {
    const int px = Bpp / 8;
    for (int a = 0, b = W - 1; a < b; ++a, --b)
      std::swap_ranges(Row + a * px, Row + (a + 1) * px, Row + b * px);
    return;
  }
  Scratch.resize(size_t(W));
  for (int x = 0; x < W; ++x) Scratch[size_t(x)] = GetIndex(Row, x, Bpp);
  for (int x = 0; x < W; ++x) SetIndex(Row, x, Bpp, Scratch[size_t(W - 1 - x)]);
}

// The result refers either to Picture or to Holder, so both must outlive it.
const TBitmap& As24(const TBitmap& Picture, TBitmap& Holder) {
  if (Picture.PixelFormat() == pf24bit) return Picture;
  CopyBitmap24(Picture, Holder);
  return Holder;
}

void Band(TCanvas& Canvas, int L, int T, int R, int B) { Canvas.FillRect(TRect(L, T, R, B)); }

}  // namespace

void FlipBitmapVertical(TBitmap& Picture) {
  const int h = Picture.Height();
  const size_t bytes = Picture.RowBytes();
  // Stopping at h / 2 leaves the middle row of an odd height alone; going on to h would swap every
  // pair back.
  for (int y = 0; y < h / 2; ++y) std::swap_ranges(Picture.ScanLine(y), Picture.ScanLine(y) + bytes, Picture.ScanLine(h - 1 - y));
}

void FlipBitmapHorizontal(TBitmap& Picture) {
  std::vector<unsigned> scratch;
  for (int y = 0; y < Picture.Height(); ++y) MirrorRow(Picture.ScanLine(y), Picture.Width(), Picture.BitsPerPixel(), scratch);
}

void RotateBitmap180(TBitmap& Picture) {
  FlipBitmapVertical(Picture);
  FlipBitmapHorizontal(Picture);
}

void CropBitmap(const TBitmap& Source, TBitmap& Target, TRect Rect) {
  // The in-place form calls back with a temporary as Target, so the two functions do not recurse
  // any further.
  if (&Source == &Target) return CropBitmapInPlace(Target, Rect);
  ClipRectToGraphic(Rect, Source);
  Rebuild(Target, Source, Rect.Width(), Rect.Height());
  CopyPixels(Source, Rect.Left, Rect.Top, Target, 0, 0, Rect.Width(), Rect.Height());
  CopyTransparency(Source, Target);
}

void CropBitmapInPlace(TBitmap& Picture, TRect Rect) {
  if (Picture.Empty()) return;
  TBitmap temp;
  CropBitmap(Picture, temp, Rect);
  Picture = std::move(temp);
}

void EnlargeCanvas(const TBitmap& Source, TBitmap& Target, int NewWidth, int NewHeight, TColor FillColour,
                   TAnchorCode Anchor, TRect& PlacedRect) {
  // Cleared first, so a call refused for its size reports an empty rectangle.
  PlacedRect = TRect();
  if (NewWidth <= 0 || NewHeight <= 0) return;
  if (&Source == &Target) return EnlargeCanvasInPlace(Target, NewWidth, NewHeight, FillColour, Anchor, PlacedRect);
  Rebuild(Target, Source, NewWidth, NewHeight);
  Target.FillColor(FillColour);
  TRect r = GraphicRect(Source);
  AlignRect(r, TRect(0, 0, NewWidth, NewHeight), Anchor);
  // CopyPixels drops whatever part of r lies outside the new canvas, while PlacedRect reports r
  // unclipped.
  CopyPixels(Source, 0, 0, Target, r.Left, r.Top, Source.Width(), Source.Height());
  CopyTransparency(Source, Target);
  PlacedRect = r;
}

void EnlargeCanvasInPlace(TBitmap& Picture, int NewWidth, int NewHeight, TColor FillColour, TAnchorCode Anchor,
                          TRect& PlacedRect) {
  TBitmap temp;
  EnlargeCanvas(Picture, temp, NewWidth, NewHeight, FillColour, Anchor, PlacedRect);
  // For a size that EnlargeCanvas refuses, temp is still empty and moving it would wipe the
  // picture.
  if (NewWidth > 0 && NewHeight > 0) Picture = std::move(temp);
}

void PlaceOnNewCanvas24(const TBitmap& Source, TBitmap& Target, int NewWidth, int NewHeight, TColor FillColour,
                        TAnchorCode Anchor, const TBitmap* Pattern, const TBitmap* PatternMask, TRect& PlacedRect) {
  PlacedRect = TRect();
  if (NewWidth <= 0 || NewHeight <= 0) return;
  TBitmap holder;
  const TBitmap* source = &Unaliased24(Source, Target, holder);
  // The pattern and its mask must outlive the rebuilding of Target.
  TBitmap patternCopy, maskCopy;
  const TBitmap* pattern = Pattern == &Target ? &(patternCopy = *Pattern) : Pattern;
  const TBitmap* patternMask = PatternMask == &Target ? &(maskCopy = *PatternMask) : PatternMask;
  // Read before NewBitmap24 rebuilds Target, which may be the same bitmap as Source.
  const bool transparent = Source.Transparent();
  const TColor key = Source.TransparentColor();
  NewBitmap24(Target, NewWidth, NewHeight, FillColour);
  // The layers go down in order: fill colour, pattern, then the picture on top. A null or empty
  // pattern leaves the plain fill.
  if (pattern && !pattern->Empty())
    FillPatternMaskedOpacity24(*pattern, Target, 0, 0, GraphicRect(Target), 100, patternMask);
  TRect r = GraphicRect(*source);
  AlignRect(r, TRect(0, 0, NewWidth, NewHeight), Anchor);
  PasteBitmap24(*source, Target, r.Left, r.Top);
  Target.SetTransparentColor(key);
  Target.SetTransparent(transparent);
  PlacedRect = r;
}

// Enlarging adds Width on every side, so 100 x 80 with Width 5 becomes 110 x 90. Otherwise the
// size stays and the frame covers the picture's outer pixels.
void AddBitmapBorder(TBitmap& Picture, int Width, TColor Colour, bool Enlarge) {
  if (Enlarge) {
    TRect placed;
    EnlargeCanvasInPlace(Picture, Picture.Width() + 2 * Width, Picture.Height() + 2 * Width, Colour, 4, placed);
  } else {
    FillRectFrame(Picture.Canvas(), GraphicRect(Picture), Colour, Width);
  }
}

void FillRectFrame(TCanvas& Canvas, TRect R, TColor Colour, int Width) {
  if (R.IsEmpty()) return;
  // A pattern left on the brush would otherwise win over the colour.
  Canvas.Brush = TBrush{Colour, bsSolid, nullptr};
  // Top and bottom bands take the corners and the side bands fit between them. For a 10 x 8
  // rectangle at 0, 0 and Width 2 the rows are 0..1, 6..7 and 2..5.
  Band(Canvas, R.Left, R.Top, R.Right, R.Top + Width);
  Band(Canvas, R.Left, R.Bottom - Width, R.Right, R.Bottom);
  Band(Canvas, R.Left, R.Top + Width, R.Left + Width, R.Bottom - Width);
  Band(Canvas, R.Right - Width, R.Top + Width, R.Right, R.Bottom - Width);
}

void FillPatternFrame24(TBitmap& Dest, TRect R, int Width, const TBitmap& Pattern, const TBitmap* PatternMask) {
  if (R.IsEmpty()) return;
  const TRect bands[4] = {{R.Left, R.Top, R.Right, R.Top + Width},
                          {R.Left, R.Bottom - Width, R.Right, R.Bottom},
                          {R.Left, R.Top + Width, R.Left + Width, R.Bottom - Width},
                          {R.Right - Width, R.Top + Width, R.Right, R.Bottom - Width}};
  for (const TRect& b : bands) {
    // A rectangle exactly 2 x Width high, for instance, leaves no side bands.
    if (b.IsEmpty()) continue;
    FillPatternMaskedOpacity24(Pattern, Dest, 0, 0, b, 100, PatternMask);
  }
}

void OffsetBitmapWrap(TBitmap& Picture, int DX, int DY, bool Wrap) {
  if (Wrap) {
    if (DX != 0) OffsetBitmapWrapHorizontal(Picture, DX);
    if (DY != 0) OffsetBitmapWrapVertical(Picture, DY);
    return;
  }
  const int w = Picture.Width(), h = Picture.Height();
  // Without wrapping, the uncovered strip keeps its old pixels: DX 3 leaves columns 0..2 as they
  // were.
  if (DX != 0) CopyPixels(Picture, 0, 0, Picture, DX, 0, w, h);
  if (DY != 0) CopyPixels(Picture, 0, 0, Picture, 0, DY, w, h);
}

void OffsetBitmapWrapHorizontal(TBitmap& Picture, int DX) {
  const int w = Picture.Width(), h = Picture.Height();
  if (w == 0 || h == 0) return;
  // Brings any shift into 0..w-1: at width 10, -3 becomes 7 and 23 becomes 3. Adding w before the
  // second remainder is needed because C++ remainders of negative numbers are not positive.
  const int d = int(((int64_t(DX) % w) + w) % w);
  if (d == 0) return;
  const TBitmap copy(Picture);
  CopyPixels(copy, 0, 0, Picture, d, 0, w - d, h);
  // The last d columns come round to the left edge. They must be read from the copy, as the line
  // above has already overwritten them in Picture.
  CopyPixels(copy, w - d, 0, Picture, 0, 0, d, h);
}

void OffsetBitmapWrapVertical(TBitmap& Picture, int DY) {
  const int w = Picture.Width(), h = Picture.Height();
  if (w == 0 || h == 0) return;
  const int d = int(((int64_t(DY) % h) + h) % h);
  if (d == 0) return;
  const TBitmap copy(Picture);
  // With h 5 and d 2, rows 0..2 move to 2..4, then rows 3..4 move to 0..1.
  CopyPixels(copy, 0, 0, Picture, 0, d, w, h - d);
  CopyPixels(copy, 0, h - d, Picture, 0, 0, w, d);
}

// Moves the four edges inwards, top, bottom, left, right, while whole lines match the background
// within Tolerance. The tests against the opposite edge end each loop, so a picture of one colour
// shrinks to an empty rectangle.
void FindTrimRect(const TBitmap& Picture, int Tolerance, TColor BackColour, TRect& Rect) {
  TBitmap holder;
  const TBitmap& p = As24(Picture, holder);
  const int w = p.Width(), h = p.Height();
  Rect = GraphicRect(p);
  if (w == 0 || h == 0) return;
  auto key = [&](int x, int y) {
    // With clNone each edge has its own background, the pixel at its middle, so differently
    // coloured borders can all be trimmed.
    return BackColour == clNone ? ReadPixel24(p.ScanLine(y), x) : ColorToPixel24(BackColour);
  };
  auto rowMatches = [&](int y, TPixel24 k) {
    const uint8_t* row = p.ScanLine(y);
    for (int x = 0; x < w; ++x)
      if (!SamePixel24(Tolerance, ReadPixel24(row, x), k)) return false;
    return true;
  };
  // Columns are compared over the full height, including rows already trimmed at top and bottom,
  // so a differing pixel there stops the side.
  auto columnMatches = [&](int x, TPixel24 k) {
    for (int y = 0; y < h; ++y)
      if (!SamePixel24(Tolerance, ReadPixel24(p.ScanLine(y), x), k)) return false;
    return true;
  };
  const TPixel24 top = key(w / 2, 0);
  while (Rect.Top < Rect.Bottom && rowMatches(Rect.Top, top)) ++Rect.Top;
  const TPixel24 bottom = key(w / 2, h - 1);
  while (Rect.Top < Rect.Bottom && rowMatches(Rect.Bottom - 1, bottom)) --Rect.Bottom;
  const TPixel24 left = key(0, h / 2);
  while (Rect.Left < Rect.Right && columnMatches(Rect.Left, left)) ++Rect.Left;
  const TPixel24 right = key(w - 1, h / 2);
  while (Rect.Left < Rect.Right && columnMatches(Rect.Right - 1, right)) --Rect.Right;
}

void TileBitBlt(TCanvas& Dest, int X, int Y, int AreaWidth, int AreaHeight, TCanvas& Source, int TileWidth,
                int TileHeight) {
  // A zero step would keep the loops below from ever advancing.
  if (TileWidth <= 0 || TileHeight <= 0) return;
  // 64-bit positions let the last step pass the int range without wrapping round.
  const int64_t right = int64_t(X) + AreaWidth, bottom = int64_t(Y) + AreaHeight;
  for (int64_t y = Y; y < bottom; y += TileHeight) {
    const int th = int(std::min<int64_t>(TileHeight, bottom - y));
    for (int64_t x = X; x < right; x += TileWidth) {
      const int tw = int(std::min<int64_t>(TileWidth, right - x));
      // Each tile starts at the source's 0, 0, and those at the right and bottom are cut: an area
      // 25 wide with tiles of 10 gets widths 10, 10 and 5.
      Dest.CopyRect(Bounds(int(x), int(y), tw, th), Source, TRect(0, 0, tw, th));
    }
  }
}
