#pragma once
// Integer convolution kernels and the in-place convolution of a rectangle of a
// 24-bit picture, mixed with the picture by a strength percentage.
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Types.h"

using TMatrixValues = std::vector<int>;

class TFilterMatrix {
 public:
  // Width x Height zeros, divisor 1, bias 0.
  TFilterMatrix(int AWidth, int AHeight);
  // Unchecked.
  void SetValue(int Col, int Row, int Value) { Values[size_t(Col + Row * Width)] = Value; }
  // Wraps around as a 32-bit integer would.
  int Sum() const;

  TMatrixValues Values;  // row-major: column c of row r at c + r x Width
  int Width = 0;
  int Height = 0;
  int Divisor = 1;  // never 0 (callers store 1 for a user's 0)
  int Bias = 0;     // added after the division
};

// In place over Rect, edges repeating the rectangle's own edge pixels. Strength
// 1..500 percent (more acts as 500, 0 or less does nothing); Threshold > 0 changes
// only pixels whose channel sum the kernel moves by 3 x min(Threshold, 255) or more.
// The picture is made 24-bit. A divisor of 0 acts as 1.
void ApplyFilterMatrix(TBitmap& Bitmap, const TFilterMatrix& Matrix, int Strength, int Threshold, TRect Rect);
// The two stages behind ApplyFilterMatrix without threshold; they expect a
// progress run already begun (FilterEvent.h) and end it.
void ConvolveRect24(TBitmap& Bitmap, const TFilterMatrix& Matrix, TRect Rect);
void ConvolveRectMixed24(TBitmap& Bitmap, const TFilterMatrix& Matrix, int Strength, TRect Rect);
