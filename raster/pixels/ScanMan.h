#pragma once
// Cached row access to 24-bit pictures: clipped single-pixel writes, a rolling
// buffer of row copies for in-place neighbourhood filters, and sub-pixel sampling.
// Objects hold row addresses: free them before the picture changes size or format.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Types.h"
#include "raster/pixels/BmpData24.h"

// Clipped pixel writes by row stride (the selection outline).
class TDiBitmap {
 public:
  // Raises EInvalidGraphicOperation unless the picture is 24-bit.
  TDiBitmap(TBitmap& Bitmap, const TRect& Rect);
  void SetClipRect(const TRect& Rect);  // intersected with the picture
  const TRect& ClipRect() const { return FClipRect; }
  // Unchecked.
  uint8_t* PixelAddress(int X, int Y) const { return FRow0 + Y * Stride + 3 * ptrdiff_t(X); }
  // Value is packed 0x00RRGGBB.
  void SetPixel(int X, int Y, uint32_t Value);
  void XorPixel(int X, int Y, uint32_t Value);

  ptrdiff_t Stride = 0;  // bytes from one row to the next

 private:
  uint8_t* FRow0 = nullptr;
  TBitmap* FBitmap;
  TRect FClipRect;
};

class TScanLinesManager {
 public:
  // The rectangle is clipped to the picture. Raises EInvalidGraphicOperation
  // unless the picture is 24-bit.
  TScanLinesManager(TBitmap& Bitmap, const TRect& Rect);
  TScanLinesManager(const TScanLinesManager&) = delete;
  TScanLinesManager& operator=(const TScanLinesManager&) = delete;

  // The clipped rectangle, inclusive: Right is the last column, Bottom the last row.
  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Right() const { return FRight; }
  int Bottom() const { return FBottom; }
  bool Empty() const { return FRight < FLeft; }
  // Bytes per buffer: the clipped right edge (exclusive) x 3, so pixel x is at 3x as in a row.
  int RowBufferSize() const { return FRowBufferSize; }

  // Row Y of the picture, Top <= Y <= Bottom, unchecked.
  uint8_t* Row(int Y) const { return FRows[size_t(Y - FTop)]; }

  // In-place neighbourhood filters reading N rows above: AllocRowBuffers(Row(Top), N + 1),
  // then PushRow(Row(Y)) before writing row Y. Buffer N - k then holds row Y - k as it
  // was (rows above Top read as row Top); rows below are read through Row, except that
  // on the last row the row itself must be read from buffer N.
  // Count buffers; all but the first receive a copy of Source when it is given.
  void AllocRowBuffers(const uint8_t* Source, int Count);
  // The oldest buffer goes to the end and receives a copy of the row.
  void PushRow(const uint8_t* Row);
  // Buffer Index, 0 being the oldest; unchecked.
  uint8_t* BufferRow(int Index) const { return FBuffers[size_t(Index)]; }
  int BufferCount() const { return int(FBuffers.size()); }

 protected:
  int FLeft = 0, FTop = 0, FRight = -1, FBottom = -1;

 private:
  std::vector<uint8_t*> FRows;
  std::vector<uint8_t> FBufferStore;
  std::vector<uint8_t*> FBuffers;
  int FRowBufferSize = 0;
};

// Adds reading and plotting at fractional coordinates (X = 3.0 is pixel 3).
class TScanLinesManagerEx : public TScanLinesManager {
 public:
  TScanLinesManagerEx(TBitmap& Bitmap, const TRect& Rect);

  TPixel24 Background{255, 255, 255};
  int Opacity = 100;
  bool ClampEdges = false;

  void SetSamplingMode(TSamplingMode Mode);

  // Unchecked.
  TPixel24 GetPixel(int X, int Y) const { return ReadPixel24(Row(Y), X); }
  void SetPixel(int X, int Y, TPixel24 Pixel) { WritePixel24(Row(Y), X, Pixel); }
  bool Contains(int X, int Y) const { return X >= FLeft && X <= FRight && Y >= FTop && Y <= FBottom; }
  // Outside the rectangle: the edge pixel with ClampEdges, else Background.
  TPixel24 GetPixelClipped(int X, int Y) const {
    if (Contains(X, Y)) return GetPixel(X, Y);
    return ClampedOutside(X, Y);
  }
  // MixPixel24 with Opacity (times Percent div 100); nothing outside the rectangle.
  void MixPixel(int X, int Y, TPixel24 Pixel) {
    if (Contains(X, Y)) MixPixelAt(X, Y, Pixel, Opacity);
  }
  void MixPixelWeighted(int X, int Y, TPixel24 Pixel, int Percent) {
    if (Contains(X, Y)) MixPixelAt(X, Y, Pixel, Opacity * Percent / 100);
  }

  // Whether a point lies within the support of Mode around the rectangle.
  bool InSamplingRange(TSamplingMode Mode, double X, double Y) const;

  // The sampler and plotter of the current mode.
  TPixel24 Sample(double X, double Y) const;
  void Plot(double X, double Y, TPixel24 Pixel);

  TPixel24 SampleNearest(double X, double Y) const;
  TPixel24 SampleBilinear(double X, double Y) const;
  TPixel24 SampleBicubic(double X, double Y) const;
  TPixel24 SampleMitchell(double X, double Y) const;
  TPixel24 SampleLagrange(double X, double Y) const;
  void PlotNearest(double X, double Y, TPixel24 Pixel);
  void PlotBilinear(double X, double Y, TPixel24 Pixel);

 private:
  TPixel24 ClampedOutside(int X, int Y) const;
  void MixPixelAt(int X, int Y, TPixel24 Pixel, int Percent) {
    TPixel24 P = GetPixel(X, Y);
    MixPixel24(P, Percent, Pixel);
    SetPixel(X, Y, P);
  }
  template <class Kernel>
  TPixel24 SampleCubic(double X, double Y) const;

  TSamplingMode FMode = 0;
};
