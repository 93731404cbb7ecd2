#include "raster/pixels/ParallelRows.h"
#include "raster/pixels/PixelBand.h"

#include <sched.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "raster/pixels/FilterEvent.h"

namespace {

std::mutex ArenaLock;
std::shared_ptr<tbb::task_arena> Arena;  // the one arena; null until first used or for one thread
int Threads = 0;                         // 0: not chosen yet

// The cores this process may run on (taskset, containers), not all the machine
// has: more workers than that only wait for each other, and the pool warns.
int UsableCores() {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) return CPU_COUNT(&allowed);
  return std::max(1, int(std::thread::hardware_concurrency()));
}

int DefaultThreads() {
  if (const char* s = std::getenv("QD_THREADS")) {
    const long n = std::strtol(s, nullptr, 10);
    if (n >= 1) return int(std::min<long>(n, 1024));
  }
  return UsableCores();
}

std::shared_ptr<tbb::task_arena> CurrentArena(int& Count) {
  std::lock_guard<std::mutex> lock(ArenaLock);
  if (Threads == 0) Threads = DefaultThreads();
  // A count asked for beyond the usable cores still splits the rows as asked;
  // only the workers are bounded.
  if (Threads > 1 && !Arena) Arena = std::make_shared<tbb::task_arena>(std::min(Threads, UsableCores()));
  Count = Threads;
  return Arena;
}

// Bands of a loop running on this thread: a loop called from within one runs
// whole on this thread, as the outer loop's bands already cover the cores.
thread_local int BandDepth = 0;

struct TInBand {
  TInBand() { ++BandDepth; }
  ~TInBand() { --BandDepth; }
  TInBand(const TInBand&) = delete;
  TInBand& operator=(const TInBand&) = delete;
};

void CallBand(parallelrows::TBandCall Call, void* Fn, int First, int Last) {
  TInBand in;
  Call(Fn, First, Last);
}

}  // namespace

bool InPixelBand() { return BandDepth > 0; }

int PixelThreadCount() {
  int n;
  CurrentArena(n);
  return n;
}

void SetPixelThreadCount(int Count) {
  std::lock_guard<std::mutex> lock(ArenaLock);
  const int n = Count >= 1 ? Count : DefaultThreads();
  if (n == Threads) return;
  Threads = n;
  Arena.reset();
}

bool parallelrows::Run(int First, int Last, int Grain, TBandCall Call, void* Fn, TProgressRun* Progress,
                       int Offset, int Scale) {
  if (Last <= First) return true;
  if (BandDepth > 0) {
    Call(Fn, First, Last);
    return true;
  }
  int threads;
  const std::shared_ptr<tbb::task_arena> arena = CurrentArena(threads);
  const int rows = Last - First;
  if (Grain <= 0) Grain = std::max(1, rows / (8 * threads));

  if (!arena) {  // one thread: the bands in order, on this thread
    for (int y = First; y < Last; y += Grain) {
      const int e = y + std::min(Grain, Last - y);
      CallBand(Call, Fn, y, e);
      if (Progress && !Progress->Step(Offset + Scale * (e - First))) return false;
    }
    return true;
  }

#if defined(__SANITIZE_THREAD__)
  // The thread sanitizer cannot follow the hand-overs inside the task library,
  // which is not built for it: plain threads take the bands instead, so that it
  // checks the kernels themselves.
  std::atomic<int> next{First}, done{0};
  std::atomic<bool> stop{false};
  std::mutex errorLock;
  std::exception_ptr error;
  auto worker = [&](bool caller, int y) {
    try {
      for (; !stop.load(); y = next.fetch_add(Grain)) {
        if (y >= Last) return;
        const int e = y + std::min(Grain, Last - y);
        CallBand(Call, Fn, y, e);
        const int total = done.fetch_add(e - y) + (e - y);
        if (caller && Progress && !Progress->Step(Offset + Scale * total)) stop.store(true);
      }
    } catch (...) {
      std::lock_guard<std::mutex> g(errorLock);
      if (!error) error = std::current_exception();
      stop.store(true);
    }
  };
  // The calling thread takes the first band before the others start, as the
  // task library's caller does, so that it reports progress.
  const int mine = next.fetch_add(Grain);
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back([&] { worker(false, next.fetch_add(Grain)); });
  worker(true, mine);
  for (std::thread& t : pool) t.join();
  if (error) std::rethrow_exception(error);
  return !stop.load();
#else
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> done{0};
  std::atomic<bool> stop{false};
  arena->execute([&] {
    tbb::parallel_for(
        tbb::blocked_range<int>(First, Last, size_t(Grain)),
        [&](const tbb::blocked_range<int>& r) {
          if (stop.load(std::memory_order_relaxed)) return;
          CallBand(Call, Fn, r.begin(), r.end());
          const int total = done.fetch_add(r.end() - r.begin(), std::memory_order_relaxed) + (r.end() - r.begin());
          if (Progress && std::this_thread::get_id() == caller && !Progress->Step(Offset + Scale * total))
            stop.store(true, std::memory_order_relaxed);
        },
        tbb::simple_partitioner());
  });
  return !stop.load();
#endif
}

void TOriginalRows::Keep(int Y) {
  if (FRing.empty()) FRing.resize(size_t(FRingRows) * FBytes);
  std::memcpy(FRing.data() + size_t(Y % FRingRows) * FBytes, FRow(FBitmap, Y), FBytes);
  FKept = Y + 1;
}

TInPlaceBands::TInPlaceBands(TBitmap& Bitmap, int Top, int Bottom, int Reach, size_t Bytes)
    : FBitmap(Bitmap), FTop(Top), FBottom(std::max(Top, Bottom)), FReach(std::max(Reach, 0)), FBytes(Bytes) {
  const int rows = FBottom - FTop;
  const int minBand = std::max(16, 2 * FReach + 2);
  const int bands = std::max(1, std::min(4 * PixelThreadCount(), rows / minBand));
  FBands.resize(size_t(bands));
  for (int b = 0; b < bands; ++b) {
    TOriginalRows& o = FBands[size_t(b)];
    o.FBitmap = &Bitmap;
    o.FRow = [](void* B, int Y) { return static_cast<TBitmap*>(B)->ScanLine(Y); };
    o.FY0 = FTop + int(int64_t(rows) * b / bands);
    o.FY1 = FTop + int(int64_t(rows) * (b + 1) / bands);
    o.FLo = std::max(FTop, o.FY0 - FReach);
    o.FKept = o.FY0;
    o.FRingRows = FReach + 1;
    o.FBytes = FBytes;
  }
}

void TInPlaceBands::CopyNeighbours() {
  if (FBands.size() < 2) return;  // one band reads only its own rows
  ParallelRows(0, int(FBands.size()), 1, [&](int b0, int b1) {
    for (int b = b0; b < b1; ++b) {
      TOriginalRows& o = FBands[size_t(b)];
      const int hi = std::min(FBottom, o.FY1 + FReach);
      o.FAbove.resize(size_t(o.FY0 - o.FLo) * FBytes);
      for (int y = o.FLo; y < o.FY0; ++y) std::memcpy(&o.FAbove[size_t(y - o.FLo) * FBytes], FBitmap.ScanLine(y), FBytes);
      o.FBelow.resize(size_t(hi - o.FY1) * FBytes);
      for (int y = o.FY1; y < hi; ++y) std::memcpy(&o.FBelow[size_t(y - o.FY1) * FBytes], FBitmap.ScanLine(y), FBytes);
    }
  });
}
