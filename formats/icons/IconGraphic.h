#pragma once
// The icon picture class: one image of an .ico or .cur file, as a colour
// image and a 1-bit mask (1 = transparent), the form the icon writers take.
#include "platform/Bitmap.h"
#include "platform/Graphic.h"

class TIconGraphic : public TGraphic {
 public:
  static constexpr const char* ClassName = "TIcon";

  // An icon or cursor file; of several images the largest, then the deepest.
  // Images stored as PNG are read too. Raises EInvalidGraphic.
  void LoadFromStream(TStream& stream) override;
  // A one-image icon file at the colour image's depth.
  void SaveToStream(TStream& stream) override;

  int GetWidth() const override { return FColor.Width(); }
  int GetHeight() const override { return FColor.Height(); }
  // Drawn on a 24-bit bitmap whose uncovered pixels take the neutral key
  // colour, which becomes its transparent colour.
  void AssignTo(TBitmap& dest) const override;
  // The bitmap as an opaque icon at its own depth.
  void Assign(const TBitmap& source) override;

  // Colour image: 1/4/8-bit with palette, 24-bit, or 32-bit with alpha in the
  // fourth byte; the mask has the same size.
  TBitmap& Color() { return FColor; }
  const TBitmap& Color() const { return FColor; }
  TBitmap& Mask() { return FMask; }
  const TBitmap& Mask() const { return FMask; }
  // True for a 32-bit colour image whose fourth bytes are not all 0.
  bool HasAlpha() const;
  bool IsCursor = false;
  int ImageIndex = 0;  // which image of the file was read
  int HotSpotX = 0, HotSpotY = 0;

 private:
  TBitmap FColor;
  TBitmap FMask{0, 0, pf1bit};
};
