#include "platform/Clock.h"

#include <chrono>

namespace {
std::function<uint64_t()>& TestClock() {
  static std::function<uint64_t()> clock;
  return clock;
}
}  // namespace

uint64_t TickCount64() {
  if (TestClock()) return TestClock()();
  using namespace std::chrono;
  return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

uint64_t PerformanceCounter() {
  // A test clock also drives the random seed, so clock-seeded effects repeat.
  if (TestClock()) return TestClock()();
  using namespace std::chrono;
  return uint64_t(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
}

void SetClockForTests(std::function<uint64_t()> clock) { TestClock() = std::move(clock); }
