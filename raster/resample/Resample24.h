#pragma once
// Filtered resize of a whole 24-bit picture: two separable passes (rows, then
// columns) with one of seven reconstruction filters. Each destination column
// and row gets its list of weighted source pixels once; the weights are
// normalised per destination pixel and applied in fixed point. Filters that
// reach past the picture read it reflected at the edges, never outside it.
#include <cstdint>

#include "platform/Bitmap.h"

// How a whole picture is resized: 0 nearest, 1 bilinear, 2 bicubic, 3 and
// above filtered (Lanczos3, or B-spline for enlargements beyond twice).
using TResizeQuality = uint8_t;

// x is the distance in source pixels.
using TResampleFilterFunction = float (*)(float X);

float NormalizedSinc(float X);  // sin(pi x) / (pi x), 1 at 0
float FilterBox(float X);
float FilterTriangle(float X);
float FilterHermite(float X);
float FilterBell(float X);
float FilterBSpline(float X);
float FilterLanczos3(float X);
float FilterMitchell(float X);  // Mitchell-Netravali, B = C = 1/3

struct TResampleFilter {
  TResampleFilterFunction Function;
  float Support;  // default reach in source pixels
};
// By index: 0 Box, 1 Triangle, 2 Hermite, 3 Bell, 4 B-spline, 5 Lanczos3, 6 Mitchell.
constexpr int ResampleFilterCount = 7;
extern const TResampleFilter ResampleFilters[ResampleFilterCount];

// Source (24-bit) resampled into Dest's current size, which must be 24-bit;
// nothing when either is empty or not 24-bit. Targets of 1 pixel take the
// filtered centre. Reports progress.
void StretchFiltered(TResampleFilterFunction Filter, const TBitmap& Source, TBitmap& Dest, float Support);
// Dest becomes a 24-bit W x H picture of Source resampled with the filter of
// that index (an unknown index changes nothing); Source is made 24-bit in place.
// A Support of 0 or less takes the filter's default.
void ResampleBitmap(int W, int H, int Filter, TBitmap& Dest, TBitmap& Source, float Support = 0);
// The AVX2 passes, where the processor has them; the plain passes give the
// same bytes (tests compare the two).
extern bool ResampleVectorPasses;
