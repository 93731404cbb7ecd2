/*
 * Carries the default behaviour of picture classes: writing and bitmap assignment are refused
 * unless overridden, while the file methods open a stream and hand it to the class's stream
 * methods.
 */
#include "platform/Graphic.h"

#include "platform/Exceptions.h"
#include "platform/Streams.h"

void TGraphic::SaveToStream(TStream&) { throw EInvalidGraphicOperation("Cannot save this picture format"); }

void TGraphic::Assign(const TBitmap&) { throw EInvalidGraphicOperation("Cannot assign a bitmap to this picture format"); }

void TGraphic::LoadFromFile(const std::string& fileName) {
  TFileStream stream(fileName, fmOpenRead);
  LoadFromStream(stream);
}

void TGraphic::SaveToFile(const std::string& fileName) {
  TSafeFileStream stream(fileName);
  SaveToStream(stream);
  // A writer that produced nothing failed, whatever it said.
  if (stream.Size() == 0) throw EWriteError("Nothing was written to " + fileName);
  // Comes last, so an exception or an empty result leaves without committing.
  stream.Commit();
}
