/*
 * Converts rows of samples between bit depths and colour schemes, and builds palettes that match.
 * The setters record a description and mark it changed; ConvertPixelRow then lets
 * PrepareConversion choose a member function, which is kept in FRowConverter and serves the
 * following rows. Most row routines walk the source through TPlanes, so interleaved and planar
 * data share one loop. The gamma table is computed from the bit depths in force when
 * SetGammaValues is called, so set the depths first. The chroma tables are computed during the
 * preparation from the luma weights held at that moment.
 */
#include "formats/foreign/GraphicColor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Numerics.h"

namespace {

const char* const kInvalidBits = "Color depth is invalid. Bits per sample must be 1, 2, 4, 8 or 16.";
const char* const kInvalidSamples = "Sample count per pixel does not correspond to the given color scheme.";
const char* const kInvalidSubsampling = "Subsampling value is invalid. Allowed are 1, 2 and 4.";
const char* const kVerticalSubsampling = "Vertical subsampling value must be <= horizontal subsampling value.";
const char* const kIndexedMix = "Conversion between indexed and non-indexed pixel formats is not supported.";
const char* const kNoMethod = "Color conversion failed. Could not find a proper method.";

// Stands in for the gamma table when gamma is off, so the loops can look up each component without
// a test.
constexpr std::array<uint8_t, 256> kIdentity = [] {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[size_t(i)] = uint8_t(i);
  return t;
}();

// These widths divide a byte evenly, so a sample never straddles two bytes. GetPacked and
// PutPacked depend on that.
bool IsPacked(int bits) { return bits == 1 || bits == 2 || bits == 4 || bits == 8; }
bool IsByteOrWord(int bits) { return bits == 8 || bits == 16; }
bool IsRGBKind(TPixelScheme s) { return s == schRGB || s == schRGBA; }
bool IsBGRKind(TPixelScheme s) { return s == schBGR || s == schBGRA; }
bool IsColourTarget(TPixelScheme s) { return IsRGBKind(s) || IsBGRKind(s); }
bool HasAlpha(TPixelScheme s) { return s == schGreyAlpha || s == schRGBA || s == schBGRA; }

int SamplesOf(TPixelScheme s) {
  switch (s) {
    case schIndexed:
    case schGrey: return 1;
    case schGreyAlpha: return 2;
    case schRGBA:
    case schBGRA:
    case schCMYK: return 4;
    default: return 3;
  }
}

// Takes the wide type so that a sum outside 0..255 saturates instead of wrapping when narrowed to
// a byte.
uint8_t Clamp255(int64_t v) { return uint8_t(std::clamp<int64_t>(v, 0, 255)); }

// Round for table values computed from outside coefficients: a zero green
// weight must not turn into an undefined conversion.
int32_t SafeRound(double v) {
  // A division by a zero weight gives an infinity or a NaN, which becomes 0 here. The clamp keeps
  // other values well inside int32_t, so they can later be negated and added to a luma value
  // without overflow.
  if (!std::isfinite(v)) return 0;
  return int32_t(Round(std::clamp(v, -1.0e6, 1.0e6)));
}

// Reads the low byte first: bytes 12 34 (hex) give 0x3412, or 0x1234 with swap. Reading bytewise
// also avoids any alignment demand on the row.
uint16_t Word(const uint8_t* p, bool swap) {
  const uint16_t v = uint16_t(p[0] | (p[1] << 8));
  return swap ? uint16_t((v >> 8) | (v << 8)) : v;
}

// Scales with truncation: 32768 gives 127, and only 65535 reaches 255.
uint8_t WordTo8(uint16_t v) { return uint8_t(uint32_t(v) * 255 / 65535); }

// Sample pointers of one row: interleaved from one pointer, or one plane per sample.
struct TPlanes {
  const uint8_t* P[4] = {};
  int Count = 0;  // the pointers in use; the others stay null
  size_t Step = 0;
  void Next() {
    for (int k = 0; k < Count; ++k) P[k] += Step;
  }
};

// Sets one pointer per sample and the distance to the next pixel. For three 16-bit samples,
// interleaved data starts at offsets 0, 2 and 4 and steps by 6, while planes each step by 2. A
// planar source with fewer pointers than samples is refused; extra pointers are ignored.
TPlanes Planes(std::span<const uint8_t* const> sources, int samples, int sampleBytes, bool planar) {
  TPlanes t;
  if (sources.empty() || (planar && sources.size() < size_t(samples))) throw EColorConversionError(kNoMethod);
  for (int k = 0; k < samples; ++k) t.P[k] = planar ? sources[size_t(k)] : sources[0] + size_t(k) * sampleBytes;
  t.Count = samples;
  t.Step = planar ? size_t(sampleBytes) : size_t(samples) * sampleBytes;
  return t;
}

// Packed values, most significant bits of each byte first.
unsigned GetPacked(const uint8_t* row, uint32_t i, int bits) {
  if (bits == 8) return row[i];
  // For pixel 5 at 2 bits, the bit offset is 10: byte 1, shifted right by 8 - 2 - 2 = 4, then
  // masked to two bits.
  const uint32_t bit = i * uint32_t(bits);
  return (row[bit >> 3] >> (8 - bits - (bit & 7))) & ((1u << bits) - 1);
}

void PutPacked(uint8_t* row, uint32_t i, int bits, unsigned v) {
  if (bits == 8) {
    row[i] = uint8_t(v);
    return;
  }
  const uint32_t bit = i * uint32_t(bits);
  const int shift = 8 - bits - int(bit & 7);
  const unsigned mask = ((1u << bits) - 1) << shift;
  // Only the pixel's own bits are replaced. Neighbours in the same byte survive, and so do the
  // unused bits after the last pixel of a row.
  row[bit >> 3] = uint8_t((row[bit >> 3] & ~mask) | ((v << shift) & mask));
}

}  // namespace

// Builds the gamma table at once from the default gammas and 8-bit depths, so it is usable even if
// SetGammaValues is never called.
TColorManager::TColorManager() { SetGammaValues(FMainGamma, FDisplayGamma); }

void TColorManager::SetSourceBits(uint8_t value) {
  // Accepts every depth from 1 to 16, though not all have a row routine. A depth such as 5 passes
  // here and only makes ConvertPixelRow raise later.
  if (value == 0 || value > 16) throw EColorConversionError(kInvalidBits);
  SetChanged(value != FSourceBits);
  FSourceBits = value;
}

void TColorManager::SetTargetBits(uint8_t value) {
  if (value == 0 || value > 16) throw EColorConversionError(kInvalidBits);
  SetChanged(value != FTargetBits);
  FTargetBits = value;
}

void TColorManager::SetSourceSamples(uint8_t value) {
  if (value == 0 || value > 4) throw EColorConversionError(kInvalidSamples);
  SetChanged(value != FSourceSamples);
  FSourceSamples = value;
}

void TColorManager::SetTargetSamples(uint8_t value) {
  if (value == 0 || value > 4) throw EColorConversionError(kInvalidSamples);
  SetChanged(value != FTargetSamples);
  FTargetSamples = value;
}

void TColorManager::SetSourceScheme(TPixelScheme value) {
  SetChanged(value != FSourceScheme);
  FSourceScheme = value;
}

void TColorManager::SetTargetScheme(TPixelScheme value) {
  SetChanged(value != FTargetScheme);
  FTargetScheme = value;
}

void TColorManager::SetGammaValues(float mainGamma, float displayGamma) {
  // The comparison is also false for a NaN, which therefore takes the default as well.
  FMainGamma = mainGamma > 0 ? mainGamma : 1.0f;
  FDisplayGamma = displayGamma > 0 ? displayGamma : 2.2f;
  // With the defaults the exponent is 1 / 2.2, about 0.4545, which brightens the middle tones:
  // entry 128 becomes 186, while 0 and 255 stay put.
  const double e = 1.0 / (double(FMainGamma) * double(FDisplayGamma));
  const int m = FTargetBits >= 8 ? 255 : (1 << FTargetBits) - 1;
  // A source under 8 bits takes its range from the target bits.
  const int n = FSourceBits >= 8 ? 255 : (1 << FTargetBits) - 1;
  for (int i = 0; i <= n; ++i)
    FGammaTable[size_t(i)] = uint8_t(std::clamp<int64_t>(Round(m * std::pow(double(i) / n, e)), 0, 255));
}

void TColorManager::SetLumaCoefficients(std::span<const float> coefficients, uint8_t horizontalSubsampling,
                                        uint8_t verticalSubsampling) {
  // Weights beyond those given keep their former values, and entries past the third are ignored.
  // This does not mark the description as changed, so chroma tables already built stay in use
  // until the next preparation.
  for (size_t i = 0; i < std::min<size_t>(coefficients.size(), 3); ++i) FLuma[i] = coefficients[i];
  auto valid = [](uint8_t v) { return v == 1 || v == 2 || v == 4; };
  if (!valid(horizontalSubsampling) || !valid(verticalSubsampling)) throw EColorConversionError(kInvalidSubsampling);
  if (verticalSubsampling > horizontalSubsampling) throw EColorConversionError(kVerticalSubsampling);
  FHorizontalSubsampling = horizontalSubsampling;
  FVerticalSubsampling = verticalSubsampling;
}

// Decides by bits and samples alone; the scheme plays no part. A single sample of 2 or 3 bits gets
// pf4bit, and one of 8 to 16 bits gets pf8bit. Two samples per pixel have no bitmap format.
TPixelFormat TColorManager::PixelFormatFor(bool target) const {
  const int bits = target ? FTargetBits : FSourceBits;
  const int samples = target ? FTargetSamples : FSourceSamples;
  switch (samples) {
    case 1:
      if (bits == 1) return pf1bit;
      if (bits >= 2 && bits <= 4) return pf4bit;
      if (bits >= 8 && bits <= 16) return pf8bit;
      return pfCustom;
    case 3: return bits >= 1 && bits <= 5 ? pf15bit : pf24bit;
    case 4: return bits >= 8 ? pf32bit : pfCustom;
    default: return pfCustom;
  }
}

void TColorManager::PrepareConversion() {
  // Cleared first, so that when the schemes are refused or no routine fits, ConvertPixelRow raises
  // instead of running the routine of an earlier description. As FChanged is cleared too, the
  // search is not repeated until a setter changes something.
  FRowConverter = nullptr;
  FChanged = false;
  // Grey with alpha counts as indexed only on the source side, because its alpha can be dropped
  // but not produced. As a target it falls in the non-indexed group.
  const bool sourceIndexed = FSourceScheme == schIndexed || FSourceScheme == schGrey || FSourceScheme == schGreyAlpha;
  const bool targetIndexed = FTargetScheme == schIndexed || FTargetScheme == schGrey;
  if (sourceIndexed != targetIndexed) throw EColorConversionError(kIndexedMix);
  // Only the alpha bit is recomputed from the scheme; the caller's other flags pass through
  // unchanged.
  SourceFlags = HasAlpha(FSourceScheme) ? (SourceFlags | cfAlpha) : (SourceFlags & ~cfAlpha);
  TargetFlags = HasAlpha(FTargetScheme) ? (TargetFlags | cfAlpha) : (TargetFlags & ~cfAlpha);

  const int s = FSourceBits, t = FTargetBits;
  switch (FSourceScheme) {
    case schIndexed:
      if (s == 16 && t == 16)
        FRowConverter = &TColorManager::RowCopy16;
      else if (s == 16 && IsPacked(t))
        FRowConverter = &TColorManager::RowWideToPacked;
      else if (t == 16 && IsPacked(s))
        FRowConverter = &TColorManager::RowPackedToWide;
      else if (IsPacked(s) && IsPacked(t))
        FRowConverter = &TColorManager::RowPackedToPacked;
      return;
    case schGrey:
      // Two 8-bit sides also take this branch, where equal depths become a plain copy.
      if (IsPacked(s) && IsPacked(t))
        FRowConverter = &TColorManager::RowPackedToPacked;
      else if ((s == 16 || t == 16) && IsByteOrWord(s) && IsByteOrWord(t))
        FRowConverter = &TColorManager::RowGrey;
      return;
    case schGreyAlpha:
      if (IsByteOrWord(s) && IsByteOrWord(t)) FRowConverter = &TColorManager::RowGrey;
      return;
    default: break;
  }
  // Colour targets receive 8 bits per component.
  if (!IsColourTarget(FTargetScheme) || !IsByteOrWord(s) || t != 8) return;
  const bool wide = s == 16;
  const bool sa = HasAlpha(FSourceScheme), ta = HasAlpha(FTargetScheme);
  if (IsRGBKind(FSourceScheme) || IsBGRKind(FSourceScheme)) {
    // Red and blue trade places only when the two sides differ in order. Alpha is the fourth
    // sample in both orders and does not affect this.
    const bool swapRB = IsRGBKind(FSourceScheme) != IsRGBKind(FTargetScheme);
    static constexpr TRowConverter table[16] = {
        &TColorManager::RowRGB<false, false, false, false>, &TColorManager::RowRGB<false, false, false, true>,
        &TColorManager::RowRGB<false, false, true, false>,  &TColorManager::RowRGB<false, false, true, true>,
        &TColorManager::RowRGB<false, true, false, false>,  &TColorManager::RowRGB<false, true, false, true>,
        &TColorManager::RowRGB<false, true, true, false>,   &TColorManager::RowRGB<false, true, true, true>,
        &TColorManager::RowRGB<true, false, false, false>,  &TColorManager::RowRGB<true, false, false, true>,
        &TColorManager::RowRGB<true, false, true, false>,   &TColorManager::RowRGB<true, false, true, true>,
        &TColorManager::RowRGB<true, true, false, false>,   &TColorManager::RowRGB<true, true, false, true>,
        &TColorManager::RowRGB<true, true, true, false>,    &TColorManager::RowRGB<true, true, true, true>,
    };
    // The index is the template arguments read as a binary number, so the table order must follow
    // them. A 16-bit RGB source with a BGRA target gives 8 + 4 + 0 + 1 = 13, which is RowRGB<true,
    // true, false, true>.
    FRowConverter = table[(wide ? 8 : 0) | (swapRB ? 4 : 0) | (sa ? 2 : 0) | (ta ? 1 : 0)];
    return;
  }
  // A scheme without a case here, such as schCMY, leaves the converter null, and ConvertPixelRow
  // then raises.
  switch (FSourceScheme) {
    case schCMYK: FRowConverter = &TColorManager::RowCMYK; break;
    case schLab: FRowConverter = &TColorManager::RowLab; break;
    case schYCbCr:
      BuildChromaTables(128, 128);
      FRowConverter = &TColorManager::RowLumaChroma;
      break;
    case schPhotoYCC:
      // The neutral chroma values differ here: 137 for the red difference and 156 for the blue
      // one, against 128 for both in YCbCr.
      BuildChromaTables(137, 156);
      FRowConverter = &TColorManager::RowLumaChroma;
      break;
    default: break;
  }
}

void TColorManager::BuildChromaTables(int redOffset, int blueOffset) {
  const double kr = FLuma[0], kg = FLuma[1], kb = FLuma[2];
  // The factors follow from the weights. The default weights give 1.402 for red and 1.772 for
  // blue, and about 0.714 and 0.344 for the two green terms. A red chroma 100 above its offset
  // thus adds 140 to red and takes 71 from green.
  const double c = 2 - 2 * kr, d = 2 - 2 * kb;
  for (int i = 0; i < 256; ++i) {
    FCrToRed[size_t(i)] = SafeRound(c * (i - redOffset));
    FCbToBlue[size_t(i)] = SafeRound(d * (i - blueOffset));
    // The green entries are stored negated, so RowLumaChroma only has to add.
    FCrToGreen[size_t(i)] = -SafeRound(kr * c / kg * (i - redOffset));
    FCbToGreen[size_t(i)] = -SafeRound(kb * d / kg * (i - blueOffset));
  }
}

void TColorManager::ConvertPixelRow(std::span<const uint8_t* const> sources, uint8_t* target, uint32_t count) {
  // The preparation is put off until a row is needed, so the setters may come in any order and
  // pass through combinations that would not be valid themselves.
  if (FChanged) PrepareConversion();
  if (!FRowConverter) throw EColorConversionError(kNoMethod);
  // Several routines read sources[0] without a test of their own and rely on this check.
  if (sources.empty()) throw EColorConversionError(kNoMethod);
  (this->*FRowConverter)(sources, target, count);
}

void TColorManager::RowCopy16(std::span<const uint8_t* const> sources, uint8_t* target, uint32_t count) {
  const uint8_t* s = sources[0];
  if (SourceFlags & cfByteSwap)
    for (uint32_t i = 0; i < count; ++i) {
      target[2 * i] = s[2 * i + 1];
      target[2 * i + 1] = s[2 * i];
    }
  else
    std::memcpy(target, s, size_t(count) * 2);
}

void TColorManager::RowWideToPacked(std::span<const uint8_t* const> sources, uint8_t* target, uint32_t count) {
  const uint8_t* s = sources[0];
  const bool swap = SourceFlags & cfByteSwap;
  const uint32_t max = (1u << FTargetBits) - 1;
  // Scales the full 16-bit range to the target range with truncation: at 4 bits, 32768 gives 7.
  // The largest product, 65535 * 255, fits in 32 bits.
  for (uint32_t i = 0; i < count; ++i) PutPacked(target, i, FTargetBits, Word(s + 2 * i, swap) * max / 65535);
}

void TColorManager::RowPackedToWide(std::span<const uint8_t* const> sources, uint8_t* target, uint32_t count) {
  const uint8_t* s = sources[0];
  const bool swap = SourceFlags & cfByteSwap;
  const uint32_t max = (1u << FSourceBits) - 1;
  for (uint32_t i = 0; i < count; ++i) {
    // The top source value maps to 65535 exactly. A 4-bit 5 becomes 5 * 65535 / 15 = 21845.
    const uint16_t v = uint16_t(GetPacked(s, i, FSourceBits) * 65535 / max);
    // Packed samples have no byte order, so the flag decides the order of the words written here.
    target[2 * i] = uint8_t(swap ? v >> 8 : v);
    target[2 * i + 1] = uint8_t(swap ? v : v >> 8);
  }
}

void TColorManager::RowPackedToPacked(std::span<const uint8_t* const> sources, uint8_t* target, uint32_t count) {
  const uint8_t* s = sources[0];
  const int n = FSourceBits, m = FTargetBits;
  if (n == m) {
    // Equal depths need no unpacking. The length is rounded up to whole bytes: 9 pixels at 1 bit
    // copy 2 bytes, including the unused bits of the last one.
    std::memcpy(target, s, (size_t(count) * size_t(n) + 7) / 8);
    return;
  }
  const unsigned sourceMax = (1u << n) - 1, targetMax = (1u << m) - 1;
  // Values are stretched to the new range, not kept: a 2-bit 2 becomes 2 * 15 / 3 = 10 at 4 bits.
  // An indexed picture therefore needs the palette spread the same way, as MakeColorPalette does.
  // Going down truncates, so from 4 bits to 1 only 15 gives 1.
  for (uint32_t i = 0; i < count; ++i) PutPacked(target, i, m, GetPacked(s, i, n) * targetMax / sourceMax);
}

void TColorManager::RowGrey(std::span<const uint8_t* const> sources, uint8_t* target, uint32_t count) {
  const bool wide = FSourceBits == 16;
  // The sample count includes alpha, so interleaved grey and alpha is stepped over as a pair. Only
  // the first sample is read and the alpha is dropped.
  TPlanes p = Planes(sources, SamplesOf(FSourceScheme), wide ? 2 : 1, sources.size() > 1);
  if (wide) {
    const bool swap = SourceFlags & cfByteSwap;
    for (uint32_t i = 0; i < count; ++i, p.Next()) target[i] = WordTo8(Word(p.P[0], swap));
  } else {
    for (uint32_t i = 0; i < count; ++i, p.Next()) target[i] = *p.P[0];
  }
}

// The layout choices are template arguments, so they are settled at compile time and not tested
// for every pixel. Gamma and byte order remain run-time choices, made once per row.
template <bool Wide, bool SwapRedBlue, bool SourceAlpha, bool TargetAlpha>
void TColorManager::RowRGB(std::span<const uint8_t* const> sources, uint8_t* target, uint32_t count) {
  TPlanes p = Planes(sources, SourceAlpha ? 4 : 3, Wide ? 2 : 1, sources.size() > 1);
  const uint8_t* g = (TargetFlags & cfApplyGamma) ? FGammaTable.data() : kIdentity.data();
  const bool swap = SourceFlags & cfByteSwap;
  auto value = [swap](const uint8_t* s) -> uint8_t {
    if constexpr (Wide)
      return WordTo8(Word(s, swap));
    else
      return *s;
  };
  for (uint32_t i = 0; i < count; ++i, p.Next()) {
    // 16-bit samples are reduced to 8 bits before the lookup, as the table has 256 entries.
    const uint8_t c0 = g[value(p.P[0])], c1 = g[value(p.P[1])], c2 = g[value(p.P[2])];
    target[0] = SwapRedBlue ? c2 : c0;
    target[1] = c1;
    target[2] = SwapRedBlue ? c0 : c2;
    if constexpr (TargetAlpha) {
      // Alpha bypasses the gamma table, since it is coverage and not colour. Without a source
      // alpha the target's fourth byte is stepped over and keeps its content.
      if constexpr (SourceAlpha) target[3] = value(p.P[3]);
      target += 4;
    } else {
      target += 3;
    }
  }
}

void TColorManager::RowCMYK(std::span<const uint8_t* const> sources, uint8_t* target, uint32_t count) {
  const bool wide = FSourceBits == 16;
  // Exactly four pointers mean planes; with any other count the first pointer is read as
  // interleaved data.
  TPlanes p = Planes(sources, 4, wide ? 2 : 1, sources.size() == 4);
  const bool bgr = IsBGRKind(FTargetScheme);
  const size_t step = HasAlpha(FTargetScheme) ? 4 : 3;
  const bool swap = SourceFlags & cfByteSwap;
  for (uint32_t i = 0; i < count; ++i, p.Next(), target += step) {
    uint8_t rgb[3];
    if (wide) {
      // Kept in 64 bits because the product of two 16-bit samples can exceed a signed 32-bit
      // integer.
      const int64_t k = Word(p.P[3], swap);
      for (int c = 0; c < 3; ++c) {
        const int64_t s = Word(p.P[c], swap);
        rgb[c] = Clamp255(255 - (s + k - s * k / 65535) * 255 / 65535);
      }
    } else {
      const int k = *p.P[3];
      for (int c = 0; c < 3; ++c) {
        const int s = *p.P[c];
        // This is (255 - s) * (255 - k) / 255 multiplied out, so ink and black both darken. With s
        // = 100 and k = 50 it gives 19 - 100 - 50 + 255 = 124.
        rgb[c] = Clamp255(s * k / 255 - s - k + 255);
      }
    }
    target[0] = bgr ? rgb[2] : rgb[0];
    target[1] = rgb[1];
    target[2] = bgr ? rgb[0] : rgb[2];
  }
}

void TColorManager::RowLab(std::span<const uint8_t* const> sources, uint8_t* target, uint32_t count) {
  // 16-bit samples are brought to 8 bits first and then read as the 8-bit ones.
  const bool wide = FSourceBits == 16;
  TPlanes p = Planes(sources, 3, wide ? 2 : 1, sources.size() > 1);
  const bool bgr = IsBGRKind(FTargetScheme);
  const size_t step = HasAlpha(FTargetScheme) ? 4 : 3;
  const bool swap = SourceFlags & cfByteSwap;
  const bool byteRange = SourceFlags & cfLabByteRange, offset = SourceFlags & cfLabChromaOffset;
  auto sample = [&](const uint8_t* s) -> uint8_t { return wide ? WordTo8(Word(s, swap)) : *s; };
  for (uint32_t i = 0; i < count; ++i, p.Next(), target += step) {
    const uint8_t l8 = sample(p.P[0]), a8 = sample(p.P[1]), b8 = sample(p.P[2]);
    // Brings L to 0..100: a stored 255 becomes 100 when the byte range flag is set; otherwise the
    // byte is taken as L itself.
    const double L = byteRange ? l8 / 2.55 : l8;
    // The same byte means different things under the flag: 200 is 72 with the offset, but -56 when
    // read as signed.
    const double a = offset ? a8 - 128 : int8_t(a8);
    const double b = offset ? b8 - 128 : int8_t(b8);
    double X, Y, Z;
    // Dark colours use a straight line and the rest a cube. The two meet at this limit, where both
    // give a Y of about 0.00886, so there is no visible jump.
    if (L < 7.9996) {
      Y = L / 903.3;
      X = Y + a / 3893.5;
      Z = Y - b / 1557.4;
    } else {
      Y = (L + 16) / 116;
      X = Y + a / 500;
      Z = Y - b / 200;
      X = X * X * X;
      Y = Y * Y * Y;
      Z = Z * Z * Z;
    }
    // White, with L = 100 and a = b = 0, has X = Y = Z = 1 and gives 255 in all three components.
    // Strongly coloured input can give results below 0 or above 255, hence the clamps.
    const uint8_t blue = Clamp255(Round(255 * (0.099 * X - 0.198 * Y + 1.099 * Z)));
    const uint8_t green = Clamp255(Round(255 * (-0.952 * X + 1.893 * Y + 0.059 * Z)));
    const uint8_t red = Clamp255(Round(255 * (2.998 * X - 1.458 * Y - 0.541 * Z)));
    target[0] = bgr ? blue : red;
    target[1] = green;
    target[2] = bgr ? red : blue;
  }
}

void TColorManager::RowLumaChroma(std::span<const uint8_t* const> sources, uint8_t* target, uint32_t count) {
  const bool wide = FSourceBits == 16;
  TPlanes p = Planes(sources, 3, wide ? 2 : 1, sources.size() > 1);
  const bool bgr = IsBGRKind(FTargetScheme);
  const size_t step = HasAlpha(FTargetScheme) ? 4 : 3;
  auto sample = [wide](const uint8_t* s) -> int { return wide ? WordTo8(Word(s, false)) : *s; };
  for (uint32_t i = 0; i < count; ++i, p.Next(), target += step) {
    const int y = sample(p.P[0]), c1 = sample(p.P[1]), c2 = sample(p.P[2]);
    // The second sample is the blue chroma and the third the red one. With the default weights and
    // offsets of 128, the samples 100, 128, 228 give red 240, green 29 and blue 100.
    const uint8_t blue = Clamp255(y + FCbToBlue[size_t(c1)]);
    const uint8_t green = Clamp255(int64_t(y) + FCbToGreen[size_t(c1)] + FCrToGreen[size_t(c2)]);
    const uint8_t red = Clamp255(y + FCrToRed[size_t(c2)]);
    target[0] = bgr ? blue : red;
    target[1] = green;
    target[2] = bgr ? red : blue;
  }
}

TPaletteEntries TColorManager::MakeColorPalette(std::span<const uint8_t* const> data, int dataFormat, int colorCount,
                                                bool bgrOrder) const {
  // A negative count gives an empty palette, and a count above 256 is cut, so no more than 256
  // entries are read from the caller's data.
  const int count = std::clamp(colorCount, 0, 256);
  if (dataFormat < 0 || dataFormat > 2 || data.size() < (dataFormat == 2 ? 3u : 1u))
    throw EColorConversionError(kNoMethod);
  const uint8_t* g = (TargetFlags & cfApplyGamma) ? FGammaTable.data() : kIdentity.data();
  TPaletteEntries palette(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    uint8_t r, gr, b;
    if (dataFormat == 2) {
      r = data[0][i], gr = data[1][i], b = data[2][i];
    } else {
      const uint8_t* e = data[0] + size_t(i) * (dataFormat == 0 ? 3 : 4);
      r = bgrOrder ? e[2] : e[0];
      gr = e[1];
      b = bgrOrder ? e[0] : e[2];
    }
    palette[size_t(i)] = TRGBQuad{g[b], g[gr], g[r], 0};
  }
  // Spread over the target's index range, so rescaled packed values keep their colours.
  const int s = (1 << FSourceBits) - 1, t = (1 << FTargetBits) - 1;
  if (FTargetBits <= 8 && s != t) {
    TPaletteEntries spread(size_t(t) + 1);
    for (int j = 0; j <= t; ++j) {
      // The inverse of the stretch in RowPackedToPacked: from 2 to 4 bits, index 10 takes its
      // colour from entry 10 * 3 / 15 = 2. Indices whose source entry was not supplied become
      // black.
      const size_t from = size_t(int64_t(j) * s / t);
      spread[size_t(j)] = from < palette.size() ? palette[from] : TRGBQuad{};
    }
    palette = std::move(spread);
  }
  return palette;
}

TPaletteEntries TColorManager::MakeGreyPalette(bool reversed) const {
  // Both setters refuse 0, so there are at least two entries and the division below cannot be by
  // zero.
  const int count = 1 << std::min(FTargetBits * FTargetSamples, 8);
  // For 2, 4, 16 and 256 entries the step is 255, 85, 17 and 1, so the ramp ends exactly at 255.
  const int step = 255 / (count - 1);
  const uint8_t* g = (TargetFlags & cfApplyGamma) ? FGammaTable.data() : kIdentity.data();
  TPaletteEntries palette(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const uint8_t v = g[i * step];
    // Only the position is mirrored; the grey value is still computed from i, so reversed puts the
    // brightest grey at index 0.
    palette[size_t(reversed ? count - 1 - i : i)] = TRGBQuad{v, v, v, 0};
  }
  return palette;
}
