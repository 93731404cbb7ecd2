#include "formats/bmp/BitmapGraphic.h"

#include "formats/bmp/BmpCodec.h"

TBitmapGraphic::TBitmapGraphic() : FBitmap(&FOwn) {}
TBitmapGraphic::TBitmapGraphic(TBitmap& attached) : FBitmap(&attached) {}

void TBitmapGraphic::LoadFromStream(TStream& stream) {
  // Decoded aside, so a failed read leaves the picture as it was.
  TBitmap read;
  ReadBmp(stream, read);
  *FBitmap = std::move(read);
}

void TBitmapGraphic::SaveToStream(TStream& stream) { WriteBmp(stream, *FBitmap); }
