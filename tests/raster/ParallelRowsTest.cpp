/*
 * Checks that ParallelRows gives each row of a range to exactly one band for several thread counts
 * and band sizes, reports progress from the calling thread and hands exceptions back to the
 * caller. The last two tests check where the thread count comes from: the QD_THREADS variable or
 * the cores the process may use. Those settings belong to the whole process or thread, so both
 * tests save them first and put them back before they end.
 */
#include "raster/pixels/ParallelRows.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

#include "ProgressTestUtil.h"
#include "ThreadsTestUtil.h"

using namespace rastertest;

namespace {

// Both waits are saved and set to zero, so that steps are not held back for lack of elapsed time.
// FInstall is declared last and therefore destroyed first: the callback is gone before the vectors
// it fills.
class TStepRecorder : public TFilterProgressEvent {
 public:
  TStepRecorder() : FDelay(ProgressDelay), FInterval(ProgressInterval) { ProgressDelay = ProgressInterval = 0; }
  ~TStepRecorder() override { ProgressDelay = FDelay, ProgressInterval = FInterval; }
  void Progress(TFilterProgressStage Stage, int Value, void*) override {
    // No lock guards the vectors, because reports have to arrive on the calling thread alone.
    Threads.push_back(std::this_thread::get_id());
    if (Stage == fpsStep) Steps.push_back(Value);
  }
  std::vector<std::thread::id> Threads;
  std::vector<int> Steps;

 private:
  int FDelay, FInterval;
  TScopedProgressCallback FInstall{this};
};

}  // namespace

TEST(ParallelRows, EveryRowOnceWhateverTheThreadsAndGrain) {
  for (int threads : {1, 2, ManyThreads()})
    for (int grain : {0, 1, 3, 1000})
      for (auto [first, last] : {std::pair{0, 1}, {5, 6}, {-7, 93}, {0, 4001}}) {
        TScopedPixelThreads t(threads);
        // The counters are atomic because bands run on several threads, and they are indexed from
        // first so that the range starting at -7 works too.
        std::vector<std::atomic<int>> seen(size_t(last - first));
        std::atomic<int> widest{0};
        EXPECT_TRUE(ParallelRows(first, last, grain, [&](int a, int b) {
          ASSERT_LT(a, b);
          int w = widest.load();
          // Raises widest to the largest band seen. A failed exchange reloads w, so the loop ends
          // once this band or a wider one is stored.
          while (b - a > w && !widest.compare_exchange_weak(w, b - a)) {}
          for (int y = a; y < b; ++y) seen[size_t(y - first)]++;
        }));
        for (auto& s : seen) ASSERT_EQ(s.load(), 1) << threads << " threads, grain " << grain;
        // Grain 0 leaves the band size to ParallelRows, so there is no limit to check.
        if (grain > 0) {
          EXPECT_LE(widest.load(), grain);
        }
      }
}

TEST(ParallelRows, EmptyRangeCallsNothing) {
  bool called = false;
  EXPECT_TRUE(ParallelRows(5, 5, 0, [&](int, int) { called = true; }));
  // A reversed range counts as empty and still returns true.
  EXPECT_TRUE(ParallelRows(5, 2, 0, [&](int, int) { called = true; }));
  EXPECT_FALSE(called);
}

TEST(ParallelRows, ProgressOnlyFromTheCallingThreadAndRising) {
  for (int threads : {1, ManyThreads()}) {
    TScopedPixelThreads t(threads);
    TStepRecorder rec;
    {
      // The run ends with this block, before the recorded steps are examined.
      TProgressRun run(1000 + 500);
      ParallelRows(0, 500, 7, [](int, int) { std::this_thread::yield(); }, &run, 1000);
    }
    for (auto id : rec.Threads) EXPECT_EQ(id, std::this_thread::get_id());
    ASSERT_FALSE(rec.Steps.empty());
    for (size_t i = 1; i < rec.Steps.size(); ++i) EXPECT_LE(rec.Steps[i - 1], rec.Steps[i]);
    // Offset 1000 of 1500: every step lies in the last third.
    EXPECT_GE(rec.Steps.front(), 66);
  }
}

TEST(ParallelRows, AnExceptionFromABandOrFromProgressReachesTheCaller) {
  for (int threads : {1, ManyThreads()}) {
    TScopedPixelThreads t(threads);
    // With a grain of 1 each row is its own band, so some band surely starts at 37.
    EXPECT_THROW(ParallelRows(0, 100, 1, [](int a, int) { if (a == 37) throw std::runtime_error("band"); }),
                 std::runtime_error);
    TProgressRecorder rec(true);
    TProgressRun run(100);
    std::atomic<int> rows{0};
    EXPECT_THROW(ParallelRows(0, 100000, 1, [&](int, int) { rows++; }, &run), std::runtime_error);
    EXPECT_LT(rows.load(), 100000);  // the throw stopped the remaining bands
  }
}

TEST(ParallelRows, ThreadCountFromTheEnvironment) {
  TScopedPixelThreads keep(2);
  const char* old = std::getenv("QD_THREADS");
  // Copied, because setenv may invalidate the pointer that getenv returned.
  const std::string saved = old ? old : "";
  setenv("QD_THREADS", "3", 1);
  SetPixelThreadCount(0);
  EXPECT_EQ(PixelThreadCount(), 3);
  setenv("QD_THREADS", "nonsense", 1);
  // A count of 0 makes the variable be read again; text that is no number falls back to the
  // allowed cores.
  SetPixelThreadCount(0);
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  EXPECT_EQ(PixelThreadCount(), CPU_COUNT(&allowed));
  if (old) setenv("QD_THREADS", saved.c_str(), 1);
  else unsetenv("QD_THREADS");
}

TEST(ParallelRows, ThreadCountFollowsTheCoresTheProcessMayUse) {
  TScopedPixelThreads keep(2);
  const char* old = std::getenv("QD_THREADS");
  const std::string saved = old ? old : "";
  unsetenv("QD_THREADS");
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  // The first one or two cores this process has, as taskset would leave it.
  cpu_set_t few;
  CPU_ZERO(&few);
  for (int c = 0; c < CPU_SETSIZE && CPU_COUNT(&few) < 2; ++c)
    if (CPU_ISSET(c, &all)) CPU_SET(c, &few);
  ASSERT_EQ(sched_setaffinity(0, sizeof few, &few), 0);
  SetPixelThreadCount(0);
  const int count = PixelThreadCount();
  std::atomic<int> rows{0};
  // Worker threads started under the narrowed mask inherit it, and the rows must still be
  // complete.
  ParallelRows(0, 1000, 1, [&](int first, int last) { rows += last - first; });
  // The mask is restored before the results are checked, so a wrong count does not leave later
  // tests on two cores.
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  if (old) setenv("QD_THREADS", saved.c_str(), 1);
  EXPECT_EQ(count, CPU_COUNT(&few));
  EXPECT_EQ(rows.load(), 1000);
}
