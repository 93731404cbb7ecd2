#pragma once
// Small pictures for the raster tests.
#include <cstdint>
#include <string>

#include "platform/Bitmap.h"

namespace rastertest {

// Every pixel distinct: red x, green y, blue a mix of both.
inline TBitmap Numbered(int w, int h, int seed = 0) {
  TBitmap b(w, h, pf24bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, RGB(x + seed, y + seed, (x * 7 + y * 13 + seed) & 0xFF));
  return b;
}

// Deterministic noise in every byte, for comparing a kernel with a plain rewrite.
inline TBitmap Noisy(int w, int h, uint32_t seed) {
  TBitmap b(w, h, pf24bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < 3 * w; ++x) {
      seed = seed * 1103515245u + 12345u;
      b.ScanLine(y)[x] = uint8_t(seed >> 24);
    }
  return b;
}

// A mask of runs, as real masks have: all 0, all 255, one partial value, or
// noise, each a few to a few hundred pixels long; some pixels are not grey
// (the kernels read the first byte).
inline TBitmap RunMask(int w, int h, uint32_t seed) {
  TBitmap b(w, h, pf24bit);
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  for (int y = 0; y < h; ++y) {
    uint8_t* p = b.ScanLine(y);
    for (int x = 0; x < w;) {
      const int run = 1 + int(next() % (next() % 4 == 0 ? 300 : 40));
      const unsigned kind = next() % 4, value = next() & 0xFF;
      for (int i = 0; i < run && x < w; ++i, ++x, p += 3) {
        const uint8_t v = uint8_t(kind == 0 ? 0 : kind == 1 ? 255 : kind == 2 ? value : next() & 0xFF);
        p[0] = p[1] = p[2] = v;
        if (next() % 23 == 0) p[1 + next() % 2] = uint8_t(next());
      }
    }
  }
  return b;
}

inline TBitmap Filled(int w, int h, TColor c) {
  TBitmap b(w, h, pf24bit);
  b.FillColor(c);
  return b;
}

// A grey mask picture with every byte set to v.
inline TBitmap Grey(int w, int h, int v) { return Filled(w, h, RGB(v, v, v)); }

inline bool SamePixels(const TBitmap& a, const TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
  return true;
}

// First differing pixel, for failure messages.
inline std::string FirstDifference(const TBitmap& a, const TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return "sizes differ";
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.GetPixel(x, y) != b.GetPixel(x, y))
        return "(" + std::to_string(x) + "," + std::to_string(y) + "): " + std::to_string(a.GetPixel(x, y)) +
               " vs " + std::to_string(b.GetPixel(x, y));
  return "none";
}

}  // namespace rastertest
