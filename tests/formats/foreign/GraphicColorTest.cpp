/*
 * Checks TColorManager from the outside: source bytes and expected results are written as hex, a
 * manager is set up through its setters and flags, and the bytes, palettes or tables it returns
 * are compared. Pixel conversion is driven by one table, where a row gives either the target bytes
 * or the error text. The remaining tests cover state kept between calls: alpha flags, refused
 * setter values, gamma and luma settings, and the palettes and pixel formats derived from samples
 * and bits. Each test builds its own manager, so the defaults it relies on (8 bits, 3 samples, RGB
 * to BGR) are fresh.
 */
#include "formats/foreign/GraphicColor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "ForeignTestUtil.h"

using foreigntest::Bytes;
using foreigntest::Hex;
using foreigntest::ToHex;

namespace {

// Both messages must be defined ahead of kConversions. Its rows store their c_str() pointers, and
// objects in one source file are initialised in the order they are written, so a later definition
// would hand the table pointers into strings not yet built.
const std::string kIndexedMix = "Conversion between indexed and non-indexed pixel formats is not supported.";
const std::string kNoMethod = "Color conversion failed. Could not find a proper method.";

// One call of ConvertPixelRow. The sample counts are not part of a case and keep the manager's
// defaults, so the schemes and bit depths alone have to select the routine.
struct TConversionCase {
  const char* Name;
  TPixelScheme Source;
  uint8_t SourceBits;
  TPixelScheme Target;
  uint8_t TargetBits;
  // With cfByteSwap the first byte of a 16-bit sample is the high one. In "indexed 16 to 8
  // swapped" the bytes FF 7F are 0xFF7F = 65407, and 65407 / 257 is 254.5, stored as FE. Without
  // the flag 00 80 is 0x8000, which gives 7F and not the high byte 80.
  TConversionFlags SourceFlags;
  TConversionFlags TargetFlags;
  // In the planar form each string holds one component of all the pixels: 01 04, 02 05, 03 06 are
  // the pixels 01 02 03 and 04 05 06. A missing plane is an error case, as with RGBA given three
  // planes.
  std::vector<const char*> Planes;  // one: interleaved; several: planar
  // Pixels, not bytes: "indexed 1 to 8" takes 4 pixels out of the single byte B0, whose top bits 1
  // 0 1 1 become FF 00 FF FF.
  uint32_t Count;
  // Its length also sets the size of the target buffer, so it must have room for Count pixels.
  // Values such as EE or 0F show which bytes or bits the conversion leaves alone: 0F becomes 2F
  // when four 1-bit pixels go into the high half.
  const char* TargetBefore;         // the target's bytes before the call
  // For CMYK 64 32 00 80 the red value is (255 - 100) x (255 - 128) / 255 = 77, or 4D; green and
  // blue come to 66 and 7F the same way, and the BGR row lists them in reverse.
  const char* Expected;             // its bytes after, or the error text
};

// Source formats x target formats, on a few pixels each.
const TConversionCase kConversions[] = {
    {"indexed 1 to 8", schIndexed, 1, schIndexed, 8, 0, 0, {"B0"}, 4, "00 00 00 00", "FF 00 FF FF"},
    {"indexed 2 to 4", schIndexed, 2, schIndexed, 4, 0, 0, {"E4"}, 4, "00 00", "FA 50"},
    {"indexed 4 to 8", schIndexed, 4, schIndexed, 8, 0, 0, {"A5"}, 2, "00 00", "AA 55"},
    {"indexed 8 to 8 copies", schIndexed, 8, schIndexed, 8, 0, 0, {"01 02 03"}, 3, "00 00 00", "01 02 03"},
    {"indexed 8 to 1 keeps other bits", schIndexed, 8, schIndexed, 1, 0, 0, {"00 80 FF 7F"}, 4, "0F", "2F"},
    {"indexed 16 to 8", schIndexed, 16, schIndexed, 8, 0, 0, {"FF FF 00 01"}, 2, "00 00", "FF 00"},
    {"indexed 16 to 8 swapped", schIndexed, 16, schIndexed, 8, cfByteSwap, 0, {"FF FF 01 00 FF 7F"}, 3,
     "00 00 00", "FF 00 FE"},
    {"indexed 16 to 2", schIndexed, 16, schIndexed, 2, 0, 0, {"FF FF 00 00 00 80 00 40"}, 4, "00", "C4"},
    {"indexed 8 to 16", schIndexed, 8, schIndexed, 16, 0, 0, {"FF 03"}, 2, "00 00 00 00", "FF FF 03 03"},
    {"indexed 2 to 16", schIndexed, 2, schGrey, 16, 0, 0, {"40"}, 2, "00 00 00 00", "55 55 00 00"},
    {"indexed 16 to 16", schIndexed, 16, schIndexed, 16, 0, 0, {"34 12"}, 1, "00 00", "34 12"},
    {"indexed 16 to 16 swapped", schIndexed, 16, schGrey, 16, cfByteSwap, 0, {"34 12"}, 1, "00 00", "12 34"},
    {"grey 8 to 4", schGrey, 8, schGrey, 4, 0, 0, {"FF 00 88"}, 3, "00 00", "F0 80"},
    {"grey 4 to indexed 8", schGrey, 4, schIndexed, 8, 0, 0, {"F1"}, 2, "00 00", "FF 11"},
    {"grey 16 to 8 swapped", schGrey, 16, schGrey, 8, cfByteSwap, 0, {"12 34 FF FF"}, 2, "00 00", "12 FF"},
    {"grey 8 to 16 writes bytes", schGrey, 8, schGrey, 16, 0, 0, {"40 80"}, 2, "00 00 00 00", "40 80 00 00"},
    {"grey alpha 8 drops alpha", schGreyAlpha, 8, schGrey, 8, 0, 0, {"10 AA 20 BB"}, 2, "00 00", "10 20"},
    {"grey alpha 16 drops alpha", schGreyAlpha, 16, schIndexed, 8, 0, 0, {"00 80 FF FF 00 00 00 00"}, 2, "00 00",
     "7F 00"},
    {"grey alpha planar", schGreyAlpha, 8, schGrey, 8, 0, 0, {"10 20", "AA BB"}, 2, "00 00", "10 20"},
    {"RGB to BGR", schRGB, 8, schBGR, 8, 0, 0, {"01 02 03 04 05 06"}, 2, "00 00 00 00 00 00",
     "03 02 01 06 05 04"},
    {"RGB to RGB", schRGB, 8, schRGB, 8, 0, 0, {"01 02 03"}, 1, "00 00 00", "01 02 03"},
    {"BGR to BGR", schBGR, 8, schBGR, 8, 0, 0, {"01 02 03"}, 1, "00 00 00", "01 02 03"},
    {"BGR to RGB", schBGR, 8, schRGB, 8, 0, 0, {"01 02 03"}, 1, "00 00 00", "03 02 01"},
    {"RGB planes to BGRA leave the fourth byte", schRGB, 8, schBGRA, 8, 0, 0, {"01 04", "02 05", "03 06"}, 2,
     "EE EE EE EE EE EE EE EE", "03 02 01 EE 06 05 04 EE"},
    {"RGBA to BGRA", schRGBA, 8, schBGRA, 8, 0, 0, {"01 02 03 80"}, 1, "00 00 00 00", "03 02 01 80"},
    {"RGBA to BGR skips alpha", schRGBA, 8, schBGR, 8, 0, 0, {"01 02 03 80 04 05 06 90"}, 2, "00 00 00 00 00 00",
     "03 02 01 06 05 04"},
    {"BGRA to RGBA", schBGRA, 8, schRGBA, 8, 0, 0, {"01 02 03 80"}, 1, "00 00 00 00", "03 02 01 80"},
    {"BGRA planes to BGRA", schBGRA, 8, schBGRA, 8, 0, 0, {"01", "02", "03", "04"}, 1, "00 00 00 00",
     "01 02 03 04"},
    {"RGB 16 swapped to BGR", schRGB, 16, schBGR, 8, cfByteSwap, 0, {"12 34 56 78 FF FF"}, 1, "00 00 00",
     "FF 56 12"},
    {"RGBA 16 to BGRA", schRGBA, 16, schBGRA, 8, 0, 0, {"00 00 FF FF 00 80 34 12"}, 1, "00 00 00 00",
     "7F FF 00 12"},
    {"RGB to BGR through gamma", schRGB, 8, schBGR, 8, 0, cfApplyGamma, {"00 80 FF"}, 1, "00 00 00", "FF BA 00"},
    {"gamma spares alpha", schRGBA, 8, schBGRA, 8, 0, cfApplyGamma, {"80 80 80 80"}, 1, "00 00 00 00",
     "BA BA BA 80"},
    {"CMYK to BGR", schCMYK, 8, schBGR, 8, 0, 0, {"00 00 00 00 FF 00 00 00 64 32 00 80 00 00 00 FF"}, 4,
     "00 00 00 00 00 00 00 00 00 00 00 00", "FF FF FF FF FF 00 7F 66 4D 00 00 00"},
    {"CMYK to RGBA", schCMYK, 8, schRGBA, 8, 0, 0, {"64 32 00 80"}, 1, "EE EE EE EE", "4D 66 7F EE"},
    {"CMYK planes to BGR", schCMYK, 8, schBGR, 8, 0, 0, {"64", "32", "00", "80"}, 1, "00 00 00", "7F 66 4D"},
    {"CMYK 16 swapped to RGB", schCMYK, 16, schRGB, 8, cfByteSwap, 0, {"FF FF 00 00 00 00 00 00"}, 1, "00 00 00",
     "00 FF FF"},
    {"Lab white, byte range and offset", schLab, 8, schBGR, 8, cfLabByteRange | cfLabChromaOffset, 0,
     {"FF 80 80"}, 1, "00 00 00", "FF FF FF"},
    {"Lab signed chroma", schLab, 8, schBGR, 8, 0, 0, {"32 00 00 00 00 00"}, 2, "00 00 00 00 00 00",
     "2F 2F 2F 00 00 00"},
    {"Lab dark branch", schLab, 8, schRGB, 8, 0, 0, {"07 7F 80"}, 1, "00 00 00", "10 00 1A"},
    {"Lab 16 read as 8", schLab, 16, schBGR, 8, cfLabByteRange | cfLabChromaOffset, 0, {"FF FF 00 80 00 80"}, 1,
     "00 00 00", "FF FF F8"},
    {"YCbCr to RGB", schYCbCr, 8, schRGB, 8, 0, 0, {"4C 55 FF 80 80 80"}, 2, "00 00 00 00 00 00",
     "FE 00 00 80 80 80"},
    {"YCbCr planes to BGR", schYCbCr, 8, schBGR, 8, 0, 0, {"4C", "55", "FF"}, 1, "00 00 00", "00 00 FE"},
    {"Photo YCC neutral", schPhotoYCC, 8, schBGR, 8, 0, 0, {"64 9C 89"}, 1, "00 00 00", "64 64 64"},
    {"grey to BGR", schGrey, 8, schBGR, 8, 0, 0, {"00"}, 1, "00 00 00", kIndexedMix.c_str()},
    {"RGB to grey", schRGB, 8, schGrey, 8, 0, 0, {"00 00 00"}, 1, "00", kIndexedMix.c_str()},
    {"indexed to grey alpha", schIndexed, 8, schGreyAlpha, 8, 0, 0, {"00"}, 1, "00 00", kIndexedMix.c_str()},
    {"grey to grey alpha", schGrey, 8, schGreyAlpha, 8, 0, 0, {"00"}, 1, "00 00", kIndexedMix.c_str()},
    {"RGB to grey alpha", schRGB, 8, schGreyAlpha, 8, 0, 0, {"00 00 00"}, 1, "00 00", kNoMethod.c_str()},
    {"CMYK to grey alpha", schCMYK, 8, schGreyAlpha, 8, 0, 0, {"00 00 00 00"}, 1, "00 00", kNoMethod.c_str()},
    {"CMY has no routine", schCMY, 8, schBGR, 8, 0, 0, {"00 00 00"}, 1, "00 00 00", kNoMethod.c_str()},
    {"unknown has no routine", schUnknown, 8, schBGR, 8, 0, 0, {"00 00 00"}, 1, "00 00 00", kNoMethod.c_str()},
    {"RGB of 12 bits", schRGB, 12, schBGR, 8, 0, 0, {"00 00 00 00 00 00"}, 1, "00 00 00", kNoMethod.c_str()},
    {"indexed of 3 bits", schIndexed, 3, schIndexed, 8, 0, 0, {"00"}, 1, "00", kNoMethod.c_str()},
    {"colour target of 16 bits", schRGB, 8, schBGR, 16, 0, 0, {"00 00 00"}, 1, "00 00 00 00 00 00",
     kNoMethod.c_str()},
    {"RGBA planes without the alpha plane", schRGBA, 8, schBGRA, 8, 0, 0, {"01", "02", "03"}, 1, "00 00 00 00",
     kNoMethod.c_str()},
};

// Runs each row of kConversions on a new manager, so that flags or a prepared routine from one
// case cannot help or spoil the next. SCOPED_TRACE puts the case's name into any failure message,
// since the checks share the same lines.
TEST(ColorManager, ConvertsEverySourceToEveryTarget) {
  for (const TConversionCase& c : kConversions) {
    SCOPED_TRACE(c.Name);
    TColorManager cm;
    cm.SetSourceScheme(c.Source);
    cm.SetSourceBits(c.SourceBits);
    cm.SetTargetScheme(c.Target);
    cm.SetTargetBits(c.TargetBits);
    cm.SourceFlags = c.SourceFlags;
    cm.TargetFlags = c.TargetFlags;
    std::vector<Bytes> planes;
    for (const char* p : c.Planes) planes.push_back(Hex(p));
    std::vector<const uint8_t*> pointers;
    // The pointers borrow the buffers held in planes, which therefore has to stay alive and
    // unchanged until ConvertPixelRow has returned.
    for (const Bytes& p : planes) pointers.push_back(p.data());
    Bytes target = Hex(c.TargetBefore);
    // Comparing with a std::string compares the text and not the addresses. A row counts as an
    // error case exactly when its Expected is one of the two messages, so a case with another
    // message needs that message added here.
    const bool error = c.Expected == kIndexedMix || c.Expected == kNoMethod;
    if (error) {
      try {
        cm.ConvertPixelRow(pointers, target.data(), c.Count);
        ADD_FAILURE() << "no error";
      } catch (const EColorConversionError& e) {
        EXPECT_EQ(std::string(e.what()), c.Expected);
      }
      // A refused conversion has to raise before it writes, so the target must still read as it
      // did before the call.
      EXPECT_EQ(ToHex(target), c.TargetBefore) << "the target was written";
    } else {
      cm.ConvertPixelRow(pointers, target.data(), c.Count);
      EXPECT_EQ(ToHex(target), c.Expected);
    }
  }
}

// Preparation derives cfAlpha from the schemes on both sides and keeps the other flags. The RGBA
// source gains cfAlpha next to cfByteSwap, while the BGR target loses the cfAlpha that was set by
// hand.
TEST(ColorManager, PreparationFollowsTheSchemeAlphaAndRefusesAgainAfterAFailure) {
  TColorManager cm;
  cm.SetSourceScheme(schRGBA);
  cm.SetTargetScheme(schBGR);
  cm.SourceFlags = cfByteSwap;
  cm.TargetFlags = cfAlpha;  // callers' alpha flags are replaced by the preparation
  const Bytes src = Hex("01 02 03 04");
  Bytes dst(3);
  const uint8_t* p[] = {src.data()};
  cm.ConvertPixelRow(p, dst.data(), 1);
  EXPECT_EQ(cm.SourceFlags, cfByteSwap | cfAlpha);
  EXPECT_EQ(cm.TargetFlags, 0);
  // A pairing without a routine raises on every call, not just the first.
  cm.SetSourceScheme(schCMY);
  // The first failure must not leave the manager marked as prepared, or the second call would go
  // on without a valid routine. That is why the call is made twice.
  for (int i = 0; i < 2; ++i) EXPECT_THROW(cm.ConvertPixelRow(p, dst.data(), 1), EColorConversionError);
  // The source is still schCMY here, and the list of planes is empty as well; the call must raise
  // the same error type rather than read a first plane that does not exist.
  EXPECT_THROW(cm.ConvertPixelRow({}, dst.data(), 1), EColorConversionError);
}

// A refused value must leave the property as it was, so the final checks look for the values from
// before the table of bad ones.
TEST(ColorManager, SettersCheckTheirRangeAndKeepTheOldValue) {
  TColorManager cm;
  EXPECT_EQ(cm.SourceBits(), 8);
  EXPECT_EQ(cm.TargetSamples(), 3);
  EXPECT_EQ(cm.SourceScheme(), schRGB);
  EXPECT_EQ(cm.TargetScheme(), schBGR);
  // The setter checks just the range 1 to 16 and takes 12, although the message lists 1, 2, 4, 8
  // and 16. Such a depth is refused later, by ConvertPixelRow, as the case "RGB of 12 bits" shows.
  cm.SetSourceBits(12);
  EXPECT_EQ(cm.SourceBits(), 12);
  const std::string bits = "Color depth is invalid. Bits per sample must be 1, 2, 4, 8 or 16.";
  const std::string samples = "Sample count per pixel does not correspond to the given color scheme.";
  struct {
    // A pointer to member function lets one loop drive the four setters, which share the same
    // signature.
    void (TColorManager::*Setter)(uint8_t);
    uint8_t Value;
    const std::string* Message;
  } bad[] = {
      {&TColorManager::SetSourceBits, 0, &bits},     {&TColorManager::SetSourceBits, 17, &bits},
      {&TColorManager::SetTargetBits, 0, &bits},     {&TColorManager::SetTargetBits, 255, &bits},
      {&TColorManager::SetSourceSamples, 0, &samples}, {&TColorManager::SetSourceSamples, 5, &samples},
      {&TColorManager::SetTargetSamples, 0, &samples}, {&TColorManager::SetTargetSamples, 9, &samples},
  };
  for (const auto& b : bad) {
    try {
      (cm.*b.Setter)(b.Value);
      ADD_FAILURE() << "accepted " << int(b.Value);
    } catch (const EColorConversionError& e) {
      EXPECT_EQ(e.what(), *b.Message);
    }
  }
  // The 12 was accepted before the loop; the other three are the defaults, untouched by eight
  // refused calls.
  EXPECT_EQ(cm.SourceBits(), 12);
  EXPECT_EQ(cm.TargetBits(), 8);
  EXPECT_EQ(cm.SourceSamples(), 3);
  EXPECT_EQ(cm.TargetSamples(), 3);
}

// PixelFormatFor(true) describes the target and PixelFormatFor(false) the source. Depths without a
// format of their own go to a neighbour: one sample of 2 bits gives pf4bit, and 16-bit samples
// give the format of 8-bit ones. Combinations without a match, such as 2 samples of 8 bits, give
// pfCustom.
TEST(ColorManager, PixelFormatForDescriptions) {
  struct {
    uint8_t Samples, Bits;
    TPixelFormat Expected;
  } cases[] = {
      {1, 1, pf1bit},  {1, 2, pf4bit},  {1, 4, pf4bit},    {1, 5, pfCustom}, {1, 8, pf8bit},  {1, 16, pf8bit},
      {3, 1, pf15bit}, {3, 5, pf15bit}, {3, 8, pf24bit},   {3, 16, pf24bit}, {4, 8, pf32bit}, {4, 16, pf32bit},
      {4, 4, pfCustom}, {2, 8, pfCustom},
  };
  for (const auto& c : cases) {
    TColorManager cm;
    cm.SetTargetSamples(c.Samples);
    cm.SetTargetBits(c.Bits);
    EXPECT_EQ(cm.PixelFormatFor(true), c.Expected) << int(c.Samples) << " x " << int(c.Bits);
    // Checked before the source setters run, to prove that the target's values do not leak into
    // the source: 3 samples of 8 bits are still pf24bit.
    EXPECT_EQ(cm.PixelFormatFor(false), pf24bit);  // the source keeps its defaults
    cm.SetSourceSamples(c.Samples);
    cm.SetSourceBits(c.Bits);
    EXPECT_EQ(cm.PixelFormatFor(false), c.Expected);
  }
}

TEST(ColorManager, GammaTableFollowsTheGammaValues) {
  TColorManager cm;
  // A reference, not a copy, so the later checks on t see the table as each SetGammaValues call
  // leaves it.
  const auto& t = cm.GammaTable();
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[128], 186);  // 255 x (128 / 255)^(1 / 2.2)
  EXPECT_EQ(t[255], 255);
  // The exponent is 1 / (main x display). These two values multiply to 1, so the table maps each
  // index to itself.
  cm.SetGammaValues(1.0f / 2.2f, 2.2f);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(t[size_t(i)], i);
  // Values not above 0 fall back to the defaults.
  cm.SetGammaValues(-1.0f, 0.0f);
  EXPECT_FLOAT_EQ(cm.MainGamma(), 1.0f);
  EXPECT_FLOAT_EQ(cm.DisplayGamma(), 2.2f);
  EXPECT_EQ(t[128], 186);
  // Below 8 target bits the table covers the target's range.
  cm.SetTargetBits(4);
  cm.SetSourceBits(4);
  // Set after the depths, so the table is worked out for 4 bits. With both gammas at 1 the levels
  // 0 to 15 map to themselves; entries above 15 are not checked.
  cm.SetGammaValues(1.0f, 1.0f);
  for (int i = 0; i <= 15; ++i) EXPECT_EQ(t[size_t(i)], i);
}

// The coefficients are stored first and the factors checked afterwards, so a call that raises has
// still changed the weights. Callers that catch the error cannot assume the old weights are in
// place.
TEST(ColorManager, LumaCoefficientsAreStoredBeforeTheFactorsAreChecked) {
  TColorManager cm;
  // Two weights for three places: the third keeps its default, 0.114.
  const float two[] = {0.2125f, 0.7154f};
  try {
    cm.SetLumaCoefficients(two, 3, 1);
    ADD_FAILURE() << "factor 3 accepted";
  } catch (const EColorConversionError& e) {
    EXPECT_STREQ(e.what(), "Subsampling value is invalid. Allowed are 1, 2 and 4.");
  }
  EXPECT_FLOAT_EQ(cm.LumaCoefficients()[0], 0.2125f);
  EXPECT_FLOAT_EQ(cm.LumaCoefficients()[1], 0.7154f);
  EXPECT_FLOAT_EQ(cm.LumaCoefficients()[2], 0.114f);
  EXPECT_EQ(cm.HorizontalSubsampling(), 1);
  try {
    // 2 and 4 are each allowed alone; it is the pair that fails, because the vertical factor comes
    // second and is larger. The same numbers as 4 and 2 pass below.
    cm.SetLumaCoefficients({}, 2, 4);
    ADD_FAILURE() << "vertical above horizontal accepted";
  } catch (const EColorConversionError& e) {
    EXPECT_STREQ(e.what(), "Vertical subsampling value must be <= horizontal subsampling value.");
  }
  cm.SetLumaCoefficients({}, 4, 2);
  EXPECT_EQ(cm.HorizontalSubsampling(), 4);
  EXPECT_EQ(cm.VerticalSubsampling(), 2);
}

// Green is normally recovered from YCbCr by dividing by the green weight, so a weight of 0 needs
// its own handling. The sample has luma 80 and both chroma values at the neutral 80, so the result
// must be the grey 80 80 80.
TEST(ColorManager, ZeroGreenWeightStillConverts) {
  TColorManager cm;
  const float weights[] = {0.5f, 0.0f, 0.5f};
  cm.SetLumaCoefficients(weights, 1, 1);
  cm.SetSourceScheme(schYCbCr);
  const Bytes src = Hex("80 80 80");
  Bytes dst(3);
  const uint8_t* p[] = {src.data()};
  cm.ConvertPixelRow(p, dst.data(), 1);
  EXPECT_EQ(ToHex(dst), "80 80 80");
}

TEST(ColorManager, ColorPaletteFromEachDataFormat) {
  TColorManager cm;
  const Bytes rgb = Hex("10 20 30 40 50 60");
  const Bytes quad = Hex("10 20 30 FF 40 50 60 FF");
  const Bytes r = Hex("10 40"), g = Hex("20 50"), b = Hex("30 60");
  const uint8_t* one[] = {rgb.data()};
  const uint8_t* four[] = {quad.data()};
  const uint8_t* planes[] = {r.data(), g.data(), b.data()};
  // All three layouts hold the colours 10 20 30 and 40 50 60: format 0 as triples, 1 as groups of
  // four, 2 as one plane per component. The same palette must come out of each.
  for (const auto& [data, format] : {std::pair{std::span<const uint8_t* const>(one), 0},
                                     std::pair{std::span<const uint8_t* const>(four), 1},
                                     std::pair{std::span<const uint8_t* const>(planes), 2}}) {
    const TPaletteEntries pal = cm.MakeColorPalette(data, format, 2, false);
    ASSERT_EQ(pal.size(), 2u) << format;
    // TRGBQuad lists blue first, so red 40 stands third. The reserved byte is 0 even for format 1,
    // whose fourth byte is FF.
    EXPECT_EQ(pal[1], (TRGBQuad{0x60, 0x50, 0x40, 0})) << format;
  }
  // Blue first in the stored entry.
  EXPECT_EQ(cm.MakeColorPalette(one, 0, 2, true)[0], (TRGBQuad{0x10, 0x20, 0x30, 0}));
  cm.TargetFlags = cfApplyGamma;
  EXPECT_EQ(cm.MakeColorPalette(one, 0, 1, true)[0].rgbBlue, cm.GammaTable()[0x10]);
}

TEST(ColorManager, ColorPaletteIsCappedAndSpreadOverTheTargetRange) {
  TColorManager cm;
  Bytes many(300 * 3);
  for (size_t i = 0; i < many.size(); ++i) many[i] = uint8_t(i / 3);
  const uint8_t* p[] = {many.data()};
  // 300 colours are offered, but a palette ends at 256 entries.
  EXPECT_EQ(cm.MakeColorPalette(p, 0, 300, false).size(), 256u);

  // A 4-bit target has 16 entries for the 4 colours of a 2-bit source. Entry j takes colour 3 j /
  // 15, rounded down: 0 to 4 take the first, 5 to 9 the second, 10 to 14 the third, and 15 alone
  // the last.
  cm.SetSourceBits(2);
  cm.SetTargetBits(4);
  const Bytes four = Hex("11 11 11 55 55 55 AA AA AA FF FF FF");
  const uint8_t* q[] = {four.data()};
  const TPaletteEntries pal = cm.MakeColorPalette(q, 0, 4, false);
  ASSERT_EQ(pal.size(), 16u);
  std::string runs;
  // Dividing by 0x55 turns the reds 11, 55, AA and FF into the digits 0 to 3, so the whole spread
  // can be compared as one string.
  for (const TRGBQuad& e : pal) runs += std::to_string(e.rgbRed / 0x55);
  EXPECT_EQ(runs, "0000011111222223");
  // Entry j of a 4-bit target takes colour 17 j of 8-bit data: past the
  // four given colours, black.
  cm.SetSourceBits(8);
  const TPaletteEntries few = cm.MakeColorPalette(q, 0, 4, false);
  ASSERT_EQ(few.size(), 16u);
  EXPECT_EQ(few[0], (TRGBQuad{0x11, 0x11, 0x11, 0}));
  for (size_t j = 1; j < 16; ++j) EXPECT_EQ(few[j], TRGBQuad{}) << j;
}

TEST(ColorManager, GreyPalettes) {
  TColorManager cm;
  cm.SetTargetSamples(1);
  cm.SetTargetBits(1);
  // With true entry 0 is white and the palette runs down to black; with false it runs up from
  // black.
  TPaletteEntries pal = cm.MakeGreyPalette(true);
  ASSERT_EQ(pal.size(), 2u);
  EXPECT_EQ(pal[0], (TRGBQuad{255, 255, 255, 0}));
  EXPECT_EQ(pal[1], (TRGBQuad{0, 0, 0, 0}));
  cm.SetTargetBits(4);
  pal = cm.MakeGreyPalette(false);
  ASSERT_EQ(pal.size(), 16u);
  // Sixteen greys cover 0 to 255 in steps of 255 / 15 = 17.
  EXPECT_EQ(pal[1].rgbGreen, 17);
  EXPECT_EQ(pal[15].rgbRed, 255);
  cm.SetTargetBits(8);
  cm.SetTargetSamples(3);
  pal = cm.MakeGreyPalette(false);
  ASSERT_EQ(pal.size(), 256u);
  EXPECT_EQ(pal[200], (TRGBQuad{200, 200, 200, 0}));
}

}  // namespace
