#pragma once
// The metafile picture class of .wmf and .emf. A Windows metafile is
// rasterised at its own size; enhanced metafiles are not read here (no player
// for them on this system) and raise like any unreadable file.
#include "platform/Bitmap.h"
#include "platform/Graphic.h"

class TMetafileGraphic : public TGraphic {
 public:
  static constexpr const char* ClassName = "TMetafile";

  void LoadFromStream(TStream& stream) override;
  int GetWidth() const override { return FPicture.Width(); }
  int GetHeight() const override { return FPicture.Height(); }
  // 24-bit; what the metafile leaves uncovered takes the neutral key colour,
  // the bitmap's transparent colour.
  void AssignTo(TBitmap& dest) const override;

 private:
  TBitmap FPicture;  // 32-bit with alpha: 0 where nothing was drawn
};
