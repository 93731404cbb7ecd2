#pragma once
// The monotonic clock every timing decision reads; tests install their own.
#include <cstdint>
#include <functional>

// Milliseconds since an arbitrary start, never going back.
uint64_t TickCount64();
// A high-resolution counter (nanoseconds); its low bits seed the random generator.
uint64_t PerformanceCounter();
// Replaces the millisecond clock, and the high-resolution counter with the
// same values (nullptr restores the real ones).
void SetClockForTests(std::function<uint64_t()> clock);
