#pragma once
// Colour lookups: a colour (channels 0..255) to a palette index.
#include <cstdint>
#include <vector>

#include "platform/Bitmap.h"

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
    const int key = KeyOf(Red, Green, Blue);
    uint32_t answer = FCache[size_t(key)];
    if (answer == FUnknown) answer = Search(key, Red, Green, Blue);
    R = int(answer >> 8 & 255);
    G = int(answer >> 16 & 255);
    B = int(answer >> 24);
    return int(answer & 255);
  }

  static int KeyOf(int Red, int Green, int Blue) {
    return ((Red >> 3) & 31) | (((Green >> 3) & 31) << 5) | (((Blue >> 3) & 31) << 10);
  }
  // Answers Key as a first colour Red, Green, Blue of it would.
  void Settle(int Key, int Red, int Green, int Blue) {
    if (FCache[size_t(Key)] == FUnknown) Search(Key, Red, Green, Blue);
  }

 private:
  uint32_t Answer(int Index) const;
  uint32_t Search(int Key, int Red, int Green, int Blue);
  TPaletteEntries FEntries;  // never empty: a palette without entries answers black
  // Per key the index with its entry's red, green and blue above it, one load
  // on the ditherer's chain from pixel to pixel. FUnknown pairs index 0 with a
  // colour other than entry 0's, which no answer does.
  std::vector<uint32_t> FCache;
  uint32_t FUnknown = 0;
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
