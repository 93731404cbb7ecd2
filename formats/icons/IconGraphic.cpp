#include "formats/icons/IconGraphic.h"

#include "platform/Exceptions.h"

void TIconGraphic::LoadFromStream(TStream&) { throw EInvalidGraphic("Icon reader not built yet"); }
void TIconGraphic::SaveToStream(TStream&) { throw EInvalidGraphicOperation("Icon writer not built yet"); }
void TIconGraphic::AssignTo(TBitmap& dest) const { dest.Assign(FColor); }
void TIconGraphic::Assign(const TBitmap& source) { FColor.Assign(source); }
bool TIconGraphic::HasAlpha() const { return false; }
