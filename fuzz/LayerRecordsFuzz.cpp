// Layer pixel records come from user files: any bytes must read or fail with
// EReadError. The first byte picks the record kind, the rest is the record.
#include <cstddef>
#include <cstdint>

#include "platform/Exceptions.h"
#include "raster/pixels/LayerRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  TBytesReadStream stream(data + 1, size - 1);
  TBitmap picture;
  try {
    switch (data[0] % 3) {
      case 0: ReadLayerBitmap(picture, stream); break;
      case 1: ReadLayerMask(picture, stream); break;
      default: ReadThumbnailBlock(picture, stream, MaxRecordSide); break;
    }
    // What was read must write again.
    TMemoryStream out;
    WriteLayerBitmap(picture, out);
  } catch (const EReadError&) {
  }
  return 0;
}
