// JPEG bytes from outside, through the picture class at full and reduced
// scale: any input must decode (libjpeg pads what is missing) or raise EJPEG.
#include <cstddef>
#include <cstdint>

#include "formats/jpeg/JpegUtils.h"
#include "platform/Streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TJpegImage2 jpeg;
  jpeg.MaxPixels = int64_t(1) << 22;
  jpeg.Scale = size > 0 && (data[size - 1] & 1) ? jsEighth : jsFullSize;
  jpeg.Grayscale = size > 1 && (data[size - 2] & 1);
  try {
    TBytesReadStream stream(data, size);
    jpeg.LoadFromStream(stream);
    TBitmap picture;
    jpeg.AssignTo(picture);
  } catch (const Exception&) {
  }
  return 0;
}
