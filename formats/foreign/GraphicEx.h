#pragma once
// TGraphicExGraphic: the base of the foreign-format readers. A reader reads
// its file header into a TImageProperties record, sets up its TColorManager
// from it, sizes its bitmap and fills it row by row. Readers are chosen by
// extension and check the header themselves as their load's first step;
// CanLoadStream answers from the signature alone.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/bmp/BitmapGraphic.h"
#include "formats/foreign/GraphicColor.h"

class TStream;

// Larger pictures are refused before anything is allocated for them.
constexpr int64_t MaxForeignPixels = int64_t(1) << 28;

// A set of the flags below.
using TImageFlags = uint8_t;
enum : TImageFlags {
  imgBigEndian = 2,     // multi-byte samples stored most significant byte first
  imgWhiteIsZero = 4,   // sample 0 is white
  imgGammaGiven = 16,   // the file gives a gamma other than 1
};

enum TCompressionType : uint8_t {
  ctUnknown = 0,
  ctNone = 1,
  ctRunLength = 2,
  ctPackBits = 3,
  ctLZ77 = 9,
  ctJpeg = 10,
  ctPhotoCdHuffman = 22,
};

// What a file header says.
struct TImageProperties {
  uint32_t Version = 0;
  TImageFlags Flags = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  TPixelScheme ColorScheme = schUnknown;
  uint8_t BitsPerSample = 0;
  uint8_t SamplesPerPixel = 0;
  uint8_t BitsPerPixel = 0;
  uint8_t Compression = ctUnknown;
  float FileGamma = 1.0f;
  float XResolution = 0;  // dots per inch, 0 when the format has none
  float YResolution = 0;
  bool IsOverview = false;
  uint8_t Rotation = 0;
  int16_t ImageCount = 0;
  bool BottomUp = false;
  uint8_t ChannelCount = 0;
};

using TCardinalArray = std::vector<uint32_t>;
using TByteArray = std::vector<uint8_t>;

class TGraphicExGraphic : public TBitmapGraphic {
 public:
  TGraphicExGraphic() = default;

  using TBitmapGraphic::Assign;
  // The other reader's properties, then its bitmap.
  void Assign(const TGraphicExGraphic& source);

  // Opens the file for reading and answers CanLoadStream on it; an error in
  // opening propagates.
  bool CanLoadFile(const std::string& fileName);
  // Whether the bytes from the stream's position carry this format's
  // signature; the position is restored. The base answers false.
  virtual bool CanLoadStream(TStream& stream);
  // Fills ImageProperties from the header at the stream's position and leaves
  // the stream where the header ended. The base zeroes the record (FileGamma
  // 1.0) and answers false; readers answer true for a header they read.
  // imageIndex selects a resolution where the format stores several.
  virtual bool ReadImageProperties(TStream& stream, uint32_t imageIndex);

  const TImageProperties& ImageProperties() const { return FImageProperties; }
  TColorManager& ColorManager() { return FColorManager; }

 protected:
  // The first steps of every load: empties the picture, notes BasePosition.
  void BeginLoad(TStream& stream);
  // The bitmap's pixel format: format, refused when it is pfCustom.
  void SetBitmapFormat(TPixelFormat format);
  // Sizes the bitmap with every byte zero, after checking the size against
  // MaxForeignPixels (EOutOfResources).
  void SizeBitmap(int64_t width, int64_t height);
  // EOutOfResources unless 0 <= width, height and width x height <= MaxForeignPixels.
  static void CheckPictureSize(int64_t width, int64_t height);
  // The format error (RaiseFormatError) unless both sides are above 0: an
  // empty picture is refused before any row is touched.
  static void CheckNotEmpty(int64_t width, int64_t height, const std::string& formatName);

  // More than count bytes between the stream's position and its end.
  static bool HasMoreThan(TStream& stream, int64_t count);
  // EInvalidGraphic with the format's short name: a header this reader does
  // not read, a layout it does not support, data that ends early.
  [[noreturn]] static void RaiseFormatError(const std::string& formatName);
  [[noreturn]] static void RaiseColorFormatError(const std::string& formatName);
  [[noreturn]] static void RaiseReadError(const std::string& formatName);

  TImageProperties FImageProperties;
  TColorManager FColorManager;
  // Where the image starts; the format's offsets count from here.
  int64_t BasePosition = 0;
  // The stream of the current load, for readers that fetch rows on demand; not owned.
  TStream* Stream = nullptr;
};
