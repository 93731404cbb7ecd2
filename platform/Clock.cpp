/*
 * Reads an installed clock when there is one, otherwise the steady clock; the pointer is not
 * owned, so a clock must be uninstalled before it is destroyed.
 */
#include "platform/Clock.h"

#include <chrono>

namespace {
TClock* Installed = nullptr;
}  // namespace

uint64_t TickCount64() {
  if (Installed) return Installed->Milliseconds();
  using namespace std::chrono;
  return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

uint64_t PerformanceCounter() {
  if (Installed) return Installed->Milliseconds();
  using namespace std::chrono;
  return uint64_t(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
}

void InstallClock(TClock* Clock) { Installed = Clock; }

TClock* CurrentClock() { return Installed; }
