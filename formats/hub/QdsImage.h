#pragma once
// A native selection file (.qds) as a picture: the shape in black on white,
// full size (its edges softened, so that it can serve as a mask) or fitted
// into the thumbnail box.
#include "platform/Bitmap.h"
#include "platform/Graphic.h"

constexpr int QdsThumbnailBox = 200;

class TQdsImage : public TGraphic {
 public:
  static constexpr const char* ClassName = "TQdsImage";

  bool ThumbnailMode = false;
  // The selection's stored size.
  int Width = 0;
  int Height = 0;
  TBitmap Bitmap;

  // A file the shape store cannot read raises EReadError without text.
  void LoadFromStream(TStream& Stream) override;
  int GetWidth() const override { return Bitmap.Width(); }
  int GetHeight() const override { return Bitmap.Height(); }
  int SourceWidth() const override { return Width; }
  int SourceHeight() const override { return Height; }
  void AssignTo(TBitmap& Dest) const override { Dest.Assign(Bitmap); }
};
