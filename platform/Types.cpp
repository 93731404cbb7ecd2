/*
 * Resolves system colours through a fixed table and computes with rectangles whose right and
 * bottom edges are exclusive. IntersectRect and UnionRect finish reading a and b before they write
 * dst, so dst may be the same object as either operand.
 */
#include "platform/Types.h"

#include <algorithm>
#include <array>

namespace {
// The classic (pre-theme) scheme, so results are the same on every desktop.
constexpr std::array<TColor, 31> kClassicScheme = {
    RGB(212, 208, 200), RGB(58, 110, 165),  RGB(10, 36, 106),   RGB(128, 128, 128),
    RGB(212, 208, 200), RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(0, 0, 0),       RGB(255, 255, 255), RGB(212, 208, 200), RGB(212, 208, 200),
    RGB(128, 128, 128), RGB(10, 36, 106),   RGB(255, 255, 255), RGB(212, 208, 200),
    RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(64, 64, 64),    RGB(212, 208, 200), RGB(0, 0, 0),
    RGB(255, 255, 225), RGB(181, 181, 181), RGB(0, 0, 128),     RGB(166, 202, 240),
    RGB(192, 192, 192), RGB(49, 106, 197),  RGB(236, 233, 216)};
}  // namespace

TColor ColorToRGB(TColor color) {
  if (color < 0) {
    // The low byte picks the table entry: clBtnFace is 0x8000000F, so index 15 gives RGB(212, 208,
    // 200). An index past 30 gives black.
    const uint32_t index = static_cast<uint32_t>(color) & 0xFF;
    return index < kClassicScheme.size() ? kClassicScheme[index] : clBlack;
  }
  return color;
}

bool IntersectRect(TRect& dst, const TRect& a, const TRect& b) {
  TRect r(std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
          std::min(a.Bottom, b.Bottom));
  // Rectangles that only share an edge, one ending at 10 and the other starting at 10, count as
  // not meeting.
  if (r.IsEmpty()) {
    dst = TRect();
    return false;
  }
  dst = r;
  return true;
}

bool UnionRect(TRect& dst, const TRect& a, const TRect& b) {
  if (a.IsEmpty()) {
    dst = b.IsEmpty() ? TRect() : b;
  } else if (b.IsEmpty()) {
    dst = a;
  } else {
    dst = TRect(std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
                std::max(a.Bottom, b.Bottom));
  }
  return !dst.IsEmpty();
}

void OffsetRect(TRect& r, int dx, int dy) {
  r.Left += dx;
  r.Right += dx;
  r.Top += dy;
  r.Bottom += dy;
}

// A positive dx widens the rectangle by twice dx; a negative one shrinks it, possibly until
// IsEmpty holds.
void InflateRect(TRect& r, int dx, int dy) {
  r.Left -= dx;
  r.Right += dx;
  r.Top -= dy;
  r.Bottom += dy;
}
