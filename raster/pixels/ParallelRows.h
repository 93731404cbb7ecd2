#pragma once
// Fork-join over rows on the process's one task pool. The call returns when
// every band is done; kernels keep their results independent of the split, so
// one thread and every core give the same bytes. Only the calling thread
// reports progress; a band must not call a routine that reports progress. A
// loop called from within a band runs whole on that band's thread.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "platform/Bitmap.h"

class TProgressRun;

// Threads a pixel loop may use: QD_THREADS when set (1 forces one), else every core.
int PixelThreadCount();
// Tests and comparisons; 0 gives back the default. Not while a loop runs.
void SetPixelThreadCount(int Count);

class TScopedPixelThreads {
 public:
  explicit TScopedPixelThreads(int Count) : FPrevious(PixelThreadCount()) { SetPixelThreadCount(Count); }
  ~TScopedPixelThreads() { SetPixelThreadCount(FPrevious); }
  TScopedPixelThreads(const TScopedPixelThreads&) = delete;
  TScopedPixelThreads& operator=(const TScopedPixelThreads&) = delete;

 private:
  int FPrevious;
};

namespace parallelrows {
using TBandCall = void (*)(void* Fn, int First, int Last);
bool Run(int First, int Last, int Grain, TBandCall Call, void* Fn, TProgressRun* Progress, int Offset, int Scale);
}  // namespace parallelrows

// Fn(y0, y1) over disjoint bands covering [First, Last), each at most Grain rows
// (Grain <= 0: a few bands per thread). With Progress, the calling thread steps
// it to Offset + Scale x rows done; a false step stops the bands not yet begun
// and the call returns false. Exceptions reach the caller.
template <class F>
bool ParallelRows(int First, int Last, int Grain, F&& Fn, TProgressRun* Progress = nullptr, int Offset = 0,
                  int Scale = 1) {
  using TFn = std::remove_reference_t<F>;
  return parallelrows::Run(
      First, Last, Grain, [](void* f, int a, int b) { (*static_cast<TFn*>(f))(a, b); },
      const_cast<void*>(static_cast<const void*>(&Fn)), Progress, Offset, Scale);
}

// Copies Rows rows of Bytes bytes, Src(y) to Dst(y), over every core when the
// copy is large enough to pay for the bands; the bytes are the same either way.
template <class DstRow, class SrcRow>
void CopyRowsParallel(int Rows, size_t Bytes, DstRow Dst, SrcRow Src) {
  if (Rows <= 0 || Bytes == 0) return;
  auto Band = [&](int Y0, int Y1) {
    for (int Y = Y0; Y < Y1; ++Y) std::memcpy(Dst(Y), Src(Y), Bytes);
  };
  constexpr size_t kOneThreadBytes = size_t(4) << 20;
  if (Bytes * size_t(Rows) < kOneThreadBytes) Band(0, Rows);
  else ParallelRows(0, Rows, 0, Band);
}

// Rows of an in-place neighbourhood filter as they were before the call, for one
// band: its own rows until it keeps them, its neighbours' from copies.
class TOriginalRows {
 public:
  // Y within Reach of the band, and inside the rows of the call.
  const uint8_t* Row(int Y) const {
    if (Y < FY0) return FAbove.data() + size_t(Y - FLo) * FBytes;
    if (Y >= FY1) return FBelow.data() + size_t(Y - FY1) * FBytes;
    if (Y < FKept) return FRing.data() + size_t(Y % FRingRows) * FBytes;
    return FRow(FBitmap, Y);
  }
  // Before the band writes row Y (top-down, each row once).
  void Keep(int Y);

 private:
  friend class TInPlaceBands;
  using TRowOf = uint8_t* (*)(void*, int);
  void* FBitmap = nullptr;
  TRowOf FRow = nullptr;
  int FY0 = 0, FY1 = 0, FLo = 0, FKept = 0, FRingRows = 1;
  size_t FBytes = 0;
  std::vector<uint8_t> FAbove, FBelow, FRing;
};

// Splits rows [Top, Bottom) of an in-place filter that reads up to Reach rows
// above and below each row into bands run on every core. Each band goes down its
// rows, reads through TOriginalRows and keeps a row before writing it; the
// result is then that of one pass over all rows.
class TInPlaceBands {
 public:
  // Bytes: the first bytes of each row that the filter reads.
  TInPlaceBands(TBitmap& Bitmap, int Top, int Bottom, int Reach, size_t Bytes);
  // Fn(TOriginalRows&, y0, y1); steps Progress from Offset by rows done.
  template <class F>
  bool Run(F&& Fn, TProgressRun* Progress = nullptr, int Offset = 0) {
    CopyNeighbours();
    const int n = int(FBands.size()), rowsPerBand = (FBottom - FTop + n - 1) / n;
    return ParallelRows(0, n, 1, [&](int b0, int b1) {
      for (int b = b0; b < b1; ++b) {
        TOriginalRows& o = FBands[size_t(b)];
        Fn(o, o.FY0, o.FY1);
        std::vector<uint8_t>().swap(o.FRing);
      }
    }, Progress, Offset, rowsPerBand);
  }

 private:
  void CopyNeighbours();
  TBitmap& FBitmap;
  int FTop, FBottom, FReach;
  size_t FBytes;
  std::vector<TOriginalRows> FBands;
};
