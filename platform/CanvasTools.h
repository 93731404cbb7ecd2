#pragma once
// The pen, brush and font a TCanvas draws with: plain values the caller sets
// before each drawing call.
#include <cstdint>
#include <initializer_list>
#include <string>

#include "platform/Types.h"

class TBitmap;

// Styles other than solid, clear and inside-frame apply to 1-pixel pens only;
// wider pens draw solid, as the platform does.
enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
// How the pen (and the interior of closed figures) meets the pixels below.
enum TPenMode { pmCopy, pmXor, pmNot };

struct TPen {
  TColor Color = clBlack;
  int Width = 1;
  TPenStyle Style = psSolid;
  TPenMode Mode = pmCopy;
};

// Hatch brushes draw their lines only; the pixels between stay.
enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

struct TBrush {
  TColor Color = clWhite;
  TBrushStyle Style = bsSolid;
  // A pattern tiled from the canvas's brush origin instead of the colour and
  // style; not owned, it must outlive its use.
  const TBitmap* Bitmap = nullptr;
};

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };

class TFontStyles {
 public:
  constexpr TFontStyles() = default;
  constexpr TFontStyles(std::initializer_list<TFontStyle> styles) {
    for (TFontStyle s : styles) Include(s);
  }
  constexpr bool Contains(TFontStyle s) const { return (FBits >> s) & 1; }
  constexpr void Include(TFontStyle s) { FBits = uint8_t(FBits | (1u << s)); }
  constexpr void Exclude(TFontStyle s) { FBits = uint8_t(FBits & ~(1u << s)); }
  friend constexpr bool operator==(const TFontStyles&, const TFontStyles&) = default;

 private:
  uint8_t FBits = 0;
};

// The platform's quality codes: 3 draws without and 4 with antialiasing.
enum TFontQuality { fqDefault, fqDraft, fqProof, fqNonAntialiased, fqAntialiased, fqClearType };

// The screen's resolution: fonts are sized and vector pictures rasterised at it.
constexpr int ScreenPixelsPerInch = 96;

class TFont {
 public:
  static constexpr int PixelsPerInch = ScreenPixelsPerInch;

  std::string Name = "DejaVu Sans";
  TColor Color = clWindowText;
  TFontStyles Style;
  int Orientation = 0;  // tenths of a degree, anticlockwise
  TFontQuality Quality = fqDefault;

  // Height < 0 is the character height in pixels, > 0 the cell height
  // (character plus internal leading); Size is in points, Height's twin.
  int Height() const { return FHeight; }
  void SetHeight(int value) { FHeight = value; }
  int Size() const;
  void SetSize(int points);

  friend bool operator==(const TFont&, const TFont&) = default;

 private:
  int FHeight = -11;  // 8 points
};
