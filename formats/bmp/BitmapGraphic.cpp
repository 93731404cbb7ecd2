#include "formats/bmp/BitmapGraphic.h"

#include "platform/Exceptions.h"

TBitmapGraphic::TBitmapGraphic() : FBitmap(&FOwn) {}
TBitmapGraphic::TBitmapGraphic(TBitmap& attached) : FBitmap(&attached) {}

void TBitmapGraphic::LoadFromStream(TStream&) { throw EInvalidGraphic("Bitmap reader not built yet"); }
void TBitmapGraphic::SaveToStream(TStream&) { throw EInvalidGraphicOperation("Bitmap writer not built yet"); }
