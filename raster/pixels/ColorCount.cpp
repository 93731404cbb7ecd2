/*
 * Relates colour counts to pixel formats, edits palette entries, counts the colours of a 24-bit
 * picture and reduces it to at most N of them. ReduceBitmapColors picks a method number from N and
 * Flags, obtains a palette for it, cuts a palette with too many colours down to its most used
 * ones, then has QuantizeBitmap turn the picture into indices and writes their colours back into
 * the 24-bit rows. The method numbers are shared by FixedPalette, MostUsedColors and
 * QuantizeBitmap, so they must stay in step.
 */
#include "raster/pixels/ColorCount.h"

#include <algorithm>
#include <array>
#include <bit>
#include <map>
#include <memory>
#include <vector>

#include "raster/pixels/ColorReduction.h"
#include "raster/pixels/FixedPalettes.h"

int PixelFormatColorCount(TPixelFormat Format) {
  switch (Format) {
    case pf1bit: return 2;
    case pf4bit: return 16;
    case pf8bit: return 256;
    default: return 1 << 24;
  }
}

TPixelFormat PixelFormatForColorCount(int Count) {
  if (Count >= 1 && Count <= 2) return pf1bit;
  if (Count >= 3 && Count <= 16) return pf4bit;
  if (Count >= 17 && Count <= 256) return pf8bit;
  return pf24bit;
}

TColor GetPaletteColor(const TPaletteEntries& Palette, int Index) {
  if (Index < 0 || size_t(Index) >= Palette.size()) return clNone;
  const TRGBQuad& e = Palette[size_t(Index)];
  return RGB(e.rgbRed, e.rgbGreen, e.rgbBlue);
}

bool SetPaletteColor(TPaletteEntries& Palette, int Index, TColor Colour) {
  if (Index < 0 || size_t(Index) >= Palette.size()) return false;
  const TColor c = ColorToRGB(Colour);
  // TRGBQuad lists blue first, so the channels go in reverse of the usual red, green, blue.
  Palette[size_t(Index)] = TRGBQuad{uint8_t(GetBValue(c)), uint8_t(GetGValue(c)), uint8_t(GetRValue(c)), 0};
  return true;
}

bool ResizePalette(TPaletteEntries& Palette, int Count) {
  if (Palette.empty() || Count < 1 || Count > 256) return false;
  Palette.resize(size_t(Count), TRGBQuad{});
  return true;
}

int CountBitmapColors(const TBitmap& Picture) {
  if (Picture.PixelFormat() != pf24bit || Picture.Empty()) return 0;
  // One 256-bit set of blue values per (red, green) pair that occurs.
  using TBlueSet = std::array<uint64_t, 4>;
  std::vector<std::unique_ptr<TBlueSet>> sets(65536);
  for (int y = 0; y < Picture.Height(); ++y) {
    const uint8_t* p = Picture.ScanLine(y);
    for (int x = 0; x < Picture.Width(); ++x, p += 3) {
      // Red and green select the set, allocated at its first use; blue selects the bit. Blue 200
      // is bit 8 of word 3, and setting it again for a repeated colour changes nothing.
      std::unique_ptr<TBlueSet>& set = sets[(p[2] << 8) | p[1]];
      if (!set) set = std::make_unique<TBlueSet>(TBlueSet{});
      (*set)[p[0] >> 6] |= uint64_t(1) << (p[0] & 63);
    }
  }
  int count = 0;
  for (const auto& set : sets)
    if (set)
      for (uint64_t word : *set) count += std::popcount(word);
  return count;
}

namespace {
// Two bits are never chosen: counts of 3 and 4 get 3 bits as well.
int BitsForCount(int n) {
  if (n <= 2) return 1;
  if (n <= 8) return 3;
  if (n <= 16) return 4;
  if (n <= 32) return 5;
  if (n <= 64) return 6;
  if (n <= 128) return 7;
  return 8;
}

// A method without a table here gives an empty palette, on which ReduceBitmapColors leaves the
// picture as it is.
TPaletteEntries FixedPalette(int method) {
  switch (method) {
    case 1: return SystemColorsPalette();
    case 2: return HalftonePalette();
    case 3: return WindowsGrayPalette();
    case 4: return MonochromePalette();
    case 6: return ColorCubePalette();
    default: return {};
  }
}

// The reserved byte is left out, so entries that differ only there count as one colour.
uint32_t Key(const TRGBQuad& e) { return uint32_t(e.rgbRed) << 16 | uint32_t(e.rgbGreen) << 8 | e.rgbBlue; }

size_t DistinctColors(const TPaletteEntries& palette) {
  std::vector<uint32_t> keys;
  for (size_t i = 0; i < std::min<size_t>(palette.size(), 256); ++i) keys.push_back(Key(palette[i]));
  std::sort(keys.begin(), keys.end());
  return size_t(std::unique(keys.begin(), keys.end()) - keys.begin());
}

// The n colours of the palette that most pixels take without dithering (ties to
// the lower entry), in palette order.
TPaletteEntries MostUsedColors(TBitmap& picture, int method, const TPaletteEntries& palette, int bits, int n) {
  const TBitmap plain = QuantizeBitmap(picture, method, 0, palette, bits);
  int64_t uses[256] = {};
  for (int y = 0; y < plain.Height(); ++y) {
    const uint8_t* p = plain.ScanLine(y);
    for (int x = 0; x < plain.Width(); ++x) ++uses[p[x]];
  }
  struct TUse {
    int64_t Count = 0;
    int First = 0;
  };
  std::map<uint32_t, TUse> byColor;
  const TPaletteEntries& table = plain.Palette();
  for (int i = 0; i < int(table.size()); ++i) {
    // Entries of equal colour share one record under the lowest index: if entries 3 and 7 match
    // and take 10 and 5 pixels, the record holds 15 with First 3.
    auto [it, fresh] = byColor.try_emplace(Key(table[i]), TUse{0, i});
    it->second.Count += uses[i];
  }
  std::vector<TUse> used;
  for (const auto& [key, use] : byColor)
    if (use.Count > 0) used.push_back(use);
  std::sort(used.begin(), used.end(),
            [](const TUse& a, const TUse& b) { return a.Count != b.Count ? a.Count > b.Count : a.First < b.First; });
  // The list is in order of use here, so the cut drops the least used colours; the sort after it
  // restores palette order.
  if (used.size() > size_t(n)) used.resize(size_t(n));
  std::sort(used.begin(), used.end(), [](const TUse& a, const TUse& b) { return a.First < b.First; });
  TPaletteEntries result;
  for (const TUse& u : used) result.push_back(TRGBQuad{table[u.First].rgbBlue, table[u.First].rgbGreen,
                                                       table[u.First].rgbRed, 0});
  return result;
}
}  // namespace

void ReduceBitmapColors(TBitmap& Picture, int N, uint8_t Flags, const TPaletteEntries& Palette) {
  if (Picture.Empty() || N < 1 || N > 256) return;
  const int bits = BitsForCount(N);
  const bool keepFree = Flags & 64;
  // The first test that holds decides, so N of 2 or less overrides every flag. The picture's
  // colours are counted only when no palette flag applies, and one already within the limit keeps
  // method 0.
  int method = 0;
  if (bits == 1)
    method = 4;
  else if (Flags & 2)
    method = 9;
  else if (Flags & 8)
    method = 1;
  else if (Flags & 16)
    method = 3;
  else if (Flags & 32)
    method = 6;
  else if (Flags & 4)
    method = keepFree ? 9 : 2;
  else if (CountBitmapColors(Picture) > (keepFree ? std::min(N, 254) : N))
    method = keepFree && N > 128 ? 9 : 7;
  if (method == 0) return;

  TPaletteEntries palette;
  if (method == 9 && keepFree) {
    // An own palette with two entries to spare: the unused ones repeat entry 0.
    const int count = std::min(N, 254);
    // N of 256 gives a count of 254, so without flag 4 entries 254 and 255 become copies of entry
    // 0.
    palette = BuildOptimizedPalette(Picture, count, 8, Flags & 4);
    if (!(Flags & 4) && ResizePalette(palette, 256))
      std::fill(palette.begin() + count, palette.end(), palette[0]);
  } else if (method == 9) {
    palette = Palette;
  } else if (method == 7) {
    // N colours, not the 2^bits the bit depth would hold.
    palette = BuildOptimizedPalette(Picture, N, 8, false);
    // The palette is now made, so the quantizer gets it as method 9, like one supplied by the
    // caller.
    method = 9;
  } else {
    palette = FixedPalette(method);
  }
  if (palette.empty()) return;
  // Distinct colours are compared, not entries: the copies of entry 0 that pad a palette to 256
  // must not make it look larger than N.
  if (DistinctColors(palette) > size_t(N)) {
    palette = MostUsedColors(Picture, method, palette, bits, N);
    method = 9;
  }

  const TBitmap reduced = QuantizeBitmap(Picture, method, Flags & 1, palette, bits);
  // Picture is written only after this check, so an empty result leaves it unchanged.
  if (reduced.Empty()) return;
  const TPaletteEntries& table = reduced.Palette();
  for (int y = 0; y < reduced.Height(); ++y) {
    const uint8_t* src = reduced.ScanLine(y);
    uint8_t* dst = Picture.ScanLine(y);
    for (int x = 0; x < reduced.Width(); ++x, dst += 3) {
      const TRGBQuad& e = table[src[x]];
      dst[0] = e.rgbBlue;
      dst[1] = e.rgbGreen;
      dst[2] = e.rgbRed;
    }
  }
}
