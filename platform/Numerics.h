#pragma once
// Arithmetic with the classic run-time library's results: many exact pixel
// values depend on which rounding a formula uses.
#include <cmath>
#include <cstdint>

// Nearest integer, halves to the even neighbour (0.5 -> 0, 1.5 -> 2, -2.5 -> -2).
inline int64_t Round(double v) {
  const double f = std::floor(v);
  const double diff = v - f;
  if (diff > 0.5) return int64_t(f) + 1;
  if (diff < 0.5) return int64_t(f);
  const int64_t i = int64_t(f);
  return (i % 2 == 0) ? i : i + 1;
}
inline int64_t Trunc(double v) { return int64_t(v); }
inline int64_t Ceil(double v) { return int64_t(std::ceil(v)); }
inline int64_t Floor(double v) { return int64_t(std::floor(v)); }
inline double Frac(double v) { return v - std::trunc(v); }

// The program's rule for a resolution read from a file: rounded to a tenth,
// 72 when below 10 or not a number.
inline double RoundImageResolution(double dpi) {
  if (!(dpi >= 10)) return 72;
  return double(Round(dpi * 10)) / 10;
}

// Integer div and mod truncate toward zero, as C++'s / and % do; named here so
// ported formulas read as they were written.
constexpr int Div(int a, int b) { return a / b; }
constexpr int Mod(int a, int b) { return a % b; }

// a * b / c in 64 bits, rounded half away from zero; -1 when c is 0 or the
// result does not fit 32 bits.
int MulDiv(int a, int b, int c);

// The process-wide pseudo-random generator: seed = seed * 134775813 + 1 (mod 2^32).
extern uint32_t RandSeed;
void Randomize();             // seeds from the high-resolution clock
int Random(int n);            // 0 .. n-1: the upper 32 bits of seed * n
double Random();              // [0, 1): seed / 2^32
int RandomRange(int from, int to);
