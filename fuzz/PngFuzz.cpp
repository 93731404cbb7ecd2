// PNG bytes from outside: any input must decode or raise the codec's error.
#include <cstddef>
#include <cstdint>

#include "formats/png/PngObject.h"
#include "platform/Streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TBytesReadStream stream(data, size);
  TPNGObject png;
  try {
    png.LoadFromStream(stream);
    // What was read must also write.
    TMemoryStream out;
    png.SaveToStream(out);
  } catch (const Exception&) {
  }
  return 0;
}
