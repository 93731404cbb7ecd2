#pragma once
// Bit-identity of pixel loops: a routine's result on one thread against its
// result on many (at least four, so the rows are split on any machine).
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "RasterTestUtil.h"
#include "raster/pixels/ParallelRows.h"

namespace rastertest {

inline int ManyThreads() { return std::max(4, int(std::thread::hardware_concurrency())); }

// Make() returns the picture to compare; it is called once per thread count.
template <class F>
void ExpectSameOnEveryCore(F&& Make) {
  TBitmap one, many;
  {
    TScopedPixelThreads t(1);
    one = Make();
  }
  {
    TScopedPixelThreads t(ManyThreads());
    many = Make();
  }
  EXPECT_TRUE(SamePixels(one, many)) << FirstDifference(one, many);
}

}  // namespace rastertest
