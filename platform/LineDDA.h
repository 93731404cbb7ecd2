#pragma once
// The pixels of a segment from (x1, y1) up to but excluding (x2, y2), in order;
// the 1-pixel lines of the canvas take the same pixels.
#include <cstdlib>

template <class F>
void LineDDA(int x1, int y1, int x2, int y2, F&& plot) {
  const long long dx = std::llabs(static_cast<long long>(x2) - x1), dy = std::llabs(static_cast<long long>(y2) - y1);
  const int sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
  int x = x1, y = y1;
  if (dx >= dy) {
    // Error kept in doubled units so the choice at a tie is the same both ways.
    long long err = 2 * dy - dx;
    for (long long i = 0; i < dx; ++i) {
      plot(x, y);
      if (err > 0 || (err == 0 && sy > 0)) {
        y += sy;
        err -= 2 * dx;
      }
      err += 2 * dy;
      x += sx;
    }
  } else {
    long long err = 2 * dx - dy;
    for (long long i = 0; i < dy; ++i) {
      plot(x, y);
      if (err > 0 || (err == 0 && sx > 0)) {
        x += sx;
        err -= 2 * dy;
      }
      err += 2 * dx;
      y += sy;
    }
  }
}
