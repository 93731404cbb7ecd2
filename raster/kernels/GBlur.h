#pragma once
// The Gaussian blur: separable, with single-precision weights cut where their
// tail falls below a threshold, for pictures and for grey masks.
#include <cstdint>

#include "platform/Bitmap.h"
#include "platform/Types.h"

struct TGaussKernel {
  uint8_t Size = 1;      // weights -Size..Size are used (1..100)
  float Weights[201]{};  // offsets -100..100 at 0..200, normalised to sum 1
  float Weight(int Offset) const { return Weights[100 + Offset]; }
};

// Every caller passes MaxData 255 and Granularity 1; the sign of Radius does not matter.
void BuildGaussKernel(TGaussKernel& Kernel, double Radius, double MaxData, double Granularity);

// In place: rows, then columns, each result truncated to a byte. Sigma 0 does nothing.
void GaussianBlur24(TBitmap& Picture, int Sigma, TRect Rect);
// The first byte of each pixel, written to all three; after each pass results above 250 become 255.
void GaussianBlurMask(TBitmap& Mask, int Sigma, TRect Rect);
