#include "raster/effects/RankFilters24.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "raster/pixels/FilterEvent.h"
#include "raster/pixels/ParallelRows.h"
#include "raster/internal/PixelMix24.h"
#include "raster/pixels/RectUtils.h"

namespace {

// Keeps the padded rows from holding gigabytes; the dialogs stay far below.
constexpr int MaxMedianRadius = 2000;

// Copies of the rows the windows reach, taken before the row is overwritten,
// padded by R columns on each side with the edge pixels: padded column 0 is
// column Left - R. Rows outside the rectangle read as its first or last row.
// A band of rows starts at its row First, reading the rows as they were.
class TRowRing {
 public:
  TRowRing(const TOriginalRows& Source, const TRect& Rect, int R, bool Levels, int First)
      : Left(Rect.Left), Top(Rect.Top), Bottom(Rect.Bottom), W(Rect.Width()), Radius(R),
        PadW(Rect.Width() + 2 * R), FSource(Source), FCount(std::min(2 * R + 1, Rect.Height())),
        FLast(std::max(Top, First - R) - 1) {
    FPix.resize(size_t(FCount) * size_t(PadW) * 3);
    if (Levels) FLev.resize(size_t(FCount) * size_t(PadW));
  }

  const uint8_t* Pixels(int Y) const { return FPix.data() + Slot(Y) * size_t(PadW) * 3; }
  const uint8_t* Levels(int Y) const { return FLev.data() + Slot(Y) * size_t(PadW); }
  // Row Y of the window row K (0 .. 2R) of output row Y0.
  int WindowRow(int Y0, int K) const { return std::clamp(Y0 - Radius + K, Top, Bottom - 1); }

  // Loads every row up to Y (at most the last one), telling Loaded of each.
  template <class OnLoad>
  void LoadThrough(int Y, OnLoad&& Loaded) {
    Y = std::min(Y, Bottom - 1);
    while (FLast < Y) {
      ++FLast;
      Load(FLast);
      Loaded(FLast);
    }
  }

  const int Left, Top, Bottom, W, Radius, PadW;

 private:
  size_t Slot(int Y) const { return size_t((Y - Top) % FCount); }

  void Load(int Y) {
    uint8_t* d = FPix.data() + Slot(Y) * size_t(PadW) * 3;
    const uint8_t* s = FSource.Row(Y) + 3 * size_t(Left);
    for (int i = 0; i < Radius; ++i) pixmix::Copy(d + 3 * i, s);
    std::memcpy(d + 3 * size_t(Radius), s, size_t(W) * 3);
    const uint8_t* last = s + 3 * size_t(W - 1);
    for (int i = Radius + W; i < PadW; ++i) pixmix::Copy(d + 3 * size_t(i), last);
    if (!FLev.empty()) {
      uint8_t* l = FLev.data() + Slot(Y) * size_t(PadW);
      for (int i = 0; i < PadW; ++i, d += 3) l[i] = uint8_t((d[0] + d[1] + d[2]) / 3);
    }
  }

  const TOriginalRows& FSource;
  const int FCount;
  int FLast;
  std::vector<uint8_t> FPix, FLev;
};

// Common frame: argument checks, clipping, progress and the 24-bit format.
bool BeginPass(TBitmap& Bitmap, int Radius, TRect& Rect) {
  if (Radius <= 0) return false;
  ClipRectToGraphic(Rect, Bitmap);
  return !Rect.IsEmpty();
}

// ---- minimum and maximum

// Per loaded row, the best pixel of each column's horizontal window (the
// leftmost on ties); the vertical pass then takes the topmost strictly better
// one, which together is the earliest in scan order.
template <bool Maximum>
void ExtremeFilter(TBitmap& Bitmap, int Radius, TRect Rect) {
  if (!BeginPass(Bitmap, Radius, Rect)) return;
  TProgressRun run(Rect.Height());
  if (!run.Go()) return;
  Bitmap.SetPixelFormat(pf24bit);
  // Beyond the rectangle's size a larger window only repeats edge pixels.
  const int r = std::min(Radius, std::max(Rect.Width(), Rect.Height()));
  const int W = Rect.Width(), slots = std::min(2 * r + 1, Rect.Height());
  TInPlaceBands bands(Bitmap, Rect.Top, Rect.Bottom, r, size_t(3) * Rect.Right);
  bands.Run([&](TOriginalRows& original, int Y0, int Y1) {
    TRowRing ring(original, Rect, r, false, Y0);
    // Key: the intensity, turned around for the maximum so that less is better.
    std::vector<uint16_t> keys(size_t(slots) * W);
    std::vector<uint8_t> best(size_t(slots) * W * 3);
    auto horizontal = [&](int y) {
      const size_t slot = size_t((y - Rect.Top) % slots);
      const uint8_t* p = ring.Pixels(y);
      uint16_t* k = keys.data() + slot * W;
      uint8_t* b = best.data() + slot * W * 3;
      for (int x = 0; x < W; ++x) {
        const uint8_t* q = p + 3 * size_t(x);
        const uint8_t* bp = q;
        int bk = Maximum ? 765 - (q[0] + q[1] + q[2]) : q[0] + q[1] + q[2];
        for (int i = 1; i <= 2 * r; ++i) {
          q += 3;
          const int v = Maximum ? 765 - (q[0] + q[1] + q[2]) : q[0] + q[1] + q[2];
          if (v < bk) {
            bk = v;
            bp = q;
          }
        }
        k[x] = uint16_t(bk);
        pixmix::Copy(b + 3 * size_t(x), bp);
      }
    };
    for (int y = Y0; y < Y1; ++y) {
      ring.LoadThrough(y + r, horizontal);
      const int y0 = std::max(Rect.Top, y - r), y1 = std::min(Rect.Bottom - 1, y + r);
      uint8_t* out = pixmix::Row(Bitmap, y) + 3 * size_t(Rect.Left);
      for (int x = 0; x < W; ++x) {
        int bk = 0x7FFFFFFF;
        const uint8_t* bp = nullptr;
        for (int yy = y0; yy <= y1; ++yy) {
          const size_t slot = size_t((yy - Rect.Top) % slots);
          const int v = keys[slot * W + x];
          if (v < bk) {
            bk = v;
            bp = best.data() + (slot * W + x) * 3;
          }
        }
        pixmix::Copy(out + 3 * size_t(x), bp);
      }
    }
  }, &run);
}

// ---- median

// The level histogram of the current window with the running median: Below is
// the count of levels under Level, and the median is the first level at which
// the summed counts reach Target.
struct TRunningMedian {
  uint32_t Count[256];
  uint32_t Below = 0;
  int Level = 0;
  uint32_t Target = 0;

  void Clear(uint32_t NewTarget) {
    std::memset(Count, 0, sizeof(Count));
    Below = 0;
    Level = 0;
    Target = NewTarget;
  }
  void Add(int V) {
    ++Count[V];
    Below += V < Level;
  }
  void Remove(int V) {
    --Count[V];
    Below -= V < Level;
  }
  int Median() {
    while (Below + Count[Level] < Target) Below += Count[Level++];
    while (Below >= Target) Below -= Count[--Level];
    return Level;
  }
};

// Calls Emit(x, median pixel) for every pixel of row y, from the levels and
// pixels of the window rows.
template <class Emit>
void MedianRow(const TRowRing& ring, int y, TRunningMedian& h, const uint8_t** levels, const uint8_t** pixels,
               Emit&& emit) {
  const int r = ring.Radius, n = 2 * r + 1;
  for (int k = 0; k < n; ++k) {
    const int row = ring.WindowRow(y, k);
    levels[k] = ring.Levels(row);
    pixels[k] = ring.Pixels(row);
  }
  h.Clear(uint32_t(n) * uint32_t(n) / 2);
  for (int k = 0; k < n; ++k)
    for (int i = 0; i < n; ++i) h.Add(levels[k][i]);
  for (int x = 0; x < ring.W; ++x) {
    if (x > 0)
      for (int k = 0; k < n; ++k) {
        h.Remove(levels[k][x - 1]);
        h.Add(levels[k][x + n - 1]);
      }
    const int m = h.Median();
    // The last window pixel in scan order at the median level.
    const uint8_t* found = nullptr;
    for (int k = n - 1; k >= 0 && !found; --k) {
      const uint8_t* l = levels[k] + x;
      for (int i = n - 1; i >= 0; --i)
        if (l[i] == m) {
          found = pixels[k] + 3 * size_t(x + i);
          break;
        }
    }
    emit(x, found);
  }
}

// The same for the 3 x 3 window, sixteen pixels at a time: the fourth smallest
// of the nine levels through a sorting network, then the last window pixel in
// scan order at that level.
template <class Emit>
void MedianRow3x3(const TRowRing& ring, int y, Emit&& emit) {
  using TLevels = uint8_t __attribute__((vector_size(16)));
  const uint8_t* levels[3];
  const uint8_t* pixels[3];
  for (int k = 0; k < 3; ++k) {
    levels[k] = ring.Levels(ring.WindowRow(y, k));
    pixels[k] = ring.Pixels(ring.WindowRow(y, k));
  }
  auto sort2 = [](TLevels& a, TLevels& b) {
    const TLevels lo = a < b ? a : b, hi = a < b ? b : a;
    a = lo, b = hi;
  };
  int x = 0;
  for (; x + 16 <= ring.W; x += 16) {
    TLevels v[9];
    for (int k = 0; k < 3; ++k)
      for (int i = 0; i < 3; ++i) std::memcpy(&v[3 * k + i], levels[k] + x + i, 16);
    TLevels w[9];
    std::memcpy(w, v, sizeof w);
    // An optimal sorting network for nine (25 comparators).
    sort2(w[0], w[3]), sort2(w[1], w[7]), sort2(w[2], w[5]), sort2(w[4], w[8]);
    sort2(w[0], w[7]), sort2(w[2], w[4]), sort2(w[3], w[8]), sort2(w[5], w[6]);
    sort2(w[0], w[2]), sort2(w[1], w[3]), sort2(w[4], w[5]), sort2(w[7], w[8]);
    sort2(w[1], w[4]), sort2(w[3], w[6]), sort2(w[5], w[7]);
    sort2(w[0], w[1]), sort2(w[2], w[4]), sort2(w[3], w[5]), sort2(w[6], w[8]);
    sort2(w[2], w[3]), sort2(w[4], w[5]), sort2(w[6], w[7]);
    sort2(w[1], w[2]), sort2(w[3], w[4]), sort2(w[5], w[6]);
    const TLevels m = w[3];
    TLevels at = {};
    for (int j = 0; j < 9; ++j) at = v[j] == m ? TLevels{} + uint8_t(j) : at;
    for (int j = 0; j < 16; ++j) emit(x + j, pixels[at[j] / 3] + 3 * size_t(x + j + at[j] % 3));
  }
  for (; x < ring.W; ++x) {
    uint8_t v[9];
    for (int k = 0; k < 3; ++k)
      for (int i = 0; i < 3; ++i) v[3 * k + i] = levels[k][x + i];
    uint8_t w[9];
    std::memcpy(w, v, sizeof w);
    std::nth_element(w, w + 3, w + 9);
    int at = 0;
    for (int j = 0; j < 9; ++j)
      if (v[j] == w[3]) at = j;
    emit(x, pixels[at / 3] + 3 * size_t(x + at % 3));
  }
}

template <class PerPixel>
void MedianPass(TBitmap& Bitmap, int Radius, TRect Rect, PerPixel&& perPixel) {
  TProgressRun run(Rect.Height());
  if (!run.Go()) return;
  Bitmap.SetPixelFormat(pf24bit);
  const int r = std::min(Radius, MaxMedianRadius);
  TInPlaceBands bands(Bitmap, Rect.Top, Rect.Bottom, r, size_t(3) * Rect.Right);
  bands.Run([&](TOriginalRows& original, int Y0, int Y1) {
    TRowRing ring(original, Rect, r, true, Y0);
    TRunningMedian h;
    std::vector<const uint8_t*> levels(size_t(2 * r + 1)), pixels(size_t(2 * r + 1));
    for (int y = Y0; y < Y1; ++y) {
      ring.LoadThrough(y + r, [](int) {});
      uint8_t* out = pixmix::Row(Bitmap, y) + 3 * size_t(Rect.Left);
      auto emit = [&](int x, const uint8_t* m) { perPixel(out + 3 * size_t(x), m); };
      if (r == 1) MedianRow3x3(ring, y, emit);
      else MedianRow(ring, y, h, levels.data(), pixels.data(), emit);
    }
  }, &run);
}

inline uint8_t Clamp255(int V) { return uint8_t(std::clamp(V, 0, 255)); }

}  // namespace

void MinimumFilter24(TBitmap& Bitmap, int Radius, TRect Rect) { ExtremeFilter<false>(Bitmap, Radius, Rect); }
void MaximumFilter24(TBitmap& Bitmap, int Radius, TRect Rect) { ExtremeFilter<true>(Bitmap, Radius, Rect); }

void MedianFilter24(TBitmap& Bitmap, int Radius, TRect Rect) {
  if (!BeginPass(Bitmap, Radius, Rect)) return;
  MedianPass(Bitmap, Radius, Rect, [](uint8_t* d, const uint8_t* m) { pixmix::Copy(d, m); });
}

void DenoiseMedian24(TBitmap& Bitmap, int Radius, int Strength, int Threshold, TRect Rect) {
  if (Strength <= 0 || !BeginPass(Bitmap, Radius, Rect)) return;
  const int s = std::min(Strength, 500);
  const int limit = Threshold <= 0 ? 0 : 3 * std::min(Threshold, 255);
  MedianPass(Bitmap, Radius, Rect, [s, limit](uint8_t* d, const uint8_t* m) {
    if (std::abs((d[0] + d[1] + d[2]) - (m[0] + m[1] + m[2])) < limit) return;
    for (int c = 0; c < 3; ++c) d[c] = Clamp255(d[c] + s * (m[c] - d[c]) / 100);
  });
}

void DenoiseMedianRGB24(TBitmap& Bitmap, int Radius, int Strength, int Threshold, TRect Rect) {
  if (Strength <= 0 || !BeginPass(Bitmap, Radius, Rect)) return;
  TProgressRun run(Rect.Height());
  if (!run.Go()) return;
  Bitmap.SetPixelFormat(pf24bit);
  const int s = std::min(Strength, 500);
  const int limit = std::min(Threshold, 255);
  const int r = std::min(Radius, MaxMedianRadius), n = 2 * r + 1;
  TInPlaceBands bands(Bitmap, Rect.Top, Rect.Bottom, r, size_t(3) * Rect.Right);
  bands.Run([&](TOriginalRows& original, int Y0, int Y1) {
    TRowRing ring(original, Rect, r, false, Y0);
    TRunningMedian h[3];
    std::vector<const uint8_t*> pixels{size_t(n), nullptr};
    for (int y = Y0; y < Y1; ++y) {
      ring.LoadThrough(y + r, [](int) {});
      for (int k = 0; k < n; ++k) pixels[size_t(k)] = ring.Pixels(ring.WindowRow(y, k));
      for (int c = 0; c < 3; ++c) {
        h[c].Clear(uint32_t(n) * uint32_t(n) / 2);
        for (int k = 0; k < n; ++k)
          for (int i = 0; i < n; ++i) h[c].Add(pixels[size_t(k)][3 * i + c]);
      }
      uint8_t* out = pixmix::Row(Bitmap, y) + 3 * size_t(Rect.Left);
      for (int x = 0; x < ring.W; ++x) {
        if (x > 0)
          for (int k = 0; k < n; ++k) {
            const uint8_t* gone = pixels[size_t(k)] + 3 * size_t(x - 1);
            const uint8_t* come = pixels[size_t(k)] + 3 * size_t(x + n - 1);
            for (int c = 0; c < 3; ++c) {
              h[c].Remove(gone[c]);
              h[c].Add(come[c]);
            }
          }
        uint8_t* d = out + 3 * size_t(x);
        for (int c = 0; c < 3; ++c) {
          const int m = h[c].Median();
          if (limit > 0 && std::abs(d[c] - m) < limit) continue;
          d[c] = Clamp255(d[c] + s * (m - d[c]) / 100);
        }
      }
    }
  }, &run);
}
