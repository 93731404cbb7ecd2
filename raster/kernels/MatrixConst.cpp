/*
 * Keeps fixed 3x3 and 5x5 convolution weights as plain constants and produces filter matrices from
 * them or from a few numbers. Both fixed sizes go through one template that copies values, divisor
 * and bias unchanged. The level sharpener converts a 5x5 constant and then replaces its centre and
 * divisor, while the radial one computes its weights cell by cell and sets the centre last.
 */
#include "raster/kernels/MatrixConst.h"

#include <algorithm>
#include <cmath>

#include "platform/Numerics.h"

const TKernel3x3 KernelMean2x2{{0, 0, 0, 0, 1, 1, 0, 1, 1}, 4, 0};
const TKernel3x3 KernelSoften{{1, 2, 1, 2, 20, 2, 1, 2, 1}, 32, 0};
const TKernel3x3 KernelSharpen{{-1, -2, -1, -2, 28, -2, -1, -2, -1}, 16, 0};
const TKernel3x3 KernelSharpenStrong{{-1, -1, -1, -1, 9, -1, -1, -1, -1}, 1, 0};
const TKernel3x3 KernelEmboss{{0, 1, 0, 1, 1, -1, 0, -1, 0}, 1, 0};
const TKernel3x3 KernelEmbossMore{{0, 2, 0, 2, 1, -2, 0, -2, 0}, 1, 0};
const TKernel3x3 KernelEmbossSoft{{0, 2, 0, 2, 7, -2, 0, -2, 0}, 7, 0};
const TKernel3x3 KernelPlaster{{0, -3, -3, 0, 6, 0, 0, 0, 0}, 1, 0};
const TKernel3x3 KernelGaussian3x3{{1, 2, 1, 2, 4, 2, 1, 2, 1}, 16, 0};
const TKernel5x5 KernelSharpenLevel5x5{{0, 0, -1, 0, 0,       //
                                        0, -8, -21, -8, 0,    //
                                        -1, -21, 121, -21, -1,  //
                                        0, -8, -21, -8, 0,    //
                                        0, 0, -1, 0, 0},
                                       220, 0};
// The 24 ones and the centre -24 sum to 0, so an evenly coloured area gives 0.
const TKernel5x5 KernelEdges5x5{{1, 1, 1, 1, 1,    //
                                 1, 1, 1, 1, 1,    //
                                 1, 1, -24, 1, 1,  //
                                 1, 1, 1, 1, 1,    //
                                 1, 1, 1, 1, 1},
                                1, 0};

namespace {
template <int N>
TFilterMatrix FromValues(const int (&Values)[N * N], int Divisor, int Bias) {
  TFilterMatrix m(N, N);
  std::copy(Values, Values + N * N, m.Values.begin());
  m.Divisor = Divisor;
  m.Bias = Bias;
  return m;
}
}  // namespace

TFilterMatrix MatrixFromKernel3x3(const TKernel3x3& Kernel) {
  return FromValues<3>(Kernel.Values, Kernel.Divisor, Kernel.Bias);
}

TFilterMatrix MatrixFromKernel5x5(const TKernel5x5& Kernel) {
  return FromValues<5>(Kernel.Values, Kernel.Divisor, Kernel.Bias);
}

TFilterMatrix SharpenLevelMatrix(int Level) {
  Level = std::clamp(Level, 1, 50);
  TFilterMatrix m = MatrixFromKernel5x5(KernelSharpenLevel5x5);
  // The other 24 weights sum to -120, so this centre leaves exactly the divisor below: level 1
  // gives 340 - 120 = 220, level 50 gives 144 - 120 = 24.
  m.SetValue(2, 2, 344 - 4 * Level);
  m.Divisor = 224 - 4 * Level;
  return m;
}

TFilterMatrix RadialSharpenMatrix(int Radius, double RingWeight, double CentreWeight) {
  Radius = std::max(Radius, 0);
  const int size = 2 * Radius + 1;
  TFilterMatrix m(size, size);
  for (int row = 0; row < size; ++row)
    for (int col = 0; col < size; ++col) {
      const int64_t d = Round(std::sqrt(double((Radius - col) * (Radius - col) + (Radius - row) * (Radius - row))));
      if (d <= Radius) m.SetValue(col, row, -int(Round((Radius - d) * RingWeight + 1)));
    }
  // The sum still holds the centre's own ring weight. With Radius 1 and both weights 1, eight
  // cells of -1 and a centre of -2 give -10, so the centre becomes 9 and the divisor 1.
  m.SetValue(Radius, Radius, -int(Round((m.Sum() + 1) * CentreWeight)));
  m.Divisor = m.Sum();
  return m;
}
