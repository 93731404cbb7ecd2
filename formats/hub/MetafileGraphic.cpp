#include "formats/hub/MetafileGraphic.h"

#include "platform/Exceptions.h"

void TMetafileGraphic::LoadFromStream(TStream&) { throw EInvalidGraphic("Metafile reader not built yet"); }
void TMetafileGraphic::AssignTo(TBitmap& dest) const { dest.Assign(FPicture); }
