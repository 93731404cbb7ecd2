#pragma once
// The bitmap picture class: a TBitmap that reads and writes BMP/DIB files.
// It is the registry's class for .bmp, .dib and .rle, and the base of the
// classes whose readers fill a bitmap (the foreign readers).
#include "platform/Bitmap.h"
#include "platform/Graphic.h"

class TBitmapGraphic : public TGraphic {
 public:
  static constexpr const char* ClassName = "TBitmap";

  // Owns an empty bitmap.
  TBitmapGraphic();
  // Works on a bitmap owned elsewhere, which must outlive this object.
  explicit TBitmapGraphic(TBitmap& attached);

  TBitmap& Bitmap() { return *FBitmap; }
  const TBitmap& Bitmap() const { return *FBitmap; }

  // Any BMP or DIB (file header optional): 1/4/8/16/24/32 bits, RLE4/RLE8,
  // bit fields, top-down rows, OS/2 headers. Raises EInvalidGraphic.
  void LoadFromStream(TStream& stream) override;
  // A standard Windows bitmap file at the bitmap's depth.
  void SaveToStream(TStream& stream) override;

  int GetWidth() const override { return FBitmap->Width(); }
  int GetHeight() const override { return FBitmap->Height(); }
  void AssignTo(TBitmap& dest) const override { dest.Assign(*FBitmap); }
  void Assign(const TBitmap& source) override { FBitmap->Assign(source); }

 private:
  TBitmap FOwn;
  TBitmap* FBitmap;
};
