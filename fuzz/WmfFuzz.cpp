// Windows metafiles from outside: any input must rasterise or raise the
// program's error within the play budget, which fuzzing lowers so that each
// run stays short.
#include <cstddef>
#include <cstdint>

#include "formats/hub/MetafileGraphic.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MetafileMaxCanvasPixels = int64_t(1) << 20;
  MetafileMaxRecords = int64_t(1) << 14;
  MetafileMaxDrawnPixels = int64_t(1) << 24;
  TBytesReadStream stream(data, size);
  TMetafileGraphic wmf;
  try {
    wmf.LoadFromStream(stream);
    TBitmap flat;
    wmf.AssignTo(flat);
    if (flat.Width() != wmf.GetWidth() || flat.Height() != wmf.GetHeight()) __builtin_trap();
  } catch (const Exception&) {
  }
  return 0;
}
