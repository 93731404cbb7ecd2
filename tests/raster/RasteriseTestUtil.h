#pragma once
// Small helpers for the pixel tests of the rasteriser and the textures.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "RasterTestUtil.h"
#include "platform/Bitmap.h"
#include "platform/Types.h"

inline TBitmap Blank(int w, int h, TColor c = clWhite) {
  TBitmap b(w, h, pf24bit);
  b.FillColor(c);
  return b;
}

// The pixels that differ from the background colour, row by row.
inline std::vector<TPoint> ChangedPixels(const TBitmap& b, TColor bg = clWhite) {
  std::vector<TPoint> out;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (b.GetPixel(x, y) != bg) out.emplace_back(x, y);
  return out;
}

// The bounding box of the changed pixels (right, bottom exclusive); empty when none.
inline TRect ChangedBounds(const TBitmap& b, TColor bg = clWhite) {
  TRect r(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);
  for (const TPoint& p : ChangedPixels(b, bg)) {
    r.Left = std::min(r.Left, p.X);
    r.Top = std::min(r.Top, p.Y);
    r.Right = std::max(r.Right, p.X + 1);
    r.Bottom = std::max(r.Bottom, p.Y + 1);
  }
  return r.Left == INT32_MAX ? TRect() : r;
}

// A picture as text, one character per pixel: '#' for colour c, '.' for the
// background, '+' for anything else; rows joined by '|'.
inline std::string Picture(const TBitmap& b, TColor c = clBlack, TColor bg = clWhite) {
  std::string s;
  for (int y = 0; y < b.Height(); ++y) {
    if (y) s += '|';
    for (int x = 0; x < b.Width(); ++x) {
      const TColor p = b.GetPixel(x, y);
      s += p == c ? '#' : p == bg ? '.' : '+';
    }
  }
  return s;
}

using rastertest::SamePixels;
