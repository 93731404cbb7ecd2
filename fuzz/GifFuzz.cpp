// GIF files come from anywhere: any bytes must load or fail with GIFException.
#include <cstddef>
#include <cstdint>

#include "formats/gif/GIFImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TBytesReadStream stream(data, size);
  TGIFImage image;
  try {
    image.LoadFromStream(stream);
    // Whatever was read must also write.
    TMemoryStream out;
    image.SaveToStream(out);
  } catch (const GIFException&) {
  }
  return 0;
}
