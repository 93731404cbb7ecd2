/*
 * Resamples a picture in two passes with weights the caller has worked out. AreaStretch picks the
 * template for the two pixel sizes and Average does the work. For each destination row it has
 * FilterRow squeeze the needed source rows across, kept in a small ring with 8 extra bits of
 * precision, then sums those rows by the row's own weights. Neighbouring destination rows that
 * share a source row reuse it while it stays in the ring.
 */
#include "platform/AreaStretch.h"

#include <algorithm>

namespace {

// Columns padded to one tap count (zero weights), so the inner loop has a
// fixed length instead of one that changes from column to column.
template <int SBpp, int Taps>
void FilterRowFixed(const uint8_t* s, uint16_t* h, int cw, const int* offs, const uint32_t* ws) {
  for (int i = 0; i < cw; ++i, offs += Taps, ws += Taps) {
    uint32_t b = 0, g = 0, r = 0;
    for (int t = 0; t < Taps; ++t) {
      const uint8_t* p = s + offs[t];
      b += ws[t] * p[0];
      g += ws[t] * p[1];
      r += ws[t] * p[2];
    }
    // The weights sum to 65536, so dropping 8 bits leaves the colour times 256. The largest case
    // still fits 16 bits: (255 * 65536 + 128) >> 8 is 65280.
    h[3 * i] = uint16_t((b + 128) >> 8);
    h[3 * i + 1] = uint16_t((g + 128) >> 8);
    h[3 * i + 2] = uint16_t((r + 128) >> 8);
  }
}

template <int SBpp>
void FilterRow(const uint8_t* s, uint16_t* h, int cw, int taps, const int* offs, const uint32_t* ws) {
  // Counts of 1 to 6 take the fixed-length loops, others the loop below; the rounding must stay
  // alike in both.
  switch (taps) {
    case 1: return FilterRowFixed<SBpp, 1>(s, h, cw, offs, ws);
    case 2: return FilterRowFixed<SBpp, 2>(s, h, cw, offs, ws);
    case 3: return FilterRowFixed<SBpp, 3>(s, h, cw, offs, ws);
    case 4: return FilterRowFixed<SBpp, 4>(s, h, cw, offs, ws);
    case 5: return FilterRowFixed<SBpp, 5>(s, h, cw, offs, ws);
    case 6: return FilterRowFixed<SBpp, 6>(s, h, cw, offs, ws);
    default: break;
  }
  for (int i = 0; i < cw; ++i, offs += taps, ws += taps) {
    uint32_t b = 0, g = 0, r = 0;
    for (int t = 0; t < taps; ++t) {
      const uint8_t* p = s + offs[t];
      b += ws[t] * p[0];
      g += ws[t] * p[1];
      r += ws[t] * p[2];
    }
    h[3 * i] = uint16_t((b + 128) >> 8);
    h[3 * i + 1] = uint16_t((g + 128) >> 8);
    h[3 * i + 2] = uint16_t((r + 128) >> 8);
  }
}

template <int SBpp, int DBpp>
void Average(TBitmap& dst, const TRect& clip, const TBitmap& src, const TAreaWeights& wx, const TAreaWeights& wy,
             bool opaque) {
  const int cw = clip.Width();
  int taps = 1;
  for (int c : wx.Count) taps = std::max(taps, c);
  std::vector<int> offs(size_t(cw) * size_t(taps));
  std::vector<uint32_t> ws(size_t(cw) * size_t(taps), 0u);
  for (int i = 0; i < cw; ++i) {
    const int f = wx.First[size_t(i)], n = wx.Count[size_t(i)];
    for (int t = 0; t < taps; ++t) {
      // Padding repeats the last pixel with no weight, so reads stay inside the row.
      offs[size_t(i) * taps + t] = n > 0 ? wx.Src[size_t(f + std::min(t, n - 1))] * SBpp : 0;
      if (t < n) ws[size_t(i) * taps + t] = wx.W[size_t(f + t)];
    }
  }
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
      // Filter a source row only when its slot holds another one. With a window of 3 the ring has
      // 4 slots, so rows 5, 6 and 7 sit in slots 1, 2 and 3.
      if (rowOf[slot] != sy) {
        FilterRow<SBpp>(src.ScanLine(sy), rows[slot].data(), cw, taps, offs.data(), ws.data());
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
      // The shift by 24 undoes the scaling of both passes and 2^23 rounds. White reaches 65280 *
      // 65536 + 2^23 = 4286578688, just within 32 unsigned bits.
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
  // Area must already lie inside Dest, as its columns become byte offsets directly. Formats other
  // than pf32bit are handled as three bytes a pixel.
  if (Area.IsEmpty()) return;
  const bool s32 = Source.PixelFormat() == pf32bit, d32 = Dest.PixelFormat() == pf32bit;
  if (s32 && d32) Average<4, 4>(Dest, Area, Source, Across, Down, Opaque);
  else if (s32) Average<4, 3>(Dest, Area, Source, Across, Down, Opaque);
  else if (d32) Average<3, 4>(Dest, Area, Source, Across, Down, Opaque);
  else Average<3, 3>(Dest, Area, Source, Across, Down, Opaque);
}
