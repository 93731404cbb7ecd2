#pragma once
// The constant kernels and the builders that turn them, or a few parameters,
// into TFilterMatrix objects.
#include "raster/kernels/Convolution.h"

// Values row by row from the top left, then the divisor, then the bias.
struct TKernel3x3 {
  int Values[9];
  int Divisor;
  int Bias;
};
struct TKernel5x5 {
  int Values[25];
  int Divisor;
  int Bias;
};

extern const TKernel3x3 KernelMean2x2;
extern const TKernel3x3 KernelSoften;
extern const TKernel3x3 KernelSharpen;
extern const TKernel3x3 KernelSharpenStrong;
extern const TKernel3x3 KernelEmboss;
extern const TKernel3x3 KernelEmbossMore;
extern const TKernel3x3 KernelEmbossSoft;
extern const TKernel3x3 KernelPlaster;
extern const TKernel3x3 KernelGaussian3x3;
extern const TKernel5x5 KernelSharpenLevel5x5;
extern const TKernel5x5 KernelEdges5x5;

TFilterMatrix MatrixFromKernel3x3(const TKernel3x3& Kernel);
TFilterMatrix MatrixFromKernel5x5(const TKernel5x5& Kernel);
// Level limited to 1..50; the kernel sums to its divisor 224 - 4 x Level.
TFilterMatrix SharpenLevelMatrix(int Level);
// (2 Radius + 1)² kernel: a negative disc weighted by distance, balanced by the centre.
TFilterMatrix RadialSharpenMatrix(int Radius, double RingWeight, double CentreWeight);
