#pragma once
// TColorManager: turns rows of stored samples, in a foreign file's layout and
// colour model, into rows of a bitmap. A reader describes the source and the
// target (bits and samples per pixel, scheme, flags); the first conversion
// after a change picks one row routine, which then serves every row.
#include <array>
#include <cstdint>
#include <span>

#include "platform/Bitmap.h"
#include "platform/Exceptions.h"

QD_EXCEPTION(EColorConversionError, Exception)

enum TPixelScheme : uint8_t {
  schUnknown,
  schIndexed,    // palette index
  schGrey,       // grey
  schGreyAlpha,  // grey, alpha
  schRGB,
  schRGBA,
  schBGR,
  schBGRA,
  schCMY,
  schCMYK,
  schLab,        // CIE L*, a*, b*
  schYCbCr,      // luma, blue chroma, red chroma
  schPhotoYCC,   // luma, chroma 1 (blue), chroma 2 (red)
};

// A set of the flags below.
using TConversionFlags = uint8_t;
enum : TConversionFlags {
  cfAlpha = 1,            // the layout carries alpha; kept by the preparation, never by callers
  cfApplyGamma = 2,       // target: colour components go through GammaTable
  cfByteSwap = 4,         // source: 16-bit samples are stored most significant byte first
  cfLabByteRange = 8,     // source: L* stored as 0..255
  cfLabChromaOffset = 16, // source: a*, b* stored with an offset of 128, not signed
};

class TColorManager {
 public:
  TColorManager();

  // Bits per sample 1..16; samples per pixel 1..4. Each setter raises
  // EColorConversionError for a value out of range and leaves the state as it was.
  void SetSourceBits(uint8_t value);
  void SetTargetBits(uint8_t value);
  void SetSourceSamples(uint8_t value);
  void SetTargetSamples(uint8_t value);
  void SetSourceScheme(TPixelScheme value);
  void SetTargetScheme(TPixelScheme value);
  uint8_t SourceBits() const { return FSourceBits; }
  uint8_t TargetBits() const { return FTargetBits; }
  uint8_t SourceSamples() const { return FSourceSamples; }
  uint8_t TargetSamples() const { return FTargetSamples; }
  TPixelScheme SourceScheme() const { return FSourceScheme; }
  TPixelScheme TargetScheme() const { return FTargetScheme; }

  // Assigned directly; an assignment does not ask for a new preparation.
  TConversionFlags SourceFlags = 0;
  TConversionFlags TargetFlags = 0;

  // Values not above 0 take the defaults (1.0 and 2.2); rebuilds GammaTable.
  void SetGammaValues(float mainGamma, float displayGamma = 2.2f);
  float MainGamma() const { return FMainGamma; }
  float DisplayGamma() const { return FDisplayGamma; }
  const std::array<uint8_t, 256>& GammaTable() const { return FGammaTable; }

  // Stores the given luma weights (one to three: red, green, blue) first, then
  // checks and stores the chroma subsampling factors (1, 2 or 4, vertical not
  // above horizontal).
  void SetLumaCoefficients(std::span<const float> coefficients, uint8_t horizontalSubsampling,
                           uint8_t verticalSubsampling);
  const std::array<float, 3>& LumaCoefficients() const { return FLuma; }
  uint8_t HorizontalSubsampling() const { return FHorizontalSubsampling; }
  uint8_t VerticalSubsampling() const { return FVerticalSubsampling; }

  // Converts count pixels. One source pointer: samples interleaved in scheme
  // order; several: one plane per sample. Each source must hold count pixels,
  // the target count pixels of the target layout.
  void ConvertPixelRow(std::span<const uint8_t* const> sources, uint8_t* target, uint32_t count);

  // The bitmap pixel format for the source (false) or the target (true)
  // description; pfCustom where no bitmap format fits.
  TPixelFormat PixelFormatFor(bool target) const;

  // A palette from stored palette data: dataFormat 0 one pointer to three bytes
  // per entry, 1 one pointer to four bytes per entry (the fourth ignored), 2
  // three planes of red, green and blue. At most 256 entries are read.
  TPaletteEntries MakeColorPalette(std::span<const uint8_t* const> data, int dataFormat, int colorCount,
                                   bool bgrOrder) const;
  // A grey ramp of 2^min(target bits x samples, 8) entries; reversed puts white first.
  TPaletteEntries MakeGreyPalette(bool reversed) const;

 private:
  using TRowConverter = void (TColorManager::*)(std::span<const uint8_t* const>, uint8_t*, uint32_t);

  void SetChanged(bool differs) { FChanged = FChanged || differs; }
  void PrepareConversion();
  void BuildChromaTables(int redOffset, int blueOffset);

  void RowCopy16(std::span<const uint8_t* const>, uint8_t*, uint32_t);
  void RowWideToPacked(std::span<const uint8_t* const>, uint8_t*, uint32_t);
  void RowPackedToWide(std::span<const uint8_t* const>, uint8_t*, uint32_t);
  void RowPackedToPacked(std::span<const uint8_t* const>, uint8_t*, uint32_t);
  void RowGrey(std::span<const uint8_t* const>, uint8_t*, uint32_t);
  template <bool Wide, bool SwapRedBlue, bool SourceAlpha, bool TargetAlpha>
  void RowRGB(std::span<const uint8_t* const>, uint8_t*, uint32_t);
  void RowCMYK(std::span<const uint8_t* const>, uint8_t*, uint32_t);
  void RowLab(std::span<const uint8_t* const>, uint8_t*, uint32_t);
  void RowLumaChroma(std::span<const uint8_t* const>, uint8_t*, uint32_t);

  uint8_t FSourceBits = 8, FTargetBits = 8;
  uint8_t FSourceSamples = 3, FTargetSamples = 3;
  TPixelScheme FSourceScheme = schRGB, FTargetScheme = schBGR;
  float FMainGamma = 1.0f, FDisplayGamma = 2.2f;
  std::array<uint8_t, 256> FGammaTable{};
  std::array<float, 3> FLuma{0.299f, 0.587f, 0.114f};
  uint8_t FHorizontalSubsampling = 1, FVerticalSubsampling = 1;
  std::array<int32_t, 256> FCrToRed{}, FCbToBlue{}, FCrToGreen{}, FCbToGreen{};
  TRowConverter FRowConverter = nullptr;
  bool FChanged = true;
};
