// The portable bitmap, greymap and pixmap reader alone, so that whole files (the hostile
// corpus among them) seed it as they are.
#include <cstddef>
#include <cstdint>

#include "ForeignReader.h"
#include "formats/foreign/PPMGraphic.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzForeignReader(GraphicClassOf<TPPMGraphic>(), data, size);
  return 0;
}
