#pragma once
// The metafile picture class of .wmf and .emf. A Windows metafile is
// rasterised at its own size; enhanced metafiles are not read here (no player
// for them on this system) and raise like any unreadable file.
#include <cstdint>

#include "platform/Bitmap.h"
#include "platform/Graphic.h"

// The budget of a play, refused with the usual invalid-picture error when a
// file goes past it: the canvas's pixels and the file's records are checked
// before playing; the pixels the drawing calls may cover (each call charged
// its bounding box, clipped to the canvas) are counted while playing and the
// play stops at the budget. Tests and fuzzing lower them.
extern int64_t MetafileMaxCanvasPixels;
extern int64_t MetafileMaxRecords;
extern int64_t MetafileMaxDrawnPixels;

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
