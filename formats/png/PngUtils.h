#pragma once
// PNG files as the program's bitmaps: the picture class the open/save hub
// creates for ".png", loading into a 24-bit or 32-bit bitmap and saving any
// bitmap, and the probes that read only a file's chunk headers.
#include <string>

#include "formats/bmp/BitmapGraphic.h"

class TPngImage : public TBitmapGraphic {
 public:
  static constexpr const char* ClassName = "TPngImage";

  // The bitmap as LoadPngIntoBitmap makes it; SourcePixelFormat takes the
  // format of the file's picture.
  void LoadFromStream(TStream& stream) override;
  // The bitmap with the save options below.
  void SaveToStream(TStream& stream) override;

  TPixelFormat SourcePixelFormat = pfDevice;
  double Resolution = 0;    // dots per inch; written as pHYs when above 0
  std::string CommentText;  // written as tEXt "Comment" when not empty
  uint8_t Interlaced = 0;   // 1: Adam7
  uint8_t ZlibLevel = 0;
  uint8_t FilterSet = 0;    // bits of TFilter
};

// A key colour (grey, RGB, or a palette entry fully transparent while every
// other entry is opaque and of another colour) gives a 24-bit bitmap with that
// transparent colour; an alpha plane or translucent palette entries give a
// 32-bit bitmap with straight alpha; anything else an opaque 24-bit bitmap.
// Raises the codec's errors.
void LoadPngIntoBitmap(const std::string& fileName, TBitmap& bitmap);
void LoadPngIntoBitmap(TStream& stream, TBitmap& bitmap);
// A 32-bit bitmap is written as RGB with alpha, 1, 4 and 8 bits keep their
// palette, any other as RGB; a transparent bitmap's key colour goes to tRNS.
void SavePngFromBitmap(const std::string& fileName, const TBitmap& bitmap, const std::string& comment,
                       uint8_t filters, uint8_t level, uint8_t interlace, double dpi);
void SavePngFromBitmap(TStream& stream, const TBitmap& bitmap, const std::string& comment, uint8_t filters,
                       uint8_t level, uint8_t interlace, double dpi);
// The format of the PNG picture loaded last, program-wide: pf1bit, pf4bit,
// pf8bit, pf24bit or pf32bit.
TPixelFormat LastPngPixelFormat();

// ".png", whatever the case.
bool IsPngFile(const std::string& fileName);
// Dots per inch of the pHYs chunk before the image data; 0 when the file is
// missing, no PNG, or states none in metres. A file cut short inside the
// chunk headers raises the stream's read error.
double GetPngResolution(const std::string& fileName);
// The text of the tEXt chunk "Comment" before the image data; empty when none.
std::string GetPngComment(const std::string& fileName);
// The same from the bytes of a file already read, from their start.
double GetPngResolution(TStream& stream);
std::string GetPngComment(TStream& stream);
