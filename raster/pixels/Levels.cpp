/*
 * Remaps the colours of a 24-bit picture through one 256-entry table per channel, and counts its
 * levels for a histogram. ApplyLevels builds its tables before the parallel loop, so the bands
 * share them read-only and write separate rows. ComputeHistogram adds up the counts of all bands
 * first, then derives peak, mean and median from the totals.
 */
#include "raster/pixels/Levels.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "raster/pixels/ParallelRows.h"
#include "raster/pixels/RectUtils.h"

bool LevelsHaveEffect(const TLevels& L) {
  return L.Gamma[0] != 1 || L.Gamma[1] != 1 || L.Gamma[2] != 1 || L.InBlack != 0 || L.InWhite != 255 ||
         L.OutBlack != 0 || L.OutWhite != 255;
}

void LevelsInputSpan(int& InBlack, int& InWhite) {
  InBlack = std::clamp(InBlack, 0, 255);
  InWhite = std::clamp(InWhite, 0, 255);
  // Crossed points give a negative difference and are spread too: 100 and 50 become 100 and 103,
  // 200 and 201 become 198 and 201.
  if (InWhite - InBlack > 3) return;
  if (InBlack < 128) InWhite = InBlack + 3;
  else InBlack = InWhite - 3;
  // Crossed points from outside the dialog: the span still starts at a level.
  if (InBlack < 0) {
    InBlack = 0;
    InWhite = 3;
  }
}

std::array<uint8_t, 256> LevelsTable(const TLevels& L, double G) {
  int Black = L.InBlack, White = L.InWhite;
  LevelsInputSpan(Black, White);
  // Sorting the output points means swapped ones give the same table, not an inverted picture.
  const int Lo = std::clamp(std::min(L.OutBlack, L.OutWhite), 0, 255);
  const int Hi = std::clamp(std::max(L.OutBlack, L.OutWhite), 0, 255);
  const double Power = G > 0 ? 1 / G : 1.0;  // a gamma of 0 or less bends nothing
  std::array<uint8_t, 256> T;
  for (int i = 0; i < 256; ++i) {
    if (i <= Black) {
      T[size_t(i)] = uint8_t(Lo);
      continue;
    }
    // The span is at least 3, so the divisor is never zero, and levels above White stop at 1.
    const double Ratio = std::min(1.0, double(i - Black) / double(White - Black));
    // The fraction is dropped: with default points and gamma 2, level 64 gives about 127.7 and is
    // stored as 127.
    const double V = std::trunc(std::pow(Ratio, Power) * (Hi - Lo) + Lo);
    T[size_t(i)] = uint8_t(std::clamp(V, double(Lo), double(Hi)));
  }
  return T;
}

void ApplyLevels(TBitmap& Picture, const TLevels& L, TRect Rect) {
  ClipRectToGraphic(Rect, Picture);
  if (Rect.IsEmpty() || Picture.PixelFormat() != pf24bit) return;
  const auto Red = LevelsTable(L, L.Gamma[0]);
  const auto Green = LevelsTable(L, L.Gamma[1]);
  const auto Blue = LevelsTable(L, L.Gamma[2]);
  ParallelRows(Rect.Top, Rect.Bottom, 0, [&](int Y0, int Y1) {
    for (int Y = Y0; Y < Y1; ++Y) {
      uint8_t* P = Picture.ScanLine(Y) + 3 * Rect.Left;
      for (int X = Rect.Left; X < Rect.Right; ++X, P += 3) {
        // Pixel bytes lie in the order blue, green, red.
        P[0] = Blue[P[0]];
        P[1] = Green[P[1]];
        P[2] = Red[P[2]];
      }
    }
  });
}

THistogram ComputeHistogram(const TBitmap& Picture, TRect Rect) {
  THistogram H;
  ClipRectToGraphic(Rect, Picture);
  if (Rect.IsEmpty() || Picture.PixelFormat() != pf24bit) return H;
  std::mutex Merge;
  ParallelRows(Rect.Top, Rect.Bottom, 0, [&](int Y0, int Y1) {
    // Each band counts into its own arrays and takes the lock once, to add them; sums don't depend
    // on which band finishes first.
    std::array<std::array<uint64_t, 256>, 4> C{};
    for (int Y = Y0; Y < Y1; ++Y) {
      const uint8_t* P = Picture.ScanLine(Y) + 3 * Rect.Left;
      for (int X = Rect.Left; X < Rect.Right; ++X, P += 3) {
        ++C[3][P[0]];
        ++C[2][P[1]];
        ++C[1][P[2]];
        ++C[0][std::max({P[0], P[1], P[2]})];
      }
    }
    std::lock_guard<std::mutex> Lock(Merge);
    for (size_t k = 0; k < 4; ++k)
      for (size_t i = 0; i < 256; ++i) H.Counts[k][i] += C[k][i];
  });
  H.N = uint64_t(Rect.Right - Rect.Left) * uint64_t(Rect.Bottom - Rect.Top);
  for (size_t k = 0; k < 4; ++k) {
    const auto& C = H.Counts[k];
    H.Peak[k] = std::max<uint64_t>(1, *std::max_element(C.begin(), C.begin() + 255));
    uint64_t Sum = 0;
    for (size_t i = 0; i < 256; ++i) Sum += i * C[i];
    H.Mean[k] = double(Sum) / double(H.N);
    uint64_t Running = 0;
    // For pixels at 10, 20, 30 and 40, Half is 2 and the median is 20.
    const uint64_t Half = H.N / 2;
    for (size_t i = 0; i < 256; ++i) {
      Running += C[i];
      if (Running >= Half) {
        H.Median[k] = int(i);
        break;
      }
    }
  }
  return H;
}

int64_t HistogramBarHeight(uint64_t Count, uint64_t Peak, int Height) {
  if (Peak == 0 || Height <= 4) return 0;
  // Multiplying first keeps the precision: count 50, peak 200 and height 104 give 25, where
  // dividing first would give 0.
  return int64_t(Count * uint64_t(Height - 4) / Peak);
}
