#pragma once
// Error-diffusion ditherers over a colour lookup.
#include <cstdint>
#include <memory>
#include <vector>

#include "raster/pixels/ColorLookup.h"

// Rows are walked in serpentine order, the first from left to right. The base
// class takes the nearest colour; the descendants diffuse the error.
class TDitherEngine {
 public:
  TDitherEngine(int Width, TColorLookup& Lookup);
  virtual ~TDitherEngine();
  TDitherEngine(const TDitherEngine&) = delete;
  TDitherEngine& operator=(const TDitherEngine&) = delete;

  // The index for the pixel at Column(); the column then moves by Direction().
  int PixelIndex(int Red, int Green, int Blue, int& R, int& G, int& B);
  // Moves on one column without touching the pixel or the errors.
  void SkipPixel() { FColumn += FDirection; }
  // Dithers the rest of the current row: Source holds the row's 24-bit pixels
  // (blue, green, red), Indices receives the index of each column visited.
  void DitherRow(const uint8_t* Source, uint8_t* Indices);
  void StartNextRow();

  int Width() const { return FWidth; }
  int Column() const { return FColumn; }
  int Direction() const { return FDirection; }

 protected:
  enum class TKernel { None, FloydSteinberg, Stucki, Sierra, JaJuNi, SteveArche, Burkes };
  TDitherEngine(int Width, TColorLookup& Lookup, TKernel Kernel);

 private:
  struct TRunner;
  TColorLookup& FLookup;
  TKernel FKernel;
  int FWidth;
  int FDirection = 1;
  int FColumn = 0;
  int FMargin = 0;
  std::vector<int32_t> FErrors;  // error rows, three channels per cell
  std::vector<int32_t*> FRows;   // FRows[dy]: the row dy below the current one
};

class TFloydSteinbergDitherer : public TDitherEngine {
 public:
  TFloydSteinbergDitherer(int Width, TColorLookup& Lookup) : TDitherEngine(Width, Lookup, TKernel::FloydSteinberg) {}
};

// The ditherers whose kernel spans five columns and three rows.
class T5by3Ditherer : public TDitherEngine {
 protected:
  using TDitherEngine::TDitherEngine;
};

class TStuckiDitherer : public T5by3Ditherer {
 public:
  TStuckiDitherer(int Width, TColorLookup& Lookup) : T5by3Ditherer(Width, Lookup, TKernel::Stucki) {}
};

class TSierraDitherer : public T5by3Ditherer {
 public:
  TSierraDitherer(int Width, TColorLookup& Lookup) : T5by3Ditherer(Width, Lookup, TKernel::Sierra) {}
};

// Jarvis, Judice and Ninke.
class TJaJuNiDitherer : public T5by3Ditherer {
 public:
  TJaJuNiDitherer(int Width, TColorLookup& Lookup) : T5by3Ditherer(Width, Lookup, TKernel::JaJuNi) {}
};

// Stevenson and Arce.
class TSteveArcheDitherer : public TDitherEngine {
 public:
  TSteveArcheDitherer(int Width, TColorLookup& Lookup) : TDitherEngine(Width, Lookup, TKernel::SteveArche) {}
};

class TBurkesDitherer : public TDitherEngine {
 public:
  TBurkesDitherer(int Width, TColorLookup& Lookup) : TDitherEngine(Width, Lookup, TKernel::Burkes) {}
};

// The ditherer of a code: 0 nearest colour, 1 Floyd-Steinberg, 2 Stucki,
// 3 Sierra, 4 Jarvis-Judice-Ninke, 5 Stevenson-Arce, 6 Burkes; nullptr for any other.
std::unique_ptr<TDitherEngine> CreateDitherer(int Dither, int Width, TColorLookup& Lookup);
