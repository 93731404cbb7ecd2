// The first fill of fresh picture memory: the photograph's 72 MB copied into
// a block just mapped, by the way the block is asked of the kernel. The
// block is unmapped inside the timing, as a freed picture would be.
#include <benchmark/benchmark.h>

#include <sys/mman.h>

#include <cstring>

#include "BenchPhoto.h"
#include "platform/internal/PixelMemory.h"

namespace {

enum TMapping { mPlain, mHugeAdvice, mPopulate, mHugeAdvicePopulate };

void* MapFresh(size_t Bytes, TMapping How) {
  const int Flags = MAP_PRIVATE | MAP_ANONYMOUS | (How == mPopulate ? MAP_POPULATE : 0);
  void* P = mmap(nullptr, Bytes, PROT_READ | PROT_WRITE, Flags, -1, 0);
  if (P == MAP_FAILED) return nullptr;
  if (How == mHugeAdvice || How == mHugeAdvicePopulate) madvise(P, Bytes, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
  if (How == mHugeAdvicePopulate) madvise(P, Bytes, MADV_POPULATE_WRITE);
#endif
  return P;
}

void CopyInto(benchmark::State& state, void* (*Map)(size_t, int), void (*Unmap)(void*, size_t), int How) {
  const TBitmap& Src = BenchPhoto();
  const size_t Bytes = Src.RowBytes() * size_t(Src.Height());
  for (auto _ : state) {
    void* P = Map(Bytes, How);
    if (!P) {
      state.SkipWithError("no memory");
      return;
    }
    std::memcpy(P, Src.Bits(), Bytes);
    benchmark::DoNotOptimize(P);
    benchmark::ClobberMemory();
    Unmap(P, Bytes);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Bytes));
}

}  // namespace

// What a picture of that size gets today.
static void BM_FreshPictureMemory_72MB(benchmark::State& state) {
  CopyInto(state, [](size_t B, int) { return MapPixelMemory(B); }, [](void* P, size_t B) { UnmapPixelMemory(P, B); }, 0);
}
BENCHMARK(BM_FreshPictureMemory_72MB)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_FreshMapping_72MB(benchmark::State& state) {
  CopyInto(state, [](size_t B, int How) { return MapFresh(B, TMapping(How)); }, [](void* P, size_t B) { munmap(P, B); },
           int(state.range(0)));
}
BENCHMARK(BM_FreshMapping_72MB)
    ->ArgName("plain0_huge1_populate2_hugepopulate3")
    ->DenseRange(mPlain, mHugeAdvicePopulate)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
