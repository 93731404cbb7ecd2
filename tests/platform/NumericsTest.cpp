/*
 * Pins down the exact results of rounding, integer division, scaled multiplication and the seeded
 * random generator.
 */
#include <gtest/gtest.h>

#include "platform/Numerics.h"

TEST(Numerics, RoundHalvesToEven) {
  const struct {
    double in;
    int64_t out;
  } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-2.5, -2}, {-0.5, 0}, {-1.5, -2}, {0.49, 0}, {2.51, 3}, {-2.51, -3}};
  for (const auto& c : cases) EXPECT_EQ(Round(c.in), c.out) << c.in;
}

TEST(Numerics, TruncAndDivTowardZero) {
  EXPECT_EQ(Trunc(-1.9), -1);
  EXPECT_EQ(Trunc(1.9), 1);
  EXPECT_EQ(Div(-3, 2), -1);
  EXPECT_EQ(Mod(-3, 2), -1);
}

TEST(Numerics, MulDiv) {
  // 10*1/4 is 2.5 and gives 3: halves go away from zero here, while Round(2.5) gives 2. The
  // product may exceed 32 bits as long as the quotient fits; a zero divisor or a too large result
  // gives -1.
  const struct {
    int a, b, c, out;
  } cases[] = {{10, 3, 4, 8},   {10, 1, 4, 3},  {-10, 1, 4, -3}, {5, 1, 2, 3}, {-5, 1, 2, -3},
               {1 << 30, 4, 8, 1 << 29}, {7, 7, 0, -1}, {1 << 30, 1 << 30, 1, -1}};
  for (const auto& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.out) << c.a << "*" << c.b << "/" << c.c;
}

TEST(Numerics, RandomSequenceFromSeedZero) {
  RandSeed = 0;
  // Each call steps the seed to seed * 134775813 + 1 modulo 2^32, even for a range of 0: 0 becomes
  // 1, then 134775814.
  Random(0);
  EXPECT_EQ(RandSeed, 1u);
  Random(0);
  EXPECT_EQ(RandSeed, 134775814u);
  RandSeed = 0;
  EXPECT_EQ(Random(), 1.0 / 4294967296.0);
}

TEST(Numerics, RandomRangeStaysInside) {
  RandSeed = 12345;
  for (int n : {1, 2, 7, 100, 1 << 30}) {
    for (int i = 0; i < 1000; ++i) {
      const int v = Random(n);
      ASSERT_GE(v, 0);
      ASSERT_LT(v, n);
    }
  }
  // The upper bits of seed * n: with seed 0xFFFFFFFF the value is n - 1.
  RandSeed = (0xFFFFFFFFu - 1u) * 0x4D3C2B2Du;  // any seed works; check the formula directly
  // Taken before the call, because Random moves RandSeed on.
  const uint32_t next = RandSeed * 134775813u + 1u;
  EXPECT_EQ(Random(1000), int((uint64_t(next) * 1000) >> 32));
}
