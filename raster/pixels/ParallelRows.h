#pragma once
// Fork-join over rows on the process's one task pool. The call returns when
// every band is done; kernels keep their results independent of the split, so
// one thread and every core give the same bytes. Only the calling thread
// reports progress; a band must not call a routine that reports progress.
#include <type_traits>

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
bool Run(int First, int Last, int Grain, TBandCall Call, void* Fn, TProgressRun* Progress, int Offset);
}  // namespace parallelrows

// Fn(y0, y1) over disjoint bands covering [First, Last), each at most Grain rows
// (Grain <= 0: a few bands per thread). With Progress, the calling thread steps
// it to Offset + rows done; a false step stops the bands not yet begun and the
// call returns false. Exceptions reach the caller.
template <class F>
bool ParallelRows(int First, int Last, int Grain, F&& Fn, TProgressRun* Progress = nullptr, int Offset = 0) {
  using TFn = std::remove_reference_t<F>;
  return parallelrows::Run(
      First, Last, Grain, [](void* f, int a, int b) { (*static_cast<TFn*>(f))(a, b); },
      const_cast<void*>(static_cast<const void*>(&Fn)), Progress, Offset);
}
