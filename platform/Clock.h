#pragma once
// The monotonic clock every timing decision reads; tests install their own.
#include <cstdint>

#include "platform/ScopedInstall.h"

// Milliseconds since an arbitrary start, never going back.
uint64_t TickCount64();
// A high-resolution counter (nanoseconds); its low bits seed the random generator.
uint64_t PerformanceCounter();

// A clock put in place of the system's: it drives the millisecond clock, and
// the high-resolution counter with the same values, so clock-seeded effects repeat.
class TClock {
 public:
  virtual ~TClock() = default;
  virtual uint64_t Milliseconds() = 0;
};

// nullptr gives the system's clock back.
void InstallClock(TClock* Clock);
// nullptr while the system's clock runs.
TClock* CurrentClock();
using TScopedClock = TScopedInstall<TClock, InstallClock, CurrentClock>;
