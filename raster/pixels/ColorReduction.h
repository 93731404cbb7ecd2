#pragma once
// Reduction of true-colour pictures to 8-bit pictures of at most 256 colours:
// fixed palettes, colour lookups, error-diffusion ditherers, the octree
// quantizer, and the row reader and writer the GIF codec does its pixel access with.
// A palette is a list of entries; an empty list stands for "no palette".
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Bitmap.h"

// Entry flag of the grey palettes, kept in rgbReserved.
constexpr uint8_t PC_NOCOLLAPSE = 0x04;

// ---- Fixed palettes (a new copy per call) ----
TPaletteEntries SystemColorsPalette();  // the 20 colours of the default system palette
TPaletteEntries HalftonePalette();      // 256: system colours, the 6x6x6 cube, 20 greys
TPaletteEntries WindowsGrayPalette();   // greys 0, 128, 192, 255
TPaletteEntries MonochromePalette();    // greys 0 and 255
TPaletteEntries GrayScalePalette();     // entry i is grey i
TPaletteEntries ColorCubePalette();     // entry 36r + 6g + b is (51r, 51g, 51b)

// ---- Colour lookups: a colour (channels 0..255) to a palette index ----
class TColorLookup {
 public:
  explicit TColorLookup(int ColorCount) : FColorCount(ColorCount) {}
  virtual ~TColorLookup() = default;
  int ColorCount() const { return FColorCount; }
  // Answers the index; R, G, B receive the colour of that entry.
  virtual int IndexOfColor(int Red, int Green, int Blue, int& R, int& G, int& B) = 0;

 protected:
  int FColorCount;
};

// Nearest entry by the sum of channel differences, cached per 15-bit colour key:
// colours that share a key share the first answer found for it.
class TFastColorLookup final : public TColorLookup {
 public:
  explicit TFastColorLookup(const TPaletteEntries& Palette);
  int IndexOfColor(int Red, int Green, int Blue, int& R, int& G, int& B) override {
    const int key = ((Red >> 3) & 31) | (((Green >> 3) & 31) << 5) | (((Blue >> 3) & 31) << 10);
    const int index = FCache[key] >= 0 ? FCache[key] : Search(key, Red, Green, Blue);
    const TRGBQuad& e = FEntries[index];
    R = e.rgbRed;
    G = e.rgbGreen;
    B = e.rgbBlue;
    return index;
  }

 private:
  int Search(int Key, int Red, int Green, int Blue);
  TPaletteEntries FEntries;  // never empty: a palette without entries answers black
  std::vector<int16_t> FCache;
};

// The 216-colour cube.
class TNetscapeColorLookup final : public TColorLookup {
 public:
  TNetscapeColorLookup() : TColorLookup(216) {}
  int IndexOfColor(int Red, int Green, int Blue, int& R, int& G, int& B) override {
    const int r = (Red + 3) / 51, g = (Green + 3) / 51, b = (Blue + 3) / 51;
    R = r * 51;
    G = g * 51;
    B = b * 51;
    return 36 * r + 6 * g + b;
  }
};

class TGrayScaleLookup final : public TColorLookup {
 public:
  TGrayScaleLookup() : TColorLookup(256) {}
  int IndexOfColor(int Red, int Green, int Blue, int& R, int& G, int& B) override {
    const int y = (77 * Red + 150 * Green + 29 * Blue) >> 8;
    R = G = B = y;
    return y;
  }
};

class TMonochromeLookup final : public TColorLookup {
 public:
  TMonochromeLookup() : TColorLookup(2) {}
  int IndexOfColor(int Red, int Green, int Blue, int& R, int& G, int& B) override {
    const int white = 77 * Red + 150 * Green + 29 * Blue >= 32513 ? 1 : 0;
    R = G = B = white * 255;
    return white;
  }
};

// ---- Ditherers ----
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

// ---- Row access ----
// Converts the bitmap to the pixel format in place, then answers its rows.
class TDIBReader {
 public:
  TDIBReader(TBitmap& Bitmap, TPixelFormat PixelFormat);
  int Width() const { return FBitmap.Width(); }
  int Height() const { return FBitmap.Height(); }
  const uint8_t* ScanLine(int y) const { return FBitmap.ScanLine(y); }

 private:
  const TBitmap& FBitmap;
};

// Collects the rows of an 8-bit (with the palette as its 256-entry colour table)
// or 24-bit picture; the bitmap receives it when the writer is destroyed.
// Raises EInvalidGraphic for another pixel format or a zero size.
class TDIBWriter {
 public:
  TDIBWriter(TBitmap& Bitmap, const TPaletteEntries& Palette, int Height, int Width, TPixelFormat PixelFormat);
  ~TDIBWriter();
  TDIBWriter(const TDIBWriter&) = delete;
  TDIBWriter& operator=(const TDIBWriter&) = delete;
  // Raises EInvalidGraphicOperation outside 0 .. height - 1.
  uint8_t* ScanLine(int y);

 private:
  TBitmap& FTarget;
  TBitmap FImage;
};

// ---- Octree quantizer ----
struct TOctreeNode {
  bool Leaf = false;
  int64_t PixelCount = 0;
  int64_t RedSum = 0, GreenSum = 0, BlueSum = 0;
  TOctreeNode* Next = nullptr;  // next node of the level's reducible list
  TOctreeNode* Child[8] = {};
};

class TColorQuantizer {
 public:
  TColorQuantizer(int MaxColors, int ColorBits);
  ~TColorQuantizer();
  TColorQuantizer(const TColorQuantizer&) = delete;
  TColorQuantizer& operator=(const TColorQuantizer&) = delete;

  // Adds every pixel of a 24-bit reader, rows from the top; the tree is reduced
  // after each pixel so it never holds more than MaxColors leaves for long.
  void AddImage(const TDIBReader& Reader);
  int LeafCount() const { return FLeafCount; }
  // One colour per leaf, depth first, children in order 0 to 7.
  TPaletteEntries LeafColors() const;

 private:
  TOctreeNode* NewNode(int Level);
  void FreeNode(TOctreeNode* Node);
  void AddColor(int Red, int Green, int Blue);
  bool ReduceTree();

  int FMaxColors;
  int FColorBits;
  int FLeafCount = 0;
  TOctreeNode* FRoot = nullptr;
  TOctreeNode* FReducible[8] = {};
  TOctreeNode* FFreeNodes = nullptr;
  std::vector<std::unique_ptr<TOctreeNode[]>> FChunks;
  TOctreeNode* FLastLeaf = nullptr;  // leaf of the previous pixel until the next reduction
  int FLastColor = -1;
};

// ---- The two operations ----
// A new picture of Bitmap's size. Method: 0 a 24-bit copy; 1 system colours,
// 2 halftone, 3 Windows grey, 4 monochrome, 5 grey scale, 6 colour cube,
// 7 octree palette of 2^Bits colours, 8 octree palette of 236 colours plus the
// system colours, 9 CustomPalette. Dither: 0 nearest colour, 1 Floyd-Steinberg,
// 2 Stucki, 3 Sierra, 4 Jarvis-Judice-Ninke, 5 Stevenson-Arce, 6 Burkes.
// For methods 1 to 9 Bitmap is first converted to 24 bits in place and the answer
// is 8-bit; an unknown method or ditherer, or method 9 without palette, answers
// an empty picture.
TBitmap QuantizeBitmap(TBitmap& Bitmap, int Method, int Dither, const TPaletteEntries& CustomPalette, int Bits);

// The octree palette of Bitmap (converted to 24 bits in place) with Colors
// entries, colours taken to ColorBits bits per channel. With KeepSystemColors the
// palette has 256 entries: the first ten system colours at 0..9, the last ten at
// Colors - 10 .. Colors - 1, and Colors - 20 octree colours between them. Entries
// the octree leaves unused repeat entry 0.
TPaletteEntries BuildOptimizedPalette(TBitmap& Bitmap, int Colors, int ColorBits, bool KeepSystemColors);
