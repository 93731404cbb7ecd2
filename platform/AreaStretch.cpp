#include "platform/AreaStretch.h"

#include <algorithm>

namespace {

template <int SBpp, int DBpp>
void Average(TBitmap& dst, const TRect& clip, const TBitmap& src, const TAreaWeights& wx, const TAreaWeights& wy,
             bool opaque) {
  const int cw = clip.Width();
  int window = 1;
  for (int c : wy.Count) window = std::max(window, c);
  // Rows filtered across, kept by source row; a window of consecutive rows
  // never collides in the ring.
  const int ring = window + 1;
  std::vector<std::vector<uint16_t>> rows(size_t(ring), std::vector<uint16_t>(size_t(cw) * 3));
  std::vector<int> rowOf(size_t(ring), -1);
  std::vector<uint16_t*> ptr(static_cast<size_t>(window));
  std::vector<uint32_t> acc(size_t(cw) * 3);
  for (int y = clip.Top; y < clip.Bottom; ++y) {
    const int j = y - clip.Top;
    const int first = wy.First[j], count = wy.Count[j];
    for (int n = 0; n < count; ++n) {
      const int sy = wy.Src[first + n];
      const int slot = sy % ring;
      if (rowOf[slot] != sy) {
        const uint8_t* s = src.ScanLine(sy);
        uint16_t* h = rows[slot].data();
        for (int i = 0; i < cw; ++i) {
          uint32_t b = 0, g = 0, r = 0;
          const int f = wx.First[i], e = f + wx.Count[i];
          for (int k = f; k < e; ++k) {
            const uint8_t* p = s + wx.Src[k] * SBpp;
            const uint32_t w = wx.W[k];
            b += w * p[0];
            g += w * p[1];
            r += w * p[2];
          }
          h[3 * i] = uint16_t((b + 128) >> 8);
          h[3 * i + 1] = uint16_t((g + 128) >> 8);
          h[3 * i + 2] = uint16_t((r + 128) >> 8);
        }
        rowOf[slot] = sy;
      }
      ptr[n] = rows[slot].data();
    }
    std::fill(acc.begin(), acc.end(), 0u);
    for (int n = 0; n < count; ++n) {
      const uint32_t w = wy.W[first + n];
      const uint16_t* h = ptr[n];
      for (int i = 0; i < 3 * cw; ++i) acc[i] += w * h[i];
    }
    uint8_t* d = dst.ScanLine(y) + size_t(clip.Left) * DBpp;
    for (int i = 0; i < cw; ++i, d += DBpp) {
      d[0] = uint8_t((acc[3 * i] + (1u << 23)) >> 24);
      d[1] = uint8_t((acc[3 * i + 1] + (1u << 23)) >> 24);
      d[2] = uint8_t((acc[3 * i + 2] + (1u << 23)) >> 24);
      if constexpr (DBpp == 4) {
        if (opaque) d[3] = 0xFF;
      }
    }
  }
}

}  // namespace

void AreaStretch(TBitmap& Dest, const TRect& Area, const TBitmap& Source, const TAreaWeights& Across,
                 const TAreaWeights& Down, bool Opaque) {
  if (Area.IsEmpty()) return;
  const bool s32 = Source.PixelFormat() == pf32bit, d32 = Dest.PixelFormat() == pf32bit;
  if (s32 && d32) Average<4, 4>(Dest, Area, Source, Across, Down, Opaque);
  else if (s32) Average<4, 3>(Dest, Area, Source, Across, Down, Opaque);
  else if (d32) Average<3, 4>(Dest, Area, Source, Across, Down, Opaque);
  else Average<3, 3>(Dest, Area, Source, Across, Down, Opaque);
}
