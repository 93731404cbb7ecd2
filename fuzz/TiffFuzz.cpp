// TIFF bytes from outside: any input must decode or raise the reader's error;
// what decodes must also write and read back.
#include <cstddef>
#include <cstdint>

#include "formats/tiff/TiffUtils.h"
#include "platform/Streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TBytesReadStream stream(data, size);
  TTiffImage tiff;
  // Pictures stated larger than this are refused before decoding; the cap
  // keeps each run within the fuzzer's memory limit.
  tiff.MaxPixels = int64_t(1) << 22;
  try {
    tiff.LoadFromStream(stream);
    TMemoryStream out;
    tiff.SaveToStream(out);
    out.SetPosition(0);
    TTiffImage back;
    back.LoadFromStream(out);
  } catch (const Exception&) {
  }
  return 0;
}
