// The Photoshop reader alone, so that whole files (the hostile
// corpus among them) seed it as they are.
#include <cstddef>
#include <cstdint>

#include "ForeignReader.h"
#include "formats/foreign/PSDGraphic.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzForeignReader(GraphicClassOf<TPSDGraphic>(), data, size);
  return 0;
}
