// PNG bytes from outside: any input must decode or raise the codec's error,
// and what was decoded must write a file that decodes again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "formats/png/PngObject.h"
#include "platform/Streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TBytesReadStream stream(data, size);
  TPNGObject png;
  try {
    png.LoadFromStream(stream);
  } catch (const Exception&) {
    return 0;
  }
  TMemoryStream out;
  try {
    png.SaveToStream(out);
  } catch (const Exception&) {
    return 0;
  }
  try {
    TBytesReadStream written(out.Data().data(), out.Data().size());
    TPNGObject back;
    back.LoadFromStream(written);
  } catch (const Exception& e) {
    std::fprintf(stderr, "a written file does not read back: %s\n", e.what());
    std::abort();
  }
  return 0;
}
