#pragma once
// Reduction of true-colour pictures to 8-bit pictures of at most 256 colours,
// and the row reader and writer the GIF codec does its pixel access with. The
// parts it is made of: FixedPalettes.h, ColorLookup.h, Dither.h, ColorQuantizer.h.
// A palette is a list of entries; an empty list stands for "no palette".
#include "platform/Bitmap.h"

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
