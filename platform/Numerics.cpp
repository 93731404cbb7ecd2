/*
 * Implements rounded scaling and a linear congruential generator whose single seed both Random
 * forms advance.
 */
#include "platform/Numerics.h"

#include "platform/Clock.h"

uint32_t RandSeed = 0;

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const int64_t p = int64_t(a) * int64_t(b);
  const int64_t ap = p < 0 ? -p : p, ac = c < 0 ? -int64_t(c) : int64_t(c);
  // Adding half the divisor to magnitudes rounds halves outward: 5 * 1 / 2 gives (5 + 1) / 2 = 3,
  // and -5 gives -3.
  int64_t q = (ap + ac / 2) / ac;
  if ((p < 0) != (c < 0)) q = -q;
  if (q > INT32_MAX || q < INT32_MIN) return -1;
  return int(q);
}

void Randomize() { RandSeed = uint32_t(PerformanceCounter()); }

int Random(int n) {
  RandSeed = RandSeed * 134775813u + 1u;
  return int((uint64_t(RandSeed) * uint64_t(uint32_t(n))) >> 32);
}

double Random() {
  RandSeed = RandSeed * 134775813u + 1u;
  return double(RandSeed) / 4294967296.0;
}

int RandomRange(int from, int to) {
  if (from > to) return Random(from - to) + to;
  return Random(to - from) + from;
}
