#pragma once
// TIFF files through libtiff. 8-bit RGB, RGBA, grey and palette files are
// read strip by strip (or tile by tile) straight into the picture; every other
// layout libtiff can render opens through its RGBA reader. Writing picks the
// layout from the picture's pixel format and codes strips on every core (JPEG:
// one strip).
#include <cstdint>
#include <string>

#include "formats/bmp/BitmapGraphic.h"
#include "platform/Exceptions.h"

// Every read and write failure. A refused read says why in the words below;
// a failed write carries an empty message (the hub shows its own).
QD_EXCEPTION(ETiffError, EInvalidGraphic)

// The reader's refusals, in the program's words: %s the layout not read, or
// %d x %d the size the file states.
extern std::string TiffMsgUnreadable;     // "Fichier TIFF illisible."
extern std::string TiffMsgLayoutNotRead;  // "Fichier TIFF non lu : %s."
extern std::string TiffMsgEmpty;          // "Image TIFF vide (%d × %d pixels)."
extern std::string TiffMsgTooLarge;       // "Image TIFF trop grande (%d × %d pixels)."
extern std::string TiffMsgDataShort;      // "Les données du fichier TIFF ne peuvent pas remplir %d × %d pixels."
// The layouts named in TiffMsgLayoutNotRead (%d bits, a compression or photometric code).
extern std::string TiffWordFloatSamples;    // "échantillons à virgule flottante de %d bits"
extern std::string TiffWordComplexSamples;  // "échantillons complexes de %d bits"
extern std::string TiffWordSampleBits;      // "échantillons de %d bits"
extern std::string TiffWordCompression;     // "compression %d"
extern std::string TiffWordPhotometric;     // "photométrie %s, %d échantillon(s) par pixel de %d bits"

// Largest picture read by default (width x height): 268 million pixels, as
// the PNG reader.
constexpr int64_t DefaultTiffMaxPixels = int64_t(1) << 28;
// Written as the Software tag; empty writes none.
extern std::string TiffSoftwareText;

// Compression codes of TTiffImage::Compression.
enum TTiffCompression : uint8_t { tcNone = 0, tcLZW = 1, tcPackBits = 2, tcCCITT4 = 3, tcJPEG = 4 };

class TTiffImage : public TBitmapGraphic {
 public:
  static constexpr const char* ClassName = "TTiffImage";

  // The first page as 24-bit, or 32-bit (blue, green, red, straight alpha)
  // when a pixel is not opaque; rows top-down whatever the file's orientation.
  void LoadFromStream(TStream& stream) override;
  // 1-bit, 4/8-bit palette, 32-bit RGBA and 24-bit RGB (any other depth is
  // written as 24-bit); a 4/8-bit palette must hold exactly 16/256 entries.
  void SaveToStream(TStream& stream) override;

  // Depth of the file last loaded: pf1bit, pf4bit, pf8bit, pf24bit or pf32bit.
  TPixelFormat SourceFormat = pfDevice;
  // The file's orientation tag as loaded (1 when it has none).
  uint16_t Orientation = 0;
  uint8_t Compression = tcNone;
  uint16_t JpegQuality = 90;
  // Ignore Compression: PackBits for 1-bit pictures, LZW for the others.
  bool AutoCompression = true;
  // Dots per inch written; 0 or less writes no resolution.
  double Resolution = 0;
  // Larger pictures (width x height) are refused before any pixel memory is taken.
  int64_t MaxPixels = DefaultTiffMaxPixels;
};

// ".tif", ".tiff" and ".fax", whatever the case.
bool IsTiffFile(const std::string& fileName);
// Dots per inch of the horizontal resolution; 0 when the file states none or
// cannot be read.
double GetTiffResolution(const std::string& fileName);
// The same from the bytes of a file already read.
double GetTiffResolution(TStream& stream);
// The source format of the TIFF read last, program-wide.
TPixelFormat GetTiffSourceFormat();
