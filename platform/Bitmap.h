#pragma once
// TBitmap: a device-independent picture with rows top-down, each aligned to
// 4 bytes; 24-bit pixels are B,G,R so a QImage (Format_BGR888) views it as is.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Types.h"
#include "platform/internal/PixelMemory.h"

enum TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
enum TTransparentMode { tmAuto, tmFixed };

struct TRGBQuad {
  uint8_t rgbBlue = 0;
  uint8_t rgbGreen = 0;
  uint8_t rgbRed = 0;
  uint8_t rgbReserved = 0;
  friend bool operator==(const TRGBQuad&, const TRGBQuad&) = default;
};
using TPaletteEntries = std::vector<TRGBQuad>;

class TCanvas;

class TBitmap {
 public:
  TBitmap();
  TBitmap(int width, int height, TPixelFormat format = pf24bit);
  TBitmap(const TBitmap& other);
  TBitmap& operator=(const TBitmap& other);
  TBitmap(TBitmap&& other) noexcept;
  TBitmap& operator=(TBitmap&& other) noexcept;
  ~TBitmap();

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  bool Empty() const { return FWidth == 0 || FHeight == 0; }
  // Keeps the pixels of the overlapping area; new pixels are white.
  // Raises EOutOfResources when the memory cannot be had.
  void SetSize(int width, int height);
  // Sizes the picture anew with every byte zero (black, or palette index 0),
  // dropping the pixels: one pass where SetSize and a fill take two.
  void SetSizeZeroed(int width, int height);
  // Sizes the picture for a caller that writes every pixel next: the pixels
  // are not filled first (row padding is as SetSize leaves it); the old ones
  // are dropped unless the size is unchanged. Pictures of less than a byte a
  // pixel are filled white, as by SetSize.
  void SetSizeForOverwrite(int width, int height);
  void SetWidth(int width) { SetSize(width, FHeight); }
  void SetHeight(int height) { SetSize(FWidth, height); }

  TPixelFormat PixelFormat() const { return FFormat; }
  // Converts the pixels: indexed to direct through the palette, 24 to 1 bit by
  // threshold, other direct to indexed by the nearest palette entry.
  void SetPixelFormat(TPixelFormat format);
  int BitsPerPixel() const { return BitsPerPixel(FFormat); }
  static int BitsPerPixel(TPixelFormat format);
  static size_t RowBytesFor(int width, TPixelFormat format);

  uint8_t* ScanLine(int y);
  const uint8_t* ScanLine(int y) const;
  size_t RowBytes() const { return FRowBytes; }
  uint8_t* Bits() { return FData.data(); }
  const uint8_t* Bits() const { return FData.data(); }

  // Palette of 1/4/8-bit pictures (2, 16, 256 entries by default).
  const TPaletteEntries& Palette() const { return FPalette; }
  void SetPalette(const TPaletteEntries& entries);
  bool Monochrome() const { return FFormat == pf1bit; }

  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool value) { FTransparent = value; }
  TTransparentMode TransparentMode() const { return FTransparentMode; }
  void SetTransparentMode(TTransparentMode mode);
  // The key colour with bit 0x02000000 set: the explicit one, or by default the
  // bottom-left pixel (white for a monochrome picture).
  TColor TransparentColor() const;
  // clDefault returns to the automatic colour.
  void SetTransparentColor(TColor color);

  // Pixel access by colour (0x00BBGGRR); -1 outside the picture.
  TColor GetPixel(int x, int y) const;
  void SetPixel(int x, int y, TColor color);

  void Assign(const TBitmap& other);
  // Back to an empty picture; the pixel format stays.
  void Clear();
  // The two pictures' pixel buffers change places, nothing else; false, and
  // nothing changed, unless both have the same size and format.
  bool ExchangePixels(TBitmap& other) noexcept;
  // The picture's buffer (rows RowBytes() apart), leaving it empty.
  TPixelBytes TakePixels() noexcept;
  void FillColor(TColor color);
  // Moves the pixels by (dx, dy) without wrapping; what is uncovered keeps its
  // old pixels. False, and nothing moved, when nothing would stay in view or
  // the pixels are smaller than a byte.
  bool ScrollContent(int dx, int dy);

  // The software canvas drawing on this picture (created on first use).
  TCanvas& Canvas();

  static TPaletteEntries DefaultPalette(TPixelFormat format);
  static int NearestPaletteIndex(const TPaletteEntries& palette, TColor color);

 private:
  // Sizes the buffer; its bytes are zero only when asked (else the caller fills them).
  void Allocate(int width, int height, TPixelFormat format, TPixelBytes& data, bool zeroed) const;

  int FWidth = 0;
  int FHeight = 0;
  TPixelFormat FFormat = pf24bit;
  size_t FRowBytes = 0;
  TPixelBytes FData;
  TPaletteEntries FPalette;
  bool FTransparent = false;
  TTransparentMode FTransparentMode = tmAuto;
  TColor FTransparentColor = clDefault;
  std::unique_ptr<TCanvas> FCanvas;  // bound to this picture; never copied or moved
};
